/*
 * Exercises BillService and BillFlow end to end on a fixture database seeded with sample master
 * data. Bills built with MakeBill, Line and Counted are saved with saveNew, read back with load,
 * confirmed (which posts to stock), cancelled (which reverses the posting) and removed. StockOf
 * reports a stock row as "qty@price", with an empty price when none is set. BillFlow runs the same
 * steps but reports through f.messages() and takes its answers from messages().answers. The cases
 * cover numbering, computed totals, state rules, validation that writes nothing, the
 * moving-average cost and rounding to the display formats.
 */
#include "bills/BillService.h"
#include "bills/BillFlow.h"
#include "common/UserError.h"
#include "testutil/BillFixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vx;
using namespace vx::bills;
using test::Counted;
using test::Line;
using test::MakeBill;
using test::StockOf;

namespace {

// The members are built in declaration order, so svc and flow are constructed from f after it
// exists.
class Bills : public ::testing::Test {
protected:
    void SetUp() override { test::AddSampleMasterData(f); }
    // Saving alone leaves a draft; confirm is the step that posts the bill to stock.
    QString saveAndConfirm(const BillDocument& doc) {
        const QString code = svc.saveNew(doc).billCode();
        svc.confirm(code);
        return code;
    }
    test::DmFixture f;
    BillService svc{f.dm()};
    BillFlow flow{f.dm(), f.messages()};
};

// Date part of a bill code, as yyyyMMdd.
QString today() {
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

// Dereferences the parse result without checking it, so only literals that parse are passed in.
Currency num(const char* text) {
    return *Currency::parse(QString::fromLatin1(text));
}

} // namespace

TEST_F(Bills, PurchaseReceiptSavesComputesAndPosts) {
    BillDocument doc = MakeBill(
        BillCode::JH, {Line(QStringLiteral("S1"), "10", "5"), Line(QStringLiteral("S2"), "3", "1.5")});
    doc.lines[0].jk = num("0.8");
    doc.header.yhMoney = num("2");
    doc.header.getedMoney = num("42.5");
    const BillDocument saved = svc.saveNew(doc);
    const QString code = saved.billCode();
    EXPECT_EQ(code, QStringLiteral("JH.") + today() + QStringLiteral("-00001"));

    const BillDocument stored = svc.load(code);
    // The returned document and the reloaded one must agree, so saveNew hands back what it stored.
    for (const BillDocument* d : {&saved, &stored}) {
        const bool isStored = d == &stored;
        SCOPED_TRACE(isStored ? "stored" : "returned");
        EXPECT_EQ(d->header.billCode, code);
        EXPECT_EQ(d->header.billType, QStringLiteral("JH"));
        EXPECT_EQ(d->header.billQty, Currency::fromInt(13));
        EXPECT_EQ(d->header.billMoney, num("44.5"));
        EXPECT_EQ(d->header.ysMoney, num("42.5"));
        EXPECT_EQ(d->header.dDate, QDate::currentDate());
        ASSERT_EQ(d->lines.size(), 2);
        EXPECT_EQ(d->lines[0].spName, QStringLiteral("商品1"));
        EXPECT_EQ(d->lines[0].jkPrice, Currency::fromInt(4));
        EXPECT_EQ(d->lines[0].spMoney, Currency::fromInt(40));
        EXPECT_EQ(d->lines[0].spInPrice, Currency::fromInt(2));
        EXPECT_EQ(d->lines[0].spInMoney, Currency::fromInt(20));
        EXPECT_EQ(d->lines[1].sh, 2);
    }
    // These values are filled in on saving and are checked only on the stored copy.
    EXPECT_EQ(stored.header.isSh, false);
    EXPECT_EQ(stored.header.operMan, QStringLiteral("admin"));
    EXPECT_TRUE(stored.header.inputDate.isValid());
    EXPECT_TRUE(stored.header.shMan.isEmpty() && !stored.header.shMan.isNull()) << "stored as '', not NULL";
    EXPECT_TRUE(stored.header.fpCode.isNull());
    EXPECT_TRUE(stored.header.extra.isEmpty());

    // Confirming posts S1 at the discounted price 4 rather than the list price 5. getedMoney 42.5
    // equals ysMoney, so the bill becomes settled.
    EXPECT_TRUE(flow.ConfirRecord(BillCode::JH, code));
    EXPECT_EQ(f.messages().last()->text, QStringLiteral("审核成功"));
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S1")), QStringLiteral("10@4"));
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S2")), QStringLiteral("3@1.5"));
    const BillDocument confirmed = svc.load(code);
    EXPECT_TRUE(confirmed.header.confirmed());
    EXPECT_EQ(confirmed.header.isOver, true); // paid what was due
    EXPECT_EQ(confirmed.header.shMan, QStringLiteral("admin"));
}

// While the bill is confirmed, a second confirm, a delete and an edit are each refused with a
// Warning text, and the stock stays 5@8. Cancelling brings the quantity back to 0 but keeps the
// price 8.
TEST_F(Bills, StateRulesRefuseWithTheirTexts) {
    const QString code =
        svc.saveNew(MakeBill(BillCode::JH, {Line(QStringLiteral("S1"), "5", "8")})).billCode();
    EXPECT_TRUE(flow.ConfirRecord(BillCode::JH, code));
    EXPECT_FALSE(flow.ConfirRecord(BillCode::JH, code));
    EXPECT_EQ(f.messages().last()->text, QStringLiteral("单据已经处于审核状态，不需执行此操作。"));
    EXPECT_EQ(f.messages().last()->kind, MessageKind::Warning);
    EXPECT_FALSE(flow.DelRecord(code));
    EXPECT_EQ(f.messages().last()->text, QStringLiteral("单据已审核不能删除，请点击去审后再删除。"));
    try {
        svc.saveEdited(svc.load(code));
        FAIL() << "edited a confirmed bill";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("已审核的单据不能修改，请点击去审后再修改。"));
    }
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S1")), QStringLiteral("5@8"));

