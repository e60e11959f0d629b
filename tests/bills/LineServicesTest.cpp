/*
 * Tests the bill line services: reading warehouse stock figures, filling a new grid row from goods
 * and stock, recent price queries and their input checks, the stock shortage question asked before
 * saving, deleting a saved detail line with its log row, and turning counting device rows into
 * stocktaking lines. Each test builds its own DmFixture database, inserts rows with plain SQL,
 * calls the service and compares the results. The helpers build Currency values and outgoing
 * lines, run BillService's shortage question against scripted answers, and check that a UserError
 * has the expected kind and text.
 */
#include "bills/LineServices.h"
#include "bills/BillService.h"
#include "common/UserError.h"
#include "testutil/TestDb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace vx;
using namespace vx::bills;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

Currency num(const char* text) {
    // The parse result is dereferenced unchecked, so callers pass only literals that are valid
    // numbers.
    return *Currency::parse(QString::fromLatin1(text));
}

BillLine outLine(const char* code, const char* qty) {
    BillLine l;
    l.spCode = s(code);
    // The parse result is kept as is, so an empty text gives a line without a quantity, which the
    // shortage check skips.
    l.spQty = Currency::parse(s(qty));
    return l;
}

// Whether the stock question lets a bill of that type with those lines be saved.
bool passesStockQuestion(Tdm& dm, BillCode type, const QList<BillLine>& lines) {
    BillDocument doc;
    doc.type = type;
    // Both warehouse fields name 主仓, so the stock rows the tests insert for 主仓 are the ones
    // compared.
    doc.header.ckName = doc.header.outCk = s("主仓");
    doc.lines = lines;
    try {
        BillService(dm).askStockShortage(doc);
        return true;
    } catch (const SaveDeclined&) {
        return false;
    }
}

// Passes only if f throws a UserError with exactly this kind and text; other exception types are
// not caught here.
void expectUserError(const std::function<void()>& f, MessageKind kind, const QString& text) {
    try {
        f();
        // Reached only when f returned normally.
        ADD_FAILURE() << "no error: " << text.toStdString();
    } catch (const UserError& e) {
        EXPECT_EQ(e.kind(), kind);
        EXPECT_EQ(e.text(), text);
    }
}

} // namespace

TEST(LineServices, NewRowTakesTheStockOfTheWarehouse) {
    test::DmFixture f;
    f.exec(
        s("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY, SPPRICE) VALUES ('主仓', 'S00001', 7.5, 12.3456)"));
    // No SPPRICE is given, so this row reads back with an empty price, and its negative quantity
    // is kept.
    f.exec(s("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('副仓', 'S00001', -2)"));
    Row goods;
    goods.insert(s("SPCODE"), s("S00001"));
    goods.insert(s("SPINPRICE"), num("3"));
    goods.insert(s("SPOUTPRICE"), num("20"));

    const StockFigures main = ReadStockFigures(f.dm(), s("主仓"), s("S00001"));
    EXPECT_EQ(main.qty, num("7.5"));
    EXPECT_EQ(main.price, num("12.3456"));
    // A row a delivery created has no cost; a missing row has nothing.
    EXPECT_EQ(ReadStockFigures(f.dm(), s("副仓"), s("S00001")).price, Currency());
    EXPECT_EQ(ReadStockFigures(f.dm(), s("三仓"), s("S00001")).qty, Currency());

    // For XS the in price comes from the warehouse stock price, 12.3456 rounded to 12.35, not from
    // SPINPRICE 3; a warehouse without a stock row gives an empty price.
    EXPECT_EQ(FillSpToGrid(f.dm(), BillCode::XS, goods, s("主仓")).spInPrice, num("12.35"));
    EXPECT_EQ(FillSpToGrid(f.dm(), BillCode::XS, goods, s("三仓")).spInPrice, Currency());
    // For DB, iInPriceInCos chooses the source of the line price: 1 takes the stock cost 12.35, 0
    // takes the goods' SPINPRICE 3.
    f.dm().Set.iInPriceInCos = 1;
    EXPECT_EQ(FillSpToGrid(f.dm(), BillCode::DB, goods, s("主仓")).spPrice, num("12.35"));
    f.dm().Set.iInPriceInCos = 0;
    EXPECT_EQ(FillSpToGrid(f.dm(), BillCode::DB, goods, s("主仓")).spPrice, num("3"));
    // PD copies the warehouse quantity into spSysQty even when it is negative.
    EXPECT_EQ(FillSpToGrid(f.dm(), BillCode::PD, goods, s("副仓")).spSysQty, num("-2"));
}

