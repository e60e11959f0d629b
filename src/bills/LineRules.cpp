#include "bills/LineRules.h"

#include "common/UserError.h"

#include <stdexcept>

namespace vx::bills {

namespace {

struct ColumnOf {
    LineField field;
    int column;
};

const QList<ColumnOf>& columnsOf(LineLayout layout) {
    static const QList<ColumnOf> goods = {
        {LineField::SH, 0},   {LineField::SpCode, 1}, {LineField::SpName, 2},   {LineField::SpKg, 3},
        {LineField::SpDw, 4}, {LineField::SpSn, 5},   {LineField::SpPinPai, 6}, {LineField::SpColor, 7},
    };
    static const QList<ColumnOf> business =
        goods + QList<ColumnOf>{
                    {LineField::Price, 8},    {LineField::Qty, 9},    {LineField::Jk, 10},
                    {LineField::JkPrice, 11}, {LineField::Money, 12}, {LineField::Note, 13},
                    {LineField::InPrice, 14},
                };
    static const QList<ColumnOf> plain = goods + QList<ColumnOf>{
                                                     {LineField::Price, 8},
                                                     {LineField::Qty, 9},
                                                     {LineField::Money, 10},
                                                     {LineField::Note, 11},
                                                 };
    static const QList<ColumnOf> stockTaking = goods + QList<ColumnOf>{
                                                           {LineField::SysQty, 8},
                                                           {LineField::PdQty, 9},
                                                           {LineField::Qty, 10},
                                                           {LineField::Note, 11},
                                                       };
    switch (layout) {
    case LineLayout::Business:
        return business;
    case LineLayout::StockTaking:
        return stockTaking;
    case LineLayout::Return:
    case LineLayout::Plain:
        break;
    }
    return plain;
}

// Plain and stock-taking grids read a cell that is no number as 0.
Currency lenientNumber(const QString& text) {
    return Currency::parse(text).value_or(Currency());
}

// Business and return grids refuse it with the conversion error.
Currency numberFor(LineLayout layout, const QString& text) {
    if (layout == LineLayout::Plain || layout == LineLayout::StockTaking)
        return lenientNumber(text);
    return CellNumber(text);
}

QString goodsText(const Row& goods, const char* column) {
    return RowText(goods, QString::fromLatin1(column));
}

// A price copied from the goods keeps all its decimals: "12.5", "12.3456"; empty when none.
QString goodsPrice(const Row& goods, const char* column) {
    const db::Value v = RowValue(goods, QString::fromLatin1(column));
    if (db::isNull(v))
        return {};
    return RowMoney(goods, QString::fromLatin1(column)).toString();
}

QString one(const SysSettings& set) {
    return Currency::fromInt(1).format(set.CountSet);
}

// Backwards from a typed amount: an empty or zero quantity becomes 1, then the price
// (折后价 on the business grid) is amount / quantity.
void backwards(LineLayout layout, GridLine& l, const SysSettings& set) {
    const bool emptyQty = !IsFilled(l.qty);
    if (emptyQty || numberFor(layout, l.qty).isZero())
        l.qty = one(set);
    const Currency qty = numberFor(layout, l.qty);
    const Currency money = numberFor(layout, l.money);
    const QString price = (money / qty).format(set.PriceSet);
    if (layout != LineLayout::Business) {
        l.price = price;
        return;
    }
    l.jkPrice = price;
    if (!IsFilled(l.jk) || CellNumber(l.jk).isZero())
        l.jk = QStringLiteral("1");
    l.price = (CellNumber(l.jkPrice) / CellNumber(l.jk)).format(set.PriceSet);
}

void forwards(LineLayout layout, GridLine& l, const SysSettings& set) {
    switch (layout) {
    case LineLayout::Business:
        if (!IsFilled(l.price) || !IsFilled(l.qty) || !IsFilled(l.jk))
            return;
        l.jkPrice = (CellNumber(l.price) * CellNumber(l.jk)).format(set.PriceSet);
        l.money = (CellNumber(l.qty) * CellNumber(l.jkPrice)).format(set.MoneySet);
        return;
    case LineLayout::Return:
    case LineLayout::Plain:
        if (!IsFilled(l.price) || !IsFilled(l.qty))
            return;
        l.money = (numberFor(layout, l.price) * numberFor(layout, l.qty)).format(set.MoneySet);
        return;
    case LineLayout::StockTaking:
        if (!IsFilled(l.sysQty) || !IsFilled(l.pdQty))
            return;
        l.qty = StockTakingDifferenceText(l.pdQty, l.sysQty, set);
        return;
    }
}

bool computed(LineLayout layout, const GridLine& l) {
    if (!IsFilled(l.spCode))
        return false;
    if (layout == LineLayout::Plain)
        return IsFilled(l.price) && IsFilled(l.qty);
    return true;
}

} // namespace

LineLayout LayoutOf(BillCode type) {
    switch (type) {
    case BillCode::XS:
    case BillCode::JH:
        return LineLayout::Business;
    case BillCode::XT:
    case BillCode::TH:
        return LineLayout::Return;
    case BillCode::PD:
        return LineLayout::StockTaking;
    default:
        return LineLayout::Plain;
    }
}

int ColumnCount(LineLayout layout) {
    return layout == LineLayout::Business ? 15 : 12;
}

int GridColumn(LineLayout layout, LineField field) {
    for (const ColumnOf& c : columnsOf(layout)) {
        if (c.field == field)
            return c.column;
    }
    return -1;
}

std::optional<LineField> FieldAtColumn(LineLayout layout, int column) {
    for (const ColumnOf& c : columnsOf(layout)) {
        if (c.column == column)
            return c.field;
    }
    return std::nullopt;
}

QString& GridLine::cell(LineField f) {
    return const_cast<QString&>(std::as_const(*this).cell(f));
}

const QString& GridLine::cell(LineField f) const {
    switch (f) {
    case LineField::SH:
        return sh;
    case LineField::SpCode:
        return spCode;
    case LineField::SpName:
        return spName;
    case LineField::SpKg:
        return spKg;
    case LineField::SpDw:
        return spDw;
    case LineField::SpSn:
        return spSn;
    case LineField::SpPinPai:
        return spPinPai;
    case LineField::SpColor:
        return spColor;
    case LineField::Price:
        return price;
    case LineField::Qty:
        return qty;
    case LineField::Jk:
        return jk;
    case LineField::JkPrice:
        return jkPrice;
    case LineField::Money:
        return money;
    case LineField::Note:
        return note;
    case LineField::InPrice:
        return inPrice;
    case LineField::SysQty:
        return sysQty;
    case LineField::PdQty:
        return pdQty;
    }
    throw std::invalid_argument("unknown line field");
}

GridLine GridLine::fromCells(LineLayout layout, const QStringList& cells) {
    GridLine l;
    for (const ColumnOf& c : columnsOf(layout)) {
        if (c.column < cells.size())
            l.cell(c.field) = cells.at(c.column);
    }
    return l;
}

QStringList GridLine::toCells(LineLayout layout) const {
    QStringList cells(ColumnCount(layout));
    for (const ColumnOf& c : columnsOf(layout))
        cells[c.column] = cell(c.field);
    return cells;
}

Currency AsShown(Currency value, const QString& fmt) {
    // The shown text is the rule: a value reads back as exactly what the cell displays.
    return *Currency::parse(value.format(fmt));
}

bool IsFilled(const QString& cell) {
    return !cell.trimmed().isEmpty();
}

QString NotANumberText(const QString& text) {
    return QStringLiteral("“") + text + QStringLiteral("”不是有效的数值。");
}

Currency CellNumber(const QString& text) {
    if (const auto v = Currency::parse(text))
        return *v;
    throw UserError(MessageKind::Error, NotANumberText(text));
}

bool IsLineRow(LineLayout layout, const GridLine& line) {
    if (!IsFilled(line.spCode))
        return false;
    return IsFilled(layout == LineLayout::StockTaking ? line.qty : line.money);
}

bool IsPostingRow(LineLayout, const GridLine& line) {
    // On the stock-taking grid the quantity field is the difference, the posted quantity.
    return IsFilled(line.spCode) && IsFilled(line.qty);
}

bool IsTotalRow(LineLayout layout, const GridLine& line) {
    if (layout == LineLayout::StockTaking)
        return false;
    return IsFilled(line.spCode) && IsFilled(line.price) && IsFilled(line.qty) && IsFilled(line.money);
}

void CheckGridComplete(LineLayout layout, const QList<GridLine>& lines) {
    bool any = false;
    bool complete = true;
    for (const GridLine& l : lines) {
        if (!IsFilled(l.spCode))
            continue;
        any = true;
        bool ok = IsFilled(l.spName);
        if (layout == LineLayout::StockTaking) {
            ok = ok && IsFilled(l.sysQty) && IsFilled(l.pdQty) && IsFilled(l.qty);
        } else {
            ok = ok && IsFilled(l.price) && IsFilled(l.qty) && IsFilled(l.money);
            if (layout == LineLayout::Business)
                ok = ok && IsFilled(l.jk) && IsFilled(l.jkPrice);
        }
        complete = complete && ok;
    }
    if (any && complete)
        return;
    throw UserError(MessageKind::Warning,
                    layout == LineLayout::StockTaking
                        ? QStringLiteral("表格中的商品资料填写不完整。如：本次盘点数量等商品信息")
                        : QStringLiteral("表格中的商品资料填写不完整。如：数量、单价等商品信息"));
}

GridLine FillSpToGrid(BillCode type, const Row& goods, const StockFigures& stock, const SysSettings& set) {
    const LineLayout layout = LayoutOf(type);
    GridLine l;
    l.spCode = goodsText(goods, "SPCODE");
    l.spName = goodsText(goods, "SPNAME");
    l.spKg = goodsText(goods, "SPKG");
    l.spDw = goodsText(goods, "SPDW");
    l.spSn = goodsText(goods, "SPSN");
    l.spPinPai = goodsText(goods, "SPPINPAI");
    l.spColor = goodsText(goods, "SPCOLOR");
    l.note = goodsText(goods, "SPNOTE");
    const QString stockCost = stock.price.format(set.PriceSet);

    switch (type) {
    case BillCode::XS:
    case BillCode::XT:
        l.price = goodsPrice(goods, "SPOUTPRICE");
        l.inPrice = stockCost;
        break;
    case BillCode::JH:
    case BillCode::TH:
        l.price = goodsPrice(goods, "SPINPRICE");
        l.inPrice = l.price;
        break;
    case BillCode::CK:
    case BillCode::LR:
    case BillCode::LT:
        l.price = set.iOutPriceInCos == 1 ? stockCost : goodsPrice(goods, "SPOUTPRICE");
        break;
    case BillCode::RK:
    case BillCode::SC:
    case BillCode::DB:
        l.price = set.iInPriceInCos == 1 ? stockCost : goodsPrice(goods, "SPINPRICE");
        break;
    case BillCode::PD:
        l.sysQty = stock.qty.format(set.CountSet);
        return l;
    }
    l.qty = QStringLiteral("1");
    if (layout == LineLayout::Business) {
        l.jk = QStringLiteral("1");
        l.jkPrice = l.price;
    } else {
        // The return grid has no discount and no unit-cost column: its "1" discount would
        // land in the amount column, which the arithmetic overwrites at once.
        l.inPrice.clear();
    }
    RecalcLine(layout, l, set);
    return l;
}

FillTargets FillTargetRows(const QList<GridLine>& lines, int currentRow, int goodsCount) {
    FillTargets t;
    if (goodsCount <= 0)
        return t;
    if (goodsCount == 1) {
        if (currentRow >= 0 && currentRow < lines.size())
            t.rows.append(currentRow);
        else
            t.truncated = true;
        return t;
    }
    for (int i = 0; i < lines.size() && t.rows.size() < goodsCount; ++i) {
        if (!IsFilled(lines.at(i).spCode))
            t.rows.append(i);
    }
    t.truncated = t.rows.size() < goodsCount;
    return t;
}

QString GridTooSmallText() {
    return QStringLiteral("当前表格不足填充您所选择的商品，部份选择的商品行被载断，请在下一张单中录入。");
}

void AddScannedUnit(LineLayout layout, GridLine& line, const SysSettings& set) {
    QString& cell = layout == LineLayout::StockTaking ? line.pdQty : line.qty;
    const Currency count = IsFilled(cell) ? numberFor(layout, cell) : Currency();
    cell = (count + Currency::fromInt(1)).format(set.CountSet);
}

void RecalcLine(LineLayout layout, GridLine& line, const SysSettings& set) {
    if (computed(layout, line))
        forwards(layout, line, set);
}

void RecalcLines(LineLayout layout, QList<GridLine>& lines, const GridCursor& cursor,
                 const SysSettings& set) {
    // Only the row in hand is computed backwards; the others keep what they show.
    if (layout != LineLayout::StockTaking && cursor.row >= 0 && cursor.row < lines.size() &&
        cursor.column == GridColumn(layout, LineField::Money)) {
        GridLine& l = lines[cursor.row];
        if (IsFilled(l.spCode) && IsFilled(l.money)) {
            backwards(layout, l, set);
            return;
        }
    }
    for (GridLine& l : lines)
        RecalcLine(layout, l, set);
}

void ApplyOneClickDiscount(QList<GridLine>& lines, const QString& jkText, const SysSettings& set) {
    for (GridLine& l : lines) {
        if (IsFilled(l.spCode))
            l.jk = jkText;
    }
    RecalcLines(LineLayout::Business, lines, GridCursor{}, set);
}

QString StockTakingDifferenceText(const QString& pdQtyText, const QString& sysQtyText,
                                  const SysSettings& set) {
    return StockTakingDifference(lenientNumber(pdQtyText), lenientNumber(sysQtyText)).format(set.CountSet);
}

GridTotals SumLines(LineLayout layout, const QList<GridLine>& lines, const SysSettings& set) {
    GridTotals t;
    for (const GridLine& l : lines) {
        if (!IsTotalRow(layout, l))
            continue;
        t.qty += numberFor(layout, l.qty);
        t.money += numberFor(layout, l.money);
    }
    t.qtyText = t.qty.format(set.CountSet);
    t.moneyText = t.money.format(set.MoneySet);
    return t;
}

QString AmountDueText(const QString& sumMoneyText, const QString& yhMoneyText, const SysSettings& set) {
    const Currency sum = IsFilled(sumMoneyText) ? CellNumber(sumMoneyText) : Currency();
    const Currency yh = IsFilled(yhMoneyText) ? CellNumber(yhMoneyText) : Currency();
    return (sum - yh).format(set.MoneySet);
}

LineTotals SumLineRows(const QList<BillLine>& lines) {
    LineTotals t;
    for (const BillLine& l : lines) {
        t.billQty += l.spQty.value_or(Currency());
        t.billMoney += l.spMoney.value_or(Currency());
    }
    return t;
}

Currency AmountDue(BillCode type, Currency billMoney, Currency yhMoney) {
    if (type == BillCode::XS || type == BillCode::JH)
        return billMoney - yhMoney;
    return billMoney;
}

void CompleteLineFigures(BillCode type, BillLine& line, const SysSettings& set) {
    const LineLayout layout = LayoutOf(type);
    if (layout == LineLayout::StockTaking) {
        line.spQty =
            AsShown(line.spPdQty.value_or(Currency()) - line.spSysQty.value_or(Currency()), set.CountSet);
        return;
    }
    const Currency qty = line.spQty.value_or(Currency());
    const Currency price = line.spPrice.value_or(Currency());
    if (layout == LineLayout::Return) {
        line.jk = Currency::fromInt(1);
        line.jkPrice = price;
    } else if (layout == LineLayout::Business) {
        if (!line.jk)
            line.jk = Currency::fromInt(1);
        if (!line.jkPrice)
            line.jkPrice = AsShown(price * *line.jk, set.PriceSet);
    }
    if (!line.spMoney)
        line.spMoney = AsShown(qty * (layout == LineLayout::Business ? *line.jkPrice : price), set.MoneySet);
}

BillTotals ShownTotals(BillCode type, const QList<BillLine>& lines, Currency yhMoney,
                       const SysSettings& set) {
    const LineTotals sum = SumLineRows(lines);
    BillTotals t;
    t.billQty = AsShown(sum.billQty, set.CountSet);
    t.billMoney = AsShown(sum.billMoney, set.MoneySet);
    t.ysMoney = AsShown(AmountDue(type, t.billMoney, yhMoney), set.MoneySet);
    return t;
}

namespace {

// A cell always holds text, empty or not: it is saved as '', never as NULL.
QString cellText(const QString& cell) {
    const QString t = cell.trimmed();
    return t.isNull() ? QString(0, QChar()) : t;
}

} // namespace

BillLine LineRowFromGrid(BillCode type, const GridLine& line) {
    const LineLayout layout = LayoutOf(type);
    BillLine r;
    bool shOk = false;
    const qint64 sh = line.sh.trimmed().toLongLong(&shOk);
    if (!shOk)
        throw UserError(MessageKind::Error, NotANumberText(line.sh));
    r.sh = sh;
    r.spCode = cellText(line.spCode);
    r.spName = cellText(line.spName);
    r.spKg = cellText(line.spKg);
    r.spDw = cellText(line.spDw);
    r.spSn = cellText(line.spSn);
    r.spPinPai = cellText(line.spPinPai);
    r.spColor = cellText(line.spColor);
    r.spNote = cellText(line.note);
    if (layout == LineLayout::StockTaking) {
        r.spSysQty = CellNumber(line.sysQty);
        r.spPdQty = CellNumber(line.pdQty);
        r.spQty = CellNumber(line.qty);
        return r;
    }
    const Currency price = CellNumber(line.price);
    const Currency qty = CellNumber(line.qty);
    r.spPrice = price;
    r.spQty = qty;
    r.spMoney = CellNumber(line.money);
    if (layout == LineLayout::Business) {
        const Currency inPrice = IsFilled(line.inPrice) ? CellNumber(line.inPrice) : Currency();
        r.jk = CellNumber(line.jk);
        r.jkPrice = CellNumber(line.jkPrice);
        r.spInPrice = inPrice;
        r.spInMoney = SpInMoney(qty, inPrice);
    } else if (layout == LineLayout::Return) {
        r.jk = Currency::fromInt(1);
        r.jkPrice = price;
        r.spInPrice = Currency();
        r.spInMoney = Currency();
    }
    return r;
}

} // namespace vx::bills
