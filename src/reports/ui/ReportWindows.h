#pragma once

namespace vx {
class WindowRegistry;
} // namespace vx

namespace vx::reports {

// Registers the report windows with the menu's registry.
void RegisterReportWindows(WindowRegistry& registry);

} // namespace vx::reports
