#include "masterdata/MasterCommon.h"

#include "common/Common.h"
#include "common/IniFile.h"
#include "common/Settings.h"
#include "data/UnitDm.h"
#include "masterdata/IMCode.h"

namespace vx {

namespace {
QString S(const char16_t* s) { return QString::fromUtf16(s); }

// Firebird refuses an IN list of more than 1500 values.
constexpr int MaxInList = 1000;

std::optional<bool> stateOfKey(const QString& key)
{
    static const QStringList yes = {S(u"启用"), S(u"在职"), QStringLiteral("1"), QStringLiteral("true")};
    static const QStringList no = {S(u"停用"), S(u"离职"), QStringLiteral("0"), QStringLiteral("false")};
    for (const QString& y : yes)
        if (key.compare(y, Qt::CaseInsensitive) == 0)
            return true;
    for (const QString& n : no)
        if (key.compare(n, Qt::CaseInsensitive) == 0)
            return false;
    return std::nullopt;
}
} // namespace

void BoundSql::bindTo(db::Query& q) const
{
    for (const auto& p : params)
        q.bind(p.first, p.second);
}

db::ResultTable FetchBound(Tdm& dm, const BoundSql& s)
{
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dm.conn(), s.sql);
    s.bindTo(q);
    db::ResultTable t = db::FetchAll(q, tr);
    tr.commit();
    return t;
}

QString ClassIdCondition(const QList<qint64>& ids)
{
    if (ids.isEmpty())
        return {};
    QStringList lists;
    for (qsizetype i = 0; i < ids.size(); i += MaxInList) {
        QStringList part;
        for (qsizetype j = i; j < std::min(ids.size(), i + MaxInList); ++j)
            part.append(QString::number(ids[j]));
        lists.append(QStringLiteral("CLASSID IN (") + part.join(u',') + u')');
    }
    return QStringLiteral(" AND (") + lists.join(QStringLiteral(" OR ")) + u')';
}

QString ContainsPattern(const QString& key)
{
    QString escaped;
    escaped.reserve(key.size() + 4);
    for (QChar c : key) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

BoundSql ListWhere(const ListFilter& f, const QList<SearchField>& fields)
{
    BoundSql s;
    s.sql = QStringLiteral(" WHERE 1=1") + ClassIdCondition(f.classIds);
    const QString key = f.key.trimmed();
    if (key.isEmpty() || f.field.trimmed().isEmpty())
        return s;
    const SearchField* field = nullptr;
    for (const SearchField& sf : fields)
        if (sf.enName.compare(f.field.trimmed(), Qt::CaseInsensitive) == 0)
            field = &sf;
    if (!field)
        throw UserError(MessageKind::Warning, S(u"不能按这个字段查询：") + f.field);
    const QString column = field->enName.toUpper();
    if (field->boolean) {
        const std::optional<bool> state = stateOfKey(key);
        if (!state) {
            s.sql += QStringLiteral(" AND 1=0");
            return s;
        }
        s.sql += QStringLiteral(" AND ") + column + QStringLiteral("=:sKey");
        s.params.append({QStringLiteral("sKey"), *state});
        return s;
    }
    if (f.exact) {
        s.sql += QStringLiteral(" AND ") + column + QStringLiteral("=:sKey");
        s.params.append({QStringLiteral("sKey"), key});
    } else {
        s.sql += QStringLiteral(" AND ") + column + QStringLiteral(" LIKE :sKey ESCAPE '\\'");
        s.params.append({QStringLiteral("sKey"), ContainsPattern(key)});
    }
    return s;
}

bool AnyRow(Tdm& dm, const QString& table, const BoundSql& where)
{
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dm.conn(), QStringLiteral("SELECT FIRST 1 1 FROM ") + table + where.sql);
    where.bindTo(q);
    q.execute(tr);
    const bool any = q.next();
    q.close();
    tr.commit();
    return any;
}

