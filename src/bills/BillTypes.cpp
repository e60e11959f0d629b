/*
 * Holds the single table of bill types and the column lists of each family's header and line
 * tables. make derives every type's table names, window names, print kind and stock sides from a
 * short code and its family. AllBillTypes builds the list once, and BillType indexes it by the
 * BillCode value, so the list order must match the enum. FindBillType resolves a type code or a
 * bill number's prefix against that same list.
 */
#include "bills/BillTypes.h"
#include "common/Text.h"

namespace vx::bills {

namespace {

// XT and TH share one text. Every type not listed, including JH, falls to the generic text.
QString emptyListText(BillCode code) {
    switch (code) {
    case BillCode::XS:
        return QStringLiteral("当前没有销售送货单据。");
    case BillCode::XT:
    case BillCode::TH:
        return QStringLiteral("当前没有退货单据。");
    case BillCode::LR:
        return QStringLiteral("当前没有领用单据。");
    default:
        return QStringLiteral("当前没有单据。");
    }
}

BillTypeInfo make(BillCode code, const char* type, const char16_t* name, const char* win,
                  const char16_t* listCaption, const char16_t* detailCaption, const char* module,
                  const char* flag, BillFamily family, StockDirection dir, bool cost, ReferencePrice ref) {
    // Window names are built from win, for example "SXCH" gives TfrmSXCH, TfrmSXCHBill,
    // TfrmSXCHDetail and btSXCH. The prefix is the type code plus a dot, for example "XS.".
    const QString t = QString::fromLatin1(type);
    const QString w = QString::fromLatin1(win);
    QString header, line;
    bool typeColumn = true;
    switch (family) {
    case BillFamily::Business:
        header = QStringLiteral("BUSBILL");
        break;
    case BillFamily::Requisition:
        header = QStringLiteral("LRBILL");
        break;
    case BillFamily::OtherInOut:
        header = QStringLiteral("RKBILL");
        break;
    case BillFamily::StockTaking:
        header = QStringLiteral("PDBILL");
        // Stock-taking and transfer tables hold one type each, so there is no BILLTYPE column to
        // filter on.
        typeColumn = false;
        break;
    case BillFamily::Transfer:
        header = QStringLiteral("DBBILL");
        typeColumn = false;
        break;
    }
    // The line table is always the header table plus "_2", for example BUSBILL gives BUSBILL_2.
    line = header + QStringLiteral("_2");
    // A transfer receives into INCK what leaves OUTCK; the cost goes with the receiving side.
    const QList<StockSide> sides = family == BillFamily::Transfer
                                       ? QList<StockSide>{{WarehouseColumn::InCk, dir, cost},
                                                          {WarehouseColumn::OutCk, Opposite(dir), false}}
                                       : QList<StockSide>{{WarehouseColumn::CkName, dir, cost}};
    // These positional values must follow BillTypeInfo's field order exactly. Inserting a field in
    // the struct shifts every later value.
    return BillTypeInfo{code,
                        t,
                        t + u'.',
                        S(name),
                        S(listCaption),
                        QStringLiteral("Tfrm") + w,
                        QStringLiteral("Tfrm") + w + QStringLiteral("Bill"),
                        QStringLiteral("Tfrm") + w + QStringLiteral("Detail"),
                        S(detailCaption),
                        QStringLiteral("bt") + w,
                        QString::fromLatin1(module),
                        QString::fromLatin1(flag),
                        family,
                        header,
                        line,
                        typeColumn,
                        sides,
                        ref,
                        code == BillCode::XS || code == BillCode::JH,
                        emptyListText(code)};
}

} // namespace

const QList<BillTypeInfo>& AllBillTypes() {
    using F = BillFamily;
    using D = StockDirection;
    using R = ReferencePrice;
    // This static list is built on the first call and shared afterwards. Its order must follow the
    // BillCode enum (XS=0 through PD=10), because BillType indexes it with int(code). DB and PD
    // pass an empty flag, so they have no SYSFIELDINFO list flag. DB's direction In makes INCK
    // receive and OUTCK give out.
    static const QList<BillTypeInfo> types = {
        make(BillCode::XS, "XS", u"销售送货单", "SXCH", u"销售送货单管理", u"销售送货明细表", "mmSXCH",
             "SXCH", F::Business, D::Out, false, R::None),
        make(BillCode::XT, "XT", u"销售退货单", "SXTH", u"销售退货单管理", u"销售退货明细表", "mmSXTH",
             "SXTH", F::Business, D::In, false, R::None),
        make(BillCode::JH, "JH", u"采购进货单", "CKJH", u"采购进货管理", u"采购进货明细表", "mmCKJH", "CKJH",
             F::Business, D::In, true, R::JkPrice),
        make(BillCode::TH, "TH", u"采购退货单", "CKTH", u"采购退货管理", u"采购退货明细表", "mmCKTH", "CKTH",
             F::Business, D::Out, true, R::SpPrice),
        make(BillCode::LR, "LR", u"领用出库单", "LRCH", u"领用出库管理", u"领用出库明细表", "mmLRCH", "LRCH",
             F::Requisition, D::Out, false, R::None),
        make(BillCode::LT, "LT", u"领用退回单", "LRTH", u"领用退回管理", u"领用退回明细表", "mmLRTH", "LRTH",
             F::Requisition, D::In, false, R::None),
        make(BillCode::SC, "SC", u"生产入库单", "SCRK", u"生产入库管理", u"生产入库明细表", "mmSCRK", "SCRK",
             F::Requisition, D::In, true, R::SpPrice),
        make(BillCode::RK, "RK", u"其它入库单", "SPRK", u"其它入库管理", u"其它入库明细表", "mmSPRK", "SPRK",
             F::OtherInOut, D::In, true, R::SpPrice),
        make(BillCode::CK, "CK", u"其它出库单", "SPCK", u"其它出库管理", u"其它出库明细表", "mmSPCK", "SPCK",
             F::OtherInOut, D::Out, false, R::None),
        make(BillCode::DB, "DB", u"仓库调货单", "CKDB", u"仓库调货管理", u"仓库调货明细表", "mmCKDB", "",
             F::Transfer, D::In, true, R::SpPrice),
        make(BillCode::PD, "PD", u"仓库盘点单", "KCPD", u"仓库盘点管理", u"仓库盘点明细表", "mmCKPD", "",
             F::StockTaking, D::In, false, R::None),
    };
    return types;
}

// CkName and any value outside the enum both end at the final return, so the function always
// returns a name.
QString ColumnName(WarehouseColumn column) {
    switch (column) {
    case WarehouseColumn::InCk:
        return QStringLiteral("INCK");
    case WarehouseColumn::OutCk:
        return QStringLiteral("OUTCK");
    case WarehouseColumn::CkName:
        break;
    }
    return QStringLiteral("CKNAME");
}

const BillTypeInfo& BillType(BillCode code) {
    // There is no bounds check here; the code is valid only while the list holds one entry per
    // enum value in enum order.
    return AllBillTypes()[int(code)];
}

namespace {

// Names are split on single spaces, so a double space would yield an empty name. Adjacent literals
// in the lists below must keep a trailing space, or two names would run together.
QStringList columns(const char* names) {
    return QString::fromLatin1(names).split(u' ');
}

} // namespace

const QStringList& HeaderTableColumns(BillFamily family) {
    // Each list is a function-level static, built once and returned by reference.
    static const QStringList business = columns(
        "BILLCODE DDATE BILLMAN CUSCODE CUSNAME CUSADDR CUSPHONE CUSMAN DBILLCODE BILLMONEY BILLQTY YSMONEY "
        "GETEDMONEY BILLNOTE ISSH ISPRINT OPERMAN INPUTDATE LASTDATE FPCODE SHMAN MONEYTYPE SHTYPE WLMONEY "
        "BILLTYPE ISOVER MYBILLCODE CARNO CKNAME FIELD2 FIELD3 FIELD4 FIELD5 YHMONEY");
    static const QStringList requisition =
        columns("BILLCODE DDATE BILLMAN DEPTID LRMAN BILLMONEY BILLQTY BILLNOTE ISSH ISPRINT OPERMAN "
                "INPUTDATE LASTDATE "
                "SHMAN BILLTYPE MYBILLCODE CKNAME FIELD2 FIELD3 FIELD4 FIELD5");
    static const QStringList otherInOut = columns(
        "BILLCODE DDATE BILLMAN CUSCODE CUSNAME CUSPHONE CUSADDR CUSMAN INOUTTYPE BILLMONEY BILLQTY BILLNOTE "
        "ISSH ISPRINT OPERMAN INPUTDATE LASTDATE SHMAN BILLTYPE MYBILLCODE CKNAME FIELD2 FIELD3 FIELD4 "
        "FIELD5");
    static const QStringList transfer = columns(
        "BILLCODE DDATE BILLMAN BILLNOTE ISSH ISPRINT OPERMAN INPUTDATE LASTDATE SHMAN MYBILLCODE OUTCK INCK "
        "BILLMONEY BILLQTY FIELD2 FIELD3 FIELD4 FIELD5");
    static const QStringList stockTaking = columns(
        "BILLCODE DDATE BILLMAN BILLNOTE ISSH ISPRINT OPERMAN INPUTDATE LASTDATE SHMAN MYBILLCODE CKNAME "
        "FIELD2 FIELD3 FIELD4 FIELD5");
    // StockTaking breaks out of the switch to the final return, so every family yields a list.
    switch (family) {
    case BillFamily::Business:
        return business;
    case BillFamily::Requisition:
        return requisition;
    case BillFamily::OtherInOut:
        return otherInOut;
    case BillFamily::Transfer:
        return transfer;
    case BillFamily::StockTaking:
        break;
    }
    return stockTaking;
}

const QStringList& LineTableColumns(BillFamily family) {
    // Only Business lines carry the discount and cost columns (JK, JKPRICE, SPINPRICE, SPINMONEY).
    // Stock-taking lines swap price and amount for system and counted quantities.
    static const QStringList business = columns(
        "BILLCODE SPCODE SPNAME SPKG SPDW SPPINPAI SPCOLOR SPSN SPPRICE SPQTY JK JKPRICE SPMONEY SH SPNOTE "
        "SPINPRICE SPINMONEY FIELD1_2 FIELD2_2 FIELD3_2 FIELD4_2 FIELD5_2");
    static const QStringList plain = columns(
        "BILLCODE SPCODE SPNAME SPKG SPDW SPPINPAI SPCOLOR SPSN SPPRICE SPQTY SPMONEY SH SPNOTE FIELD1_2 "
        "FIELD2_2 FIELD3_2 FIELD4_2 FIELD5_2");
    static const QStringList stockTaking = columns(
        "BILLCODE SPCODE SPNAME SPKG SPDW SPPINPAI SPCOLOR SPSN SPSYSQTY SPPDQTY SPQTY SH SPNOTE FIELD1_2 "
        "FIELD2_2 FIELD3_2 FIELD4_2 FIELD5_2");
    switch (family) {
    case BillFamily::Business:
        return business;
    case BillFamily::StockTaking:
        return stockTaking;
    default:
        return plain;
    }
}

const BillTypeInfo* FindBillType(const QString& typeCodeOrBillCode) {
    // Only the first two characters count, upper-cased, so "xs" gives "XS".
    const QString t = typeCodeOrBillCode.trimmed().left(2).toUpper();
    // Longer input must have a dot third, so "XS.20261213-00001" resolves to XS while "XSX"
    // returns nullptr. A single character never matches any two-letter code.
    if (typeCodeOrBillCode.trimmed().size() > 2 && typeCodeOrBillCode.trimmed()[2] != u'.')
        return nullptr;
    for (const BillTypeInfo& b : AllBillTypes())
        if (b.typeCode == t)
            return &b;
    return nullptr;
}

} // namespace vx::bills
