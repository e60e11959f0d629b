#pragma once

#include "common/Progress.h"

#include <QWidget>

class QLabel;

namespace vx {

// The progress strip: a borderless one-line waiting window centred on the desktop.
class TfrmProcess : public QWidget, public Progress {
    Q_OBJECT
public:
    explicit TfrmProcess(QWidget* parent = nullptr);
    void show(const QString& text) override;
    void hide() override;
    QString text() const;
    QLabel* lbText;
};

} // namespace vx
