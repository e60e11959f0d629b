/*
 * Tests the bill list search against a fixture database. SetUp writes five deliveries and one
 * receipt into BUSBILL. Each test builds a TSearchObj with search(), turns it into a query with
 * SearchRecord, runs it with FetchBound, and codes() reduces the result to its BILLCODE values in
 * the order returned. The cases cover the period, exact or contains matching on a named field,
 * state and settlement filters, limits on the key's length, refusal of unknown fields, the NOGET
 * column and SearchTotals, and the texts BillFlow shows when no bill is given.
 */
#include "bills/BillList.h"
#include "bills/BillFlow.h"
#include "bills/BillService.h"
#include "common/UserError.h"
#include "testutil/TestDb.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::bills;

namespace {

// One BUSBILL header to insert: confirmed and over become ISSH and ISOVER, and ys and geted become
// YSMONEY and GETEDMONEY as unquoted numeric literals.
struct Header {
    const char* code;
    const char* date;
    const char* cusName;
    bool confirmed;
    bool over;
    const char* ys; // nullptr: NULL
    const char* geted;
};

// Deliveries and one receipt, from the first half of the year into the second.
const Header headers[] = {
    {"XS.1", "2026-06-30", "ABC", true, true, "10", "10"},
    {"XS.2", "2026-07-01", "ABC公司", true, false, "10", "4"},
    {"XS.3", "2026-06-15", "O'Neil", false, false, "5", nullptr},
    {"XS.4", "2026-06-20", "50%_off", false, false, nullptr, nullptr},
    {"XS.5", "2026-06-21", "50xxoff", true, false, "8", "0"},
    {"JH.1", "2026-06-30", "ABC", true, true, "10", "10"},
};

// Each test gets a fresh fixture f, and SetUp fills it with the headers before the test body runs.
class BillList : public ::testing::Test {
protected:
    // BILLTYPE is the first two characters of the code, so XS.* are deliveries and JH.1 a receipt.
    // Single quotes in the customer name are doubled, so O'Neil is written as 'O''Neil' inside the
    // literal. The name is read as UTF-8 so that ABC公司 survives.
    void SetUp() override {
        for (const Header& h : headers) {
            // Writes the amount text unquoted, or the keyword NULL for nullptr, so XS.4 stores a
            // NULL YSMONEY and XS.3 and XS.4 a NULL GETEDMONEY.
            const auto num = [](const char* v) {
                return v ? QString::fromLatin1(v) : QStringLiteral("NULL");
            };
            f.exec(QStringLiteral("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSNAME, ISSH, ISOVER, "
                                  "YSMONEY, GETEDMONEY) VALUES ('%1', '%2', '%3', '%4', %5, %6, %7, %8)")
                       .arg(QString::fromLatin1(h.code), QString::fromLatin1(h.code).left(2),
                            QString::fromLatin1(h.date),
                            QString::fromUtf8(h.cusName).replace(u'\'', QStringLiteral("''")),
                            h.confirmed ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
                            h.over ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), num(h.ys),
                            num(h.geted)));
        }
    }
    // Runs the search and returns the BILLCODE of each row in query order; the expected strings
    // below list codes in the order of the headers array.
    QStringList codes(BillCode type, const TSearchObj& s) {
        const db::ResultTable t = FetchBound(f.dm(), SearchRecord(type, s));
        QStringList out;
        for (const auto& row : t.rows)
            out.append(db::toText(row[t.columnIndex(QStringLiteral("BILLCODE"))]));
        return out;
    }
    // Database connection and recorded messages shared by SetUp, codes() and the test bodies.
    test::DmFixture f;
};

// Sets only the period from ISO dates; every other search member keeps its default, which the JH
// check at the end and the unfiltered cases rely on.
TSearchObj search(const char* begin, const char* end) {
    TSearchObj s;
    s.FBeginDate = QDate::fromString(QString::fromLatin1(begin), Qt::ISODate);
    s.FEndDate = QDate::fromString(QString::fromLatin1(end), Qt::ISODate);
    return s;
}

} // namespace

