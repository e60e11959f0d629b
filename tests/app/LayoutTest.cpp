#include "admin/Login.h"
#include "app/AllWindows.h"
#include "app/UnitMain.h"
#include "testutil/TestDb.h"
#include "ui/AppContext.h"
#include "ui/WindowRegistry.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include <gtest/gtest.h>

using namespace vx;

namespace {

const QSize kScreen(1366, 768);

struct MainAtSmallScreen {
    test::DmFixture f;
    WindowRegistry windows;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<TfrmMain> main;
    MainAtSmallScreen() {
        RegisterAllWindows(windows);
        EXPECT_TRUE(admin::CheckLogin(f.dm(), QStringLiteral("admin"), QString()));
        ctx = std::make_unique<AppContext>(AppContext{f.dm(), f.messages(), nullptr, nullptr, &windows});
        main = std::make_unique<TfrmMain>(*ctx);
        main->askClose = [] { return 1; };
        main->show();
        main->resize(kScreen);
        QApplication::processEvents();
    }
    QWidget* open(const QString& action) {
        const WindowRegistry::Entry* e = windows.find(action);
        QWidget* page = main->ShowMPIForm(e->windowClass, [this, e] { return e->page(*ctx); });
        main->resize(kScreen);
        QApplication::processEvents();
        return page;
    }
};

// The grid column titled `title`: whether its right edge is inside the grid's viewport.
bool columnOnFirstScreen(const QTableView* grid, const QString& title) {
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (grid->model()->headerData(c, Qt::Horizontal).toString() != title || grid->isColumnHidden(c))
            continue;
        return grid->columnViewportPosition(c) >= 0 &&
               grid->columnViewportPosition(c) + grid->columnWidth(c) <= grid->viewport()->width();
    }
    ADD_FAILURE() << "no column " << title.toStdString();
    return false;
}

} // namespace

// Every page the menu opens fits a 1366×768 screen: the main window keeps that size with the
// page in it, and the page needs no more than it gets.
TEST(Layout, EveryPageFitsA1366By768Screen) {
    MainAtSmallScreen x;
    int pages = 0;
    for (const QString& action : x.windows.actions()) {
        if (!x.windows.find(action)->page)
            continue;
        QWidget* page = x.open(action);
        ASSERT_NE(page, nullptr) << action.toStdString();
        ++pages;
        EXPECT_EQ(x.main->size(), kScreen) << action.toStdString();
        EXPECT_LE(page->minimumSizeHint().width(), page->width()) << action.toStdString();
        EXPECT_LE(page->minimumSizeHint().height(), page->height()) << action.toStdString();
        x.main->closeAllPages();
    }
    EXPECT_GT(pages, 20);
}

// The stock view's figures are on its first screen, although the goods columns come first.
TEST(Layout, StockFiguresOnTheFirstScreen) {
    MainAtSmallScreen x;
    QWidget* page = x.open(QStringLiteral("mmViewStock"));
    ASSERT_NE(page, nullptr);
    auto* grid = page->findChild<QTableView*>(QStringLiteral("DBGridView"));
    ASSERT_NE(grid, nullptr);
    for (const char16_t* title : {u"商品名称", u"库存数量", u"平均成本", u"库存金额"})
        EXPECT_TRUE(columnOnFirstScreen(grid, QString::fromUtf16(title)))
            << QString::fromUtf16(title).toStdString();
}
