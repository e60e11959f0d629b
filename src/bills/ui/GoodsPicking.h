#pragma once

// The goods picker as an entry window opens it: over a typed search key, over all goods, or over
// the goods that share a scanned barcode.

#include <QStringList>

#include <optional>

class QWidget;

namespace vx {

struct AppContext;

namespace bills {

// Codes of the goods chosen, in the picker's order; empty when nothing was chosen. `mode` is the
// picker's bill type ("JH" shows purchase prices, "XS" sales prices); `ckName` the warehouse whose
// stock the picker shows. A null key lists every goods item.
QStringList PickGoods(AppContext& ctx, QWidget* parent, const QString& mode, const QString& ckName,
                      const QString& key = QString());
// One of the goods with barcode `sn`.
std::optional<QString> PickGoodsOfBarcode(AppContext& ctx, QWidget* parent, const QString& mode,
                                          const QString& ckName, const QString& sn);

} // namespace bills
} // namespace vx
