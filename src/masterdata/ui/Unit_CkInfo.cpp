/*
 * Shows the warehouse list, with rows located by warehouse name (CKNAME), since this list has no
 * code column. Adding and editing open TfrmEditCkInfo inside RunInputDialog and then reload,
 * moving to the name the dialog reports. Editing and deleting go through WarehouseFlow first. The
 * filter given to RefreshRecord is ignored, because this window has no search bar or tree.
 */
#include "masterdata/ui/Unit_CkInfo.h"

#include "masterdata/ui/Unit_EditCkInfo.h"
#include "ui/AppContext.h"

#include <QLineEdit>
#include <QToolButton>

namespace vx::masterdata {

TfrmZlCkInfo::TfrmZlCkInfo(AppContext& ctx, QWidget* parent)
    : TfrmBaseBaseInfoNotLeftManager(ctx, QStringLiteral("frmZlCkInfo"), QStringLiteral("仓库设置"), parent) {
    // CKSTATE is a Bool column, so the grid shows 启用 or 停用 instead of the stored value.
    GridColumn state = MakeColumn(QStringLiteral("CKSTATE"), QStringLiteral("使用状态"), ColumnKind::Bool);
    state.trueText = QStringLiteral("启用");
    state.falseText = QStringLiteral("停用");
    DBGrid->setColumns({
        MakeColumn(QStringLiteral("CKNAME"), QStringLiteral("仓库名称")),
        MakeColumn(QStringLiteral("ADDR"), QStringLiteral("所在位置")),
        MakeColumn(QStringLiteral("CKMAN"), QStringLiteral("仓库员")),
        MakeColumn(QStringLiteral("CKPHONE"), QStringLiteral("联系电话")),
        state,
        MakeColumn(QStringLiteral("CKNOTE"), QStringLiteral("备注说明")),
        MakeColumn(QStringLiteral("INPUTDATE"), QStringLiteral("录入时间")),
        MakeColumn(QStringLiteral("LASTDATE"), QStringLiteral("最后修改时间")),
        MakeColumn(QStringLiteral("OPERMAN"), QStringLiteral("操作员")),
    });
    setTableName(QStringLiteral("ZLCKINFO"));
    setRightsModule(QStringLiteral("mmCkInfo"));
}

void TfrmZlCkInfo::reload(const QString& locateName) {
    const BoundSql q = WarehouseListQuery();
    if (!OpenList(q.sql, q.params))
        return;
    if (!locateName.isEmpty()) {
        const int row = DBGrid->query()->locate(QStringLiteral("CKNAME"), locateName);
        if (row >= 0)
            DBGrid->setCurrentRow(row);
    }
}

void TfrmZlCkInfo::RefreshRecord(const ListFilter&) {
    // Refresh reloads the whole list and keeps the selected warehouse by its trimmed name.
    reload(DBGrid->text(QStringLiteral("CKNAME")).trimmed());
}

void TfrmZlCkInfo::AddRecord() {
    // Stays empty when the dialog saved nothing, and reload then opens the list without locating a
    // row.
    QString saved;
    RunInputDialog([&] {
        TfrmEditCkInfo dlg(m_ctx, this);
        dlg.ApplyListCaptions(DBGrid);
        dlg.AddRecord();
        saved = dlg.lastSavedName();
    });
    reload(saved);
}

void TfrmZlCkInfo::EditRecord() {
    const QString name = DBGrid->text(QStringLiteral("CKNAME")).trimmed();
    if (!flow().CanEdit(name))
        return;
    // Starts as the old name. When 修改名称 renames the warehouse, edtCode holds the new name after
    // the dialog closes, so the reload finds the renamed row.
    QString shownName = name;
    RunInputDialog([&] {
        TfrmEditCkInfo dlg(m_ctx, this);
        dlg.ApplyListCaptions(DBGrid);
        dlg.EditRecord(name);
        shownName = dlg.edtCode->text().trimmed();
    });
    reload(shownName);
}

void TfrmZlCkInfo::DelRecord() {
    // The list is reopened only when the delete reports success, and no row is located afterwards.
    if (flow().DelRecord(DBGrid->text(QStringLiteral("CKNAME")).trimmed()))
        reload();
}

} // namespace vx::masterdata
