/*
 * Writes a laid-out Document to a file whose lower-cased extension picks the writer, and turns the
 * printed texts into a worksheet grid for the workbook case. WriteDocumentXlsx collects each
 * page's text boxes, clusters their left edges over all pages into shared columns and their top
 * edges page by page into rows, then fills an ExportTable whose first grid row becomes the column
 * titles. ExportDocument dispatches on the suffix and returns the paths actually written.
 */
#include "printing/PrintExport.h"

#include "common/Text.h"
#include "printing/engine/Export.h"
#include "printing/engine/Render.h"
#include "spreadsheet/ExcelExport.h"

#include <QFileInfo>

#include <cmath>
#include <map>

namespace vx::printing {

namespace {

// Edges closer than this are one row or one column.
constexpr double Snap = 1.0;

// Sorted, clustered positions -> index of each cluster's first position.
QList<double> clusters(QList<double> values) {
    std::sort(values.begin(), values.end());
    // A position opens a new cluster only when it lies more than Snap past the cluster's first
    // position, not the previous value: 10, 10.5, 30, 31.5, 32 give starts 10, 30, 31.5, while 10,
    // 10.8, 11.6 give 10 and 11.6.
    QList<double> starts;
    for (double v : values)
        if (starts.isEmpty() || v - starts.last() > Snap)
            starts.append(v);
    return starts;
}

int clusterOf(const QList<double>& starts, double v) {
    // upper_bound of v plus a tiny tolerance finds the first start beyond v, and the one before it
    // is the last start at or below v: 31.8 against starts 10, 30, 31.5 gives 2.
    const auto it = std::upper_bound(starts.begin(), starts.end(), v + 1e-9);
    return int(it - starts.begin()) - 1;
}

} // namespace

QString ExportFileFilter() {
    return QStringLiteral("PDF文件 (*.pdf);;Excel工作簿 (*.xlsx);;网页 (*.html *.htm);;RTF文档 (*.rtf);;"
                          "PNG图片 (*.png);;JPEG图片 (*.jpg *.jpeg)");
}

void WriteDocumentXlsx(const Document& doc, const QString& path) {
    QList<QList<TextBox>> pages;
    QList<double> lefts;
    for (const Page& p : doc.pages) {
        pages.append(TextBoxes(p));
        for (const TextBox& b : pages.last())
            lefts.append(b.box.left());
    }
    const QList<double> columns = clusters(lefts);
    // Grid rows of every page, stacked.
    std::map<int, std::map<int, QString>> grid;
    int offset = 0;
    for (const QList<TextBox>& boxes : pages) {
        QList<double> tops;
        for (const TextBox& b : boxes)
            tops.append(b.box.top());
        const QList<double> rows = clusters(tops);
        for (const TextBox& b : boxes) {
            QString& cell = grid[offset + clusterOf(rows, b.box.top())][clusterOf(columns, b.box.left())];
            // Boxes that fall into the same cell are joined with a space, in the order TextBoxes
            // returned them.
            cell += (cell.isEmpty() ? QString() : QStringLiteral(" ")) + b.text;
        }
        // The next page starts one blank row below this one: a page with 3 row clusters fills grid
        // rows 0 to 2, and the next page starts at 4.
        offset += int(rows.size()) + 1;
    }
    ExportTable table;
    // A document with no text still gets one column and, with height 1, no data rows.
    const int width = qMax(1, int(columns.size()));
    const int height = grid.empty() ? 1 : grid.rbegin()->first + 1;
    // Grid row 0 supplies the column titles, so the data rows start at grid row 1; a column with
    // no text in row 0 gets an empty title.
    for (int c = 0; c < width; ++c)
        table.cols.append(ExportColumn{grid.count(0) ? grid[0][c] : QString(), ExportKind::Text, {}, false});
    // Texts stay texts: a goods code 000123 or an amount as printed keeps its characters.
    for (int r = 1; r < height; ++r) {
        QVector<db::Value> row(width, db::Value(QString()));
        if (const auto it = grid.find(r); it != grid.end())
            for (const auto& [c, text] : it->second)
                row[c] = db::Value(text);
        table.rows.append(row);
    }
    QString sheet = ExportSheetName(doc.name);
    if (sheet.isEmpty())
        sheet = QStringLiteral("Sheet1");
    QString error;
    if (!WriteXlsx(table, sheet, path, &error))
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(path, error));
}

QStringList ExportDocument(const Document& doc, const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"png" || ext == u"jpg" || ext == u"jpeg")
        return WriteImages(doc, path, DefaultImageDpi);
    if (ext == u"xlsx")
        WriteDocumentXlsx(doc, path);
    else if (ext == u"html" || ext == u"htm")
        WriteHtml(doc, path);
    else if (ext == u"rtf")
        WriteRtf(doc, path);
    else if (ext == u"pdf")
        WritePdf(doc, path);
    else {
        // Any other suffix, none included, gets .pdf appended, so the returned path differs from
        // the one passed in.
        WritePdf(doc, path + QStringLiteral(".pdf"));
        return {path + QStringLiteral(".pdf")};
    }
    return {path};
}

} // namespace vx::printing
