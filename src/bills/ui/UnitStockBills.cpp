/*
 * Builds the header part of the stock bills that have no trading partner, on top of the base bill
 * form. A shared layer makes the warehouse list, the optional quantity and money totals in the
 * footer, and small factories for labels, boxes and "..." buttons; each bill family then lays out
 * its own header grid. The base form drives every window through the overridden hooks: CheckRecord
 * runs the base checks, then the family's header checks, then the grid check; readHeader copies
 * the boxes into a BillHeader, showHeader fills them from one, and clearHeader resets them for a
 * new bill. The pickers do nothing in view mode (FOpt == otView).
 */
#include "bills/ui/UnitStockBills.h"

#include "bills/EntryLookups.h"
#include "bills/LineServices.h"
#include "bills/ui/Unit_ExportInPD.h"
#include "common/UserError.h"
#include "data/Categories.h"
#include "data/UnitDm.h"
#include "masterdata/LookupLists.h"
#include "masterdata/ui/Unit_Group.h"
#include "masterdata/ui/Unit_SelectCustom.h"
#include "masterdata/ui/Unit_SelectEmp.h"
#include "ui/AppContext.h"
#include "ui/Unit_ClassSelect.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QToolButton>

#include <tuple>

namespace vx::bills {

// ---------------------------------------------------------------- shared part

TfrmStockBillForm::TfrmStockBillForm(AppContext& ctx, BillCode type, bool withTotals, QWidget* parent)
    : TfrmBaseBillForm(ctx, type, parent) {
    // The warehouse list is made before the withTotals return, so a stock-take without totals
    // still has it; the transfer reuses it as its sending warehouse.
    cbbStock = new StockComboBox(ctx, this);
    cbbStock->setObjectName(QStringLiteral("cbbStock"));
    cbbStock->setMinimumWidth(140);
    // With withTotals false, edtSumQty and edtSumMoney keep their nullptr default, which
    // showTotals and showStoredTotals test before touching them.
    if (!withTotals)
        return;
    // Both totals are read-only: they are written only from the grid totals or from a stored
    // header.
    edtSumQty = box("edtSumQty", false);
    edtSumMoney = box("edtSumMoney", false);
    QHBoxLayout* f = footerLayout();
    // Each tuple is label text, box and label object name; the loop adds label then box to the
    // footer, and the stretch after the loop keeps both pairs at the left.
    for (auto [text, e, name] : {std::tuple{QStringLiteral("合计数量"), edtSumQty, "lbSumQty"},
                                 std::tuple{QStringLiteral("合计金额"), edtSumMoney, "lbSumMoney"}}) {
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(130);
        f->addWidget(label(text, name));
        f->addWidget(e);
    }
    f->addStretch();
}

// The label is parented to the form, so Qt deletes it with the window; a null name leaves the
// object name unset.
QLabel* TfrmStockBillForm::label(const QString& text, const char* name, bool required) {
    auto* l = new QLabel(text, this);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (required)
        l->setStyleSheet(QStringLiteral("QLabel { color: #D00000; }"));
    return l;
}

// typable false gives a read-only box, used for the boxes that only a picker fills, such as the
// department or the trading unit.
QLineEdit* TfrmStockBillForm::box(const char* name, bool typable) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(!typable);
    return e;
}

QToolButton* TfrmStockBillForm::dots(const char* name) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("..."));
    return b;
}

// Box and button share one zero-margin row so the pair takes a single grid cell; the box has
// stretch factor 1, so the button keeps its own width.
QWidget* TfrmStockBillForm::withButton(QLineEdit* e, QToolButton* button) {
    auto* w = new QWidget(this);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    l->addWidget(e, 1);
    l->addWidget(button);
    return w;
}

// An empty name means no warehouse is chosen, which every CheckRecord in this file refuses.
QString TfrmStockBillForm::ckName() const {
    return cbbStock->name();
}

void TfrmStockBillForm::dropDownStock() {
    cbbStock->setFocus();
    cbbStock->showPopup();
}

// Called with the live grid totals; a stock-take has no total boxes, so it returns at once.
void TfrmStockBillForm::showTotals(const GridTotals& totals) {
    if (!edtSumQty)
        return;
    edtSumQty->setText(totals.qtyText);
    edtSumMoney->setText(totals.moneyText);
}

