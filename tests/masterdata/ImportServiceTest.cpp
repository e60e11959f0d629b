/*
 * Drives ImportService's goods, trading unit and employee imports against a test database, writing
 * each sheet to a real workbook file and reading it back as the import dialog would. Every test
 * builds a mapping from sheet column titles to fields and calls one import. It then checks the
 * returned outcome, the single message the service logs and the rows that reached the tables.
 * Refusals must write nothing, so one bad row anywhere stops the whole sheet. The last tests cover
 * a file that is no workbook and the shipped template files.
 */
#include "masterdata/ImportService.h"

#include "common/Common.h"
#include "testutil/SheetFixtures.h"
#include "testutil/TestDb.h"
#include "testutil/XlsWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

namespace {

using namespace vx;
using namespace vx::masterdata;
using vx::test::TestSheet;
using Outcome = ImportResult::Outcome;

// Turns a UTF-8 literal into a QString, so the Chinese column titles and message texts in the
// source compare exactly with what the service produces.
QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A sheet as the reader gives it, built from a fixture workbook.
Sheet sheetOf(const QString& file) {
    // Only the first sheet of the workbook is imported in these tests.
    return Workbook::open(file).sheet(0);
}

// fx is declared first because members are built in declaration order; dir holds every workbook
// written during one test and goes away with the fixture.
class ImportTest : public ::testing::Test {
protected:
    vx::test::DmFixture fx;
    QTemporaryDir dir;

    // Each call writes a fresh file (in1.xlsx, in2.xlsx and so on), so a loop of cases never reads
    // a sheet left from the previous round. A failed write is reported, but the sheet is still
    // read.
    Sheet xlsx(const QList<QVariantList>& rows) {
        const QString file = dir.filePath(QStringLiteral("in%1.xlsx").arg(++m_files));
        EXPECT_TRUE(vx::test::WriteTestXlsx(file, {{QStringLiteral("Sheet1"), rows}}));
        return sheetOf(file);
    }
    // Returns the count as the text the fixture gives back, so tests compare it with strings such
    // as "0".
    QString count(const QString& table) { return fx.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table); }
    // Checks that exactly one message was logged since the log was last cleared and returns it;
    // tests clear the log before each import for this to hold.
    const vx::test::RecordedMessage& onlyMessage() {
        EXPECT_EQ(fx.messages().log.size(), 1);
        return fx.messages().log.last();
    }

    // A mapping that is complete for the three-column sheets used below. The number before the
    // bracket in the category is what ends up in CLASSID: "3)饮料" gives 3 in the first test.
    static GoodsImportMap goodsMap() {
        GoodsImportMap m;
        m.code = S("编码");
        m.name = S("名称");
        m.inPrice = S("单价");
        m.category = S("3)饮料");
        m.state = S("启用");
        return m;
    }

private:
    // Numbers the workbook files so names never repeat within one test.
    int m_files = 0;
};

