/*
 * Maps the printout kinds to their names, to the bill each bill kind prints and to the report
 * window whose rows a report kind prints, using three fixed tables that the lookups search.
 */
#include "printing/ReportKinds.h"

namespace vx::printing {

namespace {

// Indexed by the enum's ordinal, so entries must stay in TBillType order and number exactly
// ReportKindCount.
const char* const names[ReportKindCount] = {"SXCH",
                                            "SXSK",
                                            "NotGetMoney",
                                            "DaySale",
                                            "MonthSale",
                                            "YearSale",
                                            "EmpSum",
                                            "KhSum",
                                            "BillLRSum",
                                            "SpLRSum",
                                            "BarCodeBySn",
                                            "SXTH",
                                            "CKJH",
                                            "CKTH",
                                            "LRCH",
                                            "LRTH",
                                            "SCRK",
                                            "SPRK",
                                            "SPCK",
                                            "KCPD",
                                            "CKDB",
                                            "ViewStock",
                                            "InOutDetail",
                                            "InOutDetailByUnit",
                                            "InOutDetailByDept",
                                            "NotPayMoney"};

// Eleven bill kinds; any kind not listed counts as a report kind for BillOfKind and for everything
// that branches on it.
const std::pair<TBillType, bills::BillCode> billKinds[] = {
    {TBillType::btSXCH, bills::BillCode::XS}, {TBillType::btSXTH, bills::BillCode::XT},
    {TBillType::btCKJH, bills::BillCode::JH}, {TBillType::btCKTH, bills::BillCode::TH},
    {TBillType::btLRCH, bills::BillCode::LR}, {TBillType::btLRTH, bills::BillCode::LT},
    {TBillType::btSCRK, bills::BillCode::SC}, {TBillType::btSPRK, bills::BillCode::RK},
    {TBillType::btSPCK, bills::BillCode::CK}, {TBillType::btKCPD, bills::BillCode::PD},
    {TBillType::btCKDB, bills::BillCode::DB}};

// The report windows with a print button and what they print.
const std::pair<TBillType, const char*> reportWindows[] = {
    {TBillType::btNotGetMoney, "YsGetCount"},
    {TBillType::btNotPayMoney, "YfGetCount"},
    {TBillType::btDaySale, "DaySale"},
    {TBillType::btMonthSale, "MonthSale"},
    {TBillType::btYearSale, "YearSale"},
    {TBillType::btEmpSum, "EmpSum"},
    {TBillType::btKhSum, "KhSum"},
    {TBillType::btBillLRSum, "BillLRSum"},
    {TBillType::btSpLRSum, "SpLR"},
    {TBillType::btViewStock, "ViewStock"},
    {TBillType::btInOutDetail, "InOutDetail"},
    {TBillType::btInOutDetailByUnit, "InOutDetailByUnit"},
    {TBillType::btInOutDetailByDept, "InOutDetailByDept"}};

} // namespace

QString KindName(TBillType kind) {
    const int i = int(kind);
    // An ordinal outside 0 to ReportKindCount-1 gives empty text.
    return i >= 0 && i < ReportKindCount ? QString::fromLatin1(names[i]) : QString();
}

std::optional<TBillType> FindKind(const QString& name) {
    QString n = name.trimmed();
    // A leading bt is dropped only when the rest is itself a kind, so BTsxch finds btSXCH while a
    // whole name is still tried as given.
    if (n.startsWith(QStringLiteral("bt"), Qt::CaseInsensitive) && FindKind(n.mid(2)))
        return FindKind(n.mid(2));
    for (int i = 0; i < ReportKindCount; ++i)
        if (n.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return TBillType(i);
    return std::nullopt;
}

std::optional<bills::BillCode> BillOfKind(TBillType kind) {
    // Linear search of the table; kinds not in it give nullopt.
    for (const auto& [k, b] : billKinds)
        if (k == kind)
            return b;
    return std::nullopt;
}

QString ReportWindowOfKind(TBillType kind) {
    // Kinds without a report window, bill kinds among them, give empty text.
    for (const auto& [k, w] : reportWindows)
        if (k == kind)
            return QString::fromLatin1(w);
    return {};
}

} // namespace vx::printing
