/*
 * Converts between JSON text and the program's rows and bills, keeping every number as its own
 * decimal digits. Input goes through QuoteNumbers, then parse, then rowFrom. Numbers are rewritten
 * as exact strings, the raw text is checked by Qt's parser and by refuseSilentChanges, and only
 * then is the quoted text read, so each error names a line and column of the text as the user
 * wrote it. Output goes through toJson. WriteRows and JsonArrayWriter stream a query's rows one
 * object at a time, so add is called once per row and finish exactly once after the last.
 */
#include "CliJson.h"
#include "common/Text.h"

#include "bills/BillList.h"
#include "common/UserError.h"
#include "masterdata/GoodsSearch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>

using vx::S;

namespace vx::cli {

using namespace vx::bills;
using namespace vx::masterdata;

namespace {

// Line and column (1-based, in characters) of a byte offset.
QString position(const QByteArray& json, qsizetype offset) {
    // An offset past either end is pulled back into the text, so an offset at the very end still
    // yields a position.
    offset = std::clamp<qsizetype>(offset, 0, json.size());
    int line = 1, column = 1;
    for (qsizetype i = 0; i < offset; ++i) {
        const uchar c = uchar(json[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;
        }
    }
    return QStringLiteral("第%1行第%2列").arg(line).arg(column);
}

// Each parse error kind gets its own message; any kind not listed falls to the general one.
QString describe(QJsonParseError::ParseError e) {
    switch (e) {
    case QJsonParseError::UnterminatedObject:
        return QStringLiteral("对象缺少结尾的“}”");
    case QJsonParseError::MissingNameSeparator:
        return QStringLiteral("缺少“:”");
    case QJsonParseError::UnterminatedArray:
        return QStringLiteral("数组缺少结尾的“]”");
    case QJsonParseError::MissingValueSeparator:
        return QStringLiteral("缺少“,”");
    case QJsonParseError::IllegalValue:
        return QStringLiteral("无效的值");
    case QJsonParseError::TerminationByNumber:
        return QStringLiteral("数值之后意外结束");
    case QJsonParseError::IllegalNumber:
        return QStringLiteral("无效的数值");
    case QJsonParseError::IllegalEscapeSequence:
        return QStringLiteral("无效的转义序列");
    case QJsonParseError::IllegalUTF8String:
        return QStringLiteral("无效的 UTF-8 文字");
    case QJsonParseError::UnterminatedString:
        return QStringLiteral("字符串缺少结尾的引号");
    case QJsonParseError::MissingObject:
        return QStringLiteral("这里应是对象或数组");
    case QJsonParseError::DeepNesting:
        return QStringLiteral("嵌套层数太多");
    case QJsonParseError::DocumentTooLarge:
        return QStringLiteral("文件太大");
    case QJsonParseError::GarbageAtEnd:
        return QStringLiteral("结尾有多余的内容");
    default:
        return QStringLiteral("格式不正确");
    }
}

// Callers pass an offset into the text as the user wrote it, not into the quoted copy, so the
// position matches what they see.
UserError jsonError(const QByteArray& json, qsizetype offset, const QString& what) {
    return UserError(MessageKind::Error, QStringLiteral("JSON 格式错误：") + position(json, offset) +
                                             QStringLiteral("，") + what + u'。');
}

// The number json[from, to) written without an exponent, exactly: "1E+2" is "100". Every
// figure is kept to four places, so a fifth place that is not zero is refused, never rounded.
QByteArray plainDecimal(const QByteArray& json, qsizetype from, qsizetype to) {
    // Example "-1.5E+2": negative, mantissa "1.5", digits "15" with the point after one digit;
    // exponent 2 moves the point to 3, one zero is appended, and the result is "-150".
    const QByteArray n = json.mid(from, to - from);
    qsizetype at = 0;
    const bool negative = n.startsWith('-');
    if (negative)
        ++at;
    // At most one exponent letter can be present, so the larger index is that letter's position,
    // or -1 when there is none.
    const qsizetype ePos = std::max(n.indexOf('e'), n.indexOf('E'));
    const QByteArray mantissa = n.mid(at, (ePos < 0 ? n.size() : ePos) - at);
    const qsizetype dot = mantissa.indexOf('.');
    QByteArray digits = mantissa;
    qsizetype point = dot < 0 ? mantissa.size() : dot; // digits before the decimal point
    if (dot >= 0)
        digits.remove(dot, 1);
    if (ePos >= 0) {
        bool ok = false;
        const int exponent = n.mid(ePos + 1).toInt(&ok);
        // The exponent is limited to ±40 so the zero padding below stays small; anything beyond is
        // refused rather than expanded.
        if (!ok || exponent > 40 || exponent < -40)
            throw jsonError(json, from, QStringLiteral("数值超出范围"));
        point += exponent;
    }
    // A point left of the first digit pads zeros in front. For "5e-3", digits "5" and point -2
    // become "005" with point 0, so whole is "0", fraction is "005", and the result is "0.005".
    if (point < 0) {
        digits.prepend(QByteArray(-point, '0'));
        point = 0;
    }
    if (point > digits.size())
        digits.append(QByteArray(point - digits.size(), '0'));
    QByteArray whole = digits.left(point);
    QByteArray fraction = digits.mid(point);
    // Zeros gained from padding are trimmed. For "0.05e2", digits are "005" with point 3, so whole
    // "005" becomes "5" and the fraction is empty, giving "5".
    while (whole.size() > 1 && whole.startsWith('0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = "0";
    while (fraction.endsWith('0'))
        fraction.chop(1);
    // Places are counted only after trailing zeros are gone, so "1.23450" passes as "1.2345" while
    // "0.00001" is refused.
    if (fraction.size() > 4)
        throw jsonError(json, from, QStringLiteral("数值的小数超过4位，不能不经舍入地保存"));
    QByteArray result = negative ? QByteArray("-") : QByteArray();
    result += whole;
    if (!fraction.isEmpty())
        result += '.' + fraction;
    return result;
}

// The UTF-16 unit of the escape "\\uXXXX" at json[at], or -1 when there is none.
int escapedUnit(const QByteArray& json, qsizetype at) {
    // All six bytes of the escape must lie inside the text before its four hex digits are read.
    if (at + 6 > json.size() || json[at] != '\\' || json[at + 1] != 'u')
        return -1;
    bool ok = false;
    const int unit = json.mid(at + 2, 4).toInt(&ok, 16);
    return ok ? unit : -1;
}

// What the reader would let through silently: a name given twice in one object (one of the
// two values would be kept without a word; names compare as the readers take them, trimmed
// and in upper case), and an escaped surrogate without its partner (it would arrive as "?").
void refuseSilentChanges(const QByteArray& json) {
    // One frame per open object or array. It records whether it is an object, whether the next
    // string in it is a name, and the names already seen in it.
    struct Frame {
        bool object;
        bool expectName;
        QSet<QString> names;
    };
    QList<Frame> stack;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '{' || c == '[') {
            // An object starts out expecting a name; an array never does.
            stack.append({c == '{', c == '{', {}});
        } else if (c == '}' || c == ']') {
            if (!stack.isEmpty())
                stack.removeLast();
        } else if (c == ',') {
            // Only a comma inside an object makes the next string a name again, so string values
            // never reach the name check.
            if (!stack.isEmpty() && stack.last().object)
                stack.last().expectName = true;
        } else if (c == '"') {
            const qsizetype start = i;
            // Walks to the closing quote. At each backslash the following byte is skipped by the
            // ++i below, so an escaped quote does not end the string.
            for (++i; i < json.size() && json[i] != '"'; ++i) {
                if (json[i] != '\\')
                    continue;
                const int unit = escapedUnit(json, i);
                // A high half must be followed directly by a low half in the next escape. i += 6
                // then steps onto that second escape, so it is not taken as a lone low half.
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    const int low = escapedUnit(json, i + 6);
                    if (low < 0xDC00 || low > 0xDFFF)
                        throw jsonError(json, i, QStringLiteral("转义的代理项不成对"));
                    i += 6;
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    throw jsonError(json, i, QStringLiteral("转义的代理项不成对"));
                }
                ++i;
            }
            // Strings that are values, array elements or the whole top-level text are not names.
            if (stack.isEmpty() || !stack.last().object || !stack.last().expectName)
                continue;
            stack.last().expectName = false;
            // The raw literal is wrapped in brackets so Qt's parser unescapes it as the real read
            // will. parse calls this only after the whole text has parsed, so the literal is valid
            // JSON.
            const QByteArray literal = '[' + json.mid(start, i - start + 1) + ']';
            // Trimmed and upper-cased like rowFrom's keys, so "id" and " ID" count as the same
            // name.
            const QString name =
                QJsonDocument::fromJson(literal).array().at(0).toString().trimmed().toUpper();
            if (stack.last().names.contains(name))
                throw jsonError(json, start, QStringLiteral("名称“") + name + QStringLiteral("”重复出现"));
            stack.last().names.insert(name);
        }
    }
}

QJsonDocument parse(const QByteArray& json) {
    // Numbers first, so that "12-34" is named as the number it is; then the text as written
    // must be JSON; the values are then read with the numbers as their own digits.
    const QByteArray quoted = QuoteNumbers(json);
    QJsonParseError err;
    QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError)
        throw jsonError(json, err.offset, describe(err.error));
    // Runs only after the raw text parsed, so its scan can rely on balanced brackets and closed
    // strings.
    refuseSilentChanges(json);
    // Offsets here point into the quoted text, which no longer lines up with what the user wrote,
    // so the start of the text is named instead.
    const QJsonDocument doc = QJsonDocument::fromJson(quoted, &err);
    if (err.error != QJsonParseError::NoError)
        throw jsonError(json, 0, describe(err.error));
    return doc;
}

// After QuoteNumbers every number arrives as a string, so only null, bool and string are accepted;
// arrays and objects are refused with their key named.
Row rowFrom(const QJsonObject& o) {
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
            throw UserError(MessageKind::Error,
                            QStringLiteral("JSON 中字段的值不能是数组或对象：") + it.key());
        // Names that would collide after trimming and upper-casing were already refused by
        // refuseSilentChanges.
        r.insert(it.key().trimmed().toUpper(), value);
    }
    return r;
}

