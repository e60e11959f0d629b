/*
 * Builds the stock viewer window and the stock warning dialog. TfrmViewStock puts a goods class
 * tree beside a top search panel and the grid, turns each user action (refresh, warehouse pick,
 * class change, search) into ReportParams in paramsFor, builds the ViewStock statement with
 * BuildReport and opens it in the grid through list. Rows are coloured at paint time from their
 * state and the quantity limit typed in edtQty. The More menu's cost and delete actions check
 * noRows, ask for confirmation, collect the keys of the current row or of every row, and call the
 * bills functions; none of them reopens the grid, so the user is told to refresh.
 * TfrmShowStockWarning opens the ShowStockWarning report, restores its saved layout only after
 * opening and saves it on destruction.
 */
#include "reports/ui/UnitViewStock.h"

#include "common/Error.h"
#include "common/Text.h"
#include "common/UserError.h"
#include "data/UnitDm.h"
#include "reports/ui/UnitQueryReport.h"
#include "spreadsheet/ExcelExport.h"
#include "ui/AppContext.h"
#include "ui/ClassTreeView.h"

#include <QCheckBox>
#include <QCursor>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vx::reports {

namespace {

// Opening widths that keep the quantity, cost and value on the first screen of a 1366-pixel
// display, although the goods columns come first.
int openingWidth(const QString& field) {
    // Built once on first call; a field absent from the table falls back to 100 pixels at the
    // return below, so SPNAME opens at 120 and any unlisted field at 100.
    static const QHash<QString, int> widths{
        {QStringLiteral("IMCODE"), 64},   {QStringLiteral("CKNAME"), 76}, {QStringLiteral("SPCOLOR"), 60},
        {QStringLiteral("SPPINPAI"), 64}, {QStringLiteral("SPLOW"), 64},  {QStringLiteral("SPHI"), 64},
        {QStringLiteral("SPSN"), 100},    {QStringLiteral("SPCODE"), 76}, {QStringLiteral("SPNAME"), 120},
        {QStringLiteral("SPKG"), 70},     {QStringLiteral("SPDW"), 60},   {QStringLiteral("SPQTY"), 76},
        {QStringLiteral("SPPRICE"), 76},  {QStringLiteral("SPMONEY"), 90}};
    return widths.value(field, 100);
}

// Maps each declared report column, in declaration order, to a grid column; both windows build
// their grids from this.
QList<GridColumn> gridColumns(const ReportDef& def) {
    QList<GridColumn> out;
    for (const ReportColumn& c : def.columns) {
        GridColumn g = MakeColumn(c.field, c.title, GridKind(c.format));
        g.footerSum = c.summed;
        // The opening width is kept beside the current width, so the grid can return a column to
        // it later.
        g.width = g.openingWidth = openingWidth(c.field);
        if (c.field == QStringLiteral("SPSTATE")) {
            // A flag, shown in words, never as "True".
            g.kind = ColumnKind::Bool;
            g.trueText = QStringLiteral("正常");
            g.falseText = QStringLiteral("停用");
        }
        out.append(g);
    }
    return out;
}

// Looked up again on every call, so every listing and the column setup read the same declaration.
const ReportDef& viewStockDef() {
    return *FindReport(QStringLiteral("ViewStock"));
}

// The search fields of cbbField and the filter keys they set.
const QList<QPair<const char16_t*, const char*>> searchFields = {
    {u"商品编码", "SPCODE"},   {u"商品名称", "SPNAME"},  {u"规格型号", "SPKG"}, {u"计量单位", "SPDW"},
    {u"商品品牌", "SPPINPAI"}, {u"商品颜色", "SPCOLOR"}, {u"条形码", "SPSN"},   {u"拼音简码", "IMCODE"}};

// Turns a row value into Currency for the quantity comparison: a Currency is taken as is, an
// integer goes through fromInt, and anything else, null included, gives a default Currency.
Currency money(const db::Value& v) {
    if (const auto* c = std::get_if<Currency>(&v))
        return *c;
    if (const auto* i = std::get_if<qint64>(&v))
        return Currency::fromInt(*i);
    return {};
}

} // namespace

