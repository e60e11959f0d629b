#pragma once

// The base of every bill entry window: the title strip with the bill number, date and stamps,
// the handler and note, the scan box, the line grid (a view of EntryGridModel, its editor in
// EntryGridView) with its Enter order, the goods look-ups and the tool bar. A bill type derives
// a window that adds its header fields and implements the seven operations. Every rule
// (arithmetic, checks, what is written, the save and confirm steps of BillFlow) comes from the
// bill services; this window only shows their results.

#include "bills/EntryGrid.h"
#include "bills/ui/EntryGridView.h"
#include "ui/UnitBase.h"

#include <QComboBox>
#include <QList>

class QAction;
class QDateEdit;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;

namespace vx {

struct AppContext;
class Tdm;

namespace bills {

class BillCellDelegate;

enum TOpType { otAdd, otEdit, otView };

// The cell the grid cursor is on.
struct GridCursor {
    int row = -1;
    int column = -1;
};

// A warehouse box that is not typable and reads the warehouses in use each time it drops down,
// after "==新增仓库==".
class StockComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit StockComboBox(AppContext& ctx, QWidget* parent = nullptr);
    void showPopup() override;
    // Refills the list as the drop-down does, keeping the current name.
    void refill();
    void setName(const QString& name);
    QString name() const;
    static QString addItemText();

private:
    void chosen(int index);
    AppContext& m_ctx;
    QString m_last;
    bool m_filling = false;
};

class TfrmBaseBillForm : public TfrmBase, public EntryCellHost {
    Q_OBJECT
public:
    TfrmBaseBillForm(AppContext& ctx, BillCode type, QWidget* parent = nullptr);
    ~TfrmBaseBillForm() override;

    // Opening: each prepares the window and shows it modally.
    void AddRecord();
    void EditRecord(const QString& ABillCode);
    void ViewRecord(const QString& ABillCode);
    // The same without showing (false when the bill cannot be opened; the reason was shown).
    void PrepareAdd();
    bool PrepareEdit(const QString& ABillCode);
    bool PrepareView(const QString& ABillCode);

    // A bill was saved, confirmed or changed in this window.
    bool changed() const { return m_changed; }
    BillCode billCode() const { return m_type; }
    LineLayout layout() const { return m_layout; }
    TOpType FOpt = otAdd;
    bool FIfsave = false;
    bool FisSh = true;
    int ifDel = 0;

    // --- controls
    QLabel* lbTitle;
    QLineEdit* edtCode;
    QDateEdit* dDate;
    QLineEdit* edtMyCode;
    QLabel* imgYes;
    QLabel* imgNo;
    QLineEdit* edtEmp;
    QToolButton* btnEmp;
    QLineEdit* edtNote;
    QLineEdit* edtSN;
    QTableView* strGrid;
    QToolButton* btnSelectSP;
    QToolButton* btnSelectPrice;
    QPushButton* btnAdd;
    QPushButton* btnSave;
    QPushButton* btnSH;
    QPushButton* btnPrint;
    QPushButton* btnMore;
    QPushButton* btnClose;
    QMenu* mMenu;
    QAction* N3; // 表格列设置
    QMenu* N4;   // 选择单据
    QMenu* pMenu;
    QAction* mmPrint;
    QAction* mmDel;
    QAction* N2;
    QAction* mmAddRow;
    QAction* mmClean;

    // --- the grid
    EntryGridModel& grid() const { return *m_grid; }
    int rowCount() const;
    const BillLine& line(int row) const;
    void setLine(int row, const BillLine& line);
    // A cell as it is displayed.
    QString cellText(int row, int column) const;
    // The current grid row and column.
    GridCursor cursor() const;
    void setCursor(int row, int column);

