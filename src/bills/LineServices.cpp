/*
 * Handles the parts of bill lines that need the database. ReadStockFigures, QueryRecentPrices,
 * DeleteDetailInfo and FillGridFromCountRows each open their own transaction on dm's connection
 * and commit it. Database errors reach the user as UserError. Stock reads feed the pure
 * FillSpToGrid; the recent-price query and the shortage scan serve the entry window before a
 * choice or a save. The count import builds a whole stock-taking grid and computes each filled row
 * with RecalcLine.
 */
#include "bills/LineServices.h"
#include "bills/StockChecks.h"

#include "common/Common.h"
#include "common/UserError.h"

#include <stdexcept>

namespace vx::bills {

// Both keys are trimmed before binding. When no stock row matches, q.next() is false and both
// figures keep the values a default StockFigures holds.
StockFigures ReadStockFigures(Tdm& dm, const QString& ckName, const QString& spCode) {
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dm.conn(),
                QStringLiteral("SELECT SpQty, SpPrice FROM STOCKINFO WHERE CKNAME=:sName and SPCODE=:sCode"));
    q.bind(QStringLiteral("sName"), ckName.trimmed()).bind(QStringLiteral("sCode"), spCode.trimmed());
    q.execute(tr);
    StockFigures f;
    if (q.next()) {
        f.qty = q.money(QStringLiteral("SPQTY"));
        f.price = q.money(QStringLiteral("SPPRICE"));
    }
    q.close();
    tr.commit();
    return f;
}

// One read-only lookup of the stock row, then the pure fill with the session settings dm.Set.
BillLine FillSpToGrid(Tdm& dm, BillCode type, const Row& goods, const QString& ckName) {
    const StockFigures stock = ReadStockFigures(dm, ckName, RowText(goods, QStringLiteral("SPCODE")));
    return FillSpToGrid(type, goods, stock, dm.Set);
}

DatePeriod RecentPricePeriod(const QDate& today) {
    return DatePeriod{MonthStart(today), MonthEnd(today)};
}

// The trading unit is checked first, so a row with neither unit nor goods reports the unit. XS and
// XT have their own wording; every other type gets the supplier text.
void CheckRecentPriceInput(BillCode type, const QString& cusCode, const QString& spCode) {
    if (cusCode.trimmed().isEmpty()) {
        QString text;
        switch (type) {
        case BillCode::XS:
            text = QStringLiteral("请选择客户。");
            break;
        case BillCode::XT:
            text = QStringLiteral("请选择退货客户。");
            break;
        default:
            text = QStringLiteral("请选择供应商。");
            break;
        }
        throw UserError(MessageKind::Information, text);
    }
    if (spCode.trimmed().isEmpty())
        throw UserError(MessageKind::Information, QStringLiteral("请选择该行的商品信息。"));
}

QList<RecentPrice> QueryRecentPrices(Tdm& dm, BillCode type, const QString& spCode, const QString& cusCode,
                                     const QDate& from, const QDate& to) {
    // A type outside the Business family is a caller error and throws std::invalid_argument before
    // any query. Only a db::DbError inside the try becomes a UserError.
    if (BillType(type).family != BillFamily::Business)
        throw std::invalid_argument("recent prices are kept for purchase and sales bills only");
    QList<RecentPrice> prices;
    try {
        db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
        // BETWEEN includes both dates, so the default month period covers its first and last day.
        // There is no ORDER BY.
        db::Query q(
            dm.conn(),
            QStringLiteral("SELECT a.BillCode, a.dDate, a.BILLMAN, b.SpPrice from BUSBILL a, BUSBILL_2 b "
                           "WHERE a.BillType=:sType AND a.billcode=b.billcode  and b.SpCode=:sSpCode "
                           "and a.CUSCODE=:sCusCode and a.dDate BETWEEN :dt1 and :dt2"));
        q.bind(QStringLiteral("sType"), BillType(type).typeCode)
            .bind(QStringLiteral("sSpCode"), spCode.trimmed())
            .bind(QStringLiteral("sCusCode"), cusCode.trimmed())
            .bind(QStringLiteral("dt1"), from)
            .bind(QStringLiteral("dt2"), to);
        q.execute(tr);
        while (q.next()) {
            prices.append(RecentPrice{q.str(QStringLiteral("BILLCODE")), q.date(QStringLiteral("DDATE")),
                                      q.str(QStringLiteral("BILLMAN")), q.money(QStringLiteral("SPPRICE"))});
        }
        q.close();
        tr.commit();
    } catch (const db::DbError& e) {
        throw UserError(MessageKind::Information, QStringLiteral("查询近期价格失败：") + e.text());
    }
    return prices;
}

QString NoPriceToPickText() {
    return QStringLiteral("没有数据可选择。");
}

bool StockTipApplies(BillCode type) {
    switch (type) {
    case BillCode::XS:
    case BillCode::TH:
    case BillCode::LR:
    case BillCode::CK:
    case BillCode::DB:
        return true;
    default:
        return false;
    }
}

QString StockShortageQuestion(const QString& spCode) {
    return QStringLiteral("商品【") + spCode +
           QStringLiteral("】的当前出库数量大于该商品的库存数量，是否继续保存该单据？");
}

namespace {

// A shortage is reported when CheckStock returns true for this quantity; the question is built
// here so the window can ask line by line.
std::optional<StockShortage> shortage(Tdm& dm, const QString& ckName, int index, const QString& spCode,
                                      Currency qty) {
    if (!CheckStock(dm.conn(), spCode, ckName, qty))
        return std::nullopt;
    return StockShortage{index, spCode, qty, StockShortageQuestion(spCode)};
}

} // namespace

