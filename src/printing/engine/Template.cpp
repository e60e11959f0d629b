/*
 * Reads and writes the XML form of a report template. ReadTemplate requires a vxreport root with a
 * supported version, then accepts page and band elements; each band holds object elements that
 * readObject parses. Every attribute is read through Attrs, which supplies defaults and throws a
 * TemplateError naming the place, the attribute and its value at the first bad one. WriteTemplate
 * emits the same elements and omits attributes at their defaults or unused by an object's type.
 * The name tables below map enum values to XML names and are searched in both directions.
 */
#include "printing/engine/Template.h"

#include "common/Text.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace vx::printing {

namespace {

// Reading searches a table by name and writing by value; a value absent from its table is written
// as an empty name.
const std::pair<BandType, const char16_t*> bandNames[] = {
    {BandType::ReportTitle, u"reportTitle"},   {BandType::PageHeader, u"pageHeader"},
    {BandType::ColumnHeader, u"columnHeader"}, {BandType::MasterData, u"masterData"},
    {BandType::DetailData, u"detailData"},     {BandType::GroupHeader, u"groupHeader"},
    {BandType::GroupFooter, u"groupFooter"},   {BandType::Summary, u"summary"},
    {BandType::PageFooter, u"pageFooter"}};

const std::pair<ObjectType, const char16_t*> objectNames[] = {
    {ObjectType::Text, u"text"},   {ObjectType::Line, u"line"},       {ObjectType::Rect, u"rect"},
    {ObjectType::Image, u"image"}, {ObjectType::Barcode, u"barcode"}, {ObjectType::Chart, u"chart"}};

const std::pair<ChartKind, const char16_t*> chartKindNames[] = {{ChartKind::Bar, u"bar"},
                                                                {ChartKind::HorizontalBar, u"hbar"},
                                                                {ChartKind::StackedBar, u"stacked"},
                                                                {ChartKind::Line, u"line"},
                                                                {ChartKind::Pie, u"pie"},
                                                                {ChartKind::Ring, u"ring"}};

// Each border bit with its XML name; both the reader's comma list and bordersName use this order.
const std::pair<int, const char16_t*> borderNames[] = {
    {BorderLeft, u"left"}, {BorderTop, u"top"}, {BorderRight, u"right"}, {BorderBottom, u"bottom"}};

QString num(double v) {
    QString s = QString::number(v, 'f', 2);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s == u"-0" ? QStringLiteral("0") : s;
}

QString alignName(Qt::Alignment a) {
    // Horizontal centre is tested before right, and left is the fallback; vertically, middle is
    // the fallback.
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

QString valignName(Qt::Alignment a) {
    if (a & Qt::AlignTop)
        return QStringLiteral("top");
    if (a & Qt::AlignBottom)
        return QStringLiteral("bottom");
    return QStringLiteral("middle");
}

QString bordersName(int b) {
    // Any set other than all four becomes a comma list in table order: left plus bottom gives
    // "left,bottom".
    if (b == BorderAll)
        return QStringLiteral("all");
    QStringList parts;
    for (const auto& [bit, name] : borderNames)
        if (b & bit)
            parts.append(S(name));
    return parts.join(u',');
}

// Reads attributes and records the first that is wrong, naming it.
class Attrs {
public:
    // `where` names the element being read and prefixes every error message.
    Attrs(const QXmlStreamAttributes& a, QString where) : m_a(a), m_where(std::move(where)) {}
    bool has(const char16_t* key) const { return m_a.hasAttribute(S(key)); }
    QString text(const char16_t* key, const QString& def = {}) const {
        return has(key) ? m_a.value(S(key)).toString() : def;
    }
    double number(const char16_t* key, double def) const {
        if (!has(key))
            return def;
        bool ok = false;
        const double v = text(key).toDouble(&ok);
        // Non-numeric values, and values beyond ±10000, are rejected; a missing attribute yields
        // `def` without any check.
        if (!ok || v < -10000 || v > 10000)
            bad(key);
        return v;
    }
    int integer(const char16_t* key, int def, int min, int max) const {
        if (!has(key))
            return def;
        bool ok = false;
        const int v = text(key).toInt(&ok);
        // The bounds are inclusive.
        if (!ok || v < min || v > max)
            bad(key);
        return v;
    }
    bool flag(const char16_t* key, bool def) const {
        if (!has(key))
            return def;
        const QString v = text(key);
        // Only these four spellings are accepted, and they are case-sensitive.
        if (v != u"1" && v != u"0" && v != u"true" && v != u"false")
            bad(key);
        return v == u"1" || v == u"true";
    }
    [[noreturn]] void bad(const char16_t* key) const {
        // The message quotes the attribute's raw text; for an absent attribute this is empty, as
        // with the chart checks below.
        throw TemplateError(QStringLiteral("%1的属性“%2”的值“%3”不正确").arg(m_where, S(key), text(key)));
    }

private:
    QXmlStreamAttributes m_a;
    QString m_where;
};

// Every attribute is read and checked whatever the object type; those that do not apply to the
// type are still stored on the object.
ReportObject readObject(QXmlStreamReader& xml, ObjectType type, const QString& bandWhere) {
    const auto attrs = xml.attributes();
    ReportObject o;
    o.type = type;
    o.name = attrs.value(QStringLiteral("name")).toString();
    // The name is read first so that every later error can name the object.
    const Attrs a(attrs, bandWhere + QStringLiteral("的对象“%1”").arg(o.name));
    o.x = a.number(u"x", 0);
    o.y = a.number(u"y", 0);
    o.w = a.number(u"w", 0);
    o.h = a.number(u"h", 0);
    o.font.family = a.text(u"font", o.font.family);
    o.font.size = a.number(u"size", o.font.size);
    // A font size must be greater than 0 and at most 200.
    if (o.font.size <= 0 || o.font.size > 200)
        a.bad(u"size");
    o.font.bold = a.flag(u"bold", false);
    o.font.italic = a.flag(u"italic", false);
    o.font.underline = a.flag(u"underline", false);
    Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignVCenter;
    const QString align = a.text(u"align", QStringLiteral("left"));
    if (align == u"center")
        h = Qt::AlignHCenter;
    else if (align == u"right")
        h = Qt::AlignRight;
    else if (align != u"left")
        a.bad(u"align");
    const QString valign = a.text(u"valign", QStringLiteral("middle"));
    if (valign == u"top")
        v = Qt::AlignTop;
    else if (valign == u"bottom")
        v = Qt::AlignBottom;
    else if (valign != u"middle")
        a.bad(u"valign");
    o.align = h | v;
    const QString border = a.text(u"border", QStringLiteral("none"));
    // "all", "none" or empty; otherwise a comma list with spaces trimmed, so "left, top" gives
    // left plus top, and an unknown part throws.
    if (border == u"all") {
        o.borders = BorderAll;
    } else if (border != u"none" && !border.isEmpty()) {
        for (const QString& part : border.split(u',')) {
            bool found = false;
            for (const auto& [bit, name] : borderNames)
                if (part.trimmed() == QStringView(name)) {
                    o.borders |= bit;
                    found = true;
                }
            if (!found)
                a.bad(u"border");
        }
    }
    o.lineWidth = a.number(u"lineWidth", o.lineWidth);
    o.wordWrap = a.flag(u"wrap", true);
    o.autoHeight = a.flag(u"autoHeight", false);
    o.format = a.text(u"format");
    // Lowercased before the check, so "QR" is accepted.
    o.symbology = a.text(u"symbology", o.symbology).toLower();
    if (o.symbology != u"ean13" && o.symbology != u"code128" && o.symbology != u"qr")
        a.bad(u"symbology");
    o.showText = a.flag(u"showText", true);
    if (type == ObjectType::Chart) {
        const QString kind = a.text(u"kind", QStringLiteral("bar"));
        bool known = false;
        for (const auto& [k, name] : chartKindNames)
            if (kind == QStringView(name)) {
                o.chartKind = k;
                known = true;
            }
        if (!known)
            a.bad(u"kind");
        o.dataSet = a.text(u"dataSet");
        o.category = a.text(u"category");
        // Empty parts are dropped and each name trimmed: "a, b,,c" gives a, b and c.
        o.values = a.text(u"values").split(u',', Qt::SkipEmptyParts);
        for (QString& v : o.values)
            v = v.trimmed();
        o.series = a.text(u"series");
        o.legend = a.flag(u"legend", true);
        if (o.dataSet.isEmpty() || o.category.isEmpty() || o.values.isEmpty())
            a.bad(o.dataSet.isEmpty() ? u"dataSet" : o.category.isEmpty() ? u"category" : u"values");
    }
    // Reading the text consumes the element through its end tag, so the caller's loop continues at
    // the next sibling.
    const QString body = xml.readElementText();
    if (type == ObjectType::Image)
        o.image = QByteArray::fromBase64(body.toLatin1());
    else
        o.text = body;
    return o;
}

} // namespace

// A column count below one counts as one: a 190 mm body with 3 columns and a 5 mm gap gives (190 −
// 10) / 3 = 60 mm.
double PageSetup::columnWidth() const {
    const int n = qMax(1, columns);
    return (bodyWidth() - columnGap * (n - 1)) / n;
}

// Matched case-insensitively, with portrait dimensions; for an unknown name the outputs are left
// untouched and false is returned.
bool PaperSize(const QString& paper, double* width, double* height) {
    static const struct {
        const char16_t* name;
        double w, h;
    } sizes[] = {{u"A3", 297, 420}, {u"A4", 210, 297},         {u"A5", 148, 210},       {u"A6", 105, 148},
                 {u"B5", 176, 250}, {u"Letter", 215.9, 279.4}, {u"Legal", 215.9, 355.6}};
    for (const auto& s : sizes)
        if (paper.compare(QStringView(s.name), Qt::CaseInsensitive) == 0) {
            *width = s.w;
            *height = s.h;
            return true;
        }
    return false;
}

QString BandTypeName(BandType t) {
    for (const auto& [type, name] : bandNames)
        if (type == t)
            return S(name);
    return {};
}

QString ChartKindName(ChartKind k) {
    for (const auto& [kind, name] : chartKindNames)
        if (kind == k)
            return S(name);
    return {};
}

QString ObjectTypeName(ObjectType t) {
    for (const auto& [type, name] : objectNames)
        if (type == t)
            return S(name);
    return {};
}

Template ReadTemplate(const QByteArray& bytes) {
    Template t;
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != u"vxreport")
        throw TemplateError(QStringLiteral("不是本程序的报表格式文件"));
    {
        const Attrs a(xml.attributes(), QStringLiteral("报表格式"));
        // A missing version reads as 0 and is refused like any version outside 1 to
        // TemplateVersion.
        const int version = a.integer(u"version", 0, 0, 1000000);
        if (version < 1 || version > TemplateVersion)
            throw TemplateError(QStringLiteral("报表格式的版本%1不受支持，请升级软件").arg(version));
        t.name = a.text(u"name");
    }
    bool havePage = false;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"page") {
            const Attrs a(xml.attributes(), QStringLiteral("页面设置"));
            PageSetup& p = t.page;
            p.paper = a.text(u"paper", p.paper);
            // A named paper takes its size from the table and ignores width and height; only
            // "Custom" reads them, and any other name throws.
            if (!PaperSize(p.paper, &p.width, &p.height)) {
                if (p.paper.compare(u"Custom", Qt::CaseInsensitive) != 0)
                    a.bad(u"paper");
                p.width = a.number(u"width", 0);
                p.height = a.number(u"height", 0);
            }
            // Either side below 10 mm is refused, and the error names width when both are too
            // small.
            if (p.width < 10 || p.height < 10)
                a.bad(p.width < 10 ? u"width" : u"height");
            const QString orientation = a.text(u"orientation", QStringLiteral("portrait"));
            if (orientation != u"portrait" && orientation != u"landscape")
                a.bad(u"orientation");
            p.landscape = orientation == u"landscape";
            p.marginLeft = a.number(u"marginLeft", p.marginLeft);
            p.marginTop = a.number(u"marginTop", p.marginTop);
            p.marginRight = a.number(u"marginRight", p.marginRight);
            p.marginBottom = a.number(u"marginBottom", p.marginBottom);
            p.columns = a.integer(u"columns", 1, 1, 50);
            p.columnGap = a.number(u"columnGap", 0);
            // The printable width, the height less the top and bottom margins, and each column's
            // width must all exceed 1 mm.
            if (p.bodyWidth() <= 1 || p.pageHeight() - p.marginTop - p.marginBottom <= 1 ||
                p.columnWidth() <= 1)
                throw TemplateError(QStringLiteral("页边距太大，页面上没有可打印的地方"));
            havePage = true;
            // Any children of page are skipped unread.
            xml.skipCurrentElement();
        } else if (xml.name() == u"band") {
            Band b;
            const QString type = xml.attributes().value(QStringLiteral("type")).toString();
            b.name = xml.attributes().value(QStringLiteral("name")).toString();
            // Errors name the band by its name, or by its type when it has none.
            const QString where = QStringLiteral("区域“%1”").arg(b.name.isEmpty() ? type : b.name);
            const Attrs a(xml.attributes(), where);
            bool known = false;
            for (const auto& [bt, name] : bandNames)
                if (type == QStringView(name)) {
                    b.type = bt;
                    known = true;
                }
            if (!known)
                a.bad(u"type");
            b.height = a.number(u"height", b.height);
            if (b.height < 0)
                a.bad(u"height");
            b.dataSet = a.text(u"dataSet");
            b.condition = a.text(u"condition");
            b.padTo = a.text(u"padTo");
            b.rowsPerPage = a.integer(u"rowsPerPage", 0, 0, 10000);
            b.newPageAfter = a.flag(u"newPageAfter", false);
            // Returns false at the band's end tag, ending this band's objects.
            while (xml.readNextStartElement()) {
                bool isObject = false;
                for (const auto& [ot, name] : objectNames)
                    if (xml.name() == QStringView(name)) {
                        b.objects.append(readObject(xml, ot, where));
                        isObject = true;
                        break;
                    }
                if (!isObject)
                    throw TemplateError(
                        QStringLiteral("%1中有未知的对象“%2”").arg(where, xml.name().toString()));
            }
            t.bands.append(std::move(b));
        } else {
            throw TemplateError(QStringLiteral("报表格式中有未知的元素“%1”").arg(xml.name().toString()));
        }
    }
    // The loop also stops on malformed XML, so the parser's error is checked only after it.
    if (xml.hasError())
        throw TemplateError(
            QStringLiteral("报表格式文件损坏（第%1行）：%2").arg(xml.lineNumber()).arg(xml.errorString()));
    if (!havePage)
        throw TemplateError(QStringLiteral("报表格式缺少页面设置"));
    return t;
}

