/*
 * Reads an .xlsx workbook. A Zip wrapper opens the package and hands out parts either whole,
 * parsed in place by pugixml, or as bounded chunks. open() follows the relationships from the
 * package root to the workbook, its shared strings and styles, records the date mode and whether
 * formulas were left uncalculated, and lists the worksheets in order. sheet() loads the shared
 * strings once, then streams one worksheet through QXmlStreamReader, tracks the path of element
 * names to pick out rows, cells, values and inline text, and hands each finished cell to
 * SheetBuilder. Every part is held to kXlsxMaxPartBytes, both by its declared size and by the
 * bytes that actually come out.
 */
#include "spreadsheet/XlsxReader.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QVarLengthArray>
#include <QXmlStreamReader>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace vx {
namespace {

// ---------------------------------------------------------------- XML helpers

const char* localName(const pugi::xml_node& n) {
    // Everything up to the first colon is dropped, so "x:row" and "row" compare equal; the pointer
    // is into the node's own name and lives as long as its document.
    const char* name = n.name();
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// Only element children count, matched by local name; when none matches the result is a null node,
// so a chain of child() calls through missing elements ends in a null node whose values read
// empty.
pugi::xml_node child(const pugi::xml_node& n, const char* name) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(localName(c), name) == 0)
            return c;
    return {};
}

// f is called for each matching element child in document order; text, comments and other node
// kinds are passed over.
template <typename F> void eachChild(const pugi::xml_node& n, const char* name, F f) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(localName(c), name) == 0)
            f(c);
}

// The relationship id of a node: r:id under whatever prefix.
QString relId(const pugi::xml_node& n) {
    // The first attribute with a prefix and the local part "id" wins; an unprefixed "id" does not
    // match, because a colon must be present.
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        const char* colon = std::strchr(name, ':');
        if (colon && std::strcmp(colon + 1, "id") == 0)
            return QString::fromUtf8(a.value());
    }
    return {};
}

// Text with the _xHHHH_ escapes of the format decoded.
QString xmlText(const char* raw) {
    // Text without "_x" is returned as it is. Otherwise "_x000D_" becomes the one character
    // 0x000D: i steps 6 here and 1 more in the loop, past all seven characters.
    QString s = QString::fromUtf8(raw);
    if (!s.contains(QStringLiteral("_x")))
        return s;
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // The escape needs both underscores and exactly four characters between "x" and the
        // closing underscore; a sequence whose four characters are not hex is copied character by
        // character.
        if (s.at(i) == u'_' && i + 6 < s.size() && s.at(i + 1) == u'x' && s.at(i + 6) == u'_') {
            bool ok = false;
            const uint code = s.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QChar(char16_t(code)));
                i += 6;
                continue;
            }
        }
        out.append(s.at(i));
    }
    return out;
}

// The text of a string item: its runs, without the phonetic reading (rPh).
QString runText(const pugi::xml_node& n) {
    QString text;
    // Only direct children are looked at: a "t" adds its text, an "r" adds the text of its first
    // "t"; every other child, such as rPh, adds nothing.
    for (pugi::xml_node p = n.first_child(); p; p = p.next_sibling()) {
        if (std::strcmp(localName(p), "t") == 0)
            text += xmlText(p.child_value());
        else if (std::strcmp(localName(p), "r") == 0)
            text += xmlText(child(p, "t").child_value());
    }
    return text;
}