// The period bounds are inclusive: XS.1, dated 2026-06-30, falls in the first half and XS.2, dated
// 07-01, in the second. JH.1 never appears among XS results although it lies in every period, so
// the bill type selects the rows.
TEST_F(BillList, FiltersByPeriodFieldStateAndSettlement) {
    struct Case {
        const char* name;
        const char* begin;
        const char* end;
        const char* field;
        const char* key;
        bool like;
        TBillState state;
        TSettled settled;
        const char* want;
    };
    using B = TBillState;
    using St = TSettled;
    // Field names match regardless of case ("CusName", "cusname"). An exact ABC finds XS.1 but not
    // ABC公司, while contains finds both. 50%_ matches 50%_off and not 50xxoff, so % and _ in the
    // key are taken literally. A key of spaces applies no field filter. bsComfir keeps ISSH true,
    // bsCancel keeps drafts.
    const Case cases[] = {
        {"first half", "2026-01-01", "2026-06-30", "", "", false, B::bsAll, St::Any, "XS.1 XS.3 XS.4 XS.5"},
        {"second half", "2026-07-01", "2026-12-31", "", "", false, B::bsAll, St::Any, "XS.2"},
        {"exact name", "2026-01-01", "2026-12-31", "CusName", "ABC", false, B::bsAll, St::Any, "XS.1"},
        {"contains name", "2026-01-01", "2026-12-31", "cusname", "ABC", true, B::bsAll, St::Any, "XS.1 XS.2"},
        {"quote exact", "2026-01-01", "2026-12-31", "CusName", "O'Neil", false, B::bsAll, St::Any, "XS.3"},
        {"quote contains", "2026-01-01", "2026-12-31", "CusName", "'Nei", true, B::bsAll, St::Any, "XS.3"},
        {"% and _ literal", "2026-01-01", "2026-12-31", "CusName", "50%_", true, B::bsAll, St::Any, "XS.4"},
        {"blank key: no search", "2026-01-01", "2026-12-31", "CusName", "  ", true, B::bsAll, St::Any,
         "XS.1 XS.2 XS.3 XS.4 XS.5"},
        {"confirmed", "2026-01-01", "2026-12-31", "", "", false, B::bsComfir, St::Any, "XS.1 XS.2 XS.5"},
        {"drafts", "2026-01-01", "2026-12-31", "", "", false, B::bsCancel, St::Any, "XS.3 XS.4"},
        {"settled", "2026-01-01", "2026-12-31", "", "", false, B::bsComfir, St::Over, "XS.1"},
        // Drafts carry ISOVER false too, yet are not unsettled bills.
        {"unsettled", "2026-01-01", "2026-12-31", "", "", false, B::bsAll, St::NotOver, "XS.2 XS.5"},
    };
    // A key longer than the 50-character bill number finds nothing rather than failing; one
    // longer than any column is refused in words.
    const QByteArray longKey(60, 'X');
    // The refusal text names 1000 as the limit, so 1001 characters is the shortest key that is
    // refused.
    const QByteArray tooLong(1001, 'X');
    for (const Case& c : cases) {
        TSearchObj s = search(c.begin, c.end);
        s.FFieldName = QString::fromLatin1(c.field);
        s.FFieldValue = QString::fromUtf8(c.key);
        s.FLike = c.like;
        s.FBs = c.state;
        s.FSettled = c.settled;
        // Joining with spaces keeps a failure readable, and c.name tells which case failed.
        EXPECT_EQ(codes(BillCode::XS, s).join(u' '), QString::fromLatin1(c.want)) << c.name;
    }
    // Both length rules must hold for exact and for contains matching.
    for (const bool like : {true, false}) {
        TSearchObj s = search("2026-01-01", "2026-12-31");
        s.FFieldName = QStringLiteral("BillCode");
        s.FFieldValue = QString::fromLatin1(longKey);
        s.FLike = like;
        // 60 characters exceed BILLCODE's 50, yet the search returns an empty list rather than
        // throwing.
        EXPECT_EQ(codes(BillCode::XS, s), QStringList()) << like;
        s.FFieldValue = QString::fromLatin1(tooLong);
        // try/catch rather than EXPECT_THROW, so the wording of the refusal can be checked as
        // well.
        try {
            codes(BillCode::XS, s);
            ADD_FAILURE() << "a 1001-character key was taken";
        } catch (const UserError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("查询内容太长：最多1000个字，请缩短后再查。"));
        }
    }
    // A one-day period with the receipt type returns only JH.1, although XS.1 has the same date.
    EXPECT_EQ(codes(BillCode::JH, search("2026-06-30", "2026-06-30")).join(u' '), QStringLiteral("JH.1"));
}

