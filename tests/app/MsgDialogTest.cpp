/*
 * Tests the message dialog's layout, its button sets and colours, its keyboard answers, and the
 * question helpers built on it. Each layout test builds a TfrmMsgDialog of one Kind and calls
 * prepare with a caption and text, and prepare sizes the dialog to its label. The answer tests
 * register a handler with test::onNextModal that acts on the dialog once MsgDialogMessages shows
 * it modally, then check the boolean the helper returns. The last test checks that a window marked
 * with ProgressStripProperty is hidden while a question is open and shown again afterwards.
 */
#include "UiDriver.h"
#include "ui/Unit_MsgDialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace vx;
using Kind = TfrmMsgDialog::Kind;

// A short message keeps the fixed 399 by 187 size with the label at (36, 56); a longer one grows
// to the label's size hint plus 120 wide and 100 high.
TEST(MsgDialog, SizeFollowsTheMessage) {
    TfrmMsgDialog small(Kind::Information);
    small.prepare(QStringLiteral("友情提示"), QStringLiteral("建立账套成功。"));
    EXPECT_EQ(small.size(), QSize(399, 187));
    EXPECT_EQ(small.lbMsg->pos(), QPoint(36, 56));

    TfrmMsgDialog big(Kind::Information);
    QString text;
    for (int i = 0; i < 8; ++i)
        text +=
            QStringLiteral("这是一条很长很长很长很长很长很长很长很长很长很长很长的提示信息第%1行\n").arg(i);
    // trimmed drops the final line break, so the text ends on the eighth line and not on an empty
    // ninth one.
    big.prepare(QStringLiteral("友情提示"), text.trimmed());
    const QSize msg = big.lbMsg->sizeHint();
    // For example, a label hint of 600 by 150 gives a dialog of 720 by 250.
    EXPECT_EQ(big.width(), msg.width() + 120);
    EXPECT_EQ(big.height(), msg.height() + 100);
    EXPECT_GT(big.height(), 187);
    // The buttons stay clear of the text.
    EXPECT_GE(big.btnOK->y(), big.lbMsg->y() + msg.height());

    // One long line, as a connection failure with the engine's words writes it, wraps: the box
    // fits a screen of 1024 pixels and the buttons stay under all of it.
    TfrmMsgDialog wide(Kind::Error);
    wide.prepare(QStringLiteral("错误提示"),
                 QStringLiteral(
                     "连接到远程服务器失败。服务器127.0.0.1的证书与设置的指纹不符，已拒绝连接。服务器的证书已"
                     "变更，现在的指纹（SHA-256）为：4B:90:12:34:56:78:9A:BC:DE:F0:12:34:56:78:9A:BC:DE:F0:"
                     "12:34:56:78:9A:BC:DE:F0:12:34:56:78:9A:B1 若确知服务器更换了证书，请在服务器配置窗口中"
                     "清除保存的证书指纹，再次连接时核对并确认新的证书。"));
    EXPECT_LE(wide.width(), 1000);
    // A label taller than two lines of its own font shows that the text wrapped instead of
    // widening the box.
    EXPECT_GT(wide.lbMsg->height(), wide.lbMsg->fontMetrics().height() * 2);
    EXPECT_GE(wide.btnOK->y(), wide.lbMsg->y() + wide.lbMsg->height());
    // The same dialog keeps a short text on one line afterwards.
    wide.prepare(QStringLiteral("错误提示"), QStringLiteral("建立账套成功。"));
    // A second prepare must size the dialog from the new text and not keep the wrapped layout from
    // before.
    EXPECT_EQ(wide.size(), QSize(399, 187));
}

TEST(MsgDialog, KindsButtonsAndColours) {
    // The three informing kinds show a single close button of 85 by 31 whose right edge is 20
    // pixels in from the dialog's right edge; geometry().right() is inclusive, hence the +1.
    for (Kind k : {Kind::Information, Kind::Warning, Kind::Error}) {
        TfrmMsgDialog d(k);
        d.prepare(QStringLiteral("t"), QStringLiteral("m"));
        EXPECT_EQ(d.btnOK->text(), QStringLiteral("关闭"));
        EXPECT_TRUE(d.btnCancel->isHidden());
        EXPECT_EQ(d.btnOK->geometry().right() + 1, d.width() - 20);
        EXPECT_EQ(d.btnOK->size(), QSize(85, 31));
    }
    // Question and Notice show a yes and no pair, and the second button is visible.
    for (Kind k : {Kind::Question, Kind::Notice}) {
        TfrmMsgDialog d(k);
        d.prepare(QStringLiteral("t"), QStringLiteral("m"));
        EXPECT_EQ(d.btnOK->text(), QStringLiteral("是"));
        EXPECT_EQ(d.btnCancel->text(), QStringLiteral("否"));
        EXPECT_FALSE(d.btnCancel->isHidden());
    }
    // The colours are read from dialogs that were never prepared, so the header panel's palette
    // comes from the kind alone.
    TfrmMsgDialog error(Kind::Error);
    EXPECT_EQ(error.Panel1->palette().color(QPalette::Window), QColor(0xFF, 0x1C, 0x1C));
    TfrmMsgDialog info(Kind::Information);
    EXPECT_EQ(info.Panel1->palette().color(QPalette::Window), QColor(0xE1, 0xE1, 0xE1));
    EXPECT_EQ(info.Panel1->height(), 29);
}

