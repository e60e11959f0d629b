/*
 * Builds the JSON that the operation log keeps for a bill. ReadBillRows reads the whole stored
 * header and lines inside the caller's transaction, and BillChanges compares two such reads,
 * matching lines by SH. ReadBillState reads only the snapshot columns in kStateHeader and
 * kStateLine that the family's tables hold, then formats them with BillState. BillStateOf builds a
 * similar header object from an in-memory document, with header totals added and the line count in
 * place of line values.
 */
#include "bills/BillAudit.h"

#include "data/OperationLog.h"

#include <QJsonArray>
#include <QSet>

namespace vx::bills {

namespace {

// Used for added or removed lines: every non-null column is passed through LogValue. BILLCODE is
// dropped because every line read by ReadBillRows carries the same code.
QJsonObject wholeRow(const Row& r) {
    QJsonObject out;
    for (auto it = r.cbegin(); it != r.cend(); ++it)
        if (!db::isNull(it.value()) && it.key() != u"BILLCODE")
            out.insert(it.key(), LogValue(it.value()));
    return out;
}

// QMap::insert replaces an existing key, so if two lines share an SH, only the later one in the
// list is kept and compared.
QMap<qint64, Row> bySh(const QList<Row>& lines) {
    QMap<qint64, Row> out;
    for (const Row& l : lines)
        out.insert(db::toInt(l.value(QStringLiteral("SH"), db::Null{})), l);
    return out;
}

} // namespace

// The code is trimmed both for the header lookup and for the line query, so " 12" and "12" read
// the same bill. Lines come back ordered by SH.
BillRows ReadBillRows(db::Attachment& att, db::Transaction& tr, const BillTypeInfo& type,
                      const QString& code) {
    BillRows out;
    out.header = ReadRow(att, tr, type.headerTable, QStringLiteral("BILLCODE"), code.trimmed());
    db::Query l(att, QStringLiteral("SELECT * FROM ") + type.lineTable +
                         QStringLiteral(" WHERE BILLCODE=:c ORDER BY BILLCODE, SH"));
    l.bind(QStringLiteral("c"), code.trimmed());
    l.execute(tr);
    while (l.next())
        out.lines.append(CurrentRow(l));
    l.close();
    return out;
}

QJsonObject BillChanges(const BillRows& before, const BillRows& after) {
    QJsonObject out;
    const QJsonObject header = RowChanges(before.header, after.header);
    if (!header.isEmpty())
        out.insert(QStringLiteral("header"), header);
    const QMap<qint64, Row> was = bySh(before.lines);
    const QMap<qint64, Row> now = bySh(after.lines);
    // was.keys() is already sorted, but SHs that exist only in the new state are appended at the
    // end, so the union is sorted again.
    QList<qint64> keys = was.keys();
    for (qint64 k : now.keys())
        if (!was.contains(k))
            keys.append(k);
    std::sort(keys.begin(), keys.end());
    QJsonArray lines;
    for (qint64 sh : keys) {
        QJsonObject line{{QStringLiteral("SH"), sh}};
        if (!was.contains(sh))
            line.insert(QStringLiteral("added"), wholeRow(now[sh]));
        else if (!now.contains(sh))
            line.insert(QStringLiteral("removed"), wholeRow(was[sh]));
        else {
            const QJsonObject c = RowChanges(was[sh], now[sh]);
            // A line present on both sides with no changed column is left out of "lines" entirely.
            if (c.isEmpty())
                continue;
            // The column diffs are merged flat beside "SH", not nested under a key.
            for (auto it = c.begin(); it != c.end(); ++it)
                line.insert(it.key(), it.value());
        }
        lines.append(line);
    }
    if (!lines.isEmpty())
        out.insert(QStringLiteral("lines"), lines);
    return out;
}

namespace {
// These fixed lists decide which columns are in a snapshot and in what order. ReadBillState and
// BillState both use them.
const char* const kStateHeader[] = {"ISSH", "YSMONEY", "GETEDMONEY", "CKNAME", "INCK", "OUTCK"};
const char* const kStateLine[] = {"SH", "SPCODE", "SPQTY", "SPPDQTY", "SPMONEY"};

// Keeps the entries of wanted that the table holds, in wanted's order. For example, a family
// without INCK or OUTCK simply omits them.
template <std::size_t N> QStringList present(const QStringList& columns, const char* const (&wanted)[N]) {
    QStringList out;
    for (const char* c : wanted)
        if (columns.contains(QLatin1String(c)))
            out << QLatin1String(c);
    return out;
}
} // namespace

QJsonObject ReadBillState(db::Attachment& att, db::Transaction& tr, const BillTypeInfo& type,
                          const QString& code) {
    BillRows rows;
    const QStringList head = present(HeaderTableColumns(type.family), kStateHeader);
    // When the header table holds none of the snapshot columns, no header query runs. rows.header
    // stays empty, so BillState writes no header keys.
    if (!head.isEmpty()) {
        db::Query h(att, QStringLiteral("SELECT ") + head.join(QStringLiteral(", ")) +
                             QStringLiteral(" FROM ") + type.headerTable +
                             QStringLiteral(" WHERE BILLCODE=:c"));
        h.bind(QStringLiteral("c"), code.trimmed());
        h.execute(tr);
        if (h.next())
            rows.header = CurrentRow(h);
        h.close();
    }
    const QStringList line = present(LineTableColumns(type.family), kStateLine);
    db::Query l(att, QStringLiteral("SELECT ") + line.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                         type.lineTable + QStringLiteral(" WHERE BILLCODE=:c ORDER BY BILLCODE, SH"));
    l.bind(QStringLiteral("c"), code.trimmed());
    l.execute(tr);
    while (l.next())
        rows.lines.append(CurrentRow(l));
    l.close();
    return BillState(rows);
}

// put skips any column this family's header table does not hold. A missing optional amount becomes
// JSON null rather than being left out.
QJsonObject BillStateOf(const BillDocument& doc) {
    const QStringList head = HeaderTableColumns(doc.info().family);
    const auto text = [](const std::optional<Currency>& c) {
        return c ? QJsonValue(c->toString()) : QJsonValue();
    };
    QJsonObject out;
    const auto put = [&](const char* column, const QJsonValue& v) {
        if (head.contains(QLatin1String(column)))
            out.insert(QLatin1String(column), v);
    };
    put("ISSH", db::toText(db::Value(doc.header.confirmed())));
    put("BILLQTY", text(doc.header.billQty));
    put("BILLMONEY", text(doc.header.billMoney));
    put("YSMONEY", text(doc.header.ysMoney));
    put("GETEDMONEY", text(doc.header.getedMoney));
    put("CKNAME", doc.header.ckName);
    put("INCK", doc.header.inCk);
    put("OUTCK", doc.header.outCk);
    out.insert(QStringLiteral("lines"), int(doc.lines.size()));
    return out;
}

// Each line becomes an array, not an object, holding values in kStateLine order for the columns
// the row has. For example, a row with SH, SPCODE and SPQTY gives a three-element array.
QJsonObject BillState(const BillRows& rows) {
    QJsonObject out;
    for (const char* c : kStateHeader)
        if (rows.header.contains(QLatin1String(c)))
            out.insert(QLatin1String(c), LogValue(rows.header.value(QLatin1String(c))));
    QJsonArray lines;
    for (const Row& l : rows.lines) {
        QJsonArray line;
        for (const char* c : kStateLine)
            if (l.contains(QLatin1String(c)))
                line.append(LogValue(l.value(QLatin1String(c))));
        lines.append(line);
    }
    out.insert(QStringLiteral("lines"), lines);
    return out;
}

} // namespace vx::bills
