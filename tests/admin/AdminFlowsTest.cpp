/*
 * Tests the admin flows against a test database fixture. They cover menu backup and restore of the
 * current account set, the entries these leave in the operation log and the log's chain check,
 * clearing tables, the backup at exit with its choice of folder, network mode through a companion
 * server on the loopback address, and the SQL tool. Results are read from the database, from the
 * files written and from the last message the fixture recorded; the answers to questions are
 * scripted through f.messages().answers.
 */
#include "CompanionServer.h"
#include "admin/BackupFlows.h"
#include "admin/SqlTool.h"
#include "common/Text.h"
#include "data/OperationLog.h"
#include "testutil/TestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::admin;

namespace {

// Hidden files are included, so leftover temporary files whose names start with a dot are counted
// too.
QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Returns an empty string when the fixture has recorded no message yet.
QString lastText(test::DmFixture& f) {
    return f.messages().last() ? f.messages().last()->text : QString();
}

// QCoreApplication needs argc and argv that outlive it, hence the statics. The instance is made on
// the first call and reused by every later caller.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "vx_tests_admin";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    return *QCoreApplication::instance();
}

// The companion server on 127.0.0.1 with its own event loop.
class ServerThread {
public:
    // An application object must exist before the server's thread runs. Port 0 lets the system
    // pick a free port. listen is called on the server's own thread, and this constructor blocks
    // until it returns; when listen fails the port stays 0, which the test checks.
    explicit ServerThread(CompanionServer::Options options) {
        app();
        options.bindAddress = QHostAddress(QHostAddress::LocalHost);
        options.port = 0;
        m_server = new CompanionServer(options);
        m_server->moveToThread(&m_thread);
        m_thread.start();
        bool listening = false;
        QMetaObject::invokeMethod(
            m_server, [s = m_server] { return s->listen(); }, Qt::BlockingQueuedConnection, &listening);
        if (listening)
            m_port = m_server->serverPort();
    }
    // The server is deleted on its own thread, and this call blocks until that is done, before the
    // thread's loop is stopped and joined.
    ~ServerThread() {
        QMetaObject::invokeMethod(
            m_server, [s = m_server] { delete s; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    quint16 port() const { return m_port; }

private:
    QThread m_thread;
    CompanionServer* m_server = nullptr;
    quint16 m_port = 0;
};

} // namespace

// The name returned by the callback gets the .fbz suffix, only that file appears in Backup/, the
// connection is back afterwards, and a later restore of the same file succeeds.
TEST(BackupFlows, MenuBackupWritesTheFbzAndReconnects) {
    test::DmFixture f;
    const QString dir = f.app().appPath() + QStringLiteral("Backup/");
    QDir().mkpath(dir);
    const QString written = BackupCurrentAccountSet(f.dm(), [&] { return dir + QStringLiteral("abc"); });
    EXPECT_EQ(written, dir + QStringLiteral("abc.fbz"));
    EXPECT_EQ(filesIn(dir), QStringList{QStringLiteral("abc.fbz")}); // no abc.FDB
    EXPECT_EQ(lastText(f), QStringLiteral("已成功备份当前账套。"));
    EXPECT_TRUE(f.conn().isConnected());
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLUSERINFO")), QStringLiteral("1"));

    // A cancelled dialog writes nothing and says nothing.
    const qsizetype said = f.messages().log.size();
    EXPECT_EQ(BackupCurrentAccountSet(f.dm(), [] { return QString(); }), QString());
    EXPECT_EQ(f.messages().log.size(), said);
    EXPECT_TRUE(f.conn().isConnected());

    // Restore of that backup, after a change.
    f.exec(QStringLiteral("DELETE FROM ZLCKINFO"));
    const QString before = f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLTYPE"));
    EXPECT_TRUE(RestoreCurrentAccountSet(f.dm(), [&] { return written; }));
    EXPECT_EQ(lastText(f), QStringLiteral("数据恢复成功，请重新启动本软件。"));
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLTYPE")), before);
    // The newest TABLE_EX2 row, ordered by FIELD03, must carry the restore's log text.
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT FIELD04 FROM TABLE_EX2 ORDER BY FIELD03 DESC ROWS 1")),
              QStringLiteral("执行账套恢复操作"));
}

// A backup and a restore are logged; after the restore the chain is the backup's and continues
// from it, without the rows written after the backup being reported as cut off.
TEST(BackupFlows, BackupAndRestoreAreLoggedAndTheChainHoldsAfterTheRestore) {
    test::DmFixture f;
    f.dm().CurUserCode = QStringLiteral("admin");
    f.dm().CurUserName = QStringLiteral("admin");
    const QString dir = f.app().appPath() + QStringLiteral("Backup/");
    QDir().mkpath(dir);
    const QString written = BackupCurrentAccountSet(f.dm(), [&] { return dir + QStringLiteral("b"); });
    ASSERT_FALSE(written.isEmpty());
    // Reads the newest OPLOG row by LOGID as operation and object name joined by '|'.
    const auto last = [&] {
        return f.scalar(
            QStringLiteral("SELECT FIRST 1 OPERATION || '|' || OBJECTNAME FROM OPLOG ORDER BY LOGID DESC"));
    };
    EXPECT_EQ(last(), QStringLiteral("备份账套|") + written);
    // Later rows, remembered by this workstation, then the older backup restored.
    for (int i = 0; i < 3; ++i)
        AppendOperationAlone(f.dm(), {ops::SqlRun, QStringLiteral("查询"), {}});
    // Three rows are appended after the backup, and this workstation records the log's head.
    // Restoring the older backup must not then make VerifyOperationLog report those three rows as
    // cut off.
    RememberLogHead(f.dm());
    EXPECT_TRUE(RestoreCurrentAccountSet(f.dm(), [&] { return written; }));
    EXPECT_EQ(last(), QStringLiteral("恢复账套|") + written);
    const LogCheck c = VerifyOperationLog(f.dm());
    EXPECT_TRUE(c.ok()) << c.problem.toStdString();
}

// Clearing keeps the log unless it is ticked by itself; its own clearing leaves one row that
// says so, and the chain holds; only admin clears it.
TEST(BackupFlows, TheLogSurvivesClearingUnlessTickedAndItsClearingIsLogged) {
    test::DmFixture f;
    f.dm().CurUserCode = QStringLiteral("admin");
    f.dm().CurUserName = QStringLiteral("admin");
    // Every scripted question ClearTables asks is answered yes.
    f.messages().answers = {true, true, true, true};
    const QList<ClearableTable>& tables = ClearableTables();
    QList<bool> everything;
    for (const ClearableTable& t : tables)
        everything << !t.onlyWhenNamed; // what 全选 ticks
    ASSERT_TRUE(ClearTables(f.dm(), everything).has_value());
    const QString cleared = f.scalar(QStringLiteral("SELECT COUNT(*) FROM OPLOG WHERE OPERATION='清除数据'"));
    // One clearing row is written per ticked table. The expected count of tables minus one holds
    // only when exactly one table is onlyWhenNamed and therefore left unticked.
    EXPECT_EQ(cleared.toInt(), int(tables.size()) - 1);

    QList<bool> logOnly;
    for (const ClearableTable& t : tables)
        logOnly << (t.table == QStringLiteral("OPLOG"));
    // Operator E1 asks to clear only OPLOG. The call still returns a status, but the row count
    // must stay the same.
    f.dm().CurUserCode = QStringLiteral("E1");
    ASSERT_TRUE(ClearTables(f.dm(), logOnly).has_value());
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM OPLOG")), cleared)
        << "refused to another operator";
    f.dm().CurUserCode = QStringLiteral("admin");
    // When admin clears the log, the single row left records the clearing and puts the number of
    // removed rows in DETAIL as JSON. For example, with 7 earlier rows DETAIL reads {"rows":7}.
    const auto status = ClearTables(f.dm(), logOnly);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->last(), QStringLiteral("已清除"));
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT OPERATION || '|' || DETAIL FROM OPLOG")),
              QStringLiteral("清除日志|{\"rows\":%1}").arg(cleared));
    // One more row is appended, so the chain check covers two rows: the clearing row and this one.
    AppendOperationAlone(f.dm(), {ops::SqlRun, QStringLiteral("查询"), {}});
    const LogCheck c = VerifyOperationLog(f.dm());
    EXPECT_TRUE(c.ok()) << c.problem.toStdString();
    EXPECT_EQ(c.rows, 2);
}

