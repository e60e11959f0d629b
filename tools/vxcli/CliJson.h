#pragma once

// JSON in and out for vxcli. Numbers are read from the text itself, never through a double,
// so 12345678901234.5678 arrives exactly.

#include "bills/BillModel.h"
#include "data/ListFilter.h"
#include "data/UnitDm.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>

#include <cstdio>
#include <functional>

namespace vx::cli {

using bills::BillCode;
using bills::BillDocument;

// JSON numbers outside strings turned into strings, so nothing passes through a double. A
// number JSON does not allow (leading zeros, "12-34") throws UserError with its line and column.
QByteArray QuoteNumbers(const QByteArray& json);

QList<Row> RowsFromJson(const QByteArray& json);
BillDocument BillFromJson(const QByteArray& json);

// Column names upper case; decimals as strings with four places; NULL as null.
QByteArray BillToJson(const BillDocument& doc);
void WriteStock(Tdm& dm, const QString& ck, const QString& sp, std::FILE* out);
// The goods the goods picker finds for the key (every goods item in use without a key): every
// column, empty text as null.
QByteArray GoodsJson(Tdm& dm, const QString& key);
// A JSON array of row objects written as the rows come, laid out as QJsonDocument's indented
// output: a list of a million rows takes the memory of one row, not of the whole text.
class JsonArrayWriter {
public:
    explicit JsonArrayWriter(std::FILE* out) : m_out(out) {}
    // A flat row as QJsonDocument's indented text of the object would lay it out, its names
    // already in the order such an object keeps them (sorted, no name twice), written straight
    // from its values: a listing of a million rows spends its time in the engine, not in
    // building objects to print them.
    void add(const QStringList& names, const QList<QJsonValue>& values);
    // The closing bracket and a new line; called once, after the last row.
    void finish();

private:
    void write(const QByteArray& bytes);
    std::FILE* m_out;
    bool m_open = false;
};

// Runs the SELECT in a read-only transaction and writes its rows to `out` as they are fetched:
// upper-case column names (the first of a repeated name), values through `value`.
using JsonOf = std::function<QJsonValue(const db::Value&)>;
void WriteRows(Tdm& dm, const BoundSql& s, std::FILE* out, const JsonOf& value);

// The value as the listing commands print it: decimals with four places, NULL as null.
QJsonValue JsonValueOf(const db::Value& v);

// The header rows the list window of `type` shows for the search, in its order, with NOGET.
void WriteBillList(Tdm& dm, BillCode type, const TSearchObj& search, std::FILE* out);

} // namespace vx::cli
