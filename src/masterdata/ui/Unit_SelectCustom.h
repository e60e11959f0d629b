#pragma once

// The selection dialogs the bill windows open: a category tree, a search box and a grid of
// the rows in use. TfrmSelectBase holds what the goods, trading-unit and employee pickers
// share; TfrmSelectCustom picks one trading unit.

#include "masterdata/MasterCommon.h"
#include "ui/UnitBase.h"

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vx {
struct AppContext;
class ClassTreeView;
class DataGrid;
class Messages;
class Tdm;
} // namespace vx

namespace vx::masterdata {

class TfrmSelectBase : public TfrmBase {
    Q_OBJECT
public:
    // searchName: objectName of the search box (edtCustom, edtSpKey).
    TfrmSelectBase(AppContext& ctx, const QString& formName, const QString& caption,
                   const QString& classTable, const QString& searchName, QWidget* parent = nullptr);

    // True after the user chose; the chosen row is the grid's current row (the goods picker:
    // its marked rows).
    bool FIsSelect = false;

    ClassTreeView* tvClass;
    QLineEdit* edtSearch;
    DataGrid* gdGrid;
    QPushButton* btnSelect;
    QPushButton* btnAddUnit;
    QPushButton* btnClose;

    // The tree (its first node selected loads the list) and the grid layout; ShowMe also
    // shows the dialog modally.
    void Prepare();
    void ShowMe();
    // Enter in the search box: the rows matching the key (every row for an empty key).
    void Search(const QString& key);
    // "选择": takes the current row and closes; warns on an empty list.
    void btnSelectClick();
    void btnAddUnitClick();
    // Loads the list for a category node or key.
    void Load(const PickFilter& filter);

protected:
    virtual BoundSql pickQuery(const PickFilter& filter) const = 0;
    virtual QString placeholder() const = 0;
    // The warning when there is nothing to choose ("没有客户信息。").
    virtual QString nothingText() const = 0;
    // Prefix of the information box when loading fails.
    virtual QString loadErrorPrefix() const = 0;
    // Opens the input dialog in add mode.
    virtual void openAddDialog() = 0;
    // Called before the choice is taken (the goods picker marks the current row).
    virtual void beforeChoose() {}

    Messages& messages() const;
    Tdm& dm() const;
    QVBoxLayout* rightLayout() const { return m_right; }
    QHBoxLayout* buttonLayout() const { return m_buttons; }
    // Skips the list load of Prepare (the goods picker after a scan).
    bool m_skipInitialLoad = false;

    bool enterPressed(QWidget* control) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

public slots:
    void done(int result) override;

protected:
    AppContext& m_ctx;

private:
    void classChanged();
    QString m_classTable;
    QVBoxLayout* m_right;
    QHBoxLayout* m_buttons;
    bool m_prepared = false;
    bool m_loadingTree = false;
};

class TfrmSelectCustom : public TfrmSelectBase {
    Q_OBJECT
public:
    explicit TfrmSelectCustom(AppContext& ctx, QWidget* parent = nullptr);

protected:
    BoundSql pickQuery(const PickFilter& filter) const override;
    QString placeholder() const override;
    QString nothingText() const override;
    QString loadErrorPrefix() const override;
    void openAddDialog() override;
};

// The trading-unit picker: the chosen unit's code and name, nothing when closed without choice.
struct PickedCustom {
    QString code, name, addr, phone, man;
};
std::optional<PickedCustom> PickCustom(AppContext& ctx, QWidget* parent = nullptr);

} // namespace vx::masterdata
