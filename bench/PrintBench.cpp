// Printing with the shipped templates: a delivery note of 200 lines (read from the account set
// as the print dialog reads it), a run of 1 000 barcode labels, and a report of 20 000 rows.
// For each: laying out the pages, writing the PDF, and drawing every page as the preview
// shows it (96 dpi at 100%), with pages per second. Goals: the note within 1 s to PDF and to
// the preview, the labels within 5 s, the report within 10 s.
//
//   PrintBench [ROUNDS]     the best of ROUNDS runs (default 3)

#include "bills/BillService.h"
#include "printing/Labels.h"
#include "printing/PrintService.h"
#include "printing/engine/Render.h"
#include "testutil/BillFixtures.h"
#include "testutil/TestDb.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

using namespace vx;
using namespace vx::printing;

namespace {

double ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

double best(int rounds, const std::function<void()>& work) {
    double b = 1e18;
    for (int i = 0; i < rounds; ++i) {
        const auto t = std::chrono::steady_clock::now();
        work();
        b = std::min(b, ms(t));
    }
    return b;
}

void run(const char* what, int rounds, double goalMs, const std::function<Document()>& prepare,
         const QString& pdf) {
    Document doc;
    const double layout = best(rounds, [&] { doc = prepare(); });
    const double toPdf = best(rounds, [&] { WritePdf(doc, pdf); });
    const double toPreview = best(rounds, [&] {
        for (int p = 0; p < doc.pages.size(); ++p)
            RenderPageImage(doc, p, 96);
    });
    const int pages = int(doc.pages.size());
    const double pdfTotal = layout + toPdf, previewTotal = layout + toPreview;
    std::printf("%-22s %6d %9.1f %9.1f %9.1f %10.1f %10.1f %8.0f %8.0f  %s\n", what, pages, layout, toPdf,
                toPreview, pdfTotal, previewTotal, pages / (pdfTotal / 1000), pages / (previewTotal / 1000),
                std::max(pdfTotal, previewTotal) <= goalMs ? "within goal" : "OVER GOAL");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    test::DmFixture f;
    test::AddSampleMasterData(f, 3);
    f.dm().CompanyName = QStringLiteral("华南示例商贸有限公司");
    // Goods with long names, so that rows wrap and grow as real ones do.
    for (int i = 1; i <= 200; ++i)
        f.exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG, SPDW, SPSN, SPOUTPRICE, SPSTATE) "
                              "VALUES ('B%1', '%2', 'M%1×40', '个', '69012345%3', %4, TRUE)")
                   .arg(i, 3, 10, QLatin1Char('0'))
                   .arg(i % 7 == 0
                            ? QStringLiteral("不锈钢内六角圆柱头螺钉（加长型，配弹簧垫圈与平垫）%1").arg(i)
                            : QStringLiteral("镀锌六角螺母%1").arg(i))
                   .arg(i, 5, 10, QLatin1Char('0'))
                   .arg(1 + i % 50));
    QList<bills::BillLine> lines;
    for (int i = 1; i <= 200; ++i)
        lines.append(test::Line(QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')), "3", "2.35"));
    const QString code =
        bills::BillService(f.dm()).saveNew(test::MakeBill(bills::BillCode::XS, lines)).billCode();

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    std::printf("%-22s %6s %9s %9s %9s %10s %10s %8s %8s\n", "printout", "pages", "layout", "pdf", "preview",
                "to pdf ms", "preview ms", "pdf p/s", "prev p/s");

    PrintJob note;
    note.kind = TBillType::btSXCH;
    note.billCode = code;
    // As the dialog does it: data sets read from the account set, then the layout.
    run(
        "delivery note 200 A4", rounds, 1000,
        [&] {
            return PrepareReport(f.dm(), QStringLiteral("销售送货单（A4）"), BuildReportData(f.dm(), note));
        },
        pdf);
    run(
        "delivery note 200 cont", rounds, 1000,
        [&] {
            return PrepareReport(f.dm(), QStringLiteral("销售送货单（连续纸241×140）"),
                                 BuildReportData(f.dm(), note));
        },
        pdf);

    QList<LabelItem> items;
    for (int i = 1; i <= 200; ++i) {
        LabelItem l = GoodsLabel(f.dm(), QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')));
        l.qty = 5;
        items.append(l);
    }
    PrintJob labels;
    labels.kind = TBillType::btBarCodeBySn;
    labels.rows = LabelRows(items); // 1 000 labels
    const std::pair<const char*, const char*> labelTemplates[] = {
        {"1000 labels 40x30", "商品条码标签（40×30）"},
        {"1000 labels A4 3x8", "商品条码标签（A4不干胶3×8）"}};
    for (const auto& [what, name] : labelTemplates)
        run(
            what, rounds, 5000,
            [&] { return PrepareReport(f.dm(), QString::fromUtf8(name), BuildReportData(f.dm(), labels)); },
            pdf);

    // The profit-by-goods report over 20 000 rows, handed over as the report window hands its rows.
    PrintJob report;
    report.kind = TBillType::btSpLRSum;
    report.beginDate = QDate(2026, 1, 1);
    report.endDate = QDate(2026, 12, 31);
    ReportData data = BuildReportData(f.dm(), report);
    DataSet rows{QStringLiteral("从表"),
                 {QStringLiteral("DDATE"), QStringLiteral("BILLCODE"), QStringLiteral("CUSNAME"),
                  QStringLiteral("SPNAME"), QStringLiteral("SPQTY"), QStringLiteral("JKPRICE"),
                  QStringLiteral("SPMONEY"), QStringLiteral("MYPRICE"), QStringLiteral("SPINMONEY"),
                  QStringLiteral("MYMONEY")},
                 {}};
    for (int i = 0; i < 20000; ++i) {
        const Currency qty = Currency::fromInt(1 + i % 9), price = Currency::fromRaw(23500 + (i % 100) * 100);
        const Currency cost = Currency::fromRaw(18000 + (i % 100) * 80);
        const Currency money = (qty * price).roundHalfUp(2), inMoney = (qty * cost).roundHalfUp(2);
        rows.rows.append({Value(QDateTime(QDate(2026, 1, 1).addDays(i / 60), QTime(0, 0))),
                          Value(QStringLiteral("XS-2026%1").arg(i / 10, 6, 10, QLatin1Char('0'))),
                          Value(QStringLiteral("客户%1贸易有限公司").arg(i % 150)),
                          Value(QStringLiteral("镀锌六角螺母%1").arg(i % 200)), Value(qty), Value(price),
                          Value(money), Value(cost), Value(inMoney), Value(money - inMoney)});
    }
    data.dataSets[0] = rows;
    data.dataSets[0].name = QStringLiteral("主表");
    data.dataSets[1] = rows;
    data.variables.set(QStringLiteral("用户变量"), QStringLiteral("RecordCount"), Value::fromInt(20000));
    run(
        "report 20000 rows", rounds, 10000,
        [&] { return PrepareReport(f.dm(), QStringLiteral("商品利润明细（A4横向）"), data); }, pdf);
    return 0;
}