// The other families: no type column on transfers and stock-takes, a department ID, the
// transfer's two warehouses.
TEST_F(BillList, OtherFamiliesSearchTheirOwnColumns) {
    // LR and SC share LRBILL and RK and CK share RKBILL, so the type must pick its own rows by
    // BILLTYPE. DBBILL and PDBILL have no BILLTYPE column.
    for (
        const char* sql : {
            "INSERT INTO LRBILL (BILLCODE, BILLTYPE, DDATE, DEPTID, LRMAN, CKNAME) VALUES ('LR.1', 'LR', "
            "'2026-05-01', 12, '王芳', '主仓')",
            "INSERT INTO LRBILL (BILLCODE, BILLTYPE, DDATE, DEPTID, LRMAN, CKNAME) VALUES ('LR.2', 'LR', "
            "'2026-05-02', 2, '李四', '主仓')",
            "INSERT INTO LRBILL (BILLCODE, BILLTYPE, DDATE, DEPTID, LRMAN, CKNAME) VALUES ('SC.1', 'SC', "
            "'2026-05-02', 2, '李四', '主仓')",
            "INSERT INTO RKBILL (BILLCODE, BILLTYPE, DDATE, INOUTTYPE, CKNAME) VALUES ('RK.1', 'RK', "
            "'2026-05-01', '赠品入库', '主仓')",
            "INSERT INTO RKBILL (BILLCODE, BILLTYPE, DDATE, INOUTTYPE, CKNAME) VALUES ('CK.1', 'CK', "
            "'2026-05-01', '报损出库', '主仓')",
            "INSERT INTO DBBILL (BILLCODE, DDATE, OUTCK, INCK) VALUES ('DB.1', '2026-05-01', '主仓', '分仓')",
            "INSERT INTO DBBILL (BILLCODE, DDATE, OUTCK, INCK) VALUES ('DB.2', '2026-05-03', '分仓', '主仓')",
            "INSERT INTO PDBILL (BILLCODE, DDATE, CKNAME) VALUES ('PD.1', '2026-05-01', '分仓')",
        })
        f.exec(QString::fromUtf8(sql));
    // DeptID 2 matched exactly finds LR.2 only, while contains also finds LR.1 with DEPTID 12, so
    // contains compares the number as text. SC.1 also has DEPTID 2 but is excluded by type. On
    // transfers, INCK 主仓 finds DB.2 and OUTCK 主仓 finds DB.1.
    const struct {
        BillCode type;
        const char* field;
        const char* key;
        bool like;
        const char* want;
    } cases[] = {
        {BillCode::LR, "DeptID", "2", false, "LR.2"},      {BillCode::LR, "DeptID", "2", true, "LR.1 LR.2"},
        {BillCode::LR, "LRMan", "王", true, "LR.1"},       {BillCode::SC, "", "", false, "SC.1"},
        {BillCode::RK, "INOUTTYPE", "赠品", true, "RK.1"}, {BillCode::CK, "", "", false, "CK.1"},
        {BillCode::DB, "INCK", "主仓", false, "DB.2"},     {BillCode::DB, "OUTCK", "主仓", false, "DB.1"},
        {BillCode::PD, "CKNAME", "分仓", false, "PD.1"},
    };
    // May covers every inserted row, so each result depends only on the type and the field filter.
    for (const auto& c : cases) {
        TSearchObj s = search("2026-05-01", "2026-05-31");
        s.FFieldName = QString::fromLatin1(c.field);
        s.FFieldValue = QString::fromUtf8(c.key);
        s.FLike = c.like;
        EXPECT_EQ(codes(c.type, s).join(u' '), QString::fromLatin1(c.want)) << c.field << " " << c.key;
    }
}

