#include "masterdata/MasterRows.h"

#include "common/Common.h"
#include "common/UserError.h"
#include "data/Retry.h"
#include "data/TableInfo.h"

namespace vx {

namespace {
QString S(const char16_t* s) { return QString::fromUtf16(s); }
} // namespace

const MasterTable* FindMasterTable(const QString& name)
{
    static const QList<MasterTable> tables = {
        {QStringLiteral("ZLCKINFO"), QStringLiteral("CKNAME"), QStringLiteral("mmCkInfo"), QStringLiteral("CKSTATE")},
        {QStringLiteral("ZLSPINFO"), QStringLiteral("SPCODE"), QStringLiteral("mmSpInfo"), QStringLiteral("SPSTATE")},
        {QStringLiteral("ZLCUSTOM"), QStringLiteral("CUSCODE"), QStringLiteral("mmCustom"), QStringLiteral("CUSSTATE")},
        {QStringLiteral("ZLEMPLOYEE"), QStringLiteral("EMPCODE"), QStringLiteral("mmEmp"), QStringLiteral("EMPSTATE")},
    };
    for (const MasterTable& t : tables)
        if (t.table.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

PutResult PutMasterRows(Tdm& dm, const MasterTable& table, const QList<Row>& input)
{
    const TableDescription desc = DescribeTable(dm.conn(), table.table);
    QList<Row> rows;
    for (const Row& raw : input) {
        Row r;
        for (auto it = raw.begin(); it != raw.end(); ++it) {
            const QString c = it.key().trimmed().toUpper();
            if (!desc.has(c))
                throw UserError(MessageKind::Warning, table.table + S(u"中没有这个字段：") + it.key());
            r.insert(c, NormalizeValue(it.value(), desc.kinds.value(c), c));
        }
        const QString key = RowText(r, table.key).trimmed();
        if (key.isEmpty())
            throw UserError(MessageKind::Warning, table.key + S(u"不能为空。"));
        r.insert(table.key, key);
        rows.append(r);
    }
    PutResult result;
    RunWithRetry(dm.conn(), [&](db::Transaction& tr) {
        result = {};
        db::Query exists(dm.conn(), QStringLiteral("SELECT 1 FROM ") + table.table + QStringLiteral(" WHERE ") +
                                        table.key + QStringLiteral("=:k"));
        const QString stamp = StampNow();
        for (Row r : rows) {
            exists.bind(QStringLiteral("k"), RowValue(r, table.key));
            exists.execute(tr);
            const bool found = exists.next();
            exists.close();
            r.insert(QStringLiteral("OPERMAN"), dm.CurUserName);
            r.insert(QStringLiteral("LASTDATE"), stamp);
            QStringList cols = r.keys();
            QString sql;
            if (found) {
                QStringList sets;
                for (const QString& c : cols)
                    if (c != table.key)
                        sets.append(c + QStringLiteral("=:") + c);
                sql = QStringLiteral("UPDATE ") + table.table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                      QStringLiteral(" WHERE ") + table.key + QStringLiteral("=:") + table.key;
                ++result.updated;
            } else {
                if (!r.contains(QStringLiteral("INPUTDATE")))
                    r.insert(QStringLiteral("INPUTDATE"), stamp);
                if (!r.contains(table.state))
                    r.insert(table.state, true);
                if (table.table == QLatin1String("ZLCUSTOM")) {
                    r.insert(QStringLiteral("YSMONEY"), Currency());
                    r.insert(QStringLiteral("YFMONEY"), Currency());
                }
                cols = r.keys();
                QStringList params;
                for (const QString& c : cols)
                    params.append(u':' + c);
                sql = QStringLiteral("INSERT INTO ") + table.table + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
                      QStringLiteral(") VALUES (") + params.join(QStringLiteral(", ")) + u')';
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

} // namespace vx
