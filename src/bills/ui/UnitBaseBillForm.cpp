/*
 * Implements the entry dialog shared by all bill types, plus a warehouse combo box whose first
 * item opens the new-warehouse dialog. The constructor builds the tool bar, the title strip, an
 * empty header grid and footer that derived windows fill, a barcode strip and the line grid. The
 * line grid pairs an EntryGridModel with a BillCellDelegate that reports back to this window as
 * its EntryCellHost. AddRecord, EditRecord and ViewRecord each prepare a mode (FOpt) and then run
 * the dialog. The first show applies saved column widths, list captions, rights and the tab order.
 * Typing, Enter, picking, scanning and source bills fill lines through the model; Save checks the
 * bill, stores it through BillFlow, locks the inputs and runs the after-save confirm and print,
 * while done guards unsaved work and writes the settings.
 */
#include "bills/ui/UnitBaseBillForm.h"

#include "bills/BillFlow.h"
#include "bills/BillService.h"
#include "bills/BillSource.h"
#include "bills/EntryLookups.h"
#include "bills/LineServices.h"
#include "bills/Numbering.h"
#include "bills/ui/BusBillLists.h"
#include "bills/ui/GoodsPicking.h"
#include "bills/ui/Unit_QueryPrice.h"
#include "bills/ui/Unit_SelectDBill.h"
#include "common/IniFile.h"
#include "common/Progress.h"
#include "common/UserError.h"
#include "data/UnitDm.h"
#include "masterdata/ui/Unit_EditCkInfo.h"
#include "masterdata/ui/Unit_SelectEmp.h"
#include "ui/AppContext.h"
#include "ui/Unit_strGridColSet.h"
#include "ui/WindowRegistry.h"

#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vx::bills {

// ---------------------------------------------------------------- warehouse box

StockComboBox::StockComboBox(AppContext& ctx, QWidget* parent) : QComboBox(parent), m_ctx(ctx) {
    // The box is not editable: a warehouse can only be chosen from the list. activated fires only
    // on a user choice.
    setEditable(false);
    connect(this, &QComboBox::activated, this, &StockComboBox::chosen);
}

QString StockComboBox::addItemText() {
    // A sentinel first item; name() reports it as no warehouse.
    return QStringLiteral("==新增仓库==");
}

// Rebuilds the list from the active warehouses and keeps the current name when it is still listed.
// If the name is gone, findText gives -1 and nothing is selected. If the query fails, only the
// sentinel remains and the error is shown.
void StockComboBox::refill() {
    const QString keep = name();
    m_filling = true;
    clear();
    addItem(addItemText());
    try {
        addItems(ActiveWarehouseNames(m_ctx.dm));
    } catch (const std::exception& e) {
        m_ctx.messages.error(ErrorText(e), captionError());
    }
    setCurrentIndex(findText(keep));
    m_filling = false;
}

void StockComboBox::showPopup() {
    // Reloading on every drop-down makes warehouses added elsewhere appear without reopening the
    // window.
    refill();
    QComboBox::showPopup();
}

// A name missing from the list is appended, so a stored bill's warehouse still shows. An empty
// name clears the selection. m_last records the name so that choosing the sentinel can return to
// it.
void StockComboBox::setName(const QString& name) {
    m_filling = true;
    if (findText(name) < 0 && !name.isEmpty())
        addItem(name);
    setCurrentIndex(name.isEmpty() ? -1 : findText(name));
    m_last = name;
    m_filling = false;
}

QString StockComboBox::name() const {
    const QString t = currentText();
    // The sentinel and no selection both read as empty, which warehouseChosen treats as no
    // warehouse.
    return t == addItemText() ? QString() : t.trimmed();
}

// Choices made during refill or setName are ignored.
void StockComboBox::chosen(int index) {
    if (m_filling)
        return;
    // An ordinary item just becomes the remembered choice.
    if (itemText(index) != addItemText()) {
        m_last = itemText(index);
        return;
    }
    // The sentinel opens the new-warehouse dialog. The list is then reloaded and the previous
    // choice restored, so the sentinel never stays selected.
    masterdata::TfrmEditCkInfo dlg(m_ctx, this);
    dlg.AddRecord();
    refill();
    setName(m_last);
}

// ---------------------------------------------------------------- the window

