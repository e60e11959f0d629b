#pragma once

// The entry windows of the bills that move stock without a trading partner: requisitions and
// production receipts, other stock-in and stock-out, transfers and stock-taking.
// TfrmStockBillForm holds the warehouse box and the totals they share.

#include "bills/ui/UnitBaseBillForm.h"

namespace vx::bills {

class TfrmStockBillForm : public TfrmBaseBillForm {
    Q_OBJECT
public:
    // withTotals: the 合计数量 and 合计金额 boxes (a stock-take has none).
    TfrmStockBillForm(AppContext& ctx, BillCode type, bool withTotals, QWidget* parent = nullptr);

    StockComboBox* cbbStock; // the bill's warehouse (a transfer: the sending one, cbbOutStock)
    QLineEdit* edtSumQty = nullptr;
    QLineEdit* edtSumMoney = nullptr;

protected:
    QString ckName() const override;
    void dropDownStock() override;
    QString cusCode() const override { return {}; }
    void showTotals(const GridTotals& totals) override;
    // Shows the stored totals of a loaded bill.
    void showStoredTotals(const BillHeader& header);
    void clearTotals();
    // The grid check of the save, after the header checks.
    bool gridComplete();

    // A right-aligned header label; red for the boxes a bill cannot do without.
    QLabel* label(const QString& text, const char* name = nullptr, bool required = false);
    QLineEdit* box(const char* name, bool typable = true);
    QToolButton* dots(const char* name);
    QWidget* withButton(QLineEdit* box, QToolButton* button);
};

// Requisition out, requisition return and production receipt: department, warehouse, person.
class TfrmLRBillForm : public TfrmStockBillForm {
    Q_OBJECT
public:
    TfrmLRBillForm(AppContext& ctx, BillCode type, QWidget* parent = nullptr);

    QLabel* Label1; // department
    QLabel* Label5; // person
    QLabel* Label6; // warehouse
    QLineEdit* edtDept;
    QToolButton* btnDept;
    QLineEdit* edtLRMan;
    QToolButton* btnLRMan;

    void pickDept();
    void pickPerson();

protected:
    bool CheckRecord() override;
    void readHeader(BillHeader& header) const override;
    void showHeader(const BillHeader& header) override;
    void clearHeader() override;
    bool enterPressed(QWidget* control) override;
};

class TfrmLRCHBill : public TfrmLRBillForm {
    Q_OBJECT
public:
    explicit TfrmLRCHBill(AppContext& ctx, QWidget* parent = nullptr);
};

class TfrmLRTHBill : public TfrmLRBillForm {
    Q_OBJECT
public:
    explicit TfrmLRTHBill(AppContext& ctx, QWidget* parent = nullptr);
};

class TfrmSCRKBill : public TfrmLRBillForm {
    Q_OBJECT
public:
    explicit TfrmSCRKBill(AppContext& ctx, QWidget* parent = nullptr);
};

// Other stock-in and stock-out: an optional trading unit, the warehouse and the in/out type.
class TfrmRKBillForm : public TfrmStockBillForm {
    Q_OBJECT
public:
    TfrmRKBillForm(AppContext& ctx, BillCode type, QWidget* parent = nullptr);

    QLabel* Label1; // trading unit
    QLabel* Label4; // in/out type
    QLabel* Label6; // warehouse
    QLineEdit* edtCustom;
    QToolButton* btnCustom;
    QLineEdit* edtAddr;
    QLineEdit* edtPhone;
    QLineEdit* edtMan;
    QLineEdit* edtInOutType;
    QToolButton* btnInOutType;

    void pickCustom();
    void pickInOutType();

protected:
    bool CheckRecord() override;
    void readHeader(BillHeader& header) const override;
    void showHeader(const BillHeader& header) override;
    void clearHeader() override;
    bool enterPressed(QWidget* control) override;
};

class TfrmSPRKBill : public TfrmRKBillForm {
    Q_OBJECT
public:
    explicit TfrmSPRKBill(AppContext& ctx, QWidget* parent = nullptr);
};

class TfrmSPCKBill : public TfrmRKBillForm {
    Q_OBJECT
public:
    explicit TfrmSPCKBill(AppContext& ctx, QWidget* parent = nullptr);
};

// Warehouse transfer: the goods leave cbbOutStock and arrive in cbbInStock.
class TfrmCKDBBill : public TfrmStockBillForm {
    Q_OBJECT
public:
    explicit TfrmCKDBBill(AppContext& ctx, QWidget* parent = nullptr);

    QLabel* Label1; // receiving
    QLabel* Label6; // sending
    StockComboBox* cbbOutStock;
    StockComboBox* cbbInStock;

protected:
    bool CheckRecord() override;
    bool warehouseChosen() override;
    void readHeader(BillHeader& header) const override;
    void showHeader(const BillHeader& header) override;
    void clearHeader() override;
};

// Stock-taking: one warehouse, book and counted quantity per line, counts from a counting device.
class TfrmKCPDBill : public TfrmStockBillForm {
    Q_OBJECT
public:
    explicit TfrmKCPDBill(AppContext& ctx, QWidget* parent = nullptr);

    QLabel* Label6;
    QAction* N5; // 从盘点机中导入

    // "从盘点机中导入": the counting-device window, then its rows into the emptied grid.
    void importCounts();

protected:
    bool CheckRecord() override;
    void readHeader(BillHeader& header) const override;
    void showHeader(const BillHeader& header) override;
    void clearHeader() override;
};

} // namespace vx::bills
