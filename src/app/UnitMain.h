#pragma once

#include "ui/AppContext.h"

#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QPointer>

#include <functional>

class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;
class QUrl;

namespace vx {

class WindowRegistry;

// The main window: the whole menu, the pages with their tab strip, the status bar.
class TfrmMain : public QMainWindow, public MainShell {
    Q_OBJECT
public:
    // ctx.main is set to this window.
    TfrmMain(AppContext& ctx, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // --- pages
    // Opens the page of a window class or activates it when open; `make` creates the window.
    QWidget* ShowMPIForm(const QString& windowClass, const std::function<QWidget*()>& make);
    // Removes the tab of a page (the page calls close(); this runs from its accepted close).
    void CloseMPISheet(QWidget* page);
    QWidget* page(const QString& windowClass) const;
    int pageCount() const;
    QWidget* activePage() const;
    QString tabCaption(int index) const;
    void openHomePage();
    void closeAllPages();

    // --- menu
    QAction* menuItem(const QString& name) const;
    // A window (or the shell itself) stands behind the item.
    bool isAvailable(const QString& name) const;
    // The operator's rights allow the item (names without a rights row are allowed).
    bool hasRight(const QString& name) const;
    // What a click on the menu item does.
    void runMenuItem(const QString& name);
    // A home page shortcut: the no-right error box when rights disable the item. True when run.
    bool shortcut(const QString& name);
    void showNoRight();

    // Ends the program without the close dialog (screen lock's "退出系统").
    void endApplication() override;
    void restart();

    AppContext& context() { return m_ctx; }

    QTabBar* MainPage;
    QStatusBar* sbMain;
    QList<QLabel*> panels; // the six status-bar panels

    // 0 cancel, 1 quit, 2 back up and quit: the close dialog (tests replace it).
    std::function<int()> askClose;
    // Starts the new program process of a restart.
    std::function<void()> startNewProcess;
    // The start tip (modal) of the first paint.
    std::function<void()> showStartTip;
    // Opens a local file or a link in the desktop's own program (tests replace it).
    std::function<void(const QUrl&)> openUrl;
    // The manual "操作说明" opens; empty when neither an installed nor a source-tree copy exists.
    QString manualPath;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    void buildStatusBar();
    void applyMenuRights();
    void firstPaint();
    void activateTab(int index);

    AppContext& m_ctx;
    QStackedWidget* m_stack;
    QList<QPointer<QWidget>> m_tabPages;
    QHash<QString, QPointer<QWidget>> m_slots;
    QHash<QString, QAction*> m_items; // key: lower-case name
    QMap<QString, bool> m_rights;     // MenuPop decisions, lower-case names
    bool m_firstPaintDone = false;
    bool m_ending = false;
    bool m_inPageClose = false;
};

} // namespace vx