QList<StockShortage> FindStockShortages(Tdm& dm, const QString& ckName, const QList<BillLine>& lines) {
    QList<StockShortage> found;
    for (int i = 0; i < lines.size(); ++i) {
        const BillLine& l = lines.at(i);
        const QString code = l.spCode.trimmed();
        // Rows without goods or with an empty quantity are skipped. The same goods on two lines
        // are checked separately, not summed. i is the position in lines, so the caller can point
        // at the row.
        if (code.isEmpty() || !l.spQty)
            continue;
        if (auto s = shortage(dm, ckName, i, code, *l.spQty))
            found.append(*s);
    }
    return found;
}

QString DeleteLineQuestion() {
    return QStringLiteral("是否要删除选中的信息行？删除后不能恢复。");
}

QString DeleteLineLogText(const QString& billCode, int sh) {
    return QStringLiteral("删除了单据编码为【") + billCode + QStringLiteral("】关联的明细表序号为【") +
           QString::number(sh) + QStringLiteral("】的数据");
}

bool DeleteDetailInfo(Tdm& dm, const QString& strDetailTableName, const QString& strBillCode, int iSH) {
    QString table;
    // The caller's name is only matched, case-insensitively, against the registered line tables,
    // and the registered spelling goes into the SQL; no match throws std::invalid_argument.
    for (const BillTypeInfo& t : AllBillTypes()) {
        if (t.lineTable.compare(strDetailTableName.trimmed(), Qt::CaseInsensitive) == 0)
            table = t.lineTable;
    }
    if (table.isEmpty())
        throw std::invalid_argument("not a bill line table");
    qint64 deleted = 0;
    try {
        db::Transaction tr(dm.conn());
        db::Query q(dm.conn(), QStringLiteral("DELETE FROM ") + table +
                                   QStringLiteral(" WHERE BillCode=:sCode AND SH=:iSH"));
        q.bind(QStringLiteral("sCode"), strBillCode.trimmed()).bind(QStringLiteral("iSH"), qint64(iSH));
        q.execute(tr);
        // Counted before commit. Zero rows returns false, but the deletion is still logged.
        deleted = q.rowsAffected();
        tr.commit();
    } catch (const db::DbError& e) {
        throw UserError(MessageKind::Error, QStringLiteral("删除失败：") + e.text());
    }
    // The log has its own transaction and never undoes the deletion it records.
    dm.WriteLog(DeleteLineLogText(strBillCode.trimmed(), iSH));
    return deleted > 0;
}

namespace {
// A cell always holds text: NULL is saved as ''.
QString cellText(const QString& t) {
    // QString(0, QChar()) is empty but not null, unlike QString().
    return t.isNull() ? QString(0, QChar()) : t;
}
} // namespace

QList<BillLine> FillGridFromCountRows(Tdm& dm, const QString& ckName, const QList<CountRow>& rows) {
    if (ckName.trimmed().isEmpty())
        throw UserError(MessageKind::Information, QStringLiteral("请选择盘点仓库。"));
    // The grid always has BillGridRows default rows numbered from 1, whether or not anything is
    // imported.
    QList<BillLine> grid(BillGridRows);
    for (int i = 0; i < grid.size(); ++i)
        grid[i].sh = i + 1;

    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    // Built once and rebound for each import row. The barcode is matched against SpSn, and goods
    // without a stock row in this warehouse leave their row empty.
    db::Query q(dm.conn(),
                QStringLiteral("SELECT a.SpCode, a.SpPinPai, a.SpSN, a.SpName, a.SpColor, a.Spkg, a.SpDW, "
                               "a.SpNote, b.SpQty  FROM ZlSpInfo a, StockInfo b WHERE a.SpCode=b.SpCode "
                               "AND a.SpSn=:sCode AND b.CKNAME=:CKNAME"));
    // Import row i fills grid row i. A blank barcode or no match leaves that row empty rather than
    // moving later rows up. With 250 import rows, n = 200.
    const int n = std::min<int>(rows.size(), BillGridRows);
    for (int i = 0; i < n; ++i) {
        const QString barcode = rows.at(i).barcode.trimmed();
        if (barcode.isEmpty())
            continue;
        q.bind(QStringLiteral("sCode"), barcode).bind(QStringLiteral("CKNAME"), ckName.trimmed());
        q.execute(tr);
        if (q.next()) {
            BillLine& l = grid[i];
            l.spCode = q.str(QStringLiteral("SPCODE")).trimmed();
            l.spName = cellText(q.str(QStringLiteral("SPNAME")));
            l.spKg = cellText(q.str(QStringLiteral("SPKG")));
            l.spDw = cellText(q.str(QStringLiteral("SPDW")));
            l.spSn = cellText(q.str(QStringLiteral("SPSN")));
            l.spPinPai = cellText(q.str(QStringLiteral("SPPINPAI")));
            l.spColor = cellText(q.str(QStringLiteral("SPCOLOR")));
            l.spNote = cellText(q.str(QStringLiteral("SPNOTE")));
            l.spSysQty = q.money(QStringLiteral("SPQTY"));
            // A count that does not parse becomes a default Currency; RecalcLine then sets the
            // difference to counted minus book quantity.
            l.spPdQty = Currency::parse(rows.at(i).qty).value_or(Currency());
            RecalcLine(LineLayout::StockTaking, l, dm.Set);
        }
        // Closed after each row so the query can run again in the same transaction.
        q.close();
    }
    tr.commit();
    return grid;
}

} // namespace vx::bills
