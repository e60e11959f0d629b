/*
 * Fills an account set with an invented trading and production firm through the program's own
 * services, so each check and posting runs as it would for a user. The order is company details,
 * lookup lists, departments and staff, warehouses, customers and suppliers, goods, and then a run
 * of days of bills. Generator::run keeps that order because later steps use the classes, codes and
 * names made by earlier ones. One seeded Rng drives every choice, so the same options give the
 * same data. The generator keeps its own stock per warehouse, changed only when a bill is
 * confirmed, and caps quantities by it. CreateDemoAccountSet makes the account set and discards it
 * if filling fails.
 */
#include "demo/DemoData.h"

#include "admin/SysSet.h"
#include "bills/BillService.h"
#include "common/Currency.h"
#include "common/Messages.h"
#include "common/Text.h"
#include "common/UserError.h"
#include "data/AccountSets.h"
#include "data/BulkLoad.h"
#include "data/Categories.h"
#include "data/UnitDm.h"
#include "masterdata/Employees.h"
#include "masterdata/Goods.h"
#include "masterdata/LookupLists.h"
#include "masterdata/TradingUnits.h"
#include "masterdata/Warehouses.h"

#include <QFile>
#include <QHash>
#include <QList>

#include <algorithm>
#include <stdexcept>

namespace vx::demo {

using namespace vx::bills;
using namespace vx::masterdata;

namespace {

// A small generator of our own, so that one seed gives the same firm with every library.
class Rng {
public:
    // The seed is spread by a fixed multiply-and-add before use, so equal seeds give equal
    // sequences.
    explicit Rng(quint32 seed) : m_state(seed * 2654435761u + 0x9E3779B9u) {}
    quint32 next() {
        // xorshift32
        quint32 x = m_state ? m_state : 0xA5A5A5A5u;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        m_state = x;
        return x;
    }
    // Needs hi >= lo; between(1, 3) is 1 + next() % 3. pick therefore needs a non-empty list,
    // since an empty one asks for between(0, -1).
    int between(int lo, int hi) { return lo + int(next() % quint32(hi - lo + 1)); } // inclusive
    // chance(35) is true when a draw from 1..100 is at most 35.
    bool chance(int percent) { return between(1, 100) <= percent; }
    template <class T> const T& pick(const QList<T>& list) { return list[between(0, int(list.size()) - 1)]; }
    // Swaps each position, from the end down, with a random one at or before it (Fisher–Yates).
    template <class T> void shuffle(QList<T>& list) {
        for (qsizetype i = list.size() - 1; i > 0; --i)
            list.swapItemsAt(i, between(0, int(i)));
    }

private:
    quint32 m_state;
};

// Answers what the flows ask: the next category name for a prompt, yes to a question. A
// warning or an error means the data did not go in as meant, which is a fault of this
// generator or of a service: it is kept and thrown.
class DemoMessages : public Messages {
public:
    // textInput returns this, and an empty answer reports ok as false, like a cancelled prompt.
    QString answer;
    // Only the last warning, error or notice is kept, since each overwrites it.
    QString failure;
    void information(const QString&, const QString&) override {}
    void warning(const QString& text, const QString&) override { failure = text; }
    void error(const QString& text, const QString&) override { failure = text; }
    // Every question is answered yes, so flows that ask for confirmation go on.
    bool question(const QString&, const QString&) override { return true; }
    void notice(const QString& text, const QString&) override { failure = text; }
    QString textInput(const QString&, const QString&, const QString&, bool* ok) override {
        if (ok)
            *ok = !answer.isEmpty();
        return answer;
    }
    // Called after a service call, so a warning the call raised stops the generator instead of
    // passing silently.
    void check() {
        if (!failure.isEmpty())
            throw UserError(MessageKind::Error, failure);
    }
};

// Cents become a Currency at scale -2, e.g. 1250 for 12.50.
QString money(qint64 cents) {
    return Currency::fromScaled(cents, -2).toString();
}

// ---------------------------------------------------------------- the catalogue

enum class Role { Trade, Material, Product };

// One leaf category of the goods tree, under a parent name. Its role decides which list, warehouse
// and flows its goods join.
struct Leaf {
    const char16_t* parent;
    const char16_t* name;
    Role role;
    int supplier; // index into the suppliers
    const char16_t* unit;
    int minCents, maxCents; // purchase price range
    // Each goods name is a brand plus one of these products; the spec is picked at random per
    // goods.
    QList<const char16_t*> products;
    QList<const char16_t*> specs;
};

// The sixteen brands. Each goods name takes one, and the brand index also enters the barcode.
const QList<const char16_t*>& Brands() {
    static const QList<const char16_t*> b = {u"鑫源", u"华丰", u"金盛", u"惠达", u"永安", u"佳美",
                                             u"顺发", u"宏达", u"恒通", u"利民", u"丰泰", u"瑞祥",
                                             u"新禾", u"东升", u"德隆", u"嘉禾"};
    return b;
}

// Thirteen leaves: eleven Trade, one Material and one Product. The material and production flows
// therefore work on those two leaves alone.
const QList<Leaf>& Catalogue() {
    static const QList<Leaf> leaves = {
        {u"食品饮料",
         u"饮料",
         Role::Trade,
         0,
         u"瓶",
         150,
         650,
         {u"矿泉水", u"纯净水", u"绿茶", u"冰红茶", u"橙汁", u"苹果醋", u"苏打水", u"柠檬茶"},
         {u"550ml", u"500ml", u"1.5L", u"330ml"}},
        {u"食品饮料",
         u"休闲零食",
         Role::Trade,
         0,
         u"袋",
         250,
         1800,
         {u"薯片", u"苏打饼干", u"牛肉干", u"瓜子", u"花生", u"夹心饼干", u"海苔", u"果冻"},
         {u"70g", u"100g", u"150g", u"200g"}},
        {u"食品饮料",
         u"粮油调味",
         Role::Trade,
         0,
         u"袋",
         600,
         6500,
         {u"大米", u"面粉", u"花生油", u"酱油", u"陈醋", u"食盐", u"白砂糖", u"挂面"},
         {u"5kg", u"2.5kg", u"1L", u"500ml", u"400g"}},
        {u"日用百货",
         u"清洁用品",
         Role::Trade,
         1,
         u"瓶",
         450,
         3800,
         {u"洗衣液", u"洗洁精", u"洗衣粉", u"消毒液", u"玻璃清洁剂", u"抽纸", u"卷纸", u"垃圾袋"},
         {u"2kg", u"1.5kg", u"500g", u"3层", u"45×50cm"}},
        {u"日用百货",
         u"个人护理",
         Role::Trade,
         1,
         u"支",
         500,
         4500,
         {u"牙膏", u"牙刷", u"洗发水", u"沐浴露", u"香皂", u"护手霜", u"毛巾", u"洗手液"},
         {u"120g", u"400ml", u"750ml", u"标准装"}},
        {u"日用百货",
         u"厨房用品",
         Role::Trade,
         1,
         u"个",
         800,
         9800,
         {u"不锈钢锅", u"菜刀", u"砧板", u"保鲜膜", u"保鲜盒", u"筷子", u"汤勺", u"炒锅"},
         {u"26cm", u"30cm", u"大号", u"中号", u"10双装"}},
        {u"五金工具",
         u"手动工具",
         Role::Trade,
         2,
         u"把",
         600,
         5800,
         {u"羊角锤", u"十字螺丝刀", u"一字螺丝刀", u"尖嘴钳", u"活动扳手", u"卷尺", u"美工刀", u"老虎钳"},
         {u"8寸", u"10寸", u"6寸", u"5m", u"中号"}},
        {u"五金工具",
         u"电动工具",
         Role::Trade,
         2,
         u"台",
         8800,
         42000,
         {u"手电钻", u"角磨机", u"电锤", u"热风枪", u"电动螺丝刀", u"曲线锯"},
         {u"500W", u"800W", u"12V", u"锂电款"}},
        {u"五金工具",
         u"紧固件",
         Role::Trade,
         2,
         u"盒",
         300,
         2500,
         {u"自攻螺丝", u"膨胀螺栓", u"六角螺母", u"平垫片", u"铁钉", u"拉铆钉", u"木螺丝"},
         {u"M4×20", u"M6×40", u"M8", u"100只装", u"500g"}},
        {u"文具办公",
         u"书写工具",
         Role::Trade,
         3,
         u"支",
         80,
         2800,
         {u"中性笔", u"圆珠笔", u"记号笔", u"荧光笔", u"铅笔", u"钢笔", u"白板笔"},
         {u"0.5mm", u"0.7mm", u"黑色", u"蓝色", u"红色"}},
        {u"文具办公",
         u"纸品本册",
         Role::Trade,
         3,
         u"本",
         150,
         3200,
         {u"笔记本", u"复印纸", u"便利贴", u"文件夹", u"档案袋", u"信封", u"账本"},
         {u"A4", u"A5", u"B5", u"70g", u"80g"}},
        {u"原材料",
         u"包装材料",
         Role::Material,
         4,
         u"个",
         60,
         900,
         {u"礼盒外箱", u"内衬托", u"手提袋", u"封口贴", u"彩印卡纸", u"珍珠棉", u"丝带", u"干燥剂"},
         {u"大号", u"中号", u"小号", u"标准"}},
        {u"自产成品",
         u"节日礼盒",
         Role::Product,
         4,
         u"盒",
         4500,
         16000,
         {u"坚果礼盒", u"饮品礼盒", u"粮油礼盒", u"文具礼盒", u"清洁礼盒", u"零食礼盒"},
         {u"豪华装", u"经典装", u"家庭装"}},
    };
    return leaves;
}

struct Supplier {
    const char16_t* name;
    const char16_t* addr;
    const char16_t* man;
};

// Index order matters here. Leaf::supplier, the switch to index 5 in goods() and the fixed 4 used
// for materials all address this list, and m_suppliers is filled in the same order.
const QList<Supplier>& Suppliers() {
    static const QList<Supplier> s = {
        {u"杭州鑫源食品有限公司", u"杭州市萧山区经济技术开发区建设二路318号", u"周建国"},
        {u"宁波惠达日用品有限公司", u"宁波市鄞州区首南西路88号", u"陈美华"},
        {u"永康宏达五金制品厂", u"金华市永康市五金城西区12幢", u"胡振华"},
        {u"义乌佳美文具批发部", u"金华市义乌市国际商贸城二区F座2210", u"楼晓燕"},
        {u"绍兴恒通包装材料有限公司", u"绍兴市柯桥区华舍街道蜀阜工业园", u"钱伟"},
        {u"湖州丰泰粮油贸易行", u"湖州市吴兴区环城北路666号", u"沈国强"},
    };
    return s;
}

struct Customer {
    const char16_t* name;
    int category; // 0 wholesale, 1 retail, 2 company
    const char16_t* man;
};

// Exactly one customer has category 1, and it comes first; every shop sale goes to it.
const QList<Customer>& Customers() {
    static const QList<Customer> c = {
        {u"零售散客", 1, u""},
        {u"城东惠民超市", 0, u"王丽"},
        {u"文一路便利店", 0, u"李强"},
        {u"下沙百佳超市", 0, u"赵敏"},
        {u"滨江家家乐超市", 0, u"孙志刚"},
        {u"拱墅区万家福便利店", 0, u"吴芳"},
        {u"临平好又多商行", 0, u"郑海"},
        {u"余杭兴旺五金店", 0, u"何建军"},
        {u"萧山鸿运建材商行", 0, u"马云飞"},
        {u"上城区文华文具店", 0, u"许静"},
        {u"西湖区晨光小卖部", 0, u"冯磊"},
        {u"富阳百货商店", 0, u"蒋玉兰"},
        {u"桐庐邻里生活超市", 0, u"韩涛"},
        {u"杭州明达物业管理有限公司", 2, u"杨帆"},
        {u"浙江云帆科技有限公司", 2, u"朱莉"},
        {u"杭州新锐装饰工程有限公司", 2, u"秦刚"},
        {u"杭州第十四中学后勤处", 2, u"尤建平"},
        {u"钱塘区东方酒店", 2, u"许婷"},
        {u"杭州安康养老服务中心", 2, u"吕洁"},
        {u"杭州顺丰汽车维修厂", 2, u"施东"},
    };
    return c;
}

struct Employee {
    const char16_t* name;
    const char16_t* sex;
    // Index into Departments().
    int dept;
};

const QList<const char16_t*>& Departments() {
    static const QList<const char16_t*> d = {u"销售部", u"采购部", u"仓储部",
                                             u"生产部", u"财务部", u"行政部"};
    return d;
}

// Indices 6 and 7 are the two department-2 staff that warehouses() names as keepers. Every
// department that handler() is asked for (0 to 3) has at least one person.
const QList<Employee>& Employees() {
    static const QList<Employee> e = {
        {u"张伟", u"男性", 0},   {u"刘洋", u"女性", 0},   {u"陈晨", u"男性", 0},   {u"林晓雯", u"女性", 0},
        {u"黄志强", u"男性", 1}, {u"周婷", u"女性", 1},   {u"徐海峰", u"男性", 2}, {u"孙丽娟", u"女性", 2},
        {u"高建明", u"男性", 3}, {u"罗小燕", u"女性", 3}, {u"郭明", u"男性", 3},   {u"梁慧", u"女性", 4},
        {u"宋文杰", u"男性", 5},
    };
    return e;
}

const QList<const char16_t*>& Streets() {
    static const QList<const char16_t*> s = {
        u"西湖区文三路",   u"拱墅区莫干山路", u"上城区解放路", u"滨江区江南大道",          u"钱塘区学林街",
        u"余杭区文一西路", u"萧山区金城路",   u"临平区迎宾路", u"富阳区富春街道江滨西大道"};
    return s;
}

// ---------------------------------------------------------------- numbers and texts

QString Ean13(const QString& twelve) {
    // Weights the twelve digits 1, 3, 1, 3 … from the left and appends the digit that brings the
    // sum up to a multiple of ten; a sum of 87 gives 3. Expects exactly twelve digits.
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (twelve[i].unicode() - u'0') * (i % 2 ? 3 : 1);
    return twelve + QChar(u'0' + (10 - sum % 10) % 10);
}

QString Mobile(Rng& r) {
    // A three-digit head plus eight zero-padded digits, eleven digits in all.
    static const QList<int> heads = {133, 135, 137, 138, 139, 150, 152, 158, 159, 177, 186, 189};
    return QString::number(r.pick(heads)) +
           QStringLiteral("%1").arg(r.between(0, 99999999), 8, 10, QChar(u'0'));
}

QString LandLine(Rng& r) {
    // A fixed prefix followed by seven zero-padded digits.
    return QStringLiteral("0571-8%1").arg(r.between(0, 9999999), 7, 10, QChar(u'0'));
}

QString Address(Rng& r) {
    return QStringLiteral("杭州市") + S(r.pick(Streets())) + QString::number(r.between(1, 999)) +
           QStringLiteral("号");
}

// ---------------------------------------------------------------- the generator

struct Goods {
    // The generator's own record of a saved goods: its code, its leaf and supplier indices, and
    // the prices in cents that bills use.
    QString code;
    Role role;
    int leaf;
    int supplier;
    qint64 inCents, outCents;
};

// Warehouse names shared by warehouses() and the bills; they are also the keys of m_stock.
const QString& MainCk() {
    static const QString s = QStringLiteral("总仓");
    return s;
}
const QString& ShopCk() {
    static const QString s = QStringLiteral("门市部仓库");
    return s;
}
const QString& MaterialCk() {
    static const QString s = QStringLiteral("原材料仓");
    return s;
}
const QString& ProductCk() {
    static const QString s = QStringLiteral("成品仓");
    return s;
}

class Generator {
public:
    // Each Generator runs once, and its members build up across run().
    Generator(Tdm& dm, const DemoOptions& o, const DemoProgress& progress)
        : m_dm(dm), m_o(o), m_progress(progress), m_rng(o.seed), m_bills(dm) {}

