#pragma once

namespace vx {
class WindowRegistry;
} // namespace vx

namespace vx::admin {

// Registers the administration windows (operators, passwords, lock) with the menu's registry.
void RegisterAdminWindows(WindowRegistry& registry);

} // namespace vx::admin
