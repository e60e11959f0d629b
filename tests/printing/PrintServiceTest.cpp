/*
 * Tests the printing service against a fixture database seeded with sample master data and a
 * company name and phone. The tests cover the templates a new account gets, template management
 * and its operation log, report data built for a saved sale, its layout and PDF output, and
 * marking bills as printed. Most tests build a PrintJob, turn it into ReportData with
 * BuildReportData, and lay it out with PrepareReport under a named template. PDF contents are
 * checked as text extracted by the pdftotext tool.
 */
#include "EngineFixtures.h"

#include "bills/BillService.h"
#include "common/UserError.h"
#include "printing/Labels.h"
#include "printing/PrintService.h"
#include "printing/engine/Render.h"
#include "reports/ReportQueries.h"
#include "testutil/BillFixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace vx::printing;
using vx::printing::test::U;

// Fixture whose SetUp seeds the database each test uses; the company name set here is what the
// bill and PDF tests later find on their pages.
class Printing : public ::testing::Test {
protected:
    void SetUp() override {
        vx::test::AddSampleMasterData(f, 3);
        f.dm().CompanyName = U("华南示例商贸有限公司");
        f.dm().CompanyPhone = QStringLiteral("020-12345678");
    }
    // Saves a new XS bill of `lines` lines and returns the code the service assigned; goods cycle
    // S1, S2, S3, each line has quantity 2, and the price is 1.1 on even lines and 3.35 on odd
    // ones.
    QString saveSale(int lines) {
        QList<bills::BillLine> l;
        for (int i = 0; i < lines; ++i)
            l.append(vx::test::Line(QStringLiteral("S%1").arg(i % 3 + 1), "2", i % 2 ? "3.35" : "1.1"));
        return bills::BillService(f.dm()).saveNew(vx::test::MakeBill(bills::BillCode::XS, l)).billCode();
    }
    // Template names for a kind in the order LoadTemplates returns them; with `hidden` set, hidden
    // templates are listed as well, which TemplateManagementFlows relies on.
    QStringList names(TBillType kind, bool hidden = false) {
        QStringList out;
        for (const auto& r : LoadTemplates(f.dm(), kind, hidden))
            out.append(r.name);
        return out;
    }
    vx::test::DmFixture f;
};

TEST_F(Printing, NewAccountSetsShipTemplatesForBillsAndLabels) {
    EXPECT_EQ(names(TBillType::btSXCH),
              QStringList({U("销售送货单（A4）"), U("销售送货单（连续纸241×140）")}));
    // The serial-number barcode label kind starts with three templates.
    EXPECT_EQ(names(TBillType::btBarCodeBySn).size(), 3);
    // Every kind has a template, every bill an A4 and a continuous-paper one, and each one lays
    // out over the columns of its data sets: a misspelt column stops the preparation.
    for (int k = 0; k < ReportKindCount; ++k) {
        // Every kind from 0 up to ReportKindCount - 1 is checked.
        const auto kind = TBillType(k);
        const QString window = ReportWindowOfKind(kind);
        EXPECT_FALSE(names(kind).isEmpty()) << KindName(kind).toStdString();
        // Bill kinds get exactly two templates, and the second is the continuous-paper one.
        if (BillOfKind(kind)) {
            const QStringList n = names(kind);
            EXPECT_EQ(n.size(), 2) << KindName(kind).toStdString();
            EXPECT_TRUE(n.value(1).contains(U("连续纸241×140"))) << n.value(1).toStdString();
        }
        PrintJob job;
        job.kind = kind;
        // No such bill: the data sets are empty but carry their columns.
        job.billCode = QStringLiteral("NO.SUCH");
        job.beginDate = QDate(2026, 1, 1);
        job.endDate = QDate(2026, 1, 31);
        // Report-backed kinds take their SQL from the report definition for January 2026, and the
        // same statement feeds both the master and the detail data set.
        if (!window.isEmpty()) {
            const reports::ReportDef* def = reports::FindReport(window);
            ASSERT_NE(def, nullptr) << window.toStdString();
            reports::ReportParams params;
            params.from = job.beginDate;
            params.to = job.endDate;
            job.master = reports::BuildReport(*def, params).sql;
            job.detail = job.master;
        } else if (kind == TBillType::btBarCodeBySn) {
            job.rows = LabelRows({GoodsLabel(f.dm(), QStringLiteral("S1"))});
        }
        const ReportData data = BuildReportData(f.dm(), job);
        for (const QString& n : names(kind)) {
            // Turning an exception into a failure that names the template lets the loop go on
            // through the remaining templates.
            try {
                EXPECT_FALSE(PrepareReport(f.dm(), n, data).pages.isEmpty()) << n.toStdString();
            } catch (const std::exception& e) {
                ADD_FAILURE() << n.toStdString() << ": " << ErrorText(e).toStdString();
            }
        }
    }
}

