#pragma once

// The eleven bill types and the five families of tables that hold them: one table that
// every window, service and report reads.

#include <QList>
#include <QString>
#include <QStringList>

namespace vx::bills {

enum class BillFamily { Business, Requisition, OtherInOut, StockTaking, Transfer };

enum class BillCode { XS, XT, JH, TH, LR, LT, SC, RK, CK, DB, PD };

enum class StockDirection { In, Out };

// The header column that names a warehouse a bill moves stock in.
enum class WarehouseColumn { CkName, InCk, OutCk };
QString ColumnName(WarehouseColumn column); // "CKNAME", "INCK", "OUTCK"

// A warehouse a confirmed bill moves stock in, and which way; cancelling moves it back.
struct StockSide {
    WarehouseColumn warehouse;
    StockDirection direction;
    bool carriesCost; // the moving-average cost follows this side's amounts
};

// The price a cost-carrying posting step uses when the stock row held nothing.
enum class ReferencePrice { None, JkPrice, SpPrice };

struct BillTypeInfo {
    BillCode code;
    QString typeCode;      // "XS" ... (the BILLTYPE value; for DB and PD only the number prefix)
    QString prefix;        // "XS." ...
    QString billName;      // entry window title "销售送货单"
    QString listCaption;   // "销售送货单管理"
    QString listWindow;    // "TfrmSXCH"
    QString entryWindow;   // "TfrmSXCHBill"
    QString detailWindow;  // "TfrmSXCHDetail"
    QString detailCaption; // "销售送货明细表"
    QString printKind;     // "btSXCH"
    QString module;        // rights key "mmSXCH"
    QString fieldFlag;     // SYSFIELDINFO.FLAG of its list ("SXCH"), empty where none
    BillFamily family;
    QString headerTable; // "BUSBILL"
    QString lineTable;   // "BUSBILL_2"
    bool hasTypeColumn;  // BILLTYPE tells the type apart within the family
    // Posting and the stock recompute both follow these; a transfer has two, receiving first.
    QList<StockSide> stockSides;
    ReferencePrice referencePrice;
    bool tracksSettlement; // XS and JH: ISOVER set at confirmation
    QString emptyListText; // what confirm and cancel answer on an empty list
};

const QList<BillTypeInfo>& AllBillTypes();
const BillTypeInfo& BillType(BillCode code);
// By "XS"/"xs" or by a bill number's prefix ("XS.20261213-00001"); nullptr when unknown.
const BillTypeInfo* FindBillType(const QString& typeCodeOrBillCode);

// The columns of a family's header and line tables as the account-set schema creates them.
const QStringList& HeaderTableColumns(BillFamily family);
const QStringList& LineTableColumns(BillFamily family);

inline StockDirection Opposite(StockDirection d) {
    return d == StockDirection::In ? StockDirection::Out : StockDirection::In;
}

} // namespace vx::bills
