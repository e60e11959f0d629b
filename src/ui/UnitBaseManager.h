#pragma once

// The list windows ("managers") that master-data, bill and report windows build on.
//
//   TfrmBaseManager                  any list page; owns the spreadsheet export
//   └ TfrmBaseBaseInfoManager        master-data list: toolbar ttBar, grid DBGrid, PopupMenu, MoreMenu
//     ├ TfrmBaseBaseInfoLeftManager  + search bar, + category tree tvClass when a class table is set
//     └ TfrmBaseBaseInfoNotLeftManager  no search bar, no tree
//
// A concrete list window (TfrmZlSp, TfrmZlCustom, TfrmZlEmployee, TfrmZlCkInfo) does this:
//   constructor: setColumns of DBGrid, setTableName("ZLSPINFO") (captions, column settings),
//     setRightsModule("mmSpInfo"), for a tree setClassTable("ZlSpClass"); show btnPrint etc.
//   overrides:   RefreshRecord(AFilter) - builds its bound statement from the filter and calls OpenList;
//                AddRecord / EditRecord / DelRecord / ViewRecord / PrintRecord;
//                Left windows: FillComboBoxField (addSearchField per searchable column).
//   optional:    LoadList (first show; default: the tree, or RefreshRecord({})), SearchRecord,
//                ClassOperate (btnClass), and its own MoreMenu entries.
// The framework does the toolbar, menus, double click, search bar, category filter, export,
// column settings, default widths, grid layout (restored on first show, saved on close),
// captions and the rights test of the window's controls.

#include "data/ListFilter.h"
#include "ui/ClassTreeView.h"
#include "ui/DataGrid.h"
#include "ui/UnitBase.h"

#include <QComboBox>
#include <QDate>
#include <QStyle>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QToolButton;

namespace vx {

struct AppContext;
class Messages;

// The name the export's save dialog suggests: the Excel folder, the window's caption and the day.
QString SuggestedExportName(const QString& appPath, const QString& caption, const QDate& day);

// "正在获取数据...请稍后！": the text of the progress strip while a list loads.
QString LoadingText();

// The tool bar strip of the list windows: a light gradient behind the buttons.
class ToolbarFrame : public QFrame {
public:
    explicit ToolbarFrame(QWidget* parent);
    // A text-under-icon button, placed after the ones added before it.
    QToolButton* addButton(const char* name, const QString& text, QStyle::StandardPixmap icon);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TfrmBaseManager : public TfrmBase {
    Q_OBJECT
public:
    // formName: the window's name (objectName, "frmZlSp"), which also names its layout file.
    TfrmBaseManager(AppContext& ctx, const QString& formName, const QString& caption,
                    QWidget* parent = nullptr);

    // The spreadsheet export of a grid: its visible columns and rows, the sheet named by
    // the (trimmed) caption. Overridable by windows that export something else.
    virtual void ToExcel(DataGrid* grid, const QString& sheetName);

    // The save dialog of the export (returns the name typed, empty when cancelled) and the
    // opening of the written file; tests replace both.
    std::function<QString()> askExportFileName;
    std::function<void(const QString&)> openExportedFile;

    AppContext& context() const { return m_ctx; }
    QString formName() const { return objectName(); }

protected:
    Tdm& dm() const;
    Messages& messages() const;
    // Runs `work` with the wait cursor and the progress strip, which go away whatever happens.
    void runWithProgress(const std::function<void()>& work, const QString& text = LoadingText());

    AppContext& m_ctx;
};

class TfrmBaseBaseInfoManager : public TfrmBaseManager {
    Q_OBJECT
public:
    TfrmBaseBaseInfoManager(AppContext& ctx, const QString& formName, const QString& caption,
                            QWidget* parent = nullptr);
    ~TfrmBaseBaseInfoManager() override;

    // --- the operations a list window fills in (all do nothing here)
    virtual void AddRecord();
    virtual void EditRecord();
    virtual void DelRecord();
    virtual void ViewRecord();
    // AFilter: the category and search the list shows (empty: every row). Never SQL text:
    // the window binds it (ListWhere).
    virtual void RefreshRecord(const ListFilter& AFilter);
    virtual void PrintRecord();

    // --- controls (names are the rights keys)
    ToolbarFrame* ttBar;
    QToolButton* btnClass;
    QToolButton* btnAdd;
    QToolButton* btnMod;
    QToolButton* btnDel;
    QToolButton* btnView;
    QToolButton* btnRefresh;
    QToolButton* btnExcel;
    QToolButton* btnPrint;
    QToolButton* btnSet;
    QToolButton* btnClose;
    DataGrid* DBGrid;
    QMenu* PopupMenu;
    QAction* N1;
    QAction* N2;
    QAction* N3;
    QAction* N4;
    QAction* N5;
    QAction* N6;
    QAction* N7;
    QAction* N12;
    QMenu* MoreMenu;
    QAction* N8;
    QAction* mmDefault;

