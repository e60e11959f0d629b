#pragma once

namespace vx {

namespace shots {
class Shooter;
}

// The demo account set of "新建演示账套" at two screen sizes: the main window, the goods list,
// the delivery notes with one of them open, the stock view and the sales statistics.
void RenderDemoShots(shots::Shooter& shooter);

} // namespace vx
