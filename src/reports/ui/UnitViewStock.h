#pragma once

// The stock view (TfrmViewStock) with its reminders and corrections, and the stock warning
// window (TfrmShowStockWarning) the view and the start-up open.

#include "bills/StockCorrections.h"
#include "reports/ReportQueries.h"
#include "ui/UnitBaseQueryManager.h"

#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {
class ClassTreeView;
}

namespace vx::reports {

class TfrmViewStock : public TfrmBaseQueryManager {
    Q_OBJECT
public:
    explicit TfrmViewStock(AppContext& ctx, QWidget* parent = nullptr);

    // Lists with no condition (refresh).
    void RefreshRecord() override;

    // The actions of the top panel and the tree; each replaces the previous condition.
    void chooseWarehouse(const QString& name);
    void chooseClass(); // the tree's current node
    void search();

    // "库存提醒"
    void summaryReminder();
    void detailReminder();

    // "更多" corrections.
    void setCostByHand();
    void setCostFromGoods(bool batch);
    void setCostFromLastPurchase(bool batch);
    void recomputeQuantities();
    void deleteStockRow();

    ClassTreeView* tvSpClass;
    FilterComboBox* cbbStock;
    QComboBox* cbbField;
    QLineEdit* edtKey;
    QCheckBox* cbxLike;
    QPushButton* btnSearch;
    QLineEdit* edtQty;
    QToolButton* btnTip; // "库存提醒"
    QFrame* pnlTip;
    QLabel* lblNegative;
    QLabel* lblAboveHigh;
    QLabel* lblBelowLow;

protected:
    void LoadList() override;

private:
    enum class Action { Refresh, Warehouse, Class, Search };
    void list(Action action);
    ReportParams paramsFor(Action action) const;
    bool noRows(const QString& text);
    QList<bills::StockKey> keys(bool batch) const;

    QString m_warehouse;
};

// The stock warning window over the warning query's rows.
class TfrmShowStockWarning : public QDialog {
    Q_OBJECT
public:
    explicit TfrmShowStockWarning(AppContext& ctx, QWidget* parent = nullptr);
    ~TfrmShowStockWarning() override;
    // Runs the query; false when there is nothing to warn of.
    bool openRows();

    DataGrid* DBGrid;
    QPushButton* BitBtn1;

private:
    AppContext& m_ctx;
};

// Runs the warning query and shows the window modally when it returned a row.
void ShowStockWarning(AppContext& ctx, QWidget* parent);

} // namespace vx::reports
