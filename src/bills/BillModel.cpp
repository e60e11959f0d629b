/*
 * Converts values between database rows or inputs and the typed fields of BillHeader and BillLine,
 * using one static name table per struct that maps upper-case column names to member pointers.
 * Reading sends each value through std::visit to the read overload for the member's type. That
 * overload parses text, refuses malformed numbers, integers and dates with a UserError, and turns
 * blank text into NULL. Writing goes the other way through write overloads that turn empty fields
 * back into Null. Columns the tables do not name, and stamps that would not read back as the same
 * text, go into the struct's extra row, so a whole row keeps every column.
 */
#include "bills/BillModel.h"
#include "common/Text.h"

#include "bills/LineRules.h"
#include "common/Common.h"
#include "common/UserError.h"
#include "data/TableInfo.h"

#include <QHash>

#include <variant>

namespace vx::bills {

namespace {

// One alternative for each field type the structs use. std::visit over it picks the matching read
// or write overload, so a new field type needs an entry here plus both overloads.
template <class T>
using Member = std::variant<QString T::*, std::optional<Currency> T::*, std::optional<qint64> T::*,
                            std::optional<bool> T::*, QDate T::*, QDateTime T::*>;

template <class T> struct Field {
    QString name;
    Member<T> member;
};

// Built once from the list. names keeps the list's order for callers that walk the columns, and
// byName serves lookups. If a name were listed twice, names would hold it twice while byName keeps
// only the last member inserted.
template <class T> struct FieldTable {
    QList<Field<T>> fields;
    QStringList names;
    QHash<QString, Member<T>> byName;
    explicit FieldTable(QList<Field<T>> f) : fields(std::move(f)) {
        for (const Field<T>& x : fields) {
            names.append(x.name);
            byName.insert(x.name, x.member);
        }
    }
};

// A function-local static, so the table is built on first use and then shared. HeaderColumnNames
// hands out the names in this order.
const FieldTable<BillHeader>& headerFields() {
    using H = BillHeader;
    static const FieldTable<H> t({
        {QStringLiteral("BILLCODE"), &H::billCode},
        {QStringLiteral("DDATE"), &H::dDate},
        {QStringLiteral("BILLTYPE"), &H::billType},
        {QStringLiteral("BILLMAN"), &H::billMan},
        {QStringLiteral("OPERMAN"), &H::operMan},
        {QStringLiteral("SHMAN"), &H::shMan},
        {QStringLiteral("MYBILLCODE"), &H::myBillCode},
        {QStringLiteral("BILLNOTE"), &H::billNote},
        {QStringLiteral("CKNAME"), &H::ckName},
        {QStringLiteral("OUTCK"), &H::outCk},
        {QStringLiteral("INCK"), &H::inCk},
        {QStringLiteral("CUSCODE"), &H::cusCode},
        {QStringLiteral("CUSNAME"), &H::cusName},
        {QStringLiteral("CUSADDR"), &H::cusAddr},
        {QStringLiteral("CUSPHONE"), &H::cusPhone},
        {QStringLiteral("CUSMAN"), &H::cusMan},
        {QStringLiteral("DBILLCODE"), &H::dBillCode},
        {QStringLiteral("FPCODE"), &H::fpCode},
        {QStringLiteral("MONEYTYPE"), &H::moneyType},
        {QStringLiteral("SHTYPE"), &H::shType},
        {QStringLiteral("CARNO"), &H::carNo},
        {QStringLiteral("DEPTID"), &H::deptId},
        {QStringLiteral("LRMAN"), &H::lrMan},
        {QStringLiteral("INOUTTYPE"), &H::inOutType},
        {QStringLiteral("BILLQTY"), &H::billQty},
        {QStringLiteral("BILLMONEY"), &H::billMoney},
        {QStringLiteral("YSMONEY"), &H::ysMoney},
        {QStringLiteral("GETEDMONEY"), &H::getedMoney},
        {QStringLiteral("WLMONEY"), &H::wlMoney},
        {QStringLiteral("YHMONEY"), &H::yhMoney},
        {QStringLiteral("ISSH"), &H::isSh},
        {QStringLiteral("ISPRINT"), &H::isPrint},
        {QStringLiteral("ISOVER"), &H::isOver},
        {QStringLiteral("INPUTDATE"), &H::inputDate},
        {QStringLiteral("LASTDATE"), &H::lastDate},
        {QStringLiteral("FIELD2"), &H::field2},
        {QStringLiteral("FIELD3"), &H::field3},
        {QStringLiteral("FIELD4"), &H::field4},
        {QStringLiteral("FIELD5"), &H::field5},
    });
    return t;
}

// The FIELD1_2 ... FIELD5_2 columns map to field1 ... field5, so a row read from a line table
// fills them by their stored names.
const FieldTable<BillLine>& lineFields() {
    using L = BillLine;
    static const FieldTable<L> t({
        {QStringLiteral("BILLCODE"), &L::billCode},   {QStringLiteral("SH"), &L::sh},
        {QStringLiteral("SPCODE"), &L::spCode},       {QStringLiteral("SPNAME"), &L::spName},
        {QStringLiteral("SPKG"), &L::spKg},           {QStringLiteral("SPDW"), &L::spDw},
        {QStringLiteral("SPSN"), &L::spSn},           {QStringLiteral("SPPINPAI"), &L::spPinPai},
        {QStringLiteral("SPCOLOR"), &L::spColor},     {QStringLiteral("SPNOTE"), &L::spNote},
        {QStringLiteral("SPPRICE"), &L::spPrice},     {QStringLiteral("SPQTY"), &L::spQty},
        {QStringLiteral("SPMONEY"), &L::spMoney},     {QStringLiteral("JK"), &L::jk},
        {QStringLiteral("JKPRICE"), &L::jkPrice},     {QStringLiteral("SPINPRICE"), &L::spInPrice},
        {QStringLiteral("SPINMONEY"), &L::spInMoney}, {QStringLiteral("SPSYSQTY"), &L::spSysQty},
        {QStringLiteral("SPPDQTY"), &L::spPdQty},     {QStringLiteral("FIELD1_2"), &L::field1},
        {QStringLiteral("FIELD2_2"), &L::field2},     {QStringLiteral("FIELD3_2"), &L::field3},
        {QStringLiteral("FIELD4_2"), &L::field4},     {QStringLiteral("FIELD5_2"), &L::field5},
    });
    return t;
}

// Builds the warning for refused integers and dates. It quotes the text and ends with the column
// name in full-width brackets, as the format in BillModel.h shows.
UserError refused(const char16_t* what, const QString& text, const QString& column) {
    return UserError(MessageKind::Warning, QStringLiteral("提示：“") + text + QStringLiteral("”不是有效的") +
                                               S(what) + QStringLiteral("（") + column + u'）');
}

// Text read from anywhere keeps '' apart from NULL.
QString presentText(const QString& s) {
    // QString(0, QChar()) is empty but not null, so text '' stays apart from NULL; write maps only
    // a null QString to Null.
    return s.isNull() ? QString(0, QChar()) : s;
}

// Tries the full stamp format first, then falls back to a date alone taken at the start of that
// day.
QDateTime readStamp(const QString& text) {
    QDateTime t = QDateTime::fromString(text, DateTimeFormat());
    if (!t.isValid()) {
        const QDate d = QDate::fromString(text, DateFormat());
        if (d.isValid())
            t = d.startOfDay();
    }
    return t;
}

// One reader per field type; false keeps the value out of the field.
bool read(QString& f, const db::Value& v, const QString&) {
    // A database NULL becomes a null QString. Any other value becomes text that stays non-null
    // even when it is empty.
    f = db::isNull(v) ? QString() : presentText(db::toText(v));
    return true;
}

// Currency values are taken as they are, and integers become whole amounts. Text that is blank or
// only spaces is NULL. Other text that Currency::parse rejects throws an error, not a warning.
bool read(std::optional<Currency>& f, const db::Value& v, const QString&) {
    if (auto c = std::get_if<Currency>(&v)) {
        f = *c;
        return true;
    }
    if (auto i = std::get_if<qint64>(&v)) {
        f = Currency::fromInt(*i);
        return true;
    }
    const QString text = db::toText(v);
    if (text.trimmed().isEmpty()) {
        f.reset();
        return true;
    }
    const std::optional<Currency> c = Currency::parse(text);
    if (!c)
        throw UserError(MessageKind::Error, NotANumberText(text));
    f = c;
    return true;
}

// Takes an integer value, or text that is an integer after trimming. For example, " 12 " gives 12,
// while "1.5" fails toLongLong and is refused with the column name.
bool read(std::optional<qint64>& f, const db::Value& v, const QString& column) {
    if (auto i = std::get_if<qint64>(&v)) {
        f = *i;
        return true;
    }
    const QString text = db::toText(v).trimmed();
    if (text.isEmpty()) {
        f.reset();
        return true;
    }
    bool ok = false;
    const qint64 i = text.toLongLong(&ok);
    if (!ok)
        throw refused(u"整数", text, column);
    f = i;
    return true;
}

bool read(std::optional<bool>& f, const db::Value& v, const QString&) {
    if (db::isNull(v))
        f.reset();
    else if (auto b = std::get_if<bool>(&v))
        f = *b;
    else {
        const QString text = db::toText(v).trimmed();
        // Only "1" or "true" in any letter case reads as true. Any other non-null text, blank text
        // included, gives false rather than NULL.
        f = text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    return true;
}

// Accepts a date, the date part of a stamp, or text that ParseStrictDate takes. Blank text gives
// an invalid date, which write stores as Null.
bool read(QDate& f, const db::Value& v, const QString& column) {
    if (auto d = std::get_if<QDate>(&v)) {
        f = *d;
        return true;
    }
    if (auto t = std::get_if<QDateTime>(&v)) {
        f = t->date();
        return true;
    }
    const QString text = db::toText(v).trimmed();
    if (text.isEmpty()) {
        f = QDate();
        return true;
    }
    const QDate d = ParseStrictDate(text);
    if (!d.isValid())
        throw refused(u"日期", text, column);
    f = d;
    return true;
}

bool read(QDateTime& f, const db::Value& v, const QString&) {
    if (auto t = std::get_if<QDateTime>(&v)) {
        f = *t;
        return true;
    }
    const QString text = db::toText(v);
    if (text.isEmpty()) {
        f = QDateTime();
        return true;
    }
    // A stamp written in some other form stays as it was written.
    const QDateTime t = readStamp(text);
    // Returning false sends the raw value to extra. If the text parses but FormatStamp of the
    // result differs from it, writing the field back would change the stored text, so the original
    // is kept instead.
    if (!t.isValid() || FormatStamp(t) != text)
        return false;
    f = t;
    return true;
}

db::Value write(const QString& f) {
    return f.isNull() ? db::Value(db::Null{}) : db::Value(f);
}
template <class V> db::Value write(const std::optional<V>& f) {
    return f ? db::Value(*f) : db::Value(db::Null{});
}
db::Value write(const QDate& f) {
    return f.isValid() ? db::Value(f) : db::Value(db::Null{});
}
// A stamp goes back as FormatStamp text, the same form the reader requires to keep it in the
// field.
db::Value write(const QDateTime& f) {
    return f.isValid() ? db::Value(FormatStamp(f)) : db::Value(db::Null{});
}

template <class T>
bool setColumn(const FieldTable<T>& table, T& target, const QString& column, const db::Value& v) {
    // Trimming and upper-casing let a name in any letter case find its field. A false result means
    // either the table has no such name or the reader declined the value.
    const QString name = column.trimmed().toUpper();
    const auto it = table.byName.constFind(name);
    if (it == table.byName.constEnd())
        return false;
    // std::visit passes whichever member pointer the variant holds, and overload resolution on
    // target.*member picks the reader for that type.
    return std::visit([&](auto member) { return read(target.*member, v, name); }, *it);
}

// A named field that is empty falls back to extra. A value kept there under a named column, such
// as a stamp the reader declined, is therefore still handed back when the column is asked for.
template <class T> db::Value columnValue(const FieldTable<T>& table, const T& source, const QString& column) {
    const QString name = column.toUpper();
    const auto it = table.byName.constFind(name);
    if (it != table.byName.constEnd()) {
        const db::Value v = std::visit([&](auto member) { return write(source.*member); }, *it);
        if (!db::isNull(v))
            return v;
    }
    return RowValue(source.extra, name);
}

// Each column of the row either sets its field or is kept in extra under its trimmed upper-case
// name. An exception from a reader leaves the row unread and reaches the caller.
template <class T> T fromRow(const FieldTable<T>& table, const Row& row) {
    T target;
    for (auto it = row.begin(); it != row.end(); ++it) {
        const QString name = it.key().trimmed().toUpper();
        if (!setColumn(table, target, name, it.value()))
            target.extra.insert(name, it.value());
    }
    return target;
}

} // namespace

// The public entry points below each pass the matching static table to the templates above.
const QStringList& HeaderColumnNames() {
    return headerFields().names;
}
const QStringList& LineColumnNames() {
    return lineFields().names;
}

bool SetColumn(BillHeader& header, const QString& column, const db::Value& value) {
    return setColumn(headerFields(), header, column, value);
}

bool SetColumn(BillLine& line, const QString& column, const db::Value& value) {
    return setColumn(lineFields(), line, column, value);
}

db::Value ColumnValue(const BillHeader& header, const QString& column) {
    return columnValue(headerFields(), header, column);
}

db::Value ColumnValue(const BillLine& line, const QString& column) {
    return columnValue(lineFields(), line, column);
}

BillHeader HeaderFromRow(const Row& row) {
    return fromRow(headerFields(), row);
}
BillLine LineFromRow(const Row& row) {
    return fromRow(lineFields(), row);
}

} // namespace vx::bills
