/*
 * Manages the account-set list database and the account-set files for local, network and cloud
 * mode. EnsureDataFiles makes sure the template and the list exist, copying shipped files or
 * building them from compiled-in scripts through CreateDatabaseFromScript. CreateAccountSet copies
 * the template under a checked name and records it in the list; deletion and password changes ask
 * through Messages before touching file and row. New files are made under a temporary name and
 * renamed into place. In remote modes, the companion server first gives the data folder, and then
 * ConnectRemoteList opens the list there under either spelling.
 */
#include "data/AccountSets.h"
#include "common/Text.h"

#include "common/AppPaths.h"
#include "common/Common.h"
#include "common/PasswordHash.h"
#include "common/UserError.h"
#include "data/CompanionClient.h"
#include "data/UnitDm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <optional>

namespace vx {

namespace {

// The list file in the data folder under either spelling (the usual one first), or the path
// under the usual name when there is none.
QString localListPath(const QString& dataDir) {
    // The exact name is tried first, so the usual spelling wins where both exist. The
    // case-insensitive scan then finds, for example, Mutildb.FDB on a case-sensitive file system.
    const QDir dir(dataDir);
    if (dir.exists(ListDatabaseFileName()))
        return dir.filePath(ListDatabaseFileName());
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.compare(ListDatabaseFileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    // With no match, the path under the usual name is returned; EnsureDataFiles creates the list
    // there.
    return dir.filePath(ListDatabaseFileName());
}

// Classifies a statement by its first space-separated word, upper-cased. For example, "create
// table X" gives CREATE and counts as DDL, while INSERT does not.
bool isDdl(const QString& stmt) {
    const QString head = stmt.trimmed().section(u' ', 0, 0).toUpper();
    return head == QLatin1String("CREATE") || head == QLatin1String("ALTER") ||
           head == QLatin1String("DROP") || head == QLatin1String("RECREATE") ||
           head == QLatin1String("COMMENT");
}
} // namespace

QString TemplateFileName() {
    return QStringLiteral("vxSale.FDB");
}
QString ListDatabaseFileName() {
    return QStringLiteral("MUTILDB.FDB");
}
QString ListDatabaseOtherFileName() {
    return QStringLiteral("Mutildb.FDB");
}

// Reads from the Qt resource folder :/db/; a missing script throws DbError rather than giving
// empty text.
QString SchemaScript(const QString& fileName) {
    QFile f(QStringLiteral(":/db/") + fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw db::DbError(QStringLiteral("找不到数据库脚本：") + fileName);
    return QString::fromUtf8(f.readAll());
}

void CreateDatabaseFromScript(const QString& path, const QString& script,
                              const std::function<void(db::Attachment&)>& fill) {
    // An eight-character random suffix keeps this temporary name apart from any other attempt's.
    const QString tmp = path + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    // The target folder has to exist before the engine can create the temporary file in it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    try {
        db::Attachment att;
        db::ConnectParams p;
        p.database = tmp;
        att.create(p);
        // DDL commits statement by statement; the rows that follow go in one transaction.
        std::unique_ptr<db::Transaction> rows;
        for (const QString& stmt : db::SplitSqlScript(script)) {
            if (isDdl(stmt)) {
                // A schema statement first commits any open row transaction, so rows placed before
                // it in the script are committed before it runs.
                if (rows) {
                    rows->commit();
                    rows.reset();
                }
                att.executeImmediate(stmt);
            } else {
                // The row transaction opens at the first non-DDL statement and is reused until the
                // next DDL statement or the end of the script.
                if (!rows)
                    rows = std::make_unique<db::Transaction>(att);
                db::Query q(att, stmt);
                q.execute(*rows);
            }
        }
        if (rows)
            rows->commit();
        rows.reset();
        // fill runs after every script row is committed, so it sees the finished schema; an
        // exception from it also removes the temporary file.
        if (fill)
            fill(att);
        att.disconnect();
    } catch (...) {
        QFile::remove(tmp);
        throw;
    }
    // The rename is the last step, so the final path holds either a complete file or nothing.
    if (!QFile::rename(tmp, path)) {
        QFile::remove(tmp);
        throw db::DbError(QStringLiteral("无法建立数据库文件：") + path);
    }
}

// The report templates every new account set can print with at once: db/reports/reports.txt
// lists type, order, file and name.
static void AddShippedReports(db::Attachment& att) {
    QFile list(QStringLiteral(":/db/reports/reports.txt"));
    if (!list.open(QIODevice::ReadOnly))
        throw db::DbError(QStringLiteral("找不到数据库脚本：") + QStringLiteral("reports.txt"));
    db::Transaction tr(att);
    db::Query q(att,
                QStringLiteral("INSERT INTO REPORTS (REPORTNAME, ISVISIBLE, REPORTOBJ, ORDERNO, \"TYPE\") "
                               "VALUES (:sName, TRUE, :bObj, :iOrder, :iType)"));
    // Each line splits on tabs into type, order, file and name. Lines starting with # and lines
    // without exactly four fields, such as a blank trailing line, are skipped.
    for (const QString& line : QString::fromUtf8(list.readAll()).split(u'\n')) {
        const QStringList f = line.split(u'\t');
        if (line.startsWith(u'#') || f.size() != 4)
            continue;
        // A listed file missing from the resources throws before the commit, so none of the rows
        // inserted so far is committed.
        QFile file(QStringLiteral(":/db/reports/") + f[2]);
        if (!file.open(QIODevice::ReadOnly))
            throw db::DbError(QStringLiteral("找不到数据库脚本：") + f[2]);
        // The name is the last field, so trimming also drops a trailing carriage return from CRLF
        // lines.
        q.bind(QStringLiteral("sName"), f[3].trimmed());
        // toInt turns a non-numeric order or type into 0 instead of failing.
        q.bind(QStringLiteral("iOrder"), qint64(f[1].toInt()));
        q.bind(QStringLiteral("iType"), qint64(f[0].toInt()));
        q.bindBlob(QStringLiteral("bObj"), file.readAll());
        q.execute(tr);
    }
    tr.commit();
}

namespace {

// Copies a shipped file under a temporary name first, so a failure leaves no half-made file;
// the copy belongs to the user, whatever the shipped file's permissions were.
bool copyShipped(const QString& shippedDir, const QString& name, const QString& target) {
    // Returns false without throwing when no shipped folder is given or it lacks the file, so the
    // caller builds the file from its script. Once the source is found, any failure throws.
    const QString source = QDir(shippedDir).filePath(name);
    if (shippedDir.isEmpty() || !QFileInfo(source).isFile())
        return false;
    const QString tmp =
        target + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    // The steps short-circuit, so a failed copy skips the rest. Any failure removes the temporary
    // copy.
    if (!QFile::copy(source, tmp) ||
        !QFile::setPermissions(tmp, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        !QFile::rename(tmp, target)) {
        QFile::remove(tmp);
        throw db::DbError(QStringLiteral("无法建立数据库文件：") + target);
    }
    return true;
}

} // namespace

// The template comes first, then the list. Each is made only when missing, so existing files are
// left as they are.
void EnsureDataFiles(const QString& appPath, const QString& shippedDir) {
    const QString dir = QDir(appPath).filePath(QStringLiteral("Data"));
    QDir().mkpath(dir);
    const QString tpl = dir + u'/' + TemplateFileName();
    // Only the template gets the shipped report templates as its fill step; the list is built from
    // its script alone.
    if (!QFileInfo::exists(tpl) && !copyShipped(shippedDir, TemplateFileName(), tpl))
        CreateDatabaseFromScript(tpl, SchemaScript(QStringLiteral("vxSale.sql")), AddShippedReports);
    // Through localListPath, a list stored under the other spelling counts as present and is not
    // rebuilt.
    const QString list = localListPath(dir);
    if (!QFileInfo::exists(list) && !copyShipped(shippedDir, ListDatabaseFileName(), list))
        CreateDatabaseFromScript(list, SchemaScript(QStringLiteral("MUTILDB.sql")));
}

void EnsureDataFiles(const QString& appPath) {
    EnsureDataFiles(appPath, ShippedDataDir());
}

void ConnectLocalList(db::Attachment& att, const QString& appPath) {
    db::ConnectParams p;
    p.database = localListPath(QDir(appPath).filePath(QStringLiteral("Data")));
    try {
        att.connect(p);
    } catch (const db::DbError& e) {
        // The attachment is disconnected before the engine's error is rethrown as ConnectError,
        // with the fixed prefix and the engine's reason.
        att.disconnect();
        throw ConnectError(QStringLiteral("连接到账套管理文件失败。") + ConnectFailureText(e));
    }
}

QList<AccountSetRow> ListAccountSets(db::Attachment& listDb) {
    QList<AccountSetRow> out;
    // The query has no ORDER BY, so rows come in the engine's order; the read-only transaction is
    // committed once all rows are read.
    db::Transaction tr(listDb, db::Transaction::Mode::ReadOnly);
    db::Query q(listDb, QStringLiteral("SELECT ID, DBPWD, DBNAME , DBDATE , DBNOTE  FROM MUTILDBTABLE"));
    q.execute(tr);
    while (q.next())
        out.append({int(q.integer(QStringLiteral("ID"))), q.str(QStringLiteral("DBNAME")),
                    q.str(QStringLiteral("DBPWD")), q.date(QStringLiteral("DBDATE")),
                    q.str(QStringLiteral("DBNOTE"))});
    tr.commit();
    return out;
}

void CreateAccountSet(db::Attachment& listDb, const QString& appPath, const QString& name,
                      const QString& note, const QString& password) {
    // Every check below works on the trimmed name, and that trimmed name becomes both the file
    // name and DBNAME.
    const QString n = name.trimmed();
    if (n.isEmpty())
        throw UserError(MessageKind::Warning, QStringLiteral("请输入账套名称，请使用数字或字母。"));
    // The comparison ignores case: "VXSALE.FDB" is refused here. "vxSale" passes, because the
    // compared text includes .FDB, and is then met by the existence check on the template file.
    if (n.toUpper() == TemplateFileName().toUpper())
        throw UserError(MessageKind::Warning,
                        QStringLiteral("该名称为系统内置账套，不能使用这个名称，请重新输入。"));
    // The name becomes a file name: keep it inside the data folder, and usable on every system
    // a backup of it may travel to.
    if (n.contains(u'/') || n.contains(u'\\') || n.contains(QStringLiteral("..")) || n.startsWith(u'.'))
        throw UserError(MessageKind::Warning, QStringLiteral("账套名称不能含有路径字符，请重新输入。"));
    static const QString forbidden = QStringLiteral(":*?\"<>|");
    // Refuses ASCII controls below 0x20 and DEL, other Unicode controls, lone surrogates, and the
    // characters reserved in Windows file names.
    for (const QChar c : n)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control ||
            c.category() == QChar::Other_Surrogate || forbidden.contains(c))
            throw UserError(
                MessageKind::Warning,
                QStringLiteral("账套名称不能含有控制字符或 : * ? \" < > | 这些字符，请重新输入。"));
    // Its backups and replacements add their suffixes to the file name, whose limit is in bytes.
    constexpr int kMaxNameChars = 60;
    // Both limits apply. For example, 60 Chinese characters at three UTF-8 bytes each make exactly
    // 180 bytes and are accepted; one more character of either kind is refused.
    if (n.size() > kMaxNameChars || n.toUtf8().size() > 180)
        throw UserError(MessageKind::Warning,
                        QStringLiteral("账套名称最多%1个字，请重新输入。").arg(kMaxNameChars));
    // The folder path ends with a slash, so the name is appended by plain concatenation.
    const QString dir = QDir(appPath).filePath(QStringLiteral("Data/"));
    const QString target = dir + n + QStringLiteral(".FDB");
    // The check is on the file, not on the list rows.
    if (QFileInfo::exists(target))
        throw UserError(MessageKind::Warning, QStringLiteral("该账套文件已存在，请重新输入。"));
    const QString tmp = target + QStringLiteral(".part");
    // QFile::copy refuses an existing target, so a .part file left by an earlier failed attempt is
    // removed first.
    QFile::remove(tmp);
    if (!QFile::copy(dir + TemplateFileName(), tmp) || !QFile::rename(tmp, target)) {
        QFile::remove(tmp);
        throw UserError(MessageKind::Error, QStringLiteral("建立账套失败。"));
    }
    try {
        db::Transaction tr(listDb);
        db::Query q(listDb, QStringLiteral("INSERT INTO MUTILDBTABLE (DBNAME, DBDATE, DBPWD, DBNOTE) "
                                           "VALUES (:n, :d, :p, :note)"));
        q.bind(QStringLiteral("n"), n)
            .bind(QStringLiteral("d"), QDate::currentDate())
            .bind(QStringLiteral("p"), HashPassword(password.trimmed()))
            .bind(QStringLiteral("note"), note.trimmed());
        q.execute(tr);
        tr.commit();
    } catch (const db::DbError& e) {
        // If the list row cannot be written, the new file is removed, so the file never stays
        // without its row.
        QFile::remove(target);
        throw UserError(MessageKind::Error, QStringLiteral("建立账套失败。") + e.text());
    }
}

QString AccountSetPath(const QString& appPath, const QString& name) {
    // The name is used as given; DeleteAccountSet and ChangeAccountSetPassword pass it trimmed.
    return QDir(appPath).filePath(QStringLiteral("Data/")) + name + QStringLiteral(".FDB");
}

bool AccountSetPasswordMatches(const AccountSetRow& row, const QString& typed) {
    // Both the stored value and the typed text are trimmed before VerifyPassword compares them, so
    // surrounding spaces never decide a match.
    return VerifyPassword(row.password.trimmed(), typed.trimmed());
}

void SetAccountSetPassword(db::Attachment& listDb, int id, const QString& password) {
    db::Transaction tr(listDb);
    db::Query q(listDb, QStringLiteral("UPDATE MUTILDBTABLE SET DBPWD=:p WHERE ID=:id"));
    q.bind(QStringLiteral("p"), HashPassword(password.trimmed())).bind(QStringLiteral("id"), qint64(id));
    q.execute(tr);
    tr.commit();
}

bool DeleteAccountSet(db::Attachment& listDb, const QString& appPath, const AccountSetRow* row,
                      Messages& messages, const QString& defaultPassword) {
    // Each refusal shows its own message and returns false; only a completed file removal and row
    // deletion return true.
    if (!row) {
        messages.warning(QStringLiteral("当前没有账套信息。"), captionWarning());
        return false;
    }
    const QString name = row->name.trimmed();
    if (name.isEmpty()) {
        messages.warning(QStringLiteral("请在列表中选择一个账套后点删除账套。"), captionWarning());
        return false;
    }
    try {
        const QString path = AccountSetPath(appPath, name);
        if (!QFileInfo::exists(path)) {
            messages.error(QStringLiteral("当前选中的账套文件不存在，删除失败。"), captionError());
            return false;
        }
        // The order is: confirm, then the password, then remove the file, then delete the row. A
        // "no" or a wrong password leaves both untouched.
        if (!messages.question(QStringLiteral("是否真的要删除当前选中的账套文件：[ ") + name +
                                   QStringLiteral(" ]"),
                               captionQuestion()))
            return false;
        const QString typed =
            messages.textInput(QStringLiteral("账套密码"),
                               QStringLiteral("输入账套密码:(默认为 ") + defaultPassword + u')', QString());
        if (!AccountSetPasswordMatches(*row, typed)) {
            messages.warning(QStringLiteral("您提供的账套密码不正确，不能删除。"), captionWarning());
            return false;
        }
        // The file goes before the row, so a file that cannot be removed keeps its row and stays
        // listed.
        if (!QFile::remove(path)) {
            messages.error(QStringLiteral("删除账套失败。"), captionError());
            return false;
        }
        db::Transaction tr(listDb);
        db::Query q(listDb, QStringLiteral("DELETE FROM MUTILDBTABLE WHERE ID=:id"));
        q.bind(QStringLiteral("id"), qint64(row->id));
        q.execute(tr);
        tr.commit();
        return true;
    } catch (const db::DbError& e) {
        messages.error(QStringLiteral("删除账套发生错误:") + e.text(), captionError());
    } catch (const std::exception& e) {
        messages.error(QStringLiteral("删除账套发生错误:") + QString::fromUtf8(e.what()), captionError());
    }
    return false;
}

bool ChangeAccountSetPassword(db::Attachment& listDb, const QString& appPath, const AccountSetRow* row,
                              Messages& messages, const QString& defaultPassword) {
    if (!row) {
        messages.warning(QStringLiteral("当前没有账套信息。"), captionWarning());
        return false;
    }
    const QString name = row->name.trimmed();
    if (name.isEmpty()) {
        messages.warning(QStringLiteral("请选择一个账套。"), captionWarning());
        return false;
    }
    if (!QFileInfo::exists(AccountSetPath(appPath, name))) {
        messages.error(QStringLiteral("当前选中的账套文件不存在。"), captionError());
        return false;
    }
    const QString caption = QStringLiteral("账套密码");
    // All three entries are asked for before any is checked. The two new entries are compared
    // (trimmed) first, and only then is the old one checked against the stored value.
    const QString oldPwd = messages.textInput(
        caption, QStringLiteral("请输入旧密码：(默认为 ") + defaultPassword + u')', QString());
    const QString newPwd = messages.textInput(caption, QStringLiteral("请输入新密码："), QString());
    const QString again = messages.textInput(caption, QStringLiteral("请再次输入新密码："), QString());
    if (newPwd.trimmed() != again.trimmed()) {
        messages.warning(QStringLiteral("两次输入的新密码不一样，请重新输入。"), captionWarning());
        return false;
    }
    if (!AccountSetPasswordMatches(*row, oldPwd)) {
        messages.warning(QStringLiteral("输入的账套旧密码不正确，请重试。"), captionWarning());
        return false;
    }
    try {
        // Storage errors are shown and give false; the success notice comes only after
        // SetAccountSetPassword returns.
        SetAccountSetPassword(listDb, row->id, newPwd);
    } catch (const db::DbError& e) {
        messages.error(QStringLiteral("修改失败：") + e.text(), captionError());
        return false;
    } catch (const std::exception& e) {
        messages.error(QStringLiteral("修改失败：") + QString::fromUtf8(e.what()), captionError());
        return false;
    }
    messages.information(QStringLiteral("该账套的新密码修改成功，请记住新密码。"), captionInfo());
    return true;
}

QString AskServerDataDir(const ServerSettings& set, const QString& host, const QString& keyPin,
                         const CertificateConfirmation& confirm, SettingsStore* pinStore) {
    try {
        CompanionClient client = CompanionClientFor(set, host, 0, keyPin, confirm);
        // Without a pinStore no saver is made; the optional keeps the saver alive across the
        // dataDir() call until return.
        std::optional<AcceptedPinSaver> savePin;
        if (pinStore)
            savePin.emplace(client, *pinStore);
        return client.dataDir();
    } catch (const CompanionError& e) {
        throw ConnectError(QStringLiteral("连接到远程服务器失败。") + QString::fromUtf8(e.what()));
    }
}

void ConnectRemoteList(db::Attachment& att, const QString& host, const QString& port,
                       const QString& serverDir, const QString& user, const QString& password) {
    db::ConnectParams p;
    p.user = user.trimmed();
    p.password = password.trimmed();
    p.embedded = false;
    // The client cannot list the server's folder, so the other spelling is tried when the
    // engine finds no file under the usual one; its first failure is the one reported.
    std::optional<db::DbError> first;
    QString firstDatabase;
    // Example: if the engine reports MUTILDB.FDB as missing, Mutildb.FDB is tried next. If that
    // fails too, the message names the first attempt. Any other failure, such as refused
    // credentials, stops the loop at once.
    for (const QString& name : {ListDatabaseFileName(), ListDatabaseOtherFileName()}) {
        p.database = RemoteDatabase(host, port, serverDir + name);
        try {
            att.connect(p);
            return;
        } catch (const db::DbError& e) {
            att.disconnect();
            if (!first) {
                first = e;
                firstDatabase = p.database;
            }
            if (!e.isFileMissing())
                break;
        }
    }
    // first is always set here, because the loop only ends without returning after at least one
    // caught failure.
    throw ConnectError(QStringLiteral("连接到远程服务器失败。") + ConnectFailureText(*first, firstDatabase));
}

void ConnectAccountSetList(db::Attachment& att, int dbType, const QString& appPath, const ServerSettings& set,
                           QString& serverDir, QString& cloudKey, const CertificateConfirmation& confirm,
                           SettingsStore* pinStore) {
    // serverDir is cleared first, so local mode, and a failure before the server answers, leave it
    // empty. cloudKey changes only in cloud mode.
    serverDir.clear();
    if (dbType == DBTypeLocal) {
        ConnectLocalList(att, appPath);
        return;
    }
    if (dbType == DBTypeServer) {
        serverDir = AskServerDataDir(set, set.ServerIP, {}, confirm, pinStore);
        try {
            ConnectRemoteList(att, set.ServerIP, set.ServerPort, serverDir, set.LoginNetName, set.PWD);
        } catch (const ConnectError& e) {
            // The unreadable-password hint is appended on its own line only when the settings flag
            // the stored password as unreadable.
            if (!set.PWDUnreadable)
                throw;
            throw ConnectError(e.text() + u'\n' + UnreadablePwdText());
        }
        return;
    }
    if (dbType != DBTypeCloud)
        throw ConnectError(QStringLiteral("没有该软件连接类型"));
    // cloudKey is set before decoding, so the caller holds the stored key even if decoding throws.
    cloudKey = set.UKEY;
    CloudKeyInfo key;
    try {
        key = DecodeCloudKey(cloudKey);
    } catch (const ConnectError& e) {
        throw ConnectError(QStringLiteral("连接到远程服务器失败。") + e.text());
    }
    serverDir = AskServerDataDir(set, key.host, key.pin, confirm, pinStore);
    // Cloud mode connects as SYSDBA with the key's password and the cloud port, not the
    // network-mode login and port.
    ConnectRemoteList(att, key.host, set.CloudPort, serverDir, QStringLiteral("SYSDBA"), key.password);
}

QList<AccountSetRow> ListCloudAccountSets(db::Attachment& listDb, const QString& cloudKey) {
    QList<AccountSetRow> out;
    db::Transaction tr(listDb, db::Transaction::Mode::ReadOnly);
    // The join keeps only list rows whose UID is the customer holding this key; the key is placed
    // in the statement as a literal through QuotedStr.
    db::Query q(listDb,
                QStringLiteral("SELECT a.ID, a.DBPWD, a.DBName, a.DBDate , a.DBNote FROM MutilDBTable a, "
                               "ZlCustom b where a.UID=b.iID AND b.UKEY=") +
                    QuotedStr(cloudKey));
    q.execute(tr);
    while (q.next())
        out.append({int(q.integer(QStringLiteral("ID"))), q.str(QStringLiteral("DBNAME")),
                    q.str(QStringLiteral("DBPWD")), q.date(QStringLiteral("DBDATE")),
                    q.str(QStringLiteral("DBNOTE"))});
    tr.commit();
    return out;
}

} // namespace vx
