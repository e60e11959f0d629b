#pragma once

// A prepared printout written to a file of the kind its name ends in: PDF, PNG/JPEG pages, a
// workbook, HTML or RTF. The preview's export and vxcli print write through here.

#include "printing/engine/Layout.h"

#include <QStringList>

namespace vx::printing {

// The save dialog's filter of every kind ExportDocument writes.
QString ExportFileFilter();

// The texts of the pages in cells of one worksheet: a row for each line of texts and a column
// for each left edge they share, the pages one under the other with an empty row between.
// The first row stands as the sheet's title row. Throws Error naming the file.
void WriteDocumentXlsx(const Document& doc, const QString& path);

// By the extension (.pdf, .png, .jpg/.jpeg, .xlsx, .html/.htm, .rtf; none gets .pdf). Returns
// the files written (one per page for images). Throws Error naming the file.
QStringList ExportDocument(const Document& doc, const QString& path);

} // namespace vx::printing
