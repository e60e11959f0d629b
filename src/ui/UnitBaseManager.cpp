/*
 * Supplies the list windows for master data: a painted tool bar, a manager base with Excel export
 * and a busy-cursor wrapper, a base info manager with its grid, tool buttons and menus, and two
 * variants, one with a search bar and an optional category tree and one without. Menu items and
 * shortcuts act by clicking a tool button only when it is enabled and not hidden, so hiding or
 * disabling a button also silences its item and shortcut. On first show, FormShow loads the list,
 * restores the grid layout and applies captions and rights, once. Closing saves the layout once
 * and closes the grid once the close is accepted.
 */
#include "ui/UnitBaseManager.h"
#include "common/Error.h"
#include "common/Text.h"

#include "common/AppPaths.h"
#include "data/UnitDm.h"
#include "spreadsheet/ExcelExport.h"
#include "ui/AppContext.h"
#include "ui/Unit_ClassSelect.h"
#include "ui/Unit_SetCol.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace vx {

ToolbarFrame::ToolbarFrame(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ttBar"));
    setFixedHeight(48);
    auto* bar = new QHBoxLayout(this);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->setSpacing(2);
    // The trailing stretch keeps buttons packed to the left; addButton inserts in front of it.
    bar->addStretch(1);
}

QToolButton* ToolbarFrame::addButton(const char* name, const QString& text, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setIcon(style()->standardIcon(icon));
    b->setIconSize(QSize(20, 20));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setMinimumWidth(52);
    auto* bar = static_cast<QHBoxLayout*>(layout());
    // count() - 1 is the index of the stretch. Example: with two buttons the count is 3, so the
    // new button goes to index 2, after them and before the stretch.
    bar->insertWidget(bar->count() - 1, b);
    return b;
}

// Paints the gradient and the bottom border first, then lets QFrame draw on top.
void ToolbarFrame::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0xFB, 0xFC, 0xFE));
    g.setColorAt(1, QColor(0xE4, 0xEA, 0xF3));
    p.fillRect(rect(), g);
    p.setPen(QColor(0xC3, 0xCB, 0xD6));
    p.drawLine(rect().bottomLeft(), rect().bottomRight());
    QFrame::paintEvent(event);
}

QString LoadingText() {
    return QStringLiteral("正在获取数据...请稍后！");
}

// ---------------------------------------------------------------- TfrmBaseManager

TfrmBaseManager::TfrmBaseManager(AppContext& ctx, const QString& formName, const QString& caption,
                                 QWidget* parent)
    : TfrmBase(parent), m_ctx(ctx) {
    setObjectName(formName);
    setWindowTitle(caption);
    // The directory of the suggested path is created first so the dialog can open there.
    // DontConfirmOverwrite means the file dialog asks no overwrite question of its own.
    askExportFileName = [this] {
        const QString suggested = SuggestedExportName(m_ctx.dm.AppPath, windowTitle(), QDate::currentDate());
        QDir().mkpath(QFileInfo(suggested).absolutePath());
        return QFileDialog::getSaveFileName(this, QStringLiteral("导出EXCEL"), suggested,
                                            QStringLiteral("Excel文件类型 (*.xlsx)"), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
    // Failing to open the file only warns and shows its native path; the exported file is left in
    // place.
    openExportedFile = [this](const QString& file) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
            messages().warning(
                QStringLiteral("没有找到可以打开该文件的程序，请先安装电子表格软件。文件已保存在：") +
                    QDir::toNativeSeparators(file),
                captionWarning());
    };
}

// Example: caption " Sales list " is trimmed to "Sales list", and the space becomes "_". The
// result is ExcelDir(appPath) + "Sales_list_" + the day as yyyyMMdd + ".xlsx". A caption that is
// empty after trimming gets a fixed default name.
QString SuggestedExportName(const QString& appPath, const QString& caption, const QDate& day) {
    QString name = caption.trimmed();
    for (QChar& c : name)
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.isSpace())
            c = u'_';
    if (name.isEmpty())
        name = QStringLiteral("导出数据");
    return ExcelDir(appPath) + name + u'_' + day.toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".xlsx");
}

