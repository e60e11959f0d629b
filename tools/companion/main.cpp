// vxcompanion: the companion server beside the database server.
//   vxcompanion --data-dir DIR [--port 9290] [--bind 127.0.0.1] [--backup-dir DIR]
// Prints "listening on PORT" once it accepts connections (--port 0 picks a free port).

#include "CompanionServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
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
    parser.addOptions({dataDir, port, bind, backupDir});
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

    vx::CompanionServer::Options options;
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
