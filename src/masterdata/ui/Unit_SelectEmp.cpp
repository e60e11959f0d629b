/*
 * Sets up the shared picker base for employees. The constructor passes the employee category table
 * and the search box name, then lays out the grid columns. The overrides supply the query,
 * placeholder and texts that the base uses when it loads the list and when it warns. PickEmployee
 * runs the dialog modally. Only when FIsSelect was set does it read code and name from the grid's
 * current row, trimmed.
 */
#include "masterdata/ui/Unit_SelectEmp.h"

#include "data/Categories.h"
#include "masterdata/Employees.h"
#include "masterdata/ui/Unit_EditEmp.h"
#include "ui/AppContext.h"
#include "ui/DataGrid.h"

namespace vx::masterdata {

TfrmSelectEmp::TfrmSelectEmp(AppContext& ctx, QWidget* parent)
    : TfrmSelectBase(ctx, QStringLiteral("frmSelectEmp"), QStringLiteral("员工选择"), ZlEmployeeClassTable(),
                     QStringLiteral("edtCustom"), parent) {
    // The state column is boolean, and trueText and falseText are what the grid shows for true and
    // false instead of the raw value.
    GridColumn state = MakeColumn(QStringLiteral("EMPSTATE"), QStringLiteral("在职状态"), ColumnKind::Bool);
    state.trueText = QStringLiteral("在职");
    state.falseText = QStringLiteral("离职");
    gdGrid->setColumns({
        MakeColumn(QStringLiteral("EMPCODE"), QStringLiteral("工号")),
        MakeColumn(QStringLiteral("EMPNAME"), QStringLiteral("姓名")),
        MakeColumn(QStringLiteral("EMPSEX"), QStringLiteral("性别")),
        MakeColumn(QStringLiteral("EMPPHONE"), QStringLiteral("电话")),
        MakeColumn(QStringLiteral("EMPADDR"), QStringLiteral("地址")),
        MakeColumn(QStringLiteral("EMPINDATE"), QStringLiteral("入职日期"), ColumnKind::Date),
        MakeColumn(QStringLiteral("EMPNOTE"), QStringLiteral("备注")),
        state,
        MakeColumn(QStringLiteral("INPUTDATE"), QStringLiteral("录入时间")),
        MakeColumn(QStringLiteral("LASTDATE"), QStringLiteral("最后修改时间")),
        MakeColumn(QStringLiteral("IMCODE"), QStringLiteral("拼音简码")),
    });
}

BoundSql TfrmSelectEmp::pickQuery(const PickFilter& filter) const {
    return EmployeePickQuery(filter);
}
QString TfrmSelectEmp::placeholder() const {
    return EmployeePickPlaceholder();
}
QString TfrmSelectEmp::nothingText() const {
    return QStringLiteral("没有职员信息。");
}
QString TfrmSelectEmp::loadErrorPrefix() const {
    return QStringLiteral("错误信息：");
}

void TfrmSelectEmp::openAddDialog() {
    // The add dialog lives on the stack with this picker as parent, so it is destroyed as soon as
    // AddRecord returns.
    TfrmEditEmployee dlg(m_ctx, this);
    dlg.AddRecord();
}

// ShowMe blocks until the dialog closes. dlg still exists afterwards, so its grid's current row
// can be read below.
std::optional<PickedEmployee> PickEmployee(AppContext& ctx, QWidget* parent) {
    TfrmSelectEmp dlg(ctx, parent);
    dlg.ShowMe();
    if (!dlg.FIsSelect)
        return std::nullopt;
    return PickedEmployee{dlg.gdGrid->text(QStringLiteral("EMPCODE")).trimmed(),
                          dlg.gdGrid->text(QStringLiteral("EMPNAME")).trimmed()};
}

} // namespace vx::masterdata
