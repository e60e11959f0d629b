/*
 * Checks the suggested Excel export path: the base folder plus Excel/, the caption trimmed with
 * "/", ":" and inner spaces turned into "_", a blank caption replaced by a default name, then "_"
 * and the day as yyyyMMdd with ".xlsx".
 */
#include "ui/UnitBaseManager.h"

#include <gtest/gtest.h>

using namespace vx;

TEST(ExportName, ExcelFolderCaptionAndDay) {
    const QDate day(2026, 12, 13);
    struct Case {
        QString caption;
        QString file;
    };
    const Case cases[] = {
        {QStringLiteral("  商品资料管理 "), QStringLiteral("/shop/Excel/商品资料管理_20261213.xlsx")},
        {QStringLiteral("进/出 库:汇总"), QStringLiteral("/shop/Excel/进_出_库_汇总_20261213.xlsx")},
        {QStringLiteral("   "), QStringLiteral("/shop/Excel/导出数据_20261213.xlsx")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SuggestedExportName(QStringLiteral("/shop/"), c.caption, day), c.file)
            << c.caption.toStdString();
}
