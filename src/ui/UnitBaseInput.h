#pragma once

// The modal input dialogs that add, edit or show one row of master data.
//
//   TfrmBaseInput            buttons btnAdd / btnSave / btnClose and the code field edtCode
//   └ TfrmBaseBaseInfoInput  + the mode FOpt and the save flow with its messages
//
// A concrete dialog (TfrmEditSp, TfrmEditCustom, TfrmEditEmployee, TfrmEditCkInfo, TfrmEditType):
//   constructor: objectName "frmEditSp" (it chooses the automatic code), relabel lblCode, add
//     its fields with addField() / addRow() in the grid of body();
//   overrides:   CheckData (warn and return false to stop the save), SaveAddRecord and
//     SaveEditRecord (write, return true on success; an exception is shown by the flow),
//     LoadRecord(code) (fill the fields for edit and view);
//   optional:    AddRecord / EditRecord / ViewRecord when opening needs more than
//     "set the mode, fill, show modally" (automatic-code check box, focus ...).
// The opener creates the dialog, calls one of AddRecord, EditRecord(code), ViewRecord(code)
// (each shows the dialog modally) and frees it.

#include "common/FieldError.h"
#include "ui/UnitBase.h"

#include <QAbstractButton>

#include <functional>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {

struct AppContext;
class Messages;

enum TOpType { otAdd, otEdit, otView };

// Empties every edit and memo of an input window (not the edits inside combo boxes and
// spin boxes) and sets every date picker to today.
void ClearInputControls(QWidget* window);
// Disables every control and label of an input window except those named btnClose and
// btnPrint (letter case ignored); containers stay enabled so that those two still work.
void SetInputsViewOnly(QWidget* window);

class TfrmBaseInput : public TfrmBase {
    Q_OBJECT
public:
    TfrmBaseInput(AppContext& ctx, const QString& formName, QWidget* parent = nullptr);

    QPushButton* btnAdd;
    QPushButton* btnSave;
    QPushButton* btnClose;
    QLabel* lblCode;
    QLineEdit* edtCode;

protected:
    Tdm& dm() const;
    Messages& messages() const;
    // The fields area: a grid whose row 0 holds the code (label in column 0, field in 1).
    QWidget* body() const { return m_body; }
    QGridLayout* fieldGrid() const { return m_grid; }
    // A labelled field on the next row; returns the label.
    QLabel* addField(const QString& label, QWidget* field, QWidget* besides = nullptr);
    // The row of buttons at the bottom, for a dialog's own buttons (added before btnAdd).
    QHBoxLayout* buttonRow() const { return m_buttons; }

    AppContext& m_ctx;

private:
    QWidget* m_body;
    QGridLayout* m_grid;
    QHBoxLayout* m_buttons;
};

class TfrmBaseBaseInfoInput : public TfrmBaseInput {
    Q_OBJECT
public:
    TfrmBaseBaseInfoInput(AppContext& ctx, const QString& formName, QWidget* parent = nullptr);

    TOpType FOpt = otAdd;

    // --- the operations a dialog fills in
    // Writes a new row; true on success (false after showing its own warning).
    virtual bool SaveAddRecord();
    // Writes the changed row; true on success.
    virtual bool SaveEditRecord();
    // Validates the fields; false stops the save (after showing its own warning).
    virtual bool CheckData();
    // Opening: the Add step without the automatic code, then modal.
    virtual void AddRecord();
    // Opening: edit mode, LoadRecord(code), then modal.
    virtual void EditRecord(const QString& ACode);
    // Opening: LoadRecord(code), view mode, then modal.
    virtual void ViewRecord(const QString& ACode);

    // --- the framework's own steps
    // The Add step (also run after a successful add-save): mode, caption, cleared fields,
    // focus, buttons and the automatic code of the dialog's kind.
    void btnAddClick();
    // The save flow.
    void btnSaveClick();
    void SetEditMode();
    void SetViewMode();
    // The next automatic code for this dialog's kind when the setting asks for one, else empty.
    QString AutoCode() const;

    // How the dialog shows itself modally (tests may drive it from inside exec()).
    int ShowModal() { return exec(); }

protected:
    // Fills the fields from the row with this code (edit and view).
    virtual void LoadRecord(const QString& ACode);
    // The Add step; withAutoCode adds step 4 (the automatic code).
    void beginAdd(bool withAutoCode);
    // The automatic-code switch of a new record: when on, the next code goes in, the code box is
    // locked and `next` gets the focus; when no code can be derived the switch goes off.
    void applyAutoCodeSwitch(QAbstractButton* autoSwitch, bool on, const std::function<QString()>& nextCode,
                             QWidget* next);
    // The next automatic code, or empty after an error box when it cannot be read.
    QString nextCodeOrEmpty(const std::function<QString()>& nextCode);
    // The outcome of a CheckData step: on a refusal the field it names gets the focus (a combo box
    // drops down). Returns whether the input was accepted.
    bool acceptCheck(const InputCheck& c);
    // Loads a stored record into the dialog and shows it modally with the focus on `first`;
    // a record that cannot be loaded is reported instead.
    void loadAndShow(const QString& ACode, QWidget* first);
};

} // namespace vx
