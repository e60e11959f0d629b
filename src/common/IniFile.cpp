/*
 * Reads and edits Windows-style INI files, keeping every untouched line byte for byte. IniDocument
 * splits the bytes into Line records, each holding its raw bytes plus the parsed kind, name and
 * value. Lookups go through the first header of a section name, and set or erase change only the
 * lines they touch, so toBytes reproduces the rest exactly. Every IniFile write goes through
 * update: create the folder, take the lock file, reread, apply the edit, then save through a
 * temporary file only when the edit reports a change.
 */
#include "common/IniFile.h"

#include "common/SystemErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <stdexcept>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace vx {

namespace {

// Another program holds the lock only for one read and one write.
constexpr int kLockWaitMs = 10000;

// fromBytes strips it from the front and toBytes puts it back, so a file keeps or lacks it as
// before.
const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

[[noreturn]] void throwWriteError(const QString& path, const QString& reason) {
    throw std::runtime_error(QStringLiteral("无法写入配置文件“%1”：%2").arg(path, reason).toStdString());
}

[[noreturn]] void throwReadError(const QString& path, const QString& reason) {
    throw std::runtime_error(QStringLiteral("无法读取配置文件“%1”：%2").arg(path, reason).toStdString());
}

[[noreturn]] void throwInvalid(const QString& what) {
    throw std::invalid_argument(QStringLiteral("配置项无效：%1").arg(what).toStdString());
}

// Each refused form would parse back differently: a ']' ends a header early, a key starting with
// '[' or ';' reads as a section or a comment, and an '=' in a key splits the entry in the wrong
// place.
void checkNames(const QString& section, const QString& key) {
    const QString s = section.trimmed();
    if (s.isEmpty() || s.contains(u']') || s.contains(u'\n') || s.contains(u'\r'))
        throwInvalid(section);
    const QString k = key.trimmed();
    if (k.isEmpty() || k.startsWith(u'[') || k.startsWith(u';') || k.contains(u'=') || k.contains(u'\n') ||
        k.contains(u'\r'))
        throwInvalid(key);
}

// A line break would write the value as two lines.
void checkValue(const QString& value) {
    if (value.contains(u'\n') || value.contains(u'\r'))
        throwInvalid(value);
}

// A byte-order mark inside a line is kept as a character (the decoder would drop it only at the
// start of what it decodes, so a rewritten line could read differently); trimLine drops it.
QString decodeLine(const QByteArray& bytes) {
    const auto flags = QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;
    // Stateless decoding treats each line on its own. Any invalid UTF-8 sends the whole line to
    // GB18030; without that codec, the UTF-8 result with replacement characters is returned.
    QStringDecoder utf8(QStringDecoder::Utf8, flags);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gb("GB18030", flags);
    return gb.isValid() ? QString(gb.decode(bytes)) : text;
}

QString trimLine(const QString& text) {
    qsizetype from = 0, to = text.size();
    // U+FEFF counts as blank, so a BOM kept inside a line cannot hide a '[' or a key name.
    const auto blank = [](QChar c) { return c.isSpace() || c == QChar(0xFEFF); };
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

void save(const QString& path, const QByteArray& bytes) {
    // QSaveFile writes a temporary file and commit renames it over the target, so a throw before
    // commit leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throwWriteError(path, FileErrorText(file));
#ifdef Q_OS_UNIX
    // Before any byte is written: the file may hold a password.
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0)
        throwWriteError(path, QStringLiteral("无法设置文件权限"));
#endif
    if (file.write(bytes) != bytes.size() || !file.commit())
        throwWriteError(path, FileErrorText(file));
}

} // namespace

// ---------------------------------------------------------------- IniDocument

IniDocument::Line IniDocument::parse(const QByteArray& raw) {
    Line line;
    line.raw = raw;
    // The '\r' of a CRLF line is dropped before parsing but stays in raw for toBytes.
    const QString trimmed = trimLine(decodeLine(raw.endsWith('\r') ? raw.chopped(1) : raw));
    if (trimmed.isEmpty() || trimmed.startsWith(u';'))
        return line;
    // A '[' without a ']' stays Other. Text after the ']' is ignored, and "[]" makes a section
    // with an empty name.
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.indexOf(u']');
        if (close > 0) {
            line.kind = Line::Section;
            line.name = trimmed.mid(1, close - 1).trimmed();
        }
        return line;
    }
    // Only the first '=' splits, so values may hold '='. A line starting with '=' has no name and
    // stays Other. Example: " Width = 80=x " gives name Width, value "80=x".
    const qsizetype eq = trimmed.indexOf(u'=');
    if (eq > 0) {
        line.kind = Line::Entry;
        line.name = trimmed.left(eq).trimmed();
        line.value = trimmed.mid(eq + 1).trimmed();
    }
    return line;
}

