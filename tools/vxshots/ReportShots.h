#pragma once

namespace vx {

struct AppContext;
class TfrmMain;

namespace shots {
class Shooter;
}

// The report pages over the sample bills, at 1366×768 and a few at 1920×1080.
void RenderReportShots(AppContext& ctx, TfrmMain& main, shots::Shooter& s);

} // namespace vx