TfrmBaseBillForm::TfrmBaseBillForm(AppContext& ctx, BillCode type, QWidget* parent)
    : TfrmBase(parent), m_ctx(ctx), m_dm(ctx.dm), m_type(type), m_layout(LayoutOf(type)) {
    const BillTypeInfo& info = BillType(type);
    // The object name drops the first character of the entry window name. It names the settings
    // file and lets the list window find this window.
    setObjectName(info.entryWindow.mid(1));
    setWindowTitle(info.billName);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);
    root->setSpacing(4);

    // Tool bar.
    auto* tools = new QHBoxLayout;
    // autoDefault is off so Enter in a header field cannot press a tool button; Enter is handled
    // by enterPressed.
    const auto button = [this, tools](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(72);
        tools->addWidget(b);
        return b;
    };
    btnAdd = button("btnAdd", QStringLiteral("新建"));
    btnSave = button("btnSave", QStringLiteral("保存"));
    btnSH = button("btnSH", QStringLiteral("审核"));
    btnPrint = button("btnPrint", QStringLiteral("打印"));
    btnMore = button("btnMore", QStringLiteral("更多"));
    tools->addStretch();
    btnClose = button("btnClose", QStringLiteral("关闭"));
    root->addLayout(tools);
    // Every entry window saves and confirms from the keyboard.
    btnSave->setShortcut(QKeySequence::Save);
    btnSave->setToolTip(QStringLiteral("保存（Ctrl+S）"));
    btnSH->setShortcut(Qt::Key_F9);
    btnSH->setToolTip(QStringLiteral("审核（F9）"));
    // Print stays disabled until a saved bill exists: showEvent and finishSaved enable it. Without
    // a report window, the tooltip explains why.
    btnPrint->setEnabled(false);
    if (!printable())
        btnPrint->setToolTip(NotAvailableText());
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintBill(); });

    mMenu = new QMenu(this);
    mMenu->setObjectName(QStringLiteral("mMenu"));
    N3 = mMenu->addAction(QStringLiteral("表格列设置"));
    N3->setObjectName(QStringLiteral("N3"));
    // The "select bill" submenu stays hidden until addSourceCommand gives it an entry.
    N4 = mMenu->addMenu(QStringLiteral("选择单据"));
    N4->setObjectName(QStringLiteral("N4"));
    N4->menuAction()->setVisible(false);
    // The history command exists only when a history window is registered.
    if (ctx.windows && ctx.windows->billHistory) {
        QAction* history = mMenu->addAction(QStringLiteral("单据历史"));
        history->setObjectName(QStringLiteral("mmHistory"));
        connect(history, &QAction::triggered, this, [this] {
            // History needs a bill code; an empty code only warns.
            const QString code = edtCode->text().trimmed();
            if (code.isEmpty())
                m_ctx.messages.warning(QStringLiteral("单据还没有保存，没有历史记录。"), captionWarning());
            else
                m_ctx.windows->billHistory(m_ctx, this, code);
        });
    }
    btnMore->setMenu(mMenu);

    // Title strip.
    auto* title = new QHBoxLayout;
    lbTitle = new QLabel(info.billName, this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    QFont big = lbTitle->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    lbTitle->setFont(big);
    title->addWidget(lbTitle);
    title->addSpacing(12);
    imgYes = new QLabel(QStringLiteral("已审核"), this);
    imgYes->setObjectName(QStringLiteral("imgYes"));
    imgNo = new QLabel(QStringLiteral("未审核"), this);
    imgNo->setObjectName(QStringLiteral("imgNo"));
    // Both stamps are laid out; showStamp makes exactly one of them visible.
    for (QLabel* stamp : {imgYes, imgNo}) {
        stamp->setAlignment(Qt::AlignCenter);
        stamp->setMinimumWidth(64);
        title->addWidget(stamp);
    }
    imgYes->setStyleSheet(
        QStringLiteral("QLabel { color: #C00000; border: 2px solid #C00000; border-radius: 4px;"
                       " font-weight: bold; padding: 2px 6px; }"));
    imgNo->setStyleSheet(
        QStringLiteral("QLabel { color: #808080; border: 2px solid #A0A0A0; border-radius: 4px;"
                       " font-weight: bold; padding: 2px 6px; }"));
    title->addStretch();
    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    // Read-only: the number comes from GetBillCode or from the loaded bill.
    edtCode->setReadOnly(true);
    edtCode->setMinimumWidth(170);
    dDate = new QDateEdit(QDate::currentDate(), this);
    dDate->setObjectName(QStringLiteral("dDate"));
    dDate->setCalendarPopup(true);
    dDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edtMyCode = new QLineEdit(this);
    edtMyCode->setObjectName(QStringLiteral("edtMyCode"));
    const auto titleLabel = [this, title](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        title->addWidget(l);
    };
    titleLabel("lbCode", QStringLiteral("单据编号"));
    title->addWidget(edtCode);
    titleLabel("lbDate", QStringLiteral("业务日期"));
    title->addWidget(dDate);
    titleLabel("lbMyCode", QStringLiteral("自定义单号"));
    title->addWidget(edtMyCode);
    root->addLayout(title);

    // Header: the handler and note here, the rest from the derived window.
    edtEmp = new QLineEdit(this);
    edtEmp->setObjectName(QStringLiteral("edtEmp"));
    // Read-only: the handler is set by the default employee or by pickEmployee.
    edtEmp->setReadOnly(true);
    btnEmp = new QToolButton(this);
    btnEmp->setObjectName(QStringLiteral("btnEmp"));
    btnEmp->setText(QStringLiteral("..."));
    edtNote = new QLineEdit(this);
    edtNote->setObjectName(QStringLiteral("edtNote"));
    // The header grid starts empty; setEditable and the first-focus search walk it with
    // collectWidgets.
    m_header = new QGridLayout;
    m_header->setHorizontalSpacing(6);
    m_header->setVerticalSpacing(4);
    root->addLayout(m_header);

    // Scan strip.
    auto* scan = new QHBoxLayout;
    edtSN = new QLineEdit(this);
    edtSN->setObjectName(QStringLiteral("edtSN"));
    edtSN->setMinimumWidth(220);
    scan->addWidget(new QLabel(QStringLiteral("扫描条码"), this));
    scan->addWidget(edtSN);
    auto* scanHint = new QLabel(QStringLiteral("（扫描枪扫入条码后回车，相同商品数量自动加1）"), this);
    scanHint->setStyleSheet(QStringLiteral("QLabel { color: #808080; }"));
    scan->addWidget(scanHint);
    scan->addStretch();
    root->addLayout(scan);

    // buildGrid creates strGrid, so it must run before the grid is added here.
    buildGrid();
    root->addWidget(strGrid, 1);

    // The footer starts empty; setEditable locks its inputs along with the header.
    m_footer = new QHBoxLayout;
    root->addLayout(m_footer);

    // Grid context menu.
    pMenu = new QMenu(this);
    pMenu->setObjectName(QStringLiteral("pMenu"));
    mmPrint = pMenu->addAction(QStringLiteral("打印单据"));
    mmPrint->setObjectName(QStringLiteral("mmPrint"));
    // Disabled until a saved bill can print, like btnPrint.
    mmPrint->setEnabled(false);
    connect(mmPrint, &QAction::triggered, this, [this] { PrintBill(); });
    mmDel = pMenu->addAction(QStringLiteral("删除选中行"));
    mmDel->setObjectName(QStringLiteral("mmDel"));
    N2 = pMenu->addAction(QStringLiteral("复制表格信息"));
    N2->setObjectName(QStringLiteral("N2"));
    mmAddRow = pMenu->addAction(QStringLiteral("增加表格行"));
    mmAddRow->setObjectName(QStringLiteral("mmAddRow"));
    // Hidden by default; the grid keeps its fixed number of rows unless this command is shown.
    mmAddRow->setVisible(false);
    mmClean = pMenu->addAction(QStringLiteral("清除表格数据"));
    mmClean->setObjectName(QStringLiteral("mmClean"));
    strGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(strGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pMenu->popup(strGrid->viewport()->mapToGlobal(p)); });

    connect(btnAdd, &QPushButton::clicked, this, &TfrmBaseBillForm::btnAddClick);
    connect(btnSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(btnSH, &QPushButton::clicked, this, &TfrmBaseBillForm::btnSHClick);
    // Close goes through reject and so through done, which guards unsaved work.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnEmp, &QToolButton::clicked, this, &TfrmBaseBillForm::pickEmployee);
    connect(N3, &QAction::triggered, this, &TfrmBaseBillForm::setColumns);
    connect(mmDel, &QAction::triggered, this, &TfrmBaseBillForm::deleteCurrentLine);
    connect(N2, &QAction::triggered, this, &TfrmBaseBillForm::copyGrid);
    connect(mmClean, &QAction::triggered, this, &TfrmBaseBillForm::cleanGrid);
    connect(mmAddRow, &QAction::triggered, this, [this] { m_grid->appendRow(); });

    // New only becomes available after a new bill was saved or confirmed.
    btnAdd->setEnabled(false);
    // Default size; GetFormInfo resizes the window on its first show.
    resize(916, 599);
}

TfrmBaseBillForm::~TfrmBaseBillForm() = default;

void TfrmBaseBillForm::buildGrid() {
    // The model starts with BillGridRows empty rows and takes the account settings for its
    // calculations.
    m_grid = new EntryGridModel(m_type, m_dm.Set, BillGridRows, this);
    strGrid = new QTableView(this);
    strGrid->setObjectName(QStringLiteral("strGrid"));
    strGrid->setModel(m_grid);
    strGrid->verticalHeader()->hide();
    strGrid->verticalHeader()->setDefaultSectionSize(24);
    strGrid->horizontalHeader()->setMinimumHeight(30);
    strGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    strGrid->horizontalHeader()->setStretchLastSection(true); // the note takes a wide window's room
    strGrid->setAlternatingRowColors(true);
    strGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    strGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Any key starts editing, so typing on a code cell opens the search key at once.
    strGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
    // Enter moves from cell to cell; Tab and Shift+Tab leave the grid for the next field.
    strGrid->setTabKeyNavigation(false);
    strGrid->setStyleSheet(QStringLiteral(
        "QTableView { gridline-color: #D7D7D7; alternate-background-color: #F5F5F5; background: white; }"
        "QHeaderView::section { background: #DAECF9; border: 1px solid #D7D7D7; padding-left: 6px; }"));
    // The window is the delegate's host. It also filters the grid's events to catch FocusIn.
    m_delegate = new BillCellDelegate(*m_grid, *this, this);
    strGrid->setItemDelegate(m_delegate);
    strGrid->installEventFilter(this);

    // Parented to the viewport so the buttons scroll with the cells; placeGridButtons moves and
    // shows them.
    btnSelectSP = new QToolButton(strGrid->viewport());
    btnSelectSP->setObjectName(QStringLiteral("btnSelectSP"));
    btnSelectSP->setText(QStringLiteral("..."));
    btnSelectSP->hide();
    btnSelectPrice = new QToolButton(strGrid->viewport());
    btnSelectPrice->setObjectName(QStringLiteral("btnSelectPrice"));
    btnSelectPrice->setText(QStringLiteral("..."));
    btnSelectPrice->hide();
    connect(btnSelectSP, &QToolButton::clicked, this, &TfrmBaseBillForm::pickGoods);
    connect(btnSelectPrice, &QToolButton::clicked, this, &TfrmBaseBillForm::queryPrice);
    // The buttons follow the current cell through cursor moves, model resets, scrolling and column
    // resizes.
    connect(strGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmBaseBillForm::placeGridButtons);
    connect(m_grid, &QAbstractItemModel::modelReset, this, &TfrmBaseBillForm::placeGridButtons);
    connect(strGrid->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TfrmBaseBillForm::placeGridButtons);
    connect(strGrid->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TfrmBaseBillForm::placeGridButtons);
    connect(strGrid->horizontalHeader(), &QHeaderView::sectionResized, this,
            &TfrmBaseBillForm::placeGridButtons);
    connect(strGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // A double click on the code or name column opens the picker, but only while editing is
        // possible.
        if (FOpt != otView && strGrid->isEnabled() && (index.column() == 1 || index.column() == 2))
            pickGoods();
    });
}

