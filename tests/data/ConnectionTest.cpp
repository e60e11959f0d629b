/*
 * Tests how Tdm opens an account set in local, network and cloud modes, and the free functions
 * that create and list account sets. Each test builds a throwaway program folder with TempAppDir.
 * For the remote modes it also copies the template into the shared PrivateServer's data folder
 * with serverCopy and writes the Servercfg section of the settings file. Settings, DBType,
 * ServerDir, CurDBName and CloudKey are all set before DataModuleCreate, which reads them.
 * connectError turns a thrown ConnectError into its text, so failures can be compared by prefix.
 */
#include "common/IniFile.h"
#include "common/Settings.h"
#include "common/UserError.h"
#include "data/AccountSets.h"
#include "data/UnitDm.h"
#include "testutil/TestDb.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace vx;

namespace {

// Returns the ConnectError text, or the marker "(connected)" when DataModuleCreate returns
// normally, so a test that expected a failure gets a readable mismatch. Any other exception type
// still propagates to the test.
QString connectError(Tdm& dm) {
    try {
        dm.DataModuleCreate();
    } catch (const ConnectError& e) {
        return e.text();
    }
    return QStringLiteral("(connected)");
}

// An account set placed where the private server can open it.
QString serverCopy(const test::TempAppDir& app, const QString& name) {
    // Any earlier copy is removed first because QFile::copy does not overwrite an existing file,
    // and the EXPECT below would then fail.
    const QString target = test::PrivateServer::instance().dataDir() + name + QStringLiteral(".FDB");
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(app.dataDir() + TemplateFileName(), target));
    return target;
}

// An empty port leaves ServerPort unwritten so the program's default applies. The password is
// stored through EncodePwd, the form the settings reader decodes.
void writeServerSettings(const QString& ini, const QString& port, const QString& password) {
    IniFile f(ini);
    f.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerIP"), QStringLiteral("127.0.0.1"));
    if (!port.isEmpty())
        f.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerPort"), port);
    f.writeString(QStringLiteral("Servercfg"), QStringLiteral("LoginNetName"), QStringLiteral("SYSDBA"));
    f.writeString(QStringLiteral("Servercfg"), QStringLiteral("PWD"), EncodePwd(password));
}

} // namespace

// Local mode with no settings file yet: connecting alone must create the file, fill Set with the
// defaults checked below and leave CompanyName empty.
TEST(LocalMode, ConnectsAndWritesFreshSettings) {
    test::TempAppDir app;
    app.addAccountSetFile(QStringLiteral("本地"));
    test::ScriptedMessages msgs;
    Tdm dm(app.appPath(), msgs);
    dm.CurDBName = QStringLiteral("本地");
    // Makes sure the file is written by DataModuleCreate, not by the constructor or the fixture.
    ASSERT_FALSE(QFile::exists(dm.iniPath()));
    dm.DataModuleCreate();
    EXPECT_TRUE(dm.conn().isConnected());
    EXPECT_TRUE(QFile::exists(dm.iniPath()));
    EXPECT_EQ(dm.Set.CountSet, QStringLiteral("0."));
    EXPECT_EQ(dm.Set.MoneySet, QStringLiteral("0.00"));
    EXPECT_EQ(dm.DBType, 326);
    EXPECT_TRUE(dm.CompanyName.isEmpty());
}

TEST(LocalMode, FailuresGiveTheirTexts) {
    test::TempAppDir app;
    test::ScriptedMessages msgs;
    Tdm dm(app.appPath(), msgs);
    dm.CurDBName = QStringLiteral("不存在");
    EXPECT_EQ(connectError(dm), QStringLiteral("账套文件不存在，不能启动应用程序！"));

    // A file of 64 KiB of 'x' bytes exists under the expected name but is no database, so opening
    // it fails at connect time rather than at the existence check.
    QFile junk(app.dataDir() + QStringLiteral("坏文件.FDB"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(65536, 'x'));
    junk.close();
    dm.CurDBName = QStringLiteral("坏文件");
    const QString text = connectError(dm);
    // Only the prefix is fixed; the rest is the engine's own message, which is streamed when the
    // check fails.
    EXPECT_TRUE(text.startsWith(QStringLiteral("连接到账套文件失败。"))) << text.toStdString();
    // A failed open must not leave a half-open connection behind.
    EXPECT_FALSE(dm.conn().isConnected());
}

TEST(LocalMode, FileHeldByAServerGivesAClearMessage) {
    test::TempAppDir app;
    const QString path = serverCopy(app, QStringLiteral("held"));
    auto& srv = test::PrivateServer::instance();
    db::Attachment holder;
    db::ConnectParams p;
    p.database = RemoteDatabase(QStringLiteral("127.0.0.1"), QString::number(srv.port()), path);
    p.password = srv.password();
    p.embedded = false;
    // holder keeps the server's attachment open for the rest of the test, which is what makes the
    // direct open below fail.
    holder.connect(p);

    // The program's folder whose Data/ is the server's folder.
    test::ScriptedMessages msgs;
    Tdm dm(app.appPath(), msgs);
    QFile::copy(path, app.dataDir() + QStringLiteral("held.FDB"));
    db::Attachment local;
    db::ConnectParams lp;
    // lp leaves embedded unset and names the very file the server holds, so it meets the server's
    // lock.
    lp.database = path;
    try {
        local.connect(lp);
        FAIL() << "opened a file the server holds";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.isDatabaseInUse()) << e.text().toStdString();
        // ConnectFailureText maps the in-use error to its own message rather than the generic
        // connection failure.
        EXPECT_EQ(ConnectFailureText(e),
                  QStringLiteral("账套文件正被其它程序使用，请先关闭使用该账套的程序后再试。"));
    }
}

