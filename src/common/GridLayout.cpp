/*
 * Saves and restores the column order, widths and visibility of a list window's grid as one INI
 * section. SaveGridLayout writes a Count entry and one numbered entry per column, replacing the
 * whole file. RestoreGridLayout reads them back and matches each saved field name, without regard
 * to case, to one current column. It then appends the columns the file does not name. On restore,
 * widths above the kept limit are reset, and with no file every column gets the default width.
 */
#include "common/GridLayout.h"

#include "common/AppPaths.h"
#include "common/IniFile.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace vx {

namespace {

// Layout file: [DBGridParams] Count=n, then Column1..Columnn = "width,visible,FIELDNAME"
// in display order. The field name comes last so that nothing in it needs escaping.
const QString kSection = QStringLiteral("DBGridParams");
constexpr int kDefaultWidth = 100;
constexpr int kWidestKept = 800;

QString columnKey(int index) {
    return QStringLiteral("Column%1").arg(index);
}

struct SavedColumn {
    QString fieldName;
    int width = 0;
    bool visible = true;
};

// Splits at the first two commas only, so the name keeps any later commas: "80, 0 ,Name,X" gives
// width 80, hidden, name "Name,X". Returns false with fewer than two commas, a width or flag that
// is no integer, a negative width or an empty name; any non-zero flag means visible.
bool parseColumn(const QString& value, SavedColumn* column) {
    const qsizetype first = value.indexOf(u',');
    const qsizetype second = first < 0 ? -1 : value.indexOf(u',', first + 1);
    if (second < 0)
        return false;
    bool widthOk = false;
    bool visibleOk = false;
    column->width = value.left(first).trimmed().toInt(&widthOk);
    const int visible = value.mid(first + 1, second - first - 1).trimmed().toInt(&visibleOk);
    column->visible = visible != 0;
    column->fieldName = value.mid(second + 1).trimmed();
    return widthOk && visibleOk && column->width >= 0 && !column->fieldName.isEmpty();
}

} // namespace

QString GridLayoutPath(const QString& appPath, const QString& formName) {
    return GridDbDir(appPath) + formName + QStringLiteral(".db");
}

void SaveGridLayout(const QString& filePath, const QList<GridColumnLayout>& columnsInDisplayOrder) {
    QList<IniValue> values;
    values.append({kSection, QStringLiteral("Count"), QString::number(columnsInDisplayOrder.size())});
    // Keys are numbered from 1, as the restore loop reads them.
    int index = 0;
    for (const GridColumnLayout& column : columnsInDisplayOrder) {
        values.append(
            {kSection, columnKey(++index),
             QStringLiteral("%1,%2,%3")
                 .arg(QString::number(column.width),
                      column.visible ? QStringLiteral("1") : QStringLiteral("0"), column.fieldName)});
    }
    // replaceAll writes only when the bytes differ, so saving an unchanged layout leaves the file
    // untouched.
    IniFile(filePath).replaceAll(values);
}

QList<GridColumnLayout> RestoreGridLayout(const QString& filePath, const QList<GridColumnLayout>& current) {
    QList<GridColumnLayout> result;
    if (!QFileInfo(filePath).isFile()) {
        result = current;
        for (GridColumnLayout& column : result)
            column.width = kDefaultWidth;
        return result;
    }

    // First spelling of a key wins, as in every read of an INI file.
    QHash<QString, QString> byKey;
    // A file that exists but cannot be read gives an empty section. Count then fails to parse, and
    // the current columns come back in order with their own widths.
    for (const IniValue& entry : IniFile(filePath).entries(kSection)) {
        const QString key = entry.key.toLower();
        if (!byKey.contains(key))
            byKey.insert(key, entry.value);
    }
    bool countOk = false;
    const int count = byKey.value(QStringLiteral("count")).toInt(&countOk);
    // Indexes of current columns already taken, so a field listed twice claims a second column of
    // that name, or none. Example: current A,B,C with Column1="50,1,c" and Column2="70,0,a" gives
    // C (50), A (70, hidden), then B unchanged.
    QSet<qsizetype> placed;
    for (int i = 1; countOk && i <= count; ++i) {
        SavedColumn saved;
        if (!parseColumn(byKey.value(columnKey(i).toLower()), &saved))
            continue;
        for (qsizetype c = 0; c < current.size(); ++c) {
            if (!placed.contains(c) &&
                current[c].fieldName.compare(saved.fieldName, Qt::CaseInsensitive) == 0) {
                GridColumnLayout column = current[c];
                column.width = saved.width;
                column.visible = saved.visible;
                result.append(column);
                placed.insert(c);
                break;
            }
        }
    }
    for (qsizetype c = 0; c < current.size(); ++c) {
        if (!placed.contains(c))
            result.append(current[c]);
    }
    // Runs after the unplaced columns are appended, so their current widths are limited too.
    for (GridColumnLayout& column : result) {
        if (column.width > kWidestKept)
            column.width = kDefaultWidth;
    }
    return result;
}

} // namespace vx
