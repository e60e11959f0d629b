#include "spreadsheet/SheetReader.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <freexl.h>
#include <pugixml.hpp>
#include <zip.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace vx {

// ---------------------------------------------------------------- cells and sheets

bool SheetCell::isBlank() const {
    return type == CellType::Null || (type == CellType::Text && text.trimmed().isEmpty());
}

QString SheetCell::displayText() const {
    switch (type) {
    case CellType::Text:
        return text;
    case CellType::Number:
        return QString::number(number, 'g', 15);
    case CellType::Boolean:
        return number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellType::DateTime:
        if (dateTime.time() == QTime(0, 0))
            return dateTime.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    default:
        return {};
    }
}

int Sheet::columnIndex(const QString& column) const {
    return int(columns.indexOf(column));
}

QDateTime ExcelSerialToDateTime(double serial, bool date1904) {
    QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // The 1900 system counts a 29 February 1900 that never was.
    if (!date1904 && serial < 61)
        base = base.addDays(1);
    const double day = std::floor(serial);
    const qint64 seconds = qint64(std::llround((serial - day) * 86400.0));
    return QDateTime(base.addDays(qint64(day)), QTime(0, 0), Qt::UTC).addSecs(seconds);
}

namespace {

struct PlacedCell {
    int row;
    int col;
    SheetCell cell;
};

bool holdsValue(const SheetCell& c) {
    return c.type != CellType::Null && !(c.type == CellType::Text && c.text.isEmpty());
}

// The table of a sheet from its cells: the first used row gives the titles.
Sheet makeSheet(const QString& name, QList<PlacedCell>& cells) {
    Sheet sheet;
    sheet.name = name;
    int minRow = INT_MAX, maxRow = -1, minCol = INT_MAX, maxCol = -1;
    for (const PlacedCell& p : cells) {
        if (!holdsValue(p.cell))
            continue;
        minRow = std::min(minRow, p.row);
        maxRow = std::max(maxRow, p.row);
        minCol = std::min(minCol, p.col);
        maxCol = std::max(maxCol, p.col);
    }
    if (maxRow < 0)
        return sheet;
    sheet.titleRow = minRow + 1;
    const int width = maxCol - minCol + 1;
    QVector<SheetCell> titles(width);
    sheet.rows.resize(maxRow - minRow);
    for (auto& row : sheet.rows)
        row.resize(width);
    for (PlacedCell& p : cells) {
        if (p.row < minRow || p.row > maxRow || p.col < minCol || p.col > maxCol)
            continue;
        if (p.row == minRow)
            titles[p.col - minCol] = std::move(p.cell);
        else
            sheet.rows[p.row - minRow - 1][p.col - minCol] = std::move(p.cell);
    }
    for (int c = 0; c < width; ++c) {
        QString title = titles[c].displayText().trimmed();
        if (title.isEmpty())
            title = QStringLiteral("F%1").arg(c + 1);
        if (sheet.columns.contains(title))
            title += QString::number(c + 1);
        sheet.columns.append(title);
    }
    return sheet;
}

QString damaged(const QString& detail) {
    return QStringLiteral("该EXCEL文件已损坏，无法读取（%1）。").arg(detail);
}

// ---------------------------------------------------------------- .xls: formula cells
//
// FreeXL hands out formula cells as empty. To tell them from empty cells we look for the
// FORMULA records ourselves: the compound file's workbook stream, then each sheet's records.

quint32 le16(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 2 > b.size())
        throw std::runtime_error("short read");
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8;
}
quint32 le32(const QByteArray& b, qsizetype at) {
    return le16(b, at) | le16(b, at + 2) << 16;
}

