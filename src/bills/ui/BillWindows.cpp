// The bill windows the main menu opens.

#include "bills/ui/BillWindows.h"

#include "ui/WindowRegistry.h"

namespace vx {

void RegisterBillWindows(WindowRegistry& registry) {
    (void)registry;
}

} // namespace vx
