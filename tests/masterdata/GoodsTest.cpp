/*
 * Exercises goods maintenance on a test database. GoodsService does the storage work (save, load,
 * remove, next code, use checks) and throws InputError or UserError. GoodsFlow wraps it with the
 * dialog's checks, confirmations and messages. The fixture records those messages and answers
 * prompts from queued lists, so tests fill fx.messages().answers or inputs before a flow call and
 * read the log afterwards. Both objects share fx.dm(), so a setting changed there, such as
 * SameSpName or CountSet, affects the next call.
 */
#include "masterdata/Goods.h"

#include "common/Common.h"
#include "common/IniFile.h"
#include "testutil/TestDb.h"

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace vx::masterdata;

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class GoodsTest : public ::testing::Test {
protected:
    GoodsTest() {
        fx.exec(S("INSERT INTO ZLSPCLASS (ID, PARENTID, CLASSNAME) VALUES (1, 0, '五金')"));
        fx.exec(S("INSERT INTO ZLSPCLASS (ID, PARENTID, CLASSNAME) VALUES (2, 0, '饮料')"));
    }
    // Fills only the required fields. The category text is the class id, a ')' and the class name,
    // the same shape load() gives back.
    static GoodsInput item(const char* code, const char* name) {
        GoodsInput in;
        in.code = S(code);
        in.name = S(name);
        in.category = S("1)五金");
        in.state = S("启用");
        return in;
    }
    void add(const char* code, const char* name = nullptr) {
        GoodsService(fx.dm()).saveNew(item(code, name ? name : code), false);
    }
    // Splices the code into the SQL text, so callers pass only plain codes without quotes.
    QString col(const char* column, const char* code) {
        return fx.scalar(S("SELECT ") + S(column) + S(" FROM ZLSPINFO WHERE SPCODE='") + S(code) + u'\'');
    }
    QString count(const QString& sql) { return fx.scalar(S("SELECT COUNT(*) FROM ") + sql); }
    // Returns the most recent recorded message, so it needs at least one entry in the log.
    const test::RecordedMessage& last() { return *fx.messages().last(); }

    test::DmFixture fx;
    // Members are built in declaration order, so fx exists before svc and flow take its dm().
    GoodsService svc{fx.dm()};
    GoodsFlow flow{fx.dm()};
};

TEST_F(GoodsTest, ANewItemIsStoredAsTheDialogShowsIt) {
    // PriceSet rounds prices to two places and CountSet "0." rounds limits to whole numbers, so
    // 12.346 becomes 12.35 and hi 10.6 becomes 11. The table keeps four decimals, hence 12.3500
    // and 11.0000.
    fx.dm().Set.PriceSet = S("0.00");
    fx.dm().Set.CountSet = S("0.");
    GoodsInput in = item(" S1 ", "O'Ring 螺丝");
    in.inPrice = S("12.346");
    in.hi = S("10.6");
    in.spec = S(" M6 ");
    // CheckData edits the input in place: blank prices and limits are filled with zero in their
    // format, giving outPrice 0.00 and low 0.
    ASSERT_TRUE(flow.CheckData(in, true).ok);
    EXPECT_EQ(in.outPrice, S("0.00")) << "an empty price is filled with zero in the price format";
    EXPECT_EQ(in.low, S("0"));
    QString code;
    // The code and spec are trimmed (" S1 " becomes S1). The mnemonic is built from the name,
    // dropping the quote and the blank, which gives ORINGLS.
    ASSERT_TRUE(flow.SaveAddRecord(in, false, &code));
    EXPECT_EQ(code, S("S1"));
    EXPECT_EQ(
        fx.scalar(S("SELECT SPNAME||'|'||SPKG||'|'||IMCODE||'|'||SPINPRICE||'|'||SPOUTPRICE||'|'||SPHI||'|'||"
                    "CLASSID||'|'||SPSTATE||'|'||OPERMAN FROM ZLSPINFO WHERE SPCODE='S1'")),
        S("O'Ring 螺丝|M6|ORINGLS|12.3500|0.0000|11.0000|1|TRUE|admin"));
    // On creation, INPUTDATE and LASTDATE carry the same stamp.
    const QString stamp = col("INPUTDATE", "S1");
    EXPECT_TRUE(QDateTime::fromString(stamp, DateTimeFormat()).isValid()) << stamp.toStdString();
    EXPECT_EQ(stamp, col("LASTDATE", "S1"));

    // load turns stored values back into dialog text: 12.3500 becomes 12.35, class 1 becomes 1)五金,
    // and TRUE becomes the enabled label.
    const GoodsInput shown = svc.load(S("S1"));
    EXPECT_EQ(shown.category, S("1)五金"));
    EXPECT_EQ(shown.inPrice, S("12.35"));
    EXPECT_EQ(shown.hi, S("11"));
    EXPECT_EQ(shown.state, S("启用"));
    EXPECT_TRUE(fx.messages().log.isEmpty());
}

