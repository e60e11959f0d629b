// Filling a return or a delivery from the lines of another bill.

#include "bills/BillSource.h"
#include "bills/BillService.h"
#include "data/ListFilter.h"
#include "testutil/BillFixtures.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::bills;
using test::Line;
using test::MakeBill;

TEST(BillSource, ChosenLinesBecomeTheTargetsRows) {
    test::DmFixture f;
    test::AddSampleMasterData(f);
    f.dm().Set.PriceSet = QStringLiteral("0.00");
    f.dm().Set.CountSet = QStringLiteral("0.");
    f.dm().Set.MoneySet = QStringLiteral("0.00");
    BillService svc(f.dm());
    BillDocument jh = MakeBill(
        BillCode::JH, {Line(QStringLiteral("S1"), "4", "2.5"), Line(QStringLiteral("S2"), "3", "10")});
    jh.lines[1].jk = *Currency::parse(u"0.8");
    jh.lines[1].spNote = QStringLiteral("备注二");
    const QString jhCode = svc.saveNew(jh).billCode();
    BillDocument rk = MakeBill(BillCode::RK, {Line(QStringLiteral("S3"), "2", "1.5")});
    const QString rkCode = svc.saveNew(rk).billCode();

    // The dialog lists bills of the type within the period, whatever their state.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(FetchBound(f.dm(), SourceBillsQuery(BillCode::JH, today, today)).rows.size(), 1u);
    EXPECT_EQ(
        FetchBound(f.dm(), SourceBillsQuery(BillCode::JH, today.addDays(1), today.addDays(9))).rows.size(),
        0u);

    // Only the chosen line, in the order chosen.
    const QList<BillLine> chosen = ReadSourceLines(f.dm(), BillCode::JH, jhCode, {2});
    ASSERT_EQ(chosen.size(), 1);
    struct Case {
        BillCode target, source;
        QString code;
        QList<qint64> shs;
        const char16_t* cells; // price|qty|jk|jkPrice|money|note|inPrice
    };
    const Case cases[] = {
        // A return takes the receipt's discounted price.
        {BillCode::TH, BillCode::JH, jhCode, {2}, u"8.00|3|||24.00|备注二|"},
        // The discount keeps its places whatever the quantity format.
        {BillCode::XS, BillCode::JH, jhCode, {2}, u"10.00|3|0.80|8.00|24.00|备注二|2.00"},
        // Other stock-in has no discount: its price is the discounted price and the unit cost.
        {BillCode::XS, BillCode::RK, rkCode, {1}, u"1.50|2|1.00|1.50|3.00||1.50"},
    };
    for (const Case& c : cases) {
        const QList<BillLine> rows =
            LinesFromSource(c.target, c.source, ReadSourceLines(f.dm(), c.source, c.code, c.shs));
        ASSERT_EQ(rows.size(), 1);
        QStringList cells;
        for (LineField field : {LineField::Price, LineField::Qty, LineField::Jk, LineField::JkPrice,
                                LineField::Money, LineField::Note, LineField::InPrice})
            cells.append(ShownText(rows[0], field, f.dm().Set));
        EXPECT_EQ(cells.join(u'|'), QString::fromUtf16(c.cells));
        EXPECT_FALSE(rows[0].spName.isEmpty());
    }
    EXPECT_FALSE(CanFillFrom(BillCode::JH, BillCode::XS));
}
