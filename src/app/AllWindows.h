#pragma once

namespace vx {

class WindowRegistry;

// Every window of the program, one call per subsystem; main() calls it once.
void RegisterAllWindows(WindowRegistry& registry);

} // namespace vx
