/*
 * Checks operators' names and secrets against ZlUserInfo, both for logging in and for recovering a
 * password through the hint question. findOperator reads one operator's code and stored secrets,
 * and VerifyPassword compares a typed value with them. hashIfPlain then replaces a secret still
 * kept as plain text by its hash, so old account sets are upgraded as they are used. A successful
 * CheckLogin fills the session fields of the Tdm, while ResetPasswordByHint verifies the answer
 * itself before it writes.
 */
#include "admin/Login.h"
#include "data/OperationLog.h"

#include "common/PasswordHash.h"
#include "common/Settings.h"
#include "common/UserError.h"
#include "data/UnitDm.h"

namespace vx::admin {

namespace {

// found stays false when no row matched, and the other fields then stay empty; all three are
// trimmed when read.
struct StoredOperator {
    bool found = false;
    QString code;
    QString password;
    QString answer;
};

// The row of an operator by name (and question when given); secrets stay in this file.
StoredOperator findOperator(Tdm& dm, const QString& name, bool activeOnly,
                            const QString* question = nullptr) {
    QString sql =
        QStringLiteral("SELECT USERCODE, USERPASSWORD, USERDAAN FROM ZlUserInfo WHERE UserName=:sName");
    // Login passes activeOnly, so a switched-off operator (UseState other than 1) is not found;
    // recovery does not pass it, so such an operator is still found.
    if (activeOnly)
        sql += QStringLiteral(" and UseState=1");
    if (question)
        sql += QStringLiteral(" AND UserWenTi=:sWenTi");
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dm.conn(), sql);
    q.bind(QStringLiteral("sName"), name);
    if (question)
        q.bind(QStringLiteral("sWenTi"), *question);
    q.execute(tr);
    StoredOperator out;
    // Only the first row is read: when several operators share a name (and question), whichever
    // row the database returns first is checked.
    if (q.next()) {
        out.found = true;
        out.code = q.str(QStringLiteral("USERCODE")).trimmed();
        out.password = q.str(QStringLiteral("USERPASSWORD")).trimmed();
        out.answer = q.str(QStringLiteral("USERDAAN")).trimmed();
    }
    q.close();
    tr.commit();
    return out;
}

enum class Secret { Password, HintAnswer };

// A secret stored as plain text by an old account set is hashed once it has proved right.
void hashIfPlain(Tdm& dm, Secret which, const QString& code, const QString& stored, const QString& plain) {
    if (stored.isEmpty() || IsPasswordHash(stored))
        return;
    const QString column =
        which == Secret::Password ? QStringLiteral("UserPassWord") : QStringLiteral("UserDaan");
    try {
        db::Transaction tr(dm.conn());
        // The column name is one of two literals, never user text. The TRIM condition updates the
        // row only while it still holds the plain value just verified, so a secret changed in the
        // meantime is not overwritten.
        db::Query q(dm.conn(), QStringLiteral("UPDATE ZlUserInfo SET %1=:sNew WHERE UserCode=:sCode "
                                              "AND TRIM(%1)=:sOld")
                                   .arg(column));
        q.bind(QStringLiteral("sNew"), HashPassword(plain))
            .bind(QStringLiteral("sCode"), code)
            .bind(QStringLiteral("sOld"), stored);
        q.execute(tr);
        tr.commit();
    } catch (const db::DbError&) {
        // A read-only or busy account set still lets the operator on; the next use hashes it.
    }
}

} // namespace

QStringList ActiveOperatorNames(Tdm& dm) {
    QStringList names;
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dm.conn(), QStringLiteral("SELECT UserName FROM ZlUserInfo where UseState=1"));
    q.execute(tr);
    while (q.next())
        names.append(q.str(QStringLiteral("USERNAME")));
    tr.commit();
    return names;
}

bool CheckLogin(Tdm& dm, const QString& name, const QString& password) {
    // Both are trimmed, so spaces around a typed password do not count.
    const QString n = name.trimmed();
    const QString p = password.trimmed();
    const StoredOperator op = findOperator(dm, n, true);
    // An unknown name and a wrong password take the same path, so the caller cannot tell them
    // apart.
    if (!op.found || !VerifyPassword(op.password, p)) {
        // Who tried is not logged in: the row names the name tried, under no operator.
        const QString code = dm.CurUserCode, user = dm.CurUserName;
        dm.CurUserCode.clear();
        dm.CurUserName.clear();
        AppendOperationAlone(dm, {ops::LoginFailed, n.left(100), {}});
        dm.CurUserCode = code;
        dm.CurUserName = user;
        return false;
    }
    hashIfPlain(dm, Secret::Password, op.code, op.password, p);
    dm.CurUserName = n;
    dm.CurUserCode = op.code;
    dm.CurUserPassWord = p;
    AppendOperationAlone(dm, {ops::Login, n, {}});
    dm.Set.LastLoginUser = n;
    // Remembering the name is a convenience: a full disk or a read-only folder must not keep
    // the operator out.
    try {
        dm.settings().write(SectionSysSet(), QStringLiteral("LastLoginUser"), n);
    } catch (const std::exception& e) {
        dm.messages().warning(QStringLiteral("登录成功，但不能记住本次登录的操作员：") + ErrorText(e),
                              captionWarning());
    }
    return true;
}

// There is no UseState filter, as in HintAnswerMatches, so a switched-off operator's question is
// returned too.
QString HintQuestionOf(Tdm& dm, const QString& name) {
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dm.conn(), QStringLiteral("SELECT UserWenTi FROM ZlUserInfo WHERE UserName=:sCode"));
    q.bind(QStringLiteral("sCode"), name.trimmed());
    q.execute(tr);
    const QString question = q.next() ? q.str(QStringLiteral("USERWENTI")).trimmed() : QString();
    q.close();
    tr.commit();
    return question;
}

bool HintAnswerMatches(Tdm& dm, const QString& name, const QString& question, const QString& answer) {
    const QString q = question.trimmed();
    const StoredOperator op = findOperator(dm, name.trimmed(), false, &q);
    if (!op.found || !VerifyPassword(op.answer, answer.trimmed()))
        return false;
    hashIfPlain(dm, Secret::HintAnswer, op.code, op.answer, answer.trimmed());
    return true;
}

void ResetPasswordByHint(Tdm& dm, const QString& name, const QString& question, const QString& answer,
                         const QString& newPassword) {
    // The answer is checked again rather than trusted from an earlier call, so this call alone
    // decides whether the reset happens.
    if (!HintAnswerMatches(dm, name, question, answer))
        throw UserError(MessageKind::Warning, QStringLiteral("密码找回失败，请正确填入您的信息。"));
    db::Transaction tr(dm.conn());
    // The update and its log entry share one transaction and commit together. Rows are matched by
    // name, so every operator with that name gets the new password.
    db::Query q(dm.conn(), QStringLiteral("UPDATE ZlUserInfo SET UserPassWord=:sPWD WHERE UserName=:sName"));
    q.bind(QStringLiteral("sPWD"), HashPassword(newPassword.trimmed()))
        .bind(QStringLiteral("sName"), name.trimmed());
    q.execute(tr);
    AppendOperation(dm, tr, {ops::PasswordChanged, name.trimmed(), {}});
    tr.commit();
}

} // namespace vx::admin
