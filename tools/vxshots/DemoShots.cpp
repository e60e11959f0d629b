/*
 * Builds the demo account set in a temporary directory and opens a data module, window registry
 * and main window on it. It logs in as admin and shoots the main screens at two sizes. The
 * delivery note to open is picked by query before the main window exists, and the window is closed
 * at the end without its prompt.
 */
#include "DemoShots.h"

#include "Shoot.h"
#include "admin/Login.h"
#include "app/AllWindows.h"
#include "app/UnitMain.h"
#include "app/Unit_Process.h"
#include "bills/ui/BillEntry.h"
#include "common/AppPaths.h"
#include "common/Messages.h"
#include "common/Settings.h"
#include "common/Text.h"
#include "data/AccountSets.h"
#include "data/ListFilter.h"
#include "data/UnitDm.h"
#include "demo/DemoData.h"
#include "reports/ReportQueries.h"
#include "ui/AppContext.h"
#include "ui/WindowRegistry.h"

#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

namespace vx {

void RenderDemoShots(shots::Shooter& s) {
    // Declared first so it is destroyed last: every object below that uses the directory goes
    // before the directory is removed.
    QTemporaryDir dir;
    const QString appPath = WithTrailingSlash(dir.path());
    const QString name = QStringLiteral("演示账套");
    std::fprintf(stderr, "making the demo account set...\n");
    demo::CreateDemoAccountSet(appPath, name, DefaultPassword(SysSetIniPath(appPath)), demo::DemoOptions{});

    SilentMessages silent;
    TfrmProcess progress;
    Tdm dm(appPath, silent);
    dm.CurDBName = name;
    // CurDBName is set before DataModuleCreate, so the module is created with the demo set's name
    // already in place.
    dm.DataModuleCreate();
    WindowRegistry windows;
    RegisterAllWindows(windows);
    AppContext ctx{dm, silent, &progress, nullptr, &windows};
    admin::CheckLogin(dm, QStringLiteral("admin"), QString());

    // A confirmed delivery of the last days with several lines.
    const db::ResultTable last = FetchBound(
        dm, BoundSql{QStringLiteral(
                         "SELECT FIRST 1 b.BILLCODE FROM BUSBILL b WHERE b.BILLTYPE='XS' AND "
                         "b.ISSH=TRUE AND (SELECT COUNT(*) FROM BUSBILL_2 l WHERE l.BILLCODE=b.BILLCODE) "
                         ">= 5 ORDER BY b.DDATE DESC, b.BILLCODE DESC"),
                     {}});
    const QString delivery = last.rows.isEmpty() ? QString() : db::toText(last.rows[0][0]).trimmed();
    // A report that is not found leaves sales null, and the statistics shot is skipped.
    const reports::ReportDef* sales = reports::FindReport(QStringLiteral("XSCount"));

    TfrmMain main(ctx);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        const QString suffix = QStringLiteral("_%1").arg(size.width());
        main.resize(size);
        main.openHomePage();
        s.shoot(&main, QStringLiteral("Demo_Main") + suffix);
        main.runMenuItem(QStringLiteral("mmSpInfo"));
        s.shoot(&main, QStringLiteral("Demo_Goods") + suffix);
        main.runMenuItem(QStringLiteral("mmSXCH"));
        s.shoot(&main, QStringLiteral("Demo_SXCH") + suffix);
        if (!delivery.isEmpty())
            s.shootModal(
                QStringLiteral("Demo_SXCHBill") + suffix,
                [&] {
                    bills::OpenBillEntry(ctx, &main, QStringLiteral("XS"), bills::EntryMode::View, delivery);
                },
                [&](QWidget* w) { w->resize(size.width() - 80, size.height() - 100); });
        main.runMenuItem(QStringLiteral("mmViewStock"));
        s.shoot(&main, QStringLiteral("Demo_ViewStock") + suffix);
        if (sales) {
            main.runMenuItem(sales->action);
            s.shoot(&main, QStringLiteral("Demo_XSCount") + suffix);
        }
    }
    // askClose is replaced by a fixed answer of 1 before close() is called, so no prompt is waited
    // on.
    main.askClose = [] { return 1; };
    main.close();
}

} // namespace vx
