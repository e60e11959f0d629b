#pragma once

// Rules of a bill's goods lines as the entry grid holds them: the default values a goods item
// brings into a row, the line arithmetic, the totals, and which rows become lines. Everything
// here is pure and works on typed lines (BillLine): a figure is a Currency from the database or
// the keyboard to the screen and back, and no figure is ever read back from displayed text.
//
// How numbers are rounded: a typed or stored figure keeps its four places. A figure the
// arithmetic computes is rounded once to the session's display format (PriceSet, CountSet,
// MoneySet) the way the cell shows it (AsShown), and later steps use that rounded value, so the
// amount uses the discounted price as shown, not the exact one. Products and quotients are
// exact to four places first (half to even).

#include "bills/BillModel.h"
#include "bills/BillTypes.h"
#include "common/Currency.h"
#include "common/Settings.h"

#include <QList>
#include <QString>

#include <optional>

namespace vx::bills {

// The four grid layouts of the entry windows, by column:
//
//   Business (XS, JH): 0 序号, 1-7 goods, 8 单价, 9 数量, 10 折扣, 11 折后价, 12 金额, 13 备注,
//                      14 unit cost (hidden)
//   Return (XT, TH):   0 序号, 1-7 goods, 8 单价, 9 数量, 10 金额, 11 备注
//   Plain (LR LT SC RK CK DB): as Return
//   StockTaking (PD):  0 序号, 1-7 goods, 8 系统库存, 9 实际库存, 10 损溢数量, 11 备注
enum class LineLayout { Business, Return, Plain, StockTaking };

LineLayout LayoutOf(BillCode type);
int ColumnCount(LineLayout layout); // 15 for Business, 12 otherwise

// A cell of a row by meaning. On the stock-taking layout Qty is the difference (SPQTY).
enum class LineField {
    SH,
    SpCode,
    SpName,
    SpKg,
    SpDw,
    SpSn,
    SpPinPai,
    SpColor,
    Price,
    Qty,
    Jk,
    JkPrice,
    Money,
    Note,
    InPrice,
    SysQty,
    PdQty
};

// Grid column of a field on a layout, -1 where the layout has none.
int GridColumn(LineLayout layout, LineField field);
std::optional<LineField> FieldAtColumn(LineLayout layout, int column);

// The figure a field holds (nullptr for the row number and the texts), and the text.
std::optional<Currency>* FigureOf(BillLine& line, LineField field);
const std::optional<Currency>* FigureOf(const BillLine& line, LineField field);
QString* TextOf(BillLine& line, LineField field);
const QString* TextOf(const BillLine& line, LineField field);
bool IsFigure(LineField field);

// A discount shows with the places it needs, at least two: 0.8 -> "0.80", 0.333 -> "0.333".
QString DiscountText(Currency jk);
// A field as a cell displays it in the session's formats (a unit price with the places it
// holds beyond them: a goods price 10.125 shows so); an empty figure is an empty cell.
QString ShownText(const BillLine& line, LineField field, const SysSettings& set);
// A field as an editor opens on it: every place the figure holds ("3.3333"), never rounded.
QString EditText(const BillLine& line, LineField field);

// A value as a cell or box shown in the display format fmt holds it: rounded half away from
// zero to the format's decimals (two for a text that is no format). Every value the arithmetic
// computes goes through this, so a stored bill holds what the entry window showed.
Currency AsShown(Currency value, const QString& fmt);

// A cell counts as filled when its trimmed text is not empty.
bool IsFilled(const QString& cell);
bool HasGoods(const BillLine& line);

// "“abc”不是有效的数值。": the text a save fails with when a box is no number.
QString NotANumberText(const QString& text);
// Strict reading of a box: blanks around are allowed, anything else that is no number
// (including an empty box) throws UserError(Error, NotANumberText(text)).
Currency CellNumber(const QString& text);

// --- which rows count

// The row is saved as a line: goods and amount (stock-taking: goods and difference).
bool IsLineRow(LineLayout layout, const BillLine& line);
// The row counts in the totals: goods, price, quantity and amount.
bool IsTotalRow(LineLayout layout, const BillLine& line);

// The grid check before saving: every row with goods needs its name, price, quantity and
// amount (Business also discount and discounted price; stock-taking: name, book quantity,
// counted quantity and difference), and at least one such row must exist. Otherwise throws
// UserError(Warning) "表格中的商品资料填写不完整。如：数量、单价等商品信息"
// (stock-taking: "表格中的商品资料填写不完整。如：本次盘点数量等商品信息").
void CheckGridComplete(LineLayout layout, const QList<BillLine>& lines);

// --- default values of a new row (FillSpToGrid)

// The stock row of (warehouse, goods) as far as a new row needs it; a missing row or an
// empty value is 0.
struct StockFigures {
    Currency qty;
    Currency price;
};

// The row a goods item fills in, after the forward arithmetic that runs on every fill.
// goods: a ZLSPINFO row (SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, SPCOLOR, SPNOTE,
// SPINPRICE, SPOUTPRICE). stock: the bill's warehouse (for DB the sending one).
// Prices from the goods keep all their places; prices from the stock are rounded as PriceSet
// shows them. The row number (sh) is left empty: the target row keeps its own.
BillLine FillSpToGrid(BillCode type, const Row& goods, const StockFigures& stock, const SysSettings& set);

// Grid rows (indexes) that the chosen goods go to: one goods item goes to the current row,
// several to the rows without goods, in order. Fewer rows than goods means the rest is
// dropped: truncated is then set, and the window warns with GridTooSmallText().
struct FillTargets {
    QList<int> rows;
    bool truncated = false;
};
FillTargets FillTargetRows(const QList<BillLine>& lines, int currentRow, int goodsCount);
QString GridTooSmallText();

// A scan of goods already on a row: quantity + 1 (stock-taking: the counted quantity, an empty
// count counting as 0), then the forward arithmetic.
void AddScannedUnit(LineLayout layout, BillLine& line, const SysSettings& set);

// --- line arithmetic

// Forward arithmetic of a row with goods:
//   Business: with price, quantity and discount: 折后价 = price x discount (PriceSet), then
//             amount = quantity x 折后价 as shown (MoneySet).
//   Return, Plain: with price and quantity: amount = price x quantity (MoneySet).
//   StockTaking: with book and counted quantity: difference = counted - book, exactly, so that
//             the posted difference brings the stock to the counted quantity.
void RecalcLine(LineLayout layout, BillLine& line, const SysSettings& set);

// The arithmetic after the user changed `edited` on a row with goods:
//   the amount (filled): backwards, only on that row: an empty or zero quantity becomes 1;
//     Business: 折后价 = amount / quantity (PriceSet); an empty or zero discount becomes 1;
//     单价 = 折后价 / discount (PriceSet). Others: 单价 = amount / quantity (PriceSet).
//     The typed amount stays.
//   the discounted price (Business, filled): it stays; the discount follows as 折后价 / 单价
//     (单价 = 折后价 and discount 1 when there is no price), and the amount as forwards.
//   anything else: forwards.
void RecalcAfterEdit(LineLayout layout, BillLine& line, LineField edited, const SysSettings& set);

// "一键打折": the discount goes into every row with goods (an empty one clears it), then every
// row is computed forwards.
void ApplyOneClickDiscount(QList<BillLine>& lines, std::optional<Currency> jk, const SysSettings& set);

inline Currency StockTakingDifference(Currency pdQty, Currency sysQty) {
    return pdQty - sysQty;
}

// --- totals

struct GridTotals {
    Currency qty;
    Currency money;
    QString qtyText;   // edtSumQty, CountSet
    QString moneyText; // edtSumMoney, MoneySet
};
// Sums the rows that count (IsTotalRow). Not for stock-taking.
GridTotals SumLines(LineLayout layout, const QList<BillLine>& lines, const SysSettings& set);

// Stored totals of a bill from its line rows: BILLQTY = sum of SPQTY, BILLMONEY = sum of SPMONEY.
struct LineTotals {
    Currency billQty;
    Currency billMoney;
};
LineTotals SumLineRows(const QList<BillLine>& lines);
// YSMONEY: BILLMONEY - YHMONEY for XS and JH; the bill amount for the returns (no discount).
Currency AmountDue(BillCode type, Currency billMoney, Currency yhMoney);

// What a bill's services fill in where the entry window would have: a line's discounted price
// (PriceSet) and amount (MoneySet) from the figures given; only empty fields are filled. A
// stock-taking difference is always recomputed, exactly: it is what posting moves.
void CompleteLineFigures(BillCode type, BillLine& line, const SysSettings& set);
// BILLQTY and BILLMONEY, the exact sums of the lines (a quantity total rounded to the quantity
// format would no longer equal its lines), and YSMONEY from them as MoneySet shows it, so that
// a typed payment can equal the amount due.
struct BillTotals {
    Currency billQty, billMoney, ysMoney;
};
BillTotals TotalsOf(BillCode type, const QList<BillLine>& lines, Currency yhMoney, const SysSettings& set);
// SPINMONEY = SPQTY x SPINPRICE, four places, half to even.
inline Currency SpInMoney(Currency qty, Currency inPrice) {
    return qty * inPrice;
}

// --- from grid row to stored line

// The line a grid row is saved as: texts trimmed (a cell always holds text, saved as '', never
// NULL); on the return layout JK = 1, JKPRICE = SPPRICE and no unit cost. Every figure the row
// holds is kept as it is.
BillLine LineToSave(BillCode type, const BillLine& row);

} // namespace vx::bills