QByteArray WriteTemplate(const Template& t) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("vxreport"));
    xml.writeAttribute(QStringLiteral("version"), QString::number(TemplateVersion));
    xml.writeAttribute(QStringLiteral("name"), t.name);

    const PageSetup& p = t.page;
    xml.writeStartElement(QStringLiteral("page"));
    double w = 0, h = 0;
    // A named paper is written by name alone, since the reader recomputes its size; any other
    // paper is written as Custom with explicit width and height.
    const bool named = PaperSize(p.paper, &w, &h);
    xml.writeAttribute(QStringLiteral("paper"), named ? p.paper : QStringLiteral("Custom"));
    if (!named) {
        xml.writeAttribute(QStringLiteral("width"), num(p.width));
        xml.writeAttribute(QStringLiteral("height"), num(p.height));
    }
    xml.writeAttribute(QStringLiteral("orientation"),
                       p.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    xml.writeAttribute(QStringLiteral("marginLeft"), num(p.marginLeft));
    xml.writeAttribute(QStringLiteral("marginTop"), num(p.marginTop));
    xml.writeAttribute(QStringLiteral("marginRight"), num(p.marginRight));
    xml.writeAttribute(QStringLiteral("marginBottom"), num(p.marginBottom));
    // Columns and gap are written only for several columns; the reader defaults to one column and
    // no gap.
    if (p.columns > 1) {
        xml.writeAttribute(QStringLiteral("columns"), QString::number(p.columns));
        xml.writeAttribute(QStringLiteral("columnGap"), num(p.columnGap));
    }
    xml.writeEndElement();

    // A default-constructed object serves as the reference for values that are left out.
    const ReportObject defaults;
    for (const Band& b : t.bands) {
        xml.writeStartElement(QStringLiteral("band"));
        xml.writeAttribute(QStringLiteral("type"), BandTypeName(b.type));
        if (!b.name.isEmpty())
            xml.writeAttribute(QStringLiteral("name"), b.name);
        xml.writeAttribute(QStringLiteral("height"), num(b.height));
        if (!b.dataSet.isEmpty())
            xml.writeAttribute(QStringLiteral("dataSet"), b.dataSet);
        if (!b.condition.isEmpty())
            xml.writeAttribute(QStringLiteral("condition"), b.condition);
        if (!b.padTo.isEmpty())
            xml.writeAttribute(QStringLiteral("padTo"), b.padTo);
        if (b.rowsPerPage > 0)
            xml.writeAttribute(QStringLiteral("rowsPerPage"), QString::number(b.rowsPerPage));
        if (b.newPageAfter)
            xml.writeAttribute(QStringLiteral("newPageAfter"), QStringLiteral("1"));
        for (const ReportObject& o : b.objects) {
            xml.writeStartElement(ObjectTypeName(o.type));
            if (!o.name.isEmpty())
                xml.writeAttribute(QStringLiteral("name"), o.name);
            xml.writeAttribute(QStringLiteral("x"), num(o.x));
            xml.writeAttribute(QStringLiteral("y"), num(o.y));
            xml.writeAttribute(QStringLiteral("w"), num(o.w));
            xml.writeAttribute(QStringLiteral("h"), num(o.h));
            const bool hasText =
                o.type == ObjectType::Text || o.type == ObjectType::Barcode || o.type == ObjectType::Chart;
            if (hasText) {
                if (o.font.family != defaults.font.family)
                    xml.writeAttribute(QStringLiteral("font"), o.font.family);
                // The font size is always written, even at its default.
                xml.writeAttribute(QStringLiteral("size"), num(o.font.size));
                if (o.font.bold)
                    xml.writeAttribute(QStringLiteral("bold"), QStringLiteral("1"));
                if (o.font.italic)
                    xml.writeAttribute(QStringLiteral("italic"), QStringLiteral("1"));
                if (o.font.underline)
                    xml.writeAttribute(QStringLiteral("underline"), QStringLiteral("1"));
            }
            if (o.type == ObjectType::Text) {
                xml.writeAttribute(QStringLiteral("align"), alignName(o.align));
                xml.writeAttribute(QStringLiteral("valign"), valignName(o.align));
                if (o.borders)
                    xml.writeAttribute(QStringLiteral("border"), bordersName(o.borders));
                if (!o.wordWrap)
                    xml.writeAttribute(QStringLiteral("wrap"), QStringLiteral("0"));
                if (o.autoHeight)
                    xml.writeAttribute(QStringLiteral("autoHeight"), QStringLiteral("1"));
                if (!o.format.isEmpty())
                    xml.writeAttribute(QStringLiteral("format"), o.format);
            }
            // The line width is written only for lines, rects, charts and bordered text, and only
            // when it differs from the default.
            if (o.type != ObjectType::Image && o.type != ObjectType::Barcode &&
                (o.type != ObjectType::Text || o.borders) && o.lineWidth != defaults.lineWidth)
                xml.writeAttribute(QStringLiteral("lineWidth"), num(o.lineWidth));
            if (o.type == ObjectType::Barcode) {
                xml.writeAttribute(QStringLiteral("symbology"), o.symbology);
                if (!o.showText)
                    xml.writeAttribute(QStringLiteral("showText"), QStringLiteral("0"));
            }
            if (o.type == ObjectType::Chart) {
                xml.writeAttribute(QStringLiteral("kind"), ChartKindName(o.chartKind));
                xml.writeAttribute(QStringLiteral("dataSet"), o.dataSet);
                xml.writeAttribute(QStringLiteral("category"), o.category);
                xml.writeAttribute(QStringLiteral("values"), o.values.join(u','));
                if (!o.series.isEmpty())
                    xml.writeAttribute(QStringLiteral("series"), o.series);
                if (!o.legend)
                    xml.writeAttribute(QStringLiteral("legend"), QStringLiteral("0"));
                if (!o.showText)
                    xml.writeAttribute(QStringLiteral("showText"), QStringLiteral("0"));
                if (!o.format.isEmpty())
                    xml.writeAttribute(QStringLiteral("format"), o.format);
            }
            // Image bytes go as base64 text; lines and rects get no body.
            if (o.type == ObjectType::Image)
                xml.writeCharacters(QString::fromLatin1(o.image.toBase64()));
            else if (hasText)
                xml.writeCharacters(o.text);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

} // namespace vx::printing
