#include "printing/ui/Unit_Preview.h"

#include "common/Error.h"
#include "common/Messages.h"
#include "common/Text.h"
#include "printing/PrintExport.h"
#include "printing/engine/Render.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vx::printing {

TfrmPreview::TfrmPreview(Document doc, Messages& messages, QWidget* parent)
    : QDialog(parent), m_doc(std::move(doc)), m_messages(messages) {
    setObjectName(QStringLiteral("TfrmPreview"));
    setWindowTitle(QStringLiteral("打印预览 - ") + m_doc.name);
    resize(1000, 760);
    auto* root = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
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
    m_zoomBox->setCurrentIndex(2);
    tools->addWidget(m_zoomBox);
    auto* print = button("btnPrint", QStringLiteral("打印"));
    auto* save = button("btnExport", QStringLiteral("导出"));
    tools->addStretch();
    auto* close = button("btnClose", QStringLiteral("关闭"));
    root->addLayout(tools);

    auto* body = new QHBoxLayout;
    m_pages = new QListWidget(this);
    m_pages->setObjectName(QStringLiteral("lstPages"));
    m_pages->setMaximumWidth(110);
    for (int i = 0; i < m_doc.pages.size(); ++i)
        m_pages->addItem(QStringLiteral("第%1页").arg(i + 1));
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
    connect(m_pages, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != m_page)
            showPage(row);
    });
    connect(m_zoomBox, &QComboBox::currentIndexChanged, this,
            [this] { setZoom(m_zoomBox->currentData().toDouble()); });
    connect(print, &QPushButton::clicked, this, &TfrmPreview::printDoc);
    connect(save, &QPushButton::clicked, this, &TfrmPreview::exportDoc);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    render();
}

void TfrmPreview::showPage(int page) {
    m_page = qBound(0, page, qMax(0, int(m_doc.pages.size()) - 1));
    m_pages->setCurrentRow(m_page);
    render();
}

void TfrmPreview::setZoom(double zoom) {
    m_zoom = qBound(0.1, zoom, 8.0);
    render();
}

void TfrmPreview::render() {
    const QImage img = RenderPageImage(m_doc, m_page, 96 * m_zoom);
    m_image->setPixmap(QPixmap::fromImage(img));
    m_image->resize(img.size());
    m_pageLabel->setText(QStringLiteral("第%1页/共%2页").arg(m_page + 1).arg(m_doc.pages.size()));
}

void TfrmPreview::printDoc() {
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
    if (path.trimmed().isEmpty())
        return;
    try {
        const QStringList written = ExportDocument(m_doc, path.trimmed());
        m_messages.information(QStringLiteral("已成功导出到：") + written.value(0), captionInfo());
    } catch (const std::exception& e) {
        m_messages.error(QStringLiteral("导出失败：") + ErrorText(e), captionError());
    }
}

} // namespace vx::printing
