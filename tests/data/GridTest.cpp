/*
 * Tests that GridQuery reads a statement's rows in batches and serves cells by field name or model
 * index, and that GridSortProxy orders them by value. Also tests that ListWhere builds filter SQL
 * with bound parameters, and that column captions are saved per table, field and flag. The
 * GridTest fixture hands its DmFixture connection to one GridQuery. addGoods fills ZLSPINFO with
 * numbered goods. column reads one field down every loaded row, mapping each position through the
 * proxy's sourceRow when a proxy is given. The plain TEST cases build their own DmFixture.
 */
#include "common/Text.h"
#include "data/GridQuery.h"

#include "common/Common.h"
#include "common/UserError.h"
#include "data/ListFilter.h"
#include "testutil/TestDb.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

class GridTest : public ::testing::Test {
protected:
    test::DmFixture fx;
    // This must stay declared after fx, because members are built in declaration order and this
    // initializer calls fx.conn().
    GridQuery grid{fx.conn()};

    // Goods S00001 .. S<n> named "n1".., purchase price = number / 2.
    void addGoods(int n) {
        // The recursive CTE starts from the one-row RDB$DATABASE and counts n up to the argument.
        // LPAD pads the number to five digits and dividing by 2.0 keeps the half, so n = 7 gives
        // code S00007, name n7 and price 3.5.
        fx.exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPINPRICE) "
                               "WITH RECURSIVE r (n) AS (SELECT 1 FROM RDB$DATABASE UNION ALL "
                               "SELECT n + 1 FROM r WHERE n < %1) "
                               "SELECT 'S' || LPAD(n, 5, '0'), 'n' || n, n / 2.0 FROM r")
                    .arg(n));
    }
    QStringList column(const QString& field, const GridSortProxy* sorted = nullptr) {
        QStringList out;
        // The loop runs over the grid's own row count, so with a proxy it assumes the proxy shows
        // every grid row. In these tests sorting has already fetched them all.
        for (int r = 0; r < grid.rowCount(); ++r)
            out.append(grid.text(sorted ? sorted->sourceRow(r) : r, field));
        return out;
    }
};

TEST_F(GridTest, OpensWithOneBatchAndReadsTheRestOnDemand) {
    addGoods(1000);
    // With a batch size of 100 the 1000 goods need ten fetches, so each step below can be checked
    // against a batch boundary.
    grid.setBatchSize(100);
    grid.open(QStringLiteral("SELECT * FROM ZLSPINFO ORDER BY SPCODE"));
    EXPECT_TRUE(grid.isOpen());
    EXPECT_EQ(grid.rowCount(), 100);
    EXPECT_TRUE(grid.canFetchMore({}));
    EXPECT_FALSE(grid.isEmpty());

    grid.fetchMore({});
    EXPECT_EQ(grid.rowCount(), 200);
    // Rows are zero-based, so row 199 is the 200th good, S00200.
    EXPECT_EQ(grid.text(199, QStringLiteral("spcode")), QStringLiteral("S00200"));

    // Finding a row beyond what was read fetches until it is there.
    EXPECT_EQ(grid.locate(QStringLiteral("SPCODE"), QStringLiteral("S00450")), 449);
    // S00450 is row 449, which falls in the fifth batch. Whole batches are read, so 500 rows are
    // loaded and not 450.
    EXPECT_EQ(grid.rowCount(), 500);

    grid.fetchAll();
    EXPECT_EQ(grid.rowCount(), 1000);
    EXPECT_TRUE(grid.atEnd());
    EXPECT_FALSE(grid.canFetchMore({}));
    // A key that is not in the result returns -1 once every row has been read.
    EXPECT_EQ(grid.locate(QStringLiteral("SPCODE"), QStringLiteral("S99999")), -1);
}

TEST_F(GridTest, AnOpenCursorDoesNotHoldBackWriters) {
    addGoods(50);
    grid.setBatchSize(10);
    grid.open(QStringLiteral("SELECT * FROM ZLSPINFO ORDER BY SPCODE"));
    // This guard makes sure the writes below happen while rows are still unread.
    ASSERT_FALSE(grid.atEnd());
    // Another unit of work changes and deletes listed rows while the list is half read.
    fx.exec(QStringLiteral("UPDATE ZLSPINFO SET SPNAME='changed' WHERE SPCODE='S00001'"));
    fx.exec(QStringLiteral("DELETE FROM ZLSPINFO WHERE SPCODE='S00050'"));
    grid.fetchAll();
    // The later fetch no longer sees the deleted S00050, so 50 goods leave 49 rows.
    EXPECT_EQ(grid.rowCount(), 49);
    // Row 0 came with the first batch, so it keeps the name it had when it was read.
    EXPECT_EQ(grid.text(0, QStringLiteral("SPNAME")), QStringLiteral("n1")); // as read
}

