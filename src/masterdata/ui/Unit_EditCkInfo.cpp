/*
 * Edits one warehouse in a dialog. The constructor builds the field widgets and records each label
 * under its list column name, so ApplyListCaptions can copy the list's titles. AddRecord and
 * EditRecord prepare the form and show it, and LoadRecord fills it from WarehouseService.
 * CheckData copies the form into m_checked, and both save methods write only that copy through
 * WarehouseFlow.
 */
#include "masterdata/ui/Unit_EditCkInfo.h"

#include "masterdata/ui/Unit_SelectEmp.h"
#include "ui/AppContext.h"
#include "ui/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace vx::masterdata {

TfrmEditCkInfo::TfrmEditCkInfo(AppContext& ctx, QWidget* parent)
    : TfrmBaseBaseInfoInput(ctx, QStringLiteral("frmEditCkInfo"), parent) {
    setWindowTitle(QStringLiteral("仓库资料"));
    QWidget* b = body();
    QGridLayout* g = fieldGrid();
    const auto edit = [b](const char* name) {
        auto* e = new QLineEdit(b);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    lblCode->setText(QStringLiteral("仓库名称"));
    // The base's code label stands for the name here, so it is mapped to CKNAME.
    m_labels.insert(QStringLiteral("CKNAME"), lblCode);
    btnEditCode = new QPushButton(QStringLiteral("修改名称"), b);
    btnEditCode->setObjectName(QStringLiteral("btnEditCode"));
    // Hidden by default and shown only by EditRecord, because a rename needs an existing
    // warehouse.
    btnEditCode->hide();
    g->addWidget(btnEditCode, 0, 2);
    edtAddr = edit("edtAddr");
    edtMan = edit("edtMan");
    btnMan = new QToolButton(b);
    btnMan->setObjectName(QStringLiteral("btnMan"));
    btnMan->setText(QStringLiteral("..."));
    edtPhone = edit("edtPhone");
    cbbState = new QComboBox(b);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    cbbState->addItems({QStringLiteral("启用"), QStringLiteral("停用")});
    edtNote = edit("edtNote");
    btnDefault = new QCheckBox(QStringLiteral("设为默认仓库"), b);
    btnDefault->setObjectName(QStringLiteral("btnDefault"));

    m_labels.insert(QStringLiteral("ADDR"), addField(QStringLiteral("所在位置"), edtAddr));
    // btnMan sits beside the keeper field and fills it from the employee picker.
    m_labels.insert(QStringLiteral("CKMAN"), addField(QStringLiteral("仓管员"), edtMan, btnMan));
    m_labels.insert(QStringLiteral("CKPHONE"), addField(QStringLiteral("联系电话"), edtPhone));
    m_labels.insert(QStringLiteral("CKSTATE"), addField(QStringLiteral("使用状态"), cbbState));
    m_labels.insert(QStringLiteral("CKNOTE"), addField(QStringLiteral("备注说明"), edtNote));
    // Added on a new row below the last field, spanning grid columns 1 and 2.
    g->addWidget(btnDefault, g->rowCount(), 1, 1, 2);

    connect(btnMan, &QToolButton::clicked, this, [this] {
        // A cancelled pick leaves the keeper text unchanged, and a picked name is trimmed.
        if (const auto picked = PickEmployee(m_ctx, this))
            edtMan->setText(picked->name.trimmed());
    });
    connect(btnEditCode, &QPushButton::clicked, this, [this] {
        // EditName gets the current name, and an empty result means no rename, so the dialog stays
        // open. On success the new name is put in edtCode before reject, and the list's EditRecord
        // reads it from there to locate the row.
        const QString name = flow().EditName(edtCode->text());
        if (name.isEmpty())
            return;
        edtCode->setText(name);
        reject(); // the other fields are not saved
    });
}

void TfrmEditCkInfo::ApplyListCaptions(const DataGrid* grid) {
    // With no grid or a closed grid, every label keeps the caption set in the constructor.
    if (!grid || !grid->isOpen())
        return;
    for (auto it = m_labels.cbegin(); it != m_labels.cend(); ++it) {
        // column() gives a negative index for a field the grid lacks, and empty titles are
        // skipped, so only real list titles replace labels.
        const int col = grid->column(it.key());
        if (col >= 0 && !grid->columnTitle(col).isEmpty())
            it.value()->setText(grid->columnTitle(col));
    }
}

void TfrmEditCkInfo::AddRecord() {
    btnEditCode->hide();
    beginAdd(false);
    // Index 0 is 启用, so new warehouses start enabled.
    cbbState->setCurrentIndex(0);
    edtCode->setEnabled(true);
    edtCode->setFocus();
    ShowModal();
}

void TfrmEditCkInfo::EditRecord(const QString& ACode) {
    SetEditMode();
    // The name cannot be typed over in edit mode; renaming goes only through btnEditCode.
    edtCode->setEnabled(false);
    btnEditCode->show();
    loadAndShow(ACode, edtCode);
}

void TfrmEditCkInfo::LoadRecord(const QString& ACode) {
    const WarehouseInput in = WarehouseService(dm()).load(ACode);
    edtCode->setText(in.name);
    edtAddr->setText(in.addr);
    edtMan->setText(in.keeper);
    edtPhone->setText(in.phone);
    // On this non-editable combo a state text with no matching item leaves the selection
    // unchanged.
    cbbState->setCurrentText(in.state);
    edtNote->setText(in.note);
    btnDefault->setChecked(in.makeDefault);
}

WarehouseInput TfrmEditCkInfo::input() const {
    WarehouseInput in;
    in.name = edtCode->text();
    in.addr = edtAddr->text();
    in.keeper = edtMan->text();
    in.phone = edtPhone->text();
    in.state = cbbState->currentText();
    in.note = edtNote->text();
    in.makeDefault = btnDefault->isChecked();
    return in;
}

bool TfrmEditCkInfo::CheckData() {
    m_checked = input();
    // The flow is told whether this is an add, and the check result goes to acceptCheck.
    const InputCheck c = flow().CheckData(m_checked, FOpt == otAdd);
    return acceptCheck(c);
}

bool TfrmEditCkInfo::SaveAddRecord() {
    if (!flow().SaveAddRecord(m_checked))
        return false;
    // Set only on success and trimmed; lastSavedName returns it for the list's reload.
    m_savedName = m_checked.name.trimmed();
    // The default switch is unticked after each successful save, so it is not still ticked for a
    // later save from this dialog.
    btnDefault->setChecked(false);
    return true;
}

bool TfrmEditCkInfo::SaveEditRecord() {
    if (!flow().SaveEditRecord(m_checked))
        return false;
    btnDefault->setChecked(false);
    return true;
}

} // namespace vx::masterdata
