#include "bills/ui/UnitBaseBillForm.h"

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
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::bills {

namespace {

// Number boxes and cells take digits, '-', '.' and the editing keys; other typed text is dropped.
bool refusedNumberKey(const QKeyEvent* key) {
    const QString t = key->text();
    if (t.isEmpty() || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    for (QChar c : t)
        if (!c.isDigit() && c != u'-' && c != u'.' && c != u'\b' && c != u'\t' && c != u'\r')
            return true;
    return false;
}

} // namespace

// The cell editor: each key release recomputes the row, Enter moves on in the Enter order.
class BillCellDelegate : public QStyledItemDelegate {
public:
    explicit BillCellDelegate(TfrmBaseBillForm* form) : QStyledItemDelegate(form), m_form(form) {}

    bool refused = false;
    mutable QPointer<QLineEdit> open; // the editor of the cell being typed in

    // Takes what the open editor holds, as leaving the cell would.
    void commitOpen() {
        if (QLineEdit* e = open.data()) {
            emit commitData(e);
            emit closeEditor(e, QAbstractItemDelegate::NoHint);
        }
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* e = new QLineEdit(parent);
        e->setFrame(false);
        e->setProperty("row", index.row());
        e->setProperty("column", index.column());
        open = e;
        QObject::connect(e, &QLineEdit::textEdited, m_form,
                         [form = m_form, r = index.row(), c = index.column()](const QString& t) {
                             form->cellTyped(r, c, t);
                         });
        return e;
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        if (open == editor)
            open = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static_cast<QLineEdit*>(editor)->setText(index.data().toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        const QString text = static_cast<QLineEdit*>(editor)->text();
        auto* self = const_cast<BillCellDelegate*>(this);
        const bool taken = m_form->cellCommitted(index.row(), index.column(), text);
        // The code column keeps its goods code: what was typed there is a search key.
        self->refused = !taken && index.column() != 1;
        if (taken)
            model->setData(index, text);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* e = qobject_cast<QLineEdit*>(watched);
        if (e && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const int row = e->property("row").toInt();
            const int column = e->property("column").toInt();
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                emit commitData(e);
                const bool wasRefused = refused;
                emit closeEditor(e, QAbstractItemDelegate::NoHint);
                if (!wasRefused)
                    m_form->gridEnter(row, column);
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                // The typed text is dropped: the row goes back to its cells.
                emit closeEditor(e, QAbstractItemDelegate::RevertModelCache);
                m_form->recalcRow(row, -1);
                return true;
            }
            if (FieldAtColumn(m_form->layout(), column) && numberField(column) && refusedNumberKey(key))
                return true;
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    bool numberField(int column) const {
        const auto f = FieldAtColumn(m_form->layout(), column);
        return f && (*f == LineField::Price || *f == LineField::Qty || *f == LineField::Jk ||
                     *f == LineField::JkPrice || *f == LineField::Money || *f == LineField::PdQty);
    }
    TfrmBaseBillForm* m_form;
};

// ---------------------------------------------------------------- warehouse box

StockComboBox::StockComboBox(AppContext& ctx, QWidget* parent) : QComboBox(parent), m_ctx(ctx) {
    setEditable(false);
    connect(this, &QComboBox::activated, this, &StockComboBox::chosen);
}

QString StockComboBox::addItemText() {
    return QStringLiteral("==新增仓库==");
}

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
    refill();
    QComboBox::showPopup();
}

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
    return t == addItemText() ? QString() : t.trimmed();
}

void StockComboBox::chosen(int index) {
    if (m_filling)
        return;
    if (itemText(index) != addItemText()) {
        m_last = itemText(index);
        return;
    }
    masterdata::TfrmEditCkInfo dlg(m_ctx, this);
    dlg.AddRecord();
    refill();
    setName(m_last);
}

// ---------------------------------------------------------------- the window

TfrmBaseBillForm::TfrmBaseBillForm(AppContext& ctx, BillCode type, QWidget* parent)
    : TfrmBase(parent), m_ctx(ctx), m_dm(ctx.dm), m_type(type), m_layout(LayoutOf(type)) {
    const BillTypeInfo& info = BillType(type);
    setObjectName(info.entryWindow.mid(1));
    setWindowTitle(info.billName);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);
    root->setSpacing(4);

    // Tool bar.
    auto* tools = new QHBoxLayout;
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
    btnPrint->setEnabled(false);
    if (!printable())
        btnPrint->setToolTip(NotAvailableText());
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintBill(); });

    mMenu = new QMenu(this);
    mMenu->setObjectName(QStringLiteral("mMenu"));
    N3 = mMenu->addAction(QStringLiteral("表格列设置"));
    N3->setObjectName(QStringLiteral("N3"));
    N4 = mMenu->addMenu(QStringLiteral("选择单据"));
    N4->setObjectName(QStringLiteral("N4"));
    N4->menuAction()->setVisible(false);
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
    edtEmp->setReadOnly(true);
    btnEmp = new QToolButton(this);
    btnEmp->setObjectName(QStringLiteral("btnEmp"));
    btnEmp->setText(QStringLiteral("..."));
    edtNote = new QLineEdit(this);
    edtNote->setObjectName(QStringLiteral("edtNote"));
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

    buildGrid();
    root->addWidget(strGrid, 1);

    m_footer = new QHBoxLayout;
    root->addLayout(m_footer);

    // Grid context menu.
    pMenu = new QMenu(this);
    pMenu->setObjectName(QStringLiteral("pMenu"));
    mmPrint = pMenu->addAction(QStringLiteral("打印单据"));
    mmPrint->setObjectName(QStringLiteral("mmPrint"));
    mmPrint->setEnabled(false);
    connect(mmPrint, &QAction::triggered, this, [this] { PrintBill(); });
    mmDel = pMenu->addAction(QStringLiteral("删除选中行"));
    mmDel->setObjectName(QStringLiteral("mmDel"));
    N2 = pMenu->addAction(QStringLiteral("复制表格信息"));
    N2->setObjectName(QStringLiteral("N2"));
    mmAddRow = pMenu->addAction(QStringLiteral("增加表格行"));
    mmAddRow->setObjectName(QStringLiteral("mmAddRow"));
    mmAddRow->setVisible(false);
    mmClean = pMenu->addAction(QStringLiteral("清除表格数据"));
    mmClean->setObjectName(QStringLiteral("mmClean"));
    strGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(strGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pMenu->popup(strGrid->viewport()->mapToGlobal(p)); });

    connect(btnAdd, &QPushButton::clicked, this, &TfrmBaseBillForm::btnAddClick);
    connect(btnSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(btnSH, &QPushButton::clicked, this, &TfrmBaseBillForm::btnSHClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnEmp, &QToolButton::clicked, this, &TfrmBaseBillForm::pickEmployee);
    connect(N3, &QAction::triggered, this, &TfrmBaseBillForm::setColumns);
    connect(mmDel, &QAction::triggered, this, &TfrmBaseBillForm::deleteCurrentLine);
    connect(N2, &QAction::triggered, this, &TfrmBaseBillForm::copyGrid);
    connect(mmClean, &QAction::triggered, this, &TfrmBaseBillForm::cleanGrid);
    connect(mmAddRow, &QAction::triggered, this, [this] {
        const int row = rowCount();
        strGrid->insertRow(row);
        m_lines.append(GridLine{});
        emptyRow(row);
        const int last = row > 0 ? m_lines[row - 1].sh.toInt() : 0;
        renumber(row, last + 1);
    });

    btnAdd->setEnabled(false);
    resize(916, 599);
}

