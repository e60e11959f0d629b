/*
 * Builds the system-initialization dialog. Radio buttons preset the check boxes of a table list,
 * the advanced button reveals that list by growing the fixed-size window, and the start button
 * hands the checked rows to ClearTables. The rows follow ClearableTables in order, so row i of the
 * tree, entry i of checkedRows and entry i of the returned status all refer to the same table.
 */
#include "admin/ui/Unit_InitSys.h"

#include "admin/BackupFlows.h"
#include "common/Text.h"
#include "ui/AppContext.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>

#include <algorithm>

namespace vx::admin {

TfrmInitSys::TfrmInitSys(AppContext& ctx, QWidget* parent) : TfrmBase(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("frmInitSys"));
    setWindowTitle(QStringLiteral("系统初始化"));
    // The size is fixed; only btnAdvanced switches it between kShortHeight and kTallHeight.
    setFixedSize(407, kShortHeight);

    auto radio = [this](const char* name, const char16_t* caption, int x, int y) {
        auto* r = new QRadioButton(S(caption), this);
        r->setObjectName(QString::fromLatin1(name));
        r->setGeometry(x, y, 180, 22);
        return r;
    };
    rbAll = radio("rbAll", u"全选", 20, 14);
    rbNone = radio("rbNone", u"全不选", 210, 14);
    rbBusiness = radio("rbBusiness", u"清空业务数据，保留基础资料", 20, 44);
    rbBusiness->setFixedWidth(360);
    auto note = [this](const char16_t* text, int y) {
        auto* l = new QLabel(S(text), this);
        // The longer note would be cut at the window's edge in the body font.
        l->setGeometry(40, y, 360, 18);
        l->setStyleSheet(QStringLiteral("color:#707070;font-size:11px;"));
    };
    note(u"说明：此项操作会清空销售送货单、收款单等，只保留基础资料信息", 66);
    rbEverything = radio("rbEverything", u"清空系统所有数据", 20, 92);
    note(u"说明：此项操作将清空所有系统数据，操作前请谨慎", 114);

    btnAdvanced = new QPushButton(QStringLiteral("高级选项>>"), this);
    btnAdvanced->setObjectName(QStringLiteral("btnAdvanced"));
    btnAdvanced->setGeometry(20, 150, 110, 30);
    btnStart = new QPushButton(QStringLiteral("开始清除(&Y)"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStart->setGeometry(277, 150, 110, 30);
    for (QPushButton* b : {btnAdvanced, btnStart})
        b->setAutoDefault(false);

    lstView = new QTreeWidget(this);
    lstView->setObjectName(QStringLiteral("lstView"));
    lstView->setRootIsDecorated(false);
    lstView->setHeaderLabels({QString(), QStringLiteral("表名描述"), QStringLiteral("状态")});
    // The list sits wholly in the strip the tall height adds below the short window.
    lstView->setGeometry(10, kShortHeight, 387, kTallHeight - kShortHeight - 10);
    lstView->header()->resizeSection(0, 40);
    lstView->header()->resizeSection(1, 240);
    for (const ClearableTable& t : ClearableTables()) {
        auto* item = new QTreeWidgetItem(lstView, {QString(), t.description, QString()});
        item->setCheckState(0, Qt::Unchecked);
    }
    lstView->hide();

    // Both "全选" and "清空系统所有数据" check every table not marked onlyWhenNamed. Those tables stay
    // unchecked unless ticked by hand in the list.
    const auto everything = [](int i) { return !ClearableTables().at(i).onlyWhenNamed; };
    connect(rbAll, &QRadioButton::clicked, this, [this, everything] { checkWhere(everything); });
    connect(rbEverything, &QRadioButton::clicked, this, [this, everything] { checkWhere(everything); });
    connect(rbNone, &QRadioButton::clicked, this, [this] { checkWhere([](int) { return false; }); });
    connect(rbBusiness, &QRadioButton::clicked, this,
            [this] { checkWhere([](int i) { return ClearableTables().at(i).business; }); });
    connect(btnAdvanced, &QPushButton::clicked, this, [this] {
        // The current height tells which state the window is in, and each click toggles it.
        const bool tall = height() == kTallHeight;
        setFixedSize(407, tall ? kShortHeight : kTallHeight);
        lstView->setVisible(!tall);
        // Grown downwards it would reach below the screen's edge: it moves up to stay on it.
        if (const QScreen* s = screen(); s && !tall && isWindow()) {
            const QRect room = s->availableGeometry();
            const QRect frame = frameGeometry();
            // Moves up by the overflow, but never more than the room above the top, so the title
            // bar stays on screen. Example: 60 px below the bottom with 40 px spare at the top
            // moves it up 40.
            if (frame.bottom() > room.bottom())
                move(pos().x(),
                     pos().y() - std::min(frame.bottom() - room.bottom(), frame.top() - room.top()));
        }
    });
    connect(btnStart, &QPushButton::clicked, this, &TfrmInitSys::clearSelected);
}

// which receives the row index, which matches the ClearableTables index.
void TfrmInitSys::checkWhere(const std::function<bool(int)>& which) {
    for (int i = 0; i < lstView->topLevelItemCount(); ++i)
        lstView->topLevelItem(i)->setCheckState(0, which(i) ? Qt::Checked : Qt::Unchecked);
}

QList<bool> TfrmInitSys::checkedRows() const {
    QList<bool> out;
    for (int i = 0; i < lstView->topLevelItemCount(); ++i)
        out << (lstView->topLevelItem(i)->checkState(0) == Qt::Checked);
    return out;
}

void TfrmInitSys::clearSelected() {
    const auto status = ClearTables(m_ctx.dm, checkedRows());
    // An empty result leaves the status column as it was.
    if (!status)
        return;
    for (int i = 0; i < lstView->topLevelItemCount(); ++i)
        lstView->topLevelItem(i)->setText(2, status->value(i));
}

} // namespace vx::admin
