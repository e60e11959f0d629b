/*
 * Checks LookupList, the numbered lists of short texts that other records pick from. Adding trims
 * names and allows repeats, while blank names throw a warning. Renames and deletes leave copies
 * already stored on goods alone, and they are logged. Each list number has a caption and a place
 * in the menu.
 */
#include "masterdata/LookupLists.h"
#include "common/Text.h"

#include "common/UserError.h"
#include "testutil/TestDb.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::masterdata;

namespace {

class LookupListsTest : public ::testing::Test {
protected:
    test::DmFixture fx;
    // Built from fx, which is declared before it; entries of this list carry type 6.
    LookupList units{fx.dm(), LookupDW};

    // Returns the names in the order load gives them.
    QStringList names(const LookupList& l) {
        QStringList out;
        for (const LookupEntry& e : l.load())
            out.append(e.typeName);
        return out;
    }
};

// Spaces are trimmed, the same name can be added twice as two entries, and entries stay in the
// list they were added to.
TEST_F(LookupListsTest, EntriesAreTrimmedKeptPerListAndMayRepeat) {
    units.add(QStringLiteral(" 箱 "));
    units.add(QStringLiteral("箱"));
    LookupList colours(fx.dm(), LookupColor);
    colours.add(QStringLiteral("红"));
    EXPECT_EQ(names(units), (QStringList{QStringLiteral("箱"), QStringLiteral("箱")}));
    EXPECT_EQ(names(colours), QStringList{QStringLiteral("红")});
    for (const LookupEntry& e : units.load())
        EXPECT_EQ(e.type, 6);
}

TEST_F(LookupListsTest, EmptyNameIsRefusedWithAWarning) {
    for (const QString& bad : {QString(), QStringLiteral("  ")}) {
        try {
            units.add(bad);
            ADD_FAILURE() << "accepted an empty name";
        } catch (const UserError& e) {
            EXPECT_EQ(e.kind(), MessageKind::Warning);
            EXPECT_EQ(e.text(), QStringLiteral("名称不能为空。"));
        }
    }
    const int id = units.add(QStringLiteral("个"));
    // A rename to blank throws, and the entry keeps its old name.
    EXPECT_THROW(units.rename(id, QStringLiteral(" ")), UserError);
    EXPECT_EQ(units.entry(id)->typeName, QStringLiteral("个"));
}

TEST_F(LookupListsTest, RenameAndDeleteLeaveGoodsThatHoldTheText) {
    const int id = units.add(QStringLiteral("箱"));
    // The goods record holds a copy of the unit text, not the entry's id, so it is unaffected by
    // what follows.
    fx.exec(
        QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPDW) VALUES ('S1', '%1')").arg(QStringLiteral("箱")));
    units.rename(id, QStringLiteral(" O'Brien 箱 "));
    EXPECT_EQ(units.entry(id)->typeName, QStringLiteral("O'Brien 箱"));

    // The first question gets the queued No, so nothing is deleted. The second call, with no
    // answer left in the queue, goes ahead.
    fx.messages().answers = {false};
    EXPECT_FALSE(units.remove(id, fx.messages()));
    EXPECT_EQ(fx.messages().last()->text, QStringLiteral("确定要删除选中的项目吗？"));
    EXPECT_TRUE(units.remove(id, fx.messages()));
    EXPECT_FALSE(units.entry(id).has_value());
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT SPDW FROM ZLSPINFO")), QStringLiteral("箱"));
    // Nothing current: the question comes, nothing happens.
    EXPECT_FALSE(units.remove(std::nullopt, fx.messages()));
    // Added, renamed and deleted are logged, the declined delete is not.
    EXPECT_EQ(
        fx.scalar(QStringLiteral("SELECT LIST(OPERATION, ' ') FROM (SELECT OPERATION FROM OPLOG ORDER BY "
                                 "LOGID)")),
        QStringLiteral("新增资料 修改资料 删除资料"));
}

TEST(LookupListCaptions, EveryListNumberHasItsCaptionAndMenuEntry) {
    EXPECT_EQ(LookupListCaption(1), QStringLiteral("商品颜色管理"));
    EXPECT_EQ(LookupListCaption(10), QStringLiteral("入库类型管理"));
    EXPECT_EQ(LookupListCaption(11), QStringLiteral("出库类型管理"));
    // A number with no list gets an empty caption.
    EXPECT_EQ(LookupListCaption(12), QString());
    QList<int> types;
    for (const LookupMenuEntry& e : LookupMenuEntries())
        types.append(e.type);
    // The menu puts 11 before 10, and list numbers 4 and 5 have no entry.
    EXPECT_EQ(types, (QList<int>{1, 2, 3, 6, 7, 8, 9, 11, 10}));
}

} // namespace
