// The typed bill: where text becomes fields, and what the fields do not name.

#include "bills/BillService.h"
#include "common/UserError.h"
#include "data/TableInfo.h"
#include "testutil/BillFixtures.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::bills;

namespace {

// Decodes UTF-8 so that the Chinese literals become proper QStrings.
QString s(const char* text) {
    return QString::fromUtf8(text);
}
// Dereferences the parse result without checking it, so it is only given literals that parse.
Currency num(const char* text) {
    return *Currency::parse(QString::fromLatin1(text));
}

} // namespace

// SetColumn parses text into the typed field and throws UserError when it cannot. Numeric columns
// refuse with an Error that quotes the text, and the integer SH refuses with a Warning that names
// the column. Column names match regardless of case, as "spprice" shows. The comma in "
// 1,234.56789 " is accepted below as grouping, yet "1,5" is refused here.
TEST(BillModel, TextIsReadOnceWithTheRefusalTexts) {
    struct Refusal {
        const char* column;
        const char* text;
        const char* message;
        MessageKind kind;
    };
    const Refusal refusals[] = {
        {"SPQTY", "abc", "“abc”不是有效的数值。", MessageKind::Error},
        {"spprice", "1,5", "“1,5”不是有效的数值。", MessageKind::Error},
        {"SPMONEY", "4x", "“4x”不是有效的数值。", MessageKind::Error},
        {"SH", "1.5", "提示：“1.5”不是有效的整数（SH）", MessageKind::Warning},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.column);
        BillLine l;
        // try/catch rather than EXPECT_THROW, so that both the text and the kind of the refusal
        // can be compared.
        try {
            SetColumn(l, QString::fromLatin1(r.column), s(r.text));
            ADD_FAILURE() << "accepted " << r.text;
        } catch (const UserError& e) {
            EXPECT_EQ(e.text(), s(r.message));
            EXPECT_EQ(e.kind(), r.kind);
        }
    }
    // On a header, a non-digit DEPTID, month 13 and a second decimal point are each refused.
    BillHeader h;
    EXPECT_THROW(SetColumn(h, s("DEPTID"), s("一")), UserError);
    EXPECT_THROW(SetColumn(h, s("DDATE"), s("2026-13-01")), UserError);
    EXPECT_THROW(SetColumn(h, s("GETEDMONEY"), s("12.3.4")), UserError);

    // What is accepted, and blank text as NULL.
    const Row line{
        {s("spqty"), s(" 1,234.56789 ")}, {s("SPPRICE"), s("  ")}, {s("SH"), s("3")}, {s("SPNAME"), s("")},
        {s("SPKG"), db::Null{}},          {s("JK"), num("0.8")}};
    // LineFromRow trims the spaces and drops the grouping comma. Blank SPPRICE leaves the optional
    // unset, an empty SPNAME stays empty but not null, db::Null gives a null string, and a
    // Currency value is taken as it is. Every column here is named by the model, so nothing lands
    // in extra.
    const BillLine l = LineFromRow(line);
    // 1234.56789 at four places: the fifth digit is 9, so the result rounds up to 1234.5679.
    EXPECT_EQ(l.spQty, num("1234.5679")); // beyond four places: half to even
    EXPECT_FALSE(l.spPrice.has_value());
    EXPECT_EQ(l.sh, 3);
    EXPECT_TRUE(l.spName.isEmpty() && !l.spName.isNull());
    EXPECT_TRUE(l.spKg.isNull());
    EXPECT_EQ(l.jk, num("0.8"));
    EXPECT_TRUE(l.extra.isEmpty());

    // Dates without leading zeros are read, ISSH "1" means true, ISOVER may arrive as a bool, the
    // absent ISPRINT stays unset and a blank YHMONEY stays unset.
    const Row header{{s("DDATE"), s("2026-1-5")},
                     {s("ISSH"), s("1")},
                     {s("ISOVER"), false},
                     {s("DEPTID"), s("7")},
                     {s("YHMONEY"), s("")}};
    const BillHeader typed = HeaderFromRow(header);
    EXPECT_EQ(typed.dDate, QDate(2026, 1, 5));
    EXPECT_EQ(typed.isSh, true);
    EXPECT_EQ(typed.isOver, false);
    EXPECT_FALSE(typed.isPrint.has_value());
    EXPECT_EQ(typed.deptId, 7);
    EXPECT_FALSE(typed.yhMoney.has_value());
}