    // True when a toolbar button may act: enabled and not hidden.
    static bool ButtonAvailable(const QAbstractButton* button);
    // The first-show work (list, layout, captions, rights); runs once, also from showEvent.
    void FormShow();
    bool isFormShown() const { return m_formShown; }

protected:
    // --- what the concrete window sets in its constructor
    void setTableName(const QString& table) { m_tableName = table; }
    QString tableName() const { return m_tableName; }
    void setRightsModule(const QString& module) { m_rightsModule = module; }
    QString rightsModule() const { return m_rightsModule; }

    // The list on first show; default RefreshRecord("").
    virtual void LoadList();
    // Opens the grid on `sql` with the wait cursor and progress strip; a failure shows the
    // error box. True when the grid is open.
    bool OpenList(const QString& sql, const QList<QPair<QString, db::Value>>& params = {});
    // Runs the opening of an input dialog; an exception shows "打开窗体失败。" + its text.
    void RunInputDialog(const std::function<void()>& open);

    // The area between the toolbar and the grid (search bar) and the splitter holding the grid.
    QWidget* topArea() const { return m_topArea; }
    QSplitter* mainSplitter() const { return m_splitter; }

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildToolbar();
    void buildMenus();
    void columnSettings();
    void defaultWidths();
    void exportGrid();

    QWidget* m_topArea;
    QSplitter* m_splitter;
    QString m_tableName;
    QString m_rightsModule;
    bool m_formShown = false;
    bool m_closed = false;
};

// One entry of the search field list: the column searched and the caption shown.
struct TFieldObj {
    QString FEnName;
    QString FChName;
};

// The search field list: refilled every time it drops down; typing into it is swallowed.
class FieldComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TfrmBaseBaseInfoLeftManager : public TfrmBaseBaseInfoManager {
    Q_OBJECT
public:
    TfrmBaseBaseInfoLeftManager(AppContext& ctx, const QString& formName, const QString& caption,
                                QWidget* parent = nullptr);

    // --- operations
    // Adds the searchable columns (addSearchField) in their fixed order.
    virtual void FillComboBoxField();
    // Default: RefreshRecord with the search as its filter (empty key: no filter).
    virtual void SearchRecord(const QString& AFieldName, const QString& AKey, bool AExact);
    // btnClass: default opens the category dialog for the class table, then reloads the tree.
    virtual void ClassOperate();

    // --- search bar
    QWidget* pnlSearch;
    QLabel* lblField;
    FieldComboBox* cbbField;
    QLabel* lblKey;
    QLineEdit* edtKey;
    QCheckBox* cbxLike;
    QPushButton* btnSearch;
    // --- category tree (shown when a class table is set)
    ClassTreeView* tvClass;
    QMenu* tvClassMenu;
    QAction* tvClassRefresh;

    const QList<TFieldObj>& fields() const { return m_fields; }
    // Drops the field list down (refilling it).
    void DropDownFields();
    void btnSearchClick();
    // Loads the category tree, which selects the root and so lists everything.
    void ReloadClassTree();

protected:
    void addSearchField(const QString& enName, const QString& chName);
    // The tree of this category table on the left ("ZlSpClass"); empty: no tree.
    void setClassTable(const QString& table);
    QString classTable() const { return m_classTable; }
    // The tree's context menu entry that reloads it (N16 "刷新类别" unless changed).
    void setClassRefreshAction(const QString& name, const QString& text);
    // Where a window adds its own controls to the search bar.
    QHBoxLayout* searchBarLayout() const { return m_searchLayout; }

    void LoadList() override;
    bool enterPressed(QWidget* control) override;
    // The list for a tree node: the whole list for the root, else its subtree's filter.
    virtual void ClassChanged();

private:
    void categoriesChanged(const QString& table);
    QList<TFieldObj> m_fields;
    QHBoxLayout* m_searchLayout;
    QString m_classTable;
};

class TfrmBaseBaseInfoNotLeftManager : public TfrmBaseBaseInfoManager {
    Q_OBJECT
public:
    TfrmBaseBaseInfoNotLeftManager(AppContext& ctx, const QString& formName, const QString& caption,
                                   QWidget* parent = nullptr);
};

} // namespace vx
