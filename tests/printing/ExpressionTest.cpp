/*
 * Evaluates bracketed field texts against a three-line bill to pin down the expression syntax,
 * built-in functions, formats, error messages and robustness. The fixture wires the data sets,
 * variables and a SmallToBig function into one EvalContext, selects detail row 1 within a
 * three-row scope, and fixes the page, total and line numbers. eval parses a text and evaluates it
 * with an optional object format; tests change data or ctx before calling it.
 */
#include "EngineFixtures.h"

#include "printing/MoneyToChinese.h"
#include "printing/engine/Expression.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace vx::printing;
using namespace vx::printing::test;

class Expressions : public ::testing::Test {
protected:
    Expressions() : data(BillData(3)) {
        // Registered under one spelling; the smalltobig case shows that lookup ignores case.
        data.functions.add(QStringLiteral("SmallToBig"), [](const QList<Value>& args) {
            return Value(MoneyToChinese(args.value(0).number()));
        });
        ctx.dataSets = &data.dataSets;
        ctx.variables = &data.variables;
        ctx.functions = &data.functions;
        // One entry per data set in dataSets order: master row 0 and detail row 1, so [从表.SPNAME]
        // reads 商品2.
        ctx.currentRow = {0, 1};
        // Aggregates run over these row ranges; for the detail set this covers all three lines, so
        // SUM(从表.AMOUNT) is 0.1 + 0.2 + 0.3.
        ctx.scope = {{0, 1}, {0, 3}};
        ctx.page = 2;
        ctx.totalPages = 5;
        ctx.line = 7;
    }
    QString eval(const QString& text, const QString& format = {}) {
        return FieldText::parse(text).evaluate(ctx, format);
    }
    ReportData data;
    EvalContext ctx;
};

TEST_F(Expressions, EvaluateAsTemplatesUseThem) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"单号：[主表.BILLCODE]", "单号：XS-20261213-0001"},
        {"[从表.SPNAME]", "商品2"},
        {"[从表.\"spname\"]", "商品2"},
        {"[公司信息.CompanyName]", "示例商贸公司"},
        {"[CompanyName]/[SumRow]/[RecordCount]", "示例商贸公司/10/3"},
        {"第[Page]页 共[TotalPages]页 [Page#]/[TotalPages#] 行[Line]", "第2页 共5页 2/5 行7"},
        {"[1 + 2 * 3] [(1 + 2) * 3] [-2 + 5] [10 / 4] [1 / 3]", "7 9 3 2.5 0.3333"},
        {"[从表.PRICE * 3 + 0.05]", "0.65"},
        // 0.1 + 0.2 + 0.3 in binary floating point is 0.6000000000000001.
        {"[SUM(从表.AMOUNT)] [COUNT()] [COUNT(从表.SPNAME)] [AVG(从表.PRICE)]", "0.6 3 3 0.2"},
        {"[MIN(从表.PRICE)]-[MAX(从表.PRICE)] [MAX(从表.SPNAME)]", "0.1-0.3 商品3"},
        {"[SUM(从表.QTY * 从表.PRICE)]", "0.6"},
        {"[SmallToBig(SUM(从表.AMOUNT))]", "陆角"},
        {"[smalltobig(1234.56)]", "壹仟贰佰叁拾肆元伍角陆分"},
        {"[IIF(从表.QTY > 0, '有', '无')] [IIF(1 = 2 or 2 <> 3 and not false, 'y', 'n')]", "有 y"},
        {"[FormatNumber(1234567.891, '#,##0.00')] [FormatFloat('0.##', 2.5)] [FormatNumber(2, '0.00')]",
         "1,234,567.89 2.5 2.00"},
        {"[FormatNumber(-0.004, '0.00')] [Round(2.345, 2)] [Abs(-3)]", "0.00 2.35 3"},
        {"[Trim('  x ')][Copy('ABCDE', 2, 3)][Length('中文')]", "xBCD2"},
        {"[1 + 'a'] [从表.SPNAME + '/' + 从表.QTY]", "1a 商品2/1"},
        {"无字段 & <文本> 'quoted'", "无字段 & <文本> 'quoted'"},
        {"[IIF(1=1, ']', '[')]", "]"},
    };
    for (const auto& c : cases) {
        try {
            EXPECT_EQ(eval(U(c.text)), U(c.expected)) << c.text;
        } catch (const ExpressionError& e) {
            ADD_FAILURE() << c.text << ": " << e.text().toStdString();
        }
    }
    // A doubled quote inside a string stands for one quote.
    EXPECT_EQ(eval(U("['a''b']")), QStringLiteral("a'b"));
}