TEST(LineServices, RecentPrices) {
    test::DmFixture f;
    const QDate today(2026, 3, 14);
    // The period covers the whole calendar month of the date: 2026-03-14 gives 03-01 to 03-31.
    const DatePeriod month = RecentPricePeriod(today);
    EXPECT_EQ(month.from, QDate(2026, 3, 1));
    EXPECT_EQ(month.to, QDate(2026, 3, 31));

    // bill, type, unit, date; each bill has lines of S1 and S2 with prices by bill.
    struct Bill {
        const char *code, *type, *unit, *date, *price;
    };
    // Only the first two bills match JH, K001 and March: the 04-01 bill is outside the month, K002
    // is another unit and TH another type; the 03-31 bill shows the end date is included.
    const Bill bills[] = {
        {"JH.20260301-00001", "JH", "K001", "2026-03-01", "9.5"},
        {"JH.20260331-00001", "JH", "K001", "2026-03-31", "9.75"},
        {"JH.20260401-00001", "JH", "K001", "2026-04-01", "8"},
        {"JH.20260310-00001", "JH", "K002", "2026-03-10", "7"},
        {"TH.20260310-00001", "TH", "K001", "2026-03-10", "6"},
    };
    for (const Bill& b : bills) {
        f.exec(s("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, CUSCODE, DDATE, BILLMAN) VALUES ('%1', '%2', "
                 "'%3', '%4', '张三')")
                   .arg(s(b.code), s(b.type), s(b.unit), s(b.date)));
        f.exec(s("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPPRICE) VALUES ('%1', 1, 'S1', %2)")
                   .arg(s(b.code), s(b.price)));
        f.exec(s("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPPRICE) VALUES ('%1', 2, 'S2', 1)")
                   .arg(s(b.code)));
    }

    QList<RecentPrice> p = QueryRecentPrices(f.dm(), BillCode::JH, s("S1"), s("K001"), month.from, month.to);
    // Sorted by bill code so the check does not depend on the order the query returns rows.
    std::sort(p.begin(), p.end(),
              [](const RecentPrice& a, const RecentPrice& b) { return a.billCode < b.billCode; });
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[0].billCode, s("JH.20260301-00001"));
    EXPECT_EQ(p[0].dDate, QDate(2026, 3, 1));
    EXPECT_EQ(p[0].billMan, s("张三"));
    EXPECT_EQ(p[0].spPrice, num("9.5"));
    EXPECT_EQ(p[1].spPrice, num("9.75"));

    // The TH bill is found when asking for TH, and no bill is found for XS.
    EXPECT_EQ(QueryRecentPrices(f.dm(), BillCode::TH, s("S1"), s("K001"), month.from, month.to).size(), 1);
    EXPECT_TRUE(QueryRecentPrices(f.dm(), BillCode::XS, s("S1"), s("K001"), month.from, month.to).isEmpty());
    // Quotes in the values are data, not SQL.
    EXPECT_TRUE(QueryRecentPrices(f.dm(), BillCode::JH, s("S1' OR '1'='1"), s("K001"), month.from, month.to)
                    .isEmpty());

    // A value longer than the column is the database's error.
    const QString tooLong(1200, u'x');
    // 1200 characters exceed the column, so the query fails inside the database.
    try {
        QueryRecentPrices(f.dm(), BillCode::JH, tooLong, s("K001"), month.from, month.to);
        ADD_FAILURE();
    } catch (const UserError& e) {
        EXPECT_EQ(e.kind(), MessageKind::Information);
        EXPECT_TRUE(e.text().startsWith(s("查询近期价格失败："))) << e.text().toStdString();
        // The prefix is 9 characters, so a longer text means the database's message follows it.
        EXPECT_GT(e.text().size(), 9);
    }
}

TEST(LineServices, RecentPriceNeedsUnitAndGoods) {
    struct Case {
        BillCode type;
        const char *unit, *goods, *message;
    };
    // A blank unit is rejected with a message that depends on the bill type; the XT case, with
    // both values empty, shows that the unit is checked before the goods.
    const Case cases[] = {
        {BillCode::JH, "", "S1", "请选择供应商。"},         {BillCode::TH, " ", "S1", "请选择供应商。"},
        {BillCode::XS, "", "S1", "请选择客户。"},           {BillCode::XT, "", "", "请选择退货客户。"},
        {BillCode::XS, "K1", "", "请选择该行的商品信息。"},
    };
    for (const Case& c : cases)
        expectUserError([&] { CheckRecentPriceInput(c.type, s(c.unit), s(c.goods)); },
                        MessageKind::Information, s(c.message));
    EXPECT_NO_THROW(CheckRecentPriceInput(BillCode::JH, s("K1"), s("S1")));
    EXPECT_EQ(NoPriceToPickText(), s("没有数据可选择。"));
}

