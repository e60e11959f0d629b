/*
 * Hashes and checks stored passwords with libsodium's string-form password hashing, starting the
 * library once before first use. HashPassword yields a string that carries its own parameters and
 * begins with the "$argon2" prefix. VerifyPassword branches on that prefix: plain stored values
 * are compared byte for byte, and hashed ones go through libsodium's verifier.
 */
#include "common/PasswordHash.h"

#include <sodium.h>

#include <stdexcept>

namespace vx {

namespace {

void ensureSodium() {
    // The static makes sodium_init run once per process. A failure is remembered, so every later
    // call throws again.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

bool IsPasswordHash(const QString& stored) {
    return stored.startsWith(QLatin1String("$argon2"));
}

QString HashPassword(const QString& plain) {
    ensureSodium();
    const QByteArray utf8 = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString& stored, const QString& plain) {
    if (stored.isEmpty())
        return plain.isEmpty();
    if (!IsPasswordHash(stored)) {
        const QByteArray a = stored.toUtf8();
        const QByteArray b = plain.toUtf8();
        // sodium_memcmp needs buffers of equal length, so the sizes are compared first.
        return a.size() == b.size() && sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
    }
    ensureSodium();
    const QByteArray s = stored.toLatin1();
    const QByteArray p = plain.toUtf8();
    return crypto_pwhash_str_verify(s.constData(), p.constData(),
                                    static_cast<unsigned long long>(p.size())) == 0;
}

} // namespace vx
