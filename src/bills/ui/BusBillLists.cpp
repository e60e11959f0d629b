/*
 * A list window for business bills, configured from the bill-type table, plus four concrete lists
 * that differ only in their grid columns. The constructor sets up both grids, the table, field
 * flag, rights module and settled filter from BillType. It also records the window in a
 * process-wide list of QPointers, which openList searches to reuse an open window for the same
 * type and data module. Record actions check the current row, then hand off: entry modes to
 * OpenBillEntry, delete, confirm and cancel to BillFlow, printing to the report hook. Afterwards
 * the list reloads. List, totals and detail queries come from the BillList functions for the
 * window's type.
 */
#include "bills/ui/BusBillLists.h"

#include "bills/BillFlow.h"
#include "bills/BillList.h"
#include "bills/ui/BillEntry.h"
#include "common/Error.h"
#include "common/Text.h"
#include "data/UnitDm.h"
#include "ui/AppContext.h"
#include "ui/WindowRegistry.h"

#include <QPointer>
#include <QToolButton>

namespace vx::bills {

namespace {

using K = ColumnKind;

// A column of a list: field, title, kind, footer sum.
GridColumn col(const char* field, const char16_t* title, K kind = K::Text, bool sum = false) {
    // MakeColumn builds the column from field, title and kind. footerSum asks for a total under
    // the column; the lists below set it on money and count columns.
    GridColumn c = MakeColumn(QString::fromLatin1(field), S(title), kind);
    c.footerSum = sum;
    return c;
}

QList<GridColumn> cols(std::initializer_list<GridColumn> list) {
    // Lets each constructor pass a braced list of columns as a QList.
    return QList<GridColumn>(list);
}

// The list windows alive; a destroyed one drops out by itself.
QList<QPointer<TfrmBusBillList>>& openLists() {
    // Created on first call and shared by every list window in the process. Entries are QPointers,
    // so a destroyed window reads as null until it is pruned.
    static QList<QPointer<TfrmBusBillList>> lists;
    return lists;
}

} // namespace

// The window name is "frm" plus listWindow from its fifth character on, so a listWindow of
// "TfrmCKJH" would give "frmCKJH".
TfrmBusBillList::TfrmBusBillList(AppContext& ctx, BillCode type, const QList<GridColumn>& columns,
                                 const QList<GridColumn>& lineColumns, QWidget* parent)
    : TfrmBaseDataLeftManager(ctx, QStringLiteral("frm") + BillType(type).listWindow.mid(4),
                              BillType(type).listCaption, parent),
      m_type(type) {
    // Everything else the base window needs comes from the same BillTypeInfo: the header table it
    // lists, the field flag, the rights module and whether settlement is tracked.
    const BillTypeInfo& t = BillType(type);
    DBGridMain->setColumns(columns);
    DBGridDetail->setColumns(lineColumns);
    setTableName(t.headerTable);
    setFieldFlag(t.fieldFlag);
    setRightsModule(t.module);
    setSettledFilter(t.tracksSettlement);
    // Without a report hook the print button is disabled and shows the not-available tooltip;
    // PrintRecord checks the hook again.
    if (!ctx.windows || !ctx.windows->showReport) {
        btnPrint->setEnabled(false);
        btnPrint->setToolTip(NotAvailableText());
    }
    // Registered last, once the window is set up, so that openList can return it.
    openLists().append(this);
}

// Also prunes any other entry whose window is already gone.
TfrmBusBillList::~TfrmBusBillList() {
    // Forgotten before the grids go, not only once QObject clears the pointers.
    openLists().removeIf([this](const QPointer<TfrmBusBillList>& p) { return !p || p == this; });
}

TfrmBusBillList* TfrmBusBillList::openList(const Tdm& dm, BillCode type) {
    QList<QPointer<TfrmBusBillList>>& lists = openLists();
    // Dead entries are pruned first, so the dereferences below see only live windows.
    lists.removeIf([](const QPointer<TfrmBusBillList>& p) { return !p; });
    // The search runs newest first, so the most recently opened window of the type wins. The data
    // module is compared by address, so a window over another Tdm is never returned.
    for (auto it = lists.crbegin(); it != lists.crend(); ++it)
        if ((*it)->m_type == type && &(*it)->dm() == &dm)
            return *it;
    // Null when no such window is open; the caller decides whether to create one.
    return nullptr;
}

void TfrmBusBillList::openEntry(int mode, const QString& billCode) {
    bool changed = false;
    // Any std::exception from opening the entry window is shown with its text, and the list is
    // left as it was.
    try {
        changed = OpenBillEntry(m_ctx, this, BillType(m_type).typeCode, EntryMode(mode), billCode);
    } catch (const std::exception& e) {
        messages().error(QStringLiteral("打开窗体失败。") + ErrorText(e), captionError());
        return;
    }
    // A change reloads the list, passing billCode (empty after an add). Otherwise only the detail
    // grid is refreshed.
    if (changed)
        ReloadList(billCode);
    else
        ShowDetail();
}

void TfrmBusBillList::AddRecord() {
    // Adding needs no selected row, so the bill code is empty.
    openEntry(int(EntryMode::Add), QString());
}

void TfrmBusBillList::EditRecord() {
    // The checks run in order: a row must be selected, the bill must not be confirmed, and the row
    // must yield a bill code.
    if (DBGridMain->isEmpty() || DBGridMain->currentRow() < 0) {
        messages().warning(QStringLiteral("当前没有记录。"), captionWarning());
        return;
    }
    // A confirmed bill (ISSH true) must be cancelled before it can be edited.
    if (db::toBool(DBGridMain->value(QStringLiteral("ISSH")))) {
        messages().warning(QStringLiteral("已审核的单据不能修改，请点击去审后再修改。"), captionWarning());
        return;
    }
    // A selected row can still give an empty code; that case gets its own warning.
    const QString code = currentBillCode();
    if (code.isEmpty()) {
        messages().warning(QStringLiteral("请选择一张单据后点修改。"), captionWarning());
        return;
    }
    openEntry(int(EntryMode::Edit), code);
}

void TfrmBusBillList::ViewRecord() {
    // Viewing is allowed on confirmed bills, so unlike EditRecord there is no ISSH check.
    if (DBGridMain->isEmpty() || DBGridMain->currentRow() < 0) {
        messages().warning(QStringLiteral("当前没有记录。"), captionWarning());
        return;
    }
    const QString code = currentBillCode();
    if (code.isEmpty()) {
        // XS and XT each have their own text; other types get one text for the Business family and
        // another for any other family.
        const QString text = m_type == BillCode::XS ? QStringLiteral("请选择一张销售送货单后点查看。")
                             : m_type == BillCode::XT ? QStringLiteral("请选择一张退货单后点查看。")
                             : BillType(m_type).family == BillFamily::Business
                                 ? QStringLiteral("请选择一单后点查看。")
                                 : QStringLiteral("请选择一张单后点查看。");
        messages().warning(text, captionWarning());
        return;
    }
    openEntry(int(EntryMode::View), code);
}

void TfrmBusBillList::DelRecord() {
    // There is no row check here: BillFlow::DelRecord receives the code as it is, empty or not,
    // and decides. A true result reloads the list with no code.
    const QString code = currentBillCode();
    if (BillFlow(dm(), messages()).DelRecord(code))
        ReloadList(QString());
}

void TfrmBusBillList::PrintRecord() {
    const QString code = currentBillCode();
    // An empty code is refused before the report hook is consulted.
    if (code.isEmpty()) {
        messages().warning(QStringLiteral("没有数据可打印。"), captionWarning());
        return;
    }
    AppContext& ctx = context();
    // With no report hook nothing happens; the constructor has already disabled the button.
    if (!ctx.windows || !ctx.windows->showReport)
        return;
    // The request names the type's print kind and the bill code; the other three fields stay
    // empty.
    ctx.windows->showReport(ctx, this, {BillType(m_type).printKind, code, {}, {}, {}});
    // The bill may have been marked printed.
    ReloadList(code);
}

void TfrmBusBillList::ConfirRecord() {
    const QString code = currentBillCode();
    // BillFlow confirms the bill for this type, and the list reloads with the same code only when
    // it reports success.
    if (BillFlow(dm(), messages()).ConfirRecord(m_type, code))
        ReloadList(code);
}

void TfrmBusBillList::CancelRecord() {
    // Cancellation follows the same pattern as confirmation: BillFlow does the work, and a true
    // result reloads with the same code.
    const QString code = currentBillCode();
    if (BillFlow(dm(), messages()).CancelRecord(m_type, code))
        ReloadList(code);
}

void TfrmBusBillList::FillComboBoxField() {
    // Every search field of the type is offered with its enName and chName.
    for (const SearchField& f : BillSearchFields(m_type))
        addSearchField(f.enName, f.chName);
}

// The list, its footer totals and the detail lines are all queries built for m_type; this window
// only forwards the search, the fields to total or the bill code.
BoundSql TfrmBusBillList::ListQuery(const TSearchObj& search) {
    return bills::SearchRecord(m_type, search);
}

BoundSql TfrmBusBillList::ListTotals(const TSearchObj& search, const QStringList& fields) {
    return SearchTotals(m_type, search, fields);
}

BoundSql TfrmBusBillList::DetailQuery(const QString& billCode) {
    return BillLines(m_type, billCode);
}

// ---------------------------------------------------------------- the four windows

TfrmCKJH::TfrmCKJH(AppContext& ctx, QWidget* parent)
    : TfrmBusBillList(ctx, BillCode::JH,
                      cols({col("BILLCODE", u"单据编号"),
                            col("DDATE", u"业务日期", K::Date),
                            col("BILLMAN", u"经手人"),
                            col("CUSCODE", u"供应商编码"),
                            col("CUSNAME", u"供应商"),
                            col("CUSADDR", u"联系地址"),
                            col("CUSPHONE", u"联系电话"),
                            col("CUSMAN", u"联系人"),
                            col("DBILLCODE", u"订单号"),
                            col("BILLMONEY", u"单据金额", K::Money, true),
                            col("BILLQTY", u"单据数量", K::Count, true),
                            col("YHMONEY", u"优惠金额", K::Money, true),
                            col("YSMONEY", u"应付金额", K::Money, true),
                            col("GETEDMONEY", u"已付金额", K::Money, true),
                            col("BILLNOTE", u"摘要说明"),
                            col("ISSH", u"审核状态", K::Bool),
                            col("ISPRINT", u"打印状态", K::Bool),
                            col("OPERMAN", u"操作员"),
                            col("INPUTDATE", u"录入时间"),
                            col("LASTDATE", u"最后修改时间"),
                            col("FPCODE", u"发票号码"),
                            col("SHMAN", u"审核人"),
                            col("MONEYTYPE", u"结算方式"),
                            col("SHTYPE", u"送货方式"),
                            col("WLMONEY", u"物流运费", K::Money, true),
                            col("ISOVER", u"结算状态", K::Bool),
                            col("MYBILLCODE", u"自定义单号"),
                            col("CARNO", u"送货车号"),
                            col("CKNAME", u"收货仓库"),
                            col("NOGET", u"未付金额", K::Money, true)}),
                      cols({col("SH", u"序号", K::Integer), col("SPCODE", u"商品编码"),
                            col("SPNAME", u"商品名称"), col("SPKG", u"规格型号"), col("SPDW", u"计量单位"),
                            col("SPSN", u"条形码"), col("SPPINPAI", u"品牌名称"), col("SPCOLOR", u"颜色"),
                            col("SPQTY", u"数量", K::Count, true), col("SPPRICE", u"单价", K::Price),
                            col("JK", u"折扣", K::Discount), col("JKPRICE", u"折后价", K::Price),
                            col("SPMONEY", u"金额", K::Money, true), col("SPNOTE", u"备注说明")}),
                      parent) {}

// Compared with the TfrmCKJH list, this one has no YHMONEY, YSMONEY or ISOVER columns, and its
// line grid has no JK or JKPRICE. GETEDMONEY moves near the end, and CKNAME is titled as the
// return warehouse.
TfrmCKTH::TfrmCKTH(AppContext& ctx, QWidget* parent)
    : TfrmBusBillList(ctx, BillCode::TH,
                      cols({col("BILLCODE", u"单据编号"),
                            col("DDATE", u"业务日期", K::Date),
                            col("BILLMAN", u"经手人"),
                            col("CUSCODE", u"供应商编码"),
                            col("CUSNAME", u"供应商"),
                            col("CUSADDR", u"联系地址"),
                            col("CUSPHONE", u"联系电话"),
                            col("CUSMAN", u"联系人"),
                            col("DBILLCODE", u"订单号"),
                            col("BILLMONEY", u"单据金额", K::Money, true),
                            col("BILLQTY", u"单据数量", K::Count, true),
                            col("BILLNOTE", u"摘要说明"),
                            col("ISSH", u"审核状态", K::Bool),
                            col("ISPRINT", u"打印状态", K::Bool),
                            col("OPERMAN", u"操作员"),
                            col("INPUTDATE", u"录入时间"),
                            col("LASTDATE", u"最后修改时间"),
                            col("FPCODE", u"发票号码"),
                            col("SHMAN", u"审核人"),
                            col("MONEYTYPE", u"结算方式"),
                            col("SHTYPE", u"送货方式"),
                            col("WLMONEY", u"物流费用", K::Money, true),
                            col("MYBILLCODE", u"自定义单号"),
                            col("CARNO", u"送货车号"),
                            col("CKNAME", u"退货仓库"),
                            col("GETEDMONEY", u"已退金额", K::Money, true),
                            col("NOGET", u"未退金额", K::Money, true)}),
                      cols({col("SH", u"序号", K::Integer), col("SPCODE", u"商品编码"),
                            col("SPNAME", u"商品名称"), col("SPKG", u"规格型号"), col("SPDW", u"计量单位"),
                            col("SPSN", u"条形码"), col("SPCOLOR", u"颜色"), col("SPPINPAI", u"品牌名称"),
                            col("SPQTY", u"数量", K::Count, true), col("SPPRICE", u"单价", K::Price),
                            col("SPMONEY", u"金额", K::Money, true), col("SPNOTE", u"备注")}),
                      parent) {}

// Same layout as TfrmCKJH with customer titles, plus a BILLTYPE column; its line grid also carries
// JK and JKPRICE.
TfrmSXCH::TfrmSXCH(AppContext& ctx, QWidget* parent)
    : TfrmBusBillList(ctx, BillCode::XS,
                      cols({col("BILLCODE", u"单据编号"),
                            col("DDATE", u"业务日期", K::Date),
                            col("BILLMAN", u"经手人"),
                            col("CUSCODE", u"客户编码"),
                            col("CUSNAME", u"客户名称"),
                            col("CUSADDR", u"联系地址"),
                            col("CUSPHONE", u"联系电话"),
                            col("CUSMAN", u"联系人"),
                            col("DBILLCODE", u"订单号"),
                            col("BILLMONEY", u"单据金额", K::Money, true),
                            col("BILLQTY", u"单据数量", K::Count, true),
                            col("YHMONEY", u"优惠金额", K::Money, true),
                            col("YSMONEY", u"应收金额", K::Money, true),
                            col("GETEDMONEY", u"已收金额", K::Money, true),
                            col("BILLNOTE", u"摘要说明"),
                            col("ISSH", u"审核状态", K::Bool),
                            col("ISPRINT", u"打印状态", K::Bool),
                            col("OPERMAN", u"操作员"),
                            col("INPUTDATE", u"录入时间"),
                            col("LASTDATE", u"最后修改时间"),
                            col("FPCODE", u"发票编码"),
                            col("SHMAN", u"审核人"),
                            col("MONEYTYPE", u"结算方式"),
                            col("SHTYPE", u"送货方式"),
                            col("WLMONEY", u"运输费用", K::Money, true),
                            col("BILLTYPE", u"单据类型"),
                            col("ISOVER", u"结算状态", K::Bool),
                            col("MYBILLCODE", u"自定义单号"),
                            col("CARNO", u"送货车号"),
                            col("CKNAME", u"发货仓库"),
                            col("NOGET", u"未收金额", K::Money, true)}),
                      cols({col("SH", u"序号", K::Integer), col("SPCODE", u"商品编码"),
                            col("SPNAME", u"商品名称"), col("SPKG", u"规格型号"), col("SPDW", u"计量单位"),
                            col("SPPINPAI", u"品牌名称"), col("SPCOLOR", u"颜色"), col("SPSN", u"条形码"),
                            col("SPQTY", u"数量", K::Count, true), col("SPPRICE", u"单价", K::Price),
                            col("JK", u"折扣", K::Discount), col("JKPRICE", u"折后价", K::Price),
                            col("SPMONEY", u"金额", K::Money, true), col("SPNOTE", u"备注说明")}),
                      parent) {}

// Like TfrmCKTH, this list has no YHMONEY, YSMONEY or ISOVER and no discount line columns. Here
// GETEDMONEY sits right after BILLQTY.
TfrmSXTH::TfrmSXTH(AppContext& ctx, QWidget* parent)
    : TfrmBusBillList(ctx, BillCode::XT,
                      cols({col("BILLCODE", u"单据编号"),
                            col("DDATE", u"业务日期", K::Date),
                            col("BILLMAN", u"经手人"),
                            col("CUSCODE", u"客户编码"),
                            col("CUSNAME", u"客户名称"),
                            col("CUSADDR", u"联系地址"),
                            col("CUSPHONE", u"联系电话"),
                            col("CUSMAN", u"联系人"),
                            col("DBILLCODE", u"订单号"),
                            col("BILLMONEY", u"单据金额", K::Money, true),
                            col("BILLQTY", u"单据数量", K::Count, true),
                            col("GETEDMONEY", u"已退金额", K::Money, true),
                            col("BILLNOTE", u"摘要说明"),
                            col("ISSH", u"审核状态", K::Bool),
                            col("ISPRINT", u"打印状态", K::Bool),
                            col("OPERMAN", u"操作员"),
                            col("INPUTDATE", u"录入时间"),
                            col("LASTDATE", u"最后修改时间"),
                            col("FPCODE", u"发票号码"),
                            col("SHMAN", u"审核人"),
                            col("MONEYTYPE", u"结算方式"),
                            col("SHTYPE", u"送货方式"),
                            col("WLMONEY", u"物流费用", K::Money, true),
                            col("MYBILLCODE", u"自定义单号"),
                            col("CARNO", u"送货车号"),
                            col("CKNAME", u"收货仓库"),
                            col("NOGET", u"未退金额", K::Money, true)}),
                      cols({col("SH", u"序号", K::Integer), col("SPCODE", u"商品编码"),
                            col("SPNAME", u"商品名称"), col("SPKG", u"规格型号"), col("SPSN", u"条形码"),
                            col("SPDW", u"计量单位"), col("SPPINPAI", u"品牌名称"), col("SPCOLOR", u"颜色"),
                            col("SPQTY", u"数量", K::Count, true), col("SPPRICE", u"单价", K::Price),
                            col("SPMONEY", u"金额", K::Money, true), col("SPNOTE", u"备注说明")}),
                      parent) {}

} // namespace vx::bills
