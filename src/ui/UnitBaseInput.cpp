/*
 * Builds the modal dialogs that add, edit or show one row of master data: TfrmBaseInput lays out a
 * field grid with the code on row 0, a separator and a button row, and TfrmBaseBaseInfoInput adds
 * the mode FOpt and the save flow on top. An opener calls AddRecord, EditRecord or ViewRecord;
 * each sets the mode, clears or fills the fields and then blocks in ShowModal. While the dialog is
 * open, btnSaveClick runs CheckData and then SaveAddRecord or SaveEditRecord according to FOpt.
 * ClearInputControls and SetInputsViewOnly search the whole child tree, so fields a derived dialog
 * adds are covered without being registered.
 */
#include "ui/UnitBaseInput.h"
#include "common/Text.h"

#include "common/Error.h"

#include "common/UserError.h"
#include "data/UnitDm.h"
#include "ui/AppContext.h"
#include "ui/InputMethods.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace vx {

namespace {

// A widget that only holds others (disabling it would disable what it holds).
bool isContainer(const QWidget* w) {
    // The class name is compared exactly, so only plain QWidget and QFrame panels count here. A
    // QLabel is a QFrame subclass, but its class name is "QLabel", so it is treated as a control
    // and gets disabled in view mode.
    const QLatin1String name(w->metaObject()->className());
    return name == QLatin1String("QWidget") || name == QLatin1String("QFrame") ||
           qobject_cast<const QGroupBox*>(w) || qobject_cast<const QTabWidget*>(w) ||
           qobject_cast<const QStackedWidget*>(w) || qobject_cast<const QSplitter*>(w) ||
           qobject_cast<const QScrollArea*>(w) || qobject_cast<const QDialogButtonBox*>(w);
}

// The part of a compound control (the edit of a combo box, a scroll area's viewport ...).
bool insideControl(const QWidget* w, const QWidget* window) {
    // Walks up the parents until it reaches the window. Any ancestor that is not a container marks
    // w as a piece of a compound control, for example the line edit inside a QComboBox; the outer
    // control is disabled instead. A null parent or reaching the window gives false.
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (!isContainer(p))
            return true;
    return false;
}

} // namespace

void ClearInputControls(QWidget* window) {
    // An edit whose direct parent is a combo box or spin box is skipped, so the outer control
    // keeps its own text or value.
    for (QLineEdit* e : window->findChildren<QLineEdit*>())
        if (!qobject_cast<QComboBox*>(e->parentWidget()) &&
            !qobject_cast<QAbstractSpinBox*>(e->parentWidget()))
            e->clear();
    for (QPlainTextEdit* m : window->findChildren<QPlainTextEdit*>())
        m->clear();
    for (QTextEdit* m : window->findChildren<QTextEdit*>())
        m->clear();
    // Uses the system date from QDate::currentDate().
    for (QDateEdit* d : window->findChildren<QDateEdit*>())
        d->setDate(QDate::currentDate());
}

void SetInputsViewOnly(QWidget* window) {
    // findChildren is recursive, so controls inside nested panels are included. The window() check
    // skips widgets that belong to another top-level window parented here.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || isContainer(w) || insideControl(w, window))
            continue;
        const QString name = w->objectName();
        if (name.compare(QLatin1String("btnClose"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("btnPrint"), Qt::CaseInsensitive) == 0)
            continue;
        // Only leaf controls are disabled. Disabling a container would also disable btnClose and
        // btnPrint inside it.
        w->setEnabled(false);
    }
}

// ---------------------------------------------------------------- TfrmBaseInput

