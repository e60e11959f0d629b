/*
 * Lays out bill and label templates and checks page breaks, repeated headers, wrapping, padding,
 * group and page sums, multi-column labels and error messages by inspecting the resulting page
 * primitives. BillTemplate is an A5 bill whose Name cell grows with its text. Each test copies it
 * or builds its own template, adjusts bands or data, calls LayOut, and reads the pages through
 * PageTexts or Find. The expected row counts follow from the band heights and the 10 mm margins
 * the comments assume.
 */
#include "EngineFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace vx::printing;
using namespace vx::printing::test;

// A bill on A5: page header with the bill number, a column header, one row per line,
// a summary with the total and a page footer "第n页/共m页".
Template BillTemplate() {
    Template t;
    t.name = U("测试销售单");
    t.page.paper = QStringLiteral("A5");
    t.page.width = 148;
    t.page.height = 210;
    t.bands = {
        MakeBand(BandType::PageHeader, 10,
                 {TextObj(QStringLiteral("Head"), 0, 0, 128, 10, U("单号[主表.BILLCODE]"))}),
        MakeBand(BandType::ColumnHeader, 6,
                 {TextObj(QStringLiteral("HNo"), 0, 0, 10, 6, U("序号"), BorderAll),
                  TextObj(QStringLiteral("HName"), 10, 0, 60, 6, U("商品名称"), BorderAll)}),
        MakeBand(BandType::DetailData, 6,
                 {TextObj(QStringLiteral("No"), 0, 0, 10, 6, U("[Line]"), BorderAll),
                  TextObj(QStringLiteral("Name"), 10, 0, 60, 6, U("[从表.SPNAME]"), BorderAll),
                  TextObj(QStringLiteral("Amount"), 70, 0, 30, 6, U("[从表.AMOUNT]"), BorderAll)},
                 U("从表")),
        MakeBand(BandType::Summary, 8,
                 {TextObj(QStringLiteral("Total"), 0, 0, 128, 8, U("合计[SUM(从表.AMOUNT)]"))}),
        MakeBand(BandType::PageFooter, 6,
                 {TextObj(QStringLiteral("PageNo"), 0, 0, 128, 6, U("第[Page]页/共[TotalPages]页"))}),
    };
    // bands[2] is the DetailData band and objects[1] is Name, so a long name wraps and the row
    // grows to fit it.
    t.bands[2].objects[1].autoHeight = true;
    return t;
}

// Returns the first text primitive with exactly this text, or nullptr.
const Primitive* Find(const Page& page, const QString& text) {
    for (const auto& p : page.items)
        if (p.kind == Primitive::Kind::Text && p.text == text)
            return &p;
    return nullptr;
}

TEST(Layout, DetailRowsFlowOntoPagesWithHeadersRepeated) {
    const Document doc = LayOut(BillTemplate(), BillData(60));
    // 210 - 20 margins - 10 header - 6 column header - 6 footer = 168 mm: 28 rows a page.
    ASSERT_EQ(doc.pages.size(), 3);
    EXPECT_EQ(doc.width, 148);
    int next = 1;
    for (int i = 0; i < doc.pages.size(); ++i) {
        const QStringList texts = PageTexts(doc.pages[i]);
        EXPECT_EQ(texts.first(), U("单号XS-20261213-0001")) << i;
        EXPECT_EQ(texts[1], U("序号")) << i;
        EXPECT_EQ(texts.last(), U("第%1页/共3页").arg(i + 1));
        for (const QString& s : texts) {
            // 商品名称 is the column heading, not a goods line.
            if (s.startsWith(U("商品")) && s != U("商品名称")) {
                EXPECT_EQ(s, U("商品%1").arg(next++));
            }
        }
        // Nothing runs into the page footer.
        for (const auto& p : doc.pages[i].items) {
            if (p.object == u"Name") {
                // 210 minus the 10 mm bottom margin and the 6 mm footer.
                EXPECT_LE(p.rect.bottom(), 210 - 10 - 6 + 0.01);
            }
        }
    }
    EXPECT_EQ(next, 61);
    // The summary is the second-last text, just above the footer: 0.1 * (1 + ... + 60) = 183.
    EXPECT_EQ(PageTexts(doc.pages[2]).at(PageTexts(doc.pages[2]).size() - 2), U("合计183"));
}

