#include "data/AccountSets.h"

#include "common/UserError.h"
#include "data/UnitDm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace vx {

namespace {
QString S(const char16_t* s) { return QString::fromUtf16(s); }

bool isDdl(const QString& stmt)
{
    const QString head = stmt.trimmed().section(u' ', 0, 0).toUpper();
    return head == QLatin1String("CREATE") || head == QLatin1String("ALTER") || head == QLatin1String("DROP") ||
           head == QLatin1String("RECREATE") || head == QLatin1String("COMMENT");
}
} // namespace

QString TemplateFileName() { return QStringLiteral("vxSale.FDB"); }
QString ListDatabaseFileName() { return QStringLiteral("MUTILDB.FDB"); }

QString SchemaScript(const QString& fileName)
{
    QFile f(QStringLiteral(":/db/") + fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw db::DbError(S(u"找不到数据库脚本：") + fileName);
    return QString::fromUtf8(f.readAll());
}

void CreateDatabaseFromScript(const QString& path, const QString& script)
{
    const QString tmp = path + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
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
                if (rows) {
                    rows->commit();
                    rows.reset();
                }
                att.executeImmediate(stmt);
            } else {
                if (!rows)
                    rows = std::make_unique<db::Transaction>(att);
                db::Query q(att, stmt);
                q.execute(*rows);
            }
        }
        if (rows)
            rows->commit();
        rows.reset();
        att.disconnect();
    } catch (...) {
        QFile::remove(tmp);
        throw;
    }
    if (!QFile::rename(tmp, path)) {
        QFile::remove(tmp);
        throw db::DbError(S(u"无法建立数据库文件：") + path);
    }
}

void EnsureDataFiles(const QString& appPath)
{
    const QString dir = QDir(appPath).filePath(QStringLiteral("Data"));
    QDir().mkpath(dir);
    const QString tpl = dir + u'/' + TemplateFileName();
    if (!QFileInfo::exists(tpl))
        CreateDatabaseFromScript(tpl, SchemaScript(QStringLiteral("vxSale.sql")));
    const QString list = dir + u'/' + ListDatabaseFileName();
    if (!QFileInfo::exists(list))
        CreateDatabaseFromScript(list, SchemaScript(QStringLiteral("MUTILDB.sql")));
}

void ConnectLocalList(db::Attachment& att, const QString& appPath)
{
    db::ConnectParams p;
    p.database = QDir(appPath).filePath(QStringLiteral("Data/")) + ListDatabaseFileName();
    try {
        att.connect(p);
    } catch (const db::DbError& e) {
        att.disconnect();
        throw ConnectError(S(u"连接到账套管理文件失败。") + ConnectFailureText(e));
    }
}

QList<AccountSetRow> ListAccountSets(db::Attachment& listDb)
{
    QList<AccountSetRow> out;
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

void CreateAccountSet(db::Attachment& listDb, const QString& appPath, const QString& name, const QString& note,
                      const QString& password)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        throw UserError(MessageKind::Warning, S(u"请输入账套名称，请使用数字或字母。"));
    if (n.toUpper() == TemplateFileName().toUpper())
        throw UserError(MessageKind::Warning, S(u"该名称为系统内置账套，不能使用这个名称，请重新输入。"));
    // The name becomes a file name: keep it inside the data folder.
    if (n.contains(u'/') || n.contains(u'\\') || n.contains(QStringLiteral("..")) || n.startsWith(u'.'))
        throw UserError(MessageKind::Warning, S(u"账套名称不能含有路径字符，请重新输入。"));
    const QString dir = QDir(appPath).filePath(QStringLiteral("Data/"));
    const QString target = dir + n + QStringLiteral(".FDB");
    if (QFileInfo::exists(target))
        throw UserError(MessageKind::Warning, S(u"该账套文件已存在，请重新输入。"));
    const QString tmp = target + QStringLiteral(".part");
    QFile::remove(tmp);
    if (!QFile::copy(dir + TemplateFileName(), tmp) || !QFile::rename(tmp, target)) {
        QFile::remove(tmp);
        throw UserError(MessageKind::Error, S(u"建立账套失败。"));
    }
    try {
        db::Transaction tr(listDb);
        db::Query q(listDb, QStringLiteral("INSERT INTO MUTILDBTABLE (DBNAME, DBDATE, DBPWD, DBNOTE) "
                                           "VALUES (:n, :d, :p, :note)"));
        q.bind(QStringLiteral("n"), n)
            .bind(QStringLiteral("d"), QDate::currentDate())
            .bind(QStringLiteral("p"), password)
            .bind(QStringLiteral("note"), note.trimmed());
        q.execute(tr);
        tr.commit();
    } catch (const db::DbError& e) {
        QFile::remove(target);
        throw UserError(MessageKind::Error, S(u"建立账套失败。") + e.text());
    }
}

} // namespace vx