// Decimals leave as strings with four places so no digit passes through a double; integers become
// JSON numbers.
QJsonValue toJson(const db::Value& v) {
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

QJsonObject objectOf(const Row& r) {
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

QByteArray QuoteNumbers(const QByteArray& json) {
    QByteArray out;
    // A quarter extra is reserved for the quotes added around numbers.
    out.reserve(json.size() + json.size() / 4);
    bool inString = false;
    const auto digit = [&](qsizetype i) { return i < json.size() && json[i] >= '0' && json[i] <= '9'; };
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        // Inside a string, bytes are copied unchanged; a backslash copies its next byte too, so an
        // escaped quote does not end the string.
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
            continue;
        }
        // Only a minus or a digit outside a string starts a number; the letters of true, false and
        // null pass straight through.
        if (c != '-' && !digit(i)) {
            out += c;
            continue;
        }
        // A number exactly as JSON writes one: no leading zeros, nothing glued to its end.
        qsizetype j = i;
        if (json[j] == '-')
            ++j;
        if (!digit(j))
            throw jsonError(json, j, QStringLiteral("无效的数值"));
        // A leading 0 takes no further digits here, so in "012" the terminator check below refuses
        // the 1.
        if (json[j] == '0')
            ++j;
        else
            while (digit(j))
                ++j;
        if (j < json.size() && json[j] == '.') {
            if (!digit(++j))
                throw jsonError(json, j, QStringLiteral("无效的数值"));
            while (digit(j))
                ++j;
        }
        if (j < json.size() && (json[j] == 'e' || json[j] == 'E')) {
            ++j;
            if (j < json.size() && (json[j] == '+' || json[j] == '-'))
                ++j;
            if (!digit(j))
                throw jsonError(json, j, QStringLiteral("无效的数值"));
            while (digit(j))
                ++j;
        }
        // A number must end at the end of the text, at whitespace, a comma or a closing bracket.
        // In "12-34" the second minus stops it and is refused there.
        if (j < json.size() && !QByteArrayView(" \t\r\n,]}").contains(json[j]))
            throw jsonError(json, j, QStringLiteral("无效的数值"));
        // For example, {"a": 1e2} becomes {"a": "100"}.
        out += '"';
        out += plainDecimal(json, i, j);
        out += '"';
        // The loop's ++i then lands on the first byte after the number.
        i = j - 1;
    }
    return out;
}

