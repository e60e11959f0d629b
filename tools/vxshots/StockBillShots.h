#pragma once

namespace vx {

struct AppContext;
class TfrmMain;

namespace shots {
class Shooter;
}

// Enters requisitions, production receipts, other stock-in and stock-out, transfers and a
// stock-take on the sample firm, and renders their list pages and entry windows at 1366x768
// and 1920x1080, with the counting-device import window.
void RenderStockBillShots(AppContext& ctx, TfrmMain& main, shots::Shooter& shooter);

} // namespace vx