TEST(Layout, ALongNameWrapsAndItsWholeRowGrows) {
    ReportData data = BillData(2);
    data.dataSets[1].rows[0][1] =
        Value(U("超长的商品名称需要换行显示超长的商品名称需要换行显示超长的商品名称需要换行显示"));
    const Document doc = LayOut(BillTemplate(), data);
    ASSERT_EQ(doc.pages.size(), 1);
    QList<const Primitive*> runs;
    for (const auto& p : doc.pages[0].items)
        if (p.object == u"Name" && p.kind == Primitive::Kind::Text)
            runs.append(&p);
    ASSERT_GE(runs.size(), 3); // two or more lines for the first row, one for the second
    for (const auto* r : runs)
        EXPECT_LE(r->rect.right(), 10 + 10 + 60 + 0.01) << r->text.toStdString();
    // The left border of the number cell runs the grown height, and the second row starts below.
    double numberBorder = 0, secondTop = 0;
    for (const auto& p : doc.pages[0].items) {
        // The first line at x = 10 is the left border of the No cell, which sits at the margin.
        if (p.object == u"No" && p.kind == Primitive::Kind::Line && p.rect.left() == 10 && numberBorder == 0)
            numberBorder = p.rect.height();
        if (p.text == U("商品2"))
            secondTop = p.rect.top();
    }
    // The growth is the extra wrapped lines times one line's height; the border must come within
    // 0.7 of that plus 0.6.
    const double grown = (runs.size() - 1) * runs[0]->rect.height();
    EXPECT_GT(numberBorder, 6.5);
    EXPECT_NEAR(numberBorder, grown + 0.6, 0.7);
    // 10 mm top margin, 10 mm page header and 6 mm column header lie above the first row.
    EXPECT_GT(secondTop, 10 + 10 + 6 + numberBorder);
}

TEST(Layout, PadsTheLinesAreaWithEmptyNumberedRows) {
    Template t = BillTemplate();
    // padTo is an expression; SumRow is 10, so three data rows are followed by seven empty
    // numbered rows.
    t.bands[2].padTo = QStringLiteral("[SumRow]");
    const Document doc = LayOut(t, BillData(3));
    QStringList numbers;
    for (const auto& p : doc.pages[0].items)
        if (p.object == u"No" && p.kind == Primitive::Kind::Text)
            numbers.append(p.text);
    EXPECT_EQ(numbers.join(u','), QStringLiteral("1,2,3,4,5,6,7,8,9,10"));
    // The padding rows add nothing to the total.
    EXPECT_TRUE(PageTexts(doc.pages[0]).contains(U("合计0.6")));
}