    DemoSummary run() {
        // Smaller runs are rejected before anything is written. With at least 21 days, the
        // stock-take day (days - 10) is day 11 or later.
        if (m_o.goods < 40 || m_o.days < 21)
            throw std::invalid_argument("a demo account set needs at least 40 goods and 21 days");
        // Six master-data steps plus one per day. step() reports before each step and counts
        // afterwards, so the last report shows total - 1 done.
        m_total = 6 + m_o.days;
        step(QStringLiteral("公司资料"));
        company();
        step(QStringLiteral("常用资料"));
        lookups();
        step(QStringLiteral("部门与职员"));
        employees();
        step(QStringLiteral("仓库"));
        warehouses();
        step(QStringLiteral("客户与供应商"));
        tradingUnits();
        step(QStringLiteral("商品资料"));
        goods();
        for (int d = 0; d < m_o.days; ++d) {
            m_day = d;
            // Dates run up to today: with 90 days, day 0 is today minus 89 and the last day is
            // today.
            m_date = m_o.today.addDays(d - m_o.days + 1);
            step(QStringLiteral("单据 ") + m_date.toString(Qt::ISODate));
            day();
        }
        return m_sum;
    }

private:
    void step(const QString& what) {
        if (m_progress)
            m_progress(m_done, m_total, what);
        ++m_done;
    }

