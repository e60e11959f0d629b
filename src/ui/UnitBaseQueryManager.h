#pragma once

// The report windows build on these:
//
//   TfrmBaseQueryManager          tool bar (查看, 刷新, 导出, 打印, 更多, 退出), grid DBGrid, MoreMenu
//                                 (column settings, default widths), layout, captions, rights
//   ├ TfrmBaseQueryLeftManager    + left panel pgLeft: period dDate1/dDate2, "生成报表", the
//   │                             filter pairs a report adds; rows with ISSH false in red
//   └ TfrmBaseQueryNotLeftManager no left panel
//
// A report window declares its columns, fills in RefreshRecord (its statement from the left
// panel, opened in DBGrid) and, where it offers them, ViewRecord and PrintRecord.

#include "ui/DataGrid.h"
#include "ui/UnitBaseManager.h"

#include <optional>

class QDateEdit;
class QGridLayout;
class QTabWidget;
class QVBoxLayout;

namespace vx {

class TfrmBaseQueryManager : public TfrmBaseManager {
    Q_OBJECT
public:
    TfrmBaseQueryManager(AppContext& ctx, const QString& formName, const QString& caption,
                         QWidget* parent = nullptr);
    ~TfrmBaseQueryManager() override;

    // --- the operations (all do nothing here)
    virtual void ViewRecord();
    virtual void RefreshRecord();
    virtual void PrintRecord();

    // --- controls (names are the rights keys)
    ToolbarFrame* ttBar;
    QToolButton* btnView;
    QToolButton* btnRefresh;
    QToolButton* btnExcel;
    QToolButton* btnPrint;
    QToolButton* btnSet;
    QToolButton* btnClose;
    DataGrid* DBGrid;
    QMenu* MoreMenu;
    QAction* N1;
    QAction* mmDefault;

    // The button actions, with their warnings on an empty or closed grid.
    void btnViewClick();
    void btnExcelClick();
    void btnPrintClick();
    void defaultWidths();

    // The first-show work (report, layout, captions, rights); runs once, also from showEvent.
    // A failure shows "初始化失败。" and the window stays usable.
    void FormShow();
    bool isFormShown() const { return m_formShown; }

protected:
    // The table whose captions the column settings store, and the rights module.
    void setTableName(const QString& table) { m_tableName = table; }
    QString tableName() const { return m_tableName; }
    void setRightsModule(const QString& module) { m_rightsModule = module; }
    QString rightsModule() const { return m_rightsModule; }

    // The kind of printout ("btDaySale") the print button hands the print hook with the grid's
    // statement; the button stays disabled without a kind or a hook.
    void setPrintKind(const QString& kind);
    // The period handed to the print dialog; none here.
    virtual QPair<QDate, QDate> printPeriod() const { return {}; }

    // The report on first show; default RefreshRecord().
    virtual void LoadList();
    // Captions and anything else after the layout is restored; before the rights.
    virtual void AfterLayout();
    // The area below the tool bar: DBGrid alone until a derived window rearranges it.
    QWidget* bodyArea() const { return m_body; }

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* m_body;
    QString m_printKind;
    QString m_tableName;
    QString m_rightsModule;
    bool m_formShown = false;
    bool m_closed = false;
};

// The combo of a filter pair. Dropping it down either runs a picker (a dialog whose choice
// becomes the text; no choice changes nothing) or refills its own list. A choose-only combo
// swallows typed keys.
class FilterComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit FilterComboBox(QWidget* parent = nullptr);
    std::function<std::optional<QString>()> picker;
    std::function<QStringList()> items;
    void setTypable(bool on) { m_typable = on; }
    bool typable() const { return m_typable; }
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_typable = true;
};

class TfrmBaseQueryLeftManager : public TfrmBaseQueryManager {
    Q_OBJECT
public:
    TfrmBaseQueryLeftManager(AppContext& ctx, const QString& formName, const QString& caption,
                             QWidget* parent = nullptr);

    QTabWidget* pgLeft;
    QWidget* tsLeft; // "查询信息"
    QDateEdit* dDate1;
    QDateEdit* dDate2;
    QPushButton* btnCount; // "生成报表"

    QPair<QDate, QDate> printPeriod() const override;

    struct FilterPair {
        QCheckBox* check = nullptr;
        FilterComboBox* combo = nullptr;
        // The trimmed text when the box is ticked, else empty.
        QString value() const;
    };
    // A check box `name` and its combo (cbb + the name without "btn"); the combo is enabled
    // exactly while the box is ticked, and both start unticked.
    FilterPair addFilterPair(const QString& name, const QString& caption, bool typable);
    const QList<FilterPair>& filterPairs() const { return m_pairs; }
    // Where a report adds its own controls, below the period and above the filter pairs.
    QVBoxLayout* optionsLayout() const { return m_options; }
    // Below the filter pairs.
    QVBoxLayout* bottomLayout() const { return m_bottom; }

    // "今天", for the opening period and presets; tests set it.
    QDate today;

private:
    QGridLayout* m_pairsLayout;
    QVBoxLayout* m_options;
    QVBoxLayout* m_bottom;
    QList<FilterPair> m_pairs;
};

class TfrmBaseQueryNotLeftManager : public TfrmBaseQueryManager {
    Q_OBJECT
public:
    TfrmBaseQueryNotLeftManager(AppContext& ctx, const QString& formName, const QString& caption,
                                QWidget* parent = nullptr);
};

} // namespace vx
