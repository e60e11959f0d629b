/*
 * Checks the shipped template and list databases against a text file of expected columns and
 * indexes, read from the engine's system tables, and checks that older account sets gain keys,
 * indexes and the operation log on opening. describeIndexes and describe turn the catalog into one
 * text line per column or index and collect them in a set. expected loads the matching lines from
 * schema_expected.txt, and expectSame reports every difference in both directions. Each upgrade
 * test first reshapes a fresh DmFixture database into an older form. It then runs DataModuleCreate
 * or the upgrade function directly, and usually runs it again to show that nothing changes a
 * second time.
 */
#include "data/AccountSets.h"
#include "data/OperationLog.h"
#include "data/SchemaUpgrade.h"
#include "testutil/TestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vx;

namespace {

// "TABLE INDEX NAME [UNIQUE] [DESCENDING] (COLUMNS)" lines for the indexes not behind a constraint.
QSet<QString> describeIndexes(db::Attachment& att) {
    // The catalog is only read, so a read-only transaction is enough.
    db::Transaction tr(att, db::Transaction::Mode::ReadOnly);
    // Each result row is one index segment. The query skips system indexes and any index that
    // backs a constraint, so key indexes do not appear. Ordering by index name and then segment
    // position lists each index's columns in key order. TRIM removes the blank padding of the
    // system name columns.
    db::Query q(att,
                QStringLiteral("SELECT TRIM(i.RDB$RELATION_NAME) AS T, TRIM(i.RDB$INDEX_NAME) AS N, "
                               "COALESCE(i.RDB$UNIQUE_FLAG, 0) AS U, COALESCE(i.RDB$INDEX_TYPE, 0) AS D, "
                               "TRIM(s.RDB$FIELD_NAME) AS F FROM RDB$INDICES i "
                               "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                               "WHERE COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS (SELECT 1 FROM "
                               "RDB$RELATION_CONSTRAINTS c WHERE c.RDB$INDEX_NAME = i.RDB$INDEX_NAME) "
                               "ORDER BY i.RDB$INDEX_NAME, s.RDB$FIELD_POSITION"));
    q.execute(tr);
    QMap<QString, QString> heads;
    QMap<QString, QStringList> columns;
    while (q.next()) {
        const QString name = q.str(QStringLiteral("N"));
        // The head is rebuilt for every segment of the same index and always comes out the same,
        // while the segment's column is appended to that index's list.
        heads[name] = q.str(QStringLiteral("T")) + QStringLiteral(" INDEX ") + name +
                      (q.integer(QStringLiteral("U")) ? QStringLiteral(" UNIQUE") : QString()) +
                      (q.integer(QStringLiteral("D")) ? QStringLiteral(" DESCENDING") : QString());
        columns[name] << q.str(QStringLiteral("F"));
    }
    QSet<QString> out;
    for (auto it = heads.cbegin(); it != heads.cend(); ++it)
        out.insert(it.value() + QStringLiteral(" (") + columns[it.key()].join(QStringLiteral(", ")) + u')');
    return out;
}

// "TABLE COLUMN TYPE" lines as the engine describes the database, and its indexes.
QSet<QString> describe(const QString& dbPath) {
    // This opens its own attachment to the file, separate from any fixture connection.
    db::Attachment att;
    db::ConnectParams p;
    p.database = dbPath;
    att.connect(p);
    QSet<QString> out = describeIndexes(att);
    db::Transaction tr(att, db::Transaction::Mode::ReadOnly);
    // Each user table column is joined to its field source to get the type code, precision, scale
    // and character length. System relations are excluded.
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
    while (q.next()) {
        QString type;
        // The known type codes become the names used in the expected file. Any other code prints
        // as TYPE followed by the number, so an unexpected type shows up as a mismatch rather than
        // being dropped.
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
            // The catalog stores the scale as a negative number, so it is negated. A precision of
            // 18 with a stored scale of -2 prints as NUMERIC(18,2).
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
    // VX_SOURCE_DIR points the test at the source tree. If the file cannot be opened, the test
    // fails here and an empty set is returned, so every actual line is then also reported.
    QFile f(QStringLiteral(VX_SOURCE_DIR "/tests/data/schema_expected.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QSet<QString> out;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(u'\n')) {
        QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // Lines tagged MUTILDB: describe the list database and all other lines describe the
        // template. The tag has 8 characters, which mid(8) removes.
        const bool isList = line.startsWith(QStringLiteral("MUTILDB:"));
        if (isList != listDatabase)
            continue;
        if (isList)
            line = line.mid(8);
        out.insert(line);
    }
    return out;
}

// Checking both directions catches missing and extra lines. A column whose type differs appears in
// both messages, once with each type.
void expectSame(const QSet<QString>& actual, const QSet<QString>& wanted) {
    for (const QString& w : wanted)
        EXPECT_TRUE(actual.contains(w)) << "missing or of another type: " << w.toStdString();
    for (const QString& a : actual)
        EXPECT_TRUE(wanted.contains(a)) << "not described: " << a.toStdString();
}

} // namespace

TEST(Schema, TemplateHoldsEveryTableAndColumn) {
    test::TempAppDir app;
    // TempAppDir supplies a data directory holding the shipped files, and the template is
    // described straight from there.
    expectSame(describe(app.dataDir() + TemplateFileName()), expected(false));
}

TEST(Schema, ListDatabaseHoldsItsTables) {
    test::TempAppDir app;
    expectSame(describe(app.dataDir() + ListDatabaseFileName()), expected(true));
}

TEST(Schema, TemplateStartsWithAdminAndRightsModules) {
    test::DmFixture f;
    // The template holds exactly one user, admin, active, with a NULL or empty password.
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
    // Every child entry must hang directly under a top-level module, so buttons sit exactly one
    // level deep.
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLFUNMODULE c WHERE c.UPKEY<>0 AND NOT EXISTS "
                                      "(SELECT 1 FROM ZLFUNMODULE p WHERE p.MAINKEY=c.UPKEY AND p.UPKEY=0)")),
              QStringLiteral("0"));
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLFUNMODULE WHERE MODULEENNAME='btnSh' AND UPKEY="
                                      "(SELECT MAINKEY FROM ZLFUNMODULE WHERE MODULEENNAME='mmSXCH')")),
              QStringLiteral("1"));
}