    EXPECT_TRUE(flow.CancelRecord(BillCode::JH, code));
    EXPECT_EQ(f.messages().last()->text, QStringLiteral("去审成功。"));
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S1")), QStringLiteral("0@8"));
    EXPECT_FALSE(flow.CancelRecord(BillCode::JH, code));
    EXPECT_EQ(f.messages().last()->text, QStringLiteral("单据已经处于未审核状态，不需执行此操作。"));

    // The delete asks first: with the answer No the bill stays. The next call deletes the header
    // and its BUSBILL_2 lines.
    f.messages().answers = {false};
    EXPECT_FALSE(flow.DelRecord(code));
    EXPECT_TRUE(svc.exists(code));
    EXPECT_TRUE(flow.DelRecord(code));
    EXPECT_FALSE(svc.exists(code));
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM BUSBILL_2")), QStringLiteral("0"));
}

// The average cost is (10×5 + 5×8)/15 = 6; cancelling the receipt gives (90 − 40)/10 = 5.
TEST_F(Bills, WorkedExamplesThroughRealBills) {
    // Stock 10 at 5, receipt of 5 for 40: 15 at 6; cancelling it: 10 at 5.
    saveAndConfirm(MakeBill(BillCode::RK, {Line(QStringLiteral("S1"), "10", "5")}));
    const QString receipt = saveAndConfirm(MakeBill(BillCode::JH, {Line(QStringLiteral("S1"), "5", "8")}));
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S1")), QStringLiteral("15@6"));
    svc.cancel(receipt);
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S1")), QStringLiteral("10@5"));

    // Transfer of 5 at 4 from 主仓 (10 at 5) to 分仓 (no row).
    saveAndConfirm(MakeBill(BillCode::DB, {Line(QStringLiteral("S1"), "5", "4")}));
    // The receiving warehouse takes the transfer price, while the sending side keeps its cost of
    // 5.
    EXPECT_EQ(StockOf(f, QStringLiteral("分仓"), QStringLiteral("S1")), QStringLiteral("5@4"));
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S1")), QStringLiteral("5@5"));

    // Delivery without a stock row: negative quantity, no price; its cost on the line is 0.
    const QString xs = saveAndConfirm(MakeBill(BillCode::XS, {Line(QStringLiteral("S2"), "3", "9")}));
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S2")), QStringLiteral("-3@"));
    EXPECT_EQ(svc.load(xs).lines[0].spInPrice, Currency());

    // Stock-taking: counted 3 against a book quantity of 5 posts -2; price unchanged.
    const QString pdCode = saveAndConfirm(MakeBill(BillCode::PD, {Counted("S1", "3")}));
    EXPECT_EQ(svc.load(pdCode).lines[0].spQty, num("-2"));
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S1")), QStringLiteral("3@5"));

    // Two lines of the same goods average one after the other.
    saveAndConfirm(
        MakeBill(BillCode::SC, {Line(QStringLiteral("S3"), "1", "1"), Line(QStringLiteral("S3"), "1", "2")}));
    // (1×1 + 1×2)/2 = 1.5.
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S3")), QStringLiteral("2@1.5"));

    // A delivery from stock carries the row's cost, shown at the price format's decimals.
    const QString xs2 = saveAndConfirm(MakeBill(BillCode::XS, {Line(QStringLiteral("S3"), "1", "9")}));
    EXPECT_EQ(svc.load(xs2).lines[0].spInPrice, num("1.5"));
    // The bill stays unsettled after confirming.
    EXPECT_EQ(svc.load(xs2).header.isOver, false);
}

