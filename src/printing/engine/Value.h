#pragma once

#include "common/Currency.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

namespace vx::printing {

// A value as the engine sees it: nothing, an exact decimal, a text, a date-time or a truth value.
class Value {
public:
    enum class Kind { Null, Number, Text, DateTime, Bool };

    Value() = default;
    Value(Currency n) : m_kind(Kind::Number), m_num(n) {}
    Value(const QString& s) : m_kind(Kind::Text), m_text(s) {}
    Value(const QDateTime& d) : m_kind(Kind::DateTime), m_date(d) {}
    static Value fromBool(bool b);
    static Value fromInt(qint64 i) { return Value(Currency::fromInt(i)); }

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    Currency number() const { return m_num; }
    const QString& text() const { return m_text; }
    const QDateTime& dateTime() const { return m_date; }
    bool boolean() const { return m_bool; }

    // As a text object shows it: numbers shortest, dates without a zero time.
    QString toDisplay() const;
    // Numbers from texts that hold one; nullopt otherwise.
    std::optional<Currency> toNumber() const;
    bool truthy() const;

    friend bool operator==(const Value& a, const Value& b);
    // Ordering for MIN, MAX and comparisons; values of different kinds compare as texts.
    static int compare(const Value& a, const Value& b);

private:
    Kind m_kind = Kind::Null;
    Currency m_num;
    QString m_text;
    QDateTime m_date;
    bool m_bool = false;
};

// A table handed to the engine: "主表" or "从表". Column names are compared ignoring case.
struct DataSet {
    QString name;
    QStringList columns;
    QList<QList<Value>> rows;

    int columnIndex(const QString& column) const;
};

// Variables by category ("用户变量", "公司信息"); names compared ignoring case.
class Variables {
public:
    void set(const QString& category, const QString& name, const Value& value);
    // Empty category: the first category holding the name.
    const Value* find(const QString& category, const QString& name) const;
    QStringList categories() const;
    QStringList names(const QString& category) const;

private:
    struct Entry {
        QString category, name;
        Value value;
    };
    QList<Entry> m_entries;
};

// Functions the program adds for templates (SmallToBig, GetDepotName), names ignoring case.
// A function throws a UserError-like std::exception carrying its message on bad arguments.
using Function = std::function<Value(const QList<Value>& args)>;
class Functions {
public:
    void add(const QString& name, Function f);
    const Function* find(const QString& name) const;
    QStringList names() const;

private:
    std::map<QString, Function> m_map; // key upper-cased
};

} // namespace vx::printing
