/*
 * Extends the shared picker for goods. The grid is put in mark-rows mode so several goods can be
 * chosen, and 全选/全清 buttons and a stock label are inserted into the base's button row. A bill
 * window sets FCKName and bIsSnScan before PrepareSpInfo or ShowSpInfo, because PrepareSpInfo
 * reads both to decide the first load and whether the stock label shows. While the dialog is open,
 * every change of the current row refreshes the stock label through showStockOf. beforeChoose and
 * enterPressed make sure at least the current row is marked, and callers read the result through
 * chosenRows and chosenCodes.
 */
#include "masterdata/ui/Unit_SelectSp.h"

#include "data/Categories.h"
#include "data/UnitDm.h"
#include "masterdata/GoodsSearch.h"
#include "masterdata/ui/Unit_EditSp.h"
#include "ui/AppContext.h"
#include "ui/DataGrid.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vx::masterdata {

TfrmSelectSp::TfrmSelectSp(AppContext& ctx, QWidget* parent)
    : TfrmSelectBase(ctx, QStringLiteral("frmSelectSp"), QStringLiteral("商品选择"), ZlSpClassTable(),
                     QStringLiteral("edtSpKey"), parent) {
    GridColumn state = MakeColumn(QStringLiteral("SPSTATE"), QStringLiteral("使用状态"), ColumnKind::Bool);
    state.trueText = QStringLiteral("启用");
    state.falseText = QStringLiteral("停用");
    gdGrid->setColumns({
        MakeColumn(QStringLiteral("SPCODE"), QStringLiteral("商品编码")),
        MakeColumn(QStringLiteral("SPNAME"), QStringLiteral("商品名称")),
        MakeColumn(QStringLiteral("SPPINPAI"), QStringLiteral("品牌名称")),
        MakeColumn(QStringLiteral("SPCOLOR"), QStringLiteral("颜色")),
        MakeColumn(QStringLiteral("SPKG"), QStringLiteral("规格型号")),
        MakeColumn(QStringLiteral("SPSN"), QStringLiteral("条形码")),
        MakeColumn(QStringLiteral("SPDW"), QStringLiteral("计量单位")),
        MakeColumn(QStringLiteral("SPOUTPRICE"), QStringLiteral("预设出库价"), ColumnKind::Price),
        MakeColumn(QStringLiteral("SPINPRICE"), QStringLiteral("预设入库价"), ColumnKind::Price),
        MakeColumn(QStringLiteral("SPNOTE"), QStringLiteral("备注说明")),
        MakeColumn(QStringLiteral("INPUTDATE"), QStringLiteral("录入时间")),
        MakeColumn(QStringLiteral("LASTDATE"), QStringLiteral("最后修改时间")),
        state,
        MakeColumn(QStringLiteral("IMCODE"), QStringLiteral("拼音简码")),
    });
    gdGrid->setEmptyText(QStringLiteral("无商品数据"));
    // MarkRows lets selectedRows return several rows. chosenRows, beforeChoose and the 全选/全清
    // buttons depend on this mode.
    gdGrid->setSelection(DataGrid::Selection::MarkRows);

    // ToolButton1 is the base's 选择 button under a second name, not a new button; its objectName is
    // changed to match.
    ToolButton1 = btnSelect;
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    btnSelectAll = new QPushButton(QStringLiteral("全选"), this);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    btnClean = new QPushButton(QStringLiteral("全清"), this);
    btnClean->setObjectName(QStringLiteral("btnClean"));
    lbQtyCaption = new QLabel(QStringLiteral("当前仓库该商品库存数量："), this);
    lbQty = new QLabel(QStringLiteral("0"), this);
    lbQty->setObjectName(QStringLiteral("lbQty"));
    lbQty->setStyleSheet(QStringLiteral("QLabel { color: #C00000; font-weight: bold; }"));
    QHBoxLayout* buttons = buttonLayout();
    // Inserting at index 0 twice puts the caption first and the quantity after it, both in front
    // of the base buttons.
    buttons->insertWidget(0, lbQty);
    buttons->insertWidget(0, lbQtyCaption);
    // btnClean goes in front of btnAddUnit, then btnSelectAll in front of btnClean, giving 全选, 全清,
    // btnAddUnit in that order.
    buttons->insertWidget(buttons->indexOf(btnAddUnit), btnClean);
    buttons->insertWidget(buttons->indexOf(btnClean), btnSelectAll);
    for (QPushButton* b : {btnSelectAll, btnClean}) {
        // With autoDefault off, a focused 全选 or 全清 does not become the default button that Enter
        // presses.
        b->setAutoDefault(false);
        b->setMinimumWidth(64);
    }
    // Both labels stay hidden until PrepareSpInfo finds a non-blank FCKName.
    lbQtyCaption->hide();
    lbQty->hide();

    // This guard is shared by both mark buttons. With the grid closed or empty, it shows the
    // nothingText warning and the action is skipped.
    const auto needRows = [this] {
        if (gdGrid->isOpen() && !gdGrid->isEmpty())
            return true;
        messages().warning(nothingText(), captionWarning());
        return false;
    };
    connect(btnSelectAll, &QPushButton::clicked, this, [this, needRows] {
        if (needRows())
            gdGrid->selectAllRows();
    });
    connect(btnClean, &QPushButton::clicked, this, [this, needRows] {
        if (needRows())
            gdGrid->clearMarks();
    });
    // Each change of the current row refreshes the stock label for that row.
    connect(gdGrid, &DataGrid::currentRowChanged, this, [this](int row) { showStockOf(row); });

    // Adding goods needs the right to manage trading units, as the menu decides it.
    const QMap<QString, bool> menu = ctx.dm.MenuPop({QStringLiteral("mmCustom")});
    // The lookup defaults to true, so a menu map without mmCustom leaves the button enabled.
    btnAddUnit->setEnabled(menu.value(QStringLiteral("mmCustom"), true));
}

