/*
 * Provides a two-pane pick dialog (a class tree on the left, a search box, grid and buttons on the
 * right) and the trading-unit picker built on it. TfrmSelectBase owns the flow: Prepare runs once
 * to load the tree and the unfiltered list. A tree selection, Enter in the search box, or a new
 * record each reload the grid through the subclass's pickQuery, and choosing sets FIsSelect and
 * accepts. The subclass supplies the columns, query, texts and add dialog. PickCustom wraps it
 * all, returning the chosen row's fields or nullopt.
 */
#include "masterdata/ui/Unit_SelectCustom.h"

#include "data/Categories.h"
#include "masterdata/TradingUnits.h"
#include "masterdata/ui/Unit_EditCustom.h"
#include "ui/AppContext.h"
#include "ui/ClassTreeView.h"
#include "ui/DataGrid.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace vx::masterdata {

// ---------------------------------------------------------------- TfrmSelectBase

TfrmSelectBase::TfrmSelectBase(AppContext& ctx, const QString& formName, const QString& caption,
                               const QString& classTable, const QString& searchName, QWidget* parent)
    : TfrmBase(parent), m_ctx(ctx), m_classTable(classTable) {
    setObjectName(formName);
    setWindowTitle(caption);
    resize(960, 580);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    // The tree is created straight into the splitter; the search box, grid and buttons share the
    // right-hand widget.
    tvClass = new ClassTreeView(split);
    tvClass->setObjectName(QStringLiteral("tvClass"));
    tvClass->setMinimumWidth(170);
    auto* right = new QWidget(split);
    m_right = new QVBoxLayout(right);
    m_right->setContentsMargins(0, 0, 0, 0);
    edtSearch = new QLineEdit(right);
    edtSearch->setObjectName(searchName);
    edtSearch->setMinimumHeight(26);
    m_right->addWidget(edtSearch);
    gdGrid = new DataGrid(ctx.dm, right);
    gdGrid->setObjectName(QStringLiteral("gdGrid"));
    m_right->addWidget(gdGrid, 1);
    m_buttons = new QHBoxLayout;
    m_buttons->addStretch(1);
    btnAddUnit = new QPushButton(QStringLiteral("新增"), right);
    btnAddUnit->setObjectName(QStringLiteral("btnAddUnit"));
    btnSelect = new QPushButton(QStringLiteral("       选择       "), right);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnClose = new QPushButton(QStringLiteral("关闭"), right);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton* b : {btnAddUnit, btnSelect, btnClose}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(80);
        m_buttons->addWidget(b);
    }
    m_right->addLayout(m_buttons);
    split->addWidget(tvClass);
    split->addWidget(right);
    // Extra width on resize goes to the right pane only; the tree keeps its size.
    split->setStretchFactor(1, 1);
    // The starting split sums to 960, the dialog's width.
    split->setSizes({190, 770});
    layout->addWidget(split);

    // The filter catches the Down key in the search box; see eventFilter.
    edtSearch->installEventFilter(this);
    // Typing goes to the search box: the list, then the buttons follow; the tree comes last.
    setTabOrder(edtSearch, gdGrid->view());
    setTabOrder(gdGrid->view(), btnAddUnit);
    setTabOrder(btnAddUnit, btnSelect);
    setTabOrder(btnSelect, btnClose);
    setTabOrder(btnClose, tvClass);
    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(btnAddUnit, &QPushButton::clicked, this, [this] { btnAddUnitClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(gdGrid, &DataGrid::rowDoubleClicked, this, [this] { btnSelectClick(); });
    // While Prepare fills the tree, the current item changes without the user acting;
    // m_loadingTree stops each change from firing a query.
    connect(tvClass, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current && !m_loadingTree)
            classChanged();
    });
}

Messages& TfrmSelectBase::messages() const {
    return m_ctx.messages;
}
Tdm& TfrmSelectBase::dm() const {
    return m_ctx.dm;
}

// Prepare runs only once per dialog, so a second ShowMe keeps the tree, the list and any filter as
// they were.
void TfrmSelectBase::Prepare() {
    if (m_prepared)
        return;
    m_prepared = true;
    edtSearch->setPlaceholderText(placeholder());
    m_loadingTree = true;
    tvClass->LoadClassTree(m_ctx.dm, m_ctx.messages, m_classTable);
    m_loadingTree = false;
    // A subclass can set m_skipInitialLoad to open with an empty grid instead of the unfiltered
    // list.
    if (!m_skipInitialLoad)
        Load(PickFilter{});
    gdGrid->restoreLayout(objectName());
}

void TfrmSelectBase::ShowMe() {
    Prepare();
    exec();
}

// On a failed query the subclass's prefix and the error text are shown, and the dialog stays
// usable.
void TfrmSelectBase::Load(const PickFilter& filter) {
    try {
        const BoundSql q = pickQuery(filter);
        gdGrid->open(q.sql, q.params);
    } catch (const std::exception& e) {
        messages().information(loadErrorPrefix() + ErrorText(e), captionInfo());
    }
}

// The filter carries only class ids, so picking a class drops any search key.
void TfrmSelectBase::classChanged() {
    PickFilter f;
    for (int id : tvClass->currentSubtree())
        f.classIds.append(id);
    Load(f);
}

void TfrmSelectBase::Search(const QString& key) {
    PickFilter f;
    // Surrounding spaces are removed, e.g. "  abc " searches for "abc"; the class choice is not
    // kept.
    f.key = key.trimmed();
    Load(f);
}

// beforeChoose runs before the flag is set and the dialog accepted, while the grid still holds the
// current row.
void TfrmSelectBase::btnSelectClick() {
    if (!gdGrid->isOpen() || gdGrid->isEmpty()) {
        messages().warning(nothingText(), captionWarning());
        return;
    }
    beforeChoose();
    FIsSelect = true;
    accept();
}

