/*
 * Seeds a fixture database with the goods, customers, warehouses and bills that report tests
 * query, and runs a report into comparable text rows. AddReportData inserts master data and then
 * every entry of the static tables buses, busLines, others and otherLines, building each INSERT by
 * string formatting with q escaping text. AddStockRows adds stock rows and changes goods limits
 * and states. March gives parameters covering March 2026, and ReportRows builds a report's SQL,
 * fetches it and renders each row as column=value pairs.
 */
#include "ReportFixture.h"

#include "common/Currency.h"

#include <algorithm>

namespace vx::test {

namespace {

// One BUSBILL header; every field is text spliced into the SQL, and the amounts and quantity go in
// unquoted.
struct Bus {
    const char* code;
    const char* date;
    const char* type;
    const char* cusCode;
    const char* cusName;
    const char* man;
    const char* money; // BILLMONEY, YHMONEY, YSMONEY, GETEDMONEY, BILLQTY
    const char* yh;
    const char* ys;
    const char* geted;
    const char* qty;
    // Written to ISSH as TRUE or FALSE.
    bool sh;
};

struct BusLine {
    const char* code;
    // The line number, written to SH.
    int sh;
    const char* sp;
    const char* name;
    const char* qty;
    const char* price;
    const char* money;
    const char* inPrice; // "NULL": no stock cost when entered
    const char* inMoney;
};

// One header for another bill table; a null `type` leaves out the BILLTYPE column.
struct Other {
    const char* table;
    const char* code;
    const char* date;
    const char* type;
    const char* extra; // table-specific columns and values: "COL, COL", "v, v"
    const char* extraValues;
    // Written to ISSH.
    bool sh;
};

// One line of another bill's line table.
struct OtherLine {
    const char* table;
    const char* code;
    const char* sp;
    const char* name;
    const char* qty;
    const char* money;
};

// XS003 is stored with ISSH false and XS004 is dated 2026-04-01, outside March; customer names
// with an apostrophe are escaped by q.
const Bus buses[] = {
    {"XS001", "2026-03-05", "XS", "C1", "五金批发", "张三", "100", "5", "95", "30", "3", true},
    {"XS002", "2026-03-31", "XS", "C2", "O'Brien商行", "李四", "60", "0", "60", "60", "4", true},
    {"XS003", "2026-03-10", "XS", "C1", "五金批发", "张三", "10", "0", "10", "0", "1", false},
    {"XS004", "2026-04-01", "XS", "C1", "五金批发", "张三", "15", "0", "15", "0", "1", true},
    {"XS005", "2026-03-12", "XS", "C1", "五金批发", "张三", "8", "0", "8", "0", "1", true},
    {"XT001", "2026-03-20", "XT", "C1", "五金批发", "张三", "20", "0", "20", "20", "1", true},
    {"JH001", "2026-03-02", "JH", "K1", "供货一厂", "张三", "250", "0", "250", "200", "15", true},
    {"TH001", "2026-03-15", "TH", "K1", "供货一厂", "张三", "30", "0", "30", "0", "1", true},
};

// S9 has lines here but no ZLSPINFO row; "NULL" is spliced unquoted, so it becomes SQL NULL.
const BusLine busLines[] = {
    {"XS001", 1, "S1", "螺丝", "2", "15", "30", "10", "20"},
    {"XS001", 2, "S2", "O'Neil扳手", "1", "70", "70", "40", "40"},
    {"XS002", 1, "S1", "螺丝", "4", "15", "60", "NULL", "NULL"},
    {"XS003", 1, "S3", "胶带", "1", "10", "10", "5", "5"},
    {"XS004", 1, "S1", "螺丝", "1", "15", "15", "10", "10"},
    {"XS005", 1, "S9", "已删商品", "1", "8", "8", "4", "4"},
    {"XT001", 1, "S1", "螺丝", "1", "20", "20", "NULL", "NULL"},
    {"JH001", 1, "S1", "螺丝", "10", "10", "100", "NULL", "NULL"},
    {"JH001", 2, "S2", "O'Neil扳手", "5", "30", "150", "NULL", "NULL"},
    {"TH001", 1, "S2", "O'Neil扳手", "1", "30", "30", "NULL", "NULL"},
};

// extraValues are ready-made SQL literals with their own quoting; PD001 and DB001 have no type.
const Other others[] = {
    {"LRBILL", "LR001", "2026-03-08", "LR", "BILLMAN, DEPTID, LRMAN, CKNAME", "'张三', 1, '王五', '主仓'",
     true},
    {"LRBILL", "LR002", "2026-03-09", "LR", "BILLMAN, DEPTID, LRMAN, CKNAME", "'李四', 99, '王五', '主仓'",
     true},
    {"LRBILL", "LT001", "2026-03-18", "LT", "BILLMAN, DEPTID, LRMAN, CKNAME", "'张三', 1, '王五', '主仓'",
     true},
    {"LRBILL", "SC001", "2026-03-22", "SC", "BILLMAN, DEPTID, LRMAN, CKNAME", "'张三', 1, '赵六', '主仓'",
     true},
    {"RKBILL", "RK001", "2026-03-03", "RK", "BILLMAN, CUSCODE, CUSNAME, INOUTTYPE, CKNAME",
     "'张三', 'K1', '供货一厂', '赠品入库', '主仓'", true},
    {"RKBILL", "CK001", "2026-03-04", "CK", "BILLMAN, CUSCODE, CUSNAME, INOUTTYPE, CKNAME",
     "'张三', 'C1', '五金批发', '报损出库', '主仓'", true},
    {"RKBILL", "CK002", "2026-03-06", "CK", "BILLMAN, CUSCODE, CUSNAME, INOUTTYPE, CKNAME",
     "'李四', 'C1', '五金批发', '样品出库', '主仓'", true},
    {"PDBILL", "PD001", "2026-03-25", nullptr, "BILLMAN, CKNAME", "'张三', '主仓'", true},
    {"DBBILL", "DB001", "2026-03-26", nullptr, "BILLMAN, OUTCK, INCK", "'张三', '主仓', '分仓'", true},
};

const OtherLine otherLines[] = {
    {"LRBILL_2", "LR001", "S3", "胶带", "2", "6"},  {"LRBILL_2", "LR002", "S3", "胶带", "1", "3"},
    {"LRBILL_2", "LT001", "S3", "胶带", "1", "3"},  {"LRBILL_2", "SC001", "S1", "螺丝", "20", "40"},
    {"RKBILL_2", "RK001", "S3", "胶带", "5", "10"}, {"RKBILL_2", "CK001", "S1", "螺丝", "1", "2"},
    {"RKBILL_2", "CK002", "S1", "螺丝", "2", "4"},  {"DBBILL_2", "DB001", "S1", "螺丝", "3", "6"},
};

// Doubles single quotes for SQL string literals; numbers and "NULL" pass through unchanged because
// they contain none.
QString q(const char* s) {
    return QString::fromUtf8(s).replace(u'\'', QStringLiteral("''"));
}

} // namespace

void AddReportData(DmFixture& f) {
    f.exec(QStringLiteral("INSERT INTO ZLSPCLASS (ID, PARENTID, CLASSNAME) VALUES (1, 0, '五金')"));
    f.exec(QStringLiteral("INSERT INTO ZLSPCLASS (ID, PARENTID, CLASSNAME) VALUES (2, 0, '工具')"));
    f.exec(QStringLiteral("INSERT INTO ZLEMPLOYEECLASS (ID, PARENTID, CLASSNAME) VALUES (1, 0, '生产部')"));
    // Each entry is already an SQL value list, with its apostrophe doubled in the literal.
    for (const char* g : {"'S1', '螺丝', 1", "'S2', 'O''Neil扳手', 2", "'S3', '胶带', 1"})
        f.exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, CLASSID, SPSTATE) VALUES (%1, TRUE)")
                   .arg(QString::fromUtf8(g)));
    for (const char* c : {"'C1', '五金批发'", "'C2', 'O''Brien商行'", "'K1', '供货一厂'"})
        f.exec(QStringLiteral("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE) VALUES (%1, TRUE)")
                   .arg(QString::fromUtf8(c)));
    f.exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('主仓', TRUE)"));
    f.exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('分仓', TRUE)"));

    // The nine-argument arg fills %1 to %9, leaving %10 to %12 for the second call, since each
    // call replaces the lowest-numbered markers left.
    for (const Bus& b : buses)
        f.exec(QStringLiteral(
                   "INSERT INTO BUSBILL (BILLCODE, DDATE, BILLTYPE, CUSCODE, CUSNAME, BILLMAN, BILLMONEY, "
                   "YHMONEY, YSMONEY, GETEDMONEY, BILLQTY, ISSH, CKNAME) VALUES ('%1', '%2', '%3', '%4', "
                   "'%5', '%6', %7, %8, %9, %10, %11, %12, '主仓')")
                   .arg(q(b.code), q(b.date), q(b.type), q(b.cusCode), q(b.cusName), q(b.man), q(b.money),
                        q(b.yh), q(b.ys))
                   .arg(q(b.geted), q(b.qty), b.sh ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
    // Successive arg calls fill %1, then %2, then %3 to %9; %6 occurs twice, so the price fills
    // both SPPRICE and JKPRICE, while JK is fixed at 1.
    for (const BusLine& l : busLines)
        f.exec(QStringLiteral(
                   "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPQTY, SPPRICE, JK, JKPRICE, "
                   "SPMONEY, SPINPRICE, SPINMONEY) VALUES ('%1', %2, '%3', '%4', %5, %6, 1, %6, %7, %8, %9)")
                   .arg(q(l.code))
                   .arg(l.sh)
                   .arg(q(l.sp), q(l.name), q(l.qty), q(l.price), q(l.money), q(l.inPrice), q(l.inMoney)));
    // Builds the column and value lists together so that they stay aligned, adding BILLTYPE only
    // when a type is given.
    for (const Other& o : others) {
        QString cols = QStringLiteral("BILLCODE, DDATE, ISSH, ") + QString::fromUtf8(o.extra);
        QString vals =
            QStringLiteral("'%1', '%2', %3, ")
                .arg(q(o.code), q(o.date), o.sh ? QStringLiteral("TRUE") : QStringLiteral("FALSE")) +
            QString::fromUtf8(o.extraValues);
        if (o.type) {
            cols += QStringLiteral(", BILLTYPE");
            vals += QStringLiteral(", '%1'").arg(q(o.type));
        }
        f.exec(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QString::fromLatin1(o.table), cols, vals));
    }
    // SPPRICE is fixed at 2 for these lines.
    for (const OtherLine& l : otherLines)
        f.exec(QStringLiteral("INSERT INTO %1 (BILLCODE, SH, SPCODE, SPNAME, SPQTY, SPPRICE, SPMONEY) VALUES "
                              "('%2', 1, '%3', '%4', %5, 2, %6)")
                   .arg(QString::fromLatin1(l.table), q(l.code), q(l.sp), q(l.name), q(l.qty), q(l.money)));
    // One count line for PD001: system quantity 10, counted 9, and SPQTY -1, the counted minus the
    // system quantity.
    f.exec(
        QStringLiteral("INSERT INTO PDBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPSYSQTY, SPPDQTY, SPQTY) VALUES "
                       "('PD001', 1, 'S1', '螺丝', 10, 9, -1)"));
}

