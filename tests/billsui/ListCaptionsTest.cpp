// An entry window takes the column titles of the open list window of its type, so captions the
// user renamed in the list (SYSFIELDINFO) show there too; with no list open it keeps its own.

#include "bills/ui/BillEntry.h"
#include "bills/ui/StockBillLists.h"
#include "bills/ui/UnitBaseBillForm.h"
#include "data/GridQuery.h"
#include "testutil/BillFixtures.h"
#include "ui/AppContext.h"
#include "ui/WindowRegistry.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace vx;
using namespace vx::bills;

namespace {

struct Case {
    BillCode type;
    std::function<std::unique_ptr<TfrmBusBillList>(AppContext&)> makeList;
    FieldCaptionRow header; // a renamed header column of the list
    const char* label;      // the entry label it titles
    const char16_t* labelDefault;
    FieldCaptionRow line; // a renamed line column of the list
    LineField gridField;  // the entry grid column it titles
    const char16_t* gridDefault;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << BillType(c.type).typeCode.toStdString();
}

template <class List> std::function<std::unique_ptr<TfrmBusBillList>(AppContext&)> make() {
    return [](AppContext& ctx) { return std::make_unique<List>(ctx); };
}

FieldCaptionRow caption(const char* table, const char* field, const char16_t* name, const char* flag = "") {
    return {QString::fromLatin1(table), QString::fromLatin1(field), QString::fromUtf16(name),
            QString::fromLatin1(flag)};
}

const Case cases[] = {
    {BillCode::XS, make<TfrmSXCH>(), caption("BUSBILL", "BILLMAN", u"业务员", "SXCH"), "lbEmp", u"经手人",
     caption("ZLSPINFO", "SPNAME", u"品名"), LineField::SpName, u"商品名称"},
    {BillCode::LR, make<TfrmLRCH>(), caption("LRBILL", "LRMAN", u"领料员", "LRCH"), "Label5", u"领用人",
     caption("ZLSPINFO", "SPPRICE", u"成本价"), LineField::Price, u"单价"},
    // Label1 is the unit in other windows; here the receiving warehouse.
    {BillCode::DB, make<TfrmCKDB>(), caption("DBBILL", "INCK", u"目的仓库"), "Label1", u"调入仓库",
     caption("ZLSPINFO", "SPMONEY", u"调拨额"), LineField::Money, u"金额"},
    {BillCode::PD, make<TfrmKCPD>(), caption("PDBILL", "CKNAME", u"盘点库房"), "Label6", u"盘点仓库",
     caption("ZLSPINFO", "SPPDQTY", u"本次实际盘点数量"), LineField::PdQty, u"实际库存"},
};

struct Shown {
    QString label;
    QString grid;
    bool gridFits = false; // the grid title is not cut
};

class ListCaptions : public ::testing::TestWithParam<Case> {
protected:
    // Opens the entry window of `type` for a new bill as the list's "新建" does, and reads it.
    Shown openEntry(BillCode type, const Case& c) {
        std::unique_ptr<TfrmBaseBillForm> w = CreateBillEntry(ctx, nullptr, BillType(type).typeCode);
        w->PrepareAdd();
        w->show();
        Shown s;
        if (auto* l = w->findChild<QLabel*>(QString::fromLatin1(c.label)))
            s.label = l->text();
        const int column = bills::GridColumn(w->layout(), c.gridField);
        s.grid = w->grid().headerData(column, Qt::Horizontal).toString();
        s.gridFits = w->strGrid->columnWidth(column) >
                     w->strGrid->horizontalHeader()->fontMetrics().horizontalAdvance(s.grid);
        w->close();
        return s;
    }

    test::DmFixture f;
    WindowRegistry windows;
    AppContext ctx{f.dm(), f.messages(), nullptr, nullptr, &windows};
};

} // namespace

TEST_P(ListCaptions, EntryTakesTheOpenListsTitlesAndKeepsItsOwnOnceTheListIsGone) {
    const Case& c = GetParam();
    SaveFieldCaption(f.dm(), c.header);
    SaveFieldCaption(f.dm(), c.line);

    const Shown before = openEntry(c.type, c);
    EXPECT_EQ(before.label, QString::fromUtf16(c.labelDefault)) << "no list open";
    EXPECT_EQ(before.grid, QString::fromUtf16(c.gridDefault));

    std::unique_ptr<TfrmBusBillList> list = c.makeList(ctx);
    list->show();
    const Shown withList = openEntry(c.type, c);
    EXPECT_EQ(withList.label, c.header.showName);
    EXPECT_EQ(withList.grid, c.line.showName);
    EXPECT_TRUE(withList.gridFits) << "a longer title widens its column";

    // Another type's entry window is not titled by this list.
    const Shown other = openEntry(c.type == BillCode::XS ? BillCode::JH : BillCode::XS, c);
    EXPECT_NE(other.label, c.header.showName);
    EXPECT_NE(other.grid, c.line.showName);

    list.reset();
    const Shown after = openEntry(c.type, c);
    EXPECT_EQ(after.label, QString::fromUtf16(c.labelDefault)) << "list closed";
    EXPECT_EQ(after.grid, QString::fromUtf16(c.gridDefault));
}

INSTANTIATE_TEST_SUITE_P(Types, ListCaptions, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             return BillType(i.param.type).typeCode.toStdString();
                         });
