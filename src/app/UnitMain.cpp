/*
 * Builds the main window around a tab strip over a stacked widget. Each open page has one tab and
 * one stack entry at the same index as its place in m_tabPages, and m_slots maps a window class to
 * its single open page. The menu is built from the menu definition into m_items, keyed by
 * lower-case name. applyMenuRights enables an item only when isAvailable finds something behind it
 * and hasRight allows it. Menu clicks and home-page shortcuts both end in runMenuItem. The event
 * filter catches page closes so a tab goes before its page frees itself, and closeEvent asks
 * askClose first unless ending is already under way.
 */
#include "app/UnitMain.h"
#include "common/Text.h"

#include "app/MainMenuDef.h"
#include "app/Unit_About.h"
#include "app/Unit_Close.h"
#include "app/Unit_StartTip.h"
#include "app/Unit_UI.h"
#include "bills/StockChecks.h"
#include "common/AppPaths.h"
#include "common/Messages.h"
#include "common/Settings.h"
#include "common/UserError.h"
#include "data/OperationLog.h"
#include "data/UnitDm.h"
#include "ui/Banner.h"
#include "ui/WindowRegistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace vx {

namespace {

// Compared with tab captions, which come from the pages' window titles; the tab strip stays hidden
// while the current tab carries this caption.
const QString kHomeCaption = QStringLiteral("软件首页");
// The m_slots key of the home page, used by openHomePage.
const QString kHomeClass = QStringLiteral("TfrmUI");

} // namespace

TfrmMain::TfrmMain(AppContext& ctx, QWidget* parent) : QMainWindow(parent), m_ctx(ctx) {
    // Pages and dialogs reach the main window through the shared context; the destructor clears it
    // again.
    m_ctx.main = this;
    setObjectName(QStringLiteral("frmMain"));
    const QString firm = m_ctx.dm.CompanyName.trimmed();
    // With a firm named "ABC" the title reads "<title> <version> - 【ABC】"; a blank or all-space
    // firm name adds nothing.
    setWindowTitle(AppTitle() + u' ' + ProgramVersionShort() +
                   (firm.isEmpty() ? QString() : QStringLiteral(" - 【") + firm + QStringLiteral("】")));
    setAttribute(Qt::WA_QuitOnClose, true);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MainPage = new QTabBar(central);
    MainPage->setObjectName(QStringLiteral("MainPage"));
    MainPage->setFixedHeight(22);
    MainPage->setExpanding(false);
    MainPage->setDrawBase(true);
    MainPage->setStyleSheet(QStringLiteral("QTabBar::tab{height:20px;padding:0 12px;}"));
    m_stack = new QStackedWidget(central);
    layout->addWidget(MainPage);
    layout->addWidget(m_stack, 1);
    setCentralWidget(central);
    // Stays hidden until ShowMPIForm makes a page other than the home page current.
    MainPage->hide();
    // Tab indexes match m_tabPages positions, so a tab switch shows the page at the same index.
    connect(MainPage, &QTabBar::currentChanged, this, &TfrmMain::activateTab);
    // The close goes through the event filter, so the page can still refuse it.
    connect(MainPage, &QTabBar::tabBarDoubleClicked, this, [this](int) {
        if (QWidget* w = activePage())
            w->close();
    });

    // Set before applyMenuRights, which disables the help item through isAvailable when this path
    // is empty.
    manualPath = ManualIndexPath();
    openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    buildMenu();
    buildStatusBar();
    applyMenuRights();

    // Returns the dialog's result as an int, which closeEvent compares with
    // TfrmClose::Result::Cancel.
    askClose = [this] {
        TfrmClose dlg(&m_ctx, this);
        dlg.exec();
        return int(dlg.result());
    };
    startNewProcess = [] {
        QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                QCoreApplication::arguments().mid(1));
    };
    showStartTip = [this] {
        TfrmStartTip tip(m_ctx.dm.iniPath(), this);
        // The tip's help opens the same manual as the menu, and is not offered without one.
        if (isAvailable(QStringLiteral("mmHelp")))
            tip.onHelp = [this] { runMenuItem(QStringLiteral("mmHelp")); };
        else
            tip.pnlHelp->hide();
        tip.exec();
    };
}

