#pragma once

// The proof a companion client gives before a backup request: it holds the database
// server's password, shown by an HMAC over the server's one-time nonce and the request
// line, keyed with a slow hash of the password. The password never crosses the wire,
// and an answer is good for one connection only.
// Shared by the client and the companion server, which links nothing but this file.

#include <QByteArray>
#include <QString>

namespace vx {

namespace companion_proof {

// The server's challenge line: "VXAUTH1 <salt, hex> <nonce, hex>".
inline constexpr char kAuthRequest[] = "AUTH";
inline constexpr char kChallengeTag[] = "VXAUTH1 ";
inline constexpr char kProofTag[] = "PROOF ";
// Every refusal of the server starts with this, so a client can tell it from an answer.
inline constexpr char16_t kRefusedPrefix[] = u"拒绝访问：";

constexpr int kSaltBytes = 16;
constexpr int kNonceBytes = 32;

// Random bytes from the system's source.
QByteArray RandomBytes(int size);

// The key both sides derive from the password and the server's salt (Argon2id).
// Slow on purpose: an eavesdropper's guesses at the password cost as much.
QByteArray DeriveKey(const QString& password, const QByteArray& salt);

QByteArray Proof(const QByteArray& key, const QByteArray& nonce, const QString& requestLine);

// Constant-time.
bool CheckProof(const QByteArray& key, const QByteArray& nonce, const QString& requestLine,
                const QByteArray& proof);

} // namespace companion_proof

} // namespace vx
