/*
 * Builds the goods master-data page on the shared left-tree manager. The constructor sets the
 * columns, grey rows for disabled goods, the table, rights module and category table. It then adds
 * the search-bar controls and the batch submenu. Every list load goes through reload, which runs
 * GoodsListQuery on m_filter and can move to a given code. RefreshRecord and the 不显示已停用商品 switch
 * rewrite m_filter before reloading. Batch actions and deletion hand a GoodsSelection to
 * GoodsFlow. The 导入 button reuses the print slot.
 */
#include "masterdata/ui/Unit_ZlSp.h"

#include "data/Categories.h"
#include "data/UnitDm.h"
#include "masterdata/ui/Unit_CkInfo.h"
#include "masterdata/ui/Unit_Custom.h"
#include "masterdata/ui/Unit_EditSp.h"
#include "masterdata/ui/Unit_Emp.h"
#include "masterdata/ui/Unit_ImportSp.h"
#include "masterdata/ui/Unit_SelectEmp.h"
#include "ui/AppContext.h"
#include "ui/Unit_ClassSelect.h"
#include "ui/WindowRegistry.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace vx::masterdata {

TfrmZlSp::TfrmZlSp(AppContext& ctx, QWidget* parent)
    : TfrmBaseBaseInfoLeftManager(ctx, QStringLiteral("frmZlSp"), QStringLiteral("商品资料管理"), parent) {
    GridColumn state = MakeColumn(QStringLiteral("SPSTATE"), QStringLiteral("状态"), ColumnKind::Bool);
    state.trueText = QStringLiteral("启用");
    state.falseText = QStringLiteral("停用");
    DBGrid->setColumns({
        MakeColumn(QStringLiteral("SPCODE"), QStringLiteral("商品编码")),
        MakeColumn(QStringLiteral("SPNAME"), QStringLiteral("商品名称")),
        MakeColumn(QStringLiteral("SPPINPAI"), QStringLiteral("品牌名称")),
        MakeColumn(QStringLiteral("SPCOLOR"), QStringLiteral("商品颜色")),
        MakeColumn(QStringLiteral("SPKG"), QStringLiteral("规格型号")),
        MakeColumn(QStringLiteral("SPSN"), QStringLiteral("条形码")),
        MakeColumn(QStringLiteral("SPDW"), QStringLiteral("计量单位")),
        MakeColumn(QStringLiteral("SPNOTE"), QStringLiteral("备注说明")),
        MakeColumn(QStringLiteral("INPUTDATE"), QStringLiteral("录入时间")),
        MakeColumn(QStringLiteral("LASTDATE"), QStringLiteral("最后修改时间")),
        MakeColumn(QStringLiteral("OPERMAN"), QStringLiteral("操作员")),
        state,
        MakeColumn(QStringLiteral("IMCODE"), QStringLiteral("拼音简码")),
        MakeColumn(QStringLiteral("SPLOW"), QStringLiteral("库存下限"), ColumnKind::Count),
        MakeColumn(QStringLiteral("SPHI"), QStringLiteral("库存上限"), ColumnKind::Count),
        MakeColumn(QStringLiteral("SPINPRICE"), QStringLiteral("预设入库价"), ColumnKind::Price),
        MakeColumn(QStringLiteral("SPOUTPRICE"), QStringLiteral("预设出库价"), ColumnKind::Price),
    });
    // The row colour reads SPSTATE for each row: true draws black, anything else grey (128, 128,
    // 128).
    DBGrid->setRowColor([](const GridQuery& q, int row) {
        return db::toBool(q.value(row, QStringLiteral("SPSTATE"))) ? QColor(Qt::black)
                                                                   : QColor(128, 128, 128);
    });
    setTableName(QStringLiteral("ZLSPINFO"));
    setRightsModule(QStringLiteral("mmSpInfo"));
    setClassTable(ZlSpClassTable());
    setClassRefreshAction(QStringLiteral("N20"), QStringLiteral("刷新商品类别"));

    // The base's print button becomes 导入, and PrintRecord opens the import dialog.
    btnPrint->setText(QStringLiteral("导入"));
    btnPrint->setVisible(true);
    btnPrint->setEnabled(true);

    // Extra controls of the search bar.
    btnPrintBarCode = new QPushButton(QStringLiteral("打印标签条码"), pnlSearch);
    btnPrintBarCode->setObjectName(QStringLiteral("btnPrintBarCode"));
    // The label window comes with the printing windows; until it is registered the button is greyed.
    {
        const WindowRegistry::Entry* labels =
            m_ctx.windows ? m_ctx.windows->find(QStringLiteral("frmPrintBarCode")) : nullptr;
        // Printing needs both a registry entry and its dialog callback. Without either, the button
        // is greyed and its tooltip shows NotAvailableText.
        const bool canPrint = labels && labels->dialog;
        btnPrintBarCode->setEnabled(canPrint);
        btnPrintBarCode->setToolTip(canPrint ? QString() : NotAvailableText());
    }
    CheckBox1 = new QCheckBox(QStringLiteral("批量选择"), pnlSearch);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    btnState = new QCheckBox(QStringLiteral("不显示已停用商品"), pnlSearch);
    btnState->setObjectName(QStringLiteral("btnState"));
    RadioButton1 = new QRadioButton(QStringLiteral("全选"), pnlSearch);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("全清"), pnlSearch);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    // The 全选/全清 radios stay hidden until setMultiSelect turns multi-select on.
    RadioButton1->hide();
    RadioButton2->hide();
    QHBoxLayout* bar = searchBarLayout();
    const int stretchAt = bar->count() - 1; // in front of the closing stretch
    // stretchAt is fixed, so each insert pushes the earlier ones to the right. The final order is
    // btnPrintBarCode, CheckBox1, btnState, RadioButton1, RadioButton2, then the stretch.
    bar->insertWidget(stretchAt, RadioButton2);
    bar->insertWidget(stretchAt, RadioButton1);
    bar->insertWidget(stretchAt, btnState);
    bar->insertWidget(stretchAt, CheckBox1);
    bar->insertWidget(stretchAt, btnPrintBarCode);

    // The switch starts from the stored setting: only SpState equal to 1 hides disabled goods.
    m_filter.hideDisabled = dm().Set.SpState == 1;
    // setChecked runs before the toggled connection below, so at construction it neither stores
    // the setting nor reloads.
    btnState->setChecked(m_filter.hideDisabled);

    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) { setMultiSelect(on); });
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { DBGrid->selectAllRows(); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { DBGrid->clearMarks(); });
    connect(btnState, &QCheckBox::toggled, this, [this](bool on) {
        try {
            // The setting is stored first. If storing fails, the error is shown but the list still
            // reloads with the new filter.
            GoodsService(dm()).setHideDisabled(on);
        } catch (const std::exception& e) {
            messages().error(ErrorText(e), captionError());
        }
        // Toggling resets the whole filter, dropping any category or search key, and keeps only
        // the new hideDisabled.
        m_filter = GoodsListFilter{};
        m_filter.hideDisabled = on;
        reload();
    });
    connect(btnPrintBarCode, &QPushButton::clicked, this, [this] {
        // The label window belongs to the printing windows; it is reached through the registry.
        if (m_ctx.windows)
            if (const WindowRegistry::Entry* e = m_ctx.windows->find(QStringLiteral("frmPrintBarCode"));
                e && e->dialog)
                e->dialog(m_ctx, this);
    });

    N9 = MoreMenu->addAction(QStringLiteral("生成拼音简码"));
    N9->setObjectName(QStringLiteral("N9"));
    N10 = MoreMenu->addMenu(QStringLiteral("批量操作"));
    N10->setObjectName(QStringLiteral("N10"));
    // Adds one named action to the 批量操作 submenu and returns it so it can be connected below.
    const auto batch = [this](const char* name, const QString& text) {
        QAction* a = N10->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    N11 = batch("N11", QStringLiteral("批量停用当前表格中的商品"));
    N15 = batch("N15", QStringLiteral("批量启用当前表格中的商品"));
    N16 = batch("N16", QStringLiteral("批量设置当前表格商品的上限"));
    N17 = batch("N17", QStringLiteral("批量设置当前表格商品的下限"));
    N18 = batch("N18", QStringLiteral("批量设置当前表格商品的分类"));
    // After a batch the rows shown are as loaded; the user refreshes to see the change.
    const auto rewind = [this] {
        // On an empty grid the move is skipped, because row 0 does not exist.
        if (!DBGrid->isEmpty())
            DBGrid->setCurrentRow(0);
    };
    connect(N9, &QAction::triggered, this, [this, rewind] {
        // MakeIMCodes receives the current filter, not a GoodsSelection, so marked rows play no
        // part.
        flow().MakeIMCodes(m_filter);
        rewind();
    });
    connect(N11, &QAction::triggered, this, [this, rewind] {
        // selection() is built when the action fires, so it reflects the marks and the
        // multi-select state at that moment.
        flow().SetState(selection(), false);
        rewind();
    });
    connect(N15, &QAction::triggered, this, [this, rewind] {
        flow().SetState(selection(), true);
        rewind();
    });
    connect(N16, &QAction::triggered, this, [this, rewind] {
        flow().SetLimit(selection(), GoodsLimit::Upper);
        rewind();
    });
    connect(N17, &QAction::triggered, this, [this, rewind] {
        flow().SetLimit(selection(), GoodsLimit::Lower);
        rewind();
    });
    connect(N18, &QAction::triggered, this, [this, rewind] {
        // The callback lets GoodsFlow ask for the category only when it needs one. ClassIdOfText
        // turns the class text that PickClass returns into an id.
        flow().SetCategory(selection(), [this]() -> std::optional<qint64> {
            return ClassIdOfText(PickClass(m_ctx, ZlSpClassTable(), this));
        });
        rewind();
    });
}