TfrmMain::~TfrmMain() {
    // Pages go first: their destructors may still use the context.
    for (const QPointer<QWidget>& p : m_tabPages)
        delete p.data();
    // The pointer is cleared only while it still names this window, so another window already
    // registered in the context keeps its entry.
    if (m_ctx.main == this)
        m_ctx.main = nullptr;
}

// ---------------------------------------------------------------- menu

void TfrmMain::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    // Recursive filler: an entry with an empty name becomes a separator, an entry with children
    // becomes a submenu registered under its own name, and a leaf becomes an action that calls
    // runMenuItem with its name. A name repeated in any letter case replaces the earlier entry in
    // m_items.
    const std::function<void(QMenu*, const QList<MenuEntry>&)> fill = [&](QMenu* menu,
                                                                          const QList<MenuEntry>& entries) {
        for (const MenuEntry& e : entries) {
            if (e.isSeparator()) {
                menu->addSeparator();
                continue;
            }
            if (!e.children.isEmpty()) {
                QMenu* sub = menu->addMenu(e.caption);
                sub->setToolTipsVisible(true);
                sub->setObjectName(e.name);
                sub->menuAction()->setObjectName(e.name);
                // The submenu's own action is registered so that availability and rights can
                // disable the whole submenu.
                m_items.insert(e.name.toLower(), sub->menuAction());
                fill(sub, e.children);
                continue;
            }
            QAction* a = menu->addAction(e.caption);
            a->setObjectName(e.name);
            m_items.insert(e.name.toLower(), a);
            const QString name = e.name;
            connect(a, &QAction::triggered, this, [this, name] { runMenuItem(name); });
        }
    };
    for (const MenuEntry& top : MainMenuDefinition()) {
        QMenu* menu = bar->addMenu(top.caption);
        menu->setToolTipsVisible(true);
        menu->setObjectName(top.name);
        menu->menuAction()->setObjectName(top.name);
        m_items.insert(top.name.toLower(), menu->menuAction());
        fill(menu, top.children);
    }
    // The program has no web site or chat service of its own to point at.
    for (const char* hidden : {"N11", "mmUrl", "QQQQ1"})
        if (QAction* a = menuItem(QString::fromLatin1(hidden)))
            a->setVisible(false);
}

// Keys are stored lower-case, so the lookup ignores case; an unknown name gives null.
QAction* TfrmMain::menuItem(const QString& name) const {
    return m_items.value(name.toLower(), nullptr);
}

// The checks run in order: help needs a manual; shell actions, registered windows and top-level
// items always count; a submenu counts when any of its entries does. Any other name counts as not
// available.
bool TfrmMain::isAvailable(const QString& name) const {
    if (name.compare(QLatin1String("mmHelp"), Qt::CaseInsensitive) == 0)
        return !manualPath.isEmpty();
    if (IsShellMenuAction(name))
        return true;
    if (m_ctx.windows && m_ctx.windows->contains(name))
        return true;
    for (const MenuEntry& top : MainMenuDefinition())
        if (top.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    // A submenu is there when one of its entries is.
    if (QAction* a = menuItem(name); a && a->menu()) {
        // Separators have empty names and would match nothing, so they are skipped.
        for (QAction* child : a->menu()->actions())
            if (!child->isSeparator() && isAvailable(child->objectName()))
                return true;
        return false;
    }
    return false;
}

bool TfrmMain::hasRight(const QString& name) const {
    // A name that MenuPop returned no decision for is allowed.
    return m_rights.value(name.toLower(), true);
}

void TfrmMain::applyMenuRights() {
    // Only second-level names are put to MenuPop; top-level items, submenu entries and deeper
    // items fall back to allowed unless a decision carries their name.
    const QStringList names = SecondLevelMenuNames();
    m_rights.clear();
    const QMap<QString, bool> decisions = m_ctx.dm.MenuPop(names);
    for (auto it = decisions.constBegin(); it != decisions.constEnd(); ++it)
        m_rights.insert(it.key().toLower(), it.value());
    // The log is read only by whom it was granted to explicitly.
    m_rights.insert(OperationLogModule().toLower(), MayReadOperationLog(m_ctx.dm));
    // Every registered action is covered, including top-level and submenu actions. The tooltip
    // only explains unavailability: an item disabled by rights alone shows none.
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
        const bool available = isAvailable(it.value()->objectName());
        it.value()->setEnabled(available && hasRight(it.value()->objectName()));
        it.value()->setToolTip(available ? QString() : NotAvailableText());
    }
}

