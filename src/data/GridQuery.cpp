/*
 * Serves a SELECT as a Qt table model. open() runs the statement and reads its first batch into
 * locals, possibly through a runner on another thread, then moves them into the model in one
 * reset. fetchMore() reads further batches from the cursor, which stays open in its own read-only
 * transaction; reaching the last row commits the transaction and drops both. Computed fields are
 * appended to each row as it is read, and display fields map model columns to field indexes.
 * GridSortProxy sorts the fetched rows in memory with cached collation keys, after fetching every
 * row.
 */
#include "data/GridQuery.h"

#include "common/Common.h"
#include "data/UnitDm.h"

#include <QLocale>

namespace vx {

namespace {

// A shared NULL, so that lookups can return a reference even when no cell exists.
const db::Value& nullValue() {
    static const db::Value v = db::Null{};
    return v;
}

// A linear search that ignores letter case; of two equal names, the first wins.
int indexOf(const QStringList& names, const QString& name) {
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

const db::Value& GridRow::value(const QString& name) const {
    const int i = indexOf(names, name);
    // A name that is absent, or that lies beyond the row's values, reads as NULL.
    return i < 0 || i >= values.size() ? nullValue() : values[i];
}

// ---------------------------------------------------------------- GridQuery

GridQuery::GridQuery(db::Attachment& att, QObject* parent) : QAbstractTableModel(parent), m_att(att) {}

GridQuery::~GridQuery() {
    // The cursor is released before the transaction it reads in.
    m_cursor.reset();
    m_tr.reset();
}

void GridQuery::open(const QString& sql, const QList<QPair<QString, db::Value>>& params) {
    // The statement runs and its first rows are read into locals, so the view keeps what it
    // shows, untouched, while the work runs (off the GUI thread when a runner is set).
    std::unique_ptr<db::Transaction> tr;
    std::unique_ptr<db::Query> cursor;
    QStringList fields;
    int queryFieldCount = 0;
    QList<QVector<db::Value>> rows;
    bool ended = false;
    // A batch size of 0 becomes -1, which readRows takes as every row.
    const int limit = batchSize() > 0 ? batchSize() : -1;
    // The computed fields are copied, so the work, possibly on another thread, reads its own list
    // rather than the member.
    const QList<QPair<QString, Compute>> computed = m_computed;
    const auto work = [&] {
        tr = std::make_unique<db::Transaction>(m_att, db::Transaction::Mode::ReadOnly);
        cursor = std::make_unique<db::Query>(m_att, sql);
        for (const auto& p : params)
            cursor->bind(p.first, p.second);
        cursor->execute(*tr);
        fields = cursor->columnNames();
        queryFieldCount = int(fields.size());
        for (const auto& c : computed)
            fields.append(c.first.toUpper());
        readRows(*cursor, fields, queryFieldCount, computed, rows, limit, &ended);
    };
    try {
        if (m_runner)
            m_runner(work);
        else
            work();
    } catch (...) {
        // On failure the half-made cursor and transaction go first. The model then becomes closed
        // and empty, keeping the statement and parameters that failed, and the error goes on to
        // the caller.
        cursor.reset();
        tr.reset();
        beginResetModel();
        m_cursor.reset();
        m_tr.reset();
        m_rows.clear();
        m_open = false;
        m_fetchError.clear();
        m_sql = sql;
        m_params = params;
        mapColumns();
        endResetModel();
        emit rowsChanged();
        throw;
    }
    // The view sees a change only after the work succeeded, and then all of it in one reset.
    beginResetModel();
    m_cursor = std::move(cursor);
    m_tr = std::move(tr);
    m_rows = std::move(rows);
    m_fetchError.clear();
    m_sql = sql;
    m_params = params;
    m_fields = fields;
    m_queryFieldCount = queryFieldCount;
    // When the first read already met the end, the cursor and transaction are finished now, so
    // atEnd() is true and canFetchMore() is false.
    if (ended)
        finishCursor();
    m_open = true;
    mapColumns();
    endResetModel();
    emit rowsChanged();
}

void GridQuery::close() {
    beginResetModel();
    m_cursor.reset();
    m_tr.reset();
    m_rows.clear();
    m_open = false;
    endResetModel();
    emit rowsChanged();
}

bool GridQuery::isEmpty() const {
    return m_rows.isEmpty() && atEnd();
}

void GridQuery::finishCursor() {
    m_cursor.reset();
    if (m_tr) {
        try {
            // Committing ends the read-only transaction; a failure is ignored and the pointer is
            // dropped either way.
            m_tr->commit();
        } catch (const db::DbError&) {
            // a read-only transaction has nothing to lose
        }
        m_tr.reset();
    }
}

int GridQuery::readRows(db::Query& cursor, const QStringList& fields, int queryFieldCount,
                        const QList<QPair<QString, Compute>>& computed, QList<QVector<db::Value>>& out,
                        int limit, bool* ended) {
    int n = 0;
    *ended = false;
    // A limit of -1 reads until the cursor ends; otherwise at most limit rows are read, so a limit
    // of 200 on a 450-row result gives 200, 200, then 50 with ended set.
    while (limit < 0 || n < limit) {
        if (!cursor.next()) {
            *ended = true;
            break;
        }
        QVector<db::Value> row = cursor.takeRow();
        // This makes room for the computed fields, filled with NULL. Each compute sees the
        // statement's values and the computed ones before it, while later ones still read NULL.
        row.resize(queryFieldCount + int(computed.size()));
        for (int c = 0; c < computed.size(); ++c)
            row[queryFieldCount + c] = computed[c].second(GridRow{fields, row});
        out.append(std::move(row));
        ++n;
    }
    return n;
}

int GridQuery::readBatch(QList<QVector<db::Value>>& out, int limit) {
    if (!m_cursor)
        return 0;
    bool ended = false;
    const int n = readRows(*m_cursor, m_fields, m_queryFieldCount, m_computed, out, limit, &ended);
    if (ended)
        finishCursor();
    return n;
}

bool GridQuery::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_cursor;
}

void GridQuery::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !m_cursor)
        return;
    QList<QVector<db::Value>> batch;
    QString error;
    try {
        // A batch size of 0, or a call from fetchAll(), reads the rest in one go.
        readBatch(batch, m_fetchingAll || batchSize() <= 0 ? -1 : batchSize());
    } catch (const db::DbError& e) {
        error = e.text();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // Rows read before an error are kept and shown.
    if (!batch.isEmpty()) {
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(batch.size()) - 1);
        m_rows.append(std::move(batch));
        endInsertRows();
    }
    if (!error.isEmpty()) {
        // A failed batch ends the cursor and drops the transaction, so canFetchMore() turns false
        // and the view stops asking; the text stays in fetchError().
        m_cursor.reset();
        m_tr.reset();
        m_fetchError = error;
        emit fetchFailed(error);
    }
    emit rowsChanged();
}

