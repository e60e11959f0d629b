#pragma once

#include "admin/Operators.h"

#include <QDialog>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTableView;
class QTreeWidget;

namespace vx {
struct AppContext;
} // namespace vx

namespace vx::admin {

// "操作员权限管理": the operators and the rights tree of the selected one.
class TfrmUserManager : public QWidget {
    Q_OBJECT
public:
    explicit TfrmUserManager(AppContext& ctx, QWidget* parent = nullptr);

    void reload();
    bool selectOperator(const QString& code);
    const OperatorRow* selectedOperator() const;
    // (module number, checked) of every node of the tree.
    QList<QPair<int, bool>> treeStates() const;

    QPushButton* btnAdd;
    QPushButton* btnMod;
    QPushButton* btnDel;
    QPushButton* btnRefresh;
    QPushButton* btnSave;
    QPushButton* btnSelectAll;
    QPushButton* btnClean;
    QPushButton* btnClose;
    QTableView* DBGrid;
    QRadioButton* rbExpand;
    QRadioButton* rbCollapse;
    QTreeWidget* tvQX;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadTree();
    void addOperator();
    void editOperator();
    void deleteOperator();
    void saveRights();
    void setAllChecked(bool checked);

    AppContext& m_ctx;
    OperatorAdmin m_admin;
    QList<OperatorRow> m_rows;
    QStandardItemModel* m_model;
    bool m_shown = false;
};

// "新增操作员" / "修改操作员".
class TfrmEditUser : public QDialog {
    Q_OBJECT
public:
    TfrmEditUser(AppContext& ctx, OperatorEditMode mode, QWidget* parent = nullptr);
    // Edit mode: fills the edits from the row; passwords and the hint stay empty.
    void fill(const OperatorRow& row);
    // The employee the operator is made from (the picker's choice).
    void setEmployee(const QString& code, const QString& name);
    OperatorInput input() const;

    QLineEdit* edtEmp;
    QPushButton* btnEmp;
    QLineEdit* edtPwd1;
    QLineEdit* edtPwd2;
    QComboBox* cbbWen;
    QLineEdit* edtTi;
    QComboBox* cbbState;
    QPlainTextEdit* mmNote;
    QPushButton* btnSave;
    QPushButton* btnExit;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pickEmployee();
    void save();
    AppContext& m_ctx;
    OperatorEditMode m_mode;
    QString m_code;
};

// A plain list of employed staff, used when no employee picker is registered.
class EmployeeChooser : public QDialog {
    Q_OBJECT
public:
    EmployeeChooser(AppContext& ctx, QWidget* parent = nullptr);
    QString code() const { return m_code; }
    QString name() const { return m_name; }
    QTableView* DBGrid;
    QPushButton* btnSelect;

private:
    void choose();
    AppContext& m_ctx;
    QStandardItemModel* m_model;
    QString m_code;
    QString m_name;
};

} // namespace vx::admin
