/*
 * A dialog for choosing lines of an existing bill. The upper grid lists the bills that
 * SourceBillsQuery returns for FstrBillType in a date range, and the lower grid lists the lines of
 * the current bill, where the user marks rows. The family of the bill type decides which columns
 * both grids show. Query opens the bill grid and then calls showLines, and every change of the
 * current bill calls showLines again. btnOKClick checks that a bill and at least one marked line
 * exist, then sets FIsSelect and accepts. billCode and chosenLines read the grids' live state, so
 * the caller must read them before the grids change.
 */
#include "bills/ui/Unit_SelectDBill.h"

#include "ui/DataGrid.h"

// LineRules names a function GridColumn; the grid's column type keeps a name of its own here.
using ListColumn = vx::GridColumn;

#include "bills/BillSource.h"
#include "bills/LineServices.h"
#include "common/Messages.h"
#include "data/UnitDm.h"
#include "ui/AppContext.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace vx::bills {

TfrmSelectDBill::TfrmSelectDBill(AppContext& ctx, BillCode type, QWidget* parent)
    : TfrmBase(parent), FstrBillType(type), m_ctx(ctx) {
    setObjectName(QStringLiteral("frmSelectDBill"));
    setWindowTitle(QStringLiteral("单据选择"));
    // This is the same default period as the price dialog, from RecentPricePeriod on today.
    const DatePeriod period = RecentPricePeriod(QDate::currentDate());
    dtStart = new QDateEdit(period.from, this);
    dtEnd = new QDateEdit(period.to, this);
    for (QDateEdit* d : {dtStart, dtEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    btnQuery = new QPushButton(QStringLiteral("查询"), this);
    // With auto-default off, Enter does not press whichever button last had the focus. The same
    // setting is applied to the other buttons.
    btnQuery->setAutoDefault(false);

    // Business bills add settlement, delivery and order columns and, on the lines, discount,
    // discounted price and cost price. Requisition bills show the recipient in place of the unit
    // code and name. Every other family shows the in/out type.
    const bool business = BillType(type).family == BillFamily::Business;
    const bool requisition = BillType(type).family == BillFamily::Requisition;
    gdBill = new DataGrid(ctx.dm, this);
    QList<ListColumn> cols = {
        MakeColumn(QStringLiteral("BILLCODE"), QStringLiteral("单据编号")),
        MakeColumn(QStringLiteral("BILLMAN"), QStringLiteral("经手人")),
        MakeColumn(QStringLiteral("DDATE"), QStringLiteral("业务日期"), ColumnKind::Date)};
    // For example, a requisition bill gives BILLCODE, BILLMAN, DDATE, LRMAN and then CKNAME
    // onward. A business bill puts CUSCODE, CUSNAME, MONEYTYPE, SHTYPE and DBILLCODE between DDATE
    // and CKNAME.
    if (requisition)
        cols << MakeColumn(QStringLiteral("LRMAN"), QStringLiteral("领用人"));
    else
        cols << MakeColumn(QStringLiteral("CUSCODE"), QStringLiteral("单位编码"))
             << MakeColumn(QStringLiteral("CUSNAME"), QStringLiteral("单位名称"));
    if (business)
        cols << MakeColumn(QStringLiteral("MONEYTYPE"), QStringLiteral("结算方式"))
             << MakeColumn(QStringLiteral("SHTYPE"), QStringLiteral("送货方式"))
             << MakeColumn(QStringLiteral("DBILLCODE"), QStringLiteral("订单号码"));
    else if (!requisition)
        cols << MakeColumn(QStringLiteral("INOUTTYPE"), QStringLiteral("出入库类型"));
    // trueText and falseText make the audit flag read as one of two texts instead of a bare
    // boolean.
    ListColumn issh = MakeColumn(QStringLiteral("ISSH"), QStringLiteral("审核状态"), ColumnKind::Bool);
    issh.trueText = QStringLiteral("已审核");
    issh.falseText = QStringLiteral("未审核");
    cols << MakeColumn(QStringLiteral("CKNAME"), QStringLiteral("仓库名称")) << issh
         << MakeColumn(QStringLiteral("SHMAN"), QStringLiteral("审核人"))
         << MakeColumn(QStringLiteral("INPUTDATE"), QStringLiteral("录入时间"))
         << MakeColumn(QStringLiteral("LASTDATE"), QStringLiteral("最后修改时间"))
         << MakeColumn(QStringLiteral("BILLMONEY"), QStringLiteral("单据金额"), ColumnKind::Money)
         << MakeColumn(QStringLiteral("BILLQTY"), QStringLiteral("单据数量"), ColumnKind::Count);
    if (business)
        cols << MakeColumn(QStringLiteral("YHMONEY"), QStringLiteral("优惠金额"), ColumnKind::Money)
             << MakeColumn(QStringLiteral("YSMONEY"), QStringLiteral("应结算金额"), ColumnKind::Money)
             << MakeColumn(QStringLiteral("GETEDMONEY"), QStringLiteral("已结算金额"), ColumnKind::Money);
    cols << MakeColumn(QStringLiteral("BILLNOTE"), QStringLiteral("摘要说明"));
    gdBill->setColumns(cols);
    gdBill->setEmptyText(QStringLiteral("没有单据信息"));

    gdDetail = new DataGrid(ctx.dm, this);
    QList<ListColumn> lines = {
        MakeColumn(QStringLiteral("SPCODE"), QStringLiteral("商品编码")),
        MakeColumn(QStringLiteral("SPNAME"), QStringLiteral("商品名称")),
        MakeColumn(QStringLiteral("SPKG"), QStringLiteral("规格型号")),
        MakeColumn(QStringLiteral("SPDW"), QStringLiteral("计量单位")),
        MakeColumn(QStringLiteral("SPCOLOR"), QStringLiteral("颜色")),
        MakeColumn(QStringLiteral("SPPINPAI"), QStringLiteral("品牌")),
        MakeColumn(QStringLiteral("SPSN"), QStringLiteral("条形码")),
        MakeColumn(QStringLiteral("SPQTY"), QStringLiteral("数量"), ColumnKind::Count),
        MakeColumn(QStringLiteral("SPPRICE"), QStringLiteral("单价"), ColumnKind::Price)};
    if (business)
        lines << MakeColumn(QStringLiteral("JK"), QStringLiteral("折扣"), ColumnKind::Discount)
              << MakeColumn(QStringLiteral("JKPRICE"), QStringLiteral("折后价"), ColumnKind::Price);
    lines << MakeColumn(QStringLiteral("SPMONEY"), QStringLiteral("金额"), ColumnKind::Money)
          << MakeColumn(QStringLiteral("SPNOTE"), QStringLiteral("备注"));
    if (business)
        lines << MakeColumn(QStringLiteral("SPINPRICE"), QStringLiteral("成本单价"), ColumnKind::Price,
                            false);
    gdDetail->setColumns(lines);
    // MarkRows lets several lines be marked at once; chosenLines reads those marks through
    // selectedRows.
    gdDetail->setSelection(DataGrid::Selection::MarkRows);

    btnAll = new QPushButton(QStringLiteral("全选"), this);
    btnNone = new QPushButton(QStringLiteral("全不选"), this);
    btnOK = new QPushButton(QStringLiteral("确定(&S)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    for (QPushButton* b : {btnAll, btnNone, btnOK, btnClose})
        b->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("开始"), this));
    top->addWidget(dtStart);
    top->addWidget(new QLabel(QStringLiteral("结束"), this));
    top->addWidget(dtEnd);
    top->addWidget(btnQuery);
    top->addStretch();
    // A vertical splitter puts the bills above and the lines of the current bill below.
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(gdBill);
    split->addWidget(gdDetail);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnAll);
    bottom->addWidget(btnNone);
    bottom->addStretch();
    bottom->addWidget(btnOK);
    bottom->addWidget(btnClose);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addWidget(split, 1);
    root->addLayout(bottom);
    resize(900, 560);

    connect(btnQuery, &QPushButton::clicked, this, &TfrmSelectDBill::Query);
    // Each move to another bill reopens the line grid with that bill's lines.
    connect(gdBill, &DataGrid::currentRowChanged, this, &TfrmSelectDBill::showLines);
    // A double click on a bill runs the same checks as the OK button, so it closes the dialog only
    // when lines are marked.
    connect(gdBill, &DataGrid::rowDoubleClicked, this, &TfrmSelectDBill::btnOKClick);
    connect(btnAll, &QPushButton::clicked, gdDetail, &DataGrid::selectAllRows);
    connect(btnNone, &QPushButton::clicked, gdDetail, &DataGrid::clearMarks);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSelectDBill::btnOKClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSelectDBill::Query() {
    try {
        // The bill type and both dates go into a statement with bound parameters rather than into
        // the text.
        const BoundSql q = SourceBillsQuery(FstrBillType, dtStart->date(), dtEnd->date());
        gdBill->open(q.sql, q.params);
    } catch (const std::exception& e) {
        m_ctx.messages.error(ErrorText(e), captionError());
    }
    showLines();
}

void TfrmSelectDBill::showLines() {
    try {
        // With no open or an empty bill grid, the line grid is closed so it cannot keep showing
        // the lines of an earlier bill.
        if (!gdBill->isOpen() || gdBill->isEmpty()) {
            gdDetail->close();
            return;
        }
        // The lines are fetched by the current bill's trimmed BILLCODE.
        const BoundSql q = SourceLinesQuery(FstrBillType, billCode());
        gdDetail->open(q.sql, q.params);
    } catch (const std::exception& e) {
        m_ctx.messages.error(ErrorText(e), captionError());
    }
}

QString TfrmSelectDBill::billCode() const {
    // The value is trimmed, so spaces around the column's text reach neither the line query nor
    // the caller.
    return gdBill->text(QStringLiteral("BILLCODE")).trimmed();
}

QList<qint64> TfrmSelectDBill::chosenLines() const {
    QList<qint64> out;
    // A closed line grid gives an empty list, which btnOKClick takes as nothing chosen.
    if (!gdDetail->isOpen())
        return out;
    for (int row : gdDetail->selectedRows())
        out.append(gdDetail->query()->text(row, QStringLiteral("SH")).toLongLong());
    return out;
}

void TfrmSelectDBill::btnOKClick() {
    if (!gdBill->isOpen() || gdBill->isEmpty()) {
        m_ctx.messages.warning(QStringLiteral("没有单据信息。"), captionWarning());
        return;
    }
    // The list is built here only to test it; the caller builds it again after the dialog closes.
    if (chosenLines().isEmpty()) {
        m_ctx.messages.warning(QStringLiteral("请选择商品明细。"), captionWarning());
        return;
    }
    // FIsSelect stays false when the dialog is closed, which tells the caller whether there is a
    // choice to read.
    FIsSelect = true;
    accept();
}

} // namespace vx::bills