GoodsFlow TfrmZlSp::flow() const {
    return GoodsFlow(m_ctx.dm, m_ctx.messages);
}

GoodsSelection TfrmZlSp::selection() const {
    GoodsSelection sel;
    sel.filter = m_filter;
    // Marked codes are collected only in multi-select mode. Otherwise sel.marked stays empty and
    // GoodsFlow gets only the filter.
    sel.multiSelect = CheckBox1->isChecked();
    if (sel.multiSelect)
        for (int row : DBGrid->selectedRows())
            sel.marked.append(DBGrid->query()->text(row, QStringLiteral("SPCODE")).trimmed());
    return sel;
}

void TfrmZlSp::setMultiSelect(bool on) {
    RadioButton1->setVisible(on);
    RadioButton2->setVisible(on);
    // Qt refuses to uncheck the checked button of an auto-exclusive group, so RadioButton1's
    // auto-exclusivity is lifted while both are reset and restored afterwards.
    RadioButton1->setAutoExclusive(false);
    RadioButton1->setChecked(false);
    RadioButton2->setChecked(false);
    RadioButton1->setAutoExclusive(true);
    // MarkRows is what lets selection() collect several rows. Turning the mode off returns the
    // grid to SingleRow.
    DBGrid->setSelection(on ? DataGrid::Selection::MarkRows : DataGrid::Selection::SingleRow);
    if (on)
        messages().information(
            QStringLiteral("多项选择后可以点击工具条的【更多】按钮执行批量操作菜单或批量删除"),
            captionInfo());
}

