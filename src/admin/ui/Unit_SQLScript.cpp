/*
 * The SQL tool window. Two radio buttons choose query or update mode, with update preselected.
 * execute passes the editor text and that mode to ExecuteSql and copies any returned rows into a
 * read-only table model. The other buttons load a file into the editor, clear it, or clear the
 * result and close.
 */
#include "admin/ui/Unit_SQLScript.h"

#include "admin/SqlTool.h"
#include "common/Text.h"
#include "ui/AppContext.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace vx::admin {

TfrmSQL::TfrmSQL(AppContext& ctx, QWidget* parent) : TfrmBase(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("frmSQL"));
    setWindowTitle(QStringLiteral("SQL脚本维护工具"));
    resize(910, 557);
    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    RadioButton1 = new QRadioButton(QStringLiteral("查询命令"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("更新命令"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setChecked(true);
    bar->addWidget(RadioButton1);
    bar->addWidget(RadioButton2);
    bar->addStretch();
    // Each button is appended to the bar as it is created, so the on-screen order is execute,
    // load, clear, exit, with BitBtn4 ahead of BitBtn3.
    auto button = [this, bar](const char* name, const char16_t* caption) {
        auto* b = new QPushButton(S(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(92, 28);
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    BitBtn1 = button("BitBtn1", u"执行");
    BitBtn2 = button("BitBtn2", u"载入SQL文件");
    BitBtn4 = button("BitBtn4", u"清空命令");
    BitBtn3 = button("BitBtn3", u"退出");
    root->addLayout(bar);

    auto* split = new QSplitter(Qt::Vertical, this);
    mmSQL = new QPlainTextEdit(split);
    mmSQL->setObjectName(QStringLiteral("mmSQL"));
    QFont mono(QStringLiteral("Courier New"), 9);
    mono.setStyleHint(QFont::Monospace);
    mmSQL->setFont(mono);
    DBGridEh1 = new QTableView(split);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->horizontalHeader()->setSectionsMovable(true);
    result = new QStandardItemModel(this);
    DBGridEh1->setModel(result);
    split->addWidget(mmSQL);
    split->addWidget(DBGridEh1);
    // Sets the initial heights of the editor and the result grid.
    split->setSizes({260, 240});
    root->addWidget(split, 1);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmSQL::execute);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmSQL::loadFile);
    connect(BitBtn4, &QPushButton::clicked, this, [this] {
        mmSQL->clear();
        mmSQL->setFocus();
    });
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        result->clear();
        reject();
    });
}

void TfrmSQL::execute() {
    const bool query = RadioButton1->isChecked();
    // The model is emptied before running, so a statement that yields no rows leaves no stale
    // headers or data behind.
    result->clear();
    const auto rows = ExecuteSql(m_ctx.dm, mmSQL->toPlainText(), query);
    // When ExecuteSql returns nothing, the grid stays empty; focus goes back to the editor only
    // when the editor holds only whitespace.
    if (!rows) {
        if (mmSQL->toPlainText().trimmed().isEmpty())
            mmSQL->setFocus();
        return;
    }
    result->setHorizontalHeaderLabels(rows->columns);
    for (const auto& row : rows->rows) {
        QList<QStandardItem*> items;
        for (const db::Value& v : row)
            items << new QStandardItem(db::toText(v));
        result->appendRow(items);
    }
    DBGridEh1->resizeColumnsToContents();
    // Adds 20 px of padding after fitting, e.g. a column sized to 80 px ends at 100 px.
    for (int c = 0; c < result->columnCount(); ++c)
        DBGridEh1->setColumnWidth(c, DBGridEh1->columnWidth(c) + 20);
}

void TfrmSQL::loadFile() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("载入SQL文件"), QString(),
                                                      QStringLiteral("SQL文件 (*.txt *.sql)"));
    if (path.isEmpty())
        return;
    QFile f(path);
    // A file that cannot be opened is ignored without a message; a readable one replaces the
    // editor text, decoded as UTF-8.
    if (f.open(QIODevice::ReadOnly))
        mmSQL->setPlainText(QString::fromUtf8(f.readAll()));
}

} // namespace vx::admin
