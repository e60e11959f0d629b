/*
 * Maps a bill type code to its entry window and runs that window in the requested mode.
 * CreateBillEntry looks the code up with FindBillType and builds the matching window class.
 * OpenBillEntry tells the user when there is no window, otherwise drives it and returns whether
 * anything changed.
 */
#include "bills/ui/BillEntry.h"

#include "bills/ui/UnitBusBills.h"
#include "bills/ui/UnitStockBills.h"
#include "common/UserError.h"
#include "ui/AppContext.h"

#include <memory>

namespace vx::bills {

std::unique_ptr<TfrmBaseBillForm> CreateBillEntry(AppContext& ctx, QWidget* parent, const QString& billType) {
    const BillTypeInfo* t = FindBillType(billType);
    // An unknown type code gives null, as does any code the switch does not list.
    if (!t)
        return nullptr;
    switch (t->code) {
    case BillCode::JH:
        return std::make_unique<TfrmCKJHBill>(ctx, parent);
    case BillCode::TH:
        return std::make_unique<TfrmCKTHBill>(ctx, parent);
    case BillCode::XS:
        return std::make_unique<TfrmSXCHBill>(ctx, parent);
    case BillCode::XT:
        return std::make_unique<TfrmSXTHBill>(ctx, parent);
    case BillCode::LR:
        return std::make_unique<TfrmLRCHBill>(ctx, parent);
    case BillCode::LT:
        return std::make_unique<TfrmLRTHBill>(ctx, parent);
    case BillCode::SC:
        return std::make_unique<TfrmSCRKBill>(ctx, parent);
    case BillCode::RK:
        return std::make_unique<TfrmSPRKBill>(ctx, parent);
    case BillCode::CK:
        return std::make_unique<TfrmSPCKBill>(ctx, parent);
    case BillCode::DB:
        return std::make_unique<TfrmCKDBBill>(ctx, parent);
    case BillCode::PD:
        return std::make_unique<TfrmKCPDBill>(ctx, parent);
    }
    return nullptr;
}

bool OpenBillEntry(AppContext& ctx, QWidget* parent, const QString& billType, EntryMode mode,
                   const QString& billCode) {
    std::unique_ptr<TfrmBaseBillForm> w = CreateBillEntry(ctx, parent, billType);
    // Null means there is no entry window: the user is told the function is not available, and the
    // list sees no change.
    if (!w) {
        ctx.messages.information(QStringLiteral("该功能暂未提供。"), captionInfo());
        return false;
    }
    // Add needs no bill code; Edit and View pass billCode to the window as given.
    switch (mode) {
    case EntryMode::Add:
        w->AddRecord();
        break;
    case EntryMode::Edit:
        w->EditRecord(billCode);
        break;
    case EntryMode::View:
        w->ViewRecord(billCode);
        break;
    }
    // Read after the mode call returns; the window is destroyed when w leaves scope at this
    // return.
    return w->changed();
}

} // namespace vx::bills
