/*
 * Draws a laid-out Document with a QPainter and sends it to a PDF file, to raster images or to a
 * printer. PaintPage is the shared step. It walks a page's primitives in order and draws text,
 * boxes, polygons, images and barcodes at once. It collects the axis-aligned lines into merged
 * strokes and draws those last. paintAll runs PaintPage over the pages and asks the output for a
 * new page between them. File outputs go through QSaveFile, and printing also checks the CUPS
 * status once the painter has ended.
 */
#include "printing/engine/Render.h"

#include "common/Text.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

#include <cmath>
#include <map>
#include <tuple>

#include <cups/cups.h>

namespace vx::printing {

namespace {

// Converts millimetres to device units by multiplying every coordinate by s, the pixels per
// millimetre; at 300 dpi s is about 11.81, so a 10 mm wide box becomes about 118 px.
QRectF scaled(const QRectF& r, double s) {
    return QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s);
}

// The painter opens on the first page, so newPage is called only before the second and later
// pages; a false answer stops the output and throws with the one-based page number.
void paintAll(QPainter& painter, const Document& doc, double pxPerMm, const std::function<bool()>& newPage) {
    for (int i = 0; i < doc.pages.size(); ++i) {
        if (i > 0 && !newPage())
            throw Error(QStringLiteral("无法开始第%1页").arg(i + 1));
        PaintPage(painter, doc.pages[i], pxPerMm);
    }
}

// One merged line in millimetres, including its width.
struct Stroke {
    QPointF from, to;
    double width = 0;
};

// Table cells share their borders: an edge comes from both neighbours and a column's border
// from every row. Touching or overlapping lines on one axis line, of one width, are drawn as one
// stroke, which also spares a PDF most of its lines.
QList<Stroke> strokes(const Page& page) {
    using Key = std::tuple<bool, qint64, qint64>; // vertical, position and width in micrometres
    // Groups by axis: horizontal lines by their y, vertical lines by their x, plus width, all
    // rounded to micrometres so nearly equal values share a group; each group collects its spans
    // along the line.
    std::map<Key, QList<std::pair<double, double>>> axisLines;
    QList<Stroke> out;
    for (const Primitive& p : page.items) {
        if (p.kind != Primitive::Kind::Line)
            continue;
        const QPointF a = p.rect.topLeft(), b = p.rect.bottomRight();
        // A zero width becomes a 0.05 mm hairline, and the same floored width goes into the key,
        // so 0 and 0.05 merge.
        const double w = qMax(0.05, p.lineWidth);
        const qint64 wKey = std::llround(w * 1000);
        if (std::abs(a.y() - b.y()) < 1e-6)
            axisLines[{false, std::llround(a.y() * 1000), wKey}].append(std::minmax(a.x(), b.x()));
        else if (std::abs(a.x() - b.x()) < 1e-6)
            axisLines[{true, std::llround(a.x() * 1000), wKey}].append(std::minmax(a.y(), b.y()));
        else
            out.append({a, b, w});
    }
    for (auto& [key, spans] : axisLines) {
        std::sort(spans.begin(), spans.end());
        const auto& [vertical, at, width] = key;
        const auto push = [&, vertical = vertical, at = at, width = width](double from, double to) {
            const double pos = at / 1000.0;
            out.append(vertical ? Stroke{{pos, from}, {pos, to}, width / 1000.0}
                                : Stroke{{from, pos}, {to, pos}, width / 1000.0});
        };
        // Every group holds at least one span, because an entry is only created by appending to
        // it.
        double from = spans.first().first, to = spans.first().second;
        for (const auto& [f, t] : spans) {
            // A gap over one micrometre ends the current stroke, while touching or overlapping
            // spans extend it: spans (0,10), (10,20) and (25,30) give the strokes 0–20 and 25–30.
            if (f > to + 1e-3) {
                push(from, to);
                from = f;
            }
            to = qMax(to, t);
        }
        push(from, to);
    }
    return out;
}

// Bars whose edges fall between device pixels blur into grey on a raster and stop scanning:
// every module becomes a whole number of pixels, from the symbol's left (and top) edge.
void paintBars(QPainter& painter, const Primitive& p, double s) {
    // Snapping applies only under an identity or translation-only transform; with any scaling or
    // rotation, each bar is drawn at its exact scaled size.
    const bool plain = painter.transform().type() <= QTransform::TxTranslate;
    if (!plain || p.module.width() <= 0 || p.module.height() <= 0) {
        for (const QRectF& bar : p.bars)
            painter.fillRect(scaled(bar, s), Qt::black);
        return;
    }
    const double mw = p.module.width(), mh = p.module.height();
    // Module size in whole pixels, at least one: a 0.33 mm module at 300 dpi is 3.9 px, which
    // becomes 4.
    const double pxW = qMax(1.0, std::round(mw * s)), pxH = qMax(1.0, std::round(mh * s));
    const double x0 = std::round(p.rect.x() * s), y0 = std::round(p.rect.y() * s);
    for (const QRectF& bar : p.bars) {
        // Bars are placed by module index rather than by millimetre: a bar 0.66 mm from the left
        // with 0.33 mm modules is column 2, so it starts at x0 + 8 px.
        const double col = std::round((bar.x() - p.rect.x()) / mw);
        const double cols = qMax(1.0, std::round(bar.width() / mw));
        // A linear code's bars keep their height; a matrix code's modules snap both ways.
        const bool square = bar.height() < mh * 1.5;
        QRectF r(x0 + col * pxW, 0, cols * pxW, 0);
        if (square) {
            r.setTop(y0 + std::round((bar.y() - p.rect.y()) / mh) * pxH);
            r.setHeight(qMax(1.0, std::round(bar.height() / mh)) * pxH);
        } else {
            // A tall bar keeps its own extent, with its top and bottom each rounded to a pixel.
            r.setTop(std::round(bar.y() * s));
            r.setBottom(std::round(bar.bottom() * s));
        }
        painter.fillRect(r, Qt::black);
    }
}

} // namespace

