#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace vx::printing {

struct BarcodeText {
    QPointF baseline; // of the text's anchor
    double size = 0;  // height of the font
    int halign = 0;   // 0 centre, 1 left, 2 right
    QString text;
};

// A symbol in zint's units (one per module).
struct BarcodeShape {
    QString symbology; // as encoded
    double width = 0, height = 0;
    QList<QRectF> bars;
    QList<BarcodeText> texts;
    bool square = false; // two-dimensional: keeps its aspect
};

// ean13, code128 or qr. A code the symbology cannot carry falls back to code128, then qr;
// nullopt with `error` set when nothing can carry it.
std::optional<BarcodeShape> EncodeBarcode(const QString& symbology, const QString& data, bool showText,
                                          QString* error);

} // namespace vx::printing
