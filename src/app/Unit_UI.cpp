/*
 * Builds the program's home page: a tab widget whose pages hold large shortcut buttons, popup-menu
 * buttons and report trees. Each entry carries an action name that a click passes to
 * TfrmMain::shortcut. The name is kept in the vxAction property on buttons and menu actions, and
 * in Qt::UserRole data on tree items. refreshStates reads it back to enable each entry by
 * TfrmMain::isAvailable. The three sales-period entries have no action of their own. They carry a
 * holder item for the right check and lead to a by-bill or by-goods report, reached through
 * periodMenu from the tree or through submenus of a popup.
 */
#include "app/Unit_UI.h"
#include "common/Text.h"

#include "app/UnitMain.h"
#include "common/Settings.h"
#include "data/UnitDm.h"
#include "ui/UnitBase.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>

namespace vx {

namespace {

// Pairs a caption with its action name. An empty action marks an entry that runs nothing by
// itself, as the period tree nodes do.
QPair<QString, QString> P(const char16_t* caption, const char* action) {
    return {S(caption), QString::fromLatin1(action)};
}

// Property name shared by shortcut buttons and menu actions. The menu handler and refreshStates
// read the action name from it.
const char* kActionProperty = "vxAction";

// The period nodes and entries: the item that carries the right, and its two pages.
struct Period {
    const char16_t* treeCaption;
    const char16_t* popupCaption;
    const char* holder;
    const char* byBill;
    const char* byGoods;
};
// treeCaption must equal the period captions given to tvSXCH, because treeClicked and
// refreshStates find a period by comparing an item's text with it.
const Period kPeriods[] = {
    {u"每日商品销售统计", u"每日商品销售送货统计", "mmDaySaleReport", "N2", "N21"},
    {u"每月商品销售统计", u"每月商品销售送货统计", "mmMonthSaleReport", "N22", "N24"},
    {u"年终商品销售统计", u"年终商品销售送货统计", "mmYearSaleReport", "N25", "N27"},
};

} // namespace

TfrmUI::TfrmUI(TfrmMain& main, QWidget* parent) : TfrmBase(parent), m_main(main) {
    setObjectName(QStringLiteral("frmUI"));
    setWindowTitle(QStringLiteral("软件首页"));
    setStyleSheet(QStringLiteral(
        "#frmUI{background:#F5F8FC;}"
        "QPushButton[vxBig=\"true\"]{background:#FFFFFF;border:1px solid #B9D3F0;border-radius:6px;"
        "min-width:150px;min-height:58px;font-size:11pt;color:black;}"
        "QPushButton[vxBig=\"true\"]:hover{color:red;border-color:#5B95D6;}"
        "QPushButton[vxBig=\"true\"]:disabled{color:#A0A0A0;background:#F0F0F0;}"
        "QLabel[vxStep=\"true\"]{font-size:12pt;font-weight:bold;color:#1E5AA8;}"
        "QTreeWidget{background:#FFFFFF;border:1px solid #B9D3F0;font-size:10pt;}"
        "QTreeWidget::item{height:30px;}"));

    UIPage = new QTabWidget(this);
    UIPage->setObjectName(QStringLiteral("UIPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(UIPage);

    // Tabs are added in the order 快速入门, 基础信息, 销售管理, 采购管理, 仓库管理, 系统管理, giving indices 0 to 5.
    UIPage->addTab(quickStartTab(), QStringLiteral("快速入门"));

    // 基础信息
    {
        auto* page = buttonTab({P(u"商品管理", "mmSpInfo"), P(u"客户供应商", "mmCustom"),
                                P(u"职员资料", "mmEmp"), P(u"仓库设置", "mmCkInfo")},
                               nullptr);
        // buttonTab puts three buttons per row, so four buttons fill (0,0) to (0,2) and (1,0),
        // leaving (1,1) free for the popup button.
        auto* grid = static_cast<QGridLayout*>(page->layout());
        QMenu* types = popup({P(u"商品颜色设置", "mmColor"), P(u"品牌名称设置", "mmPinPai"),
                              P(u"计量单位设置", "mmDW"), P(u"规格型号设置", "mmSpKG"),
                              P(u"结算方式设置", "mmMoneyType"), P(u"送货方式设置", "mmShType"),
                              P(u"出库类型设置", "mmOutType"), P(u"入库类型设置", "mmInType")});
        grid->addWidget(popupButton(QStringLiteral("类型设置"), types, page), 1, 1);
        UIPage->addTab(page, QStringLiteral("基础信息"));
    }
    // 销售管理
    {
        // The three period nodes have an empty action; treeClicked and refreshStates recognise
        // them by caption instead.
        tvSXCH = tree("tvSXCH",
                      {P(u"销售送货明细报表", "mmSXCHDetail"), P(u"销售退货明细报表", "mmSXTHDetail"),
                       P(u"销售送货退货统计表", "mmXSCount"), P(u"客户应收款统计表", "mmYs"),
                       P(u"商品利润明细报表", "mmSpLR"), P(u"整张送货单利润表", "mmBillLR"),
                       P(u"每日商品销售统计", ""), P(u"每月商品销售统计", ""), P(u"年终商品销售统计", ""),
                       P(u"按客户统计销售报表", "mmkhsum"), P(u"按经手人统计销售报表", "mmEmpSum")});
        auto* page =
            buttonTab({P(u"销售送货单", "mmSXCH"), P(u"销售退货单", "mmSXTH"), P(u"查看库存", "mmViewStock"),
                       P(u"销售明细表", "mmSXCHDetail"), P(u"销退明细表", "mmSXTHDetail")},
                      tvSXCH);
        // The true argument adds the period submenus after the listed entries, so the two actions
        // added next appear below those submenus.
        QMenu* stats = popup({P(u"客户应收款统计", "mmYs"), P(u"销售送货退货统计", "mmXSCount"),
                              P(u"销售送货商品利润明细", "mmSpLR"), P(u"整张销售送货单利润统计", "mmBillLR")},
                             true);
        stats->addAction(QStringLiteral("按客户统计销售送货"))
            ->setProperty(kActionProperty, QStringLiteral("mmkhsum"));
        stats->addAction(QStringLiteral("按经手人统计销售送货"))
            ->setProperty(kActionProperty, QStringLiteral("mmEmpSum"));
        // Five buttons fill (0,0) to (1,1), so (1,2) is the next free cell.
        static_cast<QGridLayout*>(page->layout())
            ->addWidget(popupButton(QStringLiteral("查询统计"), stats, page), 1, 2);
        UIPage->addTab(page, QStringLiteral("销售管理"));
    }
    // 采购管理
    {
        tvCKJH =
            tree("tvCKJH", {P(u"采购进货明细报表", "mmCKJHDetail"), P(u"采购退货明细报表", "mmCKTHDetail"),
                            P(u"采购进货退货统计报表", "mmCKCount"), P(u"供应商应付款统计报表", "mmYf")});
        auto* page =
            buttonTab({P(u"采购进货单", "mmCKJH"), P(u"采购退货单", "mmCKTH"), P(u"查看库存", "mmViewStock"),
                       P(u"进货明细表", "mmCKJHDetail"), P(u"退货明细表", "mmCKTHDetail")},
                      tvCKJH);
        QMenu* stats = popup({P(u"供应商应付款统计", "mmYf"), P(u"采购进货退货统计", "mmCKCount")});
        static_cast<QGridLayout*>(page->layout())
            ->addWidget(popupButton(QStringLiteral("查询统计"), stats, page), 1, 2);
        UIPage->addTab(page, QStringLiteral("采购管理"));
    }
    // 仓库管理
    {
        tvCK = tree("tvCK",
                    {P(u"其它入库单明细表", "mmSPRKDetail"), P(u"其它出库单明细表", "mmSPCKDetail"),
                     P(u"领用出库单明细表", "mmLRCHDetail"), P(u"领用退回单明细表", "mmLRTHDetail"),
                     P(u"生产入库单明细表", "mmSCRKDetail"), P(u"库存盘点单明细表", "mmKCPDDetail"),
                     P(u"仓库调货单明细表", "mmCKDBDetail"), P(u"其它出库入库统计表", "mmOtherCount"),
                     P(u"领用出库退回统计表", "mmLRCount"), P(u"生产入库统计表", "mmSCCount"),
                     P(u"库存出入库明细表", "mmJXCDetail"), P(u"库存进出存汇总表", "mmJXCSUM"),
                     P(u"部门出入库明细表", "mmInOutDetailByDept"),
                     P(u"往来单位出入明细表", "mmInOutDetailByUnit"), P(u"查看商品库存表", "mmViewStock")});
        auto* page =
            buttonTab({P(u"其它入库单", "mmSPRK"), P(u"其它出库单", "mmSPCK"), P(u"领用出库单", "mmLRCH"),
                       P(u"领用退回单", "mmLRTH"), P(u"生产入库单", "mmSCRK"), P(u"仓库盘点单", "mmCKPD"),
                       P(u"仓库调货单", "mmCKDB")},
                      tvCK);
        QMenu* stats = popup({P(u"查看商品库存表", "mmViewStock"), P(u"商品出入明细表", "mmJXCDetail"),
                              P(u"商品进出存汇总表", "mmJXCSUM"), P(u"部门出入明细表", "mmInOutDetailByDept"),
                              P(u"往来单位出入明细表", "mmInOutDetailByUnit"),
                              P(u"其它入库明细表", "mmSPRKDetail"), P(u"其它出库明细表", "mmSPCKDetail"),
                              P(u"领用出库明细表", "mmLRCHDetail"), P(u"领用退回明细表", "mmLRTHDetail"),
                              P(u"生产入库明细表", "mmSCRKDetail"), P(u"仓库盘点明细表", "mmKCPDDetail"),
                              P(u"仓库调货明细表", "mmCKDBDetail"), P(u"其它出库入库统计表", "mmOtherCount"),
                              P(u"领用出库退回统计表", "mmLRCount"), P(u"生产入库统计表", "mmSCCount")});
        // Seven buttons run through (2,0), so the popup takes (2,1).
        static_cast<QGridLayout*>(page->layout())
            ->addWidget(popupButton(QStringLiteral("查询统计"), stats, page), 2, 1);
        UIPage->addTab(page, QStringLiteral("仓库管理"));
    }
    // 系统管理
    UIPage->addTab(
        buttonTab({P(u"系统设置", "mmSysSet"), P(u"操作员", "mmOperMan"), P(u"修改密码", "mmModPas"),
                   P(u"备份数据", "mmBackup"), P(u"恢复数据", "mmRest"), P(u"清除数据", "mmClean")},
                  nullptr),
        QStringLiteral("系统管理"));

    // Runs after every tab exists, because it walks all buttons, menus and trees.
    refreshStates();
    // Index 2 is 销售管理. A stored iDefaultUI from 0 to 5 picks any of the six tabs; any other value
    // keeps 销售管理.
    UIPage->setCurrentIndex(2);
    const int wanted = m_main.context().dm.Set.iDefaultUI;
    if (wanted >= 0 && wanted <= 5)
        UIPage->setCurrentIndex(wanted);
}

// Puts each caption in an even row spanning five columns and its buttons in the row below, one per
// column. Column 5 and row 7 stretch, which keeps the content at the top left.
QWidget* TfrmUI::quickStartTab() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(24, 20, 24, 20);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(14);
    const auto step = [&](const char16_t* caption, int row) {
        auto* l = new QLabel(S(caption), page);
        l->setProperty("vxStep", true);
        grid->addWidget(l, row, 0, 1, 5);
    };
    const auto row = [&](const QList<QPair<QString, QString>>& buttons, int r) {
        for (int i = 0; i < buttons.size(); ++i)
            grid->addWidget(shortcutButton(buttons[i].first, buttons[i].second, page), r, i);
    };
    step(u"第1步：建立基础资料", 0);
    row({P(u"1.录商品资料", "mmSpInfo"), P(u"2.录客户供应商资料", "mmCustom"), P(u"3.录职员资料", "mmEmp"),
         P(u"4.仓库设置", "mmCkInfo")},
        1);
    step(u"第2步：开出入库单据", 2);
    row({P(u"录出库单", "mmSPCK"), P(u"录入库单", "mmSPRK"), P(u"录采购单", "mmCKJH"),
         P(u"录销售单", "mmSXCH")},
        3);
    step(u"第3步：查询统计数据", 4);
    row({P(u"查库存数据", "mmViewStock"), P(u"查采购明细", "mmCKJHDetail"), P(u"查销售明细", "mmSXCHDetail"),
         P(u"查出库明细", "mmSPCKDetail"), P(u"查入库明细", "mmSPRKDetail")},
        5);
    auto* link = new QLabel(
        QStringLiteral("<a href=\"help\">%1</a>").arg(QStringLiteral("点这里看详细操作教程")), page);
    link->setObjectName(QStringLiteral("lbHelp"));
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QLabel::linkActivated, this, [this] { m_main.shortcut(QStringLiteral("mmHelp")); });
    // Visibility is set once here; refreshStates never revisits this link.
    link->setVisible(m_main.isAvailable(QStringLiteral("mmHelp"))); // only where the manual is
    grid->addWidget(link, 6, 0, 1, 5);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(5, 1);
    return page;
}

// Buttons fill three columns row by row, so the seventh button (i = 6) lands at row 2, column 0.
// With a tree, column 3 holds a 24-pixel spacer, column 4 holds the tree spanning five rows, and
// column 5 stretches. Without a tree, column 3 stretches. Row 4 stretches to keep the buttons at
// the top. The tree is reparented to the page, which then owns it.
QWidget* TfrmUI::buttonTab(const QList<QPair<QString, QString>>& buttons, QTreeWidget* treeWidget) {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    const int perRow = 3;
    for (int i = 0; i < buttons.size(); ++i)
        grid->addWidget(shortcutButton(buttons[i].first, buttons[i].second, page), i / perRow, i % perRow);
    grid->setRowStretch(4, 1);
    if (treeWidget) {
        treeWidget->setParent(page);
        treeWidget->setFixedWidth(280);
        grid->addItem(new QSpacerItem(24, 10, QSizePolicy::Fixed), 0, perRow);
        grid->addWidget(treeWidget, 0, perRow + 1, 5, 1);
        grid->setColumnStretch(perRow + 2, 1);
    } else {
        grid->setColumnStretch(perRow, 1);
    }
    return page;
}

// Each button is recorded in m_buttons so refreshStates can enable it. The action is captured by
// value in the click handler.
QPushButton* TfrmUI::shortcutButton(const QString& caption, const QString& action, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setProperty("vxBig", true);
    b->setProperty(kActionProperty, action);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, action] { m_main.shortcut(action); });
    m_buttons.append(b);
    return b;
}