TEST_F(GridTest, EmptyClosedAndFailedStatements) {
    grid.open(QStringLiteral("SELECT * FROM ZLSPINFO"));
    EXPECT_TRUE(grid.isOpen());
    EXPECT_TRUE(grid.isEmpty());
    EXPECT_TRUE(grid.atEnd());
    // The field is looked up with a lower-case name, and the test expects position 1 in the
    // table's column order.
    EXPECT_EQ(grid.fieldIndex(QStringLiteral("spname")), 1);

    // A failed open throws and leaves the grid closed and empty. Nothing from the earlier open
    // statement survives.
    EXPECT_THROW(grid.open(QStringLiteral("SELECT * FROM NO_SUCH_TABLE")), db::DbError);
    EXPECT_FALSE(grid.isOpen());
    EXPECT_EQ(grid.rowCount(), 0);

    addGoods(3);
    grid.open(QStringLiteral("SELECT * FROM ZLSPINFO"));
    // close drops the rows that open had read, so rowCount returns to 0.
    grid.close();
    EXPECT_FALSE(grid.isOpen());
    EXPECT_EQ(grid.rowCount(), 0);
}

TEST_F(GridTest, DisplayFieldsPickAndOrderTheColumns) {
    addGoods(2);
    // The display list picks the columns and sets their order, mixes letter case, and names a
    // computed field that is registered only afterwards, before open.
    grid.setDisplayFields({QStringLiteral("SPNAME"), QStringLiteral("spcode"), QStringLiteral("NOGET")});
    grid.addComputedField(QStringLiteral("NOGET"), [](const GridRow& r) -> db::Value {
        return db::toCurrency(r.value(QStringLiteral("SPINPRICE"))) + Currency::fromInt(1);
    });
    grid.open(QStringLiteral("SELECT * FROM ZLSPINFO ORDER BY SPCODE"));
    ASSERT_EQ(grid.columnCount(), 3);
    EXPECT_EQ(grid.data(grid.index(1, 0)).toString(), QStringLiteral("n2"));
    EXPECT_EQ(grid.data(grid.index(1, 1)).toString(), QStringLiteral("S00002"));
    // Row 1 is S00002 with price 2 / 2 = 1.0, and the computed column adds 1 to give 2.
    EXPECT_EQ(grid.data(grid.index(1, 2)).toString(), QStringLiteral("2")); // 2 / 2 + 1
    // ValueRole returns the typed db::Value rather than text. For row 0 that is 0.5 + 1 = 1.5.
    const db::Value v = grid.data(grid.index(0, 2), GridQuery::ValueRole).value<db::Value>();
    EXPECT_EQ(db::toCurrency(v), Currency::parse(u"1.5"));
    grid.setColumnTitle(0, QStringLiteral("商品名称"));
    EXPECT_EQ(grid.headerData(0, Qt::Horizontal).toString(), QStringLiteral("商品名称"));
    // A column without its own title shows the field name as it was given to setDisplayFields,
    // here in lower case.
    EXPECT_EQ(grid.headerData(1, Qt::Horizontal).toString(), QStringLiteral("spcode"));
}

TEST_F(GridTest, SortingFetchesEverythingAndOrdersByValue) {
    addGoods(30);
    fx.exec(QStringLiteral("UPDATE ZLSPINFO SET SPINPRICE=NULL WHERE SPCODE='S00007'"));
    // A batch of 5 leaves most of the 30 rows unread, so the atEnd check shows that sorting read
    // them all.
    grid.setBatchSize(5);
    grid.open(QStringLiteral("SELECT SPCODE, SPNAME, SPINPRICE FROM ZLSPINFO ORDER BY SPCODE"));
    GridSortProxy sorted;
    sorted.setGridQuery(&grid);

    sorted.sort(2, Qt::DescendingOrder);
    EXPECT_TRUE(grid.atEnd());
    ASSERT_EQ(sorted.rowCount(), 30);
    const QStringList byPrice = column(QStringLiteral("SPCODE"), &sorted);
    // Compared as text, "9.5" would sort above "15". Compared as numbers, S00030 (15) comes first
    // and S00029 (14.5) second.
    EXPECT_EQ(byPrice.first(), QStringLiteral("S00030")); // 15 before 9.5 (not as text)
    EXPECT_EQ(byPrice.at(1), QStringLiteral("S00029"));
    // The NULL price sorts below every number, so in descending order it comes last.
    EXPECT_EQ(byPrice.last(), QStringLiteral("S00007")); // NULL lowest

    // Names as numbers in text: n10 sorts before n2.
    sorted.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(column(QStringLiteral("SPNAME"), &sorted).mid(0, 3),
              (QStringList{QStringLiteral("n1"), QStringLiteral("n10"), QStringLiteral("n11")}));

    // A new statement starts in its own order again.
    grid.open(QStringLiteral("SELECT SPCODE, SPNAME, SPINPRICE FROM ZLSPINFO ORDER BY SPCODE DESC"));
    // Opening a new statement clears the proxy's sort column to -1, and proxy row 0 maps to the
    // first row in the statement's own DESC order.
    EXPECT_EQ(sorted.sortColumn(), -1);
    EXPECT_EQ(grid.text(sorted.sourceRow(0), QStringLiteral("SPCODE")), QStringLiteral("S00030"));
}

