#pragma once

// The goods input dialog: add, edit (with "修改编码") through the goods service.

#include "masterdata/Goods.h"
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

class TfrmEditSp : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    explicit TfrmEditSp(AppContext& ctx, QWidget* parent = nullptr);

    QCheckBox* btnAutoCode;
    QPushButton* btnEditCode;
    QLineEdit* edtName;
    QLineEdit* edtSn;
    QLineEdit* edtKG;
    QLineEdit* edtPinPai;
    QLineEdit* edtColor;
    QLineEdit* cbbCls; // "12)五金", read-only
    QLineEdit* edtDW;
    QLineEdit* edtInPrice;
    QLineEdit* edtOutPrice;
    QLineEdit* edtHi;
    QLineEdit* edtLow;
    QComboBox* cbbState;
    QLineEdit* edtIMCode;
    QLineEdit* edtRemark;
    QToolButton* btnKG;
    QToolButton* btnPinPai;
    QToolButton* btnColor;
    QToolButton* btnCls;
    QToolButton* btnDW;

    void AddRecord() override;
    void EditRecord(const QString& ACode) override;
    bool CheckData() override;
    bool SaveAddRecord() override;
    bool SaveEditRecord() override;

    // Labels take the captions of the goods list's columns (when that list is open).
    void ApplyListCaptions(const DataGrid* grid);
    GoodsInput input() const;
    // The code of the last row this dialog added (empty when none).
    QString lastSavedCode() const { return m_savedCode; }

protected:
    void LoadRecord(const QString& ACode) override;

private:
    void autoCodeClicked(bool on);
    GoodsFlow flow() const { return GoodsFlow(m_ctx.dm, m_ctx.messages); }

    GoodsInput m_checked;
    QString m_savedCode;
    QHash<QString, QLabel*> m_labels; // list column -> label
};

} // namespace vx::masterdata