// The folder part of a package path: "xl/workbook.xml" -> "xl/".
QString folderOf(const QString& part) {
    // A path without a slash has no folder and gives an empty string, so a relative target
    // resolves against the package root.
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString resolveTarget(const QString& base, const QString& target) {
    // A leading slash means the package root. ".." drops the last segment and never climbs above
    // the root; "." and empty segments vanish. Example: base "xl/workbook.xml", target
    // "../docProps/app.xml" gives "xl/../docProps/app.xml", then "docProps/app.xml".
    QString path = target.startsWith(u'/') ? target.mid(1) : folderOf(base) + target;
    QStringList out;
    for (const QString& seg : path.split(u'/')) {
        if (seg == QStringLiteral("..")) {
            if (!out.isEmpty())
                out.removeLast();
        } else if (!seg.isEmpty() && seg != QStringLiteral(".")) {
            out.append(seg);
        }
    }
    return out.join(u'/');
}

QString relsOf(const QString& part) {
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; an empty part gives "_rels/.rels", the
    // package's own relationships.
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// ---------------------------------------------------------------- number formats

bool isDateFormatCode(QString code) {
    // Quoted text, escapes and [colour]/[locale] sections say nothing about dates.
    QString plain;
    // Quoted text toggles off and on at each double quote; a backslash, underscore or asterisk
    // skips the character after it; text inside brackets, nested or not, is dropped.
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            ++bracket;
        } else if (c == u']') {
            bracket = std::max(0, bracket - 1);
        } else if (!bracket) {
            plain.append(c.toLower());
        }
    }
    plain.remove(QStringLiteral("general"));
    // Any y, m, d, h or s left over marks a date or time. "yyyy-mm-dd" and "[h]:mm" are dates (the
    // bracket goes, ":mm" stays); "[Red]0.00" and "0\"d\"" are not.
    for (QChar c : plain)
        if (c == u'y' || c == u'm' || c == u'd' || c == u'h' || c == u's')
            return true;
    return false;
}

// The built-in format ids taken as dates, used only when styles.xml defines no code of its own for
// the id.
bool isBuiltinDateFormat(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

// The built-in formats that matter for the text of a number.
QString builtinFormatCode(int id) {
    // Ids 1 and 49 are the only built-ins given a code; every other id gets an empty code.
    switch (id) {
    case 1:
        return QStringLiteral("0");
    case 49:
        return QStringLiteral("@");
    default:
        return {};
    }
}

// format is set only for a style that is not a date, so a date style never reaches
// NumberAsFormatted.
struct CellStyle {
    bool date = false;
    QString format; // the format code, where it may give a number its text
};

// ---------------------------------------------------------------- cell references

enum class Ref { Ok, Malformed, OutOfRange };

// "B12" -> column 1, row 11. Letters and digits are counted with the sheet's limits in
// view, so no reference can overflow them.
Ref parseRef(const char* ref, int* col, int* row) {
    // Letters count in bijective base 26, with either case folded to lower by OR-ing 0x20: "AB3"
    // gives 1*26+2 = 28, column 27, row 2. Both counts stop as soon as they pass their limit, so a
    // long run of letters or digits is OutOfRange before it can overflow.
    const char* p = ref;
    qint64 c = 0;
    for (; (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'); ++p) {
        c = c * 26 + ((*p | 0x20) - 'a' + 1);
        if (c > kSheetMaxColumns)
            return Ref::OutOfRange;
    }
    qint64 r = 0;
    const char* digits = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        r = r * 10 + (*p - '0');
        if (r > kSheetMaxRows)
            return Ref::OutOfRange;
    }
    // Reached only once both parts stayed in range: no letters, no digits or anything after the
    // digits (such as "$B$2" or "B2x") is Malformed; row 0 is OutOfRange.
    if (c == 0 || p == digits || *p != '\0')
        return Ref::Malformed;
    if (r == 0)
        return Ref::OutOfRange;
    *col = int(c - 1);
    *row = int(r - 1);
    return Ref::Ok;
}

// A row attribute: 1 .. kSheetMaxRows.
Ref parseRowNumber(const char* text, int* row) {
    // "12" gives row 11; "" and "12a" are Malformed; "0" and anything above kSheetMaxRows are
    // OutOfRange.
    qint64 r = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        r = r * 10 + (*p - '0');
        if (r > kSheetMaxRows)
            return Ref::OutOfRange;
    }
    if (p == text || *p != '\0')
        return Ref::Malformed;
    if (r == 0)
        return Ref::OutOfRange;
    *row = int(r - 1);
    return Ref::Ok;
}

bool toDouble(const char* text, double* out) {
    // Only spaces are trimmed, not tabs. std::from_chars must consume the whole rest, and it takes
    // no leading '+', so "+5" or "5 kg" fails and the cell becomes text.
    while (*text == ' ')
        ++text;
    const char* end = text + std::strlen(text);
    while (end > text && end[-1] == ' ')
        --end;
    if (text == end)
        return false;
    const auto r = std::from_chars(text, end, *out);
    return r.ec == std::errc() && r.ptr == end;
}

// ---------------------------------------------------------------- the package

// One parsed part; the document points into the bytes, which it parsed in place.
struct XmlPart {
    // The document points into bytes, and bytes is declared first, so it is destroyed after the
    // document that uses it.
    QByteArray bytes;
    pugi::xml_document doc;
};