TEST_F(ImportTest, GoodsAreWrittenWithCodesPricesAndDefaults) {
    // With this price setting the cost price 12.346 is expected back as 12.3500: rounded to two
    // places and stored with four.
    fx.dm().Set.PriceSet = S("0.00");
    // The first code has spaces on both sides and the barcode arrives as a number cell; both must
    // come out as plain text, " S001 " as S001 and the barcode without a decimal part. The second
    // row gives its price as text and leaves spec and barcode empty.
    const Sheet sheet = xlsx({{S("编码"), S("名称"), S("单价"), S("规格"), S("条码")},
                              {S(" S001 "), S("可口可乐 500ml"), 12.346, S("500ml"), 6901234567892.0},
                              {S("S002"), S("O'Brien 红茶"), S("3.5"), QVariant(), QVariant()}});
    GoodsImportMap map = goodsMap();
    map.spec = S("规格");
    map.barcode = S("条码");
    const ImportResult r = ImportService(fx.dm()).ImportGoods(sheet, map);
    EXPECT_EQ(r.outcome, Outcome::Imported);
    EXPECT_EQ(r.rows, 2);
    const auto& msg = onlyMessage();
    EXPECT_EQ(msg.kind, MessageKind::Notice);
    EXPECT_EQ(msg.text, S("本次导入操作已完成。共导入 2 条记录。"));
    EXPECT_EQ(msg.caption, S("友情提示"));

    // The record is joined into one string so one comparison covers every column. The search code
    // keeps the name's Latin letters and digits upper-cased, the unmapped SPOUTPRICE and SPHI
    // default to 0.0000, SPPINPAI stays empty, the enabled state becomes TRUE and OPERMAN is
    // admin.
    EXPECT_EQ(
        fx.scalar(S("SELECT SPNAME||'|'||IMCODE||'|'||SPINPRICE||'|'||SPOUTPRICE||'|'||SPKG||'|'||SPSN"
                    "||'|'||CLASSID||'|'||SPSTATE||'|'||OPERMAN||'|'||SPPINPAI||'|'||SPHI FROM ZLSPINFO "
                    "WHERE SPCODE='S001'")),
        S("可口可乐 500ml|KKKL500ML|12.3500|0.0000|500ml|6901234567892|3|TRUE|admin||0.0000"));
    // The apostrophe is stored in the name as it stands and left out of the search code, which is
    // built as OBRIENHC.
    EXPECT_EQ(fx.scalar(S("SELECT SPNAME||'|'||IMCODE||'|'||SPINPRICE FROM ZLSPINFO WHERE SPCODE='S002'")),
              S("O'Brien 红茶|OBRIENHC|3.5000"));
    // The entry and last-change stamps must parse in the program's date-time format and be equal
    // for a new record.
    const QString stamp = fx.scalar(S("SELECT INPUTDATE FROM ZLSPINFO WHERE SPCODE='S001'"));
    EXPECT_TRUE(QDateTime::fromString(stamp, DateTimeFormat()).isValid()) << stamp.toStdString();
    EXPECT_EQ(stamp, fx.scalar(S("SELECT LASTDATE FROM ZLSPINFO WHERE SPCODE='S001'")));
}

// One broken mapping. what names the case in failure output, spoil breaks one field of a good
// mapping, text is the expected warning and combo names the selector that should get focus.
struct MappingCase {
    const char* what;
    std::function<void(GoodsImportMap&)> spoil;
    const char* text;
    const char* combo;
};

// A broken mapping gets Incomplete rather than Refused, so the dialog stays open with the named
// selector to fix.
TEST_F(ImportTest, GoodsMappingChecksKeepTheDialogOpen) {
    const Sheet sheet = xlsx({{S("编码"), S("名称"), S("单价")}, {S("S001"), S("茶"), 1}});
    // A column title that the sheet does not have is treated like no choice at all.
    const QList<MappingCase> cases = {
        {"code", [](GoodsImportMap& m) { m.code.clear(); }, "请选择商品编码对应的EXCEL列。", "cbbSpCode"},
        {"code not in sheet", [](GoodsImportMap& m) { m.code = S("货号"); }, "请选择商品编码对应的EXCEL列。",
         "cbbSpCode"},
        {"name", [](GoodsImportMap& m) { m.name.clear(); }, "请选择商品名称对应的EXCEL列。", "cbbSpName"},
        {"category", [](GoodsImportMap& m) { m.category.clear(); },
         "请选择本次导入的分类，如没有选择，请新建好对应的分类再导。", "cbbSpClass"},
        {"state", [](GoodsImportMap& m) { m.state.clear(); }, "请选择商品的使用状态。", "cbbSpState"},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared each round because onlyMessage expects exactly one message.
        fx.messages().log.clear();
        GoodsImportMap map = goodsMap();
        c.spoil(map);
        const ImportResult r = ImportService(fx.dm()).ImportGoods(sheet, map);
        EXPECT_EQ(r.outcome, Outcome::Incomplete);
        EXPECT_EQ(r.combo, S(c.combo));
        const auto& msg = onlyMessage();
        EXPECT_EQ(msg.kind, MessageKind::Warning);
        EXPECT_EQ(msg.text, S(c.text));
    }
    // None of the broken mappings writes a row.
    EXPECT_EQ(count(S("ZLSPINFO")), S("0"));
}

