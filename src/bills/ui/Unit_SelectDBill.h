#pragma once

// "单据选择": picks lines of another bill to fill an entry grid from.

#include "bills/BillTypes.h"
#include "ui/UnitBase.h"

class QDateEdit;
class QPushButton;

namespace vx {

struct AppContext;
class DataGrid;

namespace bills {

class TfrmSelectDBill : public TfrmBase {
    Q_OBJECT
public:
    TfrmSelectDBill(AppContext& ctx, BillCode FstrBillType, QWidget* parent = nullptr);

    BillCode FstrBillType;
    bool FIsSelect = false;

    QDateEdit* dtStart;
    QDateEdit* dtEnd;
    QPushButton* btnQuery;
    DataGrid* gdBill;
    DataGrid* gdDetail;
    QPushButton* btnAll;
    QPushButton* btnNone;
    QPushButton* btnOK;
    QPushButton* btnClose;

    // "查询": the bills of the period; the first one's lines below.
    void Query();
    void showLines();
    // "确定": warns without a bill or without chosen lines, else closes with FIsSelect.
    void btnOKClick();
    QString billCode() const;
    // SH of the chosen lines, in the order shown.
    QList<qint64> chosenLines() const;

private:
    AppContext& m_ctx;
};

} // namespace bills
} // namespace vx
