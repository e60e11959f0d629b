/*
 * Tests the two server settings windows and the certificate question. A table of lambdas opens
 * either TfrmNetConfig or TfrmYunConfig on a fresh SysSet.ini and wraps it in Window, so one loop
 * checks that both windows read, clear, validate and save the companion TLS mode and pin through
 * SettingsStore in the same way. Further tests check which database mode the LAN window writes and
 * when it offers a restart, that ShowServerSettings returns the restart answer after a save, and
 * that AskAboutCertificate moves a question asked on a worker thread to the GUI thread.
 * test::ScriptedMessages hands out the scripted answers and logs every message for the checks.
 */
#include "UiDriver.h"
#include "app/Unit_NetConfig.h"
#include "common/Settings.h"
#include "testutil/ScriptedMessages.h"
#include "ui/CertificateQuestion.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vx;

namespace {

// A pin in the colon-separated hex form that the windows accept.
const QString kPin = QStringLiteral(
    "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89");

// Either settings window, opened afresh on the file, with its save button.
struct Window {
    // The dialog owns the window; fields and save point into it and are valid only while dialog
    // lives.
    std::unique_ptr<QDialog> dialog;
    CompanionFields* fields;
    QPushButton* save;
};

TEST(ServerSettingsWindows, CompanionTlsAndPinRoundTripThroughSysSetIni) {
    const std::function<Window(Messages&, const QString&)> windows[] = {
        [](Messages& m, const QString& ini) {
            auto* w = new TfrmNetConfig(m, ini);
            // The two windows name their save buttons differently; this table hides the difference
            // from the loop.
            return Window{std::unique_ptr<QDialog>(w), &w->companion, w->btnYes};
        },
        [](Messages& m, const QString& ini) {
            auto* w = new TfrmYunConfig(m, ini);
            return Window{std::unique_ptr<QDialog>(w), &w->companion, w->BitBtn1};
        },
    };
    for (const auto& open : windows) {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("SysSet.ini"));
        // UKEY is written too, so the test can check that saving the companion fields leaves it
        // untouched.
        SettingsStore(ini).write(
            {{SectionServercfg(), QStringLiteral("UKEY"), QStringLiteral("k1 k2 k3 h pw")},
             {SectionServercfg(), QStringLiteral("CompanionTls"), QStringLiteral("1")},
             {SectionServercfg(), QStringLiteral("CompanionPin"), kPin}});
        test::ScriptedMessages msg;
        {
            Window w = open(msg, ini);
            SCOPED_TRACE(w.dialog->objectName().toStdString());
            // The stored CompanionTls of 1 shows as the on choice, and the pin comes back
            // unchanged.
            EXPECT_EQ(w.fields->cbbCompanionTls->currentText(), QStringLiteral("开启"));
            EXPECT_EQ(w.fields->edtCompanionPin->text(), kPin);
            w.fields->cbbCompanionTls->setCurrentText(QStringLiteral("关闭"));
            // Clearing the pin empties the field, so the following save writes an empty pin.
            w.fields->btnClearPin->click();
            w.save->click();
            const ServerSettings saved = SettingsStore(ini).server();
            EXPECT_EQ(saved.CompanionTls, 0);
            EXPECT_EQ(saved.CompanionPin, QString());
            EXPECT_EQ(saved.UKEY, QStringLiteral("k1 k2 k3 h pw"));
        }
        {
            // A second window on the same file must show the values the first one saved.
            Window w = open(msg, ini);
            SCOPED_TRACE(w.dialog->objectName().toStdString());
            EXPECT_EQ(w.fields->cbbCompanionTls->currentText(), QStringLiteral("关闭"));
            EXPECT_EQ(w.fields->edtCompanionPin->text(), QString());
            // A pin that is no fingerprint is refused and nothing is written.
            w.fields->cbbCompanionTls->setCurrentText(QStringLiteral("自动"));
            w.fields->edtCompanionPin->setText(QStringLiteral("12:34"));
            msg.log.clear();
            w.save->click();
            // The log was cleared just before the click, so last() is the warning from this
            // refused save.
            ASSERT_NE(msg.last(), nullptr);
            EXPECT_EQ(msg.last()->kind, MessageKind::Warning);
            // The mode still reads 0, so the refused save wrote nothing, even though another
            // choice is selected.
            EXPECT_EQ(SettingsStore(ini).server().CompanionTls, 0);
            // The refused field is in sight, not below the fold of the collapsed window.
            EXPECT_LT(w.fields->edtCompanionPin->y(), w.dialog->height());
            // The fingerprint as `openssl` or a colleague may type it.
            w.fields->edtCompanionPin->setText(QString(kPin).remove(u':').toLower());
            // The lower-case form without colons is accepted: it is stored in upper case without
            // colons, and the auto choice is stored as -1.
            w.save->click();
            const ServerSettings saved = SettingsStore(ini).server();
            EXPECT_EQ(saved.CompanionTls, -1);
            EXPECT_EQ(saved.CompanionPin, QString(kPin).remove(u':'));
        }
    }
}

