#pragma once

// "表格列设置": which columns of a list grid show, and (for the list windows) the captions
// stored in SYSFIELDINFO for the next time the window opens.

#include "ui/UnitBase.h"

class QPushButton;
class QTreeWidget;

namespace vx {

struct AppContext;
class DataGrid;

class TfrmSetCol : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSetCol(AppContext& ctx, QWidget* parent = nullptr);

    // Fills the list from the grid and shows the dialog modally. tableName: the table the
    // grid's query reads (FTABLENAME); openerName: the opening window's name (the flag).
    void ShowMe(DataGrid* grid, const QString& tableName, bool allowRename, const QString& openerName);
    // ShowMe without showing (tests drive the buttons).
    void Prepare(DataGrid* grid, const QString& tableName, bool allowRename, const QString& openerName);
    QString flag() const { return m_flag; }

    QTreeWidget* lView; // columns "是否显示", "列名", "系统字段"
    QPushButton* btnSelectAll;
    QPushButton* btnClean;
    QPushButton* btnEditName;
    QPushButton* btnSave;
    QPushButton* btnCancel;

    void btnEditNameClick();
    void btnSaveClick();

private:
    void setAllTicks(bool on);
    AppContext& m_ctx;
    DataGrid* m_grid = nullptr;
    QString m_table;
    QString m_flag;
    bool m_rename = false;
};

} // namespace vx