// Each blank required header column refuses the save with its own Warning. After the refusals
// below, the counts at the end show that none of them wrote a header row.
TEST_F(Bills, InputChecksAndBadNumbersWriteNothing) {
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
        // SetColumn must return true, showing the column is known, or the case would test nothing.
        ASSERT_TRUE(SetColumn(doc.header, QString::fromLatin1(k.column), k.value));
        try {
            svc.saveNew(doc);
            ADD_FAILURE() << k.column;
        } catch (const UserError& e) {
            EXPECT_EQ(e.text(), k.message);
            EXPECT_EQ(e.kind(), MessageKind::Warning);
        }
    }
    // A transfer whose incoming warehouse is the same as its sending warehouse is refused.
    BillDocument same = MakeBill(BillCode::DB, {Line(QStringLiteral("S1"), "1", "1")});
    same.header.inCk = QStringLiteral("主仓");
    EXPECT_THROW(svc.saveNew(same), UserError);
    EXPECT_THROW(svc.saveNew(MakeBill(BillCode::XS, {})), UserError);
    EXPECT_THROW(svc.saveNew(MakeBill(BillCode::XS, {Line(QStringLiteral("NOPE"), "1", "1")})), UserError);
    BillDocument noPrice = MakeBill(BillCode::XS, {Line(QStringLiteral("S1"), "1", nullptr)});
    EXPECT_THROW(svc.saveNew(noPrice), UserError);
    // A column the bill's table does not have is refused, named or not.
    BillDocument foreign = MakeBill(BillCode::JH, {Line(QStringLiteral("S1"), "1", "1")});
    foreign.header.deptId = 1;
    EXPECT_THROW(svc.saveNew(foreign), UserError);
    foreign = MakeBill(BillCode::LR, {Line(QStringLiteral("S1"), "1", "1")});
    foreign.lines[0].jk = Currency::fromInt(1);
    EXPECT_THROW(svc.saveNew(foreign), UserError);
    foreign = MakeBill(BillCode::JH, {Line(QStringLiteral("S1"), "1", "1")});
    foreign.header.extra.insert(QStringLiteral("NOSUCH"), QStringLiteral("x"));
    EXPECT_THROW(svc.saveNew(foreign), UserError);
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM RKBILL")), QStringLiteral("0"));
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM BUSBILL")), QStringLiteral("0"));
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM LRBILL")), QStringLiteral("0"));
}

