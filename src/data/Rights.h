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

} // namespace vx