TEST_F(GoodsTest, CheckDataRefusesWithTheDialogsWarnings) {
    // S1 (螺丝) and S2 (spec M6) are the rows each case is compared against. Every case starts from
    // S3 钳子 and spoils one field.
    add("S1", "螺丝");
    GoodsInput other = item("S2", "扳手");
    other.spec = S("M6");
    svc.saveNew(other, false);
    struct Case {
        const char* what;
        std::function<void(GoodsInput&)> spoil;
        bool adding;
        int sameName, sameSpec;
        const char* text; // nullptr: accepted
        const char* field;
    };
    // A trailing blank does not get past the name check: 螺丝 plus a blank is refused as equal to
    // S1's name. With adding false, S1 may take S2's name 扳手 even though SameSpName is 1. Blank
    // specs never count as equal.
    const QList<Case> cases = {
        {"empty code", [](GoodsInput& g) { g.code = S("  "); }, true, 0, 0, "商品编码不能为空。", "edtCode"},
        {"empty name", [](GoodsInput& g) { g.name.clear(); }, true, 0, 0, "商品名称不能为空。", "edtName"},
        {"empty category", [](GoodsInput& g) { g.category.clear(); }, true, 0, 0, "该商品所属类别不能为空。",
         "cbbCls"},
        {"empty state", [](GoodsInput& g) { g.state.clear(); }, true, 0, 0, "使用状态不能为空。", "cbbState"},
        {"price no number", [](GoodsInput& g) { g.outPrice = S("1.2.3"); }, true, 0, 0,
         "送货单价：请输入一个合法的数值。", "edtOutPrice"},
        {"duplicate code", [](GoodsInput& g) { g.code = S(" S1 "); }, true, 0, 0,
         "注：商品编号具有唯一性，不能重复。系统已存在了相同的商品资料编码，请重新录入。", "edtCode"},
        {"same name allowed", [](GoodsInput& g) { g.name = S("螺丝"); }, true, 0, 0, nullptr, ""},
        {"same name refused", [](GoodsInput& g) { g.name = S("螺丝 "); }, true, 1, 0,
         "已存在相同商品名称， 不能录入。", "edtName"},
        {"same name on edit",
         [](GoodsInput& g) {
             g.code = S("S1");
             g.name = S("扳手");
         },
         false, 1, 1, nullptr, ""},
        {"same spec refused", [](GoodsInput& g) { g.spec = S("M6"); }, true, 0, 1,
         "已存在相同商品规格， 不能录入。", "edtKG"},
        {"empty spec never repeats", [](GoodsInput&) {}, true, 1, 1, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the log so each case's single warning can be counted.
        fx.messages().log.clear();
        fx.dm().Set.SameSpName = c.sameName;
        fx.dm().Set.SameSpKg = c.sameSpec;
        GoodsInput in = item("S3", "钳子");
        c.spoil(in);
        const InputCheck r = flow.CheckData(in, c.adding);
        if (!c.text) {
            EXPECT_TRUE(r.ok);
            EXPECT_TRUE(fx.messages().log.isEmpty());
            continue;
        }
        EXPECT_FALSE(r.ok);
        // r.field names the dialog control the warning belongs to.
        EXPECT_EQ(r.field, S(c.field));
        ASSERT_EQ(fx.messages().log.size(), 1);
        EXPECT_EQ(last().kind, MessageKind::Warning);
        EXPECT_EQ(last().caption, S("系统警告"));
        EXPECT_EQ(last().text, S(c.text));
        // The save itself applies the same checks: nothing is written.
        if (c.adding) {
            EXPECT_THROW(svc.saveNew(in, false), InputError);
        }
    }
    // Only S1 and S2 remain, because refused cases wrote nothing and accepted cases only ran the
    // check.
    EXPECT_EQ(count(S("ZLSPINFO")), S("2"));
}

TEST_F(GoodsTest, DisablingAnItemIsAskedFirst) {
    GoodsInput in = item("S1", "螺丝");
    in.state = S("停用");
    // Answers are used in order. The first confirmation is declined, so CheckData fails with an
    // empty field, meaning the user refused rather than a value being bad. The second is accepted.
    fx.messages().answers = {false, true};
    const InputCheck no = flow.CheckData(in, true);
    EXPECT_FALSE(no.ok);
    EXPECT_TRUE(no.field.isEmpty());
    EXPECT_EQ(last().kind, MessageKind::Question);
    EXPECT_EQ(last().text, S("是否真的要停用该商品资料？停用后将不能在业务单据中使用本商品资料，继续吗？"));
    EXPECT_TRUE(flow.CheckData(in, true).ok);
    ASSERT_TRUE(flow.SaveAddRecord(in, false));
    EXPECT_EQ(count(S("ZLSPINFO WHERE SPCODE='S1' AND SPSTATE=FALSE")), S("1"));
}

TEST_F(GoodsTest, AutomaticCodesAreDrawnAfreshOnSave) {
    EXPECT_EQ(svc.nextCode(), S("S00001"));
    QString code;
    // true asks the save to assign an automatic code.
    ASSERT_TRUE(flow.SaveAddRecord(item("S00001", "甲"), true, &code));
    EXPECT_EQ(code, S("S00001"));
    // The dialog still shows S00001, taken meanwhile: the save draws the next one.
    ASSERT_TRUE(flow.SaveAddRecord(item("S00001", "乙"), true, &code));
    EXPECT_EQ(code, S("S00002"));
    // The next automatic code follows the largest number among the existing codes: S9 counts as 9,
    // giving S00010 padded to five digits.
    add("S9", "手工");
    EXPECT_EQ(svc.nextCode(), S("S00010"));
}

TEST_F(GoodsTest, AutoCodeAndHideDisabledSwitchesAreWrittenToTheSettingsFile) {
    // Each switch is written both to the SysSet section of the settings file and to the in-memory
    // settings, false as 0 and true as 1.
    svc.setAutoCode(false);
    svc.setHideDisabled(true);
    const IniFile ini(fx.dm().iniPath());
    EXPECT_EQ(ini.readInteger(S("SysSet"), S("AutoSpCode"), -1), 0);
    EXPECT_EQ(ini.readInteger(S("SysSet"), S("SpState"), -1), 1);
    EXPECT_EQ(fx.dm().Set.AutoSpCode, 0);
    EXPECT_EQ(fx.dm().Set.SpState, 1);
}

TEST_F(GoodsTest, EditingCopiesTheDescriptionToStockButNotToBills) {
    add("S1", "螺丝");
    fx.exec(S("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY) VALUES ('主仓', 'S1', '螺丝', 5)"));
    fx.exec(S("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY) VALUES ('分仓', 'S1', '螺丝', 0)"));
    fx.exec(S("INSERT INTO BUSBILL_2 (BILLCODE, SPCODE, SPNAME) VALUES ('JH.1', 'S1', '螺丝')"));
    GoodsInput in = svc.load(S("S1"));
    in.name = S("不锈钢'螺丝");
    in.spec = S("M8");
    in.color = S("银");
    fx.dm().Set.SameSpName = 1;
    ASSERT_TRUE(flow.CheckData(in, false).ok);
    ASSERT_TRUE(flow.SaveEditRecord(in));
    // The quote stays in the stored name, and the mnemonic BXGLS leaves it out.
    EXPECT_EQ(col("SPNAME||'|'||IMCODE", "S1"), S("不锈钢'螺丝|BXGLS"));
    // Both warehouse rows get the new name, spec and colour. The doubled quote is SQL escaping
    // inside this query only.
    EXPECT_EQ(count(S("STOCKINFO WHERE SPNAME='不锈钢''螺丝' AND SPKG='M8' AND SPCOLOR='银'")), S("2"));
    EXPECT_EQ(fx.scalar(S("SELECT SPNAME FROM BUSBILL_2")), S("螺丝"));
}

TEST_F(GoodsTest, ACodeChangeRewritesEveryLineTableAndStockTogether) {
    add("S1", "螺丝");
    add("S2", "扳手");
    const QStringList lineTables = {S("BUSBILL_2"), S("RKBILL_2"), S("LRBILL_2"), S("DBBILL_2"),
                                    S("PDBILL_2")};
    for (const QString& t : lineTables)
        fx.exec(S("INSERT INTO ") + t + S(" (BILLCODE, SPCODE) VALUES ('B', 'S1')"));
    fx.exec(S("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'S1', 1)"));

    // The queued input answers the code prompt. S2 already exists, so the rename is refused and an
    // empty string comes back.
    fx.messages().inputs = {S("S2")};
    EXPECT_TRUE(flow.EditCode(S("S1")).isEmpty());
    EXPECT_EQ(last().text, S("系统已存在该编码，请输入另一个。"));
    EXPECT_EQ(last().kind, MessageKind::Warning);

    // STOCKINFO.SPCODE holds 500 characters: the last table refuses, and nothing is kept.
    fx.messages().inputs = {QString(600, u'X')};
    EXPECT_TRUE(flow.EditCode(S("S1")).isEmpty());
    EXPECT_EQ(last().kind, MessageKind::Information);
    // The database error reaches the user as an information message starting with 错误：.
    EXPECT_TRUE(last().text.startsWith(S("错误："))) << last().text.toStdString();
    EXPECT_EQ(count(S("BUSBILL_2 WHERE SPCODE='S1'")), S("1"));

    fx.messages().inputs = {S(" S7 ")};
    // The answer is trimmed (" S7 " becomes S7). The goods row is renamed and keeps its name.
    EXPECT_EQ(flow.EditCode(S("S1")), S("S7"));
    EXPECT_EQ(last().text, S("编码修改成功，刷新商品资料窗口将会看到已修改的编码。"));
    for (const QString& t : lineTables + QStringList{S("STOCKINFO")}) {
        SCOPED_TRACE(t.toStdString());
        EXPECT_EQ(count(t + S(" WHERE SPCODE='S7'")), S("1"));
        EXPECT_EQ(count(t + S(" WHERE SPCODE='S1'")), S("0"));
    }
    EXPECT_EQ(col("SPNAME", "S7"), S("螺丝"));
    EXPECT_EQ(count(S("ZLSPINFO WHERE SPCODE='S1'")), S("0"));

    fx.messages().inputs = {S("  ")};
    const int before = int(fx.messages().log.size());
    EXPECT_TRUE(flow.EditCode(S("S7")).isEmpty());
    EXPECT_EQ(fx.messages().log.size(), before + 1) << "an empty answer does nothing after the prompt";
}

TEST_F(GoodsTest, AnItemNamedInAnyBillLineOrStockRowCannotBeDeleted) {
    // A row in any one of these six tables puts the item in use. Each round adds one row, checks,
    // and then empties that table, so every table is tested alone.
    const QStringList uses = {S("BUSBILL_2"), S("RKBILL_2"), S("LRBILL_2"),
                              S("PDBILL_2"),  S("DBBILL_2"), S("STOCKINFO")};
    add("S1");
    GoodsSelection sel;
    for (const QString& t : uses) {
        SCOPED_TRACE(t.toStdString());
        if (t == S("STOCKINFO"))
            fx.exec(S("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'S1', 0)"));
        else
            fx.exec(S("INSERT INTO ") + t + S(" (BILLCODE, SPCODE) VALUES ('B', 'S1')"));
        EXPECT_TRUE(svc.CheckGoodsUse(S("S1")));
        // The flow refuses with a message, and remove refuses with UserError even when called
        // without the flow.
        EXPECT_FALSE(flow.DelRecord(sel, S("S1")));
        EXPECT_EQ(last().text, S("该商品已经开始使用，不能删除，如不使用请修改为停用状态。"));
        EXPECT_THROW(svc.remove(S("S1")), UserError);
        fx.exec(S("DELETE FROM ") + t);
    }
    EXPECT_FALSE(svc.CheckGoodsUse(S("S1")));
    // Declining the confirmation keeps the row; the following call goes through and deletes it.
    fx.messages().answers = {false};
    EXPECT_FALSE(flow.DelRecord(sel, S("S1")));
    EXPECT_EQ(last().text, S("是否真的要删除当前选中的商品资料。"));
    EXPECT_EQ(count(S("ZLSPINFO")), S("1"));
    EXPECT_TRUE(flow.DelRecord(sel, S("S1")));
    EXPECT_EQ(count(S("ZLSPINFO")), S("0"));
    // An empty code without multiple selection means there is no current record.
    EXPECT_FALSE(flow.DelRecord(sel, QString()));
    EXPECT_EQ(last().text, S("当前没有商品记录。"));
}

TEST_F(GoodsTest, DeletingMarkedItemsKeepsTheUsedOnesAndNamesThem) {
    add("S1");
    add("S2");
    add("S3");
    fx.exec(S("INSERT INTO BUSBILL_2 (BILLCODE, SPCODE) VALUES ('B', 'S1')"));
    fx.exec(S("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'S3', 0)"));
    GoodsSelection sel;
    sel.multiSelect = true;
    // Multiple selection with nothing marked is refused before anything else.
    EXPECT_FALSE(flow.DelRecord(sel, QString()));
    EXPECT_EQ(last().text, S("请选择需要删除的商品。"));
    sel.marked = {S("S1"), S("S2"), S("S3")};
    // S2 is deleted. The used S1 and S3 are named in a single message, joined by commas with a
    // trailing comma, and the call still reports success.
    EXPECT_TRUE(flow.DelRecord(sel, QString()));
    EXPECT_EQ(last().kind, MessageKind::Information);
    EXPECT_EQ(last().text, S("商品编码：S1,S3, 已经在出入库单据中使用，不能删除。"));
    EXPECT_EQ(fx.scalar(S("SELECT LIST(SPCODE) FROM (SELECT SPCODE FROM ZLSPINFO ORDER BY SPCODE)")),
              S("S1,S3"));
}

TEST_F(GoodsTest, BatchOperationsReachEveryListedItemNotOnlyFifty) {
    // Sixty items are more than fifty, so a batch that stopped at the first fifty listed rows
    // would leave some untouched.
    for (int i = 1; i <= 60; ++i)
        add(QStringLiteral("A%1").arg(i, 3, 10, QChar(u'0')).toUtf8().constData());
    GoodsInput drink = item("B001", "可乐");
    drink.category = S("2)饮料");
    svc.saveNew(drink, false);

    GoodsSelection sel;
    // Without multiple selection, the batch covers every row the filter lists, here the 60 items
    // of class 1. B001 in class 2 stays enabled.
    sel.filter.classIds = {1};
    fx.messages().answers = {true};
    ASSERT_TRUE(flow.SetState(sel, false));
    EXPECT_EQ(fx.messages().log[0].text, S("是否执行批量操作，执行后将对当前表格中的数据进行设置。"));
    EXPECT_EQ(last().text, S("已设置成功, 请刷新数据"));
    EXPECT_EQ(count(S("ZLSPINFO WHERE SPSTATE=FALSE")), S("60"));
    EXPECT_EQ(count(S("ZLSPINFO WHERE SPCODE='B001' AND SPSTATE=TRUE")), S("1"));

    // The prompt's answer 25.5 is written to SPHI of all 60 items.
    fx.messages().inputs = {S("25.5")};
    ASSERT_TRUE(flow.SetLimit(sel, GoodsLimit::Upper));
    EXPECT_EQ(count(S("ZLSPINFO WHERE SPHI=25.5")), S("60"));

    sel.multiSelect = true;
    sel.marked = {S("A001"), S("A060")};
    // Marked items now take the place of the filter. A non-numeric answer raises an error and
    // writes no limit.
    fx.messages().inputs = {S("abc")};
    EXPECT_FALSE(flow.SetLimit(sel, GoodsLimit::Lower));
    EXPECT_EQ(last().kind, MessageKind::Error);
    EXPECT_EQ(last().text, S("请输入一个合法的数值。"));
    EXPECT_EQ(count(S("ZLSPINFO WHERE SPLOW IS NOT NULL AND SPLOW<>0")), S("0"));

    fx.messages().log.clear();
    // The callback supplies the target class id. The two marked items plus B001 make three rows in
    // class 2.
    ASSERT_TRUE(flow.SetCategory(sel, [] { return std::optional<qint64>(2); }));
    EXPECT_EQ(fx.messages().log[0].text, S("是否真的要操作当前选中的商品资料。"));
    EXPECT_EQ(last().text, S("修改成功，请点击刷新按钮"));
    EXPECT_EQ(count(S("ZLSPINFO WHERE CLASSID=2")), S("3"));

    sel.marked.clear();
    EXPECT_FALSE(flow.SetState(sel, true));
    EXPECT_EQ(last().text, S("请选择需要操作的商品。"));

    // A filter that lists nothing is refused with a message before any question is asked.
    GoodsSelection empty;
    empty.filter.field = S("SpName");
    empty.filter.key = S("没有这个");
    EXPECT_FALSE(flow.SetState(empty, true));
    EXPECT_EQ(last().text, S("当前没有商品记录。"));
}

TEST_F(GoodsTest, MnemonicCodesAreRegeneratedForTheListedItems) {
    add("S1", "可口可乐");
    add("S2", "佛山");
    // Clearing IMCODE makes the regeneration visible. The exact S1 filter leaves S2 empty, and an
    // empty filter then covers both. 佛 gets no letter and is marked '?', giving ?S.
    fx.exec(S("UPDATE ZLSPINFO SET IMCODE=NULL"));
    GoodsListFilter f;
    f.field = S("SpCode");
    f.key = S("S1");
    f.exact = true;
    ASSERT_TRUE(flow.MakeIMCodes(f));
    EXPECT_EQ(last().text, S("生成拼音简码成功, 请刷新数据"));
    EXPECT_EQ(col("IMCODE", "S1"), S("KKKL"));
    EXPECT_EQ(col("IMCODE", "S2"), QString());
    ASSERT_TRUE(flow.MakeIMCodes({}));
    EXPECT_EQ(col("IMCODE", "S2"), S("?S"));
}

} // namespace

