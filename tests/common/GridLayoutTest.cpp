/*
 * Checks that column layouts are saved per window to `GridDB/<window>.db` under the application
 * path and restored onto the columns a grid has now. On restore, saved fields come first in their
 * saved order, with saved width and visibility. Fields that no longer exist are dropped, and new
 * columns follow in their current order. Very wide widths are reset to 100, and with no file every
 * column is 100 wide.
 */
#include "common/GridLayout.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vx {
// gtest looks this overload up in namespace `vx` to print columns in failure messages.
void PrintTo(const GridColumnLayout& c, std::ostream* os) {
    *os << c.fieldName.toStdString() << '/' << c.width << '/' << (c.visible ? "shown" : "hidden");
}
} // namespace vx

namespace {

using vx::GridColumnLayout;

GridColumnLayout col(const char* field, int width, bool visible = true) {
    return {QString::fromUtf8(field), width, visible};
}

// Members are initialised in declaration order, so `dir` exists before `appPath` and `file` are
// built from its path.
class GridLayoutTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString appPath = dir.path() + u'/';
    QString file = vx::GridLayoutPath(appPath, QStringLiteral("frmSXCH"));
};

TEST_F(GridLayoutTest, PathIsPerWindowBesideTheProgram) {
    EXPECT_EQ(vx::GridLayoutPath(QStringLiteral("/opt/vx/"), QStringLiteral("frmSXCH")),
              QStringLiteral("/opt/vx/GridDB/frmSXCH.db"));
}

TEST_F(GridLayoutTest, RestoresOrderWidthAndVisibilityThenCapsWideColumns) {
    vx::SaveGridLayout(file,
                       {col("SPNAME", 200), col("SPCODE", 1000, false), col("KG", 50), col("GONE", 70)});
    ASSERT_TRUE(QFile::exists(file)); // GridDB/ made on the way

    // From the saved widths, 200 is kept but 1000 becomes 100. The new column's 900 also becomes
    // 100, and it is placed after the saved fields. `UNIT` keeps its current width and hidden
    // state.
    const QList<GridColumnLayout> current = {col("SPCODE", 120), col("SPNAME", 120), col("NEWCOL", 900),
                                             col("KG", 120), col("UNIT", 60, false)};
    const QList<GridColumnLayout> expected = {col("SPNAME", 200), col("SPCODE", 100, false), col("KG", 50),
                                              col("NEWCOL", 100), col("UNIT", 60, false)};
    EXPECT_EQ(vx::RestoreGridLayout(file, current), expected);
}

TEST_F(GridLayoutTest, SavingReplacesThePreviousLayout) {
    vx::SaveGridLayout(file, {col("A", 10), col("B", 20), col("C", 30)});
    // The second save replaces the file, so `A` and `B` are no longer saved and keep their current
    // 120 after `C`.
    vx::SaveGridLayout(file, {col("C", 33, false)});
    const QList<GridColumnLayout> current = {col("A", 120), col("B", 120), col("C", 120)};
    const QList<GridColumnLayout> expected = {col("C", 33, false), col("A", 120), col("B", 120)};
    EXPECT_EQ(vx::RestoreGridLayout(file, current), expected);
}

TEST_F(GridLayoutTest, WithoutAFileEveryColumnIs100Wide) {
    const QList<GridColumnLayout> current = {col("A", 120), col("B", 5000, false)};
    const QList<GridColumnLayout> expected = {col("A", 100), col("B", 100, false)};
    EXPECT_EQ(vx::RestoreGridLayout(file, current), expected);
}

TEST_F(GridLayoutTest, UnreadableEntriesAreSkipped) {
    QDir().mkpath(appPath + QStringLiteral("GridDB"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Entries use the form width,visible,field under `Count` entries. Column1 has a non-numeric
    // width and Column3 has no fields, so both are skipped. That leaves `B` first and `A` from
    // Column4, hidden, with 1200 reset to 100.
    f.write("[DBGridParams]\nCount=4\nColumn1=wide,1,A\nColumn2=40,1,B\nColumn3=garbage\nColumn4=1200,0,A\n");
    f.close();
    const QList<GridColumnLayout> current = {col("A", 120), col("B", 120)};
    const QList<GridColumnLayout> expected = {col("B", 40), col("A", 100, false)};
    EXPECT_EQ(vx::RestoreGridLayout(file, current), expected);
}

} // namespace
