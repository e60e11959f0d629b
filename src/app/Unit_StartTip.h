#pragma once

#include "ui/UnitBase.h"

#include <functional>

class QCheckBox;
class QLabel;

namespace vx {

// "提示": the four steps of use, shown once at start-up while HelpTip is 1.
class TfrmStartTip : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmStartTip(const QString& iniPath, QWidget* parent = nullptr);
    QCheckBox* chkNoTip; // "以后不再提示这个窗口"
    QLabel* pnlHelp;     // "点击查看使用教程"
    std::function<void()> onHelp;

protected:
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_iniPath;
};

} // namespace vx
