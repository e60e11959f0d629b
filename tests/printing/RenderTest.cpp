/*
 * Tests the rendering engine on templates built in code. PDF output is searched for its Chinese
 * text with pdftotext, a failed PDF write must leave an existing file alone, and images are
 * written one file per page. Barcodes are rendered and scanned back with zbarimg, and border lines
 * are painted merged where they meet. ChineseBill and ChineseData supply a three-band bill whose
 * summary calls SmallToBig, which is wired to MoneyToChinese. LabelSheet stacks one separately
 * laid-out label per code onto a single page.
 */
#include "EngineFixtures.h"

#include "printing/MoneyToChinese.h"
#include "printing/engine/Barcode.h"
#include "printing/engine/Render.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace vx::printing;
using namespace vx::printing::test;

// The page header repeats company and bill code on every page, the detail band prints one bordered
// name cell per 从表 row, and the summary prints the AMOUNT total in words.
Template ChineseBill() {
    Template t;
    t.name = U("销售单");
    t.bands = {
        MakeBand(BandType::PageHeader, 12,
                 {TextObj(QStringLiteral("Company"), 0, 0, 190, 12,
                          U("[公司信息.CompanyName]销售单 [主表.BILLCODE]"))}),
        MakeBand(BandType::DetailData, 7,
                 {TextObj(QStringLiteral("Name"), 0, 0, 100, 7, U("[从表.SPNAME]"), BorderAll)}, U("从表")),
        MakeBand(BandType::Summary, 8,
                 {TextObj(QStringLiteral("Words"), 0, 0, 190, 8, U("大写：[SmallToBig(SUM(从表.AMOUNT))]"))}),
    };
    return t;
}

// BillData supplies the data sets; SmallToBig reads its first argument as a number, and a.value(0)
// yields a default Value when no argument is passed.
ReportData ChineseData(int lines) {
    ReportData d = BillData(lines);
    d.functions.add(QStringLiteral("SmallToBig"),
                    [](const QList<Value>& a) { return Value(MoneyToChinese(a.value(0).number())); });
    return d;
}

TEST(Pdf, IsSearchableChineseTextOnEveryPage) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bill.pdf"));
    // Forty-five detail rows of 7 mm plus the header overflow one page, giving two.
    const Document doc = LayOut(ChineseBill(), ChineseData(45));
    ASSERT_EQ(doc.pages.size(), 2);
    WritePdf(doc, path);
    const QString text =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    const QStringList pages = text.split(u'\f');
    ASSERT_GE(pages.size(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(pages[i].contains(U("示例商贸公司销售单 XS-20261213-0001"))) << i;
    // Requiring a newline or a space after the number keeps 商品1 from matching inside 商品10.
    for (int i = 1; i <= 45; ++i)
        EXPECT_TRUE(text.contains(U("商品%1\n").arg(i)) || text.contains(U("商品%1 ").arg(i))) << i;
    // 0.1 * (1 + ... + 45) = 103.5
    EXPECT_TRUE(pages[1].contains(U("大写：壹佰零叁元伍角"))) << text.toStdString();
}

TEST(Pdf, AFailedWriteKeepsTheOldFileAndSaysWhy) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.pdf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    const Document doc = LayOut(ChineseBill(), ChineseData(1));
    // A path inside a missing folder must throw Error.
    EXPECT_THROW(WritePdf(doc, dir.filePath(QStringLiteral("no/such/dir/x.pdf"))), Error);
    // The folder is made read-only so that writing the existing file fails, unless the process
    // runs as root.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    try {
        WritePdf(doc, path);
        // Running as root the folder stays writable; then the write simply succeeds.
        EXPECT_GT(QFileInfo(path).size(), 100);
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains(U("无法写入文件"))) << e.text().toStdString();
        // Reopens the old file to show the failed write left its "old" content in place.
        f.open(QIODevice::ReadOnly);
        EXPECT_EQ(f.readAll(), QByteArray("old"));
    }
    // Restores write permission so QTemporaryDir can remove the folder.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(Images, OneFilePerPageNumberedWhenThereAreSeveral) {
    QTemporaryDir dir;
    const Document two = LayOut(ChineseBill(), ChineseData(45));
    // At 50 dpi, the two pages are written with -1 and -2 inserted before the extension.
    const QStringList files = WriteImages(two, dir.filePath(QStringLiteral("bill.png")), 50);
    EXPECT_EQ(files, QStringList({dir.filePath(QStringLiteral("bill-1.png")),
                                  dir.filePath(QStringLiteral("bill-2.png"))}));
    const QImage img(files[0]);
    // The page is 210 mm wide at 50 dpi: 210 × 50 / 25.4 = 413.39, rounded to 413 px.
    EXPECT_EQ(img.width(), qRound(210 * 50 / 25.4));
    const Document one = LayOut(ChineseBill(), ChineseData(1));
    // A single page keeps the given file name unchanged.
    EXPECT_EQ(WriteImages(one, dir.filePath(QStringLiteral("one.png")), 50),
              QStringList{dir.filePath(QStringLiteral("one.png"))});
}