class Zip {
public:
    // Any failure of zip_open, whatever err says, is reported as a file that is no workbook.
    explicit Zip(const QString& path) : m_path(path) {
        int err = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
        if (!m_zip)
            throw SheetError(SheetNoWorkbookText(path));
    }
    // zip_discard closes the archive without writing anything back to it.
    ~Zip() {
        if (m_zip)
            zip_discard(m_zip);
    }
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;

    // True when locate() finds the name, exactly or ignoring case.
    bool has(const QString& name) const { return locate(name) >= 0; }

    // An unpacked part, handed out in pieces. Neither the size the directory claims nor the
    // bytes that actually come out of the inflater may pass kXlsxMaxPartBytes.
    class Stream {
    public:
        // The size is checked against the limit before the entry is opened, so nothing is inflated
        // for a part that claims too much.
        Stream(const Zip& zip, const QString& name) : m_zip(zip), m_name(name) {
            const zip_int64_t index = zip.locate(name);
            if (index < 0)
                throw SheetError(SheetDamagedText(zip.m_path, QStringLiteral("缺少") + name));
            zip_stat_t st;
            zip_stat_init(&st);
            // A part whose directory entry gives no size is refused, since the size is needed to
            // check the stream's end.
            if (zip_stat_index(zip.m_zip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
                throw SheetError(SheetDamagedText(zip.m_path, name));
            if (st.size > zip_uint64_t(kXlsxMaxPartBytes))
                throw SheetError(zip.tooBig(name));
            m_size = qint64(st.size);
            m_file = zip_fopen_index(zip.m_zip, zip_uint64_t(index), 0);
            if (!m_file)
                throw SheetError(SheetDamagedText(zip.m_path, name));
        }
        ~Stream() { zip_fclose(m_file); }
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;
        qint64 size() const { return m_size; }

        // The next piece; empty at the end, once the whole part came out as the directory said.
        QByteArray next() {
            // Each piece is read into a 64 KiB buffer; m_read counts what actually came out, so a
            // part that inflates past its claim stops at the limit.
            QByteArray chunk(65536, Qt::Uninitialized);
            const zip_int64_t n = zip_fread(m_file, chunk.data(), zip_uint64_t(chunk.size()));
            if (n < 0)
                throw SheetError(SheetDamagedText(m_zip.m_path, m_name));
            m_read += n;
            if (m_read > kXlsxMaxPartBytes)
                throw SheetError(m_zip.tooBig(m_name));
            // At the end of the data the count must equal the declared size: a short part and one
            // longer than declared, but under the limit, both fail here.
            if (n == 0 && m_read != m_size)
                throw SheetError(SheetDamagedText(m_zip.m_path, m_name));
            // The buffer is cut to the bytes zip_fread returned; an empty result marks the end.
            chunk.truncate(qsizetype(n));
            return chunk;
        }

    private:
        const Zip& m_zip;
        QString m_name;
        zip_file_t* m_file = nullptr;
        qint64 m_size = 0;
        qint64 m_read = 0;
    };

    // The reserve is the declared size, which the Stream constructor already held to the limit.
    QByteArray read(const QString& name) const {
        Stream in(*this, name);
        QByteArray data;
        data.reserve(qsizetype(in.size()));
        for (QByteArray chunk = in.next(); !chunk.isEmpty(); chunk = in.next())
            data.append(chunk);
        return data;
    }

    // parse_embed_pcdata keeps an element's text in the element itself, so child_value() finds it;
    // a parse error reports the part as damaged.
    std::unique_ptr<XmlPart> xml(const QString& name) const {
        auto part = std::make_unique<XmlPart>();
        part->bytes = read(name);
        // In place and with element text kept in its element: a large sheet costs least.
        if (!part->doc.load_buffer_inplace(part->bytes.data(), size_t(part->bytes.size()),
                                           pugi::parse_default | pugi::parse_embed_pcdata))
            throw SheetError(SheetDamagedText(m_path, name));
        return part;
    }

private:
    // The limit is shown in whole megabytes, with the file name and the part name.
    QString tooBig(const QString& name) const {
        return QStringLiteral("EXCEL文件“%1”中的“%2”解压后超过%3MB，太大，无法读取。")
            .arg(QFileInfo(m_path).fileName(), name)
            .arg(kXlsxMaxPartBytes / (1024 * 1024));
    }

    // An exact match is tried first, so of two names differing only in case the exact one wins;
    // the case-insensitive search is the fallback.
    zip_int64_t locate(const QString& name) const {
        const QByteArray n = name.toUtf8();
        zip_int64_t i = zip_name_locate(m_zip, n.constData(), 0);
        if (i < 0)
            i = zip_name_locate(m_zip, n.constData(), ZIP_FL_NOCASE);
        return i;
    }

    QString m_path;
    zip_t* m_zip = nullptr;
};

// Relationship id -> (type, resolved target) of one part.
struct Rel {
    QString type;
    QString target;
};
// A part without a rels part has no relationships and gives an empty map. External targets are
// kept as written; others are resolved against the part. A repeated Id keeps the last entry.
QHash<QString, Rel> readRels(const Zip& zip, const QString& part) {
    QHash<QString, Rel> rels;
    const QString name = relsOf(part);
    if (!zip.has(name))
        return rels;
    const auto xml = zip.xml(name);
    eachChild(child(xml->doc, "Relationships"), "Relationship", [&](const pugi::xml_node& r) {
        const QString target = QString::fromUtf8(r.attribute("Target").value());
        const bool external = std::strcmp(r.attribute("TargetMode").value(), "External") == 0;
        rels.insert(QString::fromUtf8(r.attribute("Id").value()),
                    {QString::fromUtf8(r.attribute("Type").value()),
                     external ? target : resolveTarget(part, target)});
    });
    return rels;
}

// The sheet's name from workbook.xml and the resolved path of its worksheet part.
struct SheetPart {
    QString name;
    QString part;
};

class XlsxReader : public WorkbookReader {
public:
    // m_path and m_zip are built before open() runs, because they are declared in that order.
    explicit XlsxReader(const QString& path) : m_path(path), m_zip(path) { open(); }

