#include "CliJson.h"

#include "common/UserError.h"
#include "masterdata/GoodsSearch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vx::cli {

namespace {

QString S(const char16_t* s) { return QString::fromUtf16(s); }

QJsonDocument parse(const QByteArray& json)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(QuoteNumbers(json), &err);
    if (err.error != QJsonParseError::NoError)
        throw UserError(MessageKind::Error, S(u"JSON 格式错误：") + err.errorString());
    return doc;
}

Row rowFrom(const QJsonObject& o)
{
    Row r;
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QJsonValue v = it.value();
        db::Value value;
        if (v.isNull() || v.isUndefined())
            value = db::Null{};
        else if (v.isBool())
            value = v.toBool();
        else if (v.isString())
            value = v.toString();
        else
            throw UserError(MessageKind::Error, S(u"JSON 中字段的值不能是数组或对象：") + it.key());
        r.insert(it.key().trimmed().toUpper(), value);
    }
    return r;
}

QJsonValue toJson(const db::Value& v)
{
    if (db::isNull(v))
        return QJsonValue::Null;
    if (auto b = std::get_if<bool>(&v))
        return *b;
    if (auto i = std::get_if<qint64>(&v))
        return double(*i);
    if (auto c = std::get_if<Currency>(&v))
        return c->format(4);
    return db::toText(v);
}

QJsonObject objectOf(const Row& r)
{
    QJsonObject o;
    for (auto it = r.begin(); it != r.end(); ++it)
        o.insert(it.key().toUpper(), toJson(it.value()));
    return o;
}

// Every column of the bill's table, then what the model keeps beside its fields.
template <class T> QJsonObject objectOf(const T& row, const QStringList& columns) {
    QJsonObject o = objectOf(row.extra);
    for (const QString& c : columns)
        o.insert(c, toJson(ColumnValue(row, c)));
    return o;
}

} // namespace

QByteArray QuoteNumbers(const QByteArray& json)
{
    QByteArray out;
    out.reserve(json.size() + json.size() / 4);
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < json.size())
                out += json[++i];
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            out += c;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            qsizetype j = i;
            while (j < json.size() && (std::isdigit(uchar(json[j])) || json[j] == '-' || json[j] == '+' ||
                                       json[j] == '.' || json[j] == 'e' || json[j] == 'E'))
                ++j;
            out += '"';
            out += json.mid(i, j - i);
            out += '"';
            i = j - 1;
        } else {
            out += c;
        }
    }
    return out;
}

QList<Row> RowsFromJson(const QByteArray& json)
{
    const QJsonDocument doc = parse(json);
    if (!doc.isArray())
        throw UserError(MessageKind::Error, S(u"JSON 必须是由行组成的数组。"));
    QList<Row> rows;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isObject())
            throw UserError(MessageKind::Error, S(u"JSON 数组中的每一行必须是对象。"));
        rows.append(rowFrom(v.toObject()));
    }
    return rows;
}

BillDocument BillFromJson(const QByteArray& json)
{
    const QJsonDocument doc = parse(json);
    if (!doc.isObject() || !doc.object().value(QStringLiteral("header")).isObject() ||
        !doc.object().value(QStringLiteral("lines")).isArray())
        throw UserError(MessageKind::Error, S(u"JSON 必须是 {\"header\": {...}, \"lines\": [...]}。"));
    BillDocument b;
    b.header = HeaderFromRow(rowFrom(doc.object().value(QStringLiteral("header")).toObject()));
    for (const QJsonValue& v : doc.object().value(QStringLiteral("lines")).toArray()) {
        if (!v.isObject())
            throw UserError(MessageKind::Error, S(u"JSON 数组中的每一行必须是对象。"));
        b.lines.append(LineFromRow(rowFrom(v.toObject())));
    }
    return b;
}

QByteArray BillToJson(const BillDocument& doc)
{
    const BillFamily family = doc.info().family;
    QJsonArray lines;
    for (const BillLine& l : doc.lines)
        lines.append(objectOf(l, LineTableColumns(family)));
    QJsonObject o;
    o.insert(QStringLiteral("header"), objectOf(doc.header, HeaderTableColumns(family)));
    o.insert(QStringLiteral("lines"), lines);
    return QJsonDocument(o).toJson(QJsonDocument::Indented).trimmed();
}

QByteArray StockJson(Tdm& dm, const QString& ck, const QString& sp)
{
    QString sql = QStringLiteral("SELECT * FROM STOCKINFO WHERE 1=1");
    if (!ck.isEmpty())
        sql += QStringLiteral(" AND CKNAME=:ck");
    if (!sp.isEmpty())
        sql += QStringLiteral(" AND SPCODE=:sp");
    sql += QStringLiteral(" ORDER BY CKNAME, SPCODE");
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dm.conn(), sql);
    if (!ck.isEmpty())
        q.bind(QStringLiteral("ck"), ck.trimmed());
    if (!sp.isEmpty())
        q.bind(QStringLiteral("sp"), sp.trimmed());
    q.execute(tr);
    QJsonArray rows;
    const QStringList cols = q.columnNames();
    while (q.next()) {
        Row r;
        for (int i = 0; i < cols.size(); ++i)
            r.insert(cols[i], q.value(i));
        rows.append(objectOf(r));
    }
    tr.commit();
    return QJsonDocument(rows).toJson(QJsonDocument::Indented).trimmed();
}

QByteArray GoodsJson(Tdm& dm, const QString& key)
{
    PickFilter f;
    f.key = key;
    const db::ResultTable t = GoodsPickRows(dm, f);
    QJsonArray rows;
    for (const auto& values : t.rows) {
        QJsonObject o;
        for (int i = 0; i < t.columns.size(); ++i) {
            const db::Value& v = values[i];
            const bool empty = std::holds_alternative<QString>(v) && std::get<QString>(v).isEmpty();
            o.insert(t.columns[i].toUpper(), empty ? QJsonValue(QJsonValue::Null) : toJson(v));
        }
        rows.append(o);
    }
    return QJsonDocument(rows).toJson(QJsonDocument::Indented).trimmed();
}

} // namespace vx::cli