Tdm& TfrmBaseManager::dm() const {
    return m_ctx.dm;
}
Messages& TfrmBaseManager::messages() const {
    return m_ctx.messages;
}

// Both guards are RAII, so the wait cursor and the progress strip are undone even when work
// throws. They are released in reverse order: the strip first, then the cursor.
void TfrmBaseManager::runWithProgress(const std::function<void()>& work, const QString& text) {
    struct Cursor {
        Cursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~Cursor() { QApplication::restoreOverrideCursor(); }
    } cursor;
    ProgressScope strip(m_ctx.progress, text);
    work();
}

// A null or closed grid leaves source null, and vx::ToExcel is still called with that null
// pointer.
void TfrmBaseManager::ToExcel(DataGrid* grid, const QString& sheetName) {
    std::unique_ptr<ExportSource> source;
    if (grid && grid->isOpen())
        runWithProgress([&] { source = grid->exportSource(); });
    vx::ToExcel(source.get(), sheetName, messages(), askExportFileName, openExportedFile, m_ctx.progress);
}

// ---------------------------------------------------------------- TfrmBaseBaseInfoManager

TfrmBaseBaseInfoManager::TfrmBaseBaseInfoManager(AppContext& ctx, const QString& formName,
                                                 const QString& caption, QWidget* parent)
    : TfrmBaseManager(ctx, formName, caption, parent) {
    // Stacked top to bottom: tool bar, the hidden top area (the left variant puts its search bar
    // there), and the splitter holding the grid, which takes the spare height.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    buildToolbar();
    layout->addWidget(ttBar);

    m_topArea = new QWidget(this);
    m_topArea->setObjectName(QStringLiteral("pnlTop"));
    auto* top = new QVBoxLayout(m_topArea);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    m_topArea->hide();
    layout->addWidget(m_topArea);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splMain"));
    // Neither the category tree nor the grid can be dragged down to zero width.
    m_splitter->setChildrenCollapsible(false);
    DBGrid = new DataGrid(ctx.dm, m_splitter);
    m_splitter->addWidget(DBGrid);
    layout->addWidget(m_splitter, 1);

    buildMenus();

    connect(btnAdd, &QToolButton::clicked, this, [this] { AddRecord(); });
    connect(btnMod, &QToolButton::clicked, this, [this] { EditRecord(); });
    connect(btnDel, &QToolButton::clicked, this, [this] { DelRecord(); });
    connect(btnView, &QToolButton::clicked, this, [this] { ViewRecord(); });
    // Refresh always passes an empty ListFilter, which drops any search or category choice.
    connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshRecord(ListFilter{}); });
    connect(btnExcel, &QToolButton::clicked, this, [this] { exportGrid(); });
    connect(btnPrint, &QToolButton::clicked, this, [this] { PrintRecord(); });
    connect(btnClose, &QToolButton::clicked, this, [this] { close(); });
    // A double-click edits only when btnMod is enabled and not hidden.
    connect(DBGrid, &DataGrid::rowDoubleClicked, this, [this] {
        if (ButtonAvailable(btnMod))
            btnMod->click();
    });
    connect(DBGrid, &DataGrid::fetchFailed, this,
            [this](const QString& text) { messages().error(text, captionError()); });
}

TfrmBaseBaseInfoManager::~TfrmBaseBaseInfoManager() = default;

