/*
 * Builds a BIFF8 workbook in memory and wraps it in an OLE2 compound file. The builder calls only
 * collect cells: sheet() opens a worksheet, and text(), number(), date() and formula() append to
 * the last one. build() then walks the cells twice. The first pass gathers the shared strings and
 * own number formats; the second writes the globals substream and then one substream per sheet,
 * patching each sheet's start offset back into the globals. The finished stream goes into a
 * compound file, through the mini stream when small() was asked for, and save() writes build()'s
 * bytes to a file.
 */
#include "testutil/XlsWriter.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace vx::test {
namespace {

// Appends the low 16 bits of v, low byte first; higher bits are dropped, so callers pass values
// already in range.
void put16(QByteArray& b, quint32 v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
// Low 16-bit half first, which gives the same little-endian byte order as put16.
void put32(QByteArray& b, quint32 v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
void putDouble(QByteArray& b, double d) {
    char raw[8];
    std::memcpy(raw, &d, 8); // little-endian host
    b.append(raw, 8);
}
// Overwrites four existing bytes in place, low byte first. The bytes must already be there, which
// is how header fields and sheet offsets are filled in once the layout is known.
void set32(QByteArray& b, int at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A record is its 16-bit type, then its 16-bit body length, then the body; an empty body gives a
// 4-byte record.
void record(QByteArray& out, quint16 type, const QByteArray& body) {
    put16(out, type);
    put16(out, quint16(body.size()));
    out.append(body);
}

// A BIFF8 string: 16-bit length (or 8-bit for sheet names), flags 1 = UTF-16LE.
QByteArray unicodeString(const QString& s, bool shortLength) {
    // The length counts characters, not bytes. For example, "Arial" with shortLength gives one
    // length byte 5, the flag byte, then ten bytes of text: 12 bytes in all.
    QByteArray b;
    if (shortLength)
        b.append(char(s.size()));
    else
        put16(b, quint16(s.size()));
    b.append(char(1));
    for (QChar c : s)
        put16(b, c.unicode());
    return b;
}

// Both substreams share this body and differ only in kind, which build() passes as 0x0005 for the
// globals and 0x0010 for a worksheet.
QByteArray bof(quint16 kind) {
    QByteArray b;
    put16(b, 0x0600);
    put16(b, kind);
    put16(b, 0x0DBB);
    put16(b, 0x07CC);
    put32(b, 0);
    put32(b, 6);
    return b;
}

// Chain markers used in the FAT and directory: end of a chain, an unused entry, and a sector that
// holds the FAT itself.
constexpr quint32 kEnd = 0xFFFFFFFE;
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kFatSector = 0xFFFFFFFD;

// The name is written as UTF-16LE, and its byte length counts a terminating zero, so "Root Entry"
// gives 22 and an empty name gives 0. Both sibling links are set to none, and only the child link,
// start sector and size vary.
QByteArray dirEntry(const QString& name, int type, quint32 child, quint32 start, quint32 size) {
    QByteArray e(128, '\0');
    for (int i = 0; i < name.size(); ++i) {
        e[2 * i] = char(name.at(i).unicode() & 0xFF);
        e[2 * i + 1] = char(name.at(i).unicode() >> 8);
    }
    const int nameBytes = name.isEmpty() ? 0 : int(name.size() + 1) * 2;
    e[64] = char(nameBytes);
    e[66] = char(type);
    e[67] = char(1);
    set32(e, 68, kFree);
    set32(e, 72, kFree);
    set32(e, 76, child);
    set32(e, 116, start);
    set32(e, 120, size);
    return e;
}

// The stream in a version-3 compound file with 512-byte sectors; the stream is at least
// 4096 bytes long, so it lives in ordinary sectors.
QByteArray compoundFile(QByteArray stream, const QString& streamName) {
    // Worked example: a 5000-byte stream takes 10 sectors and is padded to 5120 bytes. The
    // directory is sector 10 and used is 11, so one FAT sector is enough, and it becomes sector
    // 11.
    const int sectors = int((stream.size() + 511) / 512);
    stream.append(QByteArray(sectors * 512 - stream.size(), '\0'));
    const quint32 dirSector = quint32(sectors);
    const quint32 used = quint32(sectors) + 1; // stream and directory
    quint32 fatSectors = 1;
    // The FAT must also map its own sectors, and each 512-byte FAT sector holds 128 entries. The
    // loop grows the count until the entries cover the data and directory sectors plus the FAT
    // sectors themselves.
    while (128 * fatSectors < used + fatSectors)
        ++fatSectors;
    QByteArray header(512, '\0');
    const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header.data(), sig, 8);
    header[24] = 0x3E;
    header[26] = 0x03;
    header[28] = char(0xFE);
    header[29] = char(0xFF);
    header[30] = 9;
    header[32] = 6;
    set32(header, 44, fatSectors);
    set32(header, 48, dirSector);
    set32(header, 56, 4096);
    set32(header, 60, kEnd);
    set32(header, 68, kEnd);
    // The header lists up to 109 FAT sector numbers. The FAT sectors sit right after the
    // directory, from sector used onward; the remaining slots are marked free.
    for (int i = 0; i < 109; ++i)
        set32(header, 76 + 4 * i, i < int(fatSectors) ? used + quint32(i) : kFree);

    // FAT entries follow the file layout: the stream's chain, the directory's one-sector chain,
    // the FAT sectors marked as such, then free entries up to whole sectors.
    QByteArray fat;
    for (int s = 0; s < sectors; ++s)
        put32(fat, s + 1 < sectors ? quint32(s + 1) : kEnd);
    put32(fat, kEnd); // directory
    for (quint32 i = 0; i < fatSectors; ++i)
        put32(fat, kFatSector);
    while (fat.size() < int(fatSectors) * 512)
        put32(fat, kFree);

    // Four 128-byte entries fill exactly one directory sector. The root's child is entry 1, the
    // workbook stream, and the root itself has no stream here.
    QByteArray dir;
    dir.append(dirEntry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0));
    dir.append(dirEntry(streamName, 2, kFree, 0, quint32(stream.size())));
    dir.append(dirEntry(QString(), 0, kFree, 0, 0));
    dir.append(dirEntry(QString(), 0, kFree, 0, 0));
    // After the 512-byte header, sectors follow in their numbered order: stream, directory, FAT.
    // This matches the sector numbers used above.
    return header + stream + dir + fat;
}

// A stream under 4096 bytes lives in the mini stream: 64-byte mini sectors inside the
// root entry's own stream, chained by the mini FAT.
QByteArray compoundFileWithMiniStream(QByteArray stream, const QString& streamName) {
    const quint32 size = quint32(stream.size());
    // Worked example: a 1000-byte stream needs 16 mini sectors (1024 bytes), which fill 2
    // container sectors. The 16 mini FAT entries fit in one sector, so the mini FAT starts at 2,
    // the directory is 3, and the single FAT sector is 4.
    const int minis = int((stream.size() + 63) / 64);
    stream.append(QByteArray(minis * 64 - stream.size(), '\0'));
    const int containerSectors = int((stream.size() + 511) / 512);
    QByteArray container = stream;
    container.append(QByteArray(containerSectors * 512 - container.size(), '\0'));
    QByteArray miniFat;
    // Mini sectors 0 to minis-1 are chained in order, and the table is padded with free entries to
    // a whole 512-byte sector.
    for (int m = 0; m < minis; ++m)
        put32(miniFat, m + 1 < minis ? quint32(m + 1) : kEnd);
    while (miniFat.size() % 512)
        put32(miniFat, kFree);
    const int miniFatSectors = int(miniFat.size() / 512);
    // Sector numbering follows the file order: container first, then the mini FAT, then the
    // directory, then the FAT.
    const quint32 miniFatStart = quint32(containerSectors);
    const quint32 dirSector = miniFatStart + quint32(miniFatSectors);
    const quint32 used = dirSector + 1;
    quint32 fatSectors = 1;
    while (128 * fatSectors < used + fatSectors)
        ++fatSectors;

    QByteArray header(512, '\0');
    const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header.data(), sig, 8);
    header[24] = 0x3E;
    header[26] = 0x03;
    header[28] = char(0xFE);
    header[29] = char(0xFF);
    header[30] = 9;
    header[32] = 6;
    set32(header, 44, fatSectors);
    set32(header, 48, dirSector);
    set32(header, 56, 4096);
    set32(header, 60, miniFatStart);
    set32(header, 64, quint32(miniFatSectors));
    set32(header, 68, kEnd);
    for (int i = 0; i < 109; ++i)
        set32(header, 76 + 4 * i, i < int(fatSectors) ? used + quint32(i) : kFree);

    QByteArray fat;
    for (int s = 0; s < containerSectors; ++s)
        put32(fat, s + 1 < containerSectors ? quint32(s + 1) : kEnd);
    for (int s = 0; s < miniFatSectors; ++s)
        put32(fat, s + 1 < miniFatSectors ? miniFatStart + quint32(s + 1) : kEnd);
    put32(fat, kEnd); // directory
    for (quint32 i = 0; i < fatSectors; ++i)
        put32(fat, kFatSector);
    while (fat.size() < int(fatSectors) * 512)
        put32(fat, kFree);

    QByteArray dir;
    // The root entry's stream is the container, starting at sector 0 with the 64-byte-padded size.
    // The workbook entry keeps the unpadded size, so readers drop the padding.
    dir.append(dirEntry(QStringLiteral("Root Entry"), 5, 1, 0, quint32(stream.size())));
    dir.append(dirEntry(streamName, 2, kFree, 0, size));
    dir.append(dirEntry(QString(), 0, kFree, 0, 0));
    dir.append(dirEntry(QString(), 0, kFree, 0, 0));
    return header + container + miniFat + dir + fat;
}

} // namespace

