/*
 * Fills an empty account set with sample master data and shoots the master data pages and their
 * dialogs. AddSampleAccountSet builds goods categories through SampleTree, which drives the
 * category maintenance and answers its name prompt through NamingMessages. It then adds lookup
 * lists, employees, goods, trading units and warehouses through their services.
 * RenderMasterDataShots opens each page from the main window menu and shoots it. Through
 * shootModal it opens the page's dialogs, filling some fields in the setup callback before each
 * shot. The category names and rows it selects are those of the sample data.
 */
#include "MasterDataShots.h"

#include "Shoot.h"
#include "app/UnitMain.h"
#include "common/Messages.h"
#include "data/Categories.h"
#include "data/UnitDm.h"
#include "masterdata/Employees.h"
#include "masterdata/Goods.h"
#include "masterdata/LookupLists.h"
#include "masterdata/TradingUnits.h"
#include "masterdata/Warehouses.h"
#include "masterdata/ui/Unit_CkInfo.h"
#include "masterdata/ui/Unit_Custom.h"
#include "masterdata/ui/Unit_EditCkInfo.h"
#include "masterdata/ui/Unit_EditCustom.h"
#include "masterdata/ui/Unit_EditEmp.h"
#include "masterdata/ui/Unit_EditSp.h"
#include "masterdata/ui/Unit_Emp.h"
#include "masterdata/ui/Unit_Group.h"
#include "masterdata/ui/Unit_SelectCk.h"
#include "masterdata/ui/Unit_SelectCustom.h"
#include "masterdata/ui/Unit_SelectEmp.h"
#include "masterdata/ui/Unit_SelectSp.h"
#include "masterdata/ui/Unit_ZlSp.h"
#include "ui/AppContext.h"
#include "ui/ClassTreeView.h"
#include "ui/DataGrid.h"
#include "ui/Unit_ClassSelect.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>
#include <stdexcept>

