/*
 * Builds the header and footer of the four trade bills (JH, TH, XS, XT) on top of TfrmBaseBillForm
 * and fills, reads and clears them for the base window's open, save and new steps. The customer or
 * supplier is held in one read-only text of the form "code)name", set by pickCustom or showHeader
 * and split at the first ')' by cusCode and readHeader. The return layout hides the discount,
 * amount-due and one-click-discount boxes, and every figure read from them counts as zero. Typing
 * in the discount box recomputes the amount due with AmountDue, and typing in the one-click box
 * rewrites the grid lines. The four small subclasses fix the bill type and add the commands that
 * fill the grid from lines of other bill types.
 */
#include "bills/ui/UnitBusBills.h"

#include "common/UserError.h"
#include "data/UnitDm.h"
#include "masterdata/LookupLists.h"
#include "masterdata/ui/Unit_Group.h"
#include "masterdata/ui/Unit_SelectCustom.h"
#include "ui/AppContext.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>

namespace vx::bills {

namespace {

// Puts a box and its "..." button side by side with no margins, and gives all the stretch to the
// box.
QWidget* withButton(QWidget* parent, QLineEdit* box, QToolButton* button) {
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    l->addWidget(box, 1);
    l->addWidget(button);
    return w;
}

QToolButton* dots(QWidget* parent, const char* name) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("..."));
    return b;
}

