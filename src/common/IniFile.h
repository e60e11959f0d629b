#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vx {

struct IniValue {
    QString section;
    QString key;
    QString value;
};

// The text of a Windows-style INI file. Section and key names match without regard to case; a
// name keeps the spelling it was first written with; entries are found within the first section
// of a name, as Windows does. Text is UTF-8 (a BOM is kept); a line that is no UTF-8 is read as
// GB18030, the code page older copies of the program wrote. Every line keeps its bytes until its
// own entry is set, so comments, stray text and text in another encoding survive a write.
class IniDocument {
public:
    static IniDocument fromBytes(const QByteArray& bytes);
    QByteArray toBytes() const;

    std::optional<QString> find(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // A value that is not a whole number gives the default.
    int integer(const QString& section, const QString& key, int defaultValue) const;
    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    // The section's entries in file order.
    QList<IniValue> entries(const QString& section) const;

    // Each returns whether the document changed. A value is stored trimmed; a name or value with
    // a line break throws std::invalid_argument.
    bool set(const QString& section, const QString& key, const QString& value);
    bool erase(const QString& section, const QString& key);
    bool eraseSection(const QString& section);

private:
    struct Line {
        enum Kind { Other, Section, Entry };
        Kind kind = Other;
        QByteArray raw; // as in the file, without its line end
        QString name;   // section or key name
        QString value;  // entries only
    };
    static Line parse(const QByteArray& raw);
    Line makeLine(const QString& text) const;
    qsizetype findSection(const QString& section) const;
    qsizetype sectionEnd(qsizetype header) const;
    qsizetype findKey(const QString& section, const QString& key) const;

    QList<Line> m_lines;
    QByteArray m_bom;
    bool m_crlf = false;
    bool m_finalNewline = true;
};

// An INI file on disk, readable by its owner only.
//
// Reading takes one read of the whole file. Writing is a read-modify-write under a lock file
// beside it (path + ".lock"): the file is read afresh under the lock, so another program's change
// is kept; it is written only when something changed, to a temporary file in the same folder that
// is then renamed over it, so the file is never truncated in place; and a file that exists but
// cannot be read is never replaced.
class IniFile {
public:
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }
    bool exists() const;

    // The whole file; an absent file reads as empty. One that exists but cannot be read throws
    // std::runtime_error naming it.
    IniDocument read() const;
    // edit() changes the document read under the lock and says whether it changed. Returns the
    // document as the file now holds it. Failures throw std::runtime_error naming the file.
    IniDocument update(const std::function<bool(IniDocument&)>& edit);

    // Single reads for callers that need one value; an unreadable file gives the defaults.
    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    bool sectionExists(const QString& section) const;
    bool keyExists(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    QList<IniValue> entries(const QString& section) const;

    // Write failures throw std::runtime_error naming the file; a value with a line break
    // throws std::invalid_argument.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    // Several keys in one write.
    void writeStrings(const QList<IniValue>& values);
    void eraseKey(const QString& section, const QString& key);
    void eraseSection(const QString& section);
    // Replaces the whole file with the given entries, in their order.
    void replaceAll(const QList<IniValue>& values);

private:
    IniDocument readOrEmpty() const;
    QString m_path;
};

} // namespace vx
