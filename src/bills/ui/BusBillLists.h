#pragma once

// The purchase and sales list windows: receipts (TfrmCKJH), purchase returns (TfrmCKTH),
// deliveries (TfrmSXCH) and sales returns (TfrmSXTH). TfrmBusBillList does the work for every
// bill type (the other lists are in StockBillLists.h); each window only names its type and columns.

#include "bills/BillTypes.h"
#include "ui/UnitBaseDataManager.h"

namespace vx::bills {

class TfrmBusBillList : public TfrmBaseDataLeftManager {
    Q_OBJECT
public:
    ~TfrmBusBillList() override;
    BillCode billType() const { return m_type; }
    // The list window of `type` open on this data module (the latest opened when there are
    // several), or null: the entry window of the type takes its column titles from it.
    static TfrmBusBillList* openList(const Tdm& dm, BillCode type);

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void ViewRecord() override;
    void PrintRecord() override;
    void ConfirRecord() override;
    void CancelRecord() override;
    void FillComboBoxField() override;

protected:
    TfrmBusBillList(AppContext& ctx, BillCode type, const QList<vx::GridColumn>& columns,
                    const QList<vx::GridColumn>& lineColumns, QWidget* parent);

    BoundSql ListQuery(const TSearchObj& search) override;
    BoundSql ListTotals(const TSearchObj& search, const QStringList& fields) override;
    BoundSql DetailQuery(const QString& billCode) override;

private:
    // Opens the entry window; reloads the list (the bill current) when it changed something.
    void openEntry(int mode, const QString& billCode);
    BillCode m_type;
};

class TfrmCKJH : public TfrmBusBillList {
    Q_OBJECT
public:
    explicit TfrmCKJH(AppContext& ctx, QWidget* parent = nullptr);
};

class TfrmCKTH : public TfrmBusBillList {
    Q_OBJECT
public:
    explicit TfrmCKTH(AppContext& ctx, QWidget* parent = nullptr);
};

class TfrmSXCH : public TfrmBusBillList {
    Q_OBJECT
public:
    explicit TfrmSXCH(AppContext& ctx, QWidget* parent = nullptr);
};

class TfrmSXTH : public TfrmBusBillList {
    Q_OBJECT
public:
    explicit TfrmSXTH(AppContext& ctx, QWidget* parent = nullptr);
};

} // namespace vx::bills
