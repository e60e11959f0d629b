/*
 * The operation-log window, a left-filter query manager bound to table OPLOG and to the
 * operation-log rights module. The constructor adds a verify button, three filter pairs, the grid
 * columns and a default period. RefreshRecord gathers the period and filters into a LogFilter,
 * turns it into bound SQL and opens the grid under a progress indicator. ViewRecord and Enter on
 * the grid show one row in a modal dialog. verify checks the whole log; on failure it moves the
 * grid to the offending LOGID when that row is loaded.
 */
#include "admin/ui/Unit_OpLog.h"

#include "common/Messages.h"
#include "common/Text.h"
#include "common/UserError.h"
#include "data/OperationLog.h"
#include "data/UnitDm.h"
#include "ui/AppContext.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::admin {

TfrmOpLog::TfrmOpLog(AppContext& ctx, QWidget* parent)
    : TfrmBaseQueryLeftManager(ctx, QStringLiteral("frmOpLog"), QStringLiteral("操作日志"), parent) {
    setTableName(QStringLiteral("OPLOG"));
    setRightsModule(OperationLogModule());
    btnPrint->hide();
    btnVerify = ttBar->addButton("btnVerify", QStringLiteral("校验日志"), QStyle::SP_DialogApplyButton);
    btnVerify->setToolTip(QStringLiteral("检查日志是否被改写、删除或插入"));
    connect(btnVerify, &QToolButton::clicked, this, [this] { verify(); });

    fltUser = addFilterPair(QStringLiteral("btnUser"), QStringLiteral("操作员"), true);
    // Assigned as a callable, so the ZLUSERINFO query runs when the combo evaluates it, not here.
    // Names come ordered by USERCODE and trimmed of padding.
    fltUser.combo->items = [this] {
        QStringList names;
        for (const auto& r : FetchBound(dm(), {QStringLiteral("SELECT USERNAME FROM ZLUSERINFO ORDER BY "
                                                              "USERCODE"),
                                               {}})
                                 .rows)
            names << db::toText(r.value(0)).trimmed();
        return names;
    };
    fltOperation = addFilterPair(QStringLiteral("btnOperation"), QStringLiteral("操作"), false);
    fltOperation.combo->items = [] { return AllOperations(); };
    fltObject = addFilterPair(QStringLiteral("btnObject"), QStringLiteral("对象"), true);
    btnCount->setText(QStringLiteral("查询日志"));

    // Widths are set on copies of the columns before they are passed to setColumns.
    GridColumn time = MakeColumn(QStringLiteral("LOGTIME"), QStringLiteral("时间"), ColumnKind::DateTime);
    time.openingWidth = 150;
    GridColumn object = MakeColumn(QStringLiteral("OBJECTNAME"), QStringLiteral("对象"));
    object.openingWidth = 170;
    GridColumn detail = MakeColumn(QStringLiteral("DETAIL"), QStringLiteral("内容"));
    detail.openingWidth = 320;
    DBGrid->setColumns({MakeColumn(QStringLiteral("LOGID"), QStringLiteral("序号"), ColumnKind::Integer),
                        time, MakeColumn(QStringLiteral("USERCODE"), QStringLiteral("操作员编码")),
                        MakeColumn(QStringLiteral("USERNAME"), QStringLiteral("操作员")),
                        MakeColumn(QStringLiteral("HOSTNAME"), QStringLiteral("工作站")),
                        MakeColumn(QStringLiteral("OPERATION"), QStringLiteral("操作")), object, detail});
    DBGrid->setEmptyText(QStringLiteral("这段时间没有操作日志"));
    // This month, as the other windows with a period open.
    dDate1->setDate(QDate(today.year(), today.month(), 1));
    dDate2->setDate(today);
}

void TfrmOpLog::RefreshRecord() {
    LogFilter f;
    f.from = dDate1->date();
    f.to = dDate2->date();
    f.user = fltUser.value();
    f.operation = fltOperation.value();
    f.object = fltObject.value();
    try {
        // Runs before the query is built, so a rejected object key never reaches the database;
        // anything it throws is caught below.
        CheckSearchKey(f.object);
        const BoundSql q = OperationLogQuery(f);
        runWithProgress([&] { DBGrid->open(q.sql, q.params); });
    } catch (const UserError& e) {
        e.showIn(messages());
    } catch (const std::exception& e) {
        messages().error(QStringLiteral("查询日志失败：") + ErrorText(e), captionError());
    }
}

void TfrmOpLog::ViewRecord() {
    const int row = DBGrid->currentRow();
    // A grid that is closed or has no current row (row -1) has nothing to show.
    if (!DBGrid->isOpen() || row < 0) {
        messages().warning(QStringLiteral("当前没有记录。"), captionWarning());
        return;
    }
    const GridQuery* q = DBGrid->query();
    // The dialog lives on the stack; the layout, text box and buttons are parented to it and go
    // with it when the method returns.
    QDialog d(this);
    d.setObjectName(QStringLiteral("frmOpLogDetail"));
    d.setWindowTitle(QStringLiteral("日志内容"));
    auto* layout = new QVBoxLayout(&d);
    auto* text = new QPlainTextEdit(&d);
    text->setObjectName(QStringLiteral("mmDetail"));
    text->setReadOnly(true);
    // Builds a header of time, operator, operation and object separated by two spaces, then a
    // blank line, then DETAIL passed through LogDetailText.
    text->setPlainText(q->text(row, QStringLiteral("LOGTIME")) + QStringLiteral("  ") +
                       q->text(row, QStringLiteral("USERNAME")) + QStringLiteral("  ") +
                       q->text(row, QStringLiteral("OPERATION")) + QStringLiteral("  ") +
                       q->text(row, QStringLiteral("OBJECTNAME")) + QStringLiteral("\n\n") +
                       LogDetailText(q->text(row, QStringLiteral("DETAIL"))));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &d);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    // Close is the only button and carries the reject role, so it and Escape both end exec().
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    layout->addWidget(buttons);
    d.resize(640, 420);
    d.exec();
}

bool TfrmOpLog::enterPressed(QWidget* control) {
    // Enter in any widget that belongs to the grid is routed to the view action and reported as
    // handled; every other control falls through to the base handling.
    if (DBGrid->owns(control)) {
        btnViewClick();
        return true;
    }
    return TfrmBaseQueryLeftManager::enterPressed(control);
}

void TfrmOpLog::verify() {
    try {
        LogCheck c;
        // c is default-built here and filled inside the lambda, so it is read only after
        // runWithProgress returns.
        runWithProgress([&] { c = VerifyOperationLog(dm()); }, QStringLiteral("正在校验操作日志..."));
        if (c.ok()) {
            // The current log head is recorded only after a check that passed.
            RememberLogHead(dm());
            messages().information(QStringLiteral("操作日志完整：共%1条，校验无误。").arg(c.rows),
                                   captionInfo());
        } else {
            messages().warning(QStringLiteral("操作日志校验未通过：") + c.problem, captionWarning());
            // Jumps to the bad row only if the grid is open and locate finds that LOGID among the
            // loaded rows; otherwise row stays below zero and the selection is left alone.
            const int row = DBGrid->isOpen()
                                ? DBGrid->query()->locate(QStringLiteral("LOGID"), QString::number(c.badRow))
                                : -1;
            if (row >= 0)
                DBGrid->setCurrentRow(row);
        }
    } catch (const std::exception& e) {
        messages().error(QStringLiteral("校验日志失败：") + ErrorText(e), captionError());
    }
}

} // namespace vx::admin
