#pragma once

// Line rules that need the database: the stock figures a new row starts from, the recent
// prices of a goods item for a trading unit, the stock shortage question before saving an
// outgoing bill, deleting a saved line, and taking a counting-device import into a
// stock-taking bill.

#include "bills/CountFile.h"
#include "bills/LineRules.h"
#include "common/Messages.h"
#include "data/UnitDm.h"

#include <QDate>
#include <QList>
#include <QString>

namespace vx::bills {

// --- a new row

// The stock row of (warehouse, goods); a missing row or empty value is 0.
StockFigures ReadStockFigures(Tdm& dm, const QString& ckName, const QString& spCode);
// FillSpToGrid with the stock of ckName (for DB the sending warehouse) and the session settings.
BillLine FillSpToGrid(Tdm& dm, BillCode type, const Row& goods, const QString& ckName);

// --- recent prices (purchase and sales bills)

struct RecentPrice {
    QString billCode;
    QDate dDate;
    QString billMan;
    Currency spPrice;
};

// The first and the last day of the month of today: the period the dialog opens with.
struct DatePeriod {
    QDate from;
    QDate to;
};
DatePeriod RecentPricePeriod(const QDate& today);

// Throws UserError(Information) without a trading unit ("请选择供应商。" for JH and TH,
// "请选择客户。" for XS, "请选择退货客户。" for XT) or without goods on the row
// ("请选择该行的商品信息。").
void CheckRecentPriceInput(BillCode type, const QString& cusCode, const QString& spCode);

// The prices of the goods on the type's bills of that trading unit dated within the period,
// in the order the database returns them. A database error throws UserError(Information)
// "查询近期价格失败：" + the error text. Only for XS, XT, JH and TH.
QList<RecentPrice> QueryRecentPrices(Tdm& dm, BillCode type, const QString& spCode, const QString& cusCode,
                                     const QDate& from, const QDate& to);
// "选择价格" on an empty list.
QString NoPriceToPickText();

// --- stock shortage before saving an outgoing bill

// Whether the type asks at all (XS, TH, LR, CK, DB); the setting iStockTip decides the rest.
bool StockTipApplies(BillCode type);
QString StockShortageQuestion(const QString& spCode);

struct StockShortage {
    int index = -1; // line index
    QString spCode;
    Currency qty;
    QString question; // StockShortageQuestion(spCode)
};

// Lines with a goods code and a quantity whose quantity exceeds the stock on hand of ckName
// (for DB the sending warehouse), each line on its own; goods without a stock row pass.
QList<StockShortage> FindStockShortages(Tdm& dm, const QString& ckName, const QList<BillLine>& lines);

// --- deleting a saved line

QString DeleteLineQuestion();
// "删除了单据编码为【" + bill number + "】关联的明细表序号为【" + SH + "】的数据"
QString DeleteLineLogText(const QString& billCode, int sh);

// Deletes line SH of a stored bill from its line table (one of the five "..._2" tables) in
// one transaction, then writes the operation log. Returns whether a row was there.
// A database error throws UserError(Error) "删除失败：" + the error text; nothing is deleted
// and nothing logged.
bool DeleteDetailInfo(Tdm& dm, const QString& strDetailTableName, const QString& strBillCode, int iSH);

// --- counting-device import into a stock-taking bill

// 200 emptied rows numbered 1 to 200; import row n (of the first 200) whose barcode belongs to
// goods with a stock row in ckName fills bill row n: goods columns, the stock quantity as
// book quantity, the imported quantity as counted quantity (a count that is no number counts
// as 0), the goods' note, and the difference. Other rows stay empty.
// No warehouse: UserError(Information) "请选择盘点仓库。".
QList<BillLine> FillGridFromCountRows(Tdm& dm, const QString& ckName, const QList<CountRow>& rows);

// Rows of an entry grid.
inline constexpr int BillGridRows = 200;

} // namespace vx::bills
