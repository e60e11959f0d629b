/*
 * Tests the arithmetic and rules behind the bill entry grid. FillSpToGrid turns a goods row and
 * its stock figures into a grid line with per-type default prices, and RecalcAfterEdit recomputes
 * price, quantity, discount, discounted price and amount after one cell changes, rounding only
 * where a figure is shown. The row tests, totals, completeness checks, fill-target selection,
 * scanning, column maps and LineToSave decide which lines count and what is stored. EntryGridModel
 * ties these together: the typed text drives the line, and a cell that is left unchanged keeps its
 * stored value exactly.
 */
#include "bills/LineRules.h"
#include "bills/EntryGrid.h"
#include "common/UserError.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::bills;

namespace {

// num dereferences the parse result, so it is used only with text that parses.
Currency num(const char* text) {
    return *Currency::parse(QString::fromLatin1(text));
}

// A failed parse stays nullopt, which is how "" stands for an empty cell in the helpers below.
std::optional<Currency> opt(const char* text) {
    return Currency::parse(QString::fromLatin1(text));
}

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// By default prices and amounts show two places and quantities show none.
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

// A business row from its figures; "" is an empty cell.
BillLine business(const char* price, const char* qty, const char* jk, const char* jkPrice,
                  const char* money) {
    BillLine l;
    l.spCode = s("S00001");
    l.spPrice = opt(price);
    l.spQty = opt(qty);
    l.jk = opt(jk);
    l.jkPrice = opt(jkPrice);
    l.spMoney = opt(money);
    return l;
}

BillLine plain(const char* price, const char* qty, const char* money) {
    return business(price, qty, "", "", money);
}

// The figures of a row as plain text, "|" apart: price|qty|jk|jkPrice|money.
QString figures(const BillLine& l) {
    QStringList out;
    for (const auto& v : {l.spPrice, l.spQty, l.jk, l.jkPrice, l.spMoney})
        out.append(v ? v->toString() : QString());
    return out.join(u'|');
}

} // namespace

TEST(FillSpToGrid, DefaultsPerTypeAndPriceSwitch) {
    // Goods: purchase price 10.125, sales price 20.5. Stock: 7.5 at 12.3456.
    struct Case {
        BillCode type;
        int outInCos, inInCos;
        const char *figures, *inPrice, *sysQty;
    };
    // outInCos and inInCos switch outgoing and incoming prices to the stock cost: CK with outInCos
    // 1 and RK with inInCos 1 take 12.35 instead of the goods price, while deliveries ignore both
    // switches. Stock-taking fills no figures and takes its system quantity 7.5 as the quantity
    // format shows it, 8.
    const Case cases[] = {
        // The delivery's unit cost is the stock cost as shown: 12.3456 -> 12.35.
        {BillCode::XS, 0, 0, "20.5|1|1|20.5|20.5", "12.35", ""},
        {BillCode::XS, 1, 1, "20.5|1|1|20.5|20.5", "12.35", ""},
        {BillCode::XT, 0, 0, "20.5|1|||20.5", "", ""},
        // A goods price keeps its places; the discounted price is rounded as it shows.
        {BillCode::JH, 0, 0, "10.125|1|1|10.13|10.13", "10.125", ""},
        {BillCode::TH, 0, 0, "10.125|1|||10.13", "", ""},
        {BillCode::CK, 0, 0, "20.5|1|||20.5", "", ""},
        {BillCode::CK, 1, 0, "12.35|1|||12.35", "", ""},
        {BillCode::LR, 1, 0, "12.35|1|||12.35", "", ""},
        {BillCode::LT, 0, 1, "20.5|1|||20.5", "", ""},
        {BillCode::RK, 0, 0, "10.125|1|||10.13", "", ""},
        {BillCode::RK, 0, 1, "12.35|1|||12.35", "", ""},
        {BillCode::SC, 1, 0, "10.125|1|||10.13", "", ""},
        {BillCode::DB, 0, 1, "12.35|1|||12.35", "", ""},
        {BillCode::PD, 1, 1, "||||", "", "8"},
    };
    const StockFigures stock{num("7.5"), num("12.3456")};
    for (const Case& c : cases) {
        SysSettings set = formats();
        set.iOutPriceInCos = c.outInCos;
        set.iInPriceInCos = c.inInCos;
        const BillLine l = FillSpToGrid(c.type, goodsRow(), stock, set);
        // Labels any failure with the bill type of the case.
        SCOPED_TRACE(BillType(c.type).typeCode.toStdString());
        EXPECT_EQ(figures(l), s(c.figures));
        EXPECT_EQ(l.spInPrice ? l.spInPrice->toString() : QString(), s(c.inPrice));
        EXPECT_EQ(l.spSysQty ? l.spSysQty->toString() : QString(), s(c.sysQty));
        EXPECT_FALSE(l.spPdQty);
        EXPECT_FALSE(l.sh);
        EXPECT_EQ(l.spCode, s("S00001"));
        EXPECT_EQ(l.spColor, s("黑"));
        // The note goes to the note column of every layout, never into a price column.
        EXPECT_EQ(l.spNote, s("货品备注"));
    }
}