    QStringList sheetNames() const override { return m_names; }
    Sheet sheet(int index) override;

private:
    void open();
    void loadSharedStrings();
    // Every caller relies on this never returning, so code after it in a branch does not run.
    [[noreturn]] void outOfRange(const QString& where) const {
        throw SheetError(SheetOutOfRangeText(m_path, where));
    }

    QString m_path;
    Zip m_zip;
    QStringList m_names;
    QList<SheetPart> m_parts;
    QString m_sharedStringsPart;
    QStringList m_sharedStrings;
    bool m_sharedStringsLoaded = false;
    // A cell's "s" attribute is an index into this list, which follows the order of xf under
    // cellXfs; it stays empty when there is no styles part.
    QList<CellStyle> m_styles; // by cellXfs index
    bool m_date1904 = false;
    // The writer asked for every formula to be computed on opening: the values it stored
    // beside them are no results.
    bool m_formulasUncalculated = false;
};

void XlsxReader::open() {
    // The default path is used when the package rels name no officeDocument; when several do, the
    // one kept is whichever QHash iteration meets last.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const Rel& r : readRels(m_zip, QString())) // the package's own _rels/.rels
        if (r.type.endsWith(QStringLiteral("/officeDocument")))
            workbookPart = r.target;
    if (!m_zip.has(workbookPart))
        throw SheetError(SheetNoWorkbookText(m_path));
    const QHash<QString, Rel> rels = readRels(m_zip, workbookPart);
    QString stylesPart;
    for (const Rel& r : rels) {
        if (r.type.endsWith(QStringLiteral("/sharedStrings")))
            m_sharedStringsPart = r.target;
        else if (r.type.endsWith(QStringLiteral("/styles")))
            stylesPart = r.target;
    }
    const auto wb = m_zip.xml(workbookPart);
    const pugi::xml_node root = child(wb->doc, "workbook");
    const QByteArray d1904(child(root, "workbookPr").attribute("date1904").value());
    // Both "1" and "true" are taken as set; a missing attribute reads as an empty string and
    // leaves it false.
    m_date1904 = d1904 == "1" || d1904 == "true";
    const QByteArray fullCalc(child(root, "calcPr").attribute("fullCalcOnLoad").value());
    m_formulasUncalculated = fullCalc == "1" || fullCalc == "true";
    // A sheet whose relationship is missing or not a worksheet is skipped in both lists, so
    // m_names and m_parts stay index for index.
    eachChild(child(root, "sheets"), "sheet", [&](const pugi::xml_node& s) {
        const Rel rel = rels.value(relId(s));
        if (!rel.type.endsWith(QStringLiteral("/worksheet")))
            return; // chart sheets hold no table
        m_parts.append({QString::fromUtf8(s.attribute("name").value()), rel.target});
        m_names.append(m_parts.last().name);
    });

    if (!stylesPart.isEmpty() && m_zip.has(stylesPart)) {
        const auto st = m_zip.xml(stylesPart);
        const pugi::xml_node ss = child(st->doc, "styleSheet");
        QHash<int, QString> codes;
        // numFmtId reads as 0 when it is missing or not a number.
        eachChild(child(ss, "numFmts"), "numFmt", [&](const pugi::xml_node& f) {
            codes.insert(f.attribute("numFmtId").as_int(),
                         QString::fromUtf8(f.attribute("formatCode").value()));
        });
        eachChild(child(ss, "cellXfs"), "xf", [&](const pugi::xml_node& xf) {
            const int id = xf.attribute("numFmtId").as_int();
            // A custom code for an id takes precedence over the built-in meaning of that id, for
            // the text as well as for the date test.
            const QString code = codes.contains(id) ? codes.value(id) : builtinFormatCode(id);
            CellStyle style;
            style.date = codes.contains(id) ? isDateFormatCode(code) : isBuiltinDateFormat(id);
            if (!style.date)
                style.format = code;
            m_styles.append(style);
        });
    }
}

void XlsxReader::loadSharedStrings() {
    // The flag is set before anything is read, so the part is looked for once per reader.
    if (m_sharedStringsLoaded)
        return;
    m_sharedStringsLoaded = true;
    if (m_sharedStringsPart.isEmpty() || !m_zip.has(m_sharedStringsPart))
        return;
    const auto xml = m_zip.xml(m_sharedStringsPart);
    // Each si is appended in order, so a cell's shared-string index is its position here.
    eachChild(child(xml->doc, "sst"), "si",
              [&](const pugi::xml_node& si) { m_sharedStrings.append(runText(si)); });
}

// A worksheet read as a stream of XML tokens straight from the package: memory follows the
// cells present, never the size of the markup around them.
class SheetXml {
public:
    SheetXml(const Zip& zip, const QString& part) : m_in(zip, part) {}

