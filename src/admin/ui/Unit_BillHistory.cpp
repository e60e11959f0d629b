/*
 * Shows a dialog listing the operation-log rows whose object is exactly the given bill code, with
 * the selected row's DETAIL rendered as text below. The grid is filled once at construction with
 * every row fetched, and each change of current row refreshes the detail pane. ShowBillHistory
 * checks the log right first and turns errors into messages.
 */
#include "admin/ui/Unit_BillHistory.h"

#include "common/Messages.h"
#include "common/Text.h"
#include "common/UserError.h"
#include "data/OperationLog.h"
#include "data/UnitDm.h"
#include "ui/AppContext.h"
#include "ui/DataGrid.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace vx::admin {

TfrmBillHistory::TfrmBillHistory(AppContext& ctx, const QString& billCode, QWidget* parent)
    : TfrmBase(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("frmBillHistory"));
    setWindowTitle(QStringLiteral("单据历史 - ") + billCode);
    auto* layout = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Vertical, this);
    gdHistory = new DataGrid(ctx.dm, split);
    gdHistory->setObjectName(QStringLiteral("gdHistory"));
    GridColumn time = MakeColumn(QStringLiteral("LOGTIME"), QStringLiteral("时间"), ColumnKind::DateTime);
    time.openingWidth = 150;
    gdHistory->setColumns({time, MakeColumn(QStringLiteral("USERNAME"), QStringLiteral("操作员")),
                           MakeColumn(QStringLiteral("HOSTNAME"), QStringLiteral("工作站")),
                           MakeColumn(QStringLiteral("OPERATION"), QStringLiteral("操作"))});
    gdHistory->setEmptyText(QStringLiteral("这张单据没有操作记录"));
    mmDetail = new QPlainTextEdit(split);
    mmDetail->setObjectName(QStringLiteral("mmDetail"));
    mmDetail->setReadOnly(true);
    layout->addWidget(split, 1);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    // Not auto-default, so Enter in the grid does not close the dialog.
    close->setAutoDefault(false);
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(gdHistory, &DataGrid::currentRowChanged, this, [this] { showCurrent(); });
    resize(640, 480);

    LogFilter f;
    f.object = billCode.trimmed();
    // The trimmed code must match exactly, so a code that is only a prefix of another bill's code
    // does not pull in that bill's rows.
    f.exactObject = true;
    const BoundSql q = OperationLogQuery(f);
    gdHistory->open(q.sql, q.params);
    // Fetches every row at once, so the grid holds the whole history.
    gdHistory->fetchAll();
    // Fills the pane for whatever row is current after loading; with no rows it stays empty.
    showCurrent();
}

void TfrmBillHistory::showCurrent() {
    const int row = gdHistory->currentRow();
    // A negative row means no row is current, so the pane is cleared.
    mmDetail->setPlainText(row < 0 ? QString()
                                   : LogDetailText(gdHistory->query()->text(row, QStringLiteral("DETAIL"))));
}

void ShowBillHistory(AppContext& ctx, QWidget* parent, const QString& billCode) {
    try {
        // Runs before the dialog is built, so no log query runs without the right.
        RequireLogRight(ctx.dm);
        TfrmBillHistory d(ctx, billCode, parent);
        d.exec();
    } catch (const UserError& e) {
        e.showIn(ctx.messages);
    } catch (const std::exception& e) {
        ctx.messages.error(QStringLiteral("读取单据历史失败：") + ErrorText(e), captionError());
    }
}

} // namespace vx::admin
