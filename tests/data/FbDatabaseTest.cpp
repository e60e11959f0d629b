/*
 * Tests the Firebird access layer directly: Attachment, Transaction and Query, plus
 * SplitSqlScript. The FbLayer fixture connects to a fresh account set copy and creates table T,
 * whose columns cover integer, two numeric scales, boolean, date, a ten-character Unicode string,
 * and binary and text blobs. Queries bind named parameters, execute inside a Transaction and are
 * read with next and typed getters. A Transaction that is not committed is rolled back when it
 * goes out of scope.
 */
#include "data/FbDatabase.h"
#include "testutil/TestDb.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <future>

using namespace vx;
using db::Query;
using db::Transaction;

namespace {

class FbLayer : public ::testing::Test {
protected:
    // Each test gets its own file, so T never exists beforehand. S holds at most ten characters,
    // which TextLongerThanItsColumnIsRefused relies on.
    void SetUp() override {
        db::ConnectParams p;
        p.database = app.addAccountSetFile(QStringLiteral("fb"));
        att.connect(p);
        att.executeImmediate(QStringLiteral(
            "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, N NUMERIC(18,4), N2 NUMERIC(18,2), B BOOLEAN, "
            "D DATE, S VARCHAR(10) CHARACTER SET UNICODE_FSS, BL BLOB SUB_TYPE 0, TX BLOB SUB_TYPE 1)"));
    }
    test::TempAppDir app;
    db::Attachment att;
};

} // namespace

TEST_F(FbLayer, ValuesRoundTripExactly) {
    QByteArray big(100000, '\0');
    // i * 7 truncated to char runs through every byte value including zero, since 7 shares no
    // factor with 256. A blob cut at a zero or re-encoded would not compare equal.
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    {
        Transaction tr(att);
        Query ins(
            att,
            QStringLiteral(
                "INSERT INTO T (ID, N, N2, B, D, S, BL, TX) VALUES (:id, :n, :n2, :b, :d, :s, :bl, :tx)"));
        // Values sit at the edges of their columns: 18 digits at scale 4, a negative below one at
        // scale 2, a leap day and exactly ten CJK characters.
        ins.bind(QStringLiteral("id"), qint64(1))
            .bind(QStringLiteral("n"), *Currency::parse(u"12345678901234.5678"))
            .bind(QStringLiteral("n2"), *Currency::parse(u"-0.05"))
            .bind(QStringLiteral("b"), true)
            .bind(QStringLiteral("d"), QDate(2024, 2, 29))
            .bind(QStringLiteral("s"), QStringLiteral("十个汉字十个汉字十个"))
            .bindBlob(QStringLiteral("bl"), big)
            .bind(QStringLiteral("tx"), QStringLiteral("模板"));
        ins.execute(tr);
        EXPECT_EQ(ins.rowsAffected(), 1);
        // The same prepared statement again, now with NULLs.
        ins.bind(QStringLiteral("id"), qint64(2));
        // Rebinding on the same prepared query must replace the old values; every column but ID is
        // nulled for row 2.
        for (const char* n : {"n", "n2", "b", "d", "s", "bl", "tx"})
            ins.bindNull(QString::fromLatin1(n));
        ins.execute(tr);
        tr.commit();
    }
    Transaction tr(att, Transaction::Mode::ReadOnly);
    Query q(att, QStringLiteral("SELECT * FROM T ORDER BY ID"));
    q.execute(tr);
    ASSERT_TRUE(q.next());
    // Money comes back as its exact decimal text, with no floating-point rounding.
    EXPECT_EQ(q.money(QStringLiteral("N")).toString(), QStringLiteral("12345678901234.5678"));
    EXPECT_EQ(q.money(QStringLiteral("n2")).toString(), QStringLiteral("-0.05"));
    EXPECT_TRUE(q.boolean(QStringLiteral("B")));
    EXPECT_EQ(q.date(QStringLiteral("D")), QDate(2024, 2, 29));
    EXPECT_EQ(q.str(QStringLiteral("S")), QStringLiteral("十个汉字十个汉字十个"));
    EXPECT_EQ(q.blob(QStringLiteral("BL")), big);
    EXPECT_EQ(q.str(QStringLiteral("TX")), QStringLiteral("模板"));
    ASSERT_TRUE(q.next());
    for (const char* n : {"N", "N2", "B", "D", "S", "BL", "TX"})
        EXPECT_TRUE(q.isNull(QString::fromLatin1(n))) << n;
    EXPECT_FALSE(q.next());
}