// What the pickers never offer and the grid never produces is refused before anything is
// written, naming the line and the column.
TEST_F(Bills, ValuesNoEntryWindowCouldStoreAreRefused) {
    // Inactive goods, an inactive warehouse and an inactive employee, plus a caption for BILLNOTE
    // that the over-long message must use.
    f.exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSTATE) VALUES ('OFF', '停用品', FALSE)"));
    f.exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('旧仓', FALSE)"));
    f.exec(
        QStringLiteral("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSTATE) VALUES ('E9', '离职者', FALSE)"));
    f.exec(QStringLiteral("INSERT INTO SYSFIELDINFO (FTABLENAME, FFIELDNAME, SHOWNAME, FLAG) "
                          "VALUES ('BUSBILL', 'BILLNOTE', '摘要说明', 'CKJH')"));
    f.dm().InitVar(); // the captions are read when a session starts
    using Edit = std::function<void(BillDocument&)>;
    struct Case {
        const char* what;
        BillCode type;
        Edit edit;
        QString message;
    };
    const auto line = [](BillDocument& d) -> BillLine& { return d.lines.back(); };
    const QList<Case> cases = {
        {"unknown goods", BillCode::JH,
         [](BillDocument& d) { d.lines.append(Line(QStringLiteral("S9"), "1", "1")); },
         QStringLiteral("第2行商品编码（SPCODE）：“S9”不存在或已停用。")},
        {"disabled goods", BillCode::XS, [&](BillDocument& d) { line(d).spCode = QStringLiteral("OFF"); },
         QStringLiteral("第1行商品编码（SPCODE）：“OFF”不存在或已停用。")},
        {"unknown warehouse", BillCode::JH, [](BillDocument& d) { d.header.ckName = QStringLiteral("北仓"); },
         QStringLiteral("仓库（CKNAME）：“北仓”不存在或已停用。")},
        {"disabled warehouse", BillCode::DB, [](BillDocument& d) { d.header.inCk = QStringLiteral("旧仓"); },
         QStringLiteral("调入仓库（INCK）：“旧仓”不存在或已停用。")},
        {"unknown unit", BillCode::XS, [](BillDocument& d) { d.header.cusCode = QStringLiteral("K9"); },
         QStringLiteral("往来单位（CUSCODE）：“K9”不存在或已停用。")},
        {"handler who left", BillCode::PD,
         [](BillDocument& d) { d.header.billMan = QStringLiteral("离职者"); },
         QStringLiteral("经手人（BILLMAN）：“离职者”不是在职的职员。")},
        {"negative receipt", BillCode::JH, [&](BillDocument& d) { line(d).spQty = num("-5"); },
         QStringLiteral("第1行数量（SPQTY）不能小于0：-5。")},
        {"negative discount", BillCode::XS, [&](BillDocument& d) { line(d).jk = num("-1"); },
         QStringLiteral("第1行折扣（JK）不能小于0：-1。")},
        {"negative count", BillCode::PD, [&](BillDocument& d) { line(d).spPdQty = num("-1"); },
         QStringLiteral("第1行实际库存（SPPDQTY）不能小于0：-1。")},
        {"control character", BillCode::RK, [&](BillDocument& d) { line(d).spNote = QStringLiteral("a\tb"); },
         QStringLiteral("第1行“SPNOTE”中含有控制字符，不能保存。")},
        {"over-long with caption", BillCode::JH,
         [](BillDocument& d) { d.header.billNote = QString(1001, u'长'); },
         QStringLiteral("“摘要说明”的内容太长：最多1000个字符，现有1001个字符。")},
        {"over-long line", BillCode::RK, [&](BillDocument& d) { line(d).spNote = QString(1001, u'长'); },
         QStringLiteral("第1行“SPNOTE”的内容太长：最多1000个字符，现有1001个字符。")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Stock-taking bills are built with Counted, giving a counted quantity instead of a price.
        BillDocument doc = k.type == BillCode::PD ? MakeBill(k.type, {Counted("S1", "1")})
                                                  : MakeBill(k.type, {Line(QStringLiteral("S1"), "1", "1")});
        k.edit(doc);
        try {
            svc.saveNew(doc);
            ADD_FAILURE();
        } catch (const UserError& e) {
            EXPECT_EQ(e.text(), k.message);
            EXPECT_EQ(e.kind(), MessageKind::Warning);
        }
    }
    // No refusal left a header row in any of the tables touched.
    for (const char* table : {"BUSBILL", "RKBILL", "DBBILL", "PDBILL"})
        EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))),
                  QStringLiteral("0"));

    // A draft keeps goods that were switched off after it was entered.
    const QString code =
        svc.saveNew(MakeBill(BillCode::JH, {Line(QStringLiteral("S2"), "1", "1")})).billCode();
    // S2 is switched off after the draft was saved; saveEdited must still accept the draft.
    f.exec(QStringLiteral("UPDATE ZLSPINFO SET SPSTATE=FALSE WHERE SPCODE='S2'"));
    EXPECT_NO_THROW(svc.saveEdited(svc.load(code)));
    // The trading unit's name comes with its code.
    EXPECT_EQ(svc.load(code).header.cusName, QStringLiteral("供应商甲"));
}

