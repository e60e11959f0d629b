/*
 * Drives the bill print dialog TfrmBillReport and the template import dialog on a saved sale bill.
 * The printer list, print dialog, file chooser and preview are replaced by lambdas, so nothing is
 * shown and output goes to a PDF in a temporary folder. The tests check that a preview alone
 * leaves the bill unprinted while printing marks it. Page setup from the preview applies at once
 * but reaches the template only when asked. The keep-open choice and the hidden-template filter
 * are remembered, and template files are exported and imported.
 */
#include "EngineFixtures.h"

#include "bills/BillService.h"
#include "common/Settings.h"
#include "data/ListFilter.h"
#include "printing/ui/Unit_BillReport.h"
#include "printing/ui/Unit_Preview.h"
#include "testutil/BillFixtures.h"
#include "ui/AppContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace vx::printing;
using vx::printing::test::U;

class BillReportDialog : public ::testing::Test {
protected:
    // Three sample master records and one bill with two lines are saved before each test; code
    // keeps the bill's code for the dialog and for isPrinted.
    void SetUp() override {
        vx::test::AddSampleMasterData(f, 3);
        code = bills::BillService(f.dm())
                   .saveNew(vx::test::MakeBill(bills::BillCode::XS,
                                               {vx::test::Line(QStringLiteral("S1"), "2", "3"),
                                                vx::test::Line(QStringLiteral("S2"), "1", "4")}))
                   .billCode();
    }
    // Opens a new dialog on each call, so settings saved by an earlier one are read again. No
    // installed printers are reported, so the printer box holds only its placeholder. The print
    // dialog is replaced by one that accepts and writes PDF into dir.
    std::unique_ptr<TfrmBillReport> open() {
        auto d = std::make_unique<TfrmBillReport>(ctx);
        d->installedPrinters = [] { return QStringList{}; };
        d->choosePrinter = [this](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
            return true;
        };
        PrintJob job;
        job.kind = TBillType::btSXCH;
        job.billCode = code;
        EXPECT_TRUE(d->ShowReport(job));
        return d;
    }
    // Reads the bill's printed flag, with the code bound as a parameter.
    bool isPrinted() {
        const auto t =
            FetchBound(f.dm(), BoundSql{QStringLiteral("SELECT ISPRINT FROM BUSBILL WHERE BILLCODE=:s"),
                                        {{QStringLiteral("s"), code}}});
        return db::toBool(t.rows.at(0).at(0));
    }
    // f is declared before ctx, which is built from its data module and message recorder.
    vx::test::DmFixture f;
    AppContext ctx{f.dm(), f.messages()};
    QString code;
    QTemporaryDir dir;
};