    void company() {
        const QStringList values = {
            QStringLiteral("杭州禾丰商贸有限公司"),
            QStringLiteral("杭州市拱墅区湖州街168号禾丰大厦1层"),
            QStringLiteral("方志远"),
            QStringLiteral("0571-88236512"),
            QStringLiteral("0571-88236513"),
            QStringLiteral("service@hefeng-trade.example"),
            QStringLiteral("www.hefeng-trade.example"),
            QStringLiteral("310015"),
            QStringLiteral("日用百货、食品、五金、文具批发零售，自产节日礼盒。演示数据。")};
        // A false return from SaveCompany aborts the fill.
        if (!admin::SaveCompany(m_dm, values))
            throw UserError(MessageKind::Error, QStringLiteral("公司资料保存失败。"));
    }

    void lookups() {
        // Each lookup type is filled through one LookupList, in the given order.
        const auto fill = [&](int type, const QList<const char16_t*>& names) {
            LookupList list(m_dm, type);
            for (const char16_t* n : names)
                list.add(S(n));
        };
        QList<const char16_t*> units;
        for (const Leaf& l : Catalogue())
            if (!units.contains(l.unit))
                units.append(l.unit);
        fill(LookupDW, units);
        fill(LookupPinPai, Brands());
        fill(LookupMoneyType, {u"现金", u"银行转账", u"微信支付", u"支付宝"});
        fill(LookupShType, {u"送货上门", u"客户自提", u"物流托运"});
        fill(LookupCarNo, {u"浙A·3K562", u"浙A·7M019"});
        // The in and out types come from the members below, so otherStock can use the same texts
        // later.
        fill(LookupInType, m_inTypes);
        fill(LookupOutType, m_outTypes);
    }

