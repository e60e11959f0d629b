/*
 * Tests operator administration on a fixture database: adding and editing operators through
 * OperatorAdmin and the order of its input refusals. It also covers the deletion and rights rules,
 * which depend on the current user code held by dm, building the rights tree, and salted password
 * hashing. newOperator builds a complete valid input that each test then alters. The OperatorsTest
 * fixture owns a DmFixture and an OperatorAdmin bound to its dm and message log; add saves through
 * it and clears the log, so later checks see only their own messages. Results are read back with
 * scalar queries on ZLUSERINFO and ZLUSERMODULE, and through CheckLogin, which on success sets the
 * current user on dm.
 */
#include "admin/Operators.h"
#include "admin/Login.h"
#include "common/PasswordHash.h"
#include "common/Text.h"
#include "common/UserError.h"
#include "testutil/TestDb.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vx;
using namespace vx::admin;

namespace {

// Every field needed for a save is filled and password2 repeats password, so the save passes every
// check until a test changes a field. abc1 is the password the later logins use, and the state is
// the one other tests replace with 停用 to switch an operator off.
OperatorInput newOperator(const QString& code, const QString& name,
                          const QString& pwd = QStringLiteral("abc1")) {
    OperatorInput in;
    in.code = code;
    in.name = name;
    in.password = pwd;
    in.password2 = pwd;
    in.question = QStringLiteral("我的家乡在那里");
    in.answer = QStringLiteral("杭州");
    in.state = QStringLiteral("使用");
    in.note = QStringLiteral("仓管");
    return in;
}

// Builds the selection passed to remove and to the rights methods; between tests only the code and
// the name vary.
OperatorRow row(const QString& code, const QString& name) {
    return {code, name, 1, {}};
}

class OperatorsTest : public ::testing::Test {
protected:
    test::DmFixture f;
    // Declared after f because members are initialized in declaration order and admin uses f's dm
    // and message log.
    OperatorAdmin admin{f.dm(), f.messages()};

    // Inside this void helper a failed ASSERT only returns from the helper, so the calling test
    // goes on. The failure output shows the text of the last message.
    void add(const OperatorInput& in) {
        ASSERT_TRUE(admin.save(OperatorEditMode::Add, in).saved) << f.messages().last()->text.toStdString();
        f.messages().log.clear();
    }
    // The const_cast is needed because messages() cannot be called on a const DmFixture; the text
    // is only read.
    QString lastText() const { return const_cast<test::DmFixture&>(f).messages().last()->text; }
};

} // namespace

// Hashing is salted: two hashes of the same password differ, neither contains the plain text, and
// verification is case-sensitive.
TEST(PasswordHashes, SaltedAndVerified) {
    const QString a = HashPassword(QStringLiteral("Secret~1"));
    const QString b = HashPassword(QStringLiteral("Secret~1"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(IsPasswordHash(a));
    EXPECT_FALSE(a.contains(QStringLiteral("Secret")));
    EXPECT_TRUE(VerifyPassword(a, QStringLiteral("Secret~1")));
    EXPECT_FALSE(VerifyPassword(a, QStringLiteral("secret~1")));
    // An empty stored value is the empty password, and only that.
    EXPECT_TRUE(VerifyPassword(QString(), QString()));
    EXPECT_FALSE(VerifyPassword(QString(), QStringLiteral("x")));
    EXPECT_TRUE(VerifyPassword(HashPassword(QString()), QString()));
    // A plain value from before hashing still matches exactly.
    EXPECT_TRUE(VerifyPassword(QStringLiteral("123"), QStringLiteral("123")));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("123"), QStringLiteral("1234")));
}

