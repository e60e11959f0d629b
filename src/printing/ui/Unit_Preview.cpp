/*
 * Shows a laid-out Document one page at a time as an image at a chosen zoom. A side list names
 * each page by its topmost, then leftmost, text, and there are buttons to move between pages,
 * print and export. PageSetupDialog edits a copy of a PageSetup. TfrmPreview shows the page setup
 * button only after allowPageSetup hands it a relayout callback, and applyPageSetup swaps in the
 * new document only when that callback succeeds. showPage keeps m_page inside the page range, and
 * each change of page, zoom or document ends in render.
 */
#include "printing/ui/Unit_Preview.h"

#include "common/Error.h"
#include "common/Messages.h"
#include "common/Text.h"
#include "printing/PrintExport.h"
#include "printing/engine/Render.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace vx::printing {

PageSetupDialog::PageSetupDialog(const PageSetup& current, QWidget* parent)
    : QDialog(parent), m_setup(current) {
    setObjectName(QStringLiteral("PageSetupDialog"));
    setWindowTitle(QStringLiteral("页面设置"));
    auto* form = new QFormLayout(this);
    cbbPaper = new QComboBox(this);
    cbbPaper->setObjectName(QStringLiteral("cbbPaper"));
    for (const char* p : {"A3", "A4", "A5", "A6", "B5", "Letter", "Legal"})
        cbbPaper->addItem(QString::fromLatin1(p), QString::fromLatin1(p));
    cbbPaper->addItem(QStringLiteral("自定义"), QStringLiteral("Custom"));
    // Each millimetre box shows one decimal and runs from 0 to `max`, so a stored value above
    // `max` is clamped when it is set.
    const auto mm = [this](const char* name, double value, double max) {
        auto* box = new QDoubleSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(0, max);
        box->setDecimals(1);
        box->setSuffix(QStringLiteral(" 毫米"));
        box->setValue(value);
        return box;
    };
    edtWidth = mm("edtWidth", current.width, 2000);
    edtHeight = mm("edtHeight", current.height, 5000);
    cbbOrientation = new QComboBox(this);
    cbbOrientation->setObjectName(QStringLiteral("cbbOrientation"));
    cbbOrientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    cbbOrientation->setCurrentIndex(current.landscape ? 1 : 0);
    edtLeft = mm("edtLeft", current.marginLeft, 200);
    edtTop = mm("edtTop", current.marginTop, 200);
    edtRight = mm("edtRight", current.marginRight, 200);
    edtBottom = mm("edtBottom", current.marginBottom, 200);
    chkSave = new QCheckBox(QStringLiteral("同时保存到报表格式"), this);
    chkSave->setObjectName(QStringLiteral("chkSave"));
    form->addRow(QStringLiteral("纸张"), cbbPaper);
    form->addRow(QStringLiteral("宽度"), edtWidth);
    form->addRow(QStringLiteral("高度"), edtHeight);
    form->addRow(QStringLiteral("方向"), cbbOrientation);
    form->addRow(QStringLiteral("左边距"), edtLeft);
    form->addRow(QStringLiteral("上边距"), edtTop);
    form->addRow(QStringLiteral("右边距"), edtRight);
    form->addRow(QStringLiteral("下边距"), edtBottom);
    form->addRow(chkSave);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A named paper fixes the size; only 自定义 takes typed sizes.
    const auto paperChosen = [this] {
        const QString paper = cbbPaper->currentData().toString();
        double w = 0, h = 0;
        const bool named = PaperSize(paper, &w, &h);
        if (named) {
            edtWidth->setValue(w);
            edtHeight->setValue(h);
        }
        edtWidth->setEnabled(!named);
        edtHeight->setEnabled(!named);
    };
    // A paper id not in the list falls back to the last entry, 自定义, so the stored sizes stay
    // editable. paperChosen is called once by hand because the signal is connected only after the
    // index is set.
    const int at = cbbPaper->findData(current.paper);
    cbbPaper->setCurrentIndex(at >= 0 ? at : cbbPaper->count() - 1);
    paperChosen();
    connect(cbbPaper, &QComboBox::currentIndexChanged, this, paperChosen);
}

