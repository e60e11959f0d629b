// The list grid, the list and input frameworks (through the real list and input windows), the
// category dialog, the lookup lists and the column settings, driven as a user would on the
// offscreen platform.

#include "UiDriver.h"
#include "admin/Login.h"
#include "app/AllWindows.h"
#include "app/UnitMain.h"
#include "common/GridLayout.h"
#include "common/Text.h"
#include "data/Categories.h"
#include "data/UnitDm.h"
#include "masterdata/LookupLists.h"
#include "masterdata/TradingUnits.h"
#include "masterdata/ui/Unit_CkInfo.h"
#include "masterdata/ui/Unit_Custom.h"
#include "masterdata/ui/Unit_EditCkInfo.h"
#include "masterdata/ui/Unit_EditSp.h"
#include "masterdata/ui/Unit_Group.h"
#include "spreadsheet/ExcelExport.h"
#include "testutil/TestDb.h"
#include "ui/AppContext.h"
#include "ui/DataGrid.h"
#include "ui/UnitBaseInput.h"
#include "ui/UnitBaseManager.h"
#include "ui/Unit_ClassSelect.h"
#include "ui/Unit_SetCol.h"
#include "ui/Unit_strGridColSet.h"
#include "ui/WindowRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::admin;
using namespace vx::masterdata;

namespace {

// Env: Bundles a database fixture, a window registry and the AppContext the windows are built
// from. ctx is initialised from f and windows, so the member order matters, because members are
// constructed in declaration order.
struct Env {
    test::DmFixture f;
    WindowRegistry windows;
    AppContext ctx{f.dm(), f.messages(), nullptr, nullptr, &windows};
    Env() {
        // Every test gets these three formats, and the first grid test depends on them. PriceSet
        // gives two decimals (1.005 shows as 1.01), CountSet gives none (10.5 shows as 11) and
        // MoneySet gives three (12.3456 shows as 12.346).
        f.dm().Set.PriceSet = QStringLiteral("0.00");
        f.dm().Set.CountSet = QStringLiteral("0.");
        f.dm().Set.MoneySet = QStringLiteral("0.000");
    }
    test::ScriptedMessages& msgs() { return f.messages(); }
    // Returns the text of the newest scripted message, or an empty string when none has been
    // recorded. Checks can then read the latest question or notice without testing for null.
    QString lastText() { return msgs().last() ? msgs().last()->text : QString(); }
    // addClass: Inserts a category row and returns its ID by reading MAX(ID) afterwards, which
    // relies on each new row getting the largest ID in its table. The name goes into the SQL as
    // given, so test names here contain no quote.
    int addClass(const QString& table, int parent, const QString& name) {
        f.exec(QStringLiteral("INSERT INTO %1 (PARENTID, CLASSNAME) VALUES (%2, '%3')")
                   .arg(table)
                   .arg(parent)
                   .arg(name));
        return f.scalar(QStringLiteral("SELECT MAX(ID) FROM %1").arg(table)).toInt();
    }
    // addUnit: Doubles the single quotes in the name before it goes into the SQL literal, so a
    // name such as O'Brien Ltd is stored as typed. Every unit gets YSMONEY 12.3456, which the
    // money-format check reads back.
    void addUnit(const QString& code, const QString& name, int classId, bool inUse = true) {
        f.exec(QStringLiteral("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CLASSID, CUSSTATE, YSMONEY) "
                              "VALUES ('%1', '%2', %3, %4, 12.3456)")
                   .arg(code, QString(name).replace(u'\'', QStringLiteral("''")))
                   .arg(classId)
                   .arg(inUse ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
    }
};

// shown: Collects one field over the rows in the order the grid shows them, so the result reflects
// the current sort and filter rather than the order of the query.
QStringList shown(DataGrid* grid, const QString& field) {
    QStringList out;
    for (int r : grid->shownRows())
        out.append(grid->query()->text(r, field));
    return out;
}

// ---------------------------------------------------------------- the grid

TEST(MasterGrid, ShowsSessionFormatsBoolTextsAndFooterSums) {
    Env e;
    // Three products: S1 and S2 carry prices, counts and both states, while S3 has only a code and
    // name, so its numeric and state cells are NULL.
    e.f.exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPINPRICE, SPHI, SPSTATE) VALUES ('S1', "
                            "'a', 1.005, 10.5, TRUE)"));
    e.f.exec(QStringLiteral(
        "INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPINPRICE, SPHI, SPSTATE) VALUES ('S2', 'b', 2.5, 1, FALSE)"));
    e.f.exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('S3', 'c')"));
    DataGrid grid(e.f.dm());
    // The Bool column gets its own texts for true and false. Without them the grid uses default
    // texts, as the export check further down shows.
    GridColumn state = MakeColumn(QStringLiteral("SPSTATE"), QStringLiteral("状态"), ColumnKind::Bool);
    state.trueText = QStringLiteral("启用");
    state.falseText = QStringLiteral("停用");
    grid.setColumns({MakeColumn(QStringLiteral("SPCODE"), QStringLiteral("编码")),
                     MakeColumn(QStringLiteral("SPINPRICE"), QStringLiteral("入库价"), ColumnKind::Price),
                     MakeColumn(QStringLiteral("SPHI"), QStringLiteral("上限"), ColumnKind::Count), state});
    // Footer sums are chosen by column title, separated by commas. Here the price and upper-limit
    // columns are summed, and the code column gets an empty footer.
    grid.setFooterSumsByTitle(QStringLiteral("入库价,上限"));
    EXPECT_TRUE(grid.isEmpty()); // closed
    grid.open(QStringLiteral("SELECT * FROM ZLSPINFO ORDER BY SPCODE"));

    EXPECT_EQ(grid.displayText(0, 1), QStringLiteral("1.01")); // shown rounded half up
    EXPECT_EQ(grid.displayText(0, 2), QStringLiteral("11"));
    EXPECT_EQ(grid.displayText(0, 3), QStringLiteral("启用"));
    EXPECT_EQ(grid.displayText(1, 3), QStringLiteral("停用"));
    EXPECT_EQ(grid.displayText(2, 1), QString());          // NULL shows nothing
    EXPECT_EQ(grid.footerText(1), QStringLiteral("3.51")); // exact sum 3.505, then formatted
    // 10.5 plus 1 gives 11.5, and with no decimals in CountSet the footer shows 12. The NULL of S3
    // adds nothing.
    EXPECT_EQ(grid.footerText(2), QStringLiteral("12"));
    EXPECT_EQ(grid.footerText(0), QString());
    EXPECT_TRUE(grid.footer()->isVisibleTo(&grid));

