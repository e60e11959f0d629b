// Every report over the hand-made month: the rows figured by hand from the bills of
// ReportFixture, with the filters, groupings and states that change them.

#include "ReportFixture.h"

#include "common/UserError.h"
#include "data/UnitDm.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::reports;

namespace {

// One row of the table below, and each row is checked separately. `name` is streamed with a failed
// check to identify the row. `kind` is the report name handed to ReportRows, and the test shows
// the lookup ignores case ("sxchdetail"). `filters` are key/value pairs put into the parameters.
// An empty `group` gives an empty grouping. The test sorts a copy of `expected` before comparing,
// so the table's own order does not matter.
struct Case {
    const char* name;
    const char* kind;
    ReportState state;
    QList<QPair<const char*, const char*>> filters;
    const char* group;
    QStringList cols;
    QStringList expected; // sorted
};

// Turns UTF-8 literals into a QStringList so the Chinese column names and values arrive intact. An
// empty brace list gives an empty list, which is how a case expects no rows at all.
QStringList L(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* s : list)
        out << QString::fromUtf8(s);
    return out;
}

// These aliases keep the table rows short; the `state` field of each case is one of these three.
const ReportState C = ReportState::Confirmed;
const ReportState D = ReportState::Draft;
const ReportState A = ReportState::All;

