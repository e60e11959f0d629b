#pragma once

// "盘点机数据导入": reads the text files of a counting device into a grid of barcodes and counts
// that a stock-taking bill takes over.

#include "bills/CountFile.h"
#include "ui/UnitBase.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vx {

struct AppContext;

namespace bills {

class TfrmExportInPD : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmExportInPD(AppContext& ctx, QWidget* parent = nullptr);

    QComboBox* ComboBox1; // 逗号, TAB制表符
    QPushButton* BitBtn1; // 导入TXT文件
    QTableWidget* strGrid;
    QLineEdit* edtQty;    // 共计行数
    QPushButton* BitBtn2; // 生成盘点
    QPushButton* BitBtn3; // 清空表格
    bool FAccepted = false;

    // BitBtn1 with the file chosen: each line into the next row without a barcode.
    void readFile(const QString& path);
    void btnImportClick();
    void btnAcceptClick();
    void btnClearClick();
    // All grid rows, empty ones included, so a row's position is its number.
    QList<CountRow> rows() const;

private:
    CountSeparator separator() const;
    AppContext& m_ctx;
};

} // namespace bills
} // namespace vx
