#pragma once

// The data module: the one connection to the chosen account set, the session variables
// and the shared routines every window uses.

#include "common/Currency.h"
#include "common/Messages.h"
#include "common/Progress.h"
#include "common/Settings.h"
#include "data/FbDatabase.h"
#include "data/FieldCaptions.h"
#include "data/Rights.h"

#include <QString>

#include <functional>
#include <memory>

namespace vx {

struct CertificateToConfirm;

// A connection step that failed; text() is what the user is shown.
class ConnectError : public Error {
public:
    using Error::Error;
};

// Host and password carried by a cloud tenant key; throws ConnectError when the key does not
// decode into at least five blank-separated fields. A sixth field that is a SHA-256 fingerprint
// pins the companion's certificate.
struct CloudKeyInfo {
    QString host;
    QString password;
    QString pin;
};
CloudKeyInfo DecodeCloudKey(const QString& key);

// The database text of a remote connection: "host/port:path".
QString RemoteDatabase(const QString& host, const QString& port, const QString& path);

// Clear text for an engine error met while opening a database file.
QString ConnectFailureText(const db::DbError& e, const QString& remote = {});

class Tdm {
public:
    // Without a settings store the data module keeps its own and reads it on every
    // DataModuleCreate; the start-up hands over the store it read once.
    Tdm(const QString& appPath, Messages& messages, Progress* progress = nullptr,
        std::shared_ptr<SettingsStore> settings = nullptr);
    ~Tdm();
    Tdm(const Tdm&) = delete;
    Tdm& operator=(const Tdm&) = delete;

    // --- session variables
    QString AppPath; // ends with '/'
    int DBType = DBTypeLocal;
    QString CurDBName;
    QString ServerDir;
    QString CloudKey;
    QString CurUserCode;
    QString CurUserName;
    QString CurUserPassWord; // kept in memory only (screen lock)
    // The last operation-log row this session wrote, remembered in the settings once committed.
    qint64 LogWrittenId = 0;
    QString LogWrittenHash;
    SysSettings Set; // one copy of each setting under its key name
    QString CompanyName, CompanyAddr, CompanyPhone, CompanyFax, CompanyMan, CompanyEmail, CompanyURL,
        CompanyNote, CompanyYB;
    FieldCaptionTable FieldCaptions;
    QList<UserModuleRow> UserModules; // rights rows loaded by MenuPop

    db::Attachment& conn() { return m_conn; }
    Messages& messages() { return m_messages; }
    // Asked about a companion certificate that neither a pin nor the system's store vouches for;
    // the program puts it to the user, batch use leaves it empty (refused).
    std::function<bool(const CertificateToConfirm&)> confirmCertificate;
    QString iniPath() const;
    SettingsStore& settings() { return *m_settings; }
    QString dataDir() const; // AppPath + "Data/"

    // Connects by DBType and loads the settings. Throws ConnectError with the text to show.
    void DataModuleCreate();
    void ConnToLocalFireBird();
    void ConnToNetFireBird();
    void ConnToYunFireBird();
    void InitVar();

    // --- shared routines
    // Shows the rule's message and returns empty when the code cannot be made; a lost server
    // connection is thrown to the caller instead.
    QString GetAutoCode(const QString& ATableName, const QString& AFieldName, const QString& ABillCodeHeader);
    QString GetDefaultEmp();
    QString GetDefaultCK();
    void WriteLog(const QString& LogText);
    bool HaveValue(const QString& ATableName, const QString& AFieldName, const QString& AFieldValue);
    QString GetDepotName(int DepotID);
    QString GetZlClassCodeAndName(const QString& strTableName, int iID);
    // Captions of SYSFIELDINFO for a grid (table and, for bill lists, flag).
    QHash<QString, QString> GetFieldInfo(const QString& tableName, const QString& flag,
                                         const QStringList& fieldNames) const;
    QString GetFieldInfo(const QString& tableName, const QString& flag, const QString& fieldName) const;
    QString GridLayoutFile(const QString& formName) const;

    // Rights: loads the operator's ZlUserModule rows, then decides the menu.
    void LoadUserModules();
    QMap<QString, bool> MenuPop(const QStringList& menuItemNames);
    QStringList ModuleIfTrue(const QString& AParentName, const QStringList& controlNames) const;
    // Throws UserError(NoRightText()) unless the operator may use the module (and its control);
    // the rights rows are read afresh.
    void RequireRight(const QString& module, const QString& control = QString());

private:
    void connectWith(const db::ConnectParams& p, const QString& failurePrefix);
    db::Attachment m_conn;
    std::shared_ptr<SettingsStore> m_settings;
    bool m_ownSettings;
    Messages& m_messages;
    Progress* m_progress;
};

// Names a table or column that the caller built into SQL: only letters, digits, '_' and '$'.
// Guards the routines that take such names as text.
QString CheckedIdentifier(const QString& name);

} // namespace vx