TEST(FillSpToGrid, MissingStockAndMissingPrices) {
    SysSettings set = formats("0.000", "0.00");
    set.iOutPriceInCos = 1;
    // With the cost switch on and no stock known, the price is zero rather than empty; the
    // stock-taking system quantity is zero in the same way.
    EXPECT_EQ(FillSpToGrid(BillCode::CK, goodsRow(), StockFigures{}, set).spPrice, Currency());
    EXPECT_EQ(FillSpToGrid(BillCode::PD, goodsRow(), StockFigures{}, set).spSysQty, Currency());

    // A goods item without a price leaves the row without amount, so it is no line yet; a
    // goods text that is NULL is saved as ''.
    Row g = goodsRow();
    // A NULL purchase price leaves both price and amount empty for the types that use it.
    g.insert(s("SPINPRICE"), db::Null{});
    g.insert(s("SPKG"), db::Null{});
    for (BillCode type : {BillCode::JH, BillCode::TH, BillCode::RK}) {
        const BillLine l = FillSpToGrid(type, g, StockFigures{}, set);
        EXPECT_FALSE(l.spPrice);
        EXPECT_FALSE(l.spMoney);
        EXPECT_FALSE(IsLineRow(LayoutOf(type), l));
        EXPECT_TRUE(l.spKg.isEmpty() && !l.spKg.isNull());
    }
}

TEST(LineArithmetic, BusinessLayout) {
    struct Case {
        const char* name;
        BillLine in;
        LineField edited;
        const char* out;
    };
    // Typing the amount works backwards: 100 for 8 gives a discounted price of 12.5, and with a
    // discount of 0.8 the price becomes 12.5 / 0.8 = 15.625, shown as 15.63. A zero quantity or a
    // zero discount is replaced by 1 before dividing.
    const Case cases[] = {
        {"amount typed: 100 for 8", business("", "8", "1", "", "100"), LineField::Money, "12.5|8|1|12.5|100"},
        {"amount typed with a discount", business("", "8", "0.8", "", "100"), LineField::Money,
         "15.63|8|0.8|12.5|100"},
        {"zero quantity and zero discount become 1", business("3", "0", "0", "", "7"), LineField::Money,
         "7|1|1|7|7"},
        {"empty quantity becomes 1", business("", "", "1", "", "7"), LineField::Money, "7|1|1|7|7"},
        {"forwards from the discount", business("10", "3", "0.8", "", ""), LineField::Jk, "10|3|0.8|8|24"},
        // 1.235 x 0.5 = 0.6175 shows as 0.62; the amount uses 0.62, not the exact price.
        {"amount from the shown discounted price", business("1.235", "3", "0.5", "", ""), LineField::Qty,
         "1.235|3|0.5|0.62|1.86"},
        {"no discount, no computing", business("10", "3", "", "", "5"), LineField::Qty, "10|3|||5"},
        {"amount emptied: forwards", business("2", "3", "1", "", ""), LineField::Money, "2|3|1|2|6"},
        // A typed discounted price stays; the discount follows from it.
        {"discounted price typed", business("10", "3", "1", "7.5", ""), LineField::JkPrice,
         "10|3|0.75|7.5|22.5"},
        {"discounted price without a price", business("", "2", "", "4", ""), LineField::JkPrice, "4|2|1|4|8"},
    };
    for (const Case& c : cases) {
        BillLine l = c.in;
        RecalcAfterEdit(LineLayout::Business, l, c.edited, formats());
        EXPECT_EQ(figures(l), s(c.out)) << c.name;
    }
    // A row without goods is never computed.
    BillLine noGoods = business("2", "3", "1", "", "");
    noGoods.spCode = s(" ");
    RecalcAfterEdit(LineLayout::Business, noGoods, LineField::Qty, formats());
    EXPECT_FALSE(noGoods.spMoney);
}

