/*
 * Writes windows as PNG files. Settle runs the event queue five times so pending layout and paint
 * events are handled. shoot shows a widget, settles it, grabs it, saves it as an indexed-colour
 * PNG and records the path. shootModal starts a zero-interval timer before calling open, so the
 * timer fires inside the modal window's own event loop, shoots that window and closes it, which
 * lets open return.
 */
#include "Shoot.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace vx::shots {

void Settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

Shooter::Shooter(QString outDir) : m_outDir(std::move(outDir)) {
    QDir().mkpath(m_outDir);
}

void Shooter::shoot(QWidget* w, const QString& name) {
    w->show();
    Settle();
    const QString path = QDir(m_outDir).filePath(name + QStringLiteral(".png"));
    // A palette of 256 colours keeps the files small; windows use few colours.
    const QImage image = w->grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    // When saving fails, the path is printed to stderr and is not added to the written list.
    if (!image.save(path, "PNG", 9)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return;
    }
    m_written.append(path);
    std::printf("%s\n", qPrintable(path));
}

void Shooter::shootModal(const QString& name, const std::function<void()>& open,
                         const std::function<void(QWidget*)>& prepare) {
    QWidget* below = QApplication::activeModalWidget();
    bool done = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        // Ignores ticks until a visible modal widget appears other than the one active before
        // open; done makes sure only one window is shot.
        if (done || !w || w == below || !w->isVisible())
            return;
        done = true;
        poll.stop();
        if (prepare)
            prepare(w);
        shoot(w, name);
        // Dialogs are rejected so that their exec returns; other windows are closed.
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    });
    poll.start();
    open();
    // If open returned without a new modal window ever appearing, the miss is reported on stderr.
    if (!done)
        std::fprintf(stderr, "no window opened for %s\n", qPrintable(name));
}

} // namespace vx::shots