// A script has nobody to ask: the stock question goes to the messages, and a No saves nothing.
TEST_F(Bills, StockShortageIsAQuestionBeforeSaving) {
    // iStockTip 1 turns on the shortage question. S1 has 3 in stock against 5 going out.
    f.dm().Set.iStockTip = 1;
    BillDocument xs =
        MakeBill(BillCode::XS, {Line(QStringLiteral("S1"), "5", "1"), Line(QStringLiteral("S2"), "1", "1")});
    f.exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'S1', 3)"));
    f.messages().answers = {false};
    // The answer No throws SaveDeclined and nothing is written; the answer Yes then saves.
    EXPECT_THROW(svc.saveNew(xs), SaveDeclined);
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM BUSBILL")), QStringLiteral("0"));
    f.messages().answers = {true};
    EXPECT_NO_THROW(svc.saveNew(xs));
    QStringList asked;
    for (const test::RecordedMessage& m : f.messages().log)
        if (m.kind == MessageKind::Question)
            asked.append(m.text);
    // S2 has no stock row in the warehouse: it passes, as in the window.
    const QString question =
        QStringLiteral("商品【S1】的当前出库数量大于该商品的库存数量，是否继续保存该单据？");
    // The question was asked once per save, so it appears twice, and S2, which has no stock row,
    // never raises it.
    EXPECT_EQ(asked, (QStringList{question, question}));
}

TEST_F(Bills, EditingUpdatesLinesBySerialAndClearsFlags) {
    const QString code = svc.saveNew(MakeBill(BillCode::CK, {Line(QStringLiteral("S1"), "1", "1"),
                                                             Line(QStringLiteral("S2"), "2", "1")}))
                             .billCode();
    BillDocument edit = svc.load(code);
    const QDateTime firstSaved = edit.header.inputDate;
    edit.lines[1].spQty = Currency::fromInt(7);
    edit.lines[1].spMoney.reset();
    BillLine added = Line(QStringLiteral("S3"), "1", "4");
    added.sh = 5;
    edit.lines.append(added);
    const BillDocument returned = svc.saveEdited(edit);
    EXPECT_EQ(returned.header.billQty, Currency::fromInt(9));
    const BillDocument after = svc.load(code);
    ASSERT_EQ(after.lines.size(), 3);
    EXPECT_EQ(after.lines[1].spQty, Currency::fromInt(7));
    EXPECT_EQ(after.lines[1].spMoney, Currency::fromInt(7));
    EXPECT_EQ(after.lines[2].sh, 5);
    EXPECT_EQ(after.header.billQty, Currency::fromInt(9));
    EXPECT_EQ(after.header.billMoney, Currency::fromInt(12));
    EXPECT_EQ(after.header.inputDate, firstSaved);
}

