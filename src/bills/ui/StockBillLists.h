#pragma once

// The list windows of requisitions (TfrmLRCH), requisition returns (TfrmLRTH), production
// receipts (TfrmSCRK), other stock-in and stock-out (TfrmSPRK, TfrmSPCK), transfers (TfrmCKDB)
// and stock-takes (TfrmKCPD). They work as the purchase and sales lists; each names its columns.

#include "bills/ui/BusBillLists.h"

namespace vx::bills {

class TfrmLRCH : public TfrmBusBillList {
    Q_OBJECT
public:
    explicit TfrmLRCH(AppContext& ctx, QWidget* parent = nullptr);
};

class TfrmLRTH : public TfrmBusBillList {
    Q_OBJECT
public:
    explicit TfrmLRTH(AppContext& ctx, QWidget* parent = nullptr);
};

class TfrmSCRK : public TfrmBusBillList {
    Q_OBJECT
public:
    explicit TfrmSCRK(AppContext& ctx, QWidget* parent = nullptr);
};

class TfrmSPRK : public TfrmBusBillList {
    Q_OBJECT
public:
    explicit TfrmSPRK(AppContext& ctx, QWidget* parent = nullptr);
};

class TfrmSPCK : public TfrmBusBillList {
    Q_OBJECT
public:
    explicit TfrmSPCK(AppContext& ctx, QWidget* parent = nullptr);
};

class TfrmCKDB : public TfrmBusBillList {
    Q_OBJECT
public:
    explicit TfrmCKDB(AppContext& ctx, QWidget* parent = nullptr);
};

class TfrmKCPD : public TfrmBusBillList {
    Q_OBJECT
public:
    explicit TfrmKCPD(AppContext& ctx, QWidget* parent = nullptr);
};

} // namespace vx::bills
