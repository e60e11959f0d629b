/*
 * Runs the login dialog and the password-recovery dialog. OperatorCombo refills its operator list
 * through the loadNames callback each time it drops down, and it turns any typing into opening
 * that list. TfrmLogin checks the chosen operator and password with admin::CheckLogin, sets the
 * flag that CanLogin returns and then accepts. TfrmGetPassWord works in two stages that share
 * m_answered. The first submit checks the operator, question and answer, locks those fields and
 * shows the new-password rows. The second submit resets the password with those same locked
 * values.
 */
#include "app/Unit_Login.h"
#include "common/Text.h"

#include "admin/Login.h"
#include "common/Messages.h"
#include "common/Progress.h"
#include "common/UserError.h"
#include "data/UnitDm.h"
#include "ui/Banner.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vx {

// The line edit is editable but read-only, so a name that is not in the list can still be shown
// through setEditText, yet the user cannot type into it.
OperatorCombo::OperatorCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    lineEdit()->setReadOnly(true);
    // Key presses on the inner line edit are routed through eventFilter below.
    lineEdit()->installEventFilter(this);
    setInsertPolicy(QComboBox::NoInsert);
}

// Before dropping down, replaces the items with fresh names and keeps the text shown. If that text
// is among the new names its index becomes current; otherwise it is put back as edit text, so a
// last-login name missing from the list stays visible. Without loadNames the list is left as it
// is.
void OperatorCombo::showPopup() {
    if (loadNames) {
        const QString text = currentText();
        const QStringList names = loadNames();
        // Signals are blocked so that clearing and refilling the items does not report index or
        // text changes to listeners while the list is being rebuilt.
        blockSignals(true);
        clear();
        addItems(names);
        const int i = findText(text);
        if (i >= 0)
            setCurrentIndex(i);
        else
            setEditText(text);
        blockSignals(false);
    }
    QComboBox::showPopup();
}

// Tab, Backtab, Return and Enter go on to the base handler, so focus can still move and Enter can
// reach the dialog. Every other key opens the list and is consumed.
bool OperatorCombo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter)
            return QComboBox::eventFilter(watched, event);
        showPopup();
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

// ---------------------------------------------------------------- TfrmLogin

TfrmLogin::TfrmLogin(Tdm& dm, Messages& messages, Progress* progress, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_msg(messages), m_progress(progress) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("系统登陆"));
    setFixedSize(565, 318);

    auto* banner = new Banner(QStringLiteral("欢迎使用，请选择操作员并输入密码"), this);
    banner->setGeometry(0, 0, 565, 96);

    auto* nameLabel = new QLabel(QStringLiteral("操作员"), this);
    nameLabel->setGeometry(130, 124, 60, 28);
    cbbName = new OperatorCombo(this);
    cbbName->setObjectName(QStringLiteral("cbbName"));
    QFont big = cbbName->font();
    big.setPointSize(12);
    cbbName->setFont(big);
    cbbName->setGeometry(196, 122, 230, 32);
    // The names come from admin::ActiveOperatorNames each time the list drops down, not once at
    // construction.
    cbbName->loadNames = [this] { return admin::ActiveOperatorNames(m_dm); };

    auto* pwdLabel = new QLabel(QStringLiteral("密    码"), this);
    pwdLabel->setGeometry(130, 170, 60, 28);
    edtPassWord = new QLineEdit(this);
    edtPassWord->setObjectName(QStringLiteral("edtPassWord"));
    edtPassWord->setEchoMode(QLineEdit::Password);
    edtPassWord->setGeometry(196, 168, 230, 30);
    // Filtered so that Enter in the password field triggers login; see eventFilter.
    edtPassWord->installEventFilter(this);

    auto* hint = new QLabel(QStringLiteral("初次使用密码为空，请直接点击登陆！"), this);
    hint->setObjectName(QStringLiteral("Label1"));
    hint->setStyleSheet(QStringLiteral("color:red;"));
    hint->setGeometry(196, 206, 260, 22);

    Label2 = new QLabel(QStringLiteral("找回密码"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color:blue;text-decoration:underline;"));
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->setGeometry(436, 174, 70, 22);
    // The label acts as a link: eventFilter treats a mouse release on it as a click.
    Label2->installEventFilter(this);

    btnLogin = new QPushButton(QStringLiteral("登 陆(&L)"), this);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnLogin->setGeometry(196, 246, 108, 34);
    BitBtn2 = new QPushButton(QStringLiteral("退 出(&C)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(318, 246, 108, 34);
    // With autoDefault off, no button becomes the default when it gets focus; Enter in the
    // password edit is handled explicitly in eventFilter.
    btnLogin->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    SetHandCursors(this);

    connect(btnLogin, &QPushButton::clicked, this, &TfrmLogin::login);
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        m_canLogin = false;
        reject();
    });
    // A replaceable hook; by default it runs the recovery dialog modally over this one.
    openRecovery = [this] {
        TfrmGetPassWord dlg(m_dm, m_msg, this);
        dlg.exec();
    };
    // Prefills the last operator, trimmed; when that is blank it prefills "admin". For example, "
    // bob " becomes "bob".
    cbbName->setEditText(m_dm.Set.LastLoginUser.trimmed().isEmpty() ? QStringLiteral("admin")
                                                                    : m_dm.Set.LastLoginUser.trimmed());
}

// Focus goes to the password field because the operator name is already prefilled.
void TfrmLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    edtPassWord->setFocus();
}

