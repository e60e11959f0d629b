// The stock reports over the hand-made month and its stock rows: the rows figured by hand.

#include "ReportFixture.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::reports;

namespace {

struct Case {
    const char* name;
    const char* kind;
    ReportState state;
    QList<QPair<const char*, const char*>> filters;
    QStringList cols;
    QStringList expected;
    std::function<void(ReportParams&)> adjust = {};
};

QStringList L(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* s : list)
        out << QString::fromUtf8(s);
    return out;
}

const ReportState C = ReportState::Confirmed;
const ReportState D = ReportState::Draft;

// clang-format off
const QList<Case>& cases() {
    static const QList<Case> all = {
        // --- summary: confirmed lines only, a transfer on both warehouses, the stock-taking loss
        // lowers the receipts, the last day counts, goods without a stock row are left out.
        {"summary", "InOutSum", C, {},
         L({"CKNAME", "SPCODE", "CKJHQTY", "SXCHQTY", "SXCHMONEY", "SXTHQTY", "SPCKQTY", "SCRKQTY", "KCPDQTY",
            "CKDBINQTY", "CKDBOUTQTY", "RKQTY", "RKMONEY", "CKQTY", "CKMONEY", "THISQTY", "NOWQTY"}),
         L({"CKNAME=主仓|SPCODE=S1|CKJHQTY=10.00|SXCHQTY=6.00|SXCHMONEY=90.00|SXTHQTY=1.00|SPCKQTY=3.00|SCRKQTY=20.00|"
            "KCPDQTY=-1.00|CKDBINQTY=0.00|CKDBOUTQTY=3.00|RKQTY=30.00|RKMONEY=160.00|CKQTY=12.00|CKMONEY=102.00|"
            "THISQTY=18.00|NOWQTY=50.00",
            "CKNAME=分仓|SPCODE=S1|CKJHQTY=0.00|SXCHQTY=0.00|SXCHMONEY=0.00|SXTHQTY=0.00|SPCKQTY=0.00|SCRKQTY=0.00|"
            "KCPDQTY=0.00|CKDBINQTY=3.00|CKDBOUTQTY=0.00|RKQTY=3.00|RKMONEY=6.00|CKQTY=0.00|CKMONEY=0.00|"
            "THISQTY=3.00|NOWQTY=3.00",
            "CKNAME=主仓|SPCODE=S2|CKJHQTY=5.00|SXCHQTY=1.00|SXCHMONEY=70.00|SXTHQTY=0.00|SPCKQTY=0.00|SCRKQTY=0.00|"
            "KCPDQTY=0.00|CKDBINQTY=0.00|CKDBOUTQTY=0.00|RKQTY=5.00|RKMONEY=150.00|CKQTY=2.00|CKMONEY=100.00|"
            "THISQTY=3.00|NOWQTY=4.00",
            "CKNAME=主仓|SPCODE=S3|CKJHQTY=0.00|SXCHQTY=0.00|SXCHMONEY=0.00|SXTHQTY=0.00|SPCKQTY=0.00|SCRKQTY=0.00|"
            "KCPDQTY=0.00|CKDBINQTY=0.00|CKDBOUTQTY=0.00|RKQTY=6.00|RKMONEY=13.00|CKQTY=3.00|CKMONEY=9.00|"
            "THISQTY=3.00|NOWQTY=2.00",
            // The deleted goods still have their stock row.
            "CKNAME=主仓|SPCODE=S9|CKJHQTY=0.00|SXCHQTY=1.00|SXCHMONEY=8.00|SXTHQTY=0.00|SPCKQTY=0.00|SCRKQTY=0.00|"
            "KCPDQTY=0.00|CKDBINQTY=0.00|CKDBOUTQTY=0.00|RKQTY=0.00|RKMONEY=0.00|CKQTY=1.00|CKMONEY=8.00|"
            "THISQTY=-1.00|NOWQTY=-1.00"})},
        {"summary of one warehouse", "InOutSum", C, {{"CKNAME", "分仓"}}, L({"CKNAME", "SPCODE", "THISQTY"}),
         L({"CKNAME=分仓|SPCODE=S1|THISQTY=3.00"})},
        {"summary of a quoted goods name", "InOutSum", C, {{"SPNAME", "O'Neil扳手"}}, L({"SPCODE", "CKTHQTY"}),
         L({"SPCODE=S2|CKTHQTY=1.00"})},
        {"summary of a month without movements", "InOutSum", C, {}, L({"SPCODE"}), L({}),
         [](ReportParams& p) { p.from = QDate(2026, 5, 1); p.to = QDate(2026, 5, 31); }},

        // --- movement details: signed by their effect on stock, a transfer on both sides.
        {"movements of one goods", "InOutDetail", C, {{"SPCODE", "S1"}}, L({"CKNAME", "BILLCODE", "STYPE", "SPQTY"}),
         L({"CKNAME=主仓|BILLCODE=XS001|STYPE=销售送货单|SPQTY=-2.00", "CKNAME=主仓|BILLCODE=XS002|STYPE=销售送货单|SPQTY=-4.00",
            "CKNAME=主仓|BILLCODE=XT001|STYPE=销售退货单|SPQTY=1.00", "CKNAME=主仓|BILLCODE=JH001|STYPE=采购入库单|SPQTY=10.00",
            "CKNAME=主仓|BILLCODE=SC001|STYPE=生产入库单|SPQTY=20.00", "CKNAME=主仓|BILLCODE=CK001|STYPE=其它出库单|SPQTY=-1.00",
            "CKNAME=主仓|BILLCODE=CK002|STYPE=其它出库单|SPQTY=-2.00", "CKNAME=主仓|BILLCODE=PD001|STYPE=仓库盘点单|SPQTY=-1.00",
            "CKNAME=分仓|BILLCODE=DB001|STYPE=仓库调货单|SPQTY=3.00", "CKNAME=主仓|BILLCODE=DB001|STYPE=仓库调货单|SPQTY=-3.00"})},
        {"movements of drafts", "InOutDetail", D, {}, L({"BILLCODE", "SPQTY"}), L({"BILLCODE=XS003|SPQTY=-1.00"})},
        {"movements of a warehouse and handler", "InOutDetail", C, {{"CKNAME", "分仓"}, {"BILLMAN", "张三"}},
         L({"BILLCODE", "SPQTY"}), L({"BILLCODE=DB001|SPQTY=3.00"})},
        {"unit movements sign amounts too", "InOutDetailByUnit", C, {{"CUSNAME", "五金批发"}},
         L({"BILLCODE", "SPCODE", "SPQTY", "SPMONEY", "JK", "JKPRICE"}),
         L({"BILLCODE=XS001|SPCODE=S1|SPQTY=-2.00|SPMONEY=-30.00|JK=1.00|JKPRICE=15.00",
            "BILLCODE=XS001|SPCODE=S2|SPQTY=-1.00|SPMONEY=-70.00|JK=1.00|JKPRICE=70.00",
            "BILLCODE=XS005|SPCODE=S9|SPQTY=-1.00|SPMONEY=-8.00|JK=1.00|JKPRICE=8.00",
            "BILLCODE=XT001|SPCODE=S1|SPQTY=1.00|SPMONEY=20.00|JK=1.00|JKPRICE=20.00",
            "BILLCODE=CK001|SPCODE=S1|SPQTY=-1.00|SPMONEY=-2.00|JK=1.00|JKPRICE=2.00",
            "BILLCODE=CK002|SPCODE=S1|SPQTY=-2.00|SPMONEY=-4.00|JK=1.00|JKPRICE=2.00"})},
        {"department movements skip a bill without its department", "InOutDetailByDept", C, {},
         L({"CLASSNAME", "BILLCODE", "SPQTY", "SPMONEY"}),
         L({"CLASSNAME=生产部|BILLCODE=LR001|SPQTY=-2.00|SPMONEY=-6.00", "CLASSNAME=生产部|BILLCODE=LT001|SPQTY=1.00|SPMONEY=3.00",
            "CLASSNAME=生产部|BILLCODE=SC001|SPQTY=20.00|SPMONEY=40.00"})},
        {"department filter by its number", "InOutDetailByDept", C, {{"DEPTID", "1)生产部"}, {"SPCODE", "S3"}},
         L({"BILLCODE"}), L({"BILLCODE=LR001", "BILLCODE=LT001"})},

        // --- stock view: rows of goods on file only, the settings, category, search, warehouse.
        {"stock view", "ViewStock", C, {}, L({"CKNAME", "SPCODE", "SPQTY", "SPMONEY"}),
         L({"CKNAME=主仓|SPCODE=S1|SPQTY=50.00|SPMONEY=125.00", "CKNAME=分仓|SPCODE=S1|SPQTY=3.00|SPMONEY=6.00",
            "CKNAME=主仓|SPCODE=S2|SPQTY=4.00|SPMONEY=120.00", "CKNAME=主仓|SPCODE=S3|SPQTY=2.00|SPMONEY=4.00",
            "CKNAME=分仓|SPCODE=S3|SPQTY=0.00|SPMONEY=0.00"})},
        {"stock view without zero and inactive rows", "ViewStock", C, {}, L({"CKNAME", "SPCODE"}),
         L({"CKNAME=主仓|SPCODE=S1", "CKNAME=分仓|SPCODE=S1", "CKNAME=主仓|SPCODE=S3"}),
         [](ReportParams& p) { p.hideZero = true; p.activeOnly = true; }},
        {"stock view of a category in a warehouse", "ViewStock", C, {{"CKNAME", "分仓"}}, L({"CKNAME", "SPCODE"}),
         L({"CKNAME=分仓|SPCODE=S1", "CKNAME=分仓|SPCODE=S3"}), [](ReportParams& p) { p.classIds = {1}; }},
        {"stock view search by part of a name", "ViewStock", C, {{"SPNAME", "扳"}}, L({"SPCODE"}), L({"SPCODE=S2"})},
        {"stock view exact search", "ViewStock", C, {{"SPNAME", "扳"}}, L({"SPCODE"}), L({}),
         [](ReportParams& p) { p.exactSearch = true; }},
        {"stock warnings: active goods beyond a limit that is set", "ShowStockWarning", C, {},
         L({"CKNAME", "SPCODE", "SPQTY"}), L({"CKNAME=主仓|SPCODE=S3|SPQTY=2.00", "CKNAME=分仓|SPCODE=S3|SPQTY=0.00"})},
    };
    return all;
}
// clang-format on

