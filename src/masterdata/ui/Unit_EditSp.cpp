/*
 * Builds and drives the goods add/edit dialog. The constructor lays the fields out in two
 * label/field/button columns of the base form's grid, and records each label under its list column
 * name so ApplyListCaptions can retitle it. AddRecord and EditRecord set up the code controls and
 * show the form. CheckData copies the fields into m_checked, and SaveAddRecord and SaveEditRecord
 * hand that copy to GoodsFlow, so a save stores the values as they were last checked. Lookup
 * buttons fill their fields from TfrmGroup pickers; the category comes from the class picker.
 */
#include "masterdata/ui/Unit_EditSp.h"

#include "common/IMCode.h"
#include "data/Categories.h"
#include "data/UnitDm.h"
#include "masterdata/LookupLists.h"
#include "masterdata/ui/Unit_Group.h"
#include "ui/AppContext.h"
#include "ui/DataGrid.h"
#include "ui/Unit_ClassSelect.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>

namespace vx::masterdata {

namespace {

// Makes the small "..." button that sits in a field's third grid slot and opens a picker for that
// field.
QToolButton* pickButton(QWidget* parent, const char* name) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QStringLiteral("..."));
    return b;
}

} // namespace

TfrmEditSp::TfrmEditSp(AppContext& ctx, QWidget* parent)
    : TfrmBaseBaseInfoInput(ctx, QStringLiteral("frmEditSp"), parent) {
    setWindowTitle(QStringLiteral("商品资料"));
    QWidget* b = body();
    QGridLayout* g = fieldGrid();
    const auto edit = [b](const char* name) {
        auto* e = new QLineEdit(b);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    // Two columns of fields: label, field, button | label, field, button.
    const auto place = [&](int row, int col, const QString& field, const QString& label, QWidget* w,
                           QWidget* beside = nullptr) {
        auto* l = new QLabel(label, b);
        l->setBuddy(w);
        g->addWidget(l, row, col * 3);
        g->addWidget(w, row, col * 3 + 1);
        if (beside)
            g->addWidget(beside, row, col * 3 + 2);
        m_labels.insert(field, l);
        return l;
    };

    lblCode->setText(QStringLiteral("商品编码"));
    // The code label is registered like the others, so the list's SPCODE caption can replace it
    // too.
    m_labels.insert(QStringLiteral("SPCODE"), lblCode);
    btnAutoCode = new QCheckBox(QStringLiteral("自动编码"), b);
    btnAutoCode->setObjectName(QStringLiteral("btnAutoCode"));
    btnEditCode = new QPushButton(QStringLiteral("修改编码"), b);
    btnEditCode->setObjectName(QStringLiteral("btnEditCode"));
    // Stays hidden while adding; EditRecord shows it, because the code can only be changed for an
    // existing row.
    btnEditCode->hide();
    auto* codeSide = new QWidget(b);
    auto* codeSideLayout = new QHBoxLayout(codeSide);
    codeSideLayout->setContentsMargins(0, 0, 0, 0);
    codeSideLayout->addWidget(btnAutoCode);
    codeSideLayout->addWidget(btnEditCode);
    // Grid column 2 of row 0 is the button slot of the left column, next to the code field.
    g->addWidget(codeSide, 0, 2);

    edtName = edit("edtName");
    edtSn = edit("edtSn");
    edtKG = edit("edtKG");
    edtPinPai = edit("edtPinPai");
    edtColor = edit("edtColor");
    // A read-only line edit rather than a combo; only the class picker writes it.
    cbbCls = edit("cbbCls");
    cbbCls->setReadOnly(true);
    edtDW = edit("edtDW");
    edtInPrice = edit("edtInPrice");
    edtOutPrice = edit("edtOutPrice");
    edtHi = edit("edtHi");
    edtLow = edit("edtLow");
    cbbState = new QComboBox(b);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    cbbState->addItems({QStringLiteral("停用"), QStringLiteral("启用")});
    // Index 1 is "启用", so a new dialog starts enabled.
    cbbState->setCurrentIndex(1);
    edtIMCode = edit("edtIMCode");
    // Read-only because it is always derived from the name by the textChanged handler below.
    edtIMCode->setReadOnly(true);
    edtIMCode->setStyleSheet(QStringLiteral("QLineEdit { background: #ECECEC; color: #606060; }"));
    edtRemark = edit("edtRemark");
    btnKG = pickButton(b, "btnKG");
    btnPinPai = pickButton(b, "btnPinPai");
    btnColor = pickButton(b, "btnColor");
    btnCls = pickButton(b, "btnCls");
    btnDW = pickButton(b, "btnDW");
    // Accepts any run of digits and dots, including the empty string; CheckData turns empty values
    // into formatted zeros.
    auto* numbers = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this);
    for (QLineEdit* e : {edtInPrice, edtOutPrice, edtHi, edtLow})
        e->setValidator(numbers);

    // The name goes in the right column of row 0, because the left slot of row 0 holds the code.
    place(0, 1, QStringLiteral("SPNAME"), QStringLiteral("商品名称"), edtName);
    place(1, 0, QStringLiteral("SPSN"), QStringLiteral("条形码"), edtSn);
    place(1, 1, QStringLiteral("SPKG"), QStringLiteral("商品规格"), edtKG, btnKG);
    place(2, 0, QStringLiteral("SPPINPAI"), QStringLiteral("品牌名称"), edtPinPai, btnPinPai);
    place(2, 1, QStringLiteral("SPCOLOR"), QStringLiteral("商品颜色"), edtColor, btnColor);
    place(3, 0, QStringLiteral("CLASSID"), QStringLiteral("所属类别"), cbbCls, btnCls);
    place(3, 1, QStringLiteral("SPDW"), QStringLiteral("计量单位"), edtDW, btnDW);
    place(4, 0, QStringLiteral("SPINPRICE"), QStringLiteral("成本单价"), edtInPrice);
    place(4, 1, QStringLiteral("SPOUTPRICE"), QStringLiteral("送货单价"), edtOutPrice);
    place(5, 0, QStringLiteral("SPHI"), QStringLiteral("库存上限"), edtHi);
    place(5, 1, QStringLiteral("SPLOW"), QStringLiteral("库存下限"), edtLow);
    place(6, 0, QStringLiteral("SPSTATE"), QStringLiteral("使用状态 "), cbbState);
    place(6, 1, QStringLiteral("IMCODE"), QStringLiteral("拼音简码"), edtIMCode);
    auto* remarkLabel = new QLabel(QStringLiteral("备注"), b);
    remarkLabel->setBuddy(edtRemark);
    g->addWidget(remarkLabel, 7, 0);
    // The remark spans columns 1 to 5, across both field columns.
    g->addWidget(edtRemark, 7, 1, 1, 5);
    m_labels.insert(QStringLiteral("SPNOTE"), remarkLabel);
    g->setColumnStretch(4, 1);
    edtName->setMinimumWidth(220);

    // This also fires on LoadRecord's setText, so an edited record shows a simple code recomputed
    // from its name, not a stored one.
    connect(edtName, &QLineEdit::textChanged, this,
            [this](const QString& t) { edtIMCode->setText(MakeIMCode(t)); });
    connect(btnAutoCode, &QCheckBox::clicked, this, [this](bool on) { autoCodeClicked(on); });
    // An empty result from EditCode means nothing was changed, and the dialog stays open. On
    // success the new code is shown and the dialog is rejected, so none of the other edits are
    // saved.
    connect(btnEditCode, &QPushButton::clicked, this, [this] {
        const QString code = flow().EditCode(edtCode->text().trimmed());
        if (code.isEmpty())
            return;
        edtCode->setText(code);
        reject(); // the other fields are not saved
    });
    // An empty pick, such as a closed picker, leaves the field's current text as it was.
    const auto lookup = [this](QLineEdit* field, int type) {
        const QString picked = PickLookup(m_ctx, type, this);
        if (!picked.isEmpty())
            field->setText(picked);
    };
    connect(btnKG, &QToolButton::clicked, this, [this, lookup] { lookup(edtKG, LookupSpKg); });
    connect(btnPinPai, &QToolButton::clicked, this, [this, lookup] { lookup(edtPinPai, LookupPinPai); });
    connect(btnColor, &QToolButton::clicked, this, [this, lookup] { lookup(edtColor, LookupColor); });
    connect(btnDW, &QToolButton::clicked, this, [this, lookup] { lookup(edtDW, LookupDW); });
    // Unlike the lookup buttons, the class pick is written even when it is empty.
    connect(btnCls, &QToolButton::clicked, this,
            [this] { cbbCls->setText(PickClass(m_ctx, ZlSpClassTable(), this)); });
}

