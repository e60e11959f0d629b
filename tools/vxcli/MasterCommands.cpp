/*
 * Writes the goods picker's rows as JSON and reads row files for putting master data. JsonRowFile
 * reads a file holding an array of flat objects in 64 KiB pieces, one row per next call, and
 * throws Doubt at anything outside that narrow shape. PutJsonFile feeds PutMasterRows from that
 * reader, checking each row as it arrives. On a Doubt, or on a UserError when the file would not
 * read to its end, it starts over with the whole file through RowsFromJson, whose messages name
 * the line and column.
 */
#include "MasterCommands.h"

#include "CliJson.h"
#include "common/UserError.h"
#include "masterdata/GoodsSearch.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <map>

namespace vx::cli {

using namespace vx::masterdata;

namespace {

// Same as the listing commands' conversion, except that an empty text is written as null.
QJsonValue goodsValue(const db::Value& v) {
    if (db::isNull(v))
        return QJsonValue::Null;
    if (auto b = std::get_if<bool>(&v))
        return *b;
    if (auto i = std::get_if<qint64>(&v))
        return double(*i);
    if (auto c = std::get_if<Currency>(&v))
        return c->format(4);
    if (auto s = std::get_if<QString>(&v); s && s->isEmpty())
        return QJsonValue::Null;
    return db::toText(v);
}

} // namespace

void WriteGoodsJson(Tdm& dm, const QString& key, std::FILE* out) {
    PickFilter f;
    f.key = key;
    const BoundSql s = GoodsPickQuery(f);
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dm.conn(), s.sql);
    s.bindTo(q);
    q.execute(tr);
    QStringList cols = q.columnNames();
    for (QString& c : cols)
        c = c.toUpper();
    // Each row as the indented document writes an array element: its object one level in.
    std::fputs("[\n", out);
    bool first = true;
    while (q.next()) {
        QJsonObject o;
        for (int i = 0; i < cols.size(); ++i)
            o.insert(cols[i], goodsValue(q.value(i)));
        const QByteArray object = QJsonDocument(o).toJson(QJsonDocument::Indented);
        if (!first)
            std::fputs(",\n", out);
        first = false;
        qsizetype start = 0;
        while (start < object.size()) {
            qsizetype end = object.indexOf('\n', start);
            if (end < 0)
                end = object.size();
            if (end > start) {
                if (start > 0)
                    std::fputc('\n', out);
                std::fputs("    ", out);
                std::fwrite(object.constData() + start, 1, size_t(end - start), out);
            }
            start = end + 1;
        }
    }
    // With no rows the output is "[\n]\n"; otherwise the last object's line is ended first.
    std::fputs(first ? "]\n" : "\n]\n", out);
    // The transaction is committed only after the closing bracket has been written.
    tr.commit();
}

// --- the row reader

JsonRowFile::JsonRowFile(const QString& path) : m_file(path) {
    // A file that cannot be opened is also a Doubt, so PutJsonFile falls back to the whole-file
    // way, whose error names the path.
    if (!m_file.open(QIODevice::ReadOnly))
        throw Doubt{};
}

// Returns to the very start, before the opening bracket, so a second pass reads the rows again
// from the first.
void JsonRowFile::rewind() {
    m_file.seek(0);
    m_buf.clear();
    m_pos = 0;
    m_state = 0;
    m_first = true;
}

int JsonRowFile::peek() {
    if (m_pos >= m_buf.size()) {
        // The buffer is refilled in 64 KiB pieces; an empty read means the file has ended and
        // gives -1.
        m_buf = m_file.read(1 << 16);
        m_pos = 0;
        if (m_buf.isEmpty())
            return -1;
    }
    return uchar(m_buf[m_pos]);
}

int JsonRowFile::get() {
    const int c = peek();
    if (c >= 0)
        ++m_pos;
    return c;
}

void JsonRowFile::skipSpace() {
    for (int c = peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = peek())
        ++m_pos;
}

