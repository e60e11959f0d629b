/*
 * Looks up user-defined column captions in an in-memory list of rows, matching table, flag and
 * field with blanks trimmed and letter case ignored, and picks the columns that get a footer sum
 * from a comma-separated list of titles.
 */
#include "data/FieldCaptions.h"

namespace vx {

// A null flag matches every row of the table; an empty but non-null flag matches only rows whose
// trimmed flag is empty.
bool FieldCaptionTable::matches(const FieldCaptionRow& r, const QString& tableName,
                                const QString& flag) const {
    if (r.tableName.trimmed().compare(tableName.trimmed(), Qt::CaseInsensitive) != 0)
        return false;
    return flag.isNull() || r.flag.trimmed().compare(flag.trimmed(), Qt::CaseInsensitive) == 0;
}

QHash<QString, QString> FieldCaptionTable::captionsFor(const QString& tableName, const QString& flag,
                                                       const QStringList& fieldNames) const {
    QHash<QString, QString> out;
    for (const FieldCaptionRow& r : m_rows) {
        if (!matches(r, tableName, flag))
            continue;
        for (const QString& f : fieldNames)
            if (f.compare(r.fieldName.trimmed(), Qt::CaseInsensitive) == 0) {
                // The key is the caller's spelling of the field, and a later matching row
                // overwrites it.
                out[f] = r.showName.trimmed();
                break;
            }
    }
    return out;
}

QString FieldCaptionTable::caption(const QString& tableName, const QString& flag,
                                   const QString& fieldName) const {
    for (const FieldCaptionRow& r : m_rows)
        if (matches(r, tableName, flag) && r.fieldName.trimmed().compare(fieldName, Qt::CaseInsensitive) == 0)
            return r.showName;
    return {};
}

QList<int> FooterSumColumns(const QStringList& columnTitles, const QString& commaSeparatedNames) {
    QList<int> out;
    const QStringList names = commaSeparatedNames.split(u',');
    // Indexes come out in column order, each once, and empty names from doubled commas are
    // skipped: titles Qty, Price, Amount with "amount,,qty" give [0, 2].
    for (int i = 0; i < columnTitles.size(); ++i)
        for (const QString& n : names)
            if (!n.isEmpty() && columnTitles[i].compare(n, Qt::CaseInsensitive) == 0) {
                out.append(i);
                break;
            }
    return out;
}

} // namespace vx
