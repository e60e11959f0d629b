#pragma once

// Finding goods: the goods list window's query and the goods picker's search. Keys are bound
// parameters; LIKE patterns escape %, _ and \, so a key is always matched literally.
//
// The list holds every goods item that passes its filter (no "first 50" cut): a grid runs the
// statement and fetches rows as it scrolls.

#include "masterdata/MasterCommon.h"

#include <QStringList>

namespace vx {
class Tdm;
} // namespace vx

namespace vx::masterdata {

// The goods list window's filter: category node, search bar and "不显示已停用商品".
struct GoodsListFilter : ListFilter {
    bool hideDisabled = false;
};

// The search fields of the goods list (FillComboBoxField), in order.
const QList<SearchField>& GoodsSearchFields();

// "SELECT * FROM ZLSPINFO WHERE ... ORDER BY SPCODE ASC".
BoundSql GoodsListQuery(const GoodsListFilter& f);
// Only the " WHERE ..." part, for statements over the listed goods.
BoundSql GoodsListWhere(const GoodsListFilter& f);
// Every listed row at once (tests, vxcli).
db::ResultTable GoodsListRows(Tdm& dm, const GoodsListFilter& f);

// The picker's placeholder of the search box; a key equal to it is no key.
QString GoodsPickPlaceholder();

// The picker: goods in use only. A key searches code, name, specification, barcode, mnemonic
// code (without regard to case), remark, brand and colour; category ids narrow to the node.
// Rows in code order.
BoundSql GoodsPickQuery(const PickFilter& f);
db::ResultTable GoodsPickRows(Tdm& dm, const PickFilter& f);

// Which preset price the picker shows for a bill type: "SPINPRICE", "SPOUTPRICE" or empty (none).
QString GoodsPickPriceColumn(const QString& billType);

// The picker's stock label for a row: the quantity in the warehouse in the quantity format,
// "0" without a stock row.
QString GoodsStockQtyText(Tdm& dm, const QString& ckName, const QString& spCode);

} // namespace vx::masterdata