// ---------------------------------------------------------------- TfrmViewStock

TfrmViewStock::TfrmViewStock(AppContext& ctx, QWidget* parent)
    : TfrmBaseQueryManager(ctx, QStringLiteral("frmViewStock"), QStringLiteral("库存查看"), parent) {
    setRightsModule(QStringLiteral("mmViewStock"));
    setTableName(QStringLiteral("STOCKINFO"));
    // The base window's view button is hidden; this window has no per-row view action.
    btnView->hide();
    setPrintKind(QStringLiteral("btViewStock"));

    // InstantPopup below makes a click open the two reminder choices at once instead of firing a
    // default action.
    btnTip = ttBar->addButton("btnTip", QStringLiteral("库存提醒"), QStyle::SP_MessageBoxWarning);
    auto* tipMenu = new QMenu(btnTip);
    tipMenu->addAction(QStringLiteral("库存汇总提醒"), this, [this] { summaryReminder(); });
    tipMenu->addAction(QStringLiteral("库存明细提醒"), this, [this] { detailReminder(); });
    btnTip->setMenu(tipMenu);
    btnTip->setPopupMode(QToolButton::InstantPopup);

    MoreMenu->addSeparator();
    MoreMenu->addAction(QStringLiteral("自定义设置当前库存成本"), this, [this] { setCostByHand(); });
    MoreMenu->addAction(QStringLiteral("设置当前库存成本为预设进价"), this,
                        [this] { setCostFromGoods(false); });
    MoreMenu->addAction(QStringLiteral("设置当前成本为最后一次采购价"), this,
                        [this] { setCostFromLastPurchase(false); });
    // The batch entries pass true, so keys() collects every row of the current listing rather than
    // only the selected row.
    QMenu* batch = MoreMenu->addMenu(QStringLiteral("批量设置库存成本"));
    batch->addAction(QStringLiteral("设置为预设入库价"), this, [this] { setCostFromGoods(true); });
    batch->addAction(QStringLiteral("设置为最后一次采购价"), this, [this] { setCostFromLastPurchase(true); });
    MoreMenu->addSeparator();
    MoreMenu->addAction(QStringLiteral("重新计算当前库存数量"), this, [this] { recomputeQuantities(); });
    MoreMenu->addAction(QStringLiteral("删除选中的库存记录"), this, [this] { deleteStockRow(); });

    // Tree | (top panel over the grid).
    auto* body = static_cast<QHBoxLayout*>(bodyArea()->layout());
    // The grid leaves the body layout and is re-parented into the right-hand panel further down,
    // with the splitter taking its place in the body.
    body->removeWidget(DBGrid);
    auto* splitter = new QSplitter(Qt::Horizontal, bodyArea());
    splitter->setChildrenCollapsible(false);
    tvSpClass = new ClassTreeView(splitter);
    tvSpClass->setObjectName(QStringLiteral("tvSpClass"));
    tvSpClass->setRedSelection(true);
    tvSpClass->setMinimumWidth(160);
    auto* right = new QWidget(splitter);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);

    auto* top = new QWidget(right);
    top->setObjectName(QStringLiteral("pnlTop"));
    auto* tl = new QHBoxLayout(top);
    tl->setContentsMargins(6, 4, 6, 4);
    tl->addWidget(new QLabel(QStringLiteral("按仓库查"), top));
    cbbStock = new FilterComboBox(top);
    cbbStock->setObjectName(QStringLiteral("cbbStock"));
    cbbStock->setEditable(false);
    cbbStock->setTypable(false);
    cbbStock->setMinimumWidth(110);
    // Called when the list is needed, so the warehouse names come from ZLCKINFO at that moment;
    // the combo is neither editable nor typable, so only a listed name can be chosen.
    cbbStock->items = [this] {
        QStringList names;
        const db::ResultTable t =
            FetchBound(dm(), BoundSql{QStringLiteral("SELECT CKNAME FROM ZLCKINFO"), {}});
        for (const auto& r : t.rows)
            names << db::toText(r.value(0));
        return names;
    };
    tl->addWidget(cbbStock);
    tl->addSpacing(8);
    tl->addWidget(new QLabel(QStringLiteral("查询字段"), top));
    cbbField = new QComboBox(top);
    cbbField->setObjectName(QStringLiteral("cbbField"));
    // Each entry carries its filter key as item data, which paramsFor reads for a search.
    for (const auto& [title, key] : searchFields)
        cbbField->addItem(S(title), QString::fromLatin1(key));
    tl->addWidget(cbbField);
    tl->addWidget(new QLabel(QStringLiteral("查询内容"), top));
    edtKey = new QLineEdit(top);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    edtKey->setMinimumWidth(120);
    tl->addWidget(edtKey);
    // When ticked, paramsFor sets exactSearch for the search text.
    cbxLike = new QCheckBox(QStringLiteral("精确查询"), top);
    cbxLike->setObjectName(QStringLiteral("cbxLike"));
    tl->addWidget(cbxLike);
    btnSearch = new QPushButton(QStringLiteral("查询(&S)"), top);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    tl->addWidget(btnSearch);
    tl->addStretch(1);
    // Caption squares for the row colours; the red one is followed by edtQty, the quantity limit
    // under which an active row turns red.
    const auto legend = [&](const QString& text, const char* color) {
        auto* l = new QLabel(QStringLiteral("■ ") + text, top);
        l->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(color)));
        tl->addWidget(l);
    };
    legend(QStringLiteral("正常"), "black");
    legend(QStringLiteral("停用"), "silver");
    legend(QStringLiteral("数量小于"), "red");
    edtQty = new QLineEdit(top);
    edtQty->setObjectName(QStringLiteral("edtQty"));
    // Only whole numbers from 0 to 999999999 can be typed; empty text fails toLongLong in the row
    // colouring, so no row turns red.
    edtQty->setValidator(new QIntValidator(0, 999999999, edtQty));
    edtQty->setFixedWidth(60);
    tl->addWidget(edtQty);
    rl->addWidget(top);
    DBGrid->setParent(right);
    rl->addWidget(DBGrid, 1);
    splitter->addWidget(tvSpClass);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    // The tree opens at 200 and the right panel at 800; the stretch factor above gives any extra
    // width to the right panel.
    splitter->setSizes({200, 800});
    body->addWidget(splitter);

    // A floating panel outside every layout; summaryReminder fills its counts, places it near the
    // cursor and shows it.
    pnlTip = new QFrame(this);
    pnlTip->setObjectName(QStringLiteral("pnlTip"));
    pnlTip->setFrameShape(QFrame::Box);
    pnlTip->setAutoFillBackground(true);
    pnlTip->setStyleSheet(QStringLiteral("#pnlTip { background: #FFFDE7; }"));
    pnlTip->setFixedSize(365, 205);
    auto* pl = new QGridLayout(pnlTip);
    auto* title = new QLabel(QStringLiteral("当前库存信息提醒"), pnlTip);
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    pl->addWidget(title, 0, 0, 1, 2);
    auto* close = new QPushButton(QStringLiteral("X"), pnlTip);
    close->setFixedWidth(24);
    connect(close, &QPushButton::clicked, pnlTip, &QWidget::hide);
    pl->addWidget(close, 0, 2);
    const auto tipLine = [&](int row, const char16_t* what, const char16_t* advice) {
        pl->addWidget(new QLabel(S(what), pnlTip), row, 0);
        auto* count = new QLabel(pnlTip);
        count->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
        pl->addWidget(count, row, 1);
        pl->addWidget(new QLabel(S(advice), pnlTip), row, 2);
        return count;
    };
    // Each tipLine returns its red count label, which summaryReminder fills.
    lblNegative = tipLine(1, u"库存数量小于0的记录", u"请及时补货入库");
    lblAboveHigh = tipLine(2, u"库存数量超出库存上限的记录", u"请及时出库避免积压");
    lblBelowLow = tipLine(3, u"库存数量低于库存下限的记录", u"请及时补货入库");
    pnlTip->hide();

    DBGrid->setColumns(gridColumns(viewStockDef()));
    // A million stock rows: the first screen shows at once, the footer comes from one SUM.
    DBGrid->setFooterTotalsByStatement();
    // Runs per painted row. An inactive row (SPSTATE null or false) is grey whatever its quantity;
    // an active row is red only when edtQty parses and SPQTY is below it, e.g. limit 10 and
    // quantity 7 gives red; an invalid QColor keeps the grid's default.
    DBGrid->setRowColor([this](const GridQuery& q, int row) -> QColor {
        const db::Value state = q.value(row, QStringLiteral("SPSTATE"));
        const bool active = !db::isNull(state) && db::toBool(state);
        if (!active)
            return QColor(0x80, 0x80, 0x80);
        bool ok = false;
        const qint64 limit = edtQty->text().toLongLong(&ok);
        if (ok && money(q.value(row, QStringLiteral("SPQTY"))) < Currency::fromInt(limit))
            return QColor(Qt::red);
        return QColor();
    });

    connect(cbbStock, &QComboBox::textActivated, this, [this](const QString& t) { chooseWarehouse(t); });
    // The tree also changes its current item while loading; the shown check keeps that from
    // starting a listing before the window is up, LoadList listing once itself.
    connect(tvSpClass, &QTreeWidget::currentItemChanged, this, [this] {
        if (isFormShown())
            chooseClass();
    });
    connect(btnSearch, &QPushButton::clicked, this, [this] { search(); });
    connect(edtKey, &QLineEdit::returnPressed, this, [this] { search(); });
    // The colour is computed at paint time, so a new limit only needs a repaint, not a new query.
    connect(edtQty, &QLineEdit::textChanged, this, [this] { DBGrid->view()->viewport()->update(); });
}

