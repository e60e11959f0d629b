#include "app/StartUp.h"
#include "common/Text.h"

#include "admin/Backup.h"
#include "app/UnitMain.h"
#include "app/Unit_Login.h"
#include "app/Unit_MultiDB.h"
#include "app/Unit_NetConfig.h"
#include "app/Unit_Process.h"
#include "common/AppPaths.h"
#include "common/Common.h"
#include "common/Messages.h"
#include "common/Settings.h"
#include "common/SingleInstance.h"
#include "data/AccountSets.h"
#include "data/UnitDm.h"
#include "ui/Banner.h"
#include "ui/CertificateQuestion.h"
#include "ui/WindowRegistry.h"

#include <QApplication>
#include <QLocale>
#include <QProcess>
#include <QScreen>
#include <QToolTip>

namespace vx {

void ApplyApplicationLook() {
    QApplication::setApplicationName(AppTitle());
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipText, Qt::red);
    QToolTip::setPalette(tips);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Qt's own dialogs (file and input dialogs, context menus) read Chinese too.
    InstallQtChineseTexts();
}

AppStartup::AppStartup(Messages& messages, const WindowRegistry& windows)
    : m_messages(messages), m_windows(windows) {}

AppStartup::~AppStartup() {
    m_main.reset();
    m_dm.reset();
}

void AppStartup::restartProgram() {
    // The new process must find the single-instance lock free.
    m_guard->release();
    QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
}

bool AppStartup::start(const Options& options) {
    // 1. One copy of the program at a time.
    m_guard = std::make_unique<SingleInstance>(options.lockFolder);
    if (!m_guard->tryAcquire()) {
        m_messages.information(QStringLiteral("应用程序已经运行。 "), captionInfo());
        m_guard.reset();
        return false;
    }
    // 2. Look, hints and formats.
    ApplyApplicationLook();
    m_progress = std::make_unique<TfrmProcess>();

    // 3. A small screen is worth a word.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->size();
        if (size.width() < 1024 || size.height() < 768)
            m_messages.information(
                QStringLiteral("您的显示器分辨率较小,为了软件显示效果更佳，建议使用高于该分辨率的显示器"),
                captionInfo());
    }

    // 4. Where the program's files are, and the connection mode.
    m_appPath = ResolveAppPath(options.args);
    EnsureAppFolders(m_appPath);
    // SysSet.ini is read here, once; the account-set manager and the data module share it.
    auto settings = SettingsStore::ForApp(m_appPath);
    const int dbType = settings->dbType();
    if (!showServerSettings)
        showServerSettings = [this](int type) {
            if (ShowServerSettings(type, m_messages, SysSetIniPath(m_appPath)))
                restartProgram();
        };
    if (dbType == DBTypeLocal) {
        // What a killed restore or backup left behind is dealt with before anything opens a set.
        const QStringList said = admin::RecoverInterruptedFilesOf(m_appPath);
        if (!said.isEmpty())
            m_messages.information(said.join(u'\n'), captionInfo());
        try {
            EnsureDataFiles(m_appPath);
        } catch (const std::exception& e) {
            const auto* dbe = dynamic_cast<const db::DbError*>(&e);
            m_messages.error(dbe ? dbe->text() : QString::fromUtf8(e.what()), captionError());
            return false;
        }
    }

    // 5. The account-set manager.
    QString dbName, serverDir, cloudKey;
    {
        TfrmSelectDB select(m_messages, m_appPath, dbType, m_progress.get());
        select.showServerSettings = showServerSettings;
        select.confirmCertificate = AskAboutCertificate(m_messages);
        select.useSettings(settings);
        if (!select.openList())
            return false;
        select.exec();
        if (select.restartRequested()) {
            restartProgram();
            return false;
        }
        if (!select.CanLogin())
            return false;
        dbName = select.CurDBName();
        serverDir = select.ServerDir();
        cloudKey = select.CloudKey();
    }

    // 6. The data module opens the account set and loads the settings.
    m_dm = std::make_unique<Tdm>(m_appPath, m_messages, m_progress.get(), settings);
    m_dm->DBType = dbType;
    m_dm->CurDBName = dbName;
    m_dm->ServerDir = serverDir;
    m_dm->CloudKey = cloudKey;
    m_dm->confirmCertificate = AskAboutCertificate(m_messages);
    try {
        m_dm->DataModuleCreate();
    } catch (const ConnectError& e) {
        m_messages.error(e.text(), captionError());
        if (dbType != DBTypeLocal && showServerSettings)
            showServerSettings(dbType);
        return false;
    } catch (const db::DbError& e) {
        m_messages.error(e.text(), captionError());
        return false;
    } catch (const std::exception& e) {
        m_messages.error(QString::fromUtf8(e.what()), captionError());
        return false;
    }

    // 7. Login.
    {
        TfrmLogin login(*m_dm, m_messages, m_progress.get());
        login.exec();
        if (!login.CanLogin())
            return false;
    }

    // 8. The main window with its home page.
    m_ctx =
        std::make_unique<AppContext>(AppContext{*m_dm, m_messages, m_progress.get(), nullptr, &m_windows});
    m_main = std::make_unique<TfrmMain>(*m_ctx);
    m_main->setAttribute(Qt::WA_DeleteOnClose, false);
    m_main->startNewProcess = [this] { restartProgram(); };
    m_main->openHomePage();
    m_main->showMaximized();
    return true;
}

} // namespace vx
