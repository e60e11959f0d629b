/*
 * Draws the program's frameless message window and routes the Messages interface through it. Every
 * kind shares one layout: a title strip, red for errors, that drags the window, a close X, the
 * text, and one or two flat buttons; Information, Warning and Error show a single 关闭 button, while
 * Question and Notice keep 是 and 否. ShowMessage sizes the window to the text, focuses the starting
 * button, hides waiting strips, beeps and runs the dialog modally; finish records the answer it
 * returns. MsgDialogMessages builds a fresh dialog per call, parented on its set widget or else
 * the active window.
 */
#include "ui/Unit_MsgDialog.h"

#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace vx {

namespace {

// The size floor: prepare never makes the window smaller than 399 by 187, however short the text.
constexpr int kMinWidth = 399;
constexpr int kMinHeight = 187;
// Height of the title strip; the close button is a square with this side.
constexpr int kTitleHeight = 29;
// Button size, used by placeControls to right-align one or two buttons.
constexpr int kButtonWidth = 85;
constexpr int kButtonHeight = 31;

QString flatButtonStyle(const char* face, const char* hover) {
    // The focused button, the one Enter presses, is drawn with a frame.
    return QStringLiteral("QPushButton{background:%1;color:white;border:none;}"
                          "QPushButton:hover{background:%2;}"
                          "QPushButton:focus{border:2px solid #1A5FA8;}")
        .arg(QLatin1String(face), QLatin1String(hover));
}

} // namespace

// Waiting strips stand on top of every window: while a message waits for the user they step
// aside, so that they never cover the text or the question.
StripsAside::StripsAside() {
    // Only windows already visible and carrying the property are hidden and remembered, so the
    // destructor shows no more than it hid.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->property(ProgressStripProperty).toBool()) {
            w->hide();
            m_hidden.append(w);
        }
}

StripsAside::~StripsAside() {
    // QPointer reads null for a strip deleted while the message was open, and such a strip is
    // skipped.
    for (const QPointer<QWidget>& w : std::as_const(m_hidden))
        if (w)
            w->show();
}

namespace {} // namespace

