/*
 * Three dialogs for the logged-in operator, built from shared helpers for edits, buttons and a
 * fixed-size form layout. TfrmModPWD hands its four fields to ChangeOwnPassword and, when a field
 * is rejected, focuses that field. TfrmModWenTi shows the stored hint question and hands old and
 * new question and answer to ChangeHintQuestion. TfrmLockSys logs the lock when it is built and
 * logs the unlock when the password matches. Escape and window close are refused until unlock or a
 * confirmed quit sets m_mayClose.
 */
#include "admin/ui/Unit_Passwords.h"
#include "common/Text.h"

#include "admin/Login.h"
#include "admin/Operators.h"
#include "admin/Passwords.h"
#include "common/FieldError.h"
#include "common/Messages.h"
#include "data/OperationLog.h"
#include "data/UnitDm.h"
#include "ui/AppContext.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::admin {

namespace {

// The object name given here is also what FieldError::field() must name for save() to find and
// focus the edit; secret masks the typed text.
QLineEdit* edit(QWidget* parent, const char* name, bool secret = false) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(220);
    if (secret)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

QPushButton* button(QWidget* parent, const char* name, const char16_t* caption) {
    auto* b = new QPushButton(S(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumSize(92, 30);
    // Without auto-default, a button does not become the dialog's default just by taking focus.
    b->setAutoDefault(false);
    return b;
}

// A DbError's own text is preferred to what(); other exceptions show what() decoded as UTF-8.
QString dbText(const std::exception& e) {
    if (const auto* d = dynamic_cast<const db::DbError*>(&e))
        return d->text();
    return QString::fromUtf8(e.what());
}

// Returns the outer layout and hands back the inner form through the reference. SetFixedSize pins
// the window to its size hint, so the dialog cannot be resized and grows as rows are added.
QVBoxLayout* dialogLayout(QWidget* w, QFormLayout*& form) {
    auto* root = new QVBoxLayout(w);
    root->setContentsMargins(28, 22, 28, 16);
    form = new QFormLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(10);
    root->addLayout(form);
    root->setSizeConstraint(QLayout::SetFixedSize);
    return root;
}

} // namespace

// ---------------------------------------------------------------- TfrmModPWD

TfrmModPWD::TfrmModPWD(AppContext& ctx, QWidget* parent) : TfrmBase(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("frmModPWD"));
    setWindowTitle(QStringLiteral("修改当前用户密码"));
    // Left unset until dialogLayout fills it on the next line.
    QFormLayout* form;
    QVBoxLayout* root = dialogLayout(this, form);
    edtCurUser = edit(this, "edtCurUser");
    edtCurUser->setReadOnly(true);
    // The trimmed name shown here is also the name later passed to ChangeOwnPassword.
    edtCurUser->setText(ctx.dm.CurUserName.trimmed());
    edtOldPWD = edit(this, "edtOldPWD", true);
    edtNewPWD = edit(this, "edtNewPWD", true);
    edtNewPWD2 = edit(this, "edtNewPWD2", true);
    form->addRow(QStringLiteral("当前操作员"), edtCurUser);
    form->addRow(QStringLiteral("旧密码"), edtOldPWD);
    form->addRow(QStringLiteral("输入新密码"), edtNewPWD);
    form->addRow(QStringLiteral("再次输入新密码"), edtNewPWD2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSave = button(this, "btnSave", u"保存(&S)");
    btnClose = button(this, "btnClose", u"关闭(&C)");
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    root->addSpacing(6);
    root->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, &TfrmModPWD::save);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    edtOldPWD->setFocus();
}

void TfrmModPWD::save() {
    try {
        // Success is signalled only by returning without throwing; every failure path below
        // returns before the success message.
        ChangeOwnPassword(m_ctx.dm, edtCurUser->text(), edtOldPWD->text(), edtNewPWD->text(),
                          edtNewPWD2->text());
    } catch (const FieldError& e) {
        e.showIn(m_ctx.messages);
        // Looks the widget up by the object name in the error, so it depends on the names given
        // through edit() above; a name that matches nothing just skips the focusing.
        if (auto* w = findChild<QLineEdit*>(e.field())) {
            w->setFocus();
            w->selectAll();
        }
        return;
    } catch (const std::exception& e) {
        m_ctx.messages.error(QStringLiteral("修改失败，错误信息：") + dbText(e), captionError());
        return;
    }
    m_ctx.messages.information(QStringLiteral("已成功修改当前用户密码，请您记住新密码。"), captionInfo());
    accept();
}

// ---------------------------------------------------------------- TfrmModWenTi

TfrmModWenTi::TfrmModWenTi(AppContext& ctx, QWidget* parent) : TfrmBase(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("frmModWenTi"));
    setWindowTitle(QStringLiteral("修改当前操作员的密码提示问题"));
    QFormLayout* form;
    QVBoxLayout* root = dialogLayout(this, form);
    edtCode = edit(this, "edtCode");
    edtCode->setReadOnly(true);
    edtPassword = edit(this, "edtPassword", true);
    cbbOldWenTi = new QComboBox(this);
    cbbOldWenTi->setObjectName(QStringLiteral("cbbOldWenTi"));
    cbbOldWenTi->setEditable(true);
    edtOldDaan = edit(this, "edtOldDaan");
    cbbNewWenTi = new QComboBox(this);
    cbbNewWenTi->setObjectName(QStringLiteral("cbbNewWenTi"));
    cbbNewWenTi->setEditable(true);
    // NoInsert keeps typed questions out of the suggestion list. The index of -1 and the empty
    // edit text that follow make the field start blank instead of showing the first suggestion.
    cbbNewWenTi->setInsertPolicy(QComboBox::NoInsert);
    cbbNewWenTi->addItems(HintQuestionSuggestions());
    cbbNewWenTi->setCurrentIndex(-1);
    cbbNewWenTi->setEditText(QString());
    edtNewDaan = edit(this, "edtNewDaan");
    form->addRow(QStringLiteral("当前操作员"), edtCode);
    form->addRow(QStringLiteral("操作员密码"), edtPassword);
    form->addRow(QStringLiteral("旧的密码问题"), cbbOldWenTi);
    form->addRow(QStringLiteral("旧的密码答案"), edtOldDaan);
    form->addRow(QStringLiteral("新的密码问题 "), cbbNewWenTi);
    form->addRow(QStringLiteral("新的密码答案"), edtNewDaan);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnYes = button(this, "btnYes", u"确定(&Y)");
    btnCancel = button(this, "btnCancel", u"取消(&C)");
    buttons->addWidget(btnYes);
    buttons->addWidget(btnCancel);
    root->addSpacing(6);
    root->addLayout(buttons);
    connect(btnYes, &QPushButton::clicked, this, &TfrmModWenTi::save);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    edtCode->setText(ctx.dm.CurUserName);
    try {
        // A database failure is reported but the dialog is still built, with the old question left
        // empty.
        cbbOldWenTi->setEditText(HintQuestionOf(ctx.dm, ctx.dm.CurUserName));
    } catch (const db::DbError& e) {
        ctx.messages.error(e.text(), captionError());
    }
}

