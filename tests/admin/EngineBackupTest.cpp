/*
 * Tests, against a private database server, that a server backup made through the companion
 * service while another attachment keeps inserting rows restores to a database that holds a
 * transaction-consistent row count and passes gfix validation. A second test checks that a
 * companion whose engine password is refused reports failure and leaves the backup folder empty.
 * Each test copies the template account set into the server's data directory under a name carrying
 * the process id. It then starts a companion thread aimed at that server and drives it through a
 * CompanionClient. The helpers provide the Qt core application, count rows in a read-only
 * transaction and run gfix on restored files.
 */
#include "CompanionServer.h"
#include "admin/Backup.h"
#include "data/AccountSets.h"
#include "data/CompanionClient.h"
#include "testutil/CompanionThread.h"
#include "testutil/TestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vx;

namespace {

// Creates the QCoreApplication on the first call only and returns the same instance afterwards.
// argc and argv are static because Qt requires them to stay valid for as long as the application
// object lives. The object is left alive until the process exits, so every test in the binary
// shares it.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "vx_tests_admin";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    return *QCoreApplication::instance();
}

// Counts the rows of table inside a read-only transaction, or returns -1 when the query yields no
// row. The table name is pasted into the SQL, so callers pass a fixed name.
qint64 count(db::Attachment& att, const QString& table) {
    db::Transaction tr(att, db::Transaction::Mode::ReadOnly);
    db::Query q(att, QStringLiteral("SELECT COUNT(*) AS N FROM ") + table);
    q.execute(tr);
    return q.next() ? q.integer(QStringLiteral("N")) : -1;
}

// What `gfix -v -full` finds wrong with a database file: empty when it validates.
QString validationFindings(const QString& file) {
    QProcess gfix;
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"),
                                        QStringLiteral("-user"), QStringLiteral("SYSDBA"), file});
    // A two-minute limit turns a hung gfix into a non-empty finding instead of a stalled test.
    if (!gfix.waitForFinished(120000))
        return QStringLiteral("gfix did not finish");
    const QString out = QString::fromLocal8Bit(gfix.readAll()).trimmed();
    // On a zero exit the merged output is returned as is, so any text gfix prints counts as a
    // finding. A non-zero exit is reported with its code in front.
    return gfix.exitCode() == 0 ? out : QStringLiteral("exit %1: %2").arg(gfix.exitCode()).arg(out);
}

} // namespace