class CompoundFile {
public:
    explicit CompoundFile(const QByteArray& data) : m_data(data) {
        static const char sig[8] = {char(0xD0), char(0xCF), char(0x11), char(0xE0),
                                    char(0xA1), char(0xB1), char(0x1A), char(0xE1)};
        if (data.size() < 512 || std::memcmp(data.constData(), sig, 8) != 0)
            throw std::runtime_error("no compound file");
        m_sectorSize = 1u << le16(data, 30);
        m_miniSectorSize = 1u << le16(data, 32);
        if (m_sectorSize != 512 && m_sectorSize != 4096)
            throw std::runtime_error("sector size");
        const quint32 fatCount = le32(data, 44);
        m_firstDir = le32(data, 48);
        m_miniCutoff = le32(data, 56);
        m_firstMiniFat = le32(data, 60);
        QList<quint32> fatSectors;
        for (quint32 i = 0; i < 109 && quint32(fatSectors.size()) < fatCount; ++i)
            fatSectors.append(le32(data, 76 + 4 * i));
        quint32 difat = le32(data, 68);
        const quint32 perSector = m_sectorSize / 4;
        for (quint32 guard = 0; difat < kMaxSector && quint32(fatSectors.size()) < fatCount; ++guard) {
            if (guard > sectorCount())
                throw std::runtime_error("difat loop");
            const QByteArray s = sector(difat);
            for (quint32 i = 0; i + 1 < perSector && quint32(fatSectors.size()) < fatCount; ++i)
                fatSectors.append(le32(s, 4 * i));
            difat = le32(s, 4 * (perSector - 1));
        }
        for (quint32 fs : fatSectors) {
            const QByteArray s = sector(fs);
            for (quint32 i = 0; i < perSector; ++i)
                m_fat.append(le32(s, 4 * i));
        }
    }