    // Money follows its own format.
    e.addUnit(QStringLiteral("K1"), QStringLiteral("x"), 0);
    DataGrid money(e.f.dm());
    money.setColumns({MakeColumn(QStringLiteral("YSMONEY"), QStringLiteral("应收"), ColumnKind::Money)});
    money.open(QStringLiteral("SELECT YSMONEY FROM ZLCUSTOM"));
    EXPECT_EQ(money.displayText(0, 0), QStringLiteral("12.346")); // MoneySet 0.000

    // The current row starts on the first row and follows the sort.
    EXPECT_EQ(grid.currentRow(), 0);
    // Sorting by price in descending order gives 2.5, then 1.005, then the NULL of S3.
    grid.view()->sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(shown(&grid, QStringLiteral("SPCODE")),
              (QStringList{QStringLiteral("S2"), QStringLiteral("S1"), QStringLiteral("S3")}));
    // Before the sort the current row was row 0, holding S1, and text() still reads S1 afterwards.
    // So the current row follows the record, not the position.
    EXPECT_EQ(grid.text(QStringLiteral("SPCODE")), QStringLiteral("S1"));
}

TEST(MasterGrid, FetchModeFollowsTheSettingReadAtStartUp) {
    Env e;
    // Inserts 1000 warehouses named W0001 to W1000 in one statement, using a recursive query over
    // RDB$DATABASE. That is enough rows for paged fetching to matter.
    e.f.exec(
        QStringLiteral("INSERT INTO ZLCKINFO (CKNAME) WITH RECURSIVE r (n) AS (SELECT 1 FROM RDB$DATABASE "
                       "UNION ALL SELECT n + 1 FROM r WHERE n < 1000) SELECT 'W' || LPAD(n, 4, '0') FROM r"));
    // Each grid is shown at a fixed size before it opens, so the view has a real viewport and
    // scroll bar. Events are then processed so the first fetch completes before the rows are
    // counted.
    const auto openWarehouses = [](DataGrid& grid) {
        grid.setColumns({MakeColumn(QStringLiteral("CKNAME"), QStringLiteral("仓库名称"))});
        grid.resize(400, 300);
        grid.show();
        grid.open(QStringLiteral("SELECT * FROM ZLCKINFO ORDER BY CKNAME"));
        QCoreApplication::processEvents();
    };
    struct Case {
        const char* iPage;
        const char* pageCount;
        int atOpening, afterScroll;
    };
    // With iPage 0, all 1000 rows arrive at open and scrolling adds none. With iPage 1 and
    // PageCount 150, only 150 arrive at open, and scrolling to the bottom fetches one more page of
    // 150, giving 300.
    for (const Case& c : {Case{"0", "100", 1000, 1000}, Case{"1", "150", 150, 300}}) {
        SCOPED_TRACE(c.iPage);
        e.f.dm().settings().write(SectionSysSet(), QStringLiteral("iPage"), QString::fromLatin1(c.iPage));
        e.f.dm().settings().write(SectionSysSet(), QStringLiteral("PageCount"),
                                  QString::fromLatin1(c.pageCount));
        // InitVar is run after the settings are written so the new values are read as they would
        // be at start-up; the grid built next uses them.
        e.f.dm().InitVar();
        DataGrid grid(e.f.dm());
        openWarehouses(grid);
        EXPECT_EQ(grid.query()->rowCount(), c.atOpening);
        QScrollBar* bar = grid.view()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        EXPECT_EQ(grid.query()->rowCount(), c.afterScroll);
    }
    // This grid opens with the last case's settings still in force, so only the first 150 rows are
    // fetched at open.
    DataGrid grid(e.f.dm());
    openWarehouses(grid);

    // A click on a row's box marks it, a second one unmarks it.
    grid.setSelection(DataGrid::Selection::MarkRows);
    QHeaderView* boxes = grid.view()->verticalHeader();
    // clickBox: Presses and releases the left button at the centre of the row's section in the
    // vertical header, sending both events straight to the header's viewport. That click toggles
    // the row's mark.
    const auto clickBox = [&](int row) {
        const QPoint at(boxes->width() / 2,
                        boxes->sectionViewportPosition(row) + boxes->sectionSize(row) / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, boxes->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(boxes->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, boxes->viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(boxes->viewport(), &release);
    };
    clickBox(2);
    clickBox(4);
    EXPECT_EQ(grid.selectedRows(), (QList<int>{2, 4}));
    clickBox(2);
    EXPECT_EQ(grid.selectedRows(), QList<int>{4});
    // Space toggles the current row's box.
    grid.setCurrentRow(6);
    QTest::keyClick(grid.view(), Qt::Key_Space);
    EXPECT_EQ(grid.selectedRows(), (QList<int>{4, 6}));
    QTest::keyClick(grid.view(), Qt::Key_Space);
    EXPECT_EQ(grid.selectedRows(), QList<int>{4});
    grid.clearMarks();

    // Marking every row takes the whole list.
    grid.selectAllRows();
    EXPECT_EQ(grid.selectedRows().size(), 1000);
    grid.clearMarks();
    EXPECT_TRUE(grid.selectedRows().isEmpty());
}

TEST(MasterGrid, LayoutRoundTripAndItsLimits) {
    Env e;
    e.f.exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, ADDR, CKMAN) VALUES ('A', 'x', 'y')"));
    const auto make = [&](DataGrid& g) {
        g.setColumns({MakeColumn(QStringLiteral("CKNAME"), QStringLiteral("仓库名称")),
                      MakeColumn(QStringLiteral("ADDR"), QStringLiteral("所在位置")),
                      MakeColumn(QStringLiteral("CKMAN"), QStringLiteral("仓库员"))});
    };
    {
        DataGrid g(e.f.dm());
        make(g);
        // Saving a grid that has not been opened writes no layout file, which the next line checks
        // at the path the data module gives for this form name.
        g.saveLayout(QStringLiteral("frmTest")); // closed: nothing written
        EXPECT_FALSE(QFileInfo::exists(e.f.dm().GridLayoutFile(QStringLiteral("frmTest"))));
        g.open(QStringLiteral("SELECT * FROM ZLCKINFO"));
        // Moving logical section 2 to the front gives the visual order 2, 0, 1. Column 1 is then
        // made 900 wide, column 0 150 wide, and column 0 is hidden.
        g.view()->horizontalHeader()->moveSection(2, 0);
        g.setColumnWidth(1, 900);
        g.setColumnWidth(0, 150);
        g.setColumnVisible(0, false);
        g.saveLayout(QStringLiteral("frmTest"));
    }
    DataGrid g(e.f.dm());
    make(g);
    // A restore before open leaves the default order and widths. The saved layout is applied only
    // by the second restore, after open.
    g.restoreLayout(QStringLiteral("frmTest")); // not open: plain widths
    EXPECT_EQ(g.visualOrder(), (QList<int>{0, 1, 2}));
    EXPECT_EQ(g.columnWidth(1), 100);
    g.open(QStringLiteral("SELECT * FROM ZLCKINFO"));
    g.restoreLayout(QStringLiteral("frmTest"));
    EXPECT_EQ(g.visualOrder(), (QList<int>{2, 0, 1}));
    EXPECT_FALSE(g.isColumnVisible(0));
    EXPECT_EQ(g.columnWidth(0), 150);
    EXPECT_EQ(g.columnWidth(1), 100); // wider than 800 comes back at 100
}

TEST(MasterGrid, CaptionsEmptyTextRowColourAndExport) {
    Env e;
    // The caption row uses lower-case table and field names and a caption padded with spaces. The
    // grid still matches ZLCKINFO and ADDR and shows the caption trimmed.
    e.f.dm().FieldCaptions.setRows(
        {{QStringLiteral("zlckinfo"), QStringLiteral("addr"), QStringLiteral(" 地址 "), QString()}});
    e.f.exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, ADDR, CKSTATE) VALUES ('B', 'b', FALSE)"));
    e.f.exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, ADDR, CKSTATE) VALUES ('A', 'a', TRUE)"));
    DataGrid grid(e.f.dm());
    grid.setColumns({MakeColumn(QStringLiteral("CKNAME"), QStringLiteral("仓库名称")),
                     MakeColumn(QStringLiteral("ADDR"), QStringLiteral("所在位置")),
                     MakeColumn(QStringLiteral("CKSTATE"), QStringLiteral("使用状态"), ColumnKind::Bool)});
    grid.applyFieldCaptions(QStringLiteral("ZLCKINFO"));
    EXPECT_EQ(grid.columnTitle(1), QStringLiteral("地址"));
    EXPECT_EQ(grid.emptyText(), QStringLiteral("暂无数据显示"));

