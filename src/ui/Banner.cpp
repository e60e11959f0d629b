/*
 * Supplies the program's title and version strings, and draws the Banner widget: a diagonal blue
 * gradient with faint stripes, the title in bold 16-point white, and an optional smaller subtitle
 * below it.
 */
#include "ui/Banner.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>

namespace vx {

QString AppTitle() {
    return QStringLiteral("Vorlix仓库管理软件");
}

QString ProgramVersionLong() {
    QStringList parts = QCoreApplication::applicationVersion().split(u'.', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    while (parts.size() < 4)
        parts.append(QStringLiteral("0"));
    return parts.mid(0, 4).join(u'.');
}

QString ProgramVersionShort() {
    const QStringList parts = ProgramVersionLong().split(u'.', Qt::SkipEmptyParts);
    return parts.size() < 2 ? QString() : parts[0] + u'.' + parts[1];
}

Banner::Banner(const QString& subtitle, QWidget* parent) : QWidget(parent), m_subtitle(subtitle) {
    setObjectName(QStringLiteral("Image1"));
}

void Banner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0x1E, 0x5A, 0xA8));
    g.setColorAt(1, QColor(0x4A, 0x9A, 0xE8));
    p.fillRect(rect(), g);
    p.setPen(QColor(255, 255, 255, 40));
    // The stripes start one height to the left so that the 45-degree lines, each crossing one
    // height sideways, also cover the left corner. They repeat every 24 pixels.
    for (int x = -height(); x < width(); x += 24)
        p.drawLine(x, height(), x + height(), 0);
    QFont f = font();
    f.setPointSize(16);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // With a subtitle, the title's box loses its bottom quarter. This lifts the title above the
    // middle, where the subtitle starts.
    const QRect textRect = rect().adjusted(20, 0, -20, m_subtitle.isEmpty() ? 0 : -height() / 4);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, AppTitle());
    if (!m_subtitle.isEmpty()) {
        QFont s = font();
        s.setPointSize(10);
        p.setFont(s);
        p.setPen(QColor(0xE0, 0xEC, 0xFA));
        p.drawText(rect().adjusted(22, height() / 2 + 4, -20, -4), Qt::AlignTop | Qt::AlignLeft, m_subtitle);
    }
}

} // namespace vx
