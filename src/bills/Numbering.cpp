/*
 * Builds the next bill number as prefix, today's date, a dash and a five-digit serial. It reads
 * the largest number under today's head from the table and adds one.
 */
#include "bills/Numbering.h"

#include "common/Common.h"
#include "common/Text.h"
#include "data/FbDatabase.h"
#include "data/UnitDm.h"

#include <QDate>

namespace vx::bills {

QString NextBillCode(const QString& head, const QString& maxNo) {
    const QString m = maxNo.trimmed();
    if (m.isEmpty())
        return head + QStringLiteral("-00001");
    bool ok = false;
    // The serial is read from characters 12 to 16: "XS.20261213-00041" gives 41, and the next
    // number is "XS.20261213-00042".
    const int serial = m.mid(12, 5).toInt(&ok);
    if (!ok)
        throw db::DbError(QStringLiteral("单据编号的流水号不是数字：") + m);
    return head + u'-' + QStringLiteral("%1").arg(serial + 1, 5, 10, QLatin1Char('0'));
}

QString GetBillCode(db::Attachment& att, db::Transaction& tr, const QString& table, const QString& field,
                    const QString& prefix) {
    if (table.trimmed().isEmpty() || field.trimmed().isEmpty() || prefix.trimmed().isEmpty())
        return {};
    const QString t = CheckedIdentifier(table);
    const QString f = CheckedIdentifier(field);
    const QString head = prefix.trimmed() + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // Table and field pass through CheckedIdentifier and the pattern through QuotedStr. MAX
    // compares text, which follows numeric order because serials are zero-padded.
    db::Query q(att, QStringLiteral("SELECT MAX(") + f + QStringLiteral(") AS MAXNO FROM ") + t +
                         QStringLiteral(" WHERE ") + f + QStringLiteral(" LIKE ") + QuotedStr(head + u'%'));
    q.execute(tr);
    const QString maxNo = q.next() ? q.str(QStringLiteral("MAXNO")) : QString();
    q.close();
    return NextBillCode(head, maxNo);
}

QString GetBillCode(db::Attachment& att, const QString& table, const QString& field, const QString& prefix) {
    db::Transaction tr(att, db::Transaction::Mode::ReadOnly);
    const QString code = GetBillCode(att, tr, table, field, prefix);
    tr.commit();
    return code;
}

} // namespace vx::bills
