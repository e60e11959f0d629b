/*
 * Builds the operator-rights window, the add/edit operator dialog and a fallback employee list.
 * TfrmUserManager keeps m_rows and m_model aligned row for row: reload refills both from
 * ListOperators, the grid's current row doubles as the index into m_rows, and loadTree rebuilds
 * the rights tree for whichever row is current. Permission checks, deletes and rights saving go
 * through m_admin, with the selected row, which may be null, and for saving the states from
 * treeStates(). TfrmEditUser collects its fields into an OperatorInput, lets OperatorAdmin::save
 * decide, and on failure focuses the widget whose object name comes back. EmployeeChooser is used
 * only when the context has no employeePicker.
 */
#include "admin/ui/Unit_UserManager.h"
#include "common/Text.h"

#include "common/Messages.h"
#include "common/Progress.h"
#include "data/UnitDm.h"
#include "ui/AppContext.h"
#include "ui/UnitBase.h"
#include "ui/WindowRegistry.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx::admin {

namespace {

// Both grids are read-only and select one whole row at a time, so currentIndex().row() is what
// selectedOperator and EmployeeChooser::choose index by.
QTableView* makeGrid(QWidget* parent, QStandardItemModel* model) {
    auto* grid = new QTableView(parent);
    grid->setObjectName(QStringLiteral("DBGrid"));
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(24);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setHighlightSections(false);
    return grid;
}

// Only typed characters are checked: editing keys and shortcuts (Ctrl+A, Ctrl+C ...) pass.
bool isPasswordKey(const QKeyEvent* event) {
    // Returns true to let the key through and false to block it; a key with no text, or one held
    // with Ctrl, Alt or Meta, is let through before any character is looked at.
    const QString text = event->text();
    if (text.isEmpty() || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return true;
    // Any non-printable character, such as the one Backspace or Tab produces, counts as an editing
    // key and passes before the whitelist below.
    for (QChar c : text)
        if (!c.isPrint())
            return true;
    // Every printable character must be an ASCII letter, a digit or one of ! . _ ~; for example
    // "a" passes, while "@", a space or a Chinese character returns false.
    for (QChar c : text) {
        const ushort u = c.unicode();
        const bool ok = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                        u == '!' || u == '.' || u == '_' || u == '~';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- TfrmUserManager

TfrmUserManager::TfrmUserManager(AppContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_admin(ctx.dm, ctx.messages) {
    setObjectName(QStringLiteral("frmUserManager"));
    setWindowTitle(QStringLiteral("操作员权限管理"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(4);
    // Each button is created, named and appended to the toolbar in call order, so the calls below
    // give the left-to-right order on screen.
    const auto tool = [&](QPushButton*& b, const char* name, const char16_t* caption) {
        b = new QPushButton(S(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(72, 30);
        b->setCursor(Qt::PointingHandCursor);
        toolbar->addWidget(b);
    };
    tool(btnAdd, "btnAdd", u"新建");
    tool(btnMod, "btnMod", u"修改");
    tool(btnDel, "btnDel", u"删除");
    tool(btnRefresh, "btnRefresh", u"刷新");
    tool(btnSave, "btnSave", u"保存权限");
    tool(btnSelectAll, "btnSelectAll", u"全选");
    tool(btnClean, "btnClean", u"全清");
    tool(btnClose, "btnClose", u"退出");
    toolbar->addStretch();
    root->addLayout(toolbar);

    auto* split = new QSplitter(this);
    // Four columns, filled in this order by reload: code, name, state text and note.
    m_model = new QStandardItemModel(0, 4, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("操作员编码"), QStringLiteral("操作员名称"),
                                        QStringLiteral("状态"), QStringLiteral("描述说明")});
    DBGrid = makeGrid(split, m_model);
    DBGrid->setColumnWidth(0, 100);
    DBGrid->setColumnWidth(1, 100);
    DBGrid->setColumnWidth(2, 100);
    DBGrid->setColumnWidth(3, 300);

    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(4, 0, 0, 0);
    auto* radios = new QHBoxLayout;
    rbExpand = new QRadioButton(QStringLiteral("全部展开"), right);
    rbExpand->setObjectName(QStringLiteral("rbExpand"));
    rbCollapse = new QRadioButton(QStringLiteral("全部收缩"), right);
    rbCollapse->setObjectName(QStringLiteral("rbCollapse"));
    // Collapse starts checked, so a freshly built tree stays collapsed unless rbExpand is chosen.
    rbCollapse->setChecked(true);
    radios->addWidget(rbExpand);
    radios->addWidget(rbCollapse);
    radios->addStretch();
    rightLayout->addLayout(radios);
    tvQX = new QTreeWidget(right);
    tvQX->setObjectName(QStringLiteral("tvQX"));
    tvQX->setHeaderHidden(true);
    rightLayout->addWidget(tvQX, 1);
    split->addWidget(DBGrid);
    split->addWidget(right);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    root->addWidget(split, 1);

    // Only the button that turns on acts; the toggled(false) from the other radio is ignored, so
    // each switch runs exactly one expand or collapse.
    connect(rbExpand, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            tvQX->expandAll();
    });
    connect(rbCollapse, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            tvQX->collapseAll();
    });
    // The code is copied before reload because reload clears m_rows and would leave r dangling.
    // The list is then reread and the clicked operator found again by code; if it is gone, reload
    // has already selected row 0 and loadTree shows that row's tree.
    connect(DBGrid, &QTableView::clicked, this, [this](const QModelIndex&) {
        const OperatorRow* r = selectedOperator();
        const QString code = r ? r->code : QString();
        reload();
        if (!selectOperator(code))
            loadTree();
    });
    connect(btnAdd, &QPushButton::clicked, this, &TfrmUserManager::addOperator);
    connect(btnMod, &QPushButton::clicked, this, &TfrmUserManager::editOperator);
    connect(btnDel, &QPushButton::clicked, this, &TfrmUserManager::deleteOperator);
    // Refresh needs both calls because reload leaves tvQX untouched.
    connect(btnRefresh, &QPushButton::clicked, this, [this] {
        reload();
        loadTree();
    });
    connect(btnSave, &QPushButton::clicked, this, &TfrmUserManager::saveRights);
    // Select-all and clear-all first ask m_admin with the selected row, possibly nullptr, and only
    // then touch the tree.
    connect(btnSelectAll, &QPushButton::clicked, this, [this] {
        if (m_admin.canSelectAll(selectedOperator()))
            setAllChecked(true);
    });
    connect(btnClean, &QPushButton::clicked, this, [this] {
        if (m_admin.canClearAll(selectedOperator()))
            setAllChecked(false);
    });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    // reload selects row 0, so the first load shows the first operator's rights.
    reload();
    loadTree();
}

void TfrmUserManager::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // m_shown makes ApplyModuleRights run only on the first show, with the key "mmOperMan", the
    // same name as this window's menu entry.
    if (!m_shown) {
        m_shown = true;
        ApplyModuleRights(this, m_ctx.dm, QStringLiteral("mmOperMan"));
    }
}

void TfrmUserManager::reload() {
    // Both lists are emptied first so a failed ListOperators leaves an empty grid, not stale rows,
    // and m_rows stays index-aligned with the model.
    m_rows.clear();
    m_model->removeRows(0, m_model->rowCount());
    try {
        m_rows = ListOperators(m_ctx.dm);
    } catch (const db::DbError& e) {
        m_ctx.messages.error(e.text(), captionError());
    }
    // One model row per entry of m_rows, in the same order; selectedOperator relies on that
    // alignment.
    for (const OperatorRow& r : m_rows)
        m_model->appendRow({new QStandardItem(r.code), new QStandardItem(r.name),
                            // The state in the words of the operator dialog, never as "1".
                            new QStandardItem(r.state == 1 ? QStringLiteral("使用") : QStringLiteral("停用")),
                            new QStandardItem(r.note)});
    if (!m_rows.isEmpty())
        DBGrid->selectRow(0);
}

// Both codes are trimmed before comparing, so "001  " matches "001", and the first match wins; a
// match also rebuilds the tree, while false leaves selection and tree as they were.
bool TfrmUserManager::selectOperator(const QString& code) {
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].code.trimmed() == code.trimmed()) {
            DBGrid->selectRow(i);
            loadTree();
            return true;
        }
    return false;
}

// The pointer points into m_rows and is invalidated by the next reload, so callers copy what they
// need first; the size check covers a current index past the end of m_rows.
const OperatorRow* TfrmUserManager::selectedOperator() const {
    const QModelIndex i = DBGrid->currentIndex();
    return i.isValid() && i.row() < m_rows.size() ? &m_rows[i.row()] : nullptr;
}

// Clearing first means that with no selected operator the tree stays empty.
void TfrmUserManager::loadTree() {
    tvQX->clear();
    const OperatorRow* r = selectedOperator();
    if (!r)
        return;
    // The admin gets a single enabled but not checkable text line, so setAllChecked leaves it
    // alone.
    if (IsAdminCode(r->code)) {
        // admin has no rights rows: say why the tree is empty instead of showing nothing.
        auto* item = new QTreeWidgetItem(tvQX);
        item->setText(0, QStringLiteral("系统管理员admin拥有全部操作权限，无需分配。"));
        item->setFlags(Qt::ItemIsEnabled);
        return;
    }
    QList<RightsNode> nodes;
    try {
        // ProgressScope lives only inside the try block, so the progress ends before the error
        // message or the tree fill.
        ProgressScope progress(m_ctx.progress, QStringLiteral("正在获取数据...请稍后！"));
        nodes = LoadRightsTree(m_ctx.dm, r->code);
    } catch (const db::DbError& e) {
        m_ctx.messages.error(e.text(), captionError());
        return;
    }
    // items holds every created item in node order, so n.parent, an index into nodes, finds an
    // already-built parent; parents must therefore come before their children, and parent < 0
    // marks a top-level node. For example nodes [A(-1), B(0), C(1)] give A > B > C.
    QList<QTreeWidgetItem*> items;
    for (const RightsNode& n : nodes) {
        auto* item = n.parent < 0 ? new QTreeWidgetItem(tvQX) : new QTreeWidgetItem(items[n.parent]);
        item->setText(0, n.chName);
        item->setData(0, Qt::UserRole, n.mainKey);
        // Auto-tristate is removed so checking a parent does not cascade to its children and each
        // node's state is kept on its own.
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsAutoTristate);
        item->setCheckState(0, n.checked ? Qt::Checked : Qt::Unchecked);
        items.append(item);
    }
    // New items start collapsed, so the tree is expanded only when rbExpand is on.
    if (rbExpand->isChecked())
        tvQX->expandAll();
}

// The iterator visits every item depth-first, collapsed ones included, and the module number is
// read back from Qt::UserRole with toInt.
QList<QPair<int, bool>> TfrmUserManager::treeStates() const {
    QList<QPair<int, bool>> out;
    for (QTreeWidgetItemIterator it(tvQX); *it; ++it)
        out.append({(*it)->data(0, Qt::UserRole).toInt(), (*it)->checkState(0) == Qt::Checked});
    return out;
}

// Only checkable items change, which skips the admin's explanatory line.
void TfrmUserManager::setAllChecked(bool checked) {
    for (QTreeWidgetItemIterator it(tvQX); *it; ++it)
        if ((*it)->flags() & Qt::ItemIsUserCheckable)
            (*it)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// The dialog's result is not checked: list and tree are rebuilt whether it saved or was cancelled,
// and the selection goes back to row 0.
void TfrmUserManager::addOperator() {
    TfrmEditUser dlg(m_ctx, OperatorEditMode::Add, this);
    dlg.exec();
    reload();
    loadTree();
}

// The code is copied before exec because reload frees the row r points to; selectOperator then
// reselects the edited operator and reloads its tree.
void TfrmUserManager::editOperator() {
    const OperatorRow* r = selectedOperator();
    if (!m_admin.canModify(r))
        return;
    const QString code = r->code;
    TfrmEditUser dlg(m_ctx, OperatorEditMode::Edit, this);
    dlg.fill(*r);
    dlg.exec();
    reload();
    selectOperator(code);
}

// The list and tree are rebuilt only when remove reports success.
void TfrmUserManager::deleteOperator() {
    if (m_admin.remove(selectedOperator())) {
        reload();
        loadTree();
    }
}

// Whether and how the rights are written, and any message, is left to m_admin.saveRights.
void TfrmUserManager::saveRights() {
    m_admin.saveRights(selectedOperator(), treeStates());
}

// ---------------------------------------------------------------- TfrmEditUser

TfrmEditUser::TfrmEditUser(AppContext& ctx, OperatorEditMode mode, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_mode(mode) {
    setObjectName(QStringLiteral("frmEditUser"));
    setWindowTitle(mode == OperatorEditMode::Add ? QStringLiteral("新增操作员")
                                                 : QStringLiteral("修改操作员"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 16);
    auto* form = new QFormLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(10);

    auto* empRow = new QHBoxLayout;
    edtEmp = new QLineEdit(this);
    edtEmp->setObjectName(QStringLiteral("edtEmp"));
    // The employee field is filled only by fill or setEmployee, which also set m_code, so the
    // shown name and the code stay paired.
    edtEmp->setReadOnly(true);
    btnEmp = new QPushButton(QStringLiteral("..."), this);
    btnEmp->setObjectName(QStringLiteral("btnEmp"));
    btnEmp->setFixedWidth(36);
    btnEmp->setAutoDefault(false);
    empRow->addWidget(edtEmp);
    empRow->addWidget(btnEmp);
    form->addRow(QStringLiteral("选择操作员"), empRow);

    // Both password fields hide their text, take at most 20 characters and go through this
    // dialog's eventFilter, which blocks characters that isPasswordKey refuses.
    const auto pwd = [&](QLineEdit*& e, const char* name, const char16_t* caption) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(20);
        e->installEventFilter(this);
        form->addRow(S(caption), e);
    };
    pwd(edtPwd1, "edtPwd1", u"输入密码 ");
    pwd(edtPwd2, "edtPwd2", u"再次输入密码");

    cbbWen = new QComboBox(this);
    cbbWen->setObjectName(QStringLiteral("cbbWen"));
    cbbWen->setEditable(true);
    // The question can be typed freely, but NoInsert keeps Enter from adding it to the
    // suggestions; index -1 and empty text mean no suggestion is preselected.
    cbbWen->setInsertPolicy(QComboBox::NoInsert);
    cbbWen->addItems(HintQuestionSuggestions());
    cbbWen->setCurrentIndex(-1);
    cbbWen->setEditText(QString());
    form->addRow(QStringLiteral("提示问题 "), cbbWen);
    edtTi = new QLineEdit(this);
    edtTi->setObjectName(QStringLiteral("edtTi"));
    form->addRow(QStringLiteral("问题答案"), edtTi);

    cbbState = new QComboBox(this);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    // Item order matters: fill maps state 1 to index 0, "使用", and any other value to index 1.
    cbbState->addItems({QStringLiteral("使用"), QStringLiteral("停用")});
    // The event filter drops printable keys on this combo, so typing a letter cannot change the
    // state; arrows and the mouse still do.
    cbbState->installEventFilter(this);
    form->addRow(QStringLiteral("使用状态 "), cbbState);

    mmNote = new QPlainTextEdit(this);
    mmNote->setObjectName(QStringLiteral("mmNote"));
    mmNote->setFixedHeight(70);
    // Caps the note at 255 characters, e.g. a 300-character paste keeps the first 255;
    // setPlainText fires textChanged again, but that pass finds 255 characters and stops, and the
    // cursor is moved to the end after the reset.
    connect(mmNote, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = mmNote->toPlainText();
        if (t.size() > 255) {
            mmNote->setPlainText(t.left(255));
            mmNote->moveCursor(QTextCursor::End);
        }
    });
    form->addRow(QStringLiteral("用户描述 "), mmNote);
    root->addLayout(form);

    auto* note = new QLabel(QStringLiteral("提示：提示问题、问题答案用于找回密码"), this);
    note->setStyleSheet(QStringLiteral("color:#C00000;"));
    root->addWidget(note);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnExit = new QPushButton(QStringLiteral("退出(&E)"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    // autoDefault is off on both buttons, so Enter in a field triggers neither save nor exit.
    for (QPushButton* b : {btnSave, btnExit}) {
        b->setMinimumSize(92, 30);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    setMinimumWidth(420);
    SetHandCursors(this);

    connect(btnEmp, &QPushButton::clicked, this, &TfrmEditUser::pickEmployee);
    connect(btnSave, &QPushButton::clicked, this, &TfrmEditUser::save);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    if (mode == OperatorEditMode::Add)
        edtEmp->setFocus();
}

void TfrmEditUser::fill(const OperatorRow& row) {
    m_code = row.code.trimmed();
    edtEmp->setText(row.name.trimmed());
    mmNote->setPlainText(row.note.trimmed());
    // A state of 1 selects "使用"; any other value selects "停用".
    cbbState->setCurrentIndex(row.state == 1 ? 0 : 1);
}

void TfrmEditUser::setEmployee(const QString& code, const QString& name) {
    m_code = code.trimmed();
    edtEmp->setText(name.trimmed());
}

// The state goes out as the combo's text rather than a number, and the question as currentText, so
// a typed question counts as well.
OperatorInput TfrmEditUser::input() const {
    OperatorInput in;
    in.code = m_code;
    in.name = edtEmp->text();
    in.password = edtPwd1->text();
    in.password2 = edtPwd2->text();
    in.question = cbbWen->currentText();
    in.answer = edtTi->text();
    in.state = cbbState->currentText();
    in.note = mmNote->toPlainText();
    return in;
}

// Returning true consumes the key: in a password field every refused key shows a warning and
// nothing is inserted.
bool TfrmEditUser::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((watched == edtPwd1 || watched == edtPwd2) && !isPasswordKey(key)) {
            m_ctx.messages.warning(QStringLiteral("非法的密码字符。"), captionWarning());
            return true;
        }
        // On the state combo a printable key is dropped silently.
        if (watched == cbbState && !key->text().isEmpty() && key->text().at(0).isPrint())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// A picker registered in WindowRegistry takes precedence; otherwise the built-in EmployeeChooser
// is used, and only an Accepted result counts. An empty result leaves the current employee
// unchanged.
void TfrmEditUser::pickEmployee() {
    std::optional<WindowRegistry::Employee> chosen;
    if (m_ctx.windows && m_ctx.windows->employeePicker) {
        chosen = m_ctx.windows->employeePicker(m_ctx, this);
    } else {
        EmployeeChooser dlg(m_ctx, this);
        if (dlg.exec() == QDialog::Accepted)
            chosen = WindowRegistry::Employee{dlg.code(), dlg.name()};
    }
    if (chosen)
        setEmployee(chosen->code, chosen->name);
}

// On failure r.focus holds an object name set in the constructor, such as "edtPwd1", and findChild
// locates that widget; an empty question also opens its popup so the suggestions show. A name that
// matches no widget focuses nothing.
void TfrmEditUser::save() {
    const SaveResult r = OperatorAdmin(m_ctx.dm, m_ctx.messages).save(m_mode, input());
    if (r.saved) {
        accept();
        return;
    }
    if (QWidget* w = findChild<QWidget*>(r.focus)) {
        w->setFocus();
        if (w == cbbWen && cbbWen->currentText().trimmed().isEmpty())
            cbbWen->showPopup();
    }
}

// ---------------------------------------------------------------- EmployeeChooser

EmployeeChooser::EmployeeChooser(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("frmChooseEmp"));
    setWindowTitle(QStringLiteral("员工选择"));
    m_model = new QStandardItemModel(0, 2, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("职员工号"), QStringLiteral("职员姓名")});
    DBGrid = makeGrid(this, m_model);
    DBGrid->setColumnWidth(0, 120);
    DBGrid->horizontalHeader()->setStretchLastSection(true);
    btnSelect = new QPushButton(QStringLiteral("       选择       "), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid, 1);
    layout->addWidget(btnSelect, 0, Qt::AlignRight);
    resize(380, 360);
    // Reads only employees whose EMPSTATE is true, ordered by code, trimming code and name; on a
    // DbError the text is shown as information and the dialog keeps whatever rows were already
    // appended.
    try {
        db::Transaction tr(ctx.dm.conn(), db::Transaction::Mode::ReadOnly);
        db::Query q(ctx.dm.conn(),
                    QStringLiteral("SELECT EMPCODE, EMPNAME FROM ZLEMPLOYEE WHERE EMPSTATE=TRUE "
                                   "ORDER BY EMPCODE ASC"));
        q.execute(tr);
        while (q.next())
            m_model->appendRow({new QStandardItem(q.str(QStringLiteral("EMPCODE")).trimmed()),
                                new QStandardItem(q.str(QStringLiteral("EMPNAME")).trimmed())});
        tr.commit();
    } catch (const db::DbError& e) {
        ctx.messages.information(QStringLiteral("错误信息：") + e.text(), captionInfo());
    }
    // The first row is preselected so the select button works at once.
    if (m_model->rowCount() > 0)
        DBGrid->selectRow(0);
    connect(btnSelect, &QPushButton::clicked, this, &EmployeeChooser::choose);
    connect(DBGrid, &QTableView::doubleClicked, this, &EmployeeChooser::choose);
}

// With no current row, for example an empty list, it warns and the dialog stays open; otherwise
// code and name are copied from the model row for code() and name() to return after exec.
void EmployeeChooser::choose() {
    const QModelIndex i = DBGrid->currentIndex();
    if (!i.isValid()) {
        m_ctx.messages.warning(QStringLiteral("没有职员信息。"), captionWarning());
        return;
    }
    m_code = m_model->item(i.row(), 0)->text();
    m_name = m_model->item(i.row(), 1)->text();
    accept();
}

} // namespace vx::admin