TEST_F(GridTest, ChineseTextSortsInPinyinOrder) {
    for (const QString& n :
         {QStringLiteral("中国"), QStringLiteral("北京"), QStringLiteral("上海"), QStringLiteral("安徽")})
        fx.exec(QStringLiteral("INSERT INTO ZLTYPE (TYPENAME, \"TYPE\") VALUES ('%1', 1)").arg(n));
    grid.open(QStringLiteral("SELECT TYPENAME FROM ZLTYPE"));
    GridSortProxy sorted;
    sorted.setGridQuery(&grid);
    // The expected order follows the pinyin readings, starting a, b, s, z. It does not follow the
    // code-point order of the characters.
    sorted.sort(0);
    EXPECT_EQ(column(QStringLiteral("TYPENAME"), &sorted),
              (QStringList{QStringLiteral("安徽"), QStringLiteral("北京"), QStringLiteral("上海"),
                           QStringLiteral("中国")}));
}

TEST(ListStatements, FilterIsBoundNeverSpliced) {
    // Only SPNAME and SPSTATE may be searched. SPSTATE carries a third member set to true, and its
    // cases below turn words into a bound comparison or a condition that matches nothing.
    const QList<SearchField> fields = {{QStringLiteral("SPNAME"), QStringLiteral("名称")},
                                       {QStringLiteral("SPSTATE"), QStringLiteral("状态"), true}};
    struct Case {
        ListFilter filter;
        QString where;
        QString param; // empty: no parameter
    };
    const Case cases[] = {
        {{{}, QStringLiteral("SpName"), QStringLiteral("  "), true}, QStringLiteral(" WHERE 1=1"), {}},
        {{{}, QStringLiteral("SpName"), QStringLiteral(" O'Brien "), true},
         QStringLiteral(" WHERE 1=1 AND SPNAME=CAST(:sKey AS VARCHAR(2100))"),
         QStringLiteral("O'Brien")},
        {{{}, QStringLiteral("SpName"), QStringLiteral("5%_a\\"), false},
         QStringLiteral(" WHERE 1=1 AND SPNAME LIKE CAST(:sKey AS VARCHAR(2100)) ESCAPE '\\'"),
         QStringLiteral("%5\\%\\_a\\\\%")},
        {{{}, QStringLiteral("SpState"), QStringLiteral("停用"), false},
         QStringLiteral(" WHERE 1=1 AND SPSTATE=:sKey"),
         {}},
        {{{}, QStringLiteral("SpState"), QStringLiteral("也许"), false},
         QStringLiteral(" WHERE 1=1 AND 1=0"),
         {}},
        {{{7, 9}, {}, {}, false}, QStringLiteral(" WHERE 1=1 AND (CLASSID IN (7,9))"), {}},
    };
    for (const Case& c : cases) {
        const BoundSql b = ListWhere(c.filter, fields);
        EXPECT_EQ(b.sql, c.where) << c.filter.key.toStdString();
        // An empty param means the case does not check the parameter list. The SPSTATE case binds
        // :sKey, but its value is not checked here.
        if (!c.param.isEmpty()) {
            ASSERT_EQ(b.params.size(), 1);
            EXPECT_EQ(db::toText(b.params[0].second), c.param);
        }
    }
    ListFilter bad;
    bad.field = QStringLiteral("SpName;DROP");
    bad.key = QStringLiteral("x");
    // A field outside the allowed list is refused with a UserError before any SQL is built.
    EXPECT_THROW(ListWhere(bad, fields), UserError);

    // Firebird refuses an IN list of more than 1500 values: long lists are split.
    QList<qint64> many;
    for (int i = 1; i <= 2500; ++i)
        many.append(i);
    // The test expects 2500 ids to be spread over three separate IN groups.
    EXPECT_EQ(ClassIdCondition(many).count(QStringLiteral("CLASSID IN (")), 3);
}