// clang-format off
const QList<Case>& cases() {
    // Built once, on the first call, and kept until the program exits. The money columns can be
    // checked against each other. Customer C1 owes 88.00 in receivables: the 108.00 KhSum shows
    // for C1, less the 20.00 sales return. Its YSMONEY of 83.00 is that 88.00 less the 5.00
    // YHMONEY. NOGETMONEY is 83.00 less 10.00 received, which is 73.00. For bill profit, XS001
    // gives 95.00 less a cost of 60.00, which is 35.00. XS002 has no recorded cost, so MYPRICE and
    // SPINMONEY stay blank and its line profit equals its money.
    static const QList<Case> all = {
        // --- detail reports: lines of one type, goods still on file, period inclusive.
        {"delivery detail, confirmed", "SXCHDetail", C, {}, "", L({"BILLCODE", "SPCODE", "SPMONEY"}),
         L({"BILLCODE=XS001|SPCODE=S1|SPMONEY=30.00", "BILLCODE=XS001|SPCODE=S2|SPMONEY=70.00",
            "BILLCODE=XS002|SPCODE=S1|SPMONEY=60.00"})},
        {"delivery detail, drafts only", "SXCHDetail", D, {}, "", L({"BILLCODE", "SPCODE"}),
         L({"BILLCODE=XS003|SPCODE=S3"})},
        {"delivery detail, all states", "SXCHDetail", A, {}, "", L({"BILLCODE", "SPCODE"}),
         L({"BILLCODE=XS001|SPCODE=S1", "BILLCODE=XS001|SPCODE=S2", "BILLCODE=XS002|SPCODE=S1",
            "BILLCODE=XS003|SPCODE=S3"})},
        {"customer with a quote", "sxchdetail", C, {{"CUSNAME", "O'Brien商行"}}, "", L({"BILLCODE", "SPCODE"}),
         L({"BILLCODE=XS002|SPCODE=S1"})},
        {"goods name with a quote", "SXCHDetail", C, {{"SPNAME", "O'Neil扳手"}}, "", L({"BILLCODE", "SPCODE"}),
         L({"BILLCODE=XS001|SPCODE=S2"})},
        {"category by its number", "SXCHDetail", A, {{"CLASSID", "1)五金"}}, "", L({"BILLCODE", "SPCODE"}),
         L({"BILLCODE=XS001|SPCODE=S1", "BILLCODE=XS002|SPCODE=S1", "BILLCODE=XS003|SPCODE=S3"})},
        {"blank filter adds nothing", "SXCHDetail", C, {{"BILLMAN", "  "}}, "", L({"BILLCODE", "SPCODE"}),
         L({"BILLCODE=XS001|SPCODE=S1", "BILLCODE=XS001|SPCODE=S2", "BILLCODE=XS002|SPCODE=S1"})},
        {"sales returns", "SXTHDetail", C, {}, "", L({"BILLCODE", "SPQTY"}), L({"BILLCODE=XT001|SPQTY=1.00"})},
        {"purchases", "CKJHDetail", C, {{"BILLMAN", "张三"}}, "", L({"BILLCODE", "SPCODE"}),
         L({"BILLCODE=JH001|SPCODE=S1", "BILLCODE=JH001|SPCODE=S2"})},
        {"purchase returns", "CKTHDetail", C, {}, "", L({"BILLCODE", "SPCODE"}), L({"BILLCODE=TH001|SPCODE=S2"})},
        {"other stock-in", "SPRKDetail", C, {}, "", L({"BILLCODE", "INOUTTYPE"}),
         L({"BILLCODE=RK001|INOUTTYPE=赠品入库"})},
        {"other stock-out by type", "SPCKDetail", C, {{"INOUTTYPE", "报损出库"}}, "", L({"BILLCODE"}),
         L({"BILLCODE=CK001"})},
        {"requisitions skip a bill without its department", "LRCHDetail", C, {}, "", L({"BILLCODE", "CLASSNAME"}),
         L({"BILLCODE=LR001|CLASSNAME=生产部"})},
        {"requisitions by department", "LRCHDetail", C, {{"DEPTID", "1)生产部"}}, "", L({"BILLCODE"}),
         L({"BILLCODE=LR001"})},
        {"requisition returns", "LRTHDetail", C, {{"LRMAN", "王五"}}, "", L({"BILLCODE"}), L({"BILLCODE=LT001"})},
        {"production", "SCRKDetail", C, {}, "", L({"BILLCODE", "LRMAN"}), L({"BILLCODE=SC001|LRMAN=赵六"})},
        {"stock-taking", "KCPDDetail", C, {}, "", L({"BILLCODE", "SPSYSQTY", "SPPDQTY", "SPQTY"}),
         L({"BILLCODE=PD001|SPSYSQTY=10.00|SPPDQTY=9.00|SPQTY=-1.00"})},
        {"transfer by receiving warehouse", "CKDBDetail", C, {{"INCK", "分仓"}}, "", L({"BILLCODE"}),
         L({"BILLCODE=DB001"})},
        {"transfer by sending warehouse", "CKDBDetail", C, {{"OUTCK", "分仓"}}, "", L({"BILLCODE"}), L({})},

        // --- receivables and payables: confirmed deliveries less confirmed returns.
        {"receivables", "YsGetCount", C, {}, "", L({"CUSCODE", "BILLMONEY", "YHMONEY", "YSMONEY", "GETEDMONEY", "NOGETMONEY"}),
         L({"CUSCODE=C1|BILLMONEY=88.00|YHMONEY=5.00|YSMONEY=83.00|GETEDMONEY=10.00|NOGETMONEY=73.00",
            "CUSCODE=C2|BILLMONEY=60.00|YHMONEY=0.00|YSMONEY=60.00|GETEDMONEY=60.00|NOGETMONEY=0.00"})},
        {"receivables of a quoted name", "YsGetCount", C, {{"CUSNAME", "O'Brien商行"}}, "", L({"CUSCODE"}),
         L({"CUSCODE=C2"})},
        {"payables", "YfGetCount", C, {}, "", L({"CUSCODE", "YSMONEY", "GETEDMONEY", "NOGETMONEY"}),
         L({"CUSCODE=K1|YSMONEY=220.00|GETEDMONEY=200.00|NOGETMONEY=20.00"})},

        // --- bill statistics: the two movements side by side.
        {"sales by customer", "XSCount", C, {}, "按客户统计",
         L({"客户编码", "商品编码", "销售送货数量", "销售送货金额", "销售退货数量", "销售退货金额"}),
         L({"客户编码=C1|商品编码=S1|销售送货数量=2.00|销售送货金额=30.00|销售退货数量=1.00|销售退货金额=20.00",
            "客户编码=C1|商品编码=S2|销售送货数量=1.00|销售送货金额=70.00|销售退货数量=0.00|销售退货金额=0.00",
            "客户编码=C2|商品编码=S1|销售送货数量=4.00|销售送货金额=60.00|销售退货数量=0.00|销售退货金额=0.00"})},
        {"sales by goods", "XSCount", C, {}, "按商品统计", L({"商品编码", "销售送货数量", "销售退货数量"}),
         L({"商品编码=S1|销售送货数量=6.00|销售退货数量=1.00", "商品编码=S2|销售送货数量=1.00|销售退货数量=0.00"})},
        {"purchases returned only", "CKCount", C, {{"CUSNAME", "供货一厂"}, {"SPCODE", "S2"}}, "按供应商统计",
         L({"供应商名称", "采购收货数量", "采购退货数量", "采购退货金额"}),
         L({"供应商名称=供货一厂|采购收货数量=5.00|采购退货数量=1.00|采购退货金额=30.00"})},
        {"requisitions by department leave one out", "LRCount", C, {}, "按部门统计",
         L({"部门名称", "领用数量", "退回数量"}), L({"部门名称=生产部|领用数量=2.00|退回数量=1.00"})},
        {"requisitions by handler count it", "LRCount", C, {}, "按经手人统计", L({"经手人", "领用数量", "退回数量"}),
         L({"经手人=张三|领用数量=2.00|退回数量=1.00", "经手人=李四|领用数量=1.00|退回数量=0.00"})},
        {"other stock by goods", "OtherCount", C, {}, "按商品统计", L({"商品编码", "出库数量", "入库数量"}),
         L({"商品编码=S1|出库数量=3.00|入库数量=0.00", "商品编码=S3|出库数量=0.00|入库数量=5.00"})},
        {"stock-out type narrows stock-out only", "OtherCount", C, {{"OUTTYPE", "报损出库"}}, "按商品统计",
         L({"商品编码", "出库数量", "入库数量"}),
         L({"商品编码=S1|出库数量=1.00|入库数量=0.00", "商品编码=S3|出库数量=0.00|入库数量=5.00"})},
        {"production by department", "SCCount", C, {}, "", L({"部门名称", "商品名称", "入库数量", "入库金额"}),
         L({"部门名称=生产部|商品名称=螺丝|入库数量=20.00|入库金额=40.00"})},

        // --- profit: the cost recorded on the line; the bill profit includes its discount.
        {"line profit", "SpLR", C, {}, "", L({"BILLCODE", "SPCODE", "SPMONEY", "MYPRICE", "SPINMONEY", "MYMONEY"}),
         L({"BILLCODE=XS001|SPCODE=S1|SPMONEY=30.00|MYPRICE=10.00|SPINMONEY=20.00|MYMONEY=10.00",
            "BILLCODE=XS001|SPCODE=S2|SPMONEY=70.00|MYPRICE=40.00|SPINMONEY=40.00|MYMONEY=30.00",
            "BILLCODE=XS002|SPCODE=S1|SPMONEY=60.00|MYPRICE=|SPINMONEY=|MYMONEY=60.00"})},
        {"line profit of a quoted customer", "SpLR", C, {{"CUSNAME", "O'Brien商行"}}, "", L({"BILLCODE"}),
         L({"BILLCODE=XS002"})},
        {"bill profit", "BillLRSum", C, {}, "", L({"BILLCODE", "YSMONEY", "SPINMONEY", "MYMONEY"}),
         L({"BILLCODE=XS001|YSMONEY=95.00|SPINMONEY=60.00|MYMONEY=35.00",
            "BILLCODE=XS002|YSMONEY=60.00|SPINMONEY=0.00|MYMONEY=60.00",
            "BILLCODE=XS005|YSMONEY=8.00|SPINMONEY=4.00|MYMONEY=4.00"})},

        // --- sales statistics: deliveries only, drafts too unless the state is chosen.
        {"goods per day", "DaySale", A, {}, "", L({"DDATE", "SPCODE", "SPQTY", "SPMONEY"}),
         L({"DDATE=2026-03-05|SPCODE=S1|SPQTY=2.00|SPMONEY=30.00", "DDATE=2026-03-05|SPCODE=S2|SPQTY=1.00|SPMONEY=70.00",
            "DDATE=2026-03-10|SPCODE=S3|SPQTY=1.00|SPMONEY=10.00", "DDATE=2026-03-31|SPCODE=S1|SPQTY=4.00|SPMONEY=60.00"})},
        {"goods per month, confirmed", "MonthSale", C, {}, "", L({"DDATE", "SPCODE", "SPQTY"}),
         L({"DDATE=2026-03|SPCODE=S1|SPQTY=6.00", "DDATE=2026-03|SPCODE=S2|SPQTY=1.00"})},
        {"goods per year", "YearSale", A, {{"BILLMAN", "张三"}}, "", L({"DDATE", "SPCODE", "SPQTY"}),
         L({"DDATE=2026|SPCODE=S1|SPQTY=2.00", "DDATE=2026|SPCODE=S2|SPQTY=1.00", "DDATE=2026|SPCODE=S3|SPQTY=1.00"})},
        {"bills per day", "DaySaleBill", A, {}, "", L({"DDATE", "BILLMONEY", "YSMONEY", "GETEDMONEY"}),
         L({"DDATE=2026-03-05|BILLMONEY=100.00|YSMONEY=95.00|GETEDMONEY=30.00",
            "DDATE=2026-03-10|BILLMONEY=10.00|YSMONEY=10.00|GETEDMONEY=0.00",
            "DDATE=2026-03-12|BILLMONEY=8.00|YSMONEY=8.00|GETEDMONEY=0.00",
            "DDATE=2026-03-31|BILLMONEY=60.00|YSMONEY=60.00|GETEDMONEY=60.00"})},
        {"bills per month", "MonthSaleBill", C, {}, "", L({"DDATE", "BILLMONEY", "YHMONEY"}),
         L({"DDATE=2026-03|BILLMONEY=168.00|YHMONEY=5.00"})},
        {"per customer", "KhSum", C, {}, "", L({"CUSCODE", "BILLMONEY", "BILLQTY", "YSMONEY", "GETEDMONEY"}),
         L({"CUSCODE=C1|BILLMONEY=108.00|BILLQTY=4.00|YSMONEY=103.00|GETEDMONEY=30.00",
            "CUSCODE=C2|BILLMONEY=60.00|BILLQTY=4.00|YSMONEY=60.00|GETEDMONEY=60.00"})},
        {"per handler, all states", "EmpSum", A, {}, "", L({"BILLMAN", "BILLMONEY", "BILLQTY"}),
         L({"BILLMAN=张三|BILLMONEY=118.00|BILLQTY=5.00", "BILLMAN=李四|BILLMONEY=60.00|BILLQTY=4.00"})},
    };
    // A reference to the static list is returned, so the loop in the test never copies the table.
    return all;
}
// clang-format on

