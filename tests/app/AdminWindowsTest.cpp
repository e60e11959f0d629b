/*
 * Exercises the administration dialogs (screen lock, own password, hint question, operator add and
 * edit) on a test database with scripted messages. AdminFixture builds the AppContext from the
 * fixture's data module and messages plus a WindowRegistry, whose hooks can replace pickers with
 * code. Several tests log in with CheckLogin first, because the dialogs act on the current user.
 * Results are checked through the last logged message, the dialog result and fresh CheckLogin
 * calls.
 */
#include "UiDriver.h"
#include "admin/Login.h"
#include "admin/ui/Unit_Passwords.h"
#include "admin/ui/Unit_UserManager.h"
#include "common/Text.h"
#include "testutil/TestDb.h"
#include "ui/AppContext.h"
#include "ui/WindowRegistry.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::admin;

namespace {

struct AdminFixture {
    test::DmFixture f;
    WindowRegistry windows;
    // `f` and `windows` are declared first, so they exist when `ctx` is initialised from them.
    AppContext ctx{f.dm(), f.messages(), nullptr, nullptr, &windows};
    // last() may be empty when nothing was shown, hence the check before reading its text.
    QString lastText() { return f.messages().last() ? f.messages().last()->text : QString(); }
};

} // namespace

TEST(LockWindow, UnlocksInAnyLetterCaseAndRefusesOtherWaysOut) {
    AdminFixture a;
    // The stored password is "Secret": "secrets" is refused, and the wrong entry is left selected
    // for retyping.
    a.f.dm().CurUserPassWord = QStringLiteral("Secret");
    TfrmLockSys lock(a.ctx);
    lock.edtPWD->setText(QStringLiteral("secrets"));
    lock.BitBtn1->click();
    EXPECT_EQ(a.lastText(), QStringLiteral("当前用户密码错误，不能解锁，请输入正确的密码！"));
    EXPECT_EQ(lock.edtPWD->selectedText(), QStringLiteral("secrets"));

    // Escape and close both keep the lock open with the same hint; close() returns false.
    lock.reject(); // Escape
    EXPECT_EQ(a.lastText(), QStringLiteral("请输入正确的密码解锁。"));
    EXPECT_FALSE(lock.close());
    EXPECT_EQ(a.lastText(), QStringLiteral("请输入正确的密码解锁。"));

    // Declining the quit question leaves quitRequested false.
    a.f.messages().answers = {false};
    lock.BitBtn2->click();
    EXPECT_EQ(a.lastText(), QStringLiteral("退出系统吗？"));
    EXPECT_FALSE(lock.quitRequested());

    // "SECRET" unlocks, so the comparison ignores letter case.
    lock.edtPWD->setText(QStringLiteral("SECRET"));
    lock.BitBtn1->click();
    EXPECT_EQ(lock.result(), QDialog::Accepted);
}

TEST(LockWindow, EmptyPasswordUnlocksWithAnEmptyEntryAndQuitAsks) {
    AdminFixture a;
    TfrmLockSys lock(a.ctx);
    // With no password set, an empty entry unlocks without any message.
    lock.BitBtn1->click();
    EXPECT_EQ(lock.result(), QDialog::Accepted);
    EXPECT_TRUE(a.f.messages().log.isEmpty());

    TfrmLockSys again(a.ctx);
    // With no scripted answers, the quit question is answered Yes.
    again.BitBtn2->click(); // questions answer Yes
    EXPECT_TRUE(again.quitRequested());
    EXPECT_EQ(a.f.messages().last()->kind, MessageKind::Question);
    EXPECT_EQ(a.f.messages().last()->caption, QStringLiteral("系统询问"));
}