PageSetup PageSetupDialog::setup() const {
    // Starts from the PageSetup given to the constructor, so any fields this dialog does not show
    // come back unchanged.
    PageSetup s = m_setup;
    s.paper = cbbPaper->currentData().toString();
    s.width = edtWidth->value();
    s.height = edtHeight->value();
    // Index 1 is 横向, the second item added to the orientation box.
    s.landscape = cbbOrientation->currentIndex() == 1;
    s.marginLeft = edtLeft->value();
    s.marginTop = edtTop->value();
    s.marginRight = edtRight->value();
    s.marginBottom = edtBottom->value();
    return s;
}

bool PageSetupDialog::saveToTemplate() const {
    return chkSave->isChecked();
}

TfrmPreview::TfrmPreview(Document doc, Messages& messages, QWidget* parent)
    : QDialog(parent), m_doc(std::move(doc)), m_messages(messages) {
    setObjectName(QStringLiteral("TfrmPreview"));
    setWindowTitle(QStringLiteral("打印预览 - ") + m_doc.name);
    resize(1000, 760);
    auto* root = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    // Turning off autoDefault keeps Enter from pressing one of the tool buttons.
    const auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        tools->addWidget(b);
        return b;
    };
    auto* first = button("btnFirst", QStringLiteral("首页"));
    auto* prev = button("btnPrior", QStringLiteral("上一页"));
    auto* next = button("btnNext", QStringLiteral("下一页"));
    auto* last = button("btnLast", QStringLiteral("末页"));
    m_pageLabel = new QLabel(this);
    tools->addWidget(m_pageLabel);
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("cbbZoom"));
    for (int z : {50, 75, 100, 125, 150, 200})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    // Index 2 is the 100% entry; each item's data is the zoom factor, here 1.0.
    m_zoomBox->setCurrentIndex(2);
    tools->addWidget(m_zoomBox);
    m_setupButton = button("btnPageSetup", QStringLiteral("页面设置"));
    // Stays hidden until allowPageSetup supplies a relayout callback.
    m_setupButton->hide();
    auto* print = button("btnPrint", QStringLiteral("打印"));
    auto* save = button("btnExport", QStringLiteral("导出"));
    tools->addStretch();
    auto* close = button("btnClose", QStringLiteral("关闭"));
    root->addLayout(tools);

    auto* body = new QHBoxLayout;
    m_pages = new QListWidget(this);
    m_pages->setObjectName(QStringLiteral("lstPages"));
    m_pages->setMaximumWidth(180);
    m_pages->setWordWrap(true);
    fillOutline();
    body->addWidget(m_pages);
    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_image = new QLabel;
    m_image->setObjectName(QStringLiteral("imgPage"));
    m_scroll->setWidget(m_image);
    body->addWidget(m_scroll, 1);
    root->addLayout(body, 1);

    connect(first, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(prev, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(last, &QPushButton::clicked, this, [this] { showPage(int(m_doc.pages.size()) - 1); });
    // showPage sets the current row itself, and the check keeps that echo from rendering the same
    // page twice.
    connect(m_pages, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != m_page)
            showPage(row);
    });
    connect(m_zoomBox, &QComboBox::currentIndexChanged, this,
            [this] { setZoom(m_zoomBox->currentData().toDouble()); });
    connect(m_setupButton, &QPushButton::clicked, this, &TfrmPreview::editPageSetup);
    connect(print, &QPushButton::clicked, this, &TfrmPreview::printDoc);
    connect(save, &QPushButton::clicked, this, &TfrmPreview::exportDoc);
    // Closing counts as accepted, not cancelled.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    render();
}

QStringList TfrmPreview::outline() const {
    QStringList out;
    for (int i = 0; i < m_doc.pages.size(); ++i) {
        // The topmost, then leftmost, text of the page says what it holds.
        const Primitive* first = nullptr;
        for (const Primitive& p : m_doc.pages[i].items)
            if (p.kind == Primitive::Kind::Text && !p.text.trimmed().isEmpty() &&
                (!first || p.rect.top() < first->rect.top() - 0.5 ||
                 (std::abs(p.rect.top() - first->rect.top()) <= 0.5 && p.rect.left() < first->rect.left())))
                first = &p;
        // For example "第3页", followed on a second line by the first 24 characters of the chosen
        // text, if there is one.
        QString line = QStringLiteral("第%1页").arg(i + 1);
        if (first)
            line += u'\n' + first->text.trimmed().left(24);
        out << line;
    }
    return out;
}

