/*
 * Tests warehouses through two classes. WarehouseService reads and writes ZLCKINFO and the
 * default-warehouse setting, and WarehouseFlow runs the dialog's checks, questions and messages.
 * Warehouses are keyed by name. The tests cover trimmed and clashing names, and a rename that
 * rewrites the name in every bill, transfer and stock table at once or not at all. They also cover
 * which references stop a delete.
 */
#include "masterdata/Warehouses.h"

#include "common/IniFile.h"
#include "testutil/TestDb.h"

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace vx::masterdata;

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class WarehousesTest : public ::testing::Test {
protected:
    // Builds a warehouse with name, keeper and enabled state filled, which passes the checks.
    static WarehouseInput warehouse(const char* name) {
        WarehouseInput in;
        in.name = S(name);
        in.keeper = S("张三");
        in.state = S("启用");
        return in;
    }
    QString count(const QString& sql) { return fx.scalar(S("SELECT COUNT(*) FROM ") + sql); }
    const test::RecordedMessage& last() { return *fx.messages().last(); }

    // Declared before svc and flow, which are built from its data module.
    test::DmFixture fx;
    WarehouseService svc{fx.dm()};
    WarehouseFlow flow{fx.dm()};
};

TEST_F(WarehousesTest, ANewDefaultWarehouseIsTheNextBillsWarehouse) {
    // The name has spaces on both sides and a quote; it is stored trimmed, with the quote kept.
    WarehouseInput in = warehouse(" 主'仓 ");
    in.makeDefault = true;
    ASSERT_TRUE(flow.CheckData(in, true).ok);
    ASSERT_TRUE(flow.SaveAddRecord(in));
    EXPECT_EQ(fx.scalar(S("SELECT CKNAME||'|'||CKMAN||'|'||CKSTATE||'|'||OPERMAN FROM ZLCKINFO")),
              S("主'仓|张三|TRUE|admin"));
    // Making the new warehouse the default sets both the in-memory default and the DefaultCK ini
    // key.
    EXPECT_EQ(fx.dm().GetDefaultCK(), S("主'仓"));
    EXPECT_EQ(IniFile(fx.dm().iniPath()).readString(S("SysSet"), S("DefaultCK")), S("主'仓"));

    // Loading the default warehouse reports makeDefault as ticked.
    WarehouseInput edit = svc.load(S("主'仓"));
    EXPECT_TRUE(edit.makeDefault);
    edit.state = S("停用");
    edit.addr = S("二楼");
    edit.makeDefault = false;
    ASSERT_TRUE(flow.SaveEditRecord(edit));
    EXPECT_EQ(fx.scalar(S("SELECT ADDR||'|'||CKSTATE FROM ZLCKINFO")), S("二楼|FALSE"));
    EXPECT_EQ(fx.dm().Set.DefaultCK, S("主'仓")) << "unticking keeps the default";
}

TEST_F(WarehousesTest, CheckDataRefusesEmptyFieldsAndATakenName) {
    svc.saveNew(warehouse("主仓"));
    struct Case {
        const char* what;
        std::function<void(WarehouseInput&)> spoil;
        const char* text;
        const char* field;
    };
    // The name case also clears the keeper, so the name, checked first, is reported; name faults
    // point at edtCode. A name differing only by a trailing space clashes with the existing one
    // after trimming.
    const QList<Case> cases = {
        {"name",
         [](WarehouseInput& w) {
             w.name = S(" ");
             w.keeper.clear();
         },
         "仓库名称不能为空。", "edtCode"},
        {"keeper", [](WarehouseInput& w) { w.keeper.clear(); }, "仓管员不能为空。", "edtMan"},
        {"state", [](WarehouseInput& w) { w.state.clear(); }, "请选择使用状态。", "cbbState"},
        {"taken", [](WarehouseInput& w) { w.name = S("主仓 "); }, "已存在该仓库名称，请重新输入一个。",
         "edtCode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WarehouseInput in = warehouse("分仓");
        c.spoil(in);
        const InputCheck r = flow.CheckData(in, true);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.field, S(c.field));
        EXPECT_EQ(last().text, S(c.text));
        // A failed check must also stop the save, so only the first warehouse remains.
        EXPECT_FALSE(flow.SaveAddRecord(in));
    }
    EXPECT_EQ(count(S("ZLCKINFO")), S("1"));
}

