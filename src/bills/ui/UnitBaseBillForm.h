#pragma once

// The base of every bill entry window: the title strip with the bill number, date and stamps,
// the handler and note, the scan box, the line grid with its Enter order and line arithmetic,
// the goods look-ups, the tool bar and the save flow. A bill type derives a window that adds its
// header fields and implements the seven operations. Every rule (arithmetic, checks, what is
// written) comes from the bill services; this window only shows their results.

#include "bills/LineRules.h"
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
class QTableWidget;
class QToolButton;

namespace vx {

struct AppContext;
class Tdm;

namespace bills {

class BillCellDelegate;

enum TOpType { otAdd, otEdit, otView };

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

class TfrmBaseBillForm : public TfrmBase {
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
    QTableWidget* strGrid;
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

    // --- the grid as texts
    int rowCount() const;
    GridLine line(int row) const;
    void setLine(int row, const GridLine& line);
    QString cellText(int row, int column) const;
    // The current grid row and column.
    GridCursor cursor() const;
    void setCursor(int row, int column);

    // --- commands (what the buttons, keys and menus call)
    bool Save();
    void btnAddClick();
    void btnSHClick();
    // Enter in a grid cell, after its editor closed.
    void gridEnter(int row, int column);
    // A cell's text as typed so far: the row is recomputed and the totals shown.
    void cellTyped(int row, int column, const QString& text);
    // A cell's editor closes with text: refused (message, old text kept) when a number cell
    // holds no number.
    bool cellCommitted(int row, int column, const QString& text);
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
    // Recomputes one row (as after a key release in it) and the totals.
    void recalcRow(int row, int column);
    void showTotals();
    // Clears the grid and puts rows filled from another bill in, numbered 1, 2, ...
    void fillRows(const QList<GridLine>& rows);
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
    void setGridEditable(bool on);
    void renumber(int fromRow, int firstNumber);
    void emptyRow(int row);
    void pickEmployee();
    void finishSaved();
    int nextColumn(int column) const;
    bool numberColumn(int column) const;
    QString m_typed; // code column text that Enter searches for
    QList<GridLine> m_lines;
    GridCursor m_typing;
    QGridLayout* m_header;
    QHBoxLayout* m_footer;
    BillCellDelegate* m_delegate;
    bool m_infoRead = false;
    bool m_writing = false;
};

} // namespace bills
} // namespace vx
