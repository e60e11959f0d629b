// "备份退出" through the real close dialog in network and cloud mode, against the private
// Firebird server and the companion on loopback.

#include "CompanionServer.h"
#include "admin/ui/AdminWindows.h"
#include "app/Unit_Close.h"
#include "common/Text.h"
#include "data/AccountSets.h"
#include "data/BackupFile.h"
#include "testutil/CompanionThread.h"
#include "testutil/TestCertificate.h"
#include "testutil/TestDb.h"
#include "ui/AppContext.h"
#include "ui/WindowRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vx;

namespace {

// An account set on the private server, a data module of `dbType` connected to it as admin,
// and the companion beside the server taking its backups through the engine.
class ExitBackupFixture {
public:
    // Each fixture gets its own account set file. The name carries dbType and a serial shared by
    // all fixtures, so two fixtures in one test program never reuse a file; the second fixture of
    // type t is "exit-t-2".
    ExitBackupFixture(int dbType, const test::TestCertificate* cert = nullptr, const QString& keyPin = {}) {
        auto& srv = test::PrivateServer::instance();
        name = QStringLiteral("exit-%1-%2").arg(dbType).arg(++s_serial);
        path = srv.dataDir() + name + QStringLiteral(".FDB");
        // A file of the same name left by an earlier run is removed first, because QFile::copy
        // does not overwrite an existing target.
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(app.dataDir() + TemplateFileName(), path));

        CompanionServer::Options options;
        options.dataDir = srv.dataDir();
        options.backupDir = serverBackups.path();
        options.password = srv.password();
        // The companion reaches the private Firebird server over loopback on that server's own
        // port.
        options.engine.server = QStringLiteral("127.0.0.1/%1").arg(srv.port());
        if (cert) {
            QString error;
            // LoadTls fills the TLS part of options from the certificate files. A failure is
            // recorded as a test failure, but the fixture still goes on to build a plain
            // companion.
            EXPECT_TRUE(CompanionServer::LoadTls(cert->certFile(), cert->keyFile(), options, error));
        }
        // The companion is created before the settings below are written, because its port only
        // exists once it runs and has to be stored as CompanionPort.
        companion = std::make_unique<test::CompanionThread>(options);

        dm = std::make_unique<Tdm>(app.appPath(), messages);
        SettingsStore& set = dm->settings();
        set.write(SectionServercfg(), QStringLiteral("ServerIP"), QStringLiteral("127.0.0.1"));
        set.write(SectionServercfg(), QStringLiteral("ServerPort"), QString::number(srv.port()));
        set.write(SectionServercfg(), QStringLiteral("CloudPort"), QString::number(srv.port()));
        // The password is stored in its encoded form. The network test later writes a wrong one
        // the same way to make the companion refuse.
        set.write(SectionServercfg(), QStringLiteral("PWD"), EncodePwd(srv.password()));
        set.write(SectionServercfg(), QStringLiteral("CompanionPort"), QString::number(companion->port()));
        // Without a certificate, TLS to the companion is switched off in settings so that the
        // dialog talks plain text to the plain companion.
        if (!cert)
            set.write(SectionServercfg(), QStringLiteral("CompanionTls"), QStringLiteral("0"));
        dm->DBType = dbType;
        dm->ServerDir = srv.dataDir();
        dm->CurDBName = name;
        // Field 4 the host, field 5 the password, field 6 the companion's certificate.
        dm->CloudKey = QString::fromLatin1(
            (QStringLiteral("t1 t2 t3 127.0.0.1 ") + srv.password() + u' ' + keyPin).toUtf8().toBase64());
        // DBType is written to settings, which DataModuleCreate reads. It is set on dm again
        // afterwards so the fixture's type holds whatever the creation step left in the field.
        set.write(SectionSysSet(), QStringLiteral("DBType"), QString::number(dbType));
        dm->DataModuleCreate();
        dm->DBType = dbType;
        dm->CurUserCode = QStringLiteral("admin");
        // Cloud downloads are written to this temporary folder, which the tests then list.
        dm->Set.AutoDir = autoDir.path();
        admin::RegisterAdminWindows(windows);
        // The context carries the data module, the scripted message sink and the window registry.
        // The close dialog reaches all three through it.
        ctx = std::make_unique<AppContext>(AppContext{*dm, messages, nullptr, nullptr, &windows});
    }

