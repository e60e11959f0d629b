/*
 * Checks that automatic coding survives a race for goods, trading units and employees. Two data
 * modules attached to the same account set are each offered the next code before either one saves.
 * Both then save through the dialog's CheckData and SaveAddRecord with the automatic-coding switch
 * on. The first save keeps the offered code, the second is stored under another code, and neither
 * shows a message. Each entry in `kinds` also inserts the category row that its input's "id)name"
 * text points to.
 */
#include "masterdata/Employees.h"
#include "masterdata/Goods.h"
#include "masterdata/TradingUnits.h"

#include "common/UserError.h"
#include "testutil/TestDb.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace vx;
using namespace vx::masterdata;

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// One input dialog as it runs with automatic coding on: the code it offers, then CheckData and
// SaveAddRecord with the switch on. Returns the code stored, or empty when the dialog stopped.
struct DialogKind {
    const char* name;
    const char* table;
    const char* codeColumn;
    // Inserts the category whose id matches the number before ')' in that kind's `in.category`;
    // the ids are 1, 3 and 2.
    const char* setup;
    std::function<QString(Tdm&)> offer;
    std::function<QString(Tdm&, Messages&, const QString& offered, const QString& name)> save;
};

const DialogKind kinds[] = {
    {"goods", "ZLSPINFO", "SPCODE", "INSERT INTO ZLSPCLASS (ID, PARENTID, CLASSNAME) VALUES (1, 0, '五金')",
     [](Tdm& dm) { return GoodsService(dm).nextCode(); },
     [](Tdm& dm, Messages& m, const QString& offered, const QString& name) {
         GoodsInput in;
         in.code = offered;
         in.name = name;
         in.category = S("1)五金");
         in.state = S("启用");
         GoodsFlow flow(dm, m);
         QString code;
         // An empty string covers both a check that refused and a save that failed, and `theirs`
         // is tested against it.
         if (!flow.CheckData(in, true, true).ok || !flow.SaveAddRecord(in, true, &code))
             return QString();
         return code;
     }},
    {"trading units", "ZLCUSTOM", "CUSCODE",
     "INSERT INTO ZLCUSTOMCLASS (ID, PARENTID, CLASSNAME) VALUES (3, 0, '批发客户')",
     [](Tdm& dm) { return TradingUnitService(dm).nextCode(); },
     [](Tdm& dm, Messages& m, const QString& offered, const QString& name) {
         TradingUnitInput in;
         in.code = offered;
         in.name = name;
         in.category = S("3)批发客户");
         in.state = S("启用");
         TradingUnitFlow flow(dm, m);
         QString code;
         if (!flow.CheckData(in, true, true).ok || !flow.SaveAddRecord(in, true, &code))
             return QString();
         return code;
     }},
    {"employees", "ZLEMPLOYEE", "EMPCODE",
     "INSERT INTO ZLEMPLOYEECLASS (ID, PARENTID, CLASSNAME) VALUES (2, 0, '销售部')",
     [](Tdm& dm) { return EmployeeService(dm).nextCode(); },
     [](Tdm& dm, Messages& m, const QString& offered, const QString& name) {
         EmployeeInput in;
         in.code = offered;
         in.name = name;
         in.sex = S("男性");
         in.state = S("在职");
         in.category = S("2)销售部");
         EmployeeFlow flow(dm, m);
         QString code;
         if (!flow.CheckData(in, true, true).ok || !flow.SaveAddRecord(in, true, &code))
             return QString();
         return code;
     }},
};

// Two workstations open the input dialog at the same time, so both are offered the same next
// code; both save through the dialog's own check, and both rows are stored under different codes.
TEST(AutoCodeCollision, BothWorkstationsSaveWhenOfferedTheSameCode) {
    for (const DialogKind& k : kinds) {
        SCOPED_TRACE(k.name);
        test::DmFixture fx;
        fx.exec(S(k.setup));
        test::ScriptedMessages theirMessages;
        // A second module with its own scripted messages, opened on the same AppPath and
        // CurDBName, stands in for a second workstation on the same set.
        Tdm second(fx.dm().AppPath, theirMessages);
        second.CurDBName = fx.dm().CurDBName;
        second.DataModuleCreate();
        second.CurUserName = QStringLiteral("clerk");

        const QString offeredHere = k.offer(fx.dm());
        const QString offeredThere = k.offer(second);
        ASSERT_FALSE(offeredHere.isEmpty());
        // Both offers are taken before either save, so they are the same code; this is the
        // collision under test.
        ASSERT_EQ(offeredHere, offeredThere);

        // This module saves first, so it must keep the offered code, and the second save has to be
        // moved to a different one.
        const QString mine = k.save(fx.dm(), fx.messages(), offeredHere, S("甲"));
        const QString theirs = k.save(second, theirMessages, offeredThere, S("乙"));
        EXPECT_EQ(mine, offeredHere);
        EXPECT_FALSE(theirs.isEmpty());
        EXPECT_NE(theirs, mine);
        EXPECT_TRUE(fx.messages().log.isEmpty());
        EXPECT_TRUE(theirMessages.log.isEmpty())
            << theirMessages.log.value(0).text.toStdString() << " was shown";
        // Two distinct codes in the table prove that both rows were stored and neither overwrote
        // the other.
        EXPECT_EQ(fx.scalar(S("SELECT COUNT(DISTINCT ") + S(k.codeColumn) + S(") FROM ") + S(k.table)),
                  S("2"));
    }
}

} // namespace
