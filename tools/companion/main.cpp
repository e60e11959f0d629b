// vxcompanion: the companion server beside the database server.
//   vxcompanion --data-dir DIR [--port 9290] [--bind 127.0.0.1] [--backup-dir DIR]
//               (--password-file FILE | --open) [--max-sessions 8] [--cert FILE --key FILE]
//               [--engine HOST[/PORT] | --file-copy] [--engine-user SYSDBA]
// Prints "listening on PORT" once it accepts connections (--port 0 picks a free port), then
// one line per request on standard error. The password comes from a file or the environment
// variable VXCOMPANION_PASSWORD, never from the command line, where every user could read it.
// With --cert and --key (PEM) the server speaks TLS only. Backups are copied through the database
// server (nbackup, with the same password) unless --file-copy says nothing writes the files.

#include "CompanionServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>

// Validates the command line, fills CompanionServer::Options, listens and runs the event loop
// until the application quits; every rejected argument ends main with exit code 2 before any
// server exists, and a failed listen with 1.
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
                                         QStringLiteral("Backups and downloads served at once (default 8)."),
                                         QStringLiteral("N"), QStringLiteral("8"));
    const QCommandLineOption cert(
        QStringLiteral("cert"),
        QStringLiteral("PEM certificate (chain) of this server; with --key, TLS only."),
        QStringLiteral("FILE"));
    const QCommandLineOption key(QStringLiteral("key"),
                                 QStringLiteral("Unencrypted PEM private key of --cert."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption engine(
        QStringLiteral("engine"),
        QStringLiteral("Database server the backups are taken through (default localhost)."),
        QStringLiteral("HOST[/PORT]"), QStringLiteral("localhost"));
    const QCommandLineOption engineUser(QStringLiteral("engine-user"),
                                        QStringLiteral("Database user for --engine (default SYSDBA)."),
                                        QStringLiteral("USER"), QStringLiteral("SYSDBA"));
    const QCommandLineOption fileCopy(
        QStringLiteral("file-copy"),
        QStringLiteral("Copy account-set files as they lie, without the engine: only where no database "
                       "server has them open."));
    parser.addOptions({dataDir, port, bind, backupDir, passwordFile, open, maxSessions, cert, key, engine,
                       engineUser, fileCopy});
    // QCommandLineParser::process answers --help and unknown options by itself and exits the
    // program, so the checks below only ever see a parsed command line.
    parser.process(app);

    QTextStream err(stderr);
    // Each check returns usageError(...) straight out of main, so the first bad argument stops
    // everything; the 2 keeps usage errors apart from the 1 of a failed listen.
    auto usageError = [&](const QString& text) {
        err << text << Qt::endl;
        return 2;
    };
    if (!parser.isSet(dataDir))
        return usageError(QStringLiteral("--data-dir is required."));
    if (!QDir(parser.value(dataDir)).exists())
        return usageError(QStringLiteral("No such folder: %1").arg(parser.value(dataDir)));
    bool portOk = false;
    // toUInt accepts values such as 70000, which would wrap when narrowed to quint16 below (70000
    // becomes 4464), hence the upper bound; 0 passes and lets the server pick a free port.
    const uint portValue = parser.value(port).toUInt(&portOk);
    if (!portOk || portValue > 65535)
        return usageError(QStringLiteral("Invalid port: %1").arg(parser.value(port)));
    // QHostAddress parses only address literals, so a host name such as "myhost" gives a null
    // address and is refused here rather than resolved.
    const QHostAddress address(parser.value(bind));
    if (address.isNull())
        return usageError(QStringLiteral("Invalid bind address: %1").arg(parser.value(bind)));

    bool sessionsOk = false;
    const int sessions = parser.value(maxSessions).toInt(&sessionsOk);
    // At least one session must be allowed, or every backup and download would be refused as one
    // too many.
    if (!sessionsOk || sessions < 1)
        return usageError(QStringLiteral("Invalid --max-sessions: %1").arg(parser.value(maxSessions)));
    // The environment variable is only the fallback: a password file, when given, replaces it with
    // its first line, trimmed, so an empty file leaves an empty password that the checks below
    // refuse.
    QString password = qEnvironmentVariable("VXCOMPANION_PASSWORD");
    if (parser.isSet(passwordFile)) {
        QFile file(parser.value(passwordFile));
        if (!file.open(QIODevice::ReadOnly))
            return usageError(QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString()));
        password = QString::fromUtf8(file.readLine()).trimmed();
    }
    // Engine copies pass the password to isql and nbackup through ISC_PASSWORD, so even an open
    // server needs it unless --file-copy leaves engine.server empty; for example --open alone with
    // no password stops here.
    if (parser.isSet(open) && !parser.isSet(fileCopy) && password.trimmed().isEmpty())
        return usageError(
            QStringLiteral("Backups through the database server need its password (--password-file or "
                           "VXCOMPANION_PASSWORD), even with --open; or give --file-copy."));
    // Without --open the password is what clients must prove; an empty one would leave the server
    // refusing every backup (see Options::password), so startup refuses instead.
    if (!parser.isSet(open) && password.trimmed().isEmpty())
        return usageError(QStringLiteral("Give the database server's password (--password-file or "
                                         "VXCOMPANION_PASSWORD), or --open for a trusted LAN."));

    vx::CompanionServer::Options options;
    // LoadTls fills options.certificateChain and options.privateKey in place, which is why options
    // is created before this check and those fields are not touched later.
    if (parser.isSet(cert) != parser.isSet(key))
        return usageError(QStringLiteral("--cert and --key go together."));
    if (parser.isSet(cert)) {
        QString error;
        if (!vx::CompanionServer::LoadTls(parser.value(cert), parser.value(key), options, error))
            return usageError(error);
    }
    options.open = parser.isSet(open);
    // With --open the password serves the engine only: clients are not asked for a proof.
    options.password = options.open ? QString() : password;
    // With --file-copy engine.server stays empty and the server copies files as they lie;
    // otherwise it is the --engine value, "localhost" when not given.
    if (!parser.isSet(fileCopy)) {
        options.engine.server = parser.value(engine).trimmed();
        options.engine.user = parser.value(engineUser).trimmed();
        options.engine.password = password.trimmed();
    }
    options.maxSessions = sessions;
    // The server calls this on its own thread, one line per request; each line gets an ISO
    // timestamp and goes to standard error, apart from the standard output that carries the port.
    options.log = [](const QString& line) {
        QTextStream(stderr) << QDateTime::currentDateTime().toString(Qt::ISODate) << u' ' << line << Qt::endl;
    };
    options.dataDir = parser.value(dataDir);
    // An empty value, when --backup-dir is absent, makes the server use the folder "Backup" beside
    // the data folder.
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
    // Printed in uppercase hex with colons so the operator can hand the fingerprint to clients,
    // which compare it with the certificate they are shown.
    if (server.usesTls())
        err << QStringLiteral("TLS only, certificate SHA-256 %1")
                   .arg(QString::fromLatin1(options.certificateChain.first()
                                                .digest(QCryptographicHash::Sha256)
                                                .toHex(':')
                                                .toUpper()))
            << Qt::endl;
    // Written only after listen succeeded and to standard output, so a caller that passed --port 0
    // can read the real port from this one line.
    QTextStream(stdout) << QStringLiteral("listening on %1").arg(server.serverPort()) << Qt::endl;
    return app.exec();
}
