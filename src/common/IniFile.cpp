#include "common/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace vx {

namespace {

bool sameName(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

[[noreturn]] void throwWriteError(const QString &path, const QString &reason) {
    throw std::runtime_error(QStringLiteral("无法写入配置文件“%1”：%2").arg(path, reason).toStdString());
}

[[noreturn]] void throwInvalid(const QString &what) {
    throw std::invalid_argument(QStringLiteral("配置项无效：%1").arg(what).toStdString());
}

struct Line {
    enum Kind { Other, Section, Entry };
    Kind kind = Other;
    QString text;  // as found in the file, or as written
    QString name;  // section or key name
    QString value; // entries only
};

Line parseLine(const QString &text) {
    Line line;
    line.text = text;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u';'))
        return line;
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.indexOf(u']');
        if (close > 0) {
            line.kind = Line::Section;
            line.name = trimmed.mid(1, close - 1).trimmed();
        }
        return line;
    }
    const qsizetype eq = trimmed.indexOf(u'=');
    if (eq > 0) {
        line.kind = Line::Entry;
        line.name = trimmed.left(eq).trimmed();
        line.value = trimmed.mid(eq + 1).trimmed();
    }
    return line;
}

Line entryLine(const QString &key, const QString &value) {
    return Line{Line::Entry, key + u'=' + value, key, value};
}

Line sectionLine(const QString &section) {
    return Line{Line::Section, u'[' + section + u']', section, {}};
}

void checkNames(const QString &section, const QString &key) {
    const QString s = section.trimmed();
    if (s.isEmpty() || s.contains(u']') || s.contains(u'\n') || s.contains(u'\r'))
        throwInvalid(section);
    const QString k = key.trimmed();
    if (k.isEmpty() || k.startsWith(u'[') || k.startsWith(u';') || k.contains(u'=') || k.contains(u'\n') ||
        k.contains(u'\r'))
        throwInvalid(key);
}

void checkValue(const QString &value) {
    if (value.contains(u'\n') || value.contains(u'\r'))
        throwInvalid(value);
}

// The file's lines; entries are found within the first section of a name, as Windows does.
class Document {
public:
    // An unreadable file reads as empty, unless the caller is about to write it back.
    static Document load(const QString &path, bool forWriting) {
        Document doc;
        QFile file(path);
        if (!file.exists())
            return doc;
        if (!file.open(QIODevice::ReadOnly)) {
            if (forWriting)
                throwWriteError(path, file.errorString());
            return doc;
        }
        QByteArray bytes = file.readAll();
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        const QString text = QString::fromUtf8(bytes);
        doc.m_crlf = text.contains(QStringLiteral("\r\n"));
        QStringList rows = text.split(u'\n');
        if (!rows.isEmpty() && rows.last().isEmpty())
            rows.removeLast();
        for (QString &row : rows) {
            if (row.endsWith(u'\r'))
                row.chop(1);
            doc.m_lines.append(parseLine(row));
        }
        return doc;
    }

    qsizetype findSection(const QString &section) const {
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i].kind == Line::Section && sameName(m_lines[i].name, section))
                return i;
        }
        return -1;
    }

    qsizetype sectionEnd(qsizetype header) const {
        qsizetype i = header + 1;
        while (i < m_lines.size() && m_lines[i].kind != Line::Section)
            ++i;
        return i;
    }

    qsizetype findKey(const QString &section, const QString &key) const {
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

    const Line &line(qsizetype i) const { return m_lines[i]; }
    const QList<Line> &lines() const { return m_lines; }

    void set(const QString &section, const QString &key, const QString &value) {
        const qsizetype found = findKey(section, key);
        if (found >= 0) {
            m_lines[found] = entryLine(m_lines[found].name, value);
            return;
        }
        const qsizetype header = findSection(section);
        if (header < 0) {
            if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty())
                m_lines.append(Line{});
            m_lines.append(sectionLine(section.trimmed()));
            m_lines.append(entryLine(key.trimmed(), value));
            return;
        }
        // After the section's last entry, so blank lines and stray text before the next section stay there.
        qsizetype at = sectionEnd(header);
        while (at > header + 1 && m_lines[at - 1].kind != Line::Entry)
            --at;
        m_lines.insert(at, entryLine(key.trimmed(), value));
    }

    bool erase(const QString &section, const QString &key) {
        const qsizetype found = findKey(section, key);
        if (found < 0)
            return false;
        m_lines.removeAt(found);
        return true;
    }

    bool eraseSection(const QString &section) {
        const qsizetype header = findSection(section);
        if (header < 0)
            return false;
        m_lines.remove(header, sectionEnd(header) - header);
        return true;
    }

    void clear() { m_lines.clear(); }

    void save(const QString &path) const {
        const QFileInfo info(path);
        if (!QDir().mkpath(info.absolutePath()))
            throwWriteError(path, QStringLiteral("无法创建文件夹"));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throwWriteError(path, file.errorString());
#ifdef Q_OS_UNIX
        // Before any byte is written: the file may hold a password.
        if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0)
            throwWriteError(path, QStringLiteral("无法设置文件权限"));