void TfrmPreview::fillOutline() {
    // Blocks currentRowChanged while the list is rebuilt, so clearing and refilling it does not
    // trigger showPage.
    const QSignalBlocker quiet(m_pages);
    m_pages->clear();
    m_pages->addItems(outline());
}

void TfrmPreview::allowPageSetup(const PageSetup& current, Relayout relayout, SaveSetup save) {
    m_setup = current;
    m_relayout = std::move(relayout);
    m_saveSetup = std::move(save);
    // An empty relayout callback hides the button again.
    m_setupButton->setVisible(bool(m_relayout));
}

bool TfrmPreview::applyPageSetup(const PageSetup& setup, bool saveToTemplate) {
    if (!m_relayout)
        return false;
    // Both the relayout and the optional save run before anything is replaced. If either throws,
    // the old document and setup stay and the error is shown.
    try {
        Document doc = m_relayout(setup);
        if (saveToTemplate && m_saveSetup)
            m_saveSetup(setup);
        m_doc = std::move(doc);
        m_setup = setup;
    } catch (const std::exception& e) {
        m_messages.error(QStringLiteral("页面设置失败：") + ErrorText(e), captionError());
        return false;
    }
    // The new document may have a different number of pages, so the list is rebuilt and the view
    // goes back to the first page.
    fillOutline();
    showPage(0);
    return true;
}

void TfrmPreview::editPageSetup() {
    PageSetupDialog dlg(m_setup, this);
    if (dlg.exec() == QDialog::Accepted)
        applyPageSetup(dlg.setup(), dlg.saveToTemplate());
}

void TfrmPreview::showPage(int page) {
    // qMax(0, …) keeps the upper bound at 0 for a document with no pages, so m_page never becomes
    // -1.
    m_page = qBound(0, page, qMax(0, int(m_doc.pages.size()) - 1));
    m_pages->setCurrentRow(m_page);
    render();
}

void TfrmPreview::setZoom(double zoom) {
    // The render resolution is 96 dpi times the zoom, so 150% draws at 144 dpi.
    m_zoom = qBound(0.1, zoom, 8.0);
    render();
}

void TfrmPreview::render() {
    const QImage img = RenderPageImage(m_doc, m_page, 96 * m_zoom);
    m_image->setPixmap(QPixmap::fromImage(img));
    // Resizing the label to the image lets the scroll area scroll over the whole page.
    m_image->resize(img.size());
    m_pageLabel->setText(QStringLiteral("第%1页/共%2页").arg(m_page + 1).arg(m_doc.pages.size()));
}

void TfrmPreview::printDoc() {
    // m_printed becomes true only when PrintDocument returns without throwing; a cancelled dialog
    // leaves it as it was.
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dlg(&printer, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    try {
        PrintDocument(m_doc, printer);
        m_printed = true;
    } catch (const std::exception& e) {
        m_messages.error(QStringLiteral("错误信息：") + ErrorText(e), captionError());
    }
}

void TfrmPreview::exportDoc() {
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("导出"), m_doc.name, ExportFileFilter());
    // An empty or blank path means the dialog was cancelled. Otherwise the trimmed path is what
    // gets exported.
    if (path.trimmed().isEmpty())
        return;
    try {
        // ExportDocument returns a list of the files it wrote. Each one is passed to `exported`
        // when that callback is set, while the message names only the first.
        const QStringList written = ExportDocument(m_doc, path.trimmed());
        if (exported)
            for (const QString& f : written)
                exported(f);
        m_messages.information(QStringLiteral("已成功导出到：") + written.value(0), captionInfo());
    } catch (const std::exception& e) {
        m_messages.error(QStringLiteral("导出失败：") + ErrorText(e), captionError());
    }
}

} // namespace vx::printing