// Adding stores the password and the hint answer as hashes and the question as plain text. It
// creates one ZLUSERMODULE row for each ZLFUNMODULE row, all with CANPOP 0.
TEST_F(OperatorsTest, AddStoresHashesAndDeniedRights) {
    add(newOperator(QStringLiteral("E0001"), QStringLiteral("张三")));
    const QString pwd =
        f.scalar(QStringLiteral("SELECT USERPASSWORD FROM ZLUSERINFO WHERE USERCODE='E0001'"));
    const QString answer = f.scalar(QStringLiteral("SELECT USERDAAN FROM ZLUSERINFO WHERE USERCODE='E0001'"));
    EXPECT_TRUE(IsPasswordHash(pwd));
    EXPECT_TRUE(IsPasswordHash(answer));
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT USERWENTI FROM ZLUSERINFO WHERE USERCODE='E0001'")),
              QStringLiteral("我的家乡在那里"));
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLUSERMODULE WHERE USERCODE='E0001'")),
              f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLFUNMODULE")));
    EXPECT_EQ(
        f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLUSERMODULE WHERE USERCODE='E0001' AND CANPOP<>0")),
        QStringLiteral("0"));
    // Name and password are both trimmed at login. Afterwards CurUserPassWord holds the trimmed
    // plain password, not the hash.
    EXPECT_TRUE(CheckLogin(f.dm(), QStringLiteral(" 张三 "), QStringLiteral(" abc1 ")));
    EXPECT_EQ(f.dm().CurUserCode, QStringLiteral("E0001"));
    EXPECT_EQ(f.dm().CurUserPassWord, QStringLiteral("abc1"));
}

TEST_F(OperatorsTest, InputRefusalsInOrder) {
    add(newOperator(QStringLiteral("E0001"), QStringLiteral("张三")));
    struct Case {
        OperatorEditMode mode;
        std::function<void(OperatorInput&)> change;
        const char16_t* text;
    };
    const QList<Case> cases = {
        {OperatorEditMode::Add,
         [](OperatorInput& i) {
             // Code and name are both cleared, but only the empty-code warning appears, so the
             // code is checked before the name.
             i.code.clear();
             i.name.clear();
         },
         u"操作员编码不能为空。"},
        {OperatorEditMode::Add, [](OperatorInput& i) { i.name = QStringLiteral("  "); }, u"请选择操作员。"},
        {OperatorEditMode::Add, [](OperatorInput& i) { i.question.clear(); },
         u"请输入密码提示问题，用于找回密码。"},
        {OperatorEditMode::Add, [](OperatorInput& i) { i.answer.clear(); },
         u"请输入密码提示问题的回答，用于找回密码。"},
        {OperatorEditMode::Add, [](OperatorInput& i) { i.password2 = QStringLiteral("abc2"); },
         u"两次输入的用户密码不一致，请重新输入。"},
        {OperatorEditMode::Add, [](OperatorInput& i) { i.state.clear(); }, u"请选择该用户的状态。"},
        {OperatorEditMode::Edit,
         [](OperatorInput& i) {
             // The built-in account, written here in lower case, cannot be switched off in Edit
             // mode.
             i.code = QStringLiteral("admin");
             i.state = QStringLiteral("停用");
         },
         u"系统内置帐号，不能停用。"},
        {OperatorEditMode::Add, [](OperatorInput& i) { i.code = QStringLiteral("E0001"); },
         u"该操作员的编号已经存在，请选择其它职员作为操作员。"},
        {OperatorEditMode::Add, [](OperatorInput& i) { i.code = QStringLiteral("ADMIN"); },
         u"该名称为内置管理员账号，不能添加，请重新选择。"},
        {OperatorEditMode::Add, [](OperatorInput& i) { i.name = QStringLiteral("管理员"); },
         u"该名称为内置管理员账号，不能添加，请重新选择。"},
        {OperatorEditMode::None, [](OperatorInput&) {}, u"不处于新增或修改状态。"},
    };
    // Each case starts from a fresh valid input for the new code E0002 and clears the log, so
    // exactly one warning with the system-warning caption must result. For example, the password2
    // case fails only on the mismatch, because every earlier check passes.
    for (const Case& c : cases) {
        OperatorInput in = newOperator(QStringLiteral("E0002"), QStringLiteral("李四"));
        c.change(in);
        f.messages().log.clear();
        EXPECT_FALSE(admin.save(c.mode, in).saved);
        ASSERT_EQ(f.messages().log.size(), 1);
        EXPECT_EQ(f.messages().last()->kind, MessageKind::Warning);
        EXPECT_EQ(f.messages().last()->caption, QStringLiteral("系统警告"));
        EXPECT_EQ(lastText(), S(c.text));
    }
    // Two rows remain, the built-in admin and E0001, so none of the refused saves wrote anything.
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLUSERINFO")), QStringLiteral("2"));
}

