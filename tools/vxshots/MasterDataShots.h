#pragma once

#include <QString>

namespace vx {

struct AppContext;
class TfrmMain;

namespace shots {
class Shooter;
}

// Fills the open account set with a small sample firm through the master-data services:
// category trees, lookup entries, a few dozen goods, warehouses, trading units and employees.
// The first employee is 张三 (E00001). The operator must be logged in (it signs the rows).
void AddSampleAccountSet(AppContext& ctx);

// Renders the master-data windows as the program opens them: the four list pages in `main`,
// their input, category, column-settings and import dialogs, the pickers and the lookup lists.
void RenderMasterDataShots(AppContext& ctx, TfrmMain& main, shots::Shooter& shooter);

} // namespace vx
