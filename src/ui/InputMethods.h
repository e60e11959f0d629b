#pragma once

#include <QComboBox>
#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace vx {

// An input method of the desktop's framework: the key the framework switches by and the
// name it shows.
struct InputMethod {
    QString key;
    QString name;
};

// What the desktop offers. On Linux the input method belongs to the desktop: fcitx5 or IBus,
// asked over the session bus. When neither answers, `methods` is empty and `unavailable`
// says why in the user's words.
struct InputMethodList {
    enum class Framework { None, Fcitx5, IBus };
    Framework framework = Framework::None;
    QList<InputMethod> methods;
    QString unavailable;
};

InputMethodList ListInputMethods();

// Switches the focused field to `choice` (a key, or a name the framework shows). Does not
// wait for the framework and does nothing when `choice` is empty or nothing answers.
void SelectInputMethod(const QString& choice);

// Every text field under `root` switches to `choice()` when it takes the focus.
void SelectInputMethodOnFocus(QWidget* root, std::function<QString()> choice);

// The drop-down of input methods: refilled from the desktop each time it opens, disabled
// with the reason as its tooltip when no framework answers. Keeps a typed choice as it is.
class InputMethodBox : public QComboBox {
    Q_OBJECT
public:
    explicit InputMethodBox(QWidget* parent = nullptr);
    // The stored choice: the key of the chosen method, or the text as typed.
    QString choice() const;
    void setChoice(const QString& choice);
    void refill();

protected:
    void showPopup() override;
};

} // namespace vx
