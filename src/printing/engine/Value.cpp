/*
 * Implements how engine values convert, compare and are looked up. Value keeps a kind tag with one
 * member in use; toDisplay, toNumber and truthy each switch on that tag. compare is built on
 * toNumber and toDisplay, and operator== simply asks whether compare gives 0. Variables keeps its
 * entries in a list in the order they were added and searches it linearly. Functions keys a
 * std::map by the upper-cased name, so lookups ignore case.
 */
#include "printing/engine/Value.h"

namespace vx::printing {

Value Value::fromBool(bool b) {
    Value v;
    v.m_kind = Kind::Bool;
    v.m_bool = b;
    return v;
}

QString Value::toDisplay() const {
    switch (m_kind) {
    case Kind::Null:
        return {};
    case Kind::Number:
        return m_num.toString();
    case Kind::Text:
        return m_text;
    case Kind::DateTime:
        // A time of exactly 00:00 shows the date alone as yyyy-MM-dd. Any other time adds
        // HH:mm:ss.
        if (m_date.time() == QTime(0, 0))
            return m_date.date().toString(QStringLiteral("yyyy-MM-dd"));
        return m_date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case Kind::Bool:
        return m_bool ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
}

std::optional<Currency> Value::toNumber() const {
    switch (m_kind) {
    case Kind::Number:
        return m_num;
    case Kind::Null:
        // Null and blank or whitespace-only text give a default-constructed Currency rather than
        // nullopt. Other text gives whatever Currency::parse yields for it.
        return Currency();
    case Kind::Text:
        if (m_text.trimmed().isEmpty())
            return Currency();
        return Currency::parse(m_text);
    case Kind::Bool:
        return Currency::fromInt(m_bool ? 1 : 0);
    // DateTime has no numeric form, so it gives nullopt.
    default:
        return std::nullopt;
    }
}

bool Value::truthy() const {
    switch (m_kind) {
    case Kind::Null:
        return false;
    case Kind::Number:
        return !m_num.isZero();
    case Kind::Text:
        // Any non-empty text counts as true, including "0" or a single space.
        return !m_text.isEmpty();
    case Kind::DateTime:
        return m_date.isValid();
    case Kind::Bool:
        return m_bool;
    }
    return false;
}

bool operator==(const Value& a, const Value& b) {
    return Value::compare(a, b) == 0;
}

int Value::compare(const Value& a, const Value& b) {
    if (a.isNull() && b.isNull())
        return 0;
    // When either side is a number and both sides convert, they compare as numbers. Number 5
    // against Text "10" gives -1, whereas as texts "5" sorts after "10". A DateTime against a
    // number does not convert and falls through to the text comparison.
    if (a.m_kind == Kind::Number || b.m_kind == Kind::Number) {
        auto x = a.toNumber(), y = b.toNumber();
        if (x && y)
            return *x < *y ? -1 : (*x > *y ? 1 : 0);
    }
    if (a.m_kind == Kind::DateTime && b.m_kind == Kind::DateTime)
        return a.m_date < b.m_date ? -1 : (a.m_date > b.m_date ? 1 : 0);
    if (a.m_kind == Kind::Bool && b.m_kind == Kind::Bool)
        return int(a.m_bool) - int(b.m_bool);
    // This is the fallback for mixed or text kinds: a case-sensitive comparison of the display
    // texts. Null displays as an empty text, so it sorts before any non-empty text.
    return QString::compare(a.toDisplay(), b.toDisplay());
}

// Returns the first column matching the name regardless of case, or -1 if none matches.
int DataSet::columnIndex(const QString& column) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The category must match exactly while the name ignores case. A match is overwritten in place and
// keeps its position and original spelling. Otherwise the entry is appended at the end.
void Variables::set(const QString& category, const QString& name, const Value& value) {
    for (auto& e : m_entries)
        if (e.category == category && e.name.compare(name, Qt::CaseInsensitive) == 0) {
            e.value = value;
            return;
        }
    m_entries.append({category, name, value});
}

// Returns a pointer into the entry list. A later set that appends may reallocate the list and
// invalidate it.
const Value* Variables::find(const QString& category, const QString& name) const {
    for (const auto& e : m_entries)
        if ((category.isEmpty() || e.category == category) && e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e.value;
    return nullptr;
}

// Lists the categories in the order each was first seen, without duplicates.
QStringList Variables::categories() const {
    QStringList out;
    for (const auto& e : m_entries)
        if (!out.contains(e.category))
            out.append(e.category);
    return out;
}

QStringList Variables::names(const QString& category) const {
    QStringList out;
    for (const auto& e : m_entries)
        if (e.category == category)
            out.append(e.name);
    return out;
}

// Adding a name again, in any case, replaces the earlier function.
void Functions::add(const QString& name, Function f) {
    m_map[name.toUpper()] = std::move(f);
}

const Function* Functions::find(const QString& name) const {
    auto it = m_map.find(name.toUpper());
    return it == m_map.end() ? nullptr : &it->second;
}

// Names come back upper-cased and in the map's sorted order, not the order they were added.
QStringList Functions::names() const {
    QStringList out;
    for (const auto& [k, v] : m_map)
        out.append(k);
    return out;
}

} // namespace vx::printing