int RegenerateIMCodes(Tdm& dm, const QString& table, const QString& codeColumn, const QString& nameColumn,
                      const BoundSql& where)
{
    db::Transaction tr(dm.conn());
    db::Query read(dm.conn(), QStringLiteral("SELECT ") + codeColumn + QStringLiteral(", ") + nameColumn +
                                  QStringLiteral(" FROM ") + table + where.sql);
    where.bindTo(read);
    const db::ResultTable rows = db::FetchAll(read, tr);
    db::Query q(dm.conn(), QStringLiteral("update ") + table + QStringLiteral(" set imcode=:p1 where ") + codeColumn +
                               QStringLiteral("=:p2"));
    for (const auto& row : rows.rows) {
        q.bind(QStringLiteral("p1"), MakeIMCode(db::toText(row[1]), IMDefaultFlags, IMMaxLength));
        q.bind(QStringLiteral("p2"), row[0]);
        q.execute(tr);
    }
    tr.commit();
    return int(rows.rows.size());
}

std::optional<qint64> ClassIdOfText(const QString& text)
{
    const QString t = text.trimmed();
    const QString id = t.contains(u')') ? TextBefore(t, QStringLiteral(")")) : t;
    bool ok = false;
    const qint64 v = id.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

Currency NumberField(const QString& text, const QString& displayFormat, const QString& label,
                     const QString& field)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const std::optional<Currency> v = Currency::parse(t);
    if (!v)
        throw InputError(label + S(u"：请输入一个合法的数值。"), field);
    const std::optional<Currency> shown = Currency::parse(v->format(displayFormat));
    return shown ? *shown : *v;
}

void WriteSysSetting(Tdm& dm, const QString& key, const QString& value)
{
    try {
        IniFile(dm.iniPath()).writeString(SectionSysSet(), key, value);
    } catch (const std::exception& e) {
        throw UserError(MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

QString ErrorText(const std::exception& e)
{
    if (auto u = dynamic_cast<const UserError*>(&e))
        return u->text();
    if (auto d = dynamic_cast<const db::DbError*>(&e))
        return d->text();
    return QString::fromUtf8(e.what());
}

InputCheck RunCheck(Messages& m, const std::function<void()>& check)
{
    try {
        check();
        return {};
    } catch (const InputError& e) {
        e.showIn(m);
        return {false, e.field()};
    } catch (const UserError& e) {
        e.showIn(m);
    } catch (const std::exception& e) {
        m.warning(S(u"提示：") + ErrorText(e), captionWarning());
    }
    return {false, {}};
}

bool RunSave(Messages& m, const std::function<void()>& save, const QString& prefix)
{
    try {
        save();
        return true;
    } catch (const UserError& e) {
        e.showIn(m);
    } catch (const std::exception& e) {
        m.warning(prefix + ErrorText(e), captionWarning());
    }
    return false;
}

QString RunKeyChange(Messages& m, const QString& caption, const QString& prompt, const QString& successText,
                     const std::function<QString(const QString&)>& change)
{
    bool ok = false;
    const QString typed = m.textInput(caption, prompt, QString(), &ok).trimmed();
    if (!ok || typed.isEmpty())
        return {};
    try {
        const QString key = change(typed);
        m.information(successText, captionInfo());
        return key;
    } catch (const UserError& e) {
        e.showIn(m);
    } catch (const std::exception& e) {
        m.information(S(u"错误：") + ErrorText(e), captionInfo());
    }
    return {};
}

bool RunDelete(Messages& m, const QString& key, const DeleteTexts& texts, const std::function<bool()>& isUsed,
               const std::function<void()>& remove)
{
    if (key.trimmed().isEmpty()) {
        m.warning(texts.noRecord, captionWarning());
        return false;
    }
    try {
        if (isUsed && isUsed())
            throw UserError(MessageKind::Warning, texts.inUse);
        if (!m.question(texts.question, captionQuestion()))
            return false;
        remove();
        return true;
    } catch (const UserError& e) {
        e.showIn(m);
    } catch (const std::exception& e) {
        m.error(S(u"删除失败。错误信息：") + ErrorText(e), captionError());
    }
    return false;
}

QString InsertWithCode(bool autoCode, const QString& typedCode, const std::function<QString()>& nextCode,
                       const std::function<void(const QString&)>& insert, const QString& duplicateText)
{
    constexpr int attempts = 5;
    for (int attempt = 1;; ++attempt) {
        const QString code = autoCode ? nextCode() : typedCode;
        try {
            insert(code);
            return code.trimmed();
        } catch (const db::DbError& e) {
            if (!e.isUniqueViolation())
                throw;
            if (!autoCode)
                throw InputError(duplicateText, QStringLiteral("edtCode"));
            if (attempt >= attempts)
                throw;
        }
    }
}

} // namespace vx