void JsonRowFile::expect(char c) {
    if (get() != c)
        throw Doubt{};
}

void JsonRowFile::literal(const char* word) {
    for (const char* p = word; *p; ++p)
        expect(*p);
}

namespace {

int hexValue(int c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void appendUtf8(QByteArray& out, char32_t u) {
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | (u >> 6));
        out += char(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += char(0xE0 | (u >> 12));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    } else {
        out += char(0xF0 | (u >> 18));
        out += char(0x80 | ((u >> 12) & 0x3F));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    }
}

} // namespace

QString JsonRowFile::string() {
    expect('"');
    QByteArray bytes;
    const auto hex4 = [&] {
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hexValue(get());
            if (h < 0)
                throw Doubt{};
            v = v * 16 + h;
        }
        return char32_t(v);
    };
    for (;;) {
        const int c = get();
        if (c < 0x20) // the end of the file, or a control character the writer should have escaped
            throw Doubt{};
        if (c == '"')
            break;
        if (c != '\\') {
            bytes += char(c);
            continue;
        }
        switch (get()) {
        case '"':
            bytes += '"';
            break;
        case '\\':
            bytes += '\\';
            break;
        case '/':
            bytes += '/';
            break;
        case 'b':
            bytes += '\b';
            break;
        case 'f':
            bytes += '\f';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 'r':
            bytes += '\r';
            break;
        case 't':
            bytes += '\t';
            break;
        case 'u': {
            char32_t u = hex4();
            if (u >= 0xD800 && u < 0xDC00) {
                expect('\\');
                expect('u');
                const char32_t low = hex4();
                if (low < 0xDC00 || low >= 0xE000)
                    throw Doubt{};
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            } else if (u >= 0xDC00 && u < 0xE000) {
                throw Doubt{};
            }
            appendUtf8(bytes, u);
            break;
        }
        default:
            throw Doubt{};
        }
    }
    // Plain bytes and escapes are gathered as UTF-8 and decoded once; invalid UTF-8 becomes a
    // Doubt rather than replacement characters.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decode(bytes);
    if (decode.hasError())
        throw Doubt{};
    return text;
}

// A number's own digits, as QuoteNumbers hands them on.
QString JsonRowFile::number() {
    QByteArray n;
    // Follows JSON's number grammar. A leading 0 takes no further digits, and the next character
    // must end the number, so "012" is a Doubt.
    const auto digit = [&] { return peek() >= '0' && peek() <= '9'; };
    const auto digits = [&] {
        if (!digit())
            throw Doubt{};
        while (digit())
            n += char(get());
    };
    if (peek() == '-')
        n += char(get());
    if (peek() == '0')
        n += char(get());
    else
        digits();
    if (peek() == '.') {
        n += char(get());
        digits();
    }
    if (peek() == 'e' || peek() == 'E') {
        n += char(get());
        if (peek() == '+' || peek() == '-')
            n += char(get());
        digits();
    }
    const int next = peek();
    if (next >= 0 && !QByteArrayView(" \t\r\n,]}").contains(char(next)))
        throw Doubt{};
    // Only ASCII signs, digits, points and exponent letters were collected, so the Latin-1
    // conversion is exact.
    return QString::fromLatin1(n);
}

