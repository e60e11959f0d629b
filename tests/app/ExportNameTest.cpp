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
        {QString::fromUtf16(u"  商品资料管理 "),
         QString::fromUtf16(u"/shop/Excel/商品资料管理_20261213.xlsx")},
        {QString::fromUtf16(u"进/出 库:汇总"),
         QString::fromUtf16(u"/shop/Excel/进_出_库_汇总_20261213.xlsx")},
        {QStringLiteral("   "), QString::fromUtf16(u"/shop/Excel/导出数据_20261213.xlsx")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SuggestedExportName(QStringLiteral("/shop/"), c.caption, day), c.file)
            << c.caption.toStdString();
}
