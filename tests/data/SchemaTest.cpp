#include "data/AccountSets.h"
#include "testutil/TestDb.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

using namespace vx;

namespace {

// "TABLE COLUMN TYPE" lines as the engine describes the database.
QSet<QString> describe(const QString& dbPath) {
    db::Attachment att;
    db::ConnectParams p;
    p.database = dbPath;
    att.connect(p);
    db::Transaction tr(att, db::Transaction::Mode::ReadOnly);
    db::Query q(
        att,
        QStringLiteral(
            "SELECT TRIM(rf.RDB$RELATION_NAME) AS T, TRIM(rf.RDB$FIELD_NAME) AS C, f.RDB$FIELD_TYPE AS FT, "
            "f.RDB$FIELD_SUB_TYPE AS ST, f.RDB$FIELD_PRECISION AS P, f.RDB$FIELD_SCALE AS SC, "
            "f.RDB$CHARACTER_LENGTH AS CL FROM RDB$RELATION_FIELDS rf "
            "JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
            "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
            "WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0"));
    q.execute(tr);
    QSet<QString> out;
    while (q.next()) {
        QString type;
        switch (q.integer(QStringLiteral("FT"))) {
        case 37:
            type = QStringLiteral("VARCHAR(%1)").arg(q.integer(QStringLiteral("CL")));
            break;
        case 8:
            type = QStringLiteral("INTEGER");
            break;
        case 12:
            type = QStringLiteral("DATE");
            break;
        case 23:
            type = QStringLiteral("BOOLEAN");
            break;
        case 261:
            type = QStringLiteral("BLOB");
            break;
        case 16:
            type = QStringLiteral("NUMERIC(%1,%2)")
                       .arg(q.integer(QStringLiteral("P")))
                       .arg(-q.integer(QStringLiteral("SC")));
            break;
        default:
            type = QStringLiteral("TYPE%1").arg(q.integer(QStringLiteral("FT")));
        }
        out.insert(q.str(QStringLiteral("T")) + u' ' + q.str(QStringLiteral("C")) + u' ' + type);
    }
    return out;
}

QSet<QString> expected(bool listDatabase) {
    QFile f(QStringLiteral(VX_SOURCE_DIR "/tests/data/schema_expected.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QSet<QString> out;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(u'\n')) {
        QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const bool isList = line.startsWith(QStringLiteral("MUTILDB:"));
        if (isList != listDatabase)
            continue;
        if (isList)
            line = line.mid(8);
        out.insert(line);
    }
    return out;
}

void expectSame(const QSet<QString>& actual, const QSet<QString>& wanted) {
    for (const QString& w : wanted)
        EXPECT_TRUE(actual.contains(w)) << "missing or of another type: " << w.toStdString();
    for (const QString& a : actual)
        EXPECT_TRUE(wanted.contains(a)) << "not described: " << a.toStdString();
}

} // namespace

TEST(Schema, TemplateHoldsEveryTableAndColumn) {
    test::TempAppDir app;
    expectSame(describe(app.dataDir() + TemplateFileName()), expected(false));
}

TEST(Schema, ListDatabaseHoldsItsTables) {
    test::TempAppDir app;
    expectSame(describe(app.dataDir() + ListDatabaseFileName()), expected(true));
}

TEST(Schema, TemplateStartsWithAdminAndRightsModules) {
    test::DmFixture f;
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLUSERINFO")), QStringLiteral("1"));
    EXPECT_EQ(
        f.scalar(QStringLiteral("SELECT USESTATE FROM ZLUSERINFO WHERE USERCODE='admin' AND USERNAME='admin' "
                                "AND COALESCE(USERPASSWORD,'')=''")),
        QStringLiteral("1"));
    // Every governed window of the rights table has its menu module, and buttons hang under a module.
    for (const char* m :
         {"mmSpInfo", "mmCustom", "mmEmp", "mmCkInfo", "mmSXCH", "mmSXTH", "mmCKJH", "mmCKTH", "mmLRCH",
          "mmLRTH", "mmSCRK", "mmSPRK", "mmSPCK", "mmCKDB", "mmCKPD", "mmViewStock"})
        EXPECT_EQ(
            f.scalar(QStringLiteral(
                         "SELECT COUNT(*) FROM ZLFUNMODULE WHERE UPPER(MODULEENNAME)=UPPER('%1') AND UPKEY=0")
                         .arg(QString::fromLatin1(m))),
            QStringLiteral("1"))
            << m;
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLFUNMODULE c WHERE c.UPKEY<>0 AND NOT EXISTS "
                                      "(SELECT 1 FROM ZLFUNMODULE p WHERE p.MAINKEY=c.UPKEY AND p.UPKEY=0)")),
              QStringLiteral("0"));
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLFUNMODULE WHERE MODULEENNAME='btnSh' AND UPKEY="
                                      "(SELECT MAINKEY FROM ZLFUNMODULE WHERE MODULEENNAME='mmSXCH')")),
              QStringLiteral("1"));
}

