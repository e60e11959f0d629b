/*
 * Declares the trading-unit list, which overrides the record actions, uses print as import, and
 * builds a TradingUnitFlow per call for checks, deletes and pinyin codes.
 */
#pragma once

// "客户供应商资料管理": the trading-unit list with its category tree.

#include "masterdata/TradingUnits.h"
#include "masterdata/ui/FilteredListManager.h"
#include "ui/AppContext.h"

namespace vx::masterdata {

class TfrmZlCustom : public TfrmFilteredListManager {
    Q_OBJECT
public:
    explicit TfrmZlCustom(AppContext& ctx, QWidget* parent = nullptr);

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void PrintRecord() override; // "导入"

    // The 生成拼音简码 action, created in the constructor and added to MoreMenu.
    QAction* N9;

private:
    TradingUnitFlow flow() const { return TradingUnitFlow(m_ctx.dm, m_ctx.messages); }
};

} // namespace vx::masterdata
