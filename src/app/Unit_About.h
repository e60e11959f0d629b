#pragma once

#include "ui/UnitBase.h"

class QPushButton;

namespace vx {

// "关于": the application title and the program's version.
class TfrmAbout : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);
    QPushButton* btnClose; // "X"
    QPushButton* btnOK;    // "确定"

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vx
