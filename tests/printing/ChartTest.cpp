/*
 * Tests the chart engine from data to pixels. LayOutChart turns a ChartStyle and ChartData into
 * drawing primitives inside a box, and RoundAxis picks the value axis. ChartDataOf builds
 * ChartData from a DataSet, and ChartOfRows picks a chart kind and data from typed rows. The tests
 * check several things: labels stay inside the box and apart, legend swatches match bar colours,
 * rendered bar heights follow their values, and a template's chart survives a write and read and
 * is laid out from its named data set.
 */
#include "printing/engine/Chart.h"
#include "printing/ReportChart.h"
#include "printing/engine/Render.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace vx;
using namespace vx::printing;

std::optional<Currency> num(double v) {
    return Currency::parse(QString::number(v, 'f', 4));
}

// Puts every value in one series with a fixed name, so a test's data needs only categories and
// values.
ChartData OneSeries(const QStringList& categories, const QList<std::optional<Currency>>& values) {
    return {categories, {{QStringLiteral("销售额"), values}}};
}

// Keeps only the text primitives, in their original order, for the label placement checks.
QList<Primitive> Texts(const QList<Primitive>& items) {
    QList<Primitive> out;
    for (const Primitive& p : items)
        if (p.kind == Primitive::Kind::Text)
            out.append(p);
    return out;
}

