#pragma once

// A CUPS server of the test's own: its own configuration, spool and state in a temporary
// folder, on a free loopback port, with printers whose backend copies each job into a folder.
// The test process talks to it through CUPS_SERVER and the client's own setting; never to the
// machine's own server.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>

namespace vx::printing::test {

class PrivateCups {
public:
    static QString daemonPath() { return QStringLiteral("/usr/sbin/cupsd"); }
    static bool installed() { return QFileInfo(daemonPath()).isExecutable(); }

    // `printers`: queue names that accept jobs; `refusing`: queues that exist but take none.
    PrivateCups(const QStringList& printers, const QStringList& refusing = {}) {
        const QString root = m_dir.path();
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        for (const char* sub : {"spool", "cache", "state", "log", "out", "bin/backend", "bin/filter"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        // The scheduler starts backends through its helper in the server's own program folder.
        QFile::link(QStringLiteral("/usr/lib/cups/daemon"), root + QStringLiteral("/bin/daemon"));
        write(QStringLiteral("bin/backend/vxfolder"),
              "#!/bin/sh\n"
              "[ $# -eq 0 ] && { echo 'direct vxfolder \"Unknown\" \"Folder of PDF files\"'; exit 0; }\n"
              "out=\"${DEVICE_URI#vxfolder:}\"\n"
              "if [ -n \"$6\" ]; then cp \"$6\" \"$out/.job-$1\"; else cat > \"$out/.job-$1\"; fi || exit 1\n"
              "mv \"$out/.job-$1\" \"$out/job-$1.pdf\"\n");
        QFile::setPermissions(root + QStringLiteral("/bin/backend/vxfolder"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        write(QStringLiteral("cupsd.conf"),
              QStringLiteral("Listen 127.0.0.1:%1\n"
                             "LogLevel info\n"
                             "DefaultAuthType None\n"
                             "WebInterface No\n"
                             "Browsing No\n"
                             "<Location />\n Order allow,deny\n Allow all\n</Location>\n"
                             "<Policy default>\n <Limit All>\n  Order deny,allow\n"
                             " </Limit>\n</Policy>\n")
                  .arg(m_port)
                  .toUtf8());
        write(QStringLiteral("cups-files.conf"), QStringLiteral("ServerRoot %1\nServerBin %1/bin\n"
                                                                "RequestRoot %1/spool\nTempDir %1/spool\n"
                                                                "CacheDir %1/cache\nStateDir %1/state\n"
                                                                "ErrorLog %1/log/error_log\n"
                                                                "AccessLog %1/log/access_log\n"
                                                                "PageLog %1/log/page_log\n")
                                                     .arg(root)
                                                     .toUtf8());
        // Queues without a driver pass the job through untouched: the PDF Qt made arrives.
        QByteArray queues;
        for (const QString& p : printers + refusing)
            queues += QStringLiteral("<Printer %1>\nDeviceURI vxfolder:%2/out\nState Idle\nAccepting %3\n"
                                     "Shared No\n</Printer>\n")
                          .arg(p, root, refusing.contains(p) ? QStringLiteral("No") : QStringLiteral("Yes"))
                          .toUtf8();
        write(QStringLiteral("printers.conf"), queues);

        m_server.setProgram(daemonPath());
        m_server.setArguments({QStringLiteral("-f"), QStringLiteral("-c"),
                               root + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                               root + QStringLiteral("/cups-files.conf")});
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start();
        if (!m_server.waitForStarted(5000)) {
            m_error = QStringLiteral("cupsd did not start: ") + m_server.errorString();
            return;
        }
        for (int i = 0; i < 100 && m_server.state() == QProcess::Running; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, m_port);
            if (s.waitForConnected(100)) {
                // The client keeps the server it first found; tell it ours, for whoever asks next.
                const QByteArray server = QStringLiteral("127.0.0.1:%1").arg(m_port).toLatin1();
                qputenv("CUPS_SERVER", server);
                cupsSetServer(server.constData());
                return;
            }
            QThread::msleep(100);
        }
        m_error = QStringLiteral("cupsd is not listening: ") + QString::fromLocal8Bit(m_server.readAll()) +
                  log(QStringLiteral("error_log"));
    }

    ~PrivateCups() {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000))
                m_server.kill();
            m_server.waitForFinished(2000);
        }
        qunsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }

    // Empty when the server runs; else why it does not.
    QString error() const { return m_error; }

    // The jobs that arrived, oldest first; waits up to `ms` for at least `count` of them.
    QStringList jobs(int count = 1, int ms = 20000) const {
        QStringList files;
        for (int waited = 0;; waited += 100) {
            files = QDir(m_dir.filePath(QStringLiteral("out")))
                        .entryList({QStringLiteral("job-*.pdf")}, QDir::Files, QDir::Time | QDir::Reversed);
            if (files.size() >= count || waited >= ms)
                break;
            QThread::msleep(100);
        }
        for (QString& f : files)
            f = m_dir.filePath(QStringLiteral("out/") + f);
        return files;
    }

    QString log(const QString& name) const {
        QFile f(m_dir.filePath(QStringLiteral("log/") + name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(m_dir.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }

    QTemporaryDir m_dir;
    QProcess m_server;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace vx::printing::test
