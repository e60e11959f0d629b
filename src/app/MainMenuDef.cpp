/*
 * Defines the main menu as a tree of MenuEntry values, each an object name, a caption and
 * children, and answers two questions about it. MainMenuDefinition builds the tree on its first
 * call and returns the same static list afterwards. SecondLevelMenuNames collects the names of the
 * direct children of the top-level menus, skipping separators, which are default-constructed
 * entries. IsShellMenuAction picks out a short fixed list of names.
 */
#include "app/MainMenuDef.h"
#include "common/Text.h"

#include <QStringList>

namespace vx {

namespace {

// With no children given, the entry is a leaf.
MenuEntry item(const char* name, const char16_t* caption, QList<MenuEntry> children = {}) {
    return {QString::fromLatin1(name), S(caption), std::move(children)};
}
// A default-constructed entry is what SecondLevelMenuNames filters out through isSeparator.
MenuEntry sep() {
    return {};
}

// The order here is the menu order on screen; the names serve as keys elsewhere, for example
// "mmOperMan" is passed to ApplyModuleRights by the operator window.
QList<MenuEntry> build() {
    return {
        item("N38", u"系统管理",
             {item("mmSysSet", u"系统参数设置"), item("mmOperMan", u"操作员管理"),
              item("mmModWenTi", u"修改密码提示问题"), item("mmModPas", u"修改我的登陆密码"), sep(),
              item("mmBackup", u"备份当前账套"), item("mmRest", u"恢复旧的账套"), sep(),
              item("mmSQL", u"SQL脚本维护工具"), item("mmClean", u"清除系统数据"),
              item("mmOpLog", u"操作日志"), item("mmClose", u"关闭所有页面"), sep(), item("N9", u"重启软件"),
              item("mmLock", u"锁定系统"), item("mmOut", u"退出系统")}),
        item("N15", u"基础资料",
             {item("mmSpInfo", u"商品资料管理"), item("mmCustom", u"客户资料管理"),
              item("mmEmp", u"员工资料管理"), item("mmCkInfo", u"仓库设置管理"), sep(),
              item("mmColor", u"商品颜色管理"), item("mmPinPai", u"商品品牌管理"),
              item("mmSpKG", u"规格型号管理"), item("mmDW", u"计量单位管理"),
              item("mmMoneyType", u"结算方式管理"), item("mmShType", u"送货方式管理"),
              item("mmCarNO", u"送货车号管理"), sep(), item("mmOutType", u"出库类型管理"),
              item("mmInType", u"入库类型管理")}),
        item("N5", u"采购管理", {item("mmCKJH", u"采购进货管理"), item("mmCKTH", u"采购退货管理")}),
        item("N6", u"销售管理", {item("mmSXCH", u"销售送货管理"), item("mmSXTH", u"销售退货管理")}),
        item("N7", u"仓库管理",
             {item("mmCKPD", u"仓库盘点管理"), item("mmCKDB", u"仓库调货管理"), sep(),
              item("mmLRCH", u"领用出库管理"), item("mmLRTH", u"领用退回管理"),
              item("mmSCRK", u"生产入库管理"), sep(), item("mmSPRK", u"其它入库管理"),
              item("mmSPCK", u"其它出库管理"), sep(), item("mmViewStock", u"查看库存报表"),
              item("mmJXCSUM", u"进出存汇总表"), item("mmJXCDetail", u"库存出入明细表"), sep(),
              item("mmInOutDetailByDept", u"部门出入明细表"),
              item("mmInOutDetailByUnit", u"往来单位出入明细")}),
        item("N14", u"明细报表",
             {item("mmSXCHDetail", u"销售送货明细表"), item("mmSXTHDetail", u"销售退货明细表"), sep(),
              item("mmCKJHDetail", u"采购进货明细表"), item("mmCKTHDetail", u"采购退货明细表"), sep(),
              item("mmSPRKDetail", u"其它入库明细表"), item("mmSPCKDetail", u"其它出库明细表"), sep(),
              item("mmLRCHDetail", u"领用出库明细表"), item("mmLRTHDetail", u"领用退回明细表"),
              item("mmSCRKDetail", u"生产入库明细表"), sep(), item("mmKCPDDetail", u"仓库盘点明细表"),
              item("mmCKDBDetail", u"仓库调货明细表")}),
        item("N8", u"统计报表",
             {item("mmCKCount", u"采购进货退货统计"), item("mmXSCount", u"销售送货退货统计"),
              item("mmLRCount", u"领用出库退回统计"), item("mmOtherCount", u"其它出入库统计"),
              item("mmSCCount", u"生产入库单统计"), sep(), item("mmYs", u"客户应收款统计"),
              item("mmYf", u"供应商应付款统计"), sep(), item("mmSpLR", u"送货商品利润明细"),
              item("mmBillLR", u"整张送货单利润统计"), sep(),
              item("mmDaySaleReport", u"每日商品销售送货统计",
                   {item("N2", u"按单据统计"), item("N21", u"按商品统计")}),
              item("mmMonthSaleReport", u"每月商品销售送货统计",
                   {item("N22", u"按单据统计"), item("N24", u"按商品统计")}),
              item("mmYearSaleReport", u"年终商品销售送货统计",
                   {item("N25", u"按单据统计"), item("N27", u"按商品统计")}),
              sep(), item("mmkhsum", u"按客户统计销售送货"), item("mmEmpSum", u"按经手人统计销售送货")}),
        item("N57", u"系统帮助",
             {item("mmHelp", u"操作说明"), sep(),
              item("N11", u"联系我们",
                   {item("mmUrl", u"访问官方网站"), item("QQQQ1", u"在线QQ咨询(本机需装QQ软件)")}),
              sep(), item("mmAbout", u"关于...")}),
    };
}

} // namespace

const QList<MenuEntry>& MainMenuDefinition() {
    // A function-local static: it is built once on the first call and every caller gets the same
    // list.
    static const QList<MenuEntry> menu = build();
    return menu;
}

// Goes only one level down: under "N7" it yields mmCKPD, mmCKDB and so on, and submenu holders
// such as mmDaySaleReport and N11 appear themselves, but their children (N2, N21, mmUrl ...) and
// the top-level names do not.
QStringList SecondLevelMenuNames() {
    QStringList names;
    for (const MenuEntry& top : MainMenuDefinition())
        for (const MenuEntry& e : top.children)
            if (!e.isSeparator())
                names.append(e.name);
    return names;
}

bool IsShellMenuAction(const QString& name) {
    // The manual is the main window's own work too, when it is there (TfrmMain::isAvailable).
    static const QStringList shell = {QStringLiteral("mmClose"), QStringLiteral("N9"),
                                      QStringLiteral("mmOut"), QStringLiteral("mmAbout")};
    // An exact, case-sensitive match against four names; any other name, mmHelp included, gives
    // false.
    return shell.contains(name);
}

} // namespace vx