void TfrmMain::runMenuItem(const QString& name) {
    // Compared lower-case, so "mmClose" and "MMCLOSE" both close the pages.
    const QString n = name.toLower();
    if (n == QLatin1String("mmclose")) {
        closeAllPages();
        return;
    }
    if (n == QLatin1String("n9")) {
        restart();
        return;
    }
    if (n == QLatin1String("mmout")) {
        close();
        return;
    }
    if (n == QLatin1String("mmhelp")) {
        // With no manual or no openUrl the item does nothing.
        if (!manualPath.isEmpty() && openUrl)
            openUrl(QUrl::fromLocalFile(manualPath));
        return;
    }
    if (n == QLatin1String("mmabout")) {
        TfrmAbout about(this);
        about.exec();
        return;
    }
    // Any name that is neither a shell item nor in the registry is ignored.
    const WindowRegistry::Entry* entry = m_ctx.windows ? m_ctx.windows->find(name) : nullptr;
    if (!entry)
        return;
    try {
        // Pages go through ShowMPIForm under their window class, so a second click brings the open
        // page forward instead of making another. Dialogs run with this window as parent.
        if (entry->page) {
            const auto make = entry->page;
            ShowMPIForm(entry->windowClass, [this, make] { return make(m_ctx); });
        } else if (entry->dialog) {
            entry->dialog(m_ctx, this);
        }
    } catch (const UserError& e) {
        e.showIn(m_ctx.messages);
    } catch (const std::exception& e) {
        if (n == QLatin1String("mmsysset"))
            m_ctx.messages.information(QStringLiteral("打开窗体失败。"), AppTitle());
        else
            m_ctx.messages.error(ErrorText(e), captionError());
    }
}

void TfrmMain::showNoRight() {
    m_ctx.messages.error(NoRightText(), captionError());
}

// An unavailable item fails silently. An available item without the right shows the no-right box.
// Both return false.
bool TfrmMain::shortcut(const QString& name) {
    if (!isAvailable(name))
        return false;
    if (!hasRight(name)) {
        showNoRight();
        return false;
    }
    runMenuItem(name);
    return true;
}

// ---------------------------------------------------------------- status bar