TEST(LineArithmetic, ReturnPlainAndStockTaking) {
    struct Case {
        const char* name;
        LineLayout layout;
        BillLine in;
        LineField edited;
        const char* out;
    };
    // Return backwards: 10 / 3 gives a price shown as 3.33. Forwards: 3.333 × 3 = 9.999, shown as
    // 10 in the money format. A plain amount typed on a zero quantity sets the quantity to 1 and
    // the price to the amount.
    const Case cases[] = {
        {"return forwards", LineLayout::Return, plain("3.333", "3", "1"), LineField::Qty, "3.333|3|||10"},
        {"return backwards", LineLayout::Return, plain("1", "3", "10"), LineField::Money, "3.33|3|||10"},
        {"plain forwards", LineLayout::Plain, plain("2.5", "4", ""), LineField::Price, "2.5|4|||10"},
        {"plain amount on a zero quantity", LineLayout::Plain, plain("1", "0", "12.5"), LineField::Money,
         "12.5|1|||12.5"},
        {"plain without a price", LineLayout::Plain, plain("", "3", ""), LineField::Qty, "|3|||"},
    };
    for (const Case& c : cases) {
        BillLine l = c.in;
        RecalcAfterEdit(c.layout, l, c.edited, formats());
        EXPECT_EQ(figures(l), s(c.out)) << c.name;
    }

    // The difference is exact whatever the quantity format: posting it brings the stock to the
    // count.
    const struct {
        const char *sys, *pd, *diff;
    } counts[] = {{"7", "5", "-2"}, {"5", "5", "0"}, {"0", "3", "3"}, {"2.4", "3", "0.6"}, {"4", "", ""}};
    for (const auto& c : counts) {
        BillLine l;
        l.spCode = s("S00001");
        l.spSysQty = opt(c.sys);
        l.spPdQty = opt(c.pd);
        RecalcAfterEdit(LineLayout::StockTaking, l, LineField::PdQty, formats());
        EXPECT_EQ(l.spQty ? l.spQty->toString() : QString(), s(c.diff)) << c.sys << " -> " << c.pd;
    }
}

TEST(LineArithmetic, OneClickDiscount) {
    BillLine noCode = business("1", "1", "1", "", "");
    noCode.spCode.clear();
    QList<BillLine> lines{business("10", "2", "1", "10", "20"), noCode, business("5", "1", "1", "5", "5")};
    // Every row with a goods code gets the discount, and its discounted price and amount are
    // recomputed, e.g. 10 × 0.8 = 8 and 8 × 2 = 16; a row without a code is left as it was.
    ApplyOneClickDiscount(lines, num("0.8"), formats());
    EXPECT_EQ(figures(lines[0]), s("10|2|0.8|8|16"));
    EXPECT_EQ(figures(lines[1]), figures(noCode));
    EXPECT_EQ(figures(lines[2]), s("5|1|0.8|4|4"));
    // An emptied box leaves the rows without discount; nothing is computed then.
    ApplyOneClickDiscount(lines, std::nullopt, formats());
    EXPECT_EQ(figures(lines[0]), s("10|2||8|16"));
}

