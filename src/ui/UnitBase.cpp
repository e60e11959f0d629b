/*
 * Supplies the shared window behavior and some helper functions. On each show, TfrmBase installs
 * itself as an event filter on the controls it owns. It turns unmodified Enter into a move to the
 * next control, unless a subclass takes Enter through enterPressed. The free helpers set hand
 * cursors, disable controls that Tdm::ModuleIfTrue reports by objectName, and fix window sizes.
 */
#include "ui/UnitBase.h"

#include "data/UnitDm.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vx {

TfrmBase::TfrmBase(QWidget* parent) : QDialog(parent) {}

// The default takes no control's Enter, so the generic focus move applies.
bool TfrmBase::enterPressed(QWidget*) {
    return false;
}

// The walk starts at the parent, and the first window or nested TfrmBase met ends it, so controls
// of nested pages belong to those pages.
bool TfrmBase::ownsControl(const QWidget* control) const {
    // A page sits inside the main window, so its top window is not the page itself; a control
    // belongs to the nearest window or enclosing TfrmBase above it.
    for (const QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (w == this)
            return true;
        if (w->isWindow() || qobject_cast<const TfrmBase*>(w))
            return false;
    }
    return false;
}

void TfrmBase::watchControls() {
    // This runs again on every show, so controls created after an earlier show get the filter
    // then.
    for (QWidget* w : findChildren<QWidget*>())
        if (ownsControl(w))
            w->installEventFilter(this);
}

void TfrmBase::showEvent(QShowEvent* event) {
    watchControls();
    SetHandCursors(this);
    QDialog::showEvent(event);
}

bool TfrmBase::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Only unmodified Enter is taken; Shift+Enter and other combinations reach the control.
        if (enter && ownsControl(w) && key->modifiers() == Qt::NoModifier) {
            if (enterPressed(w))
                return true;
            // Buttons still click on Enter and memos take new lines.
            if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QPlainTextEdit*>(w) &&
                !qobject_cast<QTextEdit*>(w)) {
                focusNextChild();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmBase::keyPressEvent(QKeyEvent* event) {
    // As a page, Escape must not hide the window behind the main window's back.
    if (!isWindow() && event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SetHandCursors(QWidget* window) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        b->setCursor(Qt::PointingHandCursor);
}

QString NotAvailableText() {
    return QStringLiteral("该功能暂未提供。");
}

void ApplyModuleRights(QWidget* window, const Tdm& dm, const QString& moduleName) {
    QStringList names;
    QList<QObject*> controls;
    // names and controls are parallel lists, so index i in one refers to the same object as index
    // i in the other.
    for (QWidget* w : window->findChildren<QWidget*>())
        if (!w->objectName().isEmpty()) {
            names.append(w->objectName());
            controls.append(w);
        }
    for (QAction* a : window->findChildren<QAction*>())
        if (!a->objectName().isEmpty()) {
            names.append(a->objectName());
            controls.append(a);
        }
    // Controls are only disabled, never re-enabled; a name in off matches case-insensitively.
    const QStringList off = dm.ModuleIfTrue(moduleName, names);
    for (int i = 0; i < names.size(); ++i) {
        if (!off.contains(names[i], Qt::CaseInsensitive))
            continue;
        if (auto* w = qobject_cast<QWidget*>(controls[i]))
            w->setEnabled(false);
        else if (auto* a = qobject_cast<QAction*>(controls[i]))
            a->setEnabled(false);
    }
}

void SetFixedWindowSize(QWidget* window, int width, int height) {
    window->setFixedSize(width, height);
}

} // namespace vx
