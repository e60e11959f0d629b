#pragma once

#include <QDialog>

namespace vx {

class Tdm;

// Base of almost every window: Enter moves the focus to the next control (the window sees
// keys before its controls) and buttons get the hand cursor. Works as a modal dialog and,
// embedded by the main window, as a page (then its controls' top window is the main window).
class TfrmBase : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBase(QWidget* parent = nullptr);

protected:
    // A window may take Enter in one of its controls for itself; true when handled.
    virtual bool enterPressed(QWidget* control);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The control is one of this window's own (not of a window or page nested in it).
    bool ownsControl(const QWidget* control) const;
    void watchControls();
};

// Gives every button of the window the hand-point cursor.
void SetHandCursors(QWidget* window);

// The tooltip of a control whose feature the program does not offer yet.
QString NotAvailableText();

// Disables the controls of `window` whose rights are denied under the module `moduleName`
// for the logged-in operator (controls matched by objectName, letter case ignored).
void ApplyModuleRights(QWidget* window, const Tdm& dm, const QString& moduleName);

// Fixed dialog size.
void SetFixedWindowSize(QWidget* window, int width, int height);

} // namespace vx
