#pragma once

// "操作日志": the operation log by period, operator, operation and object; a row's content on
// 查看 or a double click; "校验日志" checks the chain.

#include "ui/UnitBaseQueryManager.h"

namespace vx::admin {

class TfrmOpLog : public TfrmBaseQueryLeftManager {
    Q_OBJECT
public:
    explicit TfrmOpLog(AppContext& ctx, QWidget* parent = nullptr);

    void RefreshRecord() override;
    void ViewRecord() override;
    // Checks the chain and says what it found.
    void verify();

    FilterPair fltUser, fltOperation, fltObject;
    QToolButton* btnVerify;

protected:
    // Enter on a row shows its content, as a double click does.
    bool enterPressed(QWidget* control) override;
};

} // namespace vx::admin