// Three refused names: BILLTYPE, a BUSBILL column that the search does not accept; a name carrying
// extra SQL text; and SPNAME, a line column. SearchRecord throws on its own, before any query
// runs.
TEST_F(BillList, RefusesUnknownFieldsAndSettlementWithoutState) {
    TSearchObj s = search("2026-01-01", "2026-12-31");
    s.FFieldValue = QStringLiteral("x");
    for (const char* field : {"BILLTYPE", "CUSNAME=1 OR 1", "SPNAME"}) {
        s.FFieldName = QString::fromLatin1(field);
        EXPECT_THROW(SearchRecord(BillCode::XS, s), UserError) << field;
    }
    // With the state left at its default, a settlement filter is refused for XT but accepted for
    // JH.
    TSearchObj settled = search("2026-01-01", "2026-12-31");
    settled.FSettled = TSettled::Over;
    EXPECT_THROW(SearchRecord(BillCode::XT, settled), UserError);
    EXPECT_NO_THROW(SearchRecord(BillCode::JH, settled));
}

// NOGET per row in array order: XS.1 10−10=0, XS.2 10−4=6, XS.3 5−NULL=5, XS.4 NULL amount due
// gives null, XS.5 8−0=8.
TEST_F(BillList, OutstandingAmountAndTotals) {
    const TSearchObj s = search("2026-01-01", "2026-12-31");
    const db::ResultTable t = FetchBound(f.dm(), SearchRecord(BillCode::XS, s));
    QStringList noget;
    for (const auto& row : t.rows)
        noget.append(db::isNull(row[t.columnIndex(QStringLiteral("NOGET"))])
                         ? QStringLiteral("null")
                         : db::toCurrency(row[t.columnIndex(QStringLiteral("NOGET"))]).toString());
    EXPECT_EQ(noget.join(u' '), QStringLiteral("0 6 5 null 8")); // an empty amount received counts as 0

    const db::ResultTable sums = FetchBound(
        f.dm(), SearchTotals(BillCode::XS, s, {QStringLiteral("YSMONEY"), QStringLiteral("NOGET")}));
    // A single row whose columns follow the order of the names passed in: YSMONEY 10+10+5+8=33
    // (XS.4's NULL is skipped) and NOGET 0+6+5+8=19. JH.1 is excluded by type.
    ASSERT_EQ(sums.rows.size(), 1);
    EXPECT_EQ(db::toCurrency(sums.rows[0][0]).toString(), QStringLiteral("33"));
    EXPECT_EQ(db::toCurrency(sums.rows[0][1]).toString(), QStringLiteral("19"));
}

// With an empty or blank code, ConfirRecord and CancelRecord return false and show the type's
// empty-list text. JH and PD share the generic text, and XT and TH share the return text.
TEST_F(BillList, EmptyListTextsPerType) {
    BillFlow svc(f.dm(), f.messages());
    const struct {
        BillCode type;
        const char* text;
    } cases[] = {{BillCode::XS, "当前没有销售送货单据。"}, {BillCode::XT, "当前没有退货单据。"},
                 {BillCode::JH, "当前没有单据。"},         {BillCode::TH, "当前没有退货单据。"},
                 {BillCode::LR, "当前没有领用单据。"},     {BillCode::PD, "当前没有单据。"}};
    for (const auto& c : cases) {
        EXPECT_FALSE(svc.ConfirRecord(c.type, QString()));
        EXPECT_EQ(f.messages().last()->text, QString::fromUtf8(c.text));
        // The kind is checked after the confirm call only; the cancel call is checked on its text
        // alone.
        EXPECT_EQ(f.messages().last()->kind, MessageKind::Information);
        EXPECT_FALSE(svc.CancelRecord(c.type, QStringLiteral(" ")));
        EXPECT_EQ(f.messages().last()->text, QString::fromUtf8(c.text));
    }
}
