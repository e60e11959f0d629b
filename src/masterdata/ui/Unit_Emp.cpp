/*
 * Sets up the employee list window on the filtered list manager. It defines the grid's columns,
 * including a Boolean state column shown as 在职/离职 with grey rows for staff who have left. It turns
 * the print button into an import button and adds a menu action that regenerates simple codes. Add
 * and edit run TfrmEditEmployee inside RunInputDialog, then reload the list on the code the dialog
 * ended with. Delete and import reload afterwards.
 */
#include "masterdata/ui/Unit_Emp.h"

#include "data/Categories.h"
#include "masterdata/ui/Unit_EditEmp.h"
#include "masterdata/ui/Unit_ImportEmp.h"
#include "ui/AppContext.h"

#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace vx::masterdata {

TfrmZlEmployee::TfrmZlEmployee(AppContext& ctx, QWidget* parent)
    : TfrmFilteredListManager(
          ctx, QStringLiteral("frmZlEmployee"), QStringLiteral("员工资料管理"),
          {QStringLiteral("ZLEMPLOYEE"), QStringLiteral("EMPCODE"), EmployeeSearchFields, EmployeeListQuery},
          parent) {
    GridColumn state = MakeColumn(QStringLiteral("EMPSTATE"), QStringLiteral("在职状态"), ColumnKind::Bool);
    state.trueText = QStringLiteral("在职");
    state.falseText = QStringLiteral("离职");
    DBGrid->setColumns({
        MakeColumn(QStringLiteral("EMPCODE"), QStringLiteral("工号")),
        MakeColumn(QStringLiteral("EMPNAME"), QStringLiteral("姓名")),
        MakeColumn(QStringLiteral("EMPSEX"), QStringLiteral("性别")),
        MakeColumn(QStringLiteral("EMPPHONE"), QStringLiteral("联系电话")),
        MakeColumn(QStringLiteral("EMPADDR"), QStringLiteral("联系地址")),
        MakeColumn(QStringLiteral("EMPINDATE"), QStringLiteral("入职日期"), ColumnKind::Date),
        MakeColumn(QStringLiteral("EMPNOTE"), QStringLiteral("备注说明")),
        state,
        MakeColumn(QStringLiteral("OPERMAN"), QStringLiteral("操作员")),
        MakeColumn(QStringLiteral("IMCODE"), QStringLiteral("拼音简码")),
        MakeColumn(QStringLiteral("INPUTDATE"), QStringLiteral("录入时间")),
        MakeColumn(QStringLiteral("LASTDATE"), QStringLiteral("最后修改时间")),
    });
    // Rows whose EMPSTATE is false are drawn in grey (128, 128, 128); all others are black.
    DBGrid->setRowColor([](const GridQuery& q, int row) {
        return db::toBool(q.value(row, QStringLiteral("EMPSTATE"))) ? QColor(Qt::black)
                                                                    : QColor(128, 128, 128);
    });
    setTableName(QStringLiteral("ZLEMPLOYEE"));
    setRightsModule(QStringLiteral("mmEmp"));
    setClassTable(ZlEmployeeClassTable());

    // The print button is reused as the import button; PrintRecord opens the import dialog.
    btnPrint->setText(QStringLiteral("导入"));
    btnPrint->setVisible(true);
    btnPrint->setEnabled(true);

    N9 = MoreMenu->addAction(QStringLiteral("生成拼音简码"));
    N9->setObjectName(QStringLiteral("N9"));
    connect(N9, &QAction::triggered, this, [this] {
        // Regenerates codes only for the rows of the current filter, then moves to the first row
        // if any are left.
        flow().MakeIMCodes(m_filter);
        if (!DBGrid->isEmpty())
            DBGrid->setCurrentRow(0);
    });
}

void TfrmZlEmployee::AddRecord() {
    QString saved;
    RunInputDialog([&] {
        TfrmEditEmployee dlg(m_ctx, this);
        dlg.ApplyListCaptions(DBGrid);
        dlg.AddRecord();
        // Read once the dialog's AddRecord returns. It stays empty when nothing was saved, and in
        // that case reload gets an empty code.
        saved = dlg.lastSavedCode();
    });
    reload(saved);
}

void TfrmZlEmployee::EditRecord() {
    const QString code = currentKey();
    if (!flow().CanEdit(code))
        return;
    // Starts as the selected code, so the list returns to it even if the dialog fails. The code
    // may change inside the dialog through its edit-code button, so the code shown there is read
    // back.
    QString shownCode = code;
    RunInputDialog([&] {
        TfrmEditEmployee dlg(m_ctx, this);
        dlg.ApplyListCaptions(DBGrid);
        dlg.EditRecord(code);
        shownCode = dlg.edtCode->text().trimmed();
    });
    reload(shownCode);
}

void TfrmZlEmployee::DelRecord() {
    if (flow().DelRecord(currentKey()))
        reload();
}

void TfrmZlEmployee::PrintRecord() {
    RunInputDialog([&] {
        TfrmExceltoEmp dlg(m_ctx, this);
        dlg.exec();
    });
    // Reloads with an empty filter, so the imported rows are listed along with all others.
    RefreshRecord(ListFilter{});
}

} // namespace vx::masterdata