TEST_F(Expressions, ObjectFormatShapesNumbersAndDates) {
    data.dataSets[0].columns.append(QStringLiteral("BILLDATE"));
    data.dataSets[0].rows[0].append(Value(QDateTime(QDate(2026, 12, 13), QTime(0, 0))));
    // The object format shapes the aggregate result: 0.6 with "0.00" prints as 0.60.
    EXPECT_EQ(eval(U("[SUM(从表.AMOUNT)]"), QStringLiteral("0.00")), QStringLiteral("0.60"));
    // A date with no format prints as year-month-day with no time.
    EXPECT_EQ(eval(U("[主表.BILLDATE]")), QStringLiteral("2026-12-13"));
    EXPECT_EQ(eval(U("[主表.BILLDATE]"), QStringLiteral("yyyy年M月d日")), U("2026年12月13日"));
    EXPECT_EQ(eval(U("[FormatDate(主表.BILLDATE, 'yyyy/MM/dd')]")), QStringLiteral("2026/12/13"));
}

TEST_F(Expressions, AnEmptyRowGivesEmptyColumns) {
    // Row -1 means the detail set has no current row: its columns read empty, while Line still
    // gives 7.
    ctx.currentRow = {0, -1};
    EXPECT_EQ(eval(U("[Line]:[从表.SPNAME][从表.PRICE]")), QStringLiteral("7:"));
}

TEST_F(Expressions, SumsAreExactOverManyRows) {
    DataSet& d = data.dataSets[1];
    d.rows.clear();
    for (int i = 0; i < 10000; ++i)
        d.rows.append({Value(), Value(), Value(), Value(), Value(Currency::fromRaw(1000)), Value()});
    ctx.scope[1] = {0, 10000};
    EXPECT_EQ(eval(U("[SUM(从表.AMOUNT)]")), QStringLiteral("1000"));
    EXPECT_EQ(eval(U("[AVG(从表.AMOUNT)]")), QStringLiteral("0.1"));
}

TEST_F(Expressions, ErrorsSayWhatAndWhereInChinese) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"[从表.NOSUCH]", "数据集“从表”没有列“NOSUCH”"},
        {"[仓库.NAME]", "未知的数据集或变量“仓库.NAME”"},
        {"[Nobody]", "未知的变量“Nobody”"},
        {"[Frobnicate(1)]", "未知的函数“Frobnicate”"},
        {"[1 +]", "表达式“1 +”有错：表达式不完整"},
        {"[(1 + 2]", "缺少右括号"},
        {"['abc]", "“[”没有对应的“]”"},
        {"[1 2]", "多余"},
        {"[从表.SPNAME * 2]", "“商品2”不是数字"},
        {"[1 / (从表.QTY - 1)]", "除数为零"},
        {"[SUM(SUM(从表.QTY))]", "不能嵌套"},
        {"[IIF(1, 2)]", "参数个数不对"},
        {"[主表.BILLCODE", "没有对应的“]”"},
        {"[]", "表达式不完整"},
    };
    // Only containment is checked, so messages may carry context such as the expression around the
    // reason.
    for (const auto& c : cases) {
        try {
            const QString out = eval(U(c.text));
            ADD_FAILURE() << c.text << " gave " << out.toStdString();
        } catch (const ExpressionError& e) {
            EXPECT_TRUE(e.text().contains(U(c.message))) << c.text << " -> " << e.text().toStdString();
        }
    }
}

TEST_F(Expressions, ArbitraryTextNeverCrashes) {
    const QString alphabet = U("[]()'\"+-*/<>=,.0123456789 aZ_#从表主.SUMCOUNTIIFnotandor");
    // The fixed seed makes the 20000 random texts, each up to 23 characters from this alphabet,
    // the same on every run. An ExpressionError is allowed; any other exception or a crash fails
    // the test.
    QRandomGenerator rng(14);
    for (int i = 0; i < 20000; ++i) {
        QString text;
        const int len = int(rng.bounded(24));
        for (int j = 0; j < len; ++j)
            text += alphabet[int(rng.bounded(alphabet.size()))];
        try {
            eval(text);
        } catch (const ExpressionError&) {
        }
    }
    // Deep nesting is refused, not a stack overflow.
    try {
        // 100000 nested parentheses must be refused with a nesting error instead of overflowing
        // the stack.
        eval(u'[' + QString(100000, u'(') + u'1' + QString(100000, u')') + u']');
        ADD_FAILURE();
    } catch (const ExpressionError& e) {
        EXPECT_TRUE(e.text().contains(U("嵌套太深")));
    }
}

} // namespace
