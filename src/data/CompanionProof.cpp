/*
 * Implements the companion proof on libsodium. DeriveKey stretches the password with Argon2id over
 * the server's salt into a 32-byte key, Proof computes a crypto_auth tag (HMAC-SHA-512-256) over
 * the nonce followed by the UTF-8 request line, and CheckProof verifies such a tag. Each entry
 * point first makes sure libsodium was initialised once in the process, and throws
 * std::runtime_error if that failed. Client and server agree only when both derive the key from
 * the same password and salt and build the message the same way.
 */
#include "data/CompanionProof.h"

#include <sodium.h>

#include <stdexcept>

namespace vx::companion_proof {
namespace {

void ensureSodium() {
    // The static initialiser runs sodium_init once per process, thread-safe by C++ rules; a
    // failure is remembered, so every later call throws as well.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

QByteArray message(const QByteArray& nonce, const QString& requestLine) {
    // The nonce bytes come first and the request line as UTF-8 follows, with no separator between
    // them.
    return nonce + requestLine.toUtf8();
}

} // namespace

QByteArray RandomBytes(int size) {
    ensureSodium();
    // Qt leaves the buffer uninitialised; randombytes_buf then overwrites all of it.
    QByteArray bytes(size, Qt::Uninitialized);
    randombytes_buf(bytes.data(), size_t(size));
    return bytes;
}

QByteArray DeriveKey(const QString& password, const QByteArray& salt) {
    ensureSodium();
    static_assert(crypto_auth_KEYBYTES == 32);
    // The salt must be exactly crypto_pwhash_SALTBYTES long; a salt of any other length throws
    // instead of being padded or cut.
    if (salt.size() != crypto_pwhash_SALTBYTES)
        throw std::runtime_error("companion proof: wrong salt size");
    const QByteArray secret = password.toUtf8();
    QByteArray key(crypto_auth_KEYBYTES, Qt::Uninitialized);
    // Uses Argon2id with the interactive limits, and each side must use the same ones. Memory is
    // the one failure that crypto_pwhash reports here.
    if (crypto_pwhash(reinterpret_cast<unsigned char*>(key.data()), size_t(key.size()), secret.constData(),
                      size_t(secret.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                      crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("companion proof: out of memory deriving the key");
    return key;
}

QByteArray Proof(const QByteArray& key, const QByteArray& nonce, const QString& requestLine) {
    ensureSodium();
    // A key that is not 32 bytes long throws here, while CheckProof simply answers false for it.
    if (key.size() != crypto_auth_KEYBYTES)
        throw std::runtime_error("companion proof: wrong key size");
    const QByteArray m = message(nonce, requestLine);
    QByteArray mac(crypto_auth_BYTES, Qt::Uninitialized);
    crypto_auth(reinterpret_cast<unsigned char*>(mac.data()),
                reinterpret_cast<const unsigned char*>(m.constData()), quint64(m.size()),
                reinterpret_cast<const unsigned char*>(key.constData()));
    return mac;
}

bool CheckProof(const QByteArray& key, const QByteArray& nonce, const QString& requestLine,
                const QByteArray& proof) {
    ensureSodium();
    // Wrong sizes give false instead of an exception, so malformed input from the wire counts only
    // as a failed proof; crypto_auth_verify compares in constant time.
    if (key.size() != crypto_auth_KEYBYTES || proof.size() != crypto_auth_BYTES)
        return false;
    const QByteArray m = message(nonce, requestLine);
    return crypto_auth_verify(reinterpret_cast<const unsigned char*>(proof.constData()),
                              reinterpret_cast<const unsigned char*>(m.constData()), quint64(m.size()),
                              reinterpret_cast<const unsigned char*>(key.constData())) == 0;
}

} // namespace vx::companion_proof