    // The named stream (case-insensitive); empty when there is none.
    QByteArray stream(const QString& name) const {
        const QByteArray dir = chain(m_firstDir, m_fat, m_sectorSize, nullptr);
        QByteArray root;
        for (qsizetype at = 0; at + 128 <= dir.size(); at += 128) {
            const int type = quint8(dir[at + 66]);
            const int nameBytes = int(le16(dir, at + 64));
            const QString entry = QString::fromUtf16(reinterpret_cast<const char16_t*>(dir.constData() + at),
                                                     std::max(0, std::min(nameBytes, 64) / 2 - 1));
            const quint32 start = le32(dir, at + 116);
            const quint32 size = le32(dir, at + 120);
            if (type == 5)
                root = chain(start, m_fat, m_sectorSize, nullptr).left(le32(dir, at + 120));
            if (type != 2 || entry.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (size >= m_miniCutoff)
                return chain(start, m_fat, m_sectorSize, nullptr).left(size);
            const QByteArray miniFatBytes = chain(m_firstMiniFat, m_fat, m_sectorSize, nullptr);
            QList<quint32> miniFat;
            for (qsizetype i = 0; i + 4 <= miniFatBytes.size(); i += 4)
                miniFat.append(le32(miniFatBytes, i));
            return chain(start, miniFat, m_miniSectorSize, &root).left(size);
        }
        return {};
    }

private:
    static constexpr quint32 kMaxSector = 0xFFFFFFFA;

    quint32 sectorCount() const { return quint32(m_data.size() / m_sectorSize); }

    QByteArray sector(quint32 s) const {
        const qint64 at = (qint64(s) + 1) * m_sectorSize;
        if (at >= m_data.size())
            throw std::runtime_error("sector beyond the file");
        QByteArray b = m_data.mid(at, m_sectorSize);
        b.append(QByteArray(m_sectorSize - b.size(), '\0'));
        return b;
    }

    // Follows a chain of sectors, in the file or (with mini set) in the mini stream.
    QByteArray chain(quint32 start, const QList<quint32>& fat, quint32 size, const QByteArray* mini) const {
        QByteArray out;
        quint32 s = start;
        for (qsizetype guard = 0; s < kMaxSector; ++guard) {
            if (guard > fat.size() || s >= quint32(fat.size()))
                throw std::runtime_error("broken chain");
            if (mini) {
                const qint64 at = qint64(s) * size;
                if (at + size > mini->size())
                    throw std::runtime_error("mini sector beyond the mini stream");
                out.append(mini->mid(at, size));
            } else {
                out.append(sector(s));
            }
            s = fat[s];
        }
        return out;
    }

    QByteArray m_data;
    quint32 m_sectorSize = 512;
    quint32 m_miniSectorSize = 64;
    quint32 m_firstDir = 0;
    quint32 m_miniCutoff = 4096;
    quint32 m_firstMiniFat = 0;
    QList<quint32> m_fat;
};

qint64 cellKey(int row, int col) {
    return (qint64(row) << 16) | col;
}

// For each sheet of the workbook, in order, the cells that hold a formula.
QList<QSet<qint64>> scanFormulaCells(const QString& path) {
    QList<QSet<qint64>> result;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return result;
    try {
        const CompoundFile cf(f.readAll());
        QByteArray wb = cf.stream(QStringLiteral("Workbook"));
        if (wb.isEmpty())
            wb = cf.stream(QStringLiteral("Book"));
        QList<quint32> sheetStarts;
        qsizetype at = 0;
        int depth = 0;
        while (at + 4 <= wb.size()) {
            const quint32 type = le16(wb, at);
            const quint32 len = le16(wb, at + 2);
            if (type == 0x0809)
                ++depth;
            else if (type == 0x000A && --depth <= 0)
                break;
            else if (type == 0x0085 && depth == 1)
                sheetStarts.append(le32(wb, at + 4));
            at += 4 + len;
        }
        for (quint32 start : sheetStarts) {
            QSet<qint64> cells;
            at = start;
            depth = 0;
            while (at + 4 <= wb.size()) {
                const quint32 type = le16(wb, at);
                const quint32 len = le16(wb, at + 2);
                if (type == 0x0809)
                    ++depth;
                else if (type == 0x000A && --depth <= 0)
                    break;
                else if ((type == 0x0006 || type == 0x0206 || type == 0x0406) && depth == 1 && len >= 4)
                    cells.insert(cellKey(int(le16(wb, at + 4)), int(le16(wb, at + 6))));
                at += 4 + len;
            }
            result.append(cells);
        }
    } catch (const std::exception&) {
        // FreeXL reads what it can; without the scan formula cells stay empty.
    }
    return result;
}

// A workbook saved with a password to open is an encrypted package inside a compound file.
bool isEncryptedPackage(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    try {
        return !CompoundFile(f.readAll()).stream(QStringLiteral("EncryptedPackage")).isEmpty();
    } catch (const std::exception&) {
        return false;
    }
}

QString passwordText() {
    return QStringLiteral("该EXCEL文件设有密码，请先取消密码再导入。");
}

QString freexlFailure(int code) {
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("找不到该文件。");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("内存不足，无法读取该EXCEL文件。");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
        return QStringLiteral("该文件不是EXCEL工作簿（.xls或.xlsx文件）。");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("该文件中没有EXCEL工作簿。");
    case FREEXL_UNSUPPORTED_CHARSET:
        return QStringLiteral("该EXCEL文件的字符集不受支持。");
    default:
        return damaged(QStringLiteral("FreeXL %1").arg(code));
    }
}

// ---------------------------------------------------------------- .xlsx

const char* localName(const pugi::xml_node& n) {
    const char* name = n.name();
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

pugi::xml_node child(const pugi::xml_node& n, const char* name) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(localName(c), name) == 0)
            return c;
    return {};
}

template <typename F> void eachChild(const pugi::xml_node& n, const char* name, F f) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(localName(c), name) == 0)
            f(c);
}