    // The colour callback returns an invalid QColor for rows in use and red for the others.
    // rowColor is asked by query row, found with locate, so the sort does not change which record
    // is checked.
    grid.setRowColor([](const GridQuery& q, int row) {
        return db::toBool(q.value(row, QStringLiteral("CKSTATE"))) ? QColor() : QColor(Qt::red);
    });
    grid.open(QStringLiteral("SELECT * FROM ZLCKINFO"));
    grid.view()->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(grid.rowColor(grid.query()->locate(QStringLiteral("CKNAME"), QStringLiteral("B"))),
              QColor(Qt::red));
    EXPECT_FALSE(
        grid.rowColor(grid.query()->locate(QStringLiteral("CKNAME"), QStringLiteral("A"))).isValid());

    // The state column is moved to the front and the address column is hidden. The export source
    // then takes only the visible columns, in visual order: state first, then name.
    grid.view()->horizontalHeader()->moveSection(2, 0);
    grid.setColumnVisible(1, false);
    std::unique_ptr<ExportSource> src = grid.exportSource();
    const QList<ExportColumn> cols = src->columns();
    ASSERT_EQ(cols.size(), 2);
    EXPECT_EQ(cols[0].title, QStringLiteral("使用状态"));
    EXPECT_EQ(cols[1].title, QStringLiteral("仓库名称"));
    ASSERT_EQ(src->rowCount(), 2);
    // Row 0 of the export is A, the first row under the ascending sort. Its TRUE state comes out
    // as the Bool column's default true text, because no trueText was set for it.
    EXPECT_EQ(db::toText(src->cell(0, 0)), QStringLiteral("是")); // as shown, in the sorted order
    EXPECT_EQ(db::toText(src->cell(0, 1)), QStringLiteral("A"));
}

// ---------------------------------------------------------------- list with tree and search