TEST(PasswordWindow, ChangeAndAskForTheNewOneNextTime) {
    AdminFixture a;
    // Logs in as admin with an empty password, so the dialogs act on that user.
    ASSERT_TRUE(CheckLogin(a.f.dm(), QStringLiteral("admin"), QString()));
    {
        TfrmModPWD w(a.ctx);
        EXPECT_EQ(w.edtCurUser->text(), QStringLiteral("admin"));
        // A wrong old password is refused first; after clearing it, the empty entry matches, and
        // the mismatched new entries are refused with the repeat left selected.
        w.edtOldPWD->setText(QStringLiteral("x"));
        w.btnSave->click();
        EXPECT_EQ(a.lastText(), QStringLiteral("旧密码不正确。"));
        w.edtOldPWD->clear();
        w.edtNewPWD->setText(QStringLiteral("abc"));
        w.edtNewPWD2->setText(QStringLiteral("abd"));
        w.btnSave->click();
        EXPECT_EQ(a.lastText(), QStringLiteral("两次输入的新密码不一致，请重新输入。"));
        EXPECT_EQ(w.edtNewPWD2->selectedText(), QStringLiteral("abd"));
        w.edtNewPWD2->setText(QStringLiteral("abc"));
        w.btnSave->click();
        EXPECT_EQ(a.lastText(), QStringLiteral("已成功修改当前用户密码，请您记住新密码。"));
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    // The change is stored: login works with "abc", and the lock accepts "ABC".
    EXPECT_TRUE(CheckLogin(a.f.dm(), QStringLiteral("admin"), QStringLiteral("abc")));
    TfrmLockSys lock(a.ctx);
    lock.edtPWD->setText(QStringLiteral("ABC"));
    lock.BitBtn1->click();
    EXPECT_EQ(lock.result(), QDialog::Accepted);
}

TEST(HintQuestionWindow, NeedsTheCurrentPassword) {
    AdminFixture a;
    ASSERT_TRUE(CheckLogin(a.f.dm(), QStringLiteral("admin"), QString()));
    TfrmModWenTi w(a.ctx);
    EXPECT_EQ(w.edtCode->text(), QStringLiteral("admin"));
    EXPECT_EQ(w.cbbOldWenTi->currentText(), QString());
    // A wrong password refuses the change; once cleared, the empty entry matches admin's password,
    // and a Notice confirms.
    w.edtPassword->setText(QStringLiteral("nope"));
    w.cbbNewWenTi->setEditText(QStringLiteral("我的生日是多少"));
    w.edtNewDaan->setText(QStringLiteral("0101"));
    w.btnYes->click();
    EXPECT_EQ(a.lastText(), QStringLiteral("密码或密码提示问题错误，请重新输入。"));
    w.edtPassword->clear();
    w.btnYes->click();
    EXPECT_EQ(a.lastText(), QStringLiteral("新的密码提示问题修改成功，请您记住新的内容。"));
    EXPECT_EQ(a.f.messages().last()->kind, MessageKind::Notice);
    EXPECT_EQ(HintQuestionOf(a.f.dm(), QStringLiteral("admin")), QStringLiteral("我的生日是多少"));
}

TEST(OperatorWindows, AddFromAnEmployeeAndRefuseIllegalPasswordKeys) {
    AdminFixture a;
    // One employed and one former employee; the chooser lists only the first.
    a.f.exec(
        QStringLiteral("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSTATE) VALUES ('E0007', '王五', TRUE)"));
    a.f.exec(QStringLiteral(
        "INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSTATE) VALUES ('E0008', '离职者', FALSE)"));
    TfrmUserManager manager(a.ctx);
    test::onNextModal([&](QWidget* w) {
        auto* edit = test::as<TfrmEditUser>(w);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->windowTitle(), QStringLiteral("新增操作员"));
        EXPECT_EQ(edit->cbbState->currentText(), QStringLiteral("使用"));
        // The plain employee list offers only employed staff.
        test::onNextModal([&](QWidget* p) {
            auto* chooser = test::as<EmployeeChooser>(p);
            ASSERT_NE(chooser, nullptr);
            EXPECT_EQ(chooser->DBGrid->model()->rowCount(), 1);
            chooser->btnSelect->click();
        });
        edit->btnEmp->click();
        EXPECT_EQ(edit->edtEmp->text(), QStringLiteral("王五"));

        // '@' is refused with a warning and not inserted, while '~' is accepted.
        test::keyClick(edit->edtPwd1, Qt::Key_At, QStringLiteral("@"));
        EXPECT_EQ(a.lastText(), QStringLiteral("非法的密码字符。"));
        EXPECT_EQ(edit->edtPwd1->text(), QString());
        test::keyClick(edit->edtPwd1, Qt::Key_A, QStringLiteral("a"));
        test::keyClick(edit->edtPwd1, Qt::Key_AsciiTilde, QStringLiteral("~"));
        EXPECT_EQ(edit->edtPwd1->text(), QStringLiteral("a~"));
        // Editing keys are no typed characters: Ctrl+A selects without a word.
        const qsizetype before = a.f.messages().log.size();
        // Ctrl+A carries control character 1 as its text and must not count as a typed password
        // character.
        test::keyClick(edit->edtPwd1, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
        EXPECT_EQ(a.f.messages().log.size(), before);
        edit->edtPwd2->setText(QStringLiteral("a~"));
        edit->btnSave->click();
        // Matching passwords are not enough; a hint question is also required.
        EXPECT_EQ(a.lastText(), QStringLiteral("请输入密码提示问题，用于找回密码。"));
        edit->cbbWen->hidePopup();
        edit->cbbWen->setEditText(QStringLiteral("我的家乡在那里"));
        edit->edtTi->setText(QStringLiteral("苏州"));
        edit->btnSave->click();
        EXPECT_EQ(a.lastText(), QStringLiteral("添加操作员成功，请返回操作员管理界面分配权限。"));
    });
    manager.btnAdd->click();
    EXPECT_TRUE(manager.selectOperator(QStringLiteral("E0007")));
    // The new operator can be selected, and its permission tree is filled.
    EXPECT_GT(manager.tvQX->topLevelItemCount(), 10);
    // The new operator logs in under the employee's name with the password typed.
    EXPECT_TRUE(CheckLogin(a.f.dm(), QStringLiteral("王五"), QStringLiteral("a~")));
}

TEST(OperatorWindows, EditShowsNoSecretsAndKeepsThemWhenEmpty) {
    AdminFixture a;
    WindowRegistry::Employee picked{QStringLiteral("E0003"), QStringLiteral("赵六")};
    // The picker hook returns a fixed employee, so btnEmp opens no dialog.
    a.windows.employeePicker = [&](AppContext&, QWidget*) { return std::optional(picked); };
    {
        // Built directly in Add mode; it must be accepted before the edit test can use the
        // operator.
        TfrmEditUser add(a.ctx, OperatorEditMode::Add);
        add.btnEmp->click();
        add.edtPwd1->setText(QStringLiteral("pw1"));
        add.edtPwd2->setText(QStringLiteral("pw1"));
        add.cbbWen->setEditText(QStringLiteral("我的生日是多少"));
        add.edtTi->setText(QStringLiteral("0101"));
        add.btnSave->click();
        ASSERT_EQ(add.result(), QDialog::Accepted) << a.lastText().toStdString();
    }
    TfrmUserManager manager(a.ctx);
    ASSERT_TRUE(manager.selectOperator(QStringLiteral("E0003")));
    test::onNextModal([&](QWidget* w) {
        auto* edit = test::as<TfrmEditUser>(w);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->windowTitle(), QStringLiteral("修改操作员"));
        EXPECT_EQ(edit->edtEmp->text(), QStringLiteral("赵六"));
        // The edit form shows no password or hint answer; saving with them empty keeps the old
        // password, as the login below shows, and stores the new note.
        EXPECT_TRUE(edit->edtPwd1->text().isEmpty());
        EXPECT_TRUE(edit->edtPwd2->text().isEmpty());
        EXPECT_TRUE(edit->edtTi->text().isEmpty());
        edit->mmNote->setPlainText(QStringLiteral("夜班"));
        edit->btnSave->click();
        EXPECT_EQ(a.lastText(), QStringLiteral("修改用户成功，请您记住该用户的新信息。"));
    });
    manager.btnMod->click();
    EXPECT_TRUE(CheckLogin(a.f.dm(), QStringLiteral("赵六"), QStringLiteral("pw1")));
    EXPECT_EQ(a.f.scalar(QStringLiteral("SELECT USERNOTE FROM ZLUSERINFO WHERE USERCODE='E0003'")),
              QStringLiteral("夜班"));
}