// The cell calls append to the last sheet, so sheet() must be called before any of them.
XlsWriter& XlsWriter::sheet(const QString& name) {
    m_sheets.append({name, {}});
    return *this;
}
XlsWriter& XlsWriter::text(int row, int col, const QString& value) {
    // A repeated row and column is not merged: both cells are written, in call order, after the
    // stable sort in build().
    m_sheets.last().cells.append({row, col, Kind::Text, value, 0, {}});
    return *this;
}
XlsWriter& XlsWriter::number(int row, int col, double value) {
    m_sheets.last().cells.append({row, col, Kind::Number, {}, value, {}});
    return *this;
}
XlsWriter& XlsWriter::number(int row, int col, double value, const QString& format) {
    m_sheets.last().cells.append({row, col, Kind::Number, {}, value, format});
    return *this;
}
XlsWriter& XlsWriter::date(int row, int col, double serial) {
    m_sheets.last().cells.append({row, col, Kind::Date, {}, serial, {}});
    return *this;
}
XlsWriter& XlsWriter::formula(int row, int col, double value) {
    m_sheets.last().cells.append({row, col, Kind::Formula, {}, value, {}});
    return *this;
}

QByteArray XlsWriter::build() const {
    // Shared strings, in order of first use.
    QStringList sst;
    QStringList formats; // format i is number 164 + i, shown by cell format 17 + i
    // De-duplicating here fixes the order that indexOf() reads back later, so a text cell's
    // shared-string index and a cell's format number come from this pass.
    for (const Sheet& s : m_sheets) {
        for (const Cell& c : s.cells) {
            if (c.kind == Kind::Text && !sst.contains(c.text))
                sst.append(c.text);
            if (!c.format.isEmpty() && !formats.contains(c.format))
                formats.append(c.format);
        }
    }

    QByteArray globals;
    // The globals substream opens with its BOF, and every sheet's own BOF and cells follow after
    // the globals' EOF.
    record(globals, 0x0809, bof(0x0005));
    {
        QByteArray cp;
        put16(cp, 0x04B0);
        record(globals, 0x0042, cp);
    }
    {
        // The same font record is written four times.
        QByteArray font(14, '\0');
        font[0] = char(200);
        font.append(unicodeString(QStringLiteral("Arial"), true));
        for (int i = 0; i < 4; ++i) // font 4 is never used: the index skips it
            record(globals, 0x0031, font);
    }
    // Own format i gets number 164 + i, the same number the cell format 17 + i points to below.
    for (int i = 0; i < formats.size(); ++i) {
        QByteArray f;
        put16(f, quint16(164 + i));
        f.append(unicodeString(formats[i], false));
        record(globals, 0x041E, f);
    }
    // Cell formats: 0..15 general, 16 a date (built-in format 14), then the own formats.
    for (int i = 0; i <= 16 + int(formats.size()); ++i) {
        // With one own format there are 18 cell formats. Numbers 0 to 15 show General, 16 uses
        // built-in format 14, and 17 uses 164 (164 + 17 - 17). Only 0 to 14 get the other values
        // in bytes 4 and 5.
        QByteArray xf(20, '\0');
        xf[2] = char(i == 16 ? 14 : i > 16 ? 164 + i - 17 : 0);
        xf[4] = char(i < 15 ? 0xF5 : 0x01);
        xf[5] = char(i < 15 ? 0xFF : 0x00);
        record(globals, 0x00E0, xf);
    }
    QList<int> sheetPosAt;
    for (const Sheet& s : m_sheets) {
        QByteArray b;
        put32(b, 0);
        put16(b, 0);
        b.append(unicodeString(s.name, true));
        // The sheet record's first four body bytes hold the sheet's stream offset, which is still
        // unknown. The +4 skips the record header so that field can be patched once the sheet is
        // placed.
        sheetPosAt.append(int(globals.size()) + 4);
        record(globals, 0x0085, b);
    }
    {
        QByteArray b;
        // Both counts are the number of distinct strings, since every text cell's string appears
        // once in sst.
        put32(b, quint32(sst.size()));
        put32(b, quint32(sst.size()));
        for (const QString& t : sst)
            b.append(unicodeString(t, false));
        record(globals, 0x00FC, b);
    }
    // Pad, unless asked for a small file, so that the stream needs no mini stream.
    while (!m_small && globals.size() < 4096)
        record(globals, 0x005C, QByteArray(112, ' '));
    // Each padding record is 116 bytes, so without small() the globals end at 4096 bytes or more
    // before this EOF, and compoundFile's size assumption holds.
    record(globals, 0x000A, {});

    QByteArray stream = globals;
    for (int si = 0; si < m_sheets.size(); ++si) {
        // stream.size() is where this sheet's BOF will start, so the patch must happen before sh
        // is appended. Offsets in globals stay valid because stream starts as an exact copy of it.
        set32(stream, sheetPosAt[si], quint32(stream.size()));
        const Sheet& s = m_sheets[si];
        QByteArray sh;
        record(sh, 0x0809, bof(0x0010));
        // The dimensions are one past the largest row and column; a sheet with no cells gets 0 and
        // 0.
        int rows = 0, cols = 0;
        for (const Cell& c : s.cells) {
            rows = std::max(rows, c.row + 1);
            cols = std::max(cols, c.col + 1);
        }
        {
            QByteArray d;
            put32(d, 0);
            put32(d, quint32(rows));
            put16(d, 0);
            put16(d, quint16(cols));
            put16(d, 0);
            record(sh, 0x0200, d);
        }
        QList<Cell> cells = s.cells;
        // Cells are written in ascending row, then column order whatever the call order; the
        // stable sort keeps duplicates in call order.
        std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
            return a.row != b.row ? a.row < b.row : a.col < b.col;
        });
        for (const Cell& c : cells) {
            QByteArray b;
            put16(b, quint16(c.row));
            put16(b, quint16(c.col));
            // Cell format choice: 16 for dates, 15 for plain numbers and text, and 17 + i for own
            // format i, which matches the cell formats written above.
            put16(b, c.kind == Kind::Date ? 16
                     : c.format.isEmpty() ? 15
                                          : 17 + quint16(formats.indexOf(c.format)));
            switch (c.kind) {
            case Kind::Text:
                put32(b, quint32(sst.indexOf(c.text)));
                record(sh, 0x00FD, b);
                break;
            case Kind::Number:
            case Kind::Date:
                putDouble(b, c.number);
                record(sh, 0x0203, b);
                break;
            // The cached result is followed by the option and reserved fields, then the 13-byte
            // token list: a number, integer 0, and an add. It evaluates to value + 0, which equals
            // the cached result.
            case Kind::Formula: {
                putDouble(b, c.number);
                put16(b, 0);
                put32(b, 0);
                QByteArray rgce;
                rgce.append(char(0x1F)); // ptgNum
                putDouble(rgce, c.number);
                rgce.append(char(0x1E)); // ptgInt 0
                put16(rgce, 0);
                rgce.append(char(0x03)); // ptgAdd
                put16(b, quint16(rgce.size()));
                b.append(rgce);
                record(sh, 0x0006, b);
                break;
            }
            }
        }
        record(sh, 0x000A, {});
        stream.append(sh);
    }
    // With small() the stream stays under 4096 bytes and must use the mini stream; otherwise the
    // padding guarantees ordinary sectors.
    return m_small ? compoundFileWithMiniStream(stream, m_streamName) : compoundFile(stream, m_streamName);
}

// The file is opened and truncated before building, so a failed open builds nothing. True only
// when every byte was written.
bool XlsWriter::save(const QString& path) const {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray data = build();
    return f.write(data) == data.size();
}

} // namespace vx::test