TfrmBaseBillForm::~TfrmBaseBillForm() = default;

void TfrmBaseBillForm::buildGrid() {
    strGrid = new QTableWidget(BillGridRows, ColumnCount(m_layout), this);
    strGrid->setObjectName(QStringLiteral("strGrid"));
    strGrid->verticalHeader()->hide();
    strGrid->verticalHeader()->setDefaultSectionSize(24);
    strGrid->horizontalHeader()->setMinimumHeight(30);
    strGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    strGrid->horizontalHeader()->setStretchLastSection(true); // the note takes a wide window's room
    strGrid->setAlternatingRowColors(true);
    strGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    strGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    strGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
    strGrid->setStyleSheet(QStringLiteral(
        "QTableWidget { gridline-color: #D7D7D7; alternate-background-color: #F5F5F5; background: white; }"
        "QHeaderView::section { background: #DAECF9; border: 1px solid #D7D7D7; padding-left: 6px; }"));
    m_delegate = new BillCellDelegate(this);
    strGrid->setItemDelegate(m_delegate);
    m_lines = QList<GridLine>(BillGridRows);
    for (int r = 0; r < BillGridRows; ++r)
        emptyRow(r);
    renumber(0, 1);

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
    connect(strGrid, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        placeGridButtons();
        // A click recomputes the lines as a key release does.
        if (row >= 0 && FOpt != otView)
            recalcRow(row, column);
    });
    connect(strGrid->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TfrmBaseBillForm::placeGridButtons);
    connect(strGrid->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TfrmBaseBillForm::placeGridButtons);
    connect(strGrid->horizontalHeader(), &QHeaderView::sectionResized, this,
            &TfrmBaseBillForm::placeGridButtons);
    connect(strGrid, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        if (FOpt != otView && strGrid->isEnabled() && (column == 1 || column == 2))
            pickGoods();
    });
}

void TfrmBaseBillForm::emptyRow(int row) {
    const int cols = ColumnCount(m_layout);
    for (int c = 0; c < cols; ++c) {
        auto* item = new QTableWidgetItem;
        const auto field = FieldAtColumn(m_layout, c);
        bool editable = c == 1;
        if (field)
            switch (*field) {
            case LineField::Qty:
                // A stock-taking difference follows from the count.
                editable = m_layout != LineLayout::StockTaking;
                break;
            case LineField::PdQty:
            case LineField::Price:
            case LineField::Jk:
            case LineField::JkPrice:
            case LineField::Money:
            case LineField::Note:
                editable = true;
                break;
            default:
                break;
            }
        item->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (field && *field != LineField::Note && *field != LineField::SH && c >= 8)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        strGrid->setItem(row, c, item);
    }
    const QString sh = m_lines[row].sh;
    m_lines[row] = GridLine{};
    m_lines[row].sh = sh;
    strGrid->item(row, 0)->setText(sh);
}

