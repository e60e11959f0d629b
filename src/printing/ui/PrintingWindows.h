#pragma once

namespace vx {
class WindowRegistry;
}

namespace vx::printing {

// The print dialog as the print buttons' hook.
void RegisterPrintingWindows(WindowRegistry& registry);

} // namespace vx::printing
