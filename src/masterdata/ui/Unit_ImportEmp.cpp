/*
 * Builds the employee import dialog on the shared import base: six sheet-column mappings, fixed
 * combos for sex and employment state, and a category combo over the employee class table. map()
 * gathers every combo into an EmployeeImportMap, and runImport passes that map with the loaded
 * sheet to ImportService::ImportEmployees.
 */
#include "masterdata/ui/Unit_ImportEmp.h"

#include "data/Categories.h"
#include "ui/AppContext.h"

#include <QGroupBox>

namespace vx::masterdata {

TfrmExceltoEmp::TfrmExceltoEmp(AppContext& ctx, QWidget* parent)
    : TfrmImportBase(ctx, QStringLiteral("frmExceltoEmp"), QStringLiteral("职员信息EXCEL文件导入"),
                     ImportKind::Employees, parent) {
    mappingBox()->setTitle(QStringLiteral("请选择与系统商品表对应的字段"));
    cbbCode = addMapping(QStringLiteral("工号"), "cbbCode");
    cbbName = addMapping(QStringLiteral("姓名"), "cbbName");
    cbbPhone = addMapping(QStringLiteral("联系电话"), "cbbPhone");
    cbbAddr = addMapping(QStringLiteral("联系地址"), "cbbAddr");
    // The hire date is mapped as plain text, so its preview shows the cell as it stands, with none
    // of the rounding the goods prices get.
    cbbDate = addMapping(QStringLiteral("入职日期"), "cbbDate");
    cbbNote = addMapping(QStringLiteral("备注"), "cbbNote");
    cbbSex = addFixed(QStringLiteral("姓别"), "cbbSex",
                      {QStringLiteral("男性"), QStringLiteral("女性"), QStringLiteral("未知")});
    cbbState =
        addFixed(QStringLiteral("在职状态"), "cbbState", {QStringLiteral("在职"), QStringLiteral("离职")});
    cbbClass = addCategory(QStringLiteral("所属分类"), "cbbClass", ZlEmployeeClassTable());
}

EmployeeImportMap TfrmExceltoEmp::map() const {
    EmployeeImportMap m;
    m.code = mapped(cbbCode);
    m.name = mapped(cbbName);
    m.phone = mapped(cbbPhone);
    m.addr = mapped(cbbAddr);
    m.date = mapped(cbbDate);
    m.note = mapped(cbbNote);
    m.sex = mapped(cbbSex);
    m.state = mapped(cbbState);
    m.category = mapped(cbbClass);
    return m;
}

ImportResult TfrmExceltoEmp::runImport() {
    return ImportService(dm()).ImportEmployees(sheet(), map());
}

} // namespace vx::masterdata
