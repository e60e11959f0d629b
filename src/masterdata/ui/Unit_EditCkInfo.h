/*
 * Declares the warehouse dialog: public widgets built in the constructor, the add, edit, check and
 * save overrides of TfrmBaseBaseInfoInput, and private state that links CheckData to the save
 * methods.
 */
#pragma once

// The warehouse input dialog with "修改名称" and the default-warehouse switch.

#include "masterdata/Warehouses.h"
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

class TfrmEditCkInfo : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    explicit TfrmEditCkInfo(AppContext& ctx, QWidget* parent = nullptr);

    QPushButton* btnEditCode; // 修改名称
    QLineEdit* edtAddr;
    QLineEdit* edtMan;
    QToolButton* btnMan;
    QLineEdit* edtPhone;
    QComboBox* cbbState;
    QLineEdit* edtNote;
    QCheckBox* btnDefault; // 设为默认仓库

    void AddRecord() override;
    void EditRecord(const QString& ACode) override;
    bool CheckData() override;
    bool SaveAddRecord() override;
    bool SaveEditRecord() override;

    // Replaces each mapped label with the list column title of the same field, when the grid has
    // one.
    void ApplyListCaptions(const DataGrid* grid);
    WarehouseInput input() const;
    // Empty until SaveAddRecord succeeds.
    QString lastSavedName() const { return m_savedName; }

protected:
    void LoadRecord(const QString& ACode) override;

private:
    WarehouseFlow flow() const { return WarehouseFlow(m_ctx.dm, m_ctx.messages); }
    // The form as captured by the last CheckData call, and read by both save methods.
    WarehouseInput m_checked;
    QString m_savedName;
    // Maps list column names such as CKNAME and ADDR to the labels that ApplyListCaptions
    // retitles.
    QHash<QString, QLabel*> m_labels;
};

} // namespace vx::masterdata