void TfrmViewStock::LoadList() {
    // Loads the goods class tree from ZlSpClass before the first listing.
    tvSpClass->LoadClassTree(dm(), messages(), QStringLiteral("ZlSpClass"));
    // The root is selected by the load: all stock rows.
    list(Action::Refresh);
}

// Every action starts from fresh params: zero-quantity hiding and active-only follow the settings,
// Refresh adds no filters, and the other actions add the stored warehouse. Class adds the selected
// subtree, and Search adds the field filter only for non-blank text, so a search drops the class
// and a class pick drops the search; e.g. warehouse A then a search for x on SPNAME gives CKNAME=A
// and SPNAME=x with no class ids.
ReportParams TfrmViewStock::paramsFor(Action action) const {
    ReportParams p;
    p.hideZero = dm().Set.iShowZero != 0;
    p.activeOnly = dm().Set.SpState == 1;
    const QString ck = m_warehouse;
    switch (action) {
    case Action::Refresh:
        break;
    case Action::Warehouse:
        p.filters.insert(QStringLiteral("CKNAME"), ck);
        break;
    case Action::Class:
        p.classIds = tvSpClass->currentSubtree();
        p.filters.insert(QStringLiteral("CKNAME"), ck);
        break;
    case Action::Search:
        // A field is always chosen, so a search text always has its column.
        if (!edtKey->text().trimmed().isEmpty())
            p.filters.insert(cbbField->currentData().toString(), edtKey->text().trimmed());
        p.exactSearch = cbxLike->isChecked();
        p.filters.insert(QStringLiteral("CKNAME"), ck);
        break;
    }
    return p;
}

