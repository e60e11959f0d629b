#include "spreadsheet/ExcelExport.h"

#include "spreadsheet/SheetReader.h"
#include "testutil/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace vx;

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

Currency money(const char* text) {
    return *Currency::parse(QString::fromUtf8(text));
}

// The goods list as its grid shows it: code, name, price, date of entry.
ExportTable goodsList() {
    ExportTable t;
    t.cols = {{S("商品编码"), ExportKind::Text, {}},
              {S("商品名称"), ExportKind::Text, {}},
              {S("预设入库价"), ExportKind::Number, S("0.00")},
              {S("入职日期"), ExportKind::Date, {}}};
    t.rows = {{S("S001"), S("可口可乐, 500ml"), money("12.345"), QDate(2024, 1, 5)},
              {S("S002"), S("\"老\"字号"), db::Null{}, db::Null{}},
              {S("S003"), S("茶"), S("7.5"), S("2024-2-3")}};
    return t;
}

class RecordingProgress : public Progress {
public:
    QStringList shown;
    int hidden = 0;
    void show(const QString& text) override { shown.append(text); }
    void hide() override { ++hidden; }
};

class ExportTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    vx::test::ScriptedMessages messages;
    QString path(const char* name) const { return dir.filePath(S(name)); }
};

TEST(ExportNames, SheetNameIsTheMnemonicOfTheCaption) {
    EXPECT_EQ(ExportSheetName(S("商品资料管理")), S("SPZLGL"));
    EXPECT_EQ(ExportSheetName(S("佛山仓库")), S("_SCK")); // '?' may not stand in a sheet name
    EXPECT_EQ(ExportSheetName(QString()), S("Sheet1"));
    EXPECT_EQ(ExportSheetName(QString(40, u'a')), QString(31, u'A'));
}

TEST(ExportNames, FileNameGetsTheSuffixOfWhatIsWritten) {
    EXPECT_EQ(ExportFileName(S(" /tmp/a "), 10), S("/tmp/a.xlsx"));
    EXPECT_EQ(ExportFileName(S("/tmp/a.XLSX"), 10), S("/tmp/a.XLSX"));
    EXPECT_EQ(ExportFileName(S("/tmp/a.xls"), 10), S("/tmp/a.xls.xlsx"));
    EXPECT_EQ(ExportFileName(S("/tmp/a.csv"), 10), S("/tmp/a.csv"));
    EXPECT_EQ(ExportFileName(S("/tmp/a"), kXlsxMaxDataRows + 1), S("/tmp/a.csv"));
    EXPECT_EQ(ExportFileName(S("  "), 10), QString());
}

TEST_F(ExportTest, WorkbookReadsBackAsTheGridShowedIt) {
    const QString file = path("goods.xlsx");
    ASSERT_TRUE(WriteXlsx(goodsList(), S("商品资料管理"), file));
    const Workbook wb = Workbook::open(file);
    EXPECT_EQ(wb.sheetNames(), QStringList{S("SPZLGL")});
    const Sheet s = wb.sheet(0);
    EXPECT_EQ(s.columns, (QStringList{S("商品编码"), S("商品名称"), S("预设入库价"), S("入职日期")}));
    ASSERT_EQ(s.rows.size(), 3);
    EXPECT_EQ(s.rows[0][1].text, S("可口可乐, 500ml"));
    EXPECT_EQ(s.rows[0][2].type, CellType::Number);
    EXPECT_DOUBLE_EQ(s.rows[0][2].number, 12.345); // the value; the format shows 12.35
    EXPECT_EQ(s.rows[0][3].type, CellType::DateTime);
    EXPECT_EQ(s.rows[0][3].displayText(), S("2024-01-05"));
    EXPECT_EQ(s.rows[1][2].type, CellType::Null);
    EXPECT_EQ(s.rows[2][2].number, 7.5);
    EXPECT_EQ(s.rows[2][3].displayText(), S("2024-02-03"));
}