QLineEdit* box(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

// purchase (JH or TH) chooses the supplier captions over the customer ones, while ret follows the
// line layout, not the bill type.
TfrmBusBillForm::TfrmBusBillForm(AppContext& ctx, BillCode type, QWidget* parent)
    : TfrmBaseBillForm(ctx, type, parent) {
    const bool purchase = type == BillCode::JH || type == BillCode::TH;
    const bool ret = isReturn();

    edtCustom = box(this, "edtCustom");
    // Read-only, so only pickCustom and showHeader write it and the "code)name" form that cusCode
    // parses is kept.
    edtCustom->setReadOnly(true);
    btnCustom = dots(this, "btnCustom");
    edtAddr = box(this, "edtAddr");
    edtPhone = box(this, "edtPhone");
    edtMan = box(this, "edtMan");
    edtMoneyType = box(this, "edtMoneyType");
    edtShType = box(this, "edtShType");
    edtCarNo = box(this, "edtCarNo");
    cbbStock = new StockComboBox(ctx, this);
    cbbStock->setObjectName(QStringLiteral("cbbStock"));
    edtDBillCode = box(this, "edtDBillCode");
    edtFPCode = box(this, "edtFPCode");
    edtWLMoney = box(this, "edtWLMoney");
    edtSumQty = box(this, "edtSumQty");
    edtSumMoney = box(this, "edtSumMoney");
    edtYhMoney = box(this, "edtYhMoney");
    edtYsMoney = box(this, "edtYsMoney");
    edtGetedMoney = box(this, "edtGetedMoney");
    edtJK = box(this, "edtJK");
    lbJKHint = new QLabel(QStringLiteral("（如：0.8即整单商品打8折）"), this);
    lbJKHint->setStyleSheet(QStringLiteral("QLabel { color: #808080; }"));
    // Totals and the amount due are computed and shown; they are never typed.
    for (QLineEdit* e : {edtSumQty, edtSumMoney, edtYsMoney})
        e->setReadOnly(true);
    for (QLineEdit* e : {edtWLMoney, edtSumQty, edtSumMoney, edtYhMoney, edtYsMoney, edtGetedMoney, edtJK}) {
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(110);
    }

    QGridLayout* g = headerLayout();
    // Named as the labels the list's column titles go into.
    const auto label = [this](const QString& text, const char* name = nullptr) {
        auto* l = new QLabel(text, this);
        if (name)
            l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    const QString unitLabel = purchase ? QStringLiteral("供应商") : QStringLiteral("客户名称");
    const QString stockLabel = type == BillCode::TH   ? QStringLiteral("退货仓库")
                               : type == BillCode::XS ? QStringLiteral("发货仓库")
                                                      : QStringLiteral("收货仓库");
    auto* btnMoneyType = dots(this, "btnMoneyType");
    auto* btnShType = dots(this, "btnShType");
    auto* btnCarNo = dots(this, "btnCarNo");
    // The header grid runs label, field pairs across eight columns; the unit, address and note
    // fields span several columns.
    g->addWidget(label(unitLabel, "Label1"), 0, 0);
    g->addWidget(withButton(this, edtCustom, btnCustom), 0, 1, 1, 3);
    g->addWidget(label(QStringLiteral("联系电话"), "lbPhone"), 0, 4);
    g->addWidget(edtPhone, 0, 5);
    g->addWidget(label(stockLabel, "Label6"), 0, 6);
    g->addWidget(cbbStock, 0, 7);
    g->addWidget(label(QStringLiteral("联系地址"), "lbAddr"), 1, 0);
    g->addWidget(edtAddr, 1, 1, 1, 3);
    g->addWidget(label(QStringLiteral("联  系  人"), "lbMan"), 1, 4);
    g->addWidget(edtMan, 1, 5);
    g->addWidget(label(QStringLiteral("经手人"), "lbEmp"), 1, 6);
    g->addWidget(withButton(this, edtEmp, btnEmp), 1, 7);
    g->addWidget(label(QStringLiteral("结算方式"), "lbMoneyType"), 2, 0);
    g->addWidget(withButton(this, edtMoneyType, btnMoneyType), 2, 1);
    g->addWidget(label(QStringLiteral("送货方式"), "lbShType"), 2, 2);
    g->addWidget(withButton(this, edtShType, btnShType), 2, 3);
    g->addWidget(label(QStringLiteral("送货车号"), "lbCarNo"), 2, 4);
    g->addWidget(withButton(this, edtCarNo, btnCarNo), 2, 5);
    g->addWidget(label(QStringLiteral("订单号码"), "lbDBillCode"), 2, 6);
    g->addWidget(edtDBillCode, 2, 7);
    g->addWidget(label(QStringLiteral("发票号码"), "lbFPCode"), 3, 0);
    g->addWidget(edtFPCode, 3, 1);
    g->addWidget(label(QStringLiteral("摘要说明"), "lbNote"), 3, 2);
    g->addWidget(edtNote, 3, 3, 1, 5);
    // Only the field columns stretch, so the labels keep their width.
    for (int c : {1, 3, 5, 7})
        g->setColumnStretch(c, 1);

    QHBoxLayout* f = footerLayout();
    const auto total = [this, f, &label](const QString& text, QLineEdit* e, const char* name = nullptr) {
        f->addWidget(label(text, name));
        f->addWidget(e);
    };
    total(QStringLiteral("合计数量"), edtSumQty, "lbSumQty");
    total(QStringLiteral("合计金额"), edtSumMoney, "lbSumMoney");
    total(QStringLiteral("运输费用"), edtWLMoney, "lbWLMoney");
    // Return bills get no discount and no amount due; the boxes are only hidden, so showHeader and
    // clearHeader still write them, and readHeader stores a zero discount.
    if (!ret) {
        total(QStringLiteral("优惠金额"), edtYhMoney, "lbYhMoney");
        total(purchase ? QStringLiteral("应付金额") : QStringLiteral("应收金额"), edtYsMoney, "lbYsMoney");
    } else {
        edtYhMoney->hide();
        edtYsMoney->hide();
    }
    total(ret        ? QStringLiteral("已退金额")
          : purchase ? QStringLiteral("付款金额")
                     : QStringLiteral("收款金额"),
          edtGetedMoney, "lbGetedMoney");
    if (!ret) {
        // This label has no object name, so list captions never rename it.
        total(QStringLiteral("一键打折"), edtJK);
        f->addWidget(lbJKHint);
    } else {
        edtJK->hide();
        lbJKHint->hide();
    }
    f->addStretch();

    // Which boxes take number keys only differs per window.
    switch (type) {
    // TH and any other type get no number-key filter here.
    case BillCode::JH:
        for (QLineEdit* e : {edtYhMoney, edtGetedMoney, edtJK})
            numberKeysOnly(e);
        break;
    case BillCode::XS:
        for (QLineEdit* e : {edtWLMoney, edtYhMoney, edtGetedMoney, edtJK})
            numberKeysOnly(e);
        break;
    case BillCode::XT:
        for (QLineEdit* e : {edtWLMoney, edtGetedMoney})
            numberKeysOnly(e);
        break;
    default:
        break;
    }

    connect(btnCustom, &QToolButton::clicked, this, &TfrmBusBillForm::pickCustom);
    // Builds one click slot per look-up box: view mode ignores the click, and an empty pick leaves
    // the box text as it was.
    const auto lookup = [this](QLineEdit* target, int kind) {
        return [this, target, kind] {
            if (FOpt == otView)
                return;
            const QString picked = masterdata::PickLookup(m_ctx, kind, this);
            if (!picked.isEmpty())
                target->setText(picked);
        };
    };
    connect(btnMoneyType, &QToolButton::clicked, this, lookup(edtMoneyType, masterdata::LookupMoneyType));
    connect(btnShType, &QToolButton::clicked, this, lookup(edtShType, masterdata::LookupShType));
    connect(btnCarNo, &QToolButton::clicked, this, lookup(edtCarNo, masterdata::LookupCarNo));
    // A typed discount only recomputes the amount due from the grid's current money; the lines
    // stay untouched.
    connect(edtYhMoney, &QLineEdit::textEdited, this, [this] { showAmountDue(grid().totals().money); });
    connect(edtJK, &QLineEdit::textEdited, this, &TfrmBusBillForm::oneClickDiscount);
}

bool TfrmBusBillForm::isReturn() const {
    return m_layout == LineLayout::Return;
}

// Fills the unit box as trimmed code, ')' and trimmed name, e.g. code "C01" and name "Shop" give
// "C01)Shop", and copies address, phone and contact unchanged.
void TfrmBusBillForm::pickCustom() {
    if (FOpt == otView)
        return;
    if (const auto c = masterdata::PickCustom(m_ctx, this)) {
        edtCustom->setText(c->code.trimmed() + u')' + c->name.trimmed());
        edtAddr->setText(c->addr);
        edtPhone->setText(c->phone);
        edtMan->setText(c->man);
    }
}

// The unit box is read-only, so Enter there opens the picker; every other control goes to the base
// handling.
bool TfrmBusBillForm::enterPressed(QWidget* control) {
    if (control == edtCustom) {
        pickCustom();
        return true;
    }
    return TfrmBaseBillForm::enterPressed(control);
}

// Rewrites the lines only while the grid is enabled, i.e. while the bill is still editable.
void TfrmBusBillForm::oneClickDiscount(const QString& text) {
    if (FOpt == otView || !strGrid->isEnabled())
        return;
    // Empty text leaves jk empty, and that empty optional is what reaches applyDiscount.
    std::optional<Currency> jk;
    if (IsFilled(text)) {
        jk = Currency::parse(text);
        // "-" typed so far: the lines follow once the text is a number.
        if (!jk)
            return;
    }
    grid().applyDiscount(jk);
    // Refreshes the totals boxes through the base after the lines changed.
    TfrmBaseBillForm::showTotals();
}

// Any exception, such as partial text in the discount box, leaves the previous amount due on
// screen; return bills count the discount as zero.
void TfrmBusBillForm::showAmountDue(Currency sumMoney) {
    try {
        const Currency yh = isReturn() ? Currency() : boxFigure(edtYhMoney);
        edtYsMoney->setText(AmountDue(m_type, sumMoney, yh).format(m_dm.Set.MoneySet));
    } catch (const std::exception&) {
        // "-" typed so far in the discount box.
    }
}

void TfrmBusBillForm::showTotals(const GridTotals& totals) {
    edtSumQty->setText(totals.qtyText);
    edtSumMoney->setText(totals.moneyText);
    showAmountDue(totals.money);
}

QString TfrmBusBillForm::ckName() const {
    return cbbStock->name();
}

void TfrmBusBillForm::dropDownStock() {
    cbbStock->setFocus();
    cbbStock->showPopup();
}

// The text before the first ')', trimmed; "C01)Shop" gives "C01", and a text without ')' gives an
// empty code, which CheckRecord refuses.
QString TfrmBusBillForm::cusCode() const {
    const QString t = edtCustom->text();
    const int at = t.indexOf(u')');
    return at < 0 ? QString() : t.left(at).trimmed();
}

// Checks run in order and stop at the first failure: base checks, unit, warehouse, then the grid;
// a missing unit or warehouse warns and opens its picker.
bool TfrmBusBillForm::CheckRecord() {
    if (!TfrmBaseBillForm::CheckRecord())
        return false;
    if (cusCode().isEmpty()) {
        const bool purchase = m_type == BillCode::JH || m_type == BillCode::TH;
        m_ctx.messages.warning(purchase ? QStringLiteral("请选择供应商。") : QStringLiteral("请选择客户。"),
                               captionWarning());
        pickCustom();
        return false;
    }
    if (ckName().isEmpty()) {
        m_ctx.messages.warning(QStringLiteral("请选择仓库"), captionWarning());
        dropDownStock();
        return false;
    }
    // Blank figure boxes are set to "0" on screen before the grid check, so a bill that passes
    // shows every figure.
    for (QLineEdit* e : {edtWLMoney, edtYhMoney, edtGetedMoney})
        if (!IsFilled(e->text()))
            e->setText(QStringLiteral("0"));
    // Only a UserError is shown and turned into false here; any other exception goes on to the
    // caller.
    try {
        CheckGridComplete(m_layout, grid().lines());
    } catch (const UserError& e) {
        e.showIn(m_ctx.messages);
        return false;
    }
    return true;
}

// Splits the unit box as cusCode does, the name being the trimmed text after the first ')';
// without ')' both stay empty. A figure box holding text that is no number makes boxFigure throw,
// so the read fails as a whole.
void TfrmBusBillForm::readHeader(BillHeader& h) const {
    const QString unit = edtCustom->text();
    const int at = unit.indexOf(u')');
    h.cusCode = at < 0 ? QString() : unit.left(at).trimmed();
    h.cusName = at < 0 ? QString() : unit.mid(at + 1).trimmed();
    h.cusAddr = edtAddr->text().trimmed();
    h.cusPhone = edtPhone->text().trimmed();
    h.cusMan = edtMan->text().trimmed();
    h.ckName = ckName();
    h.moneyType = edtMoneyType->text().trimmed();
    h.shType = edtShType->text().trimmed();
    h.carNo = edtCarNo->text().trimmed();
    h.dBillCode = edtDBillCode->text().trimmed();
    h.fpCode = edtFPCode->text().trimmed();
    h.wlMoney = boxFigure(edtWLMoney);
    h.yhMoney = isReturn() ? Currency() : boxFigure(edtYhMoney);
    h.getedMoney = boxFigure(edtGetedMoney);
}

// An empty code shows an empty unit box; absent figures show as zero, quantities in the CountSet
// format and money in the MoneySet format.
void TfrmBusBillForm::showHeader(const BillHeader& h) {
    const QString& money = m_dm.Set.MoneySet;
    const auto fmt = [&money](const std::optional<Currency>& v) {
        return v.value_or(Currency()).format(money);
    };
    // A stored name without a code is not shown.
    edtCustom->setText(h.cusCode.trimmed().isEmpty() ? QString()
                                                     : h.cusCode.trimmed() + u')' + h.cusName.trimmed());
    edtAddr->setText(h.cusAddr);
    edtPhone->setText(h.cusPhone);
    edtMan->setText(h.cusMan);
    cbbStock->setName(h.ckName.trimmed());
    edtMoneyType->setText(h.moneyType);
    edtShType->setText(h.shType);
    edtCarNo->setText(h.carNo);
    edtDBillCode->setText(h.dBillCode);
    edtFPCode->setText(h.fpCode);
    showFigure(edtWLMoney, h.wlMoney, money);
    showFigure(edtYhMoney, h.yhMoney, money);
    showFigure(edtGetedMoney, h.getedMoney, money);
    edtSumMoney->setText(fmt(h.billMoney));
    edtSumQty->setText(h.billQty.value_or(Currency()).format(m_dm.Set.CountSet));
    edtYsMoney->setText(fmt(h.ysMoney));
}

// The one-click discount box is cleared, not formatted, and the warehouse goes back to the data
// module's default.
void TfrmBusBillForm::clearHeader() {
    for (QLineEdit* e : {edtCustom, edtAddr, edtPhone, edtMan, edtMoneyType, edtShType, edtCarNo,
                         edtDBillCode, edtFPCode, edtJK})
        e->clear();
    for (QLineEdit* e : {edtWLMoney, edtSumMoney, edtYhMoney, edtYsMoney, edtGetedMoney})
        showFigure(e, Currency(), m_dm.Set.MoneySet);
    edtSumQty->setText(Currency().format(m_dm.Set.CountSet));
    cbbStock->setName(m_dm.GetDefaultCK());
}

TfrmCKJHBill::TfrmCKJHBill(AppContext& ctx, QWidget* parent) : TfrmBusBillForm(ctx, BillCode::JH, parent) {}

// TH fills from JH bills, XS from JH and RK bills, and XT from XS bills; each call adds one
// command to the "选择单据" menu.
TfrmCKTHBill::TfrmCKTHBill(AppContext& ctx, QWidget* parent) : TfrmBusBillForm(ctx, BillCode::TH, parent) {
    addSourceCommand(QStringLiteral("从采购进货单中选择"), BillCode::JH);
}

TfrmSXCHBill::TfrmSXCHBill(AppContext& ctx, QWidget* parent) : TfrmBusBillForm(ctx, BillCode::XS, parent) {
    addSourceCommand(QStringLiteral("从采购进货单中选择"), BillCode::JH);
    addSourceCommand(QStringLiteral("从其它入库单中选择"), BillCode::RK);
}

TfrmSXTHBill::TfrmSXTHBill(AppContext& ctx, QWidget* parent) : TfrmBusBillForm(ctx, BillCode::XT, parent) {
    addSourceCommand(QStringLiteral("从销售单中选择"), BillCode::XS);
}

} // namespace vx::bills