// Builds and opens the statement under a progress display; on any failure the grid is closed so it
// shows no rows from an earlier listing, then the error is shown.
void TfrmViewStock::list(Action action) {
    try {
        const ReportStatement st = BuildReport(viewStockDef(), paramsFor(action));
        runWithProgress([&] { DBGrid->open(st.sql.sql, st.sql.params); },
                        QStringLiteral("正在载入库存数据..."));
    } catch (const std::exception& e) {
        DBGrid->close();
        messages().warning(QStringLiteral("异常信息：") + ErrorText(e), captionWarning());
    }
}

void TfrmViewStock::RefreshRecord() {
    list(Action::Refresh);
}

void TfrmViewStock::chooseWarehouse(const QString& name) {
    // The trimmed name is kept and reused by later class picks and searches.
    m_warehouse = name.trimmed();
    list(Action::Warehouse);
}

void TfrmViewStock::chooseClass() {
    list(Action::Class);
}

void TfrmViewStock::search() {
    list(Action::Search);
}

// Counts over the grid's own statement and parameters, so the numbers follow the filters on
// screen; nothing is counted when the grid is closed or empty.
void TfrmViewStock::summaryReminder() {
    if (!DBGrid->isOpen() || DBGrid->isEmpty()) {
        messages().information(QStringLiteral("当前表格中没有库存记录。"), captionInfo());
        return;
    }
    StockLimitCounts n;
    try {
        n = CountStockLimits(dm(), {DBGrid->query()->sql(), DBGrid->query()->params()});
    } catch (const std::exception& e) {
        messages().error(ErrorText(e), captionError());
        return;
    }
    lblNegative->setText(QString::number(n.negative) + QStringLiteral(" 条"));
    lblAboveHigh->setText(QString::number(n.aboveHigh) + QStringLiteral(" 条"));
    lblBelowLow->setText(QString::number(n.belowLow) + QStringLiteral(" 条"));
    // The cursor position is clamped so the panel stays inside the window; with width 1000 and the
    // 365-pixel panel, a cursor at x 900 places it at 635, and a window narrower than the panel
    // gives 0.
    QPoint at = mapFromGlobal(QCursor::pos());
    at.setX(qBound(0, at.x(), qMax(0, width() - pnlTip->width())));
    at.setY(qBound(0, at.y(), qMax(0, height() - pnlTip->height())));
    pnlTip->move(at);
    pnlTip->raise();
    pnlTip->show();
}

