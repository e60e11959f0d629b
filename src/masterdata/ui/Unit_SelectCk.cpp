/*
 * Lets the user pick one warehouse that is in use, from a modal grid. The constructor lays out the
 * grid and buttons and wires every way of choosing (button, double click, Enter in the grid) to
 * btnSelectClick. ShowMe runs Prepare to query and fill the grid, then exec. The caller reads
 * FIsSelect and the grid's current row afterwards. done saves the grid layout whatever way the
 * dialog closes.
 */
#include "masterdata/ui/Unit_SelectCk.h"

#include "common/Messages.h"
#include "masterdata/Warehouses.h"
#include "ui/AppContext.h"
#include "ui/DataGrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::masterdata {

TfrmSelectCk::TfrmSelectCk(AppContext& ctx, QWidget* parent) : TfrmBase(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("frmSelectCk"));
    setWindowTitle(QStringLiteral("仓库选择"));
    resize(640, 400);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    gdGrid = new DataGrid(ctx.dm, this);
    gdGrid->setObjectName(QStringLiteral("gdGrid"));
    // A Bool column shows trueText or falseText in place of the raw flag.
    GridColumn state = MakeColumn(QStringLiteral("CKSTATE"), QStringLiteral("使用状态"), ColumnKind::Bool);
    state.trueText = QStringLiteral("启用");
    state.falseText = QStringLiteral("停用");
    gdGrid->setColumns({
        MakeColumn(QStringLiteral("CKNAME"), QStringLiteral("仓库名称")),
        MakeColumn(QStringLiteral("ADDR"), QStringLiteral("所在位置")),
        MakeColumn(QStringLiteral("CKMAN"), QStringLiteral("仓库员")),
        MakeColumn(QStringLiteral("CKPHONE"), QStringLiteral("联系电话")),
        state,
        MakeColumn(QStringLiteral("CKNOTE"), QStringLiteral("备注说明")),
    });
    layout->addWidget(gdGrid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSelect = new QPushButton(QStringLiteral("       选择       "), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Auto-default is off so Enter never clicks a button by itself; enterPressed decides what
    // Enter does.
    for (QPushButton* b : {btnSelect, btnClose}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // A double click on a row chooses exactly as the button does.
    connect(gdGrid, &DataGrid::rowDoubleClicked, this, [this] { btnSelectClick(); });
}

void TfrmSelectCk::Prepare() {
    try {
        BoundSql q = WarehouseListQuery();
        // The appended condition needs WarehouseListQuery's SQL to end in a WHERE clause that an
        // AND can extend.
        q.sql += QStringLiteral(" AND CKSTATE=TRUE"); // only warehouses in use are offered
        gdGrid->open(q.sql, q.params);
    } catch (const std::exception& e) {
        // The error is only shown; Prepare still goes on to restore the layout, so the dialog
        // opens with an empty grid.
        m_ctx.messages.information(QStringLiteral("错误信息：") + ErrorText(e), captionInfo());
    }
    gdGrid->restoreLayout(objectName());
}

void TfrmSelectCk::ShowMe() {
    Prepare();
    gdGrid->setFocus(); // arrows move through the warehouses, Enter chooses, Escape cancels
    exec();
}

void TfrmSelectCk::btnSelectClick() {
    // Choosing with nothing loaded leaves FIsSelect false and keeps the dialog open.
    if (!gdGrid->isOpen() || gdGrid->isEmpty()) {
        m_ctx.messages.warning(QStringLiteral("没有仓库信息。"), captionWarning());
        return;
    }
    // The caller checks this flag after exec; the grid's current row is the chosen warehouse.
    FIsSelect = true;
    accept();
}

// Enter anywhere inside the grid chooses its current row; any other control gets the base
// behaviour.
bool TfrmSelectCk::enterPressed(QWidget* control) {
    if (gdGrid->owns(control)) {
        btnSelectClick();
        return true;
    }
    return TfrmBase::enterPressed(control);
}

// accept and reject both end in done, so the column layout is saved whether the user chooses or
// closes.
void TfrmSelectCk::done(int result) {
    try {
        gdGrid->saveLayout(objectName());
    } catch (...) {
        // a layout that cannot be written is not worth a message on the way out
    }
    TfrmBase::done(result);
}

} // namespace vx::masterdata
