// Several workstations posting to the same stock rows at once: no update may be lost and no
// bill number drawn twice.

#include "bills/BillService.h"
#include "common/IniFile.h"
#include "common/Settings.h"
#include "data/AccountSets.h"
#include "testutil/BillFixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QSet>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::bills;

namespace {

// Each workstation owns its own message sink and its own Tdm built on it; because messages is
// declared before dm, it is constructed before the Tdm that refers to it and destroyed after it.
struct Workstation {
    SilentMessages messages;
    std::unique_ptr<Tdm> dm;
};

// Connects a new workstation the way the first one connected.
std::unique_ptr<Workstation> connectLike(Tdm& first) {
    // The database type, server folder and database name are copied before DataModuleCreate, so
    // the new module opens the same account set as the first one instead of a default one.
    auto w = std::make_unique<Workstation>();
    w->dm = std::make_unique<Tdm>(first.AppPath, w->messages);
    w->dm->DBType = first.DBType;
    w->dm->ServerDir = first.ServerDir;
    w->dm->CurDBName = first.CurDBName;
    w->dm->DataModuleCreate();
    w->dm->CurUserName = QStringLiteral("工作站");
    return w;
}

// Each workstation saves and confirms receipts of S1 and S2 and deliveries of S1, and cancels
// every third receipt again. Returns the expected net quantity of S1 and S2 in 主仓.
void runPosters(Tdm& first, int stations, int billsEach, qint64& expectS1, qint64& expectS2,
                QStringList& codes) {
    // All workstations connect on the calling thread before any poster starts, and each thread
    // then touches only its own ws[i] and its own BillService.
    std::vector<std::unique_ptr<Workstation>> ws;
    for (int i = 0; i < stations; ++i)
        ws.push_back(connectLike(first));
    // The expected stock is kept in atomics because every thread adds to it; a change is counted
    // only after the confirm or cancel it stands for has returned.
    std::atomic<qint64> s1{0}, s2{0};
    std::atomic<int> failures{0};
    QMutex codesMutex;
    std::vector<std::thread> threads;
    for (int i = 0; i < stations; ++i) {
        threads.emplace_back([&, i] {
            BillService svc(*ws[i]->dm);
            try {
                for (int b = 0; b < billsEach; ++b) {
                    // Quantities cycle through 1 to 4 so stations post different amounts of S1;
                    // for example station 1 on bill 2 posts 1 + 3 % 4 = 4.
                    const int q = 1 + (i + b) % 4;
                    BillDocument in =
                        test::MakeBill(BillCode::JH, {test::Line(QStringLiteral("S1"), "1", "2"),
                                                      test::Line(QStringLiteral("S2"), "2", "3")});
                    in.lines[0].spQty = Currency::fromInt(q);
                    const QString code = svc.saveNew(in).billCode();
                    svc.confirm(code);
                    s1 += q;
                    s2 += 2;
                    // Bills 0, 3, 6 and 9 of each station are cancelled after being confirmed, so
                    // a confirm and a cancel race on the same stock rows.
                    if (b % 3 == 0) {
                        svc.cancel(code);
                        s1 -= q;
                        s2 -= 2;
                    }
                    const QString xs =
                        svc.saveNew(
                               test::MakeBill(BillCode::XS, {test::Line(QStringLiteral("S1"), "1", "9")}))
                            .billCode();
                    // Each delivery takes one S1, so the net S1 change per bill is q - 1, or -1
                    // when the receipt was cancelled.
                    svc.confirm(xs);
                    s1 -= 1;
                    // codes is one list shared by every thread; the lock is held only until the
                    // end of this loop pass.
                    QMutexLocker lock(&codesMutex);
                    codes << code << xs;
                }
            } catch (const std::exception& e) {
                ++failures;
                ADD_FAILURE() << "station " << i << ": " << e.what();
            }
        });
    }
    // All threads are joined before the atomics are read, so the totals include every station's
    // work.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    expectS1 = s1.load();
    expectS2 = s2.load();
}

// Each bill adds two codes, a receipt and a delivery, so count is stations × bills × 2; collapsing
// the list into a set finds any number drawn twice.
void expectConsistent(test::DmFixture& f, Tdm& dm, qint64 s1, qint64 s2, const QStringList& codes,
                      int count) {
    EXPECT_EQ(codes.size(), count);
    EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), count) << "a bill number was drawn twice";
    // Both queries run inside one read-only transaction.
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dm.conn(),
                QStringLiteral("SELECT SPCODE, SPQTY FROM STOCKINFO WHERE CKNAME='主仓' ORDER BY SPCODE"));
    q.execute(tr);
    QMap<QString, Currency> stock;
    while (q.next())
        stock[q.str(QStringLiteral("SPCODE"))] = q.money(QStringLiteral("SPQTY"));
    // A goods code missing from STOCKINFO reads as a default Currency, which compares equal only
    // to zero.
    EXPECT_EQ(stock.value(QStringLiteral("S1")), Currency::fromInt(s1));
    EXPECT_EQ(stock.value(QStringLiteral("S2")), Currency::fromInt(s2));
    // The stock equals the sum of the confirmed bills' lines.
    db::Query sum(
        dm.conn(),
        QStringLiteral("SELECT SUM(CASE WHEN h.BILLTYPE='JH' THEN l.SPQTY ELSE -l.SPQTY END) FROM BUSBILL h "
                       "JOIN BUSBILL_2 l ON l.BILLCODE=h.BILLCODE WHERE h.ISSH=TRUE AND l.SPCODE='S1'"));
    // Confirmed receipts count as positive and every other confirmed bill as negative; only S1 is
    // checked this way.
    sum.execute(tr);
    ASSERT_TRUE(sum.next());
    EXPECT_EQ(db::toCurrency(sum.value(0)), Currency::fromInt(s1));
    (void)f;
}

} // namespace

