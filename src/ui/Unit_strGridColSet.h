#pragma once

// "表格列设置" for the line grid of a bill entry window: which columns show. A hidden column
// is one whose section is hidden (the grid's width -1); a column shown again gets 70 pixels.

#include "ui/UnitBase.h"

class QPushButton;
class QTableView;
class QTreeWidget;

namespace vx {

struct AppContext;

class TfrmstrGridColSet : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmstrGridColSet(AppContext& ctx, QWidget* parent = nullptr);

    // Lists the grid's columns from the second on (those with a title) and shows modally.
    void ShowME(QTableView* stringGrid);
    // ShowME without showing.
    void Prepare(QTableView* stringGrid);

    QTreeWidget* lView; // columns "是否显示", "列名"
    QPushButton* btnSave;
    QPushButton* btnClose;

    void btnSaveClick();

private:
    AppContext& m_ctx;
    QTableView* m_grid = nullptr;
};

} // namespace vx