// The painter state is saved here and restored at the end, so the caller's pen, brush, font and
// hints come back unchanged.
void PaintPage(QPainter& painter, const Page& page, double s) {
    painter.save();
    // Antialiasing is off so that box edges fall on whole pixels; polygons turn it back on
    // locally.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    // Runs of one font follow each other; the font is set only when it changes.
    const Font* current = nullptr;
    for (const Primitive& p : page.items) {
        switch (p.kind) {
        case Primitive::Kind::Text: {
            if (!current || !(*current == p.font)) {
                painter.setFont(MakeQFont(p.font));
                current = &p.font;
            }
            painter.setPen(p.color.isValid() ? p.color : QColor(Qt::black));
            // The clip is set only when a clip box exists and the run reaches outside it, which
            // spares a save and restore for runs that fit.
            const bool clip = !p.clip.isNull() && !p.clip.contains(p.rect);
            if (clip) {
                painter.save();
                painter.setClipRect(scaled(p.clip, s));
            }
            painter.drawText(QPointF(p.rect.x() * s, p.baseline * s), p.text);
            if (clip)
                painter.restore();
            break;
        }
        case Primitive::Kind::Line:
            // Lines are left for the pass after the loop, so they are merged and lie on top of
            // fills.
            break; // below, merged

        case Primitive::Kind::Rect:
            if (p.fill.isValid())
                painter.fillRect(scaled(p.rect, s), p.fill);
            // A filled box draws its outline only when it has one.
            if (!p.fill.isValid() || p.lineWidth > 0) {
                // The outline width is floored at 0.05 mm, so a zero width still prints a
                // hairline.
                painter.setPen(
                    QPen(p.color.isValid() ? p.color : QColor(Qt::black), qMax(0.05, p.lineWidth) * s));
                painter.drawRect(scaled(p.rect, s));
            }
            break;
        case Primitive::Kind::Polygon:
        case Primitive::Kind::Polyline: {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing, true);
            QPolygonF points;
            for (const QPointF& pt : p.points)
                points.append(pt * s);
            // A zero line width draws no outline, so only the fill shows.
            if (p.lineWidth > 0)
                painter.setPen(QPen(p.color.isValid() ? p.color : QColor(Qt::black), p.lineWidth * s,
                                    Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
            else
                painter.setPen(Qt::NoPen);
            if (p.kind == Primitive::Kind::Polygon) {
                painter.setBrush(p.fill.isValid() ? QBrush(p.fill) : QBrush(Qt::NoBrush));
                painter.drawPolygon(points);
            } else {
                painter.drawPolyline(points);
            }
            painter.restore();
            break;
        }
        case Primitive::Kind::Image: {
            QImage img = QImage::fromData(p.image);
            // Image data that cannot be decoded draws nothing and raises no error.
            if (img.isNull())
                break;
            // The image keeps its aspect ratio and is centred in its box: 200×100 px in a 40×40 mm
            // box becomes 40×20 mm, set 10 mm down.
            const QSizeF fit = QSizeF(img.size()).scaled(p.rect.size(), Qt::KeepAspectRatio);
            const QRectF target(p.rect.x() + (p.rect.width() - fit.width()) / 2,
                                p.rect.y() + (p.rect.height() - fit.height()) / 2, fit.width(), fit.height());
            painter.drawImage(scaled(target, s), img);
            break;
        }
        case Primitive::Kind::Barcode:
            paintBars(painter, p, s);
            break;
        }
    }
    for (const Stroke& l : strokes(page)) {
        // The square cap extends each end by half the width, so horizontal and vertical borders
        // meet at corners without a notch.
        painter.setPen(QPen(Qt::black, l.width * s, Qt::SolidLine, Qt::SquareCap));
        painter.drawLine(l.from * s, l.to * s);
    }
    painter.restore();
}

void WritePdf(const Document& doc, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(path, file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setTitle(doc.name);
        writer.setCreator(QStringLiteral("vxck"));
        // At 1200 dpi the scale is 1200/25.4, about 47.24 units per millimetre. The page has no
        // margins, because the layout measures from the paper's corner.
        writer.setResolution(1200);
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(doc.width, doc.height), QPageSize::Millimeter),
                                         QPageLayout::Portrait, QMarginsF()));
        QPainter painter;
        if (!painter.begin(&writer))
            throw Error(QStringLiteral("无法写入文件“%1”").arg(path));
        paintAll(painter, doc, 1200 / 25.4, [&] { return writer.newPage(); });
        painter.end();
    }
    // Until commit the target file is untouched; on any throw the unsaved QSaveFile is discarded.
    if (file.error() != QFileDevice::NoError || !file.commit())
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(path, file.errorString()));
}

