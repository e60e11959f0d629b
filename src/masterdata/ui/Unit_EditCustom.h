/*
 * Declares the trading-unit dialog: its public widgets, the add, edit, check and save overrides,
 * and the private captured input, saved code and label map used between those calls.
 */
#pragma once

// The trading-unit input dialog: add, edit (with "修改编码") through the trading-unit service.

#include "masterdata/TradingUnits.h"
#include "ui/AppContext.h"
#include "ui/UnitBaseInput.h"

#include <QHash>

class QCheckBox;
class QComboBox;
class QToolButton;

namespace vx {
class DataGrid;
} // namespace vx

namespace vx::masterdata {

class TfrmEditCustom : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    explicit TfrmEditCustom(AppContext& ctx, QWidget* parent = nullptr);

    // Turns auto-coding on or off; it is disabled in edit mode.
    QCheckBox* btnAutoCode;
    // Hidden until EditRecord shows it.
    QPushButton* btnEditCode;
    QLineEdit* edtName;
    QLineEdit* edtMan;
    QLineEdit* edtPhone;
    QLineEdit* edtAddr;
    QLineEdit* edtFax;
    QLineEdit* edtEmail;
    QLineEdit* edtUrl;
    QLineEdit* edtBank;
    QLineEdit* edtAcc;
    QLineEdit* edtTax;
    QLineEdit* edtRemark;
    QLineEdit* edtClass; // "3)批发客户", read-only
    QToolButton* btnClass;
    QComboBox* cbbState;
    // Read-only and recomputed from the name text.
    QLineEdit* edtIMCode;

    void AddRecord() override;
    void EditRecord(const QString& ACode) override;
    bool CheckData() override;
    bool SaveAddRecord() override;
    bool SaveEditRecord() override;

    void ApplyListCaptions(const DataGrid* grid);
    TradingUnitInput input() const;
    // Empty until SaveAddRecord succeeds, and the list reloads to this code.
    QString lastSavedCode() const { return m_savedCode; }

protected:
    void LoadRecord(const QString& ACode) override;

private:
    TradingUnitFlow flow() const { return TradingUnitFlow(m_ctx.dm, m_ctx.messages); }
    // Written by CheckData and read by both save methods.
    TradingUnitInput m_checked;
    QString m_savedCode;
    // Maps list column names to labels for ApplyListCaptions.
    QHash<QString, QLabel*> m_labels;
};

} // namespace vx::masterdata
