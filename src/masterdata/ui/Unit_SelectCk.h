#pragma once

// "仓库选择": picks one warehouse in use.

#include "ui/UnitBase.h"

class QPushButton;

namespace vx {
struct AppContext;
class DataGrid;
} // namespace vx

namespace vx::masterdata {

class TfrmSelectCk : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSelectCk(AppContext& ctx, QWidget* parent = nullptr);

    bool FIsSelect = false;
    DataGrid* gdGrid;
    QPushButton* btnSelect;
    QPushButton* btnClose;

    // Loads the warehouses in use; ShowMe also shows the dialog modally.
    void Prepare();
    void ShowMe();
    void btnSelectClick();

protected:
    bool enterPressed(QWidget* control) override;

public slots:
    void done(int result) override;

private:
    AppContext& m_ctx;
};

} // namespace vx::masterdata