// Each change of a goods is logged with what changed; a refused delete leaves no row.
TEST_F(GoodsTest, ChangesAreLoggedWithWhatChanged) {
    // Reads the newest OPLOG row as operation|object|detail, showing a null detail as empty; it
    // shadows the fixture's last().
    const auto last = [&] {
        return fx.scalar(
            S("SELECT FIRST 1 OPERATION || '|' || OBJECTNAME || '|' || COALESCE(DETAIL, '') FROM "
              "OPLOG ORDER BY LOGID DESC"));
    };
    add("S1", "钳子");
    EXPECT_TRUE(last().startsWith(S("新增资料|商品 S1|"))) << last().toStdString();
    GoodsInput edit = item("S1", "尖嘴钳");
    // The edit's detail records each changed column as JSON holding the old and new values.
    svc.saveEdit(edit);
    EXPECT_TRUE(last().startsWith(S("修改资料|商品 S1|"))) << last().toStdString();
    EXPECT_TRUE(last().contains(S("\"SPNAME\":[\"钳子\",\"尖嘴钳\"]"))) << last().toStdString();
    // Counts the rows before an unchanged save, to show that save adds none.
    const QString rows = count(S("OPLOG"));
    svc.saveEdit(edit); // nothing changed: nothing to log
    EXPECT_EQ(count(S("OPLOG")), rows);
    // The delete entry keeps the removed item's name in its detail.
    svc.remove(S("S1"));
    EXPECT_TRUE(last().startsWith(S("删除资料|商品 S1|"))) << last().toStdString();
    EXPECT_TRUE(last().contains(S("尖嘴钳"))) << "what was deleted stays readable";
}
