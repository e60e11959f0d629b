#include "spreadsheet/XlsReader.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <freexl.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vx {
namespace {

// A compound file or BIFF stream that does not hold together; the text names the fault.
struct Damage {
    QString detail;
};

quint32 le16(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 2 > b.size())
        throw Damage{QStringLiteral("记录不完整")};
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8;
}
quint32 le32(const QByteArray& b, qsizetype at) {
    return le16(b, at) | le16(b, at + 2) << 16;
}

// ---------------------------------------------------------------- the compound file
//
// Every number in it is the sender's: sector sizes are checked before they are shifted by,
// a chain may visit each sector once (so it is never longer than the file), and a FAT is
// never larger than the file's own sectors.

class CompoundFile {
public:
    explicit CompoundFile(const QByteArray& data) : m_data(data) {
        static const char sig[8] = {char(0xD0), char(0xCF), char(0x11), char(0xE0),
                                    char(0xA1), char(0xB1), char(0x1A), char(0xE1)};
        if (data.size() < 512 || std::memcmp(data.constData(), sig, 8) != 0)
            throw Damage{QStringLiteral("文件头无效")};
        const quint32 sectorShift = le16(data, 30);
        const quint32 miniShift = le16(data, 32);
        if ((sectorShift != 9 && sectorShift != 12) || miniShift != 6)
            throw Damage{QStringLiteral("扇区大小无效")};
        m_sectorSize = 1u << sectorShift;
        m_miniSectorSize = 1u << miniShift;
        if (data.size() < qsizetype(m_sectorSize))
            throw Damage{QStringLiteral("文件头不完整")};
        m_sectorCount = quint32((data.size() - m_sectorSize + m_sectorSize - 1) / m_sectorSize);

        const quint32 fatCount = le32(data, 44);
        m_firstDir = le32(data, 48);
        m_miniCutoff = le32(data, 56);
        m_firstMiniFat = le32(data, 60);
        if (fatCount > m_sectorCount)
            throw Damage{QStringLiteral("分配表大于文件")};
        std::vector<quint32> fatSectors;
        for (quint32 i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(le32(data, 76 + 4 * i));
        const quint32 perSector = m_sectorSize / 4;
        std::vector<bool> seen(m_sectorCount);
        for (quint32 difat = le32(data, 68); difat < kMaxSector && fatSectors.size() < fatCount;) {
            visit(seen, difat);
            const QByteArray s = sector(difat);
            for (quint32 i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i)
                fatSectors.push_back(le32(s, 4 * i));
            difat = le32(s, 4 * (perSector - 1));
        }
        if (fatSectors.size() < fatCount)
            throw Damage{QStringLiteral("分配表不完整")};
        std::fill(seen.begin(), seen.end(), false);
        m_fat.reserve(fatSectors.size() * perSector);
        for (quint32 fs : fatSectors) {
            visit(seen, fs);
            const QByteArray s = sector(fs);
            for (quint32 i = 0; i < perSector; ++i)
                m_fat.push_back(le32(s, 4 * i));
        }
    }

    // The named stream (case-insensitive); empty when there is none.
    QByteArray stream(const QString& name) const {
        const QByteArray dir = chain(m_firstDir, m_fat, m_sectorSize, nullptr);
        if (dir.size() < 128 || quint8(dir[66]) != 5)
            throw Damage{QStringLiteral("目录无效")};
        // FreeXL finds its stream by its own reading of the names: a name whose length does not
        // hold, or a second stream of the same name, would let it read another stream than the
        // one checked here.
        QByteArray found;
        bool seen = false;
        for (qsizetype at = 128; at + 128 <= dir.size(); at += 128) {
            const int type = quint8(dir[at + 66]);
            if (type == 0)
                continue;
            const int nameBytes = int(le16(dir, at + 64));
            if (nameBytes < 2 || nameBytes > 64 || nameBytes % 2 != 0 || le16(dir, at + nameBytes - 2) != 0)
                throw Damage{QStringLiteral("目录项名称无效")};
            const QString entry = QString::fromUtf16(reinterpret_cast<const char16_t*>(dir.constData() + at),
                                                     nameBytes / 2 - 1);
            if (type != 2 || entry.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (seen)
                throw Damage{QStringLiteral("数据流重复")};
            seen = true;
            const quint32 start = le32(dir, at + 116);
            const quint32 size = le32(dir, at + 120);
            QByteArray data;
            if (size >= m_miniCutoff) {
                data = chain(start, m_fat, m_sectorSize, nullptr);
            } else {
                const QByteArray root =
                    chain(le32(dir, 116), m_fat, m_sectorSize, nullptr).left(le32(dir, 120));
                const QByteArray miniFatBytes = chain(m_firstMiniFat, m_fat, m_sectorSize, nullptr);
                std::vector<quint32> miniFat;
                miniFat.reserve(size_t(miniFatBytes.size() / 4));
                for (qsizetype i = 0; i + 4 <= miniFatBytes.size(); i += 4)
                    miniFat.push_back(le32(miniFatBytes, i));
                data = chain(start, miniFat, m_miniSectorSize, &root);
            }
            if (data.size() < qsizetype(size))
                throw Damage{QStringLiteral("数据流比声明的短")};
            found = data.left(size);
        }
        return found;
    }

private:
    static constexpr quint32 kMaxSector = 0xFFFFFFFA;

    void visit(std::vector<bool>& seen, quint32 s) const {
        if (s >= seen.size())
            throw Damage{QStringLiteral("扇区超出文件")};
        if (seen[s])
            throw Damage{QStringLiteral("扇区链循环")};
        seen[s] = true;
    }

    QByteArray sector(quint32 s) const {
        if (s >= m_sectorCount)
            throw Damage{QStringLiteral("扇区超出文件")};
        const qint64 at = (qint64(s) + 1) * m_sectorSize;
        QByteArray b = m_data.mid(at, m_sectorSize);
        b.append(QByteArray(m_sectorSize - b.size(), '\0'));
        return b;
    }

    // Follows a chain of sectors, in the file or (with mini set) in the mini stream. Each
    // sector may come once: a chain that returns to one is a loop.
    QByteArray chain(quint32 start, const std::vector<quint32>& fat, quint32 size,
                     const QByteArray* mini) const {
        QByteArray out;
        const size_t limit = mini ? size_t(mini->size() / size) : size_t(m_sectorCount);
        std::vector<bool> seen(std::min(fat.size(), limit));
        for (quint32 s = start; s < kMaxSector; s = fat[s]) {
            visit(seen, s);
            if (mini)
                out.append(mini->mid(qint64(s) * size, size));
            else
                out.append(sector(s));
        }
        return out;
    }

    QByteArray m_data;
    quint32 m_sectorSize = 512;
    quint32 m_miniSectorSize = 64;
    quint32 m_sectorCount = 0;
    quint32 m_firstDir = 0;
    quint32 m_miniCutoff = 4096;
    quint32 m_firstMiniFat = 0;
    std::vector<quint32> m_fat;
};

// ---------------------------------------------------------------- the BIFF records
//
// FreeXL hands out formula cells as empty and says nothing of number formats. Both come
// from the workbook stream's own records: FORMAT and XF in the globals, and each sheet's
// cell records.

qint64 cellKey(quint32 row, quint32 col) {
    return (qint64(row) << 16) | col;
}

struct SheetScan {
    QSet<qint64> formulas;
    QHash<qint64, QString> formats; // cells whose format gives their number a text
    quint64 dimensionCells = 0;     // rows x columns the sheet's DIMENSIONS record claims
};

// A BIFF8 string: 16-bit count, flags (bit 0: two bytes a character), characters.
QString biffString(const QByteArray& b, qsizetype at) {
    const quint32 count = le16(b, at);
    const bool wide = at + 2 < b.size() && (quint8(b[at + 2]) & 1);
    at += 3;
    QString s;
    for (quint32 i = 0; i < count && at + (wide ? 2 : 1) <= b.size(); ++i) {
        s.append(QChar(char16_t(wide ? le16(b, at) : quint8(b[at]))));
        at += wide ? 2 : 1;
    }
    return s;
}

QList<SheetScan> scanWorkbook(const QByteArray& wb) {
    QHash<quint32, QString> formatCodes{{1, QStringLiteral("0")}, {49, QStringLiteral("@")}};
    QList<QString> xfFormats;
    std::vector<quint32> sheetStarts;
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
            sheetStarts.push_back(le32(wb, at + 4));
        else if (type == 0x041E && depth == 1 && len >= 5)
            formatCodes.insert(le16(wb, at + 4), biffString(wb.left(at + 4 + len), at + 6));
        else if (type == 0x00E0 && depth == 1 && len >= 4)
            xfFormats.append(formatCodes.value(le16(wb, at + 6)));
        at += 4 + len;
    }
    auto formatted = [&](quint32 xf) {
        return xf < quint32(xfFormats.size()) ? xfFormats.at(xf) : QString();
    };

    // A sheet's records end at its EOF, and at the latest where the next sheet begins: no
    // record is read twice however the offsets point.
    std::vector<quint32> sorted = sheetStarts;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        throw Damage{QStringLiteral("工作表重叠")};
    QList<SheetScan> result;
    for (quint32 start : sheetStarts) {
        const auto next = std::upper_bound(sorted.begin(), sorted.end(), start);
        const qsizetype end = next == sorted.end() ? wb.size() : std::min<qsizetype>(*next, wb.size());
        SheetScan scan;
        at = start;
        depth = 0;
        while (at + 4 <= end) {
            const quint32 type = le16(wb, at);
            const quint32 len = le16(wb, at + 2);
            const qsizetype body = at + 4;
            if (type == 0x0809) {
                ++depth;
            } else if (type == 0x000A && --depth <= 0) {
                break;
            } else if (depth != 1) {
            } else if ((type == 0x0006 || type == 0x0206 || type == 0x0406) && len >= 4) {
                scan.formulas.insert(cellKey(le16(wb, body), le16(wb, body + 2)));
            } else if ((type == 0x0203 || type == 0x027E) && len >= 6) {
                const QString code = formatted(le16(wb, body + 4));
                if (!code.isEmpty())
                    scan.formats.insert(cellKey(le16(wb, body), le16(wb, body + 2)), code);
            } else if (type == 0x00BD && len >= 6) { // MULRK: row, first column, (XF, RK)...
                const quint32 row = le16(wb, body);
                const quint32 first = le16(wb, body + 2);
                for (quint32 i = 0; 4 + 6 * (i + 1) + 2 <= len; ++i) {
                    const QString code = formatted(le16(wb, body + 4 + 6 * i));
                    if (!code.isEmpty())
                        scan.formats.insert(cellKey(row, first + i), code);
                }
            } else if (type == 0x0200 && len >= 10) {
                const quint64 rows =
                    le32(wb, body + 4) - quint64(std::min(le32(wb, body), le32(wb, body + 4)));
                const quint64 cols =
                    le16(wb, body + 10) - quint64(std::min(le16(wb, body + 8), le16(wb, body + 10)));
                scan.dimensionCells = rows * cols;
            }
            at += 4 + len;
        }
        result.append(scan);
    }
    return result;
}

// FreeXL sets aside a slot for every cell of the rectangle a sheet's DIMENSIONS record
// claims, before it reads a cell: a file of a few kilobytes could claim gigabytes.
constexpr quint64 kMaxClaimedCells = 8ull * 1024 * 1024;

QString passwordText() {
    return QStringLiteral("该EXCEL文件设有密码，请先取消密码再导入。");
}

QString freexlFailure(const QString& path, int code) {
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("找不到该文件。");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("内存不足，无法读取该EXCEL文件。");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
        return SheetNoWorkbookText(path);
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("该文件中没有EXCEL工作簿。");
    case FREEXL_UNSUPPORTED_CHARSET:
        return QStringLiteral("该EXCEL文件的字符集不受支持。");
    default:
        return SheetDamagedText(path, QStringLiteral("FreeXL %1").arg(code));
    }
}

