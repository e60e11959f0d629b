#pragma once

// The read-only table source of the list grids: a SELECT whose cursor stays open in its own
// read-only transaction and is read in batches as the view scrolls, so that a list of a
// hundred thousand rows opens as fast as one of fifty. Sorting is in memory, after the rest
// of the rows has been fetched. No widgets here; formats and colours belong to the grid.

#include "data/FbDatabase.h"
#include "data/FieldCaptions.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QSortFilterProxyModel>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vx {

class Tdm;

// One fetched row with its field names, for computed fields.
struct GridRow {
    const QStringList& names;
    const QVector<db::Value>& values;
    const db::Value& value(const QString& name) const;
};

class GridQuery : public QAbstractTableModel {
    Q_OBJECT
public:
    // The raw db::Value of a cell (QVariant::value<db::Value>()).
    static constexpr int ValueRole = Qt::UserRole + 1;

    explicit GridQuery(db::Attachment& att, QObject* parent = nullptr);
    ~GridQuery() override;

    // --- the statement

    // How open() runs its database part (the statement and its first rows): given, a window
    // runs it off the GUI thread with a 取消; unset, in place. The model changes only after.
    using Runner = std::function<void(const std::function<void()>& work)>;
    void setRunner(Runner runner) { m_runner = std::move(runner); }
    // Closes what is open, runs the statement in a new read-only transaction and fetches the
    // first batch. Throws db::DbError (the model is then closed and empty).
    void open(const QString& sql, const QList<QPair<QString, db::Value>>& params = {});
    // Ends the cursor and its transaction; the model becomes empty and closed.
    void close();
    bool isOpen() const { return m_open; }
    // Open and without any row, fetched or not.
    bool isEmpty() const;
    QString sql() const { return m_sql; }
    QList<QPair<QString, db::Value>> params() const { return m_params; }

    // Rows read at opening and at each scroll past the end; unset, the connection's choice
    // (db::Attachment::gridBatch), where 0 reads every row at opening.
    void setBatchSize(int rows) { m_batchSize = qMax(1, rows); }
    int batchSize() const { return m_batchSize > 0 ? m_batchSize : m_att.gridBatch(); }
    // Every row has been read (the cursor and its transaction are finished).
    bool atEnd() const { return !m_cursor; }
    void fetchAll();
    // The last error met while fetching more rows (shown by the grid), empty when none.
    QString fetchError() const { return m_fetchError; }

    // --- fields and rows
    // Fields of the statement (upper case) followed by the computed fields.
    QStringList fieldNames() const { return m_fields; }
    int queryFieldCount() const { return m_queryFieldCount; } // the statement's own, before computed ones
    int fieldIndex(const QString& name) const;                // letter case ignored; -1 when absent
    int fetchedRows() const { return int(m_rows.size()); }
    const QVector<db::Value>& rowValues(int row) const { return m_rows.at(row); }
    const db::Value& value(int row, int field) const;
    const db::Value& value(int row, const QString& field) const;
    QString text(int row, const QString& field) const { return db::toText(value(row, field)); }
    // The first fetched row whose field equals `text` (letter case kept, blanks trimmed),
    // fetching further batches until found; -1 when no row has it.
    int locate(const QString& field, const QString& text);

    // A field computed from each row as it is fetched (for example an outstanding amount).
    using Compute = std::function<db::Value(const GridRow&)>;
    void addComputedField(const QString& name, Compute compute);

    // --- model columns: the displayed fields, in this order (all fields when empty). A name
    // the statement does not have gives an empty column.
    void setDisplayFields(const QStringList& fields);
    QStringList displayFields() const;
    int displayFieldIndex(int column) const; // -1 for a name the statement lacks
    void setColumnTitle(int column, const QString& title);
    QString columnTitle(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // A batch could not be read; the list stays as far as it got.
    void fetchFailed(const QString& text);
    // Rows were fetched, changed or the model was reset.
    void rowsChanged();

private:
    int readBatch(QList<QVector<db::Value>>& out, int limit);
    // Up to `limit` rows (all for -1) of `cursor` with the computed fields; ended when none is left.
    static int readRows(db::Query& cursor, const QStringList& fields, int queryFieldCount,
                        const QList<QPair<QString, Compute>>& computed, QList<QVector<db::Value>>& out,
                        int limit, bool* ended);
    void finishCursor();
    void mapColumns();

    db::Attachment& m_att;
    Runner m_runner;
    QString m_sql;
    QList<QPair<QString, db::Value>> m_params;
    std::unique_ptr<db::Transaction> m_tr;
    std::unique_ptr<db::Query> m_cursor;
    bool m_open = false;
    int m_batchSize = 0; // 0: the connection's
    bool m_fetchingAll = false;
    QString m_fetchError;
    QStringList m_fields;
    int m_queryFieldCount = 0;
    QList<QVector<db::Value>> m_rows;
    QList<QPair<QString, Compute>> m_computed;
    QStringList m_display;
    QList<int> m_columnMap;
    QHash<int, QString> m_titles;
};

// Sorting of a grid: clicking a title sorts the loaded rows in memory; the rest of the
// rows is fetched first so that the order covers the whole list. Texts are compared as a
// Chinese reader expects (pinyin order), numbers by value, NULL before everything.
class GridSortProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit GridSortProxy(QObject* parent = nullptr);
    void setGridQuery(GridQuery* query);
    GridQuery* gridQuery() const { return m_query; }

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Back to the statement's order.
    void clearSort() { sort(-1); }
    int sourceRow(int proxyRow) const;
    int proxyRow(int sourceRow) const;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    const QCollatorSortKey& textKey(int row, const QString& text) const;
    GridQuery* m_query = nullptr;
    QCollator m_collator;
    mutable std::vector<std::optional<QCollatorSortKey>> m_keys; // per source row, for the sorted column
};

// The flag under which the column settings of a window store captions: frmSXCH -> "SXCH"
// for the bill lists that have one, empty for every other window.
QString ColumnSettingsFlag(const QString& openerName);

// Stores a user caption of a grid column in SYSFIELDINFO (the first row of the table and
// field, and of the flag when one is given, is updated; else a row is appended) and in the
// data module's copy. Throws db::DbError.
void SaveFieldCaption(Tdm& dm, const FieldCaptionRow& row);

} // namespace vx

Q_DECLARE_METATYPE(vx::db::Value)
