/*
 * Tests the template designer with a saved delivery bill and the stored A4 delivery note template.
 * The fixture opens a TfrmDesign on the template's stored bytes, with a store callback that writes
 * back under the same name. Tests drive it through mouse, keys and the field tree, then check the
 * model, the undo stack and what save leaves in storage. find and object look objects up by name,
 * since indices differ between templates.
 */
#include "EngineFixtures.h"

#include "bills/BillService.h"
#include "printing/ui/DesignCanvas.h"
#include "printing/ui/Unit_BillReport.h"
#include "printing/ui/Unit_Design.h"
#include "testutil/BillFixtures.h"
#include "ui/AppContext.h"

#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace vx::printing;
using vx::printing::test::U;

// Where an object is: band and index, by its name.
DesignRef find(const Template& t, const QString& name) {
    // Finds the first object with the name, searching band by band.
    for (int b = 0; b < t.bands.size(); ++b)
        for (int k = 0; k < t.bands[b].objects.size(); ++k)
            if (t.bands[b].objects[k].name == name)
                return {b, k};
    // A missing name fails the test and returns a default DesignRef.
    ADD_FAILURE() << "no object " << name.toStdString();
    return {};
}

const ReportObject& object(const Template& t, const QString& name) {
    const DesignRef r = find(t, name);
    return t.bands[r.band].objects[r.object];
}

class Designer : public ::testing::Test {
protected:
    void SetUp() override {
        vx::test::AddSampleMasterData(f, 3);
        job.kind = TBillType::btSXCH;
        job.billCode = bills::BillService(f.dm())
                           .saveNew(vx::test::MakeBill(bills::BillCode::XS,
                                                       {vx::test::Line(QStringLiteral("S1"), "2", "3")}))
                           .billCode();
        // The shipped A4 delivery note.
        const QList<TemplateRow> rows = LoadTemplates(f.dm(), job.kind, true);
        // The loop does not stop at the first match, so if several templates are A4 the last one
        // is used; row is its place in the dialog's grid.
        for (int i = 0; i < rows.size(); ++i)
            if (ReadTemplate(TemplateBytes(f.dm(), rows[i].name)).page.paper == u"A4") {
                row = i;
                name = rows[i].name;
            }
        ASSERT_FALSE(name.isEmpty());
        // Kept to check that a save leaves the stored bytes unchanged.
        original = TemplateBytes(f.dm(), name);
    }
    std::unique_ptr<TfrmDesign> open() {
        auto d = std::make_unique<TfrmDesign>(
            name, TemplateBytes(f.dm(), name), BuildReportData(f.dm(), job), f.messages(),
            [this](const QByteArray& b) { StoreTemplate(f.dm(), name, b); });
        d->resize(1366, 768);
        d->show();
        return d;
    }
    Template stored() { return ReadTemplate(TemplateBytes(f.dm(), name)); }

    vx::test::DmFixture f;
    AppContext ctx{f.dm(), f.messages()};
    PrintJob job;
    QString name;
    int row = 0;
    QByteArray original;
};

TEST_F(Designer, TheMousePlacesObjectsOnTheGridAndTheDialogStoresThem) {
    // Goes through the bill dialog: the editTemplate hook receives the store callback the dialog
    // passes, and the window is built on those arguments.
    TfrmBillReport dialog(ctx);
    ASSERT_TRUE(dialog.ShowReport(job));
    dialog.DBGrid->selectRow(row);
    bool opened = false;
    dialog.editTemplate = [&](const QString& n, const QByteArray& bytes,
                              const std::function<void(const QByteArray&)>& store) {
        opened = true;
        TfrmDesign d(n, bytes, BuildReportData(f.dm(), job), f.messages(), store);
        d.resize(1366, 768);
        d.show();
        // Fixed at 100% so pxPerMm gives a known scale for the mouse offsets.
        d.cmbZoom->setCurrentIndex(d.cmbZoom->findText(QStringLiteral("100%")));
        DesignCanvas* canvas = d.canvas();
        const double s = canvas->pxPerMm();

        // A click that does not move leaves an object off the grid where it is.
        const DesignRef code = find(d.model(), QStringLiteral("BillCode"));
        // A press and release at the same point only selects. BillCode's x of 136.8 is not on the
        // grid and must stay so.
        const QPoint at = canvas->objectRect(code.band, code.object).center().toPoint();
        QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
        EXPECT_EQ(d.selection(), DesignSelection{code});
        EXPECT_DOUBLE_EQ(object(d.model(), QStringLiteral("BillCode")).x, 136.8);

        // The goods name cell (34, 0) dragged 12.4 mm right and a little down lands on (46, 0).
        const DesignRef cell = find(d.model(), QStringLiteral("D3"));
        const QPoint from = canvas->objectRect(cell.band, cell.object).center().toPoint();
        // From 34 mm, 12.4 mm right gives 46.4 and 0.3 mm down gives 0.3, both expected to snap to
        // 46 and 0.
        const QPoint to = from + QPoint(qRound(12.4 * s), qRound(0.3 * s));
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        // Moves first by 8 pixels and then to the target before release.
        QTest::mouseMove(canvas, from + QPoint(8, 0));
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
        EXPECT_DOUBLE_EQ(object(d.model(), QStringLiteral("D3")).x, 46);
        EXPECT_DOUBLE_EQ(object(d.model(), QStringLiteral("D3")).y, 0);

        // An arrow key moves by the grid and is one undo step; the drag is another.
        QTest::keyClick(canvas, Qt::Key_Right);
        EXPECT_DOUBLE_EQ(object(d.model(), QStringLiteral("D3")).x, 47);
        d.undoStack()->undo();
        EXPECT_DOUBLE_EQ(object(d.model(), QStringLiteral("D3")).x, 46);
        EXPECT_TRUE(d.save());
        EXPECT_FALSE(d.isModified());
    };
    dialog.btnDesClick();
    ASSERT_TRUE(opened);
    const Template t = stored();
    // After the dialog closes, storage has the drag result; D2 and BillCode are untouched.
    EXPECT_DOUBLE_EQ(object(t, QStringLiteral("D3")).x, 46);
    EXPECT_DOUBLE_EQ(object(t, QStringLiteral("D3")).y, 0);
    EXPECT_DOUBLE_EQ(object(t, QStringLiteral("D2")).x, 10);
    EXPECT_DOUBLE_EQ(object(t, QStringLiteral("BillCode")).x, 136.8);
}

