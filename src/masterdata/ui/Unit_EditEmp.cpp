/*
 * Edits one employee in a dialog built like the trading-unit one. Fields are stacked with
 * addField, pinyin codes follow the name, auto-coding fills the staff number, and a checkbox marks
 * the default handler. Unlike the other dialogs, edit mode leaves the staff number editable.
 * LoadRecord therefore remembers the original number, so SaveEditRecord can pass both the old
 * number and the new input.
 */
#include "masterdata/ui/Unit_EditEmp.h"

#include "common/IMCode.h"
#include "data/Categories.h"
#include "data/UnitDm.h"
#include "ui/AppContext.h"
#include "ui/DataGrid.h"
#include "ui/Unit_ClassSelect.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace vx::masterdata {

TfrmEditEmployee::TfrmEditEmployee(AppContext& ctx, QWidget* parent)
    : TfrmBaseBaseInfoInput(ctx, QStringLiteral("frmEditEmployee"), parent) {
    setWindowTitle(QStringLiteral("职员资料"));
    QWidget* b = body();
    QGridLayout* g = fieldGrid();
    const auto edit = [b](const char* name) {
        auto* e = new QLineEdit(b);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    const auto combo = [b](const char* name, const QStringList& items) {
        auto* c = new QComboBox(b);
        c->setObjectName(QLatin1String(name));
        c->addItems(items);
        return c;
    };
    // Wraps addField and records the returned label under the list column name.
    const auto place = [&](const QString& field, const QString& label, QWidget* w,
                           QWidget* beside = nullptr) { m_labels.insert(field, addField(label, w, beside)); };

    lblCode->setText(QStringLiteral("职员工号"));
    m_labels.insert(QStringLiteral("EMPCODE"), lblCode);
    btnAutoCode = new QCheckBox(QStringLiteral("工号自动编码"), b);
    btnAutoCode->setObjectName(QStringLiteral("btnAutoCode"));
    // Placed at row 0, column 2, beside the staff-number field.
    g->addWidget(btnAutoCode, 0, 2);

    edtName = edit("edtName");
    cbbSex = combo("cbbSex", {QStringLiteral("男性"), QStringLiteral("女性")});
    edtPhone = edit("edtPhone");
    edtAddr = edit("edtAddr");
    // Starts at today's date. LoadRecord replaces it only with a valid stored date, so a record
    // without one shows today.
    dDate = new QDateEdit(QDate::currentDate(), b);
    dDate->setObjectName(QStringLiteral("dDate"));
    dDate->setCalendarPopup(true);
    dDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    cbbState = combo("cbbState", {QStringLiteral("在职"), QStringLiteral("离职")});
    edtClass = edit("edtClass");
    edtClass->setReadOnly(true);
    btnClass = new QToolButton(b);
    btnClass->setObjectName(QStringLiteral("btnClass"));
    btnClass->setText(QStringLiteral("..."));
    mmNote = new QPlainTextEdit(b);
    mmNote->setObjectName(QStringLiteral("mmNote"));
    mmNote->setFixedHeight(64);
    edtIMCode = edit("edtIMCode");
    edtIMCode->setReadOnly(true);
    edtIMCode->setStyleSheet(QStringLiteral("QLineEdit { background: #ECECEC; color: #606060; }"));
    btnDefault = new QCheckBox(QStringLiteral("设为单据的默认经手人"), b);
    btnDefault->setObjectName(QStringLiteral("btnDefault"));

    place(QStringLiteral("EMPNAME"), QStringLiteral("职员姓名"), edtName);
    place(QStringLiteral("EMPSEX"), QStringLiteral("职员性别 "), cbbSex);
    place(QStringLiteral("EMPPHONE"), QStringLiteral("联系电话"), edtPhone);
    place(QStringLiteral("EMPADDR"), QStringLiteral("联系地址"), edtAddr);
    place(QStringLiteral("EMPINDATE"), QStringLiteral("入职日期"), dDate);
    place(QStringLiteral("EMPSTATE"), QStringLiteral("在职状态"), cbbState);
    place(QStringLiteral("CLASSID"), QStringLiteral("所属部门"), edtClass, btnClass);
    place(QStringLiteral("EMPNOTE"), QStringLiteral("备注说明 "), mmNote);
    place(QStringLiteral("IMCODE"), QStringLiteral("拼音简码"), edtIMCode);
    // Added on a new row below the last field, spanning grid columns 1 and 2.
    g->addWidget(btnDefault, g->rowCount(), 1, 1, 2);

    connect(edtName, &QLineEdit::textChanged, this,
            [this](const QString& t) { edtIMCode->setText(MakeIMCode(t)); });
    // A failure to store the setting is reported, but the field still switches. When on, the
    // number is generated and locked; when off, it is cleared for typing.
    connect(btnAutoCode, &QCheckBox::clicked, this, [this](bool on) {
        try {
            EmployeeService(dm()).setAutoCode(on);
        } catch (const std::exception& e) {
            messages().error(ErrorText(e), captionError());
        }
        edtCode->setEnabled(!on);
        if (on)
            edtCode->setText(nextCodeOrEmpty([this] { return EmployeeService(dm()).nextCode(); }));
        else
            edtCode->clear();
    });
    connect(btnClass, &QToolButton::clicked, this,
            [this] { edtClass->setText(PickClass(m_ctx, ZlEmployeeClassTable(), this)); });
}

void TfrmEditEmployee::ApplyListCaptions(const DataGrid* grid) {
    if (!grid || !grid->isOpen())
        return;
    for (auto it = m_labels.cbegin(); it != m_labels.cend(); ++it) {
        const int col = grid->column(it.key());
        if (col >= 0 && !grid->columnTitle(col).isEmpty())
            it.value()->setText(grid->columnTitle(col));
    }
}

void TfrmEditEmployee::AddRecord() {
    beginAdd(false);
    // Index 0 makes new employees 男性 and 在职.
    cbbSex->setCurrentIndex(0);
    cbbState->setCurrentIndex(0);
    applyAutoCodeSwitch(
        btnAutoCode, dm().Set.AutoEmpCode == 1, [&] { return EmployeeService(dm()).nextCode(); }, edtName);
    ShowModal();
}

void TfrmEditEmployee::EditRecord(const QString& ACode) {
    SetEditMode();
    btnAutoCode->setEnabled(false);
    // The number can change here, and m_originalCode keeps the old number so the save can find the
    // record.
    edtCode->setEnabled(true); // the staff number itself can be edited
    loadAndShow(ACode, edtName);
}

void TfrmEditEmployee::LoadRecord(const QString& ACode) {
    const EmployeeInput in = EmployeeService(dm()).load(ACode);
    // Keeps the number as loaded, before the user can change edtCode.
    m_originalCode = in.code;
    edtCode->setText(in.code);
    edtName->setText(in.name);
    cbbSex->setCurrentText(in.sex);
    edtPhone->setText(in.phone);
    edtAddr->setText(in.addr);
    // An invalid stored date leaves the date editor as it was.
    if (in.inDate.isValid())
        dDate->setDate(in.inDate);
    cbbState->setCurrentText(in.state);
    edtClass->setText(in.category);
    mmNote->setPlainText(in.note);
    btnDefault->setChecked(in.makeDefault);
}

EmployeeInput TfrmEditEmployee::input() const {
    EmployeeInput in;
    in.code = edtCode->text();
    in.name = edtName->text();
    in.sex = cbbSex->currentText();
    in.phone = edtPhone->text();
    in.addr = edtAddr->text();
    in.inDate = dDate->date();
    in.state = cbbState->currentText();
    in.category = edtClass->text();
    in.note = mmNote->toPlainText();
    in.makeDefault = btnDefault->isChecked();
    return in;
}

bool TfrmEditEmployee::CheckData() {
    m_checked = input();
    // The flow gets the captured input, whether this is an add, and the auto-code state.
    const InputCheck c = flow().CheckData(m_checked, FOpt == otAdd, btnAutoCode->isChecked());
    return acceptCheck(c);
}

bool TfrmEditEmployee::SaveAddRecord() {
    QString code;
    // The flow reports the stored staff number through the pointer, and it is kept only on
    // success.
    if (!flow().SaveAddRecord(m_checked, btnAutoCode->isChecked(), &code))
        return false;
    m_savedCode = code;
    // The default-handler switch is unticked after a successful save, so it is not still ticked
    // for a later save.
    btnDefault->setChecked(false);
    return true;
}

bool TfrmEditEmployee::SaveEditRecord() {
    // Passes the number as loaded along with the edited input, so a changed staff number still
    // updates the right record.
    if (!flow().SaveEditRecord(m_originalCode, m_checked))
        return false;
    btnDefault->setChecked(false);
    return true;
}

} // namespace vx::masterdata
