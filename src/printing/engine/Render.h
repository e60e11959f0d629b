#pragma once

// The back ends: every one draws the pages of a Document as the layout placed them.

#include "printing/engine/Layout.h"

#include <QImage>

class QPainter;
class QPrinter;

namespace vx::printing {

// Draws one page with the paper's top left corner at the painter's origin.
void PaintPage(QPainter& painter, const Page& page, double pxPerMm);

// Writes the whole document; the file is replaced only when everything was written.
// Throws Error with the reason (a folder that cannot be written, a full disk).
void WritePdf(const Document& doc, const QString& path);

// Images are printed and scanned: at this resolution a label's barcode modules are several
// pixels wide.
constexpr double DefaultImageDpi = 300;

QImage RenderPageImage(const Document& doc, int page, double dpi);
// PNG or JPEG by the extension: `path` itself for one page, else name-1.png, name-2.png ...
// Returns the files written; throws Error when one cannot be written.
QStringList WriteImages(const Document& doc, const QString& path, double dpi = DefaultImageDpi);

// Points the printer at the named one. Qt quietly takes the default printer for a name it does
// not know (one removed since the list was filled); that is refused here. Throws Error.
void SelectPrinter(QPrinter& printer, const QString& name);

// Prints on a printer already chosen; throws Error when the printer cannot be used or its
// print server does not take the job, so that nothing counts as printed that was not sent.
void PrintDocument(const Document& doc, QPrinter& printer);

} // namespace vx::printing