// m_state is 0 before the opening bracket, 1 inside the array and 2 once its closing bracket has
// been read; from then on every call returns false.
bool JsonRowFile::next(Row& row) {
    row.clear();
    if (m_state == 2)
        return false;
    skipSpace();
    if (m_state == 0) {
        expect('[');
        m_state = 1;
        skipSpace();
    }
    bool end = false;
    // The first element needs no comma before it. Each later one needs a comma, or a closing
    // bracket that ends the array.
    if (m_first) {
        end = peek() == ']';
        if (end)
            ++m_pos;
    } else {
        const int c = get();
        end = c == ']';
        if (!end && c != ',')
            throw Doubt{};
        skipSpace();
    }
    if (end) {
        // Only whitespace may follow the closing bracket.
        skipSpace();
        if (peek() != -1)
            throw Doubt{};
        m_state = 2;
        return false;
    }
    m_first = false;
    // Keys in the order the document object keeps them (sorted, the last of equal keys winning),
    // so that keys differing only in case or spaces end as they did.
    expect('{');
    std::map<QString, db::Value> object;
    skipSpace();
    if (peek() == '}') {
        ++m_pos;
    } else {
        for (;;) {
            skipSpace();
            const QString key = string();
            skipSpace();
            expect(':');
            skipSpace();
            db::Value v;
            const int c = peek();
            // A value that is an array, an object or anything else unexpected is a Doubt.
            if (c == '"')
                v = string();
            else if (c == '-' || (c >= '0' && c <= '9'))
                v = number();
            else if (c == 't')
                literal("true"), v = true;
            else if (c == 'f')
                literal("false"), v = false;
            else if (c == 'n')
                literal("null"), v = db::Null{};
            else
                throw Doubt{};
            // A repeated key replaces the earlier value.
            object[key] = std::move(v);
            skipSpace();
            const int sep = get();
            if (sep == '}')
                break;
            if (sep != ',')
                throw Doubt{};
        }
    }
    // Keys are trimmed and upper-cased only after the whole object is read, walking the map in
    // sorted key order.
    for (auto& [key, value] : object)
        row.insert(key.trimmed().toUpper(), std::move(value));
    // Skipping space here lets the next call start straight at the comma or closing bracket.
    skipSpace();
    return true;
}

// --- put

namespace {

// Rows of a list, for the whole-file way.
MasterRowSource listSource(const QList<Row>& rows, qsizetype& at,
                           const std::function<void(const Row&, bool)>& beforeWrite) {
    // The lambdas hold rows and at by reference, so both must outlive the returned source. at is
    // the caller's cursor, and rewind sets it back to 0.
    MasterRowSource s;
    s.next = [&rows, &at](Row& r) {
        if (at >= rows.size())
            return false;
        r = rows[at++];
        return true;
    };
    s.rewind = [&at] { at = 0; };
    s.beforeWrite = beforeWrite;
    return s;
}

// Runs the streaming reader over the whole file only to learn whether it reads cleanly; a file it
// cannot open counts as not reading.
bool parsesToTheEnd(const QString& path) {
    try {
        JsonRowFile reader(path);
        Row r;
        while (reader.next(r)) {
        }
        return true;
    } catch (const JsonRowFile::Doubt&) {
        return false;
    }
}

} // namespace

PutResult PutJsonFile(Tdm& dm, const MasterTable& t, const QString& path,
                      const std::function<void(const Row&)>& checkRow,
                      const std::function<void(const Row&, bool exists)>& beforeWrite) {
    // The whole file at once: what the reader doubts is accepted or refused as it always was,
    // every row checked before any is written.
    const auto wholeFile = [&] {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw UserError(MessageKind::Error, QStringLiteral("cannot read ") + path);
        const QList<Row> rows = RowsFromJson(f.readAll());
        for (const Row& r : rows)
            checkRow(r);
        qsizetype at = 0;
        return PutMasterRows(dm, t, listSource(rows, at, beforeWrite));
    };
    // Streaming is tried first, with checkRow run on each row as the reader yields it. A Doubt at
    // the open or anywhere later restarts with the whole file.
    try {
        JsonRowFile reader(path);
        MasterRowSource s;
        s.next = [&](Row& r) {
            if (!reader.next(r))
                return false;
            checkRow(r);
            return true;
        };
        s.rewind = [&] { reader.rewind(); };
        s.beforeWrite = beforeWrite;
        return PutMasterRows(dm, t, s);
    } catch (const JsonRowFile::Doubt&) {
        return wholeFile();
    } catch (const UserError&) {
        // A fault in the text further on is named first, as when the file was read whole.
        if (!parsesToTheEnd(path))
            return wholeFile();
        throw;
    }
}

} // namespace vx::cli
