/*
 * Writes a laid-out document to disk as HTML or RTF, and groups a page's text runs into boxes.
 * WriteHtml draws each page's shapes into one SVG in millimetre units. It then places every text
 * run as an absolutely positioned span on top. WriteRtf converts lengths to twips. It emits a
 * page-anchored paragraph holding the page's shapes, followed by one positioned frame per box that
 * TextBoxes returns. Both writers build the whole file in memory and hand it to save, which
 * replaces the file on commit or throws Error.
 */
#include "printing/engine/Export.h"

#include "common/Text.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSaveFile>

#include <cmath>

namespace vx::printing {

namespace {

// The stroke attributes of a drawn outline, in the primitive's ink.
QString svgStroke(const Primitive& p, double width) {
    // An invalid colour falls back to black.
    return QStringLiteral("stroke=\"%1\" stroke-width=\"%2\"")
        .arg(p.color.isValid() ? p.color.name() : QStringLiteral("#000"), QString::number(width, 'f', 2));
}

void save(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed or short write leaves any existing
    // file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(path, file.errorString()));
}

QString mm(double v) {
    return QString::number(v, 'f', 2);
}

} // namespace

// Runs with non-empty object that share a box are merged into one box, their texts joined by
// newlines. The first run supplies the font, top, line height and alignment.
QList<TextBox> TextBoxes(const Page& page) {
    QList<TextBox> boxes;
    // Lines of one object come one after the other, with the object's box as their clip.
    for (const Primitive& p : page.items) {
        if (p.kind != Primitive::Kind::Text)
            continue;
        // A run without a clip is boxed by its own rect, so it merges only with a run that has the
        // same rect.
        const QRectF box = p.clip.isNull() ? p.rect : p.clip;
        if (!boxes.isEmpty() && boxes.last().box == box && !p.object.isEmpty()) {
            boxes.last().text += u'\n' + p.text;
            continue;
        }
        TextBox b;
        b.box = box;
        b.text = p.text;
        b.font = p.font;
        b.top = p.rect.top();
        b.lineHeight = p.rect.height();
        // Alignment is guessed from the first line's margins within the box. For example, box
        // 10..40 with the line at 12..38 gives margins of 2 and 2, so it is centred. A line at
        // 25..39 gives 15 and 1, so it is right-aligned. Otherwise TextBox's default alignment is
        // kept.
        const double left = p.rect.left() - box.left(), right = box.right() - p.rect.right();
        if (std::abs(left - right) < 0.3 && left > 1.0)
            b.align = Qt::AlignHCenter;
        else if (right < left && right < 1.5)
            b.align = Qt::AlignRight;
        boxes.append(b);
    }
    // Boxes whose tops are within 0.5 mm count as one row and are ordered left to right. The
    // stable sort keeps page order for ties.
    std::stable_sort(boxes.begin(), boxes.end(), [](const TextBox& a, const TextBox& b) {
        if (std::abs(a.box.top() - b.box.top()) > 0.5)
            return a.box.top() < b.box.top();
        return a.box.left() < b.box.left();
    });
    return boxes;
}

void WriteHtml(const Document& doc, const QString& path) {
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>") +
         doc.name.toHtmlEscaped() + QStringLiteral("</title>\n<style>\n");
    // Both the page size and @page size use the document's millimetre size, so printing the HTML
    // gives one sheet per page with no margins.
    h += QStringLiteral("body{margin:0;background:#8a8a8a}\n"
                        ".page{position:relative;width:%1mm;height:%2mm;margin:6mm auto;background:#fff;"
                        "overflow:hidden;page-break-after:always;break-after:page}\n"
                        ".page svg{position:absolute;left:0;top:0}\n"
                        ".page span{position:absolute;white-space:pre;color:#000;"
                        "font-family:'WenQuanYi Micro Hei','Microsoft YaHei',sans-serif}\n"
                        "@media print{body{background:none}.page{margin:0}@page{size:%1mm %2mm;margin:0}}\n")
             .arg(mm(doc.width), mm(doc.height));
    h += QStringLiteral("</style>\n</head>\n<body>\n");
    for (const Page& page : doc.pages) {
        h += QStringLiteral("<div class=\"page\">\n");
        // Lines, boxes, barcodes and images in one drawing under the texts, in millimetres.
        h += QStringLiteral("<svg width=\"%1mm\" height=\"%2mm\" viewBox=\"0 0 %1 %2\">\n")
                 .arg(mm(doc.width), mm(doc.height));
        // Texts are skipped in this pass and written as spans after the SVG, so they sit above
        // every drawing.
        for (const Primitive& p : page.items) {
            switch (p.kind) {
            case Primitive::Kind::Line:
                // A line runs from its rect's top-left to its bottom-right, so the rect's sign
                // gives the direction. It is always stroked in black, at least 0.05 mm wide.
                h += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"#000\" "
                                    "stroke-width=\"%5\"/>\n")
                         .arg(mm(p.rect.left()), mm(p.rect.top()), mm(p.rect.right()), mm(p.rect.bottom()),
                              mm(qMax(0.05, p.lineWidth)));
                break;
            case Primitive::Kind::Rect:
                // A filled rect with zero line width gets no stroke. Any other rect is stroked
                // with its colour, and an unfilled rect also gets fill none.
                h += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\" %6/>\n")
                         .arg(mm(p.rect.x()), mm(p.rect.y()), mm(p.rect.width()), mm(p.rect.height()),
                              p.fill.isValid() ? p.fill.name() : QStringLiteral("none"),
                              p.fill.isValid() && p.lineWidth <= 0 ? QString()
                                                                   : svgStroke(p, qMax(0.05, p.lineWidth)));
                break;
            case Primitive::Kind::Polygon:
            case Primitive::Kind::Polyline: {
                QStringList points;
                for (const QPointF& pt : p.points)
                    points.append(mm(pt.x()) + u',' + mm(pt.y()));
                const bool polygon = p.kind == Primitive::Kind::Polygon;
                // Only polygons are filled; a polyline is always fill none. The stroke is left out
                // when the line width is zero.
                h += QStringLiteral("<%1 points=\"%2\" fill=\"%3\" %4/>\n")
                         .arg(polygon ? QStringLiteral("polygon") : QStringLiteral("polyline"),
                              points.join(u' '),
                              polygon && p.fill.isValid() ? p.fill.name() : QStringLiteral("none"),
                              p.lineWidth > 0 ? svgStroke(p, p.lineWidth) : QString());
                break;
            }
            case Primitive::Kind::Barcode:
                // The bars carry no fill attribute, so SVG's default black fill applies.
                for (const QRectF& r : p.bars)
                    h += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"/>")
                             .arg(QString::number(r.x(), 'f', 3), QString::number(r.y(), 'f', 3),
                                  QString::number(r.width(), 'f', 3), QString::number(r.height(), 'f', 3));
                h += u'\n';
                break;
            case Primitive::Kind::Image: {
                // Images that cannot be decoded are left out. Any other image is re-encoded as PNG
                // and embedded as a base64 data URI.
                const QImage img = QImage::fromData(p.image);
                if (img.isNull())
                    break;
                QByteArray png;
                QBuffer buf(&png);
                buf.open(QIODevice::WriteOnly);
                img.save(&buf, "PNG");
                h += QStringLiteral("<image x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" "
                                    "href=\"data:image/png;base64,%5\"/>\n")
                         .arg(mm(p.rect.x()), mm(p.rect.y()), mm(p.rect.width()), mm(p.rect.height()),
                              QString::fromLatin1(png.toBase64()));
                break;
            }
            case Primitive::Kind::Text:
                break;
            }
        }
        h += QStringLiteral("</svg>\n");
        // Each line of text where the layout put it; the font size makes it the same width.
        for (const Primitive& p : page.items) {
            if (p.kind != Primitive::Kind::Text)
                continue;
            // The font size is in points and the positions are in millimetres, as the layout
            // measured them.
            QString style = QStringLiteral("left:%1mm;top:%2mm;height:%3mm;line-height:%3mm;font-size:%4pt")
                                .arg(mm(p.rect.x()), mm(p.rect.y()), mm(p.rect.height()),
                                     QString::number(p.font.size, 'f', 1));
            // The family is written only when it differs from the default; otherwise the page-wide
            // font list in the stylesheet applies.
            if (p.font.family != S(DefaultFontFamily))
                style += QStringLiteral(";font-family:'%1'").arg(p.font.family.toHtmlEscaped());
            if (p.font.bold)
                style += QStringLiteral(";font-weight:bold");
            if (p.font.italic)
                style += QStringLiteral(";font-style:italic");
            if (p.font.underline)
                style += QStringLiteral(";text-decoration:underline");
            h += QStringLiteral("<span style=\"%1\">%2</span>\n").arg(style, p.text.toHtmlEscaped());
        }
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body>\n</html>\n");
    save(path, h.toUtf8());
}