TEST(NetworkMode, ConnectsWithUserAndPasswordFromSettings) {
    test::TempAppDir app;
    serverCopy(app, QStringLiteral("网络账套"));
    auto& srv = test::PrivateServer::instance();
    test::ScriptedMessages msgs;
    Tdm dm(app.appPath(), msgs);
    // Port and password are padded with spaces on purpose: the connection only succeeds if the
    // settings reader trims both.
    writeServerSettings(dm.iniPath(), QStringLiteral(" %1 ").arg(srv.port()),
                        QStringLiteral("  ") + srv.password() + QStringLiteral(" "));
    dm.DBType = 929;
    dm.ServerDir = srv.dataDir();
    dm.CurDBName = QStringLiteral("网络账套");
    dm.DataModuleCreate();
    EXPECT_TRUE(dm.conn().isConnected());
    // embedded false shows the connection went through the server, not to the file.
    EXPECT_FALSE(dm.conn().params().embedded);
    // A query on the fresh connection proves it is usable; HaveValue finds no BUSBILL row with
    // that code.
    EXPECT_FALSE(dm.HaveValue(QStringLiteral("BUSBILL"), QStringLiteral("BillCode"), QStringLiteral("XS.")));
}

TEST(NetworkMode, FailuresArePrefixed) {
    test::TempAppDir app;
    serverCopy(app, QStringLiteral("网络账套2"));
    auto& srv = test::PrivateServer::instance();
    test::ScriptedMessages msgs;
    Tdm dm(app.appPath(), msgs);
    dm.DBType = 929;
    dm.ServerDir = srv.dataDir();
    dm.CurDBName = QStringLiteral("网络账套2");

    // A wrong password must fail with the remote-server prefix, not a local one.
    writeServerSettings(dm.iniPath(), QString::number(srv.port()), QStringLiteral("wrong"));
    QString text = connectError(dm);
    EXPECT_TRUE(text.startsWith(QStringLiteral("连接到远程服务器失败。"))) << text.toStdString();

    // Without ServerPort the connection goes to 9291, where no server of ours listens.
    QFile::remove(dm.iniPath());
    writeServerSettings(dm.iniPath(), QString(), srv.password());
    text = connectError(dm);
    EXPECT_TRUE(text.startsWith(QStringLiteral("连接到远程服务器失败。"))) << text.toStdString();
    // After the second failure no connection is left open.
    EXPECT_FALSE(dm.conn().isConnected());
}

TEST(NetworkMode, UndecodablePasswordFallsBackToTheDefaultAndIsNamed) {
    test::TempAppDir app;
    serverCopy(app, QStringLiteral("网络账套3"));
    auto& srv = test::PrivateServer::instance();
    test::ScriptedMessages msgs;
    Tdm dm(app.appPath(), msgs);
    dm.DBType = 929;
    dm.ServerDir = srv.dataDir();
    dm.CurDBName = QStringLiteral("网络账套3");
    writeServerSettings(dm.iniPath(), QString::number(srv.port()), QString());
    // PWD is overwritten with text EncodePwd never produces, so decoding fails and the built-in
    // default password is tried instead.
    IniFile(dm.iniPath())
        .writeString(QStringLiteral("Servercfg"), QStringLiteral("PWD"), QStringLiteral("%%%"));

    // The built-in default is not the server's password: the failure says which setting is bad.
    const QString text = connectError(dm);
    EXPECT_TRUE(text.startsWith(QStringLiteral("连接到远程服务器失败。"))) << text.toStdString();
    // The ending UnreadablePwdText tells the user the stored PWD is at fault, not the server.
    EXPECT_TRUE(text.endsWith(UnreadablePwdText())) << text.toStdString();

    // With DefaultPWD now holding the server's real password, the same fallback connects, although
    // PWD still cannot be decoded.
    IniFile(dm.iniPath())
        .writeString(QStringLiteral("Servercfg"), QStringLiteral("DefaultPWD"), EncodePwd(srv.password()));
    dm.DataModuleCreate();
    EXPECT_TRUE(dm.conn().isConnected());
}

