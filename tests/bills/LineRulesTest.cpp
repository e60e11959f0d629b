#include "bills/LineRules.h"
#include "common/UserError.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vx;
using namespace vx::bills;

namespace {

Currency num(const char* text) {
    return *Currency::parse(QString::fromLatin1(text));
}

QString s(const char* text) {
    return QString::fromUtf8(text);
}

SysSettings formats(const char* price = "0.00", const char* count = "0.", const char* money = "0.00") {
    SysSettings set;
    set.PriceSet = s(price);
    set.CountSet = s(count);
    set.MoneySet = s(money);
    return set;
}

Row goodsRow() {
    Row g;
    g.insert(s("SPCODE"), s("S00001"));
    g.insert(s("SPNAME"), s("螺丝"));
    g.insert(s("SPKG"), s("M6"));
    g.insert(s("SPDW"), s("个"));
    g.insert(s("SPSN"), s("6901"));
    g.insert(s("SPPINPAI"), s("牌子"));
    g.insert(s("SPCOLOR"), s("黑"));
    g.insert(s("SPNOTE"), s("货品备注"));
    g.insert(s("SPINPRICE"), num("10.125"));
    g.insert(s("SPOUTPRICE"), num("20.5"));
    return g;
}

GridLine business(const char* price, const char* qty, const char* jk, const char* jkPrice,
                  const char* money) {
    GridLine l;
    l.spCode = s("S00001");
    l.price = s(price);
    l.qty = s(qty);
    l.jk = s(jk);
    l.jkPrice = s(jkPrice);
    l.money = s(money);
    return l;
}

GridLine plain(const char* price, const char* qty, const char* money) {
    GridLine l;
    l.spCode = s("S00001");
    l.price = s(price);
    l.qty = s(qty);
    l.money = s(money);
    return l;
}

void expectConversionError(const std::function<void()>& f, const char* text) {
    try {
        f();
        ADD_FAILURE() << "no conversion error for " << text;
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("“") + s(text) + QStringLiteral("”不是有效的数值。"));
    }
}

} // namespace

TEST(FillSpToGrid, DefaultsPerTypeAndPriceSwitch) {
    // Goods: purchase price 10.125, sales price 20.5. Stock: 7.5 at 12.3456.
    struct Case {
        BillCode type;
        int outInCos, inInCos;
        const char *price, *qty, *jk, *jkPrice, *money, *inPrice, *sysQty;
    };
    const Case cases[] = {
        // The delivery's unit cost is the stock cost as shown: 12.3456 -> 12.35.
        {BillCode::XS, 0, 0, "20.5", "1", "1", "20.50", "20.50", "12.35", ""},
        {BillCode::XS, 1, 1, "20.5", "1", "1", "20.50", "20.50", "12.35", ""},
        {BillCode::XT, 0, 0, "20.5", "1", "", "", "20.50", "", ""},
        {BillCode::JH, 0, 0, "10.125", "1", "1", "10.13", "10.13", "10.125", ""},
        {BillCode::TH, 0, 0, "10.125", "1", "", "", "10.13", "", ""},
        {BillCode::CK, 0, 0, "20.5", "1", "", "", "20.50", "", ""},
        {BillCode::CK, 1, 0, "12.35", "1", "", "", "12.35", "", ""},
        {BillCode::LR, 1, 0, "12.35", "1", "", "", "12.35", "", ""},
        {BillCode::LT, 0, 1, "20.5", "1", "", "", "20.50", "", ""},
        {BillCode::RK, 0, 0, "10.125", "1", "", "", "10.13", "", ""},
        {BillCode::RK, 0, 1, "12.35", "1", "", "", "12.35", "", ""},
        {BillCode::SC, 1, 0, "10.125", "1", "", "", "10.13", "", ""},
        {BillCode::DB, 0, 1, "12.35", "1", "", "", "12.35", "", ""},
        {BillCode::PD, 1, 1, "", "", "", "", "", "", "8"},
    };
    const StockFigures stock{num("7.5"), num("12.3456")};
    for (const Case& c : cases) {
        SysSettings set = formats();
        set.iOutPriceInCos = c.outInCos;
        set.iInPriceInCos = c.inInCos;
        const GridLine l = FillSpToGrid(c.type, goodsRow(), stock, set);
        SCOPED_TRACE(BillType(c.type).typeCode.toStdString());
        EXPECT_EQ(l.price, s(c.price));
        EXPECT_EQ(l.qty, s(c.qty));
        EXPECT_EQ(l.jk, s(c.jk));
        EXPECT_EQ(l.jkPrice, s(c.jkPrice));
        EXPECT_EQ(l.money, s(c.money));
        EXPECT_EQ(l.inPrice, s(c.inPrice));
        EXPECT_EQ(l.sysQty, s(c.sysQty));
        EXPECT_TRUE(l.pdQty.isEmpty());
        EXPECT_TRUE(l.sh.isEmpty());
        EXPECT_EQ(l.spCode, s("S00001"));
        EXPECT_EQ(l.spColor, s("黑"));
        // The note goes to the note column of every layout, never into a price column.
        EXPECT_EQ(l.note, s("货品备注"));
    }
}