TEST(Concurrency, EmbeddedPostersLoseNoUpdate) {
    test::DmFixture f;
    test::AddSampleMasterData(f);
    qint64 s1 = 0, s2 = 0;
    QStringList codes;
    runPosters(f.dm(), 4, 12, s1, s2, codes);
    // 4 stations × 12 bills × 2 codes gives 96 codes.
    expectConsistent(f, f.dm(), s1, s2, codes, 4 * 12 * 2);
}

TEST(Concurrency, ServerPostersLoseNoUpdate) {
    test::DmFixture f;
    test::AddSampleMasterData(f);
    auto& srv = test::PrivateServer::instance();
    // Hand the account set over to the server, then connect every workstation through it.
    const QString name = QStringLiteral("并发%1").arg(QCoreApplication::applicationPid());
    const QString serverFile = srv.dataDir() + name + QStringLiteral(".FDB");
    // The embedded connection is closed before its database file is copied, and any leftover file
    // is removed first, because QFile::copy does not overwrite an existing file.
    f.conn().disconnect();
    QFile::remove(serverFile);
    ASSERT_TRUE(QFile::copy(f.dbPath(), serverFile));
    Tdm& dm = f.dm();
    IniFile ini(dm.iniPath());
    // The server port and encoded password are written to the ini file before DataModuleCreate,
    // which then connects through the server.
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerPort"), QString::number(srv.port()));
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("PWD"), EncodePwd(srv.password()));
    dm.DBType = DBTypeServer;
    dm.ServerDir = srv.dataDir();
    dm.CurDBName = name;
    dm.DataModuleCreate();
    dm.DBType = DBTypeServer;
    // Confirms that the posters below really go through the server rather than an embedded
    // connection.
    ASSERT_FALSE(dm.conn().params().embedded);
    qint64 s1 = 0, s2 = 0;
    QStringList codes;
    // 4 stations × 10 bills × 2 codes gives 80 codes.
    runPosters(dm, 4, 10, s1, s2, codes);
    expectConsistent(f, dm, s1, s2, codes, 4 * 10 * 2);
}
