#include "spreadsheet/SheetReader.h"

#include "testutil/SheetFixtures.h"
#include "testutil/XlsWriter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <zlib.h>

namespace {

using namespace vx;
using vx::test::TestSheet;

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

void put16(QByteArray& b, quint32 v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
void put32(QByteArray& b, quint32 v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
void set32(QByteArray& b, qsizetype at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Raw deflate of the pieces; each `repeat` copy of the middle piece is the same bytes,
// which a full flush makes a valid stream: a small file that inflates to a lot.
QByteArray deflateRaw(const QByteArray& head, const QByteArray& middle = {}, int repeat = 0,
                      const QByteArray& tail = {}) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    auto run = [&](const QByteArray& in, int flush) {
        QByteArray out;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        z.avail_in = uInt(in.size());
        char buf[16384];
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, flush);
            out.append(buf, qsizetype(sizeof buf - z.avail_out));
        } while (z.avail_out == 0);
        return out;
    };
    QByteArray out = run(head, Z_FULL_FLUSH);
    const QByteArray block = run(middle, Z_FULL_FLUSH);
    for (int i = 0; i < repeat; ++i)
        out += block;
    out += run(tail, Z_FINISH);
    deflateEnd(&z);
    return out;
}

// A zip written by hand, so that an entry can claim any unpacked size.
struct ZipEntry {
    QString name;
    QByteArray deflated;
    quint32 crc;
    quint32 size; // as claimed
};
QByteArray zipOf(const QList<ZipEntry>& entries) {
    QByteArray out, dir;
    for (const ZipEntry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        auto header = [&](QByteArray& b, bool central) {
            put32(b, central ? 0x02014b50 : 0x04034b50);
            if (central)
                put16(b, 20);
            put16(b, 20);
            put16(b, 0);
            put16(b, 8);
            put16(b, 0);
            put16(b, 0x21);
            put32(b, e.crc);
            put32(b, quint32(e.deflated.size()));
            put32(b, e.size);
            put16(b, quint16(name.size()));
            put16(b, 0);
            if (central) {
                put16(b, 0);
                put16(b, 0);
                put16(b, 0);
                put32(b, 0);
                put32(b, quint32(out.size()));
            }
            b.append(name);
        };
        header(dir, true);
        header(out, false);
        out.append(e.deflated);
    }
    const quint32 dirAt = quint32(out.size());
    out.append(dir);
    put32(out, 0x06054b50);
    put32(out, 0);
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(dir.size()));
    put32(out, dirAt);
    put16(out, 0);
    return out;
}

// The hand-made package with honest entries, and the worksheet replaced when asked.
QByteArray xlsxBytes(const QByteArray& sheetData, std::function<ZipEntry(ZipEntry)> sheet = {}) {
    QList<ZipEntry> entries;
    for (const auto& part : vx::test::HandXlsxParts(sheetData)) {
        ZipEntry e{part.first, deflateRaw(part.second),
                   quint32(crc32(0, reinterpret_cast<const Bytef*>(part.second.constData()),
                                 uInt(part.second.size()))),
                   quint32(part.second.size())};
        if (sheet && part.first.endsWith(QStringLiteral("sheet1.xml")))
            e = sheet(e);
        entries.append(e);
    }
    return zipOf(entries);
}

class SheetReaderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

