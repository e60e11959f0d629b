#include "masterdata/MasterRows.h"
#include "common/Text.h"

#include "common/Common.h"
#include "common/UserError.h"
#include "data/Retry.h"
#include "data/TableInfo.h"
#include "masterdata/Employees.h"
#include "masterdata/Goods.h"
#include "masterdata/TradingUnits.h"

namespace vx::masterdata {

namespace {

// What the input dialog says when the key is missing.
QString emptyKeyText(const MasterTable& t) {
    if (t.table == QLatin1String("ZLSPINFO"))
        return S(u"商品编码不能为空。");
    if (t.table == QLatin1String("ZLCUSTOM"))
        return S(u"编码不能为空。");
    if (t.table == QLatin1String("ZLEMPLOYEE"))
        return S(u"工号不能为空。");
    return S(u"仓库名称不能为空。");
}

// A state column also takes the words its combo box shows.
db::Value stateValue(const db::Value& v, const QString& column) {
    if (!std::holds_alternative<QString>(v))
        return v;
    const QString t = std::get<QString>(v).trimmed();
    for (const char16_t* on : {u"启用", u"在职", u"1", u"true"})
        if (t.compare(S(on), Qt::CaseInsensitive) == 0)
            return true;
    for (const char16_t* off : {u"停用", u"离职", u"0", u"false"})
        if (t.compare(S(off), Qt::CaseInsensitive) == 0)
            return false;
    if (t.isEmpty())
        return db::Null{};
    throw UserError(MessageKind::Warning, S(u"提示：“") + t + S(u"”不是有效的状态（") + column + u'）');
}

// The input dialog's checks for one row, inside the put's transaction; the key names the row.
void checkLikeTheDialog(Tdm& dm, const MasterTable& t, db::Transaction& tr, Row& r, bool inserting) {
    try {
        if (t.table == QLatin1String("ZLSPINFO"))
            GoodsService(dm).checkRow(tr, r, inserting);
        else if (t.table == QLatin1String("ZLCUSTOM"))
            TradingUnitService(dm).checkRow(r, inserting);
        else if (t.table == QLatin1String("ZLEMPLOYEE"))
            EmployeeService(dm).checkRow(r, inserting);
    } catch (const UserError& e) {
        throw UserError(e.kind(), RowText(r, t.key) + S(u"：") + e.text());
    }
}
} // namespace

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

PutResult PutMasterRows(Tdm& dm, const MasterTable& table, const QList<Row>& input) {
    const TableDescription desc = DescribeTable(dm.conn(), table.table);
    QList<Row> rows;
    for (const Row& raw : input) {
        Row r;
        for (auto it = raw.begin(); it != raw.end(); ++it) {
            const QString c = it.key().trimmed().toUpper();
            if (!desc.has(c))
                throw UserError(MessageKind::Warning, table.table + S(u"中没有这个字段：") + it.key());
            const db::ColumnKind kind = desc.kinds.value(c);
            r.insert(c,
                     NormalizeValue(kind == db::ColumnKind::Boolean ? stateValue(it.value(), c) : it.value(),
                                    kind, c));
        }
        const QString key = RowText(r, table.key).trimmed();
        if (key.isEmpty())
            throw UserError(MessageKind::Warning, emptyKeyText(table));
        r.insert(table.key, key);
        rows.append(r);
    }
    PutResult result;
    RunWithRetry(dm.conn(), [&](db::Transaction& tr) {
        result = {};
        db::Query exists(dm.conn(), QStringLiteral("SELECT 1 FROM ") + table.table +
                                        QStringLiteral(" WHERE ") + table.key + QStringLiteral("=:k"));
        const QString stamp = StampNow();
        for (Row r : rows) {
            exists.bind(QStringLiteral("k"), RowValue(r, table.key));
            exists.execute(tr);
            const bool found = exists.next();
            exists.close();
            checkLikeTheDialog(dm, table, tr, r, !found);
            r.insert(QStringLiteral("OPERMAN"), dm.CurUserName);
            r.insert(QStringLiteral("LASTDATE"), stamp);
            QStringList cols = r.keys();
            QString sql;
            if (found) {
                QStringList sets;
                for (const QString& c : cols)
                    if (c != table.key)
                        sets.append(c + QStringLiteral("=:") + c);
                sql = QStringLiteral("UPDATE ") + table.table + QStringLiteral(" SET ") +
                      sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + table.key +
                      QStringLiteral("=:") + table.key;
                ++result.updated;
            } else {
                if (!r.contains(QStringLiteral("INPUTDATE")))
                    r.insert(QStringLiteral("INPUTDATE"), stamp);
                if (db::isNull(RowValue(r, table.state)))
                    r.insert(table.state, true);
                cols = r.keys();
                QStringList params;
                for (const QString& c : cols)
                    params.append(u':' + c);
                sql = QStringLiteral("INSERT INTO ") + table.table + QStringLiteral(" (") +
                      cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                      params.join(QStringLiteral(", ")) + u')';
                ++result.inserted;
            }
            db::Query q(dm.conn(), sql);
            for (const QString& c : cols)
                q.bind(c, r.value(c));
            q.execute(tr);
        }
    });
    return result;
}

} // namespace vx::masterdata