int TfrmBaseBillForm::rowCount() const {
    return m_grid->rowCount();
}

const BillLine& TfrmBaseBillForm::line(int row) const {
    return m_grid->line(row);
}

QString TfrmBaseBillForm::cellText(int row, int column) const {
    return m_grid->displayText(row, column);
}

void TfrmBaseBillForm::setLine(int row, const BillLine& l) {
    m_grid->setLine(row, l);
}

GridCursor TfrmBaseBillForm::cursor() const {
    const QModelIndex i = strGrid->currentIndex();
    // Without a current cell, the result is a default-constructed GridCursor.
    return i.isValid() ? GridCursor{i.row(), i.column()} : GridCursor{};
}

void TfrmBaseBillForm::setCursor(int row, int column) {
    // The focus is set first, so the chosen cell is current in the focused grid.
    strGrid->setFocus();
    strGrid->setCurrentIndex(m_grid->index(row, column));
}

void TfrmBaseBillForm::placeGridButtons() {
    const GridCursor at = cursor();
    // Nothing is shown in view mode, while the grid is disabled, or when no row is current.
    const bool editing = FOpt != otView && strGrid->isEnabled() && at.row >= 0;
    const auto place = [this, at](QToolButton* b, bool show) {
        if (!show) {
            b->hide();
            return;
        }
        const QRect r = strGrid->visualRect(m_grid->index(at.row, at.column));
        const int w = std::min(22, r.width());
        // The button is at most 22 px wide, right-aligned in the cell, and as tall as the cell.
        // For a cell spanning x 100 to 189 it covers x 168 to 189.
        b->setGeometry(r.right() - w + 1, r.top(), w, r.height());
        b->show();
        b->raise();
    };
    place(btnSelectSP, editing && (at.column == 1 || at.column == 2));
    // The price button shows only in the price column of business bills and never on a stock-take.
    place(btnSelectPrice, editing && at.column == GridColumn(m_layout, LineField::Price) &&
                              m_layout != LineLayout::StockTaking &&
                              BillType(m_type).family == BillFamily::Business);
}

namespace {

// Every widget a layout holds, nested layouts and the widgets inside containers included.
void collectWidgets(QLayout* layout, QList<QWidget*>& out) {
    // A null layout adds nothing. Every child widget of an item is added too, so the result can
    // repeat widgets and includes labels; callers filter by type.
    if (!layout)
        return;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget()) {
            out.append(w);
            out.append(w->findChildren<QWidget*>());
        } else {
            collectWidgets(item->layout(), out);
        }
    }
}

} // namespace

// Locking makes line edits read-only, so their text can still be selected, and disables combos,
// buttons and spin boxes. Other widgets are left alone.
void TfrmBaseBillForm::setEditable(bool on) {
    strGrid->setEnabled(on);
    if (on) {
        // Only what the locking call changed is reopened, so boxes that are always read-only
        // (code, handler) stay that way.
        for (QWidget* w : std::as_const(m_locked)) {
            if (auto* box = qobject_cast<QLineEdit*>(w))
                box->setReadOnly(false);
            else
                w->setEnabled(true);
        }
        m_locked.clear();
    } else {
        QList<QWidget*> inputs{dDate, edtMyCode, edtSN};
        collectWidgets(m_header, inputs);
        collectWidgets(m_footer, inputs);
        for (QWidget* w : std::as_const(inputs)) {
            // A widget reached twice through collectWidgets is locked once.
            if (m_locked.contains(w))
                continue;
            if (auto* box = qobject_cast<QLineEdit*>(w)) {
                // Boxes that are already read-only or disabled are not recorded, so unlocking will
                // not open them.
                if (box->isReadOnly())
                    continue;
                box->setReadOnly(true);
            } else if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractButton*>(w) ||
                       qobject_cast<QAbstractSpinBox*>(w)) {
                if (!w->isEnabled())
                    continue;
                w->setEnabled(false);
            } else {
                continue;
            }
            m_locked.append(w);
        }
    }
    // Locking hides the cell buttons and unlocking can show them again.
    placeGridButtons();
}

// Both the exact value and the shown text are stored. While the text is unchanged, boxFigure
// returns the exact value even when fmt shows fewer digits than it holds. A nullopt value shows as
// a default Currency.
void TfrmBaseBillForm::showFigure(QLineEdit* box, const std::optional<Currency>& value, const QString& fmt) {
    const Currency v = value.value_or(Currency());
    box->setText(v.format(fmt));
    box->setProperty("vxFigure", QVariant::fromValue(v.raw()));
    box->setProperty("vxShown", box->text());
}

Currency TfrmBaseBillForm::boxFigure(const QLineEdit* box) {
    const QString text = box->text();
    // Edited text is parsed again; blank text gives a default Currency.
    if (box->property("vxShown").toString() == text && box->property("vxFigure").isValid())
        return Currency::fromRaw(box->property("vxFigure").toLongLong());
    return IsFilled(text) ? CellNumber(text) : Currency();
}

// ---------------------------------------------------------------- typing

int TfrmBaseBillForm::countColumn() const {
    // A stock-take is counted into its counted-stock column; other bills use the quantity. The
    // cursor lands there after goods are filled.
    return GridColumn(m_layout, m_layout == LineLayout::StockTaking ? LineField::PdQty : LineField::Qty);
}

void TfrmBaseBillForm::cellTyped(int row, int column, const QString& text) {
    // The code column holds a search key, so typing there changes nothing in the row.
    if (row < 0 || row >= rowCount() || column == 1)
        return;
    // A half-typed figure ("-", "1.") leaves the row as it was until it reads as a number.
    m_grid->typed(row, column, text);
    // The totals follow each key.
    showTotals();
}

bool TfrmBaseBillForm::cellCommitted(int row, int column, const QString& text) {
    // A column with no line field refuses any text.
    if (row < 0 || row >= rowCount() || !FieldAtColumn(m_layout, column))
        return false;
    if (column == 1) {
        // The code column takes a search key; the goods picked fill the row.
        m_typed = text.trimmed();
        return m_typed == line(row).spCode.trimmed();
    }
    const EntryGridModel::Edit e = m_grid->commit(row, column, text);
    showTotals();
    // A figure that does not parse shows an error and returns false, so the delegate keeps the
    // cursor on the cell.
    if (e == EntryGridModel::Edit::NotANumber) {
        m_ctx.messages.error(NotANumberText(text), captionError());
        return false;
    }
    return true;
}

void TfrmBaseBillForm::cellReverted(int row) {
    // Undoes what cellTyped applied while the editor was open.
    m_grid->revert(row);
    showTotals();
}