// The relationship id of a node: r:id under whatever prefix.
QString relId(const pugi::xml_node& n) {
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
    QString s = QString::fromUtf8(raw);
    if (!s.contains(QStringLiteral("_x")))
        return s;
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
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

// The folder part of a package path: "xl/workbook.xml" -> "xl/".
QString folderOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString resolveTarget(const QString& base, const QString& target) {
    QString path = target.startsWith(u'/') ? target.mid(1) : folderOf(base) + target;
    QStringList out;
    for (const QString& seg : path.split(u'/')) {
        if (seg == QStringLiteral(".."))
            out.removeLast();
        else if (!seg.isEmpty() && seg != QStringLiteral("."))
            out.append(seg);
    }
    return out.join(u'/');
}

QString relsOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

bool isDateFormatCode(QString code) {
    // Quoted text, escapes and [colour]/[locale] sections say nothing about dates.
    QString plain;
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
    for (QChar c : plain)
        if (c == u'y' || c == u'm' || c == u'd' || c == u'h' || c == u's')
            return true;
    return false;
}

bool isBuiltinDateFormat(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

class Zip {
public:
    explicit Zip(const QString& path) {
        int err = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
        if (!m_zip)
            throw SheetError(QStringLiteral("该文件不是EXCEL工作簿（.xls或.xlsx文件）。"));
    }
    ~Zip() {
        if (m_zip)
            zip_discard(m_zip);
    }
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;

    bool has(const QString& name) const { return locate(name) >= 0; }

    QByteArray read(const QString& name) const {
        const zip_int64_t index = locate(name);
        if (index < 0)
            throw SheetError(damaged(QStringLiteral("缺少") + name));
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            throw SheetError(damaged(name));
        if (st.size > kMaxPart)
            throw SheetError(QStringLiteral("该EXCEL文件太大，无法读取。"));
        zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!file)
            throw SheetError(damaged(name));
        QByteArray data(qsizetype(st.size), '\0');
        zip_int64_t got = 0;
        while (got < zip_int64_t(st.size)) {
            const zip_int64_t n = zip_fread(file, data.data() + got, st.size - got);
            if (n <= 0)
                break;
            got += n;
        }
        zip_fclose(file);
        if (got != zip_int64_t(st.size))
            throw SheetError(damaged(name));
        return data;
    }

    pugi::xml_document xml(const QString& name) const {
        const QByteArray data = read(name);
        pugi::xml_document doc;
        if (!doc.load_buffer(data.constData(), size_t(data.size())))
            throw SheetError(damaged(name));
        return doc;
    }

private:
    static constexpr zip_uint64_t kMaxPart = 1024ull * 1024 * 1024;

    zip_int64_t locate(const QString& name) const {
        const QByteArray n = name.toUtf8();
        zip_int64_t i = zip_name_locate(m_zip, n.constData(), 0);
        if (i < 0)
            i = zip_name_locate(m_zip, n.constData(), ZIP_FL_NOCASE);
        return i;
    }

    zip_t* m_zip = nullptr;
};

// Relationship id -> (type, resolved target) of one part.
struct Rel {
    QString type;
    QString target;
};
QHash<QString, Rel> readRels(const Zip& zip, const QString& part) {
    QHash<QString, Rel> rels;
    const QString name = relsOf(part);
    if (!zip.has(name))
        return rels;
    const pugi::xml_document doc = zip.xml(name);
    eachChild(child(doc, "Relationships"), "Relationship", [&](const pugi::xml_node& r) {
        const QString target = QString::fromUtf8(r.attribute("Target").value());
        const bool external = std::strcmp(r.attribute("TargetMode").value(), "External") == 0;
        rels.insert(QString::fromUtf8(r.attribute("Id").value()),
                    {QString::fromUtf8(r.attribute("Type").value()),
                     external ? target : resolveTarget(part, target)});
    });
    return rels;
}

int columnOfRef(const char* ref, int* row) {
    int col = 0;
    const char* p = ref;
    for (; *p >= 'A' && *p <= 'Z'; ++p)
        col = col * 26 + (*p - 'A' + 1);
    for (; *p >= 'a' && *p <= 'z'; ++p)
        col = col * 26 + (*p - 'a' + 1);
    if (row) {
        int r = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            r = r * 10 + (*p - '0');
        *row = r - 1;
    }
    return col - 1;
}

bool toDouble(const char* text, double* out) {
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

struct XlsxSheetRef {
    QString name;
    QString part;
};

} // namespace

// ---------------------------------------------------------------- the workbook

struct Workbook::Impl {
    QString path;
    Format format = Format::Xlsx;
    QStringList names;
    // .xls
    const void* xls = nullptr;
    QList<QSet<qint64>> formulaCells;
    // .xlsx
    std::unique_ptr<Zip> zip;
    QList<XlsxSheetRef> parts;
    QStringList sharedStrings;
    bool sharedStringsLoaded = false;
    QString sharedStringsPart;
    QVector<bool> dateStyles;
    bool date1904 = false;

    ~Impl() {
        if (xls)
            freexl_close(xls);
    }

    void openXls();
    void openXlsx();
    Sheet readXls(int index);
    Sheet readXlsx(int index);
    void loadSharedStrings();
};

void Workbook::Impl::openXls() {
    const int rc = freexl_open(QFile::encodeName(path).constData(), &xls);
    if (rc != FREEXL_OK) {
        if (xls)
            freexl_close(xls);
        xls = nullptr;
        throw SheetError(isEncryptedPackage(path) ? passwordText() : freexlFailure(rc));
    }
    unsigned int password = 0;
    if (freexl_get_info(xls, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password == FREEXL_BIFF_OBFUSCATED)
        throw SheetError(passwordText());
    unsigned int count = 0;
    if (freexl_get_info(xls, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        throw SheetError(damaged(QStringLiteral("sheets")));
    for (unsigned int i = 0; i < count; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(xls, quint16(i), &name) != FREEXL_OK)
            throw SheetError(damaged(QStringLiteral("sheet %1").arg(i)));
        names.append(QString::fromUtf8(name ? name : ""));
    }
    formulaCells = scanFormulaCells(path);
}

Sheet Workbook::Impl::readXls(int index) {
    if (freexl_select_active_worksheet(xls, quint16(index)) != FREEXL_OK)
        throw SheetError(damaged(names.value(index)));
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(xls, &rows, &cols) != FREEXL_OK)
        throw SheetError(damaged(names.value(index)));
    const QSet<qint64> formulas = formulaCells.value(index);
    QList<PlacedCell> cells;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(xls, r, c, &v) != FREEXL_OK)
                continue;
            SheetCell cell;
            switch (v.type) {
            case FREEXL_CELL_INT:
                cell.type = CellType::Number;
                cell.number = v.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                cell.type = CellType::Number;
                cell.number = v.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                cell.type = CellType::Text;
                cell.text = QString::fromUtf8(v.value.text_value);
                break;
            case FREEXL_CELL_DATE:
                cell.type = CellType::DateTime;
                cell.dateTime = QDateTime(
                    QDate::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd")),
                    QTime(0, 0), Qt::UTC);
                break;
            case FREEXL_CELL_DATETIME:
                cell.type = CellType::DateTime;
                cell.dateTime = QDateTime::fromString(QString::fromLatin1(v.value.text_value),
                                                      QStringLiteral("yyyy-MM-dd hh:mm:ss"));
                cell.dateTime.setTimeSpec(Qt::UTC);
                break;
            case FREEXL_CELL_TIME:
                cell.type = CellType::Text;
                cell.text = QString::fromLatin1(v.value.text_value);
                break;
            default:
                if (formulas.contains(cellKey(int(r), c)))
                    cell.type = CellType::Formula;
                break;
            }
            if (cell.type != CellType::Null)
                cells.append({int(r), int(c), std::move(cell)});
        }
    }
    return makeSheet(names.value(index), cells);
}