bool TfrmLogin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtPassWord && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Goes through the button's clicked signal rather than calling login directly, and the
            // key is consumed.
            btnLogin->click();
            return true;
        }
    }
    if (watched == Label2 && event->type() == QEvent::MouseButtonRelease) {
        if (openRecovery)
            openRecovery();
        // The release is consumed even when no recovery hook is set.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// An empty name shows a notice and opens the list. A database or other exception shows its text
// and leaves the dialog open. Wrong credentials select the password text so it can be retyped.
void TfrmLogin::login() {
    const QString name = cbbName->currentText().trimmed();
    if (name.isEmpty()) {
        m_msg.information(QStringLiteral("操作员名称不能为空。"), captionInfo());
        cbbName->showPopup();
        return;
    }
    bool ok = false;
    try {
        // The progress scope lives only inside the try block, so it ends before any message box
        // appears, whether CheckLogin returns or throws.
        ProgressScope progress(m_progress, QStringLiteral("正在登入系统..."));
        ok = admin::CheckLogin(m_dm, name, edtPassWord->text());
    } catch (const db::DbError& e) {
        m_msg.error(e.text(), captionError());
        return;
    } catch (const std::exception& e) {
        m_msg.error(QString::fromUtf8(e.what()), captionError());
        return;
    }
    if (ok) {
        m_canLogin = true;
        accept();
        return;
    }
    m_msg.information(QStringLiteral("操作员或密码不正确。"), captionInfo());
    edtPassWord->selectAll();
    edtPassWord->setFocus();
}

// ---------------------------------------------------------------- TfrmGetPassWord

TfrmGetPassWord::TfrmGetPassWord(Tdm& dm, Messages& messages, QWidget* parent)
    : TfrmBase(parent), m_dm(dm), m_msg(messages) {
    setObjectName(QStringLiteral("frmGetPassWord"));
    setWindowTitle(QStringLiteral("找回密码"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(28, 22, 28, 18);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    // Assigns the new edit through the pointer reference, puts its caption label in column 0 of
    // the given row and the edit in column 1.
    const auto edit = [&](QLineEdit*& e, const char* name, const char16_t* caption, int row, QGridLayout* g) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMinimumWidth(240);
        g->addWidget(new QLabel(S(caption), this), row, 0);
        g->addWidget(e, row, 1);
    };
    edit(edtUserCode, "edtUserCode", u"操作员名称", 0, grid);
    edit(edtWen, "edtWen", u"密码提示问题", 1, grid);
    edit(edtTi, "edtTi", u"密码提示答案", 2, grid);

    // Shown once the question was answered.
    const auto newEdit = [&](QLineEdit*& e, const char* name, const char16_t* caption, int row) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        auto* l = new QLabel(S(caption), this);
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row, 1);
        l->hide();
        e->hide();
        m_newControls << l << e;
    };
    newEdit(edtNewPWD, "edtNewPWD", u"输入新密码", 3);
    newEdit(edtNewPWD2, "edtNewPWD2", u"再次输入新密码", 4);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnYes = new QPushButton(QStringLiteral("提交(&Y)"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton* b : {btnYes, btnClose}) {
        b->setMinimumSize(92, 30);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, 5, 0, 1, 2);
    // The dialog follows the layout's size hint, so it grows when the hidden rows are shown.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    edtUserCode->installEventFilter(this);
    connect(btnYes, &QPushButton::clicked, this, &TfrmGetPassWord::submit);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Leaving the operator edit looks up its question; the event itself is not consumed.
bool TfrmGetPassWord::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtUserCode && event->type() == QEvent::FocusOut)
        showQuestion();
    return TfrmBase::eventFilter(watched, event);
}