    // --- commands (what the buttons, keys and menus call)
    bool Save();
    void btnAddClick();
    void btnSHClick();
    // The cell editor: Enter after the editor closed, the text as typed so far (the row and
    // the totals follow it), the text it closes with (refused, with the conversion error,
    // when a figure cell holds no number), Escape.
    void gridEnter(int row, int column) override;
    void cellTyped(int row, int column, const QString& text) override;
    bool cellCommitted(int row, int column, const QString& text) override;
    void cellReverted(int row) override;
    // Enter in the code column: the goods picker over the goods matching `key`.
    void searchGoods(const QString& key);
    // The pick button: the goods picker over all goods.
    void pickGoods();
    // Puts the chosen goods into the grid as FillSpToGrid does.
    void fillGoods(const QStringList& codes);
    // Enter in the scan box.
    void scanBarcode();
    void deleteCurrentLine();
    void cleanGrid();
    void copyGrid();
    void queryPrice();
    void setColumns();
    void showTotals();
    // Clears the grid and puts rows filled from another bill in, numbered 1, 2, ...
    void fillRows(const QList<BillLine>& rows);
    // A "更多 / 选择单据" command filling the grid from lines of a `source` bill.
    void addSourceCommand(const QString& text, BillCode source);
    void fillFromSource(BillCode source);

    // On the first show, when the list window of the type is open: its column titles (captions
    // the user renamed among them) go into the labels and grid titles they stand for.
    void copyListCaptions();

    // The window settings file: GridDB/<form name>.ini.
    QString settingsFile() const;
    void GetFormInfo();
    void SaveFormInfo();

protected:
    // --- the seven operations of a bill type, in slot order
    virtual void SetGridTitle();
    virtual bool ShRecord();
    virtual bool SaveAddRecord();
    virtual bool SaveEditRecord();
    virtual void PrintBill();
    // The print dialog is registered.
    bool printable() const;
    virtual bool CheckRecord();
    virtual bool NewRecord();

    // What the derived window supplies.
    virtual QString ckName() const = 0;
    virtual void dropDownStock() = 0;
    virtual QString cusCode() const = 0;
    // Reads the header boxes into a header (numbers strictly: a text that is no number throws).
    virtual void readHeader(BillHeader& header) const = 0;
    virtual void showHeader(const BillHeader& header) = 0;
    virtual void clearHeader() = 0;
    virtual void showTotals(const GridTotals& totals) = 0;
    // Captions of the window by mode: "新建采购进货单" ...
    QString modeTitle(TOpType mode) const;
    // The goods look-ups need the bill's warehouse (a transfer both): false after telling the
    // user and dropping the missing list down.
    virtual bool warehouseChosen();
    // The grid column the cursor goes to once goods are on a row: the quantity (stock-taking:
    // the counted quantity).
    int countColumn() const;

    // The bill as the window holds it: header boxes and the rows that become lines.
    BillDocument document() const;
    // Grid rows of a stored bill.
    void showLines(const QList<BillLine>& lines);
    // The stamp of a confirmed or unconfirmed bill.
    void showStamp(bool confirmed);
    // After a save (and in view mode) the header and the grid are read-only until New.
    void setEditable(bool on);
    // A figure box (transport cost, discount, paid): shown in fmt; read back as the value
    // shown while its text is unchanged, so a stored figure is never rounded by a save.
    static void showFigure(QLineEdit* box, const std::optional<Currency>& value, const QString& fmt);
    // The box's figure; empty text is 0, other text that is no number throws the conversion
    // error.
    static Currency boxFigure(const QLineEdit* box);
    // Layout hooks for the derived window.
    QGridLayout* headerLayout() const { return m_header; }
    QHBoxLayout* footerLayout() const { return m_footer; }
    // Boxes that take number keys only.
    void numberKeysOnly(QLineEdit* box);
    // Shows an error of an operation: a UserError in its own box, anything else as an error.
    void showError(const std::exception& e, const QString& prefix = {});

    bool enterPressed(QWidget* control) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void done(int result) override;

protected:
    AppContext& m_ctx;
    Tdm& m_dm;
    const BillCode m_type;
    const LineLayout m_layout;
    QString m_loadedCode;
    bool m_changed = false;

private:
    void buildGrid();
    void placeGridButtons();
    void pickEmployee();
    void finishSaved();
    // The Tab order of the screen and the first focus, once the window is laid out.
    void followTheScreen();
    int nextColumn(int column) const;
    QString m_typed; // code column text that Enter searches for
    EntryGridModel* m_grid;
    QList<QWidget*> m_locked; // what setEditable(false) made read-only
    QGridLayout* m_header;
    QHBoxLayout* m_footer;
    BillCellDelegate* m_delegate;
    bool m_infoRead = false;
    bool m_writing = false;
};

} // namespace bills
} // namespace vx
