/*
 * Builds the shared inputs for the printing engine tests: TextObj and MakeBand assemble template
 * objects and bands, BillData builds a master set with one bill and a detail set of n goods lines
 * plus user and company variables, and PageTexts flattens a laid-out page into its texts in
 * reading order. Tests combine these into a Template, lay it out with the data, and compare the
 * page texts. RunTool runs an external program and returns what it printed.
 */
#pragma once

// Small templates and data sets the engine tests lay out.

#include "printing/engine/Layout.h"

#include <QProcess>

namespace vx::printing::test {

// Decodes the literal as UTF-8 so the Chinese names and texts in the tests arrive intact.
inline QString U(const char* s) {
    return QString::fromUtf8(s);
}

// borders stays 0 unless a flag such as BorderAll is passed.
inline ReportObject TextObj(const QString& name, double x, double y, double w, double h, const QString& text,
                            int borders = 0) {
    ReportObject o;
    o.name = name;
    o.x = x;
    o.y = y;
    o.w = w;
    o.h = h;
    o.text = text;
    o.borders = borders;
    return o;
}

// dataSet stays empty unless given; in these tests only the DetailData bands name one.
inline Band MakeBand(BandType type, double height, QList<ReportObject> objects, const QString& dataSet = {}) {
    Band b;
    b.type = type;
    b.height = height;
    b.objects = std::move(objects);
    b.dataSet = dataSet;
    return b;
}

// 主表 with one bill, 从表 with `lines` goods lines: 商品1 .. 商品n, QTY 1, PRICE 0.1*i.
inline ReportData BillData(int lines) {
    ReportData d;
    DataSet master{U("主表"), {QStringLiteral("BILLCODE"), QStringLiteral("UNITNAME")}, {}};
    master.rows.append({Value(QStringLiteral("XS-20261213-0001")), Value(U("华东贸易有限公司"))});
    DataSet detail{U("从表"),
                   {QStringLiteral("SH"), QStringLiteral("SPNAME"), QStringLiteral("QTY"),
                    QStringLiteral("PRICE"), QStringLiteral("AMOUNT"), QStringLiteral("KIND")},
                   {}};
    for (int i = 1; i <= lines; ++i) {
        // AMOUNT equals PRICE, so n lines total 0.1 * n(n+1)/2; for example, 60 lines total 183,
        // as the layout test expects.
        const Currency price = Currency::fromRaw(1000 * i); // 0.1 * i
        // Column order follows the header above: SH, SPNAME, QTY, PRICE, AMOUNT, KIND. Odd lines
        // get 单 and even lines get 双, which the grouping test sorts on.
        detail.rows.append({Value::fromInt(i), Value(U("商品") + QString::number(i)),
                            Value(Currency::fromInt(1)), Value(price), Value(price),
                            Value(i % 2 ? U("单") : U("双"))});
    }
    d.dataSets = {master, detail};
    d.variables.set(U("用户变量"), QStringLiteral("SumRow"), Value::fromInt(10));
    d.variables.set(U("用户变量"), QStringLiteral("RecordCount"), Value::fromInt(lines));
    d.variables.set(U("公司信息"), QStringLiteral("CompanyName"), Value(U("示例商贸公司")));
    return d;
}

// All texts of a page in reading order (top to bottom, left to right).
inline QStringList PageTexts(const Page& page) {
    QList<const Primitive*> texts;
    for (const auto& p : page.items)
        if (p.kind == Primitive::Kind::Text)
            texts.append(&p);
    // Texts whose tops lie within 0.5 mm count as one line and are ordered by their left edge. The
    // stable sort keeps the item order when the left edges tie.
    std::stable_sort(texts.begin(), texts.end(), [](const Primitive* a, const Primitive* b) {
        if (std::abs(a->rect.top() - b->rect.top()) > 0.5)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QStringList out;
    for (const auto* p : texts)
        out.append(p->text);
    return out;
}

inline QString RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // Returns an empty string when the program fails to finish within 60 s. Only standard output
    // is read; standard error is dropped.
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace vx::printing::test
