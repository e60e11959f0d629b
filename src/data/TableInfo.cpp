/*
 * Reads a table's column names, storage kinds and text lengths from the Firebird system tables and
 * caches them per upper-cased table name under a mutex that ForgetTableDescriptions shares.
 * NormalizeValue converts a value into what a column of a given kind stores, and CheckColumnText
 * refuses text with control characters, broken surrogates or too many characters before it is
 * written; both throw UserError warnings that name the column. ParseStrictDate backs the date
 * conversion.
 */
#include "data/TableInfo.h"
#include "common/Text.h"

#include "common/Common.h"
#include "common/UserError.h"

#include <QMutex>

namespace vx {

namespace {
// The account sets share one schema, so one description per table serves every connection.
QMutex cacheMutex;
// Keys are upper-cased table names; every access holds cacheMutex.
QHash<QString, TableDescription> cache;
} // namespace

void ForgetTableDescriptions() {
    QMutexLocker lock(&cacheMutex);
    cache.clear();
}

TableDescription DescribeTable(db::Attachment& att, const QString& table) {
    // The lock stays held through the catalogue query, so concurrent callers for an uncached table
    // wait instead of querying it twice.
    QMutexLocker lock(&cacheMutex);
    const QString key = table.toUpper();
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    TableDescription d;
    db::Transaction tr(att, db::Transaction::Mode::ReadOnly);
    db::Query q(att,
                QStringLiteral(
                    "SELECT TRIM(rf.RDB$FIELD_NAME) AS C, f.RDB$FIELD_TYPE AS T, f.RDB$FIELD_SCALE AS SC, "
                    "f.RDB$CHARACTER_LENGTH AS CL "
                    "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                    "WHERE rf.RDB$RELATION_NAME = :t ORDER BY rf.RDB$FIELD_POSITION"));
    q.bind(QStringLiteral("t"), key);
    q.execute(tr);
    while (q.next()) {
        const QString c = q.str(QStringLiteral("C"));
        db::ColumnKind k = db::ColumnKind::Other;
        // The catalogue's field type code picks the kind as the cases below map it; any code not
        // listed stays Other.
        switch (q.integer(QStringLiteral("T"))) {
        case 37:
        case 14:
            k = db::ColumnKind::Text;
            break;
        case 16:
            // A negative scale marks a fixed-point column, kept as Number; scale 0 counts as
            // Integer.
            k = q.integer(QStringLiteral("SC")) < 0 ? db::ColumnKind::Number : db::ColumnKind::Integer;
            break;
        case 7:
        case 8:
            k = db::ColumnKind::Integer;
            break;
        case 12:
            k = db::ColumnKind::Date;
            break;
        case 23:
            k = db::ColumnKind::Boolean;
            break;
        case 261:
            k = db::ColumnKind::Blob;
            break;
        default:
            break;
        }
        d.columns.append(c);
        d.kinds.insert(c, k);
        // Lengths are recorded only for Text columns whose character length is known.
        if (k == db::ColumnKind::Text && !q.isNull(QStringLiteral("CL")))
            d.lengths.insert(c, int(q.integer(QStringLiteral("CL"))));
    }
    tr.commit();
    // A table with no columns, such as a name the catalogue does not know, is not cached and is
    // looked up again next time.
    if (!d.columns.isEmpty())
        cache.insert(key, d);
    return d;
}

// A value as its column stores it; text that is no number or date fails with a clear message.
db::Value NormalizeValue(const db::Value& v, db::ColumnKind kind, const QString& column) {
    // Null passes through unchanged for every kind.
    if (db::isNull(v))
        return v;
    const QString text = db::toText(v).trimmed();
    switch (kind) {
    case db::ColumnKind::Number: {
        // Blank text becomes Null for Number and Integer columns, e.g. "  " gives Null.
        if (text.isEmpty())
            return db::Null{};
        if (std::holds_alternative<Currency>(v))
            return v;
        if (auto c = Currency::parse(text))
            return *c;
        throw UserError(MessageKind::Warning, QStringLiteral("提示：") + QStringLiteral("“") + text +
                                                  QStringLiteral("”不是有效的数值（") + column + u'）');
    }
    case db::ColumnKind::Integer: {
        if (text.isEmpty())
            return db::Null{};
        bool ok = false;
        // toLongLong accepts no fraction, so "3.0" fails as no integer.
        const qint64 i = text.toLongLong(&ok);
        if (!ok)
            throw UserError(MessageKind::Warning, QStringLiteral("提示：") + QStringLiteral("“") + text +
                                                      QStringLiteral("”不是有效的整数（") + column + u'）');
        return i;
    }
    case db::ColumnKind::Date: {
        // A QDate is returned before the blank test, which applies only to text.
        if (std::holds_alternative<QDate>(v))
            return v;
        if (text.isEmpty())
            return db::Null{};
        const QDate d = ParseStrictDate(text);
        if (!d.isValid())
            throw UserError(MessageKind::Warning, QStringLiteral("提示：") + QStringLiteral("“") + text +
                                                      QStringLiteral("”不是有效的日期（") + column + u'）');
        return d;
    }
    case db::ColumnKind::Boolean:
        if (std::holds_alternative<bool>(v))
            return v;
        // Anything other than "1" or "true" in any case, "yes" and blank text included, becomes
        // false.
        return text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    default:
        // A value already a QString is kept untrimmed; the trimmed text serves only the
        // conversions above.
        return std::holds_alternative<QString>(v) ? v : db::Value(db::toText(v));
    }
}

QDate ParseStrictDate(const QString& text) {
    const QString t = text.trimmed();
    // A plain date is tried first, then a stamp in exactly this format, whose time is dropped; a
    // stamp without seconds such as "2026-1-5 9:03" is invalid.
    const QDate d = ParseDateText(t);
    if (d.isValid())
        return d;
    const QDateTime stamp = QDateTime::fromString(t, QStringLiteral("yyyy-M-d H:mm:ss"));
    return stamp.isValid() ? stamp.date() : QDate();
}

void CheckColumnText(const TableDescription& desc, const QString& column, const QString& text,
                     const QString& caption) {
    // A blank caption falls back to the column name in the messages.
    const QString name = caption.trimmed().isEmpty() ? column : caption.trimmed();
    for (const QChar c : text) {
        // Other_Control also covers tab and line feed, so multi-line text is refused too.
        if (c.category() == QChar::Other_Control)
            throw UserError(MessageKind::Warning,
                            QStringLiteral("“") + name + QStringLiteral("”中含有控制字符，不能保存。"));
    }
    // Half of a surrogate pair is no character: stored, it would come back as "?".
    if (!text.isValidUtf16())
        throw UserError(MessageKind::Warning,
                        QStringLiteral("“") + name + QStringLiteral("”中含有无效的字符，不能保存。"));
    // A column without a recorded length, or not in desc, has no length limit.
    const auto limit = desc.lengths.constFind(column.toUpper());
    if (limit == desc.lengths.constEnd())
        return;
    // The engine counts characters, not UTF-16 units.
    const qsizetype length = text.toUcs4().size();
    // Example: with a limit of 10, nine CJK characters plus one emoji are 11 UTF-16 units but 10
    // characters, and pass.
    if (length > *limit)
        throw UserError(MessageKind::Warning, QStringLiteral("“") + name +
                                                  QStringLiteral("”的内容太长：最多") +
                                                  QString::number(*limit) + QStringLiteral("个字符，现有") +
                                                  QString::number(length) + QStringLiteral("个字符。"));
}

} // namespace vx
