/*
 * Shows the start-up tip dialog: four step boxes joined by arrows, a help panel that can be
 * clicked, and a checkbox. When the box is checked, HelpTip 0 is written to the SysSet section of
 * the ini file whenever the dialog ends through done.
 */
#include "app/Unit_StartTip.h"
#include "common/Text.h"

#include "common/IniFile.h"
#include "common/Settings.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace vx {

// The steps sit at x = 40 + i*190 and are 172 wide, which leaves an 18-pixel gap for the arrow
// between neighbours. For example, step 1 ends at 384 and its arrow spans 384 to 402.
TfrmStartTip::TfrmStartTip(const QString& iniPath, QWidget* parent) : TfrmBase(parent), m_iniPath(iniPath) {
    setObjectName(QStringLiteral("frmStartTip"));
    setWindowTitle(QStringLiteral("提示"));
    setFixedSize(822, 492);
    setStyleSheet(
        QStringLiteral("#frmStartTip{background:#FFFFFF;}"
                       "QLabel#lbStep{background:#EEF5FD;border:1px solid #B9D3F0;border-radius:4px;"
                       "padding:10px;}"
                       "QLabel#pnlHelp{background:#2F6DB5;color:white;border-radius:4px;}"));
    auto* head = new QLabel(QStringLiteral("操作流程："), this);
    QFont f = head->font();
    f.setPointSize(15);
    f.setBold(true);
    head->setFont(f);
    head->setGeometry(40, 28, 300, 36);

    const char16_t* steps[] = {u"第一步：设置好 基础资料", u"第二步：录出入库单据", u"第三步：自动生成统计表",
                               u"第四步：其它项设置"};
    for (int i = 0; i < 4; ++i) {
        // One line for the step, one for what to do in it.
        QString text = S(steps[i]);
        // Breaking after the full-width colon puts 第一步： on the first line and 设置好 基础资料 on the
        // second.
        text.replace(QStringLiteral("："), QStringLiteral("：\n"));
        auto* step = new QLabel(text, this);
        step->setWordWrap(true);
        step->setObjectName(QStringLiteral("lbStep"));
        QFont sf = step->font();
        sf.setPointSize(12);
        step->setFont(sf);
        step->setAlignment(Qt::AlignCenter);
        step->setGeometry(40 + i * 190, 96, 172, 150);
        if (i < 3) {
            auto* arrow = new QLabel(QStringLiteral("➜"), this);
            arrow->setAlignment(Qt::AlignCenter);
            arrow->setGeometry(40 + i * 190 + 172, 150, 18, 40);
        }
    }
    pnlHelp = new QLabel(QStringLiteral("点击查看使用教程"), this);
    pnlHelp->setObjectName(QStringLiteral("pnlHelp"));
    QFont hf = pnlHelp->font();
    hf.setPointSize(13);
    pnlHelp->setFont(hf);
    pnlHelp->setAlignment(Qt::AlignCenter);
    pnlHelp->setCursor(Qt::PointingHandCursor);
    pnlHelp->setGeometry(281, 300, 260, 56);
    // A QLabel has no click signal, so eventFilter turns a mouse release on the panel into a call
    // of onHelp.
    pnlHelp->installEventFilter(this);

    chkNoTip = new QCheckBox(QStringLiteral("以后不再提示这个窗口"), this);
    chkNoTip->setObjectName(QStringLiteral("chkNoTip"));
    chkNoTip->setGeometry(40, 430, 300, 26);
    auto* ok = new QPushButton(QStringLiteral("关闭"), this);
    ok->setObjectName(QStringLiteral("btnClose"));
    ok->setGeometry(692, 426, 90, 32);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

bool TfrmStartTip::eventFilter(QObject* watched, QEvent* event) {
    // The release is consumed even when no onHelp is set, so the label itself never sees it.
    if (watched == pnlHelp && event->type() == QEvent::MouseButtonRelease) {
        if (onHelp)
            onHelp();
        return true;
    }
    return TfrmBase::eventFilter(watched, event);
}

// done runs for accept, reject and closing alike, so the checkbox takes effect however the dialog
// ends.
void TfrmStartTip::done(int r) {
    if (chkNoTip->isChecked()) {
        try {
            // Only 0 is ever written. Leaving the box unchecked writes nothing, so an earlier 0
            // stays in place.
            IniFile(m_iniPath).writeInteger(SectionSysSet(), QStringLiteral("HelpTip"), 0);
        } catch (const std::exception&) {
            // The tip shows again next time; nothing else depends on it.
        }
    }
    TfrmBase::done(r);
}

} // namespace vx