// One empty code among a hundred rows refuses the whole sheet, with one message rather than one
// per row.
TEST_F(ImportTest, AnEmptyCodeInRow57ImportsNothingAndSaysSoOnce) {
    QList<QVariantList> rows = {{S("编码"), S("名称"), S("单价")}};
    // Codes are padded to three digits, S001 to S100; row 57 gets an empty cell instead.
    for (int i = 1; i <= 100; ++i)
        rows.append({i == 57 ? QVariant() : QVariant(QStringLiteral("S%1").arg(i, 3, 10, QChar(u'0'))),
                     QStringLiteral("商品%1").arg(i), i});
    const ImportResult r = ImportService(fx.dm()).ImportGoods(xlsx(rows), goodsMap());
    EXPECT_EQ(r.outcome, Outcome::Refused);
    const auto& msg = onlyMessage();
    EXPECT_EQ(msg.kind, MessageKind::Information);
    EXPECT_EQ(msg.text, S("编码列有空值，不能导入，请打开EXCEL文件填写好编码列的内容。"));
    // The 56 good rows before the empty code are not written either.
    EXPECT_EQ(count(S("ZLSPINFO")), S("0"));
}

// Each bad sheet is refused as a whole with a message that names the problem.
TEST_F(ImportTest, BadGoodsSheetsWriteNothing) {
    // This record is the clash in the first case, and it is why every case expects the count to
    // stay at one.
    fx.exec(S("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('S009', '旧')"));
    // textStart must begin the message and textHas may occur anywhere in it. An empty textHas is
    // contained in every string, so those cases check only the start.
    struct Case {
        const char* what;
        QList<QVariantList> rows;
        MessageKind kind;
        const char* textStart;
        const char* textHas;
    };
    // Row numbers in the texts count the title row as row 1, so the second data row is reported as
    // row 3. A code repeated within the sheet is reported in the same words as one already in the
    // table.
    const QList<Case> cases = {
        {"existing code",
         {{S("编码"), S("名称"), S("单价")}, {S("S001"), S("a"), 1}, {S("S009"), S("b"), 1}},
         MessageKind::Error,
         "导入商品资料失败：",
         "第3行的编码“S009”已经存在"},
        {"code twice in the sheet",
         {{S("编码"), S("名称"), S("单价")}, {S("S001"), S("a"), 1}, {S("S001"), S("b"), 1}},
         MessageKind::Error,
         "导入商品资料失败：",
         "第3行的编码“S001”已经存在"},
        {"text in a price cell",
         {{S("编码"), S("名称"), S("单价")}, {S("S001"), S("a"), 1}, {S("S002"), S("b"), S("十元")}},
         MessageKind::Error,
         "导入商品资料失败：",
         "第3行“单价”列的内容“十元”不是有效的数值"},
        // What put and the windows refuse, an import refuses too.
        {"terminal escape in a name",
         {{S("编码"), S("名称"), S("单价")}, {S("S001"), S("a\x1B[2J"), 1}},
         MessageKind::Warning,
         "导入商品资料失败：EXCEL文件第2行：",
         "中含有控制字符，不能保存。"},
        {"code longer than its column",
         {{S("编码"), S("名称"), S("单价")}, {QString(1001, u'9'), S("a"), 1}},
         MessageKind::Warning,
         "导入商品资料失败：EXCEL文件第2行：",
         "的内容太长：最多1000个字符"},
        {"empty name",
         {{S("编码"), S("名称"), S("单价")}, {S("S001"), S("a"), 1}, {S("S002"), S("  "), 1}},
         MessageKind::Warning,
         "EXCEL文件中的商品名称字段为空，不能导入。请填好EXCEL列。",
         ""},
        {"no rows",
         {{S("编码"), S("名称"), S("单价")}},
         MessageKind::Warning,
         "EXCEL文件中没有要导入的数据。",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fx.messages().log.clear();
        const ImportResult r = ImportService(fx.dm()).ImportGoods(xlsx(c.rows), goodsMap());
        EXPECT_EQ(r.outcome, Outcome::Refused);
        const auto& msg = onlyMessage();
        EXPECT_EQ(msg.kind, c.kind);
        EXPECT_TRUE(msg.text.startsWith(S(c.textStart))) << msg.text.toStdString();
        EXPECT_TRUE(msg.text.contains(S(c.textHas))) << msg.text.toStdString();
        // A refusal found on row 3 must not leave row 2 behind; only the seeded record remains.
        EXPECT_EQ(count(S("ZLSPINFO")), S("1"));
    }
}

// A .xls whose price column holds formulas: FreeXL cannot give their values, so the column
// is reported instead of importing zeros; unmapped, the same column is harmless. The code
// is a number shown with zeros in front, and is imported as shown.
TEST_F(ImportTest, XlsFormulaColumnIsReportedWhenMapped) {
    // The .xls is built cell by cell because this format goes through a different reader than
    // .xlsx.
    const QString file = dir.filePath(S("公式.xls"));
    vx::test::XlsWriter w;
    // The code cell holds the number 123 with a six-zero display format, and the sale price cell
    // is a formula whose cached value is 2.4.
    w.sheet(S("商品"))
        .text(0, 0, S("编码"))
        .text(0, 1, S("名称"))
        .text(0, 2, S("单价"))
        .text(0, 3, S("售价"))
        .number(1, 0, 123, S("000000"))
        .text(1, 1, S("茶"))
        .number(1, 2, 2)
        .formula(1, 3, 2.4);
    ASSERT_TRUE(w.save(file));
    const Sheet sheet = sheetOf(file);

    GoodsImportMap map = goodsMap();
    map.outPrice = S("售价");
    // With the formula column mapped as sale price, the sheet is refused before anything is
    // written.
    EXPECT_EQ(ImportService(fx.dm()).ImportGoods(sheet, map).outcome, Outcome::Refused);
    const auto& msg = onlyMessage();
    EXPECT_EQ(msg.kind, MessageKind::Warning);
    EXPECT_TRUE(msg.text.contains(S("第2行“售价”列是公式"))) << msg.text.toStdString();
    EXPECT_EQ(count(S("ZLSPINFO")), S("0"));

    fx.messages().log.clear();
    // The default mapping leaves the formula column out, so the same sheet imports; the code
    // arrives as 000123, the display format applied to 123.
    EXPECT_EQ(ImportService(fx.dm()).ImportGoods(sheet, goodsMap()).outcome, Outcome::Imported);
    EXPECT_EQ(fx.scalar(S("SELECT SPINPRICE||'' FROM ZLSPINFO WHERE SPCODE='000123'")), S("2.0000"));
}

// The customer import fills its record in the same way: the search code is made from the name,
// both balances start at 0.0000 and the unmapped address stays empty.
TEST_F(ImportTest, TradingUnitsStartWithNoBalances) {
    const Sheet sheet = xlsx({{S("客户编码"), S("客户名称"), S("联系人"), S("电话")},
                              {S("K001"), S("重庆长城商行"), S("张三"), 13800000000.0}});
    CustomImportMap map;
    map.code = S("客户编码");
    map.name = S("客户名称");
    map.man = S("联系人");
    map.phone = S("电话");
    map.category = S("2)客户");
    // The disabled state is stored as FALSE in CUSSTATE.
    map.state = S("停用");
    EXPECT_EQ(ImportService(fx.dm()).ImportCustoms(sheet, map).outcome, Outcome::Imported);
    EXPECT_EQ(fx.scalar(S(
                  "SELECT CUSNAME||'|'||IMCODE||'|'||CUSMAN||'|'||CUSPHONE||'|'||CUSSTATE||'|'||YSMONEY||'|'"
                  "||YFMONEY||'|'||CLASSID||'|'||CUSADDR FROM ZLCUSTOM WHERE CUSCODE='K001'")),
              S("重庆长城商行|ZQZCSH|张三|13800000000|FALSE|0.0000|0.0000|2|"));

    // Its own checks, in its own order, and its own failure text.
    fx.messages().log.clear();
    // With both state and category missing, the state is reported, with its own selector name and
    // its own wording.
    CustomImportMap noState = map;
    noState.state.clear();
    noState.category.clear();
    EXPECT_EQ(ImportService(fx.dm()).ImportCustoms(sheet, noState).combo, S("cbbState"));
    EXPECT_EQ(onlyMessage().text, S("请选择使用状态。"));
    fx.messages().log.clear();
    // Importing the same sheet again clashes with K001 and is refused; the table still holds one
    // record.
    EXPECT_EQ(ImportService(fx.dm()).ImportCustoms(sheet, map).outcome, Outcome::Refused);
    EXPECT_TRUE(onlyMessage().text.startsWith(S("导客户资料失败：")));
    EXPECT_EQ(count(S("ZLCUSTOM")), S("1"));
}

TEST_F(ImportTest, EmployeesTakeTheSexChosenAndTodayWithoutADateColumn) {
    // Hire dates come as a date cell, as text with slashes and as a number, which is read as a
    // spreadsheet day number: 45000 gives 2023-03-15.
    const Sheet sheet = xlsx({{S("工号"), S("姓名"), S("入职")},
                              {S("E001"), S("吕绿"), QDate(2020, 5, 1)},
                              {S("E002"), S("李四"), S("2021/6/2")},
                              {S("E003"), S("王五"), 45000}});
    EmployeeImportMap map;
    map.code = S("工号");
    map.name = S("姓名");
    map.date = S("入职");
    // Sex and state are chosen once in the mapping and given to every row.
    map.sex = S("女性");
    map.state = S("在职");
    map.category = S("1)销售部");
    EXPECT_EQ(ImportService(fx.dm()).ImportEmployees(sheet, map).outcome, Outcome::Imported);
    EXPECT_EQ(
        fx.scalar(S("SELECT EMPNAME||'|'||IMCODE||'|'||EMPSEX||'|'||EMPINDATE||'|'||EMPSTATE||'|'||CLASSID "
                    "FROM ZLEMPLOYEE WHERE EMPCODE='E001'")),
        S("吕绿|LL|女性|2020-05-01|TRUE|1"));
    EXPECT_EQ(fx.scalar(S("SELECT EMPINDATE FROM ZLEMPLOYEE WHERE EMPCODE='E002'")), S("2021-06-02"));
    EXPECT_EQ(fx.scalar(S("SELECT EMPINDATE FROM ZLEMPLOYEE WHERE EMPCODE='E003'")), S("2023-03-15"));

    // The table is emptied first, since importing the same codes again would be refused.
    fx.exec(S("DELETE FROM ZLEMPLOYEE"));
    map.date.clear();
    EXPECT_EQ(ImportService(fx.dm()).ImportEmployees(sheet, map).outcome, Outcome::Imported);
    // With no date column mapped, every row gets the current date, so all three match
    // CURRENT_DATE.
    EXPECT_EQ(fx.scalar(S("SELECT COUNT(*) FROM ZLEMPLOYEE WHERE EMPINDATE=CURRENT_DATE")), S("3"));
}

// ZLEMPLOYEE has no key on the staff number, so the import itself refuses repeats.
TEST_F(ImportTest, RepeatedStaffNumbersAreRefused) {
    EmployeeImportMap map;
    map.code = S("工号");
    map.name = S("姓名");
    map.sex = S("男性");
    map.state = S("离职");
    map.category = S("1)销售部");
    // The seeded E009 is the clash for the first sheet; the second sheet repeats E001 within
    // itself.
    fx.exec(S("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME) VALUES ('E009', '旧')"));
    // Both sheets fail on row 3, the second data row, and leave only the seeded record.
    for (const auto& rows :
         {QList<QVariantList>{{S("工号"), S("姓名")}, {S("E001"), S("a")}, {S("E009"), S("b")}},
          QList<QVariantList>{{S("工号"), S("姓名")}, {S("E001"), S("a")}, {S("E001"), S("b")}}}) {
        fx.messages().log.clear();
        EXPECT_EQ(ImportService(fx.dm()).ImportEmployees(xlsx(rows), map).outcome, Outcome::Refused);
        const auto& msg = onlyMessage();
        EXPECT_EQ(msg.kind, MessageKind::Error);
        EXPECT_TRUE(msg.text.startsWith(S("导入职员信息失败：EXCEL文件第3行的工号")))
            << msg.text.toStdString();
        EXPECT_EQ(count(S("ZLEMPLOYEE")), S("1"));
    }
    // A date that is none.
    fx.messages().log.clear();
    // A mapped date column whose text is no date refuses the sheet as a whole.
    map.date = S("日期");
    EXPECT_EQ(
        ImportService(fx.dm())
            .ImportEmployees(xlsx({{S("工号"), S("姓名"), S("日期")}, {S("E001"), S("a"), S("明天")}}), map)
            .outcome,
        Outcome::Refused);
    EXPECT_TRUE(onlyMessage().text.contains(S("“明天”不是有效的日期")));
    EXPECT_EQ(count(S("ZLEMPLOYEE")), S("1"));
}

// A zip archive that holds no workbook, given an .xls name, must fail to open with an Error
// message rather than yield a sheet.
TEST_F(ImportTest, OpeningWhatIsNoWorkbookShowsTheError) {
    const QString file = dir.filePath(S("x.xls"));
    vx::test::WriteZip(file, {{S("a.txt"), QByteArray("a")}});
    EXPECT_FALSE(OpenImportWorkbook(file, fx.messages()).has_value());
    const auto& msg = onlyMessage();
    EXPECT_EQ(msg.kind, MessageKind::Error);
    EXPECT_TRUE(msg.text.startsWith(S("错误，")));
}

// Template files are found under the application path by import kind, and their title rows are
// what the mapping selectors offer.
TEST_F(ImportTest, TemplatesCarryTheMappingTitles) {
    const QString appPath = fx.app().appPath();
    const QString goods = ImportTemplatePath(appPath, ImportKind::Goods);
    EXPECT_EQ(QFileInfo(goods).fileName(), S("商品资料模板.xlsx"));
    EXPECT_EQ(sheetOf(goods).columns, (QStringList{S("商品编码"), S("商品条码"), S("商品名称"), S("规格型号"),
                                                   S("计量单位"), S("品牌"), S("颜色"), S("成本单价"),
                                                   S("送货单价"), S("库存上限"), S("库存下限"), S("备注")}));
    EXPECT_EQ(sheetOf(ImportTemplatePath(appPath, ImportKind::Customs)).columns.first(), S("客户编码"));
    EXPECT_EQ(sheetOf(ImportTemplatePath(appPath, ImportKind::Employees)).columns,
              (QStringList{S("工号"), S("姓名"), S("联系电话"), S("联系地址"), S("入职日期"), S("备注")}));
    // A filled template imports as it stands.
    const QString filled = dir.filePath(S("filled.xlsx"));
    ASSERT_TRUE(vx::test::WriteTestXlsx(
        filled, {{S("Sheet1"), {{S("商品编码"), S("商品名称")}, {S("001"), S("茶")}}}}));
    GoodsImportMap map = goodsMap();
    map.code = S("商品编码");
    map.name = S("商品名称");
    // The filled template has no price column, so the price mapping is cleared; naming a missing
    // column would keep the dialog open, as the mapping test shows.
    map.inPrice.clear();
    EXPECT_EQ(ImportService(fx.dm()).ImportGoods(sheetOf(filled), map).outcome, Outcome::Imported);
    EXPECT_EQ(fx.scalar(S("SELECT SPNAME FROM ZLSPINFO WHERE SPCODE='001'")), S("茶"));
}

} // namespace
