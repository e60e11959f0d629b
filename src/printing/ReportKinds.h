#pragma once

// The kinds of printout (TBillType); the ordinal is what Reports.TYPE stores.

#include "bills/BillTypes.h"

#include <QString>

#include <optional>

namespace vx::printing {

enum class TBillType {
    btSXCH,
    btSXSK,
    btNotGetMoney,
    btDaySale,
    btMonthSale,
    btYearSale,
    btEmpSum,
    btKhSum,
    btBillLRSum,
    btSpLRSum,
    btBarCodeBySn,
    btSXTH,
    btCKJH,
    btCKTH,
    btLRCH,
    btLRTH,
    btSCRK,
    btSPRK,
    btSPCK,
    btKCPD,
    btCKDB,
    btViewStock,
    btInOutDetail,
    btInOutDetailByUnit,
    btInOutDetailByDept,
    btNotPayMoney,
};
inline constexpr int ReportKindCount = 26;

// "SXCH", "DaySale" ...: the name without its leading "bt".
QString KindName(TBillType kind);
// By that name in any letter case, with or without "bt".
std::optional<TBillType> FindKind(const QString& name);
// The bill a bill kind prints; nullopt for report kinds.
std::optional<bills::BillCode> BillOfKind(TBillType kind);
// The report ("YsGetCount", "DaySale", "InOutDetail" ...) whose rows a report kind prints; empty
// for bill kinds, labels and the kind nothing prints (SXSK).
QString ReportWindowOfKind(TBillType kind);

} // namespace vx::printing
