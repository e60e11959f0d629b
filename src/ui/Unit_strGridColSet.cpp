/*
 * Lets the user choose which columns of a QTableView stay visible. Prepare lists every column from
 * the second one on that has a horizontal header title, and ticks it when its header section is
 * not hidden. After a confirmation, btnSaveClick matches each listed row back to the grid's
 * columns by trimmed title and hides or shows their sections. ShowME calls Prepare and then runs
 * the dialog modally. The grid pointer stored by Prepare is used again at save time, so the grid
 * must still exist when the user saves.
 */
#include "ui/Unit_strGridColSet.h"
#include "common/Text.h"

#include "common/Messages.h"
#include "ui/AppContext.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx {

namespace {

// A grid without a model gives an empty title, the same value as an untitled column.
QString title(const QTableView* grid, int column) {
    return grid->model() ? grid->model()->headerData(column, Qt::Horizontal).toString() : QString();
}

} // namespace

TfrmstrGridColSet::TfrmstrGridColSet(AppContext& ctx, QWidget* parent) : TfrmBase(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("frmstrGridColSet"));
    setWindowTitle(QStringLiteral("表格列设置"));
    resize(340, 420);
    lView = new QTreeWidget(this);
    lView->setObjectName(QStringLiteral("lView"));
    lView->setRootIsDecorated(false);
    lView->setColumnCount(2);
    lView->setHeaderLabels({QStringLiteral("是否显示"), QStringLiteral("列名")});
    lView->header()->resizeSection(0, 70);
    btnSave = new QPushButton(QStringLiteral("保存设置"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lView, 1);
    layout->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// The list is cleared first, so calling this again does not add the rows twice. With no grid or no
// model the list stays empty and a later save changes no column.
void TfrmstrGridColSet::Prepare(QTableView* stringGrid) {
    m_grid = stringGrid;
    lView->clear();
    if (!stringGrid || !stringGrid->model())
        return;
    const QHeaderView* header = stringGrid->horizontalHeader();
    // Column 0 is left out by starting at 1, and untitled columns are skipped. List rows and grid
    // columns are therefore not numbered alike, which is why the save matches them by title.
    for (int c = 1; c < stringGrid->model()->columnCount(); ++c) {
        const QString t = title(stringGrid, c);
        if (t.isEmpty())
            continue;
        // The tick sits in tree column 0 with empty text; the title goes in column 1, where
        // btnSaveClick reads it back.
        auto* item = new QTreeWidgetItem(lView, QStringList{QString(), t});
        item->setCheckState(0, header->isSectionHidden(c) ? Qt::Unchecked : Qt::Checked);
    }
}

void TfrmstrGridColSet::ShowME(QTableView* stringGrid) {
    Prepare(stringGrid);
    exec();
}

// Answering no leaves both the grid and the dialog untouched.
void TfrmstrGridColSet::btnSaveClick() {
    if (!m_ctx.messages.question(QStringLiteral("确定要设置当前表格列参数吗？"), captionQuestion()))
        return;
    if (m_grid && m_grid->model()) {
        QHeaderView* header = m_grid->horizontalHeader();
        for (int i = 0; i < lView->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = lView->topLevelItem(i);
            const bool ticked = item->checkState(0) == Qt::Checked;
            // Each list row is compared with every grid column, so two columns with the same
            // trimmed title both follow one row. A ticked column that is already visible keeps its
            // width; only a hidden one shown again is set to 70 pixels.
            for (int c = 1; c < m_grid->model()->columnCount(); ++c) {
                if (title(m_grid, c).trimmed() != item->text(1).trimmed())
                    continue;
                if (!ticked) {
                    header->setSectionHidden(c, true);
                } else if (header->isSectionHidden(c)) {
                    header->setSectionHidden(c, false);
                    header->resizeSection(c, 70);
                }
            }
        }
    }
    // The success message and accept still follow when there was no grid or model to change.
    m_ctx.messages.information(QStringLiteral("设置成功。"), captionInfo());
    accept();
}

} // namespace vx
