// The master-data windows the main menu opens: lists of goods, trading units, employees and
// warehouses, the lookup lists, and the employee picker the operator window asks for.

#include "masterdata/ui/MasterDataWindows.h"

#include "masterdata/LookupLists.h"
#include "masterdata/ui/Unit_CkInfo.h"
#include "masterdata/ui/Unit_Custom.h"
#include "masterdata/ui/Unit_Emp.h"
#include "masterdata/ui/Unit_Group.h"
#include "masterdata/ui/Unit_SelectEmp.h"
#include "masterdata/ui/Unit_ZlSp.h"
#include "ui/AppContext.h"
#include "ui/WindowRegistry.h"

namespace vx::masterdata {

void RegisterMasterDataWindows(WindowRegistry& registry) {
    registry.addPage(QStringLiteral("mmSpInfo"), QStringLiteral("TfrmZlSp"),
                     [](AppContext& ctx) -> QWidget* { return new TfrmZlSp(ctx); });
    registry.addPage(QStringLiteral("mmCustom"), QStringLiteral("TfrmZlCustom"),
                     [](AppContext& ctx) -> QWidget* { return new TfrmZlCustom(ctx); });
    registry.addPage(QStringLiteral("mmEmp"), QStringLiteral("TfrmZlEmployee"),
                     [](AppContext& ctx) -> QWidget* { return new TfrmZlEmployee(ctx); });
    registry.addPage(QStringLiteral("mmCkInfo"), QStringLiteral("TfrmZlCkInfo"),
                     [](AppContext& ctx) -> QWidget* { return new TfrmZlCkInfo(ctx); });
    // Adapts PickEmployee's result to the registry's own Employee type, copying only code and
    // name. A cancelled pick, which is an empty optional, becomes nullopt so the caller can tell
    // no one was chosen.
    registry.employeePicker = [](AppContext& ctx,
                                 QWidget* parent) -> std::optional<WindowRegistry::Employee> {
        const std::optional<PickedEmployee> picked = PickEmployee(ctx, parent);
        if (!picked)
            return std::nullopt;
        return WindowRegistry::Employee{picked->code, picked->name};
    };

    for (const LookupMenuEntry& e : LookupMenuEntries()) {
        // The type is copied into a local int so the lambda captures it by value rather than
        // referring to the loop's entry. Each menu action then opens its own TfrmGroup on the
        // stack and shows the lookup list of that type.
        const int type = e.type;
        registry.addDialog(e.action, [type](AppContext& ctx, QWidget* parent) {
            TfrmGroup dlg(ctx, parent);
            dlg.ShowME(type);
        });
    }
}

} // namespace vx::masterdata
