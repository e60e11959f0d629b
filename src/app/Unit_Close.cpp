/*
 * Asks how to end the program: "X" or Escape cancels, "直接退出" quits, and "备份退出" runs the registry's
 * exitBackup and quits only when it succeeds. The answer is kept in m_result for the caller to
 * read after exec. The box is frameless and fixed in size, with a drawn title bar and outline, and
 * a backup label and progress bar that show only while the backup runs.
 */
#include "app/Unit_Close.h"
#include "common/Text.h"

#include "ui/AppContext.h"
#include "ui/Banner.h"
#include "ui/WindowRegistry.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

namespace vx {

TfrmClose::TfrmClose(AppContext* ctx, QWidget* parent) : TfrmBase(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("frmClose"));
    setWindowTitle(QStringLiteral("退出系统"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(505, 292);
    setStyleSheet(
        QStringLiteral("#frmClose{background:#FFFFFF;}"
                       "#TitleBar{background:#2F6DB5;}"
                       "#TitleBar QLabel{color:white;}"
                       "#btnClose{color:white;border:none;background:transparent;font-weight:bold;}"
                       "#btnClose:hover{background:#E04343;}"
                       "#btnExit,#btnBackup{background:#F3F7FC;border:1px solid #9CB7D9;border-radius:3px;}"
                       "#btnExit:hover,#btnBackup:hover{background:#DDEBFA;}"));

    auto* title = new QWidget(this);
    title->setObjectName(QStringLiteral("TitleBar"));
    title->setAttribute(Qt::WA_StyledBackground);
    title->setGeometry(0, 0, 505, 32);
    auto* caption = new QLabel(AppTitle(), title);
    caption->setGeometry(12, 0, 300, 32);
    btnClose = new QPushButton(QStringLiteral("X"), title);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(505 - 36, 0, 36, 32);

    auto* message = new QLabel(QStringLiteral("退出系统"), this);
    QFont big = message->font();
    big.setPointSize(14);
    big.setBold(true);
    message->setFont(big);
    message->setAlignment(Qt::AlignCenter);
    message->setGeometry(0, 62, 505, 40);

    btnExit = new QPushButton(QStringLiteral("直接退出"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setGeometry(90, 130, 140, 56);
    btnBackup = new QPushButton(QStringLiteral("备份退出"), this);
    btnBackup->setObjectName(QStringLiteral("btnBackup"));
    btnBackup->setGeometry(275, 130, 140, 56);
    for (QPushButton* b : {btnExit, btnBackup}) {
        QFont f = b->font();
        f.setPointSize(11);
        b->setFont(f);
        b->setAutoDefault(false);
    }

    lbBackup = new QLabel(QStringLiteral("正在备份...请不要执行任何操作"), this);
    lbBackup->setObjectName(QStringLiteral("lbBackup"));
    lbBackup->setGeometry(40, 212, 425, 22);
    lbBackup->hide();
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(40, 240, 425, 20);
    ProgressBar1->hide();

    // "X" keeps the program running.
    connect(btnClose, &QPushButton::clicked, this, [this] {
        m_result = Result::Cancel;
        reject();
    });
    connect(btnExit, &QPushButton::clicked, this, [this] {
        m_result = Result::Quit;
        accept();
    });
    connect(btnBackup, &QPushButton::clicked, this, &TfrmClose::backupAndQuit);
    // Without a backup to run the button is not offered: closing must never look like a backup.
    if (!canBackup()) {
        btnBackup->setEnabled(false);
        btnBackup->setToolTip(QStringLiteral("备份功能暂不可用，请选择“直接退出”。"));
    }
}

bool TfrmClose::canBackup() const {
    // The backup is offered only when a context with a registry supplies exitBackup.
    return m_ctx && m_ctx->windows && m_ctx->windows->exitBackup;
}

void TfrmClose::backupAndQuit() {
    if (!canBackup())
        return;
    // The backup runs inside exitBackup; the label and bar show only during that call.
    lbBackup->show();
    ProgressBar1->show();
    const bool ok = m_ctx->windows->exitBackup(*m_ctx, this);
    lbBackup->hide();
    ProgressBar1->hide();
    // A failed backup cancels the exit, so the program stays open instead of closing without a
    // backup.
    if (!ok) {
        m_result = Result::Cancel;
        reject();
        return;
    }
    m_result = Result::BackupQuit;
    accept();
}

void TfrmClose::closeEvent(QCloseEvent* event) {
    // Closed any other way than "X": the program closes.
    if (m_result != Result::Cancel)
        m_result = Result::Quit;
    TfrmBase::closeEvent(event);
}

void TfrmClose::keyPressEvent(QKeyEvent* event) {
    // Escape counts as "X": it cancels and does not quit.
    if (event->key() == Qt::Key_Escape) {
        m_result = Result::Cancel;
        reject();
        return;
    }
    TfrmBase::keyPressEvent(event);
}

void TfrmClose::paintEvent(QPaintEvent* event) {
    TfrmBase::paintEvent(event);
    QPainter p(this);
    // The box has no window frame, so this one-pixel outline marks its edge.
    p.setPen(QColor(0x2F, 0x6D, 0xB5));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace vx