// Lays out each code alone, with the symbology set on the barcode object, then shifts that label's
// primitives down by i × 35 mm, the band height, onto one page; the document size comes from the
// last part and all warnings are collected.
Document LabelSheet(const QList<std::pair<QString, QString>>& codes) {
    Template t;
    t.name = U("条码");
    ReportObject code;
    code.type = ObjectType::Barcode;
    code.name = QStringLiteral("Code");
    code.y = 2;
    code.w = 60;
    code.h = 25;
    code.text = QStringLiteral("[从表.SPSN]");
    Band b = MakeBand(BandType::DetailData, 35, {code}, U("从表"));
    t.bands = {b};
    ReportData d;
    // The SYM column travels with the row, but the symbology used is the one set on the object.
    DataSet ds{U("从表"), {QStringLiteral("SPSN"), QStringLiteral("SYM")}, {}};
    for (const auto& [data, sym] : codes)
        ds.rows.append({Value(data), Value(sym)});
    d.dataSets = {ds};
    // One template per symbology keeps the test table small: the symbology is the object's.
    Document out;
    for (int i = 0; i < codes.size(); ++i) {
        t.bands[0].objects[0].symbology = codes[i].second;
        ReportData one = d;
        one.dataSets[0].rows = {ds.rows[i]};
        const Document part = LayOut(t, one);
        out.width = part.width;
        out.height = part.height;
        out.warnings += part.warnings;
        for (const Page& p : part.pages) {
            if (out.pages.isEmpty())
                out.pages.append(Page());
            // `prim` is a copy, so shifting it leaves the laid-out part untouched.
            for (Primitive prim : p.items) {
                prim.rect.translate(0, i * 35);
                prim.baseline += i * 35;
                // Bar rectangles are positioned separately from the primitive's rect, so they need
                // the same shift.
                for (QRectF& r : prim.bars)
                    r.translate(0, i * 35);
                out.pages[0].items.append(prim);
            }
        }
    }
    return out;
}

// Valid EAN-13 digits, ASCII Code 128 and QR content print as asked; "12345" cannot be EAN-13 and
// falls back to Code 128, and Chinese text cannot be Code 128 and falls back to QR, which gives
// the two warnings.
TEST(Barcodes, ScanBackAsPrintedOrFallBackToAReadableSymbology) {
    const Document doc = LabelSheet({{QStringLiteral("6901234567892"), QStringLiteral("ean13")},
                                     {QStringLiteral("SP-0001/a"), QStringLiteral("code128")},
                                     {U("条码 中文"), QStringLiteral("qr")},
                                     {QStringLiteral("12345"), QStringLiteral("ean13")},
                                     {U("中文货号"), QStringLiteral("code128")}});
    QStringList symbologies;
    for (const auto& p : doc.pages[0].items)
        if (p.kind == Primitive::Kind::Barcode)
            symbologies.append(p.symbology);
    EXPECT_EQ(symbologies.join(u','), QStringLiteral("ean13,code128,qr,code128,qr"));
    EXPECT_EQ(doc.warnings.size(), 2);

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("codes.png"));
    // Renders at 300 dpi so that zbarimg can read the bars.
    ASSERT_TRUE(RenderPageImage(doc, 0, 300).save(png));
    const QString scanned = RunTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png});
    for (const char* expected : {"EAN-13:6901234567892", "CODE-128:SP-0001/a", "QR-Code:条码 中文",
                                 "CODE-128:12345", "QR-Code:中文货号"})
        EXPECT_TRUE(scanned.contains(U(expected))) << expected << "\n" << scanned.toStdString();
}