IniDocument::Line IniDocument::makeLine(const QString& text) const {
    // New lines take the file's line end; toBytes adds only the '\n'.
    return parse(m_crlf ? text.toUtf8() + '\r' : text.toUtf8());
}

IniDocument IniDocument::fromBytes(const QByteArray& input) {
    IniDocument doc;
    QByteArray bytes = input;
    if (bytes.startsWith(kBom)) {
        doc.m_bom = kBom;
        bytes.remove(0, kBom.size());
    }
    doc.m_crlf = bytes.contains("\r\n");
    doc.m_finalNewline = bytes.isEmpty() || bytes.endsWith('\n');
    if (bytes.isEmpty())
        return doc;
    // With a final newline, split leaves an empty last piece, which is no line. Example:
    // "a=1\r\nb=2" gives lines "a=1\r" and "b=2", and toBytes joins them back to the same bytes.
    QList<QByteArray> rows = bytes.split('\n');
    if (doc.m_finalNewline)
        rows.removeLast();
    for (const QByteArray& row : rows)
        doc.m_lines.append(parse(row));
    return doc;
}

QByteArray IniDocument::toBytes() const {
    QByteArray out = m_bom;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        out += m_lines[i].raw;
        if (i + 1 < m_lines.size() || m_finalNewline)
            out += '\n';
    }
    return out;
}

qsizetype IniDocument::findSection(const QString& section) const {
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        // Only the first header of a name counts; entries under a later header of the same name
        // are never found.
        if (m_lines[i].kind == Line::Section && sameName(m_lines[i].name, section))
            return i;
    }
    return -1;
}

qsizetype IniDocument::sectionEnd(qsizetype header) const {
    qsizetype i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != Line::Section)
        ++i;
    return i;
}

qsizetype IniDocument::findKey(const QString& section, const QString& key) const {
    const qsizetype header = findSection(section);
    if (header < 0)
        return -1;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (m_lines[i].kind == Line::Entry && sameName(m_lines[i].name, key))
            return i;
    }
    return -1;
}

std::optional<QString> IniDocument::find(const QString& section, const QString& key) const {
    const qsizetype found = findKey(section, key);
    if (found < 0)
        return std::nullopt;
    return m_lines[found].value;
}

QString IniDocument::value(const QString& section, const QString& key, const QString& defaultValue) const {
    return find(section, key).value_or(defaultValue);
}

int IniDocument::integer(const QString& section, const QString& key, int defaultValue) const {
    bool ok = false;
    const int v = value(section, key).toInt(&ok);
    return ok ? v : defaultValue;
}

bool IniDocument::hasSection(const QString& section) const {
    return findSection(section) >= 0;
}

bool IniDocument::hasKey(const QString& section, const QString& key) const {
    return findKey(section, key) >= 0;
}

QStringList IniDocument::sections() const {
    QStringList names;
    for (const Line& line : m_lines) {
        if (line.kind == Line::Section && !names.contains(line.name, Qt::CaseInsensitive))
            names.append(line.name);
    }
    return names;
}

QStringList IniDocument::keys(const QString& section) const {
    QStringList names;
    for (const IniValue& v : entries(section)) {
        if (!names.contains(v.key, Qt::CaseInsensitive))
            names.append(v.key);
    }
    return names;
}

QList<IniValue> IniDocument::entries(const QString& section) const {
    QList<IniValue> values;
    const qsizetype header = findSection(section);
    if (header < 0)
        return values;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (m_lines[i].kind == Line::Entry)
            values.append({m_lines[header].name, m_lines[i].name, m_lines[i].value});
    }
    return values;
}

bool IniDocument::set(const QString& section, const QString& key, const QString& rawValue) {
    checkNames(section, key);
    checkValue(rawValue);
    // Trimmed as parse trims values, so the comparison below matches what the file would read
    // back. An equal value returns false and leaves the line's bytes alone.
    const QString value = rawValue.trimmed();
    const qsizetype found = findKey(section, key);
    if (found >= 0) {
        if (m_lines[found].value == value)
            return false;
        // The line is rebuilt as name=value in UTF-8, keeping the stored key spelling and its own
        // '\r'.
        const bool cr = m_lines[found].raw.endsWith('\r');
        const QByteArray text = (m_lines[found].name + u'=' + value).toUtf8();
        m_lines[found] = parse(cr ? text + '\r' : text);
        return true;
    }
    const qsizetype header = findSection(section);
    if (header < 0) {
        // A blank line separates a new section from non-blank text before it. The header and key
        // go at the end, and the file then ends with a newline.
        if (!m_lines.isEmpty() && !decodeLine(m_lines.last().raw).trimmed().isEmpty())
            m_lines.append(makeLine(QString()));
        m_lines.append(makeLine(u'[' + section.trimmed() + u']'));
        m_lines.append(makeLine(key.trimmed() + u'=' + value));
        m_finalNewline = true;
        return true;
    }
    // After the section's last entry, so blank lines and stray text before the next section stay there.
    qsizetype at = sectionEnd(header);
    while (at > header + 1 && m_lines[at - 1].kind != Line::Entry)
        --at;
    // When the key becomes the last line, the file is made to end with a newline after it.
    if (at == m_lines.size())
        m_finalNewline = true;
    m_lines.insert(at, makeLine(key.trimmed() + u'=' + value));
    return true;
}

