// The operation log as the bill service writes it: one row per operation in the operation's own
// transaction, the operator and object named, an edit's before and after; the hash chain and
// what it finds when rows are changed behind the program's back.

#include "data/OperationLog.h"
#include "bills/BillService.h"
#include "common/UserError.h"
#include "testutil/BillFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::bills;
using test::Line;
using test::MakeBill;

namespace {

class OpLog : public ::testing::Test {
protected:
    void SetUp() override {
        test::AddSampleMasterData(f);
        f.dm().CurUserCode = QStringLiteral("U07");
        f.dm().CurUserName = QStringLiteral("王会计");
    }
    int rows() { return f.scalar(QStringLiteral("SELECT COUNT(*) FROM OPLOG")).toInt(); }
    // The last row: operation, object, operator code and name.
    QString last() {
        return f.scalar(
            QStringLiteral("SELECT FIRST 1 OPERATION || '|' || OBJECTNAME || '|' || USERCODE || '|' || "
                           "USERNAME FROM OPLOG ORDER BY LOGID DESC"));
    }
    QJsonObject lastDetail() {
        return QJsonDocument::fromJson(
                   f.scalar(QStringLiteral("SELECT FIRST 1 DETAIL FROM OPLOG ORDER BY LOGID DESC")).toUtf8())
            .object();
    }
    // A few bills' operations, so that tampering has rows on both sides.
    void someOperations() {
        for (int i = 0; i < 3; ++i) {
            const QString code =
                svc.saveNew(MakeBill(BillCode::JH, {Line(QStringLiteral("S1"), "2", "3")})).billCode();
            svc.confirm(code);
        }
    }
    test::DmFixture f;
    BillService svc{f.dm()};
};

} // namespace

TEST_F(OpLog, EachBillOperationWritesOneRowWithWhoWhatAndTheChange) {
    const QString code =
        svc.saveNew(MakeBill(BillCode::JH, {Line(QStringLiteral("S1"), "2", "3")})).billCode();
    EXPECT_EQ(last(), QStringLiteral("新增单据|") + code + QStringLiteral("|U07|王会计"));
    EXPECT_EQ(lastDetail()[u"state"][u"lines"].toInt(), 1);

    BillDocument edit = svc.load(code);
    edit.lines[0].spQty = Currency::fromInt(5);
    edit.lines.append(Line(QStringLiteral("S2"), "1", "4"));
    svc.saveEdited(edit);
    EXPECT_EQ(last(), QStringLiteral("修改单据|") + code + QStringLiteral("|U07|王会计"));
    const QJsonArray lines = lastDetail()[u"changes"][u"lines"].toArray();
    ASSERT_EQ(lines.size(), 2) << QJsonDocument(lastDetail()).toJson().toStdString();
    EXPECT_EQ(lines[0][u"SPQTY"].toArray(), (QJsonArray{QStringLiteral("2"), QStringLiteral("5")}));
    EXPECT_EQ(lines[1][u"added"][u"SPCODE"].toString(), QStringLiteral("S2"));

    struct Step {
        const char* operation;
        std::function<void()> run;
    };
    const Step steps[] = {{"审核单据", [&] { svc.confirm(code); }},
                          {"去审单据", [&] { svc.cancel(code); }},
                          {"删除单据", [&] { svc.remove(code); }}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.operation);
        const int before = rows();
        s.run();
        EXPECT_EQ(rows(), before + 1);
        EXPECT_EQ(last(), QString::fromUtf8(s.operation) + u'|' + code + QStringLiteral("|U07|王会计"));
    }
    EXPECT_EQ(lastDetail()[u"removed"][u"lines"].toArray().size(), 2) << "what was deleted stays readable";

    // Refused operations leave no row.
    const QString confirmed =
        svc.saveNew(MakeBill(BillCode::JH, {Line(QStringLiteral("S1"), "1", "1")})).billCode();
    svc.confirm(confirmed);
    const int before = rows();
    EXPECT_THROW(svc.confirm(confirmed), UserError);
    EXPECT_THROW(svc.remove(confirmed), UserError);
    BillDocument late = svc.load(confirmed);
    EXPECT_THROW(svc.saveEdited(late), UserError);
    EXPECT_THROW(svc.saveNew(MakeBill(BillCode::JH, {Line(QStringLiteral("NOSUCH"), "1", "1")})), UserError);
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(VerifyOperationLog(f.dm()).ok());
}

// Rows changed, removed or slipped in with plain SQL are found, and the first of them named.
TEST_F(OpLog, TheChainFindsRowsChangedBehindTheProgramsBack) {
    someOperations();
    const LogCheck clean = VerifyOperationLog(f.dm());
    EXPECT_TRUE(clean.ok()) << clean.problem.toStdString();
    EXPECT_EQ(clean.rows, 6);

    struct Tamper {
        const char* what;
        const char* sql;
        qint64 named;
    };
    const Tamper cases[] = {
        {"a row changed", "UPDATE OPLOG SET USERNAME='别人' WHERE LOGID=3", 3},
        {"a row removed", "DELETE FROM OPLOG WHERE LOGID=4", 5},
        {"a row slipped in",
         "UPDATE OPLOG SET LOGID=LOGID+10 WHERE LOGID>=3; "
         "INSERT INTO OPLOG SELECT 3, LOGTIME, USERCODE, USERNAME, HOSTNAME, OPERATION, OBJECTNAME, DETAIL, "
         "PREVHASH, ROWHASH FROM OPLOG WHERE LOGID=2",
         3},
    };
    for (const Tamper& c : cases) {
        SCOPED_TRACE(c.what);
        test::DmFixture g;
        test::AddSampleMasterData(g);
        BillService other(g.dm());
        for (int i = 0; i < 3; ++i)
            other.confirm(
                other.saveNew(MakeBill(BillCode::JH, {Line(QStringLiteral("S1"), "2", "3")})).billCode());
        for (const QString& sql : QString::fromUtf8(c.sql).split(QStringLiteral("; ")))
            g.exec(sql);
        const LogCheck found = VerifyOperationLog(g.dm());
        EXPECT_FALSE(found.ok());
        EXPECT_EQ(found.badRow, c.named) << found.problem.toStdString();
    }

    // The end this workstation saw is kept outside the account set: cutting the last rows off
    // and setting the head back is found too.
    RememberLogHead(f.dm());
    f.exec(QStringLiteral("DELETE FROM OPLOG WHERE LOGID=6"));
    f.exec(
        QStringLiteral("UPDATE OPLOGHEAD SET LASTID=5, HEADHASH=(SELECT ROWHASH FROM OPLOG WHERE LOGID=5)"));
    const LogCheck cut = VerifyOperationLog(f.dm());
    EXPECT_FALSE(cut.ok());
    EXPECT_EQ(cut.badRow, 6) << cut.problem.toStdString();
}
