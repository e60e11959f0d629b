#pragma once

namespace vx {

struct AppContext;

namespace shots {
class Shooter;
}

// The template designer over the delivery note, at the two common screen sizes.
void RenderDesignShots(AppContext& ctx, shots::Shooter& s);

} // namespace vx
