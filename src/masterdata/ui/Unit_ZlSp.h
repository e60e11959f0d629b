#pragma once

// "商品资料管理": the goods list with its category tree, multi-select mode and batch menu.
// The list holds every goods item that passes the filter; the grid fetches rows as it scrolls.

#include "masterdata/Goods.h"
#include "masterdata/GoodsSearch.h"
#include "ui/AppContext.h"
#include "ui/UnitBaseManager.h"

class QRadioButton;

namespace vx {
class WindowRegistry;
} // namespace vx

namespace vx::masterdata {

class TfrmZlSp : public TfrmBaseBaseInfoLeftManager {
    Q_OBJECT
public:
    explicit TfrmZlSp(AppContext& ctx, QWidget* parent = nullptr);

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    // An empty fragment lists everything (the "不显示已停用商品" switch still applies).
    void RefreshRecord(const ListFilter& AFilter) override;
    // btnPrint is the "导入" button here.
    void PrintRecord() override;
    void FillComboBoxField() override;

    QPushButton* btnPrintBarCode;
    QCheckBox* CheckBox1; // 批量选择
    QCheckBox* btnState;  // 不显示已停用商品
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QAction* N9;
    QMenu* N10;
    QAction* N11;
    QAction* N15;
    QAction* N16;
    QAction* N17;
    QAction* N18;

    const GoodsListFilter& filter() const { return m_filter; }
    // What a batch operation works on: the marked rows, or the whole filtered list.
    GoodsSelection selection() const;

protected:
private:
    void reload(const QString& locateCode = {});
    void setMultiSelect(bool on);
    GoodsFlow flow() const;

    GoodsListFilter m_filter;
};

// The master-data pages and dialogs of the main menu: goods, trading units, employees,
// warehouses.

} // namespace vx::masterdata
