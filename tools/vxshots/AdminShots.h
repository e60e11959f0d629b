#pragma once

namespace vx {

struct AppContext;
class TfrmMain;

namespace shots {
class Shooter;
}

// System parameters (each tab), data clearing (both heights), the SQL tool with a result and the
// backup progress, each alone and over the main window at 1366×768 and 1920×1080.
void RenderAdminShots(AppContext& ctx, TfrmMain& main, shots::Shooter& s);

} // namespace vx