    QXmlStreamReader::TokenType next() {
        for (;;) {
            // When the reader runs out of data it asks for more: each piece is added and the token
            // read again. Once the part is exhausted the token is returned as it is, an Invalid
            // one included.
            const QXmlStreamReader::TokenType t = m_xml.readNext();
            if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || m_done)
                return t;
            const QByteArray chunk = m_in.next();
            if (chunk.isEmpty())
                m_done = true;
            else
                m_xml.addData(chunk);
        }
    }
    QXmlStreamReader& xml() { return m_xml; }

private:
    Zip::Stream m_in;
    QXmlStreamReader m_xml;
    bool m_done = false;
};

// Where a token stands in a worksheet.
enum Level { LWorksheet = 1, LSheetData, LRow, LCell, LCellChild, LRunOrText, LRunText };

// The element names that matter, as small codes: a path of them costs no allocation.
enum Name : quint8 { NOther, NWorksheet, NSheetData, NRow, NC, NV, NF, NIs, NT, NR };

// QXmlStreamReader gives the local name, so prefixes play no part; the switch on length keeps most
// comparisons to one.
Name nameOf(QStringView n) {
    switch (n.size()) {
    case 1:
        return n == u"c" ? NC : n == u"v" ? NV : n == u"f" ? NF : n == u"t" ? NT : n == u"r" ? NR : NOther;
    case 2:
        return n == u"is" ? NIs : NOther;
    case 3:
        return n == u"row" ? NRow : NOther;
    case 9:
        return n == u"worksheet" ? NWorksheet : n == u"sheetData" ? NSheetData : NOther;
    default:
        return NOther;
    }
}

// Only space, tab, CR and LF count; an empty string also counts as whitespace only.
bool whitespaceOnly(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; });
}

