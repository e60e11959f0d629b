#pragma once

#include "ui/UnitBase.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vx {

struct AppContext;

// The close dialog: quit, back up and quit, or stay ("X").
class TfrmClose : public TfrmBase {
    Q_OBJECT
public:
    enum class Result { Cancel = 0, Quit = 1, BackupQuit = 2 };
    explicit TfrmClose(AppContext* ctx, QWidget* parent = nullptr);
    Result result() const { return m_result; }

    QPushButton* btnClose;  // "X"
    QPushButton* btnExit;   // "直接退出"
    QPushButton* btnBackup; // "备份退出"
    QLabel* lbBackup;
    QProgressBar* ProgressBar1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void backupAndQuit();
    bool canBackup() const;
    AppContext* m_ctx;
    Result m_result = Result::Quit;
};

} // namespace vx
