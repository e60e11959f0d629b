/*
 * Drives the barcode label window through its buttons against sample master data, checking which
 * goods it lists, the print job it hands over and what input it refuses. SetUp gives goods S1 a
 * numeric barcode and S3 a text one and leaves S2 without one. It then replaces the chooseGoods
 * and print hooks, so BitBtn3 adds the codes in chosen and BitBtn1 records each PrintJob in jobs
 * instead of printing. In these tests, grid column 1 holds the name, 7 the price and 8 the
 * quantity.
 */
#include "EngineFixtures.h"

#include "printing/ui/PrintingWindows.h"
#include "printing/ui/Unit_PrintBarCode.h"
#include "testutil/BillFixtures.h"
#include "ui/AppContext.h"
#include "ui/WindowRegistry.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace vx::printing;
using vx::printing::test::U;

class LabelWindow : public ::testing::Test {
protected:
    void SetUp() override {
        vx::test::AddSampleMasterData(f, 3);
        f.exec(QStringLiteral("UPDATE ZLSPINFO SET SPSN='6901234567892' WHERE SPCODE='S1'"));
        f.exec(QStringLiteral("UPDATE ZLSPINFO SET SPSN='ABC-3' WHERE SPCODE='S3'"));
        // The hooks must be set before any click, because the buttons call them.
        w.chooseGoods = [this] { return chosen; };
        w.print = [this](const PrintJob& job) { jobs.append(job); };
    }
    void setCell(int row, int col, const QVariant& v) {
        // Writes through EditRole, as an edit in the grid would.
        w.DBGridEh1->item(row, col)->setData(Qt::EditRole, v);
    }
    QStringList column(const DataSet& ds, const char* name) {
        QStringList out;
        // Returns the display text of the named column, one entry per row of the job's data set.
        const int c = ds.columnIndex(QString::fromLatin1(name));
        for (const auto& r : ds.rows)
            out << r[c].toDisplay();
        return out;
    }

    vx::test::DmFixture f;
    // Members are built in declaration order, so f exists before ctx reads its data module and
    // messages, and ctx exists before the window uses it.
    AppContext ctx{f.dm(), f.messages()};
    TfrmPrintBarCode w{ctx};
    QStringList chosen;
    QList<PrintJob> jobs;
};

TEST_F(LabelWindow, EmptyListWarnsAndPrintsNothing) {
    EXPECT_TRUE(w.findChild<QLabel*>(QStringLiteral("lbEmpty"))->isVisibleTo(&w));
    w.BitBtn1->click();
    ASSERT_TRUE(f.messages().last());
    EXPECT_EQ(f.messages().last()->text,
              U("没有数据可打印，请点击上面的【添加商品】按钮加入需要打印的商品。"));
    EXPECT_TRUE(jobs.isEmpty());
}

TEST_F(LabelWindow, GoodsWithoutBarcodeAreSkippedAndEachRowPrintsItsQuantityAsEdited) {
    chosen = {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")};
    w.BitBtn3->click();
    ASSERT_EQ(w.DBGridEh1->rowCount(), 2); // S2 has no barcode
    EXPECT_FALSE(w.findChild<QLabel*>(QStringLiteral("lbEmpty"))->isVisibleTo(&w));
    // The same goods may come twice; its copy prints nothing with a quantity of 0.
    chosen = {QStringLiteral("S1")};
    w.BitBtn3->click();
    ASSERT_EQ(w.DBGridEh1->rowCount(), 3);
    // Quantities 2, 3 and 0 expand into two S1 rows and three S3 rows; the duplicate S1 row adds
    // none, which makes five job rows.
    setCell(0, 8, 2);
    setCell(1, 8, 3);
    setCell(2, 8, 0);
    setCell(1, 1, U("改过的名称 & <标签>"));
    setCell(1, 7, QStringLiteral("12.3456"));
    w.BitBtn1->click();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].kind, TBillType::btBarCodeBySn);
    ASSERT_TRUE(jobs[0].rows);
    EXPECT_EQ(column(*jobs[0].rows, "SpCode"),
              QStringList({QStringLiteral("S1"), QStringLiteral("S1"), QStringLiteral("S3"),
                           QStringLiteral("S3"), QStringLiteral("S3")}));
    // Row 2 is the first S3 copy, which carries the edited name and keeps the price text as typed.
    EXPECT_EQ(column(*jobs[0].rows, "SpName").value(2), U("改过的名称 & <标签>"));
    EXPECT_EQ(column(*jobs[0].rows, "SpOutPrice").value(2), QStringLiteral("12.3456"));
    // The goods themselves are unchanged.
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT SPNAME FROM ZLSPINFO WHERE SPCODE='S3'")), U("商品3"));

    // A price that is no number is refused before the dialog opens.
    setCell(1, 7, U("十二"));
    w.BitBtn1->click();
    // The job count stays at 1, so the refused click sent nothing to print.
    EXPECT_EQ(jobs.size(), 1);
    EXPECT_EQ(f.messages().last()->text, U("送货单价不是数字：十二"));

    // BitBtn4 empties the grid.
    w.BitBtn4->click();
    EXPECT_EQ(w.DBGridEh1->rowCount(), 0);
}

TEST_F(LabelWindow, IsRegisteredUnderTheGoodsListsAction) {
    WindowRegistry registry;
    RegisterPrintingWindows(registry);
    const WindowRegistry::Entry* e = registry.find(QStringLiteral("frmPrintBarCode"));
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->dialog);
}

} // namespace
