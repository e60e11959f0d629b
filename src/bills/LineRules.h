#pragma once

// Rules of a bill's goods lines as the entry grid shows them: the default values a goods
// item brings into a row, the line arithmetic, the totals, and which rows become lines.
// Everything here is pure: texts in, texts out, so that a result equals what the grid shows.
//
// How numbers travel: a cell holds display text. A rule reads a cell with
// Currency::parse (four places; more decimals are rounded half to even), computes in
// Currency (each product or quotient rounded once to four places, half to even) and
// writes the result back as text in the session's display format (PriceSet, CountSet,
// MoneySet), which rounds the shown value half away from zero. A later step reads that
// text again, so e.g. the amount uses the discounted price as shown, not the exact one.

#include "bills/BillModel.h"
#include "bills/BillTypes.h"
#include "common/Currency.h"
#include "common/Settings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx::bills {

// The four grid layouts of the entry windows.
//  Business (XS, JH):            0 序号, 1-7 goods, 8 单价, 9 数量, 10 折扣, 11 折后价, 12 金额, 13 备注, 14
//  unit cost (hidden) Return (XT, TH):              0 序号, 1-7 goods, 8 单价, 9 数量, 10 金额, 11 备注 Plain
//  (LR LT SC RK CK DB):    0 序号, 1-7 goods, 8 单价, 9 数量, 10 金额, 11 备注 StockTaking (PD): 0 序号, 1-7
//  goods, 8 系统库存, 9 实际库存, 10 损溢数量, 11 备注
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

// One grid row as texts.
struct GridLine {
    QString sh, spCode, spName, spKg, spDw, spSn, spPinPai, spColor;
    QString price, qty, jk, jkPrice, money, note, inPrice;
    QString sysQty, pdQty;

    QString& cell(LineField f);
    const QString& cell(LineField f) const;
    // To and from the cells of a grid row (column 0 onwards); missing cells read as empty.
    static GridLine fromCells(LineLayout layout, const QStringList& cells);
    QStringList toCells(LineLayout layout) const;
    bool operator==(const GridLine&) const = default;
};

// The cell the grid cursor is on; row is an index into the list of lines.
struct GridCursor {
    int row = -1;
    int column = -1;
};

// A value as a cell or box shown in the display format fmt holds it: rounded half away from
// zero to the format's decimals (two for a text that is no format). Every value the services
// fill in for a bill goes through this, so a stored bill holds what the entry window would
// have shown and saved.
Currency AsShown(Currency value, const QString& fmt);

// A cell counts as filled when its trimmed text is not empty.
bool IsFilled(const QString& cell);

// "“abc”不是有效的数值。": the text a save fails with when a cell is no number.
QString NotANumberText(const QString& text);
// Strict reading of a cell: blanks around are allowed, anything else that is no number
// (including an empty cell) throws UserError(Error, NotANumberText(text)).
Currency CellNumber(const QString& text);

// --- which rows count

// The row is saved as a line: goods code and amount (stock-taking: goods code and difference).
bool IsLineRow(LineLayout layout, const GridLine& line);
// The row is posted by a confirmation from the window and asked about by the stock test:
// goods code and quantity (stock-taking: goods code and difference).
bool IsPostingRow(LineLayout layout, const GridLine& line);
// The row counts in the totals: goods code, price, quantity and amount.
bool IsTotalRow(LineLayout layout, const GridLine& line);

// The grid check before saving: every row with a goods code needs its name, price, quantity
// and amount (Business also discount and discounted price; stock-taking: name, book quantity,
// counted quantity and difference), and at least one such row must exist. Otherwise throws
// UserError(Warning) "表格中的商品资料填写不完整。如：数量、单价等商品信息"
// (stock-taking: "表格中的商品资料填写不完整。如：本次盘点数量等商品信息").
void CheckGridComplete(LineLayout layout, const QList<GridLine>& lines);

// --- default values of a new row (FillSpToGrid)

// The stock row of (warehouse, goods) as far as a new row needs it; a missing row or an
// empty value is 0.
struct StockFigures {
    Currency qty;
    Currency price;
};

// The row a goods item fills in, after the line arithmetic that runs on every fill (the
// quantity column is then current, so the arithmetic runs forwards).
// goods: a ZLSPINFO row (SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, SPCOLOR, SPNOTE,
// SPINPRICE, SPOUTPRICE). stock: the bill's warehouse (for DB the sending one).
// Prices from the goods keep all their decimals; prices from the stock show in PriceSet.
// The row number (sh) is left empty: the target row keeps its own.
GridLine FillSpToGrid(BillCode type, const Row& goods, const StockFigures& stock, const SysSettings& set);

// Grid rows (indexes) that the chosen goods go to: one goods item goes to the current row,
// several to the rows whose goods code is empty, in order. Fewer rows than goods means the
// rest is dropped: truncated is then set, and the window warns with GridTooSmallText().
struct FillTargets {
    QList<int> rows;
    bool truncated = false;
};
FillTargets FillTargetRows(const QList<GridLine>& lines, int currentRow, int goodsCount);
QString GridTooSmallText();

