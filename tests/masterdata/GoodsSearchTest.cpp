/*
 * Checks the goods list and picker queries against a test database. Each test saves items through
 * GoodsService, runs GoodsListRows or GoodsPickRows with a filter, and compares the SPCODE column
 * of the result. The list filter takes one search field with a contains or exact key, plus
 * category ids and a hide-disabled switch. The picker matches one key against several columns of
 * the items in use. gtest builds a new fixture object for each test.
 */
#include "masterdata/GoodsSearch.h"

#include "masterdata/Goods.h"
#include "testutil/TestDb.h"

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace vx::masterdata;

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class GoodsSearchTest : public ::testing::Test {
protected:
    // Fills only the fields these searches read. The category is the bare class id as text (2
    // becomes "2"), and inUse chooses between the enabled and disabled state labels.
    void add(const char* code, const char* name, qint64 classId = 1, bool inUse = true,
             const char* barcode = "", const char* note = "") {
        GoodsInput in;
        in.code = S(code);
        in.name = S(name);
        in.category = QString::number(classId);
        in.state = inUse ? S("启用") : S("停用");
        in.barcode = S(barcode);
        in.remark = S(note);
        GoodsService(fx.dm()).saveNew(in, false);
    }
    // Looks the SPCODE column up by name, so the result does not depend on the column order the
    // query returns.
    static QStringList codes(const db::ResultTable& t) {
        QStringList r;
        const int c = t.columnIndex(S("SPCODE"));
        for (const auto& row : t.rows)
            r.append(db::toText(row[c]));
        return r;
    }
    QStringList listed(const char* field, const char* key, bool exact = false) {
        GoodsListFilter f;
        f.field = S(field);
        f.key = S(key);
        f.exact = exact;
        return codes(GoodsListRows(fx.dm(), f));
    }
    // The braces give an empty category list and the key, so only the key narrows the picker.
    QStringList picked(const char* key) { return codes(GoodsPickRows(fx.dm(), {{}, S(key)})); }

    test::DmFixture fx;
};

TEST_F(GoodsSearchTest, TheListHoldsEveryItemInCodeOrder) {
    // Items are added from S060 down to S001, so an ascending result shows that the query sorts by
    // code rather than by insertion. The arg call pads to three digits (7 becomes S007), which
    // makes text order match numeric order.
    for (int i = 60; i >= 1; --i)
        add(QStringLiteral("S%1").arg(i, 3, 10, QChar(u'0')).toUtf8().constData(), "螺丝");
    const db::ResultTable all = GoodsListRows(fx.dm(), {});
    ASSERT_EQ(all.rows.size(), 60);
    EXPECT_EQ(codes(all).first(), S("S001"));
    EXPECT_EQ(codes(all).last(), S("S060"));
    // SPFIELD5 is a column no search uses, so finding it shows the list selects every column.
    EXPECT_TRUE(all.columns.contains(S("SPFIELD5"))) << "every column of the goods table";
    EXPECT_EQ(listed("SpCode", "S055", true), QStringList{S("S055")});
}