class Reports : public ::testing::Test {
protected:
    // One fixture and one load of data serve the whole suite. The four tests that use it only
    // build and run queries, so none of them can disturb another's rows.
    static void SetUpTestSuite() {
        fixture = new test::DmFixture;
        test::AddReportData(*fixture);
    }
    // The pointer is set back to null so nothing holds a pointer to the deleted fixture.
    static void TearDownTestSuite() {
        delete fixture;
        fixture = nullptr;
    }
    static test::DmFixture* fixture;
};
// A static member needs this definition outside the class. The pointer stays null until
// SetUpTestSuite runs.
test::DmFixture* Reports::fixture = nullptr;

// All cases run inside one test. EXPECT rather than ASSERT lets a failing case report and the loop
// go on, with `c.name` showing which case failed.
TEST_F(Reports, ShowTheRowsFiguredByHand) {
    for (const Case& c : cases()) {
        // March(state) supplies the 1–31 March period with the case's state; filters and grouping
        // are added on top of it.
        ReportParams p = test::March(c.state);
        // Keys are plain ASCII column names. Values are decoded as UTF-8 because they carry
        // Chinese text and single quotes.
        for (const auto& [k, v] : c.filters)
            p.filters.insert(QString::fromLatin1(k), QString::fromUtf8(v));
        p.group = QString::fromUtf8(c.group);
        QStringList expected = c.expected;
        // ReportRows sorts its result by default, so the expected copy must be sorted too before
        // the comparison.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(test::ReportRows(*fixture, QString::fromLatin1(c.kind), p, c.cols), expected) << c.name;
    }
}