namespace {

// 1440 twips per inch, with 25.4 mm per inch.
constexpr double TwipsPerMm = 1440 / 25.4;

// For example, 210 mm × 56.69 gives 11905.5, which rounds to 11906 twips.
int twips(double v) {
    return int(std::lround(v * TwipsPerMm));
}

// Plain ASCII as it is with \ { } escaped; everything else as \uN? (signed 16-bit units).
QString rtfText(const QString& s) {
    QString out;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        // Other control characters below 0x20 are dropped.
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += u'\\';
            out += c;
        } else if (u == u'\n') {
            out += QStringLiteral("\\line ");
        } else if (u == u'\t') {
            out += QStringLiteral("\\tab ");
        } else if (u >= 0x20 && u < 0x80) {
            out += c;
        } else if (u >= 0x80) {
            out += QStringLiteral("\\u%1?").arg(int(qint16(u)));
        }
    }
    return out;
}

// Coordinates are in twips relative to the page. The shape is never filled, and its line width is
// at least 0.05 mm before scaling by 36000.
QString rtfShape(const QRectF& r, int shapeType, double lineWidth, bool flipH, bool flipV) {
    // Anchored to the page, in front of nothing, not taking any room from the text.
    return QStringLiteral(
               "{\\shp{\\*\\shpinst\\shpleft%1\\shptop%2\\shpright%3\\shpbottom%4\\shpfhdr0"
               "\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz0"
               "{\\sp{\\sn shapeType}{\\sv %5}}{\\sp{\\sn fFilled}{\\sv 0}}"
               "{\\sp{\\sn lineWidth}{\\sv %6}}{\\sp{\\sn fFlipH}{\\sv %7}}{\\sp{\\sn fFlipV}{\\sv %8}}"
               "{\\sp{\\sn fLayoutInCell}{\\sv 0}}}}")
        .arg(twips(r.left()))
        .arg(twips(r.top()))
        .arg(twips(r.right()))
        .arg(twips(r.bottom()))
        .arg(shapeType)
        .arg(int(std::lround(qMax(0.05, lineWidth) * 36000)))
        .arg(int(flipH))
        .arg(int(flipV));
}