// An edit with empty password, question and answer keeps the stored values; only the name and the
// state change.
TEST_F(OperatorsTest, EditKeepsSecretsWhenEditsAreEmpty) {
    add(newOperator(QStringLiteral("E0001"), QStringLiteral("张三")));
    OperatorInput in = newOperator(QStringLiteral("E0001"), QStringLiteral("张三丰"), QString());
    in.question.clear();
    in.answer.clear();
    // 停用 is stored as USESTATE 0. The operator is then refused at login, while hint lookups under
    // the new name still succeed.
    in.state = QStringLiteral("停用");
    ASSERT_TRUE(admin.save(OperatorEditMode::Edit, in).saved);
    EXPECT_EQ(f.messages().last()->text, QStringLiteral("修改用户成功，请您记住该用户的新信息。"));
    EXPECT_EQ(f.messages().last()->kind, MessageKind::Notice);
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT USESTATE FROM ZLUSERINFO WHERE USERCODE='E0001'")),
              QStringLiteral("0"));
    // Switched off: refused at login, but recovery still works with the old answer.
    EXPECT_FALSE(CheckLogin(f.dm(), QStringLiteral("张三丰"), QStringLiteral("abc1")));
    EXPECT_EQ(HintQuestionOf(f.dm(), QStringLiteral("张三丰")), QStringLiteral("我的家乡在那里"));
    EXPECT_TRUE(HintAnswerMatches(f.dm(), QStringLiteral("张三丰"), QStringLiteral("我的家乡在那里"),
                                  QStringLiteral(" 杭州 ")));
    EXPECT_FALSE(HintAnswerMatches(f.dm(), QStringLiteral("张三丰"), QStringLiteral("我的家乡在那里"),
                                   QStringLiteral("北京")));

    // Re-enables the operator and sets a new password, after which only the new one logs in.
    in.state = QStringLiteral("使用");
    in.password = in.password2 = QStringLiteral("New.pw");
    ASSERT_TRUE(admin.save(OperatorEditMode::Edit, in).saved);
    EXPECT_FALSE(CheckLogin(f.dm(), QStringLiteral("张三丰"), QStringLiteral("abc1")));
    EXPECT_TRUE(CheckLogin(f.dm(), QStringLiteral("张三丰"), QStringLiteral("New.pw")));
}

// A wrong hint answer throws UserError and leaves the old password working.
TEST_F(OperatorsTest, RecoverySetsANewPassword) {
    add(newOperator(QStringLiteral("E0001"), QStringLiteral("张三")));
    EXPECT_THROW(ResetPasswordByHint(f.dm(), QStringLiteral("张三"), QStringLiteral("我的家乡在那里"),
                                     QStringLiteral("北京"), QStringLiteral("x")),
                 UserError);
    EXPECT_TRUE(CheckLogin(f.dm(), QStringLiteral("张三"), QStringLiteral("abc1")));
    // The new password is trimmed, so " fresh " is stored as fresh.
    ResetPasswordByHint(f.dm(), QStringLiteral("张三"), QStringLiteral("我的家乡在那里"),
                        QStringLiteral("杭州"), QStringLiteral(" fresh "));
    EXPECT_FALSE(CheckLogin(f.dm(), QStringLiteral("张三"), QStringLiteral("abc1")));
    EXPECT_TRUE(CheckLogin(f.dm(), QStringLiteral("张三"), QStringLiteral("fresh")));
}

