#pragma once

// The purchase and sales entry windows: purchase receipt and return, sales delivery and return.
// TfrmBusBillForm adds the trading unit, warehouse, delivery and money boxes they share.

#include "bills/ui/UnitBaseBillForm.h"

namespace vx::bills {

class TfrmBusBillForm : public TfrmBaseBillForm {
    Q_OBJECT
public:
    TfrmBusBillForm(AppContext& ctx, BillCode type, QWidget* parent = nullptr);

    QLineEdit* edtCustom;
    QToolButton* btnCustom;
    QLineEdit* edtAddr;
    QLineEdit* edtPhone;
    QLineEdit* edtMan;
    QLineEdit* edtMoneyType;
    QLineEdit* edtShType;
    QLineEdit* edtCarNo;
    StockComboBox* cbbStock;
    QLineEdit* edtDBillCode;
    QLineEdit* edtFPCode;
    QLineEdit* edtWLMoney;
    QLineEdit* edtSumQty;
    QLineEdit* edtSumMoney;
    QLineEdit* edtYhMoney; // not on returns
    QLineEdit* edtYsMoney; // not on returns
    QLineEdit* edtGetedMoney;
    QLineEdit* edtJK; // not on returns
    QLabel* lbJKHint;

    // The trading-unit picker fills the unit, address, telephone and contact.
    void pickCustom();
    // "一键打折" as typed.
    void oneClickDiscount(const QString& text);

protected:
    bool CheckRecord() override;
    QString ckName() const override;
    void dropDownStock() override;
    QString cusCode() const override;
    void readHeader(BillHeader& header) const override;
    void showHeader(const BillHeader& header) override;
    void clearHeader() override;
    void showTotals(const GridTotals& totals) override;
    bool enterPressed(QWidget* control) override;

private:
    bool isReturn() const;
    // 应收/应付金额 from the lines' total and the discount box.
    void showAmountDue(Currency sumMoney);
};

class TfrmCKJHBill : public TfrmBusBillForm {
    Q_OBJECT
public:
    explicit TfrmCKJHBill(AppContext& ctx, QWidget* parent = nullptr);
};

class TfrmCKTHBill : public TfrmBusBillForm {
    Q_OBJECT
public:
    explicit TfrmCKTHBill(AppContext& ctx, QWidget* parent = nullptr);
};

class TfrmSXCHBill : public TfrmBusBillForm {
    Q_OBJECT
public:
    explicit TfrmSXCHBill(AppContext& ctx, QWidget* parent = nullptr);
};

class TfrmSXTHBill : public TfrmBusBillForm {
    Q_OBJECT
public:
    explicit TfrmSXTHBill(AppContext& ctx, QWidget* parent = nullptr);
};

} // namespace vx::bills