// More rows than the old format's 65 536 all arrive.
TEST_F(ExportTest, LongListsKeepEveryRow) {
    ExportTable t;
    t.cols = {{S("编码"), ExportKind::Text, {}}, {S("数量"), ExportKind::Number, S("0.")}};
    const int rows = 70000;
    t.rows.reserve(rows);
    for (int i = 0; i < rows; ++i)
        t.rows.append({QStringLiteral("S%1").arg(i), Currency::fromInt(i)});
    const QString file = path("long.xlsx");
    ASSERT_TRUE(WriteXlsx(t, S("商品资料管理"), file));
    const Sheet s = Workbook::open(file).sheet(0);
    ASSERT_EQ(s.rows.size(), rows);
    EXPECT_EQ(s.rows.last()[0].text, QStringLiteral("S%1").arg(rows - 1));
    EXPECT_EQ(s.rows.last()[1].number, rows - 1);
}

TEST_F(ExportTest, CsvHasBomCrLfAndQuotes) {
    const QString file = path("goods.csv");
    ASSERT_TRUE(WriteCsv(goodsList(), file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), S("\xEF\xBB\xBF商品编码,商品名称,预设入库价,入职日期\r\n"
                                                "S001,\"可口可乐, 500ml\",12.35,2024-01-05\r\n"
                                                "S002,\"\"\"老\"\"字号\",,\r\n"
                                                "S003,茶,7.5,2024-2-3\r\n"));
}

TEST_F(ExportTest, ToExcelWritesAndOffersToOpen) {
    const ExportTable t = goodsList();
    RecordingProgress progress;
    QString opened;
    const QString typed = path("导出");
    EXPECT_TRUE(ToExcel(
        &t, S("商品资料管理"), messages, [&] { return typed; }, [&](const QString& f) { opened = f; },
        &progress));
    EXPECT_EQ(opened, typed + S(".xlsx"));
    EXPECT_TRUE(QFile::exists(opened));
    ASSERT_EQ(messages.log.size(), 1);
    EXPECT_EQ(messages.log[0].kind, MessageKind::Question);
    EXPECT_EQ(messages.log[0].text, S("文件已经成功导出，是否现在打开该文件？"));
    EXPECT_EQ(progress.shown, QStringList{S("正在导出数据，请稍等。请不要执行任何操作...")});
    EXPECT_EQ(progress.hidden, 1);

    // The same name again: refused before anything is written.
    messages.log.clear();
    const qint64 size = QFileInfo(opened).size();
    EXPECT_FALSE(ToExcel(&t, S("x"), messages, [&] { return typed; }, {}));
    ASSERT_EQ(messages.log.size(), 1);
    EXPECT_EQ(messages.log[0].kind, MessageKind::Warning);
    EXPECT_EQ(messages.log[0].text, S("该文件名已经存在了，请输入其它的文件名。"));
    EXPECT_EQ(QFileInfo(opened).size(), size);
}

TEST_F(ExportTest, ToExcelChecksAndFailures) {
    const ExportTable t = goodsList();
    ExportTable empty;
    empty.cols = t.cols;
    bool asked = false;
    auto ask = [&] {
        asked = true;
        return path("a");
    };

    EXPECT_FALSE(ToExcel(&empty, S("x"), messages, ask, {}));
    EXPECT_FALSE(ToExcel(nullptr, S("x"), messages, ask, {}));
    EXPECT_FALSE(asked);
    ASSERT_EQ(messages.log.size(), 2);
    EXPECT_EQ(messages.log[0].text, S("没有数据可导出。"));
    EXPECT_EQ(messages.log[0].kind, MessageKind::Warning);

    messages.log.clear();
    EXPECT_FALSE(ToExcel(&t, S("x"), messages, [] { return S("   "); }, {})); // cancelled
    EXPECT_TRUE(messages.log.isEmpty());

    EXPECT_FALSE(ToExcel(&t, S("x"), messages, [&] { return path("no/such/folder/a.xlsx"); }, {}));
    ASSERT_EQ(messages.log.size(), 1);
    EXPECT_EQ(messages.log[0].kind, MessageKind::Error);
    EXPECT_EQ(messages.log[0].text, S("导出文件失败，请您重新试一下次。"));

    // A CSV name takes the plain writer, which reports itself.
    messages.log.clear();
    messages.answers = {false};
    QString opened;
    EXPECT_TRUE(ToExcel(
        &t, S("x"), messages, [&] { return path("a.csv"); }, [&](const QString& f) { opened = f; }));
    ASSERT_EQ(messages.log.size(), 2);
    EXPECT_EQ(messages.log[0].text, S("数据导出成功"));
    EXPECT_EQ(messages.log[1].kind, MessageKind::Question);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(QFile::exists(path("a.csv")));
}

} // namespace