void TfrmModWenTi::save() {
    // An empty operator code would leave ChangeHintQuestion with no one to change, so it is
    // refused first.
    if (edtCode->text().trimmed().isEmpty()) {
        m_ctx.messages.warning(
            QStringLiteral("当前的操作员为空，不能操作，请关闭该窗口或退出软件重新登陆再重试。"),
            captionWarning());
        return;
    }
    try {
        // A false return is treated as a wrong password or a wrong old question or answer;
        // exceptions are reported separately.
        if (!ChangeHintQuestion(m_ctx.dm, edtCode->text(), edtPassword->text(), cbbOldWenTi->currentText(),
                                edtOldDaan->text(), cbbNewWenTi->currentText(), edtNewDaan->text())) {
            m_ctx.messages.warning(QStringLiteral("密码或密码提示问题错误，请重新输入。"), captionWarning());
            return;
        }
    } catch (const std::exception& e) {
        m_ctx.messages.error(dbText(e), captionError());
        return;
    }
    m_ctx.messages.notice(QStringLiteral("新的密码提示问题修改成功，请您记住新的内容。"), captionInfo());
    accept();
}

// ---------------------------------------------------------------- TfrmLockSys

TfrmLockSys::TfrmLockSys(AppContext& ctx, QWidget* parent) : TfrmBase(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("frmLockSys"));
    setWindowTitle(QStringLiteral("系统锁定"));
    // With CustomizeWindowHint and only the title hint, the title bar is shown without its close
    // buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setStyleSheet(QStringLiteral("#frmLockSys{background:#C0C0C0;}"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(30, 24, 30, 20);
    root->setSpacing(12);
    root->addWidget(new QLabel(QStringLiteral("系统已锁定，请输入密码："), this));
    edtPWD = edit(this, "edtPWD", true);
    edtPWD->setMinimumWidth(280);
    root->addWidget(edtPWD);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BitBtn1 = button(this, "BitBtn1", u"解锁");
    BitBtn2 = button(this, "BitBtn2", u"退出系统");
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    root->addLayout(buttons);
    root->setSizeConstraint(QLayout::SetFixedSize);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmLockSys::unlock);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmLockSys::quit);
    edtPWD->setFocus();
    // The lock is logged as soon as the dialog is constructed, before it is shown.
    AppendOperationAlone(ctx.dm, {ops::Lock, ctx.dm.CurUserName, {}});
}

void TfrmLockSys::unlock() {
    if (!UnlockMatches(edtPWD->text(), m_ctx.dm.CurUserPassWord)) {
        m_ctx.messages.warning(QStringLiteral("当前用户密码错误，不能解锁，请输入正确的密码！"),
                               captionWarning());
        // Selecting the text first means the next attempt replaces the wrong entry instead of
        // adding to it.
        edtPWD->selectAll();
        edtPWD->setFocus();
        return;
    }
    AppendOperationAlone(m_ctx.dm, {ops::Unlock, m_ctx.dm.CurUserName, {}});
    // Set before accept so that the guards in reject and closeEvent no longer hold the dialog.
    m_mayClose = true;
    accept();
}

void TfrmLockSys::quit() {
    if (!m_ctx.messages.question(QStringLiteral("退出系统吗？"), captionQuestion()))
        return;
    m_quit = true;
    m_mayClose = true;
    // Calls the base reject directly, bypassing the override below; m_quit lets the caller tell
    // this ending from an unlock through quitRequested().
    QDialog::reject();
}

// QDialog routes Escape to reject(), so this override turns Escape into a warning while the lock
// holds.
void TfrmLockSys::reject() {
    if (!m_mayClose) {
        m_ctx.messages.warning(QStringLiteral("请输入正确的密码解锁。"), captionWarning());
        return;
    }
    QDialog::reject();
}

void TfrmLockSys::closeEvent(QCloseEvent* event) {
    if (!m_mayClose) {
        // Ignoring the event keeps the window open for Alt+F4 or any other close request.
        event->ignore();
        m_ctx.messages.warning(QStringLiteral("请输入正确的密码解锁。"), captionWarning());
        return;
    }
    TfrmBase::closeEvent(event);
}

} // namespace vx::admin
