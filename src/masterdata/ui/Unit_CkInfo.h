/*
 * Declares the warehouse list window, which overrides its base's four record actions and builds a
 * WarehouseFlow on each call for checks and deletes.
 */
#pragma once

// "仓库设置": the warehouse list (no search bar, no tree).

#include "masterdata/Warehouses.h"
#include "ui/AppContext.h"
#include "ui/UnitBaseManager.h"

namespace vx::masterdata {

class TfrmZlCkInfo : public TfrmBaseBaseInfoNotLeftManager {
    Q_OBJECT
public:
    explicit TfrmZlCkInfo(AppContext& ctx, QWidget* parent = nullptr);

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void RefreshRecord(const ListFilter& AFilter) override;

private:
    void reload(const QString& locateName = {});
    // A new WarehouseFlow is built from the context's dm and messages on every call.
    WarehouseFlow flow() const { return WarehouseFlow(m_ctx.dm, m_ctx.messages); }
};

} // namespace vx::masterdata