void TfrmBaseBillForm::renumber(int fromRow, int firstNumber) {
    for (int r = fromRow; r < rowCount(); ++r) {
        m_lines[r].sh = QString::number(firstNumber + r - fromRow);
        strGrid->item(r, 0)->setText(m_lines[r].sh);
    }
}

int TfrmBaseBillForm::rowCount() const {
    return strGrid->rowCount();
}

GridLine TfrmBaseBillForm::line(int row) const {
    return m_lines.value(row);
}

QString TfrmBaseBillForm::cellText(int row, int column) const {
    const QTableWidgetItem* item = strGrid->item(row, column);
    return item ? item->text() : QString();
}

void TfrmBaseBillForm::setLine(int row, const GridLine& l) {
    if (row < 0 || row >= rowCount())
        return;
    m_lines[row] = l;
    const QStringList cells = l.toCells(m_layout);
    for (int c = 0; c < cells.size(); ++c)
        if (QTableWidgetItem* item = strGrid->item(row, c);
            item && item->text() != cells[c] && !(row == m_typing.row && c == m_typing.column))
            item->setText(cells[c]);
}

GridCursor TfrmBaseBillForm::cursor() const {
    return GridCursor{strGrid->currentRow(), strGrid->currentColumn()};
}

void TfrmBaseBillForm::setCursor(int row, int column) {
    strGrid->setFocus();
    strGrid->setCurrentCell(row, column);
}

void TfrmBaseBillForm::placeGridButtons() {
    const int row = strGrid->currentRow();
    const int column = strGrid->currentColumn();
    const bool editing = FOpt != otView && strGrid->isEnabled() && row >= 0;
    const auto place = [this, row](QToolButton* b, int column, bool show) {
        if (!show) {
            b->hide();
            return;
        }
        const QRect r = strGrid->visualRect(strGrid->model()->index(row, column));
        const int w = std::min(22, r.width());
        b->setGeometry(r.right() - w + 1, r.top(), w, r.height());
        b->show();
        b->raise();
    };
    place(btnSelectSP, column, editing && (column == 1 || column == 2));
    place(btnSelectPrice, column,
          editing && column == GridColumn(m_layout, LineField::Price) &&
              m_layout != LineLayout::StockTaking && BillType(m_type).family == BillFamily::Business);
}

void TfrmBaseBillForm::setGridEditable(bool on) {
    strGrid->setEnabled(on);
    placeGridButtons();
}

// ---------------------------------------------------------------- typing

bool TfrmBaseBillForm::numberColumn(int column) const {
    const auto f = FieldAtColumn(m_layout, column);
    return f && (*f == LineField::Price || *f == LineField::Qty || *f == LineField::Jk ||
                 *f == LineField::JkPrice || *f == LineField::Money || *f == LineField::PdQty);
}

int TfrmBaseBillForm::countColumn() const {
    return GridColumn(m_layout, m_layout == LineLayout::StockTaking ? LineField::PdQty : LineField::Qty);
}

void TfrmBaseBillForm::cellTyped(int row, int column, const QString& text) {
    const auto field = FieldAtColumn(m_layout, column);
    if (!field || row < 0 || row >= rowCount() || column == 1)
        return;
    m_lines[row].cell(*field) = text;
    // The cell under the editor keeps its committed text until the editor closes.
    m_typing = {row, column};
    recalcRow(row, column);
    m_typing = {};
}

bool TfrmBaseBillForm::cellCommitted(int row, int column, const QString& text) {
    const auto field = FieldAtColumn(m_layout, column);
    if (!field || row < 0 || row >= rowCount())
        return false;
    if (column == 1) {
        // The code column takes a search key; the goods picked fill the row.
        m_typed = text.trimmed();
        return m_typed == m_lines[row].spCode.trimmed();
    }
    if (numberColumn(column) && IsFilled(text) && !Currency::parse(text)) {
        m_ctx.messages.error(NotANumberText(text), captionError());
        m_lines[row].cell(*field) = cellText(row, column);
        recalcRow(row, -1);
        return false;
    }
    m_lines[row].cell(*field) = text;
    recalcRow(row, column);
    return true;
}

void TfrmBaseBillForm::recalcRow(int row, int column) {
    if (row < 0 || row >= rowCount())
        return;
    // Only the row in hand: a long bill stays quick however many lines it holds.
    QList<GridLine> one{m_lines[row]};
    try {
        RecalcLines(m_layout, one, GridCursor{0, column}, m_dm.Set);
    } catch (const std::exception&) {
        // A half-typed figure ("-", "1.2.") is computed once it reads as a number.
        return;
    }
    setLine(row, one.first());
    showTotals();
}