TEST(MasterListFramework, TreeSearchAndToolbarFlow) {
    Env e;
    // Builds two top-level categories under the root, with north under customers and beijing under
    // north. Each unit is attached to one category, and K00003 is marked not in use yet is still
    // listed.
    const int customers = e.addClass(QStringLiteral("ZLCUSTOMCLASS"), 0, QStringLiteral("客户"));
    const int north = e.addClass(QStringLiteral("ZLCUSTOMCLASS"), customers, QStringLiteral("华北"));
    const int beijing = e.addClass(QStringLiteral("ZLCUSTOMCLASS"), north, QStringLiteral("北京"));
    const int suppliers = e.addClass(QStringLiteral("ZLCUSTOMCLASS"), 0, QStringLiteral("供应商"));
    e.addUnit(QStringLiteral("K00001"), QStringLiteral("O'Brien Ltd"), customers);
    e.addUnit(QStringLiteral("K00002"), QStringLiteral("北方"), north);
    e.addUnit(QStringLiteral("K00003"), QStringLiteral("首都"), beijing, false);
    e.addUnit(QStringLiteral("K00004"), QStringLiteral("原料厂"), suppliers);

    TfrmZlCustom w(e.ctx);
    w.resize(900, 600);
    w.show();
    // On show the tree is loaded, expanded, with the root selected, and the whole list shown.
    EXPECT_EQ(w.tvClass->topLevelItemCount(), 1);
    EXPECT_EQ(w.tvClass->currentItem(), w.tvClass->rootItem());
    EXPECT_TRUE(w.tvClass->itemOf(beijing)->parent()->isExpanded());
    EXPECT_EQ(shown(w.DBGrid, QStringLiteral("CUSCODE")).size(), 4);

    // A category lists its own rows and those of every descendant.
    w.tvClass->selectClass(customers);
    // Selecting a category filters by its own ID and all of its descendants' IDs, three here. So
    // units in north and beijing appear alongside K00001.
    EXPECT_EQ(w.filter().classIds, (QList<qint64>{customers, north, beijing}));
    EXPECT_EQ(shown(w.DBGrid, QStringLiteral("CUSCODE")),
              (QStringList{QStringLiteral("K00001"), QStringLiteral("K00002"), QStringLiteral("K00003")}));
    w.tvClass->setCurrentItem(w.tvClass->rootItem());
    EXPECT_TRUE(w.filter().classIds.isEmpty());
    EXPECT_EQ(shown(w.DBGrid, QStringLiteral("CUSCODE")).size(), 4);

    // Search: a field must be chosen; quotes are searched literally; an empty key lists all.
    w.btnSearch->click();
    EXPECT_EQ(e.lastText(), QStringLiteral("请选择查询字段。"));
    EXPECT_EQ(w.cbbField->count(), TradingUnitSearchFields().size()); // the drop-down filled the list
    w.cbbField->hidePopup();
    w.cbbField->setCurrentIndex(1);
    ASSERT_EQ(w.cbbField->currentText(), QStringLiteral("名称"));
    // The key has surrounding spaces and a quote. With cbxLike unchecked it still finds O'Brien
    // Ltd, so the partial key matches and the quote is taken literally.
    w.edtKey->setText(QStringLiteral(" O'Brien "));
    test::keyClick(w.edtKey, Qt::Key_Return); // Enter searches
    EXPECT_EQ(shown(w.DBGrid, QStringLiteral("CUSCODE")), QStringList{QStringLiteral("K00001")});
    // With cbxLike checked, the same partial key finds nothing, and only the full name O'Brien Ltd
    // matches.
    w.cbxLike->setChecked(true);
    w.btnSearch->click();
    EXPECT_TRUE(shown(w.DBGrid, QStringLiteral("CUSCODE")).isEmpty());
    w.edtKey->setText(QStringLiteral("O'Brien Ltd"));
    w.btnSearch->click();
    EXPECT_EQ(shown(w.DBGrid, QStringLiteral("CUSCODE")), QStringList{QStringLiteral("K00001")});
    w.edtKey->setText(QStringLiteral("  "));
    w.btnSearch->click();
    EXPECT_EQ(shown(w.DBGrid, QStringLiteral("CUSCODE")).size(), 4);
    // Typing into the field list does not change the choice.
    test::keyClick(w.cbbField, Qt::Key_Down);
    test::keyClick(w.cbbField, Qt::Key_B, QStringLiteral("b"));
    EXPECT_EQ(w.cbbField->currentIndex(), 1);

    // Menu entries act only through a visible, enabled button; so does the double click.
    w.DBGrid->setCurrentRow(0);
    // ModalRecorder records each modal window that opens, as its class name and title, without
    // running it.
    test::ModalRecorder opened;
    // N1 opens the add dialog. With btnMod disabled, both N2 and the double click do nothing; once
    // btnMod is enabled, the double click opens the modify dialog. That leaves exactly two dialogs
    // recorded.
    w.N1->trigger();
    w.N4->trigger(); // btnView is hidden
    w.btnMod->setEnabled(false);
    w.N2->trigger();
    emit w.DBGrid->rowDoubleClicked(0);
    w.btnMod->setEnabled(true);
    emit w.DBGrid->rowDoubleClicked(0);
    EXPECT_EQ(opened.seen, (QStringList{QStringLiteral("TfrmEditCustom 新增记录"),
                                        QStringLiteral("TfrmEditCustom 修改记录")}));
    w.DBGrid->setCurrentRow(0);
    // N3 asks before deleting. The question is answered so that the current row, K00001, is
    // removed and the list reloads with the other three, and no dialog opens.
    w.N3->trigger();
    EXPECT_EQ(e.lastText(), QStringLiteral("是否真的要删除当前选中的信息。"));
    EXPECT_EQ(shown(w.DBGrid, QStringLiteral("CUSCODE")),
              (QStringList{QStringLiteral("K00002"), QStringLiteral("K00003"), QStringLiteral("K00004")}));
    EXPECT_TRUE(opened.seen.size() == 2);
}

TEST(MasterListFramework, RightsLayoutDefaultWidthsAndExport) {
    Env e;
    e.addUnit(QStringLiteral("K00001"), QStringLiteral("甲"), 0);
    Tdm& dm = e.f.dm();
    dm.CurUserCode = QStringLiteral("clerk");
    // Rights for the clerk: the rows under mmCustom leave btnDel and N6 disabled and btnAdd
    // enabled once the window shows.
    dm.UserModules = {{1, 0, QStringLiteral("mmCustom"), 1, 1},
                      {2, 1, QStringLiteral("btnDel"), 0, 0},
                      {3, 1, QStringLiteral("N6"), 0, 0},
                      {4, 1, QStringLiteral("btnAdd"), 1, 0}};
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("units.xlsx"));
    {
        TfrmZlCustom w(e.ctx);
        w.show();
        EXPECT_FALSE(w.btnDel->isEnabled());
        EXPECT_FALSE(w.N6->isEnabled());
        EXPECT_TRUE(w.btnAdd->isEnabled());
        const qsizetype said = e.msgs().log.size();
        // btnDel is disabled, so the menu entry has no enabled button to act through. The message
        // log therefore stays the same length and K00001 remains.
        w.N3->trigger(); // no question, nothing deleted
        EXPECT_EQ(e.msgs().log.size(), said);
        EXPECT_EQ(shown(w.DBGrid, QStringLiteral("CUSCODE")), QStringList{QStringLiteral("K00001")});

        QString opened;
        // Both hooks are replaced so the export asks for no file name and opens nothing outside
        // the test. The file is written into the temporary directory, and the opener is called
        // after the final question.
        w.askExportFileName = [&] { return file; };
        w.openExportedFile = [&](const QString& f) { opened = f; };
        w.btnExcel->click();
        EXPECT_TRUE(QFileInfo::exists(file));
        EXPECT_EQ(opened, file);
        EXPECT_EQ(e.lastText(), QStringLiteral("文件已经成功导出，是否现在打开该文件？"));

        // mmDefault sets the default widths, 120 for the name column, and writes them straight to
        // the layout file, as reading the file back with RestoreGridLayout shows.
        w.mmDefault->trigger();
        EXPECT_EQ(w.DBGrid->columnWidth(1), 120);
        const QList<GridColumnLayout> saved = RestoreGridLayout(
            dm.GridLayoutFile(QStringLiteral("frmZlCustom")), {{QStringLiteral("CUSNAME"), 1, true}});
        EXPECT_EQ(saved.first().width, 120);

        w.DBGrid->setColumnWidth(1, 222);
        w.close(); // the layout is saved on the way out and the list closed
        EXPECT_FALSE(w.DBGrid->isOpen());
        // Once the list is closed, mmDefault has nothing to act on and leaves the 222 width as it
        // is.
        w.mmDefault->trigger(); // closed: nothing happens
        EXPECT_EQ(w.DBGrid->columnWidth(1), 222);
    }
    // A new window restores the 222 width that was saved when the first one closed.
    TfrmZlCustom again(e.ctx);
    again.show();
    EXPECT_EQ(again.DBGrid->columnWidth(1), 222);

    // Nothing to export.
    again.DropDownFields();
    again.cbbField->hidePopup();
    again.cbbField->setCurrentIndex(1);
    again.edtKey->setText(QStringLiteral("没有这个单位"));
    again.cbxLike->setChecked(true);
    again.btnSearch->click();
    EXPECT_TRUE(again.DBGrid->isEmpty());
    again.btnExcel->click();
    EXPECT_EQ(e.lastText(), QStringLiteral("没有数据可导出。"));
}

