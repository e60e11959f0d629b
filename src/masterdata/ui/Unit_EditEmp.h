/*
 * Declares the employee add/edit dialog on top of the base info-input form. It overrides the add,
 * edit, check and save hooks and exposes its field widgets to callers. Checking and saving go
 * through an EmployeeFlow built fresh from the context's data module and message sink. It also
 * keeps the last checked input, the last saved code, the original code, and a map of labels for
 * list captions.
 */
#pragma once

// The employee input dialog with the default-handler switch.

#include "masterdata/Employees.h"
#include "ui/AppContext.h"
#include "ui/UnitBaseInput.h"

#include <QHash>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPlainTextEdit;
class QToolButton;

namespace vx {
class DataGrid;
} // namespace vx

namespace vx::masterdata {

class TfrmEditEmployee : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    explicit TfrmEditEmployee(AppContext& ctx, QWidget* parent = nullptr);

    QCheckBox* btnAutoCode;
    QLineEdit* edtName;
    QComboBox* cbbSex;
    QLineEdit* edtPhone;
    QLineEdit* edtAddr;
    QDateEdit* dDate;
    QComboBox* cbbState;
    QLineEdit* edtClass; // "2)销售部", read-only
    QToolButton* btnClass;
    QPlainTextEdit* mmNote;
    QLineEdit* edtIMCode;
    QCheckBox* btnDefault; // 设为单据的默认经手人

    void AddRecord() override;
    void EditRecord(const QString& ACode) override;
    bool CheckData() override;
    bool SaveAddRecord() override;
    bool SaveEditRecord() override;

    void ApplyListCaptions(const DataGrid* grid);
    EmployeeInput input() const;
    QString lastSavedCode() const { return m_savedCode; }

protected:
    void LoadRecord(const QString& ACode) override;

private:
    // The flow holds no state of its own between calls; each call builds a new one from m_ctx, so
    // it always sees the current data module.
    EmployeeFlow flow() const { return EmployeeFlow(m_ctx.dm, m_ctx.messages); }
    EmployeeInput m_checked;
    QString m_savedCode;
    QString m_originalCode;
    QHash<QString, QLabel*> m_labels;
};

} // namespace vx::masterdata
