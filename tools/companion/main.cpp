// vxcompanion: the companion server beside the database server.
//   vxcompanion --data-dir DIR [--port 9290] [--bind 127.0.0.1] [--backup-dir DIR]
//               (--password-file FILE | --open) [--max-sessions 8]
// Prints "listening on PORT" once it accepts connections (--port 0 picks a free port), then
// one line per request on standard error. The password comes from a file or the environment
// variable VXCOMPANION_PASSWORD, never from the command line, where every user could read it.

#include "CompanionServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vxcompanion"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Companion server: data folder, server-side backups, "
                                                    "backup downloads."));
    parser.addHelpOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Folder of the account sets."), QStringLiteral("DIR"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("TCP port (0: any free port)."),
                                  QStringLiteral("PORT"), QStringLiteral("9290"));
    const QCommandLineOption bind(QStringLiteral("bind"), QStringLiteral("Address to listen on."),
                                  QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption backupDir(
        QStringLiteral("backup-dir"),
        QStringLiteral("Folder for server-side backups (default DATA/../Backup)."), QStringLiteral("DIR"));
    const QCommandLineOption passwordFile(
        QStringLiteral("password-file"),
        QStringLiteral("File whose first line is the database server's password; clients prove they hold it "
                       "before a backup is served (or set VXCOMPANION_PASSWORD)."),
        QStringLiteral("FILE"));
    const QCommandLineOption open(
        QStringLiteral("open"),
        QStringLiteral("Serve backups to every client without a proof (trusted LAN only)."));
    const QCommandLineOption maxSessions(QStringLiteral("max-sessions"),
                                         QStringLiteral("Connections served at once (default 8)."),
                                         QStringLiteral("N"), QStringLiteral("8"));
    parser.addOptions({dataDir, port, bind, backupDir, passwordFile, open, maxSessions});
    parser.process(app);

    QTextStream err(stderr);
    auto usageError = [&](const QString& text) {
        err << text << Qt::endl;
        return 2;
    };
    if (!parser.isSet(dataDir))
        return usageError(QStringLiteral("--data-dir is required."));
    if (!QDir(parser.value(dataDir)).exists())
        return usageError(QStringLiteral("No such folder: %1").arg(parser.value(dataDir)));
    bool portOk = false;
    const uint portValue = parser.value(port).toUInt(&portOk);
    if (!portOk || portValue > 65535)
        return usageError(QStringLiteral("Invalid port: %1").arg(parser.value(port)));
    const QHostAddress address(parser.value(bind));
    if (address.isNull())
        return usageError(QStringLiteral("Invalid bind address: %1").arg(parser.value(bind)));

    bool sessionsOk = false;
    const int sessions = parser.value(maxSessions).toInt(&sessionsOk);
    if (!sessionsOk || sessions < 1)
        return usageError(QStringLiteral("Invalid --max-sessions: %1").arg(parser.value(maxSessions)));
    QString password = qEnvironmentVariable("VXCOMPANION_PASSWORD");
    if (parser.isSet(passwordFile)) {
        QFile file(parser.value(passwordFile));
        if (!file.open(QIODevice::ReadOnly))
            return usageError(QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString()));
        password = QString::fromUtf8(file.readLine()).trimmed();
    }
    if (parser.isSet(open) && !password.trimmed().isEmpty())
        return usageError(QStringLiteral("--open serves without a password; give one or the other."));
    if (!parser.isSet(open) && password.trimmed().isEmpty())
        return usageError(QStringLiteral("Give the database server's password (--password-file or "
                                         "VXCOMPANION_PASSWORD), or --open for a trusted LAN."));

    vx::CompanionServer::Options options;
    options.open = parser.isSet(open);
    options.password = password;
    options.maxSessions = sessions;
    options.log = [](const QString& line) {
        QTextStream(stderr) << QDateTime::currentDateTime().toString(Qt::ISODate) << u' ' << line << Qt::endl;
    };
    options.dataDir = parser.value(dataDir);
    options.backupDir = parser.value(backupDir);
    options.bindAddress = address;
    options.port = quint16(portValue);
    vx::CompanionServer server(options);
    if (!server.listen()) {
        err << QStringLiteral("Cannot listen on %1:%2: %3")
                   .arg(address.toString())
                   .arg(portValue)
                   .arg(server.errorString())
            << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << QStringLiteral("listening on %1").arg(server.serverPort()) << Qt::endl;
    return app.exec();
}