void TfrmBaseBillForm::showTotals() {
    if (m_layout == LineLayout::StockTaking)
        return;
    try {
        showTotals(SumLines(m_layout, m_lines, m_dm.Set));
    } catch (const std::exception&) {
    }
}

int TfrmBaseBillForm::nextColumn(int column) const {
    // A count is typed goods by goods, scanned or imported: Enter stays on its cell.
    if (m_layout == LineLayout::StockTaking)
        return column;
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
    if (FOpt == otView || !strGrid->isEnabled() || row < 0)
        return;
    if (column == 1) {
        const QString key = m_typed;
        m_typed.clear();
        if (IsFilled(m_lines[row].spCode) && (key.isEmpty() || key == m_lines[row].spCode.trimmed()))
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
    if (row + 1 >= rowCount()) {
        Save();
        return;
    }
    setCursor(row + 1, 1);
}

bool TfrmBaseBillForm::enterPressed(QWidget* control) {
    if (control == edtSN) {
        scanBarcode();
        return true;
    }
    if (control == strGrid || control == strGrid->viewport()) {
        gridEnter(strGrid->currentRow(), strGrid->currentColumn());
        return true;
    }
    return TfrmBase::enterPressed(control);
}

// ---------------------------------------------------------------- goods

bool TfrmBaseBillForm::warehouseChosen() {
    if (!ckName().isEmpty())
        return true;
    m_ctx.messages.information(QStringLiteral("请选择仓库。"), captionInfo());
    dropDownStock();
    return false;
}

namespace {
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
    fillGoods(PickGoods(m_ctx, this, pickerMode(m_type), ckName(), key.isNull() ? QStringLiteral("") : key));
}

void TfrmBaseBillForm::pickGoods() {
    if (FOpt == otView || !warehouseChosen())
        return;
    fillGoods(PickGoods(m_ctx, this, pickerMode(m_type), ckName()));
}

void TfrmBaseBillForm::fillGoods(const QStringList& codes) {
    if (codes.isEmpty())
        return;
    const int current = std::max(0, strGrid->currentRow());
    const FillTargets targets = FillTargetRows(m_lines, current, int(codes.size()));
    int last = current;
    try {
        for (int i = 0; i < targets.rows.size(); ++i) {
            const std::optional<Row> goods = GoodsByCode(m_dm, codes[i]);
            if (!goods)
                continue;
            const int row = targets.rows[i];
            GridLine l = FillSpToGrid(m_dm, m_type, *goods, ckName());
            l.sh = m_lines[row].sh;
            setLine(row, l);
            last = row;
        }
    } catch (const std::exception& e) {
        showError(e);
    }
    if (targets.truncated)
        m_ctx.messages.warning(GridTooSmallText(), captionWarning());
    showTotals();
    setCursor(last, countColumn());
}

void TfrmBaseBillForm::scanBarcode() {
    const QString sn = edtSN->text().trimmed();
    if (sn.isEmpty() || FOpt == otView || !strGrid->isEnabled())
        return;
    if (!warehouseChosen())
        return;
    try {
        const QList<Row> found = GoodsByBarcode(m_dm, sn);
        if (found.isEmpty()) {
            m_ctx.messages.warning(UnknownBarcodeText(), captionWarning());
            edtSN->setFocus();
            edtSN->selectAll();
            return;
        }
        QString code = RowText(found.first(), QStringLiteral("SPCODE")).trimmed();
        if (found.size() > 1) {
            const std::optional<QString> picked =
                PickGoodsOfBarcode(m_ctx, this, pickerMode(m_type), ckName(), sn);
            if (!picked)
                return;
            code = *picked;
        }
        int row = -1;
        for (int r = 0; r < rowCount() && row < 0; ++r)
            if (m_lines[r].spCode.trimmed() == code)
                row = r;
        if (row >= 0) {
            GridLine l = m_lines[row];
            AddScannedUnit(m_layout, l, m_dm.Set);
            RecalcLine(m_layout, l, m_dm.Set);
            setLine(row, l);
        } else {
            for (int r = 0; r < rowCount() && row < 0; ++r)
                if (!IsFilled(m_lines[r].spCode))
                    row = r;
            if (row < 0) {
                m_ctx.messages.warning(GridTooSmallText(), captionWarning());
                return;
            }
            const std::optional<Row> goods = GoodsByCode(m_dm, code);
            if (goods) {
                GridLine l = FillSpToGrid(m_dm, m_type, *goods, ckName());
                l.sh = m_lines[row].sh;
                setLine(row, l);
            }
        }
        showTotals();
    } catch (const std::exception& e) {
        showError(e);
    }
    edtSN->setFocus();
    edtSN->selectAll();
}

void TfrmBaseBillForm::fillRows(const QList<GridLine>& rows) {
    for (int r = 0; r < rowCount(); ++r)
        emptyRow(r);
    renumber(0, 1);
    for (int i = 0; i < rows.size() && i < rowCount(); ++i) {
        GridLine l = rows[i];
        l.sh = m_lines[i].sh;
        setLine(i, l);
    }
    if (rows.size() > rowCount())
        m_ctx.messages.warning(GridTooSmallText(), captionWarning());
    showTotals();
}

void TfrmBaseBillForm::addSourceCommand(const QString& text, BillCode source) {
    N4->menuAction()->setVisible(true);
    QAction* a = N4->addAction(text);
    connect(a, &QAction::triggered, this, [this, source] { fillFromSource(source); });
}

void TfrmBaseBillForm::fillFromSource(BillCode source) {
    if (FOpt == otView || !strGrid->isEnabled())
        return;
    TfrmSelectDBill dlg(m_ctx, source, this);
    dlg.Query();
    dlg.exec();
    if (!dlg.FIsSelect)
        return;
    try {
        fillRows(GridLinesFromSource(
            m_type, source, ReadSourceLines(m_dm, source, dlg.billCode(), dlg.chosenLines()), m_dm.Set));
    } catch (const std::exception& e) {
        showError(e);
    }
}

// ---------------------------------------------------------------- grid commands

void TfrmBaseBillForm::deleteCurrentLine() {
    if (FOpt == otView || !strGrid->isEnabled())
        return;
    ifDel = 1;
    if (!m_ctx.messages.question(DeleteLineQuestion(), captionQuestion()))
        return;
    const int row = strGrid->currentRow();
    if (row < 0 || row >= rowCount())
        return;
    if (FOpt == otEdit && IsFilled(m_lines[row].spCode)) {
        try {
            if (DeleteDetailInfo(m_dm, BillType(m_type).lineTable, m_loadedCode, m_lines[row].sh.toInt()))
                m_changed = true;
        } catch (const std::exception& e) {
            showError(e);
            return;
        }
    }
    m_lines.removeAt(row);
    strGrid->removeRow(row);
    showTotals();
    placeGridButtons();
}

void TfrmBaseBillForm::cleanGrid() {
    if (FOpt != otAdd || !strGrid->isEnabled())
        return;
    if (!m_ctx.messages.question(QStringLiteral("确定要清除表格中的数据吗？"), captionQuestion()))
        return;
    fillRows({});
}

void TfrmBaseBillForm::copyGrid() {
    QString text;
    for (int r = 0; r < rowCount(); ++r) {
        if (!IsFilled(m_lines[r].spCode))
            continue;
        const QStringList cells = m_lines[r].toCells(m_layout);
        for (int c = 1; c < cells.size(); ++c)
            text += cells[c] + u'\t';
        text += u'\n';
    }
    QApplication::clipboard()->setText(text);
}

void TfrmBaseBillForm::queryPrice() {
    const int row = strGrid->currentRow();
    if (row < 0)
        return;
    try {
        CheckRecentPriceInput(m_type, cusCode(), m_lines[row].spCode.trimmed());
    } catch (const UserError& e) {
        e.showIn(m_ctx.messages);
        return;
    }
    TfrmQueryPrice dlg(m_ctx, m_type, cusCode(), m_lines[row].spCode.trimmed(), this);
    dlg.Query();
    dlg.exec();
    if (!dlg.picked())
        return;
    m_lines[row].price = dlg.price()->format(m_dm.Set.PriceSet);
    setLine(row, m_lines[row]);
    recalcRow(row, GridColumn(m_layout, LineField::Price));
}

void TfrmBaseBillForm::setColumns() {
    TfrmstrGridColSet dlg(m_ctx, this);
    dlg.ShowME(strGrid);
}

// ---------------------------------------------------------------- header helpers

void TfrmBaseBillForm::numberKeysOnly(QLineEdit* box) {
    box->setProperty("numberKeys", true);
    box->installEventFilter(this);
}

bool TfrmBaseBillForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->property("numberKeys").toBool() &&
        refusedNumberKey(static_cast<QKeyEvent*>(event)))
        return true;
    return TfrmBase::eventFilter(watched, event);
}

