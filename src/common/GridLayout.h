#pragma once

#include <QList>
#include <QString>

namespace vx {

// One column of a list window's main grid, as its layout file keeps it.
struct GridColumnLayout {
    QString fieldName;
    int width = 100;
    bool visible = true;

    bool operator==(const GridColumnLayout&) const = default;
};

// appPath + "GridDB/" + formName + ".db", one file per list window.
QString GridLayoutPath(const QString& appPath, const QString& formName);

// Writes the columns in display order to section "DBGridParams", replacing the file's content.
// Throws std::runtime_error when the file cannot be written.
void SaveGridLayout(const QString& filePath, const QList<GridColumnLayout>& columnsInDisplayOrder);

// The current columns in the saved order with the saved width and visibility; columns the
// file does not know follow in their current order. Afterwards a width above 800 becomes 100.
// Without a file every column gets width 100.
QList<GridColumnLayout> RestoreGridLayout(const QString& filePath, const QList<GridColumnLayout>& current);

} // namespace vx
