/*
 * Lays out a 20-line delivery bill that spans three pages, writes it as HTML, RTF and XLSX, and
 * reads each file back to check that its texts survive. ShortBillDoc changes the first line's
 * goods name to OddName, whose characters the writers must escape. RtfText is a small RTF reader
 * used to pull the shown text out of the RTF output. The Export fixture writes into a fresh
 * temporary folder for each test. The last test checks how ExportDocument picks the output kind
 * from the file name and what it does when it cannot write.
 */
#include "EngineFixtures.h"

#include "printing/PrintExport.h"
#include "printing/engine/Export.h"
#include "spreadsheet/SheetReader.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace vx::printing;
using namespace vx::printing::test;

// A bill on a short page, so that its lines run over three pages, with a goods name that
// holds what HTML and RTF must escape.
const QString OddName = U("螺丝 & <M6> “精品” {套} \\10");

// The band heights and the 100 mm page height together give the three pages that SetUp asserts, so
// changing any of them shifts every page count these tests check.
Template ShortBill() {
    Template t;
    t.name = U("送货单");
    t.page.paper = QStringLiteral("Custom");
    t.page.width = 200;
    t.page.height = 100;
    // Joins a company variable with literal text; the RTF test searches for the joined result.
    auto bold = TextObj(QStringLiteral("Title"), 0, 0, 180, 9, U("[公司信息.CompanyName]送货单"));
    bold.font.bold = true;
    bold.font.size = 14;
    bold.align = Qt::AlignHCenter | Qt::AlignVCenter;
    auto amount = TextObj(QStringLiteral("Amount"), 120, 0, 40, 7, U("[从表.AMOUNT]"), BorderAll);
    amount.align = Qt::AlignRight | Qt::AlignVCenter;
    amount.format = QStringLiteral("0.00");
    t.bands = {
        MakeBand(BandType::PageHeader, 18,
                 {bold, TextObj(QStringLiteral("Code"), 0, 10, 90, 7, U("单号：[主表.BILLCODE]"))}),
        MakeBand(BandType::ColumnHeader, 7,
                 {TextObj(QStringLiteral("HName"), 10, 0, 110, 7, U("商品名称"), BorderAll),
                  TextObj(QStringLiteral("HAmount"), 120, 0, 40, 7, U("金额"), BorderAll)}),
        MakeBand(BandType::DetailData, 7,
                 {TextObj(QStringLiteral("Line"), 0, 0, 10, 7, U("[Line]"), BorderAll),
                  TextObj(QStringLiteral("Name"), 10, 0, 110, 7, U("[从表.SPNAME]"), BorderAll), amount},
                 U("从表")),
        MakeBand(BandType::PageFooter, 6,
                 {TextObj(QStringLiteral("Page"), 0, 0, 180, 6, U("第[Page]页 共[TotalPages]页"))}),
    };
    return t;
}

Document ShortBillDoc(int lines = 20) {
    ReportData d = BillData(lines);
    d.dataSets[1].rows[0][1] = Value(OddName);
    return LayOut(ShortBill(), d);
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    // An unreadable file yields an empty array, so the later content checks fail instead of
    // throwing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text an RTF reader shows: groups, control words, \uN with its \ucN fallback characters,
// \'hh, the escaped \ { }, paragraphs and line breaks; destinations (fonts, info, shapes) skipped.
QString RtfText(const QByteArray& rtf) {
    QString out;
    struct Group {
        int skipUnicode = 1;
        bool hidden = false;
    };
    QList<Group> stack{Group{}};
    int pendingSkip = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            stack.append(stack.last());
        } else if (c == '}') {
            stack.removeLast();
        } else if (c == '\\' && i + 1 < rtf.size()) {
            const char n = rtf[i + 1];
            if (n == '\\' || n == '{' || n == '}') {
                if (!stack.last().hidden && pendingSkip-- <= 0)
                    out += QChar::fromLatin1(n);
                ++i;
            } else if (n == '*') {
                // \* marks an ignorable destination, so the whole rest of the group is hidden.
                stack.last().hidden = true;
                ++i;
            } else if (n == '\'') {
                if (!stack.last().hidden && pendingSkip-- <= 0)
                    out += QChar(rtf.mid(i + 2, 2).toInt(nullptr, 16));
                i += 3;
            } else {
                qsizetype j = i + 1;
                while (j < rtf.size() && std::isalpha(uchar(rtf[j])))
                    ++j;
                const QByteArray word = rtf.mid(i + 1, j - i - 1);
                qsizetype k = j;
                if (k < rtf.size() && (rtf[k] == '-' || std::isdigit(uchar(rtf[k]))))
                    ++k;
                while (k < rtf.size() && std::isdigit(uchar(rtf[k])))
                    ++k;
                const int param = rtf.mid(j, k - j).toInt();
                // One space after a control word is its delimiter and is consumed. Otherwise i
                // stops before the next character, so the loop's ++i lands on it.
                i = (k < rtf.size() && rtf[k] == ' ') ? k : k - 1;
                pendingSkip = 0;
                // These destinations are checked before the hidden test, so they hide their group
                // even when nested inside a hidden one.
                if (word == "fonttbl" || word == "info" || word == "shp" || word == "colortbl")
                    stack.last().hidden = true;
                else if (word == "uc")
                    stack.last().skipUnicode = param;
                else if (stack.last().hidden)
                    continue;
                else if (word == "u") {
                    out += QChar(char16_t(qint16(param)));
                    pendingSkip = stack.last().skipUnicode;
                } else if (word == "par" || word == "line")
                    out += u'\n';
            }
        } else if (c != '\n' && c != '\r' && !stack.last().hidden && pendingSkip-- <= 0) {
            out += QChar::fromLatin1(c);
        }
    }
    return out;
}