// The stock total returns to 0, so each cancel reverses exactly what its confirm posted, for every
// type.
TEST_F(Bills, EveryTypeRoundTripsToZero) {
    for (const BillTypeInfo& t : AllBillTypes()) {
        const BillDocument doc = t.code == BillCode::PD
                                     ? MakeBill(t.code, {Counted("S1", "4")})
                                     : MakeBill(t.code, {Line(QStringLiteral("S1"), "4", "2.5")});
        const QString code = svc.saveNew(doc).billCode();
        EXPECT_TRUE(code.startsWith(t.prefix)) << code.toStdString();
        svc.confirm(code);
        svc.cancel(code);
        svc.remove(code);
        EXPECT_FALSE(svc.exists(code));
    }
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT SUM(SPQTY) FROM STOCKINFO")), QStringLiteral("0"));
}

TEST_F(Bills, PostingEdgeCasesOfEachType) {
    // Each case starts from the stock left by the cases before it in 主仓 / 分仓.
    struct Case {
        BillCode type;
        const char* sp;
        const char* qty;
        const char* price;
        const char* ck;     // stock row checked after confirming
        const char* expect; // "qty@price"
    };
    // Traced on S1 in 主仓: −2@ becomes 2@10 via (4×5 + (−2)×0)/2, then 1@10, −2@10, 0@10, and 2@8.
    // The XS then sends 3 from 2@8, leaving −1@8. S3: −1 after CK, then −3 after the transfer of
    // 2.
    const Case cases[] = {
        {BillCode::LR, "S1", "2", "7", "主仓", "-2@"},  // no row: negated quantity, no cost
        {BillCode::LT, "S2", "3", "7", "主仓", "3@"},   // no row: quantity, no cost
        {BillCode::RK, "S1", "4", "5", "主仓", "2@10"}, // -2 with empty price: (20 + 0) / 2
        {BillCode::LR, "S1", "1", "9", "主仓", "1@10"}, // never changes the cost
        {BillCode::LR, "S1", "3", "9", "主仓", "-2@10"},
        {BillCode::SC, "S1", "2", "8", "主仓", "0@10"}, // back to zero keeps the price
        {BillCode::SC, "S1", "2", "8", "主仓", "2@8"},  // zero takes the line price
        {BillCode::CK, "S3", "1", "1", "主仓", "-1@"},  // no row: negative, no cost
        {BillCode::DB, "S3", "2", "6", "主仓", "-3@"},  // sending side without cost
        {BillCode::XS, "S1", "3", "9", "主仓", "-1@8"}, // two lines of 3 against 5 would too
    };
    for (const Case& k : cases) {
        saveAndConfirm(MakeBill(k.type, {Line(QString::fromLatin1(k.sp), k.qty, k.price)}));
        EXPECT_EQ(StockOf(f, QString::fromUtf8(k.ck), QString::fromLatin1(k.sp)),
                  QString::fromLatin1(k.expect))
            << BillType(k.type).typeCode.toStdString() << " " << k.sp;
    }
    // The transfer's receiving side creates a row at the line price.
    EXPECT_EQ(StockOf(f, QStringLiteral("分仓"), QStringLiteral("S3")), QStringLiteral("2@6"));

    // A trading unit is not needed on other stock-in bills.
    BillDocument rk = MakeBill(BillCode::RK, {Line(QStringLiteral("S2"), "1", "1")});
    // RK is saved without a trading unit, and it is not confirmed, so S2's stock stays 3.
    rk.header.cusCode.clear();
    rk.header.cusName.clear();
    EXPECT_NO_THROW(svc.saveNew(rk));

    // The cost of a delivery line is the stock cost at the price format's decimals: 12.3456 -> 12.35.
    f.exec(QStringLiteral("UPDATE STOCKINFO SET SPPRICE=12.3456 WHERE CKNAME='主仓' AND SPCODE='S2'"));
    const QString code =
        svc.saveNew(MakeBill(BillCode::XS, {Line(QStringLiteral("S2"), "2", "20")})).billCode();
    const BillLine line = svc.load(code).lines[0];
    // 2 × 12.35 = 24.7: the line money uses the rounded cost, not 12.3456.
    EXPECT_EQ(line.spInPrice, num("12.35"));
    EXPECT_EQ(line.spInMoney, num("24.7"));

    // A count equal to the book quantity posts 0 but rewrites the goods columns of the row.
    f.exec(QStringLiteral("UPDATE ZLSPINFO SET SPNAME='新名称' WHERE SPCODE='S2'"));
    // The book quantity is 3 (from LT); the drafts saved above did not post. The count posts 0,
    // the price stays unrounded and SPNAME is rewritten.
    saveAndConfirm(MakeBill(BillCode::PD, {Counted("S2", "3")}));
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S2")), QStringLiteral("3@12.3456"));
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT SPNAME FROM STOCKINFO WHERE CKNAME='主仓' AND SPCODE='S2'")),
              QStringLiteral("新名称"));
}