void TfrmBaseBillForm::showTotals() {
    // A stock-take shows no totals.
    if (m_layout != LineLayout::StockTaking)
        showTotals(m_grid->totals());
}

int TfrmBaseBillForm::nextColumn(int column) const {
    // A count is typed goods by goods, scanned or imported: Enter stays on its cell.
    if (m_layout == LineLayout::StockTaking)
        return column;
    // Enter order for business bills: quantity, price, discount, discounted price, note, next row.
    // For other bills: quantity, price, amount, note. An amount in a business bill also goes to
    // the note, and any other column goes to the quantity.
    const int price = GridColumn(m_layout, LineField::Price);
    const int qty = GridColumn(m_layout, LineField::Qty);
    const int note = GridColumn(m_layout, LineField::Note);
    if (column == qty)
        return price;
    if (m_layout == LineLayout::Business) {
        if (column == price)
            return GridColumn(m_layout, LineField::Jk);
        if (column == GridColumn(m_layout, LineField::Jk))
            return GridColumn(m_layout, LineField::JkPrice);
        if (column == GridColumn(m_layout, LineField::JkPrice) ||
            column == GridColumn(m_layout, LineField::Money))
            return note;
    } else {
        if (column == price)
            return GridColumn(m_layout, LineField::Money);
        if (column == GridColumn(m_layout, LineField::Money))
            return note;
    }
    if (column == note)
        return -1; // next row
    return qty;
}

void TfrmBaseBillForm::gridEnter(int row, int column) {
    // Enter does nothing in view mode, on a locked grid, or without a current row.
    if (FOpt == otView || !strGrid->isEnabled() || row < 0)
        return;
    if (column == 1) {
        // The key is cleared before use, so a later Enter cannot search with a stale key.
        const QString key = m_typed;
        m_typed.clear();
        // A row that already has goods and an untouched code moves on to the count. Any other key
        // searches, and searchGoods turns a null key into "".
        if (HasGoods(line(row)) && (key.isEmpty() || key == line(row).spCode.trimmed()))
            setCursor(row, countColumn());
        else
            searchGoods(key);
        return;
    }
    const int next = nextColumn(column);
    if (next >= 0) {
        setCursor(row, next);
        return;
    }
    // Enter on the note of the last row saves the bill.
    if (row + 1 >= rowCount()) {
        Save();
        return;
    }
    // Otherwise the cursor moves to the code cell of the next row.
    setCursor(row + 1, 1);
}

bool TfrmBaseBillForm::enterPressed(QWidget* control) {
    // Enter in the barcode box scans; Enter on the grid, not in an editor, acts on the current
    // cell.
    if (control == edtSN) {
        scanBarcode();
        return true;
    }
    if (control == strGrid || control == strGrid->viewport()) {
        gridEnter(cursor().row, cursor().column);
        return true;
    }
    return TfrmBase::enterPressed(control);
}

// ---------------------------------------------------------------- goods

bool TfrmBaseBillForm::warehouseChosen() {
    // The picker and FillSpToGrid both need a warehouse name. Without one, the user is told and
    // the warehouse list drops down.
    if (!ckName().isEmpty())
        return true;
    m_ctx.messages.information(QStringLiteral("请选择仓库。"), captionInfo());
    dropDownStock();
    return false;
}

namespace {
// Purchase bills and their returns share the "JH" picker, sales bills and returns share "XS";
// every other type passes its own type code.
QString pickerMode(BillCode type) {
    switch (type) {
    case BillCode::JH:
    case BillCode::TH:
        return QStringLiteral("JH");
    case BillCode::XS:
    case BillCode::XT:
        return QStringLiteral("XS");
    default:
        return BillType(type).typeCode;
    }
}
} // namespace

void TfrmBaseBillForm::searchGoods(const QString& key) {
    if (!warehouseChosen())
        return;
    // A null key would make PickGoods browse all goods, so it is passed as "" to keep the search
    // path.
    fillGoods(PickGoods(m_ctx, this, pickerMode(m_type), ckName(), key.isNull() ? QStringLiteral("") : key));
}

void TfrmBaseBillForm::pickGoods() {
    if (FOpt == otView || !warehouseChosen())
        return;
    // No key: the picker browses all goods.
    fillGoods(PickGoods(m_ctx, this, pickerMode(m_type), ckName()));
}

void TfrmBaseBillForm::fillGoods(const QStringList& codes) {
    if (codes.isEmpty())
        return;
    // Filling starts at the current row, or at row 0 when none is current.
    const int current = std::max(0, cursor().row);
    // FillTargetRows chooses one row per code from the current row on. When the grid has too
    // little room, it keeps only the rows that fit and sets truncated.
    const FillTargets targets = FillTargetRows(m_grid->lines(), current, int(codes.size()));
    int last = current;
    try {
        for (int i = 0; i < targets.rows.size(); ++i) {
            const std::optional<Row> goods = GoodsByCode(m_dm, codes[i]);
            // A code that no longer finds its goods is skipped, and its target row is left as it
            // was.
            if (!goods)
                continue;
            const int row = targets.rows[i];
            setLine(row, FillSpToGrid(m_dm, m_type, *goods, ckName()));
            last = row;
        }
    } catch (const std::exception& e) {
        // An error stops the loop; rows already filled stay, and the totals still refresh.
        showError(e);
    }
    if (targets.truncated)
        m_ctx.messages.warning(GridTooSmallText(), captionWarning());
    showTotals();
    // The cursor ends on the count cell of the last row filled, or of the current row when nothing
    // was filled.
    setCursor(last, countColumn());
}

void TfrmBaseBillForm::scanBarcode() {
    const QString sn = edtSN->text().trimmed();
    // An empty scan, view mode or a locked grid ignores the Enter.
    if (sn.isEmpty() || FOpt == otView || !strGrid->isEnabled())
        return;
    if (!warehouseChosen())
        return;
    try {
        const QList<Row> found = GoodsByBarcode(m_dm, sn);
        if (found.isEmpty()) {
            // An unknown barcode is selected again, so the next scan replaces it.
            m_ctx.messages.warning(UnknownBarcodeText(), captionWarning());
            edtSN->setFocus();
            edtSN->selectAll();
            return;
        }
        QString code = RowText(found.first(), QStringLiteral("SPCODE")).trimmed();
        // Several goods sharing the barcode let the user choose one. Cancelling returns at once,
        // before the box is refocused.
        if (found.size() > 1) {
            const std::optional<QString> picked =
                PickGoodsOfBarcode(m_ctx, this, pickerMode(m_type), ckName(), sn);
            if (!picked)
                return;
            code = *picked;
        }
        int row = -1;
        // The first row holding the same trimmed code takes the scan.
        for (int r = 0; r < rowCount() && row < 0; ++r)
            if (line(r).spCode.trimmed() == code)
                row = r;
        if (row >= 0) {
            BillLine l = line(row);
            // A row with the goods already on it gets one more unit instead of a second line.
            AddScannedUnit(m_layout, l, m_dm.Set);
            setLine(row, l);
        } else {
            // New goods go into the first row without goods. If the grid is full, a warning is
            // shown and nothing is added.
            for (int r = 0; r < rowCount() && row < 0; ++r)
                if (!HasGoods(line(r)))
                    row = r;
            if (row < 0) {
                m_ctx.messages.warning(GridTooSmallText(), captionWarning());
                return;
            }
            const std::optional<Row> goods = GoodsByCode(m_dm, code);
            if (goods)
                setLine(row, FillSpToGrid(m_dm, m_type, *goods, ckName()));
        }
        showTotals();
    } catch (const std::exception& e) {
        showError(e);
    }
    // The box is refocused and selected after each scan, so a scanner can go on at once.
    edtSN->setFocus();
    edtSN->selectAll();
}