TEST(FillSpToGrid, MissingStockAndMissingPrices) {
    SysSettings set = formats("0.000", "0.00");
    set.iOutPriceInCos = 1;
    EXPECT_EQ(FillSpToGrid(BillCode::CK, goodsRow(), StockFigures{}, set).price, s("0.000"));
    EXPECT_EQ(FillSpToGrid(BillCode::XS, goodsRow(), StockFigures{}, set).inPrice, s("0.000"));
    EXPECT_EQ(FillSpToGrid(BillCode::PD, goodsRow(), StockFigures{}, set).sysQty, s("0.00"));

    // A goods item without a price leaves the row without amount, so it is no line yet.
    Row g = goodsRow();
    g.insert(s("SPINPRICE"), db::Null{});
    for (BillCode type : {BillCode::JH, BillCode::TH, BillCode::RK}) {
        const GridLine l = FillSpToGrid(type, g, StockFigures{}, set);
        EXPECT_TRUE(l.price.isEmpty());
        EXPECT_TRUE(l.money.isEmpty());
        EXPECT_FALSE(IsLineRow(LayoutOf(type), l));
    }
}

TEST(LineArithmetic, BusinessLayout) {
    struct Case {
        const char* name;
        GridLine in;
        int cursorColumn;
        GridLine out;
    };
    const Case cases[] = {
        {"amount typed: 100 for 8", business("", "8", "1", "", "100"), 12,
         business("12.50", "8", "1", "12.50", "100")},
        {"amount typed with a discount", business("", "8", "0.8", "", "100"), 12,
         business("15.63", "8", "0.8", "12.50", "100")},
        {"zero quantity and zero discount become 1", business("3", "0", "0", "", "7"), 12,
         business("7.00", "1", "1", "7.00", "7")},
        {"empty quantity becomes 1", business("", "", "1", "", "7"), 12,
         business("7.00", "1", "1", "7.00", "7")},
        {"forwards from the discount", business("10", "3", "0.8", "", ""), 9,
         business("10", "3", "0.8", "8.00", "24.00")},
        // 1.235 x 0.5 = 0.6175 shows as 0.62; the amount uses 0.62, not the exact price.
        {"amount from the shown discounted price", business("1.235", "3", "0.5", "", ""), 9,
         business("1.235", "3", "0.5", "0.62", "1.86")},
        {"no discount, no computing", business("10", "3", "", "", "5"), 9, business("10", "3", "", "", "5")},
        {"amount column current but empty: forwards", business("2", "3", "1", "", ""), 12,
         business("2", "3", "1", "2.00", "6.00")},
    };
    for (const Case& c : cases) {
        QList<GridLine> lines{c.in};
        RecalcLines(LineLayout::Business, lines, GridCursor{0, c.cursorColumn}, formats());
        EXPECT_EQ(lines[0], c.out) << c.name;
    }
}

