#pragma once

// The main menu as data: top-level items, their entries, separators and submenus.

#include <QList>
#include <QString>

namespace vx {

struct MenuEntry {
    QString name; // empty: a separator
    QString caption;
    QList<MenuEntry> children; // a submenu
    bool isSeparator() const { return name.isEmpty(); }
};

// Every top-level item of the main menu with its entries, in order.
const QList<MenuEntry>& MainMenuDefinition();

// Names of the second-level items (the rights keys of the menu), in menu order.
QStringList SecondLevelMenuNames();

// Items the main window carries out itself (closing pages, restart, lock-free exits, help, about).
bool IsShellMenuAction(const QString& name);

} // namespace vx