void Workbook::Impl::openXlsx() {
    zip = std::make_unique<Zip>(path);
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const Rel& r : readRels(*zip, QString())) // the package's own _rels/.rels
        if (r.type.endsWith(QStringLiteral("/officeDocument")))
            workbookPart = r.target;
    if (!zip->has(workbookPart))
        throw SheetError(QStringLiteral("该文件不是EXCEL工作簿（.xls或.xlsx文件）。"));
    const QHash<QString, Rel> rels = readRels(*zip, workbookPart);
    QString stylesPart;
    for (const Rel& r : rels) {
        if (r.type.endsWith(QStringLiteral("/sharedStrings")))
            sharedStringsPart = r.target;
        else if (r.type.endsWith(QStringLiteral("/styles")))
            stylesPart = r.target;
    }
    const pugi::xml_document wb = zip->xml(workbookPart);
    const pugi::xml_node root = child(wb, "workbook");
    const pugi::xml_node pr = child(root, "workbookPr");
    const QByteArray d1904(pr.attribute("date1904").value());
    date1904 = d1904 == "1" || d1904 == "true";
    eachChild(child(root, "sheets"), "sheet", [&](const pugi::xml_node& s) {
        const Rel rel = rels.value(relId(s));
        if (!rel.type.endsWith(QStringLiteral("/worksheet")))
            return; // chart sheets hold no table
        parts.append({QString::fromUtf8(s.attribute("name").value()), rel.target});
        names.append(parts.last().name);
    });

    if (!stylesPart.isEmpty() && zip->has(stylesPart)) {
        const pugi::xml_document st = zip->xml(stylesPart);
        const pugi::xml_node ss = child(st, "styleSheet");
        QSet<int> dateFormats;
        eachChild(child(ss, "numFmts"), "numFmt", [&](const pugi::xml_node& f) {
            if (isDateFormatCode(QString::fromUtf8(f.attribute("formatCode").value())))
                dateFormats.insert(f.attribute("numFmtId").as_int());
        });
        eachChild(child(ss, "cellXfs"), "xf", [&](const pugi::xml_node& xf) {
            const int id = xf.attribute("numFmtId").as_int();
            dateStyles.append(dateFormats.contains(id) || isBuiltinDateFormat(id));
        });
    }
}