// Enter in the operator edit jumps to the answer edit, skipping the question, which showQuestion
// fills on focus-out. Enter in the answer or the second password edit submits. Returning false
// leaves other controls to TfrmBase.
bool TfrmGetPassWord::enterPressed(QWidget* control) {
    if (control == edtUserCode) {
        edtTi->setFocus();
        return true;
    }
    if (control == edtTi || control == edtNewPWD2) {
        btnYes->click();
        return true;
    }
    return false;
}

// Does nothing for a blank name or after the answer was accepted, since the fields are then
// locked. An empty result keeps whatever question was typed.
void TfrmGetPassWord::showQuestion() {
    const QString name = edtUserCode->text().trimmed();
    if (name.isEmpty() || m_answered)
        return;
    try {
        const QString question = admin::HintQuestionOf(m_dm, name);
        if (!question.isEmpty())
            edtWen->setText(question);
    } catch (const db::DbError& e) {
        m_msg.error(e.text(), captionError());
    }
}

// Once m_answered is set, each submit goes straight to setNewPassword. Before that, the three
// fields are checked in order and the first empty one gets focus.
void TfrmGetPassWord::submit() {
    if (m_answered) {
        setNewPassword();
        return;
    }
    if (edtUserCode->text().trimmed().isEmpty()) {
        m_msg.warning(QStringLiteral("请输入操作员。"), captionWarning());
        edtUserCode->setFocus();
        return;
    }
    if (edtWen->text().trimmed().isEmpty()) {
        m_msg.warning(QStringLiteral("请输入密码提示问题。"), captionWarning());
        edtWen->setFocus();
        return;
    }
    if (edtTi->text().trimmed().isEmpty()) {
        m_msg.warning(QStringLiteral("请输入密码提示答案。"), captionWarning());
        edtTi->setFocus();
        return;
    }
    try {
        if (!admin::HintAnswerMatches(m_dm, edtUserCode->text(), edtWen->text(), edtTi->text())) {
            m_msg.warning(QStringLiteral("密码找回失败，请正确填入您的信息。"), captionWarning());
            return;
        }
    } catch (const db::DbError& e) {
        m_msg.error(QStringLiteral("找回失败：") + e.text(), captionError());
        return;
    }
    // The three fields are locked so that setNewPassword passes exactly the values that just
    // matched.
    m_answered = true;
    for (QLineEdit* e : {edtUserCode, edtWen, edtTi})
        e->setReadOnly(true);
    for (QWidget* w : m_newControls)
        w->show();
    m_msg.information(QStringLiteral("密码提示问题回答正确，请输入新密码后再点提交。"), captionInfo());
    edtNewPWD->setFocus();
}

void TfrmGetPassWord::setNewPassword() {
    // Both entries are compared after trimming, so leading or trailing spaces alone do not count
    // as a mismatch.
    if (edtNewPWD->text().trimmed() != edtNewPWD2->text().trimmed()) {
        m_msg.warning(QStringLiteral("两次输入的新密码不一致，请重新输入。"), captionWarning());
        edtNewPWD2->selectAll();
        edtNewPWD2->setFocus();
        return;
    }
    try {
        admin::ResetPasswordByHint(m_dm, edtUserCode->text(), edtWen->text(), edtTi->text(),
                                   edtNewPWD->text());
    } catch (const UserError& e) {
        e.showIn(m_msg);
        return;
    } catch (const db::DbError& e) {
        m_msg.error(QStringLiteral("找回失败：") + e.text(), captionError());
        return;
    }
    m_msg.information(QStringLiteral("恭喜您！密码已找回成功，请记住新密码。"), captionInfo());
    accept();
}

} // namespace vx