TEST(Schema, KeysRejectDuplicatesAndOverlongCodes) {
    test::DmFixture f;
    // The second insert repeats the same store and goods code and must be refused.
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
        // Bound as a parameter, the 51-character value is counted in characters, so it must exceed
        // the BILLCODE limit and be refused.
        q.bind(QStringLiteral("c"), QString(51, u'X'));
        q.execute(tr);
        ADD_FAILURE() << "a 51-character bill number was stored";
    } catch (const db::DbError& e) {
        // The refusal has to carry readable text for the user.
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
    // The rows repeat E00001, repeat E00002 once with a trailing blank, and leave one code NULL,
    // so both blocking conditions are present.
    for (const char* row : {"'E00001', '张三'", "'E00001', '李四'", "'E00002', '王五'", "'E00002 ', '赵六'",
                            "'E00003', '钱七'", "NULL, '孙八'"})
        f.exec(QStringLiteral("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME) VALUES (%1)")
                   .arg(QString::fromUtf8(row)));
    const QString hasKey =
        QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE "
                       "RDB$RELATION_NAME='ZLEMPLOYEE' AND RDB$CONSTRAINT_TYPE='PRIMARY KEY'");
    // reopen clears the message log and reruns DataModuleCreate. It returns the last message text,
    // or an empty string when nothing was reported.
    const auto reopen = [&] {
        f.messages().log.clear();
        f.dm().DataModuleCreate();
        return f.messages().log.isEmpty() ? QString() : f.messages().log.last().text;
    };

    // Repeated numbers are named (trailing blanks count as the same number) and no row is touched.
    QString warning = reopen();
    // The first opening names both repeated codes with a count of 2 each. This counts "E00002 "
    // together with E00002, and no key is added.
    EXPECT_TRUE(
        warning.startsWith(QString::fromUtf8("职员资料中有重复的工号：“E00001”（2 条）、“E00002”（2 条）。")))
        << warning.toStdString();
    EXPECT_EQ(f.messages().log.last().kind, MessageKind::Warning);
    EXPECT_EQ(f.scalar(hasKey), QStringLiteral("0"));
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLEMPLOYEE")), QStringLiteral("6"));

    f.exec(QString::fromUtf8("UPDATE ZLEMPLOYEE SET EMPCODE='E00004' WHERE EMPNAME='李四'"));
    f.exec(QString::fromUtf8("UPDATE ZLEMPLOYEE SET EMPCODE='E00005' WHERE EMPNAME='赵六'"));
    // Once the repeats are renumbered, only the NULL code blocks the key, and the warning changes
    // to one record without a staff number.
    warning = reopen();
    EXPECT_TRUE(warning.startsWith(QString::fromUtf8("职员资料中有 1 条记录没有工号。")))
        << warning.toStdString();
    EXPECT_EQ(f.scalar(hasKey), QStringLiteral("0"));

    f.exec(QString::fromUtf8("UPDATE ZLEMPLOYEE SET EMPCODE='E00006' WHERE EMPNAME='孙八'"));
    // With every code filled in and unique, the opening is silent and adds the key, and all six
    // rows stay.
    EXPECT_EQ(reopen(), QString());
    EXPECT_EQ(f.scalar(hasKey), QStringLiteral("1"));
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLEMPLOYEE")), QStringLiteral("6"));
    // The new key refuses both a repeated code and a missing one.
    EXPECT_THROW(f.exec(QStringLiteral("INSERT INTO ZLEMPLOYEE (EMPCODE) VALUES ('E00003')")), db::DbError);
    EXPECT_THROW(f.exec(QStringLiteral("INSERT INTO ZLEMPLOYEE (EMPNAME) VALUES ('x')")), db::DbError);
    // Later openings find the key and change nothing.
    EXPECT_EQ(reopen(), QString());
}

