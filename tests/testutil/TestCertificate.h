#pragma once

// A self-signed certificate for 127.0.0.1 made by the openssl command at test time, so no key
// is ever part of the tree.

#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>

namespace vx::test {

class TestCertificate {
public:
    TestCertificate() {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                       QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), keyFile(), QStringLiteral("-out"), certFile(),
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1")});
        m_ok = openssl.waitForFinished(30000) && openssl.exitCode() == 0;
        const QList<QSslCertificate> certs = QSslCertificate::fromPath(certFile());
        m_ok = m_ok && !certs.isEmpty();
        if (m_ok)
            m_cert = certs.first();
    }
    bool ok() const { return m_ok; }
    QString certFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    QString keyFile() const { return m_dir.filePath(QStringLiteral("key.pem")); }
    const QSslCertificate& certificate() const { return m_cert; }
    // As `openssl x509 -fingerprint -sha256` prints it: upper case, colons.
    QString pin() const {
        return QString::fromLatin1(m_cert.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
    }

private:
    QTemporaryDir m_dir;
    QSslCertificate m_cert;
    bool m_ok = false;
};

} // namespace vx::test