    int addClass(const QString& table, std::optional<int> parent, const QString& name) {
        // A fresh DemoMessages per class: AddChildClass asks for the name through textInput, which
        // returns the answer set here.
        DemoMessages msg;
        msg.answer = name;
        CategoryMaintenance m(m_dm, msg, table);
        // No parent makes a top-level class; otherwise the node is built from the parent's id.
        const ClassNodeRef node = parent ? ClassNodeRef{false, *parent, 0, QString()} : ClassNodeRef::Root();
        const bool added = m.AddChildClass(node);
        msg.check();
        // A class that was not added, or was added without an id, stops the fill.
        if (!added || !m.lastAddedId())
            throw UserError(MessageKind::Error, QStringLiteral("分类保存失败：") + name);
        return *m.lastAddedId();
    }

    void employees() {
        // m_depts ends up indexed like Departments(), which Employee::dept and requisition() rely
        // on.
        for (const char16_t* d : Departments())
            m_depts.append(addClass(ZlEmployeeClassTable(), std::nullopt, S(d)));
        EmployeeService svc(m_dm);
        int n = 0;
        for (const Employee& e : Employees()) {
            EmployeeInput in;
            // Codes run E00001, E00002 … in list order.
            in.code = QStringLiteral("E%1").arg(++n, 5, 10, QChar(u'0'));
            in.name = S(e.name);
            in.sex = S(e.sex);
            in.phone = Mobile(m_rng);
            in.addr = Address(m_rng);
            // Hire dates fall 200 to 2500 days before today.
            in.inDate = m_o.today.addDays(-m_rng.between(200, 2500));
            in.state = QStringLiteral("在职");
            in.category = ClassPickText(m_depts[e.dept], S(Departments()[e.dept]));
            // check validates the input before saveNew. m_staff then collects the names by
            // department for handler().
            svc.check(in, true);
            svc.saveNew(in, false);
            m_staff[e.dept].append(in.name);
            ++m_sum.employees;
        }
    }

    void warehouses() {
        WarehouseService svc(m_dm);
        const struct {
            const QString& name;
            int keeper;
            const char16_t* note;
        } list[] = {{MainCk(), 6, u"批发发货仓"},
                    {ShopCk(), 7, u"门市零售"},
                    {MaterialCk(), 6, u"包装材料"},
                    {ProductCk(), 7, u"自产礼盒"}};
        for (const auto& w : list) {
            WarehouseInput in;
            in.name = w.name;
            in.addr = Address(m_rng);
            in.keeper = S(Employees()[w.keeper].name);
            in.phone = LandLine(m_rng);
            in.state = QStringLiteral("启用");
            in.note = S(w.note);
            svc.check(in, true);
            svc.saveNew(in);
            ++m_sum.warehouses;
        }
    }

    void tradingUnits() {
        const QString table = ZlCustomClassTable();
        // Two top-level classes, three customer subclasses and one supplier subclass. cusClasses
        // and cusNames are indexed by Customer::category.
        const int customers = addClass(table, std::nullopt, QStringLiteral("客户"));
        const int suppliers = addClass(table, std::nullopt, QStringLiteral("供应商"));
        const int cusClasses[] = {addClass(table, customers, QStringLiteral("批发客户")),
                                  addClass(table, customers, QStringLiteral("零售客户")),
                                  addClass(table, customers, QStringLiteral("单位客户"))};
        const int supClass = addClass(table, suppliers, QStringLiteral("签约供应商"));
        const QString cusNames[] = {QStringLiteral("批发客户"), QStringLiteral("零售客户"),
                                    QStringLiteral("单位客户")};
        TradingUnitService svc(m_dm);
        int n = 0;
        // Suppliers and customers share one K series, suppliers first. The six suppliers take
        // K00001 to K00006, and the customers follow.
        const auto save = [&](TradingUnitInput& in) {
            in.code = QStringLiteral("K%1").arg(++n, 5, 10, QChar(u'0'));
            in.state = QStringLiteral("启用");
            svc.check(in, true);
            svc.saveNew(in, false);
            return in.code;
        };
        for (const Supplier& s : Suppliers()) {
            TradingUnitInput in;
            in.name = S(s.name);
            in.addr = S(s.addr);
            in.man = S(s.man);
            in.phone = LandLine(m_rng);
            in.fax = LandLine(m_rng);
            in.bank = QStringLiteral("中国工商银行杭州分行");
            // Account and tax numbers are random digits in a fixed frame.
            in.account = QStringLiteral("1202%1%2")
                             .arg(m_rng.between(0, 99999999), 8, 10, QChar(u'0'))
                             .arg(m_rng.between(0, 9999999), 7, 10, QChar(u'0'));
            in.tax = QStringLiteral("91330%1MA2%2")
                         .arg(m_rng.between(100, 999))
                         .arg(m_rng.between(1000000, 9999999));
            in.category = ClassPickText(supClass, QStringLiteral("签约供应商"));
            // m_suppliers keeps the order of Suppliers(), so a supplier index picks its code.
            m_suppliers.append(save(in));
            ++m_sum.suppliers;
        }
        for (const Customer& c : Customers()) {
            TradingUnitInput in;
            in.name = S(c.name);
            in.man = S(c.man);
            // The retail walk-in gets no address or phone. Company customers get a landline and
            // wholesale ones a mobile.
            if (c.category != 1) {
                in.addr = Address(m_rng);
                in.phone = c.category == 2 ? LandLine(m_rng) : Mobile(m_rng);
            }
            in.category = ClassPickText(cusClasses[c.category], cusNames[c.category]);
            // Category 1 codes go to m_retail, all others to m_wholesale.
            const QString code = save(in);
            (c.category == 1 ? m_retail : m_wholesale).append(code);
            ++m_sum.customers;
        }
    }

