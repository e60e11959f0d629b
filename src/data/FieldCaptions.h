#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace vx {

// In-memory copy of SYSFIELDINFO: user-defined column captions per grid.
struct FieldCaptionRow {
    QString tableName; // FTABLENAME
    QString fieldName; // FFIELDNAME
    QString showName;  // SHOWNAME
    QString flag;      // FLAG
};

class FieldCaptionTable {
public:
    void setRows(QList<FieldCaptionRow> rows) { m_rows = std::move(rows); }
    const QList<FieldCaptionRow>& rows() const { return m_rows; }

    // Captions for the grid columns named in fieldNames, for rows of this table (and this
    // flag, when one is given); names without a row are absent. Later rows override earlier ones.
    QHash<QString, QString> captionsFor(const QString& tableName, const QString& flag,
                                        const QStringList& fieldNames) const;
    // The first matching caption, or empty.
    QString caption(const QString& tableName, const QString& flag, const QString& fieldName) const;

private:
    bool matches(const FieldCaptionRow& r, const QString& tableName, const QString& flag) const;
    QList<FieldCaptionRow> m_rows;
};

// Footer sums: the indexes of the columns whose title is one of the comma-separated names.
QList<int> FooterSumColumns(const QStringList& columnTitles, const QString& commaSeparatedNames);

} // namespace vx
