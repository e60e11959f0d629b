/*
 * Tests the reading of count-device text files into rows of goods code and quantity.
 * SplitCountLine breaks one line into fields, and ReadCountText turns the whole text into rows
 * whose quantities are rounded to the quantity format. Reading stops at the first bad line but
 * keeps the rows read before it, and rows beyond the free grid rows are counted as dropped.
 * ReadCountFile adds decoding from UTF-8, UTF-8 with a byte-order mark, or GB18030. CheckCountGrid
 * then validates the rows as shown in the grid before they are accepted.
 */
#include "bills/CountFile.h"
#include "common/UserError.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::bills;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Every call writes to the same count.txt; opening with WriteOnly truncates it, so each loop pass
// reads only the bytes it just wrote.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("count.txt"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

} // namespace

TEST(CountFile, SplitsLikeTheDeviceImport) {
    struct Case {
        const char* line;
        QChar sep;
        QStringList fields;
    };
    const QChar comma(u','), tab(u'\t');
    // Double quotes group a field that may hold blanks and the separator, a doubled quote stands
    // for one quote, and an unclosed quote runs to the end of the line; runs of tabs count as one
    // separator, while two commas leave an empty field.
    const Case cases[] = {
        {"6901,5", comma, {s("6901"), s("5")}},
        {"6901\t5", tab, {s("6901"), s("5")}},
        {"6901\t\t5", tab, {s("6901"), s("5")}},
        {"  6901 , 5  ", comma, {s("6901"), s("5")}},
        // Blanks end a field whatever the separator.
        {"6901 5", comma, {s("6901"), s("5")}},
        {"6901;5", comma, {s("6901;5")}},
        {"a,,b", comma, {s("a"), QString(), s("b")}},
        {"a,", comma, {s("a"), QString()}},
        {"\"69 01,2\",3", comma, {s("69 01,2"), s("3")}},
        {"\"a\"\"b\",1", comma, {s("a\"b"), s("1")}},
        {"\"abc", comma, {s("abc")}},
        {"条码甲,2", comma, {s("条码甲"), s("2")}},
        {"   ", comma, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCountLine(s(c.line), c.sep), c.fields) << c.line;
    // A NUL ends the line instead of stopping the reading for good.
    EXPECT_EQ(SplitCountLine(s("6901,5") + QChar(u'\0') + s(",7"), comma), QStringList({s("6901"), s("5")}));
    // A NUL as the first character leaves no fields at all.
    EXPECT_EQ(SplitCountLine(QChar(u'\0') + s("6901,5"), comma), QStringList());
}

TEST(CountFile, ReadsRowsInTheQuantityFormat) {
    // The three lines end in CRLF, LF and CR; under the quantity format "0." the quantity 2.5
    // becomes 3.
    const CountFileResult r =
        ReadCountText(s("6901,2.5\r\n6902,3\n\"6903\",-1\r"), CountSeparator::Comma, s("0."));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.rows, (QList<CountRow>{{s("6901"), s("3")}, {s("6902"), s("3")}, {s("6903"), s("-1")}}));
    EXPECT_EQ(r.dropped, 0);

    // The same 2.5 under the format "0.00" becomes 2.50.
    const CountFileResult t = ReadCountText(s("6901\t2.5\n"), CountSeparator::Tab, s("0.00"));
    EXPECT_EQ(t.rows, (QList<CountRow>{{s("6901"), s("2.50")}}));
}

TEST(CountFile, ABadLineEndsTheReadingAndKeepsTheRowsBefore) {
    struct Case {
        const char* text;
        int rowsKept;
        const char* error;
    };
    // Line numbers in the messages count from 1 and include blank lines; rowsKept is the number of
    // good lines before the bad one.
    const Case cases[] = {
        {"6901,1\n\n6902,2", 1, "第2行是空行，读取已停止。"},
        {"6901,1\n6902", 1, "第2行缺少数量，读取已停止。"},
        // A semicolon with the comma chosen: one field per line.
        {"6901;1\n6902;2", 0, "第1行缺少数量，读取已停止。"},
        {"6901,1\n6902,2\n6903,abc", 2, "第3行的数量“abc”不是有效的数值，读取已停止。"},
        {"6901,", 0, "第1行的数量“”不是有效的数值，读取已停止。"},
    };
    for (const Case& c : cases) {
        const CountFileResult r = ReadCountText(s(c.text), CountSeparator::Comma, s("0."));
        EXPECT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.rows.size(), c.rowsKept) << c.text;
        EXPECT_EQ(r.error, s(c.error));
    }
}

