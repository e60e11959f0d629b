#pragma once

// What an entry window looks up while a bill is typed: goods by code and by barcode, and the
// warehouses it may choose.

#include "data/Rows.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace vx {
class Tdm;
} // namespace vx

namespace vx::bills {

// The goods row of a code (ZLSPINFO), in use or not; nothing when unknown.
std::optional<Row> GoodsByCode(Tdm& dm, const QString& spCode);
// Goods in use with exactly this barcode, in code order.
QList<Row> GoodsByBarcode(Tdm& dm, const QString& spSn);
// The statement of GoodsByBarcode, for a picker to show when several goods share one barcode.
QString GoodsByBarcodeSql();
// "系统找不到该商品条码，请确认商品资料中是否已录入该条码。"
QString UnknownBarcodeText();
// Names of the warehouses in use, in name order.
QStringList ActiveWarehouseNames(Tdm& dm);
// A stored department as its box shows it: ID, ")" and the category name ("1)生产部"); the
// name stays empty for a category deleted since. Empty without a department.
QString DepartmentText(Tdm& dm, std::optional<qint64> deptId);
// The ID in front of the first ")" of a department text; nothing when there is none.
std::optional<qint64> DepartmentId(const QString& text);

} // namespace vx::bills