void TfrmBaseBillForm::showError(const std::exception& e, const QString& prefix) {
    if (const auto* u = dynamic_cast<const UserError*>(&e); u && prefix.isEmpty()) {
        u->showIn(m_ctx.messages);
        return;
    }
    m_ctx.messages.error(prefix + ErrorText(e), captionError());
}

void TfrmBaseBillForm::pickEmployee() {
    if (FOpt == otView)
        return;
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
    readHeader(d.header);
    d.header.billCode = edtCode->text().trimmed();
    d.header.dDate = dDate->date();
    d.header.myBillCode = edtMyCode->text().trimmed();
    d.header.billMan = edtEmp->text().trimmed();
    d.header.billNote = edtNote->text().trimmed();
    for (const GridLine& l : m_lines)
        if (IsLineRow(m_layout, l))
            d.lines.append(LineRowFromGrid(m_type, l));
    return d;
}

void TfrmBaseBillForm::showLines(const QList<BillLine>& lines) {
    for (int r = 0; r < rowCount(); ++r)
        emptyRow(r);
    const SysSettings& set = m_dm.Set;
    const auto fmt = [](const std::optional<Currency>& v, const QString& f) {
        return v ? v->format(f) : QString();
    };
    int lastSh = 0;
    for (int i = 0; i < lines.size() && i < rowCount(); ++i) {
        const BillLine& b = lines[i];
        GridLine g;
        g.sh = QString::number(b.sh.value_or(i + 1));
        lastSh = int(b.sh.value_or(i + 1));
        g.spCode = b.spCode.trimmed();
        g.spName = b.spName;
        g.spKg = b.spKg;
        g.spDw = b.spDw;
        g.spSn = b.spSn;
        g.spPinPai = b.spPinPai;
        g.spColor = b.spColor;
        g.note = b.spNote;
        g.price = fmt(b.spPrice, set.PriceSet);
        g.qty = fmt(b.spQty, set.CountSet);
        g.money = fmt(b.spMoney, set.MoneySet);
        if (m_layout == LineLayout::StockTaking) {
            g.sysQty = fmt(b.spSysQty, set.CountSet);
            g.pdQty = fmt(b.spPdQty, set.CountSet);
        }
        if (m_layout == LineLayout::Business) {
            g.jk = fmt(b.jk, set.CountSet);
            g.jkPrice = fmt(b.jkPrice, set.PriceSet);
            g.inPrice = fmt(b.spInPrice, set.PriceSet);
        }
        setLine(i, g);
    }
    if (lines.size() < rowCount())
        renumber(int(lines.size()), lastSh + 1);
    showTotals();
}