TEST(CountFile, LinesBeyondTheFreeRowsAreDropped) {
    QString text;
    for (int i = 1; i <= 1003; ++i)
        text += QStringLiteral("%1,%2\n").arg(690000 + i).arg(i);
    const CountFileResult r = ReadCountText(text, CountSeparator::Comma, s("0."));
    EXPECT_TRUE(r.ok());
    ASSERT_EQ(r.rows.size(), CountGridRows);
    EXPECT_EQ(r.rows.last(), (CountRow{s("691000"), s("1000")}));
    EXPECT_EQ(r.dropped, 3);

    // A second reading into a grid that has two rows left.
    const CountFileResult second = ReadCountText(s("1,1\n2,2\n3,3"), CountSeparator::Comma, s("0."), 2);
    EXPECT_EQ(second.rows.size(), 2);
    EXPECT_EQ(second.dropped, 1);
}

TEST(CountFile, NoSeparatorChosen) {
    try {
        // With no separator chosen, reading throws an information-kind UserError before looking at
        // the text.
        ReadCountText(s("6901,1"), CountSeparator::None, s("0."));
        ADD_FAILURE();
    } catch (const UserError& e) {
        EXPECT_EQ(e.kind(), MessageKind::Information);
        EXPECT_EQ(e.text(), s("请选择条码与数量之间的分隔符"));
    }
}

TEST(CountFile, FileEncodings) {
    QTemporaryDir dir;
    const QString text = s("条码甲,2\n条码乙,3\n");
    const QList<CountRow> expected{{s("条码甲"), s("2")}, {s("条码乙"), s("3")}};

    const QByteArray utf8 = text.toUtf8();
    QStringEncoder toGbk("GB18030");
    ASSERT_TRUE(toGbk.isValid());
    const QByteArray gbk = toGbk(text);
    // The GB18030 bytes must differ from the UTF-8 bytes, or the loop below would test only one
    // decoding.
    ASSERT_NE(gbk, utf8);
    for (const QByteArray& bytes : {utf8, QByteArray("\xEF\xBB\xBF") + utf8, gbk}) {
        const CountFileResult r = ReadCountFile(writeFile(dir, bytes), CountSeparator::Comma, s("0."));
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.rows, expected);
    }

    EXPECT_THROW(ReadCountFile(dir.filePath(QStringLiteral("missing.txt")), CountSeparator::Comma, s("0.")),
                 UserError);
}

TEST(CountFile, AcceptingTheImport) {
    // A row with an empty goods code is skipped, so its junk quantity passes the check; negative
    // and fractional quantities are accepted.
    const QList<CountRow> ok{{s("6901"), s("2")}, {QString(), s("junk")}, {s("6902"), s("-1.5")}};
    EXPECT_NO_THROW(CheckCountGrid(ok));

    struct Case {
        QList<CountRow> grid;
        const char* message;
    };
    // A bad quantity is reported with its 1-based row, and a grid without any goods code, blank
    // codes included, counts as having no import.
    const QList<Case> cases = {
        {{{s("6901"), s("2")}, {s("6902"), s("x")}}, "第2行的数量不是合法的数字"},
        {{{s("6901"), QString()}}, "第1行的数量不是合法的数字"},
        {{{QString(), s("2")}, {s(" "), QString()}}, "请导入盘点机的TXT文件数据。"},
        {{}, "请导入盘点机的TXT文件数据。"},
    };
    for (const Case& c : cases) {
        try {
            CheckCountGrid(c.grid);
            ADD_FAILURE() << c.message;
        } catch (const UserError& e) {
            EXPECT_EQ(e.kind(), MessageKind::Information);
            EXPECT_EQ(e.text(), s(c.message));
        }
    }
}
