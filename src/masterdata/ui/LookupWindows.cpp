// The lookup lists the main menu opens for maintenance.

#include "app/AppContext.h"
#include "app/WindowRegistry.h"
#include "masterdata/LookupLists.h"
#include "masterdata/ui/Unit_Group.h"

namespace vx {

void RegisterLookupWindows(WindowRegistry& registry)
{
    for (const LookupMenuEntry& e : LookupMenuEntries()) {
        const int type = e.type;
        registry.addDialog(e.action, [type](AppContext& ctx, QWidget* parent) {
            TfrmGroup dlg(ctx, parent);
            dlg.ShowME(type);
        });
    }
}

} // namespace vx
