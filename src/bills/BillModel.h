#pragma once

// A bill as the services take and return it: a typed header and typed lines. Text turns into
// these types once, where it comes in (vxcli's JSON, an entry window's cells, a row read from
// the database); the services and the posting step work on the fields only.
//
// An empty optional, a null QString, an invalid date are SQL NULL (a blank cell); an empty
// QString that is not null is the empty text ''.

#include "bills/BillTypes.h"
#include "common/Currency.h"
#include "data/Rows.h"

#include <QDate>
#include <QDateTime>

#include <optional>

namespace vx::bills {

// The header columns of the five header tables (BUSBILL, LRBILL, RKBILL, DBBILL, PDBILL).
struct BillHeader {
    QString billCode;
    QDate dDate;
    QString billType; // tells the types of one family apart; transfers and stock-taking have none
    QString billMan, operMan, shMan, myBillCode, billNote;
    QString ckName;                                                // every family but transfers
    QString outCk, inCk;                                           // transfers
    QString cusCode, cusName, cusAddr, cusPhone, cusMan;           // purchase and sales, other in/out
    QString dBillCode, fpCode, moneyType, shType, carNo;           // purchase and sales
    std::optional<qint64> deptId;                                  // requisitions
    QString lrMan;                                                 // requisitions
    QString inOutType;                                             // other in/out
    std::optional<Currency> billQty, billMoney;                    // all but stock-taking
    std::optional<Currency> ysMoney, getedMoney, wlMoney, yhMoney; // purchase and sales
    std::optional<bool> isSh, isPrint, isOver;                     // ISOVER: purchase and sales
    QDateTime inputDate, lastDate;                                 // stored as text stamps
    QString field2, field3, field4, field5;
    // Columns the model does not name, by upper-case name, as read or given.
    Row extra;

    bool confirmed() const { return isSh.value_or(false); }
};

// The line columns of the five line tables (BUSBILL_2 ... PDBILL_2).
struct BillLine {
    QString billCode;
    std::optional<qint64> sh;
    QString spCode, spName, spKg, spDw, spSn, spPinPai, spColor, spNote;
    std::optional<Currency> spPrice;                           // all but stock-taking
    std::optional<Currency> spQty;                             // stock-taking: the difference
    std::optional<Currency> spMoney;                           // all but stock-taking
    std::optional<Currency> jk, jkPrice, spInPrice, spInMoney; // purchase and sales
    std::optional<Currency> spSysQty, spPdQty;                 // stock-taking
    QString field1, field2, field3, field4, field5;            // FIELD1_2 ... FIELD5_2
    Row extra;
};

struct BillDocument {
    BillCode type = BillCode::XS;
    BillHeader header;
    QList<BillLine> lines;
    const BillTypeInfo& info() const { return BillType(type); }
    const QString& billCode() const { return header.billCode; }
};

// --- columns by name, for the edges

// The columns the model names (upper case).
const QStringList& HeaderColumnNames();
const QStringList& LineColumnNames();

// Sets a named column from a value as the database or an input hands it over; text is read
// here: "“x”不是有效的数值。" (error), "提示：“x”不是有效的整数（COL）" and
// "提示：“x”不是有效的日期（COL）" (warnings) refuse what is no number, integer or date;
// blank text is NULL. Returns false when the model does not name the column, or when a
// stored stamp would not read back as the same text: the caller keeps such a value in extra.
bool SetColumn(BillHeader& header, const QString& column, const db::Value& value);
bool SetColumn(BillLine& line, const QString& column, const db::Value& value);

// The value of a column as its table stores it (stamps as their text): the named field, else
// extra; Null when empty or unknown.
db::Value ColumnValue(const BillHeader& header, const QString& column);
db::Value ColumnValue(const BillLine& line, const QString& column);

// A whole row of named or unknown columns (any letter case).
BillHeader HeaderFromRow(const Row& row);
BillLine LineFromRow(const Row& row);

} // namespace vx::bills
