#pragma once

namespace vx {
class WindowRegistry;
} // namespace vx

namespace vx::masterdata {

// Registers every master-data window with the menu's registry.
void RegisterMasterDataWindows(WindowRegistry& registry);

} // namespace vx::masterdata