TEST(LineArithmetic, ZeroQuantityBecomesOneInTheQuantityFormat) {
    QList<GridLine> lines{business("", "0", "1", "", "100")};
    RecalcLines(LineLayout::Business, lines, GridCursor{0, 12}, formats("0.00", "0.00"));
    EXPECT_EQ(lines[0].qty, s("1.00"));
    EXPECT_EQ(lines[0].price, s("100.00"));
}

TEST(LineArithmetic, OnlyTheRowInHandGoesBackwards) {
    GridLine stale = business("2", "3", "1", "2.00", "999");
    GridLine empty;
    empty.money = s("5"); // no goods code: never touched
    QList<GridLine> lines{stale, business("", "4", "1", "", "10"), empty};

    RecalcLines(LineLayout::Business, lines, GridCursor{1, 12}, formats());
    EXPECT_EQ(lines[0].money, s("999"));
    EXPECT_EQ(lines[1].price, s("2.50"));

    RecalcLines(LineLayout::Business, lines, GridCursor{1, 9}, formats());
    EXPECT_EQ(lines[0].money, s("6.00"));
    EXPECT_EQ(lines[1].money, s("10.00"));
    EXPECT_EQ(lines[2], empty);
}

TEST(LineArithmetic, BusinessAndReturnRefuseTextThatIsNoNumber) {
    for (LineLayout layout : {LineLayout::Business, LineLayout::Return}) {
        QList<GridLine> lines{business("1x", "3", "1", "", "")};
        expectConversionError([&] { RecalcLines(layout, lines, GridCursor{0, 9}, formats()); }, "1x");
    }
    QList<GridLine> lines{business("", "abc", "1", "", "100")};
    expectConversionError(
        [&] {
            RecalcLines(LineLayout::Business, lines, GridCursor{0, 12}, formats());
        },
        "abc");
}

TEST(LineArithmetic, ReturnAndPlainLayouts) {
    struct Case {
        const char* name;
        LineLayout layout;
        GridLine in;
        int cursorColumn;
        GridLine out;
    };
    const Case cases[] = {
        {"return forwards", LineLayout::Return, plain("3.333", "3", "1"), 9, plain("3.333", "3", "10.00")},
        {"return backwards", LineLayout::Return, plain("1", "3", "10"), 10, plain("3.33", "3", "10")},
        {"plain forwards", LineLayout::Plain, plain("2.5", "4", ""), 8, plain("2.5", "4", "10.00")},
        {"plain amount on a zero quantity", LineLayout::Plain, plain("1", "0", "12.5"), 10,
         plain("12.50", "1", "12.5")},
        // The plain grids read text that is no number as 0.
        {"plain price no number", LineLayout::Plain, plain("x", "3", "9"), 9, plain("x", "3", "0.00")},
        {"plain quantity no number", LineLayout::Plain, plain("4", "-", "8"), 10, plain("8.00", "1", "8")},
        {"plain without a price", LineLayout::Plain, plain("", "3", ""), 9, plain("", "3", "")},
    };
    for (const Case& c : cases) {
        QList<GridLine> lines{c.in};
        RecalcLines(c.layout, lines, GridCursor{0, c.cursorColumn}, formats());
        EXPECT_EQ(lines[0], c.out) << c.name;
    }
}

TEST(LineArithmetic, StockTakingDifference) {
    struct Case {
        const char *sys, *pd, *diff;
    };
    const Case cases[] = {
        {"7", "5", "-2"}, {"5", "5", "0"}, {"0", "3", "3"}, {"2.4", "3", "1"}, {"x", "3", "3"}, {"4", "", ""},
    };
    for (const Case& c : cases) {
        GridLine l;
        l.spCode = s("S00001");
        l.sysQty = s(c.sys);
        l.pdQty = s(c.pd);
        QList<GridLine> lines{l};
        RecalcLines(LineLayout::StockTaking, lines, GridCursor{0, 9}, formats());
        EXPECT_EQ(lines[0].qty, s(c.diff)) << c.sys << " -> " << c.pd;
    }
    EXPECT_EQ(StockTakingDifferenceText(s("3"), s("2.4"), formats("0.00", "0.00")), s("0.60"));
    EXPECT_EQ(StockTakingDifference(num("5"), num("7")), num("-2"));
}

