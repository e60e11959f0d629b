// The administration windows the main menu opens.

#include "admin/ui/AdminWindows.h"
#include "admin/ui/Unit_BillHistory.h"
#include "admin/ui/Unit_OpLog.h"
#include "data/OperationLog.h"

#include "admin/BackupFlows.h"
#include "admin/ui/BackupUi.h"
#include "admin/ui/Unit_InitSys.h"
#include "admin/ui/Unit_Passwords.h"
#include "admin/ui/Unit_SQLScript.h"
#include "admin/ui/Unit_SysSet.h"
#include "admin/ui/Unit_UserManager.h"
#include "common/AppPaths.h"
#include "common/Text.h"
#include "data/UnitDm.h"
#include "ui/AppContext.h"
#include "ui/WindowRegistry.h"

#include <QDir>
#include <QFileDialog>
#include <QProgressBar>

namespace vx::admin {

// Binds each main-menu name to a factory. Page factories return a widget for the registry to hold.
// Dialog factories run the window modally with exec, so it is destroyed when the lambda returns.
// The bill-history and exit-backup hooks are plain function slots on the registry.
void RegisterAdminWindows(WindowRegistry& registry) {
    registry.billHistory = ShowBillHistory;
    registry.addPage(QStringLiteral("mmOpLog"), QStringLiteral("TfrmOpLog"), [](AppContext& ctx) -> QWidget* {
        // Runs before the window is built, so an operator without the right gets no window; a
        // failed check leaves the factory by its exception.
        RequireLogRight(ctx.dm); // granted explicitly, never by default
        return new TfrmOpLog(ctx);
    });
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
        // The program ends only when the lock dialog reports a quit request and a main window is
        // known.
        if (dlg.quitRequested() && ctx.main)
            ctx.main->endApplication();
    });
    registry.addDialog(QStringLiteral("mmSysSet"), [](AppContext& ctx, QWidget* parent) {
        TfrmSysSet dlg(ctx, parent);
        dlg.exec();
    });
    registry.addDialog(QStringLiteral("mmClean"), [](AppContext& ctx, QWidget* parent) {
        TfrmInitSys dlg(ctx, parent);
        dlg.exec();
    });
    registry.addDialog(QStringLiteral("mmSQL"), [](AppContext& ctx, QWidget* parent) {
        TfrmSQL dlg(ctx, parent);
        dlg.exec();
    });
    registry.addDialog(QStringLiteral("mmBackup"), [](AppContext& ctx, QWidget* parent) {
        // The file chooser is passed as a callable, so BackupCurrentAccountSet decides whether to
        // ask for a name. ProgressRunner(parent) runs the copy on a worker thread with a progress
        // window over parent.
        BackupCurrentAccountSet(
            ctx.dm,
            [&] {
                // A name of the exit backup's pattern, so the user need only press 保存.
                const QString dir = BackupDir(ctx.dm.AppPath);
                // The backup folder is created if it is missing, so the dialog can open inside it.
                QDir().mkpath(dir);
                return QFileDialog::getSaveFileName(parent, QStringLiteral("备份当前帐套"),
                                                    dir + TimedBackupFileName(),
                                                    QStringLiteral("Vorlix软件账套文件 (*.fbz)"));
            },
            ProgressRunner(parent));
    });
    registry.addDialog(QStringLiteral("mmRest"), [](AppContext& ctx, QWidget* parent) {
        // Restore looks in the same folder as backups and accepts both .fdb and .fbz files.
        RestoreCurrentAccountSet(
            ctx.dm,
            [&] {
                const QString dir = BackupDir(ctx.dm.AppPath);
                QDir().mkpath(dir);
                return QFileDialog::getOpenFileName(parent, QStringLiteral("恢复当前帐套文件"), dir,
                                                    QStringLiteral("Vorlix软件账套文件 (*.fdb *.fbz)"));
            },
            ProgressRunner(parent));
    });
    // The program closes after the backup whatever its outcome.
    registry.exitBackup = [](AppContext& ctx, QWidget* closeDialog) {
        // Uses the close dialog's own bar when it has a child named ProgressBar1; otherwise
        // ProgressRunner shows its own progress window.
        auto* bar =
            closeDialog ? closeDialog->findChild<QProgressBar*>(QStringLiteral("ProgressBar1")) : nullptr;
        BackupAtExit(ctx.dm, ProgressRunner(closeDialog, bar));
        // Always true, so closing goes on.
        return true;
    };
}

} // namespace vx::admin
