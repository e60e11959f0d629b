#pragma once

// Workbooks that tests write themselves.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace vx::test {

// One worksheet: rows of cells, each a QString (text), double or int (number), QDate (date
// cell), bool, or an invalid QVariant (no cell).
struct TestSheet {
    QString name;
    QList<QVariantList> rows;
};

// An .xlsx written with libxlsxwriter; constantMemory writes inline strings instead of
// shared ones.
bool WriteTestXlsx(const QString& path, const QList<TestSheet>& sheets, bool constantMemory = false);

// A zip file with the given entries, for hand-made .xlsx parts.
bool WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries);

// The parts of a hand-made .xlsx with one worksheet "S": `sheetData` is the content of
// <sheetData>, `workbookExtra` goes into <workbook> after the sheets (a calcPr ...),
// `styles` is the content of <styleSheet> (numFmts, cellXfs).
QList<QPair<QString, QByteArray>> HandXlsxParts(const QByteArray& sheetData,
                                                const QByteArray& workbookExtra = {},
                                                const QByteArray& styles = {});
bool WriteHandXlsx(const QString& path, const QByteArray& sheetData, const QByteArray& workbookExtra = {},
                   const QByteArray& styles = {});

} // namespace vx::test
