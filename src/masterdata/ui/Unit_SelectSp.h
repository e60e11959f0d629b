#pragma once

// "商品选择": the goods picker of the bill windows. Several rows can be marked; the stock label
// shows the quantity of the clicked goods item in the bill's warehouse.

#include "masterdata/ui/Unit_SelectCustom.h"

#include <QStringList>

class QLabel;

namespace vx::masterdata {

class TfrmSelectSp : public TfrmSelectBase {
    Q_OBJECT
public:
    explicit TfrmSelectSp(AppContext& ctx, QWidget* parent = nullptr);

    // The bill's warehouse; when set the stock label shows.
    QString FCKName;
    // The opener has loaded the list itself (barcode scan): ShowSpInfo skips the first load.
    bool bIsSnScan = false;

    // Stores the bill type, prepares the tree and list, sets the price columns and shows the
    // dialog modally.
    void ShowSpInfo(const QString& billType);
    // ShowSpInfo without showing.
    void PrepareSpInfo(const QString& billType);
    QString billType() const { return m_billType; }

    QPushButton* ToolButton1; // 选择 (btnSelect)
    QPushButton* btnSelectAll;
    QPushButton* btnClean;
    QLabel* lbQtyCaption;
    QLabel* lbQty;

    // The chosen rows (query rows, in the order shown) and their codes.
    QList<int> chosenRows() const;
    QStringList chosenCodes() const;
    // The stock label for a row.
    void showStockOf(int row);

protected:
    BoundSql pickQuery(const PickFilter& filter) const override;
    QString placeholder() const override;
    QString nothingText() const override;
    QString loadErrorPrefix() const override;
    void openAddDialog() override;
    void beforeChoose() override;
    bool enterPressed(QWidget* control) override;

private:
    void markCurrentRow();
    QString m_billType;
};

} // namespace vx::masterdata
