/*
 * Turns the filters of list windows and pickers into SQL text with named parameters, and runs such
 * statements. ListWhere builds the WHERE part from ClassIdCondition, then adds one search
 * condition: a state match, an equality or a LIKE made by ContainsCondition over a ContainsPattern
 * key. BoundSql carries the text and its parameters until bindTo attaches them to a query.
 * FetchBound and AnyRow each open a read-only transaction of their own and commit it after
 * reading, and FetchTotals reads through FetchBound.
 */
#include "data/ListFilter.h"
#include "common/Text.h"

#include "common/UserError.h"
#include "data/UnitDm.h"

namespace vx {

namespace {

// Firebird refuses an IN list of more than 1500 values.
constexpr int MaxInList = 1000;

// Matches the key against each list case-insensitively, the true words first; a key in neither
// list gives no value, which ListWhere turns into a filter that matches nothing.
std::optional<bool> stateOfKey(const QString& key) {
    static const QStringList yes = {QStringLiteral("启用"), QStringLiteral("在职"), QStringLiteral("1"),
                                    QStringLiteral("true")};
    static const QStringList no = {QStringLiteral("停用"), QStringLiteral("离职"), QStringLiteral("0"),
                                   QStringLiteral("false")};
    for (const QString& y : yes)
        if (key.compare(y, Qt::CaseInsensitive) == 0)
            return true;
    for (const QString& n : no)
        if (key.compare(n, Qt::CaseInsensitive) == 0)
            return false;
    return std::nullopt;
}
} // namespace

void BoundSql::bindTo(db::Query& q) const {
    for (const auto& p : params)
        q.bind(p.first, p.second);
}

db::ResultTable FetchBound(Tdm& dm, const BoundSql& s) {
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dm.conn(), s.sql);
    s.bindTo(q);
    db::ResultTable t = db::FetchAll(q, tr);
    tr.commit();
    return t;
}

QHash<QString, db::Value> FetchTotals(Tdm& dm, const BoundSql& s) {
    QHash<QString, db::Value> out;
    const db::ResultTable t = FetchBound(dm, s);
    // Only the first row is read, and its keys are upper-cased, so a caller can look a column up
    // whatever case the result reports.
    if (!t.rows.isEmpty())
        for (int c = 0; c < t.columns.size(); ++c)
            out.insert(t.columns[c].toUpper(), t.rows[0][c]);
    return out;
}

QString ClassIdCondition(const QList<qint64>& ids) {
    if (ids.isEmpty())
        return {};
    QStringList lists;
    // Cuts the ids into slices of MaxInList: 2500 ids give IN lists of 1000, 1000 and 500, joined
    // by OR inside one parenthesis so that the OR stays under the AND.
    for (qsizetype i = 0; i < ids.size(); i += MaxInList) {
        QStringList part;
        for (qsizetype j = i; j < std::min(ids.size(), i + MaxInList); ++j)
            part.append(QString::number(ids[j]));
        lists.append(QStringLiteral("CLASSID IN (") + part.join(u',') + u')');
    }
    return QStringLiteral(" AND (") + lists.join(QStringLiteral(" OR ")) + u')';
}

void CheckSearchKey(const QString& key) {
    constexpr int kMaxKeyChars = 1000;
    // The limit keeps the widest escaped pattern inside SearchKeyParam's VARCHAR(2100): 1000
    // characters, each with a backslash, plus two '%' make 2002.
    if (key.size() > kMaxKeyChars)
        throw UserError(MessageKind::Warning,
                        QStringLiteral("查询内容太长：最多%1个字，请缩短后再查。").arg(kMaxKeyChars));
}

QString SearchKeyParam(const QString& name) {
    // Room for the longest key with its escapes and the two '%'.
    return QStringLiteral("CAST(:") + name + QStringLiteral(" AS VARCHAR(2100))");
}

QString ContainsCondition(const QString& column, const QString& param) {
    return column + QStringLiteral(" LIKE ") + SearchKeyParam(param) + QStringLiteral(" ESCAPE '\\'");
}

QString AnyContains(const QStringList& columns, const QString& param) {
    QStringList conditions;
    for (const QString& c : columns)
        conditions << ContainsCondition(c, param);
    return conditions.join(QStringLiteral(" OR "));
}

QString ContainsPattern(const QString& key) {
    CheckSearchKey(key);
    QString escaped;
    escaped.reserve(key.size() + 4);
    for (QChar c : key) {
        // Backslash is the ESCAPE character that ContainsCondition declares, so it is escaped
        // along with both wildcards: key 5%_a becomes %5\%\_a%.
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

BoundSql ListWhere(const ListFilter& f, const QList<SearchField>& fields) {
    BoundSql s;
    // The 1=1 lets each later condition start with AND, and the category condition applies even
    // when there is no search.
    s.sql = QStringLiteral(" WHERE 1=1") + ClassIdCondition(f.classIds);
    const QString key = f.key.trimmed();
    if (key.isEmpty() || f.field.trimmed().isEmpty())
        return s;
    const SearchField* field = nullptr;
    // The typed field text never reaches the statement: only the upper-cased name of a matching
    // entry does, and when names repeat, the last match wins.
    for (const SearchField& sf : fields)
        if (sf.enName.compare(f.field.trimmed(), Qt::CaseInsensitive) == 0)
            field = &sf;
    if (!field)
        throw UserError(MessageKind::Warning, QStringLiteral("不能按这个字段查询：") + f.field);
    const QString column = field->enName.toUpper();
    if (field->boolean) {
        const std::optional<bool> state = stateOfKey(key);
        if (!state) {
            // An unknown state word finds no rows rather than raising an error.
            s.sql += QStringLiteral(" AND 1=0");
            return s;
        }
        s.sql += QStringLiteral(" AND ") + column + QStringLiteral("=:sKey");
        s.params.append({QStringLiteral("sKey"), *state});
        return s;
    }
    if (f.exact) {
        // The equality path does not pass through ContainsPattern, so the length check is made
        // here.
        CheckSearchKey(key);
        s.sql += QStringLiteral(" AND ") + column + u'=' + SearchKeyParam(QStringLiteral("sKey"));
        s.params.append({QStringLiteral("sKey"), key});
    } else {
        s.sql += QStringLiteral(" AND ") + ContainsCondition(column, QStringLiteral("sKey"));
        s.params.append({QStringLiteral("sKey"), ContainsPattern(key)});
    }
    return s;
}

bool AnyRow(Tdm& dm, const QString& table, const BoundSql& where) {
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    // FIRST 1 stops at the first match; the table name and where.sql are spliced as given, and
    // only the parameters are bound.
    db::Query q(dm.conn(), QStringLiteral("SELECT FIRST 1 1 FROM ") + table + where.sql);
    where.bindTo(q);
    q.execute(tr);
    const bool any = q.next();
    q.close();
    tr.commit();
    return any;
}

} // namespace vx
