/*
 * Checks and stores the logged-in operator's own password and hint question in ZlUserInfo, and
 * compares a screen-lock entry with the session password. Each change runs one UPDATE and one
 * operation-log entry in a single transaction, and commits only after both steps. The log entry
 * carries the operator name but no secret. The stored password and answer go through HashPassword,
 * while the old-password check uses the plain text kept in the session.
 */
#include "admin/Passwords.h"
#include "common/Text.h"

#include "common/FieldError.h"
#include "common/PasswordHash.h"
#include "data/OperationLog.h"
#include "data/UnitDm.h"

namespace vx::admin {

void ChangeOwnPassword(Tdm& dm, const QString& operatorName, const QString& oldPassword,
                       const QString& newPassword, const QString& newPassword2) {
    const QString name = operatorName.trimmed();
    if (name.isEmpty())
        throw FieldError(MessageKind::Warning, QStringLiteral("当前操作员不能为空。"));
    // The old password is checked against the session copy typed at login, not against the stored
    // hash, so no database read is needed. Both sides are trimmed.
    if (oldPassword.trimmed() != dm.CurUserPassWord.trimmed())
        throw FieldError(MessageKind::Warning, QStringLiteral("旧密码不正确。"), QStringLiteral("edtOldPWD"));
    if (newPassword.trimmed() != newPassword2.trimmed())
        throw FieldError(MessageKind::Warning, QStringLiteral("两次输入的新密码不一致，请重新输入。"),
                         QStringLiteral("edtNewPWD2"));
    db::Transaction tr(dm.conn());
    db::Query q(dm.conn(), QStringLiteral("UPDATE ZlUserInfo SET UserPassWord=:sPWD WHERE UserName=:sName"));
    q.bind(QStringLiteral("sPWD"), HashPassword(newPassword.trimmed())).bind(QStringLiteral("sName"), name);
    q.execute(tr);
    AppendOperation(dm, tr, {ops::PasswordChanged, name, {}}); // never the password itself
    tr.commit();
    // Set only after the commit, so a thrown database error leaves the session password unchanged
    // and later checks still use the old one.
    dm.CurUserPassWord = newPassword.trimmed();
}

bool ChangeHintQuestion(Tdm& dm, const QString& operatorName, const QString& password,
                        const QString& oldQuestion, const QString& oldAnswer, const QString& newQuestion,
                        const QString& newAnswer) {
    const QString name = operatorName.trimmed();
    db::Transaction tr(dm.conn());
    db::Query find(dm.conn(), QStringLiteral("SELECT USERCODE, USERPASSWORD, USERDAAN FROM ZlUserInfo "
                                             "WHERE USERNAME=:sName AND UserWenTi=:sWenTi"));
    find.bind(QStringLiteral("sName"), name).bind(QStringLiteral("sWenTi"), oldQuestion.trimmed());
    find.execute(tr);
    bool match = false;
    QString code;
    // Several rows can share the name and question. The loop stops at the first row whose password
    // and answer both verify, and code then holds that row's USERCODE.
    while (!match && find.next()) {
        match = VerifyPassword(find.str(QStringLiteral("USERPASSWORD")).trimmed(), password.trimmed()) &&
                VerifyPassword(find.str(QStringLiteral("USERDAAN")).trimmed(), oldAnswer.trimmed());
        code = find.str(QStringLiteral("USERCODE"));
    }
    find.close();
    // With no match the transaction is never committed and no UPDATE has been sent.
    if (!match)
        return false;
    db::Query upd(dm.conn(), QStringLiteral("UPDATE ZlUserInfo SET UserWenTi=:sWenTi, UserDaan=:sDaan "
                                            "WHERE UserCode=:sCode"));
    upd.bind(QStringLiteral("sWenTi"), newQuestion.trimmed())
        .bind(QStringLiteral("sDaan"), HashPassword(newAnswer.trimmed()))
        .bind(QStringLiteral("sCode"), code);
    upd.execute(tr);
    AppendOperation(dm, tr, {ops::HintChanged, name, {}});
    tr.commit();
    return true;
}

bool UnlockMatches(const QString& typed, const QString& sessionPassword) {
    // Both sides are lowercased but not trimmed: "Abc" unlocks a session password "aBC", but "Abc
    // " does not.
    return typed.toLower() == sessionPassword.toLower();
}

} // namespace vx::admin
