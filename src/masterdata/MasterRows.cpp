/*
 * Writes batches of master rows (warehouses, goods, trading units, employees) by key: a row is
 * inserted when its key is new and updated otherwise. All rows go through one transaction body run
 * by RunWithRetry, with a single operation-log record for the batch. Rows are first normalized
 * against the table description: column names are upper-cased and checked, state words become
 * booleans, and the key is trimmed. RowWriter then runs the service's row check for goods, trading
 * units or employees, stamps operator and time, and runs an INSERT or UPDATE built from the row's
 * own column set. PutResult is cleared at the start of each run of the body.
 */
#include "masterdata/MasterRows.h"
#include "common/Text.h"

#include "common/Common.h"
#include "common/UserError.h"
#include "data/OperationLog.h"
#include "data/Retry.h"
#include "data/TableInfo.h"
#include "masterdata/Employees.h"
#include "masterdata/Goods.h"
#include "masterdata/TradingUnits.h"

#include <map>
#include <memory>

namespace vx::masterdata {

namespace {

// What the input dialog says when the key is missing.
QString emptyKeyText(const MasterTable& t) {
    // Any table not named above, which in FindMasterTable's list is only the warehouse table, gets
    // the warehouse-name text.
    if (t.table == QLatin1String("ZLSPINFO"))
        return QStringLiteral("商品编码不能为空。");
    if (t.table == QLatin1String("ZLCUSTOM"))
        return QStringLiteral("编码不能为空。");
    if (t.table == QLatin1String("ZLEMPLOYEE"))
        return QStringLiteral("工号不能为空。");
    return QStringLiteral("仓库名称不能为空。");
}

// A state column also takes the words its combo box shows.
db::Value stateValue(const db::Value& v, const QString& column) {
    // Values that are not text, such as an existing bool or number, pass through unchanged.
    if (!std::holds_alternative<QString>(v))
        return v;
    const QString t = std::get<QString>(v).trimmed();
    // Matching is case-insensitive after trimming, so " TRUE " counts as on. Blank text becomes
    // NULL, which a new row later replaces with true, and any other word throws naming the column.
    for (const char16_t* on : {u"启用", u"在职", u"1", u"true"})
        if (t.compare(S(on), Qt::CaseInsensitive) == 0)
            return true;
    for (const char16_t* off : {u"停用", u"离职", u"0", u"false"})
        if (t.compare(S(off), Qt::CaseInsensitive) == 0)
            return false;
    if (t.isEmpty())
        return db::Null{};
    throw UserError(MessageKind::Warning,
                    QStringLiteral("提示：“") + t + QStringLiteral("”不是有效的状态（") + column + u'）');
}

// The input dialog's checks for one row, inside the put's transaction; the key names the row.
void checkLikeTheDialog(Tdm& dm, const MasterTable& t, db::Transaction& tr, Row& r, bool inserting) {
    // Warehouse rows get no extra check here, and only the goods check receives the transaction.
    try {
        if (t.table == QLatin1String("ZLSPINFO"))
            GoodsService(dm).checkRow(tr, r, inserting);
        else if (t.table == QLatin1String("ZLCUSTOM"))
            TradingUnitService(dm).checkRow(r, inserting);
        else if (t.table == QLatin1String("ZLEMPLOYEE"))
            EmployeeService(dm).checkRow(r, inserting);
    } catch (const UserError& e) {
        // The refusal is prefixed with the row's key, e.g. "A001：" followed by the original text,
        // so the row can be found in a large batch.
        throw UserError(e.kind(), RowText(r, t.key) + QStringLiteral("：") + e.text());
    }
}
} // namespace

// The name is matched trimmed and case-insensitively; the pointer refers to a function-local
// static list and stays valid for the program's life; an unknown name gives null.
const MasterTable* FindMasterTable(const QString& name) {
    static const QList<MasterTable> tables = {
        {QStringLiteral("ZLCKINFO"), QStringLiteral("CKNAME"), QStringLiteral("mmCkInfo"),
         QStringLiteral("CKSTATE")},
        {QStringLiteral("ZLSPINFO"), QStringLiteral("SPCODE"), QStringLiteral("mmSpInfo"),
         QStringLiteral("SPSTATE")},
        {QStringLiteral("ZLCUSTOM"), QStringLiteral("CUSCODE"), QStringLiteral("mmCustom"),
         QStringLiteral("CUSSTATE")},
        {QStringLiteral("ZLEMPLOYEE"), QStringLiteral("EMPCODE"), QStringLiteral("mmEmp"),
         QStringLiteral("EMPSTATE")},
    };
    for (const MasterTable& t : tables)
        if (t.table.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

namespace {

// Column names checked and values typed as their columns take them; the key trimmed.
Row normalizedRow(const MasterTable& table, const TableDescription& desc, const Row& raw) {
    Row r;
    for (auto it = raw.begin(); it != raw.end(); ++it) {
        // Names are trimmed and upper-cased before lookup, so "spname " and "SPNAME" name the same
        // column. An unknown column throws and stops the whole batch.
        const QString c = it.key().trimmed().toUpper();
        if (!desc.has(c))
            throw UserError(MessageKind::Warning,
                            table.table + QStringLiteral("中没有这个字段：") + it.key());
        const db::ColumnKind kind = desc.kinds.value(c);
        r.insert(c, NormalizeValue(kind == db::ColumnKind::Boolean ? stateValue(it.value(), c) : it.value(),
                                   kind, c));
    }
    // A missing or blank key refuses the row with the table's own text; the trimmed key replaces
    // the value the row carried.
    const QString key = RowText(r, table.key).trimmed();
    if (key.isEmpty())
        throw UserError(MessageKind::Warning, emptyKeyText(table));
    r.insert(table.key, key);
    return r;
}

// One row inside the put's transaction. The statements of a column set are prepared once and
// kept for the rows after it (a file's rows mostly share their columns).
class RowWriter {
public:
    // The existence probe is prepared once for all rows, and m_stamp is taken once, so every row
    // of a put, on every run of the body, shares one LASTDATE and INPUTDATE.
    RowWriter(Tdm& dm, const MasterTable& t)
        : m_dm(dm), m_t(t),
          m_exists(dm.conn(), QStringLiteral("SELECT 1 FROM ") + t.table + QStringLiteral(" WHERE ") + t.key +
                                  QStringLiteral("=:k")),
          m_stamp(StampNow()) {}

    void write(db::Transaction& tr, Row r, const std::function<void(const Row&, bool)>& beforeWrite,
               PutResult& result) {
        m_exists.bind(QStringLiteral("k"), RowValue(r, m_t.key));
        m_exists.execute(tr);
        const bool found = m_exists.next();
        // Closed after a single next() so the same probe can be executed again for the following
        // row.
        m_exists.close();
        // beforeWrite sees the row and whether its key exists before the dialog checks and the
        // stamps, and it may change the row.
        if (beforeWrite)
            beforeWrite(r, found);
        checkLikeTheDialog(m_dm, m_t, tr, r, !found);
        // The operator and LASTDATE overwrite whatever the row carried.
        r.insert(QStringLiteral("OPERMAN"), m_dm.CurUserName);
        r.insert(QStringLiteral("LASTDATE"), m_stamp);
        if (found) {
            ++result.updated;
        } else {
            // Only new rows get INPUTDATE when it is not supplied, and they get a state of true
            // when the state is absent or NULL; updates write these columns only as the row has
            // them.
            if (!r.contains(QStringLiteral("INPUTDATE")))
                r.insert(QStringLiteral("INPUTDATE"), m_stamp);
            if (db::isNull(RowValue(r, m_t.state)))
                r.insert(m_t.state, true);
            ++result.inserted;
        }
        // The row's column set decides the statement, so rows with the same set and the same
        // insert/update choice reuse one prepared query.
        const QStringList cols = r.keys();
        db::Query& q = statement(found, cols);
        for (const QString& c : cols)
            q.bind(c, r.value(c));
        q.execute(tr);
    }

private:
    db::Query& statement(bool update, const QStringList& cols) {
        // The cache id is the mode plus the columns, e.g. an insert of SPCODE and SPNAME gives
        // "I|SPCODE|SPNAME".
        const QString id = (update ? QStringLiteral("U|") : QStringLiteral("I|")) + cols.join(u'|');
        auto it = m_statements.find(id);
        if (it != m_statements.end())
            return *it->second;
        QString sql;
        if (update) {
            QStringList sets;
            // The key is left out of SET and bound instead as the WHERE parameter from the row's
            // key column.
            for (const QString& c : cols)
                if (c != m_t.key)
                    sets.append(c + QStringLiteral("=:") + c);
            sql = QStringLiteral("UPDATE ") + m_t.table + QStringLiteral(" SET ") +
                  sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + m_t.key +
                  QStringLiteral("=:") + m_t.key;
        } else {
            QStringList params;
            for (const QString& c : cols)
                params.append(u':' + c);
            sql = QStringLiteral("INSERT INTO ") + m_t.table + QStringLiteral(" (") +
                  cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                  params.join(QStringLiteral(", ")) + u')';
        }
        // The map owns each statement through unique_ptr, so the returned reference stays valid as
        // long as the writer.
        return *m_statements.emplace(id, std::make_unique<db::Query>(m_dm.conn(), sql)).first->second;
    }

    Tdm& m_dm;
    const MasterTable& m_t;
    db::Query m_exists;
    const QString m_stamp;
    std::map<QString, std::unique_ptr<db::Query>> m_statements;
};

// One row for the whole batch: a put of 100 000 goods is one operation.
void logPut(Tdm& dm, db::Transaction& tr, const MasterTable& table, const PutResult& r) {
    // The counts logged are those of the current run of the body, because result is cleared before
    // its rows.
    AppendOperation(
        dm, tr,
        {ops::MasterPut, table.table,
         QJsonObject{{QStringLiteral("inserted"), r.inserted}, {QStringLiteral("updated"), r.updated}}});
}

} // namespace

PutResult PutMasterRows(Tdm& dm, const MasterTable& table, const QList<Row>& input) {
    // Every row is normalized before the transaction opens, so a bad column or empty key anywhere
    // refuses the batch with nothing written.
    const TableDescription desc = DescribeTable(dm.conn(), table.table);
    QList<Row> rows;
    for (const Row& raw : input)
        rows.append(normalizedRow(table, desc, raw));
    PutResult result;
    RowWriter writer(dm, table);
    // The body may run more than once, so result is cleared at its start to keep the counts from
    // adding up. The writer is built outside it, so its prepared statements carry over between
    // runs.
    RunWithRetry(dm.conn(), [&](db::Transaction& tr) {
        result = {};
        for (const Row& r : rows)
            writer.write(tr, r, {}, result);
        logPut(dm, tr, table, result);
    });
    return result;
}

// This form normalizes each row while writing, so a bad row throws out of the transaction body
// partway through. Before any run after the first, the source is rewound when it offers rewind.
PutResult PutMasterRows(Tdm& dm, const MasterTable& table, const MasterRowSource& source) {
    const TableDescription desc = DescribeTable(dm.conn(), table.table);
    PutResult result;
    RowWriter writer(dm, table);
    bool first = true;
    RunWithRetry(dm.conn(), [&](db::Transaction& tr) {
        if (!first && source.rewind)
            source.rewind();
        first = false;
        result = {};
        Row raw;
        while (source.next(raw))
            writer.write(tr, normalizedRow(table, desc, raw), source.beforeWrite, result);
        logPut(dm, tr, table, result);
    });
    return result;
}

} // namespace vx::masterdata