void GridQuery::fetchAll() {
    m_fetchingAll = true; // the rest in one read
    fetchMore({});
    m_fetchingAll = false;
}

int GridQuery::fieldIndex(const QString& name) const {
    return indexOf(m_fields, name);
}

// Rows or fields out of range, including -1 from a missing name, read as NULL.
const db::Value& GridQuery::value(int row, int field) const {
    if (row < 0 || row >= m_rows.size())
        return nullValue();
    const QVector<db::Value>& r = m_rows[row];
    return field < 0 || field >= r.size() ? nullValue() : r[field];
}

const db::Value& GridQuery::value(int row, const QString& field) const {
    return value(row, fieldIndex(field));
}

int GridQuery::locate(const QString& field, const QString& text) {
    const int f = fieldIndex(field);
    if (f < 0)
        return -1;
    // The text is trimmed here and each cell's text is trimmed before comparing, but letter case
    // counts: " A1 " finds "A1  " but not "a1".
    const QString wanted = text.trimmed();
    int from = 0;
    // The loop searches the rows already fetched, then pulls one batch at a time and searches only
    // the new rows. It ends at the first match or once the cursor is gone, which a fetch error
    // also causes.
    for (;;) {
        for (int r = from; r < m_rows.size(); ++r)
            if (db::toText(m_rows[r][f]).trimmed() == wanted)
                return r;
        from = int(m_rows.size());
        if (!m_cursor)
            return -1;
        fetchMore({});
    }
}

void GridQuery::addComputedField(const QString& name, Compute compute) {
    // The new name joins fieldNames() only at the next open().
    m_computed.append({name, std::move(compute)});
}

// ---------------------------------------------------------------- columns

void GridQuery::setDisplayFields(const QStringList& fields) {
    // The model is reset because the column count and mapping change; custom titles are cleared
    // because they are keyed by column number.
    beginResetModel();
    m_display = fields;
    m_titles.clear();
    mapColumns();
    endResetModel();
}

QStringList GridQuery::displayFields() const {
    if (!m_display.isEmpty())
        return m_display;
    return m_fields;
}

void GridQuery::mapColumns() {
    // Without display fields, each column shows the field of the same index. Otherwise each
    // display name maps to its field index or to -1, so fields [ID, NAME] with display [NAME, X]
    // give [1, -1], and X reads NULL in every row.
    m_columnMap.clear();
    if (m_display.isEmpty()) {
        for (int i = 0; i < m_fields.size(); ++i)
            m_columnMap.append(i);
        return;
    }
    for (const QString& f : m_display)
        m_columnMap.append(indexOf(m_fields, f));
}

