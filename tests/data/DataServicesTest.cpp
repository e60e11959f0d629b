/*
 * Tests the services Tdm offers on an open account set: automatic codes, default lookups,
 * existence checks, the operation log, rights and field captions. Most tests use DmFixture, which
 * supplies a connected Tdm, exec and scalar helpers to seed and inspect rows, and a
 * ScriptedMessages log that records any message the services show. Rights and captions are also
 * checked through the in-memory functions MenuPopDecisions, MenuItemsToDisable, ControlsToDisable,
 * FieldCaptionTable and FooterSumColumns, which take rows directly and need no database.
 */
#include "common/UserError.h"
#include "data/UnitDm.h"
#include "testutil/TestDb.h"

#include <gtest/gtest.h>

using namespace vx;

TEST(AutoCodes, FollowTheLargestCode) {
    struct Case {
        QStringList existing;
        QString next;
    };
    // The next code follows the largest existing code with the prefix, compared as text. In the
    // third case "S9" sorts above "S00012", so 9 + 1 gives S00010, padded to five digits. K00001
    // has another prefix and is ignored.
    const QList<Case> cases = {
        {{}, QStringLiteral("S00001")},
        {{QStringLiteral("S00009")}, QStringLiteral("S00010")},
        {{QStringLiteral("S00001"), QStringLiteral("S00012"), QStringLiteral("S9")},
         QStringLiteral("S00010")},
        {{QStringLiteral("K00001")}, QStringLiteral("S00001")},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case keeps one case's codes out of the next.
        test::DmFixture f;
        for (const QString& code : c.existing)
            f.exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE) VALUES ('%1')").arg(code));
        EXPECT_EQ(
            f.dm().GetAutoCode(QStringLiteral("ZlSpInfo"), QStringLiteral("SpCode"), QStringLiteral("S")),
            c.next)
            << c.existing.join(u',').toStdString();
        // No case may show a message; messages are reserved for a broken rule.
        EXPECT_TRUE(f.messages().log.isEmpty());
    }
}

TEST(AutoCodes, ANonNumericMaximumIsReported) {
    test::DmFixture f;
    f.exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE) VALUES ('SX1')"));
    // The largest code is SX1, whose tail after the prefix, X1, is no number. GetAutoCode shows
    // one information message and returns empty instead of guessing.
    EXPECT_TRUE(f.dm()
                    .GetAutoCode(QStringLiteral("ZlSpInfo"), QStringLiteral("SpCode"), QStringLiteral("S"))
                    .isEmpty());
    ASSERT_EQ(f.messages().log.size(), 1);
    EXPECT_EQ(f.messages().log[0].kind, MessageKind::Information);
    EXPECT_EQ(f.messages().log[0].caption, QStringLiteral("友情提示"));
    EXPECT_EQ(f.messages().log[0].text,
              QStringLiteral("获取自动编码规则失效，请去掉自动编码选项并手工输入编码即可。"));
    // An empty field name also gives an empty code.
    EXPECT_TRUE(f.dm().GetAutoCode(QStringLiteral("ZlSpInfo"), QString(), QStringLiteral("S")).isEmpty());
}

TEST(Lookups, DefaultsAndExistence) {
    test::DmFixture f;
    Tdm& dm = f.dm();
    f.exec(QStringLiteral("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME) VALUES ('E00001', '张三')"));
    f.exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME) VALUES ('主仓')"));
    dm.Set.DefaultEmp = QStringLiteral(" 张三 ");
    dm.Set.DefaultCK = QStringLiteral("主仓");
    // Defaults come back trimmed while the named employee or depot still exists.
    EXPECT_EQ(dm.GetDefaultEmp(), QStringLiteral("张三"));
    EXPECT_EQ(dm.GetDefaultCK(), QStringLiteral("主仓"));
    dm.Set.ManType = 1;
    dm.CurUserName = QStringLiteral("李四");
    // With ManType 1 the current user's name is used instead of DefaultEmp.
    EXPECT_EQ(dm.GetDefaultEmp(), QStringLiteral("李四"));
    dm.Set.ManType = 0;
    dm.Set.DefaultEmp = QStringLiteral("已删除");
    dm.Set.DefaultCK = QStringLiteral("旧仓");
    // Names that no longer match a row give empty rather than a stale default.
    EXPECT_TRUE(dm.GetDefaultEmp().isEmpty());
    EXPECT_TRUE(dm.GetDefaultCK().isEmpty());

    f.exec(QStringLiteral("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME) VALUES ('K1', 'O''Brien')"));
    // The value is matched as data: a name holding a quote is found, and text shaped to widen a
    // spliced WHERE clause matches nothing.
    EXPECT_TRUE(
        dm.HaveValue(QStringLiteral("ZlCustom"), QStringLiteral("CusName"), QStringLiteral("O'Brien")));
    EXPECT_FALSE(
        dm.HaveValue(QStringLiteral("ZlCustom"), QStringLiteral("CusName"), QStringLiteral("' OR ''='")));

    f.exec(QStringLiteral("INSERT INTO ZLEMPLOYEECLASS (ID, PARENTID, CLASSNAME) VALUES (3, 0, ' 销售部 ')"));
    f.exec(QStringLiteral("INSERT INTO ZLSPCLASS (ID, PARENTID, CLASSNAME) VALUES (12, 0, '五金')"));
    // GetDepotName reads the class row with ID 3 and trims its name; an unknown ID gives empty.
    EXPECT_EQ(dm.GetDepotName(3), QStringLiteral("销售部"));
    EXPECT_TRUE(dm.GetDepotName(4).isEmpty());
    // The result is the ID, a closing parenthesis and the name, so ID 12 with 五金 gives "12)五金".
    EXPECT_EQ(dm.GetZlClassCodeAndName(QStringLiteral("ZlSpClass"), 12), QStringLiteral("12)五金"));
    EXPECT_TRUE(dm.GetZlClassCodeAndName(QStringLiteral("ZlSpClass"), 13).isEmpty());
}