TEST(Schema, OlderAccountSetsGetTheLineIndexesOnce) {
    test::DmFixture f;
    // The line tables as older versions made them: a plain index on BILLCODE only. One set was
    // given an index on (BILLCODE, SH) by hand, another has the new index's name on other columns.
    const QStringList tables{QStringLiteral("BUSBILL_2"), QStringLiteral("LRBILL_2"),
                             QStringLiteral("RKBILL_2"), QStringLiteral("PDBILL_2"),
                             QStringLiteral("DBBILL_2")};
    // In each line table the new index is swapped for the older plain BILLCODE index, and two
    // lines are inserted out of SH order.
    for (const QString& t : tables) {
        f.exec(QStringLiteral("DROP INDEX IX_%1_BILLCODE_SH").arg(t));
        f.exec(QStringLiteral("CREATE INDEX IX_%1_BILLCODE ON %1 (BILLCODE)").arg(t));
        f.exec(QStringLiteral("INSERT INTO %1 (BILLCODE, SH, SPCODE) VALUES ('B1', 2, 'S2')").arg(t));
        f.exec(QStringLiteral("INSERT INTO %1 (BILLCODE, SH, SPCODE) VALUES ('B1', 1, 'S1')").arg(t));
    }
    // PDBILL_2 already has an equal index under a name of its own, so none should be added there.
    f.exec(QStringLiteral("CREATE INDEX MY_PD_LINES ON PDBILL_2 (BILLCODE, SH)"));
    // On RKBILL_2 the new index's name is taken by an index on other columns, so the new one needs
    // another name.
    f.exec(QStringLiteral("CREATE INDEX IX_RKBILL_2_BILLCODE_SH ON RKBILL_2 (SPCODE)"));
    // Indexes on BILLCODE that are not plain stay.
    f.exec(QStringLiteral("CREATE DESCENDING INDEX MY_DB_DESC ON DBBILL_2 (BILLCODE)"));

    f.messages().log.clear();
    f.dm().DataModuleCreate();
    // The upgrade is expected to run without any message.
    EXPECT_TRUE(f.messages().log.isEmpty()) << f.messages().log.last().text.toStdString();

    QSet<QString> lineIndexes;
    // Only indexes of these tables with BILLCODE among their columns are kept. section(u'(', 1) is
    // the column list after the first parenthesis.
    for (const QString& line : describeIndexes(f.conn()))
        if (tables.contains(line.section(u' ', 0, 0)) &&
            line.section(u'(', 1).contains(QStringLiteral("BILLCODE")))
            lineIndexes.insert(line);
    QStringList found(lineIndexes.cbegin(), lineIndexes.cend());
    found.sort();
    // The expected outcome: every plain BILLCODE index is gone, each table without an equal index
    // gets IX_<table>_BILLCODE_SH, RKBILL_2 gets the name with _2 added, and PDBILL_2 and the
    // descending index keep theirs.
    EXPECT_EQ(found.join(u'\n').toStdString(), "BUSBILL_2 INDEX IX_BUSBILL_2_BILLCODE_SH (BILLCODE, SH)\n"
                                               "DBBILL_2 INDEX IX_DBBILL_2_BILLCODE_SH (BILLCODE, SH)\n"
                                               "DBBILL_2 INDEX MY_DB_DESC DESCENDING (BILLCODE)\n"
                                               "LRBILL_2 INDEX IX_LRBILL_2_BILLCODE_SH (BILLCODE, SH)\n"
                                               "PDBILL_2 INDEX MY_PD_LINES (BILLCODE, SH)\n"
                                               "RKBILL_2 INDEX IX_RKBILL_2_BILLCODE_SH_2 (BILLCODE, SH)");
    // The index that already held the name on SPCODE is left as it was.
    EXPECT_TRUE(describeIndexes(f.conn()).contains(
        QStringLiteral("RKBILL_2 INDEX IX_RKBILL_2_BILLCODE_SH (SPCODE)")));
    // The lines survive, and ordering them by SH puts S1 before S2.
    for (const QString& t : tables)
        EXPECT_EQ(
            f.scalar(QStringLiteral("SELECT LIST(SPCODE) FROM (SELECT SPCODE FROM %1 WHERE BILLCODE='B1' "
                                    "ORDER BY SH)")
                         .arg(t)),
            QStringLiteral("S1,S2"))
            << t.toStdString();

    // A later opening finds everything in place.
    const LineIndexUpgrade again = AddLineIndexes(f.conn());
    EXPECT_EQ(again.created, QStringList());
    EXPECT_EQ(again.dropped, QStringList());
    EXPECT_FALSE(again.warning.has_value());
}

