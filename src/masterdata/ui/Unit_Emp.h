/*
 * Declares the employee list window: it overrides add, edit and delete, uses print as import, and
 * keeps N9 as the action that generates simple codes.
 */
#pragma once

// "员工资料管理": the employee list with its department tree.

#include "masterdata/Employees.h"
#include "masterdata/ui/FilteredListManager.h"
#include "ui/AppContext.h"

namespace vx::masterdata {

class TfrmZlEmployee : public TfrmFilteredListManager {
    Q_OBJECT
public:
    explicit TfrmZlEmployee(AppContext& ctx, QWidget* parent = nullptr);

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void PrintRecord() override; // "导入"

    QAction* N9;

private:
    EmployeeFlow flow() const { return EmployeeFlow(m_ctx.dm, m_ctx.messages); }
};

} // namespace vx::masterdata