// The list pages as the main window holds them: a category is clicked with the mouse and a
// search key typed and entered, as a user does.
TEST(MasterListFramework, PagesInTheMainWindowFilterByMouseAndEnter) {
    Env e;
    // Logs in as admin so every menu item is allowed, and registers all windows so runMenuItem can
    // open the list pages.
    ASSERT_TRUE(CheckLogin(e.f.dm(), QStringLiteral("admin"), QString()));
    RegisterAllWindows(e.windows);
    TfrmMain main(e.ctx);
    // The start tip is removed and the close question is answered with 1, so neither shows a modal
    // box during the test.
    main.showStartTip = nullptr;
    main.askClose = [] { return 1; };
    main.resize(1200, 700);
    main.show();

    // Each entry gives the menu action, the category and data tables, the code, name and state
    // fields, and the caption of the name entry in the search-field list.
    const struct {
        const char* action;
        QString classTable;
        QString table;
        QString code;
        QString name;
        QString state;
        QString searchCaption;
    } pages[] = {
        {"mmSpInfo", QStringLiteral("ZLSPCLASS"), QStringLiteral("ZLSPINFO"), QStringLiteral("SPCODE"),
         QStringLiteral("SPNAME"), QStringLiteral("SPSTATE"), QStringLiteral("商品名称")},
        {"mmCustom", QStringLiteral("ZLCUSTOMCLASS"), QStringLiteral("ZLCUSTOM"), QStringLiteral("CUSCODE"),
         QStringLiteral("CUSNAME"), QStringLiteral("CUSSTATE"), QStringLiteral("名称")},
        {"mmEmp", QStringLiteral("ZLEMPLOYEECLASS"), QStringLiteral("ZLEMPLOYEE"), QStringLiteral("EMPCODE"),
         QStringLiteral("EMPNAME"), QStringLiteral("EMPSTATE"), QStringLiteral("姓名")},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.action);
        // Classes go into each page's own category table, with hand under tools and drinks at the
        // top level, so each pass gets fresh IDs in its table.
        const int tools = e.addClass(p.classTable, 0, QStringLiteral("工具"));
        const int hand = e.addClass(p.classTable, tools, QStringLiteral("手动"));
        const int drinks = e.addClass(p.classTable, 0, QStringLiteral("饮料"));
        // add: Inserts one in-use row with bound parameters inside its own transaction and commits
        // it, so the page sees the row when it loads.
        const auto add = [&](const QString& code, const QString& name, int cls) {
            db::Transaction tr(e.f.conn());
            db::Query q(e.f.conn(),
                        QStringLiteral("INSERT INTO %1 (%2, %3, CLASSID, %4) VALUES (:c, :n, :k, TRUE)")
                            .arg(p.table, p.code, p.name, p.state));
            q.bind(QStringLiteral("c"), code)
                .bind(QStringLiteral("n"), name)
                .bind(QStringLiteral("k"), qint64(cls));
            q.execute(tr);
            tr.commit();
        };
        add(QStringLiteral("A1"), QStringLiteral("扳手"), tools);
        add(QStringLiteral("A2"), QStringLiteral("螺丝刀"), hand);
        add(QStringLiteral("B1"), QStringLiteral("矿泉水"), drinks);

        main.runMenuItem(QLatin1String(p.action));
        // activePage is cast to the manager that has a tree; a page of any other kind fails the
        // test here.
        auto* page = dynamic_cast<TfrmBaseBaseInfoLeftManager*>(main.activePage());
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->window(), page); // a page of the main window, not a window of its own
        QCoreApplication::processEvents();
        const auto codes = [&] { return shown(page->DBGrid, p.code); };
        EXPECT_EQ(codes().size(), 3);

        // click: Clicks the centre of a category's row in the tree with the real mouse, or the
        // root's row when given 0. Selecting tools also lists A2, which sits in its child hand.
        const auto click = [&](int classId) {
            ClassTreeView* tree = page->tvClass;
            QTreeWidgetItem* item = classId ? tree->itemOf(classId) : tree->rootItem();
            ASSERT_NE(item, nullptr);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        };
        click(drinks);
        EXPECT_EQ(codes(), QStringList{QStringLiteral("B1")});
        click(tools);
        EXPECT_EQ(codes(), (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
        click(hand);
        EXPECT_EQ(codes(), QStringList{QStringLiteral("A2")});
        click(0);
        EXPECT_EQ(codes().size(), 3);

        page->DropDownFields();
        page->cbbField->hidePopup();
        page->cbbField->setCurrentIndex(page->cbbField->findText(p.searchCaption));
        ASSERT_EQ(page->cbbField->currentText(), p.searchCaption);
        QTest::mouseClick(page->edtKey, Qt::LeftButton);
        // The line edit takes the committed text as if typed. Return then searches, and the
        // partial key 螺丝 finds only A2.
        QInputMethodEvent typed; // Chinese comes through the input method
        typed.setCommitString(QStringLiteral("螺丝"));
        QCoreApplication::sendEvent(page->edtKey, &typed);
        QTest::keyClick(page->edtKey, Qt::Key_Return);
        EXPECT_EQ(codes(), QStringList{QStringLiteral("A2")});
        page->edtKey->clear();
        // The keypad Enter key searches too, and with the key cleared every row is listed again.
        QTest::keyClick(page->edtKey, Qt::Key_Enter);
        EXPECT_EQ(codes().size(), 3);
    }
}

