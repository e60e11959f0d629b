#pragma once

#include <QString>

namespace vx {

// Salted password hashes (Argon2id through libsodium) for operator passwords, hint answers
// and account-set passwords. A stored value is never shown and never compared as text.
QString HashPassword(const QString& plain);

// True when `plain` is the password behind `stored`. An empty stored value means the empty
// password. A value that is no hash (written before hashing was introduced) is compared as
// it stands, so such rows keep working until their password is next set.
bool VerifyPassword(const QString& stored, const QString& plain);

bool IsPasswordHash(const QString& stored);

} // namespace vx