TEST(EngineBackup, TakenWhileAnotherAttachmentWritesRestoresToAValidConsistentDatabase) {
    app();
    auto& srv = test::PrivateServer::instance();
    test::TempAppDir appDir;
    // The process id in the name keeps two runs of the test binary from sharing one database file.
    const QString name = QStringLiteral("engine-%1").arg(QCoreApplication::applicationPid());
    const QString path = srv.dataDir() + name + QStringLiteral(".FDB");
    // Removes a file left by an earlier run, because QFile::copy does not overwrite an existing
    // destination.
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(appDir.dataDir() + TemplateFileName(), path));
    db::ConnectParams remote;
    remote.database = RemoteDatabase(QStringLiteral("127.0.0.1"), QString::number(srv.port()), path);
    remote.password = srv.password();
    // A non-embedded attachment, so the writer below reaches the database through the server at
    // srv.port().
    remote.embedded = false;
    {
        // The table is created on its own attachment, which is closed at the end of this block
        // before the writer starts.
        db::Attachment att;
        att.connect(remote);
        att.executeImmediate(QStringLiteral("CREATE TABLE T_LOAD (PAD VARCHAR(200))"));
    }

    // Ten rows per transaction, as fast as the server takes them: a consistent copy holds a
    // multiple of ten.
    std::atomic<bool> stop{false};
    std::atomic<qint64> committed{0};
    std::string writerError;
    // Each pass commits one transaction of ten rows taken from RDB$TYPES, limited by ROWS 10. The
    // counter is raised only after the commit returns, so at any moment the database may hold ten
    // rows more than committed shows.
    std::thread writer([&] {
        try {
            db::Attachment att;
            att.connect(remote);
            while (!stop) {
                db::Transaction tr(att);
                db::Query q(att, QStringLiteral("INSERT INTO T_LOAD (PAD) SELECT RPAD('', 200, 'x') FROM "
                                                "RDB$TYPES ROWS 10"));
                q.execute(tr);
                tr.commit();
                committed += 10;
            }
        } catch (const std::exception& e) {
            // The error is stored rather than rethrown, because an exception escaping a
            // std::thread ends the process. The main thread checks the text after join.
            writerError = e.what();
        }
    });
    // Waits for at least 200 committed rows (twenty transactions), so the backup starts on a
    // non-empty table with the writer running. The wait stops early if the writer has failed.
    while (committed < 200 && writerError.empty())
        QThread::msleep(10);

    QTemporaryDir backupDir;
    CompanionServer::Options options;
    options.dataDir = srv.dataDir();
    options.backupDir = backupDir.path();
    options.password = srv.password();
    options.engine.server = QStringLiteral("127.0.0.1/%1").arg(srv.port());
    test::CompanionThread companion(options);
    ASSERT_NE(companion.port(), 0);
    CompanionClient client(QStringLiteral("127.0.0.1"), companion.port(), {20000, 120000});
    client.setPassword(srv.password());

    // Read before the backup request, so every consistent copy must contain at least these rows.
    const qint64 before = committed;
    const QString answer = client.serverBackup(name);
    // The download lands in the same folder as the server's own backup, which is why exactly two
    // .fbz files are expected below.
    const QString download = backupDir.filePath(QStringLiteral("DBK.fbz"));
    QString downloadError;
    try {
        client.downloadBackupToFile(name, download);
    } catch (const std::exception& e) {
        downloadError = QString::fromUtf8(e.what());
    }
    // Read once both copies exist. Together with the ten-row slack of a commit not yet counted,
    // this bounds each copy from above. For example, with before 230 and after 480, each restored
    // count must be a multiple of ten between 230 and 490.
    const qint64 after = committed;
    stop = true;
    writer.join();
    ASSERT_EQ(writerError, "");
    EXPECT_GT(after, before); // the writer kept going while the copies were taken
    ASSERT_TRUE(answer.startsWith(QStringLiteral("服务器备份成功"))) << answer.toStdString();
    ASSERT_EQ(downloadError, QString());

    // The engine is out of its backup mode: no delta file, and writes go to the main file.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".delta")));
    const QStringList made = QDir(backupDir.path()).entryList({QStringLiteral("*.fbz")}, QDir::Files);
    // The two files are the server-side backup and the downloaded copy.
    ASSERT_EQ(made.size(), 2) << made.join(u' ').toStdString(); // no snapshot left behind either
    // Hidden files are counted too, so a leftover temporary file in the folder would also fail
    // this check.
    EXPECT_EQ(QDir(backupDir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    for (const QString& fbz : made) {
        SCOPED_TRACE(fbz.toStdString());
        const QString restored = backupDir.filePath(fbz + QStringLiteral(".FDB"));
        // Each backup is restored to its own .FDB beside it, then opened with a local attachment.
        RestoreBackupFile(backupDir.filePath(fbz), restored);
        admin::CheckAccountSetFile(restored);
        db::Attachment att;
        db::ConnectParams local;
        local.database = restored;
        att.connect(local);
        const qint64 rows = count(att, QStringLiteral("T_LOAD"));
        att.disconnect();
        // A count that is not a multiple of ten would mean a copy caught part of a ten-row
        // transaction.
        EXPECT_EQ(rows % 10, 0) << rows;
        EXPECT_GE(rows, before);
        EXPECT_LE(rows, after + 10);
        EXPECT_EQ(validationFindings(restored), QString());
    }
}

// The companion password is correct but the engine password is not, so the request is accepted and
// the engine-side copy fails. The answer must start with the failure text, a download must throw
// CompanionError, and the folder must stay empty, hidden files included.
TEST(EngineBackup, AnEngineThatRefusesGivesAFailureAndNoBackup) {
    app();
    auto& srv = test::PrivateServer::instance();
    test::TempAppDir appDir;
    const QString name = QStringLiteral("refused-%1").arg(QCoreApplication::applicationPid());
    const QString path = srv.dataDir() + name + QStringLiteral(".FDB");
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(appDir.dataDir() + TemplateFileName(), path));
    QTemporaryDir backupDir;
    CompanionServer::Options options;
    options.dataDir = srv.dataDir();
    options.backupDir = backupDir.path();
    options.password = srv.password();
    options.engine.server = QStringLiteral("127.0.0.1/%1").arg(srv.port());
    options.engine.password = QStringLiteral("not-the-password");
    test::CompanionThread companion(options);
    CompanionClient client(QStringLiteral("127.0.0.1"), companion.port(), {20000, 120000});
    client.setPassword(srv.password());

    const QString answer = client.serverBackup(name);
    EXPECT_TRUE(answer.startsWith(QStringLiteral("服务器备份失败：无法通过数据库引擎复制账套")))
        << answer.toStdString();
    EXPECT_THROW(client.downloadBackup(name), CompanionError);
    EXPECT_TRUE(QDir(backupDir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}
