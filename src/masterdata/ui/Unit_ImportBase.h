#pragma once

// What the three spreadsheet import dialogs share: opening a workbook, choosing a sheet,
// showing it, the mapping combo boxes, the template and help buttons. The rules of the
// import itself are in ImportService.

#include "masterdata/ImportService.h"
#include "ui/UnitBase.h"

#include <QComboBox>

#include <functional>
#include <optional>

class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace vx {
struct AppContext;
} // namespace vx

namespace vx::masterdata {

// A combo box of fixed values whose drop-down runs `onDropDown` instead of showing a list
// (the category fields open the category dialog). Typing is ignored.
class PickComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TfrmImportBase : public TfrmBase {
    Q_OBJECT
public:
    TfrmImportBase(AppContext& ctx, const QString& formName, const QString& caption, ImportKind kind,
                   QWidget* parent = nullptr);

    QPushButton* btnExcel;
    QComboBox* cbbSheet;
    QTableWidget* DBGrid;
    QLabel* lbCount;
    QPushButton* btnMoudle;
    QPushButton* btnHelp;
    QPushButton* btnYes;
    QPushButton* btnClose;

    // The file dialog of btnExcel (returns the chosen name, empty when cancelled) and the
    // opening of the template workbook; tests replace both.
    std::function<QString()> askFileName;
    std::function<void(const QString&)> openTemplate;

    // Opens the workbook, fills the sheet list and loads the first sheet. False after the
    // error box when it cannot be read.
    bool OpenFile(const QString& path);
    void LoadSheet(int index);
    const Sheet& sheet() const { return m_sheet; }
    // "开始导入": the import; the dialog closes once the rows are written and otherwise stays
    // open with every choice as it was.
    void btnYesClick();
    // The last import's result.
    const ImportResult& result() const { return m_result; }

protected:
    virtual ImportResult runImport() = 0;
    // What a mapped column holds, for the preview: prices and quantities are shown as they
    // will be stored, rounded to their display format.
    enum class MappedValue { Text, Price, Quantity };
    // A mapping combo (label, pick-only combo listing the sheet's columns) in the mapping box.
    // The label is the template's column title: a sheet column of that title is chosen at once.
    QComboBox* addMapping(const QString& label, const char* name, MappedValue value = MappedValue::Text);
    // A fixed-value combo in the mapping box.
    QComboBox* addFixed(const QString& label, const char* name, const QStringList& items);
    // The category combo: dropping it down opens the category dialog of `classTable`.
    QComboBox* addCategory(const QString& label, const char* name, const QString& classTable);
    // The sheet column chosen in a mapping combo (empty: not mapped).
    static QString mapped(const QComboBox* combo);
    QGroupBox* mappingBox() const { return m_mapBox; }
    QVBoxLayout* notesLayout() const { return m_notes; }
    Tdm& dm() const;

    AppContext& m_ctx;

private:
    void placeInMap(const QString& label, QWidget* w);
    void fillMappings();
    void showPreview();
    struct Mapping {
        QComboBox* combo;
        QString title;
        MappedValue value;
    };
    ImportKind m_kind;
    std::optional<Workbook> m_book;
    Sheet m_sheet;
    ImportResult m_result;
    QGroupBox* m_mapBox;
    QGridLayout* m_mapGrid;
    QVBoxLayout* m_notes;
    QList<Mapping> m_mappings;
    int m_mapCount = 0;
};

} // namespace vx::masterdata