// Nothing happens when the grid is null or closed. Labels whose column is missing (col < 0) or has
// an empty title keep their built-in caption.
void TfrmEditSp::ApplyListCaptions(const DataGrid* grid) {
    if (!grid || !grid->isOpen())
        return;
    for (auto it = m_labels.cbegin(); it != m_labels.cend(); ++it) {
        const int col = grid->column(it.key());
        if (col >= 0 && !grid->columnTitle(col).isEmpty())
            it.value()->setText(grid->columnTitle(col));
    }
}

// First stores the auto-code setting. If that throws, the error is shown, but the code field is
// still switched. When on, the field is disabled and given the next code (or empty); when off, it
// is cleared for manual entry.
void TfrmEditSp::autoCodeClicked(bool on) {
    try {
        GoodsService(dm()).setAutoCode(on);
    } catch (const std::exception& e) {
        messages().error(ErrorText(e), captionError());
    }
    edtCode->setEnabled(!on);
    if (on)
        edtCode->setText(nextCodeOrEmpty([this] { return GoodsService(dm()).nextCode(); }));
    else
        edtCode->clear();
}

// The auto-code box follows the stored setting (AutoSpCode == 1). ShowModal blocks until the
// dialog closes, so callers can read lastSavedCode right after this returns.
void TfrmEditSp::AddRecord() {
    btnEditCode->hide();
    beginAdd(false);
    cbbState->setCurrentText(QStringLiteral("启用"));
    applyAutoCodeSwitch(
        btnAutoCode, dm().Set.AutoSpCode == 1, [&] { return GoodsService(dm()).nextCode(); }, edtName);
    ShowModal();
}