void TfrmBaseBaseInfoManager::buildToolbar() {
    ttBar = new ToolbarFrame(this);
    const auto make = [&](const char* name, const QString& text, QStyle::StandardPixmap icon) {
        return ttBar->addButton(name, text, icon);
    };
    btnClass = make("btnClass", QStringLiteral(" 分类操作 "), QStyle::SP_DirIcon);
    btnAdd = make("btnAdd", QStringLiteral("       新增       "), QStyle::SP_FileIcon);
    btnMod = make("btnMod", QStringLiteral("修改"), QStyle::SP_FileDialogDetailedView);
    btnDel = make("btnDel", QStringLiteral("删除"), QStyle::SP_TrashIcon);
    btnView = make("btnView", QStringLiteral("查看"), QStyle::SP_FileDialogContentsView);
    btnRefresh = make("btnRefresh", QStringLiteral("刷新"), QStyle::SP_BrowserReload);
    btnExcel = make("btnExcel", QStringLiteral("导出"), QStyle::SP_DialogSaveButton);
    btnPrint = make("btnPrint", QStringLiteral("打印"), QStyle::SP_FileDialogListView);
    btnSet = make("btnSet", QStringLiteral("更多"), QStyle::SP_ToolBarVerticalExtensionButton);
    btnClose = make("btnClose", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);
    // View and Print start hidden, and Print is also disabled, so their menu items do nothing
    // until a derived window shows them.
    btnView->hide();
    btnPrint->hide();
    btnPrint->setEnabled(false);
    // InstantPopup opens MoreMenu on a plain click of btnSet.
    btnSet->setPopupMode(QToolButton::InstantPopup);
}

void TfrmBaseBaseInfoManager::buildMenus() {
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    const auto item = [&](QMenu* menu, const char* name, const QString& text, QAbstractButton* button,
                          const QKeySequence& keys = {}) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            // Shortcuts are added to this window with WidgetWithChildrenShortcut, so they fire
            // anywhere inside this window but not in other windows.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        if (button)
            connect(a, &QAction::triggered, this, [button] {
                if (ButtonAvailable(button))
                    button->click();
            });
        return a;
    };
    N1 = item(PopupMenu, "N1", QStringLiteral("新增记录"), btnAdd, QKeySequence(Qt::CTRL | Qt::Key_A));
    N2 = item(PopupMenu, "N2", QStringLiteral("修改记录"), btnMod, QKeySequence(Qt::CTRL | Qt::Key_M));
    N3 = item(PopupMenu, "N3", QStringLiteral("删除记当"), btnDel, QKeySequence(Qt::CTRL | Qt::Key_D));
    N4 = item(PopupMenu, "N4", QStringLiteral("查看记录"), btnView);
    N5 = item(PopupMenu, "N5", QStringLiteral("刷新记录"), btnRefresh);
    PopupMenu->addSeparator();
    N6 = item(PopupMenu, "N6", QStringLiteral("导出EXCEL文件"), btnExcel, QKeySequence(Qt::CTRL | Qt::Key_E));
    N7 = item(PopupMenu, "N7", QStringLiteral("打印报表"), btnPrint);
    N7->setVisible(false);
    PopupMenu->addSeparator();
    N12 = item(PopupMenu, "N12", QStringLiteral("关闭当前窗口"), btnClose);

    // Positions are mapped from the viewport, since customContextMenuRequested reports them in the
    // view's viewport coordinates.
    DBGrid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu->popup(DBGrid->view()->viewport()->mapToGlobal(pos)); });

    MoreMenu = new QMenu(this);
    MoreMenu->setObjectName(QStringLiteral("MoreMenu"));
    // No button is linked, so these two items are connected directly to their handlers.
    N8 = item(MoreMenu, "N8", QStringLiteral("表格列设置"), nullptr);
    mmDefault = item(MoreMenu, "mmDefault", QStringLiteral("恢复默认表格列宽度"), nullptr);
    connect(N8, &QAction::triggered, this, [this] { columnSettings(); });
    connect(mmDefault, &QAction::triggered, this, [this] { defaultWidths(); });
    btnSet->setMenu(MoreMenu);
}

bool TfrmBaseBaseInfoManager::ButtonAvailable(const QAbstractButton* button) {
    // isHidden reflects an explicit hide() even before the window is shown, while isVisible would
    // be false for every button then.
    return button && button->isEnabled() && !button->isHidden();
}