// ---------------------------------------------------------------- opening

void TfrmBaseBillForm::SetGridTitle() {
    QStringList titles = {QStringLiteral("序号"),     QStringLiteral("商品编码"), QStringLiteral("商品名称"),
                          QStringLiteral("规格型号"), QStringLiteral("单位"),     QStringLiteral("条形码"),
                          QStringLiteral("品牌"),     QStringLiteral("颜色"),     QStringLiteral("单价"),
                          QStringLiteral("数量")};
    if (m_layout == LineLayout::StockTaking)
        titles = titles.mid(0, 8) + QStringList{QStringLiteral("系统库存"), QStringLiteral("实际库存"),
                                                QStringLiteral("损溢数量"), QStringLiteral("备注")};
    else if (m_layout == LineLayout::Business)
        titles << QStringLiteral("折扣") << QStringLiteral("折后价") << QStringLiteral("金额")
               << QStringLiteral("备注") << QStringLiteral("成本单价");
    else
        titles << QStringLiteral("金额") << QStringLiteral("备注");
    strGrid->setHorizontalHeaderLabels(titles);
    const QList<int> widths = {40, 90, 150, 90, 50, 110, 70, 60};
    for (int c = 0; c < strGrid->columnCount(); ++c)
        strGrid->setColumnWidth(c, c < widths.size() ? widths[c] : 80);
    strGrid->setColumnWidth(GridColumn(m_layout, LineField::Note), 140);
    if (m_layout == LineLayout::Business)
        strGrid->setColumnHidden(GridColumn(m_layout, LineField::InPrice), true);
}

bool TfrmBaseBillForm::NewRecord() {
    showStamp(false);
    FOpt = otAdd;
    dDate->setDate(QDate::currentDate());
    edtMyCode->clear();
    edtNote->clear();
    clearHeader();
    edtEmp->setText(m_dm.GetDefaultEmp());
    while (rowCount() < BillGridRows) {
        strGrid->insertRow(rowCount());
        m_lines.append(GridLine{});
    }
    for (int r = 0; r < rowCount(); ++r)
        emptyRow(r);
    renumber(0, 1);
    m_loadedCode.clear();
    const BillTypeInfo& t = BillType(m_type);
    try {
        edtCode->setText(GetBillCode(m_dm.conn(), t.headerTable, QStringLiteral("BillCode"), t.prefix));
    } catch (const std::exception& e) {
        showError(e);
        return false;
    }
    showTotals();
    return true;
}

void TfrmBaseBillForm::PrepareAdd() {
    SetGridTitle();
    setWindowTitle(modeTitle(otAdd));
    FOpt = otAdd;
    NewRecord();
    btnAdd->setEnabled(false);
    btnSave->setEnabled(true);
    setGridEditable(true);
}

bool TfrmBaseBillForm::PrepareEdit(const QString& ABillCode) {
    SetGridTitle();
    try {
        const BillDocument doc = BillService(m_dm).load(ABillCode);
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
        m_loadedCode = doc.billCode().trimmed();
        edtCode->setText(m_loadedCode);
        dDate->setDate(doc.header.dDate);
        edtMyCode->setText(doc.header.myBillCode);
        edtEmp->setText(doc.header.billMan);
        edtNote->setText(doc.header.billNote);
        showHeader(doc.header);
        showLines(doc.lines);
        mmClean->setEnabled(false);
        setGridEditable(true);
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
        strGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        mmAddRow->setEnabled(false);
        mmDel->setEnabled(false);
        mmClean->setEnabled(false);
        edtSN->setEnabled(false);
        placeGridButtons();
        return true;
    } catch (const std::exception& e) {
        showError(e);
        return false;
    }
}