TEST(OperationLog, WritesOperatorTimeAndText) {
    test::DmFixture f;
    f.dm().CurUserName = QStringLiteral("王五");
    f.dm().WriteLog(QStringLiteral("  删除了单据编码为【XS.20260101-00001】关联的明细表序号为【2】的数据 "));
    // FIELD02 holds the operator and FIELD04 the trimmed text.
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT FIELD02 || '|' || FIELD04 FROM TABLE_EX2")),
              QStringLiteral("王五|删除了单据编码为【XS.20260101-00001】关联的明细表序号为【2】的数据"));
    // FIELD03 holds the time, 19 characters long.
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT FIELD03 FROM TABLE_EX2")).size(), 19);
    f.conn().disconnect();
    // With the connection closed, WriteLog must return without throwing and the entry is lost.
    f.dm().WriteLog(QStringLiteral("swallowed")); // no connection: no exception
}

TEST(Rights, MenuAndControlDecisions) {
    // Each row is key, parent key, module name, allowed flag and window flag, as the expectations
    // show. mmSXCH is an allowed window and mmCKJH a denied one, while mmInOutSum is not a window.
    const QList<UserModuleRow> rows = {
        {100, 0, QStringLiteral("mmSXCH"), 1, 1},   {101, 100, QStringLiteral("btnAdd"), 0, 0},
        {102, 100, QStringLiteral("btnDel"), 1, 0}, {200, 0, QStringLiteral("mmCKJH"), 0, 1},
        {201, 200, QStringLiteral("btnAdd"), 1, 0}, {300, 0, QStringLiteral("mmInOutSum"), 0, 0},
    };
    const QStringList menu = {QStringLiteral("mmSxch"), QStringLiteral("mmCKJH"),
                              QStringLiteral("mmInOutSum"), QStringLiteral("mmAbout")};
    const auto decisions = MenuPopDecisions(QStringLiteral("E00001"), rows, menu);
    // Menu names match regardless of case: mmSxch finds the mmSXCH row, and the result is keyed by
    // the caller's spelling.
    EXPECT_EQ(decisions.value(QStringLiteral("mmSxch")), true);
    EXPECT_EQ(decisions.value(QStringLiteral("mmCKJH")), false);
    EXPECT_FALSE(decisions.contains(QStringLiteral("mmInOutSum"))); // not a window row
    EXPECT_FALSE(decisions.contains(QStringLiteral("mmAbout")));    // no row: keeps its state
    EXPECT_EQ(MenuItemsToDisable(QStringLiteral("E00001"), rows, menu),
              QStringList{QStringLiteral("mmCKJH")});

    const QStringList controls = {QStringLiteral("BTNADD"), QStringLiteral("btnDel"),
                                  QStringLiteral("btnPrint")};
    // Under MMSXCH only btnAdd is denied; btnDel is allowed and btnPrint has no row. So only
    // BTNADD is returned, in the caller's spelling.
    EXPECT_EQ(ControlsToDisable(QStringLiteral("E00001"), rows, QStringLiteral("MMSXCH"), controls),
              QStringList{QStringLiteral("BTNADD")});
    EXPECT_TRUE(
        ControlsToDisable(QStringLiteral("E00001"), rows, QStringLiteral("mmCKJH"), controls).isEmpty());
    EXPECT_TRUE(
        ControlsToDisable(QStringLiteral("E00001"), rows, QStringLiteral("mmNone"), controls).isEmpty());
    // admin in any case is never restricted.
    for (const QString& admin : {QStringLiteral("admin"), QStringLiteral("ADMIN"), QStringLiteral("Admin")}) {
        EXPECT_TRUE(MenuPopDecisions(admin, rows, menu).isEmpty());
        EXPECT_TRUE(ControlsToDisable(admin, rows, QStringLiteral("mmSXCH"), controls).isEmpty());
    }
}

