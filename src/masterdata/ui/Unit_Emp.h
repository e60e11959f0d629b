#pragma once

// "员工资料管理": the employee list with its department tree.

#include "app/AppContext.h"
#include "masterdata/Employees.h"
#include "masterdata/ui/UnitBaseManager.h"

namespace vx {

class TfrmZlEmployee : public TfrmBaseBaseInfoLeftManager {
    Q_OBJECT
public:
    explicit TfrmZlEmployee(AppContext& ctx, QWidget* parent = nullptr);

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void RefreshRecord(const QString& AWhere) override;
    void PrintRecord() override;   // "导入"
    void FillComboBoxField() override;
    void SearchRecord(const QString& AFieldName, const QString& AKey, bool AExact) override;

    QAction* N9;
    const ListFilter& filter() const { return m_filter; }

protected:
    void ClassChanged() override;

private:
    void reload(const QString& locateCode = {});
    EmployeeFlow flow() const { return EmployeeFlow(m_ctx.dm, m_ctx.messages); }
    ListFilter m_filter;
};

} // namespace vx