TEST(Totals, GridTotalsAndStoredTotals) {
    BillLine noCode = business("1", "5", "1", "1", "5");
    noCode.spCode.clear();
    const QList<BillLine> lines{business("2", "3", "1", "2", "6"), business("1", "5", "1", "1", ""), noCode,
                                business("0.5", "1.5", "1", "0.5", "0.75")};
    // Only complete rows are summed: the row with no amount and the row with no code are skipped,
    // leaving 3 + 1.5 = 4.5 in quantity, shown as 5, and 6 + 0.75 in amount.
    const GridTotals t = SumLines(LineLayout::Business, lines, formats());
    EXPECT_EQ(t.qty, num("4.5"));
    EXPECT_EQ(t.qtyText, s("5")); // quantity format "0."
    EXPECT_EQ(t.money, num("6.75"));
    EXPECT_EQ(t.moneyText, s("6.75"));

    BillLine a, b, empty;
    a.spQty = num("2.5");
    a.spMoney = num("10.5");
    b.spQty = num("1.5");
    b.spMoney = num("4.255");
    // SumLineRows adds the exact figures of every row and treats an empty row as adding nothing.
    const LineTotals sum = SumLineRows({a, b, empty});
    EXPECT_EQ(sum.billQty, num("4"));
    EXPECT_EQ(sum.billMoney, num("14.755"));
    // Stored totals are the exact sums; the amount due as the money format shows it.
    const BillTotals stored = TotalsOf(BillCode::XS, {a, b}, num("0.0049"), formats());
    EXPECT_EQ(stored.billQty, num("4"));
    EXPECT_EQ(stored.billMoney, num("14.755"));
    EXPECT_EQ(stored.ysMoney, num("14.75"));

    // Deliveries and receipts subtract the second amount from the total, while the return types XT
    // and TH ignore it.
    EXPECT_EQ(AmountDue(BillCode::XS, num("100"), num("5")), num("95"));
    EXPECT_EQ(AmountDue(BillCode::JH, num("100"), num("5")), num("95"));
    EXPECT_EQ(AmountDue(BillCode::XT, num("100"), num("5")), num("100"));
    EXPECT_EQ(AmountDue(BillCode::TH, num("100"), num("0")), num("100"));
}

TEST(WhichRows, LineRowsAndTotalRows) {
    struct Case {
        LineLayout layout;
        BillLine line;
        bool line_, total;
    };
    BillLine pd;
    pd.spCode = s("S1");
    pd.spSysQty = num("3");
    pd.spPdQty = num("5");
    BillLine pdNoDiff = pd;
    pd.spQty = num("2");
    // In the business layout a line row needs a goods code and an amount, while a total row also
    // needs price, quantity and discounted price; a stock-taking line counts only when it has a
    // difference.
    const Case cases[] = {
        {LineLayout::Business, business("1", "1", "1", "1", "1"), true, true},
        {LineLayout::Business, business("", "1", "1", "", "1"), true, false},
        {LineLayout::Business, business("1", "1", "1", "1", ""), false, false},
        {LineLayout::Business, business("1", "", "1", "1", "1"), true, false},
        {LineLayout::StockTaking, pd, true, false},
        {LineLayout::StockTaking, pdNoDiff, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsLineRow(c.layout, c.line), c.line_);
        EXPECT_EQ(IsTotalRow(c.layout, c.line), c.total);
        BillLine noCode = c.line;
        noCode.spCode = s("  ");
        EXPECT_FALSE(IsLineRow(c.layout, noCode) || IsTotalRow(c.layout, noCode));
    }
}

TEST(WhichRows, GridMustBeComplete) {
    const QString incomplete = s("表格中的商品资料填写不完整。如：数量、单价等商品信息");
    BillLine full = business("1", "1", "1", "1", "1");
    full.spName = s("螺丝");
    BillLine noJk = full;
    noJk.jk.reset();
    BillLine empty;
    struct Case {
        LineLayout layout;
        QList<BillLine> lines;
        bool ok;
    };
    // A business grid needs at least one line row and every line row needs a discount; in either
    // case the check throws a warning-kind UserError with one text.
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
    // A stock-taking line without its count fails the check with a text of its own.
    BillLine pd;
    pd.spCode = s("S1");
    pd.spName = s("螺丝");
    pd.spSysQty = num("3");
    try {
        CheckGridComplete(LineLayout::StockTaking, {pd});
        ADD_FAILURE();
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), s("表格中的商品资料填写不完整。如：本次盘点数量等商品信息"));
    }
}