    void goods() {
        // The category tree: the parents in catalogue order, each leaf under its parent.
        QHash<QString, int> parents;
        QList<int> leafIds;
        // A parent class is made the first time its name appears, so leaves sharing a parent land
        // under one class. leafIds is indexed like Catalogue().
        for (const Leaf& l : Catalogue()) {
            const QString p = S(l.parent);
            if (!parents.contains(p))
                parents.insert(p, addClass(ZlSpClassTable(), std::nullopt, p));
            leafIds.append(addClass(ZlSpClassTable(), parents.value(p), S(l.name)));
        }
        // Every (brand, product) pair of every leaf, so that no name repeats; a few of each
        // role first, then round the leaves until there are enough.
        QList<QList<QPair<int, int>>> pairs; // per leaf: (brand, product)
        for (const Leaf& l : Catalogue()) {
            QList<QPair<int, int>> p;
            // Brands × products per leaf, e.g. 16 × 8 gives 128 distinct names.
            for (int b = 0; b < Brands().size(); ++b)
                for (int i = 0; i < l.products.size(); ++i)
                    p.append({b, i});
            m_rng.shuffle(p);
            pairs.append(p);
        }
        const int leaves = int(Catalogue().size());
        QList<QPair<int, QPair<int, int>>> chosen; // (leaf, (brand, product))
        QList<int> taken(leaves, 0);
        // Materials and products stay a small share of the goods.
        const auto quota = [&](int leaf) {
            // Trade leaves may use all their pairs. Material and Product leaves stop at max(5,
            // goods / 30), e.g. 10 each for 300 goods.
            const Role role = Catalogue()[leaf].role;
            return role == Role::Trade ? int(pairs[leaf].size()) : std::max(5, m_o.goods / 30);
        };
        // Takes one goods per leaf per pass, leaves in order, until the count is reached. A pass
        // that adds nothing means every leaf is at its quota, and the request cannot be met.
        while (chosen.size() < m_o.goods) {
            bool any = false;
            for (int leaf = 0; leaf < leaves && chosen.size() < m_o.goods; ++leaf) {
                if (taken[leaf] >= quota(leaf))
                    continue;
                chosen.append({leaf, pairs[leaf][taken[leaf]++]});
                any = true;
            }
            if (!any)
                throw std::invalid_argument("the catalogue has too few goods");
        }
        // Grouped by leaf, so codes S00001 … run category by category.
        std::sort(chosen.begin(), chosen.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });

        GoodsService svc(m_dm);
        int n = 0;
        for (const auto& [leaf, pair] : chosen) {
            const Leaf& l = Catalogue()[leaf];
            Goods g;
            g.code = QStringLiteral("S%1").arg(++n, 5, 10, QChar(u'0'));
            g.role = l.role;
            g.leaf = leaf;
            // Each Trade goods of a supplier-0 leaf goes to supplier 5 with a 25 % chance.
            // Restocking and purchase returns follow g.supplier.
            g.supplier = l.role == Role::Trade && l.supplier == 0 && m_rng.chance(25) ? 5 : l.supplier;
            // The purchase price is drawn from the leaf's range and cut down to whole tens of
            // cents.
            g.inCents = m_rng.between(l.minCents, l.maxCents) / 10 * 10;
            const int markup = l.role == Role::Material ? 0 : m_rng.between(22, 48);
            // Markup is 22–48 %, or none for materials, rounded to the nearest 10 cents. For
            // example, 1230 at 30 % gives 1599, then +5 and cut gives 1600.
            g.outCents = (g.inCents * (100 + markup) / 100 + 5) / 10 * 10;
            GoodsInput in;
            in.code = g.code;
            in.name = S(Brands()[pair.first]) + S(l.products[pair.second]);
            in.spec = S(m_rng.pick(l.specs));
            in.brand = S(Brands()[pair.first]);
            in.unit = S(l.unit);
            // Twelve digits: a fixed two, then five from the leaf's supplier and the brand
            // (supplier 2 and brand 3 give 05177), then the serial n padded to five. Ean13 adds
            // the thirteenth.
            in.barcode = Ean13(QStringLiteral("69%1%2")
                                   .arg(5100 + l.supplier * 37 + pair.first, 5, 10, QChar(u'0'))
                                   .arg(n, 5, 10, QChar(u'0')));
            in.category = ClassPickText(leafIds[leaf], S(l.name));
            in.inPrice = money(g.inCents);
            in.outPrice = money(g.outCents);
            in.low = QStringLiteral("10");
            in.hi = QStringLiteral("500");
            in.state = QStringLiteral("启用");
            svc.check(in, true);
            // After saving, the goods' index in m_goods joins its role's list; bills refer to
            // goods by that index.
            svc.saveNew(in, false);
            (l.role == Role::Trade      ? m_trade
             : l.role == Role::Material ? m_material
                                        : m_product)
                .append(m_goods.size());
            m_goods.append(g);
            ++m_sum.goods;
        }
    }

    // ------------------------------------------------------------ bills

    qint64& stock(const QString& ck, int goods) { return m_stock[ck][goods]; }

    // Quantities are whole units; the price is in cents.
    BillLine line(int goods, qint64 qty, qint64 priceCents) {
        BillLine l;
        l.spCode = m_goods[goods].code;
        l.spQty = Currency::fromInt(qty);
        l.spPrice = Currency::fromScaled(priceCents, -2);
        return l;
    }

    // Needs staff in that department, since pick needs a non-empty list.
    QString handler(int dept) { return m_rng.pick(m_staff[dept]); }

