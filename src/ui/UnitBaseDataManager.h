#pragma once

// The bill list windows build on these two:
//
//   TfrmBaseDataManager       tool bar, context menu with shortcuts, MoreMenu (column settings,
//                             default widths), main grid DBGridMain, export, layout, captions, rights
//   └ TfrmBaseDataLeftManager + left panel: year list, month list, state (and settled) filter,
//                             field search with its period; the line grid DBGridDetail under
//                             the bills; the search state FSearchObj
//
// A concrete list window sets its columns, setTableName / setFieldFlag / setRightsModule,
// and fills in the operations (AddRecord ... CancelRecord, FillComboBoxField) and the three
// statements: ListQuery (the bills of a search), ListTotals (their footer sums) and
// DetailQuery (the lines of one bill).

#include "data/ListFilter.h"
#include "ui/DataGrid.h"
#include "ui/UnitBaseManager.h"

class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QListWidget;
class QRadioButton;

namespace vx {

class TfrmBaseDataManager : public TfrmBaseManager {
    Q_OBJECT
public:
    TfrmBaseDataManager(AppContext& ctx, const QString& formName, const QString& caption,
                        QWidget* parent = nullptr);
    ~TfrmBaseDataManager() override;

    // --- the operations (all do nothing here)
    virtual void AddRecord();
    virtual void EditRecord();
    virtual void DelRecord();
    virtual void ViewRecord();
    virtual void RefreshRecord();
    virtual void PrintRecord();
    virtual void ConfirRecord();
    virtual void CancelRecord();

    // --- controls (names are the rights keys)
    ToolbarFrame* ttBar;
    QToolButton* btnAdd;
    QToolButton* btnMod;
    QToolButton* btnDel;
    QToolButton* btnView;
    QToolButton* btnRefresh;
    QToolButton* btnExcel;
    QToolButton* btnPrint;
    QToolButton* btnSh;
    QToolButton* btnNoSh;
    QToolButton* btnSet;
    QToolButton* btnClose;
    DataGrid* DBGridMain;
    QMenu* PopupMenu;
    QAction* N1;
    QAction* N2;
    QAction* N3;
    QAction* N4;
    QAction* N5;
    QAction* N7;
    QAction* N8;
    QAction* N15;
    QAction* N16;
    QAction* N18;
    QMenu* MoreMenu;
    QAction* N9;
    QAction* mmDefault;

    // The first-show work (list, layout, captions, rights); runs once, also from showEvent.
    void FormShow();
    bool isFormShown() const { return m_formShown; }

protected:
    // The header table (captions, column settings), the caption flag ("CKJH"; empty: the
    // table alone) and the rights module.
    void setTableName(const QString& table) { m_tableName = table; }
    QString tableName() const { return m_tableName; }
    void setFieldFlag(const QString& flag) { m_fieldFlag = flag; }
    QString fieldFlag() const { return m_fieldFlag; }
    void setRightsModule(const QString& module) { m_rightsModule = module; }
    QString rightsModule() const { return m_rightsModule; }

    // The list on first show; default RefreshRecord().
    virtual void LoadList();
    // After the layout, captions and rights of the first show.
    virtual void AfterFormShow();
    // The area below the tool bar: DBGridMain alone until a derived window rearranges it.
    QWidget* bodyArea() const { return m_body; }

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildToolbar();
    void buildMenus();

    QWidget* m_body;
    QString m_tableName;
    QString m_fieldFlag;
    QString m_rightsModule;
    bool m_formShown = false;
    bool m_closed = false;
};

class TfrmBaseDataLeftManager : public TfrmBaseDataManager {
    Q_OBJECT
public:
    TfrmBaseDataLeftManager(AppContext& ctx, const QString& formName, const QString& caption,
                            QWidget* parent = nullptr);

    // --- operations
    // Adds the searchable columns (addSearchField) in their fixed order.
    virtual void FillComboBoxField();
    // Stores the search (the settled filter from its radio buttons) and lists its bills.
    virtual void SearchRecord(const QDate& ABeginDate, const QDate& AEndDate, const QString& AFieldName,
                              const QString& AFieldValue, bool ALike, TBillState ABs);
    // The search reset to the current month, no field, all states, and run.
    void RefreshRecord() override;

    // --- left panel
    QFrame* pnlLeft;
    QListWidget* lsbYear;
    QListWidget* lsbMonth;
    QGroupBox* gbState; // "选项"
    QRadioButton* btnShed;
    QRadioButton* btnNotSh;
    QRadioButton* btnAll;
    QRadioButton* btnOvered; // shown by setSettledFilter
    QRadioButton* btnNoOver;
    FieldComboBox* cbbField;
    QLineEdit* edtKey;
    QCheckBox* cbxLike; // "确精查询": ticked = equality
    QDateEdit* dt1;
    QDateEdit* dt2;
    QPushButton* btnSearch;
    DataGrid* DBGridDetail;

    TSearchObj FSearchObj;
    const QList<TFieldObj>& fields() const { return m_fields; }
    // The search button: dates, field (kept when none is chosen), text and tick.
    void btnSearchClick();
    // The lines of the current bill into DBGridDetail.
    void ShowDetail();
    // The list again with the same search, the bill `billCode` current when still listed.
    void ReloadList(const QString& billCode);
    // "今天" for the year and month lists and the first search; tests set it.
    QDate today;

protected:
    // The bills of a search, their footer sums (one row, by field name) and the lines of one bill.
    virtual BoundSql ListQuery(const TSearchObj& search) = 0;
    virtual BoundSql ListTotals(const TSearchObj& search, const QStringList& fields) = 0;
    virtual BoundSql DetailQuery(const QString& billCode) = 0;
    // The delivery and receipt lists show "已结算单据" and "未结算单据".
    void setSettledFilter(bool on);
    void addSearchField(const QString& enName, const QString& chName);
    // The current bill's number, empty when there is none.
    QString currentBillCode() const;
    // "单据历史" of the current bill (the more menu's mmHistory).
    void showHistory();

    void AfterFormShow() override;
    bool enterPressed(QWidget* control) override;

private:
    void yearChosen(int item);
    void monthChosen(int item);
    void stateChosen();
    void runSearch();
    void selectCurrentYearAndMonth();
    QList<TFieldObj> m_fields;
    QButtonGroup* m_states;
    QString m_lastField;
};

} // namespace vx
