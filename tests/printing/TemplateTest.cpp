/*
 * Tests reading and writing the template file format. A template that sets every field, with
 * XML-special characters in its texts, must write, read back and write again to identical bytes. A
 * named paper in landscape must come back with its dimensions swapped and with no width stored.
 * Each malformed file in a table must be refused with a TemplateError whose text names the reason.
 */
#include "EngineFixtures.h"

#include "printing/engine/Template.h"

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace vx::printing;
using namespace vx::printing::test;

// Sets values away from their defaults on the page, fonts, borders, alignment, line, rect, image,
// barcode and band options, so the round trip exercises each field.
Template FullTemplate() {
    Template t;
    // The name holds <, & and double quotes so that escaping is tested.
    t.name = U("销售单 <连续纸> & \"二联\"");
    t.page.paper = QStringLiteral("Custom");
    t.page.width = 241;
    t.page.height = 140;
    t.page.marginLeft = 5.5;
    t.page.columns = 3;
    t.page.columnGap = 2;
    ReportObject title = TextObj(QStringLiteral("Title"), 0, 0, 230, 8, U("[公司信息.CompanyName] 销售单"));
    title.font.size = 16;
    title.font.bold = true;
    title.align = Qt::AlignHCenter | Qt::AlignTop;
    ReportObject cell = TextObj(QStringLiteral("Name"), 10, 0, 60, 6, U("[从表.SPNAME] & <'单引号'> \"双\""),
                                BorderLeft | BorderBottom);
    cell.autoHeight = true;
    cell.wordWrap = false;
    cell.format = QStringLiteral("#,##0.00");
    cell.font.family = QStringLiteral("Noto Sans");
    cell.font.italic = true;
    cell.font.underline = true;
    ReportObject line;
    line.type = ObjectType::Line;
    line.w = 230;
    line.lineWidth = 0.5;
    ReportObject rect;
    rect.type = ObjectType::Rect;
    rect.w = 20;
    rect.h = 10;
    ReportObject image;
    image.type = ObjectType::Image;
    // The length is passed explicitly so the bytes after the embedded zero byte are kept.
    image.image = QByteArray("\x89PNG\r\n\x1a\n\0\x01", 10);
    ReportObject code;
    code.type = ObjectType::Barcode;
    code.name = QStringLiteral("Code");
    code.symbology = QStringLiteral("ean13");
    code.showText = false;
    code.text = QStringLiteral("[从表.SPSN]");
    Band detail = MakeBand(BandType::DetailData, 6, {cell, line, rect, image, code}, U("从表"));
    // padTo holds an expression, stored as text.
    detail.padTo = QStringLiteral("[SumRow]");
    detail.rowsPerPage = 5;
    detail.newPageAfter = true;
    // A group header with a condition and no objects.
    Band group = MakeBand(BandType::GroupHeader, 5, {}, {});
    group.condition = U("从表.KIND");
    group.name = QStringLiteral("ByKind");
    t.bands = {MakeBand(BandType::ReportTitle, 10, {title}), group, detail,
               MakeBand(BandType::PageFooter, 5, {})};
    return t;
}