TEST(LineArithmetic, OneClickDiscount) {
    GridLine noCode;
    noCode.jk = s("1");
    QList<GridLine> lines{business("10", "2", "1", "10.00", "20.00"), noCode,
                          business("5", "1", "1", "5.00", "5.00")};
    ApplyOneClickDiscount(lines, s("0.8"), formats());
    EXPECT_EQ(lines[0], business("10", "2", "0.8", "8.00", "16.00"));
    EXPECT_EQ(lines[1], noCode);
    EXPECT_EQ(lines[2], business("5", "1", "0.8", "4.00", "4.00"));
    // An emptied box leaves the rows without discount; nothing is computed then.
    ApplyOneClickDiscount(lines, QString(), formats());
    EXPECT_EQ(lines[0].money, s("16.00"));
}

TEST(Totals, GridTotalsAndAmountDue) {
    GridLine noMoney = business("1", "5", "1", "1.00", "");
    GridLine noCode = business("1", "5", "1", "1.00", "5.00");
    noCode.spCode.clear();
    const QList<GridLine> lines{business("2", "3", "1", "2.00", "6.00"), noMoney, noCode,
                                business("0.5", "1.5", "1", "0.50", "0.75")};
    const GridTotals t = SumLines(LineLayout::Business, lines, formats());
    EXPECT_EQ(t.qty, num("4.5"));
    EXPECT_EQ(t.qtyText, s("5")); // quantity format "0."
    EXPECT_EQ(t.money, num("6.75"));
    EXPECT_EQ(t.moneyText, s("6.75"));

    EXPECT_EQ(AmountDueText(s("6.75"), s("0.75"), formats()), s("6.00"));
    EXPECT_EQ(AmountDueText(s("6.75"), QString(), formats()), s("6.75"));
    EXPECT_EQ(AmountDueText(s("6.75"), s("10"), formats()), s("-3.25"));
    expectConversionError([] { AmountDueText(s("6.75"), s("1o"), formats()); }, "1o");

    // Plain grids count text that is no number as 0.
    const QList<GridLine> plainLines{plain("1", "2", "2.00"), plain("1", "x", "y")};
    EXPECT_EQ(SumLines(LineLayout::Plain, plainLines, formats()).moneyText, s("2.00"));
}

TEST(Totals, StoredTotalsAndAmountDue) {
    BillLine a, b, empty;
    a.spQty = num("2");
    a.spMoney = num("10.5");
    b.spQty = num("1.5");
    b.spMoney = num("4.25");
    const LineTotals t = SumLineRows({a, b, empty});
    EXPECT_EQ(t.billQty, num("3.5"));
    EXPECT_EQ(t.billMoney, num("14.75"));

    EXPECT_EQ(AmountDue(BillCode::XS, num("100"), num("5")), num("95"));
    EXPECT_EQ(AmountDue(BillCode::JH, num("100"), num("5")), num("95"));
    EXPECT_EQ(AmountDue(BillCode::XT, num("100"), num("5")), num("100"));
    EXPECT_EQ(AmountDue(BillCode::TH, num("100"), num("0")), num("100"));
}

TEST(WhichRows, LineRowsPostingRowsAndTotalRows) {
    struct Case {
        LineLayout layout;
        GridLine line;
        bool line_, posting, total;
    };
    GridLine pd;
    pd.spCode = s("S1");
    pd.sysQty = s("3");
    pd.pdQty = s("5");
    GridLine pdNoDiff = pd;
    pd.qty = s("2");
    const Case cases[] = {
        {LineLayout::Business, business("1", "1", "1", "1.00", "1.00"), true, true, true},
        {LineLayout::Business, business("", "1", "1", "", "1.00"), true, true, false},
        {LineLayout::Business, business("1", "1", "1", "1.00", ""), false, true, false},
        {LineLayout::Business, business("1", "", "1", "1.00", "1.00"), true, false, false},
        {LineLayout::Plain, plain("1", "2", " "), false, true, false},
        {LineLayout::StockTaking, pd, true, true, false},
        {LineLayout::StockTaking, pdNoDiff, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsLineRow(c.layout, c.line), c.line_);
        EXPECT_EQ(IsPostingRow(c.layout, c.line), c.posting);
        EXPECT_EQ(IsTotalRow(c.layout, c.line), c.total);
        GridLine noCode = c.line;
        noCode.spCode = s("  ");
        EXPECT_FALSE(IsLineRow(c.layout, noCode) || IsPostingRow(c.layout, noCode) ||
                     IsTotalRow(c.layout, noCode));
    }
}