TEST(FillTargets, OneGoesToTheCurrentRowSeveralToEmptyRows) {
    QList<BillLine> grid(6);
    grid[0].spCode = s("S1");
    grid[1].spCode = s("S2");
    // Cursor on row 5 (index 4) with rows 1 and 2 filled.
    EXPECT_EQ(FillTargetRows(grid, 4, 3).rows, (QList<int>{2, 3, 4}));
    EXPECT_FALSE(FillTargetRows(grid, 4, 3).truncated);
    EXPECT_EQ(FillTargetRows(grid, 4, 1).rows, QList<int>{4});
    // A single selection goes to the cursor row even when that row is already filled.
    EXPECT_EQ(FillTargetRows(grid, 0, 1).rows, QList<int>{0});

    // Only four rows are empty, so of five selections four are placed and truncated is set.
    const FillTargets t = FillTargetRows(grid, 4, 5);
    EXPECT_EQ(t.rows, (QList<int>{2, 3, 4, 5}));
    EXPECT_TRUE(t.truncated);
    EXPECT_EQ(GridTooSmallText(),
              s("当前表格不足填充您所选择的商品，部份选择的商品行被载断，请在下一张单中录入。"));
}

TEST(Scanning, SameGoodsAddsOne) {
    const SysSettings set = formats();
    BillLine l = FillSpToGrid(BillCode::XS, goodsRow(), StockFigures{}, set);
    // A second scan of the goods adds one to the quantity and recomputes the amount: 2 × 20.5 =
    // 41.
    AddScannedUnit(LineLayout::Business, l, set);
    EXPECT_EQ(figures(l), s("20.5|2|1|20.5|41"));

    // Stock-taking: the first scan adds the line with an empty count.
    BillLine pd = FillSpToGrid(BillCode::PD, goodsRow(), StockFigures{num("4"), {}}, set);
    // Each scan adds one to the count, going from empty to 1 and then 2, and the difference
    // follows: 2 - 4 = -2.
    AddScannedUnit(LineLayout::StockTaking, pd, set);
    AddScannedUnit(LineLayout::StockTaking, pd, set);
    EXPECT_EQ(pd.spPdQty, num("2"));
    EXPECT_EQ(pd.spQty, num("-2"));
}

TEST(GridCells, ColumnsAndShownText) {
    // Column indexes count from 0; -1 means the layout has no such column, and a column past the
    // layout's columns maps to no field.
    EXPECT_EQ(ColumnCount(LineLayout::Business), 15);
    EXPECT_EQ(ColumnCount(LineLayout::StockTaking), 12);
    EXPECT_EQ(GridColumn(LineLayout::Business, LineField::InPrice), 14);
    EXPECT_EQ(GridColumn(LineLayout::Business, LineField::Money), 12);
    EXPECT_EQ(GridColumn(LineLayout::Return, LineField::Money), 10);
    EXPECT_EQ(GridColumn(LineLayout::Return, LineField::Jk), -1);
    EXPECT_EQ(GridColumn(LineLayout::StockTaking, LineField::Qty), 10);
    EXPECT_EQ(FieldAtColumn(LineLayout::StockTaking, 9), LineField::PdQty);
    EXPECT_EQ(FieldAtColumn(LineLayout::Plain, 12), std::nullopt);

    // Each figure shows in its own format, the discount with the places it needs (never in
    // the quantity format, which would show 0.8 as 1); an editor opens on every place.
    const SysSettings set = formats("0.00", "0.", "0.00");
    // The price keeps all four places although the price format has two, the quantity 2.5 shows as
    // 3, the discount shows at least two places, and the editor text always shows the exact value.
    BillLine l = business("3.3333", "2.5", "0.8", "2.6667", "6.6668");
    const struct {
        LineField field;
        const char *shown, *edit;
    } cells[] = {
        {LineField::Price, "3.3333", "3.3333"}, {LineField::Qty, "3", "2.5"},
        {LineField::Jk, "0.80", "0.8"},         {LineField::JkPrice, "2.67", "2.6667"},
        {LineField::Money, "6.67", "6.6668"},   {LineField::InPrice, "", ""},
    };
    for (const auto& c : cells) {
        EXPECT_EQ(ShownText(l, c.field, set), s(c.shown));
        EXPECT_EQ(EditText(l, c.field), s(c.edit));
    }
    const struct {
        const char *jk, *shown;
    } discounts[] = {
        {"1", "1.00"}, {"0.95", "0.95"}, {"0.333", "0.333"}, {"0.0001", "0.0001"}, {"0.5", "0.50"}};
    for (const auto& d : discounts)
        EXPECT_EQ(DiscountText(num(d.jk)), s(d.shown));
}