// The list is reloaded unfiltered even when the add dialog failed to open, so a new record shows
// but any search or class filter is dropped.
void TfrmSelectBase::btnAddUnitClick() {
    try {
        openAddDialog();
    } catch (const std::exception& e) {
        messages().error(QStringLiteral("打开窗体失败。") + ErrorText(e), captionError());
    }
    Load(PickFilter{});
}

// Enter in the search box searches rather than chooses; Enter in the grid chooses.
bool TfrmSelectBase::enterPressed(QWidget* control) {
    if (control == edtSearch) {
        Search(edtSearch->text());
        return true;
    }
    if (gdGrid->owns(control)) {
        btnSelectClick();
        return true;
    }
    return TfrmBase::enterPressed(control);
}

bool TfrmSelectBase::eventFilter(QObject* watched, QEvent* event) {
    // Down leaves the search box for the grid and is consumed, so the box never sees it.
    if (watched == edtSearch && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down) {
        // Into the found rows (the box shows its hint again; the rows stay): Enter there chooses.
        edtSearch->clear();
        gdGrid->view()->setFocus();
        // The first row becomes current only if no row is current yet, so Enter right after Down
        // has a row to choose.
        if (gdGrid->isOpen() && !gdGrid->isEmpty() && gdGrid->currentRow() < 0)
            gdGrid->setCurrentRow(0);
        return true;
    }
    return TfrmBase::eventFilter(watched, event);
}

void TfrmSelectBase::showEvent(QShowEvent* event) {
    TfrmBase::showEvent(event);
    // What the user types lands in the search box, which holds any key the opener typed.
    edtSearch->setFocus(Qt::OtherFocusReason);
    // The cursor goes to the end without selecting, so a key typed before the dialog opened is not
    // overwritten by the next keystroke.
    edtSearch->end(false);
}

// accept and reject both end in done, so the column layout is saved however the dialog closes.
void TfrmSelectBase::done(int result) {
    try {
        gdGrid->saveLayout(objectName());
    } catch (...) {
        // a layout that cannot be written is not worth a message on the way out
    }
    TfrmBase::done(result);
}

// ---------------------------------------------------------------- TfrmSelectCustom

TfrmSelectCustom::TfrmSelectCustom(AppContext& ctx, QWidget* parent)
    : TfrmSelectBase(ctx, QStringLiteral("frmSelectCustom"), QStringLiteral("往来单位选择"),
                     ZlCustomClassTable(), QStringLiteral("edtCustom"), parent) {
    GridColumn state = MakeColumn(QStringLiteral("CUSSTATE"), QStringLiteral("使用状态"), ColumnKind::Bool);
    state.trueText = QStringLiteral("启用");
    state.falseText = QStringLiteral("停用");
    gdGrid->setColumns({
        MakeColumn(QStringLiteral("CUSCODE"), QStringLiteral("编码")),
        MakeColumn(QStringLiteral("CUSNAME"), QStringLiteral("名称")),
        MakeColumn(QStringLiteral("CUSADDR"), QStringLiteral("联系地址")),
        MakeColumn(QStringLiteral("CUSPHONE"), QStringLiteral("电话")),
        MakeColumn(QStringLiteral("CUSEMAIL"), QStringLiteral("邮箱")),
        MakeColumn(QStringLiteral("CUSURL"), QStringLiteral("网站")),
        MakeColumn(QStringLiteral("CUSFAX"), QStringLiteral("传真")),
        MakeColumn(QStringLiteral("CUSNOTE"), QStringLiteral("备注说明")),
        MakeColumn(QStringLiteral("CUSBANK"), QStringLiteral("开户行")),
        MakeColumn(QStringLiteral("CUSACCNO"), QStringLiteral("开户帐号")),
        MakeColumn(QStringLiteral("CUSTAXNO"), QStringLiteral("税号")),
        state,
        MakeColumn(QStringLiteral("INPUTDATE"), QStringLiteral("录入时间")),
        MakeColumn(QStringLiteral("LASTDATE"), QStringLiteral("最后修改时间")),
        MakeColumn(QStringLiteral("CUSMAN"), QStringLiteral("联系人")),
        MakeColumn(QStringLiteral("IMCODE"), QStringLiteral("拼音简码")),
    });
}

BoundSql TfrmSelectCustom::pickQuery(const PickFilter& filter) const {
    return TradingUnitPickQuery(filter);
}
QString TfrmSelectCustom::placeholder() const {
    return TradingUnitPickPlaceholder();
}
QString TfrmSelectCustom::nothingText() const {
    return QStringLiteral("没有客户信息。");
}
QString TfrmSelectCustom::loadErrorPrefix() const {
    return QStringLiteral("错误提示：");
}

// The add dialog is created on the stack and gone when AddRecord returns; btnAddUnitClick then
// reloads the list.
void TfrmSelectCustom::openAddDialog() {
    TfrmEditCustom dlg(m_ctx, this);
    dlg.AddRecord();
}

// The dialog stays alive until the return, so the grid's current row can still be read after exec
// has closed it; a close without choosing gives nullopt.
std::optional<PickedCustom> PickCustom(AppContext& ctx, QWidget* parent) {
    TfrmSelectCustom dlg(ctx, parent);
    dlg.ShowMe();
    if (!dlg.FIsSelect)
        return std::nullopt;
    const DataGrid* g = dlg.gdGrid;
    return PickedCustom{g->text(QStringLiteral("CUSCODE")), g->text(QStringLiteral("CUSNAME")),
                        g->text(QStringLiteral("CUSADDR")), g->text(QStringLiteral("CUSPHONE")),
                        g->text(QStringLiteral("CUSMAN"))};
}

} // namespace vx::masterdata
