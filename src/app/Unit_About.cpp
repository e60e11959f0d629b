/*
 * Shows a fixed-size frameless "关于" box with a banner, its own "X" button, the application title
 * and the long program version. Both buttons accept the dialog. Without a window frame, paintEvent
 * draws the outline itself.
 */
#include "app/Unit_About.h"

#include "ui/Banner.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace vx {

TfrmAbout::TfrmAbout(QWidget* parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(420, 240);
    auto* banner = new Banner(QString(), this);
    // Inset by 1 px on each side so the outline drawn in paintEvent stays visible.
    banner->setGeometry(1, 1, 418, 80);
    btnClose = new QPushButton(QStringLiteral("X"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setStyleSheet(QStringLiteral("QPushButton{color:white;border:none;background:transparent;"
                                           "font-weight:bold;}QPushButton:hover{background:#E04343;}"));
    // 420 - 33 = 387, so the 32 px button ends at 419, just inside the outline.
    btnClose->setGeometry(420 - 33, 1, 32, 28);

    auto* title = new QLabel(AppTitle(), this);
    title->setObjectName(QStringLiteral("lbTitle"));
    QFont f = title->font();
    f.setPointSize(13);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(0, 100, 420, 30);
    auto* version = new QLabel(QStringLiteral("v") + ProgramVersionLong(), this);
    version->setObjectName(QStringLiteral("lbVersion"));
    version->setAlignment(Qt::AlignCenter);
    version->setGeometry(0, 136, 420, 24);

    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(165, 188, 90, 30);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmAbout::paintEvent(QPaintEvent* event) {
    TfrmBase::paintEvent(event);
    QPainter p(this);
    p.setPen(QColor(0x1E, 0x5A, 0xA8));
    // Trimming one pixel keeps the right and bottom edges of the outline inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace vx
