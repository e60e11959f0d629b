/*
 * Builds the column lists of the stock bill list windows and hands each window's bill code and its
 * two lists to TfrmBusBillList. Small helpers make one column, the stamp columns, the two summed
 * totals, the header columns shared by the requisition and in/out families, and the goods-line
 * columns. The order of each list is the order of its columns on screen. Each constructor chooses
 * only the type, the helper and the order switches.
 */
#include "bills/ui/StockBillLists.h"
#include "common/Text.h"

namespace vx::bills {

namespace {

using K = ColumnKind;

// footerSum marks a column whose footer shows its sum; kind defaults to text.
GridColumn col(const char* field, const char16_t* title, K kind = K::Text, bool sum = false) {
    GridColumn c = MakeColumn(QString::fromLatin1(field), S(title), kind);
    c.footerSum = sum;
    return c;
}

// The state and stamp columns every list shows after its own.
QList<GridColumn> stamps() {
    // Appended after each list's own columns; the warehouse column follows, except in the transfer
    // list, where the stamps sit before the two warehouse columns and the totals come last.
    return {col("ISSH", u"审核状态", K::Bool), col("ISPRINT", u"打印状态", K::Bool),
            col("OPERMAN", u"操作员"),         col("INPUTDATE", u"录入时间"),
            col("LASTDATE", u"最后修改时间"),  col("SHMAN", u"审核人"),
            col("MYBILLCODE", u"自定义单号")};
}

QList<GridColumn> totals() {
    // Both the amount and the quantity are summed in the footer.
    return {col("BILLMONEY", u"单据金额", K::Money, true), col("BILLQTY", u"单据数量", K::Count, true)};
}

// LR and LT choose their own titles; any other type falls to the third choice. For SC this gives
// "交货人" for LRMAN and "收货仓库" for CKNAME. The order is: code, date, handler, person, totals, note,
// stamps, warehouse.
QList<GridColumn> requisitionColumns(BillCode type) {
    const bool lr = type == BillCode::LR;
    const bool lt = type == BillCode::LT;
    QList<GridColumn> c = {col("BILLCODE", lr ? u"单据编码" : u"单据编号"),
                           col("DDATE", u"业务日期", K::Date), col("BILLMAN", u"经手人"),
                           col("LRMAN", lr   ? u"领用人"
                                        : lt ? u"退回人"
                                             : u"交货人")};
    c << totals();
    // The requisition list has always been titled so; a caption of the field table renames it.
    c << col("BILLNOTE", lr ? u"搞要说明" : u"摘要说明");
    c << stamps();
    c << col("CKNAME", lr ? u"领用仓库" : lt ? u"退回仓库" : u"收货仓库");
    return c;
}

// unitFirst puts the unit before the spec, and colorFirst puts the colour before the brand. The
// brand title is passed in because the transfer list uses a shorter one. SCRK (true, false, …)
// gives: serial, code, name, unit, spec, barcode, brand, colour, then quantity, price, amount and
// note, with quantity and amount summed.
QList<GridColumn> lineColumns(bool unitFirst, bool colorFirst, const char16_t* brand) {
    QList<GridColumn> c = {col("SH", u"序号", K::Integer), col("SPCODE", u"商品编码"),
                           col("SPNAME", u"商品名称")};
    if (unitFirst)
        c << col("SPDW", u"计量单位") << col("SPKG", u"规格型号");
    else
        c << col("SPKG", u"规格型号") << col("SPDW", u"计量单位");
    c << col("SPSN", u"条形码");
    if (colorFirst)
        c << col("SPCOLOR", u"颜色") << col("SPPINPAI", brand);
    else
        c << col("SPPINPAI", brand) << col("SPCOLOR", u"颜色");
    c << col("SPQTY", u"数量", K::Count, true) << col("SPPRICE", u"单价", K::Price)
      << col("SPMONEY", u"金额", K::Money, true) << col("SPNOTE", u"备注说明");
    return c;
}

// RK chooses the stock-in titles; any other type (CK here) gets the stock-out ones.
QList<GridColumn> inOutColumns(BillCode type) {
    const bool rk = type == BillCode::RK;
    QList<GridColumn> c = {col("BILLCODE", rk ? u"单据编码" : u"单据编号"),
                           col("DDATE", u"业务日期", K::Date),
                           col("BILLMAN", u"经手人"),
                           col("CUSCODE", u"对方单位编码"),
                           col("CUSNAME", u"单位名称"),
                           col("CUSPHONE", u"联系电话"),
                           col("CUSADDR", u"联系地址"),
                           col("CUSMAN", u"联系人"),
                           col("INOUTTYPE", rk ? u"入库类型" : u"出库类型")};
    // The totals come before the note, and the warehouse comes last.
    c << totals() << col("BILLNOTE", u"摘要说明") << stamps()
      << col("CKNAME", rk ? u"仓库名称" : u"出货仓库");
    return c;
}

} // namespace

TfrmLRCH::TfrmLRCH(AppContext& ctx, QWidget* parent)
    : TfrmBusBillList(ctx, BillCode::LR, requisitionColumns(BillCode::LR),
                      lineColumns(false, false, u"品牌名称"), parent) {}

TfrmLRTH::TfrmLRTH(AppContext& ctx, QWidget* parent)
    : TfrmBusBillList(ctx, BillCode::LT, requisitionColumns(BillCode::LT),
                      lineColumns(false, false, u"品牌名称"), parent) {}

TfrmSCRK::TfrmSCRK(AppContext& ctx, QWidget* parent)
    : TfrmBusBillList(ctx, BillCode::SC, requisitionColumns(BillCode::SC),
                      lineColumns(true, false, u"品牌名称"), parent) {}

TfrmSPRK::TfrmSPRK(AppContext& ctx, QWidget* parent)
    : TfrmBusBillList(ctx, BillCode::RK, inOutColumns(BillCode::RK), lineColumns(true, true, u"品牌名称"),
                      parent) {}

TfrmSPCK::TfrmSPCK(AppContext& ctx, QWidget* parent)
    : TfrmBusBillList(ctx, BillCode::CK, inOutColumns(BillCode::CK), lineColumns(true, true, u"品牌名称"),
                      parent) {}

// Transfers carry two warehouse columns, from and to, and no single warehouse column. Their line
// grid puts the colour before the brand and titles the brand "品牌".
TfrmCKDB::TfrmCKDB(AppContext& ctx, QWidget* parent)
    : TfrmBusBillList(ctx, BillCode::DB,
                      QList<GridColumn>{col("BILLCODE", u"单据编码"), col("DDATE", u"业务日期", K::Date),
                                        col("BILLMAN", u"经手人"), col("BILLNOTE", u"摘要说明")} +
                          stamps() + QList<GridColumn>{col("OUTCK", u"调出仓库"), col("INCK", u"调入仓库")} +
                          totals(),
                      lineColumns(false, true, u"品牌"), parent) {}

// Stock-takes have no header totals. Their lines are listed inline: system stock, counted stock
// and difference, where only the difference is summed in the footer.
TfrmKCPD::TfrmKCPD(AppContext& ctx, QWidget* parent)
    : TfrmBusBillList(
          ctx, BillCode::PD,
          QList<GridColumn>{col("BILLCODE", u"单据编码"), col("DDATE", u"业务日期", K::Date),
                            col("BILLMAN", u"经手人"), col("BILLNOTE", u"摘要说明")} +
              stamps() + QList<GridColumn>{col("CKNAME", u"盘点仓库")},
          QList<GridColumn>{col("SH", u"序号", K::Integer), col("SPCODE", u"商品编码"),
                            col("SPNAME", u"商品名称"), col("SPKG", u"规格型号"), col("SPDW", u"计量单位"),
                            col("SPSN", u"条形码"), col("SPCOLOR", u"颜色"), col("SPPINPAI", u"品牌名称"),
                            col("SPSYSQTY", u"系统库存", K::Count), col("SPPDQTY", u"本次实际库存", K::Count),
                            col("SPQTY", u"损溢数量", K::Count, true), col("SPNOTE", u"备注说明")},
          parent) {}

} // namespace vx::bills