namespace vx {

using namespace vx::masterdata;

namespace {

// Answers the category dialog's name prompt with the name given.
class NamingMessages : public SilentMessages {
public:
    // The answer to return; left empty, the prompt counts as cancelled.
    QString name;
    // Every text prompt gets the same answer whatever its title, label or default; ok is only
    // written when a pointer is given.
    QString textInput(const QString&, const QString&, const QString&, bool* ok) override {
        if (ok)
            *ok = !name.isEmpty();
        return name;
    }
};

// A category tree built as the category dialog builds it.
class SampleTree {
public:
    // Holds the data module and the category table name; each add works on that table.
    SampleTree(Tdm& dm, const QString& table) : m_dm(dm), m_table(table) {}
    // A top-level category (parent 0) or one under `parent`; returns "12)饮料".
    QString add(const QString& name, const QString& parent = {}) {
        // Each call gets a fresh prompt answerer and maintenance object, so each added category
        // gets exactly the name passed in.
        NamingMessages ask;
        ask.name = name;
        CategoryMaintenance m(m_dm, ask, m_table);
        // A parent is given as pick text: for "12)饮料" the id comes from ClassIdOfPickText and the
        // name is the part after ')'.
        const bool ok =
            parent.isEmpty()
                ? m.AddChildClass(ClassNodeRef::Root())
                : m.AddChildClass(ClassNodeRef{false, ClassIdOfPickText(parent), 0, parent.section(u')', 1)});
        // A refused add, or one that reports no new id, throws and stops building the sample set.
        if (!ok || !m.lastAddedId())
            throw std::runtime_error("category not added");
        return ClassPickText(*m.lastAddedId(), name);
    }

private:
    Tdm& m_dm;
    QString m_table;
};

// EAN-13 with its check digit.
QString Ean13(const QString& twelve) {
    // Digits at even positions weigh 1 and at odd positions 3. For 690123450001 the sum is 69, so
    // the check digit is (10 - 9) % 10 = 1, giving 6901234500011. The outer % 10 turns a sum
    // ending in 0 into digit 0 rather than 10. The input must hold twelve digits.
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += twelve[i].digitValue() * (i % 2 ? 3 : 1);
    return twelve + QString::number((10 - sum % 10) % 10);
}

// Adds the 32 sample goods, two of them stopped. Each is filed under the category pick text that
// cls maps its class name to.
void addGoods(Tdm& dm, const QMap<QString, QString>& cls) {
    struct Item {
        const char* cls;
        const char* name;
        const char* spec;
        const char* unit;
        const char* brand;
        const char* in;
        const char* out;
        // Most items are in use; only the entries that list false are saved as stopped.
        bool inUse = true;
    };
    const Item items[] = {
        {"手动工具", "一字螺丝刀", "6*100mm", "把", "恒力", "4.5", "6.8"},
        {"手动工具", "十字螺丝刀", "6*150mm", "把", "恒力", "5.2", "7.5"},
        {"手动工具", "活动扳手", "10寸", "把", "恒力", "18", "25"},
        {"手动工具", "尖嘴钳", "6寸", "把", "恒力", "12", "16.5"},
        {"手动工具", "羊角锤", "0.5kg", "把", "铁牛", "22", "30"},
        {"手动工具", "钢卷尺", "5m", "个", "铁牛", "8", "12"},
        {"电动工具", "手电钻", "500W", "台", "劲风", "168", "229"},
        {"电动工具", "角磨机", "750W", "台", "劲风", "199", "268"},
        {"电动工具", "电锤", "800W", "台", "劲风", "320", "429", false},
        {"紧固件", "自攻螺丝", "M4*20", "包", "恒力", "3.5", "5"},
        {"紧固件", "膨胀螺栓", "M8*80", "包", "恒力", "9", "13"},
        {"紧固件", "六角螺母", "M6", "包", "恒力", "2.8", "4"},
        {"饮用水", "矿泉水", "550ml", "瓶", "清泉", "0.8", "1.5"},
        {"饮用水", "纯净水", "4.5L", "桶", "清泉", "5", "8"},
        {"饮用水", "苏打水", "350ml", "瓶", "清泉", "2.2", "3.5"},
        {"果汁饮料", "橙汁", "1L", "瓶", "果园", "6.5", "9.9"},
        {"果汁饮料", "苹果汁", "1L", "瓶", "果园", "6.8", "9.9"},
        {"果汁饮料", "葡萄汁", "500ml", "瓶", "果园", "3.8", "5.5"},
        {"茶饮料", "绿茶", "500ml", "瓶", "山岚", "2.5", "3.5"},
        {"茶饮料", "乌龙茶", "500ml", "瓶", "山岚", "2.8", "4"},
        {"茶饮料", "柠檬茶", "330ml", "罐", "山岚", "2.2", "3"},
        {"书写工具", "中性笔", "0.5mm 黑色", "支", "墨韵", "0.9", "1.5"},
        {"书写工具", "圆珠笔", "0.7mm 蓝色", "支", "墨韵", "0.6", "1"},
        {"书写工具", "记号笔", "双头", "支", "墨韵", "1.8", "3"},
        {"书写工具", "铅笔", "HB", "支", "墨韵", "0.4", "0.8"},
        {"纸品本册", "笔记本", "A5 80页", "本", "书香", "3.2", "5"},
        {"纸品本册", "复印纸", "A4 70g", "包", "书香", "18", "24"},
        {"纸品本册", "便利贴", "76*76mm", "本", "书香", "1.5", "2.5"},
        {"日用百货", "抽纸", "三层 130抽", "包", "柔云", "2.6", "3.9"},
        {"日用百货", "洗洁精", "1.5kg", "瓶", "柔云", "7.5", "11"},
        {"日用百货", "垃圾袋", "45*50cm", "卷", "柔云", "3", "4.5"},
        {"日用百货", "晾衣架", "10只装", "包", "柔云", "9.8", "15", false},
    };
    GoodsService goods(dm);
    int n = 0;
    for (const Item& it : items) {
        GoodsInput in;
        in.name = QString::fromUtf8(it.name);
        in.spec = QString::fromUtf8(it.spec);
        in.unit = QString::fromUtf8(it.unit);
        in.brand = QString::fromUtf8(it.brand);
        // A class name missing from cls yields an empty category; every class used in items is in
        // the map that AddSampleAccountSet builds.
        in.category = cls.value(QString::fromUtf8(it.cls));
        in.inPrice = QString::fromUtf8(it.in);
        in.outPrice = QString::fromUtf8(it.out);
        in.hi = QStringLiteral("500");
        in.low = QStringLiteral("10");
        in.state = it.inUse ? QStringLiteral("启用") : QStringLiteral("停用");
        // Every third item (n = 2, 5, 8, …) gets no barcode. The rest are numbered from n + 1, so
        // the first item uses 690123450001.
        if (n % 3 != 2)
            in.barcode = Ean13(QStringLiteral("69012345%1").arg(n + 1, 4, 10, QLatin1Char('0')));
        ++n;
        in.code = goods.nextCode(); // as the dialog's automatic code fills it in
        // Each input is checked and then saved, with the next code already filled in.
        goods.check(in, true);
        goods.saveNew(in, true);
    }
}

// Builds the trading unit categories, two top-level ones with two children under the first. It
// then adds eight units, one of them stopped.
void addTradingUnits(Tdm& dm) {
    SampleTree tree(dm, ZlCustomClassTable());
    const QString customers = tree.add(QStringLiteral("客户"));
    const QString wholesale = tree.add(QStringLiteral("批发客户"), customers);
    const QString retail = tree.add(QStringLiteral("零售客户"), customers);
    const QString suppliers = tree.add(QStringLiteral("供应商"));
    struct Unit {
        QString cls;
        const char* name;
        const char* man;
        const char* phone;
        const char* addr;
        bool inUse = true;
    };
    const Unit units[] = {
        {wholesale, "华北五金批发部", "王经理", "010-88886666", "北京市丰台区南三环西路18号"},
        {wholesale, "远航商贸有限公司", "赵经理", "020-87654321", "广州市天河区体育西路101号"},
        {retail, "城东便利店", "刘女士", "0571-86012345", "杭州市上城区解放路66号"},
        {retail, "新华文具店", "陈先生", "021-64321234", "上海市徐汇区漕溪北路9号"},
        {retail, "老街杂货铺", "钱师傅", "0575-85123456", "绍兴市越城区仓桥直街", false},
        {suppliers, "恒力工具厂", "孙厂长", "0579-85551234", "浙江省永康市五金城三区"},
        {suppliers, "清泉饮品有限公司", "周经理", "0571-88123456", "杭州市余杭区仓前街道"},
        {suppliers, "书香纸业", "吴先生", "0512-66778899", "苏州市吴中区木渎镇"},
    };
    TradingUnitService svc(dm);
    for (const Unit& u : units) {
        TradingUnitInput in;
        in.name = QString::fromUtf8(u.name);
        in.man = QString::fromUtf8(u.man);
        in.phone = QString::fromUtf8(u.phone);
        in.addr = QString::fromUtf8(u.addr);
        in.category = u.cls;
        in.state = u.inUse ? QStringLiteral("启用") : QStringLiteral("停用");
        // The code comes from the service before check and save, as for goods and employees.
        in.code = svc.nextCode();
        svc.check(in, true);
        svc.saveNew(in, true);
    }
}

// Adds three departments as categories and five employees, the last one no longer employed; only
// one is made the default.
void addEmployees(Tdm& dm) {
    SampleTree tree(dm, ZlEmployeeClassTable());
    const QString store = tree.add(QStringLiteral("仓储部"));
    const QString sales = tree.add(QStringLiteral("销售部"));
    const QString finance = tree.add(QStringLiteral("财务部"));
    struct Person {
        QString cls;
        const char* name;
        const char* sex;
        const char* phone;
        QDate since;
        bool employed = true;
    };
    const Person staff[] = {
        {store, "张三", "男性", "13800001111", QDate(2019, 3, 1)},
        {sales, "李四", "男性", "13800002222", QDate(2020, 7, 15)},
        {sales, "王芳", "女性", "13800003333", QDate(2021, 5, 10)},
        {finance, "赵敏", "女性", "13800004444", QDate(2018, 9, 1)},
        {sales, "孙强", "男性", "13800005555", QDate(2017, 2, 20), false},
    };
    EmployeeService svc(dm);
    for (const Person& p : staff) {
        EmployeeInput in;
        in.name = QString::fromUtf8(p.name);
        in.sex = QString::fromUtf8(p.sex);
        in.phone = QString::fromUtf8(p.phone);
        in.addr = QStringLiteral("杭州市");
        in.inDate = p.since;
        in.state = p.employed ? QStringLiteral("在职") : QStringLiteral("离职");
        in.category = p.cls;
        // makeDefault is true for one name only, so exactly one employee is the default.
        in.makeDefault = in.name == QStringLiteral("李四");
        in.code = svc.nextCode();
        svc.check(in, true);
        svc.saveNew(in, true);
    }
}

// Adds three warehouses; the first is the default and the last is stopped. No code is set, and
// saveNew takes only the input.
void addWarehouses(Tdm& dm) {
    WarehouseService svc(dm);
    const struct {
        const char* name;
        const char* addr;
        const char* keeper;
        const char* phone;
        bool inUse;
        bool isDefault;
    } stores[] = {
        {"主仓", "一号库房", "张三", "0571-86011234", true, true},
        {"门市仓", "临街门市后间", "李四", "0571-86015678", true, false},
        {"退货仓", "二号库房", "张三", "0571-86011234", false, false},
    };
    for (const auto& s : stores) {
        WarehouseInput in;
        in.name = QString::fromUtf8(s.name);
        in.addr = QString::fromUtf8(s.addr);
        in.keeper = QString::fromUtf8(s.keeper);
        in.phone = QString::fromUtf8(s.phone);
        in.state = s.inUse ? QStringLiteral("启用") : QStringLiteral("停用");
        in.makeDefault = s.isDefault;
        svc.check(in, true);
        svc.saveNew(in);
    }
}

// Adds each given row to the grid's selection without clearing it. Rows are counted in the proxy
// model, so they are the rows as shown after any sorting or filtering.
void select(DataGrid* grid, const QList<int>& rows) {
    for (int r : rows)
        grid->view()->selectionModel()->select(grid->proxy()->index(r, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace

// Category pick texts come first because the goods need them. Lookup entries follow, then the
// records, with employees before the rest.
void AddSampleAccountSet(AppContext& ctx) {
    Tdm& dm = ctx.dm;
    SampleTree goodsTree(dm, ZlSpClassTable());
    QMap<QString, QString> cls;
    // Three of the four top-level goods categories get children; 日用百货 stays a top-level leaf and
    // its goods are filed straight under it.
    const QString tools = goodsTree.add(QStringLiteral("五金工具"));
    for (const QString& n :
         {QStringLiteral("手动工具"), QStringLiteral("电动工具"), QStringLiteral("紧固件")})
        cls.insert(n, goodsTree.add(n, tools));
    const QString drinks = goodsTree.add(QStringLiteral("饮料"));
    for (const QString& n : {QStringLiteral("饮用水"), QStringLiteral("果汁饮料"), QStringLiteral("茶饮料")})
        cls.insert(n, goodsTree.add(n, drinks));
    const QString office = goodsTree.add(QStringLiteral("文具办公"));
    for (const QString& n : {QStringLiteral("书写工具"), QStringLiteral("纸品本册")})
        cls.insert(n, goodsTree.add(n, office));
    cls.insert(QStringLiteral("日用百货"), goodsTree.add(QStringLiteral("日用百货")));

    const struct {
        int type;
        QStringList names;
    } lookups[] = {
        {LookupDW,
         {QStringLiteral("个"), QStringLiteral("把"), QStringLiteral("台"), QStringLiteral("包"),
          QStringLiteral("瓶"), QStringLiteral("桶"), QStringLiteral("罐"), QStringLiteral("支"),
          QStringLiteral("本"), QStringLiteral("卷"), QStringLiteral("箱")}},
        {LookupPinPai,
         {QStringLiteral("恒力"), QStringLiteral("铁牛"), QStringLiteral("劲风"), QStringLiteral("清泉"),
          QStringLiteral("果园"), QStringLiteral("山岚"), QStringLiteral("墨韵"), QStringLiteral("书香"),
          QStringLiteral("柔云")}},
        {LookupColor,
         {QStringLiteral("黑色"), QStringLiteral("白色"), QStringLiteral("红色"), QStringLiteral("蓝色")}},
    };
    // Each name is added to its lookup list through a new LookupList object per entry.
    for (const auto& l : lookups)
        for (const QString& n : l.names)
            LookupList(dm, l.type).add(n);

    addEmployees(dm); // first: 张三 is E00001
    addGoods(dm, cls);
    addTradingUnits(dm);
    addWarehouses(dm);
}

// Each page is reached with runMenuItem and cast to its class. When the active page is of another
// type its dialogs are skipped, but the page shot is still taken.
void RenderMasterDataShots(AppContext& ctx, TfrmMain& main, shots::Shooter& s) {
    // Goods: the page, a category with marked rows in multi-select mode, and its dialogs.
    main.runMenuItem(QStringLiteral("mmSpInfo"));
    s.shoot(&main, QStringLiteral("Page_mmSpInfo"));
    if (auto* goods = dynamic_cast<TfrmZlSp*>(main.activePage())) {
        s.shootModal(
            QStringLiteral("TfrmEditSp"), [&] { goods->btnAdd->click(); },
            [](QWidget* w) {
                auto* dlg = qobject_cast<TfrmEditSp*>(w);
                dlg->edtName->setText(QStringLiteral("内六角扳手"));
                dlg->edtKG->setText(QStringLiteral("9件套"));
                dlg->edtDW->setText(QStringLiteral("套"));
            });
        // Current row 2 is set before the edit button is clicked, so the edit dialog opens on the
        // third row.
        goods->DBGrid->setCurrentRow(2);
        s.shootModal(QStringLiteral("TfrmEditSp_edit"), [&] { goods->btnMod->click(); });
        s.shootModal(
            QStringLiteral("TfrmClassSelect"), [&] { goods->btnClass->click(); },
            [](QWidget* w) {
                auto* dlg = qobject_cast<TfrmClassSelect*>(w);
                // findItems searches the whole tree; value(0) yields null when the name is
                // missing, and the selection is then left as it was.
                if (QTreeWidgetItem* item =
                        dlg->TreeView1->findItems(QStringLiteral("果汁饮料"), Qt::MatchRecursive).value(0))
                    dlg->TreeView1->setCurrentItem(item);
            });
        s.shootModal(QStringLiteral("TfrmSetCol"), [&] { goods->N8->trigger(); });
        s.shootModal(QStringLiteral("TfrmExcelToSp"), [&] { goods->btnPrint->click(); });

        if (QTreeWidgetItem* item =
                goods->tvClass->findItems(QStringLiteral("五金工具"), Qt::MatchRecursive).value(0))
            goods->tvClass->setCurrentItem(item);
        // The checkbox is turned on before rows are marked and turned off after the shot, so later
        // shots find the page back in its usual mode.
        goods->CheckBox1->setChecked(true);
        select(goods->DBGrid, {1, 3, 4});
        s.shoot(&main, QStringLiteral("TfrmZlSp_batch"));
        goods->CheckBox1->setChecked(false);
    }

    main.runMenuItem(QStringLiteral("mmCustom"));
    s.shoot(&main, QStringLiteral("Page_mmCustom"));
    if (auto* units = dynamic_cast<TfrmZlCustom*>(main.activePage())) {
        s.shootModal(
            QStringLiteral("TfrmEditCustom"), [&] { units->btnAdd->click(); },
            [](QWidget* w) {
                auto* dlg = qobject_cast<TfrmEditCustom*>(w);
                dlg->edtName->setText(QStringLiteral("华南零售店"));
                dlg->edtMan->setText(QStringLiteral("黄小姐"));
                dlg->edtPhone->setText(QStringLiteral("020-83456789"));
            });
        s.shootModal(QStringLiteral("TfrmExcelToCustom"), [&] { units->btnPrint->click(); });
    }

    main.runMenuItem(QStringLiteral("mmEmp"));
    s.shoot(&main, QStringLiteral("Page_mmEmp"));
    if (auto* staff = dynamic_cast<TfrmZlEmployee*>(main.activePage())) {
        s.shootModal(
            QStringLiteral("TfrmEditEmployee"), [&] { staff->btnAdd->click(); },
            [](QWidget* w) { qobject_cast<TfrmEditEmployee*>(w)->edtName->setText(QStringLiteral("周杰")); });
        s.shootModal(QStringLiteral("TfrmExceltoEmp"), [&] { staff->btnPrint->click(); });
    }

    main.runMenuItem(QStringLiteral("mmCkInfo"));
    s.shoot(&main, QStringLiteral("Page_mmCkInfo"));
    if (auto* stores = dynamic_cast<TfrmZlCkInfo*>(main.activePage())) {
        s.shootModal(
            QStringLiteral("TfrmEditCkInfo"), [&] { stores->btnAdd->click(); },
            [](QWidget* w) {
                auto* dlg = qobject_cast<TfrmEditCkInfo*>(w);
                dlg->edtCode->setText(QStringLiteral("分仓"));
                dlg->edtAddr->setText(QStringLiteral("三号库房"));
            });
        // A separate view dialog parented to the warehouse page, opened through ViewRecord on the
        // default warehouse inside the modal shot.
        TfrmEditCkInfo view(ctx, stores);
        s.shootModal(QStringLiteral("TfrmEditCkInfo_view"), [&] { view.ViewRecord(QStringLiteral("主仓")); });
    }

    // The pickers a bill opens.
    {
        TfrmSelectSp pickSp(ctx, &main);
        // FCKName is set before PrepareSpInfo is called; the first row is then made current.
        pickSp.FCKName = QStringLiteral("主仓");
        pickSp.PrepareSpInfo(QStringLiteral("XS"));
        pickSp.gdGrid->setCurrentRow(0);
        s.shoot(&pickSp, QStringLiteral("TfrmSelectSp"));
        TfrmSelectCustom pickCus(ctx, &main);
        pickCus.Prepare();
        s.shoot(&pickCus, QStringLiteral("TfrmSelectCustom"));
        TfrmSelectEmp pickEmp(ctx, &main);
        pickEmp.Prepare();
        s.shoot(&pickEmp, QStringLiteral("TfrmSelectEmp"));
        TfrmSelectCk pickCk(ctx, &main);
        pickCk.Prepare();
        s.shoot(&pickCk, QStringLiteral("TfrmSelectCk"));
    }

    // A lookup list from the menu, and its input dialog.
    s.shootModal(
        QStringLiteral("TfrmGroup"), [&] { main.runMenuItem(QStringLiteral("mmDW")); },
        [&](QWidget* w) {
            auto* group = qobject_cast<TfrmGroup*>(w);
            // The input dialog is shot from inside the list dialog's setup callback, while the
            // list dialog is still open.
            s.shootModal(
                QStringLiteral("TfrmEditType"), [&] { group->btnAdd->click(); },
                [](QWidget* e) { qobject_cast<TfrmEditType*>(e)->edtName->setText(QStringLiteral("打")); });
        });
}

} // namespace vx