TEST_F(Printing, TemplateManagementFlows) {
    // Bytes of a stock template serve as valid content for the imports below.
    const QByteArray bytes = TemplateBytes(f.dm(), U("销售送货单（A4）"));
    // A name is unique over all kinds.
    try {
        // Importing under a name that exists, even under another kind, must throw UserError with
        // the duplicate-name text; FAIL runs only when nothing is thrown.
        ImportTemplate(f.dm(), TBillType::btCKJH, U("销售送货单（A4）"), bytes);
        FAIL();
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), U("已存在该格式名称，请重新输入另外一个名称。"));
    }
    // Bytes that do not parse as a template are refused.
    EXPECT_THROW(ImportTemplate(f.dm(), TBillType::btCKJH, U("坏的"), QByteArray("not xml")), UserError);
    // The name is trimmed on import, as the next check finds it without the surrounding spaces.
    ImportTemplate(f.dm(), TBillType::btCKJH, U("  我的进货单 "), bytes);
    EXPECT_TRUE(names(TBillType::btCKJH).contains(U("我的进货单")));

    // Order 9 is larger than the stock templates' positions here, so the template moves to the end
    // of the list.
    SetTemplateOrder(f.dm(), U("我的进货单"), 9);
    EXPECT_EQ(names(TBillType::btCKJH).last(), U("我的进货单"));
    // A hidden template drops out of the default listing but stays in the listing that includes
    // hidden ones.
    SetTemplateVisible(f.dm(), U("我的进货单"), false);
    EXPECT_FALSE(names(TBillType::btCKJH).contains(U("我的进货单")));
    EXPECT_TRUE(names(TBillType::btCKJH, true).contains(U("我的进货单")));
    // Names may contain characters such as &, < and >.
    RenameTemplate(f.dm(), U("我的进货单"), U("进货单 & <新>"));
    EXPECT_TRUE(names(TBillType::btCKJH, true).contains(U("进货单 & <新>")));

    // A save that does not read back never replaces the stored template.
    EXPECT_THROW(StoreTemplate(f.dm(), U("进货单 & <新>"), QByteArray("<vxreport version=\"1\">")),
                 UserError);
    // The stored bytes are still the imported ones after the refused store.
    EXPECT_EQ(TemplateBytes(f.dm(), U("进货单 & <新>")), bytes);

    DeleteTemplate(f.dm(), U("进货单 & <新>"));
    // After the delete, the kind is back to the two templates it had before the import.
    EXPECT_EQ(names(TBillType::btCKJH, true).size(), 2);
    // Each change is logged; the refused save is not.
    EXPECT_EQ(
        f.scalar(U("SELECT LIST(DETAIL, ' ') FROM (SELECT DETAIL FROM OPLOG WHERE OPERATION='修改报表格式' "
                   "ORDER BY LOGID)")),
        U("{\"change\":\"导入\"} {\"change\":\"序号改为9\"} {\"change\":\"隐藏\"} "
          "{\"change\":\"改名为进货单 & <新>\"} {\"change\":\"删除\"}"));
}

