/*
 * Tests customer and supplier records through two classes. TradingUnitService reads and writes the
 * records directly, and TradingUnitFlow runs the dialog steps with their checks, questions and
 * messages. Each test seeds rows through the service or plain SQL, drives a flow step with answers
 * and inputs queued on the fixture's message recorder, and reads the outcome back from the tables.
 * Together they pin down the order of the input checks, which tables a code change and a delete
 * look at, what the picker offers and how the auto-code switch is stored.
 */
#include "masterdata/TradingUnits.h"

#include "common/IniFile.h"
#include "testutil/TestDb.h"

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace vx::masterdata;

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class TradingUnitsTest : public ::testing::Test {
protected:
    // Class 3 must exist before any unit is saved, since unit() files every unit under "3)批发客户"
    // and the number before the bracket is stored as CLASSID.
    TradingUnitsTest() {
        fx.exec(S("INSERT INTO ZLCUSTOMCLASS (ID, PARENTID, CLASSNAME) VALUES (3, 0, '批发客户')"));
    }
    // Builds a unit that passes every check unless a test spoils it.
    static TradingUnitInput unit(const char* code, const char* name) {
        TradingUnitInput in;
        in.code = S(code);
        in.name = S(name);
        in.category = S("3)批发客户");
        in.state = S("启用");
        return in;
    }
    QString count(const QString& sql) { return fx.scalar(S("SELECT COUNT(*) FROM ") + sql); }
    // The most recent message, of any kind.
    const test::RecordedMessage& last() { return *fx.messages().last(); }

    // Declared before svc and flow, which are built from its data module.
    test::DmFixture fx;
    TradingUnitService svc{fx.dm()};
    TradingUnitFlow flow{fx.dm()};
};

TEST_F(TradingUnitsTest, ANewUnitStartsWithZeroBalancesWhichEditingNeverTouches) {
    TradingUnitInput in = unit("", "O'Neil 五金店");
    in.man = S(" 张三 ");
    in.phone = S("0571-1234");
    QString code;
    // An input with code K00001 must pass the check. The save is then given an empty code and
    // reports the code it used through the last argument.
    ASSERT_TRUE(flow.CheckData(unit("K00001", "x"), true).ok);
    ASSERT_TRUE(flow.SaveAddRecord(in, true, &code));
    EXPECT_EQ(code, S("K00001"));
    // Balances start at 0.0000, the contact's spaces are trimmed, and the search code drops the
    // apostrophe and the space.
    EXPECT_EQ(fx.scalar(S(
                  "SELECT CUSNAME||'|'||CUSMAN||'|'||IMCODE||'|'||YSMONEY||'|'||YFMONEY||'|'||CLASSID||'|'||"
                  "CUSSTATE||'|'||OPERMAN FROM ZLCUSTOM")),
              S("O'Neil 五金店|张三|ONEILWJD|0.0000|0.0000|3|TRUE|admin"));

    // A balance is set behind the service's back to show the edit does not overwrite it, while the
    // search code is rebuilt from the new name.
    fx.exec(S("UPDATE ZLCUSTOM SET YSMONEY=5"));
    TradingUnitInput edit = svc.load(S("K00001"));
    EXPECT_EQ(edit.category, S("3)批发客户"));
    EXPECT_EQ(edit.man, S("张三"));
    edit.name = S("新名");
    ASSERT_TRUE(flow.SaveEditRecord(edit));
    EXPECT_EQ(fx.scalar(S("SELECT CUSNAME||'|'||IMCODE||'|'||YSMONEY FROM ZLCUSTOM")), S("新名|XM|5.0000"));
}