// The menu opens at the button's bottom-left corner. The button and menu are kept as a pair so
// refreshStates can grey a button whose menu offers nothing enabled.
QPushButton* TfrmUI::popupButton(const QString& caption, QMenu* menu, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setProperty("vxBig", true);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this,
            [b, menu] { menu->popup(b->mapToGlobal(QPoint(0, b->height()))); });
    m_popupButtons.append({b, menu});
    return b;
}

// The menu is a child of this window, which lets refreshStates find it with findChildren. When
// triggered, an action with a vxHolder runs only if the user has the holder's right; otherwise
// showNoRight is called. Every opening refreshes all states first.
QMenu* TfrmUI::popup(const QList<QPair<QString, QString>>& entries, bool salesPeriods) {
    auto* menu = new QMenu(this);
    for (const auto& [caption, action] : entries)
        menu->addAction(caption)->setProperty(kActionProperty, action);
    if (salesPeriods)
        addPeriodEntries(menu);
    connect(menu, &QMenu::triggered, this, [this](QAction* a) {
        const QString action = a->property(kActionProperty).toString();
        const QString holder = a->property("vxHolder").toString();
        if (!holder.isEmpty() && !m_main.hasRight(holder)) {
            m_main.showNoRight();
            return;
        }
        if (!action.isEmpty())
            m_main.shortcut(action);
    });
    connect(menu, &QMenu::aboutToShow, this, &TfrmUI::refreshStates);
    return menu;
}

