/*
 * Builds the report windows: a toolbar of view, refresh, export, print, more and close above a
 * grid whose query runs through a cancellable progress runner. TfrmBaseQueryManager routes buttons
 * and double click to the overridable ViewRecord, RefreshRecord and PrintRecord, and refuses view,
 * export and print while the grid is closed or empty. FormShow runs once on first show: the list,
 * then the saved layout, AfterLayout and the module rights; closeEvent saves the layout and closes
 * the grid once. TfrmBaseQueryLeftManager puts the grid in a splitter beside a criteria tab with
 * the date range, option and check-and-combo filter areas and the 生成报表 button.
 */
#include "ui/UnitBaseQueryManager.h"

#include "common/Error.h"
#include "common/Text.h"
#include "data/UnitDm.h"
#include "ui/AppContext.h"
#include "ui/BackgroundWait.h"
#include "ui/Unit_SetCol.h"
#include "ui/WindowRegistry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx {

namespace {

// Uses the list windows' enabled-and-not-hidden test, so a double click obeys the same rule as the
// view button.
bool available(const QAbstractButton* b) {
    return TfrmBaseBaseInfoManager::ButtonAvailable(b);
}

} // namespace

// ---------------------------------------------------------------- TfrmBaseQueryManager

TfrmBaseQueryManager::TfrmBaseQueryManager(AppContext& ctx, const QString& formName, const QString& caption,
                                           QWidget* parent)
    : TfrmBaseManager(ctx, formName, caption, parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ttBar = new ToolbarFrame(this);
    btnView =
        ttBar->addButton("btnView", QStringLiteral("      查看      "), QStyle::SP_FileDialogContentsView);
    btnRefresh = ttBar->addButton("btnRefresh", QStringLiteral("      刷新      "), QStyle::SP_BrowserReload);
    btnExcel = ttBar->addButton("btnExcel", QStringLiteral("导出"), QStyle::SP_DialogSaveButton);
    btnPrint = ttBar->addButton("btnPrint", QStringLiteral("打印"), QStyle::SP_FileDialogListView);
    btnSet = ttBar->addButton("btnSet", QStringLiteral("更多"), QStyle::SP_ToolBarVerticalExtensionButton);
    btnClose = ttBar->addButton("btnClose", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);
    // InstantPopup makes a click on 更多 open MoreMenu at once, as the button has no click handler
    // of its own.
    btnSet->setPopupMode(QToolButton::InstantPopup);
    layout->addWidget(ttBar);

    m_body = new QWidget(this);
    auto* body = new QHBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    DBGrid = new DataGrid(ctx.dm, m_body);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setEmptyText(QStringLiteral("暂无数据显示"));
    // A report over years of bills may take a while: the window stays painted and offers 取消.
    DBGrid->query()->setRunner(CancellableGridRunner(ctx.progress, ctx.dm.conn(), LoadingText()));
    body->addWidget(DBGrid);
    layout->addWidget(m_body, 1);

    MoreMenu = new QMenu(this);
    MoreMenu->setObjectName(QStringLiteral("MoreMenu"));
    N1 = MoreMenu->addAction(QStringLiteral("表格列设置"));
    N1->setObjectName(QStringLiteral("N1"));
    mmDefault = MoreMenu->addAction(QStringLiteral("恢复默认表格列宽度"));
    mmDefault->setObjectName(QStringLiteral("mmDefault"));
    btnSet->setMenu(MoreMenu);
    // The column settings dialog works on this window's table name and grid, and is keyed by the
    // form name.
    connect(N1, &QAction::triggered, this, [this] {
        TfrmSetCol dlg(m_ctx, this);
        dlg.ShowMe(DBGrid, m_tableName, false, this->formName());
    });
    connect(mmDefault, &QAction::triggered, this, [this] { defaultWidths(); });

    connect(btnView, &QToolButton::clicked, this, [this] { btnViewClick(); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshRecord(); });
    connect(btnExcel, &QToolButton::clicked, this, [this] { btnExcelClick(); });
    connect(btnPrint, &QToolButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnClose, &QToolButton::clicked, this, [this] { close(); });
    // A double click views only while btnView may act, so rights that hide or disable it also
    // block the double click.
    connect(DBGrid, &DataGrid::rowDoubleClicked, this, [this] {
        if (available(btnView))
            btnViewClick();
    });
    // Errors raised while the grid fetches rows reach the user through the error box rather than
    // an exception.
    connect(DBGrid, &DataGrid::fetchFailed, this,
            [this](const QString& text) { messages().error(text, captionError()); });
}