TEST(Schema, KeysRejectDuplicatesAndOverlongCodes) {
    test::DmFixture f;
    f.exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'S00001', 1)"));
    EXPECT_THROW(
        f.exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'S00001', 2)")),
        db::DbError);
    f.exec(QStringLiteral("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME) VALUES ('E00001', 'a')"));
    EXPECT_THROW(f.exec(QStringLiteral("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME) VALUES ('E00001', 'b')")),
                 db::DbError);
    try {
        // Bound as a parameter, the length is counted in characters.
        db::Transaction tr(f.conn());
        db::Query q(f.conn(), QStringLiteral("INSERT INTO LRBILL (BILLCODE) VALUES (:c)"));
        q.bind(QStringLiteral("c"), QString(51, u'X'));
        q.execute(tr);
        ADD_FAILURE() << "a 51-character bill number was stored";
    } catch (const db::DbError& e) {
        EXPECT_FALSE(e.text().isEmpty());
    }
}

TEST(Schema, OlderAccountSetsGetTheEmployeeKeyOnceTheStaffNumbersAllowIt) {
    test::DmFixture f;
    // ZLEMPLOYEE as older versions made it: no key, the staff number may be empty.
    f.exec(QStringLiteral("DROP TABLE ZLEMPLOYEE"));
    f.exec(QStringLiteral(
        "CREATE TABLE ZLEMPLOYEE (EMPCODE VARCHAR(1000), EMPNAME VARCHAR(1000), EMPSEX VARCHAR(10), "
        "EMPPHONE VARCHAR(1000), EMPADDR VARCHAR(1000), EMPINDATE DATE, EMPNOTE VARCHAR(1000), "
        "EMPSTATE BOOLEAN, OPERMAN VARCHAR(1000), INPUTDATE VARCHAR(1000), LASTDATE VARCHAR(1000), "
        "CLASSID INTEGER, IMCODE VARCHAR(1000))"));
    f.exec(QStringLiteral("CREATE INDEX IX_ZLEMPLOYEE_EMPCODE ON ZLEMPLOYEE (EMPCODE)"));
    for (const char* row : {"'E00001', '张三'", "'E00001', '李四'", "'E00002', '王五'", "'E00002 ', '赵六'",
                            "'E00003', '钱七'", "NULL, '孙八'"})
        f.exec(QStringLiteral("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME) VALUES (%1)")
                   .arg(QString::fromUtf8(row)));
    const QString hasKey =
        QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE "
                       "RDB$RELATION_NAME='ZLEMPLOYEE' AND RDB$CONSTRAINT_TYPE='PRIMARY KEY'");
    const auto reopen = [&] {
        f.messages().log.clear();
        f.dm().DataModuleCreate();
        return f.messages().log.isEmpty() ? QString() : f.messages().log.last().text;
    };

    // Repeated numbers are named (trailing blanks count as the same number) and no row is touched.
    QString warning = reopen();
    EXPECT_TRUE(
        warning.startsWith(QString::fromUtf8("职员资料中有重复的工号：“E00001”（2 条）、“E00002”（2 条）。")))
        << warning.toStdString();
    EXPECT_EQ(f.messages().log.last().kind, MessageKind::Warning);
    EXPECT_EQ(f.scalar(hasKey), QStringLiteral("0"));
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLEMPLOYEE")), QStringLiteral("6"));

    f.exec(QString::fromUtf8("UPDATE ZLEMPLOYEE SET EMPCODE='E00004' WHERE EMPNAME='李四'"));
    f.exec(QString::fromUtf8("UPDATE ZLEMPLOYEE SET EMPCODE='E00005' WHERE EMPNAME='赵六'"));
    warning = reopen();
    EXPECT_TRUE(warning.startsWith(QString::fromUtf8("职员资料中有 1 条记录没有工号。")))
        << warning.toStdString();
    EXPECT_EQ(f.scalar(hasKey), QStringLiteral("0"));

    f.exec(QString::fromUtf8("UPDATE ZLEMPLOYEE SET EMPCODE='E00006' WHERE EMPNAME='孙八'"));
    EXPECT_EQ(reopen(), QString());
    EXPECT_EQ(f.scalar(hasKey), QStringLiteral("1"));
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLEMPLOYEE")), QStringLiteral("6"));
    EXPECT_THROW(f.exec(QStringLiteral("INSERT INTO ZLEMPLOYEE (EMPCODE) VALUES ('E00003')")), db::DbError);
    EXPECT_THROW(f.exec(QStringLiteral("INSERT INTO ZLEMPLOYEE (EMPNAME) VALUES ('x')")), db::DbError);
    // Later openings find the key and change nothing.
    EXPECT_EQ(reopen(), QString());
}
