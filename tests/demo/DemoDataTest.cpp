// The demo account set: made through the services, so its stock is exactly what its confirmed
// bills post, and every report has something to show on it.

#include "demo/DemoData.h"
#include "bills/BillService.h"
#include "bills/Posting.h"
#include "bills/StockCorrections.h"
#include "common/Settings.h"
#include "data/AccountSets.h"
#include "data/ListFilter.h"
#include "reports/ReportQueries.h"
#include "testutil/TestDb.h"

#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

using namespace vx;
using namespace vx::bills;
using namespace vx::demo;

namespace {

// Small, but long enough for every bill type's turn to come round.
DemoOptions SmallDemo() {
    // Twenty-four days of history ending on `today`, so the first day of the history is
    // `today.addDays(1 - days)`, which is today minus 23 days; the other tests use the same window
    // for bill dates and report ranges.
    DemoOptions o;
    o.goods = 45;
    o.days = 24;
    o.today = QDate(2026, 3, 20);
    return o;
}

// One stock row as the test compares it. A NULL SPPRICE stays `nullopt`, so a missing price never
// compares equal to a price of zero.
struct StockFigure {
    Currency qty;
    std::optional<Currency> price;
    bool operator==(const StockFigure& o) const { return qty == o.qty && price == o.price; }
};

using StockMap = QMap<QPair<QString, QString>, StockFigure>;

// The demo set is created once in SetUpTestSuite and shared by every test in the suite. The tests
// only read it, except RecomputeStockQty, which must leave every stock row as it found it.
class DemoSet : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        app = new test::TempAppDir;
        // The account set must exist before the data module is created, because the module opens
        // it by the name set in CurDBName.
        summary = new DemoSummary(CreateDemoAccountSet(app->appPath(), QStringLiteral("演示账套"),
                                                       QStringLiteral("pw"), SmallDemo()));
        messages = new test::ScriptedMessages;
        dm = new Tdm(app->appPath(), *messages);
        dm->CurDBName = QStringLiteral("演示账套");
        // DataModuleCreate runs only after CurDBName is set, so it connects to the demo set.
        dm->DataModuleCreate();
        dm->CurUserCode = dm->CurUserName = QStringLiteral("admin");
    }
    // Objects are freed in reverse order of creation: the data module before the messages it was
    // built with, and the app directory last.
    static void TearDownTestSuite() {
        delete dm;
        delete messages;
        delete summary;
        delete app;
    }

    static db::ResultTable fetch(const QString& sql) { return FetchBound(*dm, BoundSql{sql, {}}); }

    // Keys are the trimmed warehouse name and goods code. The replay in
    // StockIsExactlyWhatTheConfirmedBillsPost compares by these keys, and so does the
    // before-and-after check around RecomputeStockQty.
    static StockMap stockRows() {
        StockMap m;
        const db::ResultTable t =
            fetch(QStringLiteral("SELECT CKNAME, SPCODE, SPQTY, SPPRICE FROM STOCKINFO"));
        for (const auto& r : t.rows) {
            StockFigure f{db::toCurrency(r[2]), std::nullopt};
            if (!db::isNull(r[3]))
                f.price = db::toCurrency(r[3]);
            m.insert({db::toText(r[0]).trimmed(), db::toText(r[1]).trimmed()}, f);
        }
        return m;
    }

    static inline test::TempAppDir* app = nullptr;
    static inline DemoSummary* summary = nullptr;
    static inline test::ScriptedMessages* messages = nullptr;
    static inline Tdm* dm = nullptr;
};

