/*
 * Builds the base list window for bill data, plus a subclass that adds a period and search panel.
 * TfrmBaseDataManager lays out a toolbar above a grid and wires each button, and each popup-menu
 * item, to a virtual record action that subclasses fill in. On the first show, FormShow loads the
 * list, restores the grid layout and captions, and applies module rights. closeEvent saves the
 * layout once. In TfrmBaseDataLeftManager, every filter (year, month, state, field search) goes
 * through SearchRecord into FSearchObj and runSearch. The main grid's current row then drives the
 * detail grid through ShowDetail.
 */
#include "ui/UnitBaseDataManager.h"

#include "common/Error.h"
#include "common/ListPeriod.h"
#include "common/Text.h"
#include "common/UserError.h"
#include "data/UnitDm.h"
#include "ui/AppContext.h"
#include "ui/Unit_SetCol.h"
#include "ui/WindowRegistry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx {

namespace {

bool available(const QAbstractButton* b) {
    // Menu items and the grid's double-click click a button only when this reports it available.
    return TfrmBaseBaseInfoManager::ButtonAvailable(b);
}

} // namespace

// ---------------------------------------------------------------- TfrmBaseDataManager

TfrmBaseDataManager::TfrmBaseDataManager(AppContext& ctx, const QString& formName, const QString& caption,
                                         QWidget* parent)
    : TfrmBaseManager(ctx, formName, caption, parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolbar();
    layout->addWidget(ttBar);

    m_body = new QWidget(this);
    auto* body = new QHBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    DBGridMain = new DataGrid(ctx.dm, m_body);
    DBGridMain->setObjectName(QStringLiteral("DBGridMain"));
    DBGridMain->setEmptyText(QStringLiteral("暂无数据显示"));
    // Drafts in red.
    DBGridMain->setRowColor([](const GridQuery& q, int row) {
        // Rows whose ISSH is false are drawn red; the invalid QColor leaves other rows uncolored.
        return db::toBool(q.value(row, QStringLiteral("ISSH"))) ? QColor() : QColor(Qt::red);
    });
    body->addWidget(DBGridMain);
    layout->addWidget(m_body, 1);

    // buildMenus needs DBGridMain, so it must come after the grid is made.
    buildMenus();

    connect(btnAdd, &QToolButton::clicked, this, [this] { AddRecord(); });
    connect(btnMod, &QToolButton::clicked, this, [this] { EditRecord(); });
    connect(btnDel, &QToolButton::clicked, this, [this] { DelRecord(); });
    connect(btnView, &QToolButton::clicked, this, [this] { ViewRecord(); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshRecord(); });
    connect(btnExcel, &QToolButton::clicked, this, [this] { ToExcel(DBGridMain, windowTitle().trimmed()); });
    connect(btnPrint, &QToolButton::clicked, this, [this] { PrintRecord(); });
    connect(btnSh, &QToolButton::clicked, this, [this] { ConfirRecord(); });
    connect(btnNoSh, &QToolButton::clicked, this, [this] { CancelRecord(); });
    connect(btnClose, &QToolButton::clicked, this, [this] { close(); });
    connect(DBGridMain, &DataGrid::rowDoubleClicked, this, [this] {
        // A double-click on a row acts as the view button, but only while it is available.
        if (available(btnView))
            btnView->click();
    });
    connect(DBGridMain, &DataGrid::fetchFailed, this,
            [this](const QString& text) { messages().error(text, captionError()); });
}

TfrmBaseDataManager::~TfrmBaseDataManager() = default;

void TfrmBaseDataManager::buildToolbar() {
    ttBar = new ToolbarFrame(this);
    const auto make = [&](const char* name, const QString& text, QStyle::StandardPixmap icon) {
        return ttBar->addButton(name, text, icon);
    };
    btnAdd = make("btnAdd", QStringLiteral("新建"), QStyle::SP_FileIcon);
    btnMod = make("btnMod", QStringLiteral("修改"), QStyle::SP_FileDialogDetailedView);
    btnDel = make("btnDel", QStringLiteral("删除"), QStyle::SP_TrashIcon);
    btnView = make("btnView", QStringLiteral("查看"), QStyle::SP_FileDialogContentsView);
    btnRefresh = make("btnRefresh", QStringLiteral("刷新"), QStyle::SP_BrowserReload);
    btnExcel = make("btnExcel", QStringLiteral("导出"), QStyle::SP_DialogSaveButton);
    btnPrint = make("btnPrint", QStringLiteral("打印"), QStyle::SP_FileDialogListView);
    btnSh = make("btnSh", QStringLiteral("审核"), QStyle::SP_DialogApplyButton);
    btnNoSh = make("btnNoSh", QStringLiteral("去审"), QStyle::SP_DialogCancelButton);
    btnSet = make("btnSet", QStringLiteral("更多"), QStyle::SP_ToolBarVerticalExtensionButton);
    btnClose = make("btnClose", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);
    // InstantPopup opens MoreMenu on press; btnSet has no clicked handler of its own.
    btnSet->setPopupMode(QToolButton::InstantPopup);
}

