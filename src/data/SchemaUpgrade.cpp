#include "data/SchemaUpgrade.h"
#include "common/Text.h"

#include <QStringList>

namespace vx {

namespace {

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

bool domainExists(db::Attachment& att, db::Transaction& tr, const QString& name) {
    db::Query q(att, QStringLiteral("SELECT FIRST 1 1 FROM RDB$FIELDS WHERE RDB$FIELD_NAME=:n"));
    q.bind(QStringLiteral("n"), name);
    q.execute(tr);
    const bool found = q.next();
    q.close();
    return found;
}

// Why the key cannot be added yet; none when the staff numbers allow it.
std::optional<QString> codesInTheWay(db::Attachment& att, db::Transaction& tr) {
    const QString advice = S(u"为防止多个工作站录入相同的工号，职员表需要以工号为主键。请用“SQL脚本维护工具”"
                             u"改正这些记录的工号后重新打开账套。");
    db::Query dup(
        att, QStringLiteral("SELECT FIRST 6 EMPCODE, COUNT(*) AS N FROM ZLEMPLOYEE WHERE EMPCODE IS NOT NULL "
                            "GROUP BY EMPCODE HAVING COUNT(*) > 1 ORDER BY EMPCODE"));
    dup.execute(tr);
    QStringList codes;
    while (dup.next())
        codes << S(u"“") + dup.str(QStringLiteral("EMPCODE")).trimmed() +
                     S(u"”（%1 条）").arg(dup.integer(QStringLiteral("N")));
    dup.close();
    if (!codes.isEmpty()) {
        const bool more = codes.size() > 5;
        if (more)
            codes.removeLast();
        return S(u"职员资料中有重复的工号：") + codes.join(S(u"、")) + (more ? S(u"等") : QString()) +
               S(u"。") + advice;
    }
    db::Query empty(att, QStringLiteral("SELECT COUNT(*) AS N FROM ZLEMPLOYEE WHERE EMPCODE IS NULL"));
    empty.execute(tr);
    const qint64 nulls = empty.next() ? empty.integer(QStringLiteral("N")) : 0;
    empty.close();
    if (nulls > 0)
        return S(u"职员资料中有 %1 条记录没有工号。").arg(nulls) + advice;
    return std::nullopt;
}

} // namespace

std::optional<QString> AddEmployeeKey(db::Attachment& att) {
    const QString table = QStringLiteral("ZLEMPLOYEE");
    try {
        db::Transaction tr(att);
        if (hasPrimaryKey(att, tr, table)) {
            tr.commit();
            return std::nullopt;
        }
        if (auto refused = codesInTheWay(att, tr))
            return refused;
        // Firebird 3 cannot make a column NOT NULL in place; a NOT NULL domain can be given to it,
        // and the three steps commit together.
        const QString domain = QStringLiteral("D_ZLEMPLOYEE_EMPCODE");
        if (!domainExists(att, tr, domain))
            db::Query(att, QStringLiteral("CREATE DOMAIN ") + domain +
                               QStringLiteral(" AS VARCHAR(1000) NOT NULL"))
                .execute(tr);
        db::Query(att, QStringLiteral("ALTER TABLE ZLEMPLOYEE ALTER EMPCODE TYPE ") + domain).execute(tr);
        db::Query(att,
                  QStringLiteral("ALTER TABLE ZLEMPLOYEE ADD CONSTRAINT PK_ZLEMPLOYEE PRIMARY KEY (EMPCODE)"))
            .execute(tr);
        tr.commit();
        return std::nullopt;
    } catch (const db::DbError& e) {
        return S(u"为职员表建立工号主键失败，下次打开账套时将再试：") + e.text();
    }
}

} // namespace vx
