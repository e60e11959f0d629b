#pragma once

#include "common/Progress.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace vx {

// The progress strip: a borderless one-line waiting window centred on the desktop.
class TfrmProcess : public QWidget, public Progress {
    Q_OBJECT
public:
    explicit TfrmProcess(QWidget* parent = nullptr);
    void show(const QString& text) override;
    void hide() override;
    void offerCancel(std::function<void()> onCancel) override;
    QString text() const;
    QLabel* lbText;
    QPushButton* btnCancel; // shown only while a wait can be cancelled

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_onCancel;
};

} // namespace vx