void TfrmBaseBillForm::fillRows(const QList<BillLine>& rows) {
    // fill returns false when the rows did not all fit. An empty list clears the grid, as
    // cleanGrid uses it.
    if (!m_grid->fill(rows))
        m_ctx.messages.warning(GridTooSmallText(), captionWarning());
    showTotals();
}

void TfrmBaseBillForm::addSourceCommand(const QString& text, BillCode source) {
    // The first entry a derived window adds makes the submenu visible.
    N4->menuAction()->setVisible(true);
    QAction* a = N4->addAction(text);
    connect(a, &QAction::triggered, this, [this, source] { fillFromSource(source); });
}

void TfrmBaseBillForm::fillFromSource(BillCode source) {
    if (FOpt == otView || !strGrid->isEnabled())
        return;
    // The user picks a bill of the source type and its lines; cancelling leaves the grid
    // untouched.
    TfrmSelectDBill dlg(m_ctx, source, this);
    dlg.Query();
    dlg.exec();
    if (!dlg.FIsSelect)
        return;
    try {
        // The chosen lines are read, converted to this bill type, and then fill the grid.
        fillRows(LinesFromSource(m_type, source,
                                 ReadSourceLines(m_dm, source, dlg.billCode(), dlg.chosenLines())));
    } catch (const std::exception& e) {
        showError(e);
    }
}

// ---------------------------------------------------------------- grid commands

void TfrmBaseBillForm::deleteCurrentLine() {
    // Nothing is deleted in view mode or while the grid is locked.
    if (FOpt == otView || !strGrid->isEnabled())
        return;
    // The flag is set before the question is asked. From then on, closing an edited bill saves it
    // without asking, because done checks this flag.
    ifDel = 1;
    if (!m_ctx.messages.question(DeleteLineQuestion(), captionQuestion()))
        return;
    const int row = cursor().row;
    if (row < 0 || row >= rowCount())
        return;
    // When editing, a line with goods is removed from the stored bill at once by its serial, and
    // m_changed lets the list reload. A new bill only loses the grid row.
    if (FOpt == otEdit && HasGoods(line(row))) {
        try {
            if (DeleteDetailInfo(m_dm, BillType(m_type).lineTable, m_loadedCode,
                                 int(line(row).sh.value_or(0))))
                m_changed = true;
        } catch (const std::exception& e) {
            // If the stored delete fails, the grid row stays.
            showError(e);
            return;
        }
    }
    m_grid->removeLine(row);
    showTotals();
    placeGridButtons();
}

void TfrmBaseBillForm::cleanGrid() {
    // Clearing is offered only for a new bill; PrepareEdit also disables the command.
    if (FOpt != otAdd || !strGrid->isEnabled())
        return;
    if (!m_ctx.messages.question(QStringLiteral("确定要清除表格中的数据吗？"), captionQuestion()))
        return;
    fillRows({});
}

void TfrmBaseBillForm::copyGrid() {
    QString text;
    for (int r = 0; r < rowCount(); ++r) {
        // Only rows holding goods are copied.
        if (!HasGoods(line(r)))
            continue;
        // Every column from 1 on is copied, hidden ones included, each cell followed by a tab, so
        // the serial column is left out.
        for (int c = 1; c < m_grid->columnCount(); ++c)
            text += cellText(r, c) + u'\t';
        text += u'\n';
    }
    QApplication::clipboard()->setText(text);
}

void TfrmBaseBillForm::queryPrice() {
    const int row = cursor().row;
    if (row < 0)
        return;
    try {
        // CheckRecentPriceInput throws a UserError, shown as such, when the customer or goods it
        // needs are lacking.
        CheckRecentPriceInput(m_type, cusCode(), line(row).spCode.trimmed());
    } catch (const UserError& e) {
        e.showIn(m_ctx.messages);
        return;
    }
    TfrmQueryPrice dlg(m_ctx, m_type, cusCode(), line(row).spCode.trimmed(), this);
    dlg.Query();
    dlg.exec();
    if (!dlg.picked())
        return;
    BillLine l = line(row);
    // The chosen price is recalculated as if it were typed into the price cell, so the amounts
    // follow.
    l.spPrice = dlg.price();
    RecalcAfterEdit(m_layout, l, LineField::Price, m_dm.Set);
    setLine(row, l);
    showTotals();
}

void TfrmBaseBillForm::setColumns() {
    TfrmstrGridColSet dlg(m_ctx, this);
    // The column setup dialog works directly on strGrid's columns.
    dlg.ShowME(strGrid);
}

// ---------------------------------------------------------------- header helpers

void TfrmBaseBillForm::numberKeysOnly(QLineEdit* box) {
    // The property is what eventFilter checks; the window filters the box's keys.
    box->setProperty("numberKeys", true);
    box->installEventFilter(this);
}

bool TfrmBaseBillForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->property("numberKeys").toBool() &&
        RefusedNumberKey(static_cast<QKeyEvent*>(event)))
        return true;
    // Focus arriving with no current cell, or on the serial column, goes to the code cell of the
    // first row without goods. If every row has goods, the last row gets it. With 3 rows filled
    // out of 20, that is row 3.
    if (watched == strGrid && event->type() == QEvent::FocusIn && cursor().column < 1) {
        // Tabbed into: the code cell of the first row without goods, where typing searches.
        int row = 0;
        while (row + 1 < rowCount() && HasGoods(line(row)))
            ++row;
        strGrid->setCurrentIndex(m_grid->index(row, 1));
    }
    return TfrmBase::eventFilter(watched, event);
}

void TfrmBaseBillForm::showError(const std::exception& e, const QString& prefix) {
    // A UserError without a prefix is shown in its own way; anything else becomes an error box of
    // prefix plus text.
    if (const auto* u = dynamic_cast<const UserError*>(&e); u && prefix.isEmpty()) {
        u->showIn(m_ctx.messages);
        return;
    }
    m_ctx.messages.error(prefix + ErrorText(e), captionError());
}

void TfrmBaseBillForm::pickEmployee() {
    if (FOpt == otView)
        return;
    // The name changes only when an employee was chosen.
    if (const auto emp = masterdata::PickEmployee(m_ctx, this))
        edtEmp->setText(emp->name);
}

void TfrmBaseBillForm::showStamp(bool confirmed) {
    imgYes->setVisible(confirmed);
    imgNo->setVisible(!confirmed);
}

QString TfrmBaseBillForm::modeTitle(TOpType mode) const {
    // Transfers and stock-takes drop the warehouse from their captions: "新建调货单".
    const QString name = m_type == BillCode::DB   ? QStringLiteral("调货单")
                         : m_type == BillCode::PD ? QStringLiteral("盘点单")
                                                  : BillType(m_type).billName;
    // The mode word is put before the name: otAdd gives "新建" plus the name. otView falls through
    // to "查看".
    switch (mode) {
    case otAdd:
        return QStringLiteral("新建") + name;
    case otEdit:
        return QStringLiteral("编辑") + name;
    case otView:
        break;
    }
    return QStringLiteral("查看") + name;
}

BillDocument TfrmBaseBillForm::document() const {
    BillDocument d;
    d.type = m_type;
    // The derived window fills its own header fields first; the common fields are then set from
    // the shared boxes.
    readHeader(d.header);
    d.header.billCode = edtCode->text().trimmed();
    d.header.dDate = dDate->date();
    d.header.myBillCode = edtMyCode->text().trimmed();
    d.header.billMan = edtEmp->text().trimmed();
    d.header.billNote = edtNote->text().trimmed();
    // The lines come from the model's linesToSave, so which rows are stored is decided there.
    d.lines = m_grid->linesToSave();
    return d;
}