TfrmMsgDialog::TfrmMsgDialog(Kind kind, QWidget* parent) : QDialog(parent), m_kind(kind) {
    setObjectName(QStringLiteral("frmMsgDialog"));
    // No system frame or title bar: Panel1 stands in for the title and eventFilter moves the
    // window.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFD, 0xFD, 0xFD));
    setPalette(pal);

    const bool error = kind == Kind::Error;
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    QPalette titlePal = Panel1->palette();
    titlePal.setColor(QPalette::Window, error ? QColor(0xFF, 0x1C, 0x1C) : QColor(0xE1, 0xE1, 0xE1));
    Panel1->setPalette(titlePal);
    const QString titleColor = error ? QStringLiteral("#FDFDFD") : QStringLiteral("#282828");

    lbTitle = new QLabel(Panel1);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    lbTitle->setStyleSheet(QStringLiteral("color:%1;").arg(titleColor));

    SpeedButton1 = new QPushButton(QStringLiteral("X"), Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setFlat(true);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;background:transparent;}"
                                               "QPushButton:hover{font-weight:bold;}")
                                    .arg(titleColor));

    lbMsg = new QLabel(this);
    lbMsg->setObjectName(QStringLiteral("lbMsg"));
    lbMsg->setStyleSheet(QStringLiteral("color:#191919;"));
    lbMsg->setTextFormat(Qt::PlainText);

    btnOK = new QPushButton(QStringLiteral("是"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setStyleSheet(flatButtonStyle("#77B8F9", "#238CF5"));
    btnCancel = new QPushButton(QStringLiteral("否"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setStyleSheet(flatButtonStyle("#D1D1D1", "#9C9C9C"));
    // With autoDefault off no button becomes the dialog default; Enter is decided in keyPressEvent
    // instead.
    for (QPushButton* b : {btnOK, btnCancel, SpeedButton1}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
    }
    btnOK->setFixedSize(kButtonWidth, kButtonHeight);
    btnCancel->setFixedSize(kButtonWidth, kButtonHeight);

    // Question and Notice keep both 是 and 否.
    if (kind == Kind::Information || kind == Kind::Warning || kind == Kind::Error) {
        btnOK->setText(QStringLiteral("关闭"));
        btnCancel->hide();
    }
    connect(btnOK, &QPushButton::clicked, this, [this] { finish(true); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { finish(false); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { finish(false); });
    // Presses on the strip and its title reach eventFilter for dragging.
    Panel1->installEventFilter(this);
    lbTitle->installEventFilter(this);
    resize(kMinWidth, kMinHeight);
    placeControls();
}

void TfrmMsgDialog::prepare(const QString& sTitle, const QString& sMsg) {
    setWindowTitle(sTitle);
    lbTitle->setText(sTitle);
    lbTitle->adjustSize();
    lbMsg->setText(sMsg);
    // A long text wraps at a width every screen of 1024 pixels shows whole.
    constexpr int kMaxTextWidth = 640;
    // Wrapping and size limits are reset first, so a dialog prepared again measures the new text
    // rather than the fixed size from the previous call.
    lbMsg->setWordWrap(false);
    lbMsg->setMinimumWidth(0);
    lbMsg->setMaximumWidth(QWIDGETSIZE_MAX);
    // A text 900 pixels wide on one line wraps at 640 and gets the height that width needs; a text
    // 300 wide keeps its natural size.
    if (lbMsg->sizeHint().width() > kMaxTextWidth) {
        lbMsg->setWordWrap(true);
        lbMsg->setFixedWidth(kMaxTextWidth);
        lbMsg->setFixedHeight(lbMsg->heightForWidth(kMaxTextWidth));
    } else {
        lbMsg->setMinimumHeight(0);
        lbMsg->setMaximumHeight(QWIDGETSIZE_MAX);
        lbMsg->adjustSize();
    }
    const QSize msg = lbMsg->size();
    // A 300 by 20 text gives 420 by 120, and the height is held at the floor: 420 by 187.
    resize(qMax(kMinWidth, msg.width() + 120), qMax(kMinHeight, msg.height() + 100));
    placeControls();
}

bool TfrmMsgDialog::ShowMessage(const QString& sTitle, const QString& sMsg) {
    prepare(sTitle, sMsg);
    // Reset so that closing by a path that bypasses finish, such as the window's close request,
    // reads as No.
    m_answer = false;
    // Enter presses the focused button; it starts on the answer Enter has always given.
    (m_enterMeansNo && !btnCancel->isHidden() ? btnCancel : btnOK)->setFocus();
    // Held until return, so the strips reappear only after exec ends.
    const StripsAside aside;
    QApplication::beep();
    exec();
    return m_answer;
}

void TfrmMsgDialog::placeControls() {
    const int w = width();
    const int h = height();
    Panel1->setGeometry(1, 1, w - 2, kTitleHeight);
    // Title 11 pixels in and centred vertically in the 29-pixel strip.
    lbTitle->move(12 - 1, (kTitleHeight - lbTitle->height()) / 2);
    SpeedButton1->setGeometry(w - 2 - kTitleHeight, 0, kTitleHeight, kTitleHeight);
    lbMsg->move(36, 56);
    // Buttons sit 12 pixels above the bottom edge with a 20-pixel right margin; with two, 否 is
    // rightmost and 是 sits 10 pixels to its left, e.g. at width 399, 否 at x 294 and 是 at x 199.
    const int y = h - kButtonHeight - 12;
    if (btnCancel->isHidden()) {
        btnOK->move(w - 20 - kButtonWidth, y);
    } else {
        btnCancel->move(w - 20 - kButtonWidth, y);
        btnOK->move(w - 20 - 2 * kButtonWidth - 10, y);
    }
}

void TfrmMsgDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeControls();
}

void TfrmMsgDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setPen(QColor(131, 131, 131));
    // A one-pixel grey border, since a frameless window draws none; the adjustment keeps the right
    // and bottom edges inside the widget, and Panel1 starts at 1,1 to leave it visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// The single exit for both buttons, the X and the keys; m_answer is what ShowMessage returns.
void TfrmMsgDialog::finish(bool yes) {
    m_answer = yes;
    if (yes)
        accept();
    else
        reject();
}

void TfrmMsgDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter follows the focused button; with focus elsewhere, m_enterMeansNo decides the
        // answer.
        if (focusWidget() == btnCancel)
            finish(false);
        else if (focusWidget() == btnOK)
            finish(true);
        else
            finish(!m_enterMeansNo);
        return;
    // Escape answers No in every kind, including those with only 关闭.
    case Qt::Key_Escape:
        finish(false);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool TfrmMsgDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel1 || watched == lbTitle) {
        // A left press on the strip or title records where in the window it was grabbed; each
        // later move keeps that offset so the window follows the cursor, and release ends the
        // drag.
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) {
                m_dragging = true;
                m_dragOffset = e->globalPosition().toPoint() - frameGeometry().topLeft();
                // Consumed, so the panel and label get no press of their own.
                return true;
            }
        } else if (event->type() == QEvent::MouseMove && m_dragging) {
            move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_dragOffset);
            return true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_dragging = false;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the message interface

QWidget* MsgDialogMessages::parentWidget() const {
    // A parent that was set but has since been destroyed reads null through QPointer, so the
    // active window is used, which may itself be null.
    if (m_parent)
        return m_parent;
    return QApplication::activeWindow();
}

bool MsgDialogMessages::show(TfrmMsgDialog::Kind kind, const QString& text, const QString& caption) {
    TfrmMsgDialog dlg(kind, parentWidget());
    return dlg.ShowMessage(caption, text);
}

void MsgDialogMessages::information(const QString& text, const QString& caption) {
    show(TfrmMsgDialog::Kind::Information, text, caption);
}

void MsgDialogMessages::warning(const QString& text, const QString& caption) {
    show(TfrmMsgDialog::Kind::Warning, text, caption);
}

void MsgDialogMessages::error(const QString& text, const QString& caption) {
    show(TfrmMsgDialog::Kind::Error, text, caption);
}

bool MsgDialogMessages::question(const QString& text, const QString& caption) {
    return show(TfrmMsgDialog::Kind::Question, text, caption);
}

bool MsgDialogMessages::cautiousQuestion(const QString& text, const QString& caption) {
    TfrmMsgDialog dlg(TfrmMsgDialog::Kind::Question, parentWidget());
    // Same as question, except focus and Enter start on 否, so a hasty Enter declines.
    dlg.setEnterMeansNo(true);
    return dlg.ShowMessage(caption, text);
}

void MsgDialogMessages::notice(const QString& text, const QString& caption) {
    // Notice shows 是 and 否, but its answer is dropped.
    show(TfrmMsgDialog::Kind::Notice, text, caption);
}

QString MsgDialogMessages::textInput(const QString& caption, const QString& prompt, const QString& initial,
                                     bool* ok) {
    // Hiding the input depends only on 密码 appearing in the caption or prompt.
    const bool secret = caption.contains(QStringLiteral("密码")) || prompt.contains(QStringLiteral("密码"));
    bool accepted = false;
    const StripsAside aside;
    const QString text =
        QInputDialog::getText(parentWidget(), caption, prompt,
                              secret ? QLineEdit::Password : QLineEdit::Normal, initial, &accepted);
    if (ok)
        *ok = accepted;
    // A cancelled prompt gives an empty string whatever was typed; a caller that must tell cancel
    // from empty passes ok.
    return accepted ? text : QString();
}

} // namespace vx