// Restarting the shared server between actions must be invisible. A restart during a write must
// give one reported error and no retry. msgs.log staying empty shows none of this goes through
// message boxes.
TEST(NetworkMode, ServerRestartCostsOneMessageAndNoWriteIsSentTwice) {
    test::TempAppDir app;
    serverCopy(app, QStringLiteral("重启账套"));
    auto& srv = test::PrivateServer::instance();
    test::ScriptedMessages msgs;
    Tdm dm(app.appPath(), msgs);
    writeServerSettings(dm.iniPath(), QString::number(srv.port()), srv.password());
    dm.DBType = 929;
    dm.ServerDir = srv.dataDir();
    dm.CurDBName = QStringLiteral("重启账套");
    dm.DataModuleCreate();
    // Counts depot rows in a read-only transaction; it is reused after each restart, so the count
    // shows whether any write landed.
    auto depots = [&] {
        db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
        db::Query q(dm.conn(), QStringLiteral("SELECT COUNT(*) FROM ZLCKINFO"));
        q.execute(tr);
        q.next();
        return q.integer(QStringLiteral("COUNT"));
    };
    const qint64 before = depots();

    // Restarted between two actions: the next read connects afresh and works.
    srv.stop();
    srv.start();
    EXPECT_EQ(depots(), before);

    // Restarted while a write is under way: the write is reported and never sent again.
    {
        // The insert is prepared on the old connection before the restart, so its execute runs
        // over a dead link.
        db::Transaction tr(dm.conn());
        db::Query insert(dm.conn(), QStringLiteral("INSERT INTO ZLCKINFO (CKNAME) VALUES (:n)"));
        insert.bind(QStringLiteral("n"), QStringLiteral("一号仓"));
        srv.stop();
        srv.start();
        try {
            insert.execute(tr);
            tr.commit();
            FAIL() << "a write over a dead connection succeeded";
        } catch (const db::DbError& e) {
            // A lost connection during a write is reported with the write-specific text instead of
            // being retried, which could insert the row twice.
            EXPECT_TRUE(e.isConnectionLost());
            EXPECT_EQ(e.text(), db::ConnectionLostWriteText());
        }
    }
    // Same count as before: the interrupted insert never reached the server.
    EXPECT_EQ(depots(), before);

    // While the server is down, the automatic code reports the connection, not its rule.
    srv.stop();
    try {
        // With the server down, GetAutoCode throws the connection-lost error instead of showing
        // its own rule-failure message, which the empty msgs.log confirms.
        dm.GetAutoCode(QStringLiteral("ZlSpInfo"), QStringLiteral("SpCode"), QStringLiteral("S"));
        ADD_FAILURE() << "an automatic code without a server";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.text(), db::ConnectionLostText());
    }
    EXPECT_TRUE(msgs.log.isEmpty());
    srv.start();
    // Once the server is back the same call works; with no S code stored it yields the first code.
    EXPECT_EQ(dm.GetAutoCode(QStringLiteral("ZlSpInfo"), QStringLiteral("SpCode"), QStringLiteral("S")),
              QStringLiteral("S00001"));
}

TEST(CloudMode, TenantKeyGivesHostAndPassword) {
    test::TempAppDir app;
    serverCopy(app, QStringLiteral("云账套"));
    auto& srv = test::PrivateServer::instance();
    test::ScriptedMessages msgs;
    Tdm dm(app.appPath(), msgs);
    IniFile(dm.iniPath())
        .writeString(QStringLiteral("Servercfg"), QStringLiteral("CloudPort"), QString::number(srv.port()));
    dm.DBType = 912;
    dm.ServerDir = srv.dataDir();
    dm.CurDBName = QStringLiteral("云账套");
    // The key is Base64 of space-separated fields. The fourth is taken as host and the fifth as
    // password, while the port comes from CloudPort in the settings.
    dm.CloudKey = QString::fromLatin1(
        QStringLiteral("7 tenant x 127.0.0.1 %1 extra").arg(srv.password()).toUtf8().toBase64());
    dm.DataModuleCreate();
    EXPECT_TRUE(dm.conn().isConnected());
}

