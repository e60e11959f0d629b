/*
 * Tests GetBillCode. A code is built from the trimmed prefix, today's date as yyyyMMdd, a dash and
 * a five-digit serial that counts separately for each prefix, table and day, and that is read from
 * the codes already in the table. The overload that takes a transaction sees the caller's
 * uncommitted insert.
 */
#include "bills/Numbering.h"
#include "data/UnitDm.h"
#include "testutil/TestDb.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::bills;

namespace {
QString today() {
    // The same date format the codes carry.
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}
QString next(test::DmFixture& f, const char* table, const char* field, const char* prefix) {
    return GetBillCode(f.conn(), QString::fromLatin1(table), QString::fromLatin1(field),
                       QString::fromLatin1(prefix));
}
} // namespace

TEST(BillNumbers, CountPerPrefixTableAndDay) {
    test::DmFixture f;
    const QString xs1 = next(f, "BUSBILL", "BillCode", "XS.");
    EXPECT_EQ(xs1, QStringLiteral("XS.") + today() + QStringLiteral("-00001"));
    // 3 for "XS.", 8 for the date and 6 for "-00001".
    EXPECT_EQ(xs1.size(), 17);
    // A bill dated another day still draws from today's series.
    f.exec(QStringLiteral("INSERT INTO BUSBILL (BILLCODE, DDATE) VALUES ('%1', DATE '2001-01-01')").arg(xs1));
    EXPECT_EQ(next(f, "BUSBILL", "BillCode", "XS."),
              QStringLiteral("XS.") + today() + QStringLiteral("-00002"));
    // Whitespace around the prefix is trimmed.
    EXPECT_EQ(next(f, "BUSBILL", "BillCode", " XT. "),
              QStringLiteral("XT.") + today() + QStringLiteral("-00001"));
    // Another table starts its own count.
    EXPECT_EQ(next(f, "LRBILL", "BillCode", "XS."),
              QStringLiteral("XS.") + today() + QStringLiteral("-00001"));
    // A blank field name gives an empty code.
    EXPECT_TRUE(next(f, "BUSBILL", " ", "XS.").isEmpty());
    // Yesterday's numbers do not count.
    f.exec(QStringLiteral("INSERT INTO BUSBILL (BILLCODE) VALUES ('JH.20000101-00042')"));
    EXPECT_EQ(next(f, "BUSBILL", "BillCode", "JH.").right(5), QStringLiteral("00001"));
    // A serial that is no number is the caller's problem, not a silent restart.
    f.exec(QStringLiteral("INSERT INTO BUSBILL (BILLCODE) VALUES ('TH.%1-ABCDE')").arg(today()));
    // A serial that is not a number throws DbError.
    EXPECT_THROW(next(f, "BUSBILL", "BillCode", "TH."), db::DbError);
    // A table name carrying SQL raises DbError instead of running the extra statement.
    EXPECT_THROW(next(f, "BUSBILL; DELETE FROM BUSBILL", "BillCode", "TH."), db::DbError);
}

TEST(BillNumbers, InTheCallersTransactionSeeItsOwnInsert) {
    test::DmFixture f;
    db::Transaction tr(f.conn());
    const QString first = GetBillCode(f.conn(), tr, QStringLiteral("BUSBILL"), QStringLiteral("BillCode"),
                                      QStringLiteral("XS."));
    db::Query ins(f.conn(), QStringLiteral("INSERT INTO BUSBILL (BILLCODE) VALUES (:c)"));
    ins.bind(QStringLiteral("c"), first);
    ins.execute(tr);
    EXPECT_EQ(GetBillCode(f.conn(), tr, QStringLiteral("BUSBILL"), QStringLiteral("BillCode"),
                          QStringLiteral("XS."))
                  .right(6),
              QStringLiteral("-00002"));
    // Others do not see it until it is committed.
    EXPECT_EQ(next(f, "BUSBILL", "BillCode", "XS."), first);
    // Rolled back so the insert is not kept.
    tr.rollback();
}