void TfrmBaseDataManager::buildMenus() {
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    const auto item = [&](QMenu* menu, const char* name, const QString& text, QAbstractButton* button,
                          const QKeySequence& keys = {}) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // The shortcut is added to the window with WidgetWithChildrenShortcut, so it works
            // whenever the focus is inside this window, not only while the menu is open.
            addAction(a);
        }
        // Items made with a null button are connected by the caller instead.
        if (button)
            connect(a, &QAction::triggered, this, [button] {
                if (available(button))
                    button->click();
            });
        return a;
    };
    N1 = item(PopupMenu, "N1", QStringLiteral("新增单据"), btnAdd, QKeySequence(Qt::CTRL | Qt::Key_A));
    N2 = item(PopupMenu, "N2", QStringLiteral("修改单据"), btnMod, QKeySequence(Qt::CTRL | Qt::Key_M));
    N3 = item(PopupMenu, "N3", QStringLiteral("删除单据"), btnDel, QKeySequence(Qt::CTRL | Qt::Key_D));
    N4 = item(PopupMenu, "N4", QStringLiteral("查看单据"), btnView);
    N5 = item(PopupMenu, "N5", QStringLiteral("刷新单据"), btnRefresh);
    PopupMenu->addSeparator();
    N7 = item(PopupMenu, "N7", QStringLiteral("导出EXCEL文件"), btnExcel);
    N8 = item(PopupMenu, "N8", QStringLiteral("打印报表"), btnPrint);
    PopupMenu->addSeparator();
    N15 = item(PopupMenu, "N15", QStringLiteral("审核当前单据"), btnSh, QKeySequence(Qt::CTRL | Qt::Key_S));
    N16 = item(PopupMenu, "N16", QStringLiteral("去审当前单据"), btnNoSh, QKeySequence(Qt::CTRL | Qt::Key_O));
    PopupMenu->addSeparator();
    N18 = item(PopupMenu, "N18", QStringLiteral("关闭当前窗口"), btnClose);

    DBGridMain->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridMain->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The request position is in viewport coordinates, hence the viewport mapping.
        PopupMenu->popup(DBGridMain->view()->viewport()->mapToGlobal(pos));
    });

    MoreMenu = new QMenu(this);
    MoreMenu->setObjectName(QStringLiteral("MoreMenu"));
    N9 = item(MoreMenu, "N9", QStringLiteral("表格列设置"), nullptr);
    mmDefault = item(MoreMenu, "mmDefault", QStringLiteral("恢复默认表格列宽度"), nullptr);
    connect(N9, &QAction::triggered, this, [this] {
        TfrmSetCol dlg(m_ctx, this);
        dlg.ShowMe(DBGridMain, m_tableName, true, formName());
    });
    connect(mmDefault, &QAction::triggered, this, [this] {
        // Does nothing before the grid is open; after resetting visible columns to 120 it saves,
        // and a failed save leaves the shown widths in place.
        if (!DBGridMain->isOpen())
            return;
        DBGridMain->setVisibleWidths(120);
        try {
            DBGridMain->saveLayout(formName());
        } catch (...) {
            // the widths stay as they are shown
        }
    });
    btnSet->setMenu(MoreMenu);
}

// Empty hooks, overridden by subclasses; the toolbar and menus call them.
void TfrmBaseDataManager::AddRecord() {}
void TfrmBaseDataManager::EditRecord() {}
void TfrmBaseDataManager::DelRecord() {}
void TfrmBaseDataManager::ViewRecord() {}
void TfrmBaseDataManager::RefreshRecord() {}
void TfrmBaseDataManager::PrintRecord() {}
void TfrmBaseDataManager::ConfirRecord() {}
void TfrmBaseDataManager::CancelRecord() {}