// The top level must be an array of objects; any other shape throws before rows are returned.
QList<Row> RowsFromJson(const QByteArray& json) {
    const QJsonDocument doc = parse(json);
    if (!doc.isArray())
        throw UserError(MessageKind::Error, QStringLiteral("JSON 必须是由行组成的数组。"));
    QList<Row> rows;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isObject())
            throw UserError(MessageKind::Error, QStringLiteral("JSON 数组中的每一行必须是对象。"));
        rows.append(rowFrom(v.toObject()));
    }
    return rows;
}

// Header and lines get the same key normalisation as rows before HeaderFromRow and LineFromRow
// read them.
BillDocument BillFromJson(const QByteArray& json) {
    const QJsonDocument doc = parse(json);
    if (!doc.isObject() || !doc.object().value(QStringLiteral("header")).isObject() ||
        !doc.object().value(QStringLiteral("lines")).isArray())
        throw UserError(MessageKind::Error,
                        QStringLiteral("JSON 必须是 {\"header\": {...}, \"lines\": [...]}。"));
    BillDocument b;
    b.header = HeaderFromRow(rowFrom(doc.object().value(QStringLiteral("header")).toObject()));
    for (const QJsonValue& v : doc.object().value(QStringLiteral("lines")).toArray()) {
        if (!v.isObject())
            throw UserError(MessageKind::Error, QStringLiteral("JSON 数组中的每一行必须是对象。"));
        b.lines.append(LineFromRow(rowFrom(v.toObject())));
    }
    return b;
}

