// The stock view's corrections on real bills: the recompute against the posting core, the
// cost corrections and their refusals, and deleting a stock row.

#include "bills/StockCorrections.h"
#include "bills/BillService.h"
#include "common/UserError.h"
#include "data/UnitDm.h"
#include "testutil/BillFixtures.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::bills;
using test::Line;
using test::MakeBill;
using test::StockOf;

namespace {

class StockCorrections : public ::testing::Test {
protected:
    void SetUp() override {
        test::AddSampleMasterData(f);
        f.dm().Set.PriceSet = QStringLiteral("0.00");
    }
    QString confirmed(const BillDocument& doc) {
        const QString code = svc.saveNew(doc).billCode();
        svc.confirm(code);
        return code;
    }
    // Every stock row as "ck/sp=qty@price", in key order.
    QStringList stock() {
        QStringList out;
        db::Transaction tr(f.conn(), db::Transaction::Mode::ReadOnly);
        db::Query q(f.conn(), QStringLiteral("SELECT CKNAME, SPCODE FROM STOCKINFO ORDER BY CKNAME, SPCODE"));
        q.execute(tr);
        QList<QPair<QString, QString>> keys;
        while (q.next())
            keys.append({db::toText(q.value(0)), db::toText(q.value(1))});
        for (const auto& [ck, sp] : keys)
            out << ck + u'/' + sp + u'=' + StockOf(f, ck, sp);
        return out;
    }
    std::string refusal(const std::function<void()>& work) {
        try {
            work();
        } catch (const UserError& e) {
            return e.text().toStdString();
        }
        return "no refusal";
    }
    test::DmFixture f;
    BillService svc{f.dm()};
};

TEST_F(StockCorrections, RecomputeGivesWhatPostingEveryConfirmedBillGave) {
    // A mixed history: every type, a transfer, a stock-taking, a draft, a cancelled bill.
    confirmed(MakeBill(BillCode::JH,
                       {Line(QStringLiteral("S1"), "10", "2"), Line(QStringLiteral("S2"), "4", "3")}));
    confirmed(MakeBill(BillCode::XS, {Line(QStringLiteral("S1"), "3", "5")}));
    confirmed(MakeBill(BillCode::TH, {Line(QStringLiteral("S2"), "1", "3")}));
    confirmed(MakeBill(BillCode::XT, {Line(QStringLiteral("S1"), "1", "5")}));
    confirmed(MakeBill(BillCode::DB, {Line(QStringLiteral("S1"), "2", "2")}));
    confirmed(MakeBill(BillCode::RK, {Line(QStringLiteral("S3"), "5", "1")}, QStringLiteral("分仓")));
    confirmed(MakeBill(BillCode::CK, {Line(QStringLiteral("S3"), "1", "1")}, QStringLiteral("分仓")));
    confirmed(MakeBill(BillCode::LR, {Line(QStringLiteral("S2"), "2", "3")}));
    confirmed(MakeBill(BillCode::LT, {Line(QStringLiteral("S2"), "1", "3")}));
    confirmed(MakeBill(BillCode::SC, {Line(QStringLiteral("S1"), "4", "2")}));
    confirmed(MakeBill(BillCode::PD, {test::Counted("S1", "7")}));
    svc.saveNew(MakeBill(BillCode::XS, {Line(QStringLiteral("S2"), "1", "5")}));
    svc.cancel(confirmed(MakeBill(BillCode::JH, {Line(QStringLiteral("S3"), "9", "1")})));
    f.exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('分仓', 'S2', 6)"));
    const QStringList posted = stock();
    ASSERT_EQ(posted.size(), 6);

    // Wrong quantities everywhere: the recompute puts back what posting gave, leaves the rows
    // no confirmed bill touches (an opening stock typed in, a cancelled bill's row), and keeps
    // every cost.
    f.exec(QStringLiteral("UPDATE STOCKINFO SET SPQTY=999"));
    EXPECT_EQ(RecomputeStockQty(f.dm()), 4);
    QStringList expected = posted;
    expected.replaceInStrings(QStringLiteral("分仓/S2=6@"), QStringLiteral("分仓/S2=999@"));
    expected.replaceInStrings(QStringLiteral("主仓/S3=0@"), QStringLiteral("主仓/S3=999@"));
    EXPECT_EQ(stock().join(u' ').toStdString(), expected.join(u' ').toStdString());

    // One warehouse, or one goods of it, only.
    f.exec(QStringLiteral("UPDATE STOCKINFO SET SPQTY=999"));
    EXPECT_EQ(RecomputeStockQty(f.dm(), QStringLiteral("分仓")), 2);
    EXPECT_EQ(StockOf(f, QStringLiteral("主仓"), QStringLiteral("S1")).section(u'@', 0, 0),
              QStringLiteral("999"));
    EXPECT_EQ(RecomputeStockQty(f.dm(), QStringLiteral("主仓"), QStringLiteral("S1")), 1);
    EXPECT_EQ(stock().filter(QStringLiteral("主仓/S1")), posted.filter(QStringLiteral("主仓/S1")));
    EXPECT_NE(stock().filter(QStringLiteral("主仓/S2")), posted.filter(QStringLiteral("主仓/S2")));
}

TEST_F(StockCorrections, CostsByHandFromGoodsAndFromTheLastPurchase) {
    const StockKey s1{QStringLiteral("主仓"), QStringLiteral("S1")};
    const StockKey s3{QStringLiteral("主仓"), QStringLiteral("S3")};
    confirmed(MakeBill(BillCode::JH, {Line(QStringLiteral("S1"), "2", "4")}));
    confirmed(MakeBill(BillCode::JH, {Line(QStringLiteral("S1"), "2", "6")}));
    svc.saveNew(MakeBill(BillCode::JH, {Line(QStringLiteral("S1"), "2", "9")})); // a draft does not count
    confirmed(MakeBill(BillCode::RK, {Line(QStringLiteral("S3"), "2", "8")}));
    confirmed(MakeBill(BillCode::SC, {Line(QStringLiteral("S3"), "1", "8")}));

    // By hand, at the price format's decimals.
    EXPECT_EQ(CostAsShown(f.dm(), QStringLiteral("12.3456")), *Currency::parse(u"12.35"));
    EXPECT_EQ(refusal([&] { CostAsShown(f.dm(), QStringLiteral("12,x")); }), "请输入合法数字。");
    SetStockCost(f.dm(), s1, CostAsShown(f.dm(), QStringLiteral("12.3456")));
    EXPECT_EQ(StockOf(f, s1.ck, s1.sp), QStringLiteral("4@12.35"));
    EXPECT_EQ(refusal([&] {
                  SetStockCost(f.dm(), {QStringLiteral("分仓"), QStringLiteral("S1")}, {});
              }),
              "没有库存数据。");

    // From the last confirmed purchase; goods only ever received otherwise keep their cost.
    EXPECT_EQ(SetStockCostFromLastPurchase(f.dm(), {s1, s3}), 1);
    EXPECT_EQ(StockOf(f, s1.ck, s1.sp), QStringLiteral("4@6"));
    EXPECT_EQ(StockOf(f, s3.ck, s3.sp), QStringLiteral("3@8"));

    // From the goods' preset purchase price, several rows in one go.
    EXPECT_EQ(SetStockCostFromGoods(f.dm(), {s1, s3}), 2);
    EXPECT_EQ(StockOf(f, s1.ck, s1.sp), QStringLiteral("4@2"));
    EXPECT_EQ(StockOf(f, s3.ck, s3.sp), QStringLiteral("3@2"));
    EXPECT_EQ(refusal([&] { SetStockCostFromGoods(f.dm(), {}); }), "没有库存数据。");
}

TEST_F(StockCorrections, OnlyARowNoBillMentionsIsDeleted) {
    // A draft mentions its goods; a bill confirmed, cancelled and deleted no longer does.
    svc.saveNew(MakeBill(BillCode::LR, {Line(QStringLiteral("S1"), "1", "2")}));
    f.exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'S1', 0)"));
    EXPECT_EQ(refusal([&] {
                  DeleteStockRow(f.dm(), {QStringLiteral("主仓"), QStringLiteral("S1")});
              }),
              "已有单据在引用了此件商品，不能删除。");
    // A transfer mentions the goods on both of its warehouses.
    const QString db = confirmed(MakeBill(BillCode::DB, {Line(QStringLiteral("S2"), "1", "2")}));
    EXPECT_EQ(refusal([&] {
                  DeleteStockRow(f.dm(), {QStringLiteral("分仓"), QStringLiteral("S2")});
              }),
              "已有单据在引用了此件商品，不能删除。");
    svc.cancel(db);
    svc.remove(db);
    DeleteStockRow(f.dm(), {QStringLiteral("分仓"), QStringLiteral("S2")});
    EXPECT_EQ(StockOf(f, QStringLiteral("分仓"), QStringLiteral("S2")), QStringLiteral("none"));
    EXPECT_EQ(refusal([&] {
                  DeleteStockRow(f.dm(), {QStringLiteral("分仓"), QStringLiteral("S2")});
              }),
              "当前没有库存记录可操作。");
}

} // namespace
