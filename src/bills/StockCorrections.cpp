#include "bills/StockCorrections.h"

#include "bills/BillTypes.h"
#include "common/Text.h"
#include "common/UserError.h"
#include "data/Retry.h"
#include "data/UnitDm.h"

namespace vx::bills {

using namespace Qt::Literals::StringLiterals;

namespace {

UserError noStock() {
    return UserError(MessageKind::Warning, S(u"没有库存数据。"));
}

// Where confirmed bills move stock: one net per bill type and warehouse column, signed by the
// side's direction. Transfers and stock-takings keep no BILLTYPE and take every bill of their table.
struct Net {
    QString type; // empty: every bill of the table
    QString header, lines, warehouse;
    bool minus;
};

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
        throw UserError(MessageKind::Information, S(u"请输入合法数字。"));
    // What the price format shows is what is stored.
    const std::optional<Currency> shown = Currency::parse(v->format(dm.Set.PriceSet).remove(u','));
    return shown ? *shown : *v;
}

void SetStockCost(Tdm& dm, const StockKey& key, Currency price) {
    RunWithRetry(dm.conn(), [&](db::Transaction& tr) {
        db::Query q(dm.conn(), u"UPDATE STOCKINFO SET SPPRICE=:p WHERE CKNAME=:sName AND SPCODE=:sCode"_s);
        q.bind(u"p"_s, price).bind(u"sName"_s, key.ck).bind(u"sCode"_s, key.sp);
        q.execute(tr);
        if (q.rowsAffected() == 0)
            throw noStock();
    });
}

int SetStockCostFromGoods(Tdm& dm, const QList<StockKey>& rows) {
    if (rows.isEmpty())
        throw noStock();
    int changed = 0;
    RunWithRetry(dm.conn(), [&](db::Transaction& tr) {
        changed = 0;
        db::Query q(dm.conn(), u"UPDATE STOCKINFO a SET a.SPPRICE=(SELECT SPINPRICE FROM ZLSPINFO b WHERE "
                               u"a.SPCODE=b.SPCODE) WHERE a.SPCODE=:sCode AND a.CKNAME=:sName"_s);
        for (const StockKey& k : rows) {
            q.bind(u"sCode"_s, k.sp).bind(u"sName"_s, k.ck);
            q.execute(tr);
            changed += int(q.rowsAffected());
        }
        if (changed == 0)
            throw noStock();
    });
    return changed;
}

int SetStockCostFromLastPurchase(Tdm& dm, const QList<StockKey>& rows) {
    if (rows.isEmpty())
        throw noStock();
    int changed = 0;
    RunWithRetry(dm.conn(), [&](db::Transaction& tr) {
        changed = 0;
        // Bills entered in the same second are told apart by their number and line.
        db::Query last(dm.conn(),
                       u"SELECT FIRST 1 b.JKPRICE FROM BUSBILL a, BUSBILL_2 b WHERE a.BILLTYPE='JH' "
                       u"AND a.BILLCODE=b.BILLCODE AND a.ISSH=TRUE AND a.CKNAME=:sName AND "
                       u"b.SPCODE=:sCode ORDER BY a.INPUTDATE DESC, a.BILLCODE DESC, b.SH DESC"_s);
        db::Query set(dm.conn(), u"UPDATE STOCKINFO SET SPPRICE=:p WHERE CKNAME=:sName AND SPCODE=:sCode"_s);
        for (const StockKey& k : rows) {
            last.bind(u"sName"_s, k.ck).bind(u"sCode"_s, k.sp);
            last.execute(tr);
            const bool found = last.next();
            const db::Value price = found ? last.value(0) : db::Value{};
            last.close();
            if (!found)
                continue;
            set.bind(u"p"_s, price).bind(u"sName"_s, k.ck).bind(u"sCode"_s, k.sp);
            set.execute(tr);
            changed += int(set.rowsAffected());
        }
    });
    return changed;
}

QString RecomputeStockQtySql(bool byWarehouse, bool byGoods) {
    QStringList parts;
    for (const Net& n : nets()) {
        const QString wh = u"a."_s + n.warehouse;
        QString sql = u"SELECT "_s + wh + u" AS CKNAME, b.SPCODE, "_s +
                      (n.minus ? u"0-SUM(COALESCE(b.SPQTY,0))"_s : u"SUM(COALESCE(b.SPQTY,0))"_s) +
                      u" AS SPQTY FROM "_s + n.header + u" a, "_s + n.lines +
                      u" b WHERE a.BILLCODE=b.BILLCODE AND a.ISSH=TRUE"_s;
        if (!n.type.isEmpty())
            sql += u" AND a.BILLTYPE='"_s + n.type + u"'"_s;
        if (byWarehouse)
            sql += u" AND "_s + wh + u"=:ck"_s;
        if (byGoods)
            sql += u" AND b.SPCODE=:sp"_s;
        parts << sql + u" GROUP BY "_s + wh + u", b.SPCODE"_s;
    }
    return u"MERGE INTO STOCKINFO s USING (SELECT K.CKNAME, K.SPCODE, SUM(K.SPQTY) AS SPQTY FROM ("_s +
           parts.join(u" UNION ALL "_s) +
           u") K GROUP BY K.CKNAME, K.SPCODE) n ON s.CKNAME=n.CKNAME AND s.SPCODE=n.SPCODE "
           u"WHEN MATCHED THEN UPDATE SET s.SPQTY=n.SPQTY"_s;
}

qint64 RecomputeStockQty(Tdm& dm, const QString& ck, const QString& sp) {
    const QString c = ck.trimmed(), s = sp.trimmed();
    qint64 updated = 0;
    RunWithRetry(dm.conn(), [&](db::Transaction& tr) {
        db::Query q(dm.conn(), RecomputeStockQtySql(!c.isEmpty(), !s.isEmpty()));
        if (!c.isEmpty())
            q.bind(u"ck"_s, c);
        if (!s.isEmpty())
            q.bind(u"sp"_s, s);
        q.execute(tr);
        updated = q.rowsAffected();
    });
    return updated;
}

void DeleteStockRow(Tdm& dm, const StockKey& key) {
    // Any bill of any state whose warehouse column names the row's warehouse.
    QStringList checks;
    for (const Net& n : nets()) {
        const QString sql = u"SELECT FIRST 1 1 FROM "_s + n.header + u" a, "_s + n.lines +
                            u" b WHERE a.BILLCODE=b.BILLCODE AND a."_s + n.warehouse +
                            u"=:sName AND b.SPCODE=:strCode"_s;
        if (!checks.contains(sql))
            checks << sql;
    }
    RunWithRetry(dm.conn(), [&](db::Transaction& tr) {
        // The checks and the delete share one transaction.
        for (const QString& sql : checks) {
            db::Query q(dm.conn(), sql);
            q.bind(u"sName"_s, key.ck).bind(u"strCode"_s, key.sp);
            q.execute(tr);
            const bool used = q.next();
            q.close();
            if (used)
                throw UserError(MessageKind::Information, S(u"已有单据在引用了此件商品，不能删除。"));
        }
        db::Query del(dm.conn(), u"DELETE FROM STOCKINFO WHERE CKNAME=:sName AND SPCODE=:SCODE"_s);
        del.bind(u"sName"_s, key.ck).bind(u"SCODE"_s, key.sp);
        del.execute(tr);
        if (del.rowsAffected() == 0)
            throw UserError(MessageKind::Warning, S(u"当前没有库存记录可操作。"));
    });
}

} // namespace vx::bills
