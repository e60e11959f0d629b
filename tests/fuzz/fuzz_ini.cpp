// The settings file reader. A document read and written unchanged keeps every byte; setting
// one entry changes that entry only, and survives a write and a new read.
#include "FuzzInput.h"
#include "common/IniFile.h"

#include <QMap>

#include <stdexcept>

namespace {

using Entries = QMap<QPair<QString, QString>, QString>;

// Every listed key must also be found by `find`. Section and key names are lowercased, so the
// comparison of whole documents ignores case.
Entries allEntries(const vx::IniDocument& doc) {
    Entries all;
    for (const QString& section : doc.sections()) {
        for (const QString& key : doc.keys(section)) {
            const std::optional<QString> v = doc.find(section, key);
            if (!v)
                vx::fuzz::Fail("a listed key is not found");
            all.insert({section.toLower(), key.toLower()}, *v);
        }
    }
    return all;
}

// The document is parsed again from the original bytes, so each call starts from the unchanged
// file. The value holds '=', ';' and non-ASCII text, which the writer must keep inside the value.
// An `invalid_argument` from `set` means the name cannot be written, and the check ends there.
void checkSet(const QByteArray& bytes, const QString& section, const QString& key) {
    vx::IniDocument doc = vx::IniDocument::fromBytes(bytes);
    Entries expected = allEntries(doc);
    const QString value = QStringLiteral("值=1 ;x");
    try {
        doc.set(section, key, value);
    } catch (const std::invalid_argument&) {
        return; // a name that cannot be written
    }
    expected.insert({section.toLower(), key.toLower()}, value);
    if (doc.value(section, key) != value)
        vx::fuzz::Fail("a value set is not read back");
    // Writing and reading again must give back every old entry plus exactly the one that was set.
    const vx::IniDocument again = vx::IniDocument::fromBytes(doc.toBytes());
    if (allEntries(again) != expected)
        vx::fuzz::Fail("setting one entry changed others, or did not survive a write");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = vx::fuzz::Bytes(data, size);
    const vx::IniDocument doc = vx::IniDocument::fromBytes(bytes);
    if (doc.toBytes() != bytes)
        vx::fuzz::Fail("a document written unchanged differs from the file");
    const QStringList sections = doc.sections();
    // Three cases are tried: overwriting the first section's last key, adding a key to the last
    // section, and adding a whole new section.
    if (!sections.isEmpty()) {
        const QStringList keys = doc.keys(sections.first());
        if (!keys.isEmpty())
            checkSet(bytes, sections.first(), keys.last());
        checkSet(bytes, sections.last(), QStringLiteral("NewKey"));
    }
    checkSet(bytes, QStringLiteral("NewSection"), QStringLiteral("Key"));
    return 0;
}