TEST(GridToLine, ColumnsPerType) {
    BillLine l = business("10", "0.5", "0.8", "8", "4");
    l.sh = 7;
    l.spName = s(" 螺丝 ");
    l.spInPrice = num("0.0005");
    l.spColor = QString(0, QChar());
    l.field2 = s("kept");
    // Saving a receipt trims the name, keeps the line number, the figures and the unmapped field2,
    // and keeps an empty text distinct from a NULL one.
    const BillLine jh = LineToSave(BillCode::JH, l);
    EXPECT_EQ(jh.sh, 7);
    EXPECT_EQ(jh.spName, s("螺丝"));
    EXPECT_EQ(figures(jh), s("10|0.5|0.8|8|4"));
    EXPECT_EQ(jh.spInPrice, num("0.0005"));
    EXPECT_EQ(jh.field2, s("kept"));
    EXPECT_TRUE(jh.spColor.isEmpty() && !jh.spColor.isNull());
    EXPECT_TRUE(jh.spKg.isNull()) << "a stored NULL stays NULL";

    // A TH line is saved with discount 1, a discounted price equal to the price, and zero purchase
    // price and purchase amount.
    const BillLine th = LineToSave(BillCode::TH, l);
    EXPECT_EQ(th.jk, num("1"));
    EXPECT_EQ(th.jkPrice, num("10"));
    EXPECT_EQ(th.spInPrice, Currency());
    EXPECT_EQ(th.spInMoney, Currency());
}

TEST(EntryGrid, EditsAreTypedOnceAndUntouchedCellsKeepTheirValue) {
    const SysSettings set = formats("0.00", "0.", "0.00");
    // The grid starts with three rows for a delivery; stored lines fill the top rows, and new rows
    // are numbered on from the highest stored line number.
    EntryGridModel grid(BillCode::XS, set, 3);
    BillLine stored = business("3.3333", "2.5", "0.8", "2.6667", "6.6668");
    stored.sh = 4;
    grid.showStored({stored});
    EXPECT_EQ(grid.line(1).sh, 5); // numbered on from the last line
    const int jk = grid.column(LineField::Jk);
    const int qty = grid.column(LineField::Qty);
    EXPECT_EQ(grid.displayText(0, jk), s("0.80"));
    EXPECT_EQ(grid.editText(0, qty), s("2.5"));

    // An editor closed on the text it opened with changes nothing, not even by rounding.
    EXPECT_EQ(grid.commit(0, qty, s("2.5")), EntryGridModel::Edit::Unchanged);
    EXPECT_EQ(figures(grid.line(0)), figures(stored));
    EXPECT_EQ(grid.linesToSave().value(0).spMoney, num("6.6668"));

    // While typed, the row follows the text; a text that is no number yet leaves it as it was.
    EXPECT_EQ(grid.typed(0, qty, s("4")), EntryGridModel::Edit::Taken);
    EXPECT_EQ(grid.displayText(0, grid.column(LineField::Money)), s("10.68"));
    EXPECT_EQ(grid.typed(0, qty, s("4x")), EntryGridModel::Edit::NotANumber);
    EXPECT_EQ(figures(grid.line(0)), figures(stored));
    grid.revert(0);
    EXPECT_EQ(figures(grid.line(0)), figures(stored));

    // A committed edit: the discount keeps 0.8, the price its four places.
    EXPECT_EQ(grid.commit(0, qty, s("4")), EntryGridModel::Edit::Taken);
    EXPECT_EQ(figures(grid.line(0)), s("3.3333|4|0.8|2.67|10.68"));
    EXPECT_EQ(grid.totals().moneyText, s("10.68"));
    EXPECT_EQ(grid.commit(0, grid.column(LineField::Price), s("abc")), EntryGridModel::Edit::NotANumber);
    EXPECT_EQ(grid.line(0).spPrice, num("3.3333"));
    // A stored bill longer than the grid shows every line, so a save totals them all.
    grid.showStored(QList<BillLine>(5, stored));
    EXPECT_EQ(grid.rowCount(), 5);
    EXPECT_EQ(grid.linesToSave().size(), 5);
}