// ---------------------------------------------------------------- list without tree and the input dialog

TEST(MasterInputFramework, AddSavesRowAfterRowEditClosesViewRefuses) {
    Env e;
    TfrmZlCkInfo list(e.ctx);
    list.show();
    EXPECT_TRUE(list.DBGrid->isEmpty());

    QStringList captions;
    // onModal runs this body when a TfrmEditCkInfo is shown modally, which happens when btnAdd is
    // clicked below.
    test::onModal<TfrmEditCkInfo>([&](TfrmEditCkInfo* dlg) {
        captions << dlg->windowTitle();
        EXPECT_FALSE(dlg->btnAdd->isEnabled());
        // Saving with no name only gives the notice, and no row is written.
        dlg->btnSaveClick(); // empty name
        EXPECT_EQ(e.lastText(), QStringLiteral("仓库名称不能为空。"));
        for (const QString& name : {QStringLiteral("A"), QStringLiteral("B")}) {
            dlg->edtCode->setText(name);
            dlg->edtAddr->setText(QStringLiteral("addr ") + name);
            dlg->edtMan->setText(QStringLiteral("张三"));
            dlg->edtNote->setText(QStringLiteral("note"));
            // Index 1 of cbbState is chosen before each save and stays chosen after it, as the
            // check below shows.
            dlg->cbbState->setCurrentIndex(1);
            dlg->btnSave->click();
            EXPECT_EQ(e.lastText(), QStringLiteral("保存成功，可继续录入下笔记录。"));
            // Ready for the next row: the edits cleared, the choice lists kept, still adding.
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_EQ(dlg->edtCode->text(), QString());
            EXPECT_EQ(dlg->edtNote->text(), QString());
            EXPECT_EQ(dlg->cbbState->currentText(), QStringLiteral("停用"));
            EXPECT_EQ(dlg->FOpt, otAdd);
            EXPECT_FALSE(dlg->btnAdd->isEnabled());
        }
        // A refused save keeps what was typed and stays in adding.
        dlg->edtCode->setText(QStringLiteral("A"));
        dlg->edtMan->setText(QStringLiteral("张三"));
        dlg->btnSave->click();
        EXPECT_EQ(e.lastText(), QStringLiteral("已存在该仓库名称，请重新输入一个。"));
        EXPECT_EQ(dlg->edtCode->text(), QStringLiteral("A"));
        EXPECT_EQ(dlg->FOpt, otAdd);
        captions << dlg->windowTitle();
        dlg->reject();
    });
    list.btnAdd->click();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("新增记录"), QStringLiteral("新增记录")}));
    QStringList names = shown(list.DBGrid, QStringLiteral("CKNAME"));
    // The names are sorted before comparing because the order of the two new rows in the grid is
    // not what this test checks.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));

    // Edit: the dialog closes after its save.
    const int rowB = list.DBGrid->query()->locate(QStringLiteral("CKNAME"), QStringLiteral("B"));
    list.DBGrid->setCurrentRow(rowB);
    test::onModal<TfrmEditCkInfo>([&](TfrmEditCkInfo* dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("修改记录"));
        EXPECT_EQ(dlg->edtCode->text(), QStringLiteral("B"));
        dlg->edtAddr->setText(QStringLiteral("new"));
        dlg->btnSave->click();
        EXPECT_EQ(e.lastText(), QStringLiteral("保存成功，即将关闭该窗口。"));
        EXPECT_FALSE(dlg->isVisible());
    });
    emit list.DBGrid->rowDoubleClicked(rowB);
    EXPECT_EQ(e.f.scalar(QStringLiteral("SELECT ADDR FROM ZLCKINFO WHERE CKNAME='B'")),
              QStringLiteral("new"));

    // View: read-only but for the close button; saving is refused.
    TfrmEditCkInfo view(e.ctx);
    test::onModal<TfrmEditCkInfo>([&](TfrmEditCkInfo* dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("查看记录"));
        EXPECT_EQ(dlg->edtAddr->text(), QStringLiteral("addr A"));
        EXPECT_FALSE(dlg->edtAddr->isEnabled());
        EXPECT_FALSE(dlg->cbbState->isEnabled());
        EXPECT_FALSE(dlg->edtNote->isEnabled());
        EXPECT_FALSE(dlg->btnDefault->isEnabled());
        EXPECT_FALSE(dlg->lblCode->isEnabled());
        EXPECT_FALSE(dlg->btnSave->isEnabled());
        EXPECT_TRUE(dlg->btnClose->isEnabled());
        dlg->btnSaveClick();
        EXPECT_EQ(e.lastText(), QStringLiteral("保存失败，不是新增或修改状态。"));
        dlg->btnClose->click();
    });
    view.ViewRecord(QStringLiteral("A"));
    EXPECT_EQ(e.f.scalar(QStringLiteral("SELECT ADDR FROM ZLCKINFO WHERE CKNAME='A'")),
              QStringLiteral("addr A"));
}

TEST(MasterInputFramework, AddSaveFetchesTheNextAutomaticCode) {
    Env e;
    const int tools = e.addClass(QStringLiteral("ZLSPCLASS"), 0, QStringLiteral("五金"));
    // Turns automatic product codes on before the dialog opens, so the code field is already
    // filled when it appears.
    e.f.dm().Set.AutoSpCode = 1;
    TfrmEditSp dlg(e.ctx);
    test::onModal<TfrmEditSp>([&](TfrmEditSp* d) {
        const auto fill = [&](const QString& name) {
            d->edtName->setText(name);
            // The category field takes the text ClassPickText builds from the ID and name.
            d->cbbCls->setText(ClassPickText(tools, QStringLiteral("五金")));
        };
        EXPECT_TRUE(d->btnAutoCode->isChecked());
        EXPECT_EQ(d->edtCode->text(), QStringLiteral("S00001"));
        fill(QStringLiteral("螺丝刀"));
        d->btnSave->click();
        EXPECT_EQ(e.lastText(), QStringLiteral("保存成功，可继续录入下笔记录。"));
        EXPECT_EQ(d->windowTitle(), QStringLiteral("新增记录"));
        EXPECT_EQ(d->edtCode->text(), QStringLiteral("S00002")); // the next one, fetched after the save

        // Automatic codes off: the code is typed, and after the save the field is empty.
        d->btnAutoCode->click();
        EXPECT_EQ(e.f.dm().Set.AutoSpCode, 0);
        EXPECT_TRUE(d->edtCode->isEnabled());
        d->edtCode->setText(QStringLiteral("S00009"));
        fill(QStringLiteral("扳手"));
        d->btnSave->click();
        EXPECT_EQ(e.lastText(), QStringLiteral("保存成功，可继续录入下笔记录。"));
        EXPECT_EQ(d->edtCode->text(), QString());
        d->reject();
    });
    dlg.AddRecord();
    // LIST joins the codes from the ordered subquery. S00001 and S00009 were saved, while the
    // proposed S00002 never was.
    EXPECT_EQ(e.f.scalar(QStringLiteral(
                  "SELECT LIST(SPCODE, ',') FROM (SELECT SPCODE FROM ZLSPINFO ORDER BY SPCODE)")),
              QStringLiteral("S00001,S00009"));
}

