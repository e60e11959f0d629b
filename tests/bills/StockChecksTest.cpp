/*
 * Tests the stock guards: CheckStock reports a shortage only when the requested quantity exceeds
 * what that warehouse holds, and the low/high warning check and its list of rows.
 */
#include "bills/StockChecks.h"
#include "data/UnitDm.h"
#include "testutil/TestDb.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::bills;

TEST(StockChecks, ShortageIsMoreThanTheWarehouseHolds) {
    test::DmFixture f;
    f.exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'S00001', 5)"));
    EXPECT_FALSE(
        CheckStock(f.conn(), QStringLiteral("S00001"), QStringLiteral("主仓"), Currency::fromInt(5)));
    // Even 0.0001 over the stored 5 counts as a shortage.
    EXPECT_TRUE(
        CheckStock(f.conn(), QStringLiteral("S00001"), QStringLiteral("主仓"), *Currency::parse(u"5.0001")));
    // A goods with no stock row in that warehouse gives false.
    EXPECT_FALSE(
        CheckStock(f.conn(), QStringLiteral("S00002"), QStringLiteral("主仓"), Currency::fromInt(1)));
}

TEST(StockChecks, WarningOnlyForLimitsThatAreSet) {
    test::DmFixture f;
    EXPECT_FALSE(IfShowStockWarning(f.conn()));
    // Neither A (both limits 0, stock -5) nor B (SPSTATE FALSE, low 10, stock 1) triggers a
    // warning.
    f.exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPSTATE, SPLOW, SPHI) VALUES ('A', TRUE, 0, 0)"));
    f.exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPSTATE, SPLOW, SPHI) VALUES ('B', FALSE, 10, 0)"));
    f.exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'A', -5)"));
    f.exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'B', 1)"));
    EXPECT_FALSE(IfShowStockWarning(f.conn()));
    f.exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPSTATE, SPLOW, SPHI) VALUES ('C', TRUE, 0, 100)"));
    // C is 0.0001 above its upper limit of 100, which is enough to warn, and it is the only row
    // StockWarningRows returns.
    f.exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'C', 100.0001)"));
    EXPECT_TRUE(IfShowStockWarning(f.conn()));
    const db::ResultTable rows = StockWarningRows(f.conn());
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(db::toText(rows.rows[0][rows.columnIndex(QStringLiteral("SPCODE"))]), QStringLiteral("C"));
}