void TfrmMain::buildStatusBar() {
    sbMain = statusBar();
    sbMain->setObjectName(QStringLiteral("sbMain"));
    sbMain->setSizeGripEnabled(false);
    // Minimum widths of the six panels; a panel whose text needs more grows to fit.
    const int widths[] = {200, 220, 220, 220, 230, 100};
    Tdm& dm = m_ctx.dm;
    const QString texts[] = {
        QStringLiteral("当前帐套：") + dm.CurDBName,
        QStringLiteral("操作员：[") + dm.CurUserCode + u']' + dm.CurUserName,
        // The support contacts: the firm's own phone and e-mail, when it has entered them.
        m_ctx.dm.CompanyPhone.trimmed().isEmpty()
            ? QString()
            : QStringLiteral("联系电话：") + m_ctx.dm.CompanyPhone.trimmed(),
        m_ctx.dm.CompanyEmail.trimmed().isEmpty()
            ? QString()
            : QStringLiteral("电子邮件：") + m_ctx.dm.CompanyEmail.trimmed(),
        QStringLiteral("程序版本：") + ProgramVersionLong(),
        dm.DBType == DBTypeLocal ? QStringLiteral("单机版") : QStringLiteral("网络版"),
    };
    // The final widths, kept so the pictures can be placed against the right ends of panels 2 and
    // 3.
    int shown[6];
    for (int i = 0; i < 6; ++i) {
        auto* panel = new QLabel(texts[i], sbMain);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setContentsMargins(4, 0, 4, 0);
        // Panels 2 and 3 carry a picture at their right end: their text stops before it.
        if (i == 1 || i == 2)
            panel->setContentsMargins(4, 0, 28, 0);
        // A long name, e-mail address or account-set name widens its panel rather than being cut.
        const QMargins m = panel->contentsMargins();
        // For example, text 250 px wide in panel 2, with margins 4 and 28 and a 1 px frame, gives
        // 250+4+28+2+4 = 288, which beats the 220 minimum.
        shown[i] = std::max(widths[i], panel->fontMetrics().horizontalAdvance(texts[i]) + m.left() +
                                           m.right() + 2 * panel->frameWidth() + 4);
        panel->setFixedWidth(shown[i]);
        sbMain->addWidget(panel);
        panels.append(panel);
        // An empty frame would stand for contacts nobody entered.
        panel->setVisible(!texts[i].isEmpty());
    }
    // The two small pictures at the right ends of panels 2 and 3.
    const QIcon icons[] = {style()->standardIcon(QStyle::SP_FileDialogInfoView),
                           style()->standardIcon(QStyle::SP_MessageBoxInformation)};
    for (int i = 0; i < 2; ++i) {
        // Each picture is a child of its panel and sits in the 28 px right margin: a 220 px panel
        // puts it at x = 194, reaching 218.
        auto* image = new QLabel(panels[1 + i]);
        image->setObjectName(QStringLiteral("Image%1").arg(i + 1));
        image->setPixmap(icons[i].pixmap(16, 16));
        image->setAlignment(Qt::AlignCenter);
        image->setGeometry(shown[1 + i] - 26, 1, 24, 16);
    }
}

// ---------------------------------------------------------------- pages

QWidget* TfrmMain::ShowMPIForm(const QString& windowClass, const std::function<QWidget*()>& make) {
    // operator[] inserts an empty slot for a new class; one page per window class.
    QPointer<QWidget>& slot = m_slots[windowClass];
    if (!slot) {
        QWidget* w = make();
        // When make yields nothing, the slot stays empty and no tab is added.
        if (!w)
            return nullptr;
        // Qt::Widget embeds the window in the stack. WA_DeleteOnClose frees it after an accepted
        // close, and the QPointer slots then read null.
        w->setWindowFlags(Qt::Widget);
        w->setAttribute(Qt::WA_DeleteOnClose);
        m_stack->addWidget(w);
        slot = w;
        m_tabPages.append(w);
        w->installEventFilter(this);
        // The caption is taken once, at creation; later title changes do not reach the tab.
        MainPage->addTab(w->windowTitle().trimmed());
    }
    QWidget* w = slot;
    const int index = int(m_tabPages.indexOf(w));
    // Selecting the tab that is already current emits no currentChanged, so the page is activated
    // directly.
    if (MainPage->currentIndex() == index)
        activateTab(index);
    else
        MainPage->setCurrentIndex(index);
    MainPage->setVisible(tabCaption(MainPage->currentIndex()) != kHomeCaption);
    return w;
}

void TfrmMain::activateTab(int index) {
    // Also covers a page already destroyed, whose QPointer reads null.
    if (index < 0 || index >= m_tabPages.size() || !m_tabPages[index])
        return;
    QWidget* w = m_tabPages[index];
    m_stack->setCurrentWidget(w);
    w->show();
    w->raise();
}

