/*
 * Tests CategoryMaintenance on the goods category table: loading the tree, subtree order, adding
 * child and sibling categories, renaming and deleting. Prompts are answered through the fixture's
 * ScriptedMessages, with `inputs` for typed names and `answers` for confirmations, and the last
 * recorded message shows why an action was refused. Rows can be inserted directly with addClass.
 * `ref` reloads the tree on every call, so each node it returns reflects the rows as they are at
 * that moment. The last tests cover which data table guards each category table, and the "id)name"
 * pick text.
 */
#include "data/Categories.h"
#include "common/Text.h"

#include "data/ListFilter.h"
#include "testutil/TestDb.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

class CategoriesTest : public ::testing::Test {
protected:
    test::DmFixture fx;
    // Declared after `fx`, so the fixture's data module and messages exist before this object is
    // built from them.
    CategoryMaintenance goods{fx.dm(), fx.messages(), ZlSpClassTable()};

    // The ID is left to the database and read back as MAX(ID), so the newest row is taken to be
    // this one. The name is pasted into the SQL as it is, so names passed here must contain no
    // single quote.
    int addClass(int parent, const QString& name) {
        fx.exec(QStringLiteral("INSERT INTO ZLSPCLASS (PARENTID, CLASSNAME) VALUES (%1, '%2')")
                    .arg(parent)
                    .arg(name));
        return fx.scalar(QStringLiteral("SELECT MAX(ID) FROM ZLSPCLASS")).toInt();
    }
    // The tree is reloaded on each call and `find` is dereferenced without a check, so the id must
    // exist in the table.
    ClassNodeRef ref(int id) {
        const CategoryTree t = LoadClassRows(fx.dm(), ZlSpClassTable());
        return ClassNodeRef::Of(*t.find(id));
    }
    // Returns an empty string when no message has been recorded yet.
    QString lastText() { return fx.messages().last() ? fx.messages().last()->text : QString(); }
    test::ScriptedMessages& msgs() { return fx.messages(); }
};

TEST_F(CategoriesTest, ThreeLevelTreeGivesSubtreesDepthFirstAndTheirFilter) {
    const int drinks = addClass(0, QStringLiteral("饮料"));
    const int tools = addClass(0, QStringLiteral("五金"));
    const int juice = addClass(drinks, QStringLiteral("果汁"));
    const int water = addClass(drinks, QStringLiteral("矿泉水"));
    const int apple = addClass(juice, QStringLiteral("苹果汁"));

    const CategoryTree t = LoadClassRows(fx.dm(), ZlSpClassTable());
    // Top-level categories are listed in insertion order. The subtree is depth-first: drinks, then
    // juice and its child apple, then water.
    EXPECT_EQ(t.children(0), (QList<int>{drinks, tools}));
    EXPECT_EQ(t.subtree(drinks), (QList<int>{drinks, juice, apple, water}));
    EXPECT_EQ(t.subtree(tools), (QList<int>{tools}));
    // The filter text starts with " AND " so it can be appended to an existing WHERE clause.
    EXPECT_EQ(ClassIdCondition({juice, apple}),
              QStringLiteral(" AND (CLASSID IN (%1,%2))").arg(juice).arg(apple));
}

