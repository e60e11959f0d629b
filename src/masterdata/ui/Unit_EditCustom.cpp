/*
 * Edits one customer or supplier in a dialog. The constructor lays the fields out two per row,
 * registers each label under its list column name, keeps the pinyin code in step with the name,
 * and wires auto-coding, 修改编码 and the category picker. AddRecord and EditRecord prepare the form
 * and show it, and LoadRecord fills it from TradingUnitService. CheckData stores the form in
 * m_checked for the save methods, and SaveAddRecord keeps the code the flow reports.
 */
#include "masterdata/ui/Unit_EditCustom.h"

#include "common/IMCode.h"
#include "data/Categories.h"
#include "data/UnitDm.h"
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
#include <QToolButton>

namespace vx::masterdata {

TfrmEditCustom::TfrmEditCustom(AppContext& ctx, QWidget* parent)
    : TfrmBaseBaseInfoInput(ctx, QStringLiteral("frmEditCustom"), parent) {
    setWindowTitle(QStringLiteral("往来单位资料"));
    QWidget* b = body();
    QGridLayout* g = fieldGrid();
    const auto edit = [b](const char* name) {
        auto* e = new QLineEdit(b);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    // Each logical column takes three grid columns: label, widget, then an optional companion. For
    // example, place(5, 0, …, edtClass, btnClass) fills grid columns 0, 1 and 2, while col 1 fills
    // columns 3, 4 and 5.
    const auto place = [&](int row, int col, const QString& field, const QString& label, QWidget* w,
                           QWidget* beside = nullptr) {
        auto* l = new QLabel(label, b);
        l->setBuddy(w);
        g->addWidget(l, row, col * 3);
        g->addWidget(w, row, col * 3 + 1);
        if (beside)
            g->addWidget(beside, row, col * 3 + 2);
        m_labels.insert(field, l);
    };

    m_labels.insert(QStringLiteral("CUSCODE"), lblCode);
    btnAutoCode = new QCheckBox(QStringLiteral("自动编码"), b);
    btnAutoCode->setObjectName(QStringLiteral("btnAutoCode"));
    btnEditCode = new QPushButton(QStringLiteral("修改编码"), b);
    btnEditCode->setObjectName(QStringLiteral("btnEditCode"));
    btnEditCode->hide();
    auto* codeSide = new QWidget(b);
    auto* codeSideLayout = new QHBoxLayout(codeSide);
    codeSideLayout->setContentsMargins(0, 0, 0, 0);
    codeSideLayout->addWidget(btnAutoCode);
    codeSideLayout->addWidget(btnEditCode);
    // Holds the auto-code and edit-code buttons together in grid column 2, beside the code field
    // in row 0.
    g->addWidget(codeSide, 0, 2);

    edtName = edit("edtName");
    edtMan = edit("edtMan");
    edtPhone = edit("edtPhone");
    edtAddr = edit("edtAddr");
    edtFax = edit("edtFax");
    edtEmail = edit("edtEmail");
    edtUrl = edit("edtUrl");
    edtBank = edit("edtBank");
    edtAcc = edit("edtAcc");
    edtTax = edit("edtTax");
    edtRemark = edit("edtRemark");
    edtClass = edit("edtClass");
    edtClass->setReadOnly(true);
    btnClass = new QToolButton(b);
    btnClass->setObjectName(QStringLiteral("btnClass"));
    btnClass->setText(QStringLiteral("..."));
    cbbState = new QComboBox(b);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    cbbState->addItems({QStringLiteral("启用"), QStringLiteral("停用")});
    edtIMCode = edit("edtIMCode");
    edtIMCode->setReadOnly(true);
    edtIMCode->setStyleSheet(QStringLiteral("QLineEdit { background: #ECECEC; color: #606060; }"));

    place(0, 1, QStringLiteral("CUSNAME"), QStringLiteral("名称"), edtName);
    place(1, 0, QStringLiteral("CUSMAN"), QStringLiteral("联系人"), edtMan);
    place(1, 1, QStringLiteral("CUSPHONE"), QStringLiteral("电话"), edtPhone);
    place(2, 0, QStringLiteral("CUSFAX"), QStringLiteral("传真"), edtFax);
    place(2, 1, QStringLiteral("CUSEMAIL"), QStringLiteral("电子邮箱"), edtEmail);
    place(3, 0, QStringLiteral("CUSURL"), QStringLiteral("企业网址"), edtUrl);
    place(3, 1, QStringLiteral("CUSBANK"), QStringLiteral("开户行"), edtBank);
    place(4, 0, QStringLiteral("CUSACCNO"), QStringLiteral("帐号"), edtAcc);
    place(4, 1, QStringLiteral("CUSTAXNO"), QStringLiteral("税号"), edtTax);
    place(5, 0, QStringLiteral("CLASSID"), QStringLiteral("所属类别"), edtClass, btnClass);
    place(5, 1, QStringLiteral("CUSSTATE"), QStringLiteral("使用状态 "), cbbState);
    place(6, 0, QStringLiteral("IMCODE"), QStringLiteral("拼音"), edtIMCode);
    auto* addrLabel = new QLabel(QStringLiteral("联系地址"), b);
    g->addWidget(addrLabel, 7, 0);
    // Spans grid columns 1 to 5, so the address line runs under both field pairs.
    g->addWidget(edtAddr, 7, 1, 1, 5);
    m_labels.insert(QStringLiteral("CUSADDR"), addrLabel);
    auto* noteLabel = new QLabel(QStringLiteral("备注说明"), b);
    g->addWidget(noteLabel, 8, 0);
    g->addWidget(edtRemark, 8, 1, 1, 5);
    m_labels.insert(QStringLiteral("CUSNOTE"), noteLabel);
    // Grid column 4, the second pair's widget column, takes any extra width.
    g->setColumnStretch(4, 1);
    edtName->setMinimumWidth(220);

    connect(edtName, &QLineEdit::textChanged, this,
            [this](const QString& t) { edtIMCode->setText(MakeIMCode(t)); });
    connect(btnAutoCode, &QCheckBox::clicked, this, [this](bool on) {
        // If the setting cannot be stored, the error is shown, but the code field still follows
        // the checkbox.
        try {
            TradingUnitService(dm()).setAutoCode(on);
        } catch (const std::exception& e) {
            messages().error(ErrorText(e), captionError());
        }
        edtCode->setEnabled(!on);
        if (on)
            edtCode->setText(nextCodeOrEmpty([this] { return TradingUnitService(dm()).nextCode(); }));
        else
            edtCode->clear();
    });
    connect(btnEditCode, &QPushButton::clicked, this, [this] {
        // The trimmed code goes to EditCode, and an empty result means nothing was renamed. On
        // success the new code is left in edtCode and the dialog is rejected, so the list can
        // locate the row and the other fields are not saved.
        const QString code = flow().EditCode(edtCode->text().trimmed());
        if (code.isEmpty())
            return;
        edtCode->setText(code);
        reject();
    });
    connect(btnClass, &QToolButton::clicked, this,
            [this] { edtClass->setText(PickClass(m_ctx, ZlCustomClassTable(), this)); });
}

void TfrmEditCustom::ApplyListCaptions(const DataGrid* grid) {
    if (!grid || !grid->isOpen())
        return;
    for (auto it = m_labels.cbegin(); it != m_labels.cend(); ++it) {
        const int col = grid->column(it.key());
        if (col >= 0 && !grid->columnTitle(col).isEmpty())
            it.value()->setText(grid->columnTitle(col));
    }
}

void TfrmEditCustom::AddRecord() {
    btnEditCode->hide();
    beginAdd(false);
    // New units start as 启用.
    cbbState->setCurrentText(QStringLiteral("启用"));
    // Passes whether the stored AutoCusCode setting equals 1, a generator for the next code, and
    // edtName.
    applyAutoCodeSwitch(
        btnAutoCode, dm().Set.AutoCusCode == 1, [&] { return TradingUnitService(dm()).nextCode(); }, edtName);
    ShowModal();
}

void TfrmEditCustom::EditRecord(const QString& ACode) {
    SetEditMode();
    // Auto-coding is disabled in edit mode, and the code changes only through btnEditCode.
    btnAutoCode->setEnabled(false);
    btnEditCode->show();
    edtCode->setEnabled(false);
    loadAndShow(ACode, edtName);
}

void TfrmEditCustom::LoadRecord(const QString& ACode) {
    const TradingUnitInput in = TradingUnitService(dm()).load(ACode);
    edtCode->setText(in.code);
    edtName->setText(in.name);
    edtMan->setText(in.man);
    edtPhone->setText(in.phone);
    edtAddr->setText(in.addr);
    edtFax->setText(in.fax);
    edtEmail->setText(in.email);
    edtUrl->setText(in.url);
    edtBank->setText(in.bank);
    edtAcc->setText(in.account);
    edtTax->setText(in.tax);
    edtRemark->setText(in.remark);
    edtClass->setText(in.category);
    cbbState->setCurrentText(in.state);
}

TradingUnitInput TfrmEditCustom::input() const {
    TradingUnitInput in;
    in.code = edtCode->text();
    in.name = edtName->text();
    in.man = edtMan->text();
    in.phone = edtPhone->text();
    in.addr = edtAddr->text();
    in.fax = edtFax->text();
    in.email = edtEmail->text();
    in.url = edtUrl->text();
    in.bank = edtBank->text();
    in.account = edtAcc->text();
    in.tax = edtTax->text();
    in.remark = edtRemark->text();
    in.category = edtClass->text();
    in.state = cbbState->currentText();
    return in;
}

bool TfrmEditCustom::CheckData() {
    m_checked = input();
    // The checkbox state goes to the flow together with the add flag, so the check can depend on
    // auto-coding.
    const InputCheck c = flow().CheckData(m_checked, FOpt == otAdd, btnAutoCode->isChecked());
    return acceptCheck(c);
}

bool TfrmEditCustom::SaveAddRecord() {
    QString code;
    // The flow writes the stored code through the pointer, and it is kept only when the save
    // succeeds, for lastSavedCode.
    if (!flow().SaveAddRecord(m_checked, btnAutoCode->isChecked(), &code))
        return false;
    m_savedCode = code;
    return true;
}

bool TfrmEditCustom::SaveEditRecord() {
    return flow().SaveEditRecord(m_checked);
}

} // namespace vx::masterdata