// The same table through both formats reads the same.
TEST_F(SheetReaderTest, XlsxAndXlsGiveTheSameTable) {
    const QString xlsx = path("goods.xlsx");
    ASSERT_TRUE(vx::test::WriteTestXlsx(xlsx, {{S("商品"),
                                                {{S("编码"), S("名称"), S("单价"), S("日期")},
                                                 {S("S001"), S("可口可乐"), 12.5, QDate(2023, 3, 15)},
                                                 {S("S002"), S("O'Brien 茶"), 3, QVariant()}}},
                                               {S("第二页"), {{S("x")}}}}));
    const QString xls = path("goods.xls");
    vx::test::XlsWriter w;
    w.sheet(S("商品"))
        .text(0, 0, S("编码"))
        .text(0, 1, S("名称"))
        .text(0, 2, S("单价"))
        .text(0, 3, S("日期"))
        .text(1, 0, S("S001"))
        .text(1, 1, S("可口可乐"))
        .number(1, 2, 12.5)
        .date(1, 3, 45000)
        .text(2, 0, S("S002"))
        .text(2, 1, S("O'Brien 茶"))
        .number(2, 2, 3);
    w.sheet(S("第二页")).text(0, 0, S("x"));
    ASSERT_TRUE(w.save(xls));

    for (const QString& file : {xlsx, xls}) {
        SCOPED_TRACE(file.toStdString());
        const Workbook wb = Workbook::open(file);
        EXPECT_EQ(wb.sheetNames(), (QStringList{S("商品"), S("第二页")}));
        const Sheet s = wb.sheet(0);
        EXPECT_EQ(s.name, S("商品"));
        EXPECT_EQ(s.titleRow, 1);
        EXPECT_EQ(s.columns, (QStringList{S("编码"), S("名称"), S("单价"), S("日期")}));
        ASSERT_EQ(s.rows.size(), 2);
        EXPECT_EQ(s.rows[0][0].type, CellType::Text);
        EXPECT_EQ(s.rows[0][0].text, S("S001"));
        EXPECT_EQ(s.rows[0][2].type, CellType::Number);
        EXPECT_EQ(s.rows[0][2].number, 12.5);
        EXPECT_EQ(s.rows[0][3].type, CellType::DateTime);
        EXPECT_EQ(s.rows[0][3].displayText(), S("2023-03-15"));
        EXPECT_EQ(s.rows[1][1].text, S("O'Brien 茶"));
        EXPECT_EQ(s.rows[1][2].displayText(), S("3"));
        EXPECT_EQ(s.rows[1][3].type, CellType::Null);
        EXPECT_EQ(wb.sheet(S("第二页")).columns, QStringList{S("x")});
    }
}

TEST_F(SheetReaderTest, InlineStringsOfAStreamedWorkbook) {
    const QString file = path("stream.xlsx");
    ASSERT_TRUE(vx::test::WriteTestXlsx(file, {{S("S"), {{S("名称"), S("数")}, {S("五金"), true}}}},
                                        /*constantMemory=*/true));
    const Sheet s = Workbook::open(file).sheet(0);
    EXPECT_EQ(s.columns, (QStringList{S("名称"), S("数")}));
    ASSERT_EQ(s.rows.size(), 1);
    EXPECT_EQ(s.rows[0][0].text, S("五金"));
    EXPECT_EQ(s.rows[0][1].type, CellType::Boolean);
    EXPECT_EQ(s.rows[0][1].displayText(), S("TRUE"));
}

// FreeXL gives formula cells as empty; the reader tells them apart.
// Both where the workbook stream lies in ordinary sectors and where a small one lies in
// the mini stream.
TEST_F(SheetReaderTest, XlsFormulaCellsAreReportedNotEmpty) {
    for (const bool small : {false, true}) {
        SCOPED_TRACE(small ? "mini stream" : "sectors");
        const QString xls = path(small ? "small.xls" : "f.xls");
        vx::test::XlsWriter w;
        if (small)
            w.small();
        w.sheet(S("S"))
            .text(0, 0, S("编码"))
            .text(0, 1, S("单价"))
            .text(1, 0, S("A"))
            .formula(1, 1, 7.25)
            .text(2, 0, S("B"));
        w.sheet(S("T")).formula(0, 0, 1).formula(3, 2, 1);
        ASSERT_TRUE(w.save(xls));
        EXPECT_EQ(small, QFileInfo(xls).size() < 4096);
        const Workbook wb = Workbook::open(xls);
        const Sheet s = wb.sheet(0);
        ASSERT_EQ(s.rows.size(), 2);
        EXPECT_EQ(s.rows[0][0].text, S("A"));
        EXPECT_EQ(s.rows[0][1].type, CellType::Formula);
        EXPECT_EQ(s.rows[1][1].type, CellType::Null);
        // The second sheet's formulas are its own.
        const Sheet t = wb.sheet(1);
        ASSERT_EQ(t.rows.size(), 3);
        EXPECT_EQ(t.rows[2][2].type, CellType::Formula);
    }
}