void TfrmBaseBillForm::AddRecord() {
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
    const int c = field ? grid->column(QString::fromLatin1(field)) : -1;
    return c < 0 ? QString() : grid->columnTitle(c).trimmed();
}

} // namespace

void TfrmBaseBillForm::copyListCaptions() {
    const TfrmBusBillList* list = TfrmBusBillList::openList(m_dm, m_type);
    if (!list)
        return;
    for (const CaptionLink& link : captionLinks) {
        auto* label = findChild<QLabel*>(QString::fromLatin1(link.label), Qt::FindDirectChildrenOnly);
        const QString title = listTitle(list->DBGridMain, link.field);
        if (!label || title.isEmpty())
            continue;
        // A label shown with a colon keeps it.
        const QString text = label->text();
        const QChar colon = text.endsWith(u'：') || text.endsWith(u':') ? text.back() : QChar();
        label->setText(colon.isNull() || title.endsWith(colon) ? title : title + colon);
    }
    const QFontMetrics fm = strGrid->horizontalHeader()->fontMetrics();
    for (int c = 1; c < strGrid->columnCount(); ++c) {
        const auto field = FieldAtColumn(m_layout, c);
        const QString title = field ? listTitle(list->DBGridDetail, listLineField(*field)) : QString();
        QTableWidgetItem* head = strGrid->horizontalHeaderItem(c);
        if (!head || title.isEmpty())
            continue;
        head->setText(title);
        // A longer title than the built-in one widens its column rather than being cut.
        const int need = fm.horizontalAdvance(title) + 16;
        if (!strGrid->isColumnHidden(c) && strGrid->columnWidth(c) < need)
            strGrid->setColumnWidth(c, need);
    }
}

void TfrmBaseBillForm::showEvent(QShowEvent* event) {
    if (!m_infoRead) {
        m_infoRead = true;
        GetFormInfo();
        copyListCaptions();
        ApplyModuleRights(this, m_dm, BillType(m_type).module);
        btnPrint->setEnabled(printable() && FIfsave);
        mmPrint->setEnabled(printable() && FIfsave);
    }
    TfrmBase::showEvent(event);
    placeGridButtons();
}

// ---------------------------------------------------------------- saving and confirming

bool TfrmBaseBillForm::CheckRecord() {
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
    try {
        BillDocument doc = document();
        const BillDocument saved = BillService(m_dm).saveNew(doc);
        m_loadedCode = saved.billCode();
        edtCode->setText(m_loadedCode);
        return true;
    } catch (const SaveDeclined&) {
        throw;
    } catch (const std::exception& e) {
        m_ctx.messages.warning(QStringLiteral("提示：") + ErrorText(e), captionWarning());
        return false;
    }
}

bool TfrmBaseBillForm::SaveEditRecord() {
    try {
        BillDocument doc = document();
        doc.header.billCode = m_loadedCode;
        BillService(m_dm).saveEdited(doc);
        return true;
    } catch (const SaveDeclined&) {
        throw;
    } catch (const std::exception& e) {
        m_ctx.messages.warning(QStringLiteral("提示：") + ErrorText(e), captionWarning());
        return false;
    }
}

bool TfrmBaseBillForm::printable() const {
    return m_ctx.windows && m_ctx.windows->showReport;
}

void TfrmBaseBillForm::PrintBill() {
    // Only a saved bill prints: the dialog reads it from the account set.
    const QString code = m_loadedCode.isEmpty() ? edtCode->text().trimmed() : m_loadedCode;
    if (!printable() || !FIfsave || code.isEmpty())
        return;
    m_ctx.windows->showReport(m_ctx, this, {BillType(m_type).printKind, code, {}, {}});
}

bool TfrmBaseBillForm::ShRecord() {
    showStamp(true);
    try {
        BillDocument doc = document();
        doc.header.billCode = m_loadedCode.isEmpty() ? edtCode->text().trimmed() : m_loadedCode;
        BillService(m_dm).confirmFromEntry(doc);
        btnSH->setEnabled(false);
        btnSave->setEnabled(false);
        m_changed = true;
        return true;
    } catch (const std::exception& e) {
        showStamp(false);
        m_ctx.messages.warning(QStringLiteral("提示：") + ErrorText(e), captionWarning());
        return false;
    }
}

bool TfrmBaseBillForm::Save() {
    if (FOpt == otView || !btnSave->isEnabled())
        return false;
    // An open cell editor commits before the bill is read.
    m_delegate->commitOpen();
    if (!CheckRecord())
        return false;
    bool ok = false;
    {
        ProgressScope progress(m_ctx.progress, QStringLiteral("正在存入数据，请稍后..."));
        try {
            ok = FOpt == otAdd ? SaveAddRecord() : SaveEditRecord();
        } catch (const SaveDeclined&) {
            return false;
        }
    }
    if (!ok) {
        m_ctx.messages.error(QStringLiteral("保存失败"), captionError());
        return false;
    }
    btnSave->setEnabled(false);
    setGridEditable(false);
    if (FOpt == otAdd)
        btnAdd->setEnabled(true);
    FIfsave = true;
    m_changed = true;
    finishSaved();
    return true;
}