TEST(Schema, OlderAccountSetsGetTheReportIndexesOnce) {
    test::DmFixture f;
    for (const char* t : {"BUSBILL", "LRBILL", "RKBILL"})
        f.exec(QStringLiteral("DROP INDEX IX_%1_BILLTYPE_DDATE").arg(QString::fromLatin1(t)));
    // One older set made the index under a name of its own; another used the name for else.
    f.exec(QStringLiteral("CREATE INDEX MY_LR_TYPE_DATE ON LRBILL (BILLTYPE, DDATE)"));
    f.exec(QStringLiteral("CREATE INDEX IX_RKBILL_BILLTYPE_DDATE ON RKBILL (CUSNAME)"));

    // Only BUSBILL gets the usual name. LRBILL already has an equal index, so it is skipped. On
    // RKBILL the name is taken, so the index is made as _2.
    const LineIndexUpgrade made = AddReportIndexes(f.conn());
    EXPECT_FALSE(made.warning.has_value());
    EXPECT_EQ(made.created, (QStringList{QStringLiteral("IX_BUSBILL_BILLTYPE_DDATE"),
                                         QStringLiteral("IX_RKBILL_BILLTYPE_DDATE_2")}));
    const QSet<QString> indexes = describeIndexes(f.conn());
    EXPECT_TRUE(
        indexes.contains(QStringLiteral("RKBILL INDEX IX_RKBILL_BILLTYPE_DDATE_2 (BILLTYPE, DDATE)")));
    // A second run creates nothing.
    EXPECT_TRUE(AddReportIndexes(f.conn()).created.isEmpty());
}

