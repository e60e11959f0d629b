#pragma once

// "单据历史": every logged operation on one bill, oldest first, and the chosen one's content.

#include "ui/UnitBase.h"

class QPlainTextEdit;

namespace vx {
struct AppContext;
class DataGrid;
} // namespace vx

namespace vx::admin {

class TfrmBillHistory : public TfrmBase {
    Q_OBJECT
public:
    TfrmBillHistory(AppContext& ctx, const QString& billCode, QWidget* parent = nullptr);

    DataGrid* gdHistory;
    QPlainTextEdit* mmDetail;

private:
    void showCurrent();
    AppContext& m_ctx;
};

// The registry's history hook: the operator needs the log right.
void ShowBillHistory(AppContext& ctx, QWidget* parent, const QString& billCode);

} // namespace vx::admin
