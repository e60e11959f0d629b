/*
 * Lays out a report template over its data sets as pages of positioned primitives (text runs,
 * lines, rectangles, images, barcodes and chart parts), with every length in millimetres.
 * Engine::prepare sorts the template's bands into a flow of standalone bands and data runs. Each
 * data run is a data band with the column header and group headers that came before it and the
 * group footers that follow it. Engine::run walks that flow: renderBand turns each band into
 * primitives in band coordinates, and place puts them on the page, breaking pages, filling columns
 * and slicing bands taller than a page. Parsed texts, expressions and shaped text are cached per
 * engine and fonts per thread, so LayOut's second pass with the real page count measures and
 * parses nothing again.
 */
#include "printing/engine/Layout.h"

#include "common/Text.h"
#include "printing/engine/Barcode.h"
#include "printing/engine/Chart.h"
#include "printing/engine/Expression.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>

#include <map>
#include <tuple>

namespace vx::printing {

namespace {

// Text is measured at a fixed fine resolution so that the pages do not depend on a screen.
constexpr double MeasureDpi = 720;
// One pixel of the measuring device is 25.4 / 720 ≈ 0.0353 mm. Metrics are multiplied by this to
// get millimetres, and millimetre widths are divided by it to get pixels.
constexpr double PxToMm = 25.4 / MeasureDpi;
constexpr double PadX = 0.6, PadY = 0.3; // inside a text object's box, in mm
// Tolerance in mm when comparing positions, so rounding alone never triggers a page break or
// stretches a cell.
constexpr double Epsilon = 0.01;

// Font metrics and text layouts built on this 1×1 image report sizes in its 720 dpi pixels. The
// function-local static is created once, on first use.
const QPaintDevice* measureDevice() {
    static QImage img = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        // 720 dots per inch over 0.0254 m per inch is about 28346.5 dots per metre, which the +0.5
        // rounds to 28347.
        const int dpm = int(MeasureDpi / 0.0254 + 0.5);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return &img;
}

// One drawn line of text and its advance width.
struct Run {
    QString text;
    double width = 0; // mm
};

// A text broken into the lines it is drawn as, with the line spacing and ascent that all its lines
// share.
struct Shaped {
    QList<Run> lines;
    double lineHeight = 0, ascent = 0;
};

// Fonts and their metrics by Font: building them is the dearest part of measuring a cell.
struct Measured {
    QFont font;
    QFontMetricsF metrics;
};
// The cache is thread_local, so each thread fills its own map without locking. The returned
// reference stays valid because std::map never moves its nodes on insertion, and entries are never
// removed.
const Measured& measured(const Font& f) {
    thread_local std::map<std::tuple<QString, double, bool, bool, bool>, Measured> cache;
    const auto key = std::make_tuple(f.family, f.size, f.bold, f.italic, f.underline);
    auto it = cache.find(key);
    if (it == cache.end()) {
        const QFont q = MakeQFont(f);
        it = cache.emplace(key, Measured{q, QFontMetricsF(q, measureDevice())}).first;
    }
    return it->second;
}

// Breaks text into lines at hard line breaks, and also at the given width in mm when wrap is set.
// The width becomes at least one pixel, so a zero or negative width still yields lines.
Shaped shapeText(const QString& text, const Font& font, double width, bool wrap) {
    Shaped out;
    const Measured& m = measured(font);
    const QFont& qf = m.font;
    const QFontMetricsF& fm = m.metrics;
    out.lineHeight = fm.lineSpacing() * PxToMm;
    out.ascent = fm.ascent() * PxToMm;
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& para : t.split(u'\n')) {
        // Unwrapped or empty paragraphs stay as single lines, trailing spaces included. An empty
        // paragraph still counts as a line, so "a\n\nb" gives three lines.
        if (!wrap || para.isEmpty()) {
            out.lines.append({para, fm.horizontalAdvance(para) * PxToMm});
            continue;
        }
        // Most cells fit on one line: no need to break them.
        QString whole = para;
        while (whole.endsWith(u' '))
            whole.chop(1);
        // Trailing spaces are dropped before the test, so spaces at the end of a cell never force
        // a wrap. For example, a 20 mm width allows about 567 pixels of advance.
        if (const double advance = fm.horizontalAdvance(whole); advance <= qMax(1.0, width / PxToMm)) {
            out.lines.append({whole, advance * PxToMm});
            continue;
        }
        // QTextLayout takes a non-const paint device, hence the cast on the shared measuring
        // image.
        QTextLayout layout(para, qf, const_cast<QPaintDevice*>(measureDevice()));
        QTextOption opt;
        // Breaks between words, and inside a word only when a single word is wider than the line.
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(qMax(1.0, width / PxToMm));
            // Each line's text is cut from the paragraph by the layout's start and length. It is
            // then measured again without trailing spaces, so that right and centre alignment use
            // the visible width.
            QString part = para.mid(line.textStart(), line.textLength());
            while (part.endsWith(u' '))
                part.chop(1);
            out.lines.append({part, fm.horizontalAdvance(part) * PxToMm});
        }
        layout.endLayout();
    }
    return out;
}

// A band laid out on its own, in band coordinates (x from the left margin, y from its top).
struct BandOutput {
    // Can exceed the band's template height when auto-height text grows.
    double height = 0;
    QList<Primitive> items;
};