// This test has no hand-figured rows. It checks that each report's statement runs against the
// database and has columns, in each grouping and with drafts included.
TEST_F(Reports, EveryReportRunsInEveryGrouping) {
    for (const ReportDef& def : AllReports()) {
        // A report that declares no groupings still runs once, with an empty grouping.
        const QStringList groups = def.groups.isEmpty() ? QStringList{QString()} : def.groups;
        for (const QString& g : groups) {
            ReportParams p = test::March(ReportState::All);
            p.group = g;
            // Statements are built with the All state, so the WHERE text for every state choice is
            // exercised here.
            const ReportStatement st = BuildReport(def, p);
            // The fetch is the step that proves the generated SQL is valid for the database,
            // beyond merely being built.
            EXPECT_NO_THROW(FetchBound(fixture->dm(), st.sql))
                << def.kind.toStdString() << " " << g.toStdString();
            EXPECT_FALSE(st.columns.isEmpty()) << def.kind.toStdString();
        }
    }
}

// The period end stays at 31 March, as March() sets it.
TEST_F(Reports, PeriodIsInclusiveAndAnEndBeforeTheStartIsEmpty) {
    ReportParams p = test::March();
    // With start and end both on 31 March, only XS002 remains. The daily report puts XS002 on that
    // day, which shows that both ends of the period count.
    p.from = QDate(2026, 3, 31);
    EXPECT_EQ(test::ReportRows(*fixture, QStringLiteral("SXCHDetail"), p, {QStringLiteral("BILLCODE")}),
              QStringList{QStringLiteral("BILLCODE=XS002")});
    // A start of 2 April falls after the 31 March end. The report then comes back empty instead of
    // raising an error.
    p.from = QDate(2026, 4, 2);
    EXPECT_TRUE(
        test::ReportRows(*fixture, QStringLiteral("SXCHDetail"), p, {QStringLiteral("BILLCODE")}).isEmpty());
}