TEST(LineServices, StockShortageQuestion) {
    test::DmFixture f;
    f.exec(s("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'S1', 3)"));
    f.exec(s("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'S2', 5)"));
    f.exec(s("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('副仓', 'S1', 100)"));
    Tdm& dm = f.dm();
    // The question names the goods code between 【】.
    const QString q1 = s("商品【S1】的当前出库数量大于该商品的库存数量，是否继续保存该单据？");
    EXPECT_EQ(StockShortageQuestion(s("S1")), q1);

    // 5 of S1 against 3; two rows of 3 of S2 against 5 each pass; S9 has no stock row;
    // a line without quantity is not tested.
    const QList<BillLine> lines{outLine("S1", "5"), outLine("S2", "3"),  BillLine{},
                                outLine("S2", "3"), outLine("S9", "50"), outLine("S1", "")};
    const QList<StockShortage> found = FindStockShortages(dm, s("主仓"), lines);
    ASSERT_EQ(found.size(), 1);
    // index is the line's position in the list passed in.
    EXPECT_EQ(found[0].index, 0);
    EXPECT_EQ(found[0].spCode, s("S1"));
    EXPECT_EQ(found[0].qty, num("5"));
    EXPECT_EQ(found[0].question, q1);
    // 副仓 has 100 of S1 and no rows for S2 or S9, so nothing is reported: a missing stock row is
    // never a shortage.
    EXPECT_TRUE(FindStockShortages(dm, s("副仓"), lines).isEmpty());
    // Any excess counts, even 0.0001 over 5.
    EXPECT_EQ(FindStockShortages(dm, s("主仓"), {outLine("S2", "5.0001")}).size(), 1);

    struct Case {
        BillCode type;
        int stockTip;
        QList<bool> answers;
        bool saves;
        int questions;
    };
    // With iStockTip 1, XS, TH, LR, CK and DB ask about the short line and a No declines the save;
    // with 0 nothing is asked; XT, JH, LT and RK never ask. Each case asks at most once because
    // the lines have a single shortage.
    const Case cases[] = {
        {BillCode::XS, 1, {false}, false, 1}, {BillCode::XS, 1, {true}, true, 1},
        {BillCode::XS, 0, {}, true, 0},       {BillCode::TH, 1, {false}, false, 1},
        {BillCode::LR, 1, {false}, false, 1}, {BillCode::CK, 1, {false}, false, 1},
        {BillCode::DB, 1, {false}, false, 1}, {BillCode::XT, 1, {}, true, 0},
        {BillCode::JH, 1, {}, true, 0},       {BillCode::LT, 1, {}, true, 0},
        {BillCode::RK, 1, {}, true, 0},
    };
    test::ScriptedMessages& m = f.messages();
    for (const Case& c : cases) {
        m.log.clear();
        m.answers = c.answers;
        dm.Set.iStockTip = c.stockTip;
        // The type code in the failure message tells which case failed.
        EXPECT_EQ(passesStockQuestion(dm, c.type, lines), c.saves) << BillType(c.type).typeCode.toStdString();
        ASSERT_EQ(m.log.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(m.log[0].kind, MessageKind::Question);
            EXPECT_EQ(m.log[0].caption, s("系统询问"));
            EXPECT_EQ(m.log[0].text, q1);
        }
    }

    // Every short line is asked about in order until a No.
    m.log.clear();
    // S1 4 and S2 6 are both short; Yes to the first, No to the second stops the check, so the
    // third line is never asked about.
    m.answers = {true, false};
    dm.Set.iStockTip = 1;
    EXPECT_FALSE(
        passesStockQuestion(dm, BillCode::CK, {outLine("S1", "4"), outLine("S2", "6"), outLine("S1", "9")}));
    ASSERT_EQ(m.log.size(), 2);
    EXPECT_EQ(m.log[1].text, StockShortageQuestion(s("S2")));
}