TEST(CloudMode, KeysThatDoNotDecodeAreRefused) {
    // An empty key, text that is not Base64, and Base64 of only four fields are each refused with
    // the same prefixed message.
    const QStringList bad = {QString(), QStringLiteral("%%%not base64"),
                             QString::fromLatin1(QByteArray("only four fields here").toBase64())};
    for (const QString& key : bad) {
        test::TempAppDir app;
        test::ScriptedMessages msgs;
        Tdm dm(app.appPath(), msgs);
        dm.DBType = 912;
        dm.CurDBName = QStringLiteral("x");
        dm.CloudKey = key;
        const QString text = connectError(dm);
        EXPECT_TRUE(text.startsWith(QStringLiteral("连接到远程服务器失败。云端身份验证密匙无效")))
            << text.toStdString();
    }
    // Runs of spaces count as one separator: "a  b c  host.example  pw123" still gives host as the
    // fourth field and password as the fifth.
    const CloudKeyInfo k =
        DecodeCloudKey(QString::fromLatin1(QByteArray("a  b c  host.example  pw123").toBase64()));
    EXPECT_EQ(k.host, QStringLiteral("host.example"));
    EXPECT_EQ(k.password, QStringLiteral("pw123"));
}

TEST(InitVarLoad, CompanyAndCaptionsComeFromTheAccountSet) {
    test::DmFixture f;
    f.exec(
        QStringLiteral("INSERT INTO ZLCOMPANY (COMPANYNAME, COMPANYPHONE) VALUES ('  维克五金  ', '010-1')"));
    f.exec(QStringLiteral("INSERT INTO SYSFIELDINFO (FTABLENAME, FFIELDNAME, SHOWNAME, FLAG) VALUES "
                          "('BUSBILL', 'FIELD2', '车牌', 'SXCH')"));
    f.dm().InitVar();
    EXPECT_EQ(f.dm().CompanyName, QStringLiteral("维克五金"));
    EXPECT_EQ(f.dm().CompanyPhone, QStringLiteral("010-1"));
    EXPECT_TRUE(f.dm().CompanyFax.isEmpty());
    // GetFieldInfo takes table, flag and field and matches them regardless of case, as the
    // lower-case arguments against upper-case rows show.
    EXPECT_EQ(
        f.dm().GetFieldInfo(QStringLiteral("busbill"), QStringLiteral("sxch"), QStringLiteral("field2")),
        QStringLiteral("车牌"));
}

TEST(AccountSetFiles, CreatedFromTemplateWithListRow) {
    test::TempAppDir app;
    db::Attachment list;
    ConnectLocalList(list, app.appPath());
    // The name is trimmed to 二号店 for both the file and the list row, which is dated today.
    CreateAccountSet(list, app.appPath(), QStringLiteral(" 二号店 "), QStringLiteral("分店"),
                     QStringLiteral("123"));
    EXPECT_TRUE(QFile::exists(app.dataDir() + QStringLiteral("二号店.FDB")));
    const auto rows = ListAccountSets(list);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].name, QStringLiteral("二号店"));
    EXPECT_EQ(rows[0].created, QDate::currentDate());

    // Each name must be refused with a warning and add neither a row nor a file. They are: a name
    // ending in .fdb, a duplicate, a relative path, empty, control characters, characters
    // forbidden in Windows file names, 61 characters and a lone surrogate.
    for (const QString& name :
         {QStringLiteral("vxsale.fdb"), QStringLiteral("二号店"), QStringLiteral("../up"), QString(),
          QStringLiteral("三号\n店"), QStringLiteral("四\t号店"), QStringLiteral("五:号"),
          QStringLiteral("六*"), QStringLiteral("七?"), QStringLiteral("八\"号"), QStringLiteral("九<>"),
          QStringLiteral("十|"), QString(61, u'店'), QString(QChar(0xD800))}) {
        try {
            CreateAccountSet(list, app.appPath(), name, QString(), QStringLiteral("123"));
            ADD_FAILURE() << "accepted " << name.toStdString();
        } catch (const UserError& e) {
            EXPECT_EQ(e.kind(), MessageKind::Warning);
            // Only the over-long name has a fixed text; the others are checked for kind alone.
            if (name.size() > 60)
                EXPECT_EQ(e.text(), QStringLiteral("账套名称最多60个字，请重新输入。"));
        }
    }
    EXPECT_EQ(ListAccountSets(list).size(), 1);
    EXPECT_EQ(
        QDir(app.appPath() + QStringLiteral("Data")).entryList({QStringLiteral("*.FDB")}, QDir::Files).size(),
        3); // the template, the list and 二号店
    // Sixty characters is the longest name accepted; this call must not throw.
    CreateAccountSet(list, app.appPath(), QString(60, u'店'), QString(), QStringLiteral("123"));
}
