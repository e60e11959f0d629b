/*
 * Reads and writes the settings INI file through one table of key definitions. Each row gives a
 * key's section, how its text is read, the SysSettings member it fills, its default and its value
 * in a freshly written file. textOf resolves each key's text. valuesOf and serverOf build the two
 * settings structs from that text, with range checks and password decoding. SettingsStore caches
 * the parsed document after its first read, and each write runs through IniFile::update, whose
 * result replaces the cache. The free functions at the end each build a throwaway store for a
 * single call.
 */
#include "common/Settings.h"
#include "common/Text.h"

#include "common/AppPaths.h"
#include "common/Currency.h"
#include "common/FieldError.h"
#include "common/UserError.h"

#include <QByteArray>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

#include <string_view>
#include <utility>
#include <variant>

namespace vx {

namespace {

// Used when DefaultPWD is absent, undecodable or decodes to empty text.
const QString kBuiltInPassword = QStringLiteral("123");

// How a key's text becomes its session value.
enum class Kind {
    Text,
    Integer,
    Format,   // a display format "0." .. "0.0000"; anything else gives the default
    BackupDir // default and fresh value: AppPath + "Backup"
};

using Field = std::variant<std::monostate, int SysSettings::*, QString SysSettings::*>;

// One row per key. field is monostate for keys that fill no SysSettings member and are read only
// by name in serverOf.
struct KeyDef {
    const char16_t* section;
    const char16_t* key;
    Kind kind;
    Field field;
    const char16_t* defaultValue;
    const char16_t* freshValue; // nullptr: a fresh file does not hold the key
};

// Every key but PWD and DefaultPWD, in the order a fresh file holds them. One default per key.
const KeyDef kKeys[] = {
    {u"FloatSet", u"PriceSet", Kind::Format, &SysSettings::PriceSet, u"0.00", u"0.00"},
    {u"FloatSet", u"CountSet", Kind::Format, &SysSettings::CountSet, u"0.00", u"0."},
    {u"FloatSet", u"MoneySet", Kind::Format, &SysSettings::MoneySet, u"0.00", u"0.00"},
    {u"SysSet", u"DBType", Kind::Integer, &SysSettings::DBType, u"326", u"326"},
    {u"SysSet", u"FontSize", Kind::Integer, &SysSettings::FontSize, u"8", u"8"},
    {u"SysSet", u"AutoSpCode", Kind::Integer, &SysSettings::AutoSpCode, u"1", u"1"},
    {u"SysSet", u"AutoEmpCode", Kind::Integer, &SysSettings::AutoEmpCode, u"1", u"1"},
    {u"SysSet", u"AutoCusCode", Kind::Integer, &SysSettings::AutoCusCode, u"1", u"1"},
    {u"SysSet", u"DefaultEmp", Kind::Text, &SysSettings::DefaultEmp, u"", u""},
    {u"SysSet", u"DefaultCK", Kind::Text, &SysSettings::DefaultCK, u"", u""},
    {u"SysSet", u"ManType", Kind::Integer, &SysSettings::ManType, u"0", u"0"},
    {u"SysSet", u"SavedPopPrint", Kind::Integer, &SysSettings::SavedPopPrint, u"0", u"0"},
    {u"SysSet", u"SaveAndSh", Kind::Integer, &SysSettings::SaveAndSh, u"0", u"0"},
    {u"SysSet", u"iStockTip", Kind::Integer, &SysSettings::iStockTip, u"0", u"0"},
    {u"SysSet", u"iOutPriceInCos", Kind::Integer, &SysSettings::iOutPriceInCos, u"0", u"0"},
    {u"SysSet", u"iInPriceInCos", Kind::Integer, &SysSettings::iInPriceInCos, u"0", u"0"},
    {u"SysSet", u"iShowZero", Kind::Integer, &SysSettings::iShowZero, u"0", u"0"},
    {u"SysSet", u"iShowWarning", Kind::Integer, &SysSettings::iShowWarning, u"0", u"0"},
    {u"SysSet", u"SpState", Kind::Integer, &SysSettings::SpState, u"0", u"0"},
    {u"SysSet", u"SameSpName", Kind::Integer, &SysSettings::SameSpName, u"0", nullptr},
    {u"SysSet", u"SameSpKg", Kind::Integer, &SysSettings::SameSpKg, u"0", nullptr},
    {u"SysSet", u"iPage", Kind::Integer, &SysSettings::iPage, u"0", u"0"},
    {u"SysSet", u"PageCount", Kind::Integer, &SysSettings::PageCount, u"100", u"100"},
    {u"SysSet", u"iDefaultUI", Kind::Integer, &SysSettings::iDefaultUI, u"1", u"1"},
    {u"SysSet", u"IfLogin", Kind::Integer, &SysSettings::IfLogin, u"0", u"0"},
    {u"SysSet", u"LastLoginUser", Kind::Text, &SysSettings::LastLoginUser, u"admin", u"admin"},
    {u"SysSet", u"HelpTip", Kind::Integer, &SysSettings::HelpTip, u"0", u"0"},
    {u"SysSet", u"AutoDir", Kind::BackupDir, &SysSettings::AutoDir, u"", u""},
    {u"SysSet", u"IME", Kind::Text, &SysSettings::IME, u"", nullptr},
    {u"SysSet", u"Printer", Kind::Text, &SysSettings::Printer, u"请选择打印机", nullptr},
    {u"SysSet", u"printfclosefrm", Kind::Integer, &SysSettings::printfclosefrm, u"0", nullptr},
    {u"SysSet", u"reportsstate", Kind::Integer, &SysSettings::reportsstate, u"0", nullptr},
    {u"Servercfg", u"ServerIP", Kind::Text, &SysSettings::ServerIP, u"127.0.0.1", u"127.0.0.1"},
    {u"Servercfg", u"ServerPort", Kind::Text, &SysSettings::ServerPort, u"9291", nullptr},
    {u"Servercfg", u"LoginNetName", Kind::Text, &SysSettings::LoginNetName, u"SYSDBA", u"SYSDBA"},
    {u"Servercfg", u"UKEY", Kind::Text, &SysSettings::UKEY, u"", nullptr},
    {u"Servercfg", u"CloudPort", Kind::Text, {}, u"9291", nullptr},
    {u"Servercfg", u"CompanionPort", Kind::Text, {}, u"9290", nullptr},
    {u"Servercfg", u"CompanionTimeout", Kind::Text, {}, u"10", nullptr},
    {u"Servercfg", u"CompanionTls", Kind::Text, {}, u"", nullptr},
    {u"Servercfg", u"CompanionPin", Kind::Text, {}, u"", nullptr},
};

// Searches by key name only, ignoring the section. The names in kKeys are all distinct, so the
// first match is the only one. An unlisted name throws logic_error.
const KeyDef& def(const char16_t* key) {
    for (const KeyDef& d : kKeys) {
        if (std::u16string_view(d.key) == key)
            return d;
    }
    throw std::logic_error("unknown settings key");
}

QString textOf(const IniDocument& doc, const KeyDef& d, const QString& appPath) {
    // For BackupDir the default is built from appPath through WithTrailingSlash plus "Backup". The
    // table's empty default for that row is not used.
    const QString defaultValue =
        d.kind == Kind::BackupDir ? WithTrailingSlash(appPath) + QStringLiteral("Backup") : S(d.defaultValue);
    const std::optional<QString> found = doc.find(S(d.section), S(d.key));
    if (!found)
        return defaultValue;
    // A stored format that IsDisplayFormat rejects counts as absent. Other kinds return stored
    // text even when it does not parse; valuesOf handles that.
    if (d.kind == Kind::Format && !IsDisplayFormat(*found))
        return defaultValue;
    return *found;
}

// The store's own text for a key: its value, or its one default.
QString keyText(const IniDocument& doc, const char16_t* key, const QString& appPath) {
    return textOf(doc, def(key), appPath);
}

QString defaultPasswordOf(const IniDocument& doc) {
    // DecodePwdStrict gives none for bad Base64 or bad UTF-8. Both that case and an empty decoded
    // text fall back to the built-in password.
    const auto decoded = DecodePwdStrict(doc.value(SectionServercfg(), QStringLiteral("DefaultPWD")));
    return decoded && !decoded->isEmpty() ? *decoded : kBuiltInPassword;
}

ServerSettings serverOf(const IniDocument& doc, const QString& appPath) {
    ServerSettings s;
    s.ServerIP = keyText(doc, u"ServerIP", appPath);
    s.ServerPort = keyText(doc, u"ServerPort", appPath);
    s.LoginNetName = keyText(doc, u"LoginNetName", appPath);
    s.CloudPort = keyText(doc, u"CloudPort", appPath);
    s.UKEY = keyText(doc, u"UKEY", appPath);
    bool ok = false;
    // The same ok is reused for the timeout below; each toInt call sets it afresh.
    const int port = keyText(doc, u"CompanionPort", appPath).trimmed().toInt(&ok);
    // Non-numeric text or a port outside 1..65535 gives 9290. For example, "70000" parses but
    // fails the range check.
    s.CompanionPort = ok && port > 0 && port <= 65535 ? quint16(port) : quint16(9290);
    // Seconds are capped at 3600 before conversion. "7200" gives 3600000 ms and "abc" gives 10000
    // ms.
    const int seconds = keyText(doc, u"CompanionTimeout", appPath).trimmed().toInt(&ok);
    // 0 or a bad value would mean waiting for ever, which is what the setting is there to prevent.
    s.CompanionTimeoutMs = (ok && seconds > 0 ? std::min(seconds, 3600) : 10) * 1000;
    const QString tls = keyText(doc, u"CompanionTls", appPath).trimmed();
    // Only an exact "1" or "0" after trimming selects a mode. Anything else, including the empty
    // default of an absent key, becomes -1.
    s.CompanionTls = tls == u'1' ? 1 : tls == u'0' ? 0 : -1;
    s.CompanionPin = keyText(doc, u"CompanionPin", appPath).trimmed();
    // PWD is read directly because kKeys has no row for it.
    const QString stored = doc.value(SectionServercfg(), QStringLiteral("PWD")).trimmed();
    const std::optional<QString> decoded = stored.isEmpty() ? std::nullopt : DecodePwdStrict(stored);
    s.PWD = decoded ? *decoded : defaultPasswordOf(doc);
    // Only a non-empty stored value that failed to decode is flagged. An empty or absent one
    // quietly uses the default password.
    s.PWDUnreadable = !stored.isEmpty() && !decoded;
    return s;
}

SysSettings valuesOf(const IniDocument& doc, const QString& appPath) {
    SysSettings s;
    for (const KeyDef& d : kKeys) {
        const QString text = textOf(doc, d, appPath);
        // Integer members take the parsed number. Text that does not parse falls back to the row's
        // default, so FontSize "big" gives 8.
        if (auto* i = std::get_if<int SysSettings::*>(&d.field)) {
            bool ok = false;
            const int v = text.toInt(&ok);
            s.*(*i) = ok ? v : S(d.defaultValue).toInt();
        } else if (auto* t = std::get_if<QString SysSettings::*>(&d.field)) {
            s.*(*t) = text;
        }
    }
    // Taking PWD from serverOf means SysSettings and ServerSettings decode it by the same rules.
    s.PWD = serverOf(doc, appPath).PWD;
    return s;
}

} // namespace

QString UnreadablePwdText() {
    return QStringLiteral("SysSet.ini 中 [Servercfg] 的 PWD 不是有效的密码编码，已改用默认密码连接；"
                          "请在服务器配置中重新输入数据库密码。");
}

QString EncodePwd(const QString& password) {
    // Base64 output is ASCII, so fromLatin1 keeps it unchanged.
    return QString::fromLatin1(password.toUtf8().toBase64());
}

std::optional<QString> DecodePwdStrict(const QString& stored) {
    // AbortOnBase64DecodingErrors makes invalid input fail outright instead of yielding a partial
    // decode.
    const auto decoded = QByteArray::fromBase64Encoding(
        stored.trimmed().toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    // A stateless decoder cannot carry an incomplete trailing sequence into a later call, so
    // truncated UTF-8 also counts as an error.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(*decoded);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

QString DecodePwd(const QString& stored) {
    // Both failure cases collapse to an empty string, which cannot be told apart from an encoded
    // empty password.
    return DecodePwdStrict(stored).value_or(QString());
}

// ---------------------------------------------------------------- SettingsStore

SettingsStore::SettingsStore(QString iniPath, QString appPath) : m_file(std::move(iniPath)) {
    m_appPath = WithTrailingSlash(appPath.isEmpty() ? QFileInfo(m_file.path()).absolutePath() : appPath);
}

std::shared_ptr<SettingsStore> SettingsStore::ForApp(const QString& appPath) {
    return std::make_shared<SettingsStore>(SysSetIniPath(appPath), appPath);
}

void SettingsStore::reload() {
    readFile();
}

void SettingsStore::readFile() const {
    // Existence is recorded before reading. A runtime_error from read leaves an empty document
    // cached, so every key yields its default until reload.
    m_exists = m_file.exists();
    try {
        m_doc = m_file.read();
    } catch (const std::runtime_error&) {
        m_doc = IniDocument();
    }
}

const IniDocument& SettingsStore::doc() const {
    // The first accessor triggers the read. Later calls reuse the cache even if the file changes
    // on disk.
    if (!m_doc)
        readFile();
    return *m_doc;
}

bool SettingsStore::fileExists() const {
    // m_exists is only filled once a read or a write has run, so the document is forced first.
    doc();
    return m_exists;
}

SysSettings SettingsStore::values() const {
    return valuesOf(doc(), m_appPath);
}

int SettingsStore::dbType() const {
    // Builds the whole SysSettings, including the password decode, to return one field.
    return values().DBType;
}

QString SettingsStore::defaultPassword() const {
    return defaultPasswordOf(doc());
}

ServerSettings SettingsStore::server() const {
    return serverOf(doc(), m_appPath);
}

bool SettingsStore::writeFreshIfMissing() {
    bool written = false;
    // update hands the lambda the file as read under its lock. The lambda's result tells update
    // whether anything changed, and update's result becomes the new cache.
    m_doc = m_file.update([&](IniDocument& file) {
        // Another program may have made it since this one looked.
        if (!file.toBytes().isEmpty() || m_file.exists())
            return false;
        // Rows with a null freshValue are skipped, so ServerPort, IME and the companion keys stay
        // out of a fresh file.
        for (const KeyDef& d : kKeys) {
            if (!d.freshValue)
                continue;
            const QString value =
                d.kind == Kind::BackupDir ? textOf(IniDocument(), d, m_appPath) : S(d.freshValue);
            file.set(S(d.section), S(d.key), value);
        }
        // The loop writes no DefaultPWD, so PWD is encoded from whatever defaultPasswordOf
        // resolves for a file without that key.
        file.set(SectionServercfg(), QStringLiteral("PWD"), EncodePwd(defaultPasswordOf(file)));
        written = true;
        return true;
    });
    m_exists = true;
    return written;
}

void SettingsStore::write(const QList<IniValue>& values) {
    m_doc = m_file.update([&](IniDocument& file) {
        bool changed = false;
        for (const IniValue& v : values)
            changed = file.set(v.section, v.key, v.value) || changed;
        return changed;
    });
    // Checked again, since update may have just created the file.
    m_exists = m_file.exists();
}

void SettingsStore::write(const QString& section, const QString& key, const QString& value) {
    write(QList<IniValue>{{section, key, value}});
}

void SettingsStore::saveServer(const QString& ip, const QString& port, const QString& user,
                               const QString& password) {
    // The checks run in the window's field order, and the first empty field throws with its
    // control's name.
    if (ip.trimmed().isEmpty())
        throw FieldError(MessageKind::Warning, QStringLiteral("服务器名或IP地址不能为空。"),
                         QStringLiteral("edtIP"));
    if (port.trimmed().isEmpty())
        throw FieldError(MessageKind::Warning, QStringLiteral("请输入服务器端口号。"),
                         QStringLiteral("edtPort"));
    if (user.trimmed().isEmpty())
        throw FieldError(MessageKind::Warning, QStringLiteral("数据库用户名不能为空。默认为：SYSDBA"),
                         QStringLiteral("edtName"));
    const QString section = SectionServercfg();
    write({{section, QStringLiteral("ServerIP"), ip.trimmed()},
           {section, QStringLiteral("ServerPort"), port.trimmed()},
           {section, QStringLiteral("LoginNetName"), user.trimmed()},
           {section, QStringLiteral("PWD"), EncodePwd(password.trimmed())}});
}

void SettingsStore::saveCloudKey(const QString& key) {
    if (key.trimmed().isEmpty())
        throw UserError(MessageKind::Information, QStringLiteral("请输入密匙。"));
    QString oneLine = key;
    // Line breaks are removed everywhere, not only at the ends, so a key pasted over two lines is
    // joined into one.
    oneLine.remove(u'\r').remove(u'\n');
    write(SectionServercfg(), QStringLiteral("UKEY"), oneLine.trimmed());
}

void SettingsStore::saveDbType(int dbType) {
    // Any value other than the three named mode constants is refused before anything is written.
    if (dbType != DBTypeLocal && dbType != DBTypeServer && dbType != DBTypeCloud)
        throw UserError(MessageKind::Warning, QStringLiteral("没有该软件连接类型"));
    write(SectionSysSet(), QStringLiteral("DBType"), QString::number(dbType));
}

void CheckCompanionPin(const QString& pin) {
    QString hex = pin.trimmed();
    // Colons are dropped before matching, so 32 colon-separated hex pairs count as 64 digits.
    // Input made only of colons becomes empty and passes.
    hex.remove(u':');
    static const QRegularExpression sha256(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    if (!hex.isEmpty() && !sha256.match(hex).hasMatch())
        throw FieldError(MessageKind::Warning,
                         QStringLiteral("证书指纹应为64位十六进制的SHA-256指纹（可带冒号），或者留空。"),
                         QStringLiteral("edtCompanionPin"));
}

void SettingsStore::saveCompanion(int tls, const QString& pin) {
    CheckCompanionPin(pin);
    const QString section = SectionServercfg();
    // A tls other than 1 or 0 writes an empty value, which serverOf reads back as -1.
    write({{section, QStringLiteral("CompanionTls"),
            tls == 1   ? QStringLiteral("1")
            : tls == 0 ? QStringLiteral("0")
                       : QString()},
           {section, QStringLiteral("CompanionPin"), pin.trimmed().toUpper()}});
}

void SettingsStore::saveCompanionPin(const QString& fingerprint) {
    // Unlike saveCompanion, this does not pass the fingerprint through CheckCompanionPin.
    write(SectionServercfg(), QStringLiteral("CompanionPin"), fingerprint.trimmed().toUpper());
}

// ---------------------------------------------------------------- single reads

SysSettings LoadSettings(const QString& iniPath, const QString& appPath) {
    // Each of these builds a store that reads the file once and is then discarded, so nothing is
    // cached between calls.
    return SettingsStore(iniPath, appPath).values();
}

void WriteFreshSettings(const QString& iniPath, const QString& appPath) {
    SettingsStore(iniPath, appPath).writeFreshIfMissing();
}

int ReadDBType(const QString& iniPath) {
    // Without an appPath the store uses the file's folder, which only affects AutoDir's default.
    return SettingsStore(iniPath).dbType();
}

QString DefaultPassword(const QString& iniPath) {
    return SettingsStore(iniPath).defaultPassword();
}

} // namespace vx
