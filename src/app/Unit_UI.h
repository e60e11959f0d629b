#pragma once

#include "ui/UnitBase.h"

class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace vx {

class TfrmMain;

// The home page: six tabs of shortcuts that act through the main menu's items.
class TfrmUI : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmUI(TfrmMain& main, QWidget* parent = nullptr);

    QTabWidget* UIPage;
    QTreeWidget* tvSXCH;
    QTreeWidget* tvCKJH;
    QTreeWidget* tvCK;

    // The shortcut button with that caption on the given tab (tests, screenshots).
    QPushButton* button(int tab, const QString& caption) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* quickStartTab();
    QWidget* buttonTab(const QList<QPair<QString, QString>>& buttons, QTreeWidget* tree);
    QPushButton* shortcutButton(const QString& caption, const QString& action, QWidget* parent);
    QPushButton* popupButton(const QString& caption, QMenu* menu, QWidget* parent);
    QMenu* popup(const QList<QPair<QString, QString>>& entries, bool salesPeriods = false);
    void addPeriodEntries(QMenu* menu);
    QTreeWidget* tree(const char* name, const QList<QPair<QString, QString>>& nodes);
    void treeClicked(QTreeWidgetItem* item);
    void periodMenu(const QString& holder, const QString& byBill, const QString& byGoods, const QPoint& at);
    void refreshStates();

    TfrmMain& m_main;
    QList<QPushButton*> m_buttons;
    QList<QPair<QPushButton*, QMenu*>> m_popupButtons;
};

} // namespace vx