void TfrmBaseBillForm::showLines(const QList<BillLine>& lines) {
    m_grid->showStored(lines);
    showTotals();
}

// ---------------------------------------------------------------- opening

void TfrmBaseBillForm::SetGridTitle() {
    // Titles for the first ten columns, serial through quantity, shared by every layout.
    QStringList titles = {QStringLiteral("序号"),     QStringLiteral("商品编码"), QStringLiteral("商品名称"),
                          QStringLiteral("规格型号"), QStringLiteral("单位"),     QStringLiteral("条形码"),
                          QStringLiteral("品牌"),     QStringLiteral("颜色"),     QStringLiteral("单价"),
                          QStringLiteral("数量")};
    // A stock-take keeps the first eight titles, serial through colour, and adds its own four. A
    // business bill adds discount, discounted price, amount, note and cost price. Other bills add
    // amount and note.
    if (m_layout == LineLayout::StockTaking)
        titles = titles.mid(0, 8) + QStringList{QStringLiteral("系统库存"), QStringLiteral("实际库存"),
                                                QStringLiteral("损溢数量"), QStringLiteral("备注")};
    else if (m_layout == LineLayout::Business)
        titles << QStringLiteral("折扣") << QStringLiteral("折后价") << QStringLiteral("金额")
               << QStringLiteral("备注") << QStringLiteral("成本单价");
    else
        titles << QStringLiteral("金额") << QStringLiteral("备注");
    m_grid->setTitles(titles);
    // The first eight columns get fixed widths and the rest 80, with 140 for the note. At the
    // first show, GetFormInfo replaces these with any saved widths.
    const QList<int> widths = {40, 90, 150, 90, 50, 110, 70, 60};
    for (int c = 0; c < m_grid->columnCount(); ++c)
        strGrid->setColumnWidth(c, c < widths.size() ? widths[c] : 80);
    strGrid->setColumnWidth(GridColumn(m_layout, LineField::Note), 140);
    // The cost column exists in the model but is never shown in business bills.
    if (m_layout == LineLayout::Business)
        strGrid->setColumnHidden(GridColumn(m_layout, LineField::InPrice), true);
}

bool TfrmBaseBillForm::NewRecord() {
    // Every field is reset, the default employee is filled in, and the grid goes back to
    // BillGridRows empty rows.
    showStamp(false);
    FOpt = otAdd;
    dDate->setDate(QDate::currentDate());
    edtMyCode->clear();
    edtNote->clear();
    clearHeader();
    edtEmp->setText(m_dm.GetDefaultEmp());
    m_grid->clear(BillGridRows);
    // An empty m_loadedCode marks the bill as not yet stored.
    m_loadedCode.clear();
    const BillTypeInfo& t = BillType(m_type);
    try {
        // The new number comes from the header table's BillCode field and the type's prefix. If
        // this fails, an error is shown and false is returned.
        edtCode->setText(GetBillCode(m_dm.conn(), t.headerTable, QStringLiteral("BillCode"), t.prefix));
    } catch (const std::exception& e) {
        showError(e);
        return false;
    }
    showTotals();
    return true;
}

void TfrmBaseBillForm::PrepareAdd() {
    // Titles come first, so the new rows appear under the right columns.
    SetGridTitle();
    setWindowTitle(modeTitle(otAdd));
    FOpt = otAdd;
    NewRecord();
    btnAdd->setEnabled(false);
    btnSave->setEnabled(true);
    setEditable(true);
}

bool TfrmBaseBillForm::PrepareEdit(const QString& ABillCode) {
    SetGridTitle();
    try {
        const BillDocument doc = BillService(m_dm).load(ABillCode);
        // A confirmed bill cannot be edited. Returning false keeps EditRecord from opening the
        // window.
        if (doc.header.confirmed()) {
            m_ctx.messages.warning(QStringLiteral("已审核的单据不能修改，请点击去审后再修改。"),
                                   captionWarning());
            return false;
        }
        FOpt = otEdit;
        setWindowTitle(modeTitle(otEdit));
        showStamp(false);
        btnSave->setEnabled(true);
        btnAdd->setEnabled(false);
        // The stored code is kept apart from the box: SaveEditRecord saves under it and
        // deleteCurrentLine deletes from it.
        m_loadedCode = doc.billCode().trimmed();
        edtCode->setText(m_loadedCode);
        dDate->setDate(doc.header.dDate);
        edtMyCode->setText(doc.header.myBillCode);
        edtEmp->setText(doc.header.billMan);
        edtNote->setText(doc.header.billNote);
        showHeader(doc.header);
        showLines(doc.lines);
        // Only a new bill can be cleared.
        mmClean->setEnabled(false);
        setEditable(true);
        return true;
    } catch (const std::exception& e) {
        showError(e);
        return false;
    }
}

bool TfrmBaseBillForm::PrepareView(const QString& ABillCode) {
    SetGridTitle();
    try {
        const BillDocument doc = BillService(m_dm).load(ABillCode);
        FOpt = otView;
        setWindowTitle(modeTitle(otView));
        btnSelectSP->setEnabled(false);
        btnSave->setEnabled(false);
        btnSH->setEnabled(false);
        btnAdd->setEnabled(false);
        m_loadedCode = doc.billCode().trimmed();
        edtCode->setText(m_loadedCode);
        dDate->setDate(doc.header.dDate);
        edtMyCode->setText(doc.header.myBillCode);
        edtEmp->setText(doc.header.billMan);
        edtNote->setText(doc.header.billNote);
        showHeader(doc.header);
        showLines(doc.lines);
        showStamp(doc.header.confirmed());
        // No cell can open an editor.
        strGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Locking also disables the grid.
        setEditable(false);
        // The lines stay readable: the grid scrolls, it only takes no edits.
        strGrid->setEnabled(true);
        mmAddRow->setEnabled(false);
        mmDel->setEnabled(false);
        mmClean->setEnabled(false);
        edtSN->setEnabled(false);
        // In view mode, this hides the cell buttons.
        placeGridButtons();
        return true;
    } catch (const std::exception& e) {
        showError(e);
        return false;
    }
}

void TfrmBaseBillForm::AddRecord() {
    // Prepare, then run modal until done.
    PrepareAdd();
    exec();
}

void TfrmBaseBillForm::EditRecord(const QString& ABillCode) {
    if (PrepareEdit(ABillCode))
        exec();
}

void TfrmBaseBillForm::ViewRecord(const QString& ABillCode) {
    if (PrepareView(ABillCode))
        exec();
}

