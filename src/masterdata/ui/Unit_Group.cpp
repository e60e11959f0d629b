/*
 * Implements the lookup-list dialogs. TfrmGroup opens the list for a type number in a grid. Its
 * add and modify buttons run TfrmEditType with FType set to that type, then reload with the new or
 * edited row selected. Select or double-click stores the row's trimmed name in FClassName and
 * accepts the dialog. PickLookup wraps this and returns the name. TfrmEditType hides the code
 * field and identifies its entry by the numeric ID passed as ACode.
 */
#include "masterdata/ui/Unit_Group.h"
#include "common/Error.h"
#include "common/Text.h"

#include "common/UserError.h"
#include "data/UnitDm.h"
#include "masterdata/LookupLists.h"
#include "ui/AppContext.h"
#include "ui/DataGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::masterdata {

// ---------------------------------------------------------------- TfrmEditType

TfrmEditType::TfrmEditType(AppContext& ctx, QWidget* parent)
    : TfrmBaseBaseInfoInput(ctx, QStringLiteral("frmEditType"), parent) {
    // Entries have no user-visible code; LoadRecord receives the ID instead.
    lblCode->hide();
    edtCode->hide();
    edtName = new QLineEdit(body());
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMinimumWidth(240);
    addField(QStringLiteral("输入名称"), edtName);
}

bool TfrmEditType::CheckData() {
    if (edtName->text().trimmed().isEmpty()) {
        messages().warning(QStringLiteral("名称不能为空。"), captionWarning());
        edtName->setFocus();
        return false;
    }
    return true;
}

bool TfrmEditType::SaveAddRecord() {
    try {
        // The new entry's ID is kept so the list can select it afterwards. Any exception becomes a
        // "提示：" warning, and the save reports failure.
        m_lastId = LookupList(dm(), FType).add(edtName->text());
    } catch (const std::exception& e) {
        messages().warning(QStringLiteral("提示：") + ErrorText(e), captionWarning());
        return false;
    }
    edtName->setFocus();
    return true;
}

bool TfrmEditType::SaveEditRecord() {
    try {
        LookupList(dm(), FType).rename(m_id, edtName->text());
    } catch (const std::exception& e) {
        messages().warning(QStringLiteral("提示：") + ErrorText(e), captionWarning());
        return false;
    }
    // Edits set lastSavedId too, so callers can reselect the row whatever the mode.
    m_lastId = m_id;
    return true;
}

void TfrmEditType::LoadRecord(const QString& ACode) {
    // A non-numeric ACode gives ID 0.
    m_id = ACode.toInt();
    const std::optional<LookupEntry> e = LookupList(dm(), FType).entry(m_id);
    if (e) {
        // The entry's own type replaces whatever FType the caller set.
        FType = e->type;
        edtName->setText(e->typeName.trimmed());
    }
    edtName->setFocus();
}

// Enter in the name field saves at once instead of moving focus.
bool TfrmEditType::enterPressed(QWidget* control) {
    if (control == edtName) {
        btnSave->click();
        return true;
    }
    return TfrmBaseBaseInfoInput::enterPressed(control);
}

// ---------------------------------------------------------------- TfrmGroup