void TfrmBaseDataManager::LoadList() {
    RefreshRecord();
}

void TfrmBaseDataManager::AfterFormShow() {}

void TfrmBaseDataManager::FormShow() {
    // Runs only once per window, even when a page is shown again; the list is loaded before the
    // saved layout and captions are applied to its columns.
    if (m_formShown)
        return;
    m_formShown = true;
    LoadList();
    DBGridMain->restoreLayout(formName());
    if (!m_tableName.isEmpty())
        DBGridMain->applyFieldCaptions(m_tableName, m_fieldFlag.isEmpty() ? QString() : m_fieldFlag);
    if (!m_rightsModule.isEmpty())
        ApplyModuleRights(this, dm(), m_rightsModule);
    AfterFormShow();
}

void TfrmBaseDataManager::showEvent(QShowEvent* event) {
    TfrmBaseManager::showEvent(event);
    FormShow();
}

void TfrmBaseDataManager::closeEvent(QCloseEvent* event) {
    // The layout is saved only after a real first show and only until the close is accepted; save
    // errors are swallowed.
    if (!m_closed && m_formShown) {
        try {
            DBGridMain->saveLayout(formName());
        } catch (...) {
            // a layout that cannot be written is not worth a message on the way out
        }
    }
    TfrmBaseManager::closeEvent(event);
    // A refused close leaves the grid open and lets a later close save the layout again.
    if (event->isAccepted() && !m_closed) {
        m_closed = true;
        DBGridMain->close();
    }
}

// ---------------------------------------------------------------- TfrmBaseDataLeftManager

