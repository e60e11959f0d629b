#pragma once

// A report template: page setup, ordered bands and the objects on them, in millimetres.
// Stored as a versioned XML text (ReadTemplate / WriteTemplate); see docs/templates.md.

#include "common/Error.h"
#include "common/Text.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace vx::printing {

class TemplateError : public Error {
public:
    using Error::Error;
};

inline constexpr int TemplateVersion = 1;
inline const char16_t DefaultFontFamily[] = u"WenQuanYi Micro Hei";

struct PageSetup {
    QString paper = QStringLiteral("A4"); // A4, A5, B5, Letter, or Custom with width/height
    double width = 210, height = 297;     // of the paper as it stands, portrait
    bool landscape = false;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    int columns = 1; // labels side by side: the data bands flow across, then down
    double columnGap = 0;

    double pageWidth() const { return landscape ? height : width; }
    double pageHeight() const { return landscape ? width : height; }
    double bodyWidth() const { return pageWidth() - marginLeft - marginRight; }
    double columnWidth() const;
};

enum class BandType {
    ReportTitle,
    PageHeader,
    ColumnHeader,
    MasterData,
    DetailData,
    GroupHeader,
    GroupFooter,
    Summary,
    PageFooter,
};

enum class ObjectType { Text, Line, Rect, Image, Barcode, Chart };

enum class ChartKind { Bar, HorizontalBar, StackedBar, Line, Pie, Ring };

enum Border { BorderLeft = 1, BorderTop = 2, BorderRight = 4, BorderBottom = 8, BorderAll = 15 };

struct Font {
    QString family = S(DefaultFontFamily);
    double size = 10; // points
    bool bold = false, italic = false, underline = false;
    friend bool operator==(const Font&, const Font&) = default;
};

struct ReportObject {
    ObjectType type = ObjectType::Text;
    QString name;
    double x = 0, y = 0, w = 0, h = 0;
    // Text: literal parts and [expression] fields. Barcode: its data, fields allowed.
    QString text;
    Font font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    int borders = 0;
    double lineWidth = 0.2; // of borders, lines and rectangles
    bool wordWrap = true;
    bool autoHeight = false;                       // the object (and its band) grows with its text
    QString format;                                // "0.00", "#,##0.00", "yyyy-MM-dd"
    QByteArray image;                              // PNG or JPEG bytes
    QString symbology = QStringLiteral("code128"); // ean13, code128, qr
    bool showText = true;                          // the human-readable line under a barcode;
                                                   // a chart's values on its bars
    // Chart: its kind, the data set it draws (all its rows), the category column, one series per
    // value column or per value of the series column; `text` is its title, `format` its numbers'.
    ChartKind chartKind = ChartKind::Bar;
    QString dataSet;
    QString category;
    QStringList values;
    QString series;
    bool legend = true;
};

struct Band {
    BandType type = BandType::DetailData;
    QString name;
    double height = 10;
    QString dataSet;     // data bands: "主表" or "从表"
    QString condition;   // group headers: an expression whose change starts a new group
    QString padTo;       // data bands: pad with empty numbered rows to a multiple of this
    int rowsPerPage = 0; // data bands: a new page after so many rows (0: as they fit)
    bool newPageAfter = false;
    QList<ReportObject> objects;
};

struct Template {
    QString name;
    PageSetup page;
    QList<Band> bands;
};

// Named paper sizes in millimetres, portrait; false for an unknown name.
bool PaperSize(const QString& paper, double* width, double* height);

// Throws TemplateError naming what is wrong (in Chinese) for bytes that are no template.
Template ReadTemplate(const QByteArray& bytes);
QByteArray WriteTemplate(const Template& t);

QString BandTypeName(BandType t);
QString ObjectTypeName(ObjectType t);
QString ChartKindName(ChartKind k);

} // namespace vx::printing
