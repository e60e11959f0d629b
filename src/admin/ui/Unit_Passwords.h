#pragma once

// The logged-in operator's own password, hint question, and the screen lock.

#include "ui/UnitBase.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vx {
struct AppContext;
} // namespace vx

namespace vx::admin {

// "修改当前用户密码".
class TfrmModPWD : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmModPWD(AppContext& ctx, QWidget* parent = nullptr);
    QLineEdit* edtCurUser;
    QLineEdit* edtOldPWD;
    QLineEdit* edtNewPWD;
    QLineEdit* edtNewPWD2;
    QPushButton* btnSave;
    QPushButton* btnClose;

private:
    void save();
    AppContext& m_ctx;
};

// "修改当前操作员的密码提示问题".
class TfrmModWenTi : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmModWenTi(AppContext& ctx, QWidget* parent = nullptr);
    QLineEdit* edtCode;
    QLineEdit* edtPassword;
    QComboBox* cbbOldWenTi;
    QLineEdit* edtOldDaan;
    QComboBox* cbbNewWenTi;
    QLineEdit* edtNewDaan;
    QPushButton* btnYes;
    QPushButton* btnCancel;

private:
    void save();
    AppContext& m_ctx;
};

// "系统锁定": left only by the login password (letter case ignored) or by ending the program.
class TfrmLockSys : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmLockSys(AppContext& ctx, QWidget* parent = nullptr);
    // The operator chose "退出系统" and confirmed.
    bool quitRequested() const { return m_quit; }
    QLineEdit* edtPWD;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void unlock();
    void quit();
    AppContext& m_ctx;
    bool m_mayClose = false;
    bool m_quit = false;
};

} // namespace vx::admin
