/*
 * Builds the barcode-label window. Goods picked through the chooseGoods hook become rows of an
 * editable table, each starting with one copy. The print button reads the edited rows back into
 * LabelItem values and hands a btBarCodeBySn PrintJob to the print hook. The constructor sets both
 * hooks to the goods picker and the bill report dialog, and they can be replaced afterwards. The
 * table is the only store of the chosen goods, so whatever was typed into price or copies is what
 * gets printed, and showEmptyText keeps a gray hint over the empty grid in step after each change.
 */
#include "printing/ui/Unit_PrintBarCode.h"

#include "common/Messages.h"
#include "common/Text.h"
#include "common/UserError.h"
#include "data/UnitDm.h"
#include "masterdata/ui/Unit_SelectSp.h"
#include "printing/ui/Unit_BillReport.h"
#include "ui/AppContext.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vx::printing {

namespace {

// Columns of the list, in the order shown.
enum Col { cCode, cName, cKg, cPinPai, cColor, cDw, cSn, cPrice, cQty, cNote, cCount };

// autoDefault is turned off so that none of these buttons becomes the dialog's default button just
// by taking focus.
QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmPrintBarCode::TfrmPrintBarCode(AppContext& ctx, QWidget* parent) : TfrmBase(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TfrmPrintBarCode"));
    setWindowTitle(QStringLiteral("打印条码标签"));
    resize(900, 520);
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("说明：先点击添加商品，然后再点击打印条码按钮进行打印"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    top->addWidget(Label1, 1);
    BitBtn3 = button(this, "BitBtn3", QStringLiteral("添加商品(&A)"));
    BitBtn4 = button(this, "BitBtn4", QStringLiteral("清空商品(&C)"));
    BitBtn1 = button(this, "BitBtn1", QStringLiteral("打印条码(&P)"));
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("关闭(&E)"));
    for (QPushButton* b : {BitBtn3, BitBtn4, BitBtn1, BitBtn2})
        top->addWidget(b);
    root->addLayout(top);

    DBGridEh1 = new QTableWidget(0, cCount, this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setHorizontalHeaderLabels({QStringLiteral("商品编码"), QStringLiteral("商品名称"),
                                          QStringLiteral("规格型号"), QStringLiteral("品牌名称"),
                                          QStringLiteral("颜色"), QStringLiteral("计量单位"),
                                          QStringLiteral("条形码"), QStringLiteral("送货单价"),
                                          QStringLiteral("打印份数"), QStringLiteral("备注说明")});
    DBGridEh1->horizontalHeader()->setStretchLastSection(true);
    DBGridEh1->verticalHeader()->setDefaultSectionSize(24);
    // Indexed by Col, so the array must list one width per enum value in the same order as the
    // header labels.
    const int widths[cCount] = {80, 160, 90, 70, 50, 60, 120, 70, 60, 80};
    for (int c = 0; c < cCount; ++c)
        DBGridEh1->setColumnWidth(c, widths[c]);
    root->addWidget(DBGridEh1, 1);
    // The hint is a child of the grid's viewport, so it is drawn inside the table area at 12,12
    // and is hidden or shown over the rows rather than beside them.
    m_empty = new QLabel(QStringLiteral("暂无商品信息，请点击\"添加商品\"按钮选择"), DBGridEh1->viewport());
    m_empty->setObjectName(QStringLiteral("lbEmpty"));
    m_empty->setStyleSheet(QStringLiteral("color: gray;"));
    m_empty->move(12, 12);
    m_empty->adjustSize();

    // A cancelled pick (FIsSelect false) yields an empty list, so BitBtn3Click then adds nothing.
    chooseGoods = [this]() -> QStringList {
        masterdata::TfrmSelectSp dlg(m_ctx, this);
        dlg.ShowSpInfo(QString()); // no bill type: both price columns hidden
        return dlg.FIsSelect ? dlg.chosenCodes() : QStringList();
    };
    // The report dialog is shown modally only when ShowReport accepts the job; otherwise nothing
    // more happens here.
    print = [this](const PrintJob& job) {
        TfrmBillReport dlg(m_ctx, this);
        if (dlg.ShowReport(job))
            dlg.exec();
    };

    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { close(); });
    // Run once here so the hint is visible for the grid, which starts with no rows.
    showEmptyText();
}

void TfrmPrintBarCode::showEmptyText() {
    m_empty->setVisible(DBGridEh1->rowCount() == 0);
}

void TfrmPrintBarCode::addItem(const LabelItem& l) {
    const int row = DBGridEh1->rowCount();
    DBGridEh1->insertRow(row);
    // Filled in Col order; the cQty slot stays empty because the quantity is stored below as
    // numeric data rather than text.
    const QString texts[cCount] = {l.spCode,  l.spName, l.spKg, l.spPinPai,
                                   l.spColor, l.spDw,   l.spSn, l.spOutPrice.toString(),
                                   QString(), l.spNote};
    for (int c = 0; c < cCount; ++c) {
        auto* item = new QTableWidgetItem;
        if (c == cQty)
            item->setData(Qt::EditRole, l.qty); // a number: the editor is a spin box
        else
            item->setText(texts[c]);
        if (c == cPrice || c == cQty)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        DBGridEh1->setItem(row, c, item);
    }
    showEmptyText();
}

void TfrmPrintBarCode::BitBtn3Click() {
    // With no picker hook there are no codes. Nothing checks for goods already listed, so picking
    // the same code again adds another row. If GoodsLabel throws, the loop stops, the rows added
    // before it stay, and the error is shown.
    const QStringList codes = chooseGoods ? chooseGoods() : QStringList();
    try {
        for (const QString& code : codes) {
            LabelItem l = GoodsLabel(m_ctx.dm, code);
            // Goods without a barcode have nothing to print.
            if (l.spSn.trimmed().isEmpty())
                continue;
            l.qty = 1;
            addItem(l);
        }
    } catch (const std::exception& e) {
        m_ctx.messages.error(ErrorText(e), captionError());
    }
}

void TfrmPrintBarCode::BitBtn4Click() {
    // setRowCount(0) removes every row together with its items, after which the hint reappears.
    DBGridEh1->setRowCount(0);
    showEmptyText();
}

QList<LabelItem> TfrmPrintBarCode::items() const {
    QList<LabelItem> out;
    for (int r = 0; r < DBGridEh1->rowCount(); ++r) {
        // A cell with no item reads as empty text instead of failing.
        const auto text = [&](int c) {
            const QTableWidgetItem* i = DBGridEh1->item(r, c);
            return i ? i->text() : QString();
        };
        LabelItem l;
        l.spCode = text(cCode);
        l.spName = text(cName);
        l.spKg = text(cKg);
        l.spPinPai = text(cPinPai);
        l.spColor = text(cColor);
        l.spDw = text(cDw);
        l.spSn = text(cSn);
        l.spNote = text(cNote);
        // An empty price leaves spOutPrice as LabelItem has it. Any other text must parse as
        // Currency, otherwise the UserError quotes it, for example "12a".
        const QString price = text(cPrice).trimmed();
        if (!price.isEmpty()) {
            const auto p = Currency::parse(price);
            if (!p)
                throw UserError(MessageKind::Warning, QStringLiteral("送货单价不是数字：") + price);
            l.spOutPrice = *p;
        }
        // The copies are read from EditRole as an int. A missing cell or a value that does not
        // convert leaves ok false and throws with the goods code.
        bool ok = false;
        const QTableWidgetItem* q = DBGridEh1->item(r, cQty);
        l.qty = q ? q->data(Qt::EditRole).toInt(&ok) : 0;
        if (!ok)
            throw UserError(MessageKind::Warning, QStringLiteral("打印份数应为整数：") + l.spCode);
        out.append(l);
    }
    return out;
}

// An empty grid only warns. A UserError from items() is shown as a warning and stops the print
// before the job reaches the hook.
void TfrmPrintBarCode::BitBtn1Click() {
    if (DBGridEh1->rowCount() == 0) {
        m_ctx.messages.warning(
            QStringLiteral("没有数据可打印，请点击上面的【添加商品】按钮加入需要打印的商品。"),
            captionWarning());
        return;
    }
    PrintJob job;
    job.kind = TBillType::btBarCodeBySn;
    try {
        job.rows = LabelRows(items());
    } catch (const UserError& e) {
        m_ctx.messages.warning(e.text(), captionWarning());
        return;
    }
    if (print)
        print(job);
}

} // namespace vx::printing