// One data band and the bands that frame it, as gathered by prepare in template order.
struct DataRun {
    const Band* band = nullptr;
    const Band* columnHeader = nullptr;
    QList<const Band*> groupHeaders; // outer first
    QList<const Band*> groupFooters; // as they follow the data band: inner first
};

// Either a standalone band (run stays -1) or an index into m_runs (band stays null).
struct FlowItem {
    const Band* band = nullptr; // title, summary or a band without data
    int run = -1;
};

// How a chart object asks to be drawn.
ChartStyle chartStyleOf(const ReportObject& o) {
    ChartStyle style;
    style.kind = o.chartKind;
    style.title = o.text;
    style.legend = o.legend;
    style.valueLabels = o.showText;
    style.font = o.font;
    if (!o.format.isEmpty())
        style.format = o.format;
    return style;
}

// Holds references to the template and data, so both must outlive the engine. Its caches are keyed
// by object addresses, which requires the same template across both passes.
class Engine {
public:
    Engine(const Template& t, const ReportData& d) : m_t(t), m_d(d) {}

    // Resets the document and evaluation context and rebuilds the flow, then gives every data set
    // a scope covering all its rows. m_lastRow of -1 means no row has been printed yet, so the
    // first page's first row works out as 0.
    Document run(int totalPages) {
        m_doc = Document();
        m_doc.name = m_t.name;
        m_doc.width = m_t.page.pageWidth();
        m_doc.height = m_t.page.pageHeight();
        m_totalPages = totalPages;
        prepare();
        const int sets = int(m_d.dataSets.size());
        m_ctx.dataSets = &m_d.dataSets;
        m_ctx.variables = &m_d.variables;
        m_ctx.functions = &m_d.functions;
        m_ctx.totalPages = totalPages;
        m_ctx.currentRow = QList<int>(sets, 0);
        // A second pass (for the page count) starts from the same scopes as the first.
        m_ctx.scope.clear();
        for (int i = 0; i < sets; ++i)
            m_ctx.scope.append({0, int(m_d.dataSets[i].rows.size())});
        m_pageFirstRow = QList<int>(sets, 0);
        m_lastRow = QList<int>(sets, -1);

        // The first page is opened before the flow, so even an empty flow yields one page with its
        // header and footer.
        startPage();
        for (const FlowItem& item : m_flow) {
            if (item.run >= 0) {
                runData(m_runs[item.run]);
            } else {
                // Standalone bands evaluate without a default data set.
                m_ctx.defaultDataSet = -1;
                place(renderBand(*item.band), false);
                if (item.band->newPageAfter)
                    breakPage();
            }
        }
        endPage();
        return m_doc;
    }

    // Set while prepare parses object texts, by a case-insensitive search for "TotalPages" in any
    // object's text.
    bool mentionsTotalPages() const { return m_usesTotalPages; }

    // Draws one object in template coordinates without report data. With two value names, the
    // sample series get the values 3,5,2 and 4,5,4.
    QList<Primitive> drawObject(const ReportObject& o, const QString& shown) {
        QList<Primitive> items;
        if (o.type == ObjectType::Chart) {
            // The designer has no rows: the chart shows its kind over three made-up ones.
            ChartData sample;
            sample.categories = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")};
            const QStringList names = o.values.isEmpty() ? QStringList{QStringLiteral("数值")} : o.values;
            for (int s = 0; s < names.size(); ++s)
                sample.series.append(
                    {names[s],
                     {Currency::fromInt(3 + s), Currency::fromInt(5), Currency::fromInt(2 + 2 * s)}});
            for (Primitive p : LayOutChart(chartStyleOf(o), sample, QRectF(o.x, o.y, o.w, o.h))) {
                p.object = o.name;
                items.append(p);
            }
            return items;
        }
        // Only text objects are shaped; a barcode takes the shown string as its data.
        Shaped shaped;
        if (o.type == ObjectType::Text)
            shaped = shapeText(shown, o.font, o.w - 2 * PadX, o.wordWrap);
        emitObject(o, QRectF(o.x, o.y, o.w, o.h), shaped, shown, &items);
        return items;
    }

private:
    // Walks the bands in template order. A column header and group headers wait for the next data
    // band, which claims and clears them. Group footers attach to the most recent data run. Every
    // object text is parsed here, so syntax errors surface before any layout and the TotalPages
    // search covers every band.
    void prepare() {
        m_flow.clear();
        m_runs.clear();
        m_pageHeader = m_pageFooter = nullptr;
        const Band* pendingHeader = nullptr;
        QList<const Band*> pendingGroups;
        int lastRun = -1;
        for (const Band& b : m_t.bands) {
            for (const ReportObject& o : b.objects)
                fieldText(b, o);
            switch (b.type) {
            case BandType::PageHeader:
                m_pageHeader = &b;
                break;
            case BandType::PageFooter:
                m_pageFooter = &b;
                break;
            case BandType::ColumnHeader:
                pendingHeader = &b;
                break;
            case BandType::GroupHeader:
                pendingGroups.append(&b);
                break;
            case BandType::GroupFooter:
                // A group footer that comes before any data band is dropped.
                if (lastRun >= 0)
                    m_runs[lastRun].groupFooters.append(&b);
                break;
            case BandType::MasterData:
            case BandType::DetailData: {
                // A data band whose data set cannot be found stops the layout before any page is
                // made.
                if (dataSetOf(b) < 0)
                    throw LayoutError(QStringLiteral("报表格式“%1”的区域“%2”：没有数据集“%3”")
                                          .arg(m_t.name, bandName(b), b.dataSet));
                DataRun r{&b, pendingHeader, pendingGroups, {}};
                // Group conditions are parsed now, so a bad condition fails before any layout.
                for (const Band* g : pendingGroups)
                    expression(*g, g->condition);
                pendingHeader = nullptr;
                pendingGroups.clear();
                m_runs.append(r);
                lastRun = int(m_runs.size()) - 1;
                m_flow.append({nullptr, lastRun});
                break;
            }
            default:
                // Any other band, such as a title or summary, is printed once where it stands in
                // the flow.
                m_flow.append({&b, -1});
            }
        }
    }

