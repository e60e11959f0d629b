/*
 * A dialog for counting-device data: the user picks the separator, loads one or more text files of
 * barcode and count into a fixed-size grid, may edit or clear it, and confirms with 生成盘点.
 * ReadCountFile parses each file and its rows go only into grid rows that still have no barcode.
 * The confirm button checks the grid with CheckCountGrid, sets FAccepted and closes, after which
 * the caller takes the rows through rows().
 */
#include "bills/ui/Unit_ExportInPD.h"

#include "common/UserError.h"
#include "data/UnitDm.h"
#include "ui/AppContext.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vx::bills {

TfrmExportInPD::TfrmExportInPD(AppContext& ctx, QWidget* parent) : TfrmBase(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("frmExportInPD"));
    setWindowTitle(QStringLiteral("盘点机数据导入"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(6);
    for (const QString& text : {QStringLiteral("1.导入TXT文件，分成两列，即条码和数量，单次导入最多1000条"),
                                QStringLiteral("2.导入文件后点生成盘点按钮即可把数据导入到盘点单中"),
                                QStringLiteral("3.导入前请选择好条码与数量之间的分隔符，否则显示不正确")}) {
        auto* l = new QLabel(text, this);
        l->setWordWrap(true);
        root->addWidget(l);
    }

    auto* sepRow = new QHBoxLayout;
    sepRow->addWidget(new QLabel(QStringLiteral("请选择条码与数量的分隔符"), this));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->addItems({QStringLiteral("逗号"), QStringLiteral("TAB制表符")});
    // Index -1 leaves no separator chosen, so separator() gives None and the first import asks for
    // one.
    ComboBox1->setCurrentIndex(-1);
    sepRow->addWidget(ComboBox1, 1);
    root->addLayout(sepRow);

    BitBtn1 = new QPushButton(QStringLiteral("导入TXT文件"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    root->addWidget(BitBtn1);

    // The grid has a fixed CountGridRows rows and file reading only fills these, so this count
    // caps how many lines all the loaded files together can add.
    strGrid = new QTableWidget(CountGridRows, 2, this);
    strGrid->setObjectName(QStringLiteral("strGrid"));
    strGrid->setHorizontalHeaderLabels({QStringLiteral("条形码"), QStringLiteral("数量")});
    strGrid->setColumnWidth(0, 241);
    strGrid->setColumnWidth(1, 88);
    strGrid->horizontalHeader()->setStretchLastSection(true);
    strGrid->verticalHeader()->setDefaultSectionSize(22);
    strGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    root->addWidget(strGrid, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("共计行数"), this));
    edtQty = new QLineEdit(QStringLiteral("0"), this);
    edtQty->setObjectName(QStringLiteral("edtQty"));
    edtQty->setReadOnly(true);
    edtQty->setMaximumWidth(70);
    bottom->addWidget(edtQty);
    bottom->addStretch();
    BitBtn2 = new QPushButton(QStringLiteral("生成盘点"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("清空表格"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    bottom->addWidget(BitBtn2);
    bottom->addWidget(BitBtn3);
    root->addLayout(bottom);
    // Without autoDefault none of these buttons is pressed by Enter, so Enter in the dialog cannot
    // start an import, accept or clear.
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3})
        b->setAutoDefault(false);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmExportInPD::btnImportClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmExportInPD::btnAcceptClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TfrmExportInPD::btnClearClick);
    SetFixedWindowSize(this, 370, 560);
}

// Maps the list position to a separator; -1 or any other index gives None.
CountSeparator TfrmExportInPD::separator() const {
    switch (ComboBox1->currentIndex()) {
    case 0:
        return CountSeparator::Comma;
    case 1:
        return CountSeparator::Tab;
    default:
        return CountSeparator::None;
    }
}

void TfrmExportInPD::btnImportClick() {
    if (separator() == CountSeparator::None) {
        m_ctx.messages.information(QStringLiteral("请选择条码与数量之间的分隔符"), captionInfo());
        ComboBox1->setFocus();
        ComboBox1->showPopup();
        return;
    }
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("导入TXT文件"), QString(),
                                                      QStringLiteral("txt文本文件 (*.txt)"));
    if (!path.isEmpty())
        readFile(path);
}

void TfrmExportInPD::readFile(const QString& path) {
    // Collects, in order, every row whose barcode cell is missing or empty; a second file thus
    // fills the gaps and the rows below the first file's, and ReadCountFile gets the number of
    // free rows as its limit.
    QList<int> free;
    for (int r = 0; r < strGrid->rowCount(); ++r) {
        const QTableWidgetItem* item = strGrid->item(r, 0);
        if (!item || item->text().isEmpty())
            free.append(r);
    }
    CountFileResult read;
    try {
        // A file that cannot be read at all comes back as UserError; if no separator is set, the
        // list is opened again.
        read = ReadCountFile(path, separator(), m_ctx.dm.Set.CountSet, int(free.size()));
    } catch (const UserError& e) {
        e.showIn(m_ctx.messages);
        if (separator() == CountSeparator::None)
            ComboBox1->showPopup();
        return;
    }
    // The read rows go into the free rows in order, the i-th read row into the i-th free row.
    for (int i = 0; i < read.rows.size(); ++i) {
        strGrid->setItem(free[i], 0, new QTableWidgetItem(read.rows[i].barcode));
        strGrid->setItem(free[i], 1, new QTableWidgetItem(read.rows[i].qty));
    }
    if (!read.ok()) {
        // The rows read before the faulty line stay; the count is of whole files only.
        m_ctx.messages.error(read.error, captionError());
        return;
    }
    // Adds this file's row count to the shown total: 0 and a file of 120 rows give 120, then a
    // file of 30 gives 150.
    edtQty->setText(QString::number(edtQty->text().toInt() + int(read.rows.size())));
}

QList<CountRow> TfrmExportInPD::rows() const {
    QList<CountRow> out;
    // Every grid row is returned, empty cells as empty strings and all text trimmed.
    for (int r = 0; r < strGrid->rowCount(); ++r) {
        const QTableWidgetItem* code = strGrid->item(r, 0);
        const QTableWidgetItem* qty = strGrid->item(r, 1);
        out.append({code ? code->text().trimmed() : QString(), qty ? qty->text().trimmed() : QString()});
    }
    return out;
}

void TfrmExportInPD::btnAcceptClick() {
    try {
        CheckCountGrid(rows());
    } catch (const UserError& e) {
        e.showIn(m_ctx.messages);
        return;
    }
    FAccepted = true;
    accept();
}

void TfrmExportInPD::btnClearClick() {
    if (!m_ctx.messages.question(QStringLiteral("确定要清除表格中的数据吗？"), captionQuestion()))
        return;
    // clearContents empties the cells but keeps the row count, so every row is free for the next
    // import.
    strGrid->clearContents();
    edtQty->setText(QStringLiteral("0"));
}

} // namespace vx::bills
