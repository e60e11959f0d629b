// The report windows over an account set of N confirmed bill lines spread over three years
// (N from the command line, default 100 000): for each report, the time its window takes to
// show its first rows (RefreshRecord: statement, the rows it reads, footer sums) next to the
// bare statement run raw through the Firebird layer (execute and read every row), in one run,
// side by side.
//
//   ReportBench [LINES] [--goods N] [--warehouses W] [--stock] [--keep FILE] [--open FILE]
//               [--only TEXT] [--rounds N]
//
// --stock gives every goods item a stock row in every warehouse (goods x warehouses rows), and
// measures one warehouse's recompute and its batch cost corrections.
// --keep writes a copy of the generated account set (to look at plans, or to --open it in a
// later run instead of generating again); --only measures the reports whose name holds TEXT.
// Both sides run in turns and the ratio is that of the CPU-time medians (BenchCompare.h), so a
// neighbour's load falls on both alike.

#include "BenchCompare.h"
#include "bills/StockCorrections.h"
#include "data/GridQuery.h"
#include "reports/ReportQueries.h"
#include "reports/ui/UnitQueryReport.h"
#include "reports/ui/UnitViewStock.h"
#include "testutil/TestDb.h"
#include "ui/AppContext.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace vx;
using namespace vx::reports;