TEST_F(CategoriesTest, ChildOfTheRootIsTopLevelAndSiblingOfTheRootIsRefused) {
    // The queued input answers the name prompt that AddChildClass shows.
    msgs().inputs = {QStringLiteral("饮料")};
    ASSERT_TRUE(goods.AddChildClass(ClassNodeRef::Root()));
    const int drinks = *goods.lastAddedId();
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT PARENTID FROM ZLSPCLASS WHERE ID=%1").arg(drinks)),
              QStringLiteral("0"));
    EXPECT_EQ(msgs().log.last().caption, QStringLiteral("增加分类"));
    EXPECT_EQ(msgs().log.last().text, QStringLiteral("请输入该分类下的不同名称分类："));

    // Adding a sibling to the root is refused with a notice, and no row is written.
    EXPECT_FALSE(goods.AddSiblingClass(ClassNodeRef::Root()));
    EXPECT_EQ(lastText(), QStringLiteral("当前选中的是根类别。。。请新增该类别的下级分类"));
    EXPECT_EQ(msgs().last()->kind, MessageKind::Notice);
    EXPECT_EQ(msgs().last()->caption, QStringLiteral("友情提示"));

    // A sibling of a sub-category shares its parent; the name is stored as typed.
    msgs().inputs = {QStringLiteral("果汁")};
    ASSERT_TRUE(goods.AddChildClass(ref(drinks)));
    const int juice = *goods.lastAddedId();
    // Leading and trailing spaces and a single quote must all reach CLASSNAME unchanged.
    msgs().inputs = {QStringLiteral(" O'Neil 水 ")};
    ASSERT_TRUE(goods.AddSiblingClass(ref(juice)));
    const int water = *goods.lastAddedId();
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT PARENTID FROM ZLSPCLASS WHERE ID=%1").arg(water)),
              QString::number(drinks));
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT CLASSNAME FROM ZLSPCLASS WHERE ID=%1").arg(water)),
              QStringLiteral(" O'Neil 水 "));
}

TEST_F(CategoriesTest, RefusalsWithoutOrWithTheRootNodeSelected) {
    struct Case {
        const char* what;
        std::function<bool()> act;
        QString text;
    };
    // Each action runs with nothing selected (`nullopt`) or with the root selected, and each one's
    // refusal text is checked.
    const Case cases[] = {
        {"sibling, nothing", [&] { return goods.AddSiblingClass(std::nullopt); },
         QStringLiteral("请选中一个类别再执行操作。")},
        {"child, nothing", [&] { return goods.AddChildClass(std::nullopt); },
         QStringLiteral("请选中一个分类再执行操作。")},
        {"rename, nothing", [&] { return goods.RenameClass(std::nullopt); },
         QStringLiteral("请选择一个要修改的分类")},
        {"rename, root", [&] { return goods.RenameClass(ClassNodeRef::Root()); },
         QStringLiteral("顶级分类，不能再修改。。。")},
        {"delete, nothing", [&] { return goods.DeleteClass(QStringLiteral("ZlSpInfo"), std::nullopt); },
         QStringLiteral("请选中一个待删除的分类。")},
        {"delete, root", [&] { return goods.DeleteClass(QStringLiteral("ZlSpInfo"), ClassNodeRef::Root()); },
         QStringLiteral("根类别不能再删除。")},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.act()) << c.what;
        EXPECT_EQ(lastText(), c.text) << c.what;
    }
    // None of the refused actions wrote a category row.
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLSPCLASS")), QStringLiteral("0"));
}

TEST_F(CategoriesTest, EmptyAnswersWriteNothing) {
    const int drinks = addClass(0, QStringLiteral("饮料"));
    // A name of only spaces is refused. The second call finds no queued input, which acts as a
    // cancelled prompt.
    msgs().inputs = {QStringLiteral("   ")};
    EXPECT_FALSE(goods.AddChildClass(ref(drinks)));
    EXPECT_FALSE(goods.AddChildClass(ref(drinks))); // cancelled prompt
    msgs().inputs = {QStringLiteral(" 饮料 ")};     // same name after trimming
    // The new name equals the old one after trimming, so nothing is written and no success message
    // is shown.
    EXPECT_FALSE(goods.RenameClass(ref(drinks)));
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLSPCLASS")), QStringLiteral("1"));
    EXPECT_NE(lastText(), QStringLiteral("修改成功"));
}

TEST_F(CategoriesTest, RenameStoresAQuoteAndSaysSo) {
    const int drinks = addClass(0, QStringLiteral("饮料"));
    msgs().inputs = {QStringLiteral("Tom's 饮料")};
    EXPECT_TRUE(goods.RenameClass(ref(drinks)));
    EXPECT_EQ(lastText(), QStringLiteral("修改成功"));
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT CLASSNAME FROM ZLSPCLASS WHERE ID=%1").arg(drinks)),
              QStringLiteral("Tom's 饮料"));
}