TEST(Layout, RowsPerPageBreaksAndPadsEveryPage) {
    Template t = BillTemplate();
    t.bands[2].padTo = QStringLiteral("5");
    // Seven lines at five a page: page 2 holds two lines padded with three empty rows.
    t.bands[2].rowsPerPage = 5;
    const Document doc = LayOut(t, BillData(7));
    ASSERT_EQ(doc.pages.size(), 2);
    int rows[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
        for (const auto& p : doc.pages[i].items)
            if (p.object == u"No" && p.kind == Primitive::Kind::Text)
                ++rows[i];
    EXPECT_EQ(rows[0], 5);
    EXPECT_EQ(rows[1], 5);
}

TEST(Layout, GroupFootersSumTheirGroupAndPageFootersTheirPage) {
    ReportData data = BillData(6);
    // Sorting on the KIND text makes equal kinds adjacent, and the stable sort keeps line order
    // within each kind.
    std::stable_sort(data.dataSets[1].rows.begin(), data.dataSets[1].rows.end(),
                     [](const QList<Value>& a, const QList<Value>& b) { return a[5].text() < b[5].text(); });
    Template t = BillTemplate();
    Band header =
        MakeBand(BandType::GroupHeader, 6, {TextObj(QStringLiteral("G"), 0, 0, 100, 6, U("组[从表.KIND]"))});
    header.condition = U("从表.KIND");
    Band footer =
        MakeBand(BandType::GroupFooter, 6,
                 {TextObj(QStringLiteral("GS"), 0, 0, 100, 6, U("小计[SUM(从表.AMOUNT)]/[COUNT()]"))});
    // The header goes just before the DetailData band, which moves to index 3, so the footer at
    // index 4 follows it.
    t.bands.insert(2, header);
    t.bands.insert(4, footer);
    // The last band is the PageFooter; here it sums the whole page, 0.9 + 1.2.
    t.bands.last().objects[0].text = U("本页[SUM(从表.AMOUNT)]");
    const QStringList texts = PageTexts(LayOut(t, data).pages[0]);
    // 单: 0.1 + 0.3 + 0.5, 双: 0.2 + 0.4 + 0.6
    EXPECT_EQ(texts.filter(U("组")).join(u','), U("组单,组双"));
    EXPECT_EQ(texts.filter(U("小计")).join(u','), U("小计0.9/3,小计1.2/3"));
    EXPECT_TRUE(texts.contains(U("本页2.1")));
}

TEST(Layout, PageFooterSumsOnlyThatPage) {
    Template t = BillTemplate();
    t.bands.last().objects[0].text = U("本页小计[SUM(从表.AMOUNT)]");
    const Document doc = LayOut(t, BillData(30)); // 28 rows on the first page
    ASSERT_EQ(doc.pages.size(), 2);
    EXPECT_EQ(PageTexts(doc.pages[0]).last(), U("本页小计40.6")); // 0.1 * (1 + ... + 28)
    // 0.1 * (29 + 30) = 5.9 for the two lines on page 2.
    EXPECT_EQ(PageTexts(doc.pages[1]).last(), U("本页小计5.9"));
}

TEST(Layout, LabelsFlowAcrossColumnsThenDown) {
    Template t;
    t.page.paper = QStringLiteral("A4");
    t.page.marginLeft = t.page.marginRight = 10;
    t.page.columns = 3;
    t.page.columnGap = 5;
    t.bands = {MakeBand(BandType::DetailData, 30,
                        {TextObj(QStringLiteral("L"), 0, 0, 60, 10, U("[从表.SPNAME]"))}, U("从表"))};
    const Document doc = LayOut(t, BillData(30));
    // 277 mm of body holds 9 rows of 30 mm: 27 labels on the first page.
    ASSERT_EQ(doc.pages.size(), 2);
    const Primitive* a = Find(doc.pages[0], U("商品1"));
    const Primitive* b = Find(doc.pages[0], U("商品2"));
    const Primitive* d = Find(doc.pages[0], U("商品4"));
    ASSERT_TRUE(a && b && d);
    // 210 mm minus 20 mm of margins leaves 190 mm; less two 5 mm gaps that gives 60 mm columns, so
    // labels step 65 mm across.
    EXPECT_NEAR(b->rect.left() - a->rect.left(), (190 - 10) / 3.0 + 5, 0.01);
    EXPECT_NEAR(d->rect.top() - a->rect.top(), 30, 0.01);
    EXPECT_NEAR(d->rect.left(), a->rect.left(), 0.01);
    // Labels 28 to 30 run onto page 2.
    EXPECT_TRUE(Find(doc.pages[1], U("商品28")));
}

TEST(Layout, ABandTallerThanAPageIsSplitLineByLine) {
    Template t;
    t.page.paper = QStringLiteral("A6");
    t.page.width = 105;
    t.page.height = 148;
    // A 10 mm Summary band whose auto-height text holds 60 lines; it must split across pages line
    // by line with none lost or repeated.
    ReportObject body = TextObj(QStringLiteral("Body"), 0, 0, 85, 10, {});
    body.autoHeight = true;
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines.append(U("第%1行").arg(i));
    body.text = lines.join(u'\n');
    t.bands = {MakeBand(BandType::Summary, 10, {body})};
    const Document doc = LayOut(t, {});
    ASSERT_GE(doc.pages.size(), 2);
    QStringList all;
    for (const Page& p : doc.pages) {
        all += PageTexts(p);
        for (const auto& prim : p.items)
            EXPECT_LE(prim.rect.bottom(), 148 - 10 + 0.01);
    }
    EXPECT_EQ(all, lines);
}

TEST(Layout, ErrorsNameTheTemplateTheObjectAndTheExpression) {
    Template t = BillTemplate();
    t.bands[2].objects[1].text = U("[从表.SPMC]");
    try {
        LayOut(t, BillData(1));
        FAIL();
    } catch (const LayoutError& e) {
        // The message chains the template name, the object name, the expression and the reason.
        EXPECT_EQ(e.text(),
                  U("报表格式“测试销售单”的对象“Name”：表达式“从表.SPMC”有错：数据集“从表”没有列“SPMC”"));
    }
    t = BillTemplate();
    // A data set that the data lacks also raises a LayoutError.
    t.bands[2].dataSet = U("明细");
    EXPECT_THROW(LayOut(t, BillData(1)), LayoutError);
}

} // namespace
