#pragma once

#include "common/IniFile.h"

#include <QString>

#include <memory>
#include <optional>

namespace vx {

// Connection modes held in the key DBType.
inline constexpr int DBTypeLocal = 326;
inline constexpr int DBTypeServer = 929;
inline constexpr int DBTypeCloud = 912;

// Every key of SysSet.ini, named as the key. PWD holds the decoded password.
struct SysSettings {
    // [FloatSet]
    QString PriceSet;
    QString CountSet;
    QString MoneySet;
    // [SysSet]
    int DBType = DBTypeLocal;
    int FontSize = 8;
    int AutoSpCode = 1;
    int AutoEmpCode = 1;
    int AutoCusCode = 1;
    QString DefaultEmp;
    QString DefaultCK;
    int ManType = 0;
    int SavedPopPrint = 0;
    int SaveAndSh = 0;
    int iStockTip = 0;
    int iOutPriceInCos = 0;
    int iInPriceInCos = 0;
    int iShowZero = 0;
    int iShowWarning = 0;
    int SpState = 0;
    int SameSpName = 0;
    int SameSpKg = 0;
    int iPage = 0;
    int PageCount = 100;
    int iDefaultUI = 1;
    int IfLogin = 0;
    QString LastLoginUser;
    int HelpTip = 0;
    QString AutoDir;
    QString IME;
    QString Printer;
    int printfclosefrm = 0;
    int reportsstate = 0;
    // [Servercfg]
    QString ServerIP;
    QString ServerPort;
    QString LoginNetName;
    QString PWD;
    QString UKEY;
};

// [Servercfg] as the connections of network and cloud mode and the two settings windows use it.
struct ServerSettings {
    QString ServerIP;
    QString ServerPort;
    QString LoginNetName;
    // Decoded. The default password when the key is absent or empty, and when it holds text that
    // is no Base64 of UTF-8 (then PWDUnreadable is set).
    QString PWD;
    bool PWDUnreadable = false;
    // The database port in cloud mode; a setting of its own for private test servers.
    QString CloudPort;
    QString UKEY;
    // The companion server beside the database server, and how long one of its answers may take.
    quint16 CompanionPort = 9290;
    int CompanionTimeoutMs = 10000;
    // 1: TLS to the companion, 0: plain TCP, -1 (absent): the mode's own choice, TLS in cloud
    // mode and plain TCP in network mode.
    int CompanionTls = -1;
    // SHA-256 fingerprint of the companion's certificate (hex, colons allowed); empty: the
    // certificate must verify against the system's certificate store.
    QString CompanionPin;
};

// Section names as the program writes them.
inline QString SectionFloatSet() {
    return QStringLiteral("FloatSet");
}
inline QString SectionSysSet() {
    return QStringLiteral("SysSet");
}
inline QString SectionServercfg() {
    return QStringLiteral("Servercfg");
}

// Throws FieldError naming edtCompanionPin unless `pin` is empty or a SHA-256 fingerprint (hex,
// colons allowed).
void CheckCompanionPin(const QString& pin);

// What a failed connection adds to its text when PWD could not be decoded.
QString UnreadablePwdText();

// SysSet.ini beside the program: each key with its one default, the fresh file, the checks of the
// settings windows, and writes that change only what they name (IniFile::update).
//
// The file is read once, on the first question asked, and kept; reload() reads it again. A file
// that cannot be read gives every default, and is never written over. Every write reads the file
// afresh under its lock and keeps what the store then holds in step with it.
class SettingsStore {
public:
    // appPath (for AutoDir's default) is the file's folder unless given.
    explicit SettingsStore(QString iniPath, QString appPath = {});
    // SysSet.ini beneath appPath.
    static std::shared_ptr<SettingsStore> ForApp(const QString& appPath);

    const QString& iniPath() const { return m_file.path(); }
    const QString& appPath() const { return m_appPath; }

    void reload();
    bool fileExists() const;

    SysSettings values() const;
    // The connection mode before any account set is open: local unless [SysSet] says otherwise.
    int dbType() const;
    // The built-in default password (database server, new account sets): key DefaultPWD of
    // [Servercfg], stored like PWD, "123" when absent or undecodable.
    QString defaultPassword() const;
    ServerSettings server() const;

    // The fresh-file values (FloatSet, SysSet, Servercfg, without the keys only their own windows
    // write), unless the file exists by the time the lock is held. True when written.
    bool writeFreshIfMissing();
    // Writes the keys whose value differs from the file's; nothing when none does.
    void write(const QList<IniValue>& values);
    void write(const QString& section, const QString& key, const QString& value);

    // The server settings window: address, port and user name must not be empty (FieldError naming
    // the control); the password is stored trimmed and encoded.
    void saveServer(const QString& ip, const QString& port, const QString& user, const QString& password);
    // The cloud settings window: the key without line breaks, trimmed; an empty key throws UserError.
    void saveCloudKey(const QString& key);
    // The companion's TLS choice of both windows (1, 0, or -1 for the mode's own) and its pinned
    // fingerprint: empty, or a SHA-256 fingerprint (FieldError naming edtCompanionPin otherwise).
    void saveCompanion(int tls, const QString& pin);
    // The fingerprint of a companion certificate the user accepted, as [Servercfg] CompanionPin.
    void saveCompanionPin(const QString& fingerprint);
    // The connection mode of the next start, [SysSet] DBType: one of the three modes.
    void saveDbType(int dbType);

private:
    const IniDocument& doc() const;
    void readFile() const;
    IniFile m_file;
    QString m_appPath;
    mutable std::optional<IniDocument> m_doc;
    mutable bool m_exists = false;
};

// Single reads for callers that hold no store.
SysSettings LoadSettings(const QString& iniPath, const QString& appPath);
void WriteFreshSettings(const QString& iniPath, const QString& appPath);
int ReadDBType(const QString& iniPath);
QString DefaultPassword(const QString& iniPath);

// PWD is stored as Base64 of its UTF-8 bytes. Text that is no valid Base64 of UTF-8 decodes to
// empty in DecodePwd and to none in DecodePwdStrict.
QString EncodePwd(const QString& password);
QString DecodePwd(const QString& stored);
std::optional<QString> DecodePwdStrict(const QString& stored);

} // namespace vx
