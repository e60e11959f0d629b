#pragma once

// "SQL脚本维护工具": one statement against the open account set.

#include "ui/UnitBase.h"

class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QStandardItemModel;

namespace vx {
struct AppContext;
} // namespace vx

namespace vx::admin {

class TfrmSQL : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSQL(AppContext& ctx, QWidget* parent = nullptr);

    QRadioButton* RadioButton1; // "查询命令"
    QRadioButton* RadioButton2; // "更新命令"
    QPushButton* BitBtn1;       // "执行"
    QPushButton* BitBtn2;       // "载入SQL文件"
    QPushButton* BitBtn4;       // "清空命令"
    QPushButton* BitBtn3;       // "退出"
    QPlainTextEdit* mmSQL;
    QTableView* DBGridEh1;
    QStandardItemModel* result;

    void execute();

private:
    void loadFile();
    AppContext& m_ctx;
};

} // namespace vx::admin
