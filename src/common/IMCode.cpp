/*
 * Turns a name into a mnemonic code. The text is converted to GBK one code point at a time. Each
 * double-byte character is then looked up in the included pinyin tables and replaced by its
 * initial or its whole syllable in capitals. Single-byte letters and digits pass through in upper
 * case, and three symbol rows (numerals, full-width ASCII, Greek) have their own mappings. The
 * result is cut to maxLength characters.
 */
#include "common/IMCode.h"

#include <QVector>

#include <cerrno>
#include <iconv.h>

namespace vx {
namespace {

#include "common/PinyinTable.inc"

// The lowest GBK lead and trail bytes: a pair below either is read as single bytes, and both
// offset the index into the character table.
constexpr unsigned char kLeadFirst = 0x81;
constexpr unsigned char kTrailFirst = 0x40;

// Row 0xA2, trail bytes 0xA1..0xFE: the numbers of the enclosed and roman numerals.
const char* numberRowEntry(unsigned char b2) {
    static const char* const numbers[] = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",
                                          "11", "12", "13", "14", "15", "16", "17", "18", "19", "20"};
    struct Run {
        unsigned char first, last;
    };
    static const Run runs[] = {{0xA1, 0xAA}, {0xB1, 0xC4}, {0xC5, 0xD8},
                               {0xD9, 0xE2}, {0xE5, 0xEE}, {0xF1, 0xFC}};
    for (const Run& r : runs) {
        if (b2 >= r.first && b2 <= r.last)
            return numbers[b2 - r.first];
    }
    return "";
}

// Row 0xA6: Greek capitals at 0xA1..0xB8, small letters at 0xC1..0xD8.
const char* greekEntry(unsigned char b2) {
    static const char* const greek[24] = {"A", "B", "G", "D", "E", "Z", "E", "TH", "I",  "K",  "L",  "M",
                                          "N", "X", "O", "P", "R", "S", "T", "U",  "PH", "KH", "PS", "O"};
    if (b2 >= 0xA1 && b2 <= 0xB8)
        return greek[b2 - 0xA1];
    if (b2 >= 0xC1 && b2 <= 0xD8)
        return greek[b2 - 0xC1];
    return nullptr;
}

bool isAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char asciiUpper(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : char(c);
}

// One converter per thread: GBK is stateless, so it is reused without resetting.
class GbkConverter {
public:
    // A failed iconv_open leaves iconv_t(-1); convert then turns every non-ASCII code point into
    // '?' instead of failing.
    GbkConverter() : m_cd(iconv_open("GBK", "UTF-32LE")) {}
    ~GbkConverter() {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    GbkConverter(const GbkConverter&) = delete;
    GbkConverter& operator=(const GbkConverter&) = delete;

    QByteArray convert(const QString& text) {
        QByteArray out;
        const QList<uint> ucs = text.toUcs4();
        out.reserve(ucs.size() * 2);
        for (uint cp : ucs) {
            if (cp < 0x80) {
                out.append(char(cp));
                continue;
            }
            // Each code point is passed as four little-endian bytes, the UTF-32LE the converter
            // was opened for. A code point with no GBK form makes iconv fail and becomes '?'.
            char in[4] = {char(cp & 0xFF), char((cp >> 8) & 0xFF), char((cp >> 16) & 0xFF),
                          char((cp >> 24) & 0xFF)};
            char buf[8];
            char* inp = in;
            char* outp = buf;
            size_t inLeft = sizeof in;
            size_t outLeft = sizeof buf;
            if (m_cd == iconv_t(-1) || iconv(m_cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1)) {
                out.append('?');
                continue;
            }
            out.append(buf, int(outp - buf));
        }
        return out;
    }

private:
    iconv_t m_cd;
};

} // namespace

QByteArray ToGbk(const QString& text) {
    // An iconv descriptor must not be used by two threads at once, so each thread opens its own on
    // first use.
    thread_local GbkConverter converter;
    return converter.convert(text);
}

QString MakeIMCodeFromGbk(const QByteArray& gbk, int flags, int maxLength) {
    if (flags < 0 || maxLength <= 0)
        return {};
    const bool full = flags & IMFullPinyin;
    const bool mark = flags & IMMarkUnknown;
    const bool keepAll = flags & IMKeepAll;
    QByteArray code;
    const auto* bytes = reinterpret_cast<const unsigned char*>(gbk.constData());
    const qsizetype n = gbk.size();
    qsizetype i = 0;
    // The length is checked only before each character, but one character can add up to six
    // letters, so the result is cut again at the end.
    while (i < n && code.size() < maxLength) {
        const unsigned char b1 = bytes[i];
        const unsigned char b2 = i + 1 < n ? bytes[i + 1] : 0;
        // Also covers a lead byte that is the last byte, where b2 is taken as 0. Example without
        // IMKeepAll: "a-1" gives "A1".
        if (b1 < kLeadFirst || b2 < kTrailFirst) {
            if (keepAll || isAsciiAlnum(b1))
                code.append(asciiUpper(b1));
            i += 1;
            continue;
        }
        i += 2;
        if (b1 == 0xA2) {
            if (b2 > 0xA0)
                code.append(numberRowEntry(b2));
            else if (mark)
                code.append('?');
        } else if (b1 == 0xA3) {
            if (b2 >= 0xA1 && b2 <= 0xFE) {
                // Subtracting 0x80 maps trail bytes 0xA1..0xFE onto 0x21..0x7E, printable ASCII.
                const unsigned char c = b2 - 0x80;
                if (keepAll || isAsciiAlnum(c))
                    code.append(char(c));
            }
        } else if (b1 == 0xA6) {
            if (const char* g = greekEntry(b2))
                code.append(g);
            else if (mark)
                code.append('?');
        } else {
            const unsigned short syllable =
                kCharIndex[(b1 - kLeadFirst) * kIndexColumns + (b2 - kTrailFirst)];
            // Zero in the index, or a number past the syllable list, means the character has no
            // reading.
            if (syllable == 0 || syllable > kSyllableCount) {
                if (mark)
                    code.append('?');
                continue;
            }
            QByteArray piece(kSyllables[syllable]);
            piece = piece.toUpper().left(full ? 6 : 1);
            code.append(piece);
        }
    }
    return QString::fromLatin1(code.left(maxLength));
}

QString MakeIMCode(const QString& text, int flags, int maxLength) {
    return MakeIMCodeFromGbk(ToGbk(text), flags, maxLength);
}

} // namespace vx
