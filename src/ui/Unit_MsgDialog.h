#pragma once

#include "common/Messages.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

namespace vx {

// The property that marks a waiting strip (TfrmProcess): messages hide such windows while they
// are open (StripsAside).
inline constexpr char ProgressStripProperty[] = "vxProgressStrip";

// Hides the visible waiting strips for its lifetime.
class StripsAside {
public:
    StripsAside();
    ~StripsAside();
    StripsAside(const StripsAside&) = delete;
    StripsAside& operator=(const StripsAside&) = delete;

private:
    QList<QPointer<QWidget>> m_hidden;
};

// The program's one message window, in five kinds.
class TfrmMsgDialog : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Information, Warning, Error, Question, Notice };

    explicit TfrmMsgDialog(Kind kind, QWidget* parent = nullptr);

    // Sets caption and message, sizes the window, beeps and shows it modally; true for Yes.
    bool ShowMessage(const QString& sTitle, const QString& sMsg);
    // Caption, message and size without showing (ShowMessage's first steps).
    void prepare(const QString& sTitle, const QString& sMsg);
    bool answer() const { return m_answer; }
    // Enter answers No instead of Yes (a question that trusts something).
    void setEnterMeansNo(bool on) { m_enterMeansNo = on; }
    Kind kind() const { return m_kind; }

    QWidget* Panel1;
    QLabel* lbTitle;
    QPushButton* SpeedButton1;
    QLabel* lbMsg;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void finish(bool yes);
    void placeControls();
    Kind m_kind;
    bool m_answer = false;
    bool m_enterMeansNo = false;
    QPoint m_dragOffset;
    bool m_dragging = false;
};

// The message interface carried by the message window (and a plain prompt for text input).
class MsgDialogMessages : public Messages {
public:
    explicit MsgDialogMessages(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    void information(const QString& text, const QString& caption) override;
    void warning(const QString& text, const QString& caption) override;
    void error(const QString& text, const QString& caption) override;
    bool question(const QString& text, const QString& caption) override;
    bool cautiousQuestion(const QString& text, const QString& caption) override;
    void notice(const QString& text, const QString& caption) override;
    // Prompts that ask for a password hide what is typed.
    QString textInput(const QString& caption, const QString& prompt, const QString& initial,
                      bool* ok) override;

private:
    bool show(TfrmMsgDialog::Kind kind, const QString& text, const QString& caption);
    QWidget* parentWidget() const;
    QPointer<QWidget> m_parent;
};

} // namespace vx
