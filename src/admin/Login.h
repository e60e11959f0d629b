#pragma once

// Logging in and recovering a password by the hint question.

#include <QString>
#include <QStringList>

namespace vx {
class Tdm;
} // namespace vx

namespace vx::admin {

// Names offered in the login window: "SELECT UserName FROM ZlUserInfo where UseState=1".
QStringList ActiveOperatorNames(Tdm& dm);

// Checks the trimmed name and password against a switched-on operator. On success fills
// CurUserName, CurUserCode and CurUserPassWord and writes LastLoginUser to SysSet.ini. A
// password still stored as plain text (old account sets) is replaced by its hash.
bool CheckLogin(Tdm& dm, const QString& name, const QString& password);

// The operator's hint question, trimmed; empty when there is no such operator.
QString HintQuestionOf(Tdm& dm, const QString& name);

// Recovery: true when name, question and answer (each trimmed) belong together.
// Switched-off operators may recover too.
bool HintAnswerMatches(Tdm& dm, const QString& name, const QString& question, const QString& answer);

// Sets a new password after the question was answered. Checks the answer again; throws
// UserError (warning) when it does not match.
void ResetPasswordByHint(Tdm& dm, const QString& name, const QString& question, const QString& answer,
                         const QString& newPassword);

} // namespace vx::admin
