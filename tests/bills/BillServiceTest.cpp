#include "bills/BillService.h"
#include "common/UserError.h"
#include "testutil/BillFixtures.h"

#include <gtest/gtest.h>

using namespace vx;
using test::Line;
using test::MakeBill;
using test::StockOf;

namespace {

class Bills : public ::testing::Test {
protected:
    void SetUp() override { test::AddSampleMasterData(f); }
    QString saveAndConfirm(BillDocument doc)
    {
        const QString code = svc.saveNew(doc);
        svc.confirm(code);
        return code;
    }
    test::DmFixture f;
    BillService svc{f.dm()};
};

QString today() { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }

} // namespace

TEST_F(Bills, PurchaseReceiptSavesComputesAndPosts)
{
    BillDocument doc = MakeBill(BillCode::JH, {Line(QStringLiteral("S1"), "10", "5"), Line(QStringLiteral("S2"), "3", "1.5")});
    doc.lines[0].insert(QStringLiteral("JK"), QStringLiteral("0.8"));
    doc.header.insert(QStringLiteral("YHMONEY"), QStringLiteral("2"));
    doc.header.insert(QStringLiteral("GETEDMONEY"), QStringLiteral("42.5"));
    const QString code = svc.saveNew(doc);
    EXPECT_EQ(code, QStringLiteral("JH.") + today() + QStringLiteral("-00001"));

    const BillDocument stored = svc.load(code);
    EXPECT_EQ(RowText(stored.header, QStringLiteral("BILLTYPE")), QStringLiteral("JH"));
    EXPECT_EQ(RowMoney(stored.header, QStringLiteral("BILLQTY")), Currency::fromInt(13));
    EXPECT_EQ(RowMoney(stored.header, QStringLiteral("BILLMONEY")).toString(), QStringLiteral("44.5"));
    EXPECT_EQ(RowMoney(stored.header, QStringLiteral("YSMONEY")).toString(), QStringLiteral("42.5"));
    EXPECT_FALSE(db::toBool(RowValue(stored.header, QStringLiteral("ISSH"))));
    EXPECT_EQ(RowText(stored.header, QStringLiteral("OPERMAN")), QStringLiteral("admin"));
    EXPECT_EQ(RowText(stored.header, QStringLiteral("INPUTDATE")).size(), 19);
    ASSERT_EQ(stored.lines.size(), 2);
    EXPECT_EQ(RowText(stored.lines[0], QStringLiteral("SPNAME")), QStringLiteral("商品1"));
    EXPECT_EQ(RowMoney(stored.lines[0], QStringLiteral("JKPRICE")), Currency::fromInt(4));
    EXPECT_EQ(RowMoney(stored.lines[0], QStringLiteral("SPMONEY")), Currency::fromInt(40));
    EXPECT_EQ(RowMoney(stored.lines[0], QStringLiteral("SPINPRICE")), Currency::fromInt(2));
    EXPECT_EQ(RowMoney(stored.lines[0], QStringLiteral("SPINMONEY")), Currency::fromInt(20));
    EXPECT_EQ(RowText(stored.lines[1], QStringLiteral("SH")), QStringLiteral("2"));

    EXPECT_TRUE(svc.ConfirRecord(code));
    EXPECT_EQ(f.messages().last()->text, QStringLiteral("审核成功"));
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S1")), QStringLiteral("10@4"));
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S2")), QStringLiteral("3@1.5"));
    const BillDocument confirmed = svc.load(code);
    EXPECT_TRUE(db::toBool(RowValue(confirmed.header, QStringLiteral("ISSH"))));
    EXPECT_TRUE(db::toBool(RowValue(confirmed.header, QStringLiteral("ISOVER"))));   // paid what was due
    EXPECT_EQ(RowText(confirmed.header, QStringLiteral("SHMAN")), QStringLiteral("admin"));
}