TfrmGroup::TfrmGroup(AppContext& ctx, QWidget* parent) : TfrmBase(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("frmGroup"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(430, 420);

    DBGrid = new DataGrid(ctx.dm, this);
    GridColumn name = MakeColumn(QStringLiteral("TYPENAME"), QStringLiteral("名称"));
    name.width = 280;
    DBGrid->setColumns(
        {MakeColumn(QStringLiteral("ID"), QStringLiteral("ID"), ColumnKind::Integer, false), name,
         MakeColumn(QStringLiteral("TYPE"), QStringLiteral("TYPE"), ColumnKind::Integer, false)});

    DBGrid->view()->horizontalHeader()->setStretchLastSection(true);

    const auto button = [this](const char* n, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(n));
        b->setAutoDefault(false);
        b->setMinimumHeight(28);
        return b;
    };
    btnAdd = button("btnAdd", QStringLiteral("新增(&A)"));
    btnMod = button("btnMod", QStringLiteral("修改(&M)"));
    btnDel = button("btnDel", QStringLiteral("删除(&D)"));
    BitBtn1 = button("BitBtn1", QStringLiteral("选择(&S)"));
    btnClose = button("btnClose", QStringLiteral("关闭(&C)"));

    auto* side = new QVBoxLayout;
    side->addWidget(btnAdd);
    side->addWidget(btnMod);
    side->addWidget(btnDel);
    side->addSpacing(16);
    side->addWidget(BitBtn1);
    side->addStretch(1);
    side->addWidget(btnClose);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(DBGrid, 1);
    layout->addLayout(side);

    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnMod, &QPushButton::clicked, this, [this] { btnModClick(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid, &DataGrid::rowDoubleClicked, this, [this] { BitBtn1Click(); });
}

void TfrmGroup::Prepare(int type) {
    FTableType = type;
    // Cleared so that a reused dialog does not return an earlier pick.
    FClassName.clear();
    setWindowTitle(LookupListCaption(type));
    reload(0);
}

void TfrmGroup::ShowME(int type) {
    Prepare(type);
    exec();
}

void TfrmGroup::reload(int keepId) {
    try {
        DBGrid->open(LookupListSql(FTableType));
    } catch (const db::DbError& e) {
        m_ctx.messages.error(e.text(), captionError());
        return;
    }
    // keepId 0 leaves the grid on whatever row it opens on.
    if (keepId > 0) {
        const int row = DBGrid->query()->locate(QStringLiteral("ID"), QString::number(keepId));
        if (row >= 0)
            DBGrid->setCurrentRow(row);
    }
}

int TfrmGroup::currentId() const {
    // Returns 0 when no row is current.
    return DBGrid->currentRow() < 0 ? 0 : int(db::toInt(DBGrid->value(QStringLiteral("ID"))));
}

void TfrmGroup::btnAddClick() {
    int added = 0;
    try {
        TfrmEditType dlg(m_ctx, this);
        dlg.FType = FTableType;
        dlg.AddRecord();
        added = dlg.lastSavedId();
    } catch (const std::exception& e) {
        m_ctx.messages.error(QStringLiteral("打开窗体失败。") + ErrorText(e), captionError());
    }
    // If nothing was added, added stays 0 and the current row's ID is reselected. For example,
    // adding ID 17 selects 17.
    reload(added > 0 ? added : currentId());
}

void TfrmGroup::btnModClick() {
    if (!DBGrid->isOpen() || DBGrid->isEmpty() || DBGrid->currentRow() < 0) {
        m_ctx.messages.warning(QStringLiteral("当前没有数据。"), captionWarning());
        return;
    }
    const int id = currentId();
    try {
        TfrmEditType dlg(m_ctx, this);
        dlg.FType = FTableType;
        dlg.EditRecord(QString::number(id));
    } catch (const std::exception& e) {
        m_ctx.messages.error(QStringLiteral("打开窗体失败。") + ErrorText(e), captionError());
    }
    // The list is reloaded on the same ID even when opening the dialog threw.
    reload(id);
}

void TfrmGroup::btnDelClick() {
    const int row = DBGrid->currentRow();
    // The ID stays empty when no row is current; LookupList::remove receives that and decides what
    // to report.
    std::optional<int> id;
    if (row >= 0)
        id = currentId();
    if (LookupList(m_ctx.dm, FTableType).remove(id, m_ctx.messages))
        reload(0);
}

void TfrmGroup::BitBtn1Click() {
    if (DBGrid->currentRow() < 0)
        return;
    const QString name = DBGrid->text(QStringLiteral("TYPENAME")).trimmed();
    // A blank name keeps the dialog open instead of returning an empty pick.
    if (name.isEmpty())
        return;
    FClassName = name;
    accept();
}

void TfrmGroup::done(int result) {
    // The grid's query is closed on every way out (accept, reject or close) before the base
    // handles the result.
    DBGrid->close();
    TfrmBase::done(result);
}

QString PickLookup(AppContext& ctx, int type, QWidget* parent) {
    TfrmGroup dlg(ctx, parent);
    dlg.ShowME(type);
    return dlg.FClassName;
}

} // namespace vx::masterdata
