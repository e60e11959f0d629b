/*
 * Provides the base Excel import dialog. A file is chosen, a sheet picked and previewed, and the
 * sheet's columns are mapped to fields with combos. Subclasses add those combos with addMapping,
 * addFixed and addCategory, three label/field pairs per row. The path is btnExcel → askFileName →
 * OpenFile → LoadSheet → fillMappings → showPreview; changing a price or quantity mapping redraws
 * the preview. btnYes calls runImport, then focuses the incomplete combo or accepts once rows are
 * imported.
 */
#include "masterdata/ui/Unit_ImportBase.h"

#include "data/UnitDm.h"
#include "ui/AppContext.h"
#include "ui/Unit_ClassSelect.h"

#include <algorithm>

#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace vx::masterdata {

// No list ever opens; the drop-down only runs onDropDown, and does nothing when that is unset.
void PickComboBox::showPopup() {
    if (onDropDown)
        onDropDown();
}

// Only Return, Enter, Tab and Backtab reach QComboBox, so typing and arrow keys cannot change the
// value.
void PickComboBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Tab ||
        event->key() == Qt::Key_Backtab) {
        QComboBox::keyPressEvent(event);
        return;
    }
    event->accept();
}

namespace {

// A combo whose list cannot be typed into.
class NoTypingComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    // Unlike PickComboBox, Up and Down are passed on, so the arrows still step through the items.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Tab ||
            event->key() == Qt::Key_Backtab || event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
            QComboBox::keyPressEvent(event);
            return;
        }
        event->accept();
    }
};

} // namespace