// Unlike ShowStockWarning below, the dialog opens here even when it has no rows, since the result
// of openRows is ignored.
void TfrmViewStock::detailReminder() {
    try {
        TfrmShowStockWarning w(m_ctx, this);
        w.openRows();
        w.exec();
    } catch (const std::exception& e) {
        messages().error(ErrorText(e), captionError());
    }
}

// Returns true, after showing the text, when the grid is closed, empty or has no current row;
// callers stop on true.
bool TfrmViewStock::noRows(const QString& text) {
    if (DBGrid->isOpen() && !DBGrid->isEmpty() && DBGrid->currentRow() >= 0)
        return false;
    messages().warning(text, captionWarning());
    return true;
}

// Gives the current row's warehouse and goods code, or with batch every row: fetchAll first loads
// the rest of the listing so fetchedRows covers all rows matching the current filters.
QList<bills::StockKey> TfrmViewStock::keys(bool batch) const {
    if (!batch)
        return {{DBGrid->text(QStringLiteral("CKNAME")), DBGrid->text(QStringLiteral("SPCODE"))}};
    DBGrid->fetchAll();
    QList<bills::StockKey> out;
    const GridQuery& q = *DBGrid->query();
    for (int r = 0; r < q.fetchedRows(); ++r)
        out.append({q.text(r, QStringLiteral("CKNAME")), q.text(r, QStringLiteral("SPCODE"))});
    return out;
}