// What the services fill in is rounded as the entry window shows it, so that a stored amount
// due is one a typed payment can equal.
TEST_F(Bills, FilledInFiguresAreRoundedAsTheWindowShowsThem) {
    // Two decimals for prices and money, and none for quantities.
    f.dm().Set.PriceSet = QStringLiteral("0.00");
    f.dm().Set.CountSet = QStringLiteral("0.");
    f.dm().Set.MoneySet = QStringLiteral("0.00");
    f.exec(QStringLiteral(
        "INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY, SPPRICE) VALUES ('主仓', 'S1', 5, 12.3456)"));
    struct Case {
        BillCode type;
        const char *qty, *price, *jk, *yh;
        const char *jkPrice, *money, *billMoney, *ysMoney;
    };
    // JH: 2.3456 shows as 2.35, and 1.5 × 2.35 = 3.525 shows as 3.53. XT leaves the discount and
    // reduction unset.
    const Case cases[] = {
        // 1.2345 x 0.85 = 1.0493 shows 1.05; 3 x 1.05 = 3.15; 3.15 - 0.0049 shows 3.15.
        {BillCode::XS, "3", "1.2345", "0.85", "0.0049", "1.05", "3.15", "3.15", "3.15"},
        {BillCode::JH, "1.5", "2.3456", "1", "0", "2.35", "3.53", "3.53", "3.53"},
        // Returns take the price as it is: 2 x 1.2345 = 2.469 shows 2.47.
        {BillCode::XT, "2", "1.2345", nullptr, nullptr, "1.2345", "2.47", "2.47", "2.47"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(BillType(c.type).typeCode.toStdString());
        BillDocument doc = MakeBill(c.type, {Line(QStringLiteral("S1"), c.qty, c.price)});
        if (c.jk)
            doc.lines[0].jk = num(c.jk);
        if (c.yh)
            doc.header.yhMoney = num(c.yh);
        const BillDocument stored = svc.load(svc.saveNew(doc).billCode());
        EXPECT_EQ(stored.lines[0].jkPrice, num(c.jkPrice));
        EXPECT_EQ(stored.lines[0].spMoney, num(c.money));
        EXPECT_EQ(stored.header.billMoney, num(c.billMoney));
        EXPECT_EQ(stored.header.ysMoney, num(c.ysMoney));
        if (c.type == BillCode::XS) { // the delivery's unit cost as the price format shows the stock's
            EXPECT_EQ(stored.lines[0].spInPrice, num("12.35"));
        }
    }
    // The quantity total is the sum of the lines, whatever the quantity format shows; a
    // stock-taking difference is exact, so that confirming it brings the stock to the count.
    const BillDocument qty =
        svc.load(svc.saveNew(MakeBill(BillCode::JH, {Line(QStringLiteral("S2"), "1.4", "1")})).billCode());
    // 1.4 is kept, although the quantity format shows no decimals.
    EXPECT_EQ(qty.header.billQty, num("1.4"));
    BillDocument pd = MakeBill(BillCode::PD, {Counted("S1", "7.6")});
    const QString pdCode = saveAndConfirm(pd);
    // The count of 7.6 against the book quantity 5 gives exactly 2.6, so the stock becomes 7.6
    // while its cost stays 12.3456.
    EXPECT_EQ(svc.load(pdCode).lines[0].spQty, num("2.6"));
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S1")), QStringLiteral("7.6@12.3456"));
}