TfrmBaseQueryManager::~TfrmBaseQueryManager() = default;

void TfrmBaseQueryManager::ViewRecord() {}
void TfrmBaseQueryManager::RefreshRecord() {}
void TfrmBaseQueryManager::setPrintKind(const QString& kind) {
    m_printKind = kind;
    // Printing needs a report kind and a report service; without either the button stays disabled
    // with the not-available tip, e.g. setPrintKind("") always disables it.
    const bool can = !kind.isEmpty() && m_ctx.windows && m_ctx.windows->showReport;
    btnPrint->setEnabled(can);
    btnPrint->setToolTip(can ? QString() : NotAvailableText());
}

void TfrmBaseQueryManager::PrintRecord() {
    // Repeats the setPrintKind test and also needs a grid query, because a window may call
    // PrintRecord directly.
    if (m_printKind.isEmpty() || !m_ctx.windows || !m_ctx.windows->showReport || !DBGrid->query())
        return;
    // printPeriod supplies the period; the left window answers it from dDate1 and dDate2.
    const QPair<QDate, QDate> period = printPeriod();
    // The report gets the grid's own statement and bound parameters, so it covers the same rows
    // the grid is showing.
    m_ctx.windows->showReport(m_ctx, this,
                              {m_printKind, QString(), period.first, period.second,
                               BoundSql{DBGrid->query()->sql(), DBGrid->query()->params()}});
}

void TfrmBaseQueryManager::btnViewClick() {
    // View, export and print each stop with their own warning on a closed or empty grid, so the
    // overridden operation never sees an empty list.
    if (!DBGrid->isOpen() || DBGrid->isEmpty()) {
        messages().warning(QStringLiteral("没有数据可查看。"), captionWarning());
        return;
    }
    ViewRecord();
}

void TfrmBaseQueryManager::btnExcelClick() {
    if (!DBGrid->isOpen() || DBGrid->isEmpty()) {
        messages().warning(QStringLiteral("没有数据可导出。"), captionWarning());
        return;
    }
    // The window title is passed as the sheet name; ToExcel trims it.
    ToExcel(DBGrid, windowTitle());
}

void TfrmBaseQueryManager::btnPrintClick() {
    if (!DBGrid->isOpen() || DBGrid->isEmpty()) {
        messages().warning(QStringLiteral("没有数据可打印。"), captionWarning());
        return;
    }
    PrintRecord();
}

void TfrmBaseQueryManager::defaultWidths() {
    if (!DBGrid->isOpen())
        return;
    try {
        // Sets the visible columns to a width of 120 and saves that as the layout, so the next
        // first show restores these widths too; a failure leaves the widths shown and says
        // nothing.
        DBGrid->setVisibleWidths(120);
        DBGrid->saveLayout(formName());
    } catch (...) {
        // the widths stay as they are shown
    }
}

void TfrmBaseQueryManager::LoadList() {
    RefreshRecord();
}

void TfrmBaseQueryManager::AfterLayout() {}

void TfrmBaseQueryManager::FormShow() {
    // m_formShown makes this run once even though every showEvent calls it.
    if (m_formShown)
        return;
    m_formShown = true;
    // LoadList stands outside the try, so only the layout, AfterLayout and rights steps are
    // reported as 初始化失败.
    LoadList();
    try {
        DBGrid->restoreLayout(formName());
        AfterLayout();
        // Rights are applied last, after AfterLayout, so controls a window adds or shows there are
        // also tested.
        if (!m_rightsModule.isEmpty())
            ApplyModuleRights(this, dm(), m_rightsModule);
    } catch (const std::exception& e) {
        messages().error(QStringLiteral("初始化失败。") + ErrorText(e), captionError());
    }
}