class StockReports : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fixture = new test::DmFixture;
        test::AddReportData(*fixture);
        test::AddStockRows(*fixture);
    }
    static void TearDownTestSuite() {
        delete fixture;
        fixture = nullptr;
    }
    static test::DmFixture* fixture;
};
test::DmFixture* StockReports::fixture = nullptr;

TEST_F(StockReports, ShowTheRowsFiguredByHand) {
    for (const Case& c : cases()) {
        ReportParams p = test::March(c.state);
        for (const auto& [k, v] : c.filters)
            p.filters.insert(QString::fromLatin1(k), QString::fromUtf8(v));
        if (c.adjust)
            c.adjust(p);
        QStringList expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(
            test::ReportRows(*fixture, QString::fromLatin1(c.kind), p, c.cols).join(u'\n').toStdString(),
            expected.join(u'\n').toStdString())
            << c.name;
    }
}

// Stock is listed along its key, warehouse then goods code, filtered or not.
TEST_F(StockReports, StockListsComeInWarehouseAndGoodsOrder) {
    const QStringList cols = {QStringLiteral("CKNAME"), QStringLiteral("SPCODE")};
    for (const char* kind : {"ViewStock", "ShowStockWarning"}) {
        SCOPED_TRACE(kind);
        for (const char* ck : {"", "主仓"}) {
            ReportParams p = test::March(C);
            if (*ck && QLatin1String(kind) == QLatin1String("ViewStock"))
                p.filters.insert(QStringLiteral("CKNAME"), QString::fromUtf8(ck));
            const QStringList rows = test::ReportRows(*fixture, QString::fromLatin1(kind), p, cols, false);
            QStringList keys;
            for (const QString& r : rows)
                keys << QString::fromLatin1(r.section(u'|', 0, 0).toUtf8().toHex()) + u'|' +
                            r.section(u'|', 1);
            QStringList sortedKeys = keys;
            std::sort(sortedKeys.begin(), sortedKeys.end());
            EXPECT_FALSE(rows.isEmpty());
            EXPECT_EQ(keys, sortedKeys) << rows.join(u' ').toStdString();
        }
    }
}

} // namespace
