// The program: start-up, then the main window's event loop.

#include "app/AllWindows.h"
#include "app/StartUp.h"
#include "app/UnitMain.h"
#include "ui/Unit_MsgDialog.h"
#include "ui/WindowRegistry.h"

#include <QApplication>

int main(int argc, char** argv) {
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
