#pragma once

// Driving real windows in tests: modal windows are handled from inside their own event loop.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace vx::test {

// Runs `act` with the next modal window that opens above the one active now and that
// `accepts` (by default any).
class ModalStep : public QObject {
public:
    ModalStep(std::function<void(QWidget*)> act, std::function<bool(QWidget*)> accepts = {})
        : m_act(std::move(act)), m_accepts(std::move(accepts)), m_below(QApplication::activeModalWidget()) {
        QTimer::singleShot(0, this, &ModalStep::poll);
    }

private:
    void poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w != m_below && w->isVisible() && (!m_accepts || m_accepts(w))) {
            auto act = std::move(m_act);
            deleteLater();
            act(w);
            return;
        }
        if (++m_polls > 200000) { // nothing opened: give the test a chance to fail instead of hanging
            deleteLater();
            return;
        }
        QTimer::singleShot(0, this, &ModalStep::poll);
    }
    std::function<void(QWidget*)> m_act;
    std::function<bool(QWidget*)> m_accepts;
    QWidget* m_below;
    int m_polls = 0;
};

inline void onNextModal(std::function<void(QWidget*)> act) {
    new ModalStep(std::move(act));
}

// A key press and release sent straight to the widget.
inline void keyClick(QWidget* w, int key, const QString& text = {},
                     Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(w, &release);
}

// Runs `act` with the next modal window of class T.
template <typename T> void onModal(std::function<void(T*)> act) {
    new ModalStep([act](QWidget* w) { act(qobject_cast<T*>(w)); },
                  [](QWidget* w) { return qobject_cast<T*>(w) != nullptr; });
}

// Records every modal window that opens while it lives (class name and caption) and closes it
// at once: what an action opened, or that it opened nothing.
class ModalRecorder : public QObject {
public:
    ModalRecorder() : m_below(QApplication::activeModalWidget()) {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, &ModalRecorder::poll);
        m_timer.start();
    }
    // "TfrmEditCustom 新增记录" per window, in order.
    QStringList seen;

private:
    void poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == m_below || !w->isVisible())
            return;
        seen.append(QString::fromLatin1(w->metaObject()->className()).section(u':', -1) + u' ' +
                    w->windowTitle());
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    }
    QTimer m_timer;
    QWidget* m_below;
};

template <typename T> T* as(QWidget* w) {
    return qobject_cast<T*>(w);
}

} // namespace vx::test