// The period statistics open their by-bill or by-goods page, as the tree does.
void TfrmUI::addPeriodEntries(QMenu* menu) {
    for (const Period& p : kPeriods) {
        QMenu* sub = menu->addMenu(S(p.popupCaption));
        // The submenu's own action gets vxSubmenuOf, so refreshStates enables or greys the whole
        // submenu by the holder's availability.
        sub->menuAction()->setProperty("vxSubmenuOf", QString::fromLatin1(p.holder));
        QAction* bill = sub->addAction(QStringLiteral("按整单统计"));
        bill->setProperty(kActionProperty, QString::fromLatin1(p.byBill));
        // vxHolder makes the menu handler check the right on the holder before it runs the page.
        bill->setProperty("vxHolder", QString::fromLatin1(p.holder));
        QAction* goods = sub->addAction(QStringLiteral("按商品统计"));
        goods->setProperty(kActionProperty, QString::fromLatin1(p.byGoods));
        goods->setProperty("vxHolder", QString::fromLatin1(p.holder));
    }
}

// The tree has no parent until buttonTab puts it on a page. Its nodes are flat top-level items
// with the action stored in Qt::UserRole.
QTreeWidget* TfrmUI::tree(const char* name, const QList<QPair<QString, QString>>& nodes) {
    auto* t = new QTreeWidget;
    t->setObjectName(QString::fromLatin1(name));
    t->setHeaderHidden(true);
    t->setRootIsDecorated(false);
    t->setIndentation(8);
    for (const auto& [caption, action] : nodes) {
        auto* item = new QTreeWidgetItem(t, {caption});
        item->setData(0, Qt::UserRole, action);
    }
    connect(t, &QTreeWidget::itemClicked, this, &TfrmUI::treeClicked);
    return t;
}

