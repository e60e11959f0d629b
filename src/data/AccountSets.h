#pragma once

#include <functional>

// Account-set files of local mode: the template and the list database made from the
// schema scripts, and the account sets copied from the template.

#include "common/Messages.h"
#include "common/Settings.h"
#include "data/CompanionClient.h"
#include "data/FbDatabase.h"

#include <QDate>
#include <QList>
#include <QString>

namespace vx {

// The schema scripts compiled into the program.
QString SchemaScript(const QString& fileName); // "vxSale.sql" or "MUTILDB.sql"

// Creates a database file from a script. Built under a temporary name and renamed at the
// end, so a failure leaves no half-made file.
// `fill` runs on the new file before it takes its name (the shipped report templates).
void CreateDatabaseFromScript(const QString& path, const QString& script,
                              const std::function<void(db::Attachment&)>& fill = {});

// Makes Data/vxSale.FDB and Data/MUTILDB.FDB beneath appPath when they are missing: copied
// from shippedDir (the installed program's shared data) where it holds them, else made
// from the scripts.
void EnsureDataFiles(const QString& appPath, const QString& shippedDir);
void EnsureDataFiles(const QString& appPath); // with the installed program's ShippedDataDir()

QString TemplateFileName();     // "vxSale.FDB"
QString ListDatabaseFileName(); // "MUTILDB.FDB", the name the program makes
// The other spelling, "Mutildb.FDB", found on servers set up by hand; opened when the
// usual name is missing, since a case-sensitive file system tells them apart.
QString ListDatabaseOtherFileName();

struct AccountSetRow {
    int id = 0;
    QString name;
    QString password; // DBPWD: a salted hash (or a plain value written before hashing)
    QDate created;
    QString note;
};

// Opens the local list database (embedded); throws ConnectError with
// "连接到账套管理文件失败。" and the engine's text.
void ConnectLocalList(db::Attachment& att, const QString& appPath);
QList<AccountSetRow> ListAccountSets(db::Attachment& listDb);

// Creates account set `name` from the template (local mode). Throws UserError with the
// warning or error text to show; the list row is added only after the copy succeeded.
// The password is stored as a salted hash.
void CreateAccountSet(db::Attachment& listDb, const QString& appPath, const QString& name,
                      const QString& note, const QString& password);

// Path of a local account-set file: AppPath + "Data/" + name + ".FDB".
QString AccountSetPath(const QString& appPath, const QString& name);

// True when the typed password (trimmed) is the account set's password.
bool AccountSetPasswordMatches(const AccountSetRow& row, const QString& typed);
// Stores a new password (trimmed, hashed) for the list row `id`.
void SetAccountSetPassword(db::Attachment& listDb, int id, const QString& password);

// Deletes the account set `row` (local mode): refusals, the question and the password prompt
// go through `messages`. The list row goes only after the file is gone. True when deleted.
// `row` is null when the list has no current row.
bool DeleteAccountSet(db::Attachment& listDb, const QString& appPath, const AccountSetRow* row,
                      Messages& messages, const QString& defaultPassword);
// Changes the account set's password after asking for the old one and the new one twice.
bool ChangeAccountSetPassword(db::Attachment& listDb, const QString& appPath, const AccountSetRow* row,
                              Messages& messages, const QString& defaultPassword);

// --- network and cloud modes

// Asks the companion server on `host` for its data folder ("dir"), reached as CompanionClientFor
// sets it up. Throws ConnectError with "连接到远程服务器失败。" and the reason. A certificate
// `confirm` accepted is saved as the pin in `pinStore`.
QString AskServerDataDir(const ServerSettings& set, const QString& host, const QString& keyPin = {},
                         const CertificateConfirmation& confirm = {}, SettingsStore* pinStore = nullptr);
// Opens the server's list database serverDir + ListDatabaseFileName(), or the other spelling
// when the server has only that one; throws ConnectError with "连接到远程服务器失败。" and
// the engine's text.
void ConnectRemoteList(db::Attachment& att, const QString& host, const QString& port,
                       const QString& serverDir, const QString& user, const QString& password);
// Opens the account-set list of connection mode `dbType` (local, network or cloud) as every
// front end does: locally from the data folder, otherwise from the folder the companion
// server answers. Sets serverDir (empty in local mode) and, in cloud mode, cloudKey.
// Throws ConnectError with the text to show. `confirm` and `pinStore` as in AskServerDataDir.
void ConnectAccountSetList(db::Attachment& att, int dbType, const QString& appPath, const ServerSettings& set,
                           QString& serverDir, QString& cloudKey, const CertificateConfirmation& confirm = {},
                           SettingsStore* pinStore = nullptr);

// The tenant's rows of the list (cloud mode), selected by the key as stored.
QList<AccountSetRow> ListCloudAccountSets(db::Attachment& listDb, const QString& cloudKey);

} // namespace vx