TEST(TemplateFormat, RoundTripsEveryFieldAndSpecialText) {
    const Template t = FullTemplate();
    const QByteArray bytes = WriteTemplate(t);
    const Template back = ReadTemplate(bytes);
    // Identical bytes on the second write show that reading lost nothing the writer emits.
    EXPECT_EQ(WriteTemplate(back), bytes);

    EXPECT_EQ(back.name, t.name);
    EXPECT_EQ(back.page.width, 241);
    EXPECT_EQ(back.page.height, 140);
    EXPECT_EQ(back.page.marginLeft, 5.5);
    EXPECT_EQ(back.page.columns, 3);
    ASSERT_EQ(back.bands.size(), 4);
    EXPECT_EQ(back.bands[1].condition, U("从表.KIND"));
    const Band& d = back.bands[2];
    EXPECT_EQ(d.dataSet, U("从表"));
    EXPECT_EQ(d.padTo, QStringLiteral("[SumRow]"));
    EXPECT_EQ(d.rowsPerPage, 5);
    EXPECT_TRUE(d.newPageAfter);
    ASSERT_EQ(d.objects.size(), 5);
    const ReportObject& cell = d.objects[0];
    EXPECT_EQ(cell.text, t.bands[2].objects[0].text);
    EXPECT_EQ(cell.borders, BorderLeft | BorderBottom);
    EXPECT_TRUE(cell.autoHeight);
    EXPECT_FALSE(cell.wordWrap);
    EXPECT_EQ(cell.format, QStringLiteral("#,##0.00"));
    EXPECT_EQ(cell.font, t.bands[2].objects[0].font);
    EXPECT_EQ(back.bands[0].objects[0].align, Qt::AlignHCenter | Qt::AlignTop);
    EXPECT_EQ(d.objects[1].lineWidth, 0.5);
    EXPECT_EQ(d.objects[3].image, t.bands[2].objects[3].image);
    EXPECT_EQ(d.objects[4].symbology, QStringLiteral("ean13"));
    EXPECT_FALSE(d.objects[4].showText);
}

TEST(TemplateFormat, NamedPaperAndLandscape) {
    Template t;
    t.page.paper = QStringLiteral("A5");
    t.page.landscape = true;
    const Template back = ReadTemplate(WriteTemplate(t));
    // A5 in landscape reads back as 210 wide by 148 high.
    EXPECT_EQ(back.page.pageWidth(), 210);
    EXPECT_EQ(back.page.pageHeight(), 148);
    // A named paper is written without a width attribute.
    EXPECT_FALSE(WriteTemplate(t).contains("width="));
}

// One malformed input and a substring its error text must contain.
struct BadCase {
    const char* xml;
    const char* message;
};

TEST(TemplateFormat, RefusesBadFilesWithAReason) {
    // In order, the cases are: empty input, the wrong root element, an unsupported version, a
    // missing page, an unknown paper, a margin too large, an unknown band type, a non-numeric
    // coordinate, an unknown object element, and an unclosed element.
    const BadCase cases[] = {
        {"", "不是本程序的报表格式文件"},
        {"<report version=\"1\"/>", "不是本程序的报表格式文件"},
        {"<vxreport version=\"7\"><page/></vxreport>", "版本7不受支持"},
        {"<vxreport version=\"1\"/>", "缺少页面设置"},
        {"<vxreport version=\"1\"><page paper=\"Q9\"/></vxreport>", "属性“paper”的值“Q9”不正确"},
        {"<vxreport version=\"1\"><page marginLeft=\"300\"/></vxreport>", "页边距太大"},
        {"<vxreport version=\"1\"><page/><band type=\"middle\"/></vxreport>", "属性“type”的值“middle”不正确"},
        {"<vxreport version=\"1\"><page/><band type=\"summary\"><text name=\"T1\" "
         "x=\"a\"/></band></vxreport>",
         "对象“T1”的属性“x”的值“a”不正确"},
        {"<vxreport version=\"1\"><page/><band type=\"summary\"><circle/></band></vxreport>",
         "未知的对象“circle”"},
        {"<vxreport version=\"1\"><page/><band type=\"summary\"><text>abc</band></vxreport>",
         "报表格式文件损坏"},
    };
    // Each case must throw TemplateError; ADD_FAILURE lets the loop go on, and any other exception
    // type escapes and fails the test.
    for (const auto& c : cases) {
        try {
            ReadTemplate(QByteArray(c.xml));
            ADD_FAILURE() << "accepted: " << c.xml;
        } catch (const TemplateError& e) {
            EXPECT_TRUE(e.text().contains(U(c.message))) << c.xml << " -> " << e.text().toStdString();
        }
    }
}

} // namespace
