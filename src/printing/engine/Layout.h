#pragma once

// Template + data sets + variables -> pages of positioned primitives, in millimetres from
// the paper's top left corner. All pagination happens here; the back ends only draw.

#include "printing/engine/Template.h"
#include "printing/engine/Value.h"

#include <QColor>
#include <QFont>
#include <QPolygonF>
#include <QRectF>

namespace vx::printing {

// Names the template, the object and the expression where one applies.
class LayoutError : public Error {
public:
    using Error::Error;
};

struct Primitive {
    enum class Kind { Text, Line, Rect, Image, Barcode, Polygon, Polyline };
    Kind kind = Kind::Text;
    // Text: the run's box (one line). Line: from topLeft to bottomRight. Rect, Image: the box.
    // Barcode: the symbol's box.
    QRectF rect;
    QString text;         // Text: the run. Barcode: the data encoded.
    Font font;            // Text
    double baseline = 0;  // Text: from the page top
    QRectF clip;          // Text: the object's box; nothing is drawn outside it
    double lineWidth = 0; // Line, Rect
    QByteArray image;     // Image
    QString symbology;    // Barcode: as drawn (a code that does not fit the asked one falls back)
    QList<QRectF> bars;   // Barcode: the dark modules
    QSizeF module;        // Barcode: one module's width and height
    QString object;       // the template object it comes from
    QColor color;         // Text, Line, Rect, Polygon, Polyline: ink; invalid is black
    QColor fill;          // Rect, Polygon: the inside; invalid leaves it empty
    QPolygonF points;     // Polygon (closed), Polyline (open)
};

struct Page {
    QList<Primitive> items;
};

struct Document {
    QString name;
    double width = 210, height = 297; // of each page as printed
    QList<Page> pages;
    QStringList warnings; // for example a barcode drawn in another symbology
};

struct ReportData {
    QList<DataSet> dataSets;
    Variables variables;
    Functions functions;
};

// Throws LayoutError (unreadable expression, unknown column or function, missing data set).
Document LayOut(const Template& t, const ReportData& data);

// One object as the layout draws it, its fields left unevaluated: `shown` is the text (or the
// barcode's data) to draw. Coordinates are the band's. The designer paints objects with this.
QList<Primitive> LayOutObject(const ReportObject& o, const QString& shown);

// The font as the layout measures it and the back ends draw it.
QFont MakeQFont(const Font& f);

// A one-line text as the layout measures it, in millimetres.
double TextWidth(const QString& text, const Font& f);
double LineHeight(const Font& f);
// A one-line text primitive with its box at `topLeft`, clipped to `clip` when given.
Primitive TextRun(const QString& text, const Font& f, QPointF topLeft, const QRectF& clip = {});

} // namespace vx::printing
