#pragma once

namespace vx {
class WindowRegistry;
} // namespace vx

namespace vx::bills {

// Registers the bill list windows with the menu's registry.
void RegisterBillWindows(WindowRegistry& registry);

} // namespace vx::bills
