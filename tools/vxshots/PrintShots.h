#pragma once

namespace vx {

struct AppContext;

namespace shots {
class Shooter;
}

// The print dialog over a delivery note, the preview of that note and the label window.
void RenderPrintShots(AppContext& ctx, shots::Shooter& s);

} // namespace vx