// The typed price is parsed before confirmation, so invalid text never reaches the question; the
// key is the current row's.
void TfrmViewStock::setCostByHand() {
    if (noRows(QStringLiteral("没有库存数据。")))
        return;
    bool ok = false;
    const QString text =
        messages().textInput(QStringLiteral("请输入成本"), QStringLiteral("请输入成本价"), QString(), &ok);
    if (!ok || text.trimmed().isEmpty())
        return;
    try {
        const Currency price = bills::CostAsShown(dm(), text);
        if (!messages().question(QStringLiteral("确定要设置当前的库存成本吗？"), captionQuestion()))
            return;
        const bills::StockKey key = keys(false).first();
        bills::SetStockCost(dm(), key, price);
        messages().information(QStringLiteral("商品编码： ") + key.sp +
                                   QStringLiteral(" 的平均成本价修改成功，点刷新按钮获取最新数据。"),
                               captionInfo());
    } catch (const UserError& e) {
        // The invalid-number error is shown as it stands, while other user errors get the failure
        // prefix.
        if (e.text() == QStringLiteral("请输入合法数字。"))
            e.showIn(messages());
        else
            messages().warning(QStringLiteral("修改成本失败。") + e.text(), captionWarning());
    } catch (const std::exception& e) {
        messages().warning(QStringLiteral("修改成本失败。") + ErrorText(e), captionWarning());
    }
}

// Sets cost from the goods record's preset price for the current row or, in batch, for every
// listed row.
void TfrmViewStock::setCostFromGoods(bool batch) {
    if (noRows(QStringLiteral("没有库存数据。")))
        return;
    if (!messages().question(batch ? QStringLiteral("是否批量设置库存成本价为商品资料中的预设进价？")
                                   : QStringLiteral("是否设置当前选中的库存成本价为商品资料中的预设入库价？"),
                             captionQuestion()))
        return;
    try {
        QList<bills::StockKey> rows;
        // Collecting the keys runs under the progress display too, since a batch fetchAll can load
        // many rows; the keys are kept to name the goods code in the single-row message.
        runWithProgress([&] {
            rows = keys(batch);
            bills::SetStockCostFromGoods(dm(), rows);
        });
        messages().information(batch ? QStringLiteral("成本价修改成功，点刷新按钮获取最新数据。")
                                     : QStringLiteral("商品编码： ") + rows.first().sp +
                                           QStringLiteral(" 的商品成本价修改成功，点刷新按钮获取最新数据。"),
                               captionInfo());
    } catch (const std::exception& e) {
        messages().warning(QStringLiteral("修改成本失败。") + ErrorText(e), captionWarning());
    }
}

void TfrmViewStock::setCostFromLastPurchase(bool batch) {
    if (noRows(QStringLiteral("没有库存数据。")))
        return;
    if (!messages().question(batch ? QStringLiteral("确定要批量修改成本价为最后一次采购价吗？")
                                   : QStringLiteral("确定要设置当前库存成本为最后一次采购价吗？"),
                             captionQuestion()))
        return;
    try {
        int changed = 0;
        // The returned count is only checked for a single row, where 0 means no purchase record; a
        // batch always reports success.
        runWithProgress([&] { changed = bills::SetStockCostFromLastPurchase(dm(), keys(batch)); });
        if (batch)
            messages().information(QStringLiteral("批量修改成本价成功。点击刷新按钮获取最新数据"),
                                   captionInfo());
        else if (changed == 0)
            messages().information(QStringLiteral("没有采购进货记录"), captionInfo());
        else
            messages().information(
                QStringLiteral("当前库存成本价已更新为最后一次采购价。点刷新按钮获取最新数据。"),
                captionInfo());
    } catch (const std::exception& e) {
        messages().error(ErrorText(e), captionError());
    }
}

// Runs with no row check or confirmation, recomputing stock quantities through the data module.
void TfrmViewStock::recomputeQuantities() {
    try {
        runWithProgress([&] { bills::RecomputeStockQty(dm()); }, QStringLiteral("正在计算库存，请稍后..."));
        messages().information(QStringLiteral("计算完成，请点击本窗口的刷新按钮查看最新库存状态。"),
                               captionInfo());
    } catch (const std::exception& e) {
        messages().error(ErrorText(e), captionError());
    }
}

