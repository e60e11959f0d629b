#pragma once

#include <QString>

namespace vx {

struct AppContext;

// Every template of every kind in the account set, with the sample bills, labels and report
// rows, as PNG pages into `dir` (KIND-N.png, KIND-N-2.png ... for later pages).
void RenderTemplateShots(AppContext& ctx, const QString& dir);

} // namespace vx
