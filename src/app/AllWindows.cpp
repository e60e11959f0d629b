#include "app/AllWindows.h"

#include "admin/ui/AdminWindows.h"
#include "masterdata/ui/MasterDataWindows.h"

namespace vx {

void RegisterAllWindows(WindowRegistry& registry) {
    RegisterAdminWindows(registry);
    RegisterMasterDataWindows(registry);
}

} // namespace vx
