/*
 * Writes and checks a hash-chained log of operations. AppendOperation claims the next id by
 * updating the OPLOGHEAD row, hashes the new row together with the head's hash, inserts the row
 * and moves the head to it, all inside the caller's transaction, and notes the id and hash on the
 * Tdm. RememberLogHead later stores that end in the workstation's settings once it reads the row
 * back unchanged. VerifyOperationLog recomputes every hash in id order and compares the chain's
 * end with both the head row and the stored end. RowChangeLog, RowChanges and LogDetailText build
 * the JSON detail and render it as text, and OperationLogQuery builds the window's filtered query.
 */
#include "data/OperationLog.h"

#include "common/IniFile.h"
#include "common/UserError.h"
#include "data/Retry.h"
#include "data/Rights.h"
#include "data/UnitDm.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSysInfo>

namespace vx {

namespace {

// Sixty-four zeros: the previous hash that the walk expects of the first row of a log that was
// never cleared.
const QString kNoHash = OperationLogStartHash();
const QString kTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

// The fields a row's hash covers, in the form they are hashed; detail is the compact JSON text.
struct LogRow {
    qint64 id = 0;
    QDateTime time;
    QString userCode, userName, host, operation, object, detail, prevHash;
};

QString rowHash(const LogRow& r) {
    // The separator keeps neighbouring fields from sliding into each other, so user code AB with
    // name C hashes differently from A with BC; the time enters as text to the second.
    const QChar sep(0x1f);
    const QString content = QString::number(r.id) + sep + r.time.toString(kTimeFormat) + sep + r.userCode +
                            sep + r.userName + sep + r.host + sep + r.operation + sep + r.object + sep +
                            r.detail + sep + r.prevHash;
    return QString::fromLatin1(
        QCryptographicHash::hash(content.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The settings key of the remembered chain end, one for each account set.
QString headKey(const Tdm& dm) {
    return dm.CurDBName.isEmpty() ? QStringLiteral("Head") : dm.CurDBName;
}

} // namespace

bool MayReadOperationLog(Tdm& dm) {
    if (IsAdminCode(dm.CurUserCode))
        return true;
    dm.LoadUserModules();
    // An operator without admin code has the right only through an explicit row for the log module
    // whose canPop is 1.
    for (const UserModuleRow& r : dm.UserModules)
        if (r.moduleEnName.compare(OperationLogModule(), Qt::CaseInsensitive) == 0 && r.canPop == 1)
            return true;
    return false;
}

void RequireLogRight(Tdm& dm) {
    if (!MayReadOperationLog(dm))
        throw UserError(MessageKind::Error, NoRightText());
}

void AppendOperation(Tdm& dm, db::Transaction& tr, const Operation& op) {
    db::Attachment& att = dm.conn();
    // Taking the head row first makes writers wait for each other instead of forking the chain.
    db::Query take(att, QStringLiteral("UPDATE OPLOGHEAD SET LASTID = LASTID + 1 WHERE ID = 1"));
    take.execute(tr);
    // Read after the increment, LASTID is already this row's number: with 41 stored, the update
    // makes it 42, this row becomes 42, and HEADHASH, the hash of row 41, becomes its previous
    // hash.
    db::Query head(att, QStringLiteral("SELECT LASTID, HEADHASH, CURRENT_TIMESTAMP AS NOW FROM OPLOGHEAD "
                                       "WHERE ID = 1"));
    head.execute(tr);
    if (!head.next())
        throw db::DbError(QStringLiteral("操作日志缺少链头记录（OPLOGHEAD）。"));
    LogRow r;
    r.id = head.integer(QStringLiteral("LASTID"));
    r.prevHash = head.str(QStringLiteral("HEADHASH")).trimmed();
    const QDateTime now = std::get<QDateTime>(head.value(2));
    // Milliseconds are dropped, so the stored LOGTIME carries exactly the precision of the hashed
    // text.
    r.time = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    head.close();
    // Each text is cut to length before hashing, so the hash covers the same text that is
    // inserted.
    r.userCode = dm.CurUserCode.left(100);
    r.userName = dm.CurUserName.left(100);
    r.host = QSysInfo::machineHostName().left(255);
    r.operation = op.operation.left(40);
    r.object = op.object.trimmed().left(1000);
    // An empty detail is hashed as empty text and stored as NULL.
    r.detail = op.detail.isEmpty()
                   ? QString()
                   : QString::fromUtf8(QJsonDocument(op.detail).toJson(QJsonDocument::Compact));
    const QString hash = rowHash(r);
    db::Query ins(
        att, QStringLiteral("INSERT INTO OPLOG (LOGID, LOGTIME, USERCODE, USERNAME, HOSTNAME, OPERATION, "
                            "OBJECTNAME, DETAIL, PREVHASH, ROWHASH) VALUES (:id, :tm, :uc, :un, :host, "
                            ":op, :obj, :detail, :prev, :hash)"));
    ins.bind(QStringLiteral("id"), r.id)
        .bind(QStringLiteral("tm"), r.time)
        .bind(QStringLiteral("uc"), r.userCode)
        .bind(QStringLiteral("un"), r.userName)
        .bind(QStringLiteral("host"), r.host)
        .bind(QStringLiteral("op"), r.operation)
        .bind(QStringLiteral("obj"), r.object)
        .bind(QStringLiteral("detail"), r.detail.isEmpty() ? db::Value(db::Null{}) : db::Value(r.detail))
        .bind(QStringLiteral("prev"), r.prevHash)
        .bind(QStringLiteral("hash"), hash);
    ins.execute(tr);
    // The head now points at this row; because every step runs in the caller's transaction, a
    // rollback undoes the id, the row and the head together.
    db::Query set(att, QStringLiteral("UPDATE OPLOGHEAD SET HEADHASH = :h WHERE ID = 1"));
    set.bind(QStringLiteral("h"), hash);
    set.execute(tr);
    // Kept for RememberLogHead, which writes them to the settings only after it finds the row with
    // this hash in the database.
    dm.LogWrittenId = r.id;
    dm.LogWrittenHash = hash;
}

QStringList AllOperations() {
    // This order is the order of the window's choice list.
    return {ops::BillNew,        ops::BillEdit,        ops::BillConfirm,     ops::BillCancel,
            ops::BillDelete,     ops::BillPrint,       ops::BillExport,      ops::MasterAdd,
            ops::MasterEdit,     ops::MasterDelete,    ops::MasterPut,       ops::StockCost,
            ops::StockRecompute, ops::StockDelete,     ops::Login,           ops::LoginFailed,
            ops::Lock,           ops::Unlock,          ops::PasswordChanged, ops::HintChanged,
            ops::OperatorAdd,    ops::OperatorEdit,    ops::OperatorDelete,  ops::RightsChanged,
            ops::Backup,         ops::Restore,         ops::DataCleared,     ops::SqlRun,
            ops::SysParams,      ops::TemplateChanged, ops::LogCleared};
}

namespace {

QString valueText(const QJsonValue& v) {
    // NULL appears as a word, numbers with 17 significant digits so that stored values show
    // unrounded, booleans as yes or no words, and arrays and objects as compact JSON.
    if (v.isNull() || v.isUndefined())
        return QStringLiteral("（空）");
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    return QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                         : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}

QString changeText(const QJsonValue& v) {
    const QJsonArray pair = v.toArray();
    // A two-element array is read as [before, after]; anything else is shown as a single value.
    return pair.size() == 2 ? valueText(pair[0]) + QStringLiteral(" → ") + valueText(pair[1]) : valueText(v);
}

} // namespace

QString LogDetailText(const QString& detailJson) {
    if (detailJson.trimmed().isEmpty())
        return {};
    // Text that is not a JSON object parses to an empty object and so gives an empty result.
    const QJsonObject d = QJsonDocument::fromJson(detailJson.toUtf8()).object();
    QStringList out;
    // Keys other than changes are printed as key：value. Changes holds a header object of column
    // pairs and a lines array; each line carries SH, its line number, plus added, removed or
    // column pairs.
    for (auto it = d.begin(); it != d.end(); ++it) {
        if (it.key() != u"changes") {
            out << it.key() + QStringLiteral("：") + valueText(it.value());
            continue;
        }
        const QJsonObject c = it.value().toObject();
        const QJsonObject header = c.value(QStringLiteral("header")).toObject();
        for (auto h = header.begin(); h != header.end(); ++h)
            out << QStringLiteral("表头 ") + h.key() + QStringLiteral("：") + changeText(h.value());
        for (const QJsonValue& lineValue : c.value(QStringLiteral("lines")).toArray()) {
            const QJsonObject line = lineValue.toObject();
            const QString at = QStringLiteral("第%1行 ").arg(line.value(QStringLiteral("SH")).toInteger());
            for (auto l = line.begin(); l != line.end(); ++l) {
                if (l.key() == u"SH")
                    continue;
                if (l.key() == u"added")
                    out << at + QStringLiteral("新增：") + valueText(l.value());
                else if (l.key() == u"removed")
                    out << at + QStringLiteral("删除：") + valueText(l.value());
                else
                    out << at + l.key() + QStringLiteral("：") + changeText(l.value());
            }
        }
    }
    return out.join(u'\n');
}

QJsonValue LogValue(const db::Value& v) {
    return db::isNull(v) ? QJsonValue() : QJsonValue(db::toText(v));
}

QJsonObject RowChanges(const Row& before, const Row& after) {
    QJsonObject out;
    // Columns of the before state come first, then those found only after, so a column present in
    // either state is compared.
    QStringList columns = before.keys();
    for (const QString& c : after.keys())
        if (!before.contains(c))
            columns.append(c);
    for (const QString& c : columns) {
        if (c == u"LASTDATE")
            continue; // the stamp of the change itself
        const db::Value a = before.value(c, db::Null{});
        const db::Value b = after.value(c, db::Null{});
        // Values compare by null-ness and text, so NULL and empty text count as different; SPQTY
        // going from 2 to 5 gives {SPQTY: ["2", "5"]}.
        if (db::isNull(a) != db::isNull(b) || db::toText(a) != db::toText(b))
            out.insert(c, QJsonArray{LogValue(a), LogValue(b)});
    }
    return out;
}

Row ReadRow(db::Attachment& att, db::Transaction& tr, const QString& table, const QString& keyColumn,
            const db::Value& key) {
    // The table and key column are spliced only after CheckedIdentifier; the key itself is bound.
    db::Query q(att, QStringLiteral("SELECT * FROM ") + CheckedIdentifier(table) + QStringLiteral(" WHERE ") +
                         CheckedIdentifier(keyColumn) + QStringLiteral("=:k"));
    q.bind(QStringLiteral("k"), key);
    q.execute(tr);
    // Only the first match is read; no match gives an empty Row, which logDeleted takes as nothing
    // to log.
    const Row r = q.next() ? CurrentRow(q) : Row();
    q.close();
    return r;
}

QJsonObject RowContent(const Row& row) {
    QJsonObject out;
    // NULL and empty columns are left out of what is added or deleted.
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        if (!db::isNull(it.value()) && !db::toText(it.value()).isEmpty())
            out.insert(it.key(), LogValue(it.value()));
    return out;
}

RowChangeLog::RowChangeLog(Tdm& dm, db::Transaction& tr, const QString& table, const QString& keyColumn,
                           const QString& key, const QString& object)
    : m_dm(dm), m_tr(tr), m_table(table), m_keyColumn(keyColumn), m_key(key.trimmed()), m_object(object) {
    // The before state is captured here, so the object must be made before the change, with the
    // change's own transaction.
    m_before = now(m_key);
}

Row RowChangeLog::now(const QString& key) const {
    return ReadRow(m_dm.conn(), m_tr, m_table, m_keyColumn, key);
}

void RowChangeLog::logAdded() {
    AppendOperation(m_dm, m_tr, {ops::MasterAdd, m_object, RowContent(now(m_key))});
}

void RowChangeLog::logEdited(const QString& keyNow) {
    // A blank keyNow rereads by the original key. A renamed row must be reread by its new key, or
    // it reads as absent and each non-null column shows a null after value.
    const QJsonObject changes =
        RowChanges(m_before, now(keyNow.trimmed().isEmpty() ? m_key : keyNow.trimmed()));
    if (!changes.isEmpty())
        AppendOperation(m_dm, m_tr, {ops::MasterEdit, m_object, changes});
}

void RowChangeLog::logDeleted() {
    // A row that was absent when this object was made logs nothing.
    if (!m_before.isEmpty())
        AppendOperation(m_dm, m_tr, {ops::MasterDelete, m_object, RowContent(m_before)});
}

void ClearOperationLog(Tdm& dm, db::Transaction& tr) {
    // The head row is not reset: the LogCleared row takes the next id and the old end's hash as
    // its previous hash, which VerifyOperationLog accepts only when that row comes first.
    db::Query del(dm.conn(), QStringLiteral("DELETE FROM OPLOG"));
    del.execute(tr);
    AppendOperation(dm, tr,
                    {ops::LogCleared, QStringLiteral("OPLOG"),
                     QJsonObject{{QStringLiteral("rows"), del.rowsAffected()}}});
}

bool AppendOperationAlone(Tdm& dm, const Operation& op) noexcept {
    try {
        // The append runs in a transaction that RunWithRetry supplies; any exception becomes
        // false.
        RunWithRetry(dm.conn(), [&](db::Transaction& tr) { AppendOperation(dm, tr, op); });
        return true;
    } catch (...) {
        return false;
    }
}

BoundSql OperationLogQuery(const LogFilter& f) {
    BoundSql b;
    b.sql =
        QStringLiteral("SELECT LOGID, LOGTIME, USERCODE, USERNAME, HOSTNAME, OPERATION, OBJECTNAME, DETAIL "
                       "FROM OPLOG WHERE 1=1");
    if (f.from.isValid()) {
        b.sql += QStringLiteral(" AND LOGTIME >= :dFrom");
        // The start day counts from its midnight.
        b.params.append({QStringLiteral("dFrom"), QDateTime(f.from, QTime(0, 0))});
    }
    if (f.to.isValid()) {
        b.sql += QStringLiteral(" AND LOGTIME < :dTo");
        // The end day is made inclusive by an open bound at the next midnight: to = day D gives
        // LOGTIME < D+1 at 00:00.
        b.params.append({QStringLiteral("dTo"), QDateTime(f.to.addDays(1), QTime(0, 0))});
    }
    if (!f.user.trimmed().isEmpty()) {
        // One parameter matches either the operator code or the name.
        b.sql += QStringLiteral(" AND (USERCODE = :sUser OR USERNAME = :sUser)");
        b.params.append({QStringLiteral("sUser"), f.user.trimmed()});
    }
    if (!f.operation.trimmed().isEmpty()) {
        b.sql += QStringLiteral(" AND OPERATION = :sOp");
        b.params.append({QStringLiteral("sOp"), f.operation.trimmed()});
    }
    if (!f.object.trimmed().isEmpty()) {
        b.sql += QStringLiteral(" AND ") +
                 (f.exactObject ? QStringLiteral("OBJECTNAME = :sObj")
                                : ContainsCondition(QStringLiteral("OBJECTNAME"), QStringLiteral("sObj")));
        b.params.append({QStringLiteral("sObj"), f.object.trimmed()});
    }
    // LOGID order is the chain's order.
    b.sql += QStringLiteral(" ORDER BY LOGID");
    return b;
}

LogCheck VerifyOperationLog(Tdm& dm) {
    db::Attachment& att = dm.conn();
    LogCheck out;
    db::Transaction tr(att, db::Transaction::Mode::ReadOnly);
    db::Query q(att,
                QStringLiteral("SELECT LOGID, LOGTIME, USERCODE, USERNAME, HOSTNAME, OPERATION, OBJECTNAME, "
                               "DETAIL, PREVHASH, ROWHASH FROM OPLOG ORDER BY LOGID"));
    q.execute(tr);
    qint64 lastId = 0;
    // The walk starts from id 0 and the start hash, so an unbroken log must begin at id 1 with an
    // all-zero previous hash.
    QString lastHash = kNoHash;
    const QString remembered = IniFile(dm.iniPath()).readString(QStringLiteral("OpLog"), headKey(dm));
    // The setting reads id:hash; a missing entry gives id 0 and an empty hash.
    const qint64 rememberedId = remembered.section(u':', 0, 0).toLongLong();
    const QString rememberedHash = remembered.section(u':', 1);
    QString hashAtRemembered;
    qint64 firstId = 0;
    // Only the first problem is kept, and the loop stops once one is recorded.
    const auto fail = [&](qint64 id, const QString& why) {
        if (out.problem.isEmpty()) {
            out.badRow = id;
            out.problem = why;
        }
    };
    while (q.next() && out.ok()) {
        LogRow r;
        r.id = db::toInt(q.value(0));
        r.time = std::get<QDateTime>(q.value(1));
        r.userCode = db::toText(q.value(2));
        r.userName = db::toText(q.value(3));
        r.host = db::toText(q.value(4));
        r.operation = db::toText(q.value(5));
        r.object = db::toText(q.value(6));
        r.detail = db::toText(q.value(7));
        r.prevHash = db::toText(q.value(8)).trimmed();
        const QString stored = db::toText(q.value(9)).trimmed();
        ++out.rows;
        if (out.rows == 1)
            firstId = r.id;
        // A log whose first row is a clearing starts where the old chain ended, so its id and
        // previous-hash checks are skipped; its own hash is still checked.
        const bool restart = out.rows == 1 && r.operation == ops::LogCleared;
        // An id at or below the last means rows were inserted or rewritten; a jump forward means
        // rows are missing.
        if (r.id != lastId + 1 && !restart)
            fail(r.id, r.id <= lastId
                           ? QStringLiteral("第%1条日志的编号重复或倒序：日志被插入或改写。").arg(r.id)
                           : QStringLiteral("第%1条之前的日志缺失（应接在第%2条之后）：日志被删除。")
                                 .arg(r.id)
                                 .arg(lastId));
        else if (r.prevHash != lastHash && !restart)
            fail(r.id, QStringLiteral("第%1条日志与前一条接不上：前面的日志被删除、插入或改写。").arg(r.id));
        else if (rowHash(r) != stored)
            fail(r.id, QStringLiteral("第%1条日志的内容与其校验值不符：该条日志被改写。").arg(r.id));
        lastId = r.id;
        // The stored hash carries forward, so a row rewritten together with its hash is caught by
        // the next row's previous hash.
        lastHash = stored;
        // The hash this log holds at the remembered id, compared once the walk is done.
        if (r.id == rememberedId)
            hashAtRemembered = stored;
    }
    q.close();
    if (out.ok()) {
        db::Query h(att, QStringLiteral("SELECT LASTID, HEADHASH FROM OPLOGHEAD WHERE ID = 1"));
        h.execute(tr);
        // The head must name the last row read and that row's hash; an empty log must leave the
        // head at 0 and the start hash.
        if (!h.next() || db::toInt(h.value(0)) != lastId || db::toText(h.value(1)).trimmed() != lastHash)
            fail(lastId + 1, QStringLiteral("日志的末尾与链头记录不符：最后的日志被删除或改写。"));
        h.close();
    }
    // Rows before a clearing of the log are gone on purpose (the clearing is the first row).
    if (out.ok() && rememberedId >= firstId && rememberedId <= lastId && hashAtRemembered != rememberedHash)
        fail(rememberedId,
             QStringLiteral("第%1条日志与本工作站记下的不同：日志被改写或删除。").arg(rememberedId));
    // A remembered end beyond the last row means the tail was removed after this workstation last
    // saw it.
    if (out.ok() && rememberedId > lastId)
        fail(lastId + 1, QStringLiteral("本工作站记下的日志到第%1条，账套中只到第%2条：最后的日志被删除。")
                             .arg(rememberedId)
                             .arg(lastId));
    tr.commit();
    return out;
}

void ForgetLogHead(Tdm& dm) {
    // With the session's id cleared, RememberLogHead writes nothing until a new row is appended.
    dm.LogWrittenId = 0;
    dm.LogWrittenHash.clear();
    try {
        IniFile(dm.iniPath()).update([&](IniDocument& d) {
            return d.erase(QStringLiteral("OpLog"), headKey(dm));
        });
    } catch (...) {
        // Kept, the old end makes the next check report the restore as a cut: said, not hidden.
    }
}

void RememberLogHead(Tdm& dm) {
    if (dm.LogWrittenId <= 0)
        return;
    try {
        // Only a row that was committed: a rolled-back one would point past the chain's end.
        db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
        db::Query h(dm.conn(), QStringLiteral("SELECT ROWHASH FROM OPLOG WHERE LOGID = :id"));
        h.bind(QStringLiteral("id"), dm.LogWrittenId);
        h.execute(tr);
        // The entry is written as id:hash, the form that VerifyOperationLog parses, and only when
        // the row in the database still carries the hash this session computed.
        if (h.next() && db::toText(h.value(0)).trimmed() == dm.LogWrittenHash)
            IniFile(dm.iniPath())
                .writeString(QStringLiteral("OpLog"), headKey(dm),
                             QString::number(dm.LogWrittenId) + u':' + dm.LogWrittenHash);
        h.close();
        tr.commit();
    } catch (...) {
        // The remembered end only sharpens the check; the log itself is in the account set.
    }
}

} // namespace vx