int GridQuery::displayFieldIndex(int column) const {
    // Columns past the map give -1.
    return m_columnMap.value(column, -1);
}

void GridQuery::setColumnTitle(int column, const QString& title) {
    m_titles.insert(column, title);
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QString GridQuery::columnTitle(int column) const {
    // A title set by setColumnTitle wins; otherwise the display field's name is used, or an empty
    // string past the last column.
    if (m_titles.contains(column))
        return m_titles.value(column);
    return displayFields().value(column);
}

int GridQuery::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GridQuery::columnCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return m_display.isEmpty() ? int(m_fields.size()) : int(m_display.size());
}

QVariant GridQuery::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const db::Value& v = value(index.row(), displayFieldIndex(index.column()));
    // DisplayRole gives plain text and ValueRole gives the raw variant; other roles give nothing.
    if (role == Qt::DisplayRole)
        return db::toText(v);
    if (role == ValueRole)
        return QVariant::fromValue(v);
    return {};
}

QVariant GridQuery::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return columnTitle(section);
    return {};
}

Qt::ItemFlags GridQuery::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---------------------------------------------------------------- sorting

GridSortProxy::GridSortProxy(QObject* parent) : QSortFilterProxyModel(parent) {
    // Dynamic sorting is off, so rows fetched later are not re-sorted on their own.
    m_collator = QCollator(QLocale(QLocale::Chinese, QLocale::China));
    setDynamicSortFilter(false);
}

void GridSortProxy::setGridQuery(GridQuery* query) {
    // Every connection from the previous query to this proxy is dropped before switching.
    if (m_query)
        disconnect(m_query, nullptr, this, nullptr);
    m_query = query;
    setSourceModel(query);
    if (query) {
        // A new statement starts in its own order.
        connect(query, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_keys.clear(); });
        // Sorting by -1 after a reset brings back the source order.
        connect(query, &QAbstractItemModel::modelReset, this, [this] {
            if (sortColumn() >= 0)
                QSortFilterProxyModel::sort(-1);
        });
        // Sort keys are cached per source row, so any change to or removal of source rows clears
        // them.
        connect(query, &QAbstractItemModel::dataChanged, this, [this] { m_keys.clear(); });
        connect(query, &QAbstractItemModel::rowsRemoved, this, [this] { m_keys.clear(); });
    }
}

void GridSortProxy::sort(int column, Qt::SortOrder order) {
    // Sorting by a real column fetches every remaining row first; sort(-1) fetches nothing. The
    // key cache is cleared because its keys belong to one column.
    if (m_query && column >= 0)
        m_query->fetchAll();
    m_keys.clear();
    QSortFilterProxyModel::sort(column, order);
}

int GridSortProxy::sourceRow(int proxyRow) const {
    if (proxyRow < 0)
        return -1;
    // Both mappings go through column 0 and give -1 for a row out of range.
    const QModelIndex s = mapToSource(index(proxyRow, 0));
    return s.isValid() ? s.row() : -1;
}

int GridSortProxy::proxyRow(int sourceRow) const {
    if (!m_query || sourceRow < 0)
        return -1;
    const QModelIndex p = mapFromSource(m_query->index(sourceRow, 0));
    return p.isValid() ? p.row() : -1;
}

const QCollatorSortKey& GridSortProxy::textKey(int row, const QString& text) const {
    // The cache grows on demand; a key is computed once per source row and reused in every
    // comparison of that row during this sort.
    if (m_keys.size() <= size_t(row))
        m_keys.resize(size_t(row) + 1);
    std::optional<QCollatorSortKey>& k = m_keys[size_t(row)];
    if (!k)
        k.emplace(m_collator.sortKey(text));
    return *k;
}