class Export : public ::testing::Test {
protected:
    void SetUp() override {
        doc = ShortBillDoc();
        // Every later count, such as the three page divs and the two \pagebb breaks, assumes this
        // page count, so a different layout stops each test here.
        ASSERT_EQ(doc.pages.size(), 3);
    }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
    Document doc;
};

TEST_F(Export, HtmlPlacesEveryTextOnItsPageInMillimetres) {
    WriteHtml(doc, path("bill.html"));
    const QString html = QString::fromUtf8(ReadAll(path("bill.html")));
    EXPECT_EQ(html.count(QStringLiteral("<div class=\"page\">")), 3);
    // The page size is written in millimetres with two decimals, taken from the 200 × 100 template
    // page.
    EXPECT_TRUE(html.contains(QStringLiteral("width:200.00mm;height:100.00mm")));
    // The escaped name reads back as it was; the raw characters never stand in the markup.
    EXPECT_FALSE(html.contains(QStringLiteral("<M6>")));
    // Parsing the HTML turns the escaped entities back into characters, so OddName must appear
    // verbatim in the plain text.
    QTextDocument reader;
    reader.setHtml(html);
    const QString text = reader.toPlainText();
    EXPECT_TRUE(text.contains(OddName)) << text.toStdString();
    for (int i = 2; i <= 20; ++i)
        EXPECT_TRUE(text.contains(U("商品%1").arg(i))) << i;
    EXPECT_TRUE(text.contains(U("第3页 共3页")));
    // The title where the layout put it, centred by its own position.
    for (const Primitive& p : doc.pages[1].items)
        if (p.object == u"Title") {
            const QString at =
                QStringLiteral("left:%1mm;top:%2mm")
                    .arg(QString::number(p.rect.x(), 'f', 2), QString::number(p.rect.y(), 'f', 2));
            // Requires the style to give left, then top, then height, each number with two
            // decimals.
            EXPECT_TRUE(html.contains(at + QStringLiteral(";height:"))) << at.toStdString();
            // The Title object starts at x = 0, so a left edge past 50 mm shows the written
            // position is the one the layout centred, not the object's own x.
            EXPECT_GT(p.rect.x(), 50);
        }
}

TEST_F(Export, RtfKeepsChineseAndEscapesInItsFrames) {
    WriteRtf(doc, path("bill.rtf"));
    const QByteArray raw = ReadAll(path("bill.rtf"));
    ASSERT_TRUE(raw.startsWith("{\\rtf1"));
    // Plain 7-bit text: Chinese only as \uN escapes.
    EXPECT_TRUE(std::all_of(raw.begin(), raw.end(), [](char c) { return uchar(c) < 0x80; }));
    // Two page breaks separate three pages.
    EXPECT_EQ(raw.count("\\pagebb"), 2);
    const QString text = RtfText(raw);
    EXPECT_TRUE(text.contains(OddName)) << text.toStdString();
    EXPECT_TRUE(text.contains(U("示例商贸公司送货单")));
    for (int i = 2; i <= 20; ++i)
        EXPECT_TRUE(text.contains(U("商品%1").arg(i))) << i;
}

