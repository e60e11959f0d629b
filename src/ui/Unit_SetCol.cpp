/*
 * Builds the column settings dialog for a DataGrid: one row per column with a visibility tick, an
 * editable caption and the field name in a hidden column. Prepare fills the list from the grid and
 * must run before the buttons act on it; ShowMe runs it and then shows the dialog modally. Saving,
 * after a confirmation, applies the ticks to the grid by matching captions, then, when renaming is
 * allowed, stores each row's caption with the table, field and opener flag. A database error shows
 * its text and leaves the dialog open without the success message.
 */
#include "ui/Unit_SetCol.h"
#include "common/Text.h"

#include "data/GridQuery.h"
#include "data/UnitDm.h"
#include "ui/AppContext.h"
#include "ui/DataGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx {

TfrmSetCol::TfrmSetCol(AppContext& ctx, QWidget* parent) : TfrmBase(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("frmSetCol"));
    setWindowTitle(QStringLiteral("表格列设置"));
    resize(460, 440);

    lView = new QTreeWidget(this);
    lView->setObjectName(QStringLiteral("lView"));
    lView->setRootIsDecorated(false);
    lView->setColumnCount(3);
    lView->setHeaderLabels({QStringLiteral("是否显示"), QStringLiteral("列名"), QStringLiteral("系统字段")});
    lView->header()->resizeSection(0, 70);
    lView->header()->resizeSection(1, 180);
    lView->setAlternatingRowColors(true);
    // The table's own column names mean nothing to a user; they stay as the rows' data.
    lView->setColumnHidden(2, true);

    btnSelectAll = new QPushButton(QStringLiteral("全选"), this);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    btnClean = new QPushButton(QStringLiteral("全不选"), this);
    btnClean->setObjectName(QStringLiteral("btnClean"));
    btnEditName = new QPushButton(QStringLiteral("更改名称"), this);
    btnEditName->setObjectName(QStringLiteral("btnEditName"));
    btnSave = new QPushButton(QStringLiteral("保存设置(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSelectAll);
    buttons->addWidget(btnClean);
    buttons->addWidget(btnEditName);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lView, 1);
    layout->addLayout(buttons);

    connect(btnSelectAll, &QPushButton::clicked, this, [this] { setAllTicks(true); });
    connect(btnClean, &QPushButton::clicked, this, [this] { setAllTicks(false); });
    connect(btnEditName, &QPushButton::clicked, this, [this] { btnEditNameClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSetCol::Prepare(DataGrid* grid, const QString& tableName, bool allowRename,
                         const QString& openerName) {
    m_grid = grid;
    m_table = tableName;
    m_rename = allowRename;
    // The flag derived from the opener's name is stored with each caption written on save.
    m_flag = ColumnSettingsFlag(openerName);
    // Without renaming the button is hidden and save writes no captions, so the caption column
    // cannot change.
    btnEditName->setVisible(allowRename);
    // Cleared before the null check, so a null grid leaves an empty list and save then only
    // confirms and reports success.
    lView->clear();
    if (!grid)
        return;
    // One row per index from visualOrder, in that order, with the title, the field name in the
    // hidden column, and a tick copied from the column's visibility.
    for (int c : grid->visualOrder()) {
        auto* item =
            new QTreeWidgetItem(lView, QStringList{QString(), grid->columnTitle(c), grid->columnField(c)});
        item->setCheckState(0, grid->isColumnVisible(c) ? Qt::Checked : Qt::Unchecked);
    }
    // Making the first row current also selects it in the tree's default single-selection mode, so
    // 更改名称 works without a click.
    if (lView->topLevelItemCount() > 0)
        lView->setCurrentItem(lView->topLevelItem(0));
}

void TfrmSetCol::ShowMe(DataGrid* grid, const QString& tableName, bool allowRename,
                        const QString& openerName) {
    Prepare(grid, tableName, allowRename, openerName);
    exec();
}

void TfrmSetCol::setAllTicks(bool on) {
    for (int i = 0; i < lView->topLevelItemCount(); ++i)
        lView->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

void TfrmSetCol::btnEditNameClick() {
    QTreeWidgetItem* item = lView->currentItem();
    // A current row that is not selected, for example after it was deselected, counts as no
    // choice.
    if (!item || !item->isSelected()) {
        m_ctx.messages.information(QStringLiteral("请选择表格中需要修改的名称。"), captionInfo());
        return;
    }
    bool ok = false;
    const QString answer = m_ctx.messages.textInput(QStringLiteral("更改名称"),
                                                    QStringLiteral("请输入列名："), item->text(1), &ok);
    // A cancelled or blank answer leaves the caption; otherwise it is stored trimmed, in the list
    // only until saved.
    if (ok && !answer.trimmed().isEmpty())
        item->setText(1, answer.trimmed());
}

void TfrmSetCol::btnSaveClick() {
    if (!m_ctx.messages.question(QStringLiteral("确定要设置当前的列参数吗？"), captionQuestion()))
        return;
    if (m_grid) {
        for (int i = 0; i < lView->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = lView->topLevelItem(i);
            // Every grid column whose trimmed title matches takes this row's tick, so two columns
            // titled alike both follow it, and a later row with the same caption overrides an
            // earlier one.
            const QString caption = item->text(1).trimmed();
            // Matched by caption: a row renamed here matches no column and leaves it as it is.
            for (int c = 0; c < m_grid->columnCount(); ++c)
                if (m_grid->columnTitle(c).trimmed() == caption)
                    m_grid->setColumnVisible(c, item->checkState(0) == Qt::Checked);
        }
    }
    if (m_rename) {
        try {
            for (int i = 0; i < lView->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* item = lView->topLevelItem(i);
                // Every row is written, renamed or not, keyed by table and field with its current
                // caption and the flag.
                SaveFieldCaption(m_ctx.dm, {m_table, item->text(2), item->text(1), m_flag});
            }
        } catch (const db::DbError& e) {
            m_ctx.messages.error(e.text(), captionError());
            return;
        }
    }
    // Reached also when the grid is null or renaming is off; accept is the only path that closes
    // the dialog as accepted.
    m_ctx.messages.information(QStringLiteral("设置成功,下次进入该窗口后生效。"), captionInfo());
    accept();
}

} // namespace vx