// A saved sale yields a master set with its one header and a detail set with its lines, plus user
// variables and company information.
TEST_F(Printing, ABillGetsItsLinesVariablesAndCompany) {
    const QString code = saveSale(3);
    PrintJob job;
    job.kind = TBillType::btSXCH;
    // The code is padded with spaces, so BuildReportData must trim it to find the bill.
    job.billCode = u' ' + code + u' ';
    const ReportData data = BuildReportData(f.dm(), job);
    ASSERT_EQ(data.dataSets.size(), 2);
    EXPECT_EQ(data.dataSets[0].rows.size(), 1);
    EXPECT_EQ(data.dataSets[1].rows.size(), 3);
    EXPECT_EQ(data.variables.find(U("用户变量"), QStringLiteral("RecordCount"))->toDisplay(),
              QStringLiteral("3"));
    // SumRow is the count the detail band pads to; with three lines it is 10, so seven blank rows
    // follow the real ones.
    EXPECT_EQ(data.variables.find(U("用户变量"), QStringLiteral("SumRow"))->toDisplay(),
              QStringLiteral("10"));
    EXPECT_EQ(data.variables.find(U("公司信息"), QStringLiteral("CompanyName"))->toDisplay(),
              U("华南示例商贸有限公司"));
    // The job sets no dates, so the begin date variable is null.
    EXPECT_TRUE(data.variables.find(U("用户变量"), QStringLiteral("dBeginDate"))->isNull());

    const Document doc = PrepareReport(f.dm(), U("销售送货单（A4）"), data);
    ASSERT_EQ(doc.pages.size(), 1);
    QStringList numbers;
    // Each D1 text primitive is one printed detail row, padded rows included.
    for (const auto& p : doc.pages[0].items)
        if (p.object == u"D1" && p.kind == Primitive::Kind::Text)
            numbers.append(p.text);
    EXPECT_EQ(numbers.size(), 10); // three lines padded to SumRow
}

TEST_F(Printing, ADeliveryNoteOfManyLinesPrintsToPdfWithEverything) {
    // Forty lines do not fit on one A4 page, so the document has at least two pages.
    const QString code = saveSale(40);
    PrintJob job;
    job.kind = TBillType::btSXCH;
    job.billCode = code;
    const Document doc = PrepareReport(f.dm(), U("销售送货单（A4）"), BuildReportData(f.dm(), job));
    ASSERT_GE(doc.pages.size(), 2);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("note.pdf"));
    WritePdf(doc, pdf);
    // With "-" as the output, pdftotext writes to stdout, and pages are separated by form feeds.
    const QString text = vx::printing::test::RunTool(QStringLiteral("pdftotext"),
                                                     {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    const QStringList pages = text.split(u'\f');
    // Company, bill code, column heading and a "page i of n" footer must appear on each of the
    // first two pages.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(pages[i].contains(U("华南示例商贸有限公司"))) << i;
        EXPECT_TRUE(pages[i].contains(U("单号：") + code)) << i;
        EXPECT_TRUE(pages[i].contains(U("商品名称"))) << i;
        EXPECT_TRUE(pages[i].contains(U("第%1页 共%2页").arg(i + 1).arg(doc.pages.size()))) << i;
    }
    // 20 lines of 2 x 1.1 and 20 of 2 x 3.35: 44 + 134 = 178, 80 pieces.
    EXPECT_TRUE(text.contains(QStringLiteral("178.00"))) << text.toStdString();
    // The total of 178 is also printed in words.
    EXPECT_TRUE(text.contains(U("金额大写：壹佰柒拾捌元整")));
    for (const char* name : {"S1", "S2", "S3"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(name)));
}

// Only the bill of the job whose kind is btSXCH gets ISPRINT set and a log entry; the same call
// with btDaySale leaves its bill unmarked.
TEST_F(Printing, MarkingPrintedSetsIsPrintOfThatBillOnly) {
    const QString a = saveSale(1), b = saveSale(1);
    // Aggregate initialisation sets the kind and bill code and leaves every other field at its
    // default.
    MarkPrinted(f.dm(), PrintJob{TBillType::btSXCH, a, {}, {}, {}, {}, {}});
    MarkPrinted(f.dm(), PrintJob{TBillType::btDaySale, b, {}, {}, {}, {}, {}});
    const auto t = FetchBound(
        f.dm(), BoundSql{QStringLiteral("SELECT BILLCODE, ISPRINT FROM BUSBILL ORDER BY BILLCODE"), {}});
    // Ordering by BILLCODE puts `a`, saved first, in the first row.
    ASSERT_EQ(t.rows.size(), 2);
    EXPECT_TRUE(db::toBool(t.rows[0][1]));
    EXPECT_FALSE(db::toBool(t.rows[1][1]));
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT LIST(OBJECTNAME) FROM OPLOG WHERE OPERATION='打印单据'")), a);
}

} // namespace
