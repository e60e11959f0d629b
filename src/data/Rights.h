#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace vx {

// One row of ZlUserModule for the logged-in operator.
struct UserModuleRow {
    int mainKey = 0;
    int upKey = 0;
    QString moduleEnName;
    int canPop = 0;
    int ifForm = 0;
};

// The rights test. The operator whose code is "admin" in any letter case is never restricted.
bool IsAdminCode(const QString& userCode);

// Menu items (second level of the main menu) to switch: name -> enabled. Items that no
// window row (IFFORM 1) names are absent and keep their designed state.
QMap<QString, bool> MenuPopDecisions(const QString& userCode, const QList<UserModuleRow>& rows,
                                     const QStringList& menuItemNames);
QStringList MenuItemsToDisable(const QString& userCode, const QList<UserModuleRow>& rows,
                               const QStringList& menuItemNames);

// Controls of the window governed by the module parentName that must be disabled:
// the controls named by a child row of that module whose right is denied. Never enables.
QStringList ControlsToDisable(const QString& userCode, const QList<UserModuleRow>& rows,
                              const QString& parentName, const QStringList& controlNames);

// "没有该功能的操作权限，请在系统管理-操作员选项分配操作权限。": what a refused operator is told.
QString NoRightText();

// Whether the operator may use the window of menu item `module` and, when given, its control
// (btnAdd, btnDel ...): the menu item is not switched off and no row denies the control.
// The windows and vxcli ask this one rule.
bool MayUse(const QString& userCode, const QList<UserModuleRow>& rows, const QString& module,
            const QString& control = QString());

} // namespace vx