TEST_F(Bills, StateRulesRefuseWithTheirTexts)
{
    const QString code = svc.saveNew(*new BillDocument(MakeBill(BillCode::JH, {Line(QStringLiteral("S1"), "5", "8")})));
    EXPECT_TRUE(svc.ConfirRecord(code));
    EXPECT_FALSE(svc.ConfirRecord(code));
    EXPECT_EQ(f.messages().last()->text, QStringLiteral("单据已经处于审核状态，不需执行此操作。"));
    EXPECT_EQ(f.messages().last()->kind, MessageKind::Warning);
    EXPECT_FALSE(svc.DelRecord(code));
    EXPECT_EQ(f.messages().last()->text, QStringLiteral("单据已审核不能删除，请点击去审后再删除。"));
    BillDocument edit = svc.load(code);
    try {
        svc.saveEdited(edit);
        FAIL() << "edited a confirmed bill";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("已审核的单据不能修改，请点击去审后再修改。"));
    }
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S1")), QStringLiteral("5@8"));

    EXPECT_TRUE(svc.CancelRecord(code));
    EXPECT_EQ(f.messages().last()->text, QStringLiteral("去审成功。"));
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S1")), QStringLiteral("0@8"));
    EXPECT_FALSE(svc.CancelRecord(code));
    EXPECT_EQ(f.messages().last()->text, QStringLiteral("单据已经处于未审核状态，不需执行此操作。"));

    f.messages().answers = {false};
    EXPECT_FALSE(svc.DelRecord(code));
    EXPECT_TRUE(svc.exists(code));
    EXPECT_TRUE(svc.DelRecord(code));
    EXPECT_FALSE(svc.exists(code));
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM BUSBILL_2")), QStringLiteral("0"));
}

TEST_F(Bills, WorkedExamplesThroughRealBills)
{
    // Stock 10 at 5, receipt of 5 for 40: 15 at 6; cancelling it: 10 at 5.
    saveAndConfirm(MakeBill(BillCode::RK, {Line(QStringLiteral("S1"), "10", "5")}));
    BillDocument jh = MakeBill(BillCode::JH, {Line(QStringLiteral("S1"), "5", "8")});
    const QString receipt = saveAndConfirm(jh);
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S1")), QStringLiteral("15@6"));
    svc.cancel(receipt);
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S1")), QStringLiteral("10@5"));

    // Transfer of 5 at 4 from 主仓 (10 at 5) to 分仓 (no row).
    saveAndConfirm(MakeBill(BillCode::DB, {Line(QStringLiteral("S1"), "5", "4")}));
    EXPECT_EQ(StockOf(f, QStringLiteral("分仓"), QStringLiteral("S1")), QStringLiteral("5@4"));
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S1")), QStringLiteral("5@5"));

    // Delivery without a stock row: negative quantity, no price; its cost on the line is 0.
    const QString xs = saveAndConfirm(MakeBill(BillCode::XS, {Line(QStringLiteral("S2"), "3", "9")}));
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S2")), QStringLiteral("-3@"));
    EXPECT_TRUE(svc.load(xs).lines[0].value(QStringLiteral("SPINPRICE")) == db::Value(Currency()));

    // Stock-taking: counted 3 against a book quantity of 5 posts -2; price unchanged.
    BillDocument pd = MakeBill(BillCode::PD, {});
    Row count;
    count.insert(QStringLiteral("SPCODE"), QStringLiteral("S1"));
    count.insert(QStringLiteral("SPPDQTY"), QStringLiteral("3"));
    pd.lines = {count};
    const QString pdCode = saveAndConfirm(pd);
    EXPECT_EQ(RowMoney(svc.load(pdCode).lines[0], QStringLiteral("SPQTY")).toString(), QStringLiteral("-2"));
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S1")), QStringLiteral("3@5"));

    // Two lines of the same goods average one after the other.
    saveAndConfirm(MakeBill(BillCode::SC, {Line(QStringLiteral("S3"), "1", "1"), Line(QStringLiteral("S3"), "1", "2")}));
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S3")), QStringLiteral("2@1.5"));

    // A delivery from stock carries the row's cost, shown at the price format's decimals.
    const QString xs2 = saveAndConfirm(MakeBill(BillCode::XS, {Line(QStringLiteral("S3"), "1", "9")}));
    EXPECT_EQ(RowMoney(svc.load(xs2).lines[0], QStringLiteral("SPINPRICE")).toString(), QStringLiteral("1.5"));
    EXPECT_FALSE(db::toBool(RowValue(svc.load(xs2).header, QStringLiteral("ISOVER"))));
}

