#include "EngineFixtures.h"
#include "PrivateCups.h"

#include "bills/BillService.h"
#include "data/ListFilter.h"
#include "printing/ui/Unit_BillReport.h"
#include "testutil/BillFixtures.h"
#include "ui/AppContext.h"

#include <QComboBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace vx::printing;
using vx::printing::test::PrivateCups;
using vx::printing::test::RunTool;
using vx::printing::test::U;

// A delivery note printed through the print dialog on printers of a CUPS server of the test's
// own: what arrives at the printer, and ISPRINT set only when the job went out.
class CupsPrinting : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PrivateCups::installed())
            GTEST_SKIP() << "cupsd is not installed (scripts/setup.sh installs cups-daemon)";
        cups = std::make_unique<PrivateCups>(QStringList{U("票据打印机")},
                                             QStringList{QStringLiteral("refusing")});
        ASSERT_TRUE(cups->error().isEmpty()) << cups->error().toStdString();
        vx::test::AddSampleMasterData(f, 3);
        f.exec(U("UPDATE ZLSPINFO SET SPNAME='不锈钢螺丝 M6&M8' WHERE SPCODE='S2'"));
        code = bills::BillService(f.dm())
                   .saveNew(vx::test::MakeBill(bills::BillCode::XS,
                                               {vx::test::Line(QStringLiteral("S1"), "2", "3"),
                                                vx::test::Line(QStringLiteral("S2"), "1", "4.5"),
                                                vx::test::Line(QStringLiteral("S3"), "5", "1")}))
                   .billCode();
    }
    // The dialog as the bill list opens it, with the printer last chosen.
    std::unique_ptr<TfrmBillReport> open(const QString& printer) {
        f.dm().Set.Printer = printer;
        auto d = std::make_unique<TfrmBillReport>(ctx);
        d->choosePrinter = [this](QPrinter&) {
            ++printDialogs;
            return false; // the user cancels the print dialog
        };
        PrintJob job;
        job.kind = TBillType::btSXCH;
        job.billCode = code;
        EXPECT_TRUE(d->ShowReport(job));
        return d;
    }
    bool isPrinted() {
        return f.scalar(QStringLiteral("SELECT ISPRINT FROM BUSBILL WHERE BILLCODE='%1'").arg(code)) ==
               QStringLiteral("True");
    }
    std::unique_ptr<PrivateCups> cups;
    vx::test::DmFixture f;
    AppContext ctx{f.dm(), f.messages()};
    QString code;
    int printDialogs = 0;
};

TEST_F(CupsPrinting, TheNamedPrinterGetsTheBillAndTheBillIsMarked) {
    EXPECT_TRUE(QPrinterInfo::availablePrinterNames().contains(U("票据打印机")));
    auto d = open(U("票据打印机"));
    EXPECT_FALSE(isPrinted());
    d->btnPrintClick();
    EXPECT_EQ(printDialogs, 0) << "an installed printer prints without the print dialog";
    const QStringList jobs = cups->jobs();
    ASSERT_EQ(jobs.size(), 1) << cups->log(QStringLiteral("error_log")).toStdString();
    const QString text =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), jobs[0], QStringLiteral("-")});
    EXPECT_TRUE(text.contains(code)) << text.toStdString();
    for (const QString& name : {U("商品1"), U("不锈钢螺丝 M6&M8"), U("商品3")})
        EXPECT_TRUE(text.contains(name)) << name.toStdString() << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(U("拾伍元伍角"))) << text.toStdString(); // 6 + 4.5 + 5
    EXPECT_TRUE(isPrinted());
    EXPECT_EQ(f.messages().last(), nullptr) << f.messages().last()->text.toStdString();
}

TEST_F(CupsPrinting, AMissingGoneOrRefusingPrinterMarksNothing) {
    // Not installed: the print dialog asks, and cancelling it prints and marks nothing.
    auto d = open(U("没有这台打印机"));
    d->btnPrintClick();
    EXPECT_EQ(printDialogs, 1);
    EXPECT_FALSE(isPrinted());

    // Listed when the dialog filled its list but gone from the server when printing starts:
    // the failure is shown and the bill stays unprinted.
    d = open(U("已撤下的打印机"));
    d->installedPrinters = [] { return QStringList{U("票据打印机"), U("已撤下的打印机")}; };
    d->btnPrintClick();
    EXPECT_EQ(printDialogs, 1);
    EXPECT_FALSE(isPrinted());
    ASSERT_NE(f.messages().last(), nullptr);
    EXPECT_EQ(f.messages().last()->text, U("错误信息：打印机“已撤下的打印机”不存在"));

    // Installed, but its queue takes no job: the server's answer is shown, nothing is marked.
    d = open(QStringLiteral("refusing"));
    d->btnPrintClick();
    EXPECT_EQ(printDialogs, 1);
    EXPECT_FALSE(isPrinted());
    EXPECT_TRUE(f.messages().last()->text.startsWith(U("错误信息：打印机“refusing”没有接受打印任务")))
        << f.messages().last()->text.toStdString();
    EXPECT_TRUE(cups->jobs(1, 1000).isEmpty());
}

} // namespace