TfrmImportBase::TfrmImportBase(AppContext& ctx, const QString& formName, const QString& caption,
                               ImportKind kind, QWidget* parent)
    : TfrmBase(parent), m_ctx(ctx), m_kind(kind) {
    setObjectName(formName);
    setWindowTitle(caption);
    resize(860, 640);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);

    auto* top = new QHBoxLayout;
    btnExcel = new QPushButton(QStringLiteral("打开要导入的EXCEL文件"), this);
    btnExcel->setObjectName(QStringLiteral("btnExcel"));
    cbbSheet = new NoTypingComboBox(this);
    cbbSheet->setObjectName(QStringLiteral("cbbSheet"));
    cbbSheet->setMinimumWidth(160);
    lbCount = new QLabel(QStringLiteral("0行"), this);
    lbCount->setObjectName(QStringLiteral("lbCount"));
    top->addWidget(btnExcel);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("工作表"), this));
    top->addWidget(cbbSheet);
    top->addSpacing(12);
    top->addWidget(lbCount);
    top->addStretch(1);
    layout->addLayout(top);

    m_notes = new QVBoxLayout;
    layout->addLayout(m_notes);

    DBGrid = new QTableWidget(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setAlternatingRowColors(true);
    DBGrid->verticalHeader()->setDefaultSectionSize(22);
    layout->addWidget(DBGrid, 1);

    m_mapBox = new QGroupBox(this);
    m_mapGrid = new QGridLayout(m_mapBox);
    m_mapGrid->setHorizontalSpacing(8);
    layout->addWidget(m_mapBox);

    auto* bottom = new QHBoxLayout;
    btnMoudle = new QPushButton(QStringLiteral("打开导入模板"), this);
    btnMoudle->setObjectName(QStringLiteral("btnMoudle"));
    btnHelp = new QPushButton(QStringLiteral("导入帮助"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnYes = new QPushButton(QStringLiteral("开始导入"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnClose = new QPushButton(QStringLiteral("退出"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    bottom->addWidget(btnMoudle);
    bottom->addWidget(btnHelp);
    bottom->addStretch(1);
    bottom->addWidget(btnYes);
    bottom->addWidget(btnClose);
    for (QPushButton* b : {btnExcel, btnMoudle, btnHelp, btnYes, btnClose}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(qMax(88, b->sizeHint().width() + 16));
    }
    layout->addLayout(bottom);

    // These defaults are std::function members, so they can be reassigned before the buttons are
    // used.
    askFileName = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("打开要导入的EXCEL文件"), QString(),
                                            QStringLiteral("EXCEL文件 (*.xls *.xlsx *.XLS *.XLSX)"));
    };
    openTemplate = [](const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };

    connect(btnExcel, &QPushButton::clicked, this, [this] {
        const QString file = askFileName ? askFileName() : QString();
        // A cancelled or blank file name is ignored.
        if (!file.trimmed().isEmpty())
            OpenFile(file);
    });
    connect(cbbSheet, &QComboBox::activated, this, [this](int index) { LoadSheet(index); });
    connect(btnMoudle, &QPushButton::clicked, this, [this] {
        QString error;
        // An empty path means no template was found; error then holds the reason.
        const QString file = ImportTemplatePath(dm().AppPath, m_kind, &error);
        if (file.isEmpty())
            m_ctx.messages.error(QStringLiteral("错误，") + error, captionError());
        else if (openTemplate)
            openTemplate(file);
    });
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowImportHelp(m_kind, m_ctx.messages); });
    connect(btnYes, &QPushButton::clicked, this, [this] { btnYesClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

Tdm& TfrmImportBase::dm() const {
    return m_ctx.dm;
}

// For example, with m_mapCount 4 the pair goes to row 1, with its label in column 2 and its field
// in column 3.
void TfrmImportBase::placeInMap(const QString& label, QWidget* w) {
    // Three label/field pairs per row.
    const int row = m_mapCount / 3;
    const int col = (m_mapCount % 3) * 2;
    auto* l = new QLabel(label, m_mapBox);
    l->setBuddy(w);
    m_mapGrid->addWidget(l, row, col, Qt::AlignRight);
    m_mapGrid->addWidget(w, row, col + 1);
    m_mapGrid->setColumnStretch(col + 1, 1);
    ++m_mapCount;
}

QComboBox* TfrmImportBase::addMapping(const QString& label, const char* name, MappedValue value) {
    auto* c = new NoTypingComboBox(m_mapBox);
    c->setObjectName(QLatin1String(name));
    c->setMinimumWidth(130);
    m_mappings.append({c, label, value});
    placeInMap(label, c);
    // Text mappings do not change how the preview formats cells, so only price and quantity
    // mappings redraw it.
    if (value != MappedValue::Text)
        connect(c, &QComboBox::currentIndexChanged, this, [this] { showPreview(); });
    return c;
}

QComboBox* TfrmImportBase::addFixed(const QString& label, const char* name, const QStringList& items) {
    auto* c = new NoTypingComboBox(m_mapBox);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    placeInMap(label, c);
    return c;
}

QComboBox* TfrmImportBase::addCategory(const QString& label, const char* name, const QString& classTable) {
    auto* c = new PickComboBox(m_mapBox);
    c->setObjectName(QLatin1String(name));
    // Each drop-down opens the class picker. The combo is cleared and then holds only the pick, so
    // cancelling leaves it empty.
    c->onDropDown = [this, c, classTable] {
        const QString picked = PickClass(m_ctx, classTable, this);
        c->clear();
        if (!picked.isEmpty())
            c->addItem(picked);
    };
    placeInMap(label, c);
    return c;
}

// A null combo counts as unmapped and yields an empty string.
QString TfrmImportBase::mapped(const QComboBox* combo) {
    return combo ? combo->currentText().trimmed() : QString();
}

bool TfrmImportBase::OpenFile(const QString& path) {
    std::optional<Workbook> book = OpenImportWorkbook(path, m_ctx.messages);
    // If the workbook cannot be opened, the previous workbook and sheet stay loaded.
    if (!book)
        return false;
    m_book = std::move(book);
    cbbSheet->clear();
    cbbSheet->addItems(m_book->sheetNames());
    // LoadSheet is called directly because setCurrentIndex does not emit activated, the only
    // signal connected to it.
    if (cbbSheet->count() > 0) {
        cbbSheet->setCurrentIndex(0);
        LoadSheet(0);
    }
    return true;
}

void TfrmImportBase::LoadSheet(int index) {
    if (!m_book || index < 0)
        return;
    try {
        m_sheet = m_book->sheet(index);
    } catch (const SheetError& e) {
        m_ctx.messages.error(QStringLiteral("错误，") + e.text(), captionError());
        // After a sheet error the sheet is empty: the count shows 0, and each mapping is reset to
        // the blank entry.
        m_sheet = Sheet{};
    }
    lbCount->setText(QString::number(m_sheet.rows.size()) + QStringLiteral("行"));
    fillMappings();
    showPreview();
}

void TfrmImportBase::showPreview() {
    // A column mapped to a price or quantity shows the value the import will store.
    QHash<int, QString> formats;
    for (const Mapping& m : std::as_const(m_mappings)) {
        const QString title = mapped(m.combo);
        // Text mappings and blank choices give -1. A title is used only when columnIndex returns a
        // non-negative index.
        const int column = m.value == MappedValue::Text || title.isEmpty() ? -1 : m_sheet.columnIndex(title);
        if (column >= 0)
            formats.insert(column, m.value == MappedValue::Price ? dm().Set.PriceSet : dm().Set.CountSet);
    }
    DBGrid->clear();
    DBGrid->setColumnCount(int(m_sheet.columns.size()));
    DBGrid->setHorizontalHeaderLabels(m_sheet.columns);
    // The preview shows the first rows only: a sheet may hold (or claim) a million rows, and
    // every row is imported whatever is shown.
    constexpr qsizetype previewRows = 1000;
    // For example, a sheet of 5000 rows shows 1000, while lbCount still reports 5000.
    const int shown = int(std::min(m_sheet.rows.size(), previewRows));
    DBGrid->setRowCount(shown);
    for (int r = 0; r < shown; ++r) {
        // A row may have fewer cells than there are columns; only the cells it has are filled.
        const QVector<SheetCell> row = m_sheet.rows.at(r);
        for (int c = 0; c < row.size(); ++c) {
            const auto format = formats.constFind(c);
            const QString text =
                format == formats.cend() ? row.at(c).displayText() : ImportPreviewText(row.at(c), *format);
            // Empty cells get no item, which keeps the grid light.
            if (!text.isEmpty())
                DBGrid->setItem(r, c, new QTableWidgetItem(text));
        }
    }
    // Best fit plus 20 pixels, as the grid shows sheets.
    DBGrid->resizeColumnsToContents();
    for (int c = 0; c < DBGrid->columnCount(); ++c)
        DBGrid->setColumnWidth(c, DBGrid->columnWidth(c) + 20);
}

void TfrmImportBase::fillMappings() {
    for (const Mapping& m : std::as_const(m_mappings)) {
        QComboBox* c = m.combo;
        // Blocks currentIndexChanged during the refill so the preview is not redrawn once per
        // combo; LoadSheet redraws it once afterwards.
        const QSignalBlocker quiet(c);
        const QString keep = c->currentText();
        c->clear();
        c->addItem(QString()); // not mapped
        c->addItems(m_sheet.columns);
        // The previous choice wins if the new sheet has a column of that title. Otherwise the
        // template title is tried, and then the blank entry. For example, a combo set to "单价"
        // keeps it across sheets that all have that column.
        int i = keep.isEmpty() ? -1 : c->findText(keep);
        if (i < 0)
            i = c->findText(m.title); // a column titled as in the template
        c->setCurrentIndex(i < 0 ? 0 : i);
    }
}

void TfrmImportBase::btnYesClick() {
    m_result = runImport();
    if (m_result.outcome == ImportResult::Outcome::Incomplete) {
        // m_result.combo holds the object name of the combo that still needs a value.
        if (auto* c = findChild<QComboBox*>(m_result.combo)) {
            c->setFocus();
            if (!qobject_cast<PickComboBox*>(c)) // the category combo opens a dialog instead
                c->showPopup();
        }
        return;
    }
    // Any other outcome leaves the dialog open with its current file and mappings.
    if (m_result.outcome == ImportResult::Outcome::Imported)
        accept();
}

} // namespace vx::masterdata
