/*
 * Read-only stock queries: whether a warehouse holds less of a goods item than a quantity, and
 * which rows lie outside their goods' limits. Each function opens its own read-only transaction,
 * runs one query and commits it.
 */
#include "bills/StockChecks.h"

#include "common/Common.h"
#include "common/Text.h"

namespace vx::bills {

bool CheckStock(db::Attachment& att, const QString& spCode, const QString& ckName, Currency qty) {
    db::Transaction tr(att, db::Transaction::Mode::ReadOnly);
    db::Query q(att,
                QStringLiteral("SELECT FIRST 1 SpQty FROM StockInfo WHERE SpCode=:sCode AND CKNAME=:sname "
                               "AND COALESCE(SpQty,0)<:sQty"));
    q.bind(QStringLiteral("sCode"), spCode.trimmed())
        .bind(QStringLiteral("sname"), ckName.trimmed())
        .bind(QStringLiteral("sQty"), qty.round(4));
    q.execute(tr);
    // Any row means a shortage: holding 3 against 5 returns the row, while a missing row returns
    // nothing.
    const bool shortage = q.next();
    q.close();
    tr.commit();
    return shortage;
}

namespace {
const char16_t* StockWarningSql = u"SELECT b.SpCode, b.SpName, b.SpKg,b.SpDW, b.SpColor, b.SpPinPai, b.SpSn, "
                                  u"a.SpLow, a.SpHi, b.ckname, b.SpQty "
                                  u"FROM ZlSpInfo a, StockInfo b";
// Only goods with spstate true are checked, and a limit of 0 or NULL is skipped by the <> 0 tests.
// With low 10 and high 0, a stock of 4 is listed but a stock of 500 is not.
const char16_t* StockWarningWhere =
    u" WHERE a.spstate=true and a.SpCode=b.SpCode and (((COALESCE(b.SpQty,0) < COALESCE(a.SpLow,0)) and "
    u"(COALESCE(a.Splow,0)<>0)) OR ((COALESCE(b.SpQty,0) > COALESCE(a.SpHi,0)) and (COALESCE(a.SpHI,0) <> "
    u"0)))";
} // namespace

db::ResultTable StockWarningRows(db::Attachment& att) {
    db::Transaction tr(att, db::Transaction::Mode::ReadOnly);
    db::Query q(att, SqlHeadBeforeWhere(S(StockWarningSql)) + S(StockWarningWhere));
    db::ResultTable t = db::FetchAll(q, tr);
    tr.commit();
    return t;
}

bool IfShowStockWarning(db::Attachment& att) {
    db::Transaction tr(att, db::Transaction::Mode::ReadOnly);
    // The same query is wrapped as a derived table and cut to its first row, so the answer needs
    // no full fetch.
    db::Query q(att, QStringLiteral("SELECT FIRST 1 1 AS X FROM (") + SqlHeadBeforeWhere(S(StockWarningSql)) +
                         S(StockWarningWhere) + u')');
    q.execute(tr);
    const bool any = q.next();
    q.close();
    tr.commit();
    return any;
}

} // namespace vx::bills