bool GridSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    if (!m_query)
        return QSortFilterProxyModel::lessThan(left, right);
    const int field = m_query->displayFieldIndex(left.column());
    const db::Value& a = m_query->value(left.row(), field);
    const db::Value& b = m_query->value(right.row(), field);
    const bool an = db::isNull(a), bn = db::isNull(b);
    // NULL sorts before any value, and two NULLs compare equal.
    if (an || bn)
        return an && !bn;
    // Currency, integers, doubles and booleans share one numeric scale, so a Currency with raw
    // 12345 (1.2345) sorts below the integer 2.
    const auto number = [](const db::Value& v, long double* out) {
        if (auto c = std::get_if<Currency>(&v)) {
            *out = static_cast<long double>(c->raw()) / 10000.0L;
            return true;
        }
        if (auto i = std::get_if<qint64>(&v)) {
            *out = static_cast<long double>(*i);
            return true;
        }
        if (auto d = std::get_if<double>(&v)) {
            *out = *d;
            return true;
        }
        if (auto f = std::get_if<bool>(&v)) {
            *out = *f ? 1 : 0;
            return true;
        }
        return false;
    };
    long double x = 0, y = 0;
    if (number(a, &x) && number(b, &y))
        return x < y;
    // Dates and times compare only with their own type; any other mix falls through to text.
    if (auto da = std::get_if<QDate>(&a))
        if (auto db_ = std::get_if<QDate>(&b))
            return *da < *db_;
    if (auto ta = std::get_if<QDateTime>(&a))
        if (auto tb = std::get_if<QDateTime>(&b))
            return *ta < *tb;
    if (auto ta = std::get_if<QTime>(&a))
        if (auto tb = std::get_if<QTime>(&b))
            return *ta < *tb;
    // Anything else compares by collation key of its text, so a number against a text compares the
    // number's text.
    const QCollatorSortKey& ka = textKey(left.row(), db::toText(a));
    const QCollatorSortKey& kb = textKey(right.row(), db::toText(b));
    return ka.compare(kb) < 0;
}

// ---------------------------------------------------------------- list statements

QString ColumnSettingsFlag(const QString& openerName) {
    static const char* const keys[] = {"SXCH", "SXTH", "CKJH", "CKTH", "SPRK",
                                       "SPCK", "LRCH", "LRTH", "SCRK"};
    const QString n = openerName.trimmed();
    // The opener name must be "frm" followed by a key, with letter case ignored after trimming;
    // the key is returned as listed, so " FRMsxch" gives "SXCH".
    for (const char* k : keys)
        if (n.compare(QStringLiteral("frm") + QLatin1String(k), Qt::CaseInsensitive) == 0)
            return QLatin1String(k);
    return {};
}

void SaveFieldCaption(Tdm& dm, const FieldCaptionRow& row) {
    const bool withFlag = !row.flag.isEmpty();
    // With a flag, only that flag's row matches; without one, "AND 1=1" keeps the WHERE shape and
    // a row of the table and field matches whatever its flag. ROWS 1 limits the update to one row.
    const QString where = QStringLiteral(" WHERE FTABLENAME=:sTName AND FFIELDNAME=:sFName") +
                          (withFlag ? QStringLiteral(" AND FLAG=:sFlag") : QStringLiteral(" AND 1=1"));
    db::Transaction tr(dm.conn());
    db::Query upd(dm.conn(), QStringLiteral("UPDATE SYSFIELDINFO SET FTABLENAME=:sTable, FFIELDNAME=:sField, "
                                            "SHOWNAME=:sShow, FLAG=:sNewFlag") +
                                 where + QStringLiteral(" ROWS 1"));
    upd.bind(QStringLiteral("sTable"), row.tableName);
    upd.bind(QStringLiteral("sField"), row.fieldName);
    upd.bind(QStringLiteral("sShow"), row.showName);
    const QString flag = row.flag.isEmpty() ? QStringLiteral("") : row.flag; // stored as '' rather than NULL
    upd.bind(QStringLiteral("sNewFlag"), flag);
    upd.bind(QStringLiteral("sTName"), row.tableName);
    upd.bind(QStringLiteral("sFName"), row.fieldName);
    if (withFlag)
        upd.bind(QStringLiteral("sFlag"), row.flag);
    upd.execute(tr);
    // When no row was updated, none exists yet, so one is inserted in the same transaction and
    // both commit together.
    if (upd.rowsAffected() == 0) {
        db::Query ins(dm.conn(),
                      QStringLiteral("INSERT INTO SYSFIELDINFO (FTABLENAME, FFIELDNAME, SHOWNAME, FLAG) "
                                     "VALUES (:sTable, :sField, :sShow, :sFlag)"));
        ins.bind(QStringLiteral("sTable"), row.tableName);
        ins.bind(QStringLiteral("sField"), row.fieldName);
        ins.bind(QStringLiteral("sShow"), row.showName);
        ins.bind(QStringLiteral("sFlag"), flag);
        ins.execute(tr);
    }
    tr.commit();

    // The in-memory copy gets the same change but compares names exactly: it replaces the first
    // match or appends the row.
    QList<FieldCaptionRow> rows = dm.FieldCaptions.rows();
    bool replaced = false;
    for (FieldCaptionRow& r : rows) {
        if (r.tableName == row.tableName && r.fieldName == row.fieldName &&
            (!withFlag || r.flag == row.flag)) {
            r = row;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        rows.append(row);
    dm.FieldCaptions.setRows(std::move(rows));
}

} // namespace vx