TEST(ServerSettingsWindows, TheModeChosenIsTheOneTheNextStartUses) {
    // Each case picks a mode radio button, types a key, and gives the scripted answer to the
    // restart question.
    struct Case {
        const char* radio;
        QString key;
        int dbType; // written, or the old 929 kept after a refusal
        bool restart;
    };
    const Case cases[] = {
        {"btnLocal", {}, DBTypeLocal, true},
        {"btnCloud", QStringLiteral("k1 k2 k3\nhost pw"), DBTypeCloud, false},
        {"btnCloud", QStringLiteral("  "), DBTypeServer, false}, // no key: refused, nothing written
        {"btnLan", {}, DBTypeServer, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.radio) + " " + c.key.toStdString());
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("SysSet.ini"));
        SettingsStore(ini).write(
            {{SectionSysSet(), QStringLiteral("DBType"), QStringLiteral("929")},
             {SectionServercfg(), QStringLiteral("ServerIP"), QStringLiteral("10.0.0.5")}});
        test::ScriptedMessages msg;
        msg.answers = {c.restart};
        // The window opens with DBTypeServer as the current mode, so the LAN radio button starts
        // checked.
        TfrmNetConfig w(msg, ini, nullptr, DBTypeServer);
        // With offerRestart set, a successful save asks the restart question, whose answer comes
        // from msg.answers.
        w.offerRestart = true;
        EXPECT_TRUE(w.btnLan->isChecked());
        w.findChild<QRadioButton*>(QString::fromLatin1(c.radio))->setChecked(true);
        // Each mode shows its own field; the database server's fields only for the LAN server.
        EXPECT_EQ(w.edtIP->isVisibleTo(&w), c.dbType == DBTypeServer && w.btnLan->isChecked());
        EXPECT_EQ(w.edtKey->isVisibleTo(&w), w.btnCloud->isChecked());
        EXPECT_EQ(w.edtPort->isEnabled(), w.btnLan->isChecked());
        EXPECT_EQ(w.BitBtn1->isEnabled(), !w.btnLocal->isChecked());
        w.edtKey->setText(c.key);
        w.btnYes->click();
        SettingsStore saved(ini);
        EXPECT_EQ(saved.dbType(), c.dbType);
        // ServerIP survives every case, so no mode's save overwrites it.
        EXPECT_EQ(saved.server().ServerIP, QStringLiteral("10.0.0.5"));
        if (c.dbType == DBTypeCloud)
            EXPECT_EQ(saved.server().UKEY, QStringLiteral("k1 k2 k3host pw"));
        const bool saidOk = w.result() == QDialog::Accepted;
        // The window is accepted unless the save was refused; among these cases only the blank
        // cloud key is refused.
        EXPECT_EQ(saidOk, c.dbType != DBTypeServer || w.btnLan->isChecked());
        // The restart counts as chosen only when the save succeeded and the scripted answer was
        // yes.
        EXPECT_EQ(w.restartChosen(), saidOk && c.restart);
    }
}