void TfrmBaseBillForm::finishSaved() {
    const bool print = m_dm.Set.SavedPopPrint == 1;
    btnPrint->setEnabled(printable());
    mmPrint->setEnabled(printable());
    if (!btnSH->isEnabled()) {
        FisSh = false;
        m_ctx.messages.information(QStringLiteral("单据已成功存入草稿。"), captionInfo());
        if (print)
            PrintBill();
        return;
    }
    FisSh = true;
    if (m_dm.Set.SaveAndSh != 1 &&
        !m_ctx.messages.question(QStringLiteral("单据信息已成功存入草稿，审核后单据正式生效，是否审核？"),
                                 captionQuestion())) {
        if (print)
            PrintBill();
        return;
    }
    bool confirmed = false;
    {
        ProgressScope progress(m_ctx.progress, QStringLiteral("正在审核数据，请稍后..."));
        confirmed = ShRecord();
    }
    if (!confirmed) {
        m_ctx.messages.error(QStringLiteral("单据审核失败，请关闭该窗口，刷新后重试。"), captionError());
        return;
    }
    m_ctx.messages.information(m_dm.Set.SaveAndSh == 1 ? QStringLiteral("单据信息已保存并审核入账成功。")
                                                       : QStringLiteral("单据信息已审核入账成功。"),
                               captionInfo());
    if (print)
        PrintBill();
}

void TfrmBaseBillForm::btnSHClick() {
    if (!FIfsave) {
        m_ctx.messages.warning(QStringLiteral("单据未保存，不能执行审核过程。"), captionWarning());
        return;
    }
    bool ok = false;
    {
        ProgressScope progress(m_ctx.progress, QStringLiteral("正在审核数据,请稍后..."));
        ok = ShRecord();
    }
    if (!ok) {
        m_ctx.messages.error(QStringLiteral("审核失败，请关闭窗口重试。"), captionError());
        return;
    }
    FisSh = true;
    if (FOpt == otAdd)
        btnAdd->setEnabled(true);
    m_ctx.messages.information(QStringLiteral("审核成功，本单据已生效！"), captionInfo());
}

void TfrmBaseBillForm::btnAddClick() {
    setWindowTitle(modeTitle(otAdd));
    NewRecord();
    FIfsave = false;
    ifDel = 0;
    btnAdd->setEnabled(false);
    btnSave->setEnabled(true);
    btnSH->setEnabled(FisSh);
    mmClean->setEnabled(true);
    setGridEditable(true);
}

void TfrmBaseBillForm::done(int result) {
    if (result == QDialog::Rejected && btnSave->isEnabled() && FOpt != otView) {
        bool hasLines = false;
        for (const GridLine& l : m_lines)
            hasLines = hasLines || IsFilled(l.spCode);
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
    SaveFormInfo();
    TfrmBase::done(result);
}

// ---------------------------------------------------------------- window settings

QString TfrmBaseBillForm::settingsFile() const {
    return m_dm.AppPath + QStringLiteral("GridDB/") + objectName() + QStringLiteral(".ini");
}

void TfrmBaseBillForm::GetFormInfo() {
    const IniFile ini(settingsFile());
    resize(ini.readInteger(QStringLiteral("FormXY"), QStringLiteral("X"), 916),
           ini.readInteger(QStringLiteral("FormXY"), QStringLiteral("Y"), 599));
    for (int c = 1; c < strGrid->columnCount(); ++c) {
        const QString key = QString::number(c);
        if (!ini.keyExists(QStringLiteral("FormGrid"), key))
            continue;
        const int w = ini.readInteger(QStringLiteral("FormGrid"), key, 80);
        strGrid->setColumnHidden(c, w < 0);
        if (w >= 0)
            strGrid->setColumnWidth(c, w);
    }
}

void TfrmBaseBillForm::SaveFormInfo() {
    QDir().mkpath(m_dm.AppPath + QStringLiteral("GridDB"));
    QList<IniValue> values = {{QStringLiteral("FormXY"), QStringLiteral("X"), QString::number(width())},
                              {QStringLiteral("FormXY"), QStringLiteral("Y"), QString::number(height())}};
    for (int c = 1; c < strGrid->columnCount(); ++c)
        values.append({QStringLiteral("FormGrid"), QString::number(c),
                       QString::number(strGrid->isColumnHidden(c) ? -1 : strGrid->columnWidth(c))});
    try {
        IniFile(settingsFile()).writeStrings(values);
    } catch (const std::exception&) {
        // A folder the user cannot write keeps the defaults next time; nothing else is lost.
    }
}

} // namespace vx::bills