// Checks where BackupAtExit writes. An empty AutoDir falls back to Backup under the application
// path and creates it; an AutoDir that does not exist yet is created; a path below a plain file
// cannot be created and gives the folder message and no backup.
TEST(BackupFlows, ExitBackupGoesToAutoDirOrBackup) {
    test::DmFixture f;
    QTemporaryDir autoDir, other;
    struct Case {
        const char* name;
        QString autoDir;
        QString expectedDir; // empty: no backup
        QString message;
    };
    const QString backupDir = f.app().appPath() + QStringLiteral("Backup");
    // A plain file used as a parent folder makes creating "a-file/sub" fail.
    QFile plainFile(other.filePath(QStringLiteral("a-file")));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    // A first start names Backup/ in the settings before anybody made it.
    QDir(backupDir).removeRecursively();
    const Case cases[] = {
        {"without AutoDir, not made yet", QString(), backupDir, QStringLiteral("数据已成功备份至：")},
        {"with AutoDir", autoDir.path(), autoDir.path(), QStringLiteral("数据已成功备份至：")},
        {"AutoDir not made yet", autoDir.path() + QStringLiteral("/new"),
         autoDir.path() + QStringLiteral("/new"), QStringLiteral("数据已成功备份至：")},
        {"AutoDir that cannot be made", plainFile.fileName() + QStringLiteral("/sub"), QString(),
         QStringLiteral("指定的备份目录不存在，请在系统管理-系统设置窗口重新设置备份目录。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.dm().Set.AutoDir = c.autoDir;
        const QString written = BackupAtExit(f.dm());
        EXPECT_TRUE(lastText(f).startsWith(c.message)) << lastText(f).toStdString();
        if (c.expectedDir.isEmpty()) {
            EXPECT_EQ(written, QString());
            continue;
        }
        // The backup lands directly in the expected folder, and its name is date and time to the
        // second in the form year-month-day hour_minute_second.fbz.
        EXPECT_EQ(QFileInfo(written).absolutePath(), QFileInfo(c.expectedDir).absoluteFilePath());
        EXPECT_TRUE(QFileInfo(written).fileName().contains(
            QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d_\\d\\d_\\d\\d\\.fbz$"))));
        // Each case writes to a different folder, so exactly one file per folder proves that one
        // backup was made per call.
        EXPECT_EQ(filesIn(c.expectedDir).size(), 1);
        QThread::msleep(1000); // the name has the time to the second
    }
}

// The database is copied into the server's Data folder as CurDBName plus ".FDB". The client
// settings point at the server's port with TLS off, and DBType switches the flows to network mode.
TEST(BackupFlows, NetworkModeAsksTheCompanionServerAndOnlyForAdmin) {
    test::DmFixture f;
    QTemporaryDir server;
    QDir(server.path()).mkpath(QStringLiteral("Data"));
    ASSERT_TRUE(QFile::copy(f.dbPath(), server.filePath(QStringLiteral("Data/")) + f.dm().CurDBName +
                                            QStringLiteral(".FDB")));
    CompanionServer::Options options;
    options.dataDir = server.filePath(QStringLiteral("Data"));
    options.password = QStringLiteral("server-pw");
    ServerThread companion(options);
    ASSERT_NE(companion.port(), 0);
    f.dm().settings().write(SectionServercfg(), QStringLiteral("ServerIP"), QStringLiteral("127.0.0.1"));
    f.dm().settings().write(SectionServercfg(), QStringLiteral("CompanionPort"),
                            QString::number(companion.port()));
    f.dm().settings().write(SectionServercfg(), QStringLiteral("CompanionTls"), QStringLiteral("0"));
    f.dm().DBType = DBTypeServer;

    // The user-code check is case-sensitive: "Admin" is refused before the server is contacted for
    // a backup.
    f.dm().CurUserCode = QStringLiteral("Admin");
    EXPECT_EQ(BackupCurrentAccountSet(f.dm(), {}), QString());
    EXPECT_EQ(lastText(f), QStringLiteral("请使用admin管理员帐号备份。"));

    f.dm().CurUserCode = QStringLiteral("admin");
    // A client whose settings hold another password gets no backup.
    f.dm().settings().write(SectionServercfg(), QStringLiteral("PWD"), EncodePwd(QStringLiteral("other")));
    EXPECT_EQ(BackupAtExit(f.dm()), QString());
    EXPECT_TRUE(lastText(f).contains(QStringLiteral("数据库密码验证失败。"))) << lastText(f).toStdString();
    EXPECT_TRUE(filesIn(server.filePath(QStringLiteral("Backup"))).isEmpty());

    f.dm().settings().write(SectionServercfg(), QStringLiteral("PWD"),
                            EncodePwd(QStringLiteral("server-pw")));
    // With the matching password, the message shown is the returned text itself, and exactly one
    // backup appears on the server.
    const QString answer = BackupAtExit(f.dm());
    EXPECT_FALSE(answer.isEmpty());
    EXPECT_EQ(lastText(f), answer);
    EXPECT_EQ(filesIn(server.filePath(QStringLiteral("Backup"))).size(), 1);

    // Restore in network mode returns false and directs the user to the server-side program.
    EXPECT_FALSE(RestoreCurrentAccountSet(f.dm(), [] { return QStringLiteral("/x.fbz"); }));
    EXPECT_EQ(lastText(f), QStringLiteral("提示：网络版请在服务器端的帐套管理程序中恢复帐套信息。"));
}

// Ticks the tables marked business, then checks three things: a declined confirmation keeps the
// rows, an empty selection is refused, and a real clearing empties BUSBILL while rows in ZLCKINFO
// and ZLUSERINFO remain.
TEST(Clearing, BusinessSetEmptiesBillsAndStockAndKeepsMasterData) {
    test::DmFixture f;
    f.exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME) VALUES ('一号库')"));
    f.exec(QStringLiteral("INSERT INTO BUSBILL (BILLCODE) VALUES ('X1')"));
    QList<bool> checked;
    for (const ClearableTable& t : ClearableTables())
        checked << t.business;

    // A single "no" answer makes ClearTables return nothing and leave BUSBILL as it was.
    f.messages().answers = {false};
    EXPECT_FALSE(ClearTables(f.dm(), checked));
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM BUSBILL")), QStringLiteral("1"));
    EXPECT_FALSE(ClearTables(f.dm(), QList<bool>(checked.size(), false)));
    EXPECT_EQ(lastText(f), QStringLiteral("至少要选中一个项目。"));

    const auto status = ClearTables(f.dm(), checked);
    ASSERT_TRUE(status);
    // The status list runs parallel to the selection: the cleared text for ticked tables and an
    // empty string for the others.
    for (qsizetype i = 0; i < checked.size(); ++i)
        EXPECT_EQ(status->at(i), checked[i] ? QStringLiteral("已清除") : QString()) << i;
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM BUSBILL")), QStringLiteral("0"));
    EXPECT_NE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLCKINFO")), QStringLiteral("0"));
    EXPECT_NE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLUSERINFO")), QStringLiteral("0"));
}

// ExecuteSql accepts a query with surrounding spaces and returns its rows in query mode. The rows
// hold typed values, read back as text here.
TEST(SqlTool, QueryUpdateAndFailuresThatChangeNothing) {
    test::DmFixture f;
    f.exec(QStringLiteral("INSERT INTO ZLCOMPANY (COMPANYNAME) VALUES ('甲')"));
    const auto rows = ExecuteSql(f.dm(), QStringLiteral("  SELECT COMPANYNAME FROM ZLCOMPANY  "), true);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->rows.size(), 1);
    EXPECT_EQ(db::toText(rows->rows[0][0]), QStringLiteral("甲"));

    struct Case {
        const char* name;
        QString text;
        bool query;
        QString messagePrefix;
        QString companyAfter;
    };
    // Blank lines stay inside one statement. Text holding two statements is sent as one and fails.
    // A subquery that yields two rows fails and changes nothing. A SELECT run in update mode is
    // reported as a successful update. A bad query gives the query failure text.
    const Case cases[] = {
        {"empty editor", QStringLiteral("  \n "), false, QStringLiteral("SQL命令不能为空。"),
         QStringLiteral("甲")},
        {"blank lines inside one statement",
         QStringLiteral("UPDATE ZLCOMPANY\n\n   \nSET COMPANYNAME = '乙'"), false,
         QStringLiteral("更新成功。"), QStringLiteral("乙")},
        {"two statements are one statement",
         QStringLiteral("UPDATE ZLCOMPANY SET COMPANYNAME = '丙';\nDELETE FROM ZLCOMPANY;"), false,
         QStringLiteral("更新失败："), QStringLiteral("乙")},
        {"a failing statement changes nothing",
         QStringLiteral("UPDATE ZLCOMPANY SET COMPANYNAME = (SELECT COMPANYNAME FROM ZLCOMPANY UNION ALL "
                        "SELECT 'x' FROM RDB$DATABASE)"),
         false, QStringLiteral("更新失败："), QStringLiteral("乙")},
        {"a query in update mode runs", QStringLiteral("SELECT * FROM ZLCOMPANY"), false,
         QStringLiteral("更新成功。"), QStringLiteral("乙")},
        {"bad query", QStringLiteral("SELECT nothing FROM nowhere"), true, QStringLiteral("查询失败："),
         QStringLiteral("乙")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In all these cases ExecuteSql returns no result, including the successful updates. The
        // outcome is therefore read from the message prefix and from ZLCOMPANY afterwards.
        EXPECT_FALSE(ExecuteSql(f.dm(), c.text, c.query));
        EXPECT_TRUE(lastText(f).startsWith(c.messagePrefix)) << lastText(f).toStdString();
        EXPECT_EQ(f.scalar(QStringLiteral("SELECT COMPANYNAME FROM ZLCOMPANY")), c.companyAfter);
    }
}
