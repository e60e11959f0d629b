/*
 * Manual corrections of STOCKINFO: costs set directly, from the goods' preset price or from the
 * last confirmed purchase, quantities recomputed from confirmed bills, and unused rows deleted.
 * Each correction runs its statements and an operation-log entry inside one RunWithRetry body, so
 * the log entry shares the change's transaction. The Net list built from AllBillTypes drives both
 * the recompute statement and the delete checks. Refusals are UserError values thrown out of the
 * body.
 */
#include "bills/StockCorrections.h"

#include "bills/BillTypes.h"
#include "common/Text.h"
#include "common/UserError.h"
#include "data/OperationLog.h"
#include "data/Retry.h"
#include "data/UnitDm.h"

namespace vx::bills {

namespace {

// Returned rather than thrown, so each caller throws it where its refusal applies.
UserError noStock() {
    return UserError(MessageKind::Warning, QStringLiteral("没有库存数据。"));
}

// Where confirmed bills move stock: one net per bill type and warehouse column, signed by the
// side's direction. Transfers and stock-takings keep no BILLTYPE and take every bill of their table.
struct Net {
    // Empty when the bill type has no type column, so no BILLTYPE filter is added.
    QString type; // empty: every bill of the table
    QString header, lines, warehouse;
    // True for an out side, whose quantities are subtracted.
    bool minus;
};

// Builds one Net per stock side of every bill type. Two types sharing a table and warehouse column
// give entries that differ only in type.
QList<Net> nets() {
    QList<Net> out;
    for (const BillTypeInfo& t : AllBillTypes())
        for (const StockSide& side : t.stockSides)
            out.append({t.hasTypeColumn ? t.typeCode : QString(), t.headerTable, t.lineTable,
                        ColumnName(side.warehouse), side.direction == StockDirection::Out});
    return out;
}

} // namespace

Currency CostAsShown(const Tdm& dm, const QString& text) {
    const std::optional<Currency> v = Currency::parse(text.trimmed());
    if (!v)
        throw UserError(MessageKind::Information, QStringLiteral("请输入合法数字。"));
    // What the price format shows is what is stored.
    const std::optional<Currency> shown = Currency::parse(v->format(dm.Set.PriceSet).remove(u','));
    return shown ? *shown : *v;
}

void SetStockCost(Tdm& dm, const StockKey& key, Currency price) {
    // The update, its row check and the log entry share one transaction body.
    RunWithRetry(dm.conn(), [&](db::Transaction& tr) {
        db::Query q(dm.conn(),
                    QStringLiteral("UPDATE STOCKINFO SET SPPRICE=:p WHERE CKNAME=:sName AND SPCODE=:sCode"));
        q.bind(QStringLiteral("p"), price)
            .bind(QStringLiteral("sName"), key.ck)
            .bind(QStringLiteral("sCode"), key.sp);
        q.execute(tr);
        // A missing row is refused with the no-stock warning, thrown before the log entry is
        // appended.
        if (q.rowsAffected() == 0)
            throw noStock();
        AppendOperation(dm, tr,
                        {ops::StockCost, key.ck + u'/' + key.sp,
                         QJsonObject{{QStringLiteral("SPPRICE"), price.toString()}}});
    });
}

int SetStockCostFromGoods(Tdm& dm, const QList<StockKey>& rows) {
    // An empty selection is refused before any transaction is opened.
    if (rows.isEmpty())
        throw noStock();
    int changed = 0;
    RunWithRetry(dm.conn(), [&](db::Transaction& tr) {
        // Reset at the start of each run of the body, so a repeated run counts from zero.
        changed = 0;
        // One statement is rebound for every key. A goods code with no ZLSPINFO row makes the
        // subquery NULL, so that row's cost becomes NULL and still counts as changed.
        db::Query q(dm.conn(),
                    QStringLiteral("UPDATE STOCKINFO a SET a.SPPRICE=(SELECT SPINPRICE FROM ZLSPINFO b WHERE "
                                   "a.SPCODE=b.SPCODE) WHERE a.SPCODE=:sCode AND a.CKNAME=:sName"));
        for (const StockKey& k : rows) {
            q.bind(QStringLiteral("sCode"), k.sp).bind(QStringLiteral("sName"), k.ck);
            q.execute(tr);
            changed += int(q.rowsAffected());
        }
        // Zero changed rows across the whole list is refused, as an empty selection is.
        if (changed == 0)
            throw noStock();
        AppendOperation(dm, tr,
                        {ops::StockCost, QStringLiteral("STOCKINFO"),
                         QJsonObject{{QStringLiteral("from"), QStringLiteral("预设进价")},
                                     {QStringLiteral("rows"), changed}}});
    });
    return changed;
}

int SetStockCostFromLastPurchase(Tdm& dm, const QList<StockKey>& rows) {
    if (rows.isEmpty())
        throw noStock();
    int changed = 0;
    // Unlike the preset-price variant, rows without a purchase are skipped silently and zero
    // changed rows is no error.
    RunWithRetry(dm.conn(), [&](db::Transaction& tr) {
        changed = 0;
        // Bills entered in the same second are told apart by their number and line.
        db::Query last(
            dm.conn(),
            QStringLiteral("SELECT FIRST 1 b.JKPRICE FROM BUSBILL a, BUSBILL_2 b WHERE a.BILLTYPE='JH' "
                           "AND a.BILLCODE=b.BILLCODE AND a.ISSH=TRUE AND a.CKNAME=:sName AND "
                           "b.SPCODE=:sCode ORDER BY a.INPUTDATE DESC, a.BILLCODE DESC, b.SH DESC"));
        db::Query set(
            dm.conn(),
            QStringLiteral("UPDATE STOCKINFO SET SPPRICE=:p WHERE CKNAME=:sName AND SPCODE=:sCode"));
        for (const StockKey& k : rows) {
            last.bind(QStringLiteral("sName"), k.ck).bind(QStringLiteral("sCode"), k.sp);
            last.execute(tr);
            const bool found = last.next();
            // The price is read before the cursor closes, and the cursor is closed before the next
            // key rebinds it. A NULL JKPRICE would be written as it is.
            const db::Value price = found ? last.value(0) : db::Value{};
            last.close();
            if (!found)
                continue;
            set.bind(QStringLiteral("p"), price)
                .bind(QStringLiteral("sName"), k.ck)
                .bind(QStringLiteral("sCode"), k.sp);
            set.execute(tr);
            changed += int(set.rowsAffected());
        }
        // The log entry is written only when some row changed.
        if (changed > 0)
            AppendOperation(dm, tr,
                            {ops::StockCost, QStringLiteral("STOCKINFO"),
                             QJsonObject{{QStringLiteral("from"), QStringLiteral("最后一次采购价")},
                                         {QStringLiteral("rows"), changed}}});
    });
    return changed;
}

// Builds one grouped SELECT per Net over confirmed bills, subtracting for out sides, then joins
// them with UNION ALL and sums again per warehouse and goods. For example, confirmed receipts of
// 10 into A and sales of 3 out of A give the parts (A, sp, 10) and (A, sp, -3), which merge as 7.
QString RecomputeStockQtySql(bool byWarehouse, bool byGoods) {
    QStringList parts;
    for (const Net& n : nets()) {
        const QString wh = QStringLiteral("a.") + n.warehouse;
        QString sql = QStringLiteral("SELECT ") + wh + QStringLiteral(" AS CKNAME, b.SPCODE, ") +
                      (n.minus ? QStringLiteral("0-SUM(COALESCE(b.SPQTY,0))")
                               : QStringLiteral("SUM(COALESCE(b.SPQTY,0))")) +
                      QStringLiteral(" AS SPQTY FROM ") + n.header + QStringLiteral(" a, ") + n.lines +
                      QStringLiteral(" b WHERE a.BILLCODE=b.BILLCODE AND a.ISSH=TRUE");
        // The type code is written into the text from the bill-type table, not bound.
        if (!n.type.isEmpty())
            sql += QStringLiteral(" AND a.BILLTYPE='") + n.type + QStringLiteral("'");
        // Every part uses the same parameter names :ck and :sp, and RecomputeStockQty binds each
        // name once.
        if (byWarehouse)
            sql += QStringLiteral(" AND ") + wh + QStringLiteral("=:ck");
        if (byGoods)
            sql += QStringLiteral(" AND b.SPCODE=:sp");
        parts << sql + QStringLiteral(" GROUP BY ") + wh + QStringLiteral(", b.SPCODE");
    }
    // Only WHEN MATCHED is given, so the MERGE never inserts; a net for a warehouse and goods with
    // no STOCKINFO row is dropped.
    return QStringLiteral(
               "MERGE INTO STOCKINFO s USING (SELECT K.CKNAME, K.SPCODE, SUM(K.SPQTY) AS SPQTY FROM (") +
           parts.join(QStringLiteral(" UNION ALL ")) +
           QStringLiteral(") K GROUP BY K.CKNAME, K.SPCODE) n ON s.CKNAME=n.CKNAME AND s.SPCODE=n.SPCODE "
                          "WHEN MATCHED THEN UPDATE SET s.SPQTY=n.SPQTY");
}

qint64 RecomputeStockQty(Tdm& dm, const QString& ck, const QString& sp) {
    // Names are trimmed, and an empty one means no filter: its parameter is neither in the
    // statement nor bound.
    const QString c = ck.trimmed(), s = sp.trimmed();
    qint64 updated = 0;
    RunWithRetry(dm.conn(), [&](db::Transaction& tr) {
        db::Query q(dm.conn(), RecomputeStockQtySql(!c.isEmpty(), !s.isEmpty()));
        if (!c.isEmpty())
            q.bind(QStringLiteral("ck"), c);
        if (!s.isEmpty())
            q.bind(QStringLiteral("sp"), s);
        q.execute(tr);
        updated = q.rowsAffected();
        // The log key is STOCKINFO for a full recompute. Otherwise it is warehouse/goods, where
        // either half may be empty.
        AppendOperation(dm, tr,
                        {ops::StockRecompute,
                         c.isEmpty() && s.isEmpty() ? QStringLiteral("STOCKINFO") : c + u'/' + s,
                         QJsonObject{{QStringLiteral("rows"), updated}}});
    });
    return updated;
}

void DeleteStockRow(Tdm& dm, const StockKey& key) {
    // Any bill of any state whose warehouse column names the row's warehouse.
    QStringList checks;
    // The checks ignore bill type and confirmation, so types sharing header, lines table and
    // warehouse column produce identical text; each distinct statement is kept once.
    for (const Net& n : nets()) {
        const QString sql = QStringLiteral("SELECT FIRST 1 1 FROM ") + n.header + QStringLiteral(" a, ") +
                            n.lines + QStringLiteral(" b WHERE a.BILLCODE=b.BILLCODE AND a.") + n.warehouse +
                            QStringLiteral("=:sName AND b.SPCODE=:strCode");
        if (!checks.contains(sql))
            checks << sql;
    }
    RunWithRetry(dm.conn(), [&](db::Transaction& tr) {
        // The checks and the delete share one transaction.
        for (const QString& sql : checks) {
            db::Query q(dm.conn(), sql);
            q.bind(QStringLiteral("sName"), key.ck).bind(QStringLiteral("strCode"), key.sp);
            q.execute(tr);
            const bool used = q.next();
            q.close();
            if (used)
                throw UserError(MessageKind::Information,
                                QStringLiteral("已有单据在引用了此件商品，不能删除。"));
        }
        db::Query del(dm.conn(),
                      QStringLiteral("DELETE FROM STOCKINFO WHERE CKNAME=:sName AND SPCODE=:SCODE"));
        del.bind(QStringLiteral("sName"), key.ck).bind(QStringLiteral("SCODE"), key.sp);
        del.execute(tr);
        // The log entry is appended before the deleted-row count is checked. A missing row then
        // raises its warning from the same body.
        AppendOperation(dm, tr, {ops::StockDelete, key.ck + u'/' + key.sp, {}});
        if (del.rowsAffected() == 0)
            throw UserError(MessageKind::Warning, QStringLiteral("当前没有库存记录可操作。"));
    });
}

} // namespace vx::bills
