/*
 * Lookups an entry window runs through FetchBound with bound parameters. Rows come back keyed by
 * upper-case column names. A department's box text is built from its ID and name, and DepartmentId
 * reads the ID back.
 */
#include "bills/EntryLookups.h"

#include "data/ListFilter.h"
#include "data/UnitDm.h"

namespace vx::bills {

namespace {

QList<Row> rowsOf(const db::ResultTable& t) {
    QList<Row> out;
    for (const auto& values : t.rows) {
        Row r;
        for (int i = 0; i < t.columns.size(); ++i)
            r.insert(t.columns[i].toUpper(), values[i]);
        out.append(r);
    }
    return out;
}

} // namespace

std::optional<Row> GoodsByCode(Tdm& dm, const QString& spCode) {
    const QList<Row> rows =
        rowsOf(FetchBound(dm, BoundSql{QStringLiteral("SELECT * FROM ZLSPINFO WHERE SPCODE=:c"),
                                       {{QStringLiteral("c"), spCode.trimmed()}}}));
    // When a code matches several rows, only the first is returned.
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

QString GoodsByBarcodeSql() {
    return QStringLiteral("SELECT * FROM ZLSPINFO WHERE SPSTATE=TRUE AND SpSn=:sSN ORDER BY SPCODE");
}

QList<Row> GoodsByBarcode(Tdm& dm, const QString& spSn) {
    return rowsOf(FetchBound(dm, BoundSql{GoodsByBarcodeSql(), {{QStringLiteral("sSN"), spSn.trimmed()}}}));
}

QString UnknownBarcodeText() {
    return QStringLiteral("系统找不到该商品条码，请确认商品资料中是否已录入该条码。");
}

QStringList ActiveWarehouseNames(Tdm& dm) {
    QStringList names;
    const db::ResultTable t = FetchBound(
        dm, BoundSql{QStringLiteral("SELECT CKName FROM ZlCKInfo where CKState=true ORDER BY CKNAME"), {}});
    for (const auto& values : t.rows)
        names.append(db::toText(values[0]).trimmed());
    return names;
}

QString DepartmentText(Tdm& dm, std::optional<qint64> deptId) {
    if (!deptId)
        return {};
    const db::ResultTable t =
        FetchBound(dm, BoundSql{QStringLiteral("SELECT CLASSNAME FROM ZLEMPLOYEECLASS WHERE ID=:id"),
                                {{QStringLiteral("id"), *deptId}}});
    const QString name = t.rows.isEmpty() ? QString() : db::toText(t.rows.first()[0]).trimmed();
    // For example, ID 3 whose category is gone gives "3)".
    return QString::number(*deptId) + u')' + name;
}

std::optional<qint64> DepartmentId(const QString& text) {
    const int at = text.indexOf(u')');
    if (at < 0)
        return std::nullopt;
    bool ok = false;
    // "12)x" gives 12; text before the ")" that is no whole number, such as "a)x", gives nothing.
    const qint64 id = text.left(at).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace vx::bills