    // Clicks "备份退出" and records every value the bar showed.
    TfrmClose::Result clickBackup() {
        // A fresh dialog on every call starts each backup with a new bar. The connection is made
        // after show() and before the click, so each value the bar takes during the backup is
        // appended to barValues.
        TfrmClose dialog(ctx.get());
        dialog.show();
        QObject::connect(dialog.ProgressBar1, &QProgressBar::valueChanged, [this](int v) { barValues << v; });
        dialog.btnBackup->click();
        // Maximum and visibility are read once click() has returned, that is once the backup has
        // finished. The tests expect the bar to be hidden again by then.
        barMaximum = dialog.ProgressBar1->maximum();
        barHidden = dialog.ProgressBar1->isHidden();
        return dialog.result();
    }
    // With an empty message log this gives an empty text, and lastKind gives Notice, so a test
    // compares values instead of dereferencing null.
    QString lastText() const { return messages.last() ? messages.last()->text : QString(); }
    MessageKind lastKind() const { return messages.last() ? messages.last()->kind : MessageKind::Notice; }

    test::TempAppDir app;
    QTemporaryDir serverBackups;
    QTemporaryDir autoDir;
    QString name;
    QString path;
    std::unique_ptr<test::CompanionThread> companion;
    test::ScriptedMessages messages;
    std::unique_ptr<Tdm> dm;
    WindowRegistry windows;
    std::unique_ptr<AppContext> ctx;
    QList<int> barValues;
    int barMaximum = 0;
    bool barHidden = false;

private:
    // A single counter shared by every fixture in the program; it is incremented before use, so
    // the first name ends in 1.
    static inline int s_serial = 0;
};

// Lists plain files, including hidden ones, sorted by name. "." and ".." are not files, so an
// empty folder gives an empty list.
QStringList files(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(ExitBackupDialog, NetworkModeHasTheServerBackUpWhileTheBarRuns) {
    ExitBackupFixture x(DBTypeServer);
    // "Admin" differs from "admin" only in case, and the test expects it refused, so the user
    // check is case-sensitive.
    x.dm->CurUserCode = QStringLiteral("Admin");
    EXPECT_EQ(x.clickBackup(), TfrmClose::Result::BackupQuit); // the program closes whatever happened
    EXPECT_EQ(x.lastText(), QStringLiteral("请使用admin管理员帐号备份。"));
    // A refused user leaves no backup file behind.
    EXPECT_TRUE(files(x.serverBackups.path()).isEmpty());

    x.dm->CurUserCode = QStringLiteral("admin");
    // Cleared so that first() and last() below describe only this second run.
    x.barValues.clear();
    EXPECT_EQ(x.clickBackup(), TfrmClose::Result::BackupQuit);
    const QStringList made = files(x.serverBackups.path());
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(x.lastText(), QStringLiteral("服务器备份成功，备份文件：") + x.serverBackups.filePath(made[0]));
    EXPECT_EQ(x.lastKind(), MessageKind::Information);
    ASSERT_FALSE(x.barValues.isEmpty());
    EXPECT_EQ(x.barValues.first(), 0);
    // The last value equals the maximum, so the bar ends full and does not stop partway.
    EXPECT_EQ(x.barValues.last(), x.barMaximum);
    EXPECT_TRUE(x.barHidden);
    EXPECT_TRUE(x.dm->conn().isConnected()); // the server's file stays attached throughout

    // A companion that refuses the proof: its message, no file.
    x.dm->settings().write(SectionServercfg(), QStringLiteral("PWD"), EncodePwd(QStringLiteral("wrong")));
    EXPECT_EQ(x.clickBackup(), TfrmClose::Result::BackupQuit);
    EXPECT_EQ(x.lastKind(), MessageKind::Error);
    EXPECT_TRUE(x.lastText().contains(QStringLiteral("数据库密码验证失败。"))) << x.lastText().toStdString();
    EXPECT_EQ(files(x.serverBackups.path()).size(), 1);
}

TEST(ExitBackupDialog, CloudModeDownloadsOverTlsIntoAutoDir) {
    test::TestCertificate cert;
    ASSERT_TRUE(cert.ok());
    // The certificate's pin becomes CloudKey's sixth field, so the dialog trusts this self-signed
    // certificate.
    ExitBackupFixture x(DBTypeCloud, &cert, cert.pin());
    EXPECT_EQ(x.clickBackup(), TfrmClose::Result::BackupQuit);
    const QStringList made = files(x.autoDir.path());
    ASSERT_EQ(made.size(), 1) << x.lastText().toStdString();
    // The file name is "DBK_", the account set name, "_Dbak", 14 digits, then ".fbz".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^DBK_%1_Dbak\\d{14}\\.fbz$").arg(x.name))
                    .match(made[0])
                    .hasMatch())
        << made[0].toStdString();
    EXPECT_EQ(x.lastText(),
              QStringLiteral("数据已成功下载至：") + QDir::toNativeSeparators(x.autoDir.filePath(made[0])));
    ASSERT_GE(x.barValues.size(), 2);
    EXPECT_EQ(x.barValues.first(), 0);
    EXPECT_EQ(x.barValues.last(), x.barMaximum);
    // The download is a sound backup of the account set.
    const QString restored = x.autoDir.filePath(QStringLiteral("restored.FDB"));
    // Restoring the download and attaching to the result proves that the file is a usable backup,
    // not just present.
    RestoreBackupFile(x.autoDir.filePath(made[0]), restored);
    db::Attachment att;
    db::ConnectParams local;
    local.database = restored;
    EXPECT_NO_THROW(att.connect(local));
}