TEST(LineServices, DeletingASavedLineIsLogged) {
    test::DmFixture f;
    Tdm& dm = f.dm();
    for (int sh : {1, 2, 3})
        f.exec(
            s("INSERT INTO LRBILL_2 (BILLCODE, SH, SPCODE) VALUES ('LR.20260314-00001', %1, 'S1')").arg(sh));
    f.exec(s("INSERT INTO LRBILL_2 (BILLCODE, SH, SPCODE) VALUES ('LR.20260314-00002', 2, 'S1')"));

    EXPECT_EQ(DeleteLineQuestion(), s("是否要删除选中的信息行？删除后不能恢复。"));
    // Removes only SH 2 of that bill, leaves the other bill's SH 2, and writes one TABLE_EX2 row
    // naming the bill and sequence, with the current user in FIELD02.
    EXPECT_TRUE(DeleteDetailInfo(dm, s("LRBILL_2"), s("LR.20260314-00001"), 2));
    EXPECT_EQ(f.scalar(s("SELECT COUNT(*) FROM LRBILL_2 WHERE BILLCODE='LR.20260314-00001'")), s("2"));
    EXPECT_EQ(f.scalar(s("SELECT COUNT(*) FROM LRBILL_2 WHERE BILLCODE='LR.20260314-00001' AND SH=2")),
              s("0"));
    EXPECT_EQ(f.scalar(s("SELECT COUNT(*) FROM LRBILL_2 WHERE BILLCODE='LR.20260314-00002'")), s("1"));
    EXPECT_EQ(f.scalar(s("SELECT FIELD04 FROM TABLE_EX2")),
              s("删除了单据编码为【LR.20260314-00001】关联的明细表序号为【2】的数据"));
    EXPECT_EQ(f.scalar(s("SELECT FIELD02 FROM TABLE_EX2")), dm.CurUserName);

    // A table that is not a detail table is a programming error, reported as invalid_argument
    // rather than as a UserError.
    EXPECT_THROW(DeleteDetailInfo(dm, s("ZLSPINFO"), s("x"), 1), std::invalid_argument);

    // A database error deletes and logs nothing.
    f.exec(s("CREATE EXCEPTION E_KEEP 'line is kept'"));
    // The trigger makes every delete fail, so the error path can be tested; the lowercase table
    // name below is accepted.
    f.exec(s("CREATE TRIGGER T_KEEP FOR LRBILL_2 BEFORE DELETE AS BEGIN EXCEPTION E_KEEP; END"));
    try {
        DeleteDetailInfo(dm, s("lrbill_2"), s("LR.20260314-00001"), 3);
        ADD_FAILURE();
    } catch (const UserError& e) {
        EXPECT_EQ(e.kind(), MessageKind::Error);
        EXPECT_TRUE(e.text().startsWith(s("删除失败："))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(s("line is kept"))) << e.text().toStdString();
    }
    // Three lines and one log row are still there, so the failed delete changed nothing.
    EXPECT_EQ(f.scalar(s("SELECT COUNT(*) FROM LRBILL_2")), s("3"));
    EXPECT_EQ(f.scalar(s("SELECT COUNT(*) FROM TABLE_EX2")), s("1"));
}

TEST(LineServices, CountingDeviceRowsIntoTheBill) {
    test::DmFixture f;
    f.exec(s("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSN, SPDW, SPNOTE) VALUES ('S1', '螺丝', '6901', '个', "
             "'备注')"));
    f.exec(s("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSN) VALUES ('S2', '螺母', '6902')"));
    f.exec(s("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'S1', 5.25)"));
    f.exec(s("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('副仓', 'S2', 1)"));

    // Four chosen rows, padded with 6901 rows to 250; the grid keeps only the first 200.
    QList<CountRow> rows{
        {s("6901"), s("7")}, {s("6902"), s("1")}, {QString(), QString()}, {s("6999"), s("2")}};
    for (int i = rows.size(); i < 250; ++i)
        rows.append({s("6901"), s("1")});
    const QList<BillLine> grid = FillGridFromCountRows(f.dm(), s("主仓"), rows);
    ASSERT_EQ(grid.size(), 200);
    EXPECT_EQ(grid[0].sh, 1);
    EXPECT_EQ(grid[199].sh, 200);
    EXPECT_EQ(grid[0].spCode, s("S1"));
    EXPECT_EQ(grid[0].spName, s("螺丝"));
    EXPECT_EQ(grid[0].spDw, s("个"));
    EXPECT_EQ(grid[0].spNote, s("备注"));
    // Empty rather than NULL.
    EXPECT_TRUE(grid[0].spKg.isEmpty() && !grid[0].spKg.isNull()) << "saved as '', not NULL";
    EXPECT_EQ(grid[0].spSysQty, num("5.25"));
    EXPECT_EQ(grid[0].spPdQty, num("7"));
    // Exactly: posting the difference brings the stock to the count.
    EXPECT_EQ(grid[0].spQty, num("1.75"));
    // No stock row in this warehouse, no goods with the barcode, no barcode: the rows stay empty.
    for (int i : {1, 2, 3}) {
        EXPECT_TRUE(grid[i].spCode.isEmpty()) << i;
        EXPECT_FALSE(grid[i].spPdQty) << i;
    }
    EXPECT_EQ(grid[199].spCode, s("S1"));

    // A blank warehouse is rejected before any row is read.
    expectUserError([&] { FillGridFromCountRows(f.dm(), s(" "), rows); }, MessageKind::Information,
                    s("请选择盘点仓库。"));
}
