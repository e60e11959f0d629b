/*
 * Drives the login window and the password recovery window against a test database through
 * DmFixture, checking the texts and captions they produce in the fixture's recorded message log.
 * addOperator saves an operator through OperatorAdmin with a fixed hint question and answer and
 * then clears the log, so each test's message checks see only what the window under test produced.
 */
#include "admin/Login.h"
#include "UiDriver.h"
#include "admin/Operators.h"
#include "app/Unit_Login.h"
#include "common/Text.h"
#include "testutil/TestDb.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::admin;

namespace {

void addOperator(test::DmFixture& f, const QString& code, const QString& name, const QString& pwd,
                 const QString& state = QStringLiteral("使用")) {
    // The password is passed twice, as the password and its confirmation, followed by hint
    // question, answer and state.
    OperatorInput in{code,  name, pwd, pwd, QStringLiteral("我的家乡在那里"), QStringLiteral("杭州"),
                     state, {}};
    ASSERT_TRUE(OperatorAdmin(f.dm(), f.messages()).save(OperatorEditMode::Add, in).saved);
    f.messages().log.clear();
}

} // namespace

TEST(LoginWindow, AdminWithEmptyPasswordAndWrongPasswords) {
    test::DmFixture f;
    TfrmLogin login(f.dm(), f.messages());
    EXPECT_EQ(login.cbbName->currentText(), QStringLiteral("admin"));
    // CanLogin stays false until a login has succeeded.
    EXPECT_FALSE(login.CanLogin());

    login.edtPassWord->setText(QStringLiteral("wrong"));
    login.btnLogin->click();
    EXPECT_FALSE(login.CanLogin());
    ASSERT_EQ(f.messages().log.size(), 1);
    EXPECT_EQ(f.messages().log[0].text, QStringLiteral("操作员或密码不正确。"));
    EXPECT_EQ(f.messages().log[0].caption, QStringLiteral("友情提示"));
    // After a wrong password the typed text is left selected, ready to be typed over.
    EXPECT_EQ(login.edtPassWord->selectedText(), QStringLiteral("wrong"));

    // The admin account has an empty password, and the test expects a password of spaces to log
    // in, so blanks count as empty.
    login.edtPassWord->setText(QStringLiteral("   "));
    // Return in the password field logs in the same way the button does.
    test::keyClick(login.edtPassWord, Qt::Key_Return);
    EXPECT_TRUE(login.CanLogin());
    EXPECT_EQ(f.dm().CurUserCode, QStringLiteral("admin"));
}

TEST(LoginWindow, EmptyNameAndSwitchedOffOperator) {
    test::DmFixture f;
    addOperator(f, QStringLiteral("E0009"), QStringLiteral("停用员"), QStringLiteral("pw"),
                QStringLiteral("停用"));
    TfrmLogin login(f.dm(), f.messages());
    login.cbbName->setEditText(QString());
    login.btnLogin->click();
    EXPECT_EQ(f.messages().last()->text, QStringLiteral("操作员名称不能为空。"));
    login.cbbName->hidePopup();

    // Missing from the list, and refused when named anyway.
    login.cbbName->showPopup();
    login.cbbName->hidePopup();
    EXPECT_EQ(login.cbbName->findText(QStringLiteral("停用员")), -1);
    EXPECT_NE(login.cbbName->findText(QStringLiteral("admin")), -1);
    // The switched-off operator is refused with the same message as a wrong password.
    login.cbbName->setEditText(QStringLiteral("停用员"));
    login.edtPassWord->setText(QStringLiteral("pw"));
    login.btnLogin->click();
    EXPECT_FALSE(login.CanLogin());
    EXPECT_EQ(f.messages().last()->text, QStringLiteral("操作员或密码不正确。"));
}

TEST(LoginWindow, NameListCannotBeTypedInto) {
    test::DmFixture f;
    TfrmLogin login(f.dm(), f.messages());
    // Typing into the name box does not change it: a name can only be picked from the list.
    test::keyClick(login.cbbName->lineEdit(), Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(login.cbbName->currentText(), QStringLiteral("admin"));
    login.cbbName->hidePopup();
}

TEST(RecoveryWindow, RightAnswerSetsANewPassword) {
    test::DmFixture f;
    // The operator is switched off, yet recovery still finds it by name.
    addOperator(f, QStringLiteral("E0001"), QStringLiteral("张三"), QStringLiteral("old1"),
                QStringLiteral("停用"));
    TfrmGetPassWord w(f.dm(), f.messages());

    w.btnYes->click();
    EXPECT_EQ(f.messages().last()->text, QStringLiteral("请输入操作员。"));
    EXPECT_EQ(f.messages().last()->caption, QStringLiteral("系统警告"));
    w.edtUserCode->setText(QStringLiteral("张三"));
    // showQuestion loads the hint question of the operator entered above.
    w.showQuestion();
    EXPECT_EQ(w.edtWen->text(), QStringLiteral("我的家乡在那里"));
    w.btnYes->click();
    EXPECT_EQ(f.messages().last()->text, QStringLiteral("请输入密码提示答案。"));
    w.edtTi->setText(QStringLiteral("北京"));
    w.btnYes->click();
    EXPECT_EQ(f.messages().last()->text, QStringLiteral("密码找回失败，请正确填入您的信息。"));
    // A wrong answer leaves the window at the question step; the new password fields stay unused.
    EXPECT_FALSE(w.isSettingNewPassword());

    w.edtTi->setText(QStringLiteral("杭州"));
    w.btnYes->click();
    ASSERT_TRUE(w.isSettingNewPassword());
    // The old password is never shown.
    for (const auto& m : f.messages().log)
        EXPECT_FALSE(m.text.contains(QStringLiteral("old1")));
    EXPECT_FALSE(w.edtNewPWD->isHidden());
    w.edtNewPWD->setText(QStringLiteral("new1"));
    w.edtNewPWD2->setText(QStringLiteral("new2"));
    w.btnYes->click();
    EXPECT_EQ(f.messages().last()->text, QStringLiteral("两次输入的新密码不一致，请重新输入。"));
    w.edtNewPWD2->setText(QStringLiteral("new1"));
    w.btnYes->click();
    EXPECT_EQ(f.messages().last()->text, QStringLiteral("恭喜您！密码已找回成功，请记住新密码。"));
    EXPECT_EQ(w.result(), QDialog::Accepted);

    // The operator was added as switched off. The update leaves the password as the only thing
    // that decides the two CheckLogin calls: the old password is refused and the new one accepted.
    f.exec(QStringLiteral("UPDATE ZLUSERINFO SET USESTATE=1 WHERE USERCODE='E0001'"));
    EXPECT_FALSE(CheckLogin(f.dm(), QStringLiteral("张三"), QStringLiteral("old1")));
    EXPECT_TRUE(CheckLogin(f.dm(), QStringLiteral("张三"), QStringLiteral("new1")));
}
