#include "app/Unit_Process.h"

#include "ui/Unit_MsgDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace vx {

TfrmProcess::TfrmProcess(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setProperty(ProgressStripProperty, true);
    setObjectName(QStringLiteral("frmProcess"));
    setFixedSize(629, 44);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#frmProcess{background:#F4F8FC;border:1px solid #7A9CC6;}"));
    lbText = new QLabel(QStringLiteral("正在获取数据...请稍后！"), this);
    lbText->setObjectName(QStringLiteral("lbText"));
    lbText->setAlignment(Qt::AlignCenter);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->hide();
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(lbText, 1);
    layout->addWidget(btnCancel);
}

void TfrmProcess::offerCancel(std::function<void()> onCancel) {
    m_onCancel = std::move(onCancel);
    btnCancel->setVisible(bool(m_onCancel));
    // While a wait can be cancelled the rest of the program takes no input: the window whose
    // work runs must not be closed or asked for more under it.
    const Qt::WindowModality modality = m_onCancel ? Qt::ApplicationModal : Qt::NonModal;
    if (windowModality() != modality) {
        const bool shown = isVisible();
        QWidget::hide();
        setWindowModality(modality);
        if (shown)
            QWidget::show();
    }
    if (m_onCancel) {
        // A strip that takes a click must be able to take the focus and the Escape key.
        activateWindow();
        btnCancel->setFocus();
    }
}

void TfrmProcess::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_onCancel)
        m_onCancel();
    else
        QWidget::keyPressEvent(event);
}

void TfrmProcess::show(const QString& text) {
    lbText->setText(text);
    if (!isVisible()) {
        if (QScreen* s = QGuiApplication::primaryScreen())
            move(s->availableGeometry().center() - rect().center());
        QWidget::show();
        raise();
    }
    // Let the strip paint before the work goes on.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmProcess::hide() {
    QWidget::hide();
}

QString TfrmProcess::text() const {
    return lbText->text();
}

} // namespace vx
