#pragma once

// The start-up sequence: single instance, look and formats, account-set manager, data module,
// login, main window.

#include "ui/AppContext.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace vx {

class Messages;
class SingleInstance;
class Tdm;
class TfrmMain;
class TfrmProcess;
class WindowRegistry;

// Font, hint colour and locale of the whole program.
void ApplyApplicationLook();

class AppStartup {
public:
    struct Options {
        QStringList args;   // the command line (--app-path DIR)
        QString lockFolder; // where the single-instance lock lies; empty for the user's runtime folder
    };

    AppStartup(Messages& messages, const WindowRegistry& windows);
    ~AppStartup();

    // Runs every step up to the shown main window. False when the application ends instead
    // (second instance, no account set entered, connection failed, login cancelled).
    bool start(const Options& options);

    TfrmMain* mainWindow() const { return m_main.get(); }
    Tdm* dm() const { return m_dm.get(); }
    TfrmProcess* progress() const { return m_progress.get(); }
    QString appPath() const { return m_appPath; }

    // The settings window after a failed server connection (tests replace it).
    std::function<void(int dbType)> showServerSettings;

private:
    void restartProgram();
    Messages& m_messages;
    const WindowRegistry& m_windows;
    QString m_appPath;
    std::unique_ptr<SingleInstance> m_guard;
    std::unique_ptr<TfrmProcess> m_progress;
    std::unique_ptr<Tdm> m_dm;
    std::unique_ptr<AppContext> m_ctx;
    std::unique_ptr<TfrmMain> m_main;
};

} // namespace vx