    // Bills of the last days are partly left as drafts, as an office finds them in the morning.
    bool leaveDraft() { return m_day >= m_o.days - 4 && m_rng.chance(35); }

    // Saves the bill and, unless it is left a draft, confirms it; then the stock as this generator
    // sees it follows the posting.
    bool enter(BillDocument doc, const QList<QPair<QString, QPair<int, qint64>>>& moves, bool draft) {
        // The bill carries the generated day's date.
        doc.header.dDate = m_date;
        const BillDocument saved = m_bills.saveNew(doc);
        ++m_sum.bills;
        // A draft is saved but neither confirmed nor counted in the generator's stock.
        if (draft) {
            ++m_sum.drafts;
            return false;
        }
        m_bills.confirm(saved.billCode());
        m_sum.confirmed.append(saved.billCode());
        // The stock changes only after confirm has returned.
        for (const auto& [ck, move] : moves)
            stock(ck, move.first) += move.second;
        return true;
    }

    BillDocument business(BillCode type, const QString& ck, const QString& unit, int dept) {
        BillDocument d;
        d.type = type;
        d.header.ckName = ck;
        d.header.cusCode = unit;
        d.header.billMan = handler(dept);
        // Payment is drawn from three of the four payment lookups.
        d.header.moneyType = S(m_rng.pick(QList<const char16_t*>{u"现金", u"银行转账", u"微信支付"}));
        d.header.shType = S(m_rng.pick(QList<const char16_t*>{u"送货上门", u"客户自提", u"物流托运"}));
        return d;
    }

    // Goods of `pool` the warehouse holds at least `min` of, in a shuffled order.
    QList<int> inStock(const QString& ck, const QList<int>& pool, qint64 min) {
        QList<int> r;
        // Missing entries count as 0, so a min of 0 returns the whole pool.
        for (int g : pool)
            if (m_stock[ck].value(g) >= min)
                r.append(g);
        m_rng.shuffle(r);
        return r;
    }

    void purchase(const QString& ck, int supplier, const QList<int>& goods, int minQty, int maxQty) {
        if (goods.isEmpty())
            return;
        BillDocument d = business(BillCode::JH, ck, m_suppliers[supplier], 1);
        QList<QPair<QString, QPair<int, qint64>>> moves;
        for (int g : goods) {
            // The quantity is rounded down to a multiple of 5 and then raised by 5, so a range of
            // 40–120 gives 45–125.
            const qint64 qty = m_rng.between(minQty, maxQty) / 5 * 5 + 5;
            // Suppliers' prices move a little from one delivery to the next.
            const qint64 price = m_goods[g].inCents * m_rng.between(95, 105) / 100;
            d.lines.append(line(g, qty, price));
            moves.append({ck, {g, qty}});
        }
        enter(d, moves, leaveDraft());
    }

    void restock() {
        QHash<int, QList<int>> bySupplier;
        // Trade goods under 25 in the main warehouse are grouped by their supplier and bought in
        // bills of at most 15 lines.
        for (int g : m_trade)
            if (stock(MainCk(), g) < 25)
                bySupplier[m_goods[g].supplier].append(g);
        for (int s = 0; s < Suppliers().size(); ++s) {
            QList<int> list = bySupplier.value(s);
            while (!list.isEmpty()) {
                purchase(MainCk(), s, list.mid(0, 15), 40, 120);
                list = list.mid(15);
            }
        }
        QList<int> materials;
        for (int g : m_material)
            if (stock(MaterialCk(), g) < 60)
                materials.append(g);
        // Materials under 60 are bought from supplier 4; purchase skips an empty list.
        purchase(MaterialCk(), 4, materials, 150, 400);
    }

    void sale(const QString& ck, const QString& unit, const QList<int>& pool, int lines, int maxQty,
              bool paid) {
        // Only goods the warehouse holds are offered, and each quantity is capped by the stock, so
        // the booked stock never goes below zero.
        const QList<int> avail = inStock(ck, pool, 1);
        if (avail.isEmpty())
            return;
        BillDocument d = business(BillCode::XS, ck, unit, 0);
        QList<QPair<QString, QPair<int, qint64>>> moves;
        qint64 total = 0;
        for (int g : avail.mid(0, lines)) {
            const qint64 qty = std::min<qint64>(m_rng.between(1, maxQty), stock(ck, g));
            d.lines.append(line(g, qty, m_goods[g].outCents));
            moves.append({ck, {g, -qty}});
            total += qty * m_goods[g].outCents;
        }
        // Cash sales are paid at once; wholesale customers pay some bills later.
        if (paid || m_rng.chance(55))
            d.header.getedMoney = Currency::fromScaled(total, -2);
        enter(d, moves, leaveDraft());
        // Every sale, draft or not, is remembered for salesReturn, with the goods actually put on
        // lines.
        m_recentSales.append({ck, unit, avail.mid(0, lines)});
    }

    void salesReturn() {
        if (m_recentSales.isEmpty())
            return;
        // Picks a past sale at random. Its first one or two goods come back, one or two each, into
        // the same warehouse.
        const Sale s = m_recentSales[m_rng.between(0, int(m_recentSales.size()) - 1)];
        BillDocument d = business(BillCode::XT, s.ck, s.unit, 0);
        d.header.billNote = QStringLiteral("包装破损退回");
        QList<QPair<QString, QPair<int, qint64>>> moves;
        for (int g : s.goods.mid(0, m_rng.between(1, 2))) {
            const qint64 qty = m_rng.between(1, 2);
            d.lines.append(line(g, qty, m_goods[g].outCents));
            moves.append({s.ck, {g, qty}});
        }
        enter(d, moves, leaveDraft());
    }

    void purchaseReturn() {
        // Needs at least 30 in stock. The supplier of the first shuffled goods decides the bill,
        // and up to three of that supplier's goods go back, 2 to 6 each.
        const QList<int> avail = inStock(MainCk(), m_trade, 30);
        if (avail.isEmpty())
            return;
        const int supplier = m_goods[avail.first()].supplier;
        BillDocument d = business(BillCode::TH, MainCk(), m_suppliers[supplier], 1);
        d.header.billNote = QStringLiteral("质量问题退货");
        QList<QPair<QString, QPair<int, qint64>>> moves;
        for (int g : avail) {
            if (m_goods[g].supplier != supplier || d.lines.size() >= 3)
                continue;
            const qint64 qty = m_rng.between(2, 6);
            d.lines.append(line(g, qty, m_goods[g].inCents));
            moves.append({MainCk(), {g, -qty}});
        }
        enter(d, moves, leaveDraft());
    }

