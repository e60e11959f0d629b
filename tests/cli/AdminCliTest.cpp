// vxcli backup, restore, clear and sql.

#include "data/FbDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace vx;

namespace {

// Exit code and the two output streams of one run, each trimmed of surrounding white space.
struct Outcome {
    int code;
    QString out;
    QString err;
};

class AdminCli : public ::testing::Test {
protected:
    // Runs the built vxcli with --app-path and the test folder ahead of the given words, so
    // run({"x"}) starts vxcli --app-path <dir> x. It waits up to two minutes.
    Outcome run(QStringList args) {
        QProcess p;
        args.prepend(app);
        args.prepend(QStringLiteral("--app-path"));
        p.start(QStringLiteral(VXCLI_PATH), args);
        p.waitForFinished(120000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(p.readAllStandardError()).trimmed()};
    }
    // The same, with -d naming the test's set before the words.
    Outcome onSet(const QStringList& args) { return run(QStringList{QStringLiteral("-d"), name} + args); }
    // Writes the bytes into the app folder and returns the path, for commands that read their
    // input from files.
    QString file(const char* fileName, const QByteArray& content) {
        const QString path = app + u'/' + QString::fromLatin1(fileName);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
    // Reads the first column of the first row straight from the set's file, or an empty text when
    // no row comes back. Each call opens its own connection.
    QString scalar(const QString& sql) {
        db::Attachment att;
        db::ConnectParams p;
        p.database = app + QStringLiteral("/Data/") + name + QStringLiteral(".FDB");
        att.connect(p);
        db::Transaction tr(att);
        db::Query q(att, sql);
        q.execute(tr);
        return q.next() ? db::toText(q.value(0)) : QString();
    }
    // Every test starts from a fresh set holding exactly two warehouses, the count the later
    // checks compare against.
    void SetUp() override {
        ASSERT_EQ(run({QStringLiteral("create"), name}).code, 0);
        ASSERT_EQ(onSet({QStringLiteral("put"), QStringLiteral("ZLCKINFO"),
                         file("ck.json", R"([{"CKNAME":"主仓"},{"CKNAME":"二仓"}])")})
                      .code,
                  0);
    }
    // The temporary folder is the program's app path; QTemporaryDir removes it, set included, with
    // the fixture.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/vxcli-adm-XXXXXX")};
    QString app = dir.path();
    // The set's name is not ASCII, so paths and backup names must carry it through unchanged.
    QString name = QStringLiteral("店");
};

} // namespace

// A backup is taken first; then a table is cleared, a broken restore is tried and the real backup
// is restored.
TEST_F(AdminCli, NightlyBackupRestoresAfterAMistake) {
    const Outcome backup = onSet({QStringLiteral("backup")});
    ASSERT_EQ(backup.code, 0) << backup.err.toStdString();
    // With no path given, the backup goes to the Backup folder, under a name that starts with the
    // set's name and a dash.
    EXPECT_TRUE(backup.out.startsWith(app + QStringLiteral("/Backup/店-"))) << backup.out.toStdString();
    EXPECT_TRUE(backup.out.endsWith(QStringLiteral(".fbz")));
    EXPECT_TRUE(QFile::exists(backup.out));

    // A given file path is used as it stands and printed back.
    const Outcome named = onSet({QStringLiteral("backup"), app + QStringLiteral("/mine.fbz")});
    EXPECT_EQ(named.out, app + QStringLiteral("/mine.fbz"));
    // A folder receives the usual name inside it; a device is refused and nothing is made.
    QDir(app).mkpath(QStringLiteral("nightly"));
    const Outcome intoFolder = onSet({QStringLiteral("backup"), app + QStringLiteral("/nightly")});
    EXPECT_TRUE(intoFolder.out.startsWith(app + QStringLiteral("/nightly/店-")))
        << intoFolder.out.toStdString();
    EXPECT_TRUE(QFile::exists(intoFolder.out));
    const Outcome device = onSet({QStringLiteral("backup"), QStringLiteral("/dev/null")});
    EXPECT_NE(device.code, 0);
    EXPECT_EQ(device.err, QStringLiteral("不能把备份写到设备或特殊文件：/dev/null"));
    // Nor is a file written next to the device under the backup suffix.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/dev/null.fbz")));
    // A device named as the restore source is refused too.
    const Outcome fromDevice = run({QStringLiteral("restore"), name, QStringLiteral("/dev/zero")});
    EXPECT_NE(fromDevice.code, 0);
    EXPECT_TRUE(fromDevice.err.contains(QStringLiteral("不是备份文件：/dev/zero")))
        << fromDevice.err.toStdString();

    // The table name is accepted in lower case and reported in upper case.
    const Outcome cleared = onSet({QStringLiteral("clear"), QStringLiteral("zlckinfo")});
    EXPECT_EQ(cleared.code, 0) << cleared.err.toStdString();
    EXPECT_EQ(cleared.out, QStringLiteral("ZLCKINFO 已清除"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZLCKINFO")), QStringLiteral("0"));

    // A file that is not a backup fails the restore and leaves the cleared table as it was, still
    // empty.
    const Outcome damaged = run({QStringLiteral("restore"), name, file("bad.fbz", "not a backup")});
    EXPECT_NE(damaged.code, 0);
    EXPECT_TRUE(damaged.err.startsWith(QStringLiteral("恢复失败。"))) << damaged.err.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZLCKINFO")), QStringLiteral("0"));

    // The first backup brings both warehouses back.
    const Outcome restored = run({QStringLiteral("restore"), name, backup.out});
    EXPECT_EQ(restored.code, 0) << restored.err.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZLCKINFO")), QStringLiteral("2"));

    // Clearing the operator table is refused with exit code 2.
    EXPECT_EQ(onSet({QStringLiteral("clear"), QStringLiteral("ZLUSERINFO")}).code, 2);
}

// A logout, kill or Ctrl+C stops the running statement at once: its transaction rolls back and
// the reason is said in the program's words.
TEST_F(AdminCli, ATerminationSignalCancelsTheRunningStatement) {
    // A fourfold cross join of a system table. It has enough rows to keep the statement busy for
    // longer than the two-second wait below.
    const QByteArray slowCount =
        "(SELECT COUNT(*) FROM RDB$FIELDS a, RDB$FIELDS b, RDB$FIELDS c, RDB$FIELDS d)";
    struct Case {
        const char* name;
        int signal;
        QStringList args;
    };
    // One query and two updates, stopped by three different signals.
    const Case cases[] = {
        {"SIGTERM during a query",
         SIGTERM,
         {QStringLiteral("sql"), QStringLiteral("--query"),
          file("slow.sql", "SELECT " + slowCount + " FROM RDB$DATABASE")}},
        {"SIGINT during an update",
         SIGINT,
         {QStringLiteral("sql"), QStringLiteral("--update"),
          file("slowdel.sql", "DELETE FROM ZLCKINFO WHERE " + slowCount + " > 0")}},
        {"SIGHUP during an update",
         SIGHUP,
         {QStringLiteral("sql"), QStringLiteral("--update"),
          file("slowdel.sql", "DELETE FROM ZLCKINFO WHERE " + slowCount + " > 0")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess p;
        p.start(QStringLiteral(VXCLI_PATH),
                QStringList{QStringLiteral("--app-path"), app, QStringLiteral("-d"), name} + c.args);
        ASSERT_TRUE(p.waitForStarted());
        // After two seconds the process must still be running, so the signal arrives during the
        // statement.
        EXPECT_FALSE(p.waitForFinished(2000)); // still counting
        QElapsedTimer t;
        t.start();
        ::kill(pid_t(p.processId()), c.signal);
        ASSERT_TRUE(p.waitForFinished(10000));
        // Less than three seconds from signal to exit: the statement is cancelled, not waited out.
        EXPECT_LT(t.elapsed(), 3000);
        // NormalExit means the program caught the signal and left by itself. A process ended by a
        // signal's default action would be reported as a crash.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(p.exitCode(), 0);
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("操作已取消。")));
        // The DELETE was rolled back; in the query case the count shows nothing else changed.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZLCKINFO")), QStringLiteral("2"));
    }
    // Nothing is left locked: the next run works at once.
    EXPECT_EQ(onSet({QStringLiteral("goods")}).code, 0);
}

// Query output as JSON, and update files that must hold a single statement.
TEST_F(AdminCli, SqlQueryPrintsJsonAndAFailedUpdateChangesNothing) {
    const Outcome q = onSet({QStringLiteral("sql"), QStringLiteral("--query"),
                             file("q.sql", "SELECT CKNAME FROM ZLCKINFO\nORDER BY CKNAME")});
    ASSERT_EQ(q.code, 0) << q.err.toStdString();
    // Rows print as a JSON array of objects keyed by column name.
    const QJsonArray rows = QJsonDocument::fromJson(q.out.toUtf8()).array();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("CKNAME")).toString(), QStringLiteral("主仓"));

    // Two statements in one update file are refused, and the first DELETE does not stay done
    // either.
    const Outcome bad = onSet({QStringLiteral("sql"), QStringLiteral("--update"),
                               file("u.sql", "DELETE FROM ZLCKINFO;\nDELETE FROM ZLSPINFO;")});
    EXPECT_NE(bad.code, 0);
    EXPECT_TRUE(bad.err.startsWith(QStringLiteral("更新失败："))) << bad.err.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZLCKINFO")), QStringLiteral("2"));

    // A blank line inside a statement is kept as part of it, not read as its end.
    const Outcome good = onSet({QStringLiteral("sql"), QStringLiteral("--update"),
                                file("g.sql", "DELETE FROM ZLCKINFO\n\nWHERE CKNAME = '二仓'")});
    EXPECT_EQ(good.code, 0) << good.err.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZLCKINFO")), QStringLiteral("1"));
    // sql with neither --query nor --update gives exit code 2.
    EXPECT_EQ(onSet({QStringLiteral("sql"), file("g2.sql", "x")}).code, 2);
}