// A set made before the operation log gets its tables as a fresh set has them, and a chain
// that starts at once.
TEST(Schema, OlderAccountSetsGetTheOperationLog) {
    test::DmFixture f;
    const QString path = f.dbPath();
    f.exec(QStringLiteral("DROP TABLE OPLOG"));
    f.exec(QStringLiteral("DROP TABLE OPLOGHEAD"));
    // Both calls return no value, and the second finds the tables already there.
    EXPECT_FALSE(AddOperationLog(f.conn()).has_value());
    EXPECT_FALSE(AddOperationLog(f.conn()).has_value()) << "once only";
    // The chain starts from LASTID 0.
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT LASTID FROM OPLOGHEAD")), QStringLiteral("0"));
    QSet<QString> wanted;
    // Only lines starting with OPLOG are compared, which covers both OPLOG and OPLOGHEAD.
    for (const QString& line : expected(false))
        if (line.startsWith(QStringLiteral("OPLOG")))
            wanted.insert(line);
    QSet<QString> actual;
    for (const QString& line : describe(path))
        if (line.startsWith(QStringLiteral("OPLOG")))
            actual.insert(line);
    expectSame(actual, wanted);
}

TEST(Schema, FirstStartCopiesTheShippedTemplateAndListAndKeepsWhatIsThere) {
    test::TempAppDir shipped;
    // Installed files are read-only; the copies must still be the user's to write.
    for (const QString& name : {TemplateFileName(), ListDatabaseFileName()})
        QFile::setPermissions(shipped.dataDir() + name,
                              QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString app = home.path() + u'/';
    EnsureDataFiles(app, shipped.dataDir());
    for (const QString& name : {TemplateFileName(), ListDatabaseFileName()}) {
        QFile copy(app + QStringLiteral("Data/") + name), source(shipped.dataDir() + name);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_TRUE(copy.readAll() == source.readAll()) << name.toStdString();
        // Each copy must be writable by its owner and not readable by others, while its bytes
        // still equal the source.
        EXPECT_EQ(copy.permissions() & (QFileDevice::WriteOwner | QFileDevice::ReadOther),
                  QFileDevice::WriteOwner)
            << name.toStdString();
    }
    // No leftover file matching *.part-* may remain in Data.
    EXPECT_TRUE(QDir(app + QStringLiteral("Data")).entryList({QStringLiteral("*.part-*")}).isEmpty());

    // The copied list and template work: an account set is made from them.
    {
        // The list attachment is scoped to this block, so it is closed before the file check and
        // the second start.
        db::Attachment list;
        ConnectLocalList(list, app);
        CreateAccountSet(list, app, QStringLiteral("门店"), QString(), QString());
        ASSERT_EQ(ListAccountSets(list).size(), 1);
    }
    EXPECT_TRUE(QFileInfo::exists(AccountSetPath(app, QStringLiteral("门店"))));

    // A later start copies nothing over the user's list.
    QDir(shipped.dataDir()).remove(ListDatabaseFileName());
    QFile::copy(shipped.dataDir() + TemplateFileName(), shipped.dataDir() + ListDatabaseFileName());
    EnsureDataFiles(app, shipped.dataDir());
    db::Attachment list;
    ConnectLocalList(list, app);
    // The user's list still holds its one account set, so the existing file was kept.
    EXPECT_EQ(ListAccountSets(list).size(), 1);
}