// The data shapes a statistics window hands a chart, over every kind.
TEST(Chart, NoLabelOverlapsAnotherAndNothingLeavesTheBox) {
    // Makes 200 dated categories, 2026-001 to 2026-200, with values i*37%101-20 between -20 and
    // 80, so negatives and positives are mixed in no order.
    QStringList many, longNames;
    QList<std::optional<Currency>> manyValues;
    for (int i = 0; i < 200; ++i) {
        many.append(QStringLiteral("2026-%1").arg(i + 1, 3, 10, QLatin1Char('0')));
        manyValues.append(num(i * 37 % 101 - 20));
    }
    for (int i = 0; i < 12; ++i)
        longNames.append(QStringLiteral("杭州禾丰商贸有限公司第%1分店（西湖区文三路）").arg(i + 1));
    // Each shape goes through every kind below: negatives, a single category, crowding, long
    // labels, all zeros, nullopt gaps in two series, and no rows at all.
    const std::pair<const char*, ChartData> data[] = {
        {"negative", OneSeries({QStringLiteral("一月"), QStringLiteral("二月"), QStringLiteral("三月")},
                               {num(1200.5), num(-340), num(88)})},
        {"one category", OneSeries({QStringLiteral("一月")}, {num(5)})},
        {"200 categories", OneSeries(many, manyValues)},
        {"long Chinese labels", OneSeries(longNames, QList<std::optional<Currency>>(12, num(123456.78)))},
        {"all zero", OneSeries({QStringLiteral("甲"), QStringLiteral("乙")}, {num(0), num(0)})},
        {"a missing value",
         {{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")},
          {{QStringLiteral("收入"), {num(10), std::nullopt, num(30)}},
           {QStringLiteral("成本"), {num(7), num(9), std::nullopt}}}}},
        {"no rows", OneSeries({}, {})},
    };
    const ChartKind kinds[] = {ChartKind::Bar,  ChartKind::HorizontalBar, ChartKind::StackedBar,
                               ChartKind::Line, ChartKind::Pie,           ChartKind::Ring};
    // A small box at an offset origin, so anything placed from 0,0 or past the edge fails the
    // containment checks.
    const QRectF box(10, 20, 120, 70);
    for (const auto& [what, d] : data) {
        for (const ChartKind kind : kinds) {
            SCOPED_TRACE(testing::Message() << what << " kind " << int(kind));
            ChartStyle style;
            style.kind = kind;
            style.title = QStringLiteral("本月销售");
            const QList<Primitive> items = LayOutChart(style, d, box);
            const QList<Primitive> texts = Texts(items);
            for (int i = 0; i < texts.size(); ++i) {
                // The 0.01 margin allows for floating rounding at the box edges.
                EXPECT_TRUE(box.adjusted(-0.01, -0.01, 0.01, 0.01).contains(texts[i].rect))
                    << texts[i].text.toStdString();
                for (int j = i + 1; j < texts.size(); ++j) {
                    const QRectF overlap = texts[i].rect.intersected(texts[j].rect);
                    // Labels may touch; only an overlap wider and taller than 0.05 counts.
                    EXPECT_FALSE(overlap.width() > 0.05 && overlap.height() > 0.05)
                        << texts[i].text.toStdString() << " / " << texts[j].text.toStdString();
                }
            }
            // Rectangles are checked by both corners, since a bar can be cut off on either side.
            const QRectF within = box.adjusted(-0.01, -0.01, 0.01, 0.01);
            for (const Primitive& p : items)
                if (p.kind == Primitive::Kind::Rect)
                    EXPECT_TRUE(within.contains(p.rect.topLeft()) && within.contains(p.rect.bottomRight()))
                        << p.rect.x() << "," << p.rect.y() << " " << p.rect.width() << "x" << p.rect.height();
        }
    }
}

// RoundAxis widens the data range to round ends and a round step. Zero is always on the axis, so
// -5..-1 ends at 0 and 3..3 starts at 0. An empty range 0..0 still gets the axis 0..1 with step
// 0.2.
TEST(Chart, TheAxisCoversTheDataInRoundSteps) {
    struct Case {
        double lo, hi, min, max, step;
    };
    const Case cases[] = {
        {0, 1234, 0, 1400, 200}, {-340, 1200.5, -500, 1500, 500},
        {0, 0, 0, 1, 0.2},       {0, 0.07, 0, 0.08, 0.02},
        {-5, -1, -5, 0, 1},      {3, 3, 0, 3, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
        const ChartAxis a = RoundAxis(c.lo, c.hi);
        EXPECT_NEAR(a.min, c.min, 1e-9);
        EXPECT_NEAR(a.max, c.max, 1e-9);
        EXPECT_NEAR(a.step, c.step, 1e-9);
    }
}

// Two series over two categories, so each colour should appear on exactly two bars.
TEST(Chart, TheLegendNamesEachSeriesInItsColour) {
    const ChartData d = {
        {QStringLiteral("甲"), QStringLiteral("乙")},
        {{QStringLiteral("收入"), {num(10), num(20)}}, {QStringLiteral("成本"), {num(5), num(8)}}}};
    ChartStyle style;
    const QList<Primitive> items = LayOutChart(style, d, QRectF(0, 0, 120, 70));
    for (int s = 0; s < d.series.size(); ++s) {
        const auto named = std::find_if(items.begin(), items.end(), [&](const Primitive& p) {
            return p.kind == Primitive::Kind::Text && p.text == d.series[s].name;
        });
        // Stops here, because the swatch lookup below steps back from the found name.
        ASSERT_NE(named, items.end()) << d.series[s].name.toStdString();
        // The swatch just before the name, in the colour of the series' bars.
        const Primitive& swatch = *(named - 1);
        EXPECT_EQ(swatch.fill, ChartColor(s));
        EXPECT_LT(swatch.rect.right(), named->rect.left());
        // The height above 3 leaves out the swatch, so only the bars are counted.
        const int bars = int(std::count_if(items.begin(), items.end(), [&](const Primitive& p) {
            return p.kind == Primitive::Kind::Rect && p.fill == ChartColor(s) && p.rect.height() > 3;
        }));
        EXPECT_EQ(bars, 2);
    }
    // Neighbouring colours stay apart in grey.
    for (int i = 0; i + 1 < 8; ++i)
        EXPECT_GT(std::abs(qGray(ChartColor(i).rgb()) - qGray(ChartColor(i + 1).rgb())), 40) << i;
}

TEST(Chart, DataFromRowsByColumnsOrPivotedBySeries) {
    DataSet rows;
    rows.name = QStringLiteral("明细");
    rows.columns = {QStringLiteral("月份"), QStringLiteral("仓库"), QStringLiteral("金额")};
    const auto row = [](const char* m, const char* ck, double v) {
        return QList<Value>{Value(QString::fromUtf8(m)), Value(QString::fromUtf8(ck)), Value(*num(v))};
    };
    // Month one has two rows for the same store, 10 and 1, so the pivot must add them.
    rows.rows = {row("一月", "主仓", 10), row("一月", "北仓", 4), row("二月", "主仓", 7),
                 row("一月", "主仓", 1)};
    // Without a series column each row is its own category, duplicates included, so 4 rows give 4
    // categories and the third value is 7.
    const ChartData byColumn = ChartDataOf(rows, QStringLiteral("月份"), {QStringLiteral("金额")});
    EXPECT_EQ(byColumn.categories.size(), 4);
    ASSERT_EQ(byColumn.series.size(), 1);
    EXPECT_EQ(byColumn.series[0].values[2], num(7));

    // With a series column, categories and series are the distinct values in the order first seen.
    // Repeated pairs are summed (10+1=11), and a pair that never occurs stays nullopt.
    const ChartData pivot =
        ChartDataOf(rows, QStringLiteral("月份"), {QStringLiteral("金额")}, QStringLiteral("仓库"));
    EXPECT_EQ(pivot.categories, (QStringList{QStringLiteral("一月"), QStringLiteral("二月")}));
    ASSERT_EQ(pivot.series.size(), 2);
    EXPECT_EQ(pivot.series[0].name, QStringLiteral("主仓"));
    EXPECT_EQ(pivot.series[0].values, (QList<std::optional<Currency>>{num(11), num(7)}));
    EXPECT_EQ(pivot.series[1].values, (QList<std::optional<Currency>>{num(4), std::nullopt}));

    // An unknown category column is a LayoutError, not an empty chart.
    EXPECT_THROW(ChartDataOf(rows, QStringLiteral("年份"), {}), LayoutError);
}

// Drawn at 300 dpi, each bar's height in pixels is its value's share of the axis.
TEST(Chart, RenderedBarsAreAsHighAsTheirValues) {
    const QList<double> values = {100, 250, 400, 50};
    QList<std::optional<Currency>> v;
    for (double x : values)
        v.append(num(x));
    ChartStyle style;
    // Value labels are off, so no text is drawn over the bars to break the pixel count.
    style.valueLabels = false;
    const QRectF box(10, 10, 150, 100);
    const QList<Primitive> items = LayOutChart(
        style,
        OneSeries({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("丁")},
                  v),
        box);
    // The page is 170 by 120 so the box at 10,10, 150 by 100, fits with a margin.
    Document doc;
    doc.width = 170;
    doc.height = 120;
    doc.pages.append(Page{items});
    const double dpi = 300;
    const QImage img = RenderPageImage(doc, 0, dpi);
    const QRgb bar = ChartColor(0).rgb();
    QList<int> heights;
    for (const Primitive& p : items) {
        if (p.kind != Primitive::Kind::Rect || p.fill != ChartColor(0))
            continue;
        // Converts the bar's centre from millimetres to pixel columns: 25.4 mm per inch at 300
        // dpi.
        const int x = int(p.rect.center().x() * dpi / 25.4);
        int h = 0;
        // Counts only pixels of exactly the bar colour, so antialiased edges and grid lines are
        // left out.
        for (int y = 0; y < img.height(); ++y)
            h += img.pixel(x, y) == bar ? 1 : 0;
        heights.append(h);
    }
    ASSERT_EQ(heights.size(), values.size());
    // The 400 bar is the tallest and sets the scale; the others must match within a pixel, e.g.
    // 250 gives 250/400 of its height.
    const double pxPerUnit = heights[2] / values[2];
    for (int i = 0; i < values.size(); ++i)
        EXPECT_NEAR(heights[i], values[i] * pxPerUnit, 1.0) << i;
}

} // namespace

namespace {

// A chart is one more object of a template: it is stored, read back, and drawn from its data set.
TEST(Chart, ATemplatesChartIsStoredAndDrawnFromItsDataSet) {
    Template t;
    t.name = QStringLiteral("销售图");
    Band summary;
    summary.type = BandType::Summary;
    summary.height = 80;
    ReportObject chart;
    chart.type = ObjectType::Chart;
    chart.name = QStringLiteral("Chart1");
    chart.x = 5;
    chart.y = 5;
    chart.w = 150;
    chart.h = 70;
    chart.chartKind = ChartKind::HorizontalBar;
    chart.dataSet = QStringLiteral("从表");
    chart.category = QStringLiteral("SPNAME");
    chart.values = {QStringLiteral("AMOUNT")};
    chart.text = QStringLiteral("商品销售额");
    chart.font.size = 7;
    chart.legend = false;
    summary.objects.append(chart);
    t.bands.append(summary);

    // A round trip through WriteTemplate and ReadTemplate; the second write must give the same
    // bytes, so nothing is lost or reordered.
    const Template back = ReadTemplate(WriteTemplate(t));
    ASSERT_EQ(back.bands.size(), 1);
    ASSERT_EQ(back.bands[0].objects.size(), 1);
    const ReportObject& o = back.bands[0].objects[0];
    EXPECT_EQ(o.type, ObjectType::Chart);
    EXPECT_EQ(o.chartKind, ChartKind::HorizontalBar);
    EXPECT_EQ(o.dataSet, chart.dataSet);
    EXPECT_EQ(o.category, chart.category);
    EXPECT_EQ(o.values, chart.values);
    EXPECT_EQ(o.text, chart.text);
    EXPECT_FALSE(o.legend);
    EXPECT_EQ(WriteTemplate(back), WriteTemplate(t));

    ReportData data;
    DataSet lines;
    lines.name = QStringLiteral("从表");
    lines.columns = {QStringLiteral("SPNAME"), QStringLiteral("AMOUNT")};
    lines.rows = {{Value(QStringLiteral("扳手")), Value(*num(120))},
                  {Value(QStringLiteral("钳子")), Value(*num(80))}};
    data.dataSets.append(lines);
    const Document doc = LayOut(back, data);
    ASSERT_EQ(doc.pages.size(), 1);
    QStringList texts;
    int bars = 0;
    for (const Primitive& p : doc.pages[0].items) {
        // The template holds only this chart, so every primitive on the page must carry its name.
        EXPECT_EQ(p.object, QStringLiteral("Chart1"));
        if (p.kind == Primitive::Kind::Text)
            texts.append(p.text);
        if (p.kind == Primitive::Kind::Rect && p.fill == ChartColor(0))
            ++bars;
    }
    // Two data rows give two bars; the legend is off, so no swatch adds a third rect in that
    // colour.
    EXPECT_EQ(bars, 2);
    // The title, both categories and the value label from the data must all appear as text.
    for (const QString& t : {QStringLiteral("商品销售额"), QStringLiteral("扳手"), QStringLiteral("钳子"),
                             QStringLiteral("120")})
        EXPECT_TRUE(texts.contains(t)) << t.toStdString();

    // A data set or column the data lacks is named.
    Template wrong = back;
    // Only the category is broken, so the error must come from the column lookup and name both the
    // column and the chart.
    wrong.bands[0].objects[0].category = QStringLiteral("NOPE");
    try {
        LayOut(wrong, data);
        ADD_FAILURE() << "laid out";
    } catch (const LayoutError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("NOPE"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("Chart1"))) << e.text().toStdString();
    }
}

} // namespace

