#pragma once

#include "ui/UnitBase.h"

#include <QComboBox>
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {

class Tdm;
class Messages;
class Progress;

// The operator list of the login window: filled afresh each time it drops down; typing
// only opens the list.
class OperatorCombo : public QComboBox {
    Q_OBJECT
public:
    explicit OperatorCombo(QWidget* parent = nullptr);
    std::function<QStringList()> loadNames;
    void showPopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// "系统登陆".
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    TfrmLogin(Tdm& dm, Messages& messages, Progress* progress = nullptr, QWidget* parent = nullptr);
    bool CanLogin() const { return m_canLogin; }

    OperatorCombo* cbbName;
    QLineEdit* edtPassWord;
    QLabel* Label2;
    QPushButton* btnLogin;
    QPushButton* BitBtn2;

    // The recovery window (tests replace the modal showing).
    std::function<void()> openRecovery;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void login();
    Tdm& m_dm;
    Messages& m_msg;
    Progress* m_progress;
    bool m_canLogin = false;
};

// "找回密码": after the right question and answer the operator sets a new password.
class TfrmGetPassWord : public TfrmBase {
    Q_OBJECT
public:
    TfrmGetPassWord(Tdm& dm, Messages& messages, QWidget* parent = nullptr);

    QLineEdit* edtUserCode;
    QLineEdit* edtWen;
    QLineEdit* edtTi;
    QLineEdit* edtNewPWD;
    QLineEdit* edtNewPWD2;
    QPushButton* btnYes;
    QPushButton* btnClose;

    // True once the answer was accepted and the new password edits are open.
    bool isSettingNewPassword() const { return m_answered; }
    // Shows the question of the operator named in edtUserCode (leaving the edit does this).
    void showQuestion();

protected:
    bool enterPressed(QWidget* control) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void submit();
    void setNewPassword();
    Tdm& m_dm;
    Messages& m_msg;
    bool m_answered = false;
    QList<QWidget*> m_newControls;
};

} // namespace vx
