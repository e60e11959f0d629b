/*
 * Renders the administration dialogs for screenshots: system settings tab by tab, data
 * initialisation plain and advanced, the SQL tool after its button is pressed, and the two backup
 * progress windows. Each one goes through shootBoth. It shoots the dialog alone, then
 * shootOnScreens paints it centred over a grab of the main window at each screen size.
 * shootOnScreens leaves the main window at the last size, so RenderAdminShots saves the size first
 * and restores it at the end.
 */
#include "AdminShots.h"

#include "Shoot.h"
#include "admin/ui/BackupUi.h"
#include "admin/ui/Unit_InitSys.h"
#include "admin/ui/Unit_SQLScript.h"
#include "admin/ui/Unit_SysSet.h"
#include "app/UnitMain.h"
#include "app/Unit_Close.h"
#include "ui/AppContext.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace vx {

namespace {

// The dialog centred over the main window filling a screen of the given size, as the user sees it.
void shootOnScreens(shots::Shooter& s, TfrmMain& main, QWidget* dialog, const QString& name) {
    // Each pass resizes the main window to the screen. A 600x400 dialog on 1366x768 lands at
    // ((1366-600)/2, (768-400)/2) = (383, 184).
    for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
        main.resize(screen);
        shots::Settle();
        // The white fill shows wherever the main window's grab does not cover the canvas.
        QPixmap canvas(screen);
        canvas.fill(Qt::white);
        {
            // The painter lives in its own block so painting is finished before the canvas is
            // handed to the label.
            QPainter p(&canvas);
            p.drawPixmap(0, 0, main.grab());
            const QPixmap top = dialog->grab();
            p.drawPixmap((screen.width() - top.width()) / 2, (screen.height() - top.height()) / 2, top);
        }
        // Wrapping the composite in a label of exactly screen size lets the shooter take it like
        // any widget; names come out as e.g. TfrmInitSys_1920x1080.
        QLabel picture;
        picture.setFixedSize(screen);
        picture.setPixmap(canvas);
        s.shoot(&picture, QStringLiteral("%1_%2x%3").arg(name).arg(screen.width()).arg(screen.height()));
    }
}

void shootBoth(shots::Shooter& s, TfrmMain& main, QWidget* dialog, const QString& name) {
    s.shoot(dialog, name);
    shootOnScreens(s, main, dialog, name);
}

} // namespace

void RenderAdminShots(AppContext& ctx, TfrmMain& main, shots::Shooter& s) {
    using namespace vx::admin;
    const QSize mainSize = main.size();
    {
        TfrmSysSet w(ctx, &main);
        for (int tab = 0; tab < w.MainPage->count(); ++tab) {
            w.MainPage->setCurrentIndex(tab);
            shootBoth(s, main, &w, QStringLiteral("TfrmSysSet_tab%1").arg(tab));
        }
    }
    {
        TfrmInitSys w(ctx, &main);
        shootBoth(s, main, &w, QStringLiteral("TfrmInitSys"));
        w.rbBusiness->click();
        w.btnAdvanced->click();
        shootBoth(s, main, &w, QStringLiteral("TfrmInitSys_advanced"));
    }
    {
        TfrmSQL w(ctx, &main);
        w.RadioButton1->click();
        w.mmSQL->setPlainText(
            QStringLiteral("SELECT SPCODE, SPNAME, SPKG, SPDW\nFROM ZLSPINFO\nORDER BY SPCODE"));
        w.BitBtn1->click();
        shootBoth(s, main, &w, QStringLiteral("TfrmSQL"));
    }
    {
        // The close dialog during "备份退出", and the menu's progress window, part way through.
        TfrmClose close(&ctx, &main);
        close.lbBackup->show();
        // With a range of 0 to 1000, the value 420 fills the bar to 42%.
        close.ProgressBar1->setRange(0, 1000);
        close.ProgressBar1->setValue(420);
        close.ProgressBar1->show();
        shootBoth(s, main, &close, QStringLiteral("BackupProgress_close"));
        const auto progress = ShowProgressDialog(&main);
        progress->setValue(420);
        shootBoth(s, main, progress.get(), QStringLiteral("BackupProgress_menu"));
    }
    main.resize(mainSize);
}

} // namespace vx
