// Backup and restore of an account set of VX_BACKUP_MB megabytes (default 200), next to a plain
// `cp` and `gzip -9` of the same file.
//
//   VX_BACKUP_MB=1024 build/bench/BackupBench

#include "admin/Backup.h"
#include "testutil/TestDb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <benchmark/benchmark.h>

using namespace vx;

namespace {

// Parses VX_BACKUP_MB as a whole number of megabytes and returns bytes. An unset, non-numeric,
// zero or negative value falls back to 200. For example, 1024 gives 1024 * 1024 * 1024 =
// 1073741824 bytes, and "abc" gives 200 MiB = 209715200 bytes.
qint64 targetBytes() {
    bool ok = false;
    const qint64 mb = qEnvironmentVariable("VX_BACKUP_MB").toLongLong(&ok);
    return (ok && mb > 0 ? mb : 200) * 1024 * 1024;
}

// An account set grown with goods rows of varied text until it reaches the size.
struct BigAccountSet {
    // Declared first so it is built before file and backups are set from its paths.
    test::DmFixture f;
    QString file;
    QString backups;
    BigAccountSet() {
        file = f.dbPath();
        backups = f.app().appPath() + QStringLiteral("Backup/");
        QDir().mkpath(backups);
        // Each INSERT adds 1000 * 20 = 20 000 rows: r counts 0..999 and b is cut to 0..19. The
        // batch number gives every round its own SPCODE prefix (B0-, B1-, ...) so codes do not
        // repeat. The size is checked only between statements, so the file can pass the target by
        // up to one batch.
        int batch = 0;
        while (QFileInfo(file).size() < targetBytes()) {
            f.exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG, SPDW, SPINPRICE, SPOUTPRICE) "
                                  "WITH RECURSIVE r(n) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT n + 1 "
                                  "FROM r WHERE n < 999), "
                                  "k(i) AS (SELECT a.n * 20 + b.n FROM r a CROSS JOIN r b WHERE b.n < 20) "
                                  "SELECT 'B%1-' || i, '商品' || MOD(i * 7919, 100003) || '号 ' || "
                                  "UUID_TO_CHAR(GEN_UUID()), "
                                  "'规格' || MOD(i, 97), '个', MOD(i, 1000) / 7.0, MOD(i, 1300) / 3.0 FROM k")
                       .arg(batch++));
        }
        // Drops the fixture's connection once the file is filled, before any backup, copy or
        // restore works on it.
        f.conn().disconnect();
    }
};

// Built once, on first use, and shared by all four benchmarks. The first call comes before run()
// starts its timer, so filling the file is never timed.
BigAccountSet& big() {
    static BigAccountSet b;
    return b;
}

// Times each iteration by hand, which UseManualTime requires. The MB counter reports the database
// size after the loop.
void run(benchmark::State& state, const std::function<void()>& work) {
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        work();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    state.counters["MB"] = double(QFileInfo(big().file).size()) / (1024 * 1024);
}

// Any non-zero result from the shell throws, so a failed cp or gzip ends the run instead of being
// timed as done.
void shell(const QString& script) {
    if (QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}) != 0)
        throw std::runtime_error("shell step failed");
}

// The old archive is removed inside the timed step so each backup writes a new file. The ratio is
// the database size over the archive size; for example, 200 MB packed to 40 MB gives 5.
void BM_Backup(benchmark::State& state) {
    const QString fbz = big().backups + QStringLiteral("bench.fbz");
    run(state, [&] {
        QFile::remove(fbz);
        admin::MakeVerifiedBackup(big().file, fbz);
    });
    state.counters["ratio"] = double(QFileInfo(big().file).size()) / double(QFileInfo(fbz).size());
}

// gzip -9 replaces plain.FDB with plain.FDB.gz. The old .gz is removed first because gzip without
// -f does not overwrite it.
void BM_CpGzip9(benchmark::State& state) {
    const QString copy = big().backups + QStringLiteral("plain.FDB");
    run(state, [&] {
        QFile::remove(copy + QStringLiteral(".gz"));
        shell(QStringLiteral("cp '%1' '%2' && gzip -9 '%2'").arg(big().file, copy));
    });
}

// Reuses the archive BM_Backup left if there is one, and otherwise makes one untimed. Each restore
// writes over the shared database file.
void BM_Restore(benchmark::State& state) {
    const QString fbz = big().backups + QStringLiteral("bench.fbz");
    if (!QFile::exists(fbz))
        admin::MakeVerifiedBackup(big().file, fbz);
    run(state, [&] { admin::RestoreAccountSet(fbz, big().file); });
}

// Decompresses and then copies the result once, to stand beside a restore that both unpacks and
// writes the file. The copy is deleted after each run.
void BM_GunzipCp(benchmark::State& state) {
    const QString gz = big().backups + QStringLiteral("plain.FDB.gz");
    const QString out = big().backups + QStringLiteral("unpacked.FDB");
    if (!QFile::exists(gz))
        shell(QStringLiteral("gzip -9 -c '%1' > '%2'").arg(big().file, gz));
    run(state, [&] {
        shell(QStringLiteral("gzip -dc '%1' > '%2' && cp '%2' '%2.copy'; rm -f '%2.copy'").arg(gz, out));
    });
}

} // namespace

// One timed iteration each. Registration order is run order, so BM_Restore finds the archive
// BM_Backup wrote.
BENCHMARK(BM_Backup)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CpGzip9)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Restore)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_GunzipCp)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