// A hand-made package: prefixed elements, rich and phonetic runs, escapes, a formula with
// and without its value, an error, cells without references, a date style.
TEST_F(SheetReaderTest, XlsxDetails) {
    const QByteArray rels = "<?xml version=\"1.0\"?><Relationships "
                            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" "
                            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                            "officeDocument\" Target=\"/xl/workbook.xml\"/>"
                            "</Relationships>";
    const QByteArray wbRels = "<?xml version=\"1.0\"?><Relationships "
                              "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                              "<Relationship Id=\"r7\" "
                              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                              "worksheet\" Target=\"sheets/a.xml\"/>"
                              "<Relationship Id=\"r8\" "
                              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                              "sharedStrings\" Target=\"strings.xml\"/>"
                              "<Relationship Id=\"r9\" "
                              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                              "styles\" Target=\"styles.xml\"/>"
                              "</Relationships>";
    const QByteArray workbook =
        "<?xml version=\"1.0\"?><x:workbook "
        "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:rel=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<x:sheets><x:sheet name=\"数据\" sheetId=\"1\" rel:id=\"r7\"/></x:sheets></x:workbook>";
    const QByteArray strings =
        "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><t>编码</t></si><si><r><t>名</t></r><r><t>称</t></r><rPh><t>めい</t></rPh></si>"
        "<si><t>a_x000D_b</t></si></sst>";
    const QByteArray styles =
        "<?xml version=\"1.0\"?><styleSheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts><numFmt numFmtId=\"170\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
        "<numFmt numFmtId=\"171\" formatCode=\"#,##0.00&quot;元&quot;;[Red]-#,##0.00\"/></numFmts>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"170\"/><xf numFmtId=\"171\"/></cellXfs></styleSheet>";
    const QByteArray sheet =
        "<?xml version=\"1.0\"?><worksheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c r=\"E2\"><v>1</v></c></row>"
        "<row><c r=\"B3\" t=\"s\"><v>2</v></c><c r=\"C3\"><f>1+1</f></c><c r=\"D3\" "
        "s=\"1\"><v>45000.5</v></c>"
        "<c r=\"E3\" s=\"2\"><f>2*3</f><v>6</v></c></row>"
        "<row r=\"4\"><c r=\"B4\" t=\"e\"><v>#DIV/0!</v></c><c r=\"C4\" "
        "t=\"str\"><f>\"x\"</f><v>x</v></c></row>"
        "<row r=\"9\"><c r=\"B9\" s=\"1\"/></row>"
        "</sheetData></worksheet>";
    const QString file = path("hand.xlsx");
    ASSERT_TRUE(vx::test::WriteZip(file, {{S("_rels/.rels"), rels},
                                          {S("xl/_rels/workbook.xml.rels"), wbRels},
                                          {S("xl/workbook.xml"), workbook},
                                          {S("xl/strings.xml"), strings},
                                          {S("xl/styles.xml"), styles},
                                          {S("xl/sheets/a.xml"), sheet}}));
    const Workbook wb = Workbook::open(file);
    EXPECT_EQ(wb.format(), Workbook::Format::Xlsx);
    EXPECT_EQ(wb.sheetNames(), QStringList{S("数据")});
    const Sheet s = wb.sheet(0);
    EXPECT_EQ(s.titleRow, 2);
    // Titles from B2; the empty title D2 is named by its position; the styled but empty B9
    // adds no row.
    EXPECT_EQ(s.columns, (QStringList{S("编码"), S("名称"), S("F3"), S("1")}));
    ASSERT_EQ(s.rows.size(), 2);
    EXPECT_EQ(s.rows[0][0].text, S("a\rb"));
    EXPECT_EQ(s.rows[0][1].type, CellType::Formula);
    EXPECT_EQ(s.rows[0][2].type, CellType::DateTime);
    EXPECT_EQ(s.rows[0][2].displayText(), S("2023-03-15 12:00:00"));
    EXPECT_EQ(s.rows[0][3].type, CellType::Number);
    EXPECT_EQ(s.rows[0][3].number, 6);
    EXPECT_EQ(s.rows[1][0].type, CellType::Error);
    EXPECT_EQ(s.rows[1][0].text, S("#DIV/0!"));
    EXPECT_EQ(s.rows[1][1].text, S("x"));
}

