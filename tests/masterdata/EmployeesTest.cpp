/*
 * Tests the employee master data. EmployeeService stores and loads rows, and EmployeeFlow adds the
 * dialog's checks and messages on top. Every test starts with department 2, created by the
 * constructor, which each `person` points at. The tests cover automatic staff numbers, the
 * default-handler switch stored in the settings and the ini file, the order in which CheckData
 * refuses fields, changing a staff number while editing, deleting, the list and picker queries,
 * numbering by two modules on one set at once, and the operation log.
 */
#include "masterdata/Employees.h"

#include "common/IniFile.h"
#include "testutil/TestDb.h"

#include <QSet>

#include <latch>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace vx::masterdata;

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class EmployeesTest : public ::testing::Test {
protected:
    // Every `person` names category "2)...", so this row must exist before any save.
    EmployeesTest() {
        fx.exec(S("INSERT INTO ZLEMPLOYEECLASS (ID, PARENTID, CLASSNAME) VALUES (2, 0, '销售部')"));
    }
    // Only the code and name vary between people. Sex, state, department and start date are fixed,
    // so any other difference in a test comes from a deliberate change.
    static EmployeeInput person(const char* code, const char* name) {
        EmployeeInput in;
        in.code = S(code);
        in.name = S(name);
        in.sex = S("男性");
        in.state = S("在职");
        in.category = S("2)销售部");
        in.inDate = QDate(2024, 3, 1);
        return in;
    }
    QString count(const QString& sql) { return fx.scalar(S("SELECT COUNT(*) FROM ") + sql); }
    const test::RecordedMessage& last() { return *fx.messages().last(); }
    // Reads the DefaultEmp entry of the SysSet section straight from the ini file, apart from the
    // in-memory settings.
    QString iniDefault() { return IniFile(fx.dm().iniPath()).readString(S("SysSet"), S("DefaultEmp")); }

    // Declared before `svc` and `flow`, so the data module exists when they are built from it.
    test::DmFixture fx;
    EmployeeService svc{fx.dm()};
    EmployeeFlow flow{fx.dm()};
};

TEST_F(EmployeesTest, SavingWithTheDefaultSwitchMakesTheNextBillsHandler) {
    // An empty code asks for an automatic number, which here is E00001. The name is stored trimmed
    // with its quote kept, IMCODE is built from the name, and the employed state is stored as
    // TRUE.
    EmployeeInput in = person("", " 欧'阳 ");
    in.makeDefault = true;
    QString code;
    ASSERT_TRUE(flow.SaveAddRecord(in, true, &code));
    EXPECT_EQ(code, S("E00001"));
    EXPECT_EQ(
        fx.scalar(S("SELECT EMPNAME||'|'||EMPSEX||'|'||EMPINDATE||'|'||EMPSTATE||'|'||IMCODE||'|'||CLASSID"
                    " FROM ZLEMPLOYEE")),
        S("欧'阳|男性|2024-03-01|TRUE|OY|2"));
    // The default handler must show up in all three places: the in-memory settings, the ini file,
    // and GetDefaultEmp.
    EXPECT_EQ(fx.dm().Set.DefaultEmp, S("欧'阳"));
    EXPECT_EQ(iniDefault(), S("欧'阳"));
    EXPECT_EQ(fx.dm().GetDefaultEmp(), S("欧'阳"));
    EXPECT_TRUE(svc.load(S("E00001")).makeDefault);

    // Not ticking the switch never clears the default.
    ASSERT_TRUE(flow.SaveAddRecord(person("E2", "李四"), false));
    EXPECT_EQ(iniDefault(), S("欧'阳"));
    EXPECT_FALSE(svc.load(S("E2")).makeDefault);
}

TEST_F(EmployeesTest, CheckDataRefusesInTheDialogsOrder) {
    // E1 exists, so the duplicate case below has something to collide with.
    svc.saveNew(person("E1", "张三"), false);
    struct Case {
        const char* what;
        std::function<void(EmployeeInput&)> spoil;
        const char* text;
        const char* field;
    };
    // Some cases also clear a later field. The name case clears the sex as well, yet the name
    // message is expected, which proves the earlier field is checked first.
    const QList<Case> cases = {
        {"number", [](EmployeeInput& e) { e.code.clear(); }, "工号不能为空。", "edtCode"},
        {"name",
         [](EmployeeInput& e) {
             e.name.clear();
             e.sex.clear();
         },
         "姓名不能为空。", "edtName"},
        {"sex", [](EmployeeInput& e) { e.sex.clear(); }, "请选择性别。", "cbbSex"},
        {"department",
         [](EmployeeInput& e) {
             e.category.clear();
             e.state.clear();
         },
         "请选择所属分类。", "edtClass"},
        {"state", [](EmployeeInput& e) { e.state.clear(); }, "请选择职员状态。", "cbbState"},
        {"duplicate", [](EmployeeInput& e) { e.code = S("E1 "); }, "系统已存在相同的工号。", "edtCode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmployeeInput in = person("E2", "张三");
        c.spoil(in);
        const InputCheck r = flow.CheckData(in, true);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.field, S(c.field));
        EXPECT_EQ(last().text, S(c.text));
        EXPECT_EQ(last().kind, MessageKind::Warning);
    }
    EXPECT_TRUE(flow.CheckData(person("E2", "张三"), true).ok) << "names may repeat";
    EXPECT_EQ(count(S("ZLEMPLOYEE")), S("1"));
}

