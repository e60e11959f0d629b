#pragma once

// TfrmPrintBarCode ("打印条码标签"): goods collected into an editable list, each with the number
// of labels it needs, printed through the print dialog with the label templates.

#include "printing/Labels.h"
#include "printing/PrintService.h"
#include "ui/UnitBase.h"

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace vx {
struct AppContext;
}

namespace vx::printing {

class TfrmPrintBarCode : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmPrintBarCode(AppContext& ctx, QWidget* parent = nullptr);

    // Replaceable by tests: the goods picker (the chosen codes) and the print dialog.
    std::function<QStringList()> chooseGoods;
    std::function<void(const PrintJob&)> print;

    QLabel* Label1;
    QPushButton *BitBtn3, *BitBtn4, *BitBtn1, *BitBtn2;
    QTableWidget* DBGridEh1;

    void BitBtn3Click(); // 添加商品
    void BitBtn4Click(); // 清空商品
    void BitBtn1Click(); // 打印条码

    // The rows of the list as edited; throws UserError for a price or quantity that is no number.
    QList<LabelItem> items() const;

private:
    void addItem(const LabelItem& item);
    void showEmptyText();

    AppContext& m_ctx;
    QLabel* m_empty;
};

} // namespace vx::printing