TEST_F(SheetReaderTest, EmptySheetHasNoColumnsAndNoRows) {
    const QString file = path("empty.xlsx");
    ASSERT_TRUE(vx::test::WriteTestXlsx(file, {{S("Sheet1"), {}}}));
    const Sheet s = Workbook::open(file).sheet(0);
    EXPECT_TRUE(s.columns.isEmpty());
    EXPECT_TRUE(s.rows.isEmpty());
}

TEST_F(SheetReaderTest, WhatIsNoWorkbookIsRefusedWithAReason) {
    const QString text = path("notes.xls");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("编码,名称\r\nS001,茶\r\n");
    }
    const QString zipNoBook = path("other.xlsx");
    ASSERT_TRUE(vx::test::WriteZip(zipNoBook, {{S("readme.txt"), QByteArray("hello")}}));
    const QString brokenXls = path("broken.xls");
    {
        vx::test::XlsWriter w;
        w.sheet(S("S")).text(0, 0, S("a"));
        QFile f(brokenXls);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(w.build().left(600));
    }
    const QString brokenXlsx = path("broken.xlsx");
    {
        QFile f(brokenXlsx);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK\x03\x04 this is not a zip");
    }
    for (const QString& file : {text, zipNoBook, brokenXls, brokenXlsx, path("missing.xlsx")}) {
        try {
            Workbook::open(file).sheet(0);
            ADD_FAILURE() << file.toStdString() << " was read";
        } catch (const SheetError& e) {
            EXPECT_FALSE(e.text().isEmpty());
        }
    }
}

TEST_F(SheetReaderTest, APasswordIsNamedAsTheReason) {
    const QString file = path("locked.xlsx");
    vx::test::XlsWriter w;
    w.streamName(S("EncryptedPackage")).sheet(S("S")).text(0, 0, S("a"));
    ASSERT_TRUE(w.save(file));
    try {
        Workbook::open(file);
        ADD_FAILURE() << "an encrypted package was opened";
    } catch (const SheetError& e) {
        EXPECT_TRUE(e.text().contains(S("密码"))) << e.text().toStdString();
    }
}

TEST_F(SheetReaderTest, UnknownSheetIsRefused) {
    const QString file = path("a.xlsx");
    ASSERT_TRUE(vx::test::WriteTestXlsx(file, {{S("Sheet1"), {{S("a")}}}}));
    const Workbook wb = Workbook::open(file);
    EXPECT_THROW(wb.sheet(S("nope")), SheetError);
    EXPECT_THROW(wb.sheet(1), SheetError);
}