TEST(Barcodes, NothingCarriesAnEmptyOrImpossibleCode) {
    QString error;
    // An unknown symbology returns nothing and sets an error message.
    EXPECT_FALSE(EncodeBarcode(QStringLiteral("pdf417x"), QStringLiteral("1"), true, &error));
    EXPECT_TRUE(error.contains(U("不支持的条码类型")));
    // A twelve-digit input is accepted for EAN-13 and keeps that symbology.
    const auto ean = EncodeBarcode(QStringLiteral("ean13"), QStringLiteral("690123456789"), true, &error);
    ASSERT_TRUE(ean);
    EXPECT_EQ(ean->symbology, QStringLiteral("ean13"));
}

} // namespace

namespace {

// Lines are drawn merged where they touch on one axis line; gaps, other widths and slanted
// lines keep their own strokes.
TEST(Paint, SharedBordersDrawAsTheLinesTheyWere) {
    Document doc;
    doc.width = 100;
    doc.height = 50;
    Page page;
    // Adds a line primitive whose rect runs from the start point to the end point, with a default
    // width of 0.5 mm.
    const auto line = [&](double x1, double y1, double x2, double y2, double w = 0.5) {
        Primitive p;
        p.kind = Primitive::Kind::Line;
        p.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
        p.lineWidth = w;
        page.items.append(p);
    };
    // These three segments on y = 10 touch at x = 30 and overlap between 20 and 40, so together
    // they cover 10 to 50.
    line(10, 10, 30, 10);
    line(30, 10, 50, 10);
    line(20, 10, 40, 10); // overlapping
    line(60, 10, 90, 10); // after a gap
    line(10, 20, 10, 30);
    line(10, 30, 10, 40);
    line(50, 20, 90, 40); // slanted
    line(10, 45, 90, 45, 2);
    doc.pages = {page};
    const QImage img = RenderPageImage(doc, 0, 254); // 10 px per mm
    // A point counts as dark when its gray value is below 128 at the pixel of mm coordinate × 10.
    const auto dark = [&](double x, double y) { return qGray(img.pixel(int(x * 10), int(y * 10))) < 128; };
    // Samples sit on either side of the join at 30, inside the overlap, and on the segment after
    // the gap.
    for (double x : {10.5, 29.5, 30.5, 45.0, 49.5, 61.0, 89.5})
        EXPECT_TRUE(dark(x, 10)) << x;
    EXPECT_FALSE(dark(55, 10)) << "the gap stays open";
    // The vertical segments meet at y = 30, and the samples at 29.9 and 30.1 straddle that join.
    for (double y : {20.5, 29.9, 30.1, 39.5})
        EXPECT_TRUE(dark(10, y)) << y;
    EXPECT_FALSE(dark(10, 15));
    // The slanted line runs from (50, 20) to (90, 40) with slope 0.5, so it passes through (70,
    // 30).
    EXPECT_TRUE(dark(70, 30)) << "the slanted line";
    // A 2 mm line at y = 45 must reach 45.8 but not 47.
    EXPECT_TRUE(dark(50, 45.8)) << "the wide line keeps its width";
    EXPECT_FALSE(dark(50, 47));
}

} // namespace