// remove is refused in this order: no selection, then the built-in account (code Admin in mixed
// case), then a declined confirmation, then a current user who is not the administrator.
TEST_F(OperatorsTest, DeleteRefusalsAndDeletion) {
    add(newOperator(QStringLiteral("E0001"), QStringLiteral("张三")));
    add(newOperator(QStringLiteral("E0002"), QStringLiteral("李四")));
    const OperatorRow zhang = row(QStringLiteral("E0001"), QStringLiteral("张三"));

    EXPECT_FALSE(admin.remove(nullptr));
    EXPECT_EQ(lastText(), QStringLiteral("请选择一个操作员。"));
    const OperatorRow adminRow = row(QStringLiteral("Admin"), QStringLiteral("admin"));
    EXPECT_FALSE(admin.remove(&adminRow));
    EXPECT_EQ(lastText(), QStringLiteral("系统内置的管理员帐号不能删除。"));
    // The queued answer replies to the next confirmation. false declines it, and the last message
    // is the question itself.
    f.messages().answers = {false};
    EXPECT_FALSE(admin.remove(&zhang));
    EXPECT_EQ(lastText(), QStringLiteral("确定要从系统中删除操作员：张三 吗？"));

    // A non-administrator deletes nobody, not even himself.
    f.dm().CurUserCode = QStringLiteral("E0001");
    EXPECT_FALSE(admin.remove(&zhang));
    EXPECT_EQ(lastText(), QStringLiteral("不是系统管理员，不能删除操作员，请用系统管理员登陆再操作。"));

    // The upper-case code ADMIN is accepted as the administrator.
    f.dm().CurUserCode = QStringLiteral("ADMIN");
    EXPECT_TRUE(admin.remove(&zhang));
    EXPECT_EQ(f.messages().last()->kind, MessageKind::Notice);
    EXPECT_EQ(lastText(), QStringLiteral("已成功删除该操作员。"));
    // Deletion removes the operator's user row and rights rows, and leaves the other operator's
    // rights in place.
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLUSERINFO WHERE USERCODE='E0001'")),
              QStringLiteral("0"));
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLUSERMODULE WHERE USERCODE='E0001'")),
              QStringLiteral("0"));
    EXPECT_NE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLUSERMODULE WHERE USERCODE='E0002'")),
              QStringLiteral("0"));
}