TEST_F(Bills, InputChecksAndBadNumbersWriteNothing)
{
    struct Case {
        const char* column;
        QString value;
        QString message;
    };
    const QList<Case> cases = {
        {"BILLMAN", QString(), QStringLiteral("请选择经手人。")},
        {"CUSCODE", QString(), QStringLiteral("请选择供应商。")},
        {"CKNAME", QStringLiteral(" "), QStringLiteral("请选择仓库")},
    };
    for (const Case& k : cases) {
        BillDocument doc = MakeBill(BillCode::JH, {Line(QStringLiteral("S1"), "1", "1")});
        doc.header.insert(QString::fromLatin1(k.column), k.value);
        try {
            svc.saveNew(doc);
            ADD_FAILURE() << k.column;
        } catch (const UserError& e) {
            EXPECT_EQ(e.text(), k.message);
            EXPECT_EQ(e.kind(), MessageKind::Warning);
        }
    }
    BillDocument same = MakeBill(BillCode::DB, {Line(QStringLiteral("S1"), "1", "1")});
    same.header.insert(QStringLiteral("INCK"), QStringLiteral("主仓"));
    EXPECT_THROW(svc.saveNew(same), UserError);
    EXPECT_THROW(svc.saveNew(*new BillDocument(MakeBill(BillCode::XS, {}))), UserError);
    EXPECT_THROW(svc.saveNew(*new BillDocument(MakeBill(BillCode::XS, {Line(QStringLiteral("S1"), "abc", "1")}))), UserError);
    EXPECT_THROW(svc.saveNew(*new BillDocument(MakeBill(BillCode::XS, {Line(QStringLiteral("S1"), "1", "1,5")}))), UserError);
    EXPECT_THROW(svc.saveNew(*new BillDocument(MakeBill(BillCode::XS, {Line(QStringLiteral("NOPE"), "1", "1")}))), UserError);
    // A line the database refuses (code longer than its column) rolls the header back too.
    BillDocument longCode = MakeBill(BillCode::RK, {Line(QStringLiteral("S1"), "1", "1")});
    longCode.lines[0].insert(QStringLiteral("SPNOTE"), QString(1001, u'长'));
    EXPECT_THROW(svc.saveNew(longCode), db::DbError);
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM RKBILL")), QStringLiteral("0"));
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM BUSBILL")), QStringLiteral("0"));
}

TEST_F(Bills, EditingUpdatesLinesBySerialAndClearsFlags)
{
    BillDocument doc = MakeBill(BillCode::CK, {Line(QStringLiteral("S1"), "1", "1"), Line(QStringLiteral("S2"), "2", "1")});
    const QString code = svc.saveNew(doc);
    BillDocument edit = svc.load(code);
    const QString firstSaved = RowText(edit.header, QStringLiteral("INPUTDATE"));
    edit.lines[1].insert(QStringLiteral("SPQTY"), Currency::fromInt(7));
    edit.lines[1].remove(QStringLiteral("SPMONEY"));
    Row added = Line(QStringLiteral("S3"), "1", "4");
    added.insert(QStringLiteral("SH"), qint64(5));
    edit.lines.append(added);
    svc.saveEdited(edit);
    const BillDocument after = svc.load(code);
    ASSERT_EQ(after.lines.size(), 3);
    EXPECT_EQ(RowMoney(after.lines[1], QStringLiteral("SPQTY")), Currency::fromInt(7));
    EXPECT_EQ(RowMoney(after.lines[1], QStringLiteral("SPMONEY")), Currency::fromInt(7));
    EXPECT_EQ(RowMoney(after.header, QStringLiteral("BILLQTY")), Currency::fromInt(9));
    EXPECT_EQ(RowMoney(after.header, QStringLiteral("BILLMONEY")), Currency::fromInt(12));
    EXPECT_EQ(RowText(after.header, QStringLiteral("INPUTDATE")), firstSaved);
}

TEST_F(Bills, ConfirmFromEntryNeedsASavedBillAndPostsItsRows)
{
    BillDocument unsaved = MakeBill(BillCode::JH, {Line(QStringLiteral("S1"), "2", "3")});
    try {
        svc.confirmFromEntry(unsaved);
        FAIL();
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("单据还没有保存，不能执行审核操作，请录好本张单据信息点保存"));
    }
    BillDocument doc = unsaved;
    svc.saveNew(doc);
    svc.confirmFromEntry(doc);
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S1")), QStringLiteral("2@3"));
    EXPECT_THROW(svc.confirmFromEntry(doc), UserError);   // never posted twice
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S1")), QStringLiteral("2@3"));
}