QByteArray BillToJson(const BillDocument& doc) {
    // The bill's family chooses which header and line columns are written.
    const BillFamily family = doc.info().family;
    QJsonArray lines;
    for (const BillLine& l : doc.lines)
        lines.append(objectOf(l, LineTableColumns(family)));
    QJsonObject o;
    o.insert(QStringLiteral("header"), objectOf(doc.header, HeaderTableColumns(family)));
    o.insert(QStringLiteral("lines"), lines);
    return QJsonDocument(o).toJson(QJsonDocument::Indented).trimmed();
}

void WriteStock(Tdm& dm, const QString& ck, const QString& sp, std::FILE* out) {
    BoundSql s;
    // WHERE 1=1 lets each optional filter append with AND. Filter values are bound as trimmed
    // parameters, and rows come ordered by CKNAME, then SPCODE.
    s.sql = QStringLiteral("SELECT * FROM STOCKINFO WHERE 1=1");
    if (!ck.isEmpty()) {
        s.sql += QStringLiteral(" AND CKNAME=:ck");
        s.params.append({QStringLiteral("ck"), ck.trimmed()});
    }
    if (!sp.isEmpty()) {
        s.sql += QStringLiteral(" AND SPCODE=:sp");
        s.params.append({QStringLiteral("sp"), sp.trimmed()});
    }
    s.sql += QStringLiteral(" ORDER BY CKNAME, SPCODE");
    WriteRows(dm, s, out, toJson);
}

QByteArray GoodsJson(Tdm& dm, const QString& key) {
    PickFilter f;
    f.key = key;
    const db::ResultTable t = GoodsPickRows(dm, f);
    QJsonArray rows;
    for (const auto& values : t.rows) {
        QJsonObject o;
        for (int i = 0; i < t.columns.size(); ++i) {
            const db::Value& v = values[i];
            // An empty text becomes null here, where toJson would write the text itself.
            const bool empty = std::holds_alternative<QString>(v) && std::get<QString>(v).isEmpty();
            o.insert(t.columns[i].toUpper(), empty ? QJsonValue(QJsonValue::Null) : toJson(v));
        }
        rows.append(o);
    }
    return QJsonDocument(rows).toJson(QJsonDocument::Indented).trimmed();
}

