#pragma once

// "员工选择": picks one employed member of staff (bill handler, warehouse keeper).

#include "masterdata/ui/Unit_SelectCustom.h"

namespace vx {
class WindowRegistry;
} // namespace vx

namespace vx::masterdata {

class TfrmSelectEmp : public TfrmSelectBase {
    Q_OBJECT
public:
    explicit TfrmSelectEmp(AppContext& ctx, QWidget* parent = nullptr);

protected:
    BoundSql pickQuery(const PickFilter& filter) const override;
    QString placeholder() const override;
    QString nothingText() const override;
    QString loadErrorPrefix() const override;
    void openAddDialog() override;
};

struct PickedEmployee {
    QString code, name;
};
// The employee picker: nothing when closed without a choice.
std::optional<PickedEmployee> PickEmployee(AppContext& ctx, QWidget* parent = nullptr);

} // namespace vx::masterdata