TEST_F(Bills, EveryTypeRoundTripsToZero)
{
    for (const BillTypeInfo& t : AllBillTypes()) {
        BillDocument doc = MakeBill(t.code, {Line(QStringLiteral("S1"), "4", "2.5")});
        if (t.code == BillCode::PD) {
            doc.lines[0].remove(QStringLiteral("SPPRICE"));
            doc.lines[0].remove(QStringLiteral("SPQTY"));
            doc.lines[0].insert(QStringLiteral("SPPDQTY"), QStringLiteral("4"));
        }
        const QString code = svc.saveNew(doc);
        EXPECT_TRUE(code.startsWith(t.prefix)) << code.toStdString();
        svc.confirm(code);
        svc.cancel(code);
        svc.remove(code);
        EXPECT_FALSE(svc.exists(code));
    }
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT SUM(SPQTY) FROM STOCKINFO")), QStringLiteral("0"));
}

TEST_F(Bills, PostingEdgeCasesOfEachType)
{
    // Each case starts from the stock left by the cases before it in 主仓 / 分仓.
    struct Case {
        BillCode type;
        const char* sp;
        const char* qty;
        const char* price;
        const char* ck;        // stock row checked after confirming
        const char* expect;    // "qty@price"
    };
    const Case cases[] = {
        {BillCode::LR, "S1", "2", "7", "主仓", "-2@"},            // no row: negated quantity, no cost
        {BillCode::LT, "S2", "3", "7", "主仓", "3@"},             // no row: quantity, no cost
        {BillCode::RK, "S1", "4", "5", "主仓", "2@10"},           // -2 with empty price: (20 + 0) / 2
        {BillCode::LR, "S1", "1", "9", "主仓", "1@10"},           // never changes the cost
        {BillCode::SC, "S1", "-1", "8", "主仓", "0@10"},          // back to zero keeps the price
        {BillCode::SC, "S1", "2", "8", "主仓", "2@8"},            // zero takes the line price
        {BillCode::CK, "S3", "1", "1", "主仓", "-1@"},            // no row: negative, no cost
        {BillCode::DB, "S3", "2", "6", "主仓", "-3@"},            // sending side without cost
        {BillCode::XS, "S1", "3", "9", "主仓", "-1@8"},           // two lines of 3 against 5 would too
    };
    for (const Case& k : cases) {
        BillDocument doc = MakeBill(k.type, {Line(QString::fromLatin1(k.sp), k.qty, k.price)});
        saveAndConfirm(doc);
        EXPECT_EQ(StockOf(f, QString::fromUtf8(k.ck), QString::fromLatin1(k.sp)), QString::fromLatin1(k.expect))
            << BillType(k.type).typeCode.toStdString() << " " << k.sp;
    }
    EXPECT_EQ(StockOf(f, QStringLiteral("分仓"), QStringLiteral("S3")), QStringLiteral("2@6"));

    // A trading unit is not needed on other stock-in bills.
    BillDocument rk = MakeBill(BillCode::RK, {Line(QStringLiteral("S2"), "1", "1")});
    rk.header.remove(QStringLiteral("CUSCODE"));
    rk.header.remove(QStringLiteral("CUSNAME"));
    EXPECT_NO_THROW(svc.saveNew(rk));

    // The cost of a delivery line is the stock cost at the price format's decimals: 12.3456 -> 12.35.
    f.exec(QStringLiteral("UPDATE STOCKINFO SET SPPRICE=12.3456 WHERE CKNAME='主仓' AND SPCODE='S2'"));
    BillDocument xs = MakeBill(BillCode::XS, {Line(QStringLiteral("S2"), "2", "20")});
    const QString code = svc.saveNew(xs);
    const Row line = svc.load(code).lines[0];
    EXPECT_EQ(RowMoney(line, QStringLiteral("SPINPRICE")).toString(), QStringLiteral("12.35"));
    EXPECT_EQ(RowMoney(line, QStringLiteral("SPINMONEY")).toString(), QStringLiteral("24.7"));

    // A count equal to the book quantity posts 0 but rewrites the goods columns of the row.
    f.exec(QStringLiteral("UPDATE ZLSPINFO SET SPNAME='新名称' WHERE SPCODE='S2'"));
    BillDocument pd = MakeBill(BillCode::PD, {});
    Row count;
    count.insert(QStringLiteral("SPCODE"), QStringLiteral("S2"));
    count.insert(QStringLiteral("SPPDQTY"), QStringLiteral("3"));
    pd.lines = {count};
    saveAndConfirm(pd);
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S2")), QStringLiteral("3@12.3456"));
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT SPNAME FROM STOCKINFO WHERE CKNAME='主仓' AND SPCODE='S2'")),
              QStringLiteral("新名称"));
}