// Keys go in as bound parameters and LIKE patterns escape their wildcards.
TEST_F(GoodsSearchTest, ListSearchMatchesKeysLiterally) {
    // S2 and S5 are near misses. Read as raw LIKE wildcards, "0%" would also match 1000纯棉 and "_"
    // would also match AXB.
    add("S1", "100%纯棉");
    add("S2", "1000纯棉");
    add("S3", "O'Brien");
    add("S4", "A_B");
    add("S5", "AXB");
    add("S6", "C\\D");
    struct Case {
        const char* field;
        const char* key;
        bool exact;
        QStringList expected;
    };
    // Exact keys need the whole value, so O'Bri finds nothing. A blank key acts as no key and
    // returns all six. IMCode OBRIEN finds S3 through the mnemonic code saved from its name.
    const QList<Case> cases = {
        {"SpName", "%", false, {S("S1")}},
        {"SpName", "0%", false, {S("S1")}},
        {"SpName", "'", false, {S("S3")}},
        {"SpName", "O'Brien", true, {S("S3")}},
        {"SpName", "O'Bri", true, {}},
        {"SpName", "_", false, {S("S4")}},
        {"SpName", "\\", false, {S("S6")}},
        {"SpName", "  ", false, {S("S1"), S("S2"), S("S3"), S("S4"), S("S5"), S("S6")}},
        {"SpCode", "s", false, {}}, // the list compares with regard to case
        {"IMCode", "OBRIEN", true, {S("S3")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.key);
        EXPECT_EQ(listed(c.field, c.key, c.exact), c.expected);
    }
    // A field name outside the allowed search fields is refused with UserError. Here the field is
    // text that would change the WHERE clause if it were pasted into the SQL.
    EXPECT_THROW(listed("SPNAME=SPNAME OR 1", "x"), UserError) << "only the window's search fields";
}

TEST_F(GoodsSearchTest, CategoryAndStateNarrowTheList) {
    add("S1", "甲", 1);
    add("S2", "乙", 2);
    add("S3", "丙", 3, false);
    GoodsListFilter f;
    // Class ids 2 and 3 include the disabled S3. Setting hideDisabled then drops it, leaving only
    // S2.
    f.classIds = {2, 3};
    EXPECT_EQ(codes(GoodsListRows(fx.dm(), f)), (QStringList{S("S2"), S("S3")}));
    f.hideDisabled = true;
    EXPECT_EQ(codes(GoodsListRows(fx.dm(), f)), QStringList{S("S2")});

    // GoodsListQuery returns the statement built for the same filter; the test pins its fixed head
    // and its ordering by code.
    const BoundSql q = GoodsListQuery(f);
    EXPECT_TRUE(q.sql.startsWith(S("SELECT * FROM ZLSPINFO WHERE 1=1"))) << q.sql.toStdString();
    EXPECT_TRUE(q.sql.endsWith(S(" ORDER BY SPCODE ASC")));
}

TEST_F(GoodsSearchTest, ThePickerOffersGoodsInUseByAnyOfItsColumns) {
    // S1 carries a barcode, S2 is disabled, S3 has a note containing %, and S4 is named kk. "KK"
    // matches S1's mnemonic KKKL and S4's name. "%" matches only S3, through its note. The search
    // box's hint text counts as no key.
    add("S1", "可口可乐 500ml", 1, true, "6901234567892");
    add("S2", "百事可乐", 2, false);
    add("S3", "雪碧", 2, true, "", "买一送一 50%");
    add("S4", "kk", 1);
    struct Case {
        const char* key;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"", {S("S1"), S("S3"), S("S4")}},
        {"kkkl", {S("S1")}}, // the mnemonic code is compared without regard to case
        {"KK", {S("S1"), S("S4")}},
        {"可乐", {S("S1")}}, // S2 is disabled
        {"6901234", {S("S1")}},
        {"S3", {S("S3")}},
        {"%", {S("S3")}},
        {"'", {}},
        {"输入编码、名称、规格、条码、拼音码等关键字按回车键搜索", {S("S1"), S("S3"), S("S4")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(picked(c.key), c.expected);
    }
    // With an empty key, the category list {2} alone selects. S2 is in class 2 but disabled, so
    // only S3 remains.
    EXPECT_EQ(codes(GoodsPickRows(fx.dm(), {{2}, QString()})), QStringList{S("S3")});
}

TEST_F(GoodsSearchTest, PickerPriceColumnAndStockLabel) {
    struct Case {
        const char* type;
        const char* column;
    };
    // The lowercase pd is accepted like the others. An empty or unlisted type such as SK gives an
    // empty column name.
    for (const Case& c :
         {Case{"JH", "SPINPRICE"}, Case{"pd", "SPINPRICE"}, Case{"LR", "SPINPRICE"}, Case{"XS", "SPOUTPRICE"},
          Case{"CK", "SPOUTPRICE"}, Case{"XT", "SPOUTPRICE"}, Case{"", ""}, Case{"SK", ""}})
        EXPECT_EQ(GoodsPickPriceColumn(S(c.type)), S(c.column)) << c.type;

    // CountSet sets the quantity format, so 12.345 shows as 12.35. A warehouse without a STOCKINFO
    // row gives 0 rather than 0.00.
    fx.dm().Set.CountSet = S("0.00");
    fx.exec(S("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'S1', 12.345)"));
    EXPECT_EQ(GoodsStockQtyText(fx.dm(), S("主仓"), S("S1")), S("12.35"));
    EXPECT_EQ(GoodsStockQtyText(fx.dm(), S("分仓"), S("S1")), S("0"));
}

} // namespace