// XSCount refuses three inputs: an unknown filter key, an unknown grouping, and a category value
// with no number before the ")". The detail table accepts "1)五金".
TEST_F(Reports, RefuseUnknownFiltersGroupingsAndCategories) {
    const ReportDef* def = FindReport(QStringLiteral("XSCount"));
    ASSERT_TRUE(def);
    ReportParams p = test::March();
    p.filters.insert(QStringLiteral("NOSUCH"), QStringLiteral("x"));
    // A try/catch is used instead of EXPECT_THROW so the message can be inspected. The test
    // expects the message to mention CUSNAME, a filter this report does accept.
    try {
        BuildReport(*def, p);
        FAIL() << "an unknown filter was taken";
    } catch (const UserError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("CUSNAME"))) << e.text().toStdString();
    }
    // The filters are cleared first, so only the bad grouping can cause the second throw.
    p.filters.clear();
    p.group = QStringLiteral("按颜色统计");
    EXPECT_THROW(BuildReport(*def, p), UserError);
    // The grouping is cleared, so only the category value can be at fault in the last check.
    p.group.clear();
    p.filters.insert(QStringLiteral("CLASSID"), QStringLiteral("五金"));
    EXPECT_THROW(BuildReport(*def, p), UserError);
}

// MonthPreset(item, today, shownEnd) returns the period (from, to). 上月 with today 14 March but
// shownEnd 31 January 2026 gives December 2025, so that step runs from the shown end and not from
// today. 近2月 on 20 January 2026 runs from 1 December 2025 to 31 January 2026. The half years take
// today's year.
TEST(ReportPeriods, PresetsOfTheMonthAndYearChoices) {
    const QDate march(2026, 3, 14);
    const QDate january(2026, 1, 20);
    // Each row holds the menu item, the day treated as today, the end date already shown, and the
    // period expected back.
    struct P {
        const char16_t* item;
        QDate today, shownEnd, from, to;
    };
    const P month[] = {
        {u"本月", march, march, {2026, 3, 1}, {2026, 3, 31}},
        {u"上月", march, {2026, 1, 31}, {2025, 12, 1}, {2025, 12, 31}},
        {u"下月", march, {2026, 12, 31}, {2027, 1, 1}, {2027, 1, 31}},
        {u"近2月", january, january, {2025, 12, 1}, {2026, 1, 31}},
        {u"近6月", march, march, {2025, 10, 1}, {2026, 3, 31}},
        {u"上半年", march, march, {2026, 1, 1}, {2026, 6, 30}},
        {u"下半年", march, march, {2026, 7, 1}, {2026, 12, 31}},
    };
    for (const P& p : month)
        EXPECT_EQ(MonthPreset(QString::fromUtf16(p.item), p.today, p.shownEnd), qMakePair(p.from, p.to))
            << QString::fromUtf16(p.item).toStdString();
    // YearPreset counts whole years ending with the year of the given day. 近6年 on 1 May 2024 gives
    // 1 January 2019 to 31 December 2024, and 去年 in 2026 gives all of 2025.
    EXPECT_EQ(YearPreset(QStringLiteral("近6年"), QDate(2024, 5, 1)),
              qMakePair(QDate(2019, 1, 1), QDate(2024, 12, 31)));
    EXPECT_EQ(YearPreset(QStringLiteral("去年"), march), qMakePair(QDate(2025, 1, 1), QDate(2025, 12, 31)));
}

} // namespace