TEST_F(Designer, ANewTextTakesAFieldAndTypingAndUndoRedoWalkItBack) {
    auto d = open();
    const int detail = find(d->model(), QStringLiteral("D1")).band;
    const int before = int(d->model().bands[detail].objects.size());
    // Object index -1 selects the band itself, so the new text object goes to its end.
    d->select({DesignRef{detail, -1}});
    d->actText->trigger();
    ASSERT_EQ(d->model().bands[detail].objects.size(), before + 1);
    const QString added = d->model().bands[detail].objects.last().name;

    // The column from the tree, then typed text with the characters XML escapes.
    const auto items =
        d->fieldTree->findItems(QStringLiteral("SPNAME"), Qt::MatchStartsWith | Qt::MatchRecursive);
    ASSERT_FALSE(items.isEmpty());
    QTreeWidgetItem* item = nullptr;
    // Several tree items can start with SPNAME; only the one under 从表 is wanted, to give the field
    // reference below.
    for (QTreeWidgetItem* i : items)
        if (i->parent() && i->parent()->text(0) == U("从表"))
            item = i;
    ASSERT_TRUE(item);
    // The double click inserts the field reference, and the typed characters follow it, e.g. & < >
    // and ' in one string.
    emit d->fieldTree->itemDoubleClicked(item, 0);
    QTest::keyClicks(d->edtText, QStringLiteral(" & <b> 'x'"));
    const QString typed = U("[从表.SPNAME] & <b> 'x'");
    EXPECT_EQ(object(d->model(), added).text, typed);

    // The field insert and the typing make one undo step, and undoing it clears the editor too.
    d->undoStack()->undo(); // the text, typed in one go
    EXPECT_EQ(object(d->model(), added).text, QString());
    EXPECT_EQ(d->edtText->toPlainText(), QString());
    d->undoStack()->undo(); // the object
    EXPECT_EQ(d->model().bands[detail].objects.size(), before);
    // Two redos restore the object and then its text, in that order.
    d->undoStack()->redo();
    d->undoStack()->redo();
    EXPECT_EQ(object(d->model(), added).text, typed);

    ASSERT_TRUE(d->save());
    EXPECT_EQ(object(stored(), added).text, typed);
    EXPECT_EQ(stored().bands[detail].objects.size(), before + 1);
}

TEST_F(Designer, AnUnchangedSaveKeepsTheBytesAndABrokenOneKeepsTheStoredTemplate) {
    auto d = open();
    const DesignRef money = find(d->model(), QStringLiteral("D8"));
    // A move and its undo leave the model as loaded, so the save below must write the original
    // bytes.
    d->select({money});
    QTest::keyClick(d->canvas(), Qt::Key_Left);
    d->undoStack()->undo();
    ASSERT_TRUE(d->save());
    EXPECT_EQ(TemplateBytes(f.dm(), name), original);

    // An unbalanced bracket is accepted into the model but fails the save, which names D8 and
    // leaves storage as it was.
    d->edtText->setPlainText(U("[SUM(从表.SPMONEY]"));
    EXPECT_EQ(object(d->model(), QStringLiteral("D8")).text, U("[SUM(从表.SPMONEY]"));
    EXPECT_FALSE(d->save());
    EXPECT_TRUE(f.messages().last()->text.contains(QStringLiteral("D8")));
    EXPECT_EQ(TemplateBytes(f.dm(), name), original);

    // Closing asks; "yes" with a template that cannot be saved keeps the window open.
    f.messages().answers = {true};
    d->reject();
    EXPECT_TRUE(d->isVisible());
    f.messages().answers = {false};
    d->reject();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(TemplateBytes(f.dm(), name), original);
}

} // namespace