    static QString bandName(const Band& b) { return b.name.isEmpty() ? BandTypeName(b.type) : b.name; }

    // The name is matched case-insensitively against the data set names, and the first match wins.
    // An empty name falls back to a fixed default name for the band type. Returns -1 when nothing
    // matches.
    int dataSetOf(const Band& b) const {
        QString name = b.dataSet;
        if (name.isEmpty())
            name = b.type == BandType::MasterData ? QStringLiteral("主表") : QStringLiteral("从表");
        for (int i = 0; i < m_d.dataSets.size(); ++i)
            if (m_d.dataSets[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // The message names the object when one is given, and otherwise the band.
    [[noreturn]] void fail(const Band& b, const QString& object, const Error& e) const {
        const QString where = object.isEmpty() ? QStringLiteral("区域“%1”").arg(bandName(b))
                                               : QStringLiteral("对象“%1”").arg(object);
        throw LayoutError(QStringLiteral("报表格式“%1”的%2：%3").arg(m_t.name, where, e.text()));
    }

    // Each object's text is parsed once and cached by its address. Parse errors become LayoutError
    // through fail.
    const FieldText& fieldText(const Band& b, const ReportObject& o) {
        auto it = m_texts.find(&o);
        if (it != m_texts.end())
            return it->second;
        try {
            if (m_usesTotalPages == false && (o.text.contains(u"TotalPages", Qt::CaseInsensitive)))
                m_usesTotalPages = true;
            return m_texts.emplace(&o, FieldText::parse(o.text)).first->second;
        } catch (const ExpressionError& e) {
            fail(b, o.name, e);
        }
    }

    // Band attributes hold one expression, with or without its brackets.
    const Expression& expression(const Band& b, const QString& attribute) {
        // Only one outer pair of brackets is stripped. The cache is keyed by the stripped text, so
        // "[x]" and "x" share one parsed expression.
        QString text = attribute.trimmed();
        if (text.startsWith(u'[') && text.endsWith(u']'))
            text = text.mid(1, text.size() - 2);
        auto it = m_exprs.find(text);
        if (it != m_exprs.end())
            return it->second;
        try {
            return m_exprs.emplace(text, Expression::parse(text)).first->second;
        } catch (const ExpressionError& e) {
            fail(b, {}, e);
        }
    }

    Value evaluate(const Band& b, const QString& text) {
        try {
            return expression(b, text).evaluate(m_ctx);
        } catch (const ExpressionError& e) {
            fail(b, {}, e);
        }
    }

    QString evaluateText(const Band& b, const ReportObject& o) {
        try {
            return fieldText(b, o).evaluate(m_ctx, o.format);
        } catch (const ExpressionError& e) {
            fail(b, o.name, e);
        }
    }

    // The second pass (for the page count) and repeated values measure nothing again.
    const Shaped& shaped(const ReportObject& o, const QString& value) {
        QHash<QString, Shaped>& byValue = m_shaped[&o];
        auto it = byValue.constFind(value);
        if (it == byValue.cend())
            it = byValue.insert(value, shapeText(value, o.font, o.w - 2 * PadX, o.wordWrap));
        return *it;
    }

    // Works in two passes. The first evaluates and shapes every object and grows the band to its
    // lowest object bottom, never below the template height. The second stretches the cells that
    // touch the band's bottom and emits the primitives.
    BandOutput renderBand(const Band& b) {
        struct Laid {
            const ReportObject* o;
            QRectF box;
            Shaped shaped;
            QString value;
        };
        QList<Laid> laid;
        double height = b.height;
        for (const ReportObject& o : b.objects) {
            Laid l{&o, QRectF(o.x, o.y, o.w, o.h), {}, {}};
            if (o.type == ObjectType::Text || o.type == ObjectType::Barcode)
                l.value = evaluateText(b, o);
            if (o.type == ObjectType::Text) {
                l.shaped = shaped(o, l.value);
                // For example, three lines at 4.2 mm plus 0.6 mm of padding need 13.2 mm. The box
                // grows only with autoHeight and never shrinks.
                const double need = l.shaped.lines.size() * l.shaped.lineHeight + 2 * PadY;
                if (o.autoHeight && need > o.h)
                    l.box.setHeight(need);
            }
            height = qMax(height, l.box.bottom());
            laid.append(std::move(l));
        }
        BandOutput out;
        out.height = height;
        for (Laid& l : laid) {
            const ReportObject& o = *l.o;
            // Cells that reach the band's bottom grow with it, so a row of a table stays a row.
            if (height > b.height + Epsilon && std::abs(o.y + o.h - b.height) < Epsilon)
                l.box.setBottom(height);
            emitObject(o, l.box, l.shaped, l.value, &out.items);
        }
        return out;
    }

    void emitObject(const ReportObject& o, const QRectF& box, const Shaped& shaped, const QString& value,
                    QList<Primitive>* items) {
        // Every primitive starts as a copy of p, so each one carries the object's name.
        Primitive p;
        p.object = o.name;
        switch (o.type) {
        case ObjectType::Text: {
            // Top alignment keeps the vertical padding, centring ignores it, and bottom alignment
            // sits above the bottom padding. Text taller than the box overflows, and the clip is
            // what bounds it.
            const double textHeight = shaped.lines.size() * shaped.lineHeight;
            double top = box.top() + PadY;
            if (o.align & Qt::AlignVCenter)
                top = box.top() + (box.height() - textHeight) / 2;
            else if (o.align & Qt::AlignBottom)
                top = box.bottom() - PadY - textHeight;
            for (const Run& r : shaped.lines) {
                // Empty lines draw nothing but still advance top, which keeps blank lines in a
                // paragraph visible as gaps.
                if (!r.text.isEmpty()) {
                    double x = box.left() + PadX;
                    if (o.align & Qt::AlignHCenter)
                        x = box.left() + (box.width() - r.width) / 2;
                    else if (o.align & Qt::AlignRight)
                        x = box.right() - PadX - r.width;
                    Primitive t = p;
                    t.kind = Primitive::Kind::Text;
                    t.rect = QRectF(x, top, r.width, shaped.lineHeight);
                    t.baseline = top + shaped.ascent;
                    t.text = r.text;
                    t.font = o.font;
                    t.clip = box;
                    items->append(t);
                }
                top += shaped.lineHeight;
            }
            // Each border is its own line primitive along an edge of the box, so a stretched box
            // gets stretched borders.
            const auto line = [&](QPointF a, QPointF b) {
                Primitive l = p;
                l.kind = Primitive::Kind::Line;
                l.rect = QRectF(a, b);
                l.lineWidth = o.lineWidth;
                items->append(l);
            };
            if (o.borders & BorderTop)
                line(box.topLeft(), box.topRight());
            if (o.borders & BorderBottom)
                line(box.bottomLeft(), box.bottomRight());
            if (o.borders & BorderLeft)
                line(box.topLeft(), box.bottomLeft());
            if (o.borders & BorderRight)
                line(box.topRight(), box.bottomRight());
            break;
        }
        case ObjectType::Line:
            p.kind = Primitive::Kind::Line;
            // The rect holds the two end points of the line and is not normalised, so h may be
            // negative. It uses template coordinates, not the box, so band stretching never
            // lengthens a line.
            p.rect = QRectF(QPointF(o.x, o.y), QPointF(o.x + o.w, o.y + o.h));
            p.lineWidth = o.lineWidth;
            items->append(p);
            break;
        case ObjectType::Rect:
            p.kind = Primitive::Kind::Rect;
            p.rect = box;
            p.lineWidth = o.lineWidth;
            items->append(p);
            break;
        case ObjectType::Image:
            p.kind = Primitive::Kind::Image;
            p.rect = box;
            p.image = o.image;
            items->append(p);
            break;
        case ObjectType::Barcode:
            // Surrounding white space in the value is not encoded.
            emitBarcode(o, box, value.trimmed(), items);
            break;
        case ObjectType::Chart:
            emitChart(o, box, items);
            break;
        }
    }

    // A chart draws every row of its data set wherever its band stands.
    void emitChart(const ReportObject& o, const QRectF& box, QList<Primitive>* items) {
        const DataSet* rows = nullptr;
        for (const DataSet& d : m_d.dataSets)
            if (d.name.compare(o.dataSet, Qt::CaseInsensitive) == 0)
                rows = &d;
        if (!rows)
            throw LayoutError(
                QStringLiteral("报表格式“%1”的对象“%2”：没有数据集“%3”").arg(m_t.name, o.name, o.dataSet));
        ChartData data;
        try {
            data = ChartDataOf(*rows, o.category, o.values, o.series);
        } catch (const LayoutError& e) {
            throw LayoutError(QStringLiteral("报表格式“%1”的对象“%2”：%3").arg(m_t.name, o.name, e.text()));
        }
        for (Primitive p : LayOutChart(chartStyleOf(o), data, box)) {
            p.object = o.name;
            items->append(p);
        }
    }

    void emitBarcode(const ReportObject& o, const QRectF& box, const QString& data, QList<Primitive>* items) {
        // Empty data draws nothing and raises no warning.
        if (data.isEmpty())
            return;
        QString error;
        const auto shape = EncodeBarcode(o.symbology, data, o.showText, &error);
        if (!shape) {
            // Nothing unreadable goes on paper: the label shows why instead.
            m_doc.warnings.append(QStringLiteral("对象“%1”：%2").arg(o.name, error));
            Primitive t;
            t.kind = Primitive::Kind::Text;
            t.object = o.name;
            t.font.size = 6;
            // The error text is set in 6 pt, wrapped to the box width, left-aligned from the box's
            // top and clipped to the box.
            const Shaped s = shapeText(error, t.font, box.width(), true);
            double top = box.top();
            for (const Run& r : s.lines) {
                t.rect = QRectF(box.left(), top, r.width, s.lineHeight);
                t.baseline = top + s.ascent;
                t.text = r.text;
                t.clip = box;
                items->append(t);
                top += s.lineHeight;
            }
            return;
        }
        // The encoder may substitute another symbology; the warning records the value and both
        // symbology names.
        if (shape->symbology != o.symbology)
            m_doc.warnings.append(QStringLiteral("对象“%1”：“%2”不能用%3表示，已改用%4")
                                      .arg(o.name, data, o.symbology, shape->symbology));
        // Scale factors from the encoder's units to mm on each axis.
        double sx = box.width() / shape->width, sy = box.height() / shape->height;
        double ox = box.left(), oy = box.top();
        // zint sizes the digits of Code 128 by the module width, which a wide, low label box
        // shrinks to an unreadable few points: the bars leave a strip of readable height to
        // the digits instead.
        const bool ownText = !shape->square && !shape->texts.isEmpty() &&
                             shape->symbology.compare(QLatin1String("code128"), Qt::CaseInsensitive) == 0;
        double textHeight = 0;
        if (ownText) {
            double barsBottom = 0;
            for (const QRectF& r : shape->bars)
                barsBottom = qMax(barsBottom, r.bottom());
            // The strip is a quarter of the box height, bounded to 2.4 to 4.5 mm; a 10 mm box
            // gives 2.5 mm, and the bars are scaled into the remaining 7.5 mm. The strip is kept
            // only when the bars have a bottom and the box is more than twice its height.
            // Otherwise textHeight stays 0 and the encoder's own texts are used.
            textHeight = qBound(2.4, box.height() * 0.25, 4.5);
            if (barsBottom > 0 && box.height() > textHeight * 2)
                sy = (box.height() - textHeight) / barsBottom;
            else
                textHeight = 0;
        }
        // Square symbols keep their aspect ratio under the smaller scale and are centred in the
        // box.
        if (shape->square) {
            sx = sy = qMin(sx, sy);
            ox += (box.width() - shape->width * sx) / 2;
            oy += (box.height() - shape->height * sy) / 2;
        }
        Primitive p;
        p.kind = Primitive::Kind::Barcode;
        p.object = o.name;
        // With its own digits, the symbol's rect spans the full box height, so the digits fall
        // inside the rect and its clip.
        p.rect = QRectF(ox, oy, shape->width * sx, textHeight > 0 ? box.height() : shape->height * sy);
        p.text = data;
        p.symbology = shape->symbology;
        p.module = QSizeF(sx, sy);
        for (const QRectF& r : shape->bars)
            p.bars.append(QRectF(ox + r.x() * sx, oy + r.y() * sy, r.width() * sx, r.height() * sy));
        items->append(p);
        if (textHeight > 0) {
            Primitive t;
            t.kind = Primitive::Kind::Text;
            t.object = o.name;
            const QString digits = shape->texts.first().text;
            // Cap height of the digits about 70% of the strip, narrowed to the symbol's width.
            t.font.size = textHeight * 0.9 / 25.4 * 72;
            QFontMetricsF fm(MakeQFont(t.font), measureDevice());
            double w = fm.horizontalAdvance(digits) * PxToMm;
            if (w > p.rect.width() && w > 0) {
                t.font.size *= p.rect.width() / w;
                fm = QFontMetricsF(MakeQFont(t.font), measureDevice());
                w = fm.horizontalAdvance(digits) * PxToMm;
            }
            // The baseline sits one descent above the box bottom, so the descenders end at the
            // box's edge.
            t.baseline = box.bottom() - fm.descent() * PxToMm;
            t.rect = QRectF(ox + (p.rect.width() - w) / 2, t.baseline - fm.ascent() * PxToMm, w,
                            fm.height() * PxToMm);
            t.text = digits;
            // The clip reaches 5 mm beyond the symbol on every side.
            t.clip = p.rect.adjusted(-5, -5, 5, 5);
            items->append(t);
            return;
        }
        for (const BarcodeText& bt : shape->texts) {
            Primitive t;
            t.kind = Primitive::Kind::Text;
            t.object = o.name;
            // The encoder's text size is scaled by the vertical module factor, turned from mm into
            // points, and reduced to three quarters.
            t.font.size = bt.size * sy / 25.4 * 72 * 0.75;
            const QFontMetricsF fm(MakeQFont(t.font), measureDevice());
            const double w = fm.horizontalAdvance(bt.text) * PxToMm;
            double x = ox + bt.baseline.x() * sx;
            // halign 0 centres the text on its anchor, 2 ends it there, and any other value starts
            // it there.
            if (bt.halign == 0)
                x -= w / 2;
            else if (bt.halign == 2)
                x -= w;
            t.baseline = oy + bt.baseline.y() * sy;
            t.rect = QRectF(x, t.baseline - fm.ascent() * PxToMm, w, fm.height() * PxToMm);
            t.text = bt.text;
            t.clip = p.rect.adjusted(-5, -5, 5, 5);
            items->append(t);
        }
    }

    // ---- pages ----

    double bodyBottom() const {
        // The lowest y the flow may reach: the page height less the bottom margin and the page
        // footer's template height.
        return m_t.page.pageHeight() - m_t.page.marginBottom - (m_pageFooter ? m_pageFooter->height : 0);
    }

    // Page numbers are 1-based. Each data set's first row on the new page is set one past its last
    // printed row, for the footer's aggregates. m_pageTop marks the top of the body under the
    // headers; place never breaks a page whose body is still empty.
    void startPage() {
        m_doc.pages.append(Page());
        m_ctx.page = int(m_doc.pages.size());
        m_y = m_t.page.marginTop;
        m_column = 0;
        m_rowHeight = 0;
        for (int i = 0; i < m_pageFirstRow.size(); ++i)
            m_pageFirstRow[i] = m_lastRow[i] + 1;
        if (m_pageHeader) {
            m_ctx.defaultDataSet = -1;
            put(renderBand(*m_pageHeader), m_t.page.marginLeft);
        }
        m_pageTop = m_y;
        if (m_running && m_running->columnHeader) {
            // The page header cleared the default data set; the column header of a running data
            // run needs it back.
            const int saved = m_ctx.defaultDataSet;
            put(renderBand(*m_running->columnHeader), m_t.page.marginLeft);
            m_ctx.defaultDataSet = saved;
            m_pageTop = m_y;
        }
    }

    // With no page footer, nothing is drawn.
    void endPage() {
        if (!m_pageFooter)
            return;
        // In a page footer the aggregates cover the rows printed on that page.
        const auto savedScope = m_ctx.scope;
        for (int i = 0; i < m_ctx.scope.size(); ++i)
            m_ctx.scope[i] = {qMin(m_pageFirstRow[i], m_lastRow[i] + 1), m_lastRow[i] + 1};
        m_ctx.defaultDataSet = -1;
        BandOutput out = renderBand(*m_pageFooter);
        m_ctx.scope = savedScope;
        // The footer always sits at the foot of the page, wherever the body ended.
        const double y = m_t.page.pageHeight() - m_t.page.marginBottom - m_pageFooter->height;
        append(std::move(out), m_t.page.marginLeft, y);
    }

    void breakPage() {
        endPage();
        startPage();
    }

    // Moves the band's primitives onto the page (a band handed over as an lvalue is copied).
    void append(BandOutput out, double x, double y) {
        QList<Primitive>& items = m_doc.pages.last().items;
        for (Primitive& p : out.items) {
            p.rect.translate(x, y);
            p.clip.translate(x, y);
            p.baseline += y;
            for (QRectF& r : p.bars)
                r.translate(x, y);
            items.append(std::move(p));
        }
    }

    // Puts a band at the current position without breaking (page header and column header).
    void put(BandOutput out, double x) {
        const double height = out.height;
        append(std::move(out), x, m_y);
        m_y += height;
    }

    // Moves below a partly filled row of columns, at the height of that row's tallest band.
    void finishColumnRow() {
        if (m_column > 0) {
            m_y += m_rowHeight;
            m_column = 0;
            m_rowHeight = 0;
        }
    }

    // Places a band in the flow, on a new page when it does not fit; a band taller than a
    // whole page is cut into page-high slices.
    void place(BandOutput out, bool inColumns) {
        // Only data bands go into columns. Any other band first ends the pending row of columns,
        // so it starts at the left margin on a fresh line.
        const int columns = inColumns ? qMax(1, m_t.page.columns) : 1;
        if (!inColumns)
            finishColumnRow();
        // For example, a 10 mm margin, 60 mm columns, a 5 mm gap and column 2 give x = 140 mm.
        const double x = m_t.page.marginLeft + m_column * (m_t.page.columnWidth() + m_t.page.columnGap);
        // Breaks only at the start of a column row and only when the page body already holds
        // something, so a band is never moved from one empty page to another.
        if (m_y + out.height > bodyBottom() + Epsilon && m_column == 0 && m_y > m_pageTop + Epsilon)
            breakPage();
        // A band goes on whole if it fits, or if the page body already holds content. That second
        // case only arises in a later column, where the band may run past the body bottom. A band
        // taller than an empty page's body is sliced.
        if (m_y + out.height <= bodyBottom() + Epsilon || m_y > m_pageTop + Epsilon) {
            const double height = out.height;
            append(std::move(out), m_column == 0 ? m_t.page.marginLeft : x, m_y);
            if (columns > 1) {
                m_rowHeight = qMax(m_rowHeight, height);
                if (++m_column >= columns)
                    finishColumnRow();
            } else {
                m_y += height;
            }
            return;
        }
        split(out);
    }

    // Cuts the band into slices, each as tall as the room left on the current page, starting at
    // m_y.
    void split(const BandOutput& out) {
        double sliceTop = 0; // band coordinates of the slice on the current page
        for (;;) {
            const double room = bodyBottom() - m_y;
            // With less than 1 mm of room, everything that ends at or below the current slice top
            // goes onto this page at once. m_y then moves by the remaining height, even past the
            // body bottom.
            if (room < 1) {
                // Headers and footers leave no room at all: better a crowded page than none.
                BandOutput rest;
                for (Primitive p : out.items) {
                    p.rect.translate(0, -sliceTop);
                    p.clip.translate(0, -sliceTop);
                    p.baseline -= sliceTop;
                    for (QRectF& r : p.bars)
                        r.translate(0, -sliceTop);
                    if (p.rect.bottom() >= 0)
                        rest.items.append(p);
                }
                append(std::move(rest), m_t.page.marginLeft, m_y);
                m_y += out.height - sliceTop;
                return;
            }
            const double sliceBottom = sliceTop + room;
            BandOutput part;
            for (const Primitive& p : out.items) {
                // Line rects may be reversed, so the top and bottom are taken in order.
                const double top = qMin(p.rect.top(), p.rect.bottom());
                const double bottom = qMax(p.rect.top(), p.rect.bottom());
                if (p.kind == Primitive::Kind::Text || p.kind == Primitive::Kind::Image ||
                    p.kind == Primitive::Kind::Barcode) {
                    // Whole things go where their top is; a text line that would cross the cut
                    // goes to the next page.
                    const bool fits = bottom <= sliceBottom + Epsilon || bottom - top > room;
                    if (top >= sliceTop - Epsilon && top < sliceBottom && fits)
                        part.items.append(p);
                    continue;
                }
                // Lines and rectangles that overlap the slice are cut to it; a line of zero height
                // is copied as it is.
                if (bottom < sliceTop || top > sliceBottom)
                    continue;
                Primitive c = p;
                if (p.kind == Primitive::Kind::Line && std::abs(p.rect.height()) > Epsilon) {
                    c.rect.setTop(qMax(p.rect.top(), sliceTop));
                    c.rect.setBottom(qMin(p.rect.bottom(), sliceBottom));
                } else if (p.kind == Primitive::Kind::Rect) {
                    c.rect = p.rect.intersected(QRectF(p.rect.left(), sliceTop, p.rect.width(), room));
                }
                part.items.append(c);
            }
            for (Primitive& p : part.items) {
                p.rect.translate(0, -sliceTop);
                p.clip.translate(0, -sliceTop);
                p.baseline -= sliceTop;
                for (QRectF& r : p.bars)
                    r.translate(0, -sliceTop);
            }
            append(std::move(part), m_t.page.marginLeft, m_y);
            // Text lines that crossed the cut start the next slice.
            double next = sliceBottom;
            for (const Primitive& p : out.items)
                if (p.kind == Primitive::Kind::Text && p.rect.top() >= sliceTop - Epsilon &&
                    p.rect.top() < sliceBottom && p.rect.bottom() > sliceBottom + Epsilon)
                    next = qMin(next, p.rect.top());
            // Ends once the slice or the crossing line reaches the band's bottom, leaving m_y
            // below what this page received.
            if (next >= out.height - Epsilon || sliceBottom >= out.height - Epsilon) {
                m_y += out.height - sliceTop;
                return;
            }
            // If the crossing line starts at the slice top, taking its top would give no progress,
            // so the next slice begins at the cut instead.
            if (next <= sliceTop + Epsilon)
                next = sliceBottom;
            sliceTop = next;
            breakPage();
        }
    }

    // Prints the data band once for every row plus any padding rows. It prints group headers and
    // footers when keys change, breaks pages by rowsPerPage or newPageAfter, and makes startPage
    // repeat the column header.
    void runData(const DataRun& run) {
        const int set = dataSetOf(*run.band);
        const DataSet& ds = m_d.dataSets[set];
        const int count = int(ds.rows.size());
        m_ctx.defaultDataSet = set;
        m_ctx.currentRow[set] = 0;
        m_ctx.line = 0;

        int pad = 0;
        if (!run.band->padTo.isEmpty()) {
            const auto n = evaluate(*run.band, run.band->padTo).toNumber();
            // padTo rounds to a whole number of rows; values outside 1 to 99999 are ignored. With
            // every 10, 23 rows get 7 padding rows and 30 rows get none, while an empty data set
            // gets a full 10.
            const qint64 every = n ? n->round(0).raw() / Currency::Scale : 0;
            if (every > 0 && every < 100000)
                pad = count == 0 ? int(every) : int((every - count % every) % every);
        }

        // The column header is placed once at the start, and the body under it then counts as the
        // page top for the first row's break check.
        if (run.columnHeader) {
            place(renderBand(*run.columnHeader), false);
            m_pageTop = m_y;
        }
        // While set, startPage repeats this run's column header on each new page.
        m_running = &run;
        int rowsThisPage = 0;
        const int groups = int(run.groupHeaders.size());
        QList<Value> keys(groups);
        QList<int> groupStart(groups, 0);

        // Level 0 is the outermost group. Footers are stored inner first, so level maps to index
        // groups - 1 - level, and a level with no footer is skipped. During a footer the scope is
        // the group's rows and the current row is its last row.
        const auto footer = [&](int level, int endRow) {
            // Footers pair with headers from the inside out.
            const int index = groups - 1 - level;
            if (index < 0 || index >= run.groupFooters.size())
                return;
            const auto saved = m_ctx.scope[set];
            m_ctx.scope[set] = {groupStart[level], endRow};
            m_ctx.currentRow[set] = endRow - 1;
            place(renderBand(*run.groupFooters[index]), false);
            m_ctx.scope[set] = saved;
        };

        const int total = count + pad;
        for (int row = 0; row < total; ++row) {
            const bool real = row < count;
            // Padding rows have no current row (-1) and take no part in grouping.
            m_ctx.currentRow[set] = real ? row : -1;
            if (real && groups > 0) {
                QList<Value> now;
                for (const Band* g : run.groupHeaders)
                    now.append(evaluate(*g, g->condition));
                // changed is the first level whose key differs from the previous row. Row 0 opens
                // every level, and an unchanged row leaves it at groups, so nothing opens or
                // closes.
                int changed = row == 0 ? 0 : groups;
                for (int i = 0; row > 0 && i < groups; ++i)
                    if (Value::compare(now[i], keys[i]) != 0) {
                        changed = i;
                        break;
                    }
                // Closes groups from the innermost level out to the changed one, before any new
                // header is printed.
                for (int level = groups - 1; row > 0 && level >= changed; --level)
                    footer(level, row);
                m_ctx.currentRow[set] = row;
                for (int level = changed; level < groups; ++level) {
                    groupStart[level] = row;
                    // A group header's aggregates run from the group's first row to the end of the
                    // data set; the scope is then reset to the whole set.
                    m_ctx.scope[set] = {row, count};
                    place(renderBand(*run.groupHeaders[level]), false);
                    m_ctx.scope[set] = {0, count};
                }
                keys = now;
            }
            // The break for rowsPerPage comes before the row that would exceed the count.
            if (run.band->rowsPerPage > 0 && rowsThisPage >= run.band->rowsPerPage) {
                breakPage();
                rowsThisPage = 0;
            }
            m_ctx.line = row + 1;
            const int pagesBefore = int(m_doc.pages.size());
            place(renderBand(*run.band), true);
            // A page break made by place itself also restarts the count.
            if (int(m_doc.pages.size()) != pagesBefore)
                rowsThisPage = 0;
            ++rowsThisPage;
            if (real)
                m_lastRow[set] = row;
            // Breaks after every row except the last, so the band that follows gets no empty page.
            if (run.band->newPageAfter && row + 1 < total)
                breakPage();
        }
        // Open groups are closed only if there were rows; with none, no header was ever printed.
        if (count > 0)
            for (int level = groups - 1; level >= 0; --level)
                footer(level, count);
        finishColumnRow();
        m_running = nullptr;
        // Later bands, such as a summary, see the last row's values; an empty data set leaves no
        // current row.
        m_ctx.currentRow[set] = count > 0 ? count - 1 : -1;
        m_ctx.line = 0;
    }

    const Template& m_t;
    const ReportData& m_d;
    Document m_doc;
    EvalContext m_ctx;
    // Parsed texts and shaped runs are keyed by the address of a template object.
    std::map<const ReportObject*, FieldText> m_texts;
    std::map<QString, Expression> m_exprs;
    std::map<const ReportObject*, QHash<QString, Shaped>> m_shaped;
    QList<FlowItem> m_flow;
    QList<DataRun> m_runs;
    const Band* m_pageHeader = nullptr;
    const Band* m_pageFooter = nullptr;
    const DataRun* m_running = nullptr;
    bool m_usesTotalPages = false;
    int m_totalPages = 1;
    double m_y = 0, m_pageTop = 0;
    int m_column = 0;
    double m_rowHeight = 0;
    // Per data set: the first row on the current page, and the last row printed so far (-1 before
    // any).
    QList<int> m_pageFirstRow, m_lastRow;
};

} // namespace

QFont MakeQFont(const Font& f) {
    // An empty family falls back to the default family, and the size is at least 1 pt.
    QFont q(f.family.isEmpty() ? S(DefaultFontFamily) : f.family);
    q.setPointSizeF(qMax(1.0, f.size));
    q.setBold(f.bold);
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    // Hinting and kerning are switched off, and the same settings apply wherever text is measured
    // from a Font.
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setKerning(false);
    return q;
}

double TextWidth(const QString& text, const Font& f) {
    // Uses the cached metrics of the font and returns the advance in mm.
    return measured(f).metrics.horizontalAdvance(text) * PxToMm;
}

double LineHeight(const Font& f) {
    return measured(f).metrics.lineSpacing() * PxToMm;
}

// One unwrapped line: the rect is as wide as the text's advance and as tall as the line spacing,
// and the baseline lies one ascent below topLeft.
Primitive TextRun(const QString& text, const Font& f, QPointF topLeft, const QRectF& clip) {
    const QFontMetricsF& fm = measured(f).metrics;
    Primitive p;
    p.kind = Primitive::Kind::Text;
    p.text = text;
    p.font = f;
    p.rect = QRectF(topLeft, QSizeF(fm.horizontalAdvance(text) * PxToMm, fm.lineSpacing() * PxToMm));
    p.baseline = topLeft.y() + fm.ascent() * PxToMm;
    p.clip = clip;
    return p;
}

QList<Primitive> LayOutObject(const ReportObject& o, const QString& shown) {
    // Empty template and data, shared by every call; drawObject needs neither for its drawing.
    static const Template none;
    static const ReportData noData;
    Engine engine(none, noData);
    return engine.drawObject(o, shown);
}

Document LayOut(const Template& t, const ReportData& data) {
    // One engine serves both passes, so the second reuses the first pass's parsed expressions and
    // shaped text.
    Engine engine(t, data);
    Document doc = engine.run(1);
    // Page counts are known only after a first pass.
    if (engine.mentionsTotalPages() && doc.pages.size() > 1)
        doc = engine.run(int(doc.pages.size()));
    return doc;
}

} // namespace vx::printing