// A node with an action runs it. A period node, found by its caption, opens periodMenu at the
// mouse position. A node that is neither does nothing.
void TfrmUI::treeClicked(QTreeWidgetItem* item) {
    const QString action = item->data(0, Qt::UserRole).toString();
    if (!action.isEmpty()) {
        m_main.shortcut(action);
        return;
    }
    for (const Period& p : kPeriods)
        if (item->text(0) == S(p.treeCaption))
            periodMenu(QString::fromLatin1(p.holder), QString::fromLatin1(p.byBill),
                       QString::fromLatin1(p.byGoods), QCursor::pos());
}

// Ends silently when the holder is unavailable and shows the no-right message when the user lacks
// the right. Otherwise a two-entry menu runs modally, and the chosen page opens through
// runMenuItem rather than shortcut. Dismissing the menu without a choice does nothing.
void TfrmUI::periodMenu(const QString& holder, const QString& byBill, const QString& byGoods,
                        const QPoint& at) {
    if (!m_main.isAvailable(holder))
        return;
    if (!m_main.hasRight(holder)) {
        m_main.showNoRight();
        return;
    }
    QMenu menu(this);
    QAction* bill = menu.addAction(QStringLiteral("按整单统计"));
    bill->setEnabled(m_main.isAvailable(byBill));
    QAction* goods = menu.addAction(QStringLiteral("按商品统计"));
    goods->setEnabled(m_main.isAvailable(byGoods));
    QAction* chosen = menu.exec(at);
    if (chosen == bill)
        m_main.runMenuItem(byBill);
    else if (chosen == goods)
        m_main.runMenuItem(byGoods);
}

