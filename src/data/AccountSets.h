#pragma once

// Account-set files of local mode: the template and the list database made from the
// schema scripts, and the account sets copied from the template.

#include "data/FbDatabase.h"

#include <QDate>
#include <QList>
#include <QString>

namespace vx {

// The schema scripts compiled into the program.
QString SchemaScript(const QString& fileName);   // "vxSale.sql" or "MUTILDB.sql"

// Creates a database file from a script. Built under a temporary name and renamed at the
// end, so a failure leaves no half-made file.
void CreateDatabaseFromScript(const QString& path, const QString& script);

// Makes Data/vxSale.FDB and Data/MUTILDB.FDB beneath appPath when they are missing.
void EnsureDataFiles(const QString& appPath);

QString TemplateFileName();            // "vxSale.FDB"
QString ListDatabaseFileName();        // "MUTILDB.FDB"

struct AccountSetRow {
    int id = 0;
    QString name;
    QString password;
    QDate created;
    QString note;
};

// Opens the local list database (embedded); throws ConnectError with
// "连接到账套管理文件失败。" and the engine's text.
void ConnectLocalList(db::Attachment& att, const QString& appPath);
QList<AccountSetRow> ListAccountSets(db::Attachment& listDb);

// Creates account set `name` from the template (local mode). Throws UserError with the
// warning or error text to show; the list row is added only after the copy succeeded.
void CreateAccountSet(db::Attachment& listDb, const QString& appPath, const QString& name, const QString& note,
                      const QString& password);

} // namespace vx
