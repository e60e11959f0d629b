#pragma once

// "客户供应商资料管理": the trading-unit list with its category tree.

#include "app/AppContext.h"
#include "masterdata/TradingUnits.h"
#include "masterdata/ui/UnitBaseManager.h"

namespace vx {

class TfrmZlCustom : public TfrmBaseBaseInfoLeftManager {
    Q_OBJECT
public:
    explicit TfrmZlCustom(AppContext& ctx, QWidget* parent = nullptr);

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
    TradingUnitFlow flow() const { return TradingUnitFlow(m_ctx.dm, m_ctx.messages); }
    ListFilter m_filter;
};

} // namespace vx
