#pragma once

// The logged-in operator's own password, hint question and the screen lock.

#include <QString>

namespace vx {
class Tdm;
} // namespace vx

namespace vx::admin {

// Changes the password of the operator `operatorName` (the session's operator). The old
// password is compared with the one typed at login (CurUserPassWord). Refusals throw
// FieldError (warning) naming the control to focus; database errors throw db::DbError.
// On success CurUserPassWord becomes the new password.
void ChangeOwnPassword(Tdm& dm, const QString& operatorName, const QString& oldPassword,
                       const QString& newPassword, const QString& newPassword2);

// Sets a new hint question and answer after checking password, old question and old answer.
// Returns false when they do not match (nothing changed).
bool ChangeHintQuestion(Tdm& dm, const QString& operatorName, const QString& password,
                        const QString& oldQuestion, const QString& oldAnswer, const QString& newQuestion,
                        const QString& newAnswer);

// The screen lock: the typed password against the one typed at login, letter case ignored.
bool UnlockMatches(const QString& typed, const QString& sessionPassword);

} // namespace vx::admin
