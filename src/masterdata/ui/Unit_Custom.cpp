/*
 * Shows the customer and supplier list on top of TfrmFilteredListManager, using ZLCUSTOM keyed by
 * CUSCODE with the trading-unit search fields and list query. The constructor sets the columns,
 * greys out disabled rows, attaches the category tree, turns the print button into an import
 * button and adds a menu action for pinyin codes. Add, edit and import run their dialogs inside
 * RunInputDialog. The list is then reloaded, moving to the code the dialog reports.
 */
#include "masterdata/ui/Unit_Custom.h"

#include "data/Categories.h"
#include "masterdata/ui/Unit_EditCustom.h"
#include "masterdata/ui/Unit_ImportCustom.h"
#include "ui/AppContext.h"

#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace vx::masterdata {

TfrmZlCustom::TfrmZlCustom(AppContext& ctx, QWidget* parent)
    : TfrmFilteredListManager(ctx, QStringLiteral("frmZlCustom"), QStringLiteral("客户供应商资料管理"),
                              {QStringLiteral("ZLCUSTOM"), QStringLiteral("CUSCODE"), TradingUnitSearchFields,
                               TradingUnitListQuery},
                              parent) {
    // CUSSTATE is shown as 启用 or 停用 text rather than the raw boolean.
    GridColumn state = MakeColumn(QStringLiteral("CUSSTATE"), QStringLiteral("状态"), ColumnKind::Bool);
    state.trueText = QStringLiteral("启用");
    state.falseText = QStringLiteral("停用");
    DBGrid->setColumns({
        MakeColumn(QStringLiteral("CUSCODE"), QStringLiteral("编码")),
        MakeColumn(QStringLiteral("CUSNAME"), QStringLiteral("名称")),
        MakeColumn(QStringLiteral("CUSADDR"), QStringLiteral("联系地址")),
        MakeColumn(QStringLiteral("CUSPHONE"), QStringLiteral("联系电话")),
        MakeColumn(QStringLiteral("CUSEMAIL"), QStringLiteral("电子邮箱")),
        MakeColumn(QStringLiteral("CUSURL"), QStringLiteral("公司网址")),
        MakeColumn(QStringLiteral("CUSFAX"), QStringLiteral("传真号码")),
        MakeColumn(QStringLiteral("CUSNOTE"), QStringLiteral("备注说明")),
        MakeColumn(QStringLiteral("CUSBANK"), QStringLiteral("开户行名称")),
        MakeColumn(QStringLiteral("CUSACCNO"), QStringLiteral("开户账号")),
        MakeColumn(QStringLiteral("CUSTAXNO"), QStringLiteral("税号")),
        state,
        MakeColumn(QStringLiteral("INPUTDATE"), QStringLiteral("录入时间")),
        MakeColumn(QStringLiteral("LASTDATE"), QStringLiteral("最后修改时间")),
        MakeColumn(QStringLiteral("OPERMAN"), QStringLiteral("操作员")),
        MakeColumn(QStringLiteral("CUSMAN"), QStringLiteral("联系人")),
        MakeColumn(QStringLiteral("IMCODE"), QStringLiteral("拼音简码")),
    });
    // Rows whose CUSSTATE reads true are drawn black, and all others are drawn grey (128, 128,
    // 128), so disabled units stand out.
    DBGrid->setRowColor([](const GridQuery& q, int row) {
        return db::toBool(q.value(row, QStringLiteral("CUSSTATE"))) ? QColor(Qt::black)
                                                                    : QColor(128, 128, 128);
    });
    setTableName(QStringLiteral("ZLCUSTOM"));
    setRightsModule(QStringLiteral("mmCustom"));
    setClassTable(ZlCustomClassTable());
    tvClass->setToolTip(QStringLiteral("右键可进行类别的操作：新增、修改等"));

    // The print button is used for import: PrintRecord opens the Excel import dialog instead of
    // printing.
    btnPrint->setText(QStringLiteral("导入"));
    btnPrint->setVisible(true);
    btnPrint->setEnabled(true);

    N9 = MoreMenu->addAction(QStringLiteral("生成拼音简码"));
    N9->setObjectName(QStringLiteral("N9"));
    // Generates pinyin codes for the units under the current filter m_filter. It then selects the
    // first row, but only if the grid has any rows.
    connect(N9, &QAction::triggered, this, [this] {
        flow().MakeIMCodes(m_filter);
        if (!DBGrid->isEmpty())
            DBGrid->setCurrentRow(0);
    });
}

void TfrmZlCustom::AddRecord() {
    // Empty unless the dialog saved a new unit, in which case it holds the code the flow reported.
    QString saved;
    RunInputDialog([&] {
        TfrmEditCustom dlg(m_ctx, this);
        dlg.ApplyListCaptions(DBGrid);
        dlg.AddRecord();
        saved = dlg.lastSavedCode();
    });
    reload(saved);
}

void TfrmZlCustom::EditRecord() {
    // CanEdit is asked before any dialog opens, and a refusal returns without reloading.
    const QString code = currentKey();
    if (!flow().CanEdit(code))
        return;
    // Starts as the old code. If 修改编码 renamed the unit, edtCode holds the new code, so the reload
    // locates the renamed row.
    QString shownCode = code;
    RunInputDialog([&] {
        TfrmEditCustom dlg(m_ctx, this);
        dlg.ApplyListCaptions(DBGrid);
        dlg.EditRecord(code);
        shownCode = dlg.edtCode->text().trimmed();
    });
    reload(shownCode);
}

void TfrmZlCustom::DelRecord() {
    if (flow().DelRecord(currentKey()))
        reload();
}

void TfrmZlCustom::PrintRecord() {
    RunInputDialog([&] {
        TfrmExcelToCustom dlg(m_ctx, this);
        dlg.exec();
    });
    // An empty ListFilter has no classes and a blank key, so it counts as a plain refresh. Any
    // search or category filter is cleared and the current code stays selected.
    RefreshRecord(ListFilter{});
}

} // namespace vx::masterdata