void TfrmViewStock::deleteStockRow() {
    if (noRows(QStringLiteral("当前没有库存记录可操作。")))
        return;
    // The key is read from the current row before the confirmation question, so it is the row
    // selected when the action was picked.
    const bills::StockKey key = keys(false).first();
    try {
        if (!messages().question(QStringLiteral("确定要删除此库存记录？删除后不能恢复。"), captionQuestion()))
            return;
        bills::DeleteStockRow(dm(), key);
        messages().information(QStringLiteral("此库存记录已删除，请点击刷新按钮查看最新库存状况。"),
                               captionInfo());
    } catch (const UserError& e) {
        e.showIn(messages());
    } catch (const std::exception& e) {
        messages().error(ErrorText(e), captionError());
    }
}

// ---------------------------------------------------------------- TfrmShowStockWarning

TfrmShowStockWarning::TfrmShowStockWarning(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("frmShowStockWarning"));
    setWindowTitle(QStringLiteral("库存警报簿"));
    // A fixed-size dialog with only a close button; its size is set below.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto* l = new QVBoxLayout(this);
    DBGrid = new DataGrid(ctx.dm, this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    // Same column mapping as the main window, from the ShowStockWarning declaration.
    DBGrid->setColumns(gridColumns(*FindReport(QStringLiteral("ShowStockWarning"))));
    l->addWidget(DBGrid, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(
        new QLabel(QStringLiteral("提示：在【系统管理】-【系统参数设置】中可以取消该窗口的显示 "), this));
    bottom->addStretch(1);
    BitBtn1 = new QPushButton(QStringLiteral("导出EXCEL(&E)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    bottom->addWidget(BitBtn1);
    l->addLayout(bottom);
    // Wide enough for every column at its opening width, so that the quantity and the limits
    // show without scrolling; narrower on a small screen.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // Available width less 40 pixels, or 1160 with no screen, clamped to 820–1160: a 1366-pixel
    // screen gives 1326 and so 1160, a 800-pixel screen gives 760 and so 820.
    const int room = screen ? screen->availableGeometry().width() - 40 : 1160;
    setFixedSize(std::clamp(room, 820, 1160), 460);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        // The export reads the grid's rows through this source, and the save dialog runs only when
        // ToExcel asks for a file name.
        std::unique_ptr<ExportSource> source = DBGrid->exportSource();
        ToExcel(
            source.get(), QStringLiteral("StockWarning"), m_ctx.messages,
            [this] {
                return QFileDialog::getSaveFileName(this, QStringLiteral("导出EXCEL"),
                                                    QStringLiteral("StockWarning.xlsx"),
                                                    QStringLiteral("Excel (*.xlsx)"));
            },
            {}, m_ctx.progress);
    });
}

TfrmShowStockWarning::~TfrmShowStockWarning() {
    // Saved under the object name, the same key openRows restores from.
    DBGrid->saveLayout(objectName());
}

bool TfrmShowStockWarning::openRows() {
    // Empty params: the report lists every stock warning row without filters.
    const ReportStatement st = BuildReport(*FindReport(QStringLiteral("ShowStockWarning")), ReportParams{});
    DBGrid->open(st.sql.sql, st.sql.params);
    // The grid restores a layout only while open: before, the saved widths were never read.
    DBGrid->restoreLayout(objectName());
    // True when the report has at least one row.
    return !DBGrid->isEmpty();
}

// Opens the dialog only when there is something to warn about; with no rows nothing is shown.
void ShowStockWarning(AppContext& ctx, QWidget* parent) {
    TfrmShowStockWarning w(ctx, parent);
    if (w.openRows())
        w.exec();
}

} // namespace vx::reports