TEST(WhichRows, GridMustBeComplete) {
    const QString incomplete = s("表格中的商品资料填写不完整。如：数量、单价等商品信息");
    GridLine full = business("1", "1", "1", "1.00", "1.00");
    full.spName = s("螺丝");
    GridLine noJk = full;
    noJk.jk.clear();
    GridLine empty;
    struct Case {
        LineLayout layout;
        QList<GridLine> lines;
        bool ok;
    };
    const QList<Case> cases = {
        {LineLayout::Business, {empty, full, empty}, true},
        {LineLayout::Business, {empty, empty}, false},
        {LineLayout::Business, {full, noJk}, false},
        // The plain grids have no discount columns.
        {LineLayout::Plain, {noJk}, true},
        {LineLayout::Return, {noJk}, true},
    };
    for (const Case& c : cases) {
        if (c.ok) {
            EXPECT_NO_THROW(CheckGridComplete(c.layout, c.lines));
            continue;
        }
        try {
            CheckGridComplete(c.layout, c.lines);
            ADD_FAILURE();
        } catch (const UserError& e) {
            EXPECT_EQ(e.kind(), MessageKind::Warning);
            EXPECT_EQ(e.text(), incomplete);
        }
    }
    GridLine pd;
    pd.spCode = s("S1");
    pd.spName = s("螺丝");
    pd.sysQty = s("3");
    try {
        CheckGridComplete(LineLayout::StockTaking, {pd});
        ADD_FAILURE();
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), s("表格中的商品资料填写不完整。如：本次盘点数量等商品信息"));
    }
}

TEST(FillTargets, OneGoesToTheCurrentRowSeveralToEmptyRows) {
    QList<GridLine> grid(6);
    grid[0].spCode = s("S1");
    grid[1].spCode = s("S2");
    // Cursor on row 5 (index 4) with rows 1 and 2 filled.
    EXPECT_EQ(FillTargetRows(grid, 4, 3).rows, (QList<int>{2, 3, 4}));
    EXPECT_FALSE(FillTargetRows(grid, 4, 3).truncated);
    EXPECT_EQ(FillTargetRows(grid, 4, 1).rows, QList<int>{4});
    EXPECT_EQ(FillTargetRows(grid, 0, 1).rows, QList<int>{0});

    const FillTargets t = FillTargetRows(grid, 4, 5);
    EXPECT_EQ(t.rows, (QList<int>{2, 3, 4, 5}));
    EXPECT_TRUE(t.truncated);
    EXPECT_EQ(GridTooSmallText(),
              s("当前表格不足填充您所选择的商品，部份选择的商品行被载断，请在下一张单中录入。"));
}

TEST(Scanning, SameGoodsAddsOne) {
    const SysSettings set = formats();
    GridLine l = FillSpToGrid(BillCode::XS, goodsRow(), StockFigures{}, set);
    AddScannedUnit(LineLayout::Business, l, set);
    RecalcLine(LineLayout::Business, l, set);
    EXPECT_EQ(l.qty, s("2"));
    EXPECT_EQ(l.money, s("41.00"));

    // Stock-taking: the first scan adds the line with an empty count.
    GridLine pd = FillSpToGrid(BillCode::PD, goodsRow(), StockFigures{num("4"), {}}, set);
    AddScannedUnit(LineLayout::StockTaking, pd, set);
    AddScannedUnit(LineLayout::StockTaking, pd, set);
    RecalcLine(LineLayout::StockTaking, pd, set);
    EXPECT_EQ(pd.pdQty, s("2"));
    EXPECT_EQ(pd.qty, s("-2"));
}