void TfrmBaseQueryManager::showEvent(QShowEvent* event) {
    TfrmBaseManager::showEvent(event);
    FormShow();
}

void TfrmBaseQueryManager::closeEvent(QCloseEvent* event) {
    // The layout is saved only after a first show, since before it the restored layout was never
    // applied, and only once.
    if (!m_closed && m_formShown) {
        try {
            DBGrid->saveLayout(formName());
        } catch (...) {
            // a layout that cannot be written is not worth a message on the way out
        }
    }
    TfrmBaseManager::closeEvent(event);
    // The grid is closed only when the close is accepted, and m_closed keeps a second close from
    // repeating it.
    if (event->isAccepted() && !m_closed) {
        m_closed = true;
        DBGrid->close();
    }
}

// ---------------------------------------------------------------- FilterComboBox

FilterComboBox::FilterComboBox(QWidget* parent) : QComboBox(parent) {
    // Editable so that a picked text shows as it is; choose-only combos swallow keys.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void FilterComboBox::showPopup() {
    // With a picker the dialog replaces the popup entirely: a returned value becomes the text, an
    // empty optional leaves it unchanged.
    if (picker) {
        if (const std::optional<QString> v = picker())
            setEditText(*v);
        return;
    }
    if (items) {
        // With an item source the list is refilled each drop-down while the text already shown is
        // kept.
        const QString keep = currentText();
        clear();
        addItems(items());
        setEditText(keep);
    }
    QComboBox::showPopup();
}

void FilterComboBox::keyPressEvent(QKeyEvent* event) {
    // A non-typable combo swallows every key except Tab and Backtab, which still move focus, and
    // Alt+Down, which opens the popup.
    if (m_typable || event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        QComboBox::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))
        showPopup();
    event->accept();
}

// ---------------------------------------------------------------- TfrmBaseQueryLeftManager

QString TfrmBaseQueryLeftManager::FilterPair::value() const {
    // An unchecked or missing check gives an empty value, meaning no filter; otherwise the trimmed
    // combo text.
    return check && check->isChecked() ? combo->currentText().trimmed() : QString();
}

QPair<QDate, QDate> TfrmBaseQueryLeftManager::printPeriod() const {
    return {dDate1->date(), dDate2->date()};
}