TEST_F(FbLayer, ParametersAreNamedAndNeverSpliced) {
    Transaction tr(att);
    Query ins(att, QStringLiteral("INSERT INTO T (ID, S) VALUES (:id, :s)"));
    // Names are accepted with or without a leading colon and in any case; the quote-laden value is
    // stored as data.
    ins.bind(QStringLiteral(":ID"), qint64(1)).bind(QStringLiteral("s"), QStringLiteral("x'; --"));
    ins.execute(tr);
    // The same name twice, a colon inside a literal, and a comment with a colon.
    Query q(att, QStringLiteral("SELECT S, ':nope' AS L FROM T /* :x */ WHERE ID=:id OR (S=:s AND ID<>:id)"));
    // Each name is listed once, upper-cased, in order of first use. The colon inside the string
    // literal and the one inside the comment are skipped.
    EXPECT_EQ(q.paramNames(), QStringList({QStringLiteral("ID"), QStringLiteral("S")}));
    q.bind(QStringLiteral("id"), qint64(1)).bind(QStringLiteral("s"), QStringLiteral("none"));
    q.execute(tr);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.str(QStringLiteral("S")), QStringLiteral("x'; --"));
    EXPECT_EQ(q.str(QStringLiteral("L")), QStringLiteral(":nope"));
    // Binding a name the statement lacks throws at bind time.
    EXPECT_THROW(q.bind(QStringLiteral("missing"), qint64(1)), db::DbError);
    Query unbound(att, QStringLiteral("SELECT * FROM T WHERE ID=:id"));
    // Executing with a parameter left unbound throws instead of sending a NULL.
    EXPECT_THROW(unbound.execute(tr), db::DbError);
}

TEST_F(FbLayer, TextLongerThanItsColumnIsRefused) {
    Transaction tr(att);
    Query ins(att, QStringLiteral("INSERT INTO T (ID, S) VALUES (1, :s)"));
    // Eleven characters into a ten-character column is an error rather than a silent cut.
    ins.bind(QStringLiteral("s"), QString(11, u'字'));
    EXPECT_THROW(ins.execute(tr), db::DbError);
}

TEST_F(FbLayer, UncommittedWorkIsRolledBack) {
    {
        Transaction tr(att);
        Query ins(att, QStringLiteral("INSERT INTO T (ID) VALUES (7)"));
        // The transaction ends without commit, so this insert is rolled back before the count
        // below.
        ins.execute(tr);
    }
    Transaction tr(att);
    Query q(att, QStringLiteral("SELECT COUNT(*) AS C FROM T"));
    q.execute(tr);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(QStringLiteral("C")), 0);
}

TEST_F(FbLayer, ErrorsCarryCodeAndText) {
    Transaction tr(att);
    Query ins(att, QStringLiteral("INSERT INTO T (ID) VALUES (1)"));
    ins.execute(tr);
    try {
        // The second execute of the same insert hits the primary key.
        ins.execute(tr);
        FAIL() << "duplicate key accepted";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.isUniqueViolation());
        EXPECT_NE(e.code(), 0);
        EXPECT_TRUE(e.text().contains(QStringLiteral("PRIMARY"), Qt::CaseInsensitive))
            << e.text().toStdString();
    }
    // A syntax error also surfaces as DbError.
    EXPECT_THROW(Query(att, QStringLiteral("SELEC nonsense")).execute(tr), db::DbError);
}

TEST_F(FbLayer, ConcurrentUpdateWaitsThenReportsConflict) {
    {
        Transaction tr(att);
        Query(att, QStringLiteral("INSERT INTO T (ID, N) VALUES (1, 0)")).execute(tr);
        tr.commit();
    }
    db::Attachment other;
    db::ConnectParams p = att.params();
    // other waits at most one second on a lock, so its update meets t1's uncommitted row, waits
    // briefly and then fails instead of hanging.
    p.lockTimeoutSeconds = 1;
    other.connect(p);
    Transaction t1(att);
    Query u1(att, QStringLiteral("UPDATE T SET N = N + 1 WHERE ID = 1"));
    u1.execute(t1);
    Transaction t2(other);
    Query u2(other, QStringLiteral("UPDATE T SET N = N + 1 WHERE ID = 1"));
    try {
        u2.execute(t2);
        FAIL() << "second update did not meet the first";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.isLockConflict()) << e.text().toStdString();
    }
}

TEST(SqlScript, SplitsAtLineEndSemicolonsOutsideQuotes) {
    const QStringList s =
        db::SplitSqlScript(QStringLiteral("-- comment;\nCREATE TABLE A (X INTEGER);\n\nINSERT INTO A VALUES "
                                          "('a;\nb');\nINSERT INTO A VALUES ('it''s');\n"));
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[0], QStringLiteral("CREATE TABLE A (X INTEGER)"));
    EXPECT_EQ(s[1], QStringLiteral("INSERT INTO A VALUES ('a;\nb')"));
    EXPECT_EQ(s[2], QStringLiteral("INSERT INTO A VALUES ('it''s')"));
}

// A signal that interrupted a call on this thread leaves errno at EINTR; closing the set must
// not take that for the engine's own interrupted call and retry for ever.
TEST_F(FbLayer, AnErrnoLeftByASignalDoesNotHoldUpTheClose) {
    // The close runs on its own thread so a spin inside disconnect can be caught by the timeout
    // below.
    auto closed = std::async(std::launch::async, [this] {
        errno = EINTR;
        att.disconnect();
    });
    if (closed.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the close spins";
        std::_Exit(1); // the spinning thread cannot be joined
    }
    EXPECT_FALSE(att.isConnected());
}