TEST_F(DemoSet, IsRegisteredWithItsMasterDataAndDrafts) {
    db::Attachment list;
    ConnectLocalList(list, app->appPath());
    QStringList names;
    for (const AccountSetRow& r : ListAccountSets(list))
        names << r.name.trimmed();
    EXPECT_TRUE(names.contains(QStringLiteral("演示账套")));

    EXPECT_EQ(summary->goods, 45);
    EXPECT_GT(summary->drafts, 0);
    // Every bill that is not a draft must appear in the summary's confirmed list, so the two
    // counts add up to the total.
    EXPECT_EQ(summary->bills - summary->drafts, summary->confirmed.size());
    EXPECT_EQ(db::toText(fetch(QStringLiteral("SELECT COUNT(*) FROM ZLCKINFO")).rows[0][0]),
              QStringLiteral("4"));
    EXPECT_FALSE(db::toText(fetch(QStringLiteral("SELECT COMPANYNAME FROM ZLCOMPANY")).rows.value(0).value(0))
                     .isEmpty());
    // Every bill type, each with a confirmed bill; dated within the history.
    for (const BillTypeInfo& t : AllBillTypes()) {
        // Several bill types can share one header table; for those, the BILLTYPE column picks out
        // this type's rows.
        QString sql = QStringLiteral("SELECT COUNT(*), MIN(DDATE), MAX(DDATE) FROM ") + t.headerTable +
                      QStringLiteral(" WHERE ISSH = TRUE");
        if (t.hasTypeColumn)
            sql += QStringLiteral(" AND BILLTYPE = '") + t.typeCode + u'\'';
        const auto row = fetch(sql).rows.value(0);
        EXPECT_GT(db::toText(row.value(0)).toInt(), 0) << t.typeCode.toStdString();
        // With no confirmed rows, MIN and MAX come back NULL, and `std::get<QDate>` would throw,
        // so the date checks are skipped.
        if (db::toText(row.value(0)).toInt() == 0)
            continue;
        // The earliest confirmed date must not fall before the first day of the 24-day history.
        EXPECT_GE(std::get<QDate>(row[1]), SmallDemo().today.addDays(1 - SmallDemo().days))
            << t.typeCode.toStdString();
        EXPECT_LE(std::get<QDate>(row[2]), SmallDemo().today) << t.typeCode.toStdString();
    }
}

TEST_F(DemoSet, GoodsHaveUniqueNamesValidBarcodesAndShopPrices) {
    const db::ResultTable t =
        fetch(QStringLiteral("SELECT SPNAME, SPSN, SPINPRICE, SPOUTPRICE FROM ZLSPINFO"));
    QSet<QString> names, codes;
    for (const auto& r : t.rows) {
        const QString sn = db::toText(r[1]);
        EXPECT_TRUE(!names.contains(db::toText(r[0]))) << db::toText(r[0]).toStdString();
        EXPECT_TRUE(!codes.contains(sn)) << sn.toStdString();
        names.insert(db::toText(r[0]));
        codes.insert(sn);
        // A 13-digit barcode whose digits, weighted 1, 3, 1, 3 and so on from the left, sum to a
        // multiple of ten. For example, 4006381333931 sums to 90.
        ASSERT_EQ(sn.size(), 13) << sn.toStdString();
        int sum = 0;
        for (int i = 0; i < 13; ++i) {
            ASSERT_TRUE(sn[i].isDigit()) << sn.toStdString();
            sum += (sn[i].unicode() - u'0') * (i % 2 ? 3 : 1);
        }
        EXPECT_EQ(sum % 10, 0) << "check digit of " << sn.toStdString();
        // Prices a small shop would ask, in yuan.
        const Currency in = db::toCurrency(r[2]);
        EXPECT_GE(in, *Currency::parse(u"0.5")) << sn.toStdString();
        EXPECT_LE(in, Currency::fromInt(500)) << sn.toStdString();
        EXPECT_GE(db::toCurrency(r[3]), in) << sn.toStdString();
    }
}