namespace {

// The entry label each list column titles. Several types share a label name for different
// columns (Label1: the unit, or the receiving warehouse); a link counts where the list has the
// column and the window the label.
struct CaptionLink {
    const char* field;
    const char* label;
};
// Maps list columns to the entry labels they title. Label1 and Label6 each appear twice. When a
// list has both fields of such a pair, the later link in this table sets the text.
constexpr CaptionLink captionLinks[] = {
    {"BILLCODE", "lbCode"},
    {"MYBILLCODE", "lbMyCode"},
    {"DDATE", "lbDate"},
    {"BILLMAN", "lbEmp"},
    {"BILLNOTE", "lbNote"},
    {"BILLMONEY", "lbSumMoney"},
    {"BILLQTY", "lbSumQty"},
    {"CKNAME", "Label6"},
    {"OUTCK", "Label6"},
    {"INCK", "Label1"},
    {"LRMAN", "Label5"},
    {"CUSNAME", "Label1"},
    {"INOUTTYPE", "Label4"},
    {"CUSADDR", "lbAddr"},
    {"CUSPHONE", "lbPhone"},
    {"CUSMAN", "lbMan"},
    {"MONEYTYPE", "lbMoneyType"},
    {"SHTYPE", "lbShType"},
    {"CARNO", "lbCarNo"},
    {"DBILLCODE", "lbDBillCode"},
    {"FPCODE", "lbFPCode"},
    {"WLMONEY", "lbWLMoney"},
    {"YHMONEY", "lbYhMoney"},
    {"YSMONEY", "lbYsMoney"},
    {"GETEDMONEY", "lbGetedMoney"},
};

// The column of the list's line grid that titles a grid column of the entry window.
const char* listLineField(LineField f) {
    // SH and InPrice have no list column, so nullptr is returned and their titles stay as built.
    switch (f) {
    case LineField::SpCode:
        return "SPCODE";
    case LineField::SpName:
        return "SPNAME";
    case LineField::SpKg:
        return "SPKG";
    case LineField::SpDw:
        return "SPDW";
    case LineField::SpSn:
        return "SPSN";
    case LineField::SpPinPai:
        return "SPPINPAI";
    case LineField::SpColor:
        return "SPCOLOR";
    case LineField::Price:
        return "SPPRICE";
    case LineField::Qty:
        return "SPQTY";
    case LineField::Jk:
        return "JK";
    case LineField::JkPrice:
        return "JKPRICE";
    case LineField::Money:
        return "SPMONEY";
    case LineField::Note:
        return "SPNOTE";
    case LineField::SysQty:
        return "SPSYSQTY";
    case LineField::PdQty:
        return "SPPDQTY";
    case LineField::SH:
    case LineField::InPrice:
        break;
    }
    return nullptr;
}

// The title of `field` in a list grid; empty when the grid has no such column.
QString listTitle(const DataGrid* grid, const char* field) {
    // A null field, or a field the grid lacks, gives an empty title, which the callers skip.
    const int c = field ? grid->column(QString::fromLatin1(field)) : -1;
    return c < 0 ? QString() : grid->columnTitle(c).trimmed();
}

} // namespace

void TfrmBaseBillForm::copyListCaptions() {
    // Without an open list window of this type, the built-in captions stay.
    const TfrmBusBillList* list = TfrmBusBillList::openList(m_dm, m_type);
    if (!list)
        return;
    for (const CaptionLink& link : captionLinks) {
        // Only direct children are searched; the labels are created with this window as their
        // parent.
        auto* label = findChild<QLabel*>(QString::fromLatin1(link.label), Qt::FindDirectChildrenOnly);
        const QString title = listTitle(list->DBGridMain, link.field);
        if (!label || title.isEmpty())
            continue;
        // A label shown with a colon keeps it.
        const QString text = label->text();
        // A label ending in a colon of either width keeps it. "单据编号：" with the list title "单据编码"
        // becomes "单据编码：", and a title that already ends in that colon is used as it is.
        const QChar colon = text.endsWith(u'：') || text.endsWith(u':') ? text.back() : QChar();
        label->setText(colon.isNull() || title.endsWith(colon) ? title : title + colon);
    }
    const QFontMetrics fm = strGrid->horizontalHeader()->fontMetrics();
    // Grid titles come from the list's line grid, from column 1 on, for each column that maps to a
    // list field.
    for (int c = 1; c < m_grid->columnCount(); ++c) {
        const auto field = FieldAtColumn(m_layout, c);
        const QString title = field ? listTitle(list->DBGridDetail, listLineField(*field)) : QString();
        if (title.isEmpty())
            continue;
        m_grid->setHeaderData(c, Qt::Horizontal, title);
        // A longer title than the built-in one widens its column rather than being cut.
        const int need = fm.horizontalAdvance(title) + 16;
        if (!strGrid->isColumnHidden(c) && strGrid->columnWidth(c) < need)
            strGrid->setColumnWidth(c, need);
    }
}

void TfrmBaseBillForm::showEvent(QShowEvent* event) {
    // Settings, captions, rights and print state are applied only on the first show, after the
    // Prepare step has set the mode and titles.
    const bool first = !m_infoRead;
    if (first) {
        m_infoRead = true;
        GetFormInfo();
        copyListCaptions();
        ApplyModuleRights(this, m_dm, BillType(m_type).module);
        // Print is enabled only for a saved bill and only when a report window exists.
        btnPrint->setEnabled(printable() && FIfsave);
        mmPrint->setEnabled(printable() && FIfsave);
    }
    TfrmBase::showEvent(event);
    // Placed on every show, because cell geometry is only final once the window is visible.
    placeGridButtons();
    if (first)
        followTheScreen();
}

void TfrmBaseBillForm::followTheScreen() {
    // Tab goes as the eye reads: the fields above the grid row by row, left to right, then the
    // grid, the fields below it, and last the tool bar.
    const QList<QWidget*> tools{btnAdd, btnSave, btnSH, btnPrint, btnMore, btnClose};
    QList<QWidget*> above, below;
    // Widgets whose top is above the grid's top count as above; the rest, the footer included,
    // count as below.
    const int gridTop = strGrid->mapTo(this, QPoint(0, 0)).y();
    for (QWidget* w : findChildren<QWidget*>()) {
        // Widgets that take no Tab focus, the grid itself, the tool bar, hidden widgets, widgets
        // inside the grid, and separate windows are left out.
        if (!(w->focusPolicy() & Qt::TabFocus) || w == strGrid || tools.contains(w) ||
            !w->isVisibleTo(this) || strGrid->isAncestorOf(w) || w->isWindow())
            continue;
        (w->mapTo(this, QPoint(0, 0)).y() < gridTop ? above : below).append(w);
    }
    const auto byRows = [this](QList<QWidget*>& ws) {
        const auto centre = [this](QWidget* w) { return w->mapTo(this, w->rect().center()); };
        std::stable_sort(ws.begin(), ws.end(),
                         [&](QWidget* a, QWidget* b) { return centre(a).y() < centre(b).y(); });
        // Widgets whose middles lie within a few pixels stand in one row: left to right there.
        for (qsizetype start = 0; start < ws.size();) {
            qsizetype end = start + 1;
            while (end < ws.size() && centre(ws[end]).y() - centre(ws[end - 1]).y() < 8)
                ++end;
            std::stable_sort(ws.begin() + start, ws.begin() + end,
                             [&](QWidget* a, QWidget* b) { return centre(a).x() < centre(b).x(); });
            start = end;
        }
    };
    byRows(above);
    byRows(below);
    const QList<QWidget*> chain = above + QList<QWidget*>{strGrid} + below + tools;
    // Linking each pair in turn makes Tab follow the chain, tool bar last.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);

    // The first field of the header takes the focus.
    QList<QWidget*> header;
    collectWidgets(m_header, header);
    // Focus goes to the first enabled header widget in reading order. Widgets in the title strip
    // are not in the header layout, so they are passed over.
    for (QWidget* w : above)
        if (header.contains(w) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            break;
        }
}

// ---------------------------------------------------------------- saving and confirming

bool TfrmBaseBillForm::CheckRecord() {
    // Both checks return false, so after the employee picker the user must save again.
    if (edtCode->text().trimmed().isEmpty()) {
        m_ctx.messages.warning(QStringLiteral("单据编号不能为空。"), captionWarning());
        edtCode->setFocus();
        return false;
    }
    if (edtEmp->text().trimmed().isEmpty()) {
        m_ctx.messages.warning(QStringLiteral("请选择经手人。"), captionWarning());
        pickEmployee();
        return false;
    }
    return true;
}

bool TfrmBaseBillForm::SaveAddRecord() {
    // true asks BillFlow to store a new bill; nullopt means it did not save, and BillFlow has
    // already reported why.
    const std::optional<BillDocument> saved =
        BillFlow(m_dm, m_ctx.messages, m_ctx.progress).save(document(), true);
    if (!saved)
        return false;
    // The stored document's code replaces the shown one, so print, confirm and later line deletes
    // use the code actually saved.
    m_loadedCode = saved->billCode();
    edtCode->setText(m_loadedCode);
    return true;
}