TEST(MsgDialog, KeysAndButtonsAnswer) {
    // Each case pairs an action on the open dialog with the answer that question must return.
    struct Case {
        std::function<void(TfrmMsgDialog*)> act;
        bool answer;
    };
    const QList<Case> cases = {
        {[](TfrmMsgDialog* d) { test::keyClick(d, Qt::Key_Return); }, true},
        {[](TfrmMsgDialog* d) { test::keyClick(d, Qt::Key_Escape); }, false},
        // Enter presses the button that has the focus: Tab moves it to 否.
        {[](TfrmMsgDialog* d) {
             test::keyClick(d, Qt::Key_Tab);
             EXPECT_EQ(d->focusWidget(), d->btnCancel);
             test::keyClick(d, Qt::Key_Return);
         },
         false},
        {[](TfrmMsgDialog* d) {
             test::keyClick(d, Qt::Key_Tab);
             // Shift+Backtab moves the focus back to the first button, so keypad Enter then
             // answers yes.
             test::keyClick(d, Qt::Key_Backtab, {}, Qt::ShiftModifier);
             test::keyClick(d, Qt::Key_Enter);
         },
         true},
        {[](TfrmMsgDialog* d) { d->btnOK->click(); }, true},
        {[](TfrmMsgDialog* d) { d->btnCancel->click(); }, false},
        {[](TfrmMsgDialog* d) { d->SpeedButton1->click(); }, false},
    };
    for (const Case& c : cases) {
        // The handler runs when the next modal window opens and gets it cast to TfrmMsgDialog; the
        // reference to c stays valid because question returns before the loop moves on.
        test::onNextModal([&](QWidget* w) { c.act(test::as<TfrmMsgDialog>(w)); });
        MsgDialogMessages messages;
        EXPECT_EQ(messages.question(QStringLiteral("确定吗？"), QStringLiteral("系统询问")), c.answer);
    }
    // A question that trusts something: Enter is no, only the Yes button says yes.
    for (const auto& [key, answer] : {std::pair{Qt::Key_Return, false}, std::pair{Qt::Key_Enter, false}}) {
        // The init-capture copies the structured binding, which a plain capture cannot name before
        // C++20.
        test::onNextModal([key = key](QWidget* w) { test::keyClick(test::as<TfrmMsgDialog>(w), key); });
        MsgDialogMessages messages;
        EXPECT_EQ(messages.cautiousQuestion(QStringLiteral("信任吗？"), QStringLiteral("系统询问")), answer);
    }
    // Only a click on the yes button makes cautiousQuestion return true.
    test::onNextModal([](QWidget* w) { test::as<TfrmMsgDialog>(w)->btnOK->click(); });
    MsgDialogMessages messages;
    EXPECT_TRUE(messages.cautiousQuestion(QStringLiteral("信任吗？"), QStringLiteral("系统询问")));
}

TEST(MsgDialog, AWaitingStripStepsAsideWhileAQuestionIsOpen) {
    // Any top-level window that carries ProgressStripProperty is treated as a waiting strip.
    QWidget strip(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    strip.setProperty(ProgressStripProperty, true);
    strip.show();
    bool hiddenMeanwhile = false;
    test::onNextModal([&](QWidget* w) {
        // This is read inside the handler, while the question is still modal, to capture the
        // strip's state during the question.
        hiddenMeanwhile = !strip.isVisible();
        test::keyClick(test::as<TfrmMsgDialog>(w), Qt::Key_Escape);
    });
    MsgDialogMessages messages;
    EXPECT_FALSE(messages.question(QStringLiteral("继续吗？"), QStringLiteral("系统询问")));
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(strip.isVisible());
}