TfrmBaseInput::TfrmBaseInput(AppContext& ctx, const QString& formName, QWidget* parent)
    : TfrmBase(parent), m_ctx(ctx) {
    // AutoCode compares this object name to pick the automatic-code kind.
    setObjectName(formName);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    m_body = new QWidget(this);
    m_grid = new QGridLayout(m_body);
    m_grid->setContentsMargins(16, 14, 16, 8);
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(8);
    lblCode = new QLabel(QStringLiteral("编码"), m_body);
    lblCode->setObjectName(QStringLiteral("lblCode"));
    edtCode = new QLineEdit(m_body);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtCode->setMinimumWidth(220);
    lblCode->setBuddy(edtCode);
    m_grid->addWidget(lblCode, 0, 0);
    m_grid->addWidget(edtCode, 0, 1);
    m_grid->setColumnStretch(1, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    btnAdd = new QPushButton(QStringLiteral("新增(&A)"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnAdd->setEnabled(false);
    for (QPushButton* b : {btnAdd, btnSave, btnClose}) {
        // Without autoDefault, Enter pressed in a field does not trigger one of these buttons as
        // the dialog's default.
        b->setAutoDefault(false);
        b->setMinimumWidth(80);
    }
    m_buttons = new QHBoxLayout;
    m_buttons->setContentsMargins(16, 4, 16, 12);
    m_buttons->addStretch(1);
    m_buttons->addWidget(btnAdd);
    m_buttons->addWidget(btnSave);
    m_buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // SetFixedSize fixes the dialog at its layout's size hint, so each row added by addField grows
    // the window.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_body);
    layout->addWidget(line);
    layout->addLayout(m_buttons);

    // Close rejects, so exec() in ShowModal returns QDialog::Rejected.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The lambda reads the IME setting at each focus change, so a changed setting applies without
    // reopening the dialog.
    SelectInputMethodOnFocus(this, [this] { return m_ctx.dm.Set.IME; });
}

Tdm& TfrmBaseInput::dm() const {
    return m_ctx.dm;
}
Messages& TfrmBaseInput::messages() const {
    return m_ctx.messages;
}

QLabel* TfrmBaseInput::addField(const QString& label, QWidget* field, QWidget* besides) {
    // rowCount is one past the last used row. With only the code row it is 1, so the first
    // addField lands on row 1.
    const int row = m_grid->rowCount();
    auto* l = new QLabel(label, m_body);
    l->setBuddy(field);
    m_grid->addWidget(l, row, 0);
    m_grid->addWidget(field, row, 1);
    if (besides)
        m_grid->addWidget(besides, row, 2);
    return l;
}

// ---------------------------------------------------------------- TfrmBaseBaseInfoInput

TfrmBaseBaseInfoInput::TfrmBaseBaseInfoInput(AppContext& ctx, const QString& formName, QWidget* parent)
    : TfrmBaseInput(ctx, formName, parent) {
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
}

// These defaults accept everything and write nothing; a concrete dialog overrides them.
bool TfrmBaseBaseInfoInput::SaveAddRecord() {
    return true;
}
bool TfrmBaseBaseInfoInput::SaveEditRecord() {
    return true;
}
bool TfrmBaseBaseInfoInput::CheckData() {
    return true;
}
void TfrmBaseBaseInfoInput::LoadRecord(const QString&) {}

// Example: objectName "frmEditCustom" (any letter case) with AutoCusCode == 1 calls GetAutoCode
// with ZlCustom, CusCode and "K". Any other name, or a setting other than 1, gives an empty
// string, which beginAdd leaves out of edtCode.
QString TfrmBaseBaseInfoInput::AutoCode() const {
    const QString name = objectName();
    const SysSettings& set = m_ctx.dm.Set;
    if (name.compare(QLatin1String("frmEditSp"), Qt::CaseInsensitive) == 0 && set.AutoSpCode == 1)
        return m_ctx.dm.GetAutoCode(QStringLiteral("ZlSpInfo"), QStringLiteral("SpCode"),
                                    QStringLiteral("S"));
    if (name.compare(QLatin1String("frmEditCustom"), Qt::CaseInsensitive) == 0 && set.AutoCusCode == 1)
        return m_ctx.dm.GetAutoCode(QStringLiteral("ZlCustom"), QStringLiteral("CusCode"),
                                    QStringLiteral("K"));
    if (name.compare(QLatin1String("frmEditEmployee"), Qt::CaseInsensitive) == 0 && set.AutoEmpCode == 1)
        return m_ctx.dm.GetAutoCode(QStringLiteral("ZlEmployee"), QStringLiteral("EmpCode"),
                                    QStringLiteral("E"));
    return {};
}

void TfrmBaseBaseInfoInput::beginAdd(bool withAutoCode) {
    FOpt = otAdd;
    setWindowTitle(QStringLiteral("新增记录"));
    ClearInputControls(this);
    // Focus goes to the code box only when it is shown and editable, because a derived dialog may
    // hide or lock it.
    if (!edtCode->isHidden() && edtCode->isEnabled())
        edtCode->setFocus();
    btnSave->setEnabled(true);
    btnAdd->setEnabled(false);
    if (withAutoCode) {
        // If AutoCode throws, an error box is shown and the dialog stays in add mode with an empty
        // code.
        try {
            const QString code = AutoCode();
            if (!code.isEmpty())
                edtCode->setText(code);
        } catch (const std::exception& e) {
            messages().error(ErrorText(e), captionError());
        }
    }
}

void TfrmBaseBaseInfoInput::btnAddClick() {
    beginAdd(true);
}

QString TfrmBaseBaseInfoInput::nextCodeOrEmpty(const std::function<QString()>& nextCode) {
    try {
        return nextCode();
    } catch (const std::exception& e) {
        messages().error(ErrorText(e), captionError());
        return {};
    }
}

// The switch and the code box are set first. When no code comes back, both are undone so the user
// types the code by hand. Example: on = true and nextCode throws, so an error box is shown, the
// code is empty, edtCode is enabled again and the switch goes off.
void TfrmBaseBaseInfoInput::applyAutoCodeSwitch(QAbstractButton* autoSwitch, bool on,
                                                const std::function<QString()>& nextCode, QWidget* next) {
    autoSwitch->setChecked(on);
    edtCode->setEnabled(!on);
    if (!on)
        return;
    const QString code = nextCodeOrEmpty(nextCode);
    if (code.isEmpty()) {
        edtCode->setEnabled(true);
        autoSwitch->setChecked(false);
    } else {
        edtCode->setText(code);
        next->setFocus();
    }
}

bool TfrmBaseBaseInfoInput::acceptCheck(const InputCheck& c) {
    if (!c.ok && !c.field.isEmpty()) {
        // The refused field is looked up by object name, first as a line edit, then as a combo
        // box. When neither exists, only the result is returned.
        if (auto* e = findChild<QLineEdit*>(c.field)) {
            e->setFocus();
            e->selectAll();
        } else if (auto* combo = findChild<QComboBox*>(c.field)) {
            combo->setFocus();
            combo->showPopup();
        }
    }
    return c.ok;
}

void TfrmBaseBaseInfoInput::loadAndShow(const QString& ACode, QWidget* first) {
    try {
        // A failing LoadRecord is reported and the dialog is never shown.
        LoadRecord(ACode);
    } catch (const std::exception& e) {
        messages().error(ErrorText(e), captionError());
        return;
    }
    first->setFocus();
    ShowModal();
}

void TfrmBaseBaseInfoInput::SetEditMode() {
    FOpt = otEdit;
    setWindowTitle(QStringLiteral("修改记录"));
    btnAdd->setEnabled(false);
}

void TfrmBaseBaseInfoInput::SetViewMode() {
    FOpt = otView;
    setWindowTitle(QStringLiteral("查看记录"));
    SetInputsViewOnly(this);
}

void TfrmBaseBaseInfoInput::AddRecord() {
    beginAdd(false);
    ShowModal();
}

void TfrmBaseBaseInfoInput::EditRecord(const QString& ACode) {
    SetEditMode();
    // LoadRecord is not wrapped here, so its exceptions leave this method before ShowModal and
    // reach the opener. loadAndShow is the variant that reports them instead.
    LoadRecord(ACode);
    ShowModal();
}

void TfrmBaseBaseInfoInput::ViewRecord(const QString& ACode) {
    // Loading comes before view mode, so the filled values stay visible but locked.
    LoadRecord(ACode);
    SetViewMode();
    ShowModal();
}

void TfrmBaseBaseInfoInput::btnSaveClick() {
    // A false CheckData stops the save with no further message; the override has already warned.
    if (!CheckData())
        return;
    switch (FOpt) {
    case otAdd:
        try {
            // A false result means the override showed its own warning, so no success box follows.
            if (!SaveAddRecord())
                return;
        } catch (const std::exception& e) {
            messages().error(QStringLiteral("保存失败，错误信息：") + ErrorText(e), captionError());
            return;
        }
        messages().information(QStringLiteral("保存成功，可继续录入下笔记录。"), captionInfo());
        // After a successful add, the Add step runs again with the automatic code, so the dialog
        // stays open for the next record.
        btnAddClick();
        return;
    case otEdit:
        try {
            if (!SaveEditRecord())
                return;
        } catch (const std::exception& e) {
            messages().error(QStringLiteral("修改失败，错误信息：") + ErrorText(e), captionError());
            return;
        }
        messages().information(QStringLiteral("保存成功，即将关闭该窗口。"), captionInfo());
        // A successful edit closes the dialog with QDialog::Accepted.
        accept();
        return;
    case otView:
        messages().error(QStringLiteral("保存失败，不是新增或修改状态。"), captionError());
        return;
    }
}

} // namespace vx