bool TfrmBaseBillForm::SaveEditRecord() {
    BillDocument doc = document();
    // An edit is always saved under the code it was loaded with.
    doc.header.billCode = m_loadedCode;
    return BillFlow(m_dm, m_ctx.messages, m_ctx.progress).save(doc, false).has_value();
}

bool TfrmBaseBillForm::printable() const {
    // Printing needs the window registry and its report function.
    return m_ctx.windows && m_ctx.windows->showReport;
}

void TfrmBaseBillForm::PrintBill() {
    // Only a saved bill prints: the dialog reads it from the account set.
    const QString code = m_loadedCode.isEmpty() ? edtCode->text().trimmed() : m_loadedCode;
    if (!printable() || !FIfsave || code.isEmpty())
        return;
    m_ctx.windows->showReport(m_ctx, this, {BillType(m_type).printKind, code, {}, {}, {}});
}

bool TfrmBaseBillForm::ShRecord() {
    // The stored bill is what posts: the window confirms only after its bill was saved.
    showStamp(true);
    if (!BillFlow(m_dm, m_ctx.messages).confirmStored(m_loadedCode)) {
        showStamp(false);
        return false;
    }
    // A confirmed bill can neither be saved again nor confirmed twice; m_changed lets the list
    // reload.
    btnSH->setEnabled(false);
    btnSave->setEnabled(false);
    m_changed = true;
    return true;
}

bool TfrmBaseBillForm::Save() {
    // Checking the button also makes Ctrl+S do nothing once the bill is saved or confirmed.
    if (FOpt == otView || !btnSave->isEnabled())
        return false;
    // An open cell editor commits before the bill is read.
    m_delegate->commitOpen();
    if (!CheckRecord())
        return false;
    // A new bill is inserted, an edited one updated; on failure everything stays editable.
    if (!(FOpt == otAdd ? SaveAddRecord() : SaveEditRecord()))
        return false;
    btnSave->setEnabled(false);
    // After saving the bill is locked; New becomes available only for a bill created here.
    setEditable(false);
    if (FOpt == otAdd)
        btnAdd->setEnabled(true);
    FIfsave = true;
    m_changed = true;
    finishSaved();
    return true;
}

void TfrmBaseBillForm::finishSaved() {
    btnPrint->setEnabled(printable());
    mmPrint->setEnabled(printable());
    // FisSh records whether confirming was possible before ShRecord disables the button, so
    // btnAddClick can restore that state for the next bill.
    FisSh = btnSH->isEnabled();
    const BillFlow::AfterSave after =
        BillFlow(m_dm, m_ctx.messages, m_ctx.progress).afterSave(FisSh, [this] { return ShRecord(); });
    // With the SavedPopPrint setting at 1, every save prints unless the confirm attempted after it
    // failed.
    if (m_dm.Set.SavedPopPrint == 1 && after != BillFlow::AfterSave::ConfirmFailed)
        PrintBill();
}

void TfrmBaseBillForm::btnSHClick() {
    // BillFlow receives whether the bill is saved, and confirms through ShRecord; a false result
    // leaves the window's state as it was.
    if (!BillFlow(m_dm, m_ctx.messages, m_ctx.progress).confirmButton(FIfsave, [this] { return ShRecord(); }))
        return;
    // Confirming succeeded, so the next bill's confirm button is enabled again by btnAddClick.
    FisSh = true;
    if (FOpt == otAdd)
        btnAdd->setEnabled(true);
}

// Starts a new bill in the same open window.
void TfrmBaseBillForm::btnAddClick() {
    setWindowTitle(modeTitle(otAdd));
    NewRecord();
    // The new bill is unsaved and has no stored deletions, so both flags go back to their start
    // values.
    FIfsave = false;
    ifDel = 0;
    btnAdd->setEnabled(false);
    btnSave->setEnabled(true);
    // Confirm is restored to what it was before the last bill was confirmed.
    btnSH->setEnabled(FisSh);
    mmClean->setEnabled(true);
    setEditable(true);
}

void TfrmBaseBillForm::done(int result) {
    // Only closing while the bill can still be saved is guarded; a saved, confirmed or viewed bill
    // closes at once.
    if (result == QDialog::Rejected && btnSave->isEnabled() && FOpt != otView) {
        bool hasLines = false;
        for (const BillLine& l : m_grid->lines())
            hasLines = hasLines || HasGoods(l);
        if (FOpt == otEdit) {
            // A deleted line is gone from the stored bill already: its totals must follow.
            if (ifDel == 1 ||
                m_ctx.messages.question(
                    QStringLiteral(
                        "修改状态如更改了单据信息请点【保存】按钮保存信息，点【是】按钮执行保存。"),
                    captionQuestion())) {
                if (!Save())
                    return;
            }
        } else if (hasLines &&
                   !m_ctx.messages.question(
                       QStringLiteral("当前单据还没有保存，关闭后录入的商品信息将丢失，是否关闭？"),
                       captionQuestion())) {
            return;
        }
    }
    // The window size and column widths are written on every close.
    SaveFormInfo();
    TfrmBase::done(result);
}

// ---------------------------------------------------------------- window settings

QString TfrmBaseBillForm::settingsFile() const {
    // One settings file per entry window, named after its object name.
    return m_dm.AppPath + QStringLiteral("GridDB/") + objectName() + QStringLiteral(".ini");
}

void TfrmBaseBillForm::GetFormInfo() {
    const IniFile ini(settingsFile());
    // Keys are column numbers from 1; a stored -1 hides the column, and a missing key keeps the
    // width SetGridTitle gave it.
    for (int c = 1; c < m_grid->columnCount(); ++c) {
        const QString key = QString::number(c);
        if (!ini.keyExists(QStringLiteral("FormGrid"), key))
            continue;
        const int w = ini.readInteger(QStringLiteral("FormGrid"), key, 80);
        strGrid->setColumnHidden(c, w < 0);
        if (w >= 0)
            strGrid->setColumnWidth(c, w);
    }
    // A first opening is as wide as the grid's shown columns need (916 hid the amount of a
    // delivery), and no window opens larger than the screen.
    int columns = 40;
    for (int c = 0; c < m_grid->columnCount(); ++c)
        if (!strGrid->isColumnHidden(c))
            columns += strGrid->columnWidth(c);
    int width = ini.readInteger(QStringLiteral("FormXY"), QStringLiteral("X"), std::max(916, columns));
    int height = ini.readInteger(QStringLiteral("FormXY"), QStringLiteral("Y"), 599);
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        // The size is then held within the screen's free area, less 16 px across and 40 px down.
        width = std::min(width, room.width() - 16);
        height = std::min(height, room.height() - 40);
    }
    resize(width, height);
}

void TfrmBaseBillForm::SaveFormInfo() {
    // The folder is created before writing, so a first save does not fail for lack of it.
    QDir().mkpath(m_dm.AppPath + QStringLiteral("GridDB"));
    QList<IniValue> values = {{QStringLiteral("FormXY"), QStringLiteral("X"), QString::number(width())},
                              {QStringLiteral("FormXY"), QStringLiteral("Y"), QString::number(height())}};
    for (int c = 1; c < m_grid->columnCount(); ++c)
        values.append({QStringLiteral("FormGrid"), QString::number(c),
                       QString::number(strGrid->isColumnHidden(c) ? -1 : strGrid->columnWidth(c))});
    try {
        IniFile(settingsFile()).writeStrings(values);
    } catch (const std::exception&) {
        // A folder the user cannot write keeps the defaults next time; nothing else is lost.
    }
}

} // namespace vx::bills