QImage RenderPageImage(const Document& doc, int page, double dpi) {
    const double s = dpi / 25.4;
    // The pixel size is rounded to the nearest pixel, at least one: A4 at 300 dpi is 2480×3508.
    QImage img(qMax(1, int(doc.width * s + 0.5)), qMax(1, int(doc.height * s + 0.5)), QImage::Format_RGB32);
    const int dpm = int(dpi / 0.0254 + 0.5);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    // A page index out of range yields a blank white page of document size.
    if (page >= 0 && page < doc.pages.size()) {
        QPainter painter(&img);
        painter.setRenderHint(QPainter::TextAntialiasing);
        PaintPage(painter, doc.pages[page], s);
    }
    return img;
}

QStringList WriteImages(const Document& doc, const QString& path, double dpi) {
    QStringList written;
    const QFileInfo info(path);
    for (int i = 0; i < doc.pages.size(); ++i) {
        QString name = path;
        if (doc.pages.size() > 1) {
            const QString suffix = info.suffix();
            // Three pages to "out.png" give out-1.png, out-2.png and out-3.png; a path without a
            // suffix, such as "out", gives out-1 and so on.
            const QString base = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
            name = base + u'-' + QString::number(i + 1) + (suffix.isEmpty() ? QString() : u'.' + suffix);
        }
        QSaveFile file(name);
        // The format comes from the path's suffix, case-insensitively; anything other than jpg or
        // jpeg is written as PNG.
        const QByteArray format = info.suffix().toLower() == u"jpg" || info.suffix().toLower() == u"jpeg"
                                      ? QByteArrayLiteral("JPEG")
                                      : QByteArrayLiteral("PNG");
        // Each page is committed on its own, so a failure stops here and leaves the earlier pages
        // already written.
        if (!file.open(QIODevice::WriteOnly) ||
            !RenderPageImage(doc, i, dpi).save(&file, format.constData()) || !file.commit())
            throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(name, file.errorString()));
        written.append(name);
    }
    return written;
}

void SelectPrinter(QPrinter& printer, const QString& name) {
    printer.setPrinterName(name);
    // Reading the name back catches the case where Qt has fallen back to another printer.
    if (printer.printerName() != name)
        throw Error(QStringLiteral("打印机“%1”不存在").arg(name));
}

void PrintDocument(const Document& doc, QPrinter& printer) {
    // Full page with zero margins puts the painter origin at the paper corner, matching the
    // layout's coordinates.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(QSizeF(doc.width, doc.height), QPageSize::Millimeter),
                                      QPageLayout::Portrait, QMarginsF()));
    printer.setDocName(doc.name);
    const QString name = printer.printerName();
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error(QStringLiteral("打印机“%1”无法使用").arg(name));
    const double s = printer.resolution() / 25.4;
    paintAll(painter, doc, s, [&] { return printer.newPage(); });
    painter.end();
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted)
        throw Error(QStringLiteral("打印机“%1”打印失败").arg(name));
    // A printer is reached through CUPS, which Qt hands the job to at end() without looking at
    // the answer: a queue that refuses jobs, or a server gone meanwhile, would pass for printed.
    if (printer.outputFormat() == QPrinter::NativeFormat && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
        throw Error(QStringLiteral("打印机“%1”没有接受打印任务：%2")
                        .arg(name, QString::fromUtf8(cupsLastErrorString())));
}

} // namespace vx::printing