TEST(GridCells, ColumnsPerLayout) {
    EXPECT_EQ(ColumnCount(LineLayout::Business), 15);
    EXPECT_EQ(ColumnCount(LineLayout::StockTaking), 12);
    EXPECT_EQ(GridColumn(LineLayout::Business, LineField::InPrice), 14);
    EXPECT_EQ(GridColumn(LineLayout::Business, LineField::Money), 12);
    EXPECT_EQ(GridColumn(LineLayout::Return, LineField::Money), 10);
    EXPECT_EQ(GridColumn(LineLayout::Return, LineField::Jk), -1);
    EXPECT_EQ(GridColumn(LineLayout::StockTaking, LineField::Qty), 10);
    EXPECT_EQ(FieldAtColumn(LineLayout::StockTaking, 9), LineField::PdQty);
    EXPECT_EQ(FieldAtColumn(LineLayout::Plain, 12), std::nullopt);

    const QStringList cells{s("3"),  s("S1"), s("名"), s("规"), s("个"), s("69"),
                            s("牌"), s("红"), s("10"), s("2"),  s("20"), s("注")};
    const GridLine l = GridLine::fromCells(LineLayout::Plain, cells);
    EXPECT_EQ(l.sh, s("3"));
    EXPECT_EQ(l.money, s("20"));
    EXPECT_EQ(l.note, s("注"));
    EXPECT_EQ(l.toCells(LineLayout::Plain), cells);
}

TEST(GridToLine, ColumnsPerType) {
    GridLine l = business("10", "0.5", "0.8", "8.00", "4.00");
    l.sh = s("7");
    l.spName = s(" 螺丝 ");
    l.note = s("注");
    l.inPrice = s("0.0005");
    const BillLine jh = LineRowFromGrid(BillCode::JH, l);
    EXPECT_EQ(jh.sh, 7);
    EXPECT_EQ(jh.spName, s("螺丝"));
    EXPECT_EQ(jh.jk, num("0.8"));
    EXPECT_EQ(jh.jkPrice, num("8"));
    EXPECT_EQ(jh.spMoney, num("4"));
    EXPECT_EQ(jh.spInPrice, num("0.0005"));
    // 0.5 x 0.0005 = 0.00025: four places, half to even.
    EXPECT_EQ(jh.spInMoney, num("0.0002"));
    // An empty cell is saved as empty text, not as NULL.
    EXPECT_TRUE(jh.spColor.isEmpty() && !jh.spColor.isNull());

    const BillLine th = LineRowFromGrid(BillCode::TH, l);
    EXPECT_EQ(th.jk, num("1"));
    EXPECT_EQ(th.jkPrice, num("10"));
    EXPECT_EQ(th.spInPrice, Currency());
    EXPECT_EQ(th.spInMoney, Currency());

    const BillLine rk = LineRowFromGrid(BillCode::RK, l);
    EXPECT_FALSE(rk.jk.has_value());
    EXPECT_FALSE(rk.spInPrice.has_value());

    GridLine pd;
    pd.sh = s("1");
    pd.spCode = s("S1");
    pd.sysQty = s("7");
    pd.pdQty = s("5");
    pd.qty = s("-2");
    const BillLine pdRow = LineRowFromGrid(BillCode::PD, pd);
    EXPECT_EQ(pdRow.spSysQty, num("7"));
    EXPECT_EQ(pdRow.spPdQty, num("5"));
    EXPECT_EQ(pdRow.spQty, num("-2"));
    EXPECT_FALSE(pdRow.spPrice.has_value());

    l.money = s("4,00x");
    expectConversionError([&] { LineRowFromGrid(BillCode::XS, l); }, "4,00x");
    l.money = s("4.00");
    l.sh = s("a");
    expectConversionError([&] { LineRowFromGrid(BillCode::XS, l); }, "a");
}