// After a failed connection the settings window, once saved, offers the restart too.
TEST(ServerSettingsWindows, AfterAFailedConnectionSavingOffersARestart) {
    // For both server kinds, ShowServerSettings opens the matching window.
    for (const int type : {DBTypeServer, DBTypeCloud}) {
        SCOPED_TRACE(type);
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("SysSet.ini"));
        SettingsStore(ini).write(
            {{SectionServercfg(), QStringLiteral("ServerIP"), QStringLiteral("10.0.0.5")},
             {SectionServercfg(), QStringLiteral("UKEY"), QStringLiteral("k1 k2 k3 h pw")}});
        for (const bool yes : {true, false}) {
            test::ScriptedMessages msg;
            msg.answers = {yes};
            // The modal handler saves whichever of the two windows opens, told apart with
            // qobject_cast.
            test::onNextModal([](QWidget* w) {
                if (auto* lan = qobject_cast<TfrmNetConfig*>(w))
                    lan->btnYes->click();
                else if (auto* cloud = qobject_cast<TfrmYunConfig*>(w))
                    cloud->BitBtn1->click();
            });
            // The return value is the scripted answer to the restart question, and that question
            // is the last message logged.
            EXPECT_EQ(ShowServerSettings(type, msg, ini), yes);
            ASSERT_NE(msg.last(), nullptr);
            EXPECT_EQ(msg.last()->text, QStringLiteral("服务器配置信息保存成功，是否现在重新启动本软件？"));
        }
    }
}

// Records the thread the question was asked on.
struct ThreadMessages : test::ScriptedMessages {
    // Set by question, so the test can compare it with the GUI thread.
    QThread* askedOn = nullptr;
    bool question(const QString& t, const QString& c) override {
        askedOn = QThread::currentThread();
        return ScriptedMessages::question(t, c);
    }
};

TEST(CertificateQuestion, AWorkerThreadsQuestionIsAskedOnTheGuiThread) {
    ThreadMessages msg;
    msg.answers = {true, false};
    // confirm is a callable that the worker thread invokes; the scripted answers are handed out as
    // true, then false.
    const CertificateConfirmation confirm = AskAboutCertificate(msg);
    CertificateToConfirm cert;
    cert.host = QStringLiteral("db.example");
    cert.port = 9290;
    cert.fingerprint = kPin;
    cert.subject = QStringLiteral("db.example");
    cert.issuer = QStringLiteral("db.example");
    cert.effective = QDateTime(QDate(2026, 1, 2), QTime(12, 0));
    cert.expiry = QDateTime(QDate(2027, 1, 2), QTime(12, 0));
    cert.reasons = {QStringLiteral("The certificate is self-signed, and untrusted")};

    QList<bool> answers;
    // The worker asks twice, and the answers must come back in the scripted order.
    std::unique_ptr<QThread> worker(QThread::create([&] { answers << confirm(cert) << confirm(cert); }));
    // The event loop keeps the GUI thread running while the worker's questions are asked there;
    // calling worker->wait() at once would block that thread first.
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // Waiting after finished ensures the thread has fully ended before the unique_ptr destroys it.
    worker->wait();
    EXPECT_EQ(answers, (QList<bool>{true, false}));
    EXPECT_EQ(msg.askedOn, QCoreApplication::instance()->thread());
    ASSERT_NE(msg.last(), nullptr);
    const QString text = msg.last()->text;
    // The question text must contain the host, the pin, the subject, both validity dates, and the
    // phrase about the fingerprint the server administrator provides.
    for (const QString& part : {cert.host, kPin, cert.subject, QStringLiteral("2026-01-02"),
                                QStringLiteral("2027-01-02"), QStringLiteral("服务器管理员提供的指纹")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();

    // On the GUI thread itself the question is asked in place.
    msg.answers = {true};
    // On the GUI thread confirm asks directly, and it uses the next scripted answer.
    EXPECT_TRUE(confirm(cert));
}

} // namespace