// ---------------------------------------------------------------- column settings

TEST(ColumnSettingsWindow, TicksAndCaptions) {
    Env e;
    e.addUnit(QStringLiteral("K1"), QStringLiteral("x"), 0);
    TfrmZlCustom w(e.ctx);
    w.show();
    {
        TfrmSetCol set(e.ctx);
        // The table name decides which field captions are read, true enables renaming, and the
        // form name decides the flag the settings are stored under.
        set.Prepare(w.DBGrid, QStringLiteral("ZLCUSTOM"), true, QStringLiteral("frmZlCustom"));
        // There is one row per grid column. Column 1 is the name field, shown with its caption in
        // the second cell and its field name in the third.
        ASSERT_EQ(set.lView->topLevelItemCount(), w.DBGrid->columnCount());
        EXPECT_EQ(set.lView->topLevelItem(1)->text(1), QStringLiteral("名称"));
        EXPECT_EQ(set.lView->topLevelItem(1)->text(2), QStringLiteral("CUSNAME"));
        EXPECT_TRUE(set.btnEditName->isVisibleTo(&set));
        // btnClean runs before the rename. After saving, every column but the renamed first one is
        // hidden.
        set.btnClean->click();
        set.lView->setCurrentItem(set.lView->topLevelItem(0));
        // The scripted input has spaces around it, and the new caption is stored trimmed.
        e.msgs().inputs = {QStringLiteral(" 客户编码 ")};
        set.btnEditNameClick();
        EXPECT_EQ(set.lView->topLevelItem(0)->text(1), QStringLiteral("客户编码"));
        set.btnSave->click();
        EXPECT_EQ(e.lastText(), QStringLiteral("设置成功,下次进入该窗口后生效。"));
    }
    // The renamed column keeps its visibility; every other one is hidden.
    EXPECT_TRUE(w.DBGrid->isColumnVisible(0));
    for (int c = 1; c < w.DBGrid->columnCount(); ++c)
        EXPECT_FALSE(w.DBGrid->isColumnVisible(c));
    EXPECT_EQ(e.f.scalar(QStringLiteral("SELECT SHOWNAME FROM SYSFIELDINFO WHERE FFIELDNAME='CUSCODE'")),
              QStringLiteral("客户编码"));
    // Saving writes one SYSFIELDINFO row per grid column for ZLCUSTOM, all with an empty FLAG.
    EXPECT_EQ(e.f.scalar(QStringLiteral(
                  "SELECT COUNT(*) FROM SYSFIELDINFO WHERE FTABLENAME='ZLCUSTOM' AND FLAG=''")),
              QString::number(w.DBGrid->columnCount()));
    // The caption shows the next time the window opens.
    TfrmZlCustom next(e.ctx);
    next.show();
    EXPECT_EQ(next.DBGrid->columnTitle(0), QStringLiteral("客户编码"));

    TfrmSetCol bill(e.ctx);
    // A bill table with renaming off: the form name FRMsxch gives the flag SXCH, and the rename
    // button is hidden.
    bill.Prepare(w.DBGrid, QStringLiteral("BUSBILL"), false, QStringLiteral("FRMsxch"));
    EXPECT_EQ(bill.flag(), QStringLiteral("SXCH"));
    EXPECT_FALSE(bill.btnEditName->isVisibleTo(&bill));
    // With no current item, the rename only gives its notice.
    bill.lView->clearSelection();
    bill.lView->setCurrentItem(nullptr);
    bill.btnEditNameClick();
    EXPECT_EQ(e.lastText(), QStringLiteral("请选择表格中需要修改的名称。"));
}

TEST(ColumnSettingsWindow, LineGridColumnsFromTheSecondWithATitle) {
    Env e;
    // Five columns, including the first one and an untitled fourth one; column 2 starts hidden.
    QStandardItemModel model(1, 5);
    model.setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("编码"), QStringLiteral("名称"),
                                     QString(), QStringLiteral("数量")});
    QTableView grid;
    grid.setModel(&model);
    grid.horizontalHeader()->setSectionHidden(2, true);

    TfrmstrGridColSet set(e.ctx);
    set.Prepare(&grid);
    // Only columns after the first that have a title are listed, so the three rows stand for
    // columns 1, 2 and 4. Column 2's row is unticked because that column was hidden.
    ASSERT_EQ(set.lView->topLevelItemCount(), 3);
    EXPECT_EQ(set.lView->topLevelItem(0)->text(1), QStringLiteral("编码"));
    EXPECT_EQ(set.lView->topLevelItem(1)->checkState(0), Qt::Unchecked);
    set.lView->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    set.lView->topLevelItem(1)->setCheckState(0, Qt::Checked);
    // Column 1 is hidden, column 2 is shown again at width 70, and column 4, left ticked, stays
    // shown.
    set.btnSave->click();
    EXPECT_EQ(e.lastText(), QStringLiteral("设置成功。"));
    EXPECT_TRUE(grid.horizontalHeader()->isSectionHidden(1));
    EXPECT_FALSE(grid.horizontalHeader()->isSectionHidden(2));
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(2), 70);
    EXPECT_FALSE(grid.horizontalHeader()->isSectionHidden(4));
}

// ---------------------------------------------------------------- category dialog

