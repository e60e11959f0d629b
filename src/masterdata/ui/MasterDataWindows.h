#pragma once

namespace vx {

class WindowRegistry;

// Registers every master-data window with the menu's registry.
void RegisterMasterDataWindows(WindowRegistry& registry);

} // namespace vx