Sheet XlsxReader::sheet(int index) {
    loadSharedStrings();
    const SheetPart& ref = m_parts.at(index);
    SheetXml in(m_zip, ref.part);
    QXmlStreamReader& x = in.xml();
    SheetBuilder cells;
    // Both start at -1, so a row or cell without an "r" attribute takes the next index, beginning
    // at 0.
    int rowIndex = -1;
    int colIndex = -1;
    // The path of element names down from the document, as far as it matters here.
    QVarLengthArray<Name, 16> path;
    // at: the path is exactly level deep and ends in name. under: the path is deeper than level
    // and has name at that level. For the path worksheet, sheetData, row, c: at(LCell, NC) and
    // under(LRow, NRow) both hold.
    const auto at = [&](int level, Name name) { return path.size() == level && path.back() == name; };
    const auto under = [&](int level, Name name) { return path.size() > level && path[level - 1] == name; };
    // The cell being read.
    QByteArray refText, type, valueText;
    int style = 0;
    bool hasValue = false, formula = false, inlineText = false;
    QString text, piece;
    bool capture = false;

    // The order of the tests sets precedence: inline text first, then a formula with no stored or
    // trusted value, then a cell with no value, which is still added as an empty cell; then the t
    // attribute decides.
    const auto finishCell = [&] {
        const char* t = type.constData();
        const char* value = valueText.constData();
        SheetCell cell;
        if (inlineText) {
            cell.type = CellType::Text;
            cell.text = text;
        } else if (formula && (m_formulasUncalculated || !*value)) {
            // Without a value computed by a spreadsheet the cell cannot be imported; an
            // empty one would read as nothing, or as 0 in a price.
            cell.type = CellType::Formula;
        } else if (!hasValue) {
        } else if (std::strcmp(t, "s") == 0) {
            // The shared-string index must be a whole number within the table, or the file is
            // reported damaged with the cell's reference.
            int i = -1;
            const QByteArray number = valueText.trimmed();
            const auto r = std::from_chars(number.constData(), number.constData() + number.size(), i);
            if (r.ec != std::errc() || i < 0 || i >= m_sharedStrings.size())
                throw SheetError(SheetDamagedText(m_path, QString::fromUtf8(refText)));
            cell.type = CellType::Text;
            cell.text = m_sharedStrings.at(i);
        } else if (std::strcmp(t, "str") == 0) {
            cell.type = CellType::Text;
            cell.text = xmlText(value);
        } else if (std::strcmp(t, "b") == 0) {
            cell.type = CellType::Boolean;
            // Only "1" or "true" gives true; any other value gives false.
            cell.number = std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0;
        } else if (std::strcmp(t, "e") == 0) {
            cell.type = CellType::Error;
            cell.text = QString::fromUtf8(value);
        } else if (std::strcmp(t, "d") == 0) {
            cell.type = CellType::DateTime;
            // An ISO date that does not parse keeps the raw text as a text cell.
            cell.dateTime = QDateTime::fromString(QString::fromUtf8(value), Qt::ISODate);
            cell.dateTime.setTimeSpec(Qt::UTC);
            if (!cell.dateTime.isValid()) {
                cell.type = CellType::Text;
                cell.text = QString::fromUtf8(value);
            }
        } else {
            // No t attribute, "n", or any unknown type lands here: a value that is no number
            // becomes text.
            double d = 0;
            if (!toDouble(value, &d)) {
                cell.type = CellType::Text;
                cell.text = QString::fromUtf8(value);
            } else {
                cell.type = CellType::Number;
                cell.number = d;
                // A style index outside the table leaves a plain number with no text of its own.
                if (style >= 0 && style < m_styles.size()) {
                    if (m_styles[style].date) {
                        // A number beyond the dates stays the number it is.
                        const QDateTime dt = ExcelSerialToDateTime(d, m_date1904);
                        if (dt.isValid()) {
                            cell.type = CellType::DateTime;
                            cell.dateTime = dt;
                        }
                    } else {
                        cell.text = NumberAsFormatted(d, m_styles[style].format);
                    }
                }
            }
        }
        cells.add(rowIndex, colIndex, std::move(cell));
    };

    while (!x.atEnd()) {
        const QXmlStreamReader::TokenType token = in.next();
        // Malformed markup, and a part that ends in the middle of the document, both come out as
        // an Invalid token.
        if (token == QXmlStreamReader::Invalid)
            throw SheetError(SheetDamagedText(m_path, ref.part));
        if (token == QXmlStreamReader::StartElement) {
            // Every start element is pushed, unknown ones as NOther, so the path depth always
            // matches the nesting and each end element pops one.
            path.append(nameOf(x.name()));
            if (path.size() <= LSheetData) {
                continue;
            } else if (!under(LWorksheet, NWorksheet) || !under(LSheetData, NSheetData)) {
                continue;
            } else if (at(LRow, NRow)) {
                // An explicit "r" sets the row; without it the row follows the previous one. A new
                // row restarts the column count.
                const QByteArray r = x.attributes().value(QLatin1String("r")).toUtf8();
                if (!r.isEmpty()) {
                    if (parseRowNumber(r.constData(), &rowIndex) != Ref::Ok)
                        outOfRange(QStringLiteral("第%1行").arg(QString::fromUtf8(r).left(20)));
                } else if (++rowIndex >= kSheetMaxRows) {
                    outOfRange(QStringLiteral("第%1行").arg(rowIndex + 1));
                }
                colIndex = -1;
            } else if (at(LCell, NC) && under(LRow, NRow)) {
                const QXmlStreamAttributes attributes = x.attributes();
                // With an "r" the column comes from the reference; without it the cell takes the
                // next column.
                refText = attributes.value(QLatin1String("r")).toUtf8();
                if (!refText.isEmpty()) {
                    int refRow = 0;
                    const Ref ok = parseRef(refText.constData(), &colIndex, &refRow);
                    if (ok == Ref::OutOfRange)
                        outOfRange(QString::fromUtf8(refText).left(20));
                    if (ok == Ref::Malformed)
                        throw SheetError(SheetDamagedText(m_path, QString::fromUtf8(refText).left(20)));
                } else if (++colIndex >= kSheetMaxColumns) {
                    outOfRange(QStringLiteral("第%1行第%2列").arg(rowIndex + 1).arg(colIndex + 1));
                }
                type = attributes.value(QLatin1String("t")).toUtf8();
                // A missing or non-numeric "s" gives style 0.
                style = attributes.value(QLatin1String("s")).toInt();
                valueText.clear();
                text.clear();
                hasValue = formula = inlineText = false;
            } else if (path.size() == LCellChild && under(LCell, NC)) {
                // The first of each child counts, as a reader of the tree would take it.
                if (path.back() == NV && !hasValue) {
                    hasValue = true;
                    capture = true;
                    piece.clear();
                } else if (path.back() == NF) {
                    formula = true;
                } else if (path.back() == NIs && std::strcmp(type.constData(), "inlineStr") == 0) {
                    inlineText = true;
                }
            } else if (inlineText && under(LCellChild, NIs) &&
                       (at(LRunOrText, NT) || (at(LRunText, NT) && under(LRunOrText, NR)))) {
                capture = true;
                piece.clear();
            }
        } else if (token == QXmlStreamReader::Characters) {
            // Text may come in several Characters tokens, split at entity references or piece
            // boundaries, so the pieces are joined.
            if (capture)
                piece += x.text();
        } else if (token == QXmlStreamReader::EndElement) {
            if (capture) {
                capture = false;
                // A value of only whitespace counts as empty, so a formula with such a value
                // becomes a Formula cell.
                if (whitespaceOnly(piece))
                    piece.clear();
                // At cell-child depth the capture is the v value, kept raw; deeper it is inline
                // text, decoded and appended to the cell's text.
                if (path.size() == LCellChild)
                    valueText = piece.toUtf8();
                else
                    text += xmlText(piece.toUtf8().constData());
            }
            // The closing c of a cell inside a row inside sheetData completes it; path still holds
            // c here because it is popped only after.
            if (at(LCell, NC) && under(LRow, NRow) && under(LSheetData, NSheetData))
                finishCell();
            if (!path.isEmpty())
                path.pop_back();
        }
    }
    // Reached after the reader stops; any error it recorded reports the part as damaged.
    if (x.hasError())
        throw SheetError(SheetDamagedText(m_path, ref.part));
    // The cells go out under the sheet's name from workbook.xml.
    return cells.build(ref.name);
}

} // namespace

// Any SheetError raised while opening the package or reading its workbook passes to the caller.
std::unique_ptr<WorkbookReader> OpenXlsx(const QString& path) {
    return std::make_unique<XlsxReader>(path);
}

} // namespace vx
