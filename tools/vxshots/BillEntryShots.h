#pragma once

namespace vx {

struct AppContext;

namespace shots {
class Shooter;
}

// Renders the purchase and sales entry windows with a few lines of the sample goods, at the
// window sizes of a 1366x768 and a 1920x1080 screen.
void RenderBillEntryShots(AppContext& ctx, shots::Shooter& shooter);

} // namespace vx