// Each confirmed bill, read back as stored and posted again in the order it was confirmed, gives
// exactly the stock rows the account set holds; drafts post nothing; and the stock view's
// quantity recompute, which sums the confirmed bills its own way, finds nothing to put right.
TEST_F(DemoSet, StockIsExactlyWhatTheConfirmedBillsPost) {
    // BillService is used here only to load each confirmed bill as it is stored.
    BillService svc(*dm);
    QSet<QString> confirmedInDb, draftsInDb;
    for (const BillTypeInfo& t : AllBillTypes()) {
        QString sql = QStringLiteral("SELECT BILLCODE, ISSH FROM ") + t.headerTable;
        if (t.hasTypeColumn)
            sql += QStringLiteral(" WHERE BILLTYPE = '") + t.typeCode + u'\'';
        for (const auto& r : fetch(sql).rows)
            (db::toBool(r[1]) ? confirmedInDb : draftsInDb).insert(db::toText(r[0]).trimmed());
    }
    const QSet<QString> confirmed(summary->confirmed.begin(), summary->confirmed.end());
    EXPECT_EQ(confirmedInDb, confirmed);
    EXPECT_EQ(draftsInDb.size(), summary->drafts);

    // Keys not yet seen get a default StockRow through `operator[]`. Each posting step is then
    // applied to the row's previous state, so the order of confirmation carries into the result.
    QMap<QPair<QString, QString>, StockRow> replay;
    for (const QString& code : summary->confirmed) {
        const BillDocument doc = svc.load(code);
        for (const BillLine& line : doc.lines)
            for (const PostingStep& step : LinePostingSteps(doc.info(), doc.header, line, true)) {
                StockRow& row = replay[{step.ckName, step.spCode}];
                row = ApplyPostingStep(row, step);
            }
    }
    const StockMap stored = stockRows();
    // Equal sizes, together with every replayed key being found, rule out stored rows that no
    // confirmed bill posted.
    EXPECT_EQ(stored.size(), replay.size());
    for (auto it = replay.begin(); it != replay.end(); ++it) {
        const std::string where = (it.key().first + u' ' + it.key().second).toStdString();
        ASSERT_TRUE(stored.contains(it.key())) << where;
        const StockFigure& s = stored[it.key()];
        EXPECT_EQ(s.qty, it->qty) << where;
        EXPECT_EQ(s.price, it->price) << where;
        EXPECT_FALSE(s.qty.isNegative()) << where;
    }

    // RecomputeStockQty writes to the shared set. Comparing against the map read before the call
    // proves it changed nothing, which also keeps the later tests valid.
    RecomputeStockQty(*dm);
    EXPECT_EQ(stockRows(), stored);
}

TEST_F(DemoSet, EveryReportShowsRows) {
    for (const reports::ReportDef& def : reports::AllReports()) {
        // A report with no groups is still run once, with an empty group.
        const QStringList groups = def.groups.isEmpty() ? QStringList{QString()} : def.groups;
        for (const QString& g : groups) {
            reports::ReportParams p;
            // The range is the whole demo history, and only confirmed bills are counted, so each
            // report should find rows.
            p.from = SmallDemo().today.addDays(1 - SmallDemo().days);
            p.to = SmallDemo().today;
            p.group = g;
            p.state = reports::ReportState::Confirmed;
            const reports::ReportStatement st = reports::BuildReport(def, p);
            EXPECT_FALSE(FetchBound(*dm, st.sql).rows.isEmpty())
                << def.kind.toStdString() << " " << g.toStdString();
        }
    }
}

// This test has no fixture and uses its own app directory, so the failed run cannot touch the
// suite's shared account set.
TEST(DemoAccountSet, AFailedRunLeavesNoAccountSetBehind) {
    test::TempAppDir app;
    DemoOptions o = SmallDemo();
    o.goods = 10; // too few for the catalogue's roles: refused once the set exists
    EXPECT_ANY_THROW(CreateDemoAccountSet(app.appPath(), QStringLiteral("半成品"), QStringLiteral("pw"), o));
    // Both the account-set file and its entry in the local list must be gone after the throw.
    EXPECT_FALSE(QFileInfo::exists(AccountSetPath(app.appPath(), QStringLiteral("半成品"))));
    db::Attachment list;
    ConnectLocalList(list, app.appPath());
    EXPECT_TRUE(ListAccountSets(list).isEmpty());
}

} // namespace