TEST_F(BillReportDialog, PreviewAloneMarksNothingPrintingMarksTheBill) {
    auto d = open();
    // The grid lists the two templates for this bill kind.
    EXPECT_EQ(d->DBGrid->rowCount(), 2);
    EXPECT_EQ(d->ComboBox1->currentText(), U("请选择打印机"));
    int previews = 0;
    // Counts previews and checks that the bill fits on one page.
    d->preview = [&](const Document& doc) {
        ++previews;
        EXPECT_EQ(doc.pages.size(), 1);
        return false;
    };
    d->btnYesClick();
    EXPECT_EQ(previews, 1);
    EXPECT_FALSE(isPrinted());
    EXPECT_EQ(d->result(), QDialog::Accepted); // closes after running a template

    // "请选择打印机" is no installed printer: the print dialog chooses, and the bill is marked.
    d = open();
    // With the placeholder selected, the replaced print dialog chooses the printer, so the output
    // lands in printed.pdf.
    d->btnPrintClick();
    EXPECT_TRUE(isPrinted());
    QFile pdf(dir.filePath(QStringLiteral("printed.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
}

// 页面设置 in the preview lays the printout out again on other paper; only when asked does the
// template keep it. The page list says what each page begins with.
TEST_F(BillReportDialog, PreviewPageSetupAppliesAndSavesOnRequest) {
    auto d = open();
    const QString name = d->currentName();
    int previews = 0;
    d->preview = [&](const Document& doc) {
        ++previews;
        // The preview window is built on the document, and allowPageSetup lets it change the page.
        TfrmPreview p(doc, f.messages());
        d->allowPageSetup(p);
        const QStringList outline = p.outline();
        EXPECT_EQ(outline.size(), doc.pages.size());
        EXPECT_TRUE(outline.value(0).startsWith(U("第1页\n"))) << outline.value(0).toStdString();
        EXPECT_GT(outline.value(0).size(), 4);

        PageSetup a5 = LoadTemplate(f.dm(), name).page;
        a5.paper = QStringLiteral("A5");
        a5.width = 148;
        a5.height = 210;
        a5.landscape = true;
        a5.marginLeft = a5.marginRight = 5;
        // A5 landscape swaps the sizes to width 210 and height 148. With false as the second
        // argument, the stored template stays portrait.
        EXPECT_TRUE(p.applyPageSetup(a5, false));
        EXPECT_DOUBLE_EQ(p.document().width, 210);
        EXPECT_DOUBLE_EQ(p.document().height, 148);
        EXPECT_FALSE(LoadTemplate(f.dm(), name).page.landscape); // the template as it was

        // With true, the same page setup is saved into the template.
        EXPECT_TRUE(p.applyPageSetup(a5, true));
        const PageSetup kept = LoadTemplate(f.dm(), name).page;
        EXPECT_EQ(kept.paper, QStringLiteral("A5"));
        EXPECT_TRUE(kept.landscape);
        EXPECT_DOUBLE_EQ(kept.marginLeft, 5);
        return false;
    };
    d->btnYesClick();
    EXPECT_EQ(previews, 1);
}

TEST_F(BillReportDialog, KeepsOpenWhenAskedAndRemembersIt) {
    auto d = open();
    // Ticking this keeps the dialog open after a template runs. The choice is saved as
    // printfclosefrm 1, and reload reads it back from storage.
    d->btnCloseFrm->setChecked(true);
    d->preview = [](const Document&) { return false; };
    d->btnYesClick();
    EXPECT_NE(d->result(), QDialog::Accepted);
    f.dm().settings().reload();
    EXPECT_EQ(f.dm().settings().values().printfclosefrm, 1);
}

TEST_F(BillReportDialog, HiddenTemplatesAreListedOnlyOnRequest) {
    auto d = open();
    d->DBGrid->selectRow(1);
    // Hides the selected second template.
    d->setVisibleClick(false);
    EXPECT_EQ(d->DBGrid->rowCount(), 2); // kept until the list is loaded again
    // Reopened, the dialog leaves the hidden template out. Checking btnState lists it again, and
    // the next dialog opens with that box still checked.
    d = open();
    EXPECT_EQ(d->DBGrid->rowCount(), 1);
    d->btnState->setChecked(true);
    EXPECT_EQ(d->DBGrid->rowCount(), 2);
    d = open();
    EXPECT_TRUE(d->btnState->isChecked());
    EXPECT_EQ(d->DBGrid->rowCount(), 2);
    EXPECT_TRUE(d->lblEmpty->isHidden());

    // With every template hidden and hidden ones not listed, the grid says why it is empty.
    d->DBGrid->selectRow(0);
    d->setVisibleClick(false);
    d->btnState->setChecked(false);
    EXPECT_EQ(d->DBGrid->rowCount(), 0);
    EXPECT_FALSE(d->lblEmpty->isHidden());
    EXPECT_EQ(d->lblEmpty->text(), QStringLiteral("无格式数据"));
}

TEST_F(BillReportDialog, ExportAddsTheExtensionAndImportRefusesAUsedName) {
    auto d = open();
    const QString base = dir.filePath(QStringLiteral("送货单"));
    // The chooser returns a path without an extension, and the export adds .vxr.
    d->chooseFile = [&](bool) { return base; };
    d->btnOutFRClick();
    EXPECT_TRUE(QFile::exists(base + QStringLiteral(".vxr")));
    EXPECT_EQ(f.messages().last()->text, U("已成功导出到：") + base + QStringLiteral(".vxr"));

    TfrmImPortReport imp(ctx);
    // With no name entered, the import is refused first.
    imp.BitBtn1Click();
    EXPECT_EQ(f.messages().last()->text, U("请输入报表格式名称。"));
    // Template names are unique across kinds, so a name used by another kind is refused and
    // FisSelect stays false.
    imp.edtName->setText(U("采购进货单（A4）")); // a template of another kind
    imp.edtFileName->setText(base + QStringLiteral(".vxr"));
    imp.BitBtn1Click();
    EXPECT_EQ(f.messages().last()->text, U("已存在该格式名称，请重新输入另外一个名称。"));
    EXPECT_FALSE(imp.FisSelect);
    imp.edtName->setText(U("新送货单"));
    imp.BitBtn1Click();
    EXPECT_TRUE(imp.FisSelect);
}

} // namespace