// A missing billQty or billMoney is shown as a default Currency formatted with the count or money
// setting, so both boxes are always filled in the configured format.
void TfrmStockBillForm::showStoredTotals(const BillHeader& h) {
    if (!edtSumQty)
        return;
    edtSumQty->setText(h.billQty.value_or(Currency()).format(m_dm.Set.CountSet));
    edtSumMoney->setText(h.billMoney.value_or(Currency()).format(m_dm.Set.MoneySet));
}

void TfrmStockBillForm::clearTotals() {
    // An empty BillHeader has neither stored total, so both boxes show the default Currency value.
    showStoredTotals(BillHeader{});
}

// CheckGridComplete reports a bad line by throwing UserError; this turns that throw into a message
// and a false result, so a CheckRecord can end with return gridComplete(). Other exception types
// are not caught here.
bool TfrmStockBillForm::gridComplete() {
    try {
        CheckGridComplete(m_layout, grid().lines());
    } catch (const UserError& e) {
        e.showIn(m_ctx.messages);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- requisitions and production

TfrmLRBillForm::TfrmLRBillForm(AppContext& ctx, BillCode type, QWidget* parent)
    : TfrmStockBillForm(ctx, type, true, parent) {
    // Three bill types share this form; a type that is neither LR nor LT (the production receipt,
    // SC) gets the production wording.
    const bool lr = type == BillCode::LR;
    const bool lt = type == BillCode::LT;
    Label1 = label(lr   ? QStringLiteral("领用部门")
                   : lt ? QStringLiteral("退回部门")
                        : QStringLiteral("生产部门"),
                   "Label1", true);
    // Only LR takes goods out of the warehouse; the return and the production receipt both bring
    // goods in, hence 收货仓库.
    Label6 = label(lr ? QStringLiteral("领用仓库") : QStringLiteral("收货仓库"), "Label6", true);
    Label5 = label(lr   ? QStringLiteral("领用人")
                   : lt ? QStringLiteral("退回人")
                        : QStringLiteral("交货人"),
                   "Label5", true);
    // The department and person boxes are read-only, so only their pickers set them.
    edtDept = box("edtDept", false);
    btnDept = dots("btnDept");
    edtLRMan = box("edtLRMan", false);
    btnLRMan = dots("btnLRMan");

    // Row 0 holds four label and box pairs in columns 0 to 7 and the note spans columns 1 to 7 of
    // row 1; only the odd box columns stretch, so the labels keep their width.
    QGridLayout* g = headerLayout();
    g->addWidget(Label1, 0, 0);
    g->addWidget(withButton(edtDept, btnDept), 0, 1);
    g->addWidget(Label6, 0, 2);
    g->addWidget(cbbStock, 0, 3);
    g->addWidget(Label5, 0, 4);
    g->addWidget(withButton(edtLRMan, btnLRMan), 0, 5);
    g->addWidget(label(QStringLiteral("经手人"), "lbEmp", true), 0, 6);
    g->addWidget(withButton(edtEmp, btnEmp), 0, 7);
    g->addWidget(label(QStringLiteral("摘要说明"), "lbNote"), 1, 0);
    g->addWidget(edtNote, 1, 1, 1, 7);
    for (int c : {1, 3, 5, 7})
        g->setColumnStretch(c, 1);

    connect(btnDept, &QToolButton::clicked, this, &TfrmLRBillForm::pickDept);
    connect(btnLRMan, &QToolButton::clicked, this, &TfrmLRBillForm::pickPerson);
    // Tab goes from the department box straight to the warehouse, past the department button.
    setTabOrder(edtDept, cbbStock);
    edtDept->setFocus();
}

void TfrmLRBillForm::pickDept() {
    if (FOpt == otView)
        return;
    // An empty result means nothing was picked, and the box keeps its old text.
    const QString picked = PickClass(m_ctx, ZlEmployeeClassTable(), this);
    if (!picked.isEmpty())
        edtDept->setText(picked);
}

void TfrmLRBillForm::pickPerson() {
    if (FOpt == otView)
        return;
    // Only a picked employee's name is written; the person is kept as plain text, not as an id.
    if (const auto emp = masterdata::PickEmployee(m_ctx, this))
        edtLRMan->setText(emp->name);
}

// Enter in the department box opens its picker and counts as handled; any other control gets the
// base behaviour.
bool TfrmLRBillForm::enterPressed(QWidget* control) {
    if (control == edtDept) {
        pickDept();
        return true;
    }
    return TfrmStockBillForm::enterPressed(control);
}

// Order: base checks, department, person, warehouse, grid. The first failure warns, opens the
// matching picker or list and stops, so the user fixes one thing at a time.
bool TfrmLRBillForm::CheckRecord() {
    if (!TfrmBaseBillForm::CheckRecord())
        return false;
    // The department must map to an id, not just be non-empty; text that DepartmentId cannot map
    // is refused like an empty box.
    if (!DepartmentId(edtDept->text())) {
        m_ctx.messages.warning(m_type == BillCode::LR   ? QStringLiteral("请选择领用部门。")
                               : m_type == BillCode::LT ? QStringLiteral("请选择退回部门。")
                                                        : QStringLiteral("请选择生产部门。"),
                               captionWarning());
        pickDept();
        return false;
    }
    // The person is only tested for non-blank text; any name passes.
    if (edtLRMan->text().trimmed().isEmpty()) {
        m_ctx.messages.warning(m_type == BillCode::LR   ? QStringLiteral("请选择领用人。")
                               : m_type == BillCode::LT ? QStringLiteral("请选择退回人。")
                                                        : QStringLiteral("请选择交货人。"),
                               captionWarning());
        pickPerson();
        return false;
    }
    if (ckName().isEmpty()) {
        m_ctx.messages.warning(QStringLiteral("请选择仓库"), captionWarning());
        dropDownStock();
        return false;
    }
    return gridComplete();
}

void TfrmLRBillForm::readHeader(BillHeader& h) const {
    // The department is stored as the id found for the shown text, not as the text.
    h.deptId = DepartmentId(edtDept->text());
    h.lrMan = edtLRMan->text().trimmed();
    h.ckName = ckName();
}

// If DepartmentText throws, the error is shown and the department box is left empty while the rest
// of the header is still filled.
void TfrmLRBillForm::showHeader(const BillHeader& h) {
    QString dept;
    try {
        dept = DepartmentText(m_dm, h.deptId);
    } catch (const std::exception& e) {
        showError(e);
    }
    edtDept->setText(dept);
    edtLRMan->setText(h.lrMan);
    cbbStock->setName(h.ckName.trimmed());
    showStoredTotals(h);
}

void TfrmLRBillForm::clearHeader() {
    edtDept->clear();
    edtLRMan->clear();
    // A new bill starts on the data module's default warehouse, unlike the transfer, which starts
    // on none.
    cbbStock->setName(m_dm.GetDefaultCK());
    clearTotals();
}

TfrmLRCHBill::TfrmLRCHBill(AppContext& ctx, QWidget* parent) : TfrmLRBillForm(ctx, BillCode::LR, parent) {}

TfrmLRTHBill::TfrmLRTHBill(AppContext& ctx, QWidget* parent) : TfrmLRBillForm(ctx, BillCode::LT, parent) {
    // The return gets a command that takes lines from a bill of type LR, the requisition out.
    addSourceCommand(QStringLiteral("从领料出库单中选择"), BillCode::LR);
}

TfrmSCRKBill::TfrmSCRKBill(AppContext& ctx, QWidget* parent) : TfrmLRBillForm(ctx, BillCode::SC, parent) {}

// ---------------------------------------------------------------- other stock-in and stock-out

TfrmRKBillForm::TfrmRKBillForm(AppContext& ctx, BillCode type, QWidget* parent)
    : TfrmStockBillForm(ctx, type, true, parent) {
    // Any type other than RK, that is CK, gets the outgoing wording.
    const bool in = type == BillCode::RK;
    // The unit label is not red: the trading unit is optional and CheckRecord does not test it.
    Label1 = label(QStringLiteral("单位名称"), "Label1");
    Label4 = label(in ? QStringLiteral("入库类型") : QStringLiteral("出库类型"), "Label4", true);
    Label6 = label(in ? QStringLiteral("收货仓库") : QStringLiteral("出货仓库"), "Label6", true);
    // The unit box is read-only and filled by pickCustom, while address, phone and contact stay
    // typable so they can be changed by hand after a pick.
    edtCustom = box("edtCustom", false);
    btnCustom = dots("btnCustom");
    edtAddr = box("edtAddr");
    edtPhone = box("edtPhone");
    edtMan = box("edtMan");
    edtInOutType = box("edtInOutType", false);
    btnInOutType = dots("btnInOutType");

    QGridLayout* g = headerLayout();
    g->addWidget(Label1, 0, 0);
    g->addWidget(withButton(edtCustom, btnCustom), 0, 1, 1, 3);
    g->addWidget(label(QStringLiteral("联系电话"), "lbPhone"), 0, 4);
    g->addWidget(edtPhone, 0, 5);
    g->addWidget(Label6, 0, 6);
    g->addWidget(cbbStock, 0, 7);
    g->addWidget(label(QStringLiteral("联系地址"), "lbAddr"), 1, 0);
    g->addWidget(edtAddr, 1, 1, 1, 3);
    g->addWidget(label(QStringLiteral("联  系  人"), "lbMan"), 1, 4);
    g->addWidget(edtMan, 1, 5);
    g->addWidget(label(QStringLiteral("经手人"), "lbEmp", true), 1, 6);
    g->addWidget(withButton(edtEmp, btnEmp), 1, 7);
    g->addWidget(Label4, 2, 0);
    g->addWidget(withButton(edtInOutType, btnInOutType), 2, 1);
    g->addWidget(label(QStringLiteral("摘要说明"), "lbNote"), 2, 2);
    g->addWidget(edtNote, 2, 3, 1, 5);
    for (int c : {1, 3, 5, 7})
        g->setColumnStretch(c, 1);

    connect(btnCustom, &QToolButton::clicked, this, &TfrmRKBillForm::pickCustom);
    connect(btnInOutType, &QToolButton::clicked, this, &TfrmRKBillForm::pickInOutType);
    edtCustom->setFocus();
}

void TfrmRKBillForm::pickCustom() {
    if (FOpt == otView)
        return;
    if (const auto c = masterdata::PickCustom(m_ctx, this)) {
        // The unit is shown as code, ')' and name in one box, and readHeader splits it again at
        // the first ')': code "C01" and name "ABC" show as "C01)ABC".
        edtCustom->setText(c->code.trimmed() + u')' + c->name.trimmed());
        edtAddr->setText(c->addr);
        edtPhone->setText(c->phone);
        edtMan->setText(c->man);
    }
}

void TfrmRKBillForm::pickInOutType() {
    if (FOpt == otView)
        return;
    // RK picks from the in-type list, CK from the out-type list.
    const QString picked = masterdata::PickLookup(
        m_ctx, m_type == BillCode::RK ? masterdata::LookupInType : masterdata::LookupOutType, this);
    if (!picked.isEmpty())
        edtInOutType->setText(picked.trimmed());
}

bool TfrmRKBillForm::enterPressed(QWidget* control) {
    if (control == edtCustom) {
        pickCustom();
        return true;
    }
    return TfrmStockBillForm::enterPressed(control);
}

// After the base checks only the in/out type and the warehouse are required, then the grid.
bool TfrmRKBillForm::CheckRecord() {
    if (!TfrmBaseBillForm::CheckRecord())
        return false;
    if (edtInOutType->text().trimmed().isEmpty()) {
        m_ctx.messages.warning(m_type == BillCode::RK ? QStringLiteral("请选择入库类型。")
                                                      : QStringLiteral("请选择出库类型。"),
                               captionWarning());
        pickInOutType();
        return false;
    }
    if (ckName().isEmpty()) {
        m_ctx.messages.warning(QStringLiteral("请选择仓库"), captionWarning());
        dropDownStock();
        return false;
    }
    return gridComplete();
}

void TfrmRKBillForm::readHeader(BillHeader& h) const {
    const QString unit = edtCustom->text();
    // Splits at the first ')': "C01)ABC" gives code "C01" and name "ABC"; text without ')', such
    // as an empty box, stores an empty code and name.
    const int at = unit.indexOf(u')');
    h.cusCode = at < 0 ? QString() : unit.left(at).trimmed();
    h.cusName = at < 0 ? QString() : unit.mid(at + 1).trimmed();
    h.cusAddr = edtAddr->text().trimmed();
    h.cusPhone = edtPhone->text().trimmed();
    h.cusMan = edtMan->text().trimmed();
    h.ckName = ckName();
    h.inOutType = edtInOutType->text().trimmed();
}

void TfrmRKBillForm::showHeader(const BillHeader& h) {
    // A blank stored code shows an empty box even when a name is stored, so the box never shows a
    // bare ")name".
    edtCustom->setText(h.cusCode.trimmed().isEmpty() ? QString()
                                                     : h.cusCode.trimmed() + u')' + h.cusName.trimmed());
    edtAddr->setText(h.cusAddr);
    edtPhone->setText(h.cusPhone);
    edtMan->setText(h.cusMan);
    cbbStock->setName(h.ckName.trimmed());
    edtInOutType->setText(h.inOutType.trimmed());
    showStoredTotals(h);
}

void TfrmRKBillForm::clearHeader() {
    for (QLineEdit* e : {edtCustom, edtAddr, edtPhone, edtMan, edtInOutType})
        e->clear();
    cbbStock->setName(m_dm.GetDefaultCK());
    clearTotals();
}

TfrmSPRKBill::TfrmSPRKBill(AppContext& ctx, QWidget* parent) : TfrmRKBillForm(ctx, BillCode::RK, parent) {}

// Other stock-out gets a command that takes lines from a bill of type RK, other stock-in.
TfrmSPCKBill::TfrmSPCKBill(AppContext& ctx, QWidget* parent) : TfrmRKBillForm(ctx, BillCode::CK, parent) {
    addSourceCommand(QStringLiteral("从其它入库单中选择"), BillCode::RK);
}

// ---------------------------------------------------------------- transfers

TfrmCKDBBill::TfrmCKDBBill(AppContext& ctx, QWidget* parent)
    : TfrmStockBillForm(ctx, BillCode::DB, true, parent) {
    // The base warehouse list becomes the sending side under a new object name, so the base ckName
    // and dropDownStock refer to the sending warehouse.
    cbbOutStock = cbbStock;
    cbbOutStock->setObjectName(QStringLiteral("cbbOutStock"));
    // The receiving list is made like the base one, with the same minimum width.
    cbbInStock = new StockComboBox(ctx, this);
    cbbInStock->setObjectName(QStringLiteral("cbbInStock"));
    cbbInStock->setMinimumWidth(140);
    Label6 = label(QStringLiteral("调出仓库"), "Label6", true);
    Label1 = label(QStringLiteral("调入仓库"), "Label1", true);

    QGridLayout* g = headerLayout();
    g->addWidget(Label6, 0, 0);
    g->addWidget(cbbOutStock, 0, 1);
    g->addWidget(Label1, 0, 2);
    g->addWidget(cbbInStock, 0, 3);
    g->addWidget(label(QStringLiteral("经手人"), "lbEmp", true), 0, 4);
    g->addWidget(withButton(edtEmp, btnEmp), 0, 5);
    g->addWidget(label(QStringLiteral("摘要说明"), "lbNote"), 1, 0);
    g->addWidget(edtNote, 1, 1, 1, 5);
    for (int c : {1, 3, 5})
        g->setColumnStretch(c, 1);
    cbbOutStock->setFocus();
}

// Both lists must be set; the sending side is tested first, and the first empty one gets an
// information message, the focus and its opened list.
bool TfrmCKDBBill::warehouseChosen() {
    if (cbbOutStock->name().isEmpty()) {
        m_ctx.messages.information(QStringLiteral("请选择调出仓库。"), captionInfo());
        cbbOutStock->setFocus();
        cbbOutStock->showPopup();
        return false;
    }
    if (cbbInStock->name().isEmpty()) {
        m_ctx.messages.information(QStringLiteral("请选择调入仓库。"), captionInfo());
        cbbInStock->setFocus();
        cbbInStock->showPopup();
        return false;
    }
    return true;
}

// Here the receiving side is tested before the sending one; a transfer into the same warehouse it
// leaves is refused, and the sending list is opened.
bool TfrmCKDBBill::CheckRecord() {
    if (!TfrmBaseBillForm::CheckRecord())
        return false;
    // refuse always returns false, so each check can return its result directly.
    const auto refuse = [this](const QString& text, StockComboBox* list) {
        m_ctx.messages.warning(text, captionWarning());
        list->setFocus();
        list->showPopup();
        return false;
    };
    if (cbbInStock->name().isEmpty())
        return refuse(QStringLiteral("请选择调入仓库"), cbbInStock);
    if (cbbOutStock->name().isEmpty())
        return refuse(QStringLiteral("请选择调出仓库"), cbbOutStock);
    if (cbbInStock->name() == cbbOutStock->name())
        return refuse(QStringLiteral("调出与调入仓库不能相同"), cbbOutStock);
    return gridComplete();
}

void TfrmCKDBBill::readHeader(BillHeader& h) const {
    // Only the two warehouse names are written; the transfer sets neither ckName nor any unit
    // field.
    h.outCk = cbbOutStock->name();
    h.inCk = cbbInStock->name();
}

void TfrmCKDBBill::showHeader(const BillHeader& h) {
    cbbOutStock->setName(h.outCk.trimmed());
    cbbInStock->setName(h.inCk.trimmed());
    showStoredTotals(h);
}

void TfrmCKDBBill::clearHeader() {
    // No default warehouse: which way the goods go is the user's choice.
    cbbOutStock->setName(QString());
    cbbInStock->setName(QString());
    clearTotals();
}

// ---------------------------------------------------------------- stock-taking

TfrmKCPDBill::TfrmKCPDBill(AppContext& ctx, QWidget* parent)
    : TfrmStockBillForm(ctx, BillCode::PD, false, parent) {
    // PD passes withTotals false, so there are no total boxes and no footer row.
    Label6 = label(QStringLiteral("盘点仓库"), "Label6", true);
    QGridLayout* g = headerLayout();
    g->addWidget(Label6, 0, 0);
    g->addWidget(cbbStock, 0, 1);
    g->addWidget(label(QStringLiteral("经手人"), "lbEmp", true), 0, 2);
    g->addWidget(withButton(edtEmp, btnEmp), 0, 3);
    g->addWidget(label(QStringLiteral("摘要说明"), "lbNote"), 0, 4);
    g->addWidget(edtNote, 0, 5);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 2);

    // The import command is added to the form's menu mMenu.
    N5 = mMenu->addAction(QStringLiteral("从盘点机中导入"));
    N5->setObjectName(QStringLiteral("N5"));
    connect(N5, &QAction::triggered, this, &TfrmKCPDBill::importCounts);
    strGrid->setFocus();
}

void TfrmKCPDBill::importCounts() {
    // Refused in view mode and while the grid is disabled.
    if (FOpt == otView || !strGrid->isEnabled())
        return;
    // The warehouse must be chosen first, because the imported rows are turned into lines for that
    // warehouse.
    if (ckName().isEmpty()) {
        m_ctx.messages.information(QStringLiteral("请选择盘点仓库。"), captionInfo());
        dropDownStock();
        return;
    }
    m_ctx.messages.information(QStringLiteral("提示：导入盘点机数据将会覆盖当前表格数据。"), captionInfo());
    TfrmExportInPD dlg(m_ctx, this);
    dlg.exec();
    // FAccepted is set only by 生成盘点 after its grid check; closing the window any other way leaves
    // it false, and nothing is imported.
    if (!dlg.FAccepted)
        return;
    try {
        // If building the lines throws, fillRows is not called, the error is shown, and the grid
        // stays as it was.
        fillRows(FillGridFromCountRows(m_dm, ckName(), dlg.rows()));
    } catch (const std::exception& e) {
        showError(e);
    }
}

bool TfrmKCPDBill::CheckRecord() {
    if (!TfrmBaseBillForm::CheckRecord())
        return false;
    if (ckName().isEmpty()) {
        m_ctx.messages.warning(QStringLiteral("请选择仓库"), captionWarning());
        dropDownStock();
        return false;
    }
    return gridComplete();
}

void TfrmKCPDBill::readHeader(BillHeader& h) const {
    // A stock-take stores only its warehouse; it has no totals, so showHeader and clearHeader
    // leave them alone.
    h.ckName = ckName();
}

void TfrmKCPDBill::showHeader(const BillHeader& h) {
    cbbStock->setName(h.ckName.trimmed());
}

void TfrmKCPDBill::clearHeader() {
    cbbStock->setName(m_dm.GetDefaultCK());
}

} // namespace vx::bills