TEST_F(OperatorsTest, RightsRulesForAdministratorAndOthers) {
    add(newOperator(QStringLiteral("E0001"), QStringLiteral("张三")));
    add(newOperator(QStringLiteral("E0002"), QStringLiteral("李四")));
    const OperatorRow zhang = row(QStringLiteral("E0001"), QStringLiteral("张三"));
    const OperatorRow li = row(QStringLiteral("E0002"), QStringLiteral("李四"));
    const OperatorRow adminRow = row(QStringLiteral("admin"), QStringLiteral("admin"));

    // Each rights method refuses the built-in account with its own message.
    EXPECT_FALSE(admin.saveRights(&adminRow, {}));
    EXPECT_EQ(lastText(), QStringLiteral("当前选中的为系统管理员，不能更改权限。"));
    EXPECT_FALSE(admin.canSelectAll(&adminRow));
    EXPECT_EQ(lastText(), QStringLiteral("当前选中的为系统管理员，具有最高权限，不需再执行此操作。"));
    EXPECT_FALSE(admin.canClearAll(&adminRow));
    EXPECT_EQ(lastText(), QStringLiteral("系统管理员为内置账号，不能修改权限。"));

    // A non-administrator may change only himself.
    f.dm().CurUserCode = QStringLiteral("E0001");
    EXPECT_FALSE(admin.canModify(&li));
    EXPECT_EQ(lastText(), QStringLiteral("您不是系统管理员，不能修改其它操作员信息。"));
    EXPECT_FALSE(admin.saveRights(&li, {}));
    EXPECT_EQ(lastText(), QStringLiteral("您不是系统管理员，不能修改其它操作员信息，请联系管理员来操作。"));
    EXPECT_FALSE(admin.canSelectAll(&li));
    EXPECT_EQ(lastText(), QStringLiteral("您不是系统管理员，不能更改其它操作员信息，请联系管理员来操作。"));
    EXPECT_FALSE(admin.canClearAll(&li));
    EXPECT_EQ(lastText(), QStringLiteral("您不是管理员，不能更改其它操作员信息，请联系管理员来操作。"));
    // A non-administrator is allowed to modify and select all on his own row.
    EXPECT_TRUE(admin.canModify(&zhang));
    EXPECT_TRUE(admin.canSelectAll(&zhang));

    // Clearing the log makes entry 0 the confirmation that saveRights asks before saving.
    f.messages().log.clear();
    // Three keys are checked and one is not, so E0001 gets three rows with CANPOP 1 and E0002
    // keeps none.
    ASSERT_TRUE(admin.saveRights(&zhang, {{200, true}, {2200, true}, {2201, false}, {2202, true}}));
    EXPECT_EQ(f.messages().log.at(0).text, QStringLiteral("确定要更改操作员：张三 的权限吗？"));
    EXPECT_EQ(lastText(), QStringLiteral("操作员权限已分配成功，该操作员在下次登陆系统后设置方可生效。"));
    EXPECT_EQ(
        f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLUSERMODULE WHERE USERCODE='E0001' AND CANPOP=1")),
        QStringLiteral("3"));
    EXPECT_EQ(
        f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLUSERMODULE WHERE USERCODE='E0002' AND CANPOP=1")),
        QStringLiteral("0"));

    // Effective at the next login.
    ASSERT_TRUE(CheckLogin(f.dm(), QStringLiteral("张三"), QStringLiteral("abc1")));
    // mmCKJH is in the map with false, since value() returns false even with true as the fallback;
    // mmModPas is not in the map at all.
    const auto menu = f.dm().MenuPop({QStringLiteral("mmOperMan"), QStringLiteral("mmSXCH"),
                                      QStringLiteral("mmCKJH"), QStringLiteral("mmModPas")});
    EXPECT_TRUE(menu.value(QStringLiteral("mmOperMan")));
    EXPECT_TRUE(menu.value(QStringLiteral("mmSXCH")));
    EXPECT_FALSE(menu.value(QStringLiteral("mmCKJH"), true));
    EXPECT_FALSE(menu.contains(QStringLiteral("mmModPas")));
    // Of the listed buttons under mmSXCH, only the allowed one comes back.
    EXPECT_EQ(
        f.dm().ModuleIfTrue(QStringLiteral("mmSXCH"), {QStringLiteral("btnAdd"), QStringLiteral("BTNMOD")}),
        QStringList{QStringLiteral("btnAdd")});
}

TEST(RightsTree, OrphansAreLeftOut) {
    const auto node = [](int key, int up) {
        RightsNode n;
        n.mainKey = key;
        n.upKey = up;
        return n;
    };
    // 301 names a parent that only comes later in UpKey order; 302 a parent that never comes.
    const QList<RightsNode> rows = {node(100, 0),   node(300, 0),   node(101, 100),
                                    node(301, 300), node(305, 302), node(102, 101)};
    // 305 is left out because key 302 never appears among the rows.
    const QList<RightsNode> tree = BuildRightsTree(rows);
    QList<int> keys;
    for (const RightsNode& n : tree)
        keys.append(n.mainKey);
    EXPECT_EQ(keys, (QList<int>{100, 300, 101, 301, 102}));
    // parent is an index into the returned list: 101 points to 0 (100), 301 to 1 (300) and 102 to
    // 2 (101).
    EXPECT_EQ(tree[2].parent, 0);
    EXPECT_EQ(tree[3].parent, 1);
    EXPECT_EQ(tree[4].parent, 2);
    // With the child listed before its parent in the input, only the parent is kept.
    EXPECT_EQ(BuildRightsTree({node(500, 400), node(400, 0)}).size(), 1);
}

// A new operator's tree has one node for each ZLFUNMODULE row and none is checked, which matches
// the denied rights that add stores.
TEST_F(OperatorsTest, TemplateTreeLoadsForANewOperator) {
    add(newOperator(QStringLiteral("E0001"), QStringLiteral("张三")));
    const QList<RightsNode> tree = LoadRightsTree(f.dm(), QStringLiteral("E0001"));
    EXPECT_EQ(QString::number(tree.size()), f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLFUNMODULE")));
    for (const RightsNode& n : tree)
        EXPECT_FALSE(n.checked);
}
