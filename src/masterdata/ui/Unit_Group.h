#pragma once

// The lookup lists (colours, brands, units, settlement methods ...): TfrmGroup maintains one
// list and lets the user pick an entry; TfrmEditType adds or edits one entry.

#include "ui/UnitBaseInput.h"

class QLineEdit;
class QPushButton;

namespace vx {
struct AppContext;
class DataGrid;
} // namespace vx

namespace vx::masterdata {

class TfrmEditType : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    explicit TfrmEditType(AppContext& ctx, QWidget* parent = nullptr);

    int FType = 0; // list number of new entries
    QLineEdit* edtName;

    bool CheckData() override;
    bool SaveAddRecord() override;
    bool SaveEditRecord() override;
    // The entry saved last (to find it in the list afterwards); 0 when none.
    int lastSavedId() const { return m_lastId; }

protected:
    // ACode: the entry's ID.
    void LoadRecord(const QString& ACode) override;
    bool enterPressed(QWidget* control) override;

private:
    int m_id = 0;
    int m_lastId = 0;
};

class TfrmGroup : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmGroup(AppContext& ctx, QWidget* parent = nullptr);

    // Loads list `type` and shows the dialog modally.
    void ShowME(int type);
    // ShowME without showing.
    void Prepare(int type);

    int FTableType = 0;
    // After closing: the picked entry's trimmed text, empty when nothing was picked.
    QString FClassName;

    DataGrid* DBGrid;
    QPushButton* btnAdd;
    QPushButton* btnMod;
    QPushButton* btnDel;
    QPushButton* BitBtn1;
    QPushButton* btnClose;

    void btnAddClick();
    void btnModClick();
    void btnDelClick();
    void BitBtn1Click();

public slots:
    void done(int result) override;

private:
    void reload(int keepId);
    int currentId() const;
    AppContext& m_ctx;
};

// Lookup list `type` for picking: the trimmed text picked, or empty.
QString PickLookup(AppContext& ctx, int type, QWidget* parent = nullptr);

} // namespace vx::masterdata