void WriteBillList(Tdm& dm, BillCode type, const TSearchObj& search, std::FILE* out) {
    WriteRows(dm, bills::SearchRecord(type, search), out, toJson);
}

void JsonArrayWriter::write(const QByteArray& bytes) {
    // A short write throws, so a truncated array does not pass silently.
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_out) != size_t(bytes.size()))
        throw UserError(MessageKind::Error, QStringLiteral("无法写出结果。"));
}

namespace {

// A text as QJsonDocument writes it: UTF-8, with quotes, backslashes and control characters escaped.
void appendJsonString(QByteArray& out, const QString& text) {
    // Works on UTF-8 bytes. Bytes of 0x80 and above are copied unchanged, so non-ASCII text is
    // written as is rather than escaped.
    static const char hex[] = "0123456789abcdef";
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char ch : utf8) {
        const uchar c = uchar(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xf];
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

void appendJsonValue(QByteArray& out, const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        break;
    case QJsonValue::Bool:
        out += v.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double:
        // Doubles print in their shortest round-trip form; NaN and infinity have no JSON form and
        // become null.
        out += std::isfinite(v.toDouble())
                   ? QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest)
                   : QByteArray("null");
        break;
    case QJsonValue::String:
        appendJsonString(out, v.toString());
        break;
    default: // arrays and objects do not occur in a row of a table
        // Any other kind is written through a one-element compact array with its brackets cut off.
        out += QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        break;
    }
}

} // namespace

void JsonArrayWriter::add(const QStringList& names, const QList<QJsonValue>& values) {
    // The first row opens the array; each later row first ends the previous object with a comma.
    // Objects sit four spaces in and members eight.
    QByteArray text = m_open ? QByteArrayLiteral(",\n    {\n") : QByteArrayLiteral("[\n    {\n");
    for (qsizetype i = 0; i < names.size(); ++i) {
        text += "        ";
        appendJsonString(text, names[i]);
        text += ": ";
        // values.value(i) gives a null value where values is shorter than names, so every name is
        // still written.
        appendJsonValue(text, values.value(i));
        text += i + 1 < names.size() ? ",\n" : "\n";
    }
    text += "    }";
    write(text);
    m_open = true;
}

void JsonArrayWriter::finish() {
    // With no rows this writes the empty array's indented form. The flush pushes the whole array
    // out before the caller continues.
    write(m_open ? QByteArrayLiteral("\n]\n") : QByteArrayLiteral("[\n]\n"));
    std::fflush(m_out);
}

void WriteRows(Tdm& dm, const BoundSql& s, std::FILE* out, const JsonOf& value) {
    // The transaction is committed only after the last row has been written, and only then does
    // the writer close the array.
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dm.conn(), s.sql);
    s.bindTo(q);
    q.execute(tr);
    QStringList names = q.columnNames();
    for (QString& n : names)
        n = n.toUpper();
    // The columns in the order an object keeps its names (sorted), the first of a repeated name.
    QList<int> order;
    // indexOf gives the first position of a name, so only its first column is kept; for example,
    // ["ID","NAME","ID"] keeps columns 0 and 1.
    for (int i = 0; i < names.size(); ++i)
        if (names.indexOf(names[i]) == i)
            order.append(i);
    // Sorting by name gives add the name order it expects.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return names[a] < names[b]; });
    QStringList sorted;
    for (int i : order)
        sorted.append(names[i]);
    JsonArrayWriter writer(out);
    QList<QJsonValue> values;
    while (q.next()) {
        values.clear();
        for (int i : order)
            values.append(value(q.value(i)));
        writer.add(sorted, values);
    }
    tr.commit();
    writer.finish();
}

QJsonValue JsonValueOf(const db::Value& v) {
    return toJson(v);
}

} // namespace vx::cli