class XlsReader : public WorkbookReader {
public:
    explicit XlsReader(const QString& path) : m_path(path) { open(); }

    QStringList sheetNames() const override { return m_names; }
    Sheet sheet(int index) override;

private:
    void open();

    QString m_path;
    struct Close {
        void operator()(const void* xls) const { freexl_close(xls); }
    };
    // Closed also when open() throws after FreeXL opened the file: the destructor of a
    // reader whose constructor throws never runs.
    std::unique_ptr<const void, Close> m_xls;
    QStringList m_names;
    QList<SheetScan> m_scans;
};

void XlsReader::open() {
    // Our own walk comes first: FreeXL only sees a file whose structure holds.
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        throw SheetError(QStringLiteral("找不到或打不开该文件：") + m_path);
    try {
        const CompoundFile cf(f.readAll());
        f.close();
        // A workbook saved with a password to open is an encrypted package.
        if (!cf.stream(QStringLiteral("EncryptedPackage")).isEmpty())
            throw SheetError(passwordText());
        QByteArray wb = cf.stream(QStringLiteral("Workbook"));
        if (wb.isEmpty())
            wb = cf.stream(QStringLiteral("Book"));
        if (wb.isEmpty())
            throw SheetError(freexlFailure(m_path, FREEXL_BIFF_WORKBOOK_NOT_FOUND));
        m_scans = scanWorkbook(wb);
    } catch (const Damage& d) {
        throw SheetError(SheetDamagedText(m_path, d.detail));
    }
    quint64 claimed = 0;
    for (const SheetScan& s : m_scans)
        claimed += s.dimensionCells;
    if (claimed > kMaxClaimedCells)
        throw SheetError(SheetDamagedText(m_path, QStringLiteral("工作表声明的范围过大")));

    const void* xls = nullptr;
    const int rc = freexl_open(QFile::encodeName(m_path).constData(), &xls);
    m_xls.reset(xls);
    if (rc != FREEXL_OK)
        throw SheetError(freexlFailure(m_path, rc));
    unsigned int password = 0;
    if (freexl_get_info(m_xls.get(), FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password == FREEXL_BIFF_OBFUSCATED)
        throw SheetError(passwordText());
    unsigned int count = 0;
    if (freexl_get_info(m_xls.get(), FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        throw SheetError(SheetDamagedText(m_path, QStringLiteral("sheets")));
    for (unsigned int i = 0; i < count; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(m_xls.get(), quint16(i), &name) != FREEXL_OK)
            throw SheetError(SheetDamagedText(m_path, QStringLiteral("sheet %1").arg(i)));
        m_names.append(QString::fromUtf8(name ? name : ""));
    }
    // Without the scan of a sheet its formula cells would read as empty.
    if (m_scans.size() < m_names.size())
        throw SheetError(SheetDamagedText(m_path, QStringLiteral("工作表记录不全")));
}

Sheet XlsReader::sheet(int index) {
    if (freexl_select_active_worksheet(m_xls.get(), quint16(index)) != FREEXL_OK)
        throw SheetError(SheetDamagedText(m_path, m_names.value(index)));
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(m_xls.get(), &rows, &cols) != FREEXL_OK)
        throw SheetError(SheetDamagedText(m_path, m_names.value(index)));
    const SheetScan& scan = m_scans.at(index);
    SheetBuilder cells;
    for (unsigned int r = 0; r < rows && r < unsigned(kSheetMaxRows); ++r) {
        for (unsigned short c = 0; c < cols && c < kSheetMaxColumns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(m_xls.get(), r, c, &v) != FREEXL_OK)
                continue;
            SheetCell cell;
            switch (v.type) {
            case FREEXL_CELL_INT:
            case FREEXL_CELL_DOUBLE:
                cell.type = CellType::Number;
                cell.number = v.type == FREEXL_CELL_INT ? double(v.value.int_value) : v.value.double_value;
                cell.text = NumberAsFormatted(cell.number, scan.formats.value(cellKey(r, c)));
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
                if (scan.formulas.contains(cellKey(r, c)))
                    cell.type = CellType::Formula;
                break;
            }
            cells.add(int(r), int(c), std::move(cell));
        }
    }
    return cells.build(m_names.value(index));
}

} // namespace

std::unique_ptr<WorkbookReader> OpenXls(const QString& path) {
    return std::make_unique<XlsReader>(path);
}

} // namespace vx
