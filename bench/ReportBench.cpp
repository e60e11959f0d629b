// The report windows over an account set of N confirmed bill lines spread over three years
// (N from the command line, default 100 000): for each report, the time its window takes to
// show its rows (RefreshRecord: statement, rows, footer sums) next to the bare statement run
// raw through the Firebird layer (execute and read every row), in one run, side by side.
//
//   ReportBench [LINES] [--keep FILE]     FILE: a copy of the account set, to look at plans

#include "reports/ReportQueries.h"
#include "reports/ui/UnitQueryReport.h"
#include "testutil/TestDb.h"
#include "ui/AppContext.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace vx;
using namespace vx::reports;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int LinesPerBill = 10;
constexpr int Goods = 5000;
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
        db::Query sp(
            att, QStringLiteral(
                     "INSERT INTO ZLSPINFO (SPCODE, SPNAME, CLASSID, SPSTATE) VALUES (:c, :n, :k, TRUE)"));
        for (int g = 0; g < Goods; ++g)
            sp.bind(QStringLiteral("c"), QStringLiteral("G%1").arg(g, 5, 10, QLatin1Char('0')))
                .bind(QStringLiteral("n"), QStringLiteral("商品%1").arg(g))
                .bind(QStringLiteral("k"), qint64(1 + g % 20))
                .execute(tr);
        db::Query dept(
            att, QStringLiteral("INSERT INTO ZLEMPLOYEECLASS (ID, PARENTID, CLASSNAME) VALUES (:i, 0, :n)"));
        for (int d = 1; d <= 5; ++d)
            dept.bind(QStringLiteral("i"), qint64(d))
                .bind(QStringLiteral("n"), QStringLiteral("部门%1").arg(d))
                .execute(tr);
    }
    const Family families[] = {
        {"BUSBILL", "BUSBILL_2", {u"XS"_s, u"XS"_s, u"XS"_s, u"XS"_s, u"XT"_s, u"JH"_s, u"JH"_s, u"TH"_s}},
        {"LRBILL", "LRBILL_2", {u"LR"_s, u"LT"_s, u"SC"_s}},
        {"RKBILL", "RKBILL_2", {u"RK"_s, u"CK"_s}},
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
            vals += QStringLiteral(", :u, :un, 100, 10, '主仓'");
        }
        if (h == QLatin1String("BUSBILL")) {
            cols += QStringLiteral(", YHMONEY, YSMONEY, GETEDMONEY");
            vals += QStringLiteral(", 0, 100, 60");
        }
        if (h == QLatin1String("LRBILL")) {
            cols += QStringLiteral(", DEPTID, LRMAN, BILLMONEY, BILLQTY, CKNAME");
            vals += QStringLiteral(", :dept, '王五', 100, 10, '主仓'");
        }
        if (h == QLatin1String("PDBILL"))
            cols += QStringLiteral(", CKNAME"), vals += QStringLiteral(", '主仓'");
        if (h == QLatin1String("DBBILL"))
            cols += QStringLiteral(", OUTCK, INCK, BILLMONEY, BILLQTY"),
                vals += QStringLiteral(", '主仓', '分仓', 100, 10");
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
                .bind(QStringLiteral("m"), QStringLiteral("员工%1").arg(b % 7));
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
    QString keep;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--keep" && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
        else
            lines = std::max(1000, QByteArray(argv[i]).toInt());
    }
    test::DmFixture f;
    const auto start = std::chrono::steady_clock::now();
    generate(f, lines);
    std::printf("generated %d lines in %.1f s\n", lines, ms(start) / 1000);
    AppContext ctx{f.dm(), f.messages()};

    // A month in the middle of the data, and its year for the year windows.
    const QDate mid = QDate::currentDate().addMonths(-18);
    std::printf("%-14s %8s %10s %10s %7s\n", "report", "rows", "raw ms", "window ms", "ratio");
    for (const ReportDef& def : AllReports()) {
        const QStringList groups = def.groups.isEmpty() ? QStringList{QString()} : def.groups;
        for (const QString& g : groups) {
            ReportParams p;
            const QPair<QDate, QDate> period = OpeningPeriod(def, mid);
            p.from = period.first;
            p.to = period.second;
            p.group = g;
            p.state = def.stateChoice == StateChoice::ShCombo ? ReportState::All : ReportState::Confirmed;
            const ReportStatement st = BuildReport(def, p);
            TfrmQueryReport w(ctx, def);
            w.dDate1->setDate(p.from);
            w.dDate2->setDate(p.to);
            if (w.cbbType)
                w.cbbType->setCurrentText(g);
            raw(f.dm(), st.sql); // warm the cache for both
            double rawBest = 1e18, winBest = 1e18;
            int rows = 0;
            for (int round = 0; round < 5; ++round) {
                auto t = std::chrono::steady_clock::now();
                rows = raw(f.dm(), st.sql);
                rawBest = std::min(rawBest, ms(t));
                t = std::chrono::steady_clock::now();
                w.RefreshRecord();
                w.DBGrid->fetchAll();
                winBest = std::min(winBest, ms(t));
            }
            const QString name = def.kind + (g.isEmpty() ? QString() : u'/' + g);
            std::printf("%-14s %8d %10.1f %10.1f %7.2f\n", name.toLocal8Bit().constData(), rows, rawBest,
                        winBest, winBest / std::max(rawBest, 0.001));
            std::fflush(stdout);
        }
    }
    if (!f.messages().log.isEmpty())
        std::printf("messages: %s\n", f.messages().log.first().text.toLocal8Bit().constData());
    if (!keep.isEmpty()) {
        f.dm().conn().disconnect();
        QFile::remove(keep);
        QFile::copy(f.dbPath(), keep);
    }
    return 0;
}