TEST_F(CategoriesTest, DeleteIsRefusedWhileSubCategoriesOrRowsUseTheNode) {
    const int drinks = addClass(0, QStringLiteral("饮料"));
    const int juice = addClass(drinks, QStringLiteral("果汁"));
    fx.exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, CLASSID) VALUES ('S00001', 'x', %1)")
                .arg(drinks));

    EXPECT_FALSE(goods.DeleteClass(QStringLiteral("ZlSpInfo"), ref(drinks)));
    EXPECT_EQ(lastText(), QStringLiteral("删除失败：该分类下已含有子类，请删除该分类下的子类后再删除该类。"));
    // The confirmation question comes before the refusal, so it is the second-to-last message in
    // the log.
    EXPECT_EQ(msgs().log.at(msgs().log.size() - 2).text, QStringLiteral("是否删除当前选中的类别？"));

    // Juice has no sub-categories and no goods, so it is deleted; that leaves drinks blocked only
    // by its goods row.
    EXPECT_TRUE(goods.DeleteClass(QStringLiteral("ZlSpInfo"), ref(juice)));
    EXPECT_FALSE(goods.DeleteClass(QStringLiteral("ZlSpInfo"), ref(drinks)));
    EXPECT_EQ(lastText(), QStringLiteral("该分类下已有基础资料不能删除。"));

    fx.exec(QStringLiteral("DELETE FROM ZLSPINFO"));
    msgs().answers = {false};
    // The declined confirmation stops the delete. The next call, with the scripted answers used
    // up, goes through.
    EXPECT_FALSE(goods.DeleteClass(QStringLiteral("ZlSpInfo"), ref(drinks)));
    EXPECT_TRUE(goods.DeleteClass(QStringLiteral("ZlSpInfo"), ref(drinks)));
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLSPCLASS")), QStringLiteral("0"));
}

TEST_F(CategoriesTest, EachClassTableIsGuardedByItsOwnDataTable) {
    // The class-table name is matched regardless of case, and a table that is not a class table
    // maps to an empty string.
    EXPECT_EQ(DataTableOfClassTable(QStringLiteral("zlspclass")), QStringLiteral("ZlSpInfo"));
    EXPECT_EQ(DataTableOfClassTable(QStringLiteral("ZLCUSTOMCLASS")), QStringLiteral("ZlCustom"));
    EXPECT_EQ(DataTableOfClassTable(QStringLiteral("ZlEmployeeClass")), QStringLiteral("ZlEmployee"));
    EXPECT_EQ(DataTableOfClassTable(QStringLiteral("ZLTYPE")), QString());

    CategoryMaintenance depts(fx.dm(), fx.messages(), ZlEmployeeClassTable());
    msgs().inputs = {QStringLiteral("销售部")};
    ASSERT_TRUE(depts.AddChildClass(ClassNodeRef::Root()));
    const int id = *depts.lastAddedId();
    fx.exec(QStringLiteral("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, CLASSID) VALUES ('E00001', 'x', %1)")
                .arg(id));
    // The tree is loaded once before both deletes. The first delete is refused, so the node is
    // still valid for the second one.
    const CategoryTree t = LoadClassRows(fx.dm(), ZlEmployeeClassTable());
    EXPECT_FALSE(
        depts.DeleteClass(DataTableOfClassTable(ZlEmployeeClassTable()), ClassNodeRef::Of(*t.find(id))));
    EXPECT_EQ(lastText(), QStringLiteral("该分类下已有基础资料不能删除。"));
    // Goods in a goods category with the same number do not protect the department.
    fx.exec(QStringLiteral("DELETE FROM ZLEMPLOYEE"));
    fx.exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, CLASSID) VALUES ('S1', %1)").arg(id));
    EXPECT_TRUE(
        depts.DeleteClass(DataTableOfClassTable(ZlEmployeeClassTable()), ClassNodeRef::Of(*t.find(id))));
}

TEST(ClassPickText, IdBeforeTheFirstParenthesis) {
    // The id goes in front with a ')'. Parsing reads only the number before the first ')', so a
    // ')' inside the name does no harm, and empty text gives 0.
    EXPECT_EQ(ClassPickText(12, QStringLiteral("A)B")), QStringLiteral("12)A)B"));
    EXPECT_EQ(ClassIdOfPickText(QStringLiteral("12)A)B")), 12);
    EXPECT_EQ(ClassIdOfPickText(QString()), 0);
}

} // namespace