// Files made to break a reader: each is refused with a message that names the file, before
// it can cost more than a bounded amount of memory.
TEST_F(SheetReaderTest, HostileFilesAreRefusedByName) {
    const QByteArray xls = [] {
        vx::test::XlsWriter w;
        w.sheet(S("S")).text(0, 0, S("a")).number(1, 0, 1);
        return w.build();
    }();
    // The test workbook: header, stream sectors, one directory sector, one FAT sector.
    const qsizetype fatAt = xls.size() - 512;
    const qsizetype dirAt = xls.size() - 1024;
    const quint32 streamSectors = quint32((xls.size() - 3 * 512) / 512);
    struct Case {
        const char* file;
        std::function<QByteArray()> bytes;
        const char* says;
    };
    const QList<Case> cases = {
        {"column.xlsx", [] { return xlsxBytes("<row r=\"1\"><c r=\"FXSHRXW1\"><v>1</v></c></row>"); },
         "FXSHRXW1"},
        {"column-one-past.xlsx", [] { return xlsxBytes("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"); },
         "XFE1"},
        {"row.xlsx", [] { return xlsxBytes("<row r=\"2147483647\"><c><v>1</v></c></row>"); }, "2147483647"},
        {"cell-row.xlsx", [] { return xlsxBytes("<row r=\"1\"><c r=\"A1048577\"><v>1</v></c></row>"); },
         "A1048577"},
        {"claims-600MB.xlsx",
         [] {
             return xlsxBytes("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", [](ZipEntry e) {
                 e.size = 600u * 1024 * 1024;
                 return e;
             });
         },
         "太大"},
        {"inflates-80MB.xlsx",
         [] {
             return xlsxBytes("", [](ZipEntry e) {
                 e.deflated = deflateRaw("<worksheet><sheetData>", QByteArray(1024 * 1024, ' '), 80,
                                         "</sheetData></worksheet>");
                 e.size = 1000; // claims to be small
                 return e;
             });
         },
         "太大"},
        {"shift.xls",
         [&] {
             QByteArray b = xls;
             b[30] = 40;
             return b;
         },
         "扇区大小无效"},
        {"loop.xls",
         [&] {
             QByteArray b = xls;
             set32(b, fatAt + 4 * (streamSectors - 1), 0); // the stream's last sector leads back to its first
             return b;
         },
         "扇区链循环"},
        {"fat-count.xls",
         [&] {
             QByteArray b = xls;
             set32(b, 44, 0x00FFFFFF);
             return b;
         },
         "分配表大于文件"},
        // The stream FreeXL would look for must be the one checked: a name whose length does not
        // hold, and a second stream of the same name, are refused.
        {"name-length.xls",
         [&] {
             QByteArray b = xls;
             b[dirAt + 128 + 64] = char(0x12);
             b[dirAt + 128 + 65] = char(0x20);
             return b;
         },
         "目录项名称无效"},
        {"two-workbooks.xls",
         [&] {
             QByteArray b = xls;
             b.replace(dirAt + 2 * 128, 128, b.mid(dirAt + 128, 128));
             return b;
         },
         "数据流重复"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = path(c.file);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes());
        }
        try {
            const Workbook wb = Workbook::open(file);
            wb.sheet(0);
            ADD_FAILURE() << "was read";
        } catch (const SheetError& e) {
            EXPECT_TRUE(e.text().contains(S(c.file))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(S(c.says))) << e.text().toStdString();
        }
    }

    // The two far corners of a sheet are a sheet: it holds two cells, not the rectangle.
    const QString corners = path("corners.xlsx");
    ASSERT_TRUE(vx::test::WriteHandXlsx(
        corners, "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>编码</t></is></c></row>"
                 "<row r=\"1048576\"><c r=\"XFD1048576\"><v>7</v></c></row>"));
    const Sheet s = Workbook::open(corners).sheet(0);
    EXPECT_EQ(s.columns.size(), kSheetMaxColumns);
    EXPECT_EQ(s.columns.first(), S("编码"));
    ASSERT_EQ(s.rows.size(), kSheetMaxRows - 1);
    EXPECT_EQ(s.rows.cellCount(), 1);
    EXPECT_EQ(s.rows[kSheetMaxRows - 2][kSheetMaxColumns - 1].number, 7);
    EXPECT_EQ(s.rows[5][0].type, CellType::Null);
}