TEST_F(EmployeesTest, EditingMayChangeTheStaffNumberButNotToAnotherOnes) {
    svc.saveNew(person("E1", "张三"), false);
    svc.saveNew(person("E2", "李四"), false);
    EmployeeInput in = svc.load(S("E1"));
    EXPECT_EQ(in.category, S("2)销售部"));
    EXPECT_EQ(in.inDate, QDate(2024, 3, 1));
    in.code = S("E2");
    in.name = S("张三丰");
    // The edit is refused and the row stays untouched, with the old name still stored under E1.
    EXPECT_FALSE(flow.SaveEditRecord(S("E1"), in));
    EXPECT_EQ(last().kind, MessageKind::Warning);
    EXPECT_EQ(last().text, S("系统已存在相同工号，请重新输入。"));
    EXPECT_EQ(fx.scalar(S("SELECT EMPNAME FROM ZLEMPLOYEE WHERE EMPCODE='E1'")), S("张三"));

    in.code = S("E9");
    in.state = S("离职");
    // The key moves to E9. IMCODE is rebuilt from the new name as ZSF, the left state is stored as
    // FALSE, and no row remains under E1.
    ASSERT_TRUE(flow.SaveEditRecord(S("E1"), in));
    EXPECT_EQ(fx.scalar(S("SELECT EMPNAME||'|'||EMPSTATE||'|'||IMCODE FROM ZLEMPLOYEE WHERE EMPCODE='E9'")),
              S("张三丰|FALSE|ZSF"));
    EXPECT_EQ(count(S("ZLEMPLOYEE WHERE EMPCODE='E1'")), S("0"));
}

TEST_F(EmployeesTest, DeletingNeedsNoUsageTestAndBillsKeepTheName) {
    svc.saveNew(person("E1", "张三"), false);
    fx.exec(S("INSERT INTO BUSBILL (BILLCODE, BILLMAN) VALUES ('XS.1', '张三')"));
    // The first confirmation is declined and the second accepted.
    fx.messages().answers = {false, true};
    EXPECT_FALSE(flow.DelRecord(S("E1")));
    EXPECT_EQ(last().text, S("是否真的要删除该员工资料。"));
    EXPECT_TRUE(flow.DelRecord(S("E1")));
    EXPECT_EQ(count(S("ZLEMPLOYEE")), S("0"));
    // The bill keeps the handler's name as text, so deleting the employee leaves it as it was.
    EXPECT_EQ(fx.scalar(S("SELECT BILLMAN FROM BUSBILL")), S("张三"));
    // An empty code is refused with a message that there is no record.
    EXPECT_FALSE(flow.DelRecord(QString()));
    EXPECT_EQ(last().text, S("当前没有员工记录。"));
}

TEST_F(EmployeesTest, ListAndPickerQueries) {
    svc.saveNew(person("E1", "张三"), false);
    EmployeeInput left = person("E2", "张四");
    left.state = S("离职");
    svc.saveNew(left, false);
    // EMPCODE is found by column name, so the query's column order does not matter.
    auto codes = [&](const BoundSql& q) {
        QStringList r;
        const db::ResultTable t = FetchBound(fx.dm(), q);
        for (const auto& row : t.rows)
            r.append(db::toText(row[t.columnIndex(S("EMPCODE"))]));
        return r;
    };
    // Both names start with the same character, but only the employed person is offered.
    EXPECT_EQ(codes(EmployeePickQuery({{}, S("张")})), QStringList{S("E1")}) << "only employed staff";
    EXPECT_EQ(codes(EmployeePickQuery({{2}, QString()})), QStringList{S("E1")});
    ListFilter f;
    f.field = S("EmpState");
    f.key = S("离职");
    EXPECT_EQ(codes(EmployeeListQuery(f)), QStringList{S("E2")});
    f.key = S("在职");
    EXPECT_EQ(codes(EmployeeListQuery(f)), QStringList{S("E1")});
    // A key that matches neither state returns no rows.
    f.key = S("是");
    EXPECT_TRUE(codes(EmployeeListQuery(f)).isEmpty());
    EXPECT_EQ(codes(EmployeeListQuery({})), (QStringList{S("E1"), S("E2")}));

    // IMCODE is cleared first so the regenerated code can be seen; E2's name gives ZS.
    fx.exec(S("UPDATE ZLEMPLOYEE SET IMCODE=NULL"));
    ASSERT_TRUE(flow.MakeIMCodes({}));
    EXPECT_EQ(last().text, S("生成拼音简码成功。刷新数据后可看到效果"));
    EXPECT_EQ(fx.scalar(S("SELECT IMCODE FROM ZLEMPLOYEE WHERE EMPCODE='E2'")), S("ZS"));
    fx.exec(S("DELETE FROM ZLEMPLOYEE"));
    // With no rows at all, MakeIMCodes refuses and says so.
    EXPECT_FALSE(flow.MakeIMCodes({}));
    EXPECT_EQ(last().text, S("当前没有职员记录。"));
}