TfrmBaseQueryLeftManager::TfrmBaseQueryLeftManager(AppContext& ctx, const QString& formName,
                                                   const QString& caption, QWidget* parent)
    : TfrmBaseQueryManager(ctx, formName, caption, parent), today(QDate::currentDate()) {
    // Relies on the base constructor giving the body a QHBoxLayout; the grid is taken out and put
    // back inside the splitter.
    auto* body = static_cast<QHBoxLayout*>(bodyArea()->layout());
    body->removeWidget(DBGrid);
    auto* splitter = new QSplitter(Qt::Horizontal, bodyArea());
    splitter->setObjectName(QStringLiteral("Splitter1"));
    // Non-collapsible panes keep the criteria tab from being dragged to nothing, together with its
    // 220 minimum width.
    splitter->setChildrenCollapsible(false);

    pgLeft = new QTabWidget(splitter);
    pgLeft->setObjectName(QStringLiteral("pgLeft"));
    pgLeft->setMinimumWidth(220);
    tsLeft = new QWidget;
    tsLeft->setObjectName(QStringLiteral("tsLeft"));
    pgLeft->addTab(tsLeft, QStringLiteral("查询信息"));

    auto* left = new QVBoxLayout(tsLeft);
    left->setContentsMargins(8, 8, 8, 8);
    left->setSpacing(6);
    auto* dates = new QGridLayout;
    dates->setHorizontalSpacing(4);
    const auto dateEdit = [&](const char* name) {
        auto* e = new QDateEdit(tsLeft);
        e->setObjectName(QLatin1String(name));
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return e;
    };
    dDate1 = dateEdit("dDate1");
    dDate2 = dateEdit("dDate2");
    dates->addWidget(new QLabel(QStringLiteral("开始日期 "), tsLeft), 0, 0);
    dates->addWidget(dDate1, 0, 1);
    dates->addWidget(new QLabel(QStringLiteral("结束日期 "), tsLeft), 1, 0);
    dates->addWidget(dDate2, 1, 1);
    dates->setColumnStretch(1, 1);
    left->addLayout(dates);

    m_options = new QVBoxLayout;
    m_options->setSpacing(6);
    left->addLayout(m_options);

    m_pairsLayout = new QGridLayout;
    m_pairsLayout->setHorizontalSpacing(4);
    m_pairsLayout->setVerticalSpacing(4);
    m_pairsLayout->setColumnStretch(1, 1);
    left->addLayout(m_pairsLayout);

    m_bottom = new QVBoxLayout;
    m_bottom->setSpacing(6);
    left->addLayout(m_bottom);

    btnCount = new QPushButton(QStringLiteral("生成报表"), tsLeft);
    btnCount->setObjectName(QStringLiteral("btnCount"));
    btnCount->setMinimumHeight(30);
    left->addWidget(btnCount);
    left->addStretch(1);
    // 生成报表 calls the same RefreshRecord as the toolbar's refresh.
    connect(btnCount, &QPushButton::clicked, this, [this] { RefreshRecord(); });

    splitter->addWidget(pgLeft);
    splitter->addWidget(DBGrid);
    splitter->setStretchFactor(1, 1);
    // Starts at 240 by 800; the stretch factor gives any extra width to the grid.
    splitter->setSizes({240, 800});
    body->addWidget(splitter);

    // Rows of unconfirmed bills in red; a report without ISSH, or an empty one, is drawn normally.
    DBGrid->setRowColor([](const GridQuery& q, int row) {
        const int f = q.fieldIndex(QStringLiteral("ISSH"));
        if (f < 0)
            return QColor();
        const db::Value& v = q.value(row, f);
        return !db::isNull(v) && !db::toBool(v) ? QColor(Qt::red) : QColor();
    });
}

TfrmBaseQueryLeftManager::FilterPair
TfrmBaseQueryLeftManager::addFilterPair(const QString& name, const QString& caption, bool typable) {
    FilterPair p;
    p.check = new QCheckBox(caption, tsLeft);
    p.check->setObjectName(name);
    p.combo = new FilterComboBox(tsLeft);
    // A leading "btn" is replaced, so "btnStore" names its combo "cbbStore" while "Store" gives
    // "cbbStore" as well.
    p.combo->setObjectName(QStringLiteral("cbb") +
                           (name.startsWith(QLatin1String("btn")) ? name.mid(3) : name));
    p.combo->setTypable(typable);
    // The combo stays disabled until its check box is ticked; the toggled connection keeps the two
    // in step.
    p.combo->setEnabled(false);
    p.combo->setMinimumWidth(110);
    connect(p.check, &QCheckBox::toggled, p.combo, &QWidget::setEnabled);
    // The row is the count of pairs added before, so pairs stack in the order they are added.
    const int row = int(m_pairs.size());
    m_pairsLayout->addWidget(p.check, row, 0);
    m_pairsLayout->addWidget(p.combo, row, 1);
    m_pairs.append(p);
    return p;
}

// ---------------------------------------------------------------- TfrmBaseQueryNotLeftManager

TfrmBaseQueryNotLeftManager::TfrmBaseQueryNotLeftManager(AppContext& ctx, const QString& formName,
                                                         const QString& caption, QWidget* parent)
    : TfrmBaseQueryManager(ctx, formName, caption, parent) {}

} // namespace vx
