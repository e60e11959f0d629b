#pragma once

namespace vx {

class WindowRegistry;

// Registers the bill list windows with the menu's registry.
void RegisterBillWindows(WindowRegistry& registry);

} // namespace vx