TEST_F(TradingUnitsTest, CheckDataRefusesInTheDialogsOrder) {
    svc.saveNew(unit("K1", "甲"), false);
    struct Case {
        const char* what;
        std::function<void(TradingUnitInput&)> spoil;
        const char* text;
        const char* field;
    };
    // A category without the number and bracket counts as no category; the duplicate case reuses
    // K1, saved above.
    const QList<Case> cases = {
        {"code",
         [](TradingUnitInput& u) {
             // Code and name are both cleared, so the code, checked first, is what gets reported.
             u.code.clear();
             u.name.clear();
         },
         "编码不能为空。", "edtCode"},
        {"name", [](TradingUnitInput& u) { u.name = S(" "); }, "名称不能为空。", "edtName"},
        {"state before category",
         [](TradingUnitInput& u) {
             // State and category are both cleared: the state is checked first.
             u.state.clear();
             u.category.clear();
         },
         "使用状态不能为空。", "cbbState"},
        {"category", [](TradingUnitInput& u) { u.category = S("批发客户"); }, "所属分类不能为空。",
         "edtClass"},
        {"duplicate", [](TradingUnitInput& u) { u.code = S("K1"); }, "系统已存在相同的编码，请重新录入。",
         "edtCode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TradingUnitInput in = unit("K2", "乙");
        c.spoil(in);
        const InputCheck r = flow.CheckData(in, true);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.field, S(c.field));
        EXPECT_EQ(last().kind, MessageKind::Warning);
        EXPECT_EQ(last().text, S(c.text));
        // A failed check must also stop the save, so after the loop only K1 remains.
        EXPECT_FALSE(flow.SaveAddRecord(in, false));
    }
    EXPECT_EQ(count(S("ZLCUSTOM")), S("1"));

    TradingUnitInput off = unit("K2", "乙");
    off.state = S("停用");
    // Choosing the disabled state asks a question first; answering No fails the check.
    fx.messages().answers = {false};
    EXPECT_FALSE(flow.CheckData(off, true).ok);
    EXPECT_EQ(last().text, S("是否要停用该信息？停用后在业务单据中将不能使用本信息，继续吗？"));
}

TEST_F(TradingUnitsTest, ACodeChangeReachesBillHeadersButNotReceipts) {
    svc.saveNew(unit("K1", "甲"), false);
    svc.saveNew(unit("K2", "乙"), false);
    fx.exec(S("INSERT INTO BUSBILL (BILLCODE, CUSCODE) VALUES ('XS.1', 'K1')"));
    fx.exec(S("INSERT INTO RKBILL (BILLCODE, CUSCODE) VALUES ('RK.1', 'K1')"));
    fx.exec(S("INSERT INTO SKFKBILL (BILLCODE, UNITCODE) VALUES ('SK.1', 'K1')"));
    // EditCode reads the new code from the queued input. K2 is taken, so the call returns an empty
    // string and changes nothing.
    fx.messages().inputs = {S("K2")};
    EXPECT_TRUE(flow.EditCode(S("K1")).isEmpty());
    EXPECT_EQ(last().text, S("系统已存在该编码，请输入另一个。"));
    fx.messages().inputs = {S("K9")};
    EXPECT_EQ(flow.EditCode(S("K1")), S("K9"));
    EXPECT_EQ(last().text, S("编码修改成功，刷新客户供应商资料窗口将会看到已修改的编码。"));
    // The BUSBILL and RKBILL headers follow the new code, SKFKBILL keeps the old one, and the unit
    // keeps its name under K9.
    EXPECT_EQ(fx.scalar(S("SELECT CUSCODE FROM BUSBILL")), S("K9"));
    EXPECT_EQ(fx.scalar(S("SELECT CUSCODE FROM RKBILL")), S("K9"));
    EXPECT_EQ(fx.scalar(S("SELECT UNITCODE FROM SKFKBILL")), S("K1"));
    EXPECT_EQ(fx.scalar(S("SELECT CUSNAME FROM ZLCUSTOM WHERE CUSCODE='K9'")), S("甲"));
}