// Shortcuts to windows that do not exist yet are greyed; rights are checked on the click.
void TfrmUI::refreshStates() {
    for (QPushButton* b : m_buttons) {
        const QString action = b->property(kActionProperty).toString();
        if (!action.isEmpty())
            b->setEnabled(m_main.isAvailable(action));
    }
    // findChildren searches recursively, so the period submenus created by addMenu are reached as
    // well.
    for (QMenu* menu : findChildren<QMenu*>())
        for (QAction* a : menu->actions()) {
            const QString action = a->property(kActionProperty).toString();
            if (!action.isEmpty())
                a->setEnabled(m_main.isAvailable(action));
            // Submenu actions carry no vxAction, so the holder alone decides their state.
            const QString holder = a->property("vxSubmenuOf").toString();
            if (!holder.isEmpty())
                a->setEnabled(m_main.isAvailable(holder));
        }
    // A button whose menu offers nothing would open an all-grey menu: it is greyed itself.
    for (const auto& [button, menu] : m_popupButtons) {
        // The menus were refreshed above, so this reads current states. A period submenu counts
        // through its own action's enabled state.
        const QList<QAction*> actions = menu->actions();
        const bool any = std::any_of(actions.begin(), actions.end(),
                                     [](const QAction* a) { return !a->isSeparator() && a->isEnabled(); });
        button->setEnabled(any);
        button->setToolTip(any ? QString() : NotAvailableText());
    }
    // Tooltips are set after enabling, so each greyed shortcut shows why it is off.
    for (QPushButton* b : m_buttons)
        b->setToolTip(b->isEnabled() ? QString() : NotAvailableText());
    for (QTreeWidget* t : {tvSXCH, tvCKJH, tvCK})
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = t->topLevelItem(i);
            QString action = item->data(0, Qt::UserRole).toString();
            // Period nodes are judged by their holder instead of their empty stored action.
            for (const Period& p : kPeriods)
                if (item->text(0) == S(p.treeCaption))
                    action = QString::fromLatin1(p.holder);
            const bool on = m_main.isAvailable(action);
            item->setDisabled(!on);
        }
}

// Returns the first push button on the given tab page, nested ones included, whose text matches
// the caption exactly. An out-of-range tab or no match gives nullptr.
QPushButton* TfrmUI::button(int tab, const QString& caption) const {
    QWidget* page = UIPage->widget(tab);
    if (!page)
        return nullptr;
    for (QPushButton* b : page->findChildren<QPushButton*>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

// Every close request is ignored, so neither the window's close button nor close() removes the
// home page.
void TfrmUI::closeEvent(QCloseEvent* event) {
    event->ignore();
}

} // namespace vx