    void transfer() {
        QList<int> goods;
        // Goods nearly out in the shop but plentiful in the main warehouse, at most 20 per bill.
        for (int g : m_trade)
            if (stock(ShopCk(), g) < 6 && stock(MainCk(), g) >= 30)
                goods.append(g);
        m_rng.shuffle(goods);
        goods = goods.mid(0, 20);
        if (goods.isEmpty())
            return;
        BillDocument d;
        d.type = BillCode::DB;
        d.header.outCk = MainCk();
        d.header.inCk = ShopCk();
        d.header.billMan = handler(2);
        QList<QPair<QString, QPair<int, qint64>>> moves;
        for (int g : goods) {
            // Main stock is at least 30, so half of it is at least 15 and each line moves 10 to
            // 20. Each line makes two moves, one out of the main warehouse and one into the shop.
            const qint64 qty = std::min<qint64>(m_rng.between(10, 20), stock(MainCk(), g) / 2);
            d.lines.append(line(g, qty, m_goods[g].inCents));
            moves.append({MainCk(), {g, -qty}});
            moves.append({ShopCk(), {g, qty}});
        }
        enter(d, moves, leaveDraft());
    }

    BillDocument requisition(BillCode type, const QString& ck) {
        BillDocument d;
        d.type = type;
        d.header.ckName = ck;
        // Production-side bills carry department index 3 and its staff as requester, with
        // warehouse staff as handler.
        d.header.deptId = m_depts[3];
        d.header.lrMan = handler(3);
        d.header.billMan = handler(2);
        return d;
    }

    void materialIssue(BillCode type) {
        // LR issues up to four materials held at 20 or more, capped by stock. LT returns up to two
        // materials whatever their stock, 2 to 6 each, back in. An empty selection makes no bill.
        const QList<int> avail = inStock(MaterialCk(), m_material, type == BillCode::LR ? 20 : 0);
        BillDocument d = requisition(type, MaterialCk());
        QList<QPair<QString, QPair<int, qint64>>> moves;
        for (int g : avail.mid(0, type == BillCode::LR ? 4 : 2)) {
            const qint64 qty = type == BillCode::LR
                                   ? std::min<qint64>(m_rng.between(15, 40), stock(MaterialCk(), g))
                                   : m_rng.between(2, 6);
            d.lines.append(line(g, qty, m_goods[g].inCents));
            moves.append({MaterialCk(), {g, type == BillCode::LR ? -qty : qty}});
        }
        if (type == BillCode::LT)
            d.header.billNote = QStringLiteral("生产余料退回");
        if (!d.lines.isEmpty())
            enter(d, moves, leaveDraft());
    }

    void production() {
        // Two random products come into the finished-goods warehouse, 10 to 30 each; no materials
        // are taken off for them.
        BillDocument d = requisition(BillCode::SC, ProductCk());
        QList<int> goods = m_product;
        m_rng.shuffle(goods);
        QList<QPair<QString, QPair<int, qint64>>> moves;
        for (int g : goods.mid(0, 2)) {
            const qint64 qty = m_rng.between(10, 30);
            d.lines.append(line(g, qty, m_goods[g].inCents));
            moves.append({ProductCk(), {g, qty}});
        }
        enter(d, moves, leaveDraft());
    }

    void otherStock(BillCode type) {
        BillDocument d;
        d.type = type;
        d.header.ckName = MainCk();
        d.header.billMan = handler(2);
        QList<QPair<QString, QPair<int, qint64>>> moves;
        // RK uses the first in-type and one of suppliers 0–3. Each of that supplier's trade goods
        // joins with a 20 % chance, up to three lines.
        if (type == BillCode::RK) {
            d.header.inOutType = S(m_inTypes[0]);
            const int supplier = m_rng.between(0, 3);
            d.header.cusCode = m_suppliers[supplier];
            for (int g : m_trade) {
                if (m_goods[g].supplier != supplier || !m_rng.chance(20) || d.lines.size() >= 3)
                    continue;
                const qint64 qty = m_rng.between(2, 10);
                d.lines.append(line(g, qty, m_goods[g].inCents));
                moves.append({MainCk(), {g, qty}});
            }
        } else {
            // CK uses a random out-type and up to two goods held at 10 or more, 1 to 3 each.
            d.header.inOutType = S(m_rng.pick(m_outTypes));
            for (int g : inStock(MainCk(), m_trade, 10).mid(0, 2)) {
                const qint64 qty = m_rng.between(1, 3);
                d.lines.append(line(g, qty, m_goods[g].inCents));
                moves.append({MainCk(), {g, -qty}});
            }
        }
        if (!d.lines.isEmpty())
            enter(d, moves, leaveDraft());
    }

    // The shop's stock-take: counted figures a little off the books here and there.
    void stockTake() {
        BillDocument d;
        d.type = BillCode::PD;
        d.header.ckName = ShopCk();
        d.header.billMan = handler(2);
        d.header.billNote = QStringLiteral("月末门市盘点");
        QList<QPair<QString, QPair<int, qint64>>> moves;
        // Up to 25 shop goods, sorted by index so the bill lists them in goods order.
        QList<int> goods = inStock(ShopCk(), m_trade, 1).mid(0, 25);
        std::sort(goods.begin(), goods.end());
        for (int g : goods) {
            const qint64 books = stock(ShopCk(), g);
            // The counted figure is the book figure shifted by -2 to +1, mostly unchanged, and
            // never below zero; the move books the difference.
            const qint64 counted = std::max<qint64>(0, books + m_rng.pick(QList<int>{-2, -1, 0, 0, 0, 0, 1}));
            BillLine l;
            l.spCode = m_goods[g].code;
            l.spPdQty = Currency::fromInt(counted);
            d.lines.append(l);
            moves.append({ShopCk(), {g, counted - books}});
        }
        // The stock-take is always confirmed, never left as a draft.
        enter(d, moves, false);
    }