TEST_F(WarehousesTest, ARenameRewritesBillsTransfersAndStockTogether) {
    svc.saveNew(warehouse("主仓"));
    svc.saveNew(warehouse("分仓"));
    // Each of the four bill tables gets one header naming the warehouse that will be renamed.
    for (const char* t : {"BUSBILL", "RKBILL", "LRBILL", "PDBILL"})
        fx.exec(S("INSERT INTO ") + S(t) + S(" (BILLCODE, CKNAME) VALUES ('B1', '主仓')"));
    // Two transfers use it once as source and once as destination, so both columns must be
    // rewritten.
    fx.exec(S("INSERT INTO DBBILL (BILLCODE, OUTCK, INCK) VALUES ('DB.1', '主仓', '分仓')"));
    fx.exec(S("INSERT INTO DBBILL (BILLCODE, OUTCK, INCK) VALUES ('DB.2', '分仓', '主仓')"));
    fx.exec(S("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'S1', 3)"));
    // The default is set to the old name to show that a rename leaves it unchanged.
    svc.setDefaultWarehouse(S("主仓"));

    // EditName reads the new name from the queued input; a taken name is refused and nothing
    // changes.
    fx.messages().inputs = {S("分仓")};
    EXPECT_TRUE(flow.EditName(S("主仓")).isEmpty());
    EXPECT_EQ(last().text, S("系统已存在该名称，请输入另一个。"));

    // Bill headers hold 200 characters: the rename fails there and leaves everything as it was.
    fx.messages().inputs = {QString(300, u'仓')};
    EXPECT_TRUE(flow.EditName(S("主仓")).isEmpty());
    EXPECT_TRUE(last().text.startsWith(S("错误："))) << last().text.toStdString();
    EXPECT_EQ(count(S("ZLCKINFO WHERE CKNAME='主仓'")), S("1"));

    // The entered name is trimmed before use.
    fx.messages().inputs = {S(" 总仓 ")};
    EXPECT_EQ(flow.EditName(S("主仓")), S("总仓"));
    EXPECT_EQ(last().text, S("名称修改成功，刷新仓库资料窗口将会看到已修改的名称。"));
    // Every table that holds the name ends with exactly one row under the new name and none under
    // the old.
    for (const char* t : {"BUSBILL", "RKBILL", "LRBILL", "PDBILL", "STOCKINFO", "ZLCKINFO"}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(count(S(t) + S(" WHERE CKNAME='总仓'")), S("1"));
        EXPECT_EQ(count(S(t) + S(" WHERE CKNAME='主仓'")), S("0"));
    }
    EXPECT_EQ(fx.scalar(S("SELECT OUTCK||'>'||INCK FROM DBBILL WHERE BILLCODE='DB.1'")), S("总仓>分仓"));
    EXPECT_EQ(fx.scalar(S("SELECT OUTCK||'>'||INCK FROM DBBILL WHERE BILLCODE='DB.2'")), S("分仓>总仓"));
    EXPECT_EQ(fx.dm().Set.DefaultCK, S("主仓")) << "a rename leaves the default setting alone";
}

TEST_F(WarehousesTest, UsedWarehousesStayButATransferSourceDoesNotCount) {
    svc.saveNew(warehouse("甲"));
    struct Case {
        const char* sql;
        bool used;
    };
    // Each case adds one reference on its own. A stock row counts even with quantity 0, while a
    // transfer that only takes from the warehouse does not.
    const QList<Case> cases = {
        {"INSERT INTO BUSBILL (BILLCODE, CKNAME) VALUES ('B', '甲')", true},
        {"INSERT INTO LRBILL (BILLCODE, CKNAME) VALUES ('B', '甲')", true},
        {"INSERT INTO RKBILL (BILLCODE, CKNAME) VALUES ('B', '甲')", true},
        {"INSERT INTO PDBILL (BILLCODE, CKNAME) VALUES ('B', '甲')", true},
        {"INSERT INTO DBBILL (BILLCODE, INCK) VALUES ('B', '甲')", true},
        {"INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('甲', 'S1', 0)", true},
        {"INSERT INTO DBBILL (BILLCODE, OUTCK) VALUES ('B', '甲')", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        fx.exec(S(c.sql));
        EXPECT_EQ(svc.isUsed(S("甲")), c.used);
        if (c.used) {
            EXPECT_FALSE(flow.DelRecord(S("甲")));
            EXPECT_EQ(last().text, S("该仓库已使用，不有删除"));
            EXPECT_EQ(last().kind, MessageKind::Warning);
        }
        // All reference tables are emptied after each case, so the next case is judged on its own
        // row.
        for (const char* t : {"BUSBILL", "LRBILL", "RKBILL", "PDBILL", "DBBILL", "STOCKINFO"})
            fx.exec(S("DELETE FROM ") + S(t));
    }
    // Only a transfer source is left, so the delete goes ahead after its question.
    fx.exec(S("INSERT INTO DBBILL (BILLCODE, OUTCK) VALUES ('B', '甲')"));
    EXPECT_TRUE(flow.DelRecord(S("甲")));
    EXPECT_EQ(last().text, S("是否真的要删除该仓库资料。"));
    EXPECT_EQ(count(S("ZLCKINFO")), S("0"));
    // An empty name means nothing is selected, which gets its own message.
    EXPECT_FALSE(flow.DelRecord(QString()));
    EXPECT_EQ(last().text, S("当前没有仓库信息。"));
}

} // namespace