void TfrmBaseBaseInfoManager::AddRecord() {}
void TfrmBaseBaseInfoManager::EditRecord() {}
void TfrmBaseBaseInfoManager::DelRecord() {}
void TfrmBaseBaseInfoManager::ViewRecord() {}
void TfrmBaseBaseInfoManager::RefreshRecord(const ListFilter&) {}
void TfrmBaseBaseInfoManager::PrintRecord() {}

void TfrmBaseBaseInfoManager::LoadList() {
    // By default the first show runs an unfiltered refresh.
    RefreshRecord(ListFilter{});
}

bool TfrmBaseBaseInfoManager::OpenList(const QString& sql, const QList<QPair<QString, db::Value>>& params) {
    try {
        // On failure the error is shown and false is returned.
        runWithProgress([&] { DBGrid->open(sql, params); });
        return true;
    } catch (const std::exception& e) {
        messages().error(ErrorText(e), captionError());
        return false;
    }
}

void TfrmBaseBaseInfoManager::RunInputDialog(const std::function<void()>& open) {
    try {
        open();
    } catch (const std::exception& e) {
        // The error text is prefixed with a "failed to open the form" message.
        messages().error(QStringLiteral("打开窗体失败。") + ErrorText(e), captionError());
    }
}

void TfrmBaseBaseInfoManager::exportGrid() {
    ToExcel(DBGrid, windowTitle().trimmed());
}

void TfrmBaseBaseInfoManager::columnSettings() {
    TfrmSetCol dlg(m_ctx, this);
    dlg.ShowMe(DBGrid, m_tableName, true, formName());
}

void TfrmBaseBaseInfoManager::defaultWidths() {
    if (!DBGrid->isOpen())
        return;
    try {
        // Sets every visible column to 120 and saves that as the layout. An exception leaves what
        // is already shown.
        DBGrid->setVisibleWidths(120);
        DBGrid->saveLayout(formName());
    } catch (...) {
        // the widths stay as they are shown
    }
}

void TfrmBaseBaseInfoManager::FormShow() {
    if (m_formShown)
        return;
    // The flag is set before LoadList, so a show event fired while loading does not repeat the
    // first-show work.
    m_formShown = true;
    LoadList();
    // The saved layout is restored after LoadList has run, then captions and rights are applied
    // only when their names are set.
    DBGrid->restoreLayout(formName());
    if (!m_tableName.isEmpty())
        DBGrid->applyFieldCaptions(m_tableName);
    if (!m_rightsModule.isEmpty())
        ApplyModuleRights(this, dm(), m_rightsModule);
}

void TfrmBaseBaseInfoManager::showEvent(QShowEvent* event) {
    TfrmBaseManager::showEvent(event);
    FormShow();
}

void TfrmBaseBaseInfoManager::closeEvent(QCloseEvent* event) {
    // The layout is saved only for a window that was shown and is not yet closed, so an unshown
    // window never overwrites the stored layout.
    if (!m_closed && m_formShown) {
        try {
            DBGrid->saveLayout(formName());
        } catch (...) {
            // a layout that cannot be written is not worth a message on the way out
        }
    }
    TfrmBaseManager::closeEvent(event);
    // The grid is closed only when the close was accepted, and only once, even if close events
    // repeat.
    if (event->isAccepted() && !m_closed) {
        m_closed = true;
        DBGrid->close();
    }
}

// ---------------------------------------------------------------- search field list

void FieldComboBox::showPopup() {
    // onDropDown refills the list before it opens, so the choices are always rebuilt fresh.
    if (onDropDown)
        onDropDown();
    QComboBox::showPopup();
}

void FieldComboBox::keyPressEvent(QKeyEvent* event) {
    // The list is pick-only: typing does not choose; Enter moves on (the window handles it).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Tab ||
        event->key() == Qt::Key_Backtab) {
        QComboBox::keyPressEvent(event);
        return;
    }
    // Alt+Down goes through showPopup, so the refill happens on the keyboard path too.
    if ((event->modifiers() & Qt::AltModifier) && event->key() == Qt::Key_Down) {
        showPopup();
        return;
    }
    // Every other key is swallowed, so typing cannot change the chosen field.
    event->accept();
}