void TfrmEditSp::EditRecord(const QString& ACode) {
    SetEditMode();
    btnAutoCode->setEnabled(false);
    btnEditCode->show();
    edtCode->setEnabled(false);
    loadAndShow(ACode, edtName);
}

void TfrmEditSp::LoadRecord(const QString& ACode) {
    const GoodsInput in = GoodsService(dm()).load(ACode);
    edtCode->setText(in.code);
    edtName->setText(in.name);
    edtSn->setText(in.barcode);
    edtKG->setText(in.spec);
    edtPinPai->setText(in.brand);
    edtColor->setText(in.color);
    cbbCls->setText(in.category);
    edtDW->setText(in.unit);
    edtInPrice->setText(in.inPrice);
    edtOutPrice->setText(in.outPrice);
    edtHi->setText(in.hi);
    edtLow->setText(in.low);
    // QComboBox::setCurrentText on a non-editable combo only selects an existing item, so a state
    // text that matches neither item leaves the current selection.
    cbbState->setCurrentText(in.state);
    edtRemark->setText(in.remark);
}

// Copies raw, untrimmed widget texts; any trimming and formatting is left to the flow's CheckData.
GoodsInput TfrmEditSp::input() const {
    GoodsInput in;
    in.code = edtCode->text();
    in.name = edtName->text();
    in.barcode = edtSn->text();
    in.spec = edtKG->text();
    in.brand = edtPinPai->text();
    in.color = edtColor->text();
    in.category = cbbCls->text();
    in.unit = edtDW->text();
    in.inPrice = edtInPrice->text();
    in.outPrice = edtOutPrice->text();
    in.hi = edtHi->text();
    in.low = edtLow->text();
    in.state = cbbState->currentText();
    in.remark = edtRemark->text();
    return in;
}

bool TfrmEditSp::CheckData() {
    m_checked = input();
    // FOpt == otAdd tells the flow whether this is a new row, and the checkbox tells it whether
    // the code is generated.
    const InputCheck c = flow().CheckData(m_checked, FOpt == otAdd, btnAutoCode->isChecked());
    // Empty prices and limits come back as zero in their formats.
    edtInPrice->setText(m_checked.inPrice);
    edtOutPrice->setText(m_checked.outPrice);
    edtHi->setText(m_checked.hi);
    edtLow->setText(m_checked.low);
    return acceptCheck(c);
}

bool TfrmEditSp::SaveAddRecord() {
    QString code;
    // The flow reports the code it actually stored through &code. m_savedCode changes only when
    // the save succeeds.
    if (!flow().SaveAddRecord(m_checked, btnAutoCode->isChecked(), &code))
        return false;
    m_savedCode = code;
    return true;
}

bool TfrmEditSp::SaveEditRecord() {
    return flow().SaveEditRecord(m_checked);
}

} // namespace vx::masterdata