TEST(ExitBackupDialog, CloudModeRefusalsShowTheirMessageAndWriteNothing) {
    test::TestCertificate cert;
    ASSERT_TRUE(cert.ok());
    struct Case {
        const char* name;
        std::function<void(ExitBackupFixture&)> arrange;
        MessageKind kind;
        QString text; // the start of the message
    };
    // The cases run in order on one fixture. Each arrange changes one thing, and the end of the
    // loop body puts all of those things back before the next case.
    const Case cases[] = {
        {"certificate not the pinned one",
         [](ExitBackupFixture& x) {
             // A stored CompanionPin that does not match the certificate makes the dialog refuse
             // the connection.
             x.dm->settings().write(SectionServercfg(), QStringLiteral("CompanionPin"), QString(64, u'0'));
         },
         MessageKind::Error, QStringLiteral("服务器127.0.0.1的证书与设置的指纹不符，已拒绝连接。")},
        {"no pin: a self-signed certificate does not verify",
         [](ExitBackupFixture& x) {
             // A CloudKey with only five fields carries no pin, so the self-signed certificate has
             // to pass normal verification and fails.
             x.dm->CloudKey = QString::fromLatin1(QByteArray("a b c 127.0.0.1 pw").toBase64());
         },
         MessageKind::Error, QStringLiteral("服务器127.0.0.1的证书未通过验证，已拒绝连接：")},
        // A folder not made yet is made; one beneath a file cannot be.
        {"AutoDir that cannot be made",
         [](ExitBackupFixture& x) {
             // The test binary's path is a file, so no folder can be created beneath it.
             x.dm->Set.AutoDir = QCoreApplication::applicationFilePath() + QStringLiteral("/sub");
         },
         MessageKind::Information,
         QStringLiteral("备份目录不存在，请在系统管理-系统设置窗口重新设置备份目录。")},
        {"not admin", [](ExitBackupFixture& x) { x.dm->CurUserCode = QStringLiteral("user1"); },
         MessageKind::Information, QStringLiteral("请使用admin管理员帐号备份。")},
    };
    ExitBackupFixture x(DBTypeCloud, &cert, cert.pin());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExitBackupFixture& f = x;
        // Saved before arrange runs. savedDir is also the folder checked for files, so the AutoDir
        // case is checked against the real folder and not the unmakeable one.
        const QString savedKey = f.dm->CloudKey;
        const QString savedDir = f.dm->Set.AutoDir;
        c.arrange(f);
        EXPECT_EQ(f.clickBackup(), TfrmClose::Result::BackupQuit);
        EXPECT_EQ(f.lastKind(), c.kind);
        EXPECT_TRUE(f.lastText().startsWith(c.text)) << f.lastText().toStdString();
        EXPECT_TRUE(files(savedDir).isEmpty());
        EXPECT_TRUE(f.barHidden);
        f.dm->CloudKey = savedKey;
        f.dm->Set.AutoDir = savedDir;
        f.dm->CurUserCode = QStringLiteral("admin");
        // Clears the pin set by the first case so that it does not affect the cases after it.
        f.dm->settings().write(SectionServercfg(), QStringLiteral("CompanionPin"), QString());
    }
}