// INPUTDATE is typed only in the "yyyy-MM-dd HH:mm:ss" form or as a bare date. Other text goes to
// extra verbatim, so ColumnValue always gives back the stored text. An explicit midnight stays in
// extra because, read as typed, it would come back as the bare date.
TEST(BillModel, StampsReadBackAsTheTextTheyWereStoredAs) {
    const struct {
        const char* text;
        bool typed;
    } cases[] = {
        {"2026-01-05 09:03:07", true},
        {"2026-01-05", true}, // a stamp at midnight is stored as its date
        {"2026/1/5 9:03", false},
        {"2026-01-05 00:00:00", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const BillHeader h = HeaderFromRow(Row{{s("INPUTDATE"), s(c.text)}});
        EXPECT_EQ(h.inputDate.isValid(), c.typed);
        EXPECT_EQ(h.extra.contains(s("INPUTDATE")), !c.typed);
        EXPECT_EQ(ColumnValue(h, s("INPUTDATE")), db::Value(s(c.text)));
    }
}

// For every bill type, both column lists must equal the described table's columns in order, and
// each must be in the model's name lists, so a schema column the model does not name fails here.
TEST(BillModel, TheFamiliesColumnsAreTheAccountSetsAndAllNamed) {
    test::DmFixture f;
    for (const BillTypeInfo& t : AllBillTypes()) {
        SCOPED_TRACE(t.typeCode.toStdString());
        EXPECT_EQ(HeaderTableColumns(t.family), DescribeTable(f.conn(), t.headerTable).columns);
        EXPECT_EQ(LineTableColumns(t.family), DescribeTable(f.conn(), t.lineTable).columns);
        for (const QString& c : HeaderTableColumns(t.family))
            EXPECT_TRUE(HeaderColumnNames().contains(c)) << c.toStdString();
        for (const QString& c : LineTableColumns(t.family))
            EXPECT_TRUE(LineColumnNames().contains(c)) << c.toStdString();
    }
}

// Columns added to the tables reach the service only after ForgetTableDescriptions clears the
// cached descriptions; the call at the end clears them again so later tests do not see the altered
// tables.
TEST(BillModel, ColumnsTheModelDoesNotNameAreKept) {
    test::DmFixture f;
    test::AddSampleMasterData(f);
    f.exec(s("ALTER TABLE RKBILL ADD XNOTE VARCHAR(20)"));
    f.exec(s("ALTER TABLE RKBILL_2 ADD XQTY NUMERIC(18,4)"));
    ForgetTableDescriptions();
    BillService svc(f.dm());

    BillDocument doc = test::MakeBill(BillCode::RK, {test::Line(s("S1"), "2", "3")});
    doc.header.extra.insert(s("XNOTE"), s("备注"));
    // The text is converted to the NUMERIC column's type on saving, so it reads back as Currency
    // 1.5.
    doc.lines[0].extra.insert(s("XQTY"), s("1.5")); // text meets its column's type on writing
    const QString code = svc.saveNew(doc).billCode();

    BillDocument stored = svc.load(code);
    EXPECT_EQ(stored.header.extra.value(s("XNOTE")), db::Value(s("备注")));
    ASSERT_EQ(stored.lines.size(), 1);
    EXPECT_EQ(stored.lines[0].extra.value(s("XQTY")), db::Value(num("1.5")));

    // A stamp in a form of its own survives an edit untouched.
    f.exec(s("UPDATE RKBILL SET INPUTDATE='2020/1/2 3:04' WHERE BILLCODE='") + code + u'\'');
    stored = svc.load(code);
    // Text that does not fit the NUMERIC column refuses the whole edit; a Currency is then
    // accepted.
    stored.lines[0].extra.insert(s("XQTY"), s("x"));
    EXPECT_THROW(svc.saveEdited(stored), UserError);
    stored.lines[0].extra.insert(s("XQTY"), num("2"));
    stored.header.billNote = s("改");
    svc.saveEdited(stored);
    const BillDocument edited = svc.load(code);
    EXPECT_EQ(ColumnValue(edited.header, s("INPUTDATE")), db::Value(s("2020/1/2 3:04")));
    EXPECT_EQ(edited.header.billNote, s("改"));
    EXPECT_EQ(edited.lines[0].extra.value(s("XQTY")), db::Value(num("2")));
    ForgetTableDescriptions();
}
