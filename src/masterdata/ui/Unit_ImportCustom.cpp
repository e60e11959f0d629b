/*
 * Builds the trading-unit import dialog on the shared import base. The constructor adds one
 * mapping combo per template column, a category combo over the trading-unit class table and a
 * fixed enable/disable combo, all through the base class helpers. map() reads every combo back
 * through mapped() into a CustomImportMap. runImport, the base class's import hook, hands the
 * currently loaded sheet and that map to ImportService::ImportCustoms.
 */
#include "masterdata/ui/Unit_ImportCustom.h"

#include "data/Categories.h"
#include "ui/AppContext.h"

#include <QGroupBox>

namespace vx::masterdata {

TfrmExcelToCustom::TfrmExcelToCustom(AppContext& ctx, QWidget* parent)
    : TfrmImportBase(ctx, QStringLiteral("frmExcelToCustom"), QStringLiteral("往来单位EXCEL文件导入"),
                     ImportKind::Customs, parent) {
    mappingBox()->setTitle(QStringLiteral("请选择与系统商品表对应的字段"));
    // Each label is also the template's column title, so a sheet column with exactly that title is
    // chosen in the combo at once.
    cbbCode = addMapping(QStringLiteral("客户编码"), "cbbCode");
    cbbName = addMapping(QStringLiteral("客户名称"), "cbbName");
    cbbMan = addMapping(QStringLiteral("联系人"), "cbbMan");
    cbbPhone = addMapping(QStringLiteral("联系电话"), "cbbPhone");
    cbbAddr = addMapping(QStringLiteral("联系地址"), "cbbAddr");
    cbbEmail = addMapping(QStringLiteral("电子邮箱"), "cbbEmail");
    cbbFax = addMapping(QStringLiteral("传真"), "cbbFax");
    cbbURL = addMapping(QStringLiteral("网址"), "cbbURL");
    cbbBank = addMapping(QStringLiteral("开户行"), "cbbBank");
    cbbBankNo = addMapping(QStringLiteral("帐号"), "cbbBankNo");
    cbbTax = addMapping(QStringLiteral("税号"), "cbbTax");
    cbbNote = addMapping(QStringLiteral("备注"), "cbbNote");
    // Dropping this combo down opens the category dialog over the trading-unit class table instead
    // of a list of sheet columns.
    cbbClass = addCategory(QStringLiteral("所属分类"), "cbbClass", ZlCustomClassTable());
    cbbState =
        addFixed(QStringLiteral("使用状态"), "cbbState", {QStringLiteral("启用"), QStringLiteral("停用")});
}

// The map is built fresh on each call from the combos' current state, so it always reflects the
// user's latest choices; an empty field means no column was chosen for it.
CustomImportMap TfrmExcelToCustom::map() const {
    CustomImportMap m;
    m.code = mapped(cbbCode);
    m.name = mapped(cbbName);
    m.man = mapped(cbbMan);
    m.phone = mapped(cbbPhone);
    m.addr = mapped(cbbAddr);
    m.email = mapped(cbbEmail);
    m.fax = mapped(cbbFax);
    m.url = mapped(cbbURL);
    m.bank = mapped(cbbBank);
    m.bankNo = mapped(cbbBankNo);
    m.tax = mapped(cbbTax);
    m.note = mapped(cbbNote);
    m.category = mapped(cbbClass);
    m.state = mapped(cbbState);
    return m;
}

// A new ImportService over the shared data module is made for each import; sheet() is whichever
// sheet OpenFile or LoadSheet last loaded.
ImportResult TfrmExcelToCustom::runImport() {
    return ImportService(dm()).ImportCustoms(sheet(), map());
}

} // namespace vx::masterdata