    void day() {
        const int d = m_day;
        // Day 0 only books opening stock. Trade goods go per supplier in bills of up to 20 lines,
        // 65 to 205 each, and all materials at 305 to 605.
        if (d == 0) {
            // Opening stock: every supplier delivers the whole range.
            for (int s = 0; s < Suppliers().size(); ++s) {
                QList<int> list;
                for (int g : m_trade)
                    if (m_goods[g].supplier == s)
                        list.append(g);
                for (qsizetype i = 0; i < list.size(); i += 20)
                    purchase(MainCk(), s, list.mid(i, 20), 60, 200);
            }
            purchase(MaterialCk(), 4, m_material, 300, 600);
            return;
        }
        // The schedule runs on the day index. Transfers come every four days from day 1, wholesale
        // sales on every day but Sunday, a shop sale daily, and the rest each on its own
        // remainder.
        if (d == 1 || d % 4 == 1)
            transfer();
        const bool sunday = m_date.dayOfWeek() == 7;
        if (!sunday) {
            const int wholesale = m_rng.between(1, 2);
            for (int i = 0; i < wholesale; ++i)
                sale(MainCk(), m_rng.pick(m_wholesale), m_trade, m_rng.between(3, 8), 24, false);
        }
        // m_retail holds exactly the one retail customer.
        sale(ShopCk(), m_retail.first(), m_trade, m_rng.between(2, 6), 4, true);
        if (d % 3 == 2)
            sale(ProductCk(), m_rng.pick(m_wholesale), m_product, 2, 8, false);
        if (d % 3 == 0)
            restock();
        if (d % 7 == 2)
            salesReturn();
        if (d % 10 == 5)
            purchaseReturn();
        if (d % 5 == 1)
            materialIssue(BillCode::LR);
        if (d % 15 == 8)
            materialIssue(BillCode::LT);
        if (d % 5 == 3)
            production();
        if (d % 12 == 6)
            otherStock(BillCode::RK);
        if (d % 9 == 4)
            otherStock(BillCode::CK);
        // With at least 21 days, this falls on day 11 or later.
        if (d == m_o.days - 10)
            stockTake();
    }

    // What salesReturn needs of a past sale.
    struct Sale {
        QString ck, unit;
        QList<int> goods;
    };

    Tdm& m_dm;
    DemoOptions m_o;
    DemoProgress m_progress;
    Rng m_rng;
    BillService m_bills;
    DemoSummary m_sum;
    int m_done = 0, m_total = 0;
    int m_day = 0;
    QDate m_date;
    QList<const char16_t*> m_inTypes = {u"赠品入库", u"样品入库", u"盘盈入库"};
    QList<const char16_t*> m_outTypes = {u"样品出库", u"报损出库", u"内部领用"};
    QList<int> m_depts;
    QHash<int, QStringList> m_staff; // by department
    QStringList m_suppliers, m_wholesale, m_retail;
    QList<Goods> m_goods;
    QList<int> m_trade, m_material, m_product;
    // Stock as the generator has booked it, keyed by warehouse name and then goods index, in
    // units.
    QHash<QString, QHash<int, qint64>> m_stock;
    // Grows with every sale and is never pruned.
    QList<Sale> m_recentSales;
};

} // namespace

DemoSummary FillDemoData(Tdm& dm, const DemoOptions& options, const DemoProgress& progress) {
    // A fresh generator for each call.
    return Generator(dm, options, progress).run();
}

DemoSummary FillDemoAccountSet(const QString& appPath, const QString& name, const DemoOptions& options,
                               const DemoProgress& progress) {
    // Hundreds of bills are hundreds of commits: the disk is synced once, at the end.
    db::BulkLoadWrites writes(AccountSetPath(appPath, name.trimmed()));
    DemoSummary summary;
    {
        // The data module lives in this block, so it is destroyed before finish(). DBType and the
        // name are set before DataModuleCreate connects by them. The operator is set afterwards,
        // and the fill runs as admin.
        DemoMessages messages;
        Tdm dm(appPath, messages);
        dm.DBType = DBTypeLocal;
        dm.CurDBName = name.trimmed();
        dm.DataModuleCreate();
        dm.CurUserCode = QStringLiteral("admin");
        dm.CurUserName = QStringLiteral("admin");
        summary = FillDemoData(dm, options, progress);
    }
    // Reached only after the fill returned and the data module was gone.
    writes.finish();
    return summary;
}

// Stored as the account set's note by CreateDemoAccountSet.
QString DemoAccountSetNote() {
    return QStringLiteral("演示账套：杭州禾丰商贸有限公司，近三个月的业务");
}

DemoSummary CreateDemoAccountSet(const QString& appPath, const QString& name, const QString& password,
                                 const DemoOptions& options, const DemoProgress& progress) {
    // The list attachment is closed at the end of this block, before the fill opens the new
    // account set.
    EnsureDataFiles(appPath);
    {
        db::Attachment list;
        ConnectLocalList(list, appPath);
        CreateAccountSet(list, appPath, name, DemoAccountSetNote(), password);
    }
    // A failure while filling removes the half-made account set and rethrows; a failure while
    // creating it is not caught here.
    try {
        return FillDemoAccountSet(appPath, name, options, progress);
    } catch (...) {
        DiscardAccountSet(appPath, name);
        throw;
    }
}

void DiscardAccountSet(const QString& appPath, const QString& name) {
    // Removes the list row for the trimmed name in its own transaction, then deletes the file; the
    // result of the file removal is not checked.
    const QString n = name.trimmed();
    db::Attachment list;
    ConnectLocalList(list, appPath);
    db::Transaction tr(list);
    db::Query q(list, QStringLiteral("DELETE FROM MUTILDBTABLE WHERE DBNAME=:n"));
    q.bind(QStringLiteral("n"), n);
    q.execute(tr);
    tr.commit();
    QFile::remove(AccountSetPath(appPath, n));
}

} // namespace vx::demo