namespace {

using Col = printing::ChartColumn;

// A statistics window's rows make the chart that suits them.
TEST(ReportChart, TheRowsChooseTheChart) {
    // Only the second Number column has both flags set, and only it becomes the series.
    const QList<Col> byDay = {{QStringLiteral("日期"), Col::Kind::Date, false, false, 0},
                              {QStringLiteral("数量"), Col::Kind::Number, true, false, 1},
                              {QStringLiteral("金额"), Col::Kind::Number, true, true, 2}};
    QList<QVector<db::Value>> days;
    // 20 days, newest first, each listed twice: 40 rows.
    for (int d = 20; d >= 1; --d) // newest first, and every day twice as a detail report lists it
        for (int twice = 0; twice < 2; ++twice)
            days.append({QDate(2026, 11, d), *num(1), *num(d)});
    // The duplicate rows of a day are summed and sorted ascending, so there are 20 categories from
    // 2026-11-01, and day 1 gives 1+1=2. That many dates make a line.
    const printing::ReportChart line = printing::ChartOfRows(byDay, days, QStringLiteral("每日"));
    EXPECT_EQ(line.style.kind, ChartKind::Line);
    ASSERT_EQ(line.data.categories.size(), 20);
    EXPECT_EQ(line.data.categories.first(), QStringLiteral("2026-11-01"));
    ASSERT_EQ(line.data.series.size(), 1) << "amounts, not counts beside them";
    EXPECT_EQ(line.data.series[0].name, QStringLiteral("金额"));
    EXPECT_EQ(line.data.series[0].values.first(), num(2));
    // The first 10 rows hold only 5 distinct days, and these give a bar chart.
    EXPECT_EQ(printing::ChartOfRows(byDay, days.mid(0, 10), QString()).style.kind, ChartKind::Bar);

    const QList<Col> byCustomer = {{QStringLiteral("客户编号"), Col::Kind::Text, false, false, 0},
                                   {QStringLiteral("客户名称"), Col::Kind::Text, false, false, 1},
                                   {QStringLiteral("金额"), Col::Kind::Number, true, true, 2}};
    QList<QVector<db::Value>> customers;
    for (int i = 1; i <= 25; ++i)
        customers.append({QStringLiteral("K%1").arg(i), QStringLiteral("客户%1").arg(i), *num(i)});
    // 25 text categories make a horizontal ranking. It keeps the 20 largest, from 客户25 down, and
    // folds the other five into one last category worth 1+2+3+4+5=15.
    const printing::ReportChart ranking = printing::ChartOfRows(byCustomer, customers, QString());
    EXPECT_EQ(ranking.style.kind, ChartKind::HorizontalBar);
    ASSERT_EQ(ranking.data.categories.size(), 21);
    EXPECT_EQ(ranking.data.categories.first(), QStringLiteral("客户25"));
    EXPECT_EQ(ranking.data.categories.last(), QStringLiteral("其他"));
    EXPECT_EQ(ranking.data.series[0].values.last(), num(1 + 2 + 3 + 4 + 5));

    // Five categories are few enough for a ring, unless a kind is passed, as in the next check.
    const printing::ReportChart shares = printing::ChartOfRows(byCustomer, customers.mid(0, 5), QString());
    EXPECT_EQ(shares.style.kind, ChartKind::Ring);
    EXPECT_EQ(printing::ChartOfRows(byCustomer, customers.mid(0, 5), QString(), ChartKind::Bar).style.kind,
              ChartKind::Bar);
    // Nothing to draw: no figure among the columns.
    EXPECT_TRUE(printing::ChartOfRows(byCustomer.mid(0, 2), customers, QString()).data.series.isEmpty());
}

} // namespace