void Workbook::Impl::loadSharedStrings() {
    if (sharedStringsLoaded)
        return;
    sharedStringsLoaded = true;
    if (sharedStringsPart.isEmpty() || !zip->has(sharedStringsPart))
        return;
    const pugi::xml_document doc = zip->xml(sharedStringsPart);
    eachChild(child(doc, "sst"), "si", [&](const pugi::xml_node& si) {
        QString text;
        for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
            if (std::strcmp(localName(c), "t") == 0)
                text += xmlText(c.child_value());
            else if (std::strcmp(localName(c), "r") == 0)
                text += xmlText(child(c, "t").child_value());
            // rPh holds the phonetic reading, not part of the text
        }
        sharedStrings.append(text);
    });
}

Sheet Workbook::Impl::readXlsx(int index) {
    loadSharedStrings();
    const XlsxSheetRef& ref = parts.at(index);
    const pugi::xml_document doc = zip->xml(ref.part);
    const pugi::xml_node data = child(child(doc, "worksheet"), "sheetData");
    QList<PlacedCell> cells;
    int rowIndex = -1;
    eachChild(data, "row", [&](const pugi::xml_node& row) {
        const int r = row.attribute("r").as_int(0);
        rowIndex = r > 0 ? r - 1 : rowIndex + 1;
        int colIndex = -1;
        eachChild(row, "c", [&](const pugi::xml_node& c) {
            const char* refText = c.attribute("r").value();
            colIndex = *refText ? columnOfRef(refText, nullptr) : colIndex + 1;
            if (colIndex < 0)
                return;
            const char* t = c.attribute("t").value();
            const pugi::xml_node v = child(c, "v");
            const pugi::xml_node f = child(c, "f");
            const char* value = v.child_value();
            SheetCell cell;
            if (std::strcmp(t, "inlineStr") == 0) {
                const pugi::xml_node is = child(c, "is");
                cell.type = CellType::Text;
                for (pugi::xml_node p = is.first_child(); p; p = p.next_sibling()) {
                    if (std::strcmp(localName(p), "t") == 0)
                        cell.text += xmlText(p.child_value());
                    else if (std::strcmp(localName(p), "r") == 0)
                        cell.text += xmlText(child(p, "t").child_value());
                }
            } else if (!v) {
                if (f)
                    cell.type = CellType::Formula;
            } else if (std::strcmp(t, "s") == 0) {
                const int i = QByteArray(value).trimmed().toInt();
                cell.type = CellType::Text;
                cell.text = sharedStrings.value(i);
            } else if (std::strcmp(t, "str") == 0) {
                cell.type = CellType::Text;
                cell.text = xmlText(value);
            } else if (std::strcmp(t, "b") == 0) {
                cell.type = CellType::Boolean;
                cell.number = std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0;
            } else if (std::strcmp(t, "e") == 0) {
                cell.type = CellType::Error;
                cell.text = QString::fromUtf8(value);
            } else if (std::strcmp(t, "d") == 0) {
                cell.type = CellType::DateTime;
                cell.dateTime = QDateTime::fromString(QString::fromUtf8(value), Qt::ISODate);
                cell.dateTime.setTimeSpec(Qt::UTC);
                if (!cell.dateTime.isValid()) {
                    cell.type = CellType::Text;
                    cell.text = QString::fromUtf8(value);
                }
            } else {
                double d = 0;
                if (!toDouble(value, &d)) {
                    cell.type = CellType::Text;
                    cell.text = QString::fromUtf8(value);
                } else {
                    cell.type = CellType::Number;
                    cell.number = d;
                    const int style = c.attribute("s").as_int(0);
                    if (style >= 0 && style < dateStyles.size() && dateStyles[style]) {
                        cell.type = CellType::DateTime;
                        cell.dateTime = ExcelSerialToDateTime(d, date1904);
                    }
                }
            }
            if (cell.type != CellType::Null)
                cells.append({rowIndex, colIndex, std::move(cell)});
        });
    });
    return makeSheet(ref.name, cells);
}