TEST_F(Export, WorkbookHasATextPerCellByRowAndColumn) {
    WriteDocumentXlsx(doc, path("bill.xlsx"));
    const Sheet sheet = Workbook::open(path("bill.xlsx")).sheet(0);
    // The first row of page 1 stands as the title row.
    EXPECT_TRUE(sheet.columns.contains(U("示例商贸公司送货单")));
    // The name and amount columns come from the 商品名称 and 金额 heading cells. A goods row is
    // recognised by a whole number just left of the name column, which is the Line cell.
    // pageHeaders counts title cells found among the rows.
    int nameColumn = -1, amountColumn = -1, lastLine = 0, pageHeaders = 0;
    for (qsizetype r = 0; r < sheet.rows.size(); ++r) {
        const QVector<SheetCell> row = sheet.rows.at(r);
        for (int c = 0; c < row.size(); ++c) {
            const QString cell = row[c].displayText();
            if (cell == U("示例商贸公司送货单"))
                ++pageHeaders;
            if (cell == U("商品名称")) {
                // Every page's heading must put the names in the same column.
                EXPECT_TRUE(nameColumn == -1 || nameColumn == c) << "one column for the names";
                nameColumn = c;
            }
            if (cell == U("金额"))
                amountColumn = c;
        }
        // A goods line: its number, its name and its amount in the columns of the heading.
        if (nameColumn < 0 || amountColumn < 0)
            continue;
        const QString name = row.value(nameColumn).displayText();
        bool ok = false;
        // QVector::value returns an empty cell when the column is out of range, and heading and
        // title rows hold no number there, so toInt fails and those rows are skipped.
        const int line = row.value(nameColumn - 1).displayText().toInt(&ok);
        if (!ok)
            continue;
        EXPECT_EQ(line, lastLine + 1) << "lines in order down the pages";
        lastLine = line;
        EXPECT_EQ(name, line == 1 ? OddName : U("商品%1").arg(line));
        EXPECT_EQ(row.value(amountColumn).displayText(), QString::number(line / 10.0, 'f', 2));
        // Amounts are stored as the printed text, not as numbers.
        EXPECT_EQ(row.value(amountColumn).type, CellType::Text) << "amounts as printed";
    }
    EXPECT_EQ(lastLine, 20);
    // The page 1 title is read into sheet.columns rather than rows, so adding one for it gives
    // three titles for three pages.
    EXPECT_EQ(pageHeaders + 1, 3) << "title row plus the two later pages' headers";
}

TEST(ExportDocument, WritesTheKindItsNameEndsInAndNothingOnFailure) {
    QTemporaryDir dir;
    const Document doc = ShortBillDoc(3);
    const struct {
        const char* name;
        const char* written;
        QByteArray start;
    } cases[] = {
        {"a.pdf", "a.pdf", "%PDF"},      {"b.XLSX", "b.XLSX", "PK"},    {"c.html", "c.html", "<!DOCTYPE"},
        {"d.htm", "d.htm", "<!DOCTYPE"}, {"e.rtf", "e.rtf", "{\\rtf1"}, {"f.png", "f.png", "\x89PNG"},
        {"g.jpg", "g.jpg", "\xff\xd8"},  {"h", "h.pdf", "%PDF"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        const QStringList written = ExportDocument(doc, path);
        // Each case expects exactly one path back from the three-line bill.
        EXPECT_EQ(written, QStringList{dir.filePath(QString::fromUtf8(c.written))}) << c.name;
        EXPECT_TRUE(ReadAll(written.value(0)).startsWith(c.start)) << c.name;
    }
    // A missing parent folder must raise an Error whose text names the path, and it must leave no
    // file behind.
    for (const char* name : {"x.xlsx", "x.html", "x.rtf", "x.pdf"}) {
        const QString path = dir.filePath(QStringLiteral("no/such/") + QString::fromUtf8(name));
        try {
            ExportDocument(doc, path);
            ADD_FAILURE() << name << " written into a missing folder";
        } catch (const Error& e) {
            EXPECT_TRUE(e.text().contains(path)) << e.text().toStdString();
        }
        EXPECT_FALSE(QFile::exists(path));
    }
}

} // namespace
