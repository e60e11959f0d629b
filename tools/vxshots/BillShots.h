#pragma once

namespace vx {

struct AppContext;
class TfrmMain;

namespace shots {
class Shooter;
}

// Enters a few purchase and sales bills of the current month on the sample firm and renders the
// four list pages at 1366x768, a bill chosen so that its lines show.
void RenderBillListShots(AppContext& ctx, TfrmMain& main, shots::Shooter& shooter);

} // namespace vx