Workbook::Workbook(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Workbook::~Workbook() = default;
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;

Workbook Workbook::open(const QString& path) {
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        throw SheetError(QStringLiteral("找不到或打不开该文件：") + path);
    const QByteArray head = f.read(8);
    f.close();
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    if (head.startsWith(QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))) {
        impl->format = Format::Xls;
        impl->openXls();
    } else if (head.startsWith(QByteArrayLiteral("PK\x03\x04"))) {
        impl->format = Format::Xlsx;
        impl->openXlsx();
    } else {
        throw SheetError(QStringLiteral("该文件不是EXCEL工作簿（.xls或.xlsx文件）。"));
    }
    if (impl->names.isEmpty())
        throw SheetError(QStringLiteral("该EXCEL文件中没有工作表。"));
    return Workbook(std::move(impl));
}

QString Workbook::path() const {
    return d->path;
}

Workbook::Format Workbook::format() const {
    return d->format;
}

QStringList Workbook::sheetNames() const {
    return d->names;
}

Sheet Workbook::sheet(int index) const {
    if (index < 0 || index >= d->names.size())
        throw SheetError(QStringLiteral("工作簿中没有第%1个工作表。").arg(index + 1));
    return d->format == Format::Xls ? d->readXls(index) : d->readXlsx(index);
}

Sheet Workbook::sheet(const QString& name) const {
    const qsizetype i = d->names.indexOf(name);
    if (i < 0)
        throw SheetError(QStringLiteral("工作簿中没有名为“%1”的工作表。").arg(name));
    return sheet(int(i));
}

} // namespace vx