namespace {

constexpr int LinesPerBill = 10;
// The shape of the generated account set (--goods, --warehouses, --stock).
int Goods = 5000;
int Warehouses = 2;
bool WithStock = false;

QString warehouse(int i) {
    i %= Warehouses;
    return i == 0   ? QStringLiteral("主仓")
           : i == 1 ? QStringLiteral("分仓")
                    : QStringLiteral("仓库%1").arg(i + 1);
}
constexpr int Units = 200;

struct Family {
    const char* header;
    const char* lines;
    QStringList types;
};

void generate(test::DmFixture& f, int lines) {
    db::Attachment& att = f.conn();
    db::Transaction tr(att);
    {
        db::Query sp(att, QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, CLASSID, SPSTATE, SPLOW) "
                                         "VALUES (:c, :n, :k, TRUE, :low)"));
        db::Query stock(att, QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) "
                                            "VALUES (:ck, :c, :n, :q, 6)"));
        for (int g = 0; g < Goods; ++g) {
            const QString code = QStringLiteral("G%1").arg(g, 5, 10, QLatin1Char('0'));
            const QString name = QStringLiteral("商品%1").arg(g);
            sp.bind(QStringLiteral("c"), code)
                .bind(QStringLiteral("n"), name)
                .bind(QStringLiteral("k"), qint64(1 + g % 20))
                .bind(QStringLiteral("low"), g % 10 == 0 ? db::Value(qint64(5)) : db::Value())
                .execute(tr);
            for (int w = 0; WithStock && w < Warehouses; ++w)
                stock.bind(QStringLiteral("ck"), warehouse(w))
                    .bind(QStringLiteral("c"), code)
                    .bind(QStringLiteral("n"), name)
                    .bind(QStringLiteral("q"), qint64((g * 7 + w * 3) % 40 - 5))
                    .execute(tr);
        }
        db::Query dept(
            att, QStringLiteral("INSERT INTO ZLEMPLOYEECLASS (ID, PARENTID, CLASSNAME) VALUES (:i, 0, :n)"));
        for (int d = 1; d <= 5; ++d)
            dept.bind(QStringLiteral("i"), qint64(d))
                .bind(QStringLiteral("n"), QStringLiteral("部门%1").arg(d))
                .execute(tr);
    }
    const Family families[] = {
        {"BUSBILL",
         "BUSBILL_2",
         {QStringLiteral("XS"), QStringLiteral("XS"), QStringLiteral("XS"), QStringLiteral("XS"),
          QStringLiteral("XT"), QStringLiteral("JH"), QStringLiteral("JH"), QStringLiteral("TH")}},
        {"LRBILL", "LRBILL_2", {QStringLiteral("LR"), QStringLiteral("LT"), QStringLiteral("SC")}},
        {"RKBILL", "RKBILL_2", {QStringLiteral("RK"), QStringLiteral("CK")}},
        {"PDBILL", "PDBILL_2", {}},
        {"DBBILL", "DBBILL_2", {}},
    };
    // Most lines are purchases and sales, as in a shop.
    const int share[] = {70, 12, 10, 4, 4};
    const QDate first = QDate::currentDate().addYears(-3);
    const int days = int(first.daysTo(QDate::currentDate()));
    int billNo = 0;
    for (int fi = 0; fi < 5; ++fi) {
        const Family& fam = families[fi];
        const QString h = QString::fromLatin1(fam.header);
        const int bills = std::max(1, lines * share[fi] / 100 / LinesPerBill);
        QString cols = QStringLiteral("BILLCODE, DDATE, ISSH, BILLMAN");
        QString vals = QStringLiteral(":c, :d, TRUE, :m");
        if (!fam.types.isEmpty()) {
            cols += QStringLiteral(", BILLTYPE");
            vals += QStringLiteral(", :t");
        }
        if (h == QLatin1String("BUSBILL") || h == QLatin1String("RKBILL")) {
            cols += QStringLiteral(", CUSCODE, CUSNAME, BILLMONEY, BILLQTY, CKNAME");
            vals += QStringLiteral(", :u, :un, 100, 10, :ck");
        }
        if (h == QLatin1String("BUSBILL")) {
            cols += QStringLiteral(", YHMONEY, YSMONEY, GETEDMONEY");
            vals += QStringLiteral(", 0, 100, 60");
        }
        if (h == QLatin1String("LRBILL")) {
            cols += QStringLiteral(", DEPTID, LRMAN, BILLMONEY, BILLQTY, CKNAME");
            vals += QStringLiteral(", :dept, '王五', 100, 10, :ck");
        }
        if (h == QLatin1String("PDBILL"))
            cols += QStringLiteral(", CKNAME"), vals += QStringLiteral(", :ck");
        if (h == QLatin1String("DBBILL"))
            cols += QStringLiteral(", OUTCK, INCK, BILLMONEY, BILLQTY"),
                vals += QStringLiteral(", :ck, :ick, 100, 10");
        db::Query head(att, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(h, cols, vals));
        const bool pd = h == QLatin1String("PDBILL");
        const bool bus = h == QLatin1String("BUSBILL");
        db::Query line(
            att,
            pd ? QStringLiteral("INSERT INTO %1 (BILLCODE, SH, SPCODE, SPNAME, SPSYSQTY, SPPDQTY, SPQTY) "
                                "VALUES (:c, :sh, :sp, :n, 10, 9, -1)")
                     .arg(QString::fromLatin1(fam.lines))
            : bus ? QStringLiteral(
                        "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPQTY, SPPRICE, JK, "
                        "JKPRICE, SPMONEY, SPINPRICE, SPINMONEY) VALUES (:c, :sh, :sp, :n, 1, 10, 1, "
                        "10, 10, 6, 6)")
                  : QStringLiteral("INSERT INTO %1 (BILLCODE, SH, SPCODE, SPNAME, SPQTY, SPPRICE, SPMONEY) "
                                   "VALUES (:c, :sh, :sp, :n, 1, 10, 10)")
                        .arg(QString::fromLatin1(fam.lines)));
        for (int b = 0; b < bills; ++b, ++billNo) {
            const QString code = QStringLiteral("B%1").arg(billNo, 8, 10, QLatin1Char('0'));
            head.bind(QStringLiteral("c"), code)
                .bind(QStringLiteral("d"), first.addDays(qint64(b) * days / bills))
                .bind(QStringLiteral("m"), QStringLiteral("员工%1").arg(b % 7))
                .bind(QStringLiteral("ck"), warehouse(b));
            if (h == QLatin1String("DBBILL"))
                head.bind(QStringLiteral("ick"), warehouse(b + 1));
            if (!fam.types.isEmpty())
                head.bind(QStringLiteral("t"), fam.types[b % fam.types.size()]);
            if (h == QLatin1String("BUSBILL") || h == QLatin1String("RKBILL"))
                head.bind(QStringLiteral("u"), QStringLiteral("U%1").arg(b % Units))
                    .bind(QStringLiteral("un"), QStringLiteral("单位%1").arg(b % Units));
            if (h == QLatin1String("LRBILL"))
                head.bind(QStringLiteral("dept"), qint64(1 + b % 5));
            head.execute(tr);
            for (int l = 1; l <= LinesPerBill; ++l) {
                const int g = (b * 13 + l * 7) % Goods;
                line.bind(QStringLiteral("c"), code)
                    .bind(QStringLiteral("sh"), qint64(l))
                    .bind(QStringLiteral("sp"), QStringLiteral("G%1").arg(g, 5, 10, QLatin1Char('0')))
                    .bind(QStringLiteral("n"), QStringLiteral("商品%1").arg(g))
                    .execute(tr);
            }
        }
    }
    tr.commit();
    // Fresh selectivities, as after a restore: the indexes were made on empty tables.
    QStringList indexes;
    {
        db::Transaction rt(att, db::Transaction::Mode::ReadOnly);
        db::Query q(att,
                    QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$SYSTEM_FLAG = 0"));
        q.execute(rt);
        while (q.next())
            indexes << db::toText(q.value(0));
        rt.commit();
    }
    for (const QString& i : indexes)
        att.executeImmediate(QStringLiteral("SET STATISTICS INDEX ") + i);
}

double ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Execute and read every row through the Firebird layer.
int raw(Tdm& dm, const BoundSql& s) {
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dm.conn(), s.sql);
    s.bindTo(q);
    q.execute(tr);
    int n = 0;
    while (q.next())
        ++n;
    tr.commit();
    return n;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int lines = 100000;
    int rounds = 7;
    QString keep, open, only;
    bool printSql = false; // the statements with their values written in, for isql's plans
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--keep" && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--open" && i + 1 < argc)
            open = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--only" && i + 1 < argc)
            only = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--goods" && i + 1 < argc)
            Goods = std::max(100, QByteArray(argv[++i]).toInt());
        else if (a == "--warehouses" && i + 1 < argc)
            Warehouses = std::max(2, QByteArray(argv[++i]).toInt());
        else if (a == "--print-sql")
            printSql = true;
        else if (a == "--stock")
            WithStock = true;
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, QByteArray(argv[++i]).toInt());
        else
            lines = std::max(1000, a.toInt());
    }
    test::DmFixture f;
    if (!open.isEmpty()) {
        const db::ConnectParams params = f.conn().params();
        f.conn().disconnect();
        QFile::remove(f.dbPath());
        if (!QFile::copy(open, f.dbPath())) {
            std::fprintf(stderr, "cannot copy %s\n", open.toLocal8Bit().constData());
            return 1;
        }
        QFile(f.dbPath()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        f.conn().connect(params);
        std::printf("opened %s\n", open.toLocal8Bit().constData());
    } else {
        const auto start = std::chrono::steady_clock::now();
        generate(f, lines);
        std::printf("generated %d lines in %.1f s\n", lines, ms(start) / 1000);
    }
    AppContext ctx{f.dm(), f.messages()};

    // A month in the middle of the data, and its year for the year windows.
    const QDate mid = QDate::currentDate().addMonths(-18);
    std::vector<std::pair<std::string, double>> ratios;
    for (const ReportDef& def : AllReports()) {
        const QStringList groups = def.groups.isEmpty() ? QStringList{QString()} : def.groups;
        for (const QString& g : groups) {
            const QString name = def.kind + (g.isEmpty() ? QString() : u'/' + g);
            if (!only.isEmpty() && !name.contains(only))
                continue;
            ReportParams p;
            const QPair<QDate, QDate> period = OpeningPeriod(def, mid);
            p.from = period.first;
            p.to = period.second;
            p.group = g;
            p.state = def.stateChoice == StateChoice::ShCombo ? ReportState::All : ReportState::Confirmed;
            const ReportStatement st = BuildReport(def, p);
            if (printSql) {
                QString sql = st.sql.sql;
                for (const auto& [k, v] : st.sql.params)
                    sql.replace(QRegularExpression(QStringLiteral(":") + k + QStringLiteral("\\b")),
                                QStringLiteral("'") + db::toText(v) + QStringLiteral("'"));
                std::printf("-- %s\n%s;\n", name.toUtf8().constData(), sql.toUtf8().constData());
                continue;
            }
            if (def.kind == QStringLiteral("ViewStock")) {
                // The stock view is a window of its own: its first rows, then every row.
                TfrmViewStock v(ctx);
                int rows = 0;
                ratios.emplace_back("ViewStock (first rows)",
                                    bench::Compare(
                                        "ViewStock (first rows)", rounds, [&] { v.RefreshRecord(); },
                                        [&] { rows = raw(f.dm(), st.sql); }));
                // The summary reminder counts the limit violations of every listed row.
                ratios.emplace_back("ViewStock (summary reminder)",
                                    bench::Compare(
                                        "ViewStock (summary reminder)", rounds, [&] { v.summaryReminder(); },
                                        [&] { raw(f.dm(), st.sql); }));
                std::printf("    %d rows\n", rows);
                continue;
            }
            TfrmQueryReport w(ctx, def);
            w.dDate1->setDate(p.from);
            w.dDate2->setDate(p.to);
            if (w.cbbType)
                w.cbbType->setCurrentText(g);
            int rows = 0;
            // What the window does until its first rows show: a report with footer sums over a
            // grouped statement reads every row, a plain one its first batch and one SUM.
            const double ratio = bench::Compare(
                name.toStdString(), rounds, [&] { w.RefreshRecord(); }, [&] { rows = raw(f.dm(), st.sql); });
            const int shown = w.DBGrid->query()->fetchedRows();
            w.DBGrid->fetchAll();
            std::printf("    %d rows, the window %d (%d at first)\n", rows, w.DBGrid->query()->fetchedRows(),
                        shown);
            ratios.emplace_back(name.toStdString(), ratio);
            if (qEnvironmentVariableIsSet("VX_BENCH_SPLIT")) {
                GridQuery gq(f.dm().conn());
                bench::Compare(
                    name.toStdString() + " grid only", rounds,
                    [&] {
                        gq.open(st.sql.sql, st.sql.params);
                        gq.fetchAll();
                    },
                    [&] { raw(f.dm(), st.sql); });
            }
        }
    }
    if (WithStock && (only.isEmpty() || QStringLiteral("Recompute").contains(only))) {
        // One warehouse's quantities recomputed (one MERGE), next to its sums read raw.
        const QString merge = bills::RecomputeStockQtySql(true, false);
        const int from = merge.indexOf(QStringLiteral("USING (")) + 7,
                  to = merge.lastIndexOf(QStringLiteral(") n ON"));
        BoundSql sums;
        sums.sql = merge.mid(from, to - from);
        sums.params.append({QStringLiteral("ck"), warehouse(0)});
        int rows = 0;
        ratios.emplace_back("Recompute one warehouse",
                            bench::Compare(
                                "Recompute one warehouse", rounds,
                                [&] { bills::RecomputeStockQty(f.dm(), warehouse(0)); },
                                [&] { rows = raw(f.dm(), sums); }));
        std::printf("    %d goods with movements\n", rows);
    }
    if (WithStock && (only.isEmpty() || QStringLiteral("Batch cost").contains(only))) {
        // The stock view's batch corrections over one warehouse's listed rows, next to reading them.
        BoundSql listing;
        listing.sql = QStringLiteral("SELECT CKNAME, SPCODE FROM STOCKINFO WHERE CKNAME=:ck");
        listing.params.append({QStringLiteral("ck"), warehouse(0)});
        const db::ResultTable t = FetchBound(f.dm(), listing);
        QList<bills::StockKey> keys;
        for (const auto& r : t.rows)
            keys.append({db::toText(r[0]), db::toText(r[1])});
        const auto timed = [&](const char* name, const std::function<int()>& run) {
            const auto start = std::chrono::steady_clock::now();
            const int changed = run();
            std::printf("%-34s %d rows listed, %d changed in %.1f s\n", name, int(keys.size()), changed,
                        ms(start) / 1000);
        };
        timed("Batch cost from goods", [&] { return bills::SetStockCostFromGoods(f.dm(), keys); });
        timed("Batch cost from last purchase",
              [&] { return bills::SetStockCostFromLastPurchase(f.dm(), keys); });
    }
    std::printf("\n%-34s %7s\n", "report", "ratio");
    for (const auto& [name, ratio] : ratios)
        std::printf("%-34s %7.3f%s\n", name.c_str(), ratio, ratio > 1.1 ? "  over 1.1" : "");
    if (!f.messages().log.isEmpty())
        std::printf("messages: %s\n", f.messages().log.first().text.toLocal8Bit().constData());
    if (!keep.isEmpty()) {
        f.dm().conn().disconnect();
        QFile::remove(keep);
        QFile::copy(f.dbPath(), keep);
    }
    return 0;
}