// ---------------------------------------------------------------- TfrmBaseBaseInfoLeftManager

TfrmBaseBaseInfoLeftManager::TfrmBaseBaseInfoLeftManager(AppContext& ctx, const QString& formName,
                                                         const QString& caption, QWidget* parent)
    : TfrmBaseBaseInfoManager(ctx, formName, caption, parent) {
    pnlSearch = new QFrame(topArea());
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    m_searchLayout = new QHBoxLayout(pnlSearch);
    m_searchLayout->setContentsMargins(6, 4, 6, 4);
    m_searchLayout->setSpacing(6);
    lblField = new QLabel(QStringLiteral("查询字段 "), pnlSearch);
    cbbField = new FieldComboBox(pnlSearch);
    cbbField->setObjectName(QStringLiteral("cbbField"));
    cbbField->setMinimumWidth(130);
    // The combo box and m_fields are cleared together, so index i in the box stays matched to
    // m_fields[i] after FillComboBoxField adds them again.
    cbbField->onDropDown = [this] {
        cbbField->clear();
        m_fields.clear();
        FillComboBoxField();
    };
    lblKey = new QLabel(QStringLiteral("查询内容"), pnlSearch);
    edtKey = new QLineEdit(pnlSearch);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    edtKey->setMinimumWidth(180);
    cbxLike = new QCheckBox(QStringLiteral("精确查询"), pnlSearch);
    cbxLike->setObjectName(QStringLiteral("cbxLike"));
    btnSearch = new QPushButton(QStringLiteral("查找(&S)"), pnlSearch);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    m_searchLayout->addWidget(lblField);
    m_searchLayout->addWidget(cbbField);
    m_searchLayout->addWidget(lblKey);
    m_searchLayout->addWidget(edtKey);
    m_searchLayout->addWidget(cbxLike);
    m_searchLayout->addWidget(btnSearch);
    m_searchLayout->addStretch(1);
    topArea()->layout()->addWidget(pnlSearch);
    topArea()->show();
    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });

    tvClass = new ClassTreeView(mainSplitter());
    tvClass->setObjectName(QStringLiteral("tvClass"));
    tvClass->setMinimumWidth(160);
    // The tree goes to splitter index 0, left of the grid, and stays hidden until setClassTable
    // names a table.
    mainSplitter()->insertWidget(0, tvClass);
    mainSplitter()->setStretchFactor(0, 0);
    mainSplitter()->setStretchFactor(1, 1);
    mainSplitter()->setSizes({200, 800});
    tvClass->hide();
    tvClassMenu = new QMenu(this);
    tvClassRefresh = tvClassMenu->addAction(QStringLiteral("刷新类别"));
    tvClassRefresh->setObjectName(QStringLiteral("N16"));
    tvClass->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvClass, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { tvClassMenu->popup(tvClass->viewport()->mapToGlobal(pos)); });
    connect(tvClassRefresh, &QAction::triggered, this, [this] { ReloadClassTree(); });
    // A null current item, for example while the tree is being cleared, does not reload the list.
    connect(tvClass, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current)
            ClassChanged();
    });
    btnClass->hide();
    connect(btnClass, &QToolButton::clicked, this, [this] { ClassOperate(); });
    connect(&CategoryChanges::instance(), &CategoryChanges::changed, this,
            &TfrmBaseBaseInfoLeftManager::categoriesChanged);
}

void TfrmBaseBaseInfoLeftManager::categoriesChanged(const QString& table) {
    // Ignores changes to other tables (compared without letter case), windows with no tree, and
    // windows not yet shown.
    if (m_classTable.isEmpty() || table.compare(m_classTable, Qt::CaseInsensitive) != 0 || !isFormShown())
        return;
    // The tree is rebuilt with the same category chosen; the list is left as it is.
    const std::optional<int> current = tvClass->classIdOf(tvClass->currentItem());
    // Blocking the tree's signals keeps the rebuild and reselection from firing
    // currentItemChanged, and so from running ClassChanged.
    const QSignalBlocker quiet(tvClass);
    ReloadClassTree();
    if (current)
        tvClass->selectClass(*current);
}

