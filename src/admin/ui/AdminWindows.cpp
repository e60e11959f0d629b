// The administration windows the main menu opens.

#include "admin/ui/AdminWindows.h"

#include "admin/ui/Unit_Passwords.h"
#include "admin/ui/Unit_UserManager.h"
#include "ui/AppContext.h"
#include "ui/WindowRegistry.h"

namespace vx::admin {

void RegisterAdminWindows(WindowRegistry& registry) {
    registry.addPage(QStringLiteral("mmOperMan"), QStringLiteral("TfrmUserManager"),
                     [](AppContext& ctx) { return new TfrmUserManager(ctx); });
    registry.addDialog(QStringLiteral("mmModPas"), [](AppContext& ctx, QWidget* parent) {
        TfrmModPWD dlg(ctx, parent);
        dlg.exec();
    });
    registry.addDialog(QStringLiteral("mmModWenTi"), [](AppContext& ctx, QWidget* parent) {
        TfrmModWenTi dlg(ctx, parent);
        dlg.exec();
    });
    registry.addDialog(QStringLiteral("mmLock"), [](AppContext& ctx, QWidget* parent) {
        TfrmLockSys dlg(ctx, parent);
        dlg.exec();
        if (dlg.quitRequested() && ctx.main)
            ctx.main->endApplication();
    });
}

} // namespace vx::admin