TfrmBaseDataLeftManager::TfrmBaseDataLeftManager(AppContext& ctx, const QString& formName,
                                                 const QString& caption, QWidget* parent)
    : TfrmBaseDataManager(ctx, formName, caption, parent), today(QDate::currentDate()) {
    // The history item appears only when the window registry supplies billHistory.
    if (ctx.windows && ctx.windows->billHistory) {
        QAction* history = MoreMenu->addAction(QStringLiteral("单据历史"));
        history->setObjectName(QStringLiteral("mmHistory"));
        connect(history, &QAction::triggered, this, &TfrmBaseDataLeftManager::showHistory);
    }
    pnlLeft = new QFrame(bodyArea());
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    pnlLeft->setFixedWidth(200);
    auto* left = new QVBoxLayout(pnlLeft);
    left->setContentsMargins(6, 6, 6, 6);
    left->setSpacing(6);

    auto* dates = new QHBoxLayout;
    dates->setSpacing(4);
    lsbYear = new QListWidget(pnlLeft);
    lsbYear->setObjectName(QStringLiteral("lsbYear"));
    // Row order matters: yearChosen casts the row index to YearItem, and selectCurrentYearAndMonth
    // selects YearItem::ThisYear by index.
    lsbYear->addItems({QStringLiteral("上一年"), QStringLiteral("下一年"), QStringLiteral("前年"),
                       QStringLiteral("去年"), QStringLiteral("今年")});
    lsbMonth = new QListWidget(pnlLeft);
    lsbMonth->setObjectName(QStringLiteral("lsbMonth"));
    for (int m = 1; m <= 12; ++m)
        lsbMonth->addItem(QString::number(m) + QStringLiteral("月份"));
    // Rows 0 to 11 are months and rows 12 to 14 the whole year and its halves; monthChosen passes
    // the row index itself to MonthListPeriod.
    lsbMonth->addItems({QStringLiteral("全年"), QStringLiteral("上半年"), QStringLiteral("下半年")});
    for (QListWidget* l : {lsbYear, lsbMonth})
        l->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    dates->addWidget(lsbYear, 1);
    dates->addWidget(lsbMonth, 1);
    left->addLayout(dates, 1);

    gbState = new QGroupBox(QStringLiteral("选项"), pnlLeft);
    gbState->setObjectName(QStringLiteral("gbState"));
    auto* states = new QVBoxLayout(gbState);
    states->setContentsMargins(8, 4, 8, 4);
    states->setSpacing(2);
    m_states = new QButtonGroup(this);
    const auto radio = [&](const char* name, const QString& text) {
        auto* r = new QRadioButton(text, gbState);
        r->setObjectName(QLatin1String(name));
        states->addWidget(r);
        m_states->addButton(r);
        return r;
    };
    btnShed = radio("btnShed", QStringLiteral("已审核单据"));
    btnNotSh = radio("btnNotSh", QStringLiteral("未审核单据"));
    btnAll = radio("btnAll", QStringLiteral("全部单据"));
    btnOvered = radio("btnOvered", QStringLiteral("已结算单据"));
    btnNoOver = radio("btnNoOver", QStringLiteral("未结算单据"));
    btnAll->setChecked(true);
    // The settled choices stay hidden until setSettledFilter(true); SearchRecord ignores hidden
    // buttons even if checked.
    btnOvered->hide();
    btnNoOver->hide();
    left->addWidget(gbState);

    auto* search = new QGroupBox(QStringLiteral("查询"), pnlLeft);
    search->setObjectName(QStringLiteral("gbSearch"));
    auto* grid = new QGridLayout(search);
    grid->setContentsMargins(6, 4, 6, 6);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    cbbField = new FieldComboBox(search);
    cbbField->setObjectName(QStringLiteral("cbbField"));
    cbbField->onDropDown = [this] {
        // Clearing both the combo and m_fields before the refill keeps their indexes aligned;
        // FillComboBoxField is expected to call addSearchField.
        cbbField->clear();
        m_fields.clear();
        FillComboBoxField();
    };
    edtKey = new QLineEdit(search);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    cbxLike = new QCheckBox(QStringLiteral("确精查询"), search);
    cbxLike->setObjectName(QStringLiteral("cbxLike"));
    const auto dateEdit = [&](const char* name) {
        auto* d = new QDateEdit(search);
        d->setObjectName(QLatin1String(name));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return d;
    };
    dt1 = dateEdit("dt1");
    dt2 = dateEdit("dt2");
    btnSearch = new QPushButton(QStringLiteral("查询(&S)"), search);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    grid->addWidget(new QLabel(QStringLiteral("查询字段 "), search), 0, 0);
    grid->addWidget(cbbField, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("查询内容"), search), 1, 0);
    grid->addWidget(edtKey, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("开始日期 "), search), 2, 0);
    grid->addWidget(dt1, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("结束日期"), search), 3, 0);
    grid->addWidget(dt2, 3, 1);
    grid->addWidget(cbxLike, 4, 0, 1, 2);
    grid->addWidget(btnSearch, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    left->addWidget(search);

    auto* split = new QSplitter(Qt::Vertical, bodyArea());
    split->setObjectName(QStringLiteral("splGrids"));
    split->setChildrenCollapsible(false);
    split->addWidget(DBGridMain);
    DBGridDetail = new DataGrid(ctx.dm, split);
    DBGridDetail->setObjectName(QStringLiteral("DBGridDetail"));
    DBGridDetail->setEmptyText(QStringLiteral("暂无数据显示"));
    split->addWidget(DBGridDetail);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    // The static_cast requires bodyArea()'s layout to be a QHBoxLayout.
    auto* body = static_cast<QHBoxLayout*>(bodyArea()->layout());
    body->addWidget(pnlLeft);
    body->addWidget(split, 1);

    // The default period is the current month; for a day in February of a leap year it runs from
    // the 1st to the 29th.
    FSearchObj.FBeginDate = QDate(today.year(), today.month(), 1);
    FSearchObj.FEndDate = QDate(today.year(), today.month(), today.daysInMonth());
    dt1->setDate(FSearchObj.FBeginDate);
    dt2->setDate(FSearchObj.FEndDate);

    connect(lsbYear, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* i) { yearChosen(lsbYear->row(i)); });
    connect(lsbMonth, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* i) { monthChosen(lsbMonth->row(i)); });
    // The arrow keys move the highlight without a click: the list follows it, so the period
    // highlighted is always the one listed. A click is taken on its release, above.
    connect(lsbYear, &QListWidget::currentRowChanged, this, [this](int row) {
        // A mouse press also changes the current row; skipping it while a button is down stops a
        // second search, since itemClicked runs the search on release.
        if (QApplication::mouseButtons() == Qt::NoButton)
            yearChosen(row);
    });
    connect(lsbMonth, &QListWidget::currentRowChanged, this, [this](int row) {
        if (QApplication::mouseButtons() == Qt::NoButton)
            monthChosen(row);
    });
    connect(m_states, &QButtonGroup::buttonClicked, this, [this] { stateChosen(); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
    connect(DBGridMain, &DataGrid::currentRowChanged, this, [this] { ShowDetail(); });
    // Footer sums cover only columns marked footerSum and use the same filter as the list.
    DBGridMain->setFooterTotals([this] {
        QStringList fields;
        for (const GridColumn& c : DBGridMain->columns())
            if (c.footerSum)
                fields.append(c.field);
        return FetchTotals(dm(), ListTotals(FSearchObj, fields));
    });
}

void TfrmBaseDataLeftManager::setSettledFilter(bool on) {
    btnOvered->setVisible(on);
    btnNoOver->setVisible(on);
}

void TfrmBaseDataLeftManager::addSearchField(const QString& enName, const QString& chName) {
    // The entries of m_fields line up one-to-one with the combo's items, which btnSearchClick
    // relies on.
    m_fields.append({enName, chName});
    cbbField->addItem(chName);
}

void TfrmBaseDataLeftManager::FillComboBoxField() {}

void TfrmBaseDataLeftManager::showHistory() {
    const QString code = currentBillCode();
    if (code.isEmpty()) {
        messages().warning(QStringLiteral("当前没有记录。"), captionWarning());
        return;
    }
    m_ctx.windows->billHistory(m_ctx, this, code);
}

QString TfrmBaseDataLeftManager::currentBillCode() const {
    // Empty when the grid is closed or has no current row; callers treat that as no bill.
    if (!DBGridMain->isOpen() || DBGridMain->currentRow() < 0)
        return {};
    return DBGridMain->text(QStringLiteral("BILLCODE")).trimmed();
}

void TfrmBaseDataLeftManager::selectCurrentYearAndMonth() {
    // The blockers keep the row changes from firing currentRowChanged and starting searches.
    const QSignalBlocker y(lsbYear), m(lsbMonth);
    lsbYear->setCurrentRow(int(YearItem::ThisYear));
    lsbMonth->setCurrentRow(today.month() - 1);
}

void TfrmBaseDataLeftManager::RefreshRecord() {
    // Resets every filter to the current month, all states and no field search.
    FSearchObj = TSearchObj{};
    FSearchObj.FBeginDate = QDate(today.year(), today.month(), 1);
    FSearchObj.FEndDate = QDate(today.year(), today.month(), today.daysInMonth());
    dt1->setDate(FSearchObj.FBeginDate);
    dt2->setDate(FSearchObj.FEndDate);
    btnAll->setChecked(true);
    selectCurrentYearAndMonth();
    m_lastField.clear();
    // The panel shows no field search once the list has none.
    edtKey->clear();
    // With the field and m_lastField cleared, the next search button press does not reuse the old
    // field.
    cbbField->setCurrentIndex(-1);
    SearchRecord(FSearchObj.FBeginDate, FSearchObj.FEndDate, QString(), QString(), false, TBillState::bsAll);
}

void TfrmBaseDataLeftManager::SearchRecord(const QDate& ABeginDate, const QDate& AEndDate,
                                           const QString& AFieldName, const QString& AFieldValue, bool ALike,
                                           TBillState ABs) {
    FSearchObj.FBeginDate = ABeginDate;
    FSearchObj.FEndDate = AEndDate;
    FSearchObj.FFieldName = AFieldName;
    FSearchObj.FFieldValue = AFieldValue;
    FSearchObj.FLike = ALike;
    FSearchObj.FBs = ABs;
    FSearchObj.FSettled = TSettled::Any;
    // The settled filter comes only from a visible, checked settled button; otherwise it is Any.
    if (!btnOvered->isHidden() && btnOvered->isChecked())
        FSearchObj.FSettled = TSettled::Over;
    else if (!btnNoOver->isHidden() && btnNoOver->isChecked())
        FSearchObj.FSettled = TSettled::NotOver;
    runSearch();
}

void TfrmBaseDataLeftManager::runSearch() {
    try {
        const BoundSql s = ListQuery(FSearchObj);
        // s is taken by reference, so the lambda must run before runWithProgress returns.
        runWithProgress([&] { DBGridMain->open(s.sql, s.params); });
    } catch (const UserError& e) {
        // User errors show themselves and other exceptions show their text; the detail grid is
        // refreshed in every case, so it follows whatever the main grid now shows.
        e.showIn(messages());
    } catch (const std::exception& e) {
        messages().error(ErrorText(e), captionError());
    }
    ShowDetail();
}

void TfrmBaseDataLeftManager::ReloadList(const QString& billCode) {
    runSearch();
    if (!billCode.isEmpty() && DBGridMain->isOpen()) {
        // If the bill is not found, the row the grid opened on is kept.
        const int row = DBGridMain->query()->locate(QStringLiteral("BILLCODE"), billCode);
        if (row >= 0)
            DBGridMain->setCurrentRow(row);
    }
}

void TfrmBaseDataLeftManager::ShowDetail() {
    const QString code = currentBillCode();
    // With no current bill the detail grid is closed rather than left showing an old bill.
    if (code.isEmpty()) {
        DBGridDetail->close();
        return;
    }
    try {
        const BoundSql s = DetailQuery(code);
        DBGridDetail->open(s.sql, s.params);
        // Each visible column is fitted to its contents and widened by 20 pixels.
        for (int c = 0; c < DBGridDetail->columnCount(); ++c) {
            if (!DBGridDetail->isColumnVisible(c))
                continue;
            DBGridDetail->view()->resizeColumnToContents(c);
            DBGridDetail->setColumnWidth(c, DBGridDetail->view()->columnWidth(c) + 20);
        }
    } catch (const std::exception& e) {
        messages().error(ErrorText(e), captionError());
    }
}

void TfrmBaseDataLeftManager::yearChosen(int item) {
    if (item < 0)
        return;
    const DatePeriod p = YearListPeriod(YearItem(item), FSearchObj.FBeginDate, today);
    dt1->setDate(p.begin);
    dt2->setDate(p.end);
    SearchRecord(p.begin, p.end, FSearchObj.FFieldName, FSearchObj.FFieldValue, FSearchObj.FLike,
                 FSearchObj.FBs);
}

void TfrmBaseDataLeftManager::monthChosen(int item) {
    if (item < 0)
        return;
    // A month is taken in the year of the period shown, so after choosing a past year, picking a
    // month stays in that year; an invalid begin date falls back to this year.
    const int year = FSearchObj.FBeginDate.isValid() ? FSearchObj.FBeginDate.year() : today.year();
    const DatePeriod p = MonthListPeriod(item, year);
    dt1->setDate(p.begin);
    dt2->setDate(p.end);
    SearchRecord(p.begin, p.end, FSearchObj.FFieldName, FSearchObj.FFieldValue, FSearchObj.FLike,
                 FSearchObj.FBs);
}

void TfrmBaseDataLeftManager::stateChosen() {
    TBillState state = TBillState::bsAll;
    // The settled and unsettled choices also count as audited; only the not-audited choice maps to
    // bsCancel, and all states to bsAll.
    if (btnShed->isChecked() || btnOvered->isChecked() || btnNoOver->isChecked())
        state = TBillState::bsComfir;
    else if (btnNotSh->isChecked())
        state = TBillState::bsCancel;
    SearchRecord(FSearchObj.FBeginDate, FSearchObj.FEndDate, FSearchObj.FFieldName, FSearchObj.FFieldValue,
                 FSearchObj.FLike, state);
}

void TfrmBaseDataLeftManager::btnSearchClick() {
    const int i = cbbField->currentIndex();
    // An invalid combo index keeps the last field; the like flag is the negation of cbxLike, so a
    // checked box asks for a non-like search.
    if (i >= 0 && i < m_fields.size())
        m_lastField = m_fields[i].FEnName;
    SearchRecord(dt1->date(), dt2->date(), m_lastField, edtKey->text().trimmed(), !cbxLike->isChecked(),
                 FSearchObj.FBs);
}

void TfrmBaseDataLeftManager::AfterFormShow() {
    // The current year and month are highlighted with signals blocked, so no second search runs;
    // the detail grid gets its captions before its first fill.
    selectCurrentYearAndMonth();
    DBGridDetail->applyFieldCaptions(QStringLiteral("ZLSPINFO"));
    ShowDetail();
}

bool TfrmBaseDataLeftManager::enterPressed(QWidget* control) {
    // Enter in the search text runs the search instead of moving the focus.
    if (control == edtKey) {
        btnSearchClick();
        return true;
    }
    return TfrmBaseDataManager::enterPressed(control);
}

} // namespace vx