TEST(CategoryWindow, PicksMaintainsAndRefuses) {
    Env e;
    // Three levels: juice under drinks, and apple juice under juice.
    const int drinks = e.addClass(QStringLiteral("ZLSPCLASS"), 0, QStringLiteral("饮料"));
    const int juice = e.addClass(QStringLiteral("ZLSPCLASS"), drinks, QStringLiteral("果汁"));
    e.addClass(QStringLiteral("ZLSPCLASS"), juice, QStringLiteral("苹果汁"));

    TfrmClassSelect dlg(e.ctx);
    dlg.Prepare(ZlSpClassTable());
    // The tree opens on the root with every level expanded. Picking the root with btnYes only
    // gives a notice.
    EXPECT_EQ(dlg.TreeView1->currentItem(), dlg.TreeView1->rootItem());
    EXPECT_TRUE(dlg.TreeView1->itemOf(juice)->isExpanded());
    dlg.btnYes->click();
    EXPECT_EQ(e.lastText(), QStringLiteral("最顶级类别为系统默认，不能选择。"));
    EXPECT_EQ(e.msgs().last()->kind, MessageKind::Notice);

    // A child under the selected node; the selection stays there.
    dlg.TreeView1->selectClass(drinks);
    e.msgs().inputs = {QStringLiteral("矿泉水")};
    // The scripted name is used for the new child, which is added as the second child of drinks,
    // after juice. The selection stays on drinks.
    dlg.btnSubAdd->click();
    QTreeWidgetItem* drinksItem = dlg.TreeView1->itemOf(drinks);
    ASSERT_EQ(drinksItem->childCount(), 2);
    EXPECT_EQ(drinksItem->child(1)->text(0), QStringLiteral("矿泉水"));
    EXPECT_EQ(dlg.TreeView1->currentItem(), drinksItem);

    // The delete question is answered yes, but drinks has children, so the delete is refused with
    // a message and nothing is removed.
    e.msgs().answers = {true};
    dlg.btnNo->click();
    EXPECT_EQ(e.lastText(),
              QStringLiteral("删除失败：该分类下已含有子类，请删除该分类下的子类后再删除该类。"));

    dlg.show();
    dlg.TreeView1->selectClass(juice);
    // GetClass returns the ID, a closing bracket and the name, and the dialog is accepted.
    test::keyClick(dlg.TreeView1, Qt::Key_Return); // Enter picks
    EXPECT_EQ(dlg.GetClass(), QString::number(juice) + QStringLiteral(")果汁"));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    TfrmClassSelect closed(e.ctx);
    closed.Prepare(ZlSpClassTable());
    // A rejected dialog has no pick, so GetClass returns an empty string.
    closed.reject();
    EXPECT_EQ(closed.GetClass(), QString());
}

// ---------------------------------------------------------------- lookup lists

TEST(LookupWindow, EntriesTypedInARowEditedDeletedAndPicked) {
    Env e;
    TfrmGroup g(e.ctx);
    // Prepare chooses the lookup list for LookupDW and sets the title. The ID column stays in the
    // grid but is hidden.
    g.Prepare(LookupDW);
    EXPECT_EQ(g.windowTitle(), QStringLiteral("计量单位管理"));
    EXPECT_FALSE(g.DBGrid->isColumnVisible(g.DBGrid->column(QStringLiteral("ID"))));

    // Picking or editing on an empty list.
    g.BitBtn1->click();
    EXPECT_EQ(g.FClassName, QString());
    EXPECT_NE(g.result(), QDialog::Accepted);
    g.btnMod->click();
    EXPECT_EQ(e.lastText(), QStringLiteral("当前没有数据。"));

    // Each Enter saves one entry and clears the field for the next.
    test::onNextModal([&](QWidget* w) {
        auto* dlg = dynamic_cast<TfrmEditType*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(dlg->edtCode->isHidden());
        test::keyClick(dlg->edtName, Qt::Key_Return);
        EXPECT_EQ(e.lastText(), QStringLiteral("名称不能为空。"));
        // Each Enter saves the entry and clears the name. The first name is stored trimmed, and
        // the same name twice is accepted here, unlike warehouse names.
        for (const QString& n : {QStringLiteral(" 箱 "), QStringLiteral("个"), QStringLiteral("个")}) {
            dlg->edtName->setText(n);
            test::keyClick(dlg->edtName, Qt::Key_Return);
            EXPECT_EQ(e.lastText(), QStringLiteral("保存成功，可继续录入下笔记录。"));
            EXPECT_EQ(dlg->edtName->text(), QString());
        }
        dlg->reject();
    });
    g.btnAdd->click();
    EXPECT_EQ(shown(g.DBGrid, QStringLiteral("TYPENAME")),
              (QStringList{QStringLiteral("箱"), QStringLiteral("个"), QStringLiteral("个")}));
    // After the dialog closes, the list reloads, and three entries means the current row sits at
    // index 2.
    EXPECT_EQ(g.DBGrid->currentRow(), 2); // on the last entry added

    g.DBGrid->setCurrentRow(0);
    test::onNextModal([&](QWidget* w) {
        auto* dlg = dynamic_cast<TfrmEditType*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->edtName->text(), QStringLiteral("箱"));
        dlg->edtName->setText(QStringLiteral("纸箱"));
        dlg->btnSave->click();
    });
    // btnMod edits the current row 0, and the renamed entry is then read back from the current
    // row.
    g.btnMod->click();
    EXPECT_EQ(g.DBGrid->text(QStringLiteral("TYPENAME")), QStringLiteral("纸箱"));

    g.DBGrid->setCurrentRow(2);
    // Deleting row 2 removes the second of the two identical entries and leaves the first.
    g.btnDel->click();
    EXPECT_EQ(shown(g.DBGrid, QStringLiteral("TYPENAME")),
              (QStringList{QStringLiteral("纸箱"), QStringLiteral("个")}));

    g.DBGrid->setCurrentRow(0);
    // The double click copies the current entry's name into FClassName and accepts the dialog.
    emit g.DBGrid->rowDoubleClicked(0);
    EXPECT_EQ(g.FClassName, QStringLiteral("纸箱"));
    EXPECT_EQ(g.result(), QDialog::Accepted);
    EXPECT_FALSE(g.DBGrid->isOpen()); // closing closes the list
}

TEST(LookupWindow, MenuOpensEveryListForMaintenance) {
    // Builds a fresh registry with every window registered, then checks that each lookup menu
    // entry's action has a window to open.
    WindowRegistry r;
    RegisterAllWindows(r);
    for (const LookupMenuEntry& m : LookupMenuEntries())
        EXPECT_TRUE(r.contains(m.action)) << m.action.toStdString();
}

} // namespace