void TfrmMain::CloseMPISheet(QWidget* page) {
    for (int i = int(m_tabPages.size()) - 1; i >= 0; --i) {
        if (m_tabPages[i] != page)
            continue;
        // Every slot holding this page is cleared, so the next ShowMPIForm for its class builds a
        // fresh page.
        m_tabPages.removeAt(i);
        for (auto it = m_slots.begin(); it != m_slots.end(); ++it)
            if (it.value() == page)
                it.value() = nullptr;
        m_stack->removeWidget(page);
        MainPage->removeTab(i);
        // After the first tab closes, no tab is chosen here; whatever the tab bar makes current
        // stands.
        if (i != 0 && i - 1 < m_tabPages.size()) {
            MainPage->setCurrentIndex(i - 1);
            activateTab(i - 1);
        }
        break;
    }
    // A lone remaining home page hides the strip again.
    if (MainPage->count() == 1)
        MainPage->setVisible(tabCaption(0) != kHomeCaption);
}

QWidget* TfrmMain::page(const QString& windowClass) const {
    return m_slots.value(windowClass);
}

int TfrmMain::pageCount() const {
    return MainPage->count();
}

QWidget* TfrmMain::activePage() const {
    const int i = MainPage->currentIndex();
    return i >= 0 && i < m_tabPages.size() ? m_tabPages[i].data() : nullptr;
}

QString TfrmMain::tabCaption(int index) const {
    return MainPage->tabText(index);
}

void TfrmMain::openHomePage() {
    ShowMPIForm(kHomeClass, [this] { return new TfrmUI(*this); });
}

void TfrmMain::closeAllPages() {
    // Runs from the end because each accepted close removes its own entry through CloseMPISheet.
    // The bound is rechecked because the list may shrink by more than one. A page that refuses
    // stays open.
    for (int i = int(m_tabPages.size()) - 1; i >= 0; --i)
        if (i < m_tabPages.size() && m_tabPages[i])
            m_tabPages[i]->close();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    // A page's accepted close removes its tab at once; the page then frees itself.
    if (event->type() == QEvent::Close && !m_inPageClose) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && m_tabPages.contains(w)) {
            QCloseEvent probe;
            m_inPageClose = true;
            QCoreApplication::sendEvent(w, &probe);
            m_inPageClose = false;
            event->setAccepted(probe.isAccepted());
            if (probe.isAccepted())
                CloseMPISheet(w);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- showing and closing

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_firstPaintDone) {
        m_firstPaintDone = true;
        // A zero-delay timer runs firstPaint after the show has been handled. The flag keeps this
        // to the first show of this window.
        QTimer::singleShot(0, this, &TfrmMain::firstPaint);
    }
}

void TfrmMain::firstPaint() {
    Tdm& dm = m_ctx.dm;
    // Each flag is reset to 0 before its action, so the warning and the tip appear once, even if
    // the action fails.
    if (dm.Set.iShowWarning == 1) {
        dm.Set.iShowWarning = 0;
        try {
            if (m_ctx.windows && m_ctx.windows->stockWarning && bills::IfShowStockWarning(dm.conn()))
                m_ctx.windows->stockWarning(m_ctx, this);
        } catch (const std::exception& e) {
            // A failed stock check shows an error instead of stopping the first paint.
            m_ctx.messages.error(QString::fromUtf8(e.what()), captionError());
        }
    }
    if (dm.Set.HelpTip == 1) {
        dm.Set.HelpTip = 0;
        if (showStartTip)
            showStartTip();
    }
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (!m_ending) {
        // Without askClose the answer counts as quit. Every answer except cancel, including back
        // up and quit, whose backup already ran inside the dialog, closes all pages and accepts.
        const int answer = askClose ? askClose() : int(TfrmClose::Result::Quit);
        if (answer == int(TfrmClose::Result::Cancel)) {
            event->ignore();
            return;
        }
    }
    m_ending = true;
    closeAllPages();
    event->accept();
}

void TfrmMain::endApplication() {
    // Pages close while the account set is still open; then the connection goes.
    m_ending = true;
    close();
    m_ctx.dm.conn().disconnect();
    QCoreApplication::quit();
}

void TfrmMain::restart() {
    // This first close goes through closeEvent and the close dialog.
    close();
    // The new process starts even when the close dialog was cancelled.
    m_ending = true;
    close();
    m_ctx.dm.conn().disconnect();
    if (startNewProcess)
        startNewProcess();
    QCoreApplication::quit();
}

} // namespace vx