void TfrmZlSp::reload(const QString& locateCode) {
    const BoundSql q = GoodsListQuery(m_filter);
    // When OpenList returns false, the locate step is skipped.
    if (!OpenList(q.sql, q.params))
        return;
    if (!locateCode.isEmpty()) {
        const int row = DBGrid->query()->locate(QStringLiteral("SPCODE"), locateCode);
        // A code that is not in the reloaded list (row < 0) leaves the current row wherever
        // OpenList put it.
        if (row >= 0)
            DBGrid->setCurrentRow(row);
    }
}

void TfrmZlSp::RefreshRecord(const ListFilter& AFilter) {
    // The list counts as plain only with no category and a blank key. Only then is the current
    // code kept as the row to return to, so refreshing the full list stays on the same goods.
    const bool plain = AFilter.classIds.isEmpty() && AFilter.key.trimmed().isEmpty();
    // Resetting m_filter clears hideDisabled, so the switch's state is saved here and restored
    // after the static_cast, which assigns only the ListFilter part.
    const bool hide = m_filter.hideDisabled;
    m_filter = GoodsListFilter{};
    static_cast<ListFilter&>(m_filter) = AFilter;
    m_filter.hideDisabled = hide;
    reload(plain ? DBGrid->text(QStringLiteral("SPCODE")).trimmed() : QString());
}

void TfrmZlSp::FillComboBoxField() {
    for (const SearchField& f : GoodsSearchFields())
        addSearchField(f.enName, f.chName);
}

void TfrmZlSp::AddRecord() {
    QString saved;
    // saved is filled by reference inside the dialog run. reload then locates the new code, or
    // skips locating when nothing was saved and the code is empty.
    RunInputDialog([&] {
        TfrmEditSp dlg(m_ctx, this);
        dlg.ApplyListCaptions(DBGrid);
        dlg.AddRecord();
        saved = dlg.lastSavedCode();
    });
    reload(saved);
}

void TfrmZlSp::EditRecord() {
    const QString code = DBGrid->text(QStringLiteral("SPCODE")).trimmed();
    if (code.isEmpty()) {
        messages().warning(QStringLiteral("当前没有商品记录。"), captionWarning());
        return;
    }
    // This starts from the old code so that reload still has a row to find. After the dialog, the
    // code in edtCode is used, which may have been changed.
    QString shownCode = code;
    RunInputDialog([&] {
        TfrmEditSp dlg(m_ctx, this);
        dlg.ApplyListCaptions(DBGrid);
        dlg.EditRecord(code);
        shownCode = dlg.edtCode->text().trimmed();
    });
    reload(shownCode);
}

void TfrmZlSp::DelRecord() {
    // GoodsFlow gets both the selection and the current row's code, and the list reloads only when
    // DelRecord returns true.
    if (flow().DelRecord(selection(), DBGrid->text(QStringLiteral("SPCODE")).trimmed()))
        reload();
}

void TfrmZlSp::PrintRecord() {
    RunInputDialog([&] {
        TfrmExcelToSp dlg(m_ctx, this);
        dlg.exec();
    });
    // After an import the list refreshes with an empty filter, which counts as plain: hideDisabled
    // is kept and the current code is located again.
    RefreshRecord(ListFilter{});
}

} // namespace vx::masterdata