#endif
        const QString eol = m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
        QString text;
        for (const Line &line : m_lines) {
            text += line.text;
            text += eol;
        }
        const QByteArray bytes = text.toUtf8();
        if (file.write(bytes) != bytes.size() || !file.commit())
            throwWriteError(path, file.errorString());
    }

private:
    QList<Line> m_lines;
    bool m_crlf = false;
};

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::exists() const {
    return QFileInfo::exists(m_path);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const {
    const Document doc = Document::load(m_path, false);
    const qsizetype found = doc.findKey(section, key);
    return found < 0 ? defaultValue : doc.line(found).value;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const {
    bool ok = false;
    const int value = readString(section, key).toInt(&ok);
    return ok ? value : defaultValue;
}

bool IniFile::sectionExists(const QString &section) const {
    return Document::load(m_path, false).findSection(section) >= 0;
}

bool IniFile::keyExists(const QString &section, const QString &key) const {
    return Document::load(m_path, false).findKey(section, key) >= 0;
}

QStringList IniFile::sections() const {
    const Document doc = Document::load(m_path, false);
    QStringList names;
    for (const Line &line : doc.lines()) {
        if (line.kind == Line::Section && !names.contains(line.name, Qt::CaseInsensitive))
            names.append(line.name);
    }
    return names;
}

QStringList IniFile::keys(const QString &section) const {
    const Document doc = Document::load(m_path, false);
    QStringList names;
    const qsizetype header = doc.findSection(section);
    if (header < 0)
        return names;
    const qsizetype end = doc.sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Line &line = doc.line(i);
        if (line.kind == Line::Entry && !names.contains(line.name, Qt::CaseInsensitive))
            names.append(line.name);
    }
    return names;
}

QList<IniValue> IniFile::entries(const QString &section) const {
    const Document doc = Document::load(m_path, false);
    QList<IniValue> values;
    const qsizetype header = doc.findSection(section);
    if (header < 0)
        return values;
    const qsizetype end = doc.sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Line &line = doc.line(i);
        if (line.kind == Line::Entry)
            values.append({doc.line(header).name, line.name, line.value});
    }
    return values;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value) {
    writeStrings({IniValue{section, key, value}});
}

void IniFile::writeInteger(const QString &section, const QString &key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeStrings(const QList<IniValue> &values) {
    for (const IniValue &v : values) {
        checkNames(v.section, v.key);
        checkValue(v.value);
    }
    Document doc = Document::load(m_path, true);
    for (const IniValue &v : values)
        doc.set(v.section, v.key, v.value.trimmed());
    doc.save(m_path);
}

void IniFile::eraseKey(const QString &section, const QString &key) {
    Document doc = Document::load(m_path, true);
    if (doc.erase(section, key))
        doc.save(m_path);
}

void IniFile::eraseSection(const QString &section) {
    Document doc = Document::load(m_path, true);
    if (doc.eraseSection(section))
        doc.save(m_path);
}

void IniFile::replaceAll(const QList<IniValue> &values) {
    for (const IniValue &v : values) {
        checkNames(v.section, v.key);
        checkValue(v.value);
    }
    Document doc;
    for (const IniValue &v : values)
        doc.set(v.section, v.key, v.value.trimmed());
    doc.save(m_path);
}

} // namespace vx