// Each bar becomes its own page-anchored filled shape with no outline, at the bar's twip position.
QString rtfBars(const Primitive& p) {
    QString out;
    for (const QRectF& r : p.bars)
        out += QStringLiteral(
                   "{\\shp{\\*\\shpinst\\shpleft%1\\shptop%2\\shpright%3\\shpbottom%4\\shpfhdr0"
                   "\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz0"
                   "{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn fFilled}{\\sv 1}}{\\sp{\\sn fillColor}{\\sv 0}}"
                   "{\\sp{\\sn fLine}{\\sv 0}}}}")
                   .arg(twips(r.left()))
                   .arg(twips(r.top()))
                   .arg(twips(r.right()))
                   .arg(twips(r.bottom()));
    return out;
}

} // namespace

void WriteRtf(const Document& doc, const QString& path) {
    QString r;
    r += QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\uc1\\deff0"
                        "{\\fonttbl{\\f0\\fnil\\fcharset134 %1;}}"
                        "{\\colortbl;\\red0\\green0\\blue0;}\n")
             .arg(rtfText(S(DefaultFontFamily)));
    r += QStringLiteral("{\\info{\\title %1}}\n").arg(rtfText(doc.name));
    // Paper and section sizes match the document, with every margin zero, so positions measured
    // from the page edge line up with the layout.
    r += QStringLiteral("\\paperw%1\\paperh%2\\margl0\\margr0\\margt0\\margb0\\sectd\\pgwsxn%1\\pghsxn%2"
                        "\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0\n")
             .arg(twips(doc.width))
             .arg(twips(doc.height));
    for (int i = 0; i < doc.pages.size(); ++i) {
        const Page& page = doc.pages[i];
        // One paragraph opens the page and carries its lines and boxes; the texts follow in
        // frames placed on that page.
        r += QStringLiteral("\\pard\\plain%1\\f0\\fs2 ").arg(i > 0 ? QStringLiteral("\\pagebb") : QString());
        // \pagebb makes every page after the first start on a new sheet. The font size of \fs2, in
        // half-points, keeps this anchor paragraph as small as possible.
        for (const Primitive& p : page.items) {
            if (p.kind == Primitive::Kind::Line) {
                const QRectF n = p.rect.normalized();
                // The rect is normalized for the shape, and the flips restore its direction. For
                // example, a line from (50,10) to (20,30) has width -30, so it becomes left 20,
                // right 50 with fFlipH set.
                const bool flipH = p.rect.width() < 0, flipV = p.rect.height() < 0;
                r += rtfShape(n, 20, p.lineWidth, flipH, flipV) + u'\n';
            } else if (p.kind == Primitive::Kind::Rect) {
                r += rtfShape(p.rect.normalized(), 1, p.lineWidth, false, false) + u'\n';
            } else if (p.kind == Primitive::Kind::Barcode) {
                r += rtfBars(p) + u'\n';
            }
        }
        r += QStringLiteral("\\par\n");
        for (const TextBox& b : TextBoxes(page)) {
            // A negative \absh gives the frame an exact height of all the lines plus 0.5 mm, and
            // \sl- fixes each line at the layout's line height.
            const int lines = int(b.text.count(u'\n')) + 1;
            // A little room on the open side, so a face a little wider than ours keeps the line.
            const double extra = qMax(2.0, b.box.width() * 0.1);
            // For example, a 30 mm box gets 3 mm extra. Left-aligned text grows to the right,
            // centred text shifts left by 1.5 mm, and right-aligned text shifts by all 3 mm so its
            // right edge stays where it was.
            double left = b.box.left(), width = b.box.width() + extra;
            QString align = QStringLiteral("\\ql");
            if (b.align & Qt::AlignHCenter) {
                left -= extra / 2;
                align = QStringLiteral("\\qc");
            } else if (b.align & Qt::AlignRight) {
                left -= extra;
                align = QStringLiteral("\\qr");
            }
            // \fs takes half-points, so a 9 pt font gives \fs18.
            QString font = QStringLiteral("\\f0\\fs%1").arg(int(std::lround(b.font.size * 2)));
            if (b.font.bold)
                font += QStringLiteral("\\b");
            if (b.font.italic)
                font += QStringLiteral("\\i");
            if (b.font.underline)
                font += QStringLiteral("\\ul");
            // \pvpg and \phpg position the frame from the page edges. posx is clamped at 0 because
            // widening can push a box left of the page.
            r += QStringLiteral(
                     "\\pard\\plain\\pvpg\\phpg\\posx%1\\posy%2\\absw%3\\absh-%4\\dxfrtext0\\dfrmtxtx0"
                     "\\dfrmtxty0\\sl-%5\\slmult0%6%7 %8\\par\n")
                     .arg(twips(qMax(0.0, left)))
                     .arg(twips(b.top))
                     .arg(twips(width))
                     .arg(twips(lines * b.lineHeight + 0.5))
                     .arg(twips(b.lineHeight))
                     .arg(align, font, rtfText(b.text));
        }
    }
    r += QStringLiteral("}\n");
    // Latin-1 is enough, since every text in r went through rtfText and the rest is ASCII markup
    // and numbers.
    save(path, r.toLatin1());
}

} // namespace vx::printing
