/*
 * Holds the data module's connection and session state. Tdm picks a local embedded file, a remote
 * server or a cloud key by DBType and opens the one attachment through connectWith. It then runs
 * the schema additions, and InitVar loads settings, company details and field captions. Every
 * connection failure leaves as a ConnectError whose text ConnectFailureText builds from the engine
 * error. The lookup, code and rights routines each run one short transaction on that attachment;
 * those that splice table or column names into SQL pass them through CheckedIdentifier first.
 * DataModuleCreate must succeed before any of them is called.
 */
#include "data/UnitDm.h"
#include "common/Text.h"

#include "common/Common.h"
#include "common/UserError.h"
#include "data/CompanionClient.h"
#include "data/OperationLog.h"
#include "data/SchemaUpgrade.h"

#include <QDir>
#include <QFileInfo>

namespace vx {

// The name is checked and returned trimmed, while the error quotes it as given. Every character,
// the first included, must be an ASCII letter or digit, '_' or '$'. The first must also be a
// letter, so the first character is an ASCII letter. Names like '1abc', 'a b' and a 64-character
// name all throw db::DbError.
QString CheckedIdentifier(const QString& name) {
    const QString n = name.trimmed();
    static const QString allowed = QStringLiteral("_$");
    bool ok = !n.isEmpty() && n.size() <= 63 && n[0].isLetter();
    for (QChar c : n)
        ok = ok && ((c.unicode() < 128 && c.isLetterOrNumber()) || allowed.contains(c));
    if (!ok)
        throw db::DbError(QStringLiteral("无效的表名或字段名：") + name);
    return n;
}

CloudKeyInfo DecodeCloudKey(const QString& key) {
    // With AbortOnBase64DecodingErrors, malformed input decodes to nothing, so a bad key falls
    // into the fewer-than-five-fields error below.
    const QByteArray raw =
        QByteArray::fromBase64(key.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QStringList fields = QString::fromUtf8(raw).split(u' ', Qt::SkipEmptyParts);
    if (key.trimmed().isEmpty() || fields.size() < 5)
        throw ConnectError(QStringLiteral("云端身份验证密匙无效，请重新输入密匙。"));
    // Only the fourth and fifth fields are used, as host and password; the first three are read
    // past.
    CloudKeyInfo info{fields[3].trimmed(), fields[4].trimmed(), {}};
    // A sixth field is kept, trimmed, only when ParseCertificatePin accepts it. Anything else
    // leaves the pin empty rather than failing the key.
    if (fields.size() > 5 && !ParseCertificatePin(fields[5]).isEmpty())
        info.pin = fields[5].trimmed();
    return info;
}

QString RemoteDatabase(const QString& host, const QString& port, const QString& path) {
    // Only host and port are trimmed and the path goes in as given, e.g. (" srv ", "3051",
    // "D:/x.FDB") gives "srv/3051:D:/x.FDB".
    return host.trimmed() + u'/' + port.trimmed() + u':' + path;
}

// An empty remote, which is what embedded connections pass, skips the server wording, so a local
// failure never blames a server.
QString ConnectFailureText(const db::DbError& e, const QString& remote) {
    // A server that does not answer: say which service on which host and port, and what to
    // look at; the engine's own words follow as the detail.
    if (!remote.isEmpty() && (e.hasCode(335544721L /* isc_network_error */) || e.isConnectionLost() ||
                              e.text().contains(QStringLiteral("network request"), Qt::CaseInsensitive))) {
        // Takes apart the "host/port:path" form that RemoteDatabase builds: for
        // "srv/3051:D:/x.FDB" the host is "srv" and the port "3051".
        const QString host = remote.section(u'/', 0, 0).section(u':', 0, 0);
        QString port =
            remote.contains(u'/') ? remote.section(u'/', 1).section(u':', 0, 0).trimmed() : QString();
        // A remote without a port part still names one: 3050 is shown.
        if (port.isEmpty())
            port = QStringLiteral("3050");
        return QStringLiteral(
                   "无法连接服务器%1上的数据库服务（端口%2）。请确认服务器%1上的数据库服务（端口%2）"
                   "已启动，且防火墙允许访问该端口。")
                   .arg(host, port) +
               u'\n' + e.text();
    }
    // The remaining cases are tried in order. Each adds the engine text as detail, except the
    // in-use case, which shows only the advice.
    if (e.isDatabaseInUse())
        return QStringLiteral("账套文件正被其它程序使用，请先关闭使用该账套的程序后再试。");
    if (e.hasCode(335544323L /* isc_bad_db_format */))
        return QStringLiteral("该文件不是有效的账套文件。") + u'\n' + e.text();
    if (e.hasCode(335544472L /* isc_login */))
        return QStringLiteral("数据库用户名或密码不正确。") + u'\n' + e.text();
    return e.text();
}

// m_ownSettings is read from m_settings after the move, which relies on m_settings being declared
// before it. It is true exactly when no store was passed in, and only then is a store for AppPath
// made below.
Tdm::Tdm(const QString& appPath, Messages& messages, Progress* progress,
         std::shared_ptr<SettingsStore> settings)
    : AppPath(appPath), m_settings(std::move(settings)), m_ownSettings(!m_settings), m_messages(messages),
      m_progress(progress) {
    // Normalised here so that dataDir, GridLayoutFile and the settings store can append names
    // directly.
    if (!AppPath.endsWith(u'/'))
        AppPath += u'/';
    if (!m_settings)
        m_settings = SettingsStore::ForApp(AppPath);
}

// The last written log row is remembered only while the attachment is still up. A session that
// wrote no log row leaves the settings alone.
Tdm::~Tdm() {
    if (LogWrittenId > 0 && m_conn.isConnected())
        RememberLogHead(*this);
}

QString Tdm::iniPath() const {
    return m_settings->iniPath();
}
QString Tdm::dataDir() const {
    return AppPath + QStringLiteral("Data/");
}

// ---------------------------------------------------------------- connecting

void Tdm::connectWith(const db::ConnectParams& p, const QString& failurePrefix) {
    // Any earlier attachment is dropped first, so calling a ConnTo routine again reconnects
    // instead of opening a second connection.
    m_conn.disconnect();
    try {
        m_conn.connect(p);
    } catch (const db::DbError& e) {
        // Disconnects again so that a failed attempt leaves the module plainly unconnected.
        // Embedded connections pass no remote, so their errors are never worded as a server that
        // does not answer.
        m_conn.disconnect();
        throw ConnectError(failurePrefix + ConnectFailureText(e, p.embedded ? QString() : p.database));
    }
}

void Tdm::ConnToLocalFireBird() {
    ProgressScope progress(m_progress, QStringLiteral("正在连接到账套文件..."));
    const QString path = dataDir() + CurDBName + QStringLiteral(".FDB");
    // Checked before connecting, so a missing file gets its own message instead of an engine
    // error.
    if (!QFileInfo(path).isFile())
        throw ConnectError(QStringLiteral("账套文件不存在，不能启动应用程序！"));
    db::ConnectParams p;
    p.database = path;
    p.embedded = true;
    connectWith(p, QStringLiteral("连接到账套文件失败。"));
}

void Tdm::ConnToNetFireBird() {
    ProgressScope progress(m_progress, QStringLiteral("正在连接到账套..."));
    const ServerSettings set = m_settings->server();
    db::ConnectParams p;
    p.database = RemoteDatabase(set.ServerIP, set.ServerPort, ServerDir + CurDBName + QStringLiteral(".FDB"));
    p.user = set.LoginNetName.trimmed();
    p.password = set.PWD.trimmed();
    p.embedded = false;
    try {
        connectWith(p, QStringLiteral("连接到远程服务器失败。"));
    } catch (const ConnectError& e) {
        // When the stored password could not be read back, the failure text also says so.
        // Otherwise the error passes on untouched.
        if (!set.PWDUnreadable)
            throw;
        throw ConnectError(e.text() + u'\n' + UnreadablePwdText());
    }
}

void Tdm::ConnToYunFireBird() {
    ProgressScope progress(m_progress, QStringLiteral("正在连接到账套..."));
    CloudKeyInfo key;
    // A key that does not decode is reported with the same prefix as a failed connection.
    try {
        key = DecodeCloudKey(CloudKey);
    } catch (const ConnectError& e) {
        throw ConnectError(QStringLiteral("连接到远程服务器失败。") + e.text());
    }
    db::ConnectParams p;
    // Host and password come from the key, the port from the settings, and the user is fixed.
    p.database = RemoteDatabase(key.host, m_settings->server().CloudPort,
                                ServerDir + CurDBName + QStringLiteral(".FDB"));
    p.user = QStringLiteral("SYSDBA");
    p.password = key.password;
    p.embedded = false;
    connectWith(p, QStringLiteral("连接到远程服务器失败。"));
}

void Tdm::DataModuleCreate() {
    // A store handed in at start-up was already read, so only a store of the module's own is
    // re-read.
    if (m_ownSettings)
        m_settings->reload();
    // DBType here is whatever the caller set before the call; InitVar overwrites it afterwards
    // from the settings.
    switch (DBType) {
    case DBTypeLocal:
        ConnToLocalFireBird();
        break;
    case DBTypeServer:
        ConnToNetFireBird();
        break;
    case DBTypeCloud:
        ConnToYunFireBird();
        break;
    default:
        throw ConnectError(QStringLiteral("没有该软件连接类型"));
    }
    // Each schema addition reports a problem as a warning and the start carries on; only
    // connecting itself throws.
    if (const auto warning = AddEmployeeKey(m_conn))
        m_messages.warning(*warning, captionWarning());
    if (const auto warning = AddLineIndexes(m_conn).warning)
        m_messages.warning(*warning, captionWarning());
    if (const auto warning = AddReportIndexes(m_conn).warning)
        m_messages.warning(*warning, captionWarning());
    if (const auto warning = AddOperationLog(m_conn))
        m_messages.warning(*warning, captionWarning());
    // Runs after the schema additions, so settings and captions are read from the upgraded
    // database.
    InitVar();
}

void Tdm::InitVar() {
    // Whether the file existed is taken before the progress text appears and before
    // writeFreshIfMissing can create it.
    const bool existed = m_settings->fileExists();
    ProgressScope progress(m_progress, QStringLiteral("正在载入软件环境信息..."));
    if (!existed)
        m_settings->writeFreshIfMissing();
    Set = m_settings->values();
    // With paging on (iPage 1), grids fetch at least 50 rows per batch: PageCount 20 becomes 50
    // and 200 stays 200. Any other iPage turns batching off with 0.
    DBType = Set.DBType;
    // Read at start-up only: a changed choice applies from the next start.
    m_conn.setGridBatch(Set.iPage == 1 ? std::max(Set.PageCount, 50) : 0);

    progress.setText(QStringLiteral("正在载入全局信息..."));
    {
        // Company details and field captions are read in one read-only transaction.
        db::Transaction tr(m_conn, db::Transaction::Mode::ReadOnly);
        db::Query q(m_conn, QStringLiteral("SELECT * FROM ZlCompany"));
        q.execute(tr);
        // The two arrays are parallel and must keep the same order and length of nine. Only the
        // first ZlCompany row is used, and with no row every field is cleared.
        QString* targets[] = {&CompanyName,  &CompanyAddr, &CompanyPhone, &CompanyFax, &CompanyMan,
                              &CompanyEmail, &CompanyURL,  &CompanyNote,  &CompanyYB};
        const char* columns[] = {"COMPANYNAME",  "COMPANYADDR", "COMPANYPHONE", "COMPANYFAX", "COMPANYMAN",
                                 "COMPANYEMAIL", "COMPANYURL",  "COMPANYNOTE",  "COMPANYYB"};
        const bool found = q.next();
        for (int i = 0; i < 9; ++i)
            *targets[i] = found ? q.str(QString::fromLatin1(columns[i])).trimmed() : QString();
        q.close();

        progress.setText(QStringLiteral("正在载入自定义字段信息..."));
        db::Query f(m_conn, QStringLiteral("SELECT * FROM SYSFIELDINFO"));
        f.execute(tr);
        QList<FieldCaptionRow> rows;
        while (f.next())
            rows.append({f.str(QStringLiteral("FTABLENAME")), f.str(QStringLiteral("FFIELDNAME")),
                         f.str(QStringLiteral("SHOWNAME")), f.str(QStringLiteral("FLAG"))});
        // The captions are handed over in one go; both GetFieldInfo overloads answer from
        // FieldCaptions without a query.
        FieldCaptions.setRows(rows);
        tr.commit();
    }
}

// ---------------------------------------------------------------- codes

QString Tdm::GetAutoCode(const QString& ATableName, const QString& AFieldName,
                         const QString& ABillCodeHeader) {
    // Any blank argument yields an empty code, with no message and no query.
    if (ATableName.trimmed().isEmpty() || AFieldName.trimmed().isEmpty() ||
        ABillCodeHeader.trimmed().isEmpty())
        return {};
    try {
        // A bad table or field name throws DbError here and ends in the rule message below, not at
        // the caller.
        const QString table = CheckedIdentifier(ATableName);
        const QString field = CheckedIdentifier(AFieldName);
        db::Transaction tr(m_conn, db::Transaction::Mode::ReadOnly);
        // The header goes in through QuotedStr with '%' appended, so every code starting with it
        // is matched; the names are spliced in only after checking.
        db::Query q(m_conn, QStringLiteral("SELECT MAX(") + field + QStringLiteral(") AS MAXNO FROM ") +
                                table + QStringLiteral(" WHERE ") + field + QStringLiteral(" LIKE ") +
                                QuotedStr(ABillCodeHeader + u'%'));
        q.execute(tr);
        const QString maxNo = q.next() ? q.str(QStringLiteral("MAXNO")).trimmed() : QString();
        q.close();
        tr.commit();
        // When no code carries this header yet, the series starts at 00001.
        if (maxNo.isEmpty())
            return ABillCodeHeader + QStringLiteral("00001");
        bool ok = false;
        // The serial is read from the five characters after the first one. With header "X" and
        // MAXNO "X00041" it is 41 and the result is "X00042". A non-number there becomes a DbError
        // carrying the code.
        const int serial = maxNo.mid(1, 5).toInt(&ok);
        if (!ok)
            throw db::DbError(maxNo);
        return ABillCodeHeader + QStringLiteral("%1").arg(serial + 1, 5, 10, QLatin1Char('0'));
    } catch (const db::DbError& e) {
        // A lost server connection is not a fault of the coding rule: the caller reports it.
        if (e.isConnectionLost())
            throw;
        m_messages.information(QStringLiteral("获取自动编码规则失效，请去掉自动编码选项并手工输入编码即可。"),
                               captionInfo());
        return {};
    } catch (const std::exception&) {
        m_messages.information(QStringLiteral("获取自动编码规则失效，请去掉自动编码选项并手工输入编码即可。"),
                               captionInfo());
        return {};
    }
}

// ---------------------------------------------------------------- lookups

QString Tdm::GetDefaultEmp() {
    // With a ManType other than 0, the operator is the default employee. Otherwise the configured
    // name counts only while ZlEmployee still holds it, else the result is empty.
    if (Set.ManType != 0)
        return CurUserName;
    db::Transaction tr(m_conn, db::Transaction::Mode::ReadOnly);
    db::Query q(m_conn, QStringLiteral("SELECT EmpName FROM ZlEmployee WHERE EmpName=:sName"));
    q.bind(QStringLiteral("sName"), Set.DefaultEmp.trimmed());
    q.execute(tr);
    const QString r = q.next() ? q.str(QStringLiteral("EMPNAME")) : QString();
    q.close();
    tr.commit();
    return r;
}

QString Tdm::GetDefaultCK() {
    // The configured warehouse is returned only if ZlCKINFO still holds it; otherwise the result
    // is empty.
    db::Transaction tr(m_conn, db::Transaction::Mode::ReadOnly);
    db::Query q(m_conn, QStringLiteral("SELECT CKName FROM ZLCKINFO WHERE CKName=:sName"));
    q.bind(QStringLiteral("sName"), Set.DefaultCK.trimmed());
    q.execute(tr);
    const QString r = q.next() ? q.str(QStringLiteral("CKNAME")) : QString();
    q.close();
    tr.commit();
    return r;
}

void Tdm::WriteLog(const QString& LogText) {
    try {
        // Runs in its own write transaction, committed at once.
        db::Transaction tr(m_conn);
        db::Query q(m_conn, QStringLiteral(
                                "INSERT INTO TABLE_EX2 (FIELD02, FIELD03, FIELD04) VALUES (:op, :tm, :txt)"));
        q.bind(QStringLiteral("op"), CurUserName)
            .bind(QStringLiteral("tm"), QDateTime::currentDateTime().toString(DateTimeFormat()))
            .bind(QStringLiteral("txt"), LogText.trimmed());
        q.execute(tr);
        tr.commit();
    } catch (...) {
        // The log never stops the operation it records.
    }
}

// Unlike GetAutoCode, a bad name or an engine error reaches the caller. FIRST 1 stops at the first
// match, and the value is compared trimmed.
bool Tdm::HaveValue(const QString& ATableName, const QString& AFieldName, const QString& AFieldValue) {
    const QString table = CheckedIdentifier(ATableName);
    const QString field = CheckedIdentifier(AFieldName);
    db::Transaction tr(m_conn, db::Transaction::Mode::ReadOnly);
    db::Query q(m_conn, QStringLiteral("SELECT FIRST 1 ") + field + QStringLiteral(" FROM ") + table +
                            QStringLiteral(" WHERE ") + field + QStringLiteral("=:v"));
    q.bind(QStringLiteral("v"), AFieldValue.trimmed());
    q.execute(tr);
    const bool found = q.next();
    q.close();
    tr.commit();
    return found;
}

QString Tdm::GetDepotName(int DepotID) {
    db::Transaction tr(m_conn, db::Transaction::Mode::ReadOnly);
    // Looks the name up in ZlEmployeeClass by id; the result is trimmed, or empty for an unknown
    // id.
    db::Query q(m_conn, QStringLiteral("SELECT ClassName FROM ZlEmployeeClass WHERE id=:iID"));
    q.bind(QStringLiteral("iID"), qint64(DepotID));
    q.execute(tr);
    const QString r = q.next() ? q.str(QStringLiteral("CLASSNAME")).trimmed() : QString();
    q.close();
    tr.commit();
    return r;
}

QString Tdm::GetZlClassCodeAndName(const QString& strTableName, int iID) {
    const QString table = CheckedIdentifier(strTableName);
    db::Transaction tr(m_conn, db::Transaction::Mode::ReadOnly);
    db::Query q(m_conn, QStringLiteral("SELECT ClassName FROM ") + table + QStringLiteral(" WHERE ID=:iID"));
    q.bind(QStringLiteral("iID"), qint64(iID));
    q.execute(tr);
    // Formats the id, ')' and the trimmed class name, e.g. 12 and "Drinks" give "12)Drinks". An
    // unknown id gives an empty string.
    const QString r =
        q.next() ? QString::number(iID) + u')' + q.str(QStringLiteral("CLASSNAME")).trimmed() : QString();
    q.close();
    tr.commit();
    return r;
}

QHash<QString, QString> Tdm::GetFieldInfo(const QString& tableName, const QString& flag,
                                          const QStringList& fieldNames) const {
    return FieldCaptions.captionsFor(tableName, flag, fieldNames);
}

QString Tdm::GetFieldInfo(const QString& tableName, const QString& flag, const QString& fieldName) const {
    return FieldCaptions.caption(tableName, flag, fieldName);
}

// Only joins the path; the file need not exist.
QString Tdm::GridLayoutFile(const QString& formName) const {
    return AppPath + QStringLiteral("GridDB/") + formName + QStringLiteral(".db");
}

// ---------------------------------------------------------------- rights

void Tdm::LoadUserModules() {
    // Cleared first, so a failed read leaves the list empty or partial rather than holding earlier
    // rows.
    UserModules.clear();
    db::Transaction tr(m_conn, db::Transaction::Mode::ReadOnly);
    db::Query q(m_conn, QStringLiteral("Select MAINKEY, UPKEY, ModuleEnName,CanPop, IFFORM from ZlUserModule "
                                       "Where UserCode=:sCode"));
    q.bind(QStringLiteral("sCode"), CurUserCode);
    q.execute(tr);
    while (q.next())
        UserModules.append({int(q.integer(QStringLiteral("MAINKEY"))),
                            int(q.integer(QStringLiteral("UPKEY"))), q.str(QStringLiteral("MODULEENNAME")),
                            int(q.integer(QStringLiteral("CANPOP"))),
                            int(q.integer(QStringLiteral("IFFORM")))});
    tr.commit();
}

QMap<QString, bool> Tdm::MenuPop(const QStringList& menuItemNames) {
    // Administrators get an empty map, so no menu item is changed for them.
    if (IsAdminCode(CurUserCode))
        return {};
    try {
        LoadUserModules();
    } catch (...) {
        return {}; // the menu stays as designed
    }
    return MenuPopDecisions(CurUserCode, UserModules, menuItemNames);
}

QStringList Tdm::ModuleIfTrue(const QString& AParentName, const QStringList& controlNames) const {
    // Uses whichever rows MenuPop or RequireRight last loaded; it reads nothing itself.
    return ControlsToDisable(CurUserCode, UserModules, AParentName, controlNames);
}

void Tdm::RequireRight(const QString& module, const QString& control) {
    // Administrators pass without a query. For others, a read error propagates instead of granting
    // or denying.
    if (IsAdminCode(CurUserCode))
        return;
    LoadUserModules();
    if (!MayUse(CurUserCode, UserModules, module, control))
        throw UserError(MessageKind::Error, NoRightText());
}

} // namespace vx
