#pragma once

#include <QString>

namespace vx {

struct AppContext;

// Renders the windows of the list and input frameworks, the category dialog, the lookup
// lists and the column settings to PNG files in outDir (for the screenshot program). Adds a
// few sample categories, lookup entries, goods and warehouses to the open account set when
// it has none. Returns the names of the files written.
QStringList RenderMasterDataShots(AppContext& ctx, const QString& outDir);

} // namespace vx