// A formula whose value no spreadsheet computed cannot be read as its value: an empty
// cached value, none at all, or a workbook whose writer asked for every formula to be
// computed on opening.
TEST_F(SheetReaderTest, FormulasWithoutAComputedValueAreFormulas) {
    const QByteArray cells = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>单价</t></is></c></row>"
                             "<row r=\"2\"><c r=\"A2\"><f>B2*2</f><v></v></c></row>"
                             "<row r=\"3\"><c r=\"A3\" t=\"str\"><f>B3&amp;\"\"</f><v/></c></row>"
                             "<row r=\"4\"><c r=\"A4\"><f>B4*2</f></c></row>"
                             "<row r=\"5\"><c r=\"A5\"><f>1+1</f><v>2</v></c></row>";
    for (const bool calcOnLoad : {false, true}) {
        SCOPED_TRACE(calcOnLoad ? "computed on opening" : "cached values");
        const QString file = path(calcOnLoad ? "calc.xlsx" : "cached.xlsx");
        ASSERT_TRUE(vx::test::WriteHandXlsx(
            file, cells,
            calcOnLoad ? QByteArray("<calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/>") : QByteArray()));
        const Sheet s = Workbook::open(file).sheet(0);
        ASSERT_EQ(s.rows.size(), 4);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(s.rows[r][0].type, CellType::Formula) << r;
        EXPECT_EQ(s.rows[3][0].type, calcOnLoad ? CellType::Formula : CellType::Number);
        EXPECT_EQ(s.rows[3][0].displayText(), calcOnLoad ? QString() : S("2"));
    }
}

// A code kept as a number with zeros in its format reads as the sheet shows it.
TEST_F(SheetReaderTest, ZeroPaddedNumbersReadAsShown) {
    const QString xlsx = path("codes.xlsx");
    ASSERT_TRUE(vx::test::WriteHandXlsx(
        xlsx,
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>编码</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>123</v></c><c r=\"B2\" s=\"2\"><v>6901234567892</v></c>"
        "<c r=\"C2\" s=\"3\"><v>5</v></c><c r=\"D2\" s=\"4\"><v>12.5</v></c></row>",
        {},
        "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"000000\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"#,##0.00\"/></numFmts>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"49\"/><xf numFmtId=\"1\"/>"
        "<xf numFmtId=\"165\"/></cellXfs>"));
    const Sheet x = Workbook::open(xlsx).sheet(0);
    ASSERT_EQ(x.rows.size(), 1);
    EXPECT_EQ(x.rows[0][0].type, CellType::Number);
    EXPECT_EQ(x.rows[0][0].number, 123);
    EXPECT_EQ(x.rows[0][0].displayText(), S("000123"));
    EXPECT_EQ(x.rows[0][1].displayText(), S("6901234567892"));
    EXPECT_EQ(x.rows[0][2].displayText(), S("5"));
    EXPECT_EQ(x.rows[0][3].displayText(), S("12.5")); // not a digit pattern: the number itself

    const QString xls = path("codes.xls");
    vx::test::XlsWriter w;
    w.sheet(S("S"))
        .text(0, 0, S("编码"))
        .number(1, 0, 123, S("000000"))
        .number(2, 0, 45, S("@"))
        .number(3, 0, 7);
    ASSERT_TRUE(w.save(xls));
    const Sheet s = Workbook::open(xls).sheet(0);
    ASSERT_EQ(s.rows.size(), 3);
    EXPECT_EQ(s.rows[0][0].number, 123);
    EXPECT_EQ(s.rows[0][0].displayText(), S("000123"));
    EXPECT_EQ(s.rows[1][0].displayText(), S("45"));
    EXPECT_EQ(s.rows[2][0].displayText(), S("7"));
}

TEST(ExcelSerial, DaysOfBothDateSystems) {
    EXPECT_EQ(ExcelSerialToDateTime(45000).date(), QDate(2023, 3, 15));
    EXPECT_EQ(ExcelSerialToDateTime(1).date(), QDate(1900, 1, 1));
    EXPECT_EQ(ExcelSerialToDateTime(61).date(), QDate(1900, 3, 1));
    EXPECT_EQ(ExcelSerialToDateTime(0, true).date(), QDate(1904, 1, 1));
    EXPECT_EQ(ExcelSerialToDateTime(45000.75).time(), QTime(18, 0));
    EXPECT_EQ(ExcelSerialToDateTime(2958465).date(), QDate(9999, 12, 31));
    for (double noDay : {2958466.0, 1e300, -1.0, std::nan("")})
        EXPECT_FALSE(ExcelSerialToDateTime(noDay).isValid()) << noDay;
}

} // namespace