// A scan of goods already on a row: quantity + 1 in CountSet (stock-taking: the counted
// quantity, an empty count counting as 0). The arithmetic must run afterwards.
void AddScannedUnit(LineLayout layout, GridLine& line, const SysSettings& set);

// --- line arithmetic

// The arithmetic that runs after every key release, click and fill.
//
// Business: for every row with a goods code -
//   when the cursor is on the amount column (12) of a row with a goods code and an amount,
//   only that row is computed backwards: an empty or zero quantity becomes 1 (CountSet);
//   折后价 = amount / quantity (PriceSet); an empty or zero discount becomes "1";
//   单价 = 折后价 as shown / discount (PriceSet); the typed amount stays;
//   otherwise every row with price, quantity and discount: 折后价 = price x discount
//   (PriceSet), then amount = quantity x 折后价 as shown (MoneySet).
//   A cell that is read and is no number throws the conversion error (CellNumber).
// Return: backwards on the amount column (10): empty or zero quantity becomes 1, price =
//   amount / quantity (PriceSet); otherwise rows with price and quantity: amount =
//   price x quantity (MoneySet). Conversion errors as Business.
// Plain: rows with goods code, price and quantity; backwards on the amount column (10) as
//   Return, otherwise amount = price x quantity (MoneySet). Text that is no number counts as 0.
// StockTaking: rows with goods code, book and counted quantity: difference = counted - book
//   (CountSet), text that is no number counting as 0.
void RecalcLines(LineLayout layout, QList<GridLine>& lines, const GridCursor& cursor, const SysSettings& set);

// Forward arithmetic of one row, as RecalcLines does for a row the cursor is not on.
void RecalcLine(LineLayout layout, GridLine& line, const SysSettings& set);

// "一键打折": the discount text goes into every row with a goods code, then every row is
// computed forwards (the cursor is in the discount box, not in the grid).
void ApplyOneClickDiscount(QList<GridLine>& lines, const QString& jkText, const SysSettings& set);

// 损溢数量 = counted - book, in CountSet; a text that is no number counts as 0.
QString StockTakingDifferenceText(const QString& pdQtyText, const QString& sysQtyText,
                                  const SysSettings& set);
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
// Sums the cells as shown of the rows that count (IsTotalRow). Business and Return throw the
// conversion error on a cell that is no number; Plain counts it as 0. Not for stock-taking.
GridTotals SumLines(LineLayout layout, const QList<GridLine>& lines, const SysSettings& set);

// edtYsMoney: 合计金额 - 优惠金额 in MoneySet. An empty discount box counts as 0; other text
// that is no number throws the conversion error.
QString AmountDueText(const QString& sumMoneyText, const QString& yhMoneyText, const SysSettings& set);

// Stored totals of a bill from its line rows: BILLQTY = sum of SPQTY, BILLMONEY = sum of SPMONEY.
struct LineTotals {
    Currency billQty;
    Currency billMoney;
};
LineTotals SumLineRows(const QList<BillLine>& lines);
// YSMONEY: BILLMONEY - YHMONEY for XS and JH; the bill amount for the returns (no discount).
Currency AmountDue(BillCode type, Currency billMoney, Currency yhMoney);

// What a bill's services fill in where the entry window would have: a line's discounted price
// (PriceSet), amount (MoneySet) and stock-taking difference (CountSet), from the figures given.
// Only empty fields are filled; a difference is always recomputed.
void CompleteLineFigures(BillCode type, BillLine& line, const SysSettings& set);
// BILLQTY (CountSet), BILLMONEY and YSMONEY (MoneySet) as the window's total boxes show them.
struct BillTotals {
    Currency billQty, billMoney, ysMoney;
};
BillTotals ShownTotals(BillCode type, const QList<BillLine>& lines, Currency yhMoney, const SysSettings& set);
// SPINMONEY = SPQTY x SPINPRICE, four places, half to even.
inline Currency SpInMoney(Currency qty, Currency inPrice) {
    return qty * inPrice;
}

// --- from grid to stored line

// The line a grid row is saved as (the columns of BUSBILL_2, LRBILL_2/RKBILL_2/DBBILL_2 or
// PDBILL_2; texts trimmed). The grid's cells are read here, once.
// Business: SPPRICE 8, SPQTY 9, JK 10, JKPRICE 11, SPMONEY 12, SPNOTE 13, SPINPRICE 14,
// SPINMONEY = SPQTY x SPINPRICE. Return: JK 1, JKPRICE = SPPRICE, SPMONEY 10, SPNOTE 11,
// SPINPRICE and SPINMONEY 0. A number cell that is no number (or empty, except the unit cost)
// throws the conversion error.
BillLine LineRowFromGrid(BillCode type, const GridLine& line);

} // namespace vx::bills
