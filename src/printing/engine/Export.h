#pragma once

// Exports of a prepared document to files other programs open: HTML with every text at its
// place on the page, and RTF with the texts in frames. Both keep what the layout placed; the
// spreadsheet export (cells from the same boxes) lives with the services, beside the writer.

#include "printing/engine/Layout.h"

namespace vx::printing {

// The text of one object on a page: its lines joined by '\n', in the object's box.
struct TextBox {
    QRectF box;
    QString text;
    Font font;
    Qt::Alignment align = Qt::AlignLeft; // as the lines sit in the box
    double top = 0, lineHeight = 0;      // of the first line
};

// The text objects of a page in reading order (top to bottom, left to right).
QList<TextBox> TextBoxes(const Page& page);

// Each writes the whole document or nothing (the file is replaced only at the end); throws
// Error naming the file.
void WriteHtml(const Document& doc, const QString& path);
void WriteRtf(const Document& doc, const QString& path);

} // namespace vx::printing