TEST(Rights, MenuPopReadsTheOperatorsRows) {
    test::DmFixture f;
    // Copies every function module into ZLUSERMODULE for user E01 with CANPOP 0, then allows only
    // mmSXCH, so MenuPop and ModuleIfTrue read this operator's rows.
    f.exec(QStringLiteral(
        "INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, CANPOP) "
        "SELECT 'E01', MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, 0 FROM ZLFUNMODULE"));
    f.exec(QStringLiteral("UPDATE ZLUSERMODULE SET CANPOP=1 WHERE USERCODE='E01' AND MODULEENNAME='mmSXCH'"));
    f.dm().CurUserCode = QStringLiteral("E01");
    const auto d = f.dm().MenuPop({QStringLiteral("mmSXCH"), QStringLiteral("mmCKJH")});
    EXPECT_TRUE(d.value(QStringLiteral("mmSXCH")));
    // The default of true makes this fail if mmCKJH is missing from the map rather than denied.
    EXPECT_FALSE(d.value(QStringLiteral("mmCKJH"), true));
    // ModuleIfTrue returns the controls to switch off: btnAdd has a denied row under mmSXCH and
    // btnClose has none.
    EXPECT_EQ(
        f.dm().ModuleIfTrue(QStringLiteral("mmSXCH"), {QStringLiteral("btnAdd"), QStringLiteral("btnClose")}),
        QStringList{QStringLiteral("btnAdd")});

    // The one rule the windows and vxcli ask: the window, then its control.
    f.dm().RequireRight(QStringLiteral("mmSXCH"));
    f.dm().RequireRight(QStringLiteral("mmSXCH"), QStringLiteral("btnClose"));
    // A denied control under an allowed window, and a denied window with no control, must both
    // throw.
    for (const auto& [module, control] : {std::pair{"mmSXCH", "btnAdd"}, std::pair{"mmCKJH", ""}}) {
        try {
            f.dm().RequireRight(QLatin1String(module), QLatin1String(control));
            ADD_FAILURE() << module << " " << control;
        } catch (const UserError& e) {
            EXPECT_EQ(e.text(), NoRightText());
        }
    }
    f.dm().CurUserCode = QStringLiteral("Admin");
    // The Admin code passes even for a denied window and control.
    f.dm().RequireRight(QStringLiteral("mmCKJH"), QStringLiteral("btnAdd"));
}

TEST(Captions, LaterRowsOverrideAndFlagsSeparateLists) {
    FieldCaptionTable t;
    // Later rows replace earlier ones with the same table, field and flag, matched regardless of
    // case, so the third row's padded 丙 overrides 甲 for SXCH. An empty flag makes a separate list.
    t.setRows(
        {{QStringLiteral("BUSBILL"), QStringLiteral("FIELD2"), QStringLiteral("甲"), QStringLiteral("SXCH")},
         {QStringLiteral("BUSBILL"), QStringLiteral("FIELD2"), QStringLiteral("乙"), QStringLiteral("CKJH")},
         {QStringLiteral("busbill"), QStringLiteral("field2"), QStringLiteral(" 丙 "),
          QStringLiteral("sxch")},
         {QStringLiteral("ZLSPINFO"), QStringLiteral("SPFIELD1"), QStringLiteral("产地"), QString()}});
    const auto sx = t.captionsFor(QStringLiteral("BUSBILL"), QStringLiteral("SXCH"),
                                  {QStringLiteral("Field2"), QStringLiteral("FIELD3")});
    // Results are trimmed and keyed by the caller's spelling; FIELD3 has no row and is left out.
    EXPECT_EQ(sx.value(QStringLiteral("Field2")), QStringLiteral("丙"));
    EXPECT_FALSE(sx.contains(QStringLiteral("FIELD3")));
    EXPECT_EQ(t.captionsFor(QStringLiteral("BUSBILL"), QStringLiteral("CKJH"), {QStringLiteral("FIELD2")})
                  .value(QStringLiteral("FIELD2")),
              QStringLiteral("乙"));
    EXPECT_EQ(t.captionsFor(QStringLiteral("ZLSPINFO"), QString(), {QStringLiteral("SPFIELD1")})
                  .value(QStringLiteral("SPFIELD1")),
              QStringLiteral("产地"));
    // caption, unlike captionsFor, gives the first matching row, 甲 not 丙.
    EXPECT_EQ(t.caption(QStringLiteral("BUSBILL"), QStringLiteral("SXCH"), QStringLiteral("FIELD2")),
              QStringLiteral("甲"));
    // A flag with no rows gives empty.
    EXPECT_TRUE(
        t.caption(QStringLiteral("BUSBILL"), QStringLiteral("SXTH"), QStringLiteral("FIELD2")).isEmpty());

    // FooterSumColumns returns the indexes of the headers named in the comma list. The two
    // receiving columns sit at 1 and 2; the returns column has no header and 商品 is not listed.
    EXPECT_EQ(FooterSumColumns(
                  {QStringLiteral("商品"), QStringLiteral("采购收货数量"), QStringLiteral("采购收货金额")},
                  QStringLiteral("采购收货数量,采购收货金额,采购退货数量")),
              (QList<int>{1, 2}));
}