// A second workstation on the same account set (embedded: a second attachment in this process).
TEST_F(EmployeesTest, TwoWorkstationsDrawDifferentAutomaticNumbersAndATypedDuplicateIsRefused) {
    SilentMessages silent;
    Tdm second(fx.dm().AppPath, silent);
    second.CurDBName = fx.dm().CurDBName;
    second.DataModuleCreate();
    EmployeeService other(second);

    // Both draw at the same moment, round after round; a number the other one stored first is drawn again.
    QStringList codes;
    // Each round releases both threads together through the latch. Eight rounds of two saves must
    // give 16 different numbers and 16 rows.
    for (int round = 0; round < 8; ++round) {
        std::latch start(2);
        QString mine, theirs;
        std::string failure;
        std::thread t([&] {
            start.arrive_and_wait();
            try {
                theirs = other.saveNew(person("", "乙"), true);
            } catch (const std::exception& e) {
                failure = e.what();
            }
        });
        start.arrive_and_wait();
        EXPECT_NO_THROW(mine = svc.saveNew(person("", "甲"), true));
        t.join();
        // An exception in the other thread is caught there and compared here, so a failure is
        // reported instead of ending the process.
        EXPECT_EQ(failure, std::string());
        EXPECT_NE(mine, theirs);
        codes << mine << theirs;
    }
    EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), 16);
    EXPECT_EQ(count(S("ZLEMPLOYEE")), S("16"));

    // A typed number the first workstation stored is refused, by the look-up and by the key.
    try {
        // The service refuses a typed duplicate with an InputError that names the code field.
        other.saveNew(person(codes[0].toUtf8().constData(), "丙"), false);
        ADD_FAILURE() << "a typed duplicate was stored";
    } catch (const InputError& e) {
        EXPECT_EQ(e.text(), S("系统已存在相同的工号。"));
        EXPECT_EQ(e.field(), S("edtCode"));
    }
    // A direct INSERT that skips the service's look-up must be stopped by the unique key on
    // EMPCODE.
    db::Transaction tr(second.conn());
    db::Query q(second.conn(), S("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME) VALUES (:c, '丙')"));
    q.bind(S("c"), codes[1]);
    try {
        q.execute(tr);
        ADD_FAILURE() << "the key let a duplicate through";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.isUniqueViolation()) << e.text().toStdString();
    }
}

} // namespace

// A new staff number is logged as a change of the key with the rest that changed, not as a row
// that vanished.
TEST_F(EmployeesTest, ANewStaffNumberIsLoggedAsAChange) {
    svc.saveNew(person("E1", "张三"), false);
    EmployeeInput in = svc.load(S("E1"));
    in.code = S("E9");
    in.phone = S("123");
    svc.saveEdit(S("E1"), in);
    // Takes the newest OPLOG row by LOGID, which is the entry written by the edit above.
    const QString detail =
        fx.scalar(S("SELECT FIRST 1 OPERATION || '|' || DETAIL FROM OPLOG ORDER BY LOGID DESC"));
    EXPECT_TRUE(detail.startsWith(S("修改资料|"))) << detail.toStdString();
    EXPECT_TRUE(detail.contains(S("\"EMPCODE\":[\"E1\",\"E9\"]"))) << detail.toStdString();
    // The phone was unset before the edit, so its old value is accepted as either null or an empty
    // string.
    EXPECT_TRUE(detail.contains(S("\"EMPPHONE\":[null,\"123\"]")) ||
                detail.contains(S("\"EMPPHONE\":[\"\",\"123\"]")))
        << detail.toStdString();
    EXPECT_FALSE(detail.contains(S("EMPNAME"))) << "unchanged columns are left out";
}