void TfrmBaseBaseInfoLeftManager::setClassTable(const QString& table) {
    m_classTable = table;
    // The tree and the class button are shown only for a non-empty table name.
    tvClass->setVisible(!table.isEmpty());
    btnClass->setVisible(!table.isEmpty());
}

void TfrmBaseBaseInfoLeftManager::setClassRefreshAction(const QString& name, const QString& text) {
    tvClassRefresh->setObjectName(name);
    tvClassRefresh->setText(text);
}

void TfrmBaseBaseInfoLeftManager::addSearchField(const QString& enName, const QString& chName) {
    // Appended in the same order as the combo box items, so the two indexes stay aligned.
    m_fields.append({enName, chName});
    cbbField->addItem(chName);
}

void TfrmBaseBaseInfoLeftManager::FillComboBoxField() {}

void TfrmBaseBaseInfoLeftManager::SearchRecord(const QString& AFieldName, const QString& AKey, bool AExact) {
    ListFilter filter;
    filter.field = AFieldName;
    filter.key = AKey;
    filter.exact = AExact;
    RefreshRecord(filter);
}

void TfrmBaseBaseInfoLeftManager::DropDownFields() {
    cbbField->showPopup();
}

void TfrmBaseBaseInfoLeftManager::btnSearchClick() {
    const int i = cbbField->currentIndex();
    // currentIndex is -1 when nothing is chosen. Example: an empty list gives -1, so a hint box is
    // shown and the list drops down, which also refills it.
    if (i < 0 || i >= m_fields.size()) {
        messages().information(QStringLiteral("请选择查询字段。"), captionInfo());
        DropDownFields();
        return;
    }
    SearchRecord(m_fields[i].FEnName, edtKey->text().trimmed(), cbxLike->isChecked());
}

bool TfrmBaseBaseInfoLeftManager::enterPressed(QWidget* control) {
    // Enter moves focus from the field list to the text box. Enter in the text box runs the
    // search, and any other control is passed to the base class.
    if (control == cbbField) {
        edtKey->setFocus();
        return true;
    }
    if (control == edtKey) {
        btnSearchClick();
        return true;
    }
    return TfrmBaseBaseInfoManager::enterPressed(control);
}

void TfrmBaseBaseInfoLeftManager::ReloadClassTree() {
    if (!m_classTable.isEmpty())
        tvClass->LoadClassTree(dm(), messages(), m_classTable);
}

void TfrmBaseBaseInfoLeftManager::LoadList() {
    if (m_classTable.isEmpty())
        RefreshRecord(ListFilter{});
    else
        ReloadClassTree(); // selecting the root lists everything
}

void TfrmBaseBaseInfoLeftManager::ClassChanged() {
    ListFilter filter;
    // The filter gets every id of the current category's subtree, so bills in subcategories are
    // listed too.
    for (int id : tvClass->currentSubtree())
        filter.classIds.append(id);
    RefreshRecord(filter);
}

void TfrmBaseBaseInfoLeftManager::ClassOperate() {
    if (m_classTable.isEmpty())
        return;
    TfrmClassSelect dlg(m_ctx, this);
    dlg.ShowMe(m_classTable);
    // The tree is rebuilt after the category dialog closes, so edits made there show up.
    ReloadClassTree();
}

// ---------------------------------------------------------------- TfrmBaseBaseInfoNotLeftManager

TfrmBaseBaseInfoNotLeftManager::TfrmBaseBaseInfoNotLeftManager(AppContext& ctx, const QString& formName,
                                                               const QString& caption, QWidget* parent)
    : TfrmBaseBaseInfoManager(ctx, formName, caption, parent) {
    // Without a category tree, the class button has nothing to work on, so it is hidden.
    btnClass->hide();
}

} // namespace vx