void TfrmSelectSp::PrepareSpInfo(const QString& billType) {
    m_billType = billType;
    // This must be set before Prepare, which reads m_skipInitialLoad, because after a scan the
    // opener has already loaded the list.
    m_skipInitialLoad = bIsSnScan;
    Prepare();
    // Of the two price columns, only the one whose name equals the bill type's price column,
    // compared case-insensitively, stays visible. If price matches neither, both are hidden. A
    // column that is not in the grid (col < 0) is skipped.
    const QString price = GoodsPickPriceColumn(billType);
    for (const QString& field : {QStringLiteral("SPINPRICE"), QStringLiteral("SPOUTPRICE")}) {
        const int col = gdGrid->column(field);
        if (col >= 0)
            gdGrid->setColumnVisible(col, field.compare(price, Qt::CaseInsensitive) == 0);
    }
    // A blank or whitespace-only warehouse name hides the stock label.
    const bool stock = !FCKName.trimmed().isEmpty();
    lbQtyCaption->setVisible(stock);
    lbQty->setVisible(stock);
}

void TfrmSelectSp::ShowSpInfo(const QString& billType) {
    PrepareSpInfo(billType);
    exec();
}

void TfrmSelectSp::showStockOf(int row) {
    if (!lbQty->isVisible() && FCKName.trimmed().isEmpty())
        return;
    // row is a query row. Rows that the scrolling grid has not fetched yet are out of range and
    // are skipped.
    if (row < 0 || !gdGrid->isOpen() || row >= gdGrid->query()->fetchedRows())
        return;
    try {
        lbQty->setText(
            GoodsStockQtyText(dm(), FCKName, gdGrid->query()->text(row, QStringLiteral("SPCODE"))));
    } catch (const std::exception& e) {
        // If the stock lookup fails, the label falls back to 0 and the error is shown as
        // information.
        lbQty->setText(QStringLiteral("0"));
        messages().information(QStringLiteral("错误信息：") + ErrorText(e), captionInfo());
    }
}

QList<int> TfrmSelectSp::chosenRows() const {
    return gdGrid->selectedRows();
}

QStringList TfrmSelectSp::chosenCodes() const {
    QStringList codes;
    // The codes follow the order of chosenRows and are trimmed.
    for (int row : chosenRows())
        codes.append(gdGrid->query()->text(row, QStringLiteral("SPCODE")).trimmed());
    return codes;
}

void TfrmSelectSp::markCurrentRow() {
    // currentRow is a query row, but the view works on the proxy, so the row is mapped first. A
    // row the proxy does not show (p < 0) is not marked.
    const int p = gdGrid->proxy()->proxyRow(gdGrid->currentRow());
    if (p >= 0)
        gdGrid->view()->selectionModel()->select(gdGrid->proxy()->index(p, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TfrmSelectSp::beforeChoose() {
    // The current row counts as the choice only when nothing is marked, so existing marks are kept
    // as they are.
    if (gdGrid->selectedRows().isEmpty())
        markCurrentRow();
}

bool TfrmSelectSp::enterPressed(QWidget* control) {
    // Enter on a non-empty grid marks the current row before the base handles Enter, so a plain
    // Enter on a row takes that row.
    if (gdGrid->owns(control) && gdGrid->isOpen() && !gdGrid->isEmpty())
        markCurrentRow();
    return TfrmSelectBase::enterPressed(control);
}

BoundSql TfrmSelectSp::pickQuery(const PickFilter& filter) const {
    // The placeholder text arriving as the search key is treated as no key, so only the category
    // filter is kept.
    if (filter.key == GoodsPickPlaceholder())
        return GoodsPickQuery(PickFilter{filter.classIds, {}});
    return GoodsPickQuery(filter);
}

QString TfrmSelectSp::placeholder() const {
    return GoodsPickPlaceholder();
}
QString TfrmSelectSp::nothingText() const {
    return QStringLiteral("没有商品信息。");
}
QString TfrmSelectSp::loadErrorPrefix() const {
    return QStringLiteral("错误信息：");
}

void TfrmSelectSp::openAddDialog() {
    TfrmEditSp dlg(m_ctx, this);
    dlg.AddRecord();
}

} // namespace vx::masterdata
