/*
 * Brings an older account set's schema up to date: the EMPCODE primary key of ZLEMPLOYEE,
 * composite indexes on bill line tables and bill headers, and the operation log tables. Each
 * upgrade checks the system tables for its change inside the same transaction that then makes the
 * change, and commits only when something was changed. A DbError is caught and returned as warning
 * text instead of being thrown, so the account set opens anyway and the next opening tries again.
 * The private helpers query RDB$ catalogue tables for keys, domains, index names and the columns
 * of existing indexes.
 */
#include "data/SchemaUpgrade.h"
#include "common/Text.h"
#include "data/OperationLog.h"

#include <QStringList>

namespace vx {

namespace {

// FIRST 1 1 only asks whether any row exists; callers pass the table name upper case, as the
// catalogue stores it.
bool hasPrimaryKey(db::Attachment& att, db::Transaction& tr, const QString& table) {
    db::Query q(att,
                QStringLiteral("SELECT FIRST 1 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME=:t "
                               "AND RDB$CONSTRAINT_TYPE='PRIMARY KEY'"));
    q.bind(QStringLiteral("t"), table);
    q.execute(tr);
    const bool found = q.next();
    q.close();
    return found;
}

// Whether the catalogue table `catalog` holds `name` in its name column.
bool catalogHas(db::Attachment& att, db::Transaction& tr, const char* catalog, const char* column,
                const QString& name) {
    // catalog and column are spliced into the SQL text and are only ever given literal catalogue
    // names here; the looked-up name is bound as a parameter.
    db::Query q(att, QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE %2=:n")
                         .arg(QLatin1String(catalog), QLatin1String(column)));
    q.bind(QStringLiteral("n"), name);
    q.execute(tr);
    const bool found = q.next();
    q.close();
    return found;
}

bool domainExists(db::Attachment& att, db::Transaction& tr, const QString& name) {
    return catalogHas(att, tr, "RDB$FIELDS", "RDB$FIELD_NAME", name);
}

// Why the key cannot be added yet; none when the staff numbers allow it.
std::optional<QString> codesInTheWay(db::Attachment& att, db::Transaction& tr) {
    const QString advice =
        QStringLiteral("为防止多个工作站录入相同的工号，职员表需要以工号为主键。请用“SQL脚本维护工具”"
                       "改正这些记录的工号后重新打开账套。");
    // Six rows are fetched to tell whether more than five codes repeat. Example: seven repeated
    // codes give six rows, the sixth is dropped and a trailing 等 is added after the five shown.
    db::Query dup(
        att, QStringLiteral("SELECT FIRST 6 EMPCODE, COUNT(*) AS N FROM ZLEMPLOYEE WHERE EMPCODE IS NOT NULL "
                            "GROUP BY EMPCODE HAVING COUNT(*) > 1 ORDER BY EMPCODE"));
    dup.execute(tr);
    QStringList codes;
    while (dup.next())
        codes << QStringLiteral("“") + dup.str(QStringLiteral("EMPCODE")).trimmed() +
                     QStringLiteral("”（%1 条）").arg(dup.integer(QStringLiteral("N")));
    dup.close();
    if (!codes.isEmpty()) {
        const bool more = codes.size() > 5;
        if (more)
            codes.removeLast();
        return QStringLiteral("职员资料中有重复的工号：") + codes.join(QStringLiteral("、")) +
               (more ? QStringLiteral("等") : QString()) + QStringLiteral("。") + advice;
    }
    // Empty staff numbers are counted only when none repeat, so one warning names one problem at a
    // time; a NULL would also break the NOT NULL domain applied later.
    db::Query empty(att, QStringLiteral("SELECT COUNT(*) AS N FROM ZLEMPLOYEE WHERE EMPCODE IS NULL"));
    empty.execute(tr);
    // COUNT returns one row; the 0 fallback only covers a query yielding none.
    const qint64 nulls = empty.next() ? empty.integer(QStringLiteral("N")) : 0;
    empty.close();
    if (nulls > 0)
        return QStringLiteral("职员资料中有 %1 条记录没有工号。").arg(nulls) + advice;
    return std::nullopt;
}

bool indexNameTaken(db::Attachment& att, db::Transaction& tr, const QString& name) {
    db::Query q(att, QStringLiteral("SELECT FIRST 1 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME=:n"));
    q.bind(QStringLiteral("n"), name);
    q.execute(tr);
    const bool found = q.next();
    q.close();
    return found;
}

struct TableIndex {
    QString name;
    QString columns;    // "BILLCODE,SH"
    bool plain = false; // active, ascending, not unique, on columns, not behind a constraint
};

// Index rows come one per segment, ordered by index name then field position, so consecutive rows
// with one name fold into one TableIndex. Example: segments BILLCODE then SH of one index give
// columns "BILLCODE,SH". plain needs U, D, E and K all zero: not unique, index type 0, on columns
// and active, and backing no constraint.
QList<TableIndex> indexesOf(db::Attachment& att, db::Transaction& tr, const QString& table) {
    db::Query q(
        att, QStringLiteral(
                 "SELECT TRIM(i.RDB$INDEX_NAME) AS N, TRIM(s.RDB$FIELD_NAME) AS F, "
                 "COALESCE(i.RDB$UNIQUE_FLAG, 0) AS U, COALESCE(i.RDB$INDEX_TYPE, 0) AS D, "
                 "CASE WHEN i.RDB$EXPRESSION_BLR IS NULL AND COALESCE(i.RDB$INDEX_INACTIVE, 0) = 0 "
                 "THEN 0 ELSE 1 END AS E, "
                 "(SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS c "
                 " WHERE c.RDB$INDEX_NAME = i.RDB$INDEX_NAME) AS K "
                 "FROM RDB$INDICES i LEFT JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                 "WHERE i.RDB$RELATION_NAME=:t AND COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0 "
                 "ORDER BY i.RDB$INDEX_NAME, s.RDB$FIELD_POSITION"));
    q.bind(QStringLiteral("t"), table);
    q.execute(tr);
    QList<TableIndex> out;
    while (q.next()) {
        const QString name = q.str(QStringLiteral("N"));
        // A new name starts a new entry; its flags are taken from its first segment row, as they
        // are the same on each.
        if (out.isEmpty() || out.last().name != name) {
            out.append({name, QString(),
                        q.integer(QStringLiteral("U")) == 0 && q.integer(QStringLiteral("D")) == 0 &&
                            q.integer(QStringLiteral("E")) == 0 && q.integer(QStringLiteral("K")) == 0});
        }
        // The LEFT JOIN yields a null F for an index without segments, which then keeps empty
        // columns and never matches a column list.
        if (!q.isNull(QStringLiteral("F")))
            out.last().columns +=
                (out.last().columns.isEmpty() ? QString() : QStringLiteral(",")) + q.str(QStringLiteral("F"));
    }
    q.close();
    return out;
}

} // namespace

std::optional<QString> AddEmployeeKey(db::Attachment& att) {
    const QString table = QStringLiteral("ZLEMPLOYEE");
    try {
        db::Transaction tr(att);
        // An existing key ends the upgrade with nothing changed.
        if (hasPrimaryKey(att, tr, table)) {
            tr.commit();
            return std::nullopt;
        }
        // Returned without commit: no change has been made.
        if (auto refused = codesInTheWay(att, tr))
            return refused;
        // Firebird 3 cannot make a column NOT NULL in place; a NOT NULL domain can be given to it,
        // and the three steps commit together.
        const QString domain = QStringLiteral("D_ZLEMPLOYEE_EMPCODE");
        // The domain is created only when absent, so a set that already has it still gets the
        // column and key.
        if (!domainExists(att, tr, domain))
            db::Query(att, QStringLiteral("CREATE DOMAIN ") + domain +
                               QStringLiteral(" AS VARCHAR(1000) NOT NULL"))
                .execute(tr);
        // The NOT NULL domain lets EMPCODE become the primary key in the next step; the earlier
        // empty-number check keeps every row within it.
        db::Query(att, QStringLiteral("ALTER TABLE ZLEMPLOYEE ALTER EMPCODE TYPE ") + domain).execute(tr);
        db::Query(att,
                  QStringLiteral("ALTER TABLE ZLEMPLOYEE ADD CONSTRAINT PK_ZLEMPLOYEE PRIMARY KEY (EMPCODE)"))
            .execute(tr);
        tr.commit();
        return std::nullopt;
    } catch (const db::DbError& e) {
        // Any database failure, such as another workstation holding the table, becomes a warning,
        // and the account set still opens.
        return QStringLiteral("为职员表建立工号主键失败，下次打开账套时将再试：") + e.text();
    }
}

LineIndexUpgrade AddLineIndexes(db::Attachment& att) {
    LineIndexUpgrade result;
    try {
        db::Transaction tr(att);
        // All five line tables are handled in the one transaction tr, so one failure commits none
        // of them.
        for (const char* t : {"BUSBILL_2", "LRBILL_2", "RKBILL_2", "PDBILL_2", "DBBILL_2"}) {
            const QString table = QString::fromLatin1(t);
            const QList<TableIndex> existing = indexesOf(att, tr, table);
            bool covered = false;
            for (const TableIndex& i : existing)
                covered = covered || (i.columns == QStringLiteral("BILLCODE,SH") && i.plain);
            if (!covered) {
                QString name = QStringLiteral("IX_") + table + QStringLiteral("_BILLCODE_SH");
                // Example: if IX_LRBILL_2_BILLCODE_SH is taken, IX_LRBILL_2_BILLCODE_SH_2 is
                // tried, then _3, until a free name is found.
                for (int n = 2; indexNameTaken(att, tr, name); ++n)
                    name = QStringLiteral("IX_%1_BILLCODE_SH_%2").arg(table).arg(n);
                db::Query(att, QStringLiteral("CREATE INDEX %1 ON %2 (BILLCODE, SH)").arg(name, table))
                    .execute(tr);
                result.created << name;
            }
            // The composite index's prefix serves every lookup by BILLCODE alone.
            for (const TableIndex& i : existing)
                if (i.plain && i.columns == QStringLiteral("BILLCODE")) {
                    // existing was read before the create, so only indexes present beforehand are
                    // dropped, and only plain ones on BILLCODE alone; an index behind a constraint
                    // is kept.
                    db::Query(att, QStringLiteral("DROP INDEX ") + i.name).execute(tr);
                    result.dropped << i.name;
                }
        }
        // Nothing changed on any table: returned without commit, with both lists empty.
        if (result.created.isEmpty() && result.dropped.isEmpty())
            return result;
        tr.commit();
    } catch (const db::DbError& e) {
        // Both lists are cleared on failure because nothing was committed.
        result.created.clear();
        result.dropped.clear();
        result.warning = QStringLiteral("为单据明细表建立索引失败，下次打开账套时将再试：") + e.text();
    }
    return result;
}

LineIndexUpgrade AddReportIndexes(db::Attachment& att) {
    LineIndexUpgrade result;
    try {
        db::Transaction tr(att);
        for (const char* t : {"BUSBILL", "LRBILL", "RKBILL"}) {
            const QString table = QString::fromLatin1(t);
            bool covered = false;
            // The existing indexes are read only for the covered test here, since nothing is
            // dropped.
            for (const TableIndex& i : indexesOf(att, tr, table))
                covered = covered || (i.columns == QStringLiteral("BILLTYPE,DDATE") && i.plain);
            if (covered)
                continue;
            QString name = QStringLiteral("IX_") + table + QStringLiteral("_BILLTYPE_DDATE");
            // Same clash rule as the line tables: _2, _3 and so on are appended until the name is
            // free.
            for (int n = 2; indexNameTaken(att, tr, name); ++n)
                name = QStringLiteral("IX_%1_BILLTYPE_DDATE_%2").arg(table).arg(n);
            db::Query(att, QStringLiteral("CREATE INDEX %1 ON %2 (BILLTYPE, DDATE)").arg(name, table))
                .execute(tr);
            result.created << name;
        }
        // No table lacked the index: returned without commit.
        if (result.created.isEmpty())
            return result;
        tr.commit();
    } catch (const db::DbError& e) {
        // The list is cleared on failure because nothing was committed.
        result.created.clear();
        result.warning = QStringLiteral("为单据表建立报表索引失败，下次打开账套时将再试：") + e.text();
    }
    return result;
}

std::optional<QString> AddOperationLog(db::Attachment& att) {
    try {
        db::Transaction tr(att);
        // OPLOGHEAD is created after OPLOG, so its presence stands for both tables.
        if (catalogHas(att, tr, "RDB$RELATIONS", "RDB$RELATION_NAME", QStringLiteral("OPLOGHEAD"))) {
            tr.commit();
            return std::nullopt;
        }
        db::Query(att,
                  QStringLiteral("CREATE TABLE OPLOG (LOGID BIGINT NOT NULL, LOGTIME TIMESTAMP NOT NULL, "
                                 "USERCODE VARCHAR(100), USERNAME VARCHAR(100), HOSTNAME VARCHAR(255), "
                                 "OPERATION VARCHAR(40) NOT NULL, OBJECTNAME VARCHAR(1000), "
                                 "DETAIL BLOB SUB_TYPE TEXT, PREVHASH CHAR(64) NOT NULL, "
                                 "ROWHASH CHAR(64) NOT NULL, CONSTRAINT PK_OPLOG PRIMARY KEY (LOGID))"))
            .execute(tr);
        db::Query(att, QStringLiteral("CREATE INDEX OPLOG_TIME ON OPLOG (LOGTIME)")).execute(tr);
        db::Query(att,
                  QStringLiteral("CREATE TABLE OPLOGHEAD (ID INTEGER NOT NULL, LASTID BIGINT NOT NULL, "
                                 "HEADHASH CHAR(64) NOT NULL, CONSTRAINT PK_OPLOGHEAD PRIMARY KEY (ID))"))
            .execute(tr);
        // The tables are committed before the head row is written in a separate transaction fill,
        // so the new table is in force for the insert.
        tr.commit();
        db::Transaction fill(att);
        db::Query first(att,
                        QStringLiteral("INSERT INTO OPLOGHEAD (ID, LASTID, HEADHASH) VALUES (1, 0, :h)"));
        // The head starts at ID 1 with LASTID 0 and the hash OperationLogStartHash returns.
        first.bind(QStringLiteral("h"), OperationLogStartHash());
        first.execute(fill);
        fill.commit();
        return std::nullopt;
    } catch (const db::DbError& e) {
        return QStringLiteral("为账套建立操作日志失败，下次打开账套时将再试：") + e.text();
    }
}

} // namespace vx
