#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vx {

struct IniValue {
    QString section;
    QString key;
    QString value;
};

// A Windows-style INI file, opened per call: every read reads the file, every write
// reads it, changes what it must and writes it back whole, atomically and readable by
// the owner only. Section and key names match without regard to case; a name keeps the
// spelling it was first written with. Text is UTF-8 (a BOM is accepted on reading).
// Comments and lines that are no entry survive a write untouched.
class IniFile {
public:
    explicit IniFile(QString path);

    const QString &path() const { return m_path; }
    bool exists() const;

    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // A value that is not a whole number gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    bool sectionExists(const QString &section) const;
    bool keyExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;
    // The section's entries in file order, in one read.
    QList<IniValue> entries(const QString &section) const;

    // Write failures throw std::runtime_error naming the file; a value with a line break
    // throws std::invalid_argument.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    // Several keys in one write.
    void writeStrings(const QList<IniValue> &values);
    void eraseKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);
    // Replaces the whole file with the given entries, in their order.
    void replaceAll(const QList<IniValue> &values);

private:
    QString m_path;
};

} // namespace vx
