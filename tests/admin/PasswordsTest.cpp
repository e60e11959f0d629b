/*
 * Tests login, changing one's own password, changing the hint question, and the hashing of plain
 * secrets from old account sets, each on a fresh DmFixture. In that fixture the built-in admin
 * logs in with an empty password. refusal runs a call and returns the text of the FieldError it
 * throws, or an empty string when nothing is thrown, and can also report the field the error
 * names. Stored values are read through scalar queries, and the remembered login through the
 * settings file at dm.iniPath().
 */
#include "admin/Passwords.h"
#include "admin/Login.h"
#include "common/FieldError.h"
#include "common/IniFile.h"
#include "common/PasswordHash.h"
#include "common/Text.h"
#include "testutil/TestDb.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace vx;
using namespace vx::admin;

namespace {

// Exceptions other than FieldError pass through to gtest, which fails the test. field is left
// untouched when nothing is thrown.
QString refusal(const std::function<void()>& f, QString* field = nullptr) {
    try {
        f();
    } catch (const FieldError& e) {
        if (field)
            *field = e.field();
        return e.text();
    }
    return {};
}
} // namespace

// Only admin is active. A wrong password and an unknown name are both refused. Name and password
// are trimmed, so three spaces count as the empty password, and a successful login records the
// user under sysset/lastloginuser.
TEST(Login, AdminWithEmptyPasswordAndLastUserRemembered) {
    test::DmFixture f;
    Tdm& dm = f.dm();
    EXPECT_EQ(ActiveOperatorNames(dm), QStringList{QStringLiteral("admin")});
    EXPECT_FALSE(CheckLogin(dm, QStringLiteral("admin"), QStringLiteral("x")));
    EXPECT_FALSE(CheckLogin(dm, QStringLiteral("nobody"), QString()));
    EXPECT_TRUE(CheckLogin(dm, QStringLiteral(" admin "), QStringLiteral("   ")));
    EXPECT_EQ(dm.CurUserCode, QStringLiteral("admin"));
    EXPECT_EQ(dm.CurUserName, QStringLiteral("admin"));
    EXPECT_EQ(IniFile(dm.iniPath()).readString(QStringLiteral("sysset"), QStringLiteral("lastloginuser")),
              QStringLiteral("admin"));

    // A login that changes nothing leaves the file as it was, text in another encoding included.
    QFile ini(dm.iniPath());
    ASSERT_TRUE(ini.open(QIODevice::Append));
    // The raw bytes are compared, so a rewrite that re-encoded this foreign section would fail the
    // check.
    ini.write("[Other]\nNote=\xD7\xA2\xCA\xCD\n"); // GBK
    ini.close();
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray before = ini.readAll();
    ini.close();
    // The same user as the one remembered, so there is nothing to write.
    ASSERT_TRUE(CheckLogin(dm, QStringLiteral("admin"), QString()));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), before);
}

// Refusals come in order: an empty operator, then a wrong old password (field edtOldPWD), then
// mismatched new passwords (field edtNewPWD2).
TEST(OwnPassword, ChangeThenLockAndSecondChange) {
    test::DmFixture f;
    Tdm& dm = f.dm();
    ASSERT_TRUE(CheckLogin(dm, QStringLiteral("admin"), QString()));
    QString field;
    EXPECT_EQ(refusal([&] { ChangeOwnPassword(dm, QString(), {}, {}, {}); }),
              QStringLiteral("当前操作员不能为空。"));
    EXPECT_EQ(
        refusal([&] { ChangeOwnPassword(dm, QStringLiteral("admin"), QStringLiteral("x"), {}, {}); }, &field),
        QStringLiteral("旧密码不正确。"));
    EXPECT_EQ(field, QStringLiteral("edtOldPWD"));
    EXPECT_EQ(refusal(
                  [&] {
                      ChangeOwnPassword(dm, QStringLiteral("admin"), QString(), QStringLiteral("a"),
                                        QStringLiteral("b"));
                  },
                  &field),
              QStringLiteral("两次输入的新密码不一致，请重新输入。"));
    EXPECT_EQ(field, QStringLiteral("edtNewPWD2"));

    // Old and new passwords are trimmed: " " counts as the empty old password and "AbC1 " matches
    // "AbC1".
    ChangeOwnPassword(dm, QStringLiteral("admin"), QStringLiteral(" "), QStringLiteral("AbC1 "),
                      QStringLiteral("AbC1"));
    EXPECT_EQ(dm.CurUserPassWord, QStringLiteral("AbC1"));
    // Unlock compares without regard to case, so abc1 and ABC1 both match AbC1, while an empty
    // entry does not.
    EXPECT_TRUE(UnlockMatches(QStringLiteral("abc1"), dm.CurUserPassWord));
    EXPECT_TRUE(UnlockMatches(QStringLiteral("ABC1"), dm.CurUserPassWord));
    EXPECT_FALSE(UnlockMatches(QString(), dm.CurUserPassWord));
    // The second change asks for the new password as the old one.
    EXPECT_EQ(refusal([&] {
                  ChangeOwnPassword(dm, QStringLiteral("admin"), QString(), QStringLiteral("z"),
                                    QStringLiteral("z"));
              }),
              QStringLiteral("旧密码不正确。"));
    // Setting the empty password makes both unlocking and login with an empty entry succeed.
    ChangeOwnPassword(dm, QStringLiteral("admin"), QStringLiteral("AbC1"), QString(), QString());
    EXPECT_TRUE(UnlockMatches(QString(), dm.CurUserPassWord));
    EXPECT_TRUE(CheckLogin(dm, QStringLiteral("admin"), QString()));
}

