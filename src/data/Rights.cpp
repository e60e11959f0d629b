/*
 * Decides which menu items and window controls an operator may use from that operator's
 * ZlUserModule rows. MenuPopDecisions matches window rows (ifForm 1) to menu items by trimmed,
 * case-insensitive name, and MenuItemsToDisable keeps only the denied ones. ControlsToDisable
 * finds the module's row by name and denies controls named by its child rows (upKey equal to the
 * parent's mainKey) whose canPop is 0. MayUse combines both tests, and the admin code skips every
 * check.
 */
#include "data/Rights.h"

namespace vx {

bool IsAdminCode(const QString& userCode) {
    return userCode.compare(QStringLiteral("admin"), Qt::CaseInsensitive) == 0;
}

QMap<QString, bool> MenuPopDecisions(const QString& userCode, const QList<UserModuleRow>& rows,
                                     const QStringList& menuItemNames) {
    QMap<QString, bool> out;
    if (IsAdminCode(userCode))
        return out;
    for (const QString& item : menuItemNames)
        for (const UserModuleRow& r : rows)
            if (r.ifForm == 1 && item.compare(r.moduleEnName.trimmed(), Qt::CaseInsensitive) == 0)
                out[item] = r.canPop == 1; // a later row overrides an earlier one
    return out;
}

QStringList MenuItemsToDisable(const QString& userCode, const QList<UserModuleRow>& rows,
                               const QStringList& menuItemNames) {
    QStringList out;
    const auto decisions = MenuPopDecisions(userCode, rows, menuItemNames);
    for (const QString& item : menuItemNames)
        if (decisions.contains(item) && !decisions.value(item))
            out.append(item);
    return out;
}

QStringList ControlsToDisable(const QString& userCode, const QList<UserModuleRow>& rows,
                              const QString& parentName, const QStringList& controlNames) {
    QStringList out;
    if (IsAdminCode(userCode))
        return out;
    const UserModuleRow* parent = nullptr;
    for (const UserModuleRow& r : rows)
        if (r.moduleEnName.trimmed().compare(parentName, Qt::CaseInsensitive) == 0) {
            parent = &r;
            break;
        }
    if (!parent)
        return out;
    for (const QString& control : controlNames)
        for (const UserModuleRow& r : rows)
            if (r.upKey == parent->mainKey && r.canPop == 0 &&
                control.compare(r.moduleEnName.trimmed(), Qt::CaseInsensitive) == 0) {
                out.append(control);
                // One denying row is enough; the break keeps a control from being listed twice.
                break;
            }
    return out;
}

QString NoRightText() {
    return QStringLiteral("没有该功能的操作权限，请在系统管理-操作员选项分配操作权限。");
}

bool MayUse(const QString& userCode, const QList<UserModuleRow>& rows, const QString& module,
            const QString& control) {
    if (IsAdminCode(userCode))
        return true;
    const QMap<QString, bool> menu = MenuPopDecisions(userCode, rows, {module});
    // A module that no window row names is absent from the map and so is not refused here.
    if (menu.contains(module) && !menu.value(module))
        return false;
    // An empty control means only the menu test applies.
    return control.isEmpty() || ControlsToDisable(userCode, rows, module, {control}).isEmpty();
}

} // namespace vx