TEST(ListStatements, FilterRunsAgainstTheTable) {
    test::DmFixture fx;
    // The doubled quote is SQL literal syntax, so the stored name is O'Brien 5%.
    fx.exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('S1', 'O''Brien 5%')"));
    fx.exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('S2', 'Brien 50')"));
    const QList<SearchField> fields = {{QStringLiteral("SPNAME"), QStringLiteral("名称")}};
    GridQuery g(fx.conn());
    // Each search must find only S1. O'Brien is not part of the name "Brien 50". As a partial key,
    // 5% has its % escaped, so "50" does not match it. The exact search matches the full name.
    const QList<QPair<QString, bool>> searches = {{QStringLiteral("O'Brien"), false},
                                                  {QStringLiteral("5%"), false},
                                                  {QStringLiteral("O'Brien 5%"), true}};
    for (const auto& s : searches) {
        ListFilter f;
        f.field = QStringLiteral("SPNAME");
        f.key = s.first;
        f.exact = s.second;
        const BoundSql b = ListWhere(f, fields);
        g.open(QStringLiteral("SELECT * FROM ZLSPINFO") + b.sql, b.params);
        ASSERT_EQ(g.rowCount(), 1) << s.first.toStdString();
        EXPECT_EQ(g.text(0, QStringLiteral("SPCODE")), QStringLiteral("S1"));
    }
}

TEST(ColumnSettings, FlagFollowsTheBillListsOnly) {
    // The test expects the frm prefix to be dropped whatever its case and the rest upper-cased,
    // but only for the bill lists. frmZlSp and frmCKDB get an empty flag.
    EXPECT_EQ(ColumnSettingsFlag(QStringLiteral("frmSXCH")), QStringLiteral("SXCH"));
    EXPECT_EQ(ColumnSettingsFlag(QStringLiteral("FRMscrk")), QStringLiteral("SCRK"));
    EXPECT_EQ(ColumnSettingsFlag(QStringLiteral("frmZlSp")), QString());
    EXPECT_EQ(ColumnSettingsFlag(QStringLiteral("frmCKDB")), QString());
}

TEST(ColumnSettings, CaptionUpdatesTheFirstMatchingRowOrAppends) {
    test::DmFixture fx;
    Tdm& dm = fx.dm();
    // A caption is keyed by table, field and flag. The five saves use three distinct keys, so the
    // repeated SXCH and ZLSPINFO keys update their rows in place.
    SaveFieldCaption(
        dm, {QStringLiteral("ZLSPINFO"), QStringLiteral("SPNAME"), QStringLiteral("品名"), QString()});
    SaveFieldCaption(dm, {QStringLiteral("BUSBILL"), QStringLiteral("BILLCODE"), QStringLiteral("单号"),
                          QStringLiteral("SXCH")});
    SaveFieldCaption(dm, {QStringLiteral("BUSBILL"), QStringLiteral("BILLCODE"), QStringLiteral("进货单号"),
                          QStringLiteral("CKJH")});
    SaveFieldCaption(dm, {QStringLiteral("BUSBILL"), QStringLiteral("BILLCODE"), QStringLiteral("送货单号"),
                          QStringLiteral("SXCH")});
    SaveFieldCaption(
        dm, {QStringLiteral("ZLSPINFO"), QStringLiteral("SPNAME"), QStringLiteral("商品"), QString()});

    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM SYSFIELDINFO")), QStringLiteral("3"));
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT SHOWNAME FROM SYSFIELDINFO WHERE FLAG='SXCH'")),
              QStringLiteral("送货单号"));
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT SHOWNAME FROM SYSFIELDINFO WHERE FTABLENAME='ZLSPINFO'")),
              QStringLiteral("商品"));
    // GetFieldInfo takes the table, then the flag, then the field. The empty flag finds the
    // ZLSPINFO caption saved without a flag.
    EXPECT_EQ(dm.GetFieldInfo(QStringLiteral("BUSBILL"), QStringLiteral("CKJH"), QStringLiteral("BILLCODE")),
              QStringLiteral("进货单号"));
    EXPECT_EQ(dm.GetFieldInfo(QStringLiteral("ZLSPINFO"), QString(), QStringLiteral("SPNAME")),
              QStringLiteral("商品"));
    // The in-memory caption list also holds three rows, so saving keeps it in step with the table.
    EXPECT_EQ(dm.FieldCaptions.rows().size(), 3);
}

} // namespace