TEST_F(TradingUnitsTest, OnlyBillHeadersCountAsUse) {
    svc.saveNew(unit("K1", "甲"), false);
    svc.saveNew(unit("K2", "乙"), false);
    svc.saveNew(unit("K3", "丙"), false);
    fx.exec(S("INSERT INTO BUSBILL (BILLCODE, CUSCODE) VALUES ('XS.1', 'K1')"));
    fx.exec(S("INSERT INTO RKBILL (BILLCODE, CUSCODE) VALUES ('CK.1', 'K2')"));
    fx.exec(S("INSERT INTO SKFKBILL (BILLCODE, UNITCODE) VALUES ('SK.1', 'K3')"));
    // A unit named on a BUSBILL or RKBILL header cannot be deleted; a row in SKFKBILL does not
    // count.
    for (const char* used : {"K1", "K2"}) {
        EXPECT_FALSE(flow.DelRecord(S(used)));
        EXPECT_EQ(last().text, S("该往来位已经开始使用，不能删除，如不使用请修改为停用状态。"));
    }
    EXPECT_TRUE(flow.DelRecord(S("K3")));
    // The confirmation question is the last message logged.
    EXPECT_EQ(fx.messages().log[fx.messages().log.size() - 1].text, S("是否真的要删除当前选中的信息。"));
    EXPECT_EQ(count(S("ZLCUSTOM")), S("2"));
    // An empty code means there is no current record, which gets its own message.
    EXPECT_FALSE(flow.DelRecord(QString()));
    EXPECT_EQ(last().text, S("当前没有记录。"));
}

TEST_F(TradingUnitsTest, ThePickerOffersUnitsInUseAndComparesWithRegardToCase) {
    svc.saveNew(unit("K1", "可口可乐公司"), false);
    TradingUnitInput off = unit("K2", "可乐批发");
    off.state = S("停用");
    svc.saveNew(off, false);
    // Collects the codes of the rows the picker query returns for key, with the first part of the
    // filter left empty.
    auto picked = [&](const char* key) {
        QStringList r;
        for (const auto& row : FetchBound(fx.dm(), TradingUnitPickQuery({{}, S(key)})).rows)
            r.append(db::toText(row[0]));
        return r;
    };
    // The key matches part of the name or the search code, but the disabled K2 is never offered.
    EXPECT_EQ(picked("可乐"), QStringList{S("K1")});
    EXPECT_EQ(picked("KKKL"), QStringList{S("K1")});
    // The search code comparison is case-sensitive, so lower-case letters find nothing.
    EXPECT_TRUE(picked("kkkl").isEmpty());
    // A percent sign and a quote in the key match nothing: neither acts as a wildcard nor ends the
    // text in the query.
    EXPECT_TRUE(picked("%'").isEmpty());

    ListFilter f;
    f.field = S("CusName");
    f.key = S("可乐");
    // Unlike the picker, the full list includes the disabled unit.
    EXPECT_EQ(FetchBound(fx.dm(), TradingUnitListQuery(f)).rows.size(), 2)
        << "the list shows units not in use";

    // Search codes are cleared first, so MakeIMCodes must rebuild them from the names.
    fx.exec(S("UPDATE ZLCUSTOM SET IMCODE=NULL"));
    ASSERT_TRUE(flow.MakeIMCodes({}));
    EXPECT_EQ(last().text, S("生成拼音简码成功。刷新后可看到效果"));
    EXPECT_EQ(fx.scalar(S("SELECT IMCODE FROM ZLCUSTOM WHERE CUSCODE='K2'")), S("KLPF"));
}

TEST_F(TradingUnitsTest, TheAutoCodeSwitchIsRemembered) {
    svc.setAutoCode(false);
    // The switch is written as 0 to the ini file and to the in-memory setting. The -1 default
    // would show that the key was never written.
    EXPECT_EQ(IniFile(fx.dm().iniPath()).readInteger(S("SysSet"), S("AutoCusCode"), -1), 0);
    EXPECT_EQ(fx.dm().Set.AutoCusCode, 0);
}

} // namespace