TEST(HintQuestion, NeedsThePasswordAndTheOldAnswer) {
    test::DmFixture f;
    Tdm& dm = f.dm();
    ChangeOwnPassword(dm, QStringLiteral("admin"), QString(), QStringLiteral("pw"), QStringLiteral("pw"));
    // A wrong password is refused. The second call is refused as well, because it names an old
    // question while none is stored yet.
    EXPECT_FALSE(ChangeHintQuestion(dm, QStringLiteral("admin"), QStringLiteral("wrong"), QString(),
                                    QString(), QStringLiteral("我的生日是多少"), QStringLiteral("0101")));
    EXPECT_FALSE(ChangeHintQuestion(dm, QStringLiteral("admin"), QStringLiteral("pw"),
                                    QStringLiteral("别的问题"), QString(), QStringLiteral("我的生日是多少"),
                                    QStringLiteral("0101")));
    EXPECT_EQ(HintQuestionOf(dm, QStringLiteral("admin")), QString());
    // The password is trimmed and the question is stored trimmed. The answer is not stored as the
    // plain text.
    EXPECT_TRUE(ChangeHintQuestion(dm, QStringLiteral("admin"), QStringLiteral(" pw "), QString(), QString(),
                                   QStringLiteral(" 我的生日是多少 "), QStringLiteral("0101")));
    EXPECT_EQ(HintQuestionOf(dm, QStringLiteral("admin")), QStringLiteral("我的生日是多少"));
    EXPECT_TRUE(HintAnswerMatches(dm, QStringLiteral("admin"), QStringLiteral("我的生日是多少"),
                                  QStringLiteral("0101")));
    EXPECT_NE(f.scalar(QStringLiteral("SELECT USERDAAN FROM ZLUSERINFO WHERE USERCODE='admin'")),
              QStringLiteral("0101"));
}

// The settings file cannot be written (a full disk, a read-only folder): the operator still gets
// in, warned in words that say why.
TEST(Login, ASettingsFileThatCannotBeWrittenOnlyWarns) {
    test::DmFixture f;
    Tdm& dm = f.dm();
    // Replacing the settings file with a folder of the same name makes every write to it fail.
    ASSERT_TRUE(QFile::remove(dm.iniPath()));
    ASSERT_TRUE(QDir().mkpath(dm.iniPath())); // where the file should be, a folder
    EXPECT_TRUE(CheckLogin(dm, QStringLiteral("admin"), QString()));
    EXPECT_EQ(dm.CurUserCode, QStringLiteral("admin"));
    ASSERT_TRUE(f.messages().last());
    EXPECT_EQ(f.messages().last()->kind, MessageKind::Warning);
    const QString text = f.messages().last()->text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("登录成功，但不能记住本次登录的操作员：")))
        << text.toStdString();
    // The warning must give a readable reason rather than Qt's generic Unknown error text.
    EXPECT_FALSE(text.contains(QStringLiteral("Unknown error"))) << text.toStdString();
}

// Secrets an old account set stored as plain text are hashed once they have proved right: the
// password at the login, the hint answer at a recovery.
TEST(Login, PlainSecretsOfAnOldAccountSetAreHashedAtTheirFirstUse) {
    test::DmFixture f;
    Tdm& dm = f.dm();
    // A row written straight into the table with the password and the hint answer in plain text.
    f.exec(QStringLiteral("INSERT INTO ZLUSERINFO (USERCODE, USERNAME, USERPASSWORD, USERWENTI, USERDAAN, "
                          "USESTATE) VALUES ('E1', '张三', 'pw1', '宠物', '旺财', 1)"));
    struct Case {
        const char* column;
        std::function<bool(const QString&)> use;
        QString right, wrong;
    };
    const Case cases[] = {
        {"USERPASSWORD", [&](const QString& s) { return CheckLogin(dm, QStringLiteral("张三"), s); },
         QStringLiteral("pw1"), QStringLiteral("pw2")},
        {"USERDAAN",
         [&](const QString& s) {
             return HintAnswerMatches(dm, QStringLiteral("张三"), QStringLiteral("宠物"), s);
         },
         QStringLiteral("旺财"), QStringLiteral("来福")},
    };
    // For each secret: a wrong value changes nothing, and the right value with spaces succeeds and
    // replaces the plain text with a hash. After that the plain right value still verifies against
    // the hash and the wrong one still fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const auto stored = [&] {
            return f.scalar(
                QStringLiteral("SELECT %1 FROM ZLUSERINFO WHERE USERCODE='E1'").arg(QLatin1String(c.column)));
        };
        const QString plain = stored();
        EXPECT_FALSE(c.use(c.wrong));
        EXPECT_EQ(stored(), plain) << "a wrong secret changes nothing";
        // Compared trimmed, as before.
        EXPECT_TRUE(c.use(u' ' + c.right + u' '));
        EXPECT_TRUE(IsPasswordHash(stored()));
        EXPECT_TRUE(VerifyPassword(stored(), c.right));
        EXPECT_TRUE(c.use(c.right));
        EXPECT_FALSE(c.use(c.wrong));
    }
}
