/*
 * Rules for one bill line: which field sits in which grid column for each layout, how figures are
 * shown and edited, and how a line's figures derive from one another. Derived figures pass through
 * AsShown, so a stored value equals the text its cell displays. forwards derives results from
 * price, count and discount; backwards derives prices from a typed money; fromDiscountedPrice
 * derives the discount from a typed discounted price. RecalcAfterEdit chooses among the three by
 * the edited field. The remaining functions fill lines from goods, pick target rows, check
 * completeness, total the lines and prepare them for saving.
 */
#include "bills/LineRules.h"

#include "common/UserError.h"

namespace vx::bills {

namespace {

struct ColumnOf {
    LineField field;
    int column;
};

// Goods columns 0 to 7 are shared, and Return uses the plain table. ColumnCount must match the
// table sizes: 15 entries for Business and 12 for the others.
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

// A goods text as a new row holds it: a cell always holds text, so NULL becomes ''.
QString goodsText(const Row& goods, const char* column) {
    const QString t = RowText(goods, QString::fromLatin1(column));
    // QString(0, QChar()) is empty but not null, so a NULL column is held as '' rather than as a
    // null string, a difference LineToSave keeps.
    return t.isNull() ? QString(0, QChar()) : t;
}

// A price copied from the goods keeps all its places; none when the goods has none.
std::optional<Currency> goodsPrice(const Row& goods, const char* column) {
    if (db::isNull(RowValue(goods, QString::fromLatin1(column))))
        return std::nullopt;
    return RowMoney(goods, QString::fromLatin1(column));
}

bool zeroOrEmpty(const std::optional<Currency>& v) {
    return !v || v->isZero();
}

void backwards(LineLayout layout, BillLine& l, const SysSettings& set) {
    // Called only with money set; an empty or zero count becomes 1 so that there is a divisor.
    // Example in Business: money 100, count 4 and discount 0.8 give discounted price 25 and unit
    // price 31.25, as PriceSet shows them.
    if (zeroOrEmpty(l.spQty))
        l.spQty = Currency::fromInt(1);
    const Currency price = AsShown(*l.spMoney / *l.spQty, set.PriceSet);
    if (layout != LineLayout::Business) {
        l.spPrice = price;
        return;
    }
    l.jkPrice = price;
    if (zeroOrEmpty(l.jk))
        l.jk = Currency::fromInt(1);
    l.spPrice = AsShown(price / *l.jk, set.PriceSet);
}

void forwards(LineLayout layout, BillLine& l, const SysSettings& set) {
    switch (layout) {
    case LineLayout::Business:
        // Any missing input leaves the line unchanged. Example: price 10, discount 0.9 and count 3
        // give discounted price 9 and money 27.
        if (!l.spPrice || !l.spQty || !l.jk)
            return;
        l.jkPrice = AsShown(*l.spPrice * *l.jk, set.PriceSet);
        l.spMoney = AsShown(*l.spQty * *l.jkPrice, set.MoneySet);
        return;
    case LineLayout::Return:
    case LineLayout::Plain:
        if (!l.spPrice || !l.spQty)
            return;
        l.spMoney = AsShown(*l.spPrice * *l.spQty, set.MoneySet);
        return;
    case LineLayout::StockTaking:
        if (!l.spSysQty || !l.spPdQty)
            return;
        // The difference follows from the counted and system quantities; money is not touched.
        l.spQty = StockTakingDifference(*l.spPdQty, *l.spSysQty);
        return;
    }
}

// The discount a typed discounted price stands for; the price itself when there is none.
void fromDiscountedPrice(BillLine& l, const SysSettings& set) {
    // Called only with a discounted price set. Example: price 20 and discounted price 15 give
    // discount 0.75, kept unrounded.
    if (zeroOrEmpty(l.spPrice)) {
        l.spPrice = l.jkPrice;
        l.jk = Currency::fromInt(1);
    } else {
        l.jk = *l.jkPrice / *l.spPrice;
    }
    if (l.spQty)
        l.spMoney = AsShown(*l.spQty * *l.jkPrice, set.MoneySet);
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
    // Every other code, such as CK, RK or DB, uses the plain layout.
    default:
        return LineLayout::Plain;
    }
}

int ColumnCount(LineLayout layout) {
    return layout == LineLayout::Business ? 15 : 12;
}

int GridColumn(LineLayout layout, LineField field) {
    // A linear scan of the layout's table; a field the layout lacks gives -1.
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

const std::optional<Currency>* FigureOf(const BillLine& l, LineField f) {
    switch (f) {
    case LineField::Price:
        return &l.spPrice;
    case LineField::Qty:
        return &l.spQty;
    case LineField::Jk:
        return &l.jk;
    case LineField::JkPrice:
        return &l.jkPrice;
    case LineField::Money:
        return &l.spMoney;
    case LineField::InPrice:
        return &l.spInPrice;
    case LineField::SysQty:
        return &l.spSysQty;
    case LineField::PdQty:
        return &l.spPdQty;
    default:
        return nullptr;
    }
}

// Lists the same fields as FigureOf: the grid right-aligns cells by this list and parses them
// through FigureOf.
bool IsFigure(LineField f) {
    switch (f) {
    case LineField::Price:
    case LineField::Qty:
    case LineField::Jk:
    case LineField::JkPrice:
    case LineField::Money:
    case LineField::InPrice:
    case LineField::SysQty:
    case LineField::PdQty:
        return true;
    default:
        return false;
    }
}

std::optional<Currency>* FigureOf(BillLine& l, LineField f) {
    return const_cast<std::optional<Currency>*>(FigureOf(std::as_const(l), f));
}

const QString* TextOf(const BillLine& l, LineField f) {
    switch (f) {
    case LineField::SpCode:
        return &l.spCode;
    case LineField::SpName:
        return &l.spName;
    case LineField::SpKg:
        return &l.spKg;
    case LineField::SpDw:
        return &l.spDw;
    case LineField::SpSn:
        return &l.spSn;
    case LineField::SpPinPai:
        return &l.spPinPai;
    case LineField::SpColor:
        return &l.spColor;
    case LineField::Note:
        return &l.spNote;
    default:
        return nullptr;
    }
}

QString* TextOf(BillLine& l, LineField f) {
    return const_cast<QString*>(TextOf(std::as_const(l), f));
}

QString DiscountText(Currency jk) {
    // At least two places: 0.9 shows as 0.90, and any further places stay.
    return jk.formatAtLeast(2);
}

QString ShownText(const BillLine& l, LineField f, const SysSettings& set) {
    // The row number shows without number formatting; texts show as held.
    if (f == LineField::SH)
        return l.sh ? QString::number(*l.sh) : QString();
    if (const QString* t = TextOf(l, f))
        return *t;
    const std::optional<Currency>* v = FigureOf(l, f);
    if (!v || !*v)
        return {};
    switch (f) {
    case LineField::Jk:
        return DiscountText(**v);
    case LineField::Qty:
    case LineField::SysQty:
    case LineField::PdQty:
        return (*v)->format(set.CountSet);
    case LineField::Money:
        return (*v)->format(set.MoneySet);
    case LineField::Price: {
        // A unit price copied from the goods keeps its places, and shows them.
        const int places = DisplayDecimals(set.PriceSet);
        // Negative display decimals fall back to two places.
        return (*v)->formatAtLeast(places < 0 ? 2 : places);
    }
    default:
        // The other figures, the discounted price and the unit cost, follow PriceSet.
        return (*v)->format(set.PriceSet);
    }
}

QString EditText(const BillLine& l, LineField f) {
    if (const QString* t = TextOf(l, f))
        return *t;
    const std::optional<Currency>* v = FigureOf(l, f);
    // toString keeps every place, so opening an editor does not round the value.
    return v && *v ? (*v)->toString() : QString();
}

Currency AsShown(Currency value, const QString& fmt) {
    // The shown text is the rule: a value reads back as exactly what the cell displays.
    return *Currency::parse(value.format(fmt));
}

bool IsFilled(const QString& cell) {
    return !cell.trimmed().isEmpty();
}

bool HasGoods(const BillLine& line) {
    return IsFilled(line.spCode);
}

QString NotANumberText(const QString& text) {
    return QStringLiteral("“") + text + QStringLiteral("”不是有效的数值。");
}

Currency CellNumber(const QString& text) {
    if (const auto v = Currency::parse(text))
        return *v;
    // A text such as "abc" throws an Error message instead of giving zero.
    throw UserError(MessageKind::Error, NotANumberText(text));
}

bool IsLineRow(LineLayout layout, const BillLine& line) {
    if (!HasGoods(line))
        return false;
    // Stock-taking rows need the difference; other rows need the money.
    return layout == LineLayout::StockTaking ? line.spQty.has_value() : line.spMoney.has_value();
}

bool IsTotalRow(LineLayout layout, const BillLine& line) {
    // Stock-taking rows never add to the grid totals.
    if (layout == LineLayout::StockTaking)
        return false;
    return HasGoods(line) && line.spPrice && line.spQty && line.spMoney;
}

void CheckGridComplete(LineLayout layout, const QList<BillLine>& lines) {
    bool any = false;
    bool complete = true;
    for (const BillLine& l : lines) {
        if (!HasGoods(l))
            continue;
        any = true;
        bool ok = IsFilled(l.spName);
        if (layout == LineLayout::StockTaking) {
            // Stock-taking needs the system, counted and difference quantities; Business also
            // needs the discount and the discounted price.
            ok = ok && l.spSysQty && l.spPdQty && l.spQty;
        } else {
            ok = ok && l.spPrice && l.spQty && l.spMoney;
            if (layout == LineLayout::Business)
                ok = ok && l.jk && l.jkPrice;
        }
        complete = complete && ok;
    }
    // A grid with no goods fails as well as one with any incomplete goods row.
    if (any && complete)
        return;
    throw UserError(MessageKind::Warning,
                    layout == LineLayout::StockTaking
                        ? QStringLiteral("表格中的商品资料填写不完整。如：本次盘点数量等商品信息")
                        : QStringLiteral("表格中的商品资料填写不完整。如：数量、单价等商品信息"));
}

BillLine FillSpToGrid(BillCode type, const Row& goods, const StockFigures& stock, const SysSettings& set) {
    const LineLayout layout = LayoutOf(type);
    BillLine l;
    l.spCode = goodsText(goods, "SPCODE").trimmed();
    l.spName = goodsText(goods, "SPNAME");
    l.spKg = goodsText(goods, "SPKG");
    l.spDw = goodsText(goods, "SPDW");
    l.spSn = goodsText(goods, "SPSN");
    l.spPinPai = goodsText(goods, "SPPINPAI");
    l.spColor = goodsText(goods, "SPCOLOR");
    l.spNote = goodsText(goods, "SPNOTE");
    const Currency stockCost = AsShown(stock.price, set.PriceSet);

    switch (type) {
    case BillCode::XS:
    case BillCode::XT:
        l.spPrice = goodsPrice(goods, "SPOUTPRICE");
        l.spInPrice = stockCost;
        break;
    case BillCode::JH:
    case BillCode::TH:
        l.spPrice = goodsPrice(goods, "SPINPRICE");
        l.spInPrice = l.spPrice;
        break;
    case BillCode::CK:
    case BillCode::LR:
    case BillCode::LT:
        // iOutPriceInCos 1 takes the stock cost and any other value the goods' sale price; RK, SC
        // and DB do the same with iInPriceInCos and the purchase price.
        l.spPrice = set.iOutPriceInCos == 1 ? stockCost : goodsPrice(goods, "SPOUTPRICE");
        break;
    case BillCode::RK:
    case BillCode::SC:
    case BillCode::DB:
        l.spPrice = set.iInPriceInCos == 1 ? stockCost : goodsPrice(goods, "SPINPRICE");
        break;
    case BillCode::PD:
        l.spSysQty = AsShown(stock.qty, set.CountSet);
        // Stock-taking lines carry only the system quantity; the count is typed or scanned later.
        return l;
    }
    l.spQty = Currency::fromInt(1);
    if (layout == LineLayout::Business) {
        l.jk = Currency::fromInt(1);
        l.jkPrice = l.spPrice;
    } else {
        // Returns have no discount and no unit cost.
        l.spInPrice.reset();
    }
    // A count of 1 times the price gives the first money, so price 12.5 gives money 12.5 as
    // MoneySet shows it.
    RecalcLine(layout, l, set);
    return l;
}

FillTargets FillTargetRows(const QList<BillLine>& lines, int currentRow, int goodsCount) {
    FillTargets t;
    if (goodsCount <= 0)
        return t;
    // A single goods goes to the current row even if that row already holds goods; a current row
    // outside the grid gives no row and sets truncated.
    if (goodsCount == 1) {
        if (currentRow >= 0 && currentRow < lines.size())
            t.rows.append(currentRow);
        else
            t.truncated = true;
        return t;
    }
    // Several goods take the first rows without goods, in order; goodsCount 3 with 2 such rows
    // gives those 2 and sets truncated.
    for (int i = 0; i < lines.size() && t.rows.size() < goodsCount; ++i) {
        if (!HasGoods(lines.at(i)))
            t.rows.append(i);
    }
    t.truncated = t.rows.size() < goodsCount;
    return t;
}

QString GridTooSmallText() {
    return QStringLiteral("当前表格不足填充您所选择的商品，部份选择的商品行被载断，请在下一张单中录入。");
}

void AddScannedUnit(LineLayout layout, BillLine& line, const SysSettings& set) {
    std::optional<Currency>& count = layout == LineLayout::StockTaking ? line.spPdQty : line.spQty;
    // An empty count counts as zero, so the first scan gives 1.
    count = count.value_or(Currency()) + Currency::fromInt(1);
    RecalcLine(layout, line, set);
}

void RecalcLine(LineLayout layout, BillLine& line, const SysSettings& set) {
    if (HasGoods(line))
        forwards(layout, line, set);
}

void RecalcAfterEdit(LineLayout layout, BillLine& line, LineField edited, const SysSettings& set) {
    if (!HasGoods(line))
        return;
    // An edited money derives the prices backwards; an emptied money falls through to forwards,
    // which derives it again from price and count.
    if (layout != LineLayout::StockTaking && edited == LineField::Money && line.spMoney) {
        backwards(layout, line, set);
        return;
    }
    if (layout == LineLayout::Business && edited == LineField::JkPrice && line.jkPrice) {
        fromDiscountedPrice(line, set);
        return;
    }
    forwards(layout, line, set);
}

void ApplyOneClickDiscount(QList<BillLine>& lines, std::optional<Currency> jk, const SysSettings& set) {
    for (BillLine& l : lines) {
        if (!HasGoods(l))
            continue;
        l.jk = jk;
        // Business rules apply whatever the grid's layout; an empty discount stops forwards,
        // leaving the discounted price and money as they were.
        forwards(LineLayout::Business, l, set);
    }
}

GridTotals SumLines(LineLayout layout, const QList<BillLine>& lines, const SysSettings& set) {
    GridTotals t;
    for (const BillLine& l : lines) {
        if (!IsTotalRow(layout, l))
            continue;
        // Only total rows reach this, so both figures are set here.
        t.qty += *l.spQty;
        t.money += *l.spMoney;
    }
    t.qtyText = t.qty.format(set.CountSet);
    t.moneyText = t.money.format(set.MoneySet);
    return t;
}

LineTotals SumLineRows(const QList<BillLine>& lines) {
    LineTotals t;
    for (const BillLine& l : lines) {
        // Unlike SumLines, every given line counts here, with missing figures as zero.
        t.billQty += l.spQty.value_or(Currency());
        t.billMoney += l.spMoney.value_or(Currency());
    }
    return t;
}

Currency AmountDue(BillCode type, Currency billMoney, Currency yhMoney) {
    // Only XS and JH subtract the discount money.
    if (type == BillCode::XS || type == BillCode::JH)
        return billMoney - yhMoney;
    return billMoney;
}

void CompleteLineFigures(BillCode type, BillLine& line, const SysSettings& set) {
    const LineLayout layout = LayoutOf(type);
    if (layout == LineLayout::StockTaking) {
        // Empty quantities count as zero here.
        line.spQty =
            StockTakingDifference(line.spPdQty.value_or(Currency()), line.spSysQty.value_or(Currency()));
        return;
    }
    const Currency qty = line.spQty.value_or(Currency());
    const Currency price = line.spPrice.value_or(Currency());
    if (layout == LineLayout::Return) {
        // Returns always get discount 1 and a discounted price equal to the price, whatever was
        // stored.
        line.jk = Currency::fromInt(1);
        line.jkPrice = price;
    } else if (layout == LineLayout::Business) {
        if (!line.jk)
            line.jk = Currency::fromInt(1);
        if (!line.jkPrice)
            line.jkPrice = AsShown(price * *line.jk, set.PriceSet);
    }
    // A money already given is kept; a missing one is derived from the count times the discounted
    // price in Business, or times the price otherwise.
    if (!line.spMoney)
        line.spMoney = AsShown(qty * (layout == LineLayout::Business ? *line.jkPrice : price), set.MoneySet);
}

BillTotals TotalsOf(BillCode type, const QList<BillLine>& lines, Currency yhMoney, const SysSettings& set) {
    const LineTotals sum = SumLineRows(lines);
    return BillTotals{sum.billQty, sum.billMoney,
                      AsShown(AmountDue(type, sum.billMoney, yhMoney), set.MoneySet)};
}

BillLine LineToSave(BillCode type, const BillLine& row) {
    BillLine r = row;
    for (QString* t : {&r.spCode, &r.spName, &r.spKg, &r.spDw, &r.spSn, &r.spPinPai, &r.spColor, &r.spNote})
        if (!t->isNull())
            *t = t->trimmed().isNull() ? QString(0, QChar()) : t->trimmed();
    if (LayoutOf(type) == LineLayout::Return) {
        r.jk = Currency::fromInt(1);
        r.jkPrice = r.spPrice;
        // Returns save their unit cost and cost money as default Currency values.
        r.spInPrice = Currency();
        r.spInMoney = Currency();
    }
    return r;
}

} // namespace vx::bills