bool IniDocument::erase(const QString& section, const QString& key) {
    const qsizetype found = findKey(section, key);
    if (found < 0)
        return false;
    // Only the first match in the first section is removed; a duplicate key behind it stays.
    m_lines.removeAt(found);
    return true;
}

bool IniDocument::eraseSection(const QString& section) {
    const qsizetype header = findSection(section);
    if (header < 0)
        return false;
    // Removes the header and every line up to the next header, comments and blank lines included;
    // a later section of the same name stays.
    m_lines.remove(header, sectionEnd(header) - header);
    return true;
}

// ---------------------------------------------------------------- IniFile

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::exists() const {
    return QFileInfo::exists(m_path);
}

IniDocument IniFile::read() const {
    QFile file(m_path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throwReadError(m_path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throwReadError(m_path, file.errorString());
    return IniDocument::fromBytes(bytes);
}

IniDocument IniFile::readOrEmpty() const {
    try {
        return read();
    } catch (const std::runtime_error&) {
        return {};
    }
}

IniDocument IniFile::update(const std::function<bool(IniDocument&)>& edit) {
    const QFileInfo info(m_path);
    // The folder must exist before the lock file and QSaveFile's temporary file can be created in
    // it.
    if (!QDir().mkpath(info.absolutePath()))
        throwWriteError(m_path, QStringLiteral("无法创建文件夹：") + SystemErrorText(errno));
    QLockFile lock(m_path + QStringLiteral(".lock"));
    // Waits up to kLockWaitMs. The lock is released when lock goes out of scope, after the save.
    if (!lock.tryLock(kLockWaitMs))
        throwWriteError(m_path, lock.error() == QLockFile::LockFailedError
                                    ? QStringLiteral("文件正被其它程序修改，请稍后再试")
                                    : QStringLiteral("无法建立锁文件：") + SystemErrorText(errno));
    IniDocument doc;
    try {
        // Reread under the lock, so changes made since any earlier read are kept. A read failure
        // throws here, and the file is not replaced.
        doc = read();
    } catch (const std::runtime_error& e) {
        throwWriteError(m_path, QString::fromUtf8(e.what()));
    }
    // Nothing is written when edit reports no change; the returned document is what the file holds
    // either way.
    if (edit(doc))
        save(m_path, doc.toBytes());
    return doc;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const {
    return readOrEmpty().value(section, key, defaultValue);
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
    return readOrEmpty().integer(section, key, defaultValue);
}

bool IniFile::sectionExists(const QString& section) const {
    return readOrEmpty().hasSection(section);
}

bool IniFile::keyExists(const QString& section, const QString& key) const {
    return readOrEmpty().hasKey(section, key);
}

QStringList IniFile::sections() const {
    return readOrEmpty().sections();
}

QStringList IniFile::keys(const QString& section) const {
    return readOrEmpty().keys(section);
}

QList<IniValue> IniFile::entries(const QString& section) const {
    return readOrEmpty().entries(section);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    writeStrings({IniValue{section, key, value}});
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeStrings(const QList<IniValue>& values) {
    // Every entry is checked before the lock is taken, so one bad entry means nothing is written.
    for (const IniValue& v : values) {
        checkNames(v.section, v.key);
        checkValue(v.value);
    }
    update([&](IniDocument& doc) {
        bool changed = false;
        for (const IniValue& v : values)
            changed = doc.set(v.section, v.key, v.value) || changed;
        return changed;
    });
}

void IniFile::eraseKey(const QString& section, const QString& key) {
    update([&](IniDocument& doc) { return doc.erase(section, key); });
}

void IniFile::eraseSection(const QString& section) {
    update([&](IniDocument& doc) { return doc.eraseSection(section); });
}

void IniFile::replaceAll(const QList<IniValue>& values) {
    // Built from an empty document, so the file gets LF line ends, no BOM and the entries in the
    // given order. set's checks throw here, before the lock is taken.
    IniDocument fresh;
    for (const IniValue& v : values)
        fresh.set(v.section, v.key, v.value);
    update([&](IniDocument& doc) {
        // Comparing bytes skips the write when the file already holds exactly this text.
        const bool changed = doc.toBytes() != fresh.toBytes();
        doc = fresh;
        return changed;
    });
}

} // namespace vx
