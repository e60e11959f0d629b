// The program: start-up, then the main window's event loop.

#include "app/AllWindows.h"
#include "app/StartUp.h"
#include "app/UnitMain.h"
#include "data/TerminationSignals.h"
#include "ui/Unit_MsgDialog.h"
#include "ui/WindowRegistry.h"

#include <QApplication>
#include <QDialog>

#include <unistd.h>

int main(int argc, char** argv) {
    // A desktop logout, kill or Ctrl+C ends the program as a session end does: no question, an
    // unsaved entry window discarded, the account set closed by the destructors below.
    vx::WatchTerminationSignals([](int sig) {
        if (!qApp)
            _exit(128 + sig);
        QMetaObject::invokeMethod(
            qApp,
            [] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                        d->reject();
                QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
    });
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(VX_VERSION));
    vx::ApplyApplicationLook();

    vx::MsgDialogMessages messages;
    vx::WindowRegistry windows;
    vx::RegisterAllWindows(windows);
    vx::AppStartup startup(messages, windows);
    if (!startup.start({QApplication::arguments(), {}}))
        return 0;
    messages.setParent(startup.mainWindow());
    return app.exec();
}