// Stock includes a row with a NULL price and a negative quantity for S9.
void AddStockRows(DmFixture& f) {
    for (const char* r :
         {"'主仓', 'S1', '螺丝', 50, 2.5", "'分仓', 'S1', '螺丝', 3, 2", "'主仓', 'S2', 'O''Neil扳手', 4, 30",
          "'主仓', 'S3', '胶带', 2, 2", "'分仓', 'S3', '胶带', 0, NULL", "'主仓', 'S9', '已删商品', -1, 4"})
        f.exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) VALUES (%1)")
                   .arg(QString::fromUtf8(r)));
    // S2 is disabled and given a low limit of 10; S3 gets both its limits set to 1.
    f.exec(QStringLiteral("UPDATE ZLSPINFO SET SPSTATE=FALSE, SPLOW=10 WHERE SPCODE='S2'"));
    f.exec(QStringLiteral("UPDATE ZLSPINFO SET SPLOW=1, SPHI=1 WHERE SPCODE='S3'"));
}

// Parameters for the whole of March 2026 with the given state.
reports::ReportParams March(reports::ReportState state) {
    reports::ReportParams p;
    p.from = QDate(2026, 3, 1);
    p.to = QDate(2026, 3, 31);
    p.state = state;
    return p;
}

// Renders each result row as "col=value" cells joined by "|", for the requested columns in the
// given order.
QStringList ReportRows(DmFixture& f, const QString& kind, const reports::ReportParams& p,
                       const QStringList& cols, bool sorted) {
    const reports::ReportDef* def = reports::FindReport(kind);
    // An unknown report kind yields one "no report" row, so a comparison fails with the kind's
    // name instead of crashing.
    if (!def)
        return {QStringLiteral("no report ") + kind};
    const reports::ReportStatement st = reports::BuildReport(*def, p);
    const db::ResultTable t = FetchBound(f.dm(), st.sql);
    QStringList out;
    for (const auto& row : t.rows) {
        QStringList cells;
        for (const QString& c : cols) {
            const int i = t.columnIndex(c);
            // A column missing from the result gives an empty Value rather than an error.
            const db::Value v = i < 0 ? db::Value{} : row.value(i);
            QString text = db::toText(v);
            // Currency values replace the toText form with a two-decimal format.
            if (const auto* m = std::get_if<Currency>(&v))
                text = m->format(2);
            cells << c + u'=' + text;
        }
        out << cells.join(u'|');
    }
    // Sorting lets callers compare rows without depending on the report's row order.
    if (sorted)
        std::sort(out.begin(), out.end());
    return out;
}

} // namespace vx::test
