// vxcli driven as a script would drive it: a real program, real files, exit codes and texts.

#include "CliJson.h"
#include "common/IniFile.h"
#include "common/Settings.h"
#include "common/Text.h"
#include "common/UserError.h"
#include "data/EngineLockFolder.h"
#include "data/FbDatabase.h"
#include "masterdata/ImportService.h"
#include "spreadsheet/SheetReader.h"
#include "testutil/CompanionThread.h"
#include "testutil/SheetFixtures.h"
#include "testutil/TestCertificate.h"
#include "testutil/TestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vx;
using namespace vx::bills;
using namespace vx::masterdata;

namespace {

// Exit code and trimmed standard output and error of one vxcli run.
struct Result {
    int code;
    QString out;
    QString err;
};

class Cli : public ::testing::Test {
protected:
    // A non-empty env is passed as VX_PASSWORD in a copy of this process's environment. An empty
    // one, the default, leaves the environment as inherited, so no test can pass an empty password
    // this way. --app-path and the test folder go in front of the words.
    Result run(QStringList args, const QByteArray& env = {}) {
        QProcess p;
        if (!env.isEmpty()) {
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert(QStringLiteral("VX_PASSWORD"), QString::fromUtf8(env));
            p.setProcessEnvironment(e);
        }
        args.prepend(app);
        args.prepend(QStringLiteral("--app-path"));
        p.start(QStringLiteral(VXCLI_PATH), args);
        p.waitForFinished(120000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(p.readAllStandardError()).trimmed()};
    }
    // Writes the bytes to a file of that name in the app folder and returns its path. A test that
    // reuses a name overwrites the earlier file.
    QString file(const char* name, const QByteArray& content) {
        const QString path = app + u'/' + QString::fromLatin1(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
    // The goods category 7 "工具", written straight into the set as an older program would.
    void addToolsClass() {
        // A direct connection to the set's file, so the category exists without any vxcli command
        // having made it.
        db::Attachment att;
        db::ConnectParams p;
        p.database = app + QStringLiteral("/Data/店.FDB");
        att.connect(p);
        att.executeImmediate(
            QStringLiteral("INSERT INTO ZLSPCLASS (ID, PARENTID, CLASSNAME) VALUES (7, 0, '工具')"));
    }
    // The set every Cli test builds on: one warehouse; S1 with a purchase price of 2.5; S2 with no
    // price and an apostrophe in its name; customer K7; employee E7. S2's lower-case keys check
    // that put matches column names whatever their case.
    void setUpAccountSet() {
        ASSERT_EQ(run({QStringLiteral("create"), QStringLiteral("店"), QStringLiteral("说明")}).code, 0);
        ASSERT_EQ(run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("put"),
                       QStringLiteral("ZLCKINFO"), file("ck.json", R"([{"CKNAME":"主仓"}])")})
                      .code,
                  0);
        ASSERT_EQ(
            run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("put"),
                 QStringLiteral("zlspinfo"),
                 file(
                     "sp.json",
                     R"([{"SPCODE":"S1","SPNAME":"螺丝","SPINPRICE":2.5},{"spcode":"S2","spname":"O'Ring"}])")})
                .code,
            0);
        ASSERT_EQ(
            run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("put"),
                 QStringLiteral("ZLCUSTOM"), file("k.json", R"([{"CUSCODE":"K7","CUSNAME":"五金批发"}])")})
                .code,
            0);
        ASSERT_EQ(run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("put"),
                       QStringLiteral("ZLEMPLOYEE"),
                       file("e.json", R"([{"EMPCODE":"E7","EMPNAME":"张三","EMPSEX":"男"}])")})
                      .code,
                  0);
    }
    // One number read from the account set.
    QString scalar(const QString& sql) {
        // Opens a new connection on each call, so each read sees what the last vxcli run
        // committed.
        db::Attachment att;
        db::ConnectParams p;
        p.database = app + QStringLiteral("/Data/店.FDB");
        att.connect(p);
        db::Transaction tr(att);
        db::Query q(att, sql);
        q.execute(tr);
        return q.next() ? db::toText(q.value(0)) : QString();
    }
    // A purchase receipt of S1 at 2.5 from 主仓 for K7. qty is pasted in unquoted, so passing a
    // quoted text makes the quantity a JSON string. The paid amount has 18 significant digits,
    // more than a double keeps, so any pass through a double would change it.
    QByteArray receipt(const char* qty) {
        return QByteArray(
                   R"({"header":{"BILLMAN":"张三","CUSCODE":"K7","CKNAME":"主仓","GETEDMONEY":"12345678901234.5678"},)"
                   R"("lines":[{"SPCODE":"S1","SPQTY":)") +
               qty + R"(,"SPPRICE":2.5}]})";
    }
    // Each test gets its own app folder, removed with the fixture.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/vxcli-XXXXXX")};
    QString app = dir.path();
};

} // namespace

// Numbers in input JSON are kept as their text from the start, so no digit is lost to binary
// floating point. Digits inside strings, escaped quotes, true and null stay as they were.
TEST(CliJson, NumbersNeverPassThroughADouble) {
    EXPECT_EQ(cli::QuoteNumbers(R"({"a": 12345678901234.5678, "b": "x 1 \" 2", "c": [-0.5, true, null]})"),
              QByteArray(R"({"a": "12345678901234.5678", "b": "x 1 \" 2", "c": ["-0.5", true, null]})"));
    // Keys are matched in upper case, so spinprice and SpName become SPINPRICE and SPNAME. A JSON
    // null becomes a database null.
    const QList<Row> rows = cli::RowsFromJson(R"([{"spinprice": 0.0005, "SpName": null}])");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(RowText(rows[0], QStringLiteral("SPINPRICE")), QStringLiteral("0.0005"));
    EXPECT_TRUE(db::isNull(RowValue(rows[0], QStringLiteral("SPNAME"))));
}

// Whatever the reader would change without a word is refused with its place; every number
// JSON allows is read exactly.
TEST(CliJson, StrictBothWays) {
    // Exponent forms are read exactly and written without the exponent or trailing zeros: 2.50E1
    // is 25 and 120E-1 is 12.
    const std::pair<QByteArray, QString> accepted[] = {
        {"1E+2", QStringLiteral("100")},
        {"1.5e-3", QStringLiteral("0.0015")},
        {"-0.00010", QStringLiteral("-0.0001")},
        {"2.50E1", QStringLiteral("25")},
        {"0e5", QStringLiteral("0")},
        {"120E-1", QStringLiteral("12")},
    };
    for (const auto& [number, text] : accepted) {
        SCOPED_TRACE(number.toStdString());
        const QList<Row> rows = cli::RowsFromJson("[{\"SPINPRICE\": " + number + "}]");
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(RowText(rows[0], QStringLiteral("SPINPRICE")), text);
    }
    // Column numbers count from 1 and point at the start of the offending token: in [{"SPINPRICE":
    // 0.00005}] the number starts at column 16. Five decimals is one more than the four kept, and
    // 1e-5 is 0.00001, also five.
    const std::pair<QByteArray, QString> refused[] = {
        {R"([{"SPINPRICE": 0.00005}])", QStringLiteral("第1行第16列，数值的小数超过4位，不能不经舍入地保存")},
        {R"([{"SPINPRICE": 1e-5}])", QStringLiteral("第1行第16列，数值的小数超过4位，不能不经舍入地保存")},
        {R"([{"SPINPRICE": 1e400}])", QStringLiteral("第1行第16列，数值超出范围")},
        {"[{\"SPCODE\": \"A\",\n  \"spcode\": \"B\"}]", QStringLiteral("第2行第3列，名称“SPCODE”重复出现")},
        {R"([{"SPNAME": "\ud800"}])", QStringLiteral("第1行第14列，转义的代理项不成对")},
        {R"([{"SPNAME": "x\udc00"}])", QStringLiteral("第1行第15列，转义的代理项不成对")},
    };
    for (const auto& [json, where] : refused) {
        SCOPED_TRACE(json.toStdString());
        try {
            cli::RowsFromJson(json);
            ADD_FAILURE() << "accepted";
        } catch (const UserError& e) {
            // Each refusal is a UserError whose text wraps the place and reason in the JSON error
            // prefix and a full stop.
            EXPECT_EQ(e.text(), QStringLiteral("JSON 格式错误：") + where + u'。');
        }
    }
    // The same name in two objects, and a pair written as its two escapes, are fine.
    const QList<Row> rows =
        cli::RowsFromJson(R"([{"SPCODE": "A", "SPNAME": "\ud83d\ude00"}, {"SPCODE": "B"}])");
    // The same name in two different objects is not a duplicate.
    ASSERT_EQ(rows.size(), 2);
    // The escaped pair becomes one character, the same one as these four UTF-8 bytes.
    EXPECT_EQ(RowText(rows[0], QStringLiteral("SPNAME")), QString::fromUtf8("\xF0\x9F\x98\x80"));
}

// The listings write their rows straight from the values, exactly as the object's own text would.
TEST(CliJson, RowsWrittenStraightMatchTheObjectsText) {
    // Chinese, ASCII and mixed names, so the sort order is tested beyond ASCII.
    const QStringList names = {QStringLiteral("单据总金额"), QStringLiteral("SPNAME"),
                               QStringLiteral("客户名称"),   QStringLiteral("A_1"),
                               QStringLiteral("QTY"),        QStringLiteral("OK"),
                               QStringLiteral("Z")};
    // Values that exercise the writer's escaping and number forms: quote, backslash, newline, tab,
    // control characters, a character outside the basic plane, a slash, a large double, a whole
    // number, a boolean, null and a negative fraction.
    const QList<QJsonValue> values = {QStringLiteral("12.5000"),
                                      QStringLiteral("引号\" 反斜杠\\ 换行\n 制表\t 控制\x01\x1f 😀 /"),
                                      QJsonValue::Null,
                                      1e20,
                                      double(42),
                                      true,
                                      -0.5};
    QJsonObject object;
    for (int i = 0; i < names.size(); ++i)
        object.insert(names[i], values[i]);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    // QJsonObject keeps its keys sorted. The writer takes names in the order it is given, so this
    // checks that std::sort on the list gives that same order.
    ASSERT_EQ(object.keys(), sorted) << "the order the writer assumes";
    QList<QJsonValue> inOrder;
    for (const QString& n : sorted)
        inOrder.append(object.value(n));
    // An anonymous temporary file, removed when closed, receives the writer's output.
    std::FILE* f = std::tmpfile();
    {
        // finish() and the end of the writer's scope both come before the file is rewound and
        // read.
        cli::JsonArrayWriter w(f);
        w.add(sorted, inOrder);
        // Two rows, so the separator between objects is checked as well as the array's ends.
        w.add(sorted, inOrder);
        w.finish();
    }
    std::rewind(f);
    QByteArray written;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        written.append(buf, qsizetype(n));
    std::fclose(f);
    // Byte for byte what Qt's indented output gives for the same two objects.
    EXPECT_EQ(written, QJsonDocument(QJsonArray{object, object}).toJson(QJsonDocument::Indented));
}

// Bills read from JSON map onto the header and line fields; written back to JSON, they print every
// column.
TEST(CliJson, BillsAreReadOnceAndPrintedAsTheirTables) {
    // A lower-case billman, an 18-digit paid amount, a date without leading zeros, an empty
    // invoice code and an unknown column, MYNOTE.
    const BillDocument doc = cli::BillFromJson(
        R"({"header": {"billman": "张三", "GETEDMONEY": 12345678901234.5678, "DDATE": "2026-1-5", "FPCODE": "",
                       "MYNOTE": 5},
            "lines": [{"SPCODE": "S1", "SPQTY": 0.0015, "SH": 2, "SPNOTE": null}]})");
    EXPECT_EQ(doc.header.billMan, QStringLiteral("张三"));
    EXPECT_EQ(doc.header.getedMoney, Currency::parse(u"12345678901234.5678"));
    EXPECT_EQ(doc.header.dDate, QDate(2026, 1, 5));
    // An empty string stays empty; it is not turned into null.
    EXPECT_TRUE(doc.header.fpCode.isEmpty() && !doc.header.fpCode.isNull());
    // An unknown header column is kept aside as text, so the number 5 becomes "5".
    EXPECT_EQ(doc.header.extra.value(QStringLiteral("MYNOTE")), db::Value(QStringLiteral("5")));
    ASSERT_EQ(doc.lines.size(), 1);
    EXPECT_EQ(doc.lines[0].spQty, Currency::parse(u"0.0015"));
    EXPECT_EQ(doc.lines[0].sh, 2);
    // A JSON null on a line gives a null note.
    EXPECT_TRUE(doc.lines[0].spNote.isNull());
    try {
        // A quantity that is not a number fails the whole read, and the message quotes the text.
        cli::BillFromJson(R"({"header": {}, "lines": [{"SPQTY": "4x"}]})");
        FAIL();
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("“4x”不是有效的数值。"));
    }

    // Every column of the bill's tables, upper case, decimals with four places, NULL as null.
    BillDocument transfer;
    transfer.type = BillCode::DB;
    transfer.header.billCode = QStringLiteral("DB.20260105-00001");
    transfer.header.dDate = QDate(2026, 1, 5);
    transfer.header.isSh = true;
    transfer.header.billQty = Currency::fromInt(2);
    transfer.header.inputDate = QDateTime(QDate(2026, 1, 5), QTime(9, 3, 7));
    // A non-null empty string, printed as "", while the unset columns print null.
    transfer.header.shMan = QString(0, QChar());
    transfer.header.extra.insert(QStringLiteral("XCOL"), QStringLiteral("x"));
    BillLine line;
    line.sh = 1;
    line.spCode = QStringLiteral("S1");
    line.spMoney = *Currency::parse(u"-0.5");
    transfer.lines = {line};
    // Keys come sorted and in upper case. Currency values have four decimals (2 becomes 2.0000,
    // -0.5 becomes -0.5000); dates and times are in ISO form; ISSH is a boolean; SH is a plain
    // number. The extra column XCOL sits among the header's own.
    EXPECT_EQ(cli::BillToJson(transfer), QByteArray(R"({
    "header": {
        "BILLCODE": "DB.20260105-00001",
        "BILLMAN": null,
        "BILLMONEY": null,
        "BILLNOTE": null,
        "BILLQTY": "2.0000",
        "DDATE": "2026-01-05",
        "FIELD2": null,
        "FIELD3": null,
        "FIELD4": null,
        "FIELD5": null,
        "INCK": null,
        "INPUTDATE": "2026-01-05 09:03:07",
        "ISPRINT": null,
        "ISSH": true,
        "LASTDATE": null,
        "MYBILLCODE": null,
        "OPERMAN": null,
        "OUTCK": null,
        "SHMAN": "",
        "XCOL": "x"
    },
    "lines": [
        {
            "BILLCODE": null,
            "FIELD1_2": null,
            "FIELD2_2": null,
            "FIELD3_2": null,
            "FIELD4_2": null,
            "FIELD5_2": null,
            "SH": 1,
            "SPCODE": "S1",
            "SPCOLOR": null,
            "SPDW": null,
            "SPKG": null,
            "SPMONEY": "-0.5000",
            "SPNAME": null,
            "SPNOTE": null,
            "SPPINPAI": null,
            "SPPRICE": null,
            "SPQTY": null,
            "SPSN": null
        }
    ]
})"));
}

// A process killed while it held the engine's trace mutex, with another process still holding
// the file open, used to make every later start wait for ever.
TEST_F(Cli, ATraceLockLeftByAKilledProcessDoesNotHangTheNextStart) {
    // The set is made first. The prepared lock folder is given only to the process started below,
    // so these runs do not see it.
    setUpAccountSet();
    QTemporaryDir lockDir;
    // A child that exits at once and is reaped by waitpid. Its pid then names no running process,
    // the owner a dead holder would leave.
    const pid_t deadTid = ::fork();
    if (deadTid == 0)
        ::_exit(0);
    ASSERT_GT(deadTid, 0);
    ::waitpid(deadTid, nullptr, 0);
    const auto trace = [&](int owner) {
        // Writes the trace file: the header, then the mutex fields at byte 16 with the given
        // owner. Every other byte stays zero.
        QByteArray b(4192, '\0');
        const quint16 header[] = {0xFC, 1, 1};
        std::memcpy(b.data(), header, sizeof header);
        const qint32 mutex[] = {1, 0, owner, 1, 128}; // locked, count, owner, users, process-shared
        std::memcpy(b.data() + 16, mutex, sizeof mutex);
        QFile f(lockDir.filePath(QStringLiteral("fb12_trace")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    };
    QFile(lockDir.filePath(QStringLiteral("fb_init"))).open(QIODevice::WriteOnly);
    // A live owner's lock is left alone.
    trace(int(::getpid()));
    // With this live process as owner, the file is left in place and the call returns false.
    EXPECT_FALSE(db::SetAsideDeadTraceFile(lockDir.path()));
    trace(deadTid);
    // A second handle keeps a shared flock on the file, so it is still held while the run below
    // starts.
    QFile held(lockDir.filePath(QStringLiteral("fb12_trace")));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(held.handle(), LOCK_SH), 0);

    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // Points the engine's lock folder at the prepared one, for this run only.
    e.insert(QStringLiteral("FIREBIRD_LOCK"), lockDir.path());
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(VXCLI_PATH), {QStringLiteral("--app-path"), app, QStringLiteral("-d"),
                                         QStringLiteral("店"), QStringLiteral("stock")});
    // A start that waits on the dead lock would never end. After a minute the process is killed
    // and the test fails instead of hanging.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        FAIL() << "the start waits on the dead process's lock";
    }
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The start set the dead file aside under a dead- name, and there is exactly one such file.
    EXPECT_EQ(QDir(lockDir.path()).entryList({QStringLiteral("fb12_trace.dead-*")}).size(), 1);
    // Once nobody holds it, the next start takes the old file away.
    held.close();
    // With the shared lock released, a further call removes the file that was set aside.
    db::SetAsideDeadTraceFile(lockDir.path());
    EXPECT_TRUE(QDir(lockDir.path()).entryList({QStringLiteral("fb12_trace.dead-*")}).isEmpty());
}

// A workbook of 50 MB of empty formatted cells is read as the stream it is: memory follows the
// cells that hold something, not the markup.
TEST_F(Cli, AWorkbookOfEmptyCellsIsReadInLittleMemory) {
    setUpAccountSet();
    // A header row with two text titles. Every later row holds nothing but styled empty cells.
    QByteArray sheet = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>商品编码</t></is></c>)"
                       R"(<c r="B1" t="inlineStr"><is><t>商品名称</t></is></c></row>)";
    // 298 rows of 8192 empty cells each, 2,441,216 cells in all, none of them holding a value.
    for (int r = 2; r < 300; ++r) {
        sheet += "<row r=\"" + QByteArray::number(r) + "\">";
        for (int c = 0; c < 8192; ++c)
            sheet += R"(<c s="1"/>)";
        sheet += "</row>";
    }
    const QString book = app + QStringLiteral("/empties.xlsx");
    ASSERT_TRUE(test::WriteHandXlsx(book, sheet));
    // The test's own copy of the markup is not needed once the workbook is written.
    sheet.clear();
    // Category 7 must exist for --class 7 to be accepted.
    addToolsClass();
    const Result r = run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("import"),
                          QStringLiteral("goods"), book, QStringLiteral("--class"), QStringLiteral("7"),
                          QStringLiteral("--state"), QStringLiteral("启用")});
    // Only the titles hold values, so the import finds nothing to bring in.
    EXPECT_EQ(r.err, QStringLiteral("EXCEL文件中没有要导入的数据。"));
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory is no measure of the reader's";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer's shadow memory is no measure of the reader's";
#endif
#endif
    // For RUSAGE_CHILDREN, ru_maxrss is the largest peak of any child waited for so far, in
    // kilobytes on Linux, so the setup runs count too. The limit is 128 × 1024 KB, that is 128 MB.
    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    EXPECT_LT(children.ru_maxrss, 128 * 1024) << "KB at the peak of a child";
}

// The chart a statistics window shows, written by vxcli as PNG or PDF.
TEST_F(Cli, AReportIsDrawnAsTheChartItsWindowShows) {
    setUpAccountSet();
    // The customer summary over the whole year, plus whatever options a case adds.
    const auto report = [&](const QStringList& extra) {
        return run(QStringList{QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("report"),
                               QStringLiteral("KhSum"), QStringLiteral("--from"),
                               QStringLiteral("2026-01-01"), QStringLiteral("--to"),
                               QStringLiteral("2026-12-31")} +
                   extra);
    };
    const QString png = app + QStringLiteral("/kh.png"), pdf = app + QStringLiteral("/kh.pdf");
    ASSERT_EQ(report({QStringLiteral("--chart"), png}).code, 0);
    QFile image(png);
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    // Eight bytes of PNG signature, then the IHDR chunk's length and type, then its width as a
    // big-endian 32-bit value at byte 16.
    const QByteArray head = image.read(24);
    ASSERT_TRUE(head.startsWith("\x89PNG\r\n\x1a\n"));
    // The width in the header: a page of 200 mm at 150 dpi.
    EXPECT_EQ(qFromBigEndian<quint32>(head.constData() + 16), 1181u);
    ASSERT_EQ(
        report({QStringLiteral("--chart"), pdf, QStringLiteral("--chart-kind"), QStringLiteral("pie")}).code,
        0);
    QFile written(pdf);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // A PDF file starts with %PDF.
    EXPECT_TRUE(written.read(5).startsWith("%PDF"));

    const Result kind =
        report({QStringLiteral("--chart"), png, QStringLiteral("--chart-kind"), QStringLiteral("donut")});
    EXPECT_NE(kind.code, 0);
    // Only bar, line and pie are chart kinds.
    EXPECT_EQ(kind.err, QStringLiteral("--chart-kind 应为 bar、line 或 pie：donut"));
    // The file's suffix picks the format, and .txt is refused.
    const Result text = report({QStringLiteral("--chart"), app + QStringLiteral("/kh.txt")});
    EXPECT_NE(text.code, 0);
    EXPECT_TRUE(text.err.startsWith(QStringLiteral("图表只能写成PNG或PDF文件"))) << text.err.toStdString();
}

// One receipt through save, confirm, show, a refused delete, cancel and delete.
TEST_F(Cli, BillLifecycleThroughTheCommandLine) {
    setUpAccountSet();
    // Saving prints only the new bill's code on standard output.
    const Result saved = run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("bill"),
                              QStringLiteral("save"), QStringLiteral("JH"), file("jh.json", receipt("4"))});
    ASSERT_EQ(saved.code, 0) << saved.err.toStdString();
    const QString code = saved.out;
    EXPECT_TRUE(code.startsWith(QStringLiteral("JH."))) << code.toStdString();
    EXPECT_EQ(run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("bill"),
                   QStringLiteral("confirm"), code})
                  .out,
              QStringLiteral("审核成功"));
    // A second confirm fails with the already-confirmed message.
    const Result again = run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("bill"),
                              QStringLiteral("confirm"), code});
    EXPECT_NE(again.code, 0);
    EXPECT_EQ(again.err, QStringLiteral("单据已经处于审核状态，不需执行此操作。"));

    const Result stock = run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("stock"),
                              QStringLiteral("--sp"), QStringLiteral("S1")});
    const QJsonArray rows = QJsonDocument::fromJson(stock.out.toUtf8()).array();
    ASSERT_EQ(rows.size(), 1);
    // Confirming stocked 4 of S1 at the receipt's price of 2.5.
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("SPQTY")).toString(), QStringLiteral("4.0000"));
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("SPPRICE")).toString(), QStringLiteral("2.5000"));

    const QJsonObject shown =
        QJsonDocument::fromJson(run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("bill"),
                                     QStringLiteral("show"), code})
                                    .out.toUtf8())
            .object();
    const QJsonObject header = shown.value(QStringLiteral("header")).toObject();
    // The paid amount comes back with all 18 digits.
    EXPECT_EQ(header.value(QStringLiteral("GETEDMONEY")).toString(), QStringLiteral("12345678901234.5678"));
    // FPCODE was absent from the input and shows as null.
    EXPECT_TRUE(header.value(QStringLiteral("FPCODE")).isNull());
    // Line money: 4 × 2.5 = 10.
    EXPECT_EQ(shown.value(QStringLiteral("lines"))
                  .toArray()[0]
                  .toObject()
                  .value(QStringLiteral("SPMONEY"))
                  .toString(),
              QStringLiteral("10.0000"));

    // A confirmed bill cannot be deleted; once cancelled, it can.
    EXPECT_NE(run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("bill"),
                   QStringLiteral("delete"), code})
                  .code,
              0);
    EXPECT_EQ(run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("bill"),
                   QStringLiteral("cancel"), code})
                  .code,
              0);
    EXPECT_EQ(run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("bill"),
                   QStringLiteral("delete"), code})
                  .code,
              0);
}

// A bill from a script is rounded as the entry window would round it: the amount due is one a
// typed payment can equal.
TEST_F(Cli, SavedFiguresAreRoundedAsTheEntryWindowShowsThem) {
    setUpAccountSet();
    // 1.2345 of S1 at 2.5, with a YHMONEY of 0.0001.
    const Result saved =
        run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("bill"), QStringLiteral("save"),
             QStringLiteral("JH"),
             file("r.json", R"({"header":{"BILLMAN":"张三","CUSCODE":"K7","CKNAME":"主仓",)"
                            R"("YHMONEY":"0.0001"},"lines":[{"SPCODE":"S1","SPQTY":"1.2345",)"
                            R"("SPPRICE":"2.5"}]})")});
    ASSERT_EQ(saved.code, 0) << saved.err.toStdString();
    const QJsonObject shown =
        QJsonDocument::fromJson(run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("bill"),
                                     QStringLiteral("show"), saved.out})
                                    .out.toUtf8())
            .object();
    const QJsonObject header = shown.value(QStringLiteral("header")).toObject();
    // 1.2345 × 2.5 = 3.08625, rounded to two places as the window shows money: 3.09.
    EXPECT_EQ(header.value(QStringLiteral("BILLMONEY")).toString(), QStringLiteral("3.0900")); // 3.08625
    // The 0.0001 vanishes at two places, so the amount due equals the bill's money, a figure that
    // a payment typed with two decimals can match.
    EXPECT_EQ(header.value(QStringLiteral("YSMONEY")).toString(), QStringLiteral("3.0900"));
    // The line money is rounded the same way, so lines and header agree.
    EXPECT_EQ(shown.value(QStringLiteral("lines"))
                  .toArray()[0]
                  .toObject()
                  .value(QStringLiteral("SPMONEY"))
                  .toString(),
              QStringLiteral("3.0900"));
}

// Each bad input fails on its own. Afterwards the set holds no new goods, no stock and no bill.
TEST_F(Cli, BadInputFailsAndWritesNothing) {
    setUpAccountSet();
    const Result bad =
        run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("bill"), QStringLiteral("save"),
             QStringLiteral("JH"), file("bad.json", receipt("\"4x\""))});
    // A quantity of "4x" fails the save, and the message quotes the value.
    EXPECT_NE(bad.code, 0);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("4x"))) << bad.err.toStdString();
    // ZZ is not a bill type.
    EXPECT_NE(run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("bill"), QStringLiteral("save"),
                   QStringLiteral("ZZ"), file("j.json", receipt("1"))})
                  .code,
              0);
    // A row without SPCODE fails the whole put and takes the valid S9 row down with it.
    EXPECT_NE(
        run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("put"), QStringLiteral("ZLSPINFO"),
             file("nokey.json", R"([{"SPCODE":"S9"},{"SPNAME":"没有编码"}])")})
            .code,
        0);
    // A set that does not exist is refused.
    EXPECT_NE(run({QStringLiteral("-d"), QStringLiteral("不存在"), QStringLiteral("stock")}).code, 0);
    const QJsonArray none =
        QJsonDocument::fromJson(
            run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("stock")}).out.toUtf8())
            .array();
    // There is no stock at all: none of the refused runs posted anything.
    EXPECT_TRUE(none.isEmpty());
    // S9 came in the same file as the row without a key: it was not written either.
    db::Attachment att;
    db::ConnectParams p;
    p.database = app + QStringLiteral("/Data/店.FDB");
    att.connect(p);
    db::Transaction tr(att);
    db::Query q(att, QStringLiteral("SELECT (SELECT COUNT(*) FROM ZLSPINFO WHERE SPCODE='S9'), (SELECT "
                                    "COUNT(*) FROM BUSBILL) FROM RDB$DATABASE"));
    q.execute(tr);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(db::toInt(q.value(0)), 0);
    // Nor was any bill header written.
    EXPECT_EQ(db::toInt(q.value(1)), 0);
}

// Rights come from the operator's module rows; each run below needs a right that E1 either has or
// lacks.
TEST_F(Cli, OperatorsAreCheckedLikeTheLoginWindow) {
    setUpAccountSet();
    {
        db::Attachment att;
        db::ConnectParams p;
        p.database = app + QStringLiteral("/Data/店.FDB");
        att.connect(p);
        // Operator E1 with an empty password.
        att.executeImmediate(
            QStringLiteral("INSERT INTO ZLUSERINFO (USERCODE, USERNAME, USERPASSWORD, USESTATE) "
                           "VALUES ('E1', '张三', '', 1)"));
        // E1 gets a row for every module, with every right off.
        att.executeImmediate(QStringLiteral(
            "INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, "
            "IFFORM, CANPOP) SELECT 'E1', MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, 0 "
            "FROM ZLFUNMODULE"));
        // Then only the receipt window and its add button are switched on.
        att.executeImmediate(
            QStringLiteral("UPDATE ZLUSERMODULE SET CANPOP=1 WHERE USERCODE='E1' AND MODULEENNAME IN "
                           "('mmCKJH', 'btnAdd')"));
    }
    const QStringList asZhang = {QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("--user"),
                                 QStringLiteral("张三")};
    // Saving a receipt needs only those two rights.
    const Result saved = run(asZhang + QStringList{QStringLiteral("bill"), QStringLiteral("save"),
                                                   QStringLiteral("JH"), file("jh.json", receipt("1"))});
    ASSERT_EQ(saved.code, 0) << saved.err.toStdString();
    // Confirming needs a right that E1 lacks.
    const Result refused =
        run(asZhang + QStringList{QStringLiteral("bill"), QStringLiteral("confirm"), saved.out});
    EXPECT_NE(refused.code, 0);
    EXPECT_EQ(refused.err, QStringLiteral("没有该功能的操作权限，请在系统管理-操作员选项分配操作权限。"));
    // E1 has no right to the stock view either.
    EXPECT_NE(run(asZhang + QStringList{QStringLiteral("stock")}).code, 0);
    // Saving with --confirm needs the confirm right too, and without it writes nothing.
    const Result noConfirmRight =
        run(asZhang + QStringList{QStringLiteral("bill"), QStringLiteral("save"), QStringLiteral("JH"),
                                  file("jh2.json", receipt("1")), QStringLiteral("--confirm")});
    EXPECT_NE(noConfirmRight.code, 0);
    // Nothing is printed, so no bill code reaches the script.
    EXPECT_TRUE(noConfirmRight.out.isEmpty());
    // Still only the first receipt: the draft was not kept either.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BUSBILL")), QStringLiteral("1"));
    // Sales bills are outside E1's rights.
    EXPECT_NE(run(asZhang + QStringList{QStringLiteral("bill"), QStringLiteral("save"), QStringLiteral("XS"),
                                        file("xs.json", receipt("1"))})
                  .code,
              0);
    // Without --user, the password taken from the environment is checked for the operator vxcli
    // then uses, and "secret" is wrong for it.
    const Result wrong = run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("stock")}, "secret");
    EXPECT_NE(wrong.code, 0);
    EXPECT_EQ(wrong.err, QStringLiteral("操作员或密码不正确。"));
    // A password file fails the same way.
    const Result fromFile = run({QStringLiteral("--password-file"), file("pw.txt", "secret\n"),
                                 QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("stock")});
    EXPECT_EQ(fromFile.err, QStringLiteral("操作员或密码不正确。"));
    // On the command line it still works, with a warning that others can read it.
    const Result visible = run({QStringLiteral("--password"), QString(), QStringLiteral("-d"),
                                QStringLiteral("店"), QStringLiteral("stock")});
    EXPECT_EQ(visible.code, 0);
    EXPECT_TRUE(visible.err.startsWith(QStringLiteral("警告：--password"))) << visible.err.toStdString();
}

namespace {

// The JSON array of a listing run. A failed run records the failure and yields an empty array.
QJsonArray goodsOf(const Result& r) {
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out.toUtf8()).array();
}

// The SPCODE of each row, in order.
QStringList codesOf(const QJsonArray& rows) {
    QStringList codes;
    for (const QJsonValue& v : rows)
        codes.append(v.toObject().value(QStringLiteral("SPCODE")).toString());
    return codes;
}

} // namespace

// The goods listing and its --key search.
TEST_F(Cli, GoodsPrintsWhatThePickerFinds) {
    setUpAccountSet();
    // S3's name holds a percent sign, and S4 is disabled.
    ASSERT_EQ(
        run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("put"), QStringLiteral("ZLSPINFO"),
             file("more.json", R"([{"SPCODE":"S3","SPNAME":"100%纯棉","SPSTATE":"启用"},
                                         {"SPCODE":"S4","SPNAME":"螺母","SPSTATE":"停用"}])")})
            .code,
        0);
    const QStringList d = {QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("goods")};

    // Without a key, the listing has every goods in use, in code order.
    const QJsonArray all = goodsOf(run(d));
    EXPECT_EQ(codesOf(all), (QStringList{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}))
        << "disabled goods are not offered";
    const QJsonObject s1 = all[0].toObject();
    EXPECT_EQ(s1.value(QStringLiteral("SPINPRICE")).toString(), QStringLiteral("2.5000"));
    EXPECT_EQ(s1.value(QStringLiteral("IMCODE")).toString(), QStringLiteral("LS"))
        << "put computed the mnemonic code";
    // SPSTATE prints as a boolean.
    EXPECT_TRUE(s1.value(QStringLiteral("SPSTATE")).toBool());
    // Every column is present, null ones included.
    EXPECT_TRUE(s1.contains(QStringLiteral("SPFIELD5")));
    EXPECT_TRUE(s1.value(QStringLiteral("SPFIELD5")).isNull());
    EXPECT_TRUE(s1.value(QStringLiteral("SPOUTPRICE")).isNull());

    struct Case {
        const char* key;
        QStringList codes;
    };
    // Keys that would be wildcards or quotes in SQL are matched literally. % finds only S3, whose
    // name contains it; ' finds S2; _ finds nothing. ls matches S1's mnemonic LS in another case.
    // 螺 matches S1, while S4, which also has it in its name, is disabled.
    const QList<Case> cases = {
        {"%", {QStringLiteral("S3")}},  {"'", {QStringLiteral("S2")}},
        {"ls", {QStringLiteral("S1")}}, {"_", {}},
        {"螺", {QStringLiteral("S1")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(codesOf(goodsOf(run(d + QStringList{QStringLiteral("--key"), QString::fromUtf8(c.key)}))),
                  c.codes);
    }
}

namespace {

// The companion's thread runs an event loop, which needs an application object.
void needApplication() {
    // Made once and never deleted; if an application object already exists, none is made.
    static int argc = 1;
    static char name[] = "vx_tests_cli";
    static char* argv[] = {name, nullptr};
    // The pointer is kept only so the creation happens once, as a static initialisation.
    static QCoreApplication* qapp = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)qapp;
}

// The settings of a workstation in network mode reaching the private server and `companionPort`.
void writeNetworkClient(const QString& dir, quint16 companionPort) {
    // The shared private server supplies the port, user and password.
    auto& srv = test::PrivateServer::instance();
    IniFile ini(dir + QStringLiteral("/SysSet.ini"));
    // The DBType value that the network tests use.
    ini.writeString(QStringLiteral("SysSet"), QStringLiteral("DBType"), QStringLiteral("929"));
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerIP"), QStringLiteral("127.0.0.1"));
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerPort"), QString::number(srv.port()));
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("LoginNetName"), srv.user());
    // The password is stored encoded.
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("PWD"), EncodePwd(srv.password()));
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("CompanionPort"),
                    QString::number(companionPort));
    // A plain connection to the companion; the certificate test turns TLS on afterwards.
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("CompanionTls"), QStringLiteral("0"));
}

} // namespace

// A workstation with no set of its own reaches the server's set through the companion.
TEST_F(Cli, NetworkModeFindsTheServersFolderThroughTheCompanion) {
    setUpAccountSet();
    needApplication();
    // The companion serves the server's Data folder; a port of 0 fails the test.
    test::CompanionThread companion(app + QStringLiteral("/Data"));
    ASSERT_NE(companion.port(), 0);
    QTemporaryDir client{QDir::tempPath() + QStringLiteral("/vxcli-client-XXXXXX")};
    // The client folder holds only the settings file: no Data folder and no set.
    writeNetworkClient(client.path(), companion.port());

    // The helpers build paths from app, so app is switched to the client folder for the runs. It
    // is put back before the first assertion, which could return early.
    const QString serverApp = app;
    app = client.path();
    const Result goods = run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("goods")});
    // A set that is not in the server's list.
    const Result unlisted = run({QStringLiteral("-d"), QStringLiteral("别店"), QStringLiteral("goods")});
    app = serverApp;
    ASSERT_EQ(goods.code, 0) << goods.err.toStdString();
    EXPECT_EQ(codesOf(goodsOf(goods)), (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));
    EXPECT_NE(unlisted.code, 0);
    EXPECT_EQ(unlisted.err, QStringLiteral("账套列表中没有该账套：别店"));
    // The set was reached on the server; nothing was copied into or made in the client folder.
    EXPECT_FALSE(QFileInfo::exists(client.path() + QStringLiteral("/Data/店.FDB")));
}

// A self-signed companion: refused with its fingerprint until that very fingerprint is given,
// which is then pinned for later runs.
TEST_F(Cli, ACompanionCertificateIsTrustedOnlyByItsFingerprint) {
    setUpAccountSet();
    needApplication();
    // A self-signed certificate and key for the companion.
    test::TestCertificate cert;
    ASSERT_TRUE(cert.ok());
    // Companion options: the Data folder to serve, plus the certificate and key loaded into them.
    CompanionServer::Options options;
    options.dataDir = app + QStringLiteral("/Data");
    QString error;
    ASSERT_TRUE(CompanionServer::LoadTls(cert.certFile(), cert.keyFile(), options, error))
        << error.toStdString();
    test::CompanionThread companion(options);
    ASSERT_NE(companion.port(), 0);
    QTemporaryDir client{QDir::tempPath() + QStringLiteral("/vxcli-client-XXXXXX")};
    writeNetworkClient(client.path(), companion.port());
    // TLS is switched on for the client after the plain settings are written.
    IniFile(client.path() + QStringLiteral("/SysSet.ini"))
        .writeString(QStringLiteral("Servercfg"), QStringLiteral("CompanionTls"), QStringLiteral("1"));
    // The fingerprint the client's settings hold, which is empty while none is pinned.
    auto pinned = [&] {
        return SettingsStore(client.path() + QStringLiteral("/SysSet.ini")).server().CompanionPin;
    };

    const QString serverApp = app;
    app = client.path();
    const QStringList goods = {QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("goods")};
    // A fingerprint that differs in its first two characters: 11 if the real one starts with 0,
    // otherwise 00, so the first character always changes.
    const QString other =
        (cert.pin().startsWith(u'0') ? QStringLiteral("11") : QStringLiteral("00")) + cert.pin().mid(2);
    // The runs happen in this order, each seeing whatever pin the runs before it left.
    const Result unknown = run(goods);
    const Result wrong = run(QStringList{QStringLiteral("--trust-certificate"), other} + goods);
    const QString pinAfterRefusals = pinned();
    // The right fingerprint is accepted and stored as the pin.
    const Result trusted = run(QStringList{QStringLiteral("--trust-certificate"), cert.pin()} + goods);
    const QString pinAfterTrust = pinned();
    // With no option, the stored pin is enough.
    const Result later = run(goods);
    const Result notAFingerprint =
        run(QStringList{QStringLiteral("--trust-certificate"), QStringLiteral("12:34")} + goods);
    app = serverApp;

    EXPECT_NE(unknown.code, 0);
    EXPECT_TRUE(unknown.err.contains(cert.pin())) << unknown.err.toStdString();
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("--trust-certificate"))) << unknown.err.toStdString();
    EXPECT_NE(wrong.code, 0);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("不符"))) << wrong.err.toStdString();
    // Neither refusal pinned anything.
    EXPECT_EQ(pinAfterRefusals, QString());
    ASSERT_EQ(trusted.code, 0) << trusted.err.toStdString();
    EXPECT_EQ(codesOf(goodsOf(trusted)), (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));
    EXPECT_EQ(pinAfterTrust, cert.pin());
    EXPECT_EQ(later.code, 0) << later.err.toStdString();
    EXPECT_EQ(notAFingerprint.code, 2);
}

// put checks each row as the input dialogs do, and writes a file only when every row passes.
TEST_F(Cli, PutAppliesTheInputDialogsChecksToTheWholeFile) {
    setUpAccountSet();
    const QStringList put = {QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("put")};
    struct Case {
        const char* table;
        const char* json;
        const char* error;
    };
    // Most files pair a valid row with a bad one. The error names the bad row's code where it has
    // one.
    const QList<Case> cases = {
        {"ZLSPINFO", R"([{"SPCODE":"S5","SPNAME":"新"},{"SPCODE":"S6","SPNAME":" "}])",
         "S6：商品名称不能为空。"},
        {"ZLSPINFO", R"([{"SPCODE":"S5","SPNAME":"新"},{"SPCODE":"S1","SPNAME":""}])",
         "S1：商品名称不能为空。"},
        {"ZLSPINFO", R"([{"SPCODE":"S5","SPNAME":"新","SPINPRICE":"12a"}])", "12a"},
        {"ZLSPINFO", R"([{"SPCODE":"S5","SPNAME":"新","SPSTATE":"也许"}])", "也许"},
        {"ZLSPINFO", R"([{"SPNAME":"新"}])", "商品编码不能为空。"},
        {"ZLSPINFO", R"([{"SPCODE":"S5","SPNAME":"新"},{"SPCODE":"S6","SPNAME":"新"}])",
         "S6：已存在相同商品名称， 不能录入。"},
        {"ZLCUSTOM", R"([{"CUSCODE":"K1"}])", "K1：名称不能为空。"},
        {"ZLEMPLOYEE", R"([{"EMPCODE":"E1","EMPNAME":"张三","EMPSEX":""}])", "E1：请选择性别。"},
    };
    // Set before the cases run; the duplicate-name case is refused under it.
    IniFile(app + QStringLiteral("/SysSet.ini"))
        .writeString(QStringLiteral("SysSet"), QStringLiteral("SameSpName"), QStringLiteral("1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Each case writes bad.json over the one before.
        const Result r = run(put + QStringList{QString::fromLatin1(c.table), file("bad.json", c.json)});
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.error))) << r.err.toStdString();
    }
    const QStringList d = {QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("goods")};
    // S5, valid in several files, never got in: each file is written whole or not at all.
    EXPECT_EQ(codesOf(goodsOf(run(d))), (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}))
        << "nothing half written";

    // K1 first, with one name and a balance of 9.
    ASSERT_EQ(run(put + QStringList{QStringLiteral("ZLCUSTOM"),
                                    file("k.json", R"([{"CUSCODE":"K1","CUSNAME":"可口可乐","YSMONEY":9}])")})
                  .code,
              0);
    // Then again with another name, which updates the same row.
    ASSERT_EQ(run(put + QStringList{QStringLiteral("ZLCUSTOM"),
                                    file("k2.json", R"([{"CUSCODE":"K1","CUSNAME":"百事","YSMONEY":9}])")})
                  .code,
              0);
    // Employee E1, put with a state text.
    ASSERT_EQ(
        run(put + QStringList{QStringLiteral("ZLEMPLOYEE"),
                              file("e.json", R"([{"EMPCODE":"E1","EMPNAME":"欧阳","EMPSTATE":"离职"}])")})
            .code,
        0);
    db::Attachment att;
    db::ConnectParams p;
    p.database = app + QStringLiteral("/Data/店.FDB");
    att.connect(p);
    db::Transaction tr(att);
    db::Query q(att,
                QStringLiteral(
                    "SELECT (SELECT IMCODE||'|'||YSMONEY FROM ZLCUSTOM WHERE CUSCODE='K1'), "
                    "(SELECT IMCODE||'|'||EMPSTATE FROM ZLEMPLOYEE WHERE EMPCODE='E1') FROM RDB$DATABASE"));
    q.execute(tr);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(db::toText(q.value(0)), QStringLiteral("BS|0.0000"))
        << "the name's code; balances never set by put";
    // The state text was stored as FALSE.
    EXPECT_EQ(db::toText(q.value(1)), QStringLiteral("OY|FALSE"));
}

// Bills no entry window could store are refused with a text naming the place, and nothing is
// written.
TEST_F(Cli, BillsTheWindowsWouldRefuseAreRefused) {
    setUpAccountSet();
    // The header without its closing brace, so each case can add fields before closing it.
    const QByteArray head = R"({"header":{"BILLMAN":"张三","CUSCODE":"K7","CKNAME":"主仓")";
    // A line without its closing brace, likewise.
    const QByteArray line = R"("lines":[{"SPCODE":"S1","SPQTY":1,"SPPRICE":2)";
    struct Case {
        const char* what;
        QByteArray json;
        QString error;
    };
    // Each case breaks one rule. The message names the field or, for JSON errors, the line and
    // column.
    const QList<Case> cases = {
        {"unknown goods", head + "}," + R"("lines":[{"SPCODE":"S9","SPQTY":1,"SPPRICE":2}]})",
         QStringLiteral("第1行商品编码（SPCODE）：“S9”不存在或已停用。")},
        {"unknown warehouse",
         R"({"header":{"BILLMAN":"张三","CUSCODE":"K7","CKNAME":"北仓"},)" + line + "}]}",
         QStringLiteral("仓库（CKNAME）：“北仓”不存在或已停用。")},
        {"unknown unit", R"({"header":{"BILLMAN":"张三","CUSCODE":"K9","CKNAME":"主仓"},)" + line + "}]}",
         QStringLiteral("往来单位（CUSCODE）：“K9”不存在或已停用。")},
        {"negative receipt", head + "}," + R"("lines":[{"SPCODE":"S1","SPQTY":-5,"SPPRICE":2}]})",
         QStringLiteral("第1行数量（SPQTY）不能小于0：-5。")},
        {"negative discount", head + "}," + line + R"(,"JK":-1}]})",
         QStringLiteral("第1行折扣（JK）不能小于0：-1。")},
        {"number glued to text", head + ",\n\"FPCODE\": 12-34}," + line + "}]}",
         QStringLiteral("JSON 格式错误：第2行第13列，无效的数值。")},
        {"leading zeros", head + "}," + line + ",\n  \"SH\": 007}]}",
         QStringLiteral("JSON 格式错误：第2行第10列，无效的数值。")},
        {"unclosed object", head + "," + line + "}]}",
         QStringLiteral("JSON 格式错误：第1行第104列，对象缺少结尾的“}”。")},
        {"date with a tail", head + R"(,"DDATE":"2026-12-13; DROP"},)" + line + "}]}",
         QStringLiteral("提示：“2026-12-13; DROP”不是有效的日期（DDATE）")},
        {"control character", head + R"(,"BILLNOTE":"a\u0000b"},)" + line + "}]}",
         QStringLiteral("“BILLNOTE”中含有控制字符，不能保存。")},
        {"over-long value", head + R"(,"FIELD2":")" + QByteArray(201, 'x') + "\"}," + line + "}]}",
         QStringLiteral("“FIELD2”的内容太长：最多200个字符，现有201个字符。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("bill"),
                              QStringLiteral("save"), QStringLiteral("JH"), file("bad.json", c.json)});
        EXPECT_NE(r.code, 0);
        EXPECT_EQ(r.err, c.error);
    }
    // None of the refused saves left a header or a line.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BUSBILL")), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BUSBILL_2")), QStringLiteral("0"));

    // The stock question has nobody to answer it: yes, with its text as a warning.
    IniFile(app + QStringLiteral("/SysSet.ini"))
        .writeString(QStringLiteral("SysSet"), QStringLiteral("iStockTip"), QStringLiteral("1"));
    // The inner run saves a receipt of 2, and the outer run confirms it, taking the printed code
    // as its argument.
    ASSERT_EQ(
        run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("bill"), QStringLiteral("confirm"),
             run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("bill"), QStringLiteral("save"),
                  QStringLiteral("JH"), file("jh.json", receipt("2"))})
                 .out})
            .code,
        0);
    // A sale of 3 against 2 in stock raises the stock question.
    const Result xs = run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("bill"),
                           QStringLiteral("save"), QStringLiteral("XS"), file("xs.json", receipt("3"))});
    // It is answered yes: the sale is saved, and the question's text goes to standard error with a
    // warning prefix.
    EXPECT_EQ(xs.code, 0);
    EXPECT_TRUE(xs.out.startsWith(QStringLiteral("XS.")));
    EXPECT_EQ(xs.err,
              QStringLiteral("警告：商品【S1】的当前出库数量大于该商品的库存数量，是否继续保存该单据？"));
}

// Goods imported from a workbook built on the program's own template.
TEST_F(Cli, ImportReadsATemplateWorkbook) {
    setUpAccountSet();
    // The titles as the program's own template writes them.
    const QString templ = app + QStringLiteral("/template.xlsx");
    // The program's own template decides which titles the workbook carries and in which order.
    ASSERT_TRUE(WriteImportTemplate(ImportKind::Goods, templ));
    // The titles of the first sheet, as the workbook reader sees them.
    const QStringList titles = Workbook::open(templ).sheet(0).columns;
    ASSERT_TRUE(titles.contains(QStringLiteral("商品编码")));
    QVariantList header;
    for (const QString& t : titles)
        header.append(t);
    // One data row in the template's column order: code, name and cost under their titles, every
    // other column an empty text.
    const auto row = [&](const char* code, const char* name, const char* price) {
        QVariantList r;
        for (const QString& t : titles)
            r.append(t == QStringLiteral("商品编码")   ? QVariant(QString::fromUtf8(code))
                     : t == QStringLiteral("商品名称") ? QVariant(QString::fromUtf8(name))
                     : t == QStringLiteral("成本单价") ? QVariant(QString::fromUtf8(price))
                                                       : QVariant(QString()));
        return r;
    };
    const QString book = app + QStringLiteral("/goods.xlsx");
    // A header row, then two goods rows, on one sheet.
    ASSERT_TRUE(test::WriteTestXlsx(
        book, {{QStringLiteral("Sheet1"), {header, row("G1", "扳手", "12.5"), row("G2", "钳子", "3")}}}));
    scalar(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    addToolsClass();
    const QStringList import = {QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("import"),
                                QStringLiteral("goods"), book};

    // Both --class and --state are required; if either is missing, the import fails before
    // anything is written.
    const Result noState = run(import + QStringList{QStringLiteral("--class"), QStringLiteral("工具")});
    EXPECT_NE(noState.code, 0);
    EXPECT_EQ(noState.err, QStringLiteral("请选择商品的使用状态。"));
    const Result noClass = run(import + QStringList{QStringLiteral("--state"), QStringLiteral("启用")});
    EXPECT_EQ(noClass.err, QStringLiteral("请选择本次导入的分类，如没有选择，请新建好对应的分类再导。"));
    // No goods starting with G exist yet.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZLSPINFO WHERE SPCODE STARTING WITH 'G'")),
              QStringLiteral("0"));

    const Result done = run(import + QStringList{QStringLiteral("--class"), QStringLiteral("工具"),
                                                 QStringLiteral("--state"), QStringLiteral("启用")});
    ASSERT_EQ(done.code, 0) << done.err.toStdString();
    // Prints the number of goods imported.
    EXPECT_EQ(done.out, QStringLiteral("2"));
    // Both under category 7, found by the name 工具, with costs kept to four decimals.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT LIST(SPCODE || ':' || CLASSID || ':' || SPINPRICE, ',') FROM "
                              "(SELECT * FROM ZLSPINFO WHERE SPCODE STARTING WITH 'G' ORDER BY SPCODE)")),
        QStringLiteral("G1:7:12.5000,G2:7:3.0000"));
    // All or nothing: the same codes again are refused whole.
    const Result again = run(import + QStringList{QStringLiteral("--class"), QStringLiteral("7"),
                                                  QStringLiteral("--state"), QStringLiteral("启用")});
    // --class given as the number 7 is accepted; the failure comes from the codes that already
    // exist.
    EXPECT_NE(again.code, 0);
    EXPECT_TRUE(again.out.isEmpty());
}

// bills lists bills with the list window's filters.
TEST_F(Cli, BillsPrintsWhatTheListShows) {
    setUpAccountSet();
    const QStringList d = {QStringLiteral("-d"), QStringLiteral("店")};
    // Saves a receipt of 4 at 2.5, 10 in all, with the paid amount and, when given, the bill date.
    const auto save = [&](const char* name, const char* paid, const char* date) {
        QByteArray json =
            QByteArray(R"({"header":{"BILLMAN":"张三","CUSCODE":"K7","CKNAME":"主仓","GETEDMONEY":)") + paid +
            (date ? QByteArray(R"(,"DDATE":")") + date + '"' : QByteArray()) +
            R"(},"lines":[{"SPCODE":"S1","SPQTY":4,"SPPRICE":2.5}]})";
        const Result r = run(d + QStringList{QStringLiteral("bill"), QStringLiteral("save"),
                                             QStringLiteral("JH"), file(name, json)});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return r.out;
    };
    // Paid in full.
    const QString settled = save("a.json", "10", nullptr);
    // Nothing paid.
    const QString open = save("b.json", "0", nullptr);
    // Left unconfirmed.
    const QString draft = save("c.json", "0", nullptr);
    // Dated in an earlier year, outside the default range.
    const QString old = save("d.json", "0", "2025-03-01");
    // Only the settled and open bills are confirmed.
    for (const QString& code : {settled, open})
        ASSERT_EQ(run(d + QStringList{QStringLiteral("bill"), QStringLiteral("confirm"), code}).code, 0);

    const auto codes = [&](const QStringList& args) {
        // Lists bills of type JH with the given options and returns their codes in order.
        const Result r = run(d + QStringList{QStringLiteral("bills"), QStringLiteral("JH")} + args);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        QStringList out;
        for (const QJsonValue& v : QJsonDocument::fromJson(r.out.toUtf8()).array())
            out.append(v.toObject().value(QStringLiteral("BILLCODE")).toString());
        return out;
    };
    EXPECT_EQ(codes({}), (QStringList{settled, open, draft})) << "the current month, all states";
    EXPECT_EQ(codes({QStringLiteral("--settled"), QStringLiteral("yes")}), QStringList{settled});
    // The draft is unpaid too, but --settled no does not list it.
    EXPECT_EQ(codes({QStringLiteral("--settled"), QStringLiteral("no")}), QStringList{open});
    EXPECT_EQ(codes({QStringLiteral("--state"), QStringLiteral("draft")}), QStringList{draft});
    // A range over the earlier year finds only that bill.
    EXPECT_EQ(codes({QStringLiteral("--from"), QStringLiteral("2025-01-01"), QStringLiteral("--to"),
                     QStringLiteral("2025-12-31")}),
              QStringList{old});
    // Part of the customer's name matches all three bills this month; --exact wants the whole
    // name.
    EXPECT_EQ(codes({QStringLiteral("--field"), QStringLiteral("CusName"), QStringLiteral("--key"),
                     QStringLiteral("五金")}),
              (QStringList{settled, open, draft}));
    EXPECT_EQ(codes({QStringLiteral("--field"), QStringLiteral("CusName"), QStringLiteral("--key"),
                     QStringLiteral("五金"), QStringLiteral("--exact")}),
              QStringList{});

    // The first row of the open bills.
    const QJsonObject row =
        QJsonDocument::fromJson(run(d + QStringList{QStringLiteral("bills"), QStringLiteral("JH"),
                                                    QStringLiteral("--settled"), QStringLiteral("no")})
                                    .out.toUtf8())
            .array()[0]
            .toObject();
    // The unpaid remainder: 10 − 0.
    EXPECT_EQ(row.value(QStringLiteral("NOGET")).toString(), QStringLiteral("10.0000"));
    EXPECT_EQ(row.value(QStringLiteral("ISSH")).toBool(), true);
    EXPECT_TRUE(row.value(QStringLiteral("FPCODE")).isNull());

    const Result badField =
        run(d + QStringList{QStringLiteral("bills"), QStringLiteral("JH"), QStringLiteral("--field"),
                            QStringLiteral("BILLTYPE"), QStringLiteral("--key"), QStringLiteral("x")});
    // A field that cannot be searched gives code 1, unlike the code 2 of the next two runs.
    EXPECT_EQ(badField.code, 1);
    EXPECT_EQ(badField.err, QStringLiteral("不能按这个字段查询：BILLTYPE"));
    EXPECT_EQ(run(d + QStringList{QStringLiteral("bills"), QStringLiteral("XT"), QStringLiteral("--settled"),
                                  QStringLiteral("yes")})
                  .code,
              2);
    // An impossible day in February is not a date.
    EXPECT_EQ(run(d + QStringList{QStringLiteral("bills"), QStringLiteral("JH"), QStringLiteral("--from"),
                                  QStringLiteral("2025-02-30")})
                  .code,
              2);
}

// --confirm posts after saving; if posting fails, the draft stays.
TEST_F(Cli, SaveWithConfirmPostsOrKeepsTheDraft) {
    setUpAccountSet();
    const QStringList save = {QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("bill"),
                              QStringLiteral("save"), QStringLiteral("JH")};
    // Total S1 stock over all warehouses, as a whole number.
    const auto stockOfS1 = [&] {
        return scalar(QStringLiteral("SELECT CAST(SUM(SPQTY) AS INTEGER) FROM STOCKINFO WHERE SPCODE='S1'"));
    };
    // --confirm saves and posts in one run.
    const Result done = run(save + QStringList{file("jh.json", receipt("4")), QStringLiteral("--confirm")});
    ASSERT_EQ(done.code, 0) << done.err.toStdString();
    EXPECT_TRUE(done.out.startsWith(QStringLiteral("JH."))) << done.out.toStdString();
    // The receipt of 4 was saved and posted.
    EXPECT_EQ(stockOfS1(), QStringLiteral("4"));

    // The posting refused by the database: the saved draft stays, and the script learns both.
    {
        // A direct connection, closed at the end of the block before the next vxcli run.
        db::Attachment att;
        db::ConnectParams p;
        p.database = app + QStringLiteral("/Data/店.FDB");
        att.connect(p);
        // A database trigger that raises on every insert or update of stock rows, so every posting
        // now fails inside the database.
        att.executeImmediate(QStringLiteral("CREATE EXCEPTION STOCK_CLOSED 'stock is closed'"));
        att.executeImmediate(QStringLiteral("CREATE TRIGGER STOCK_CLOSED FOR STOCKINFO BEFORE UPDATE OR "
                                            "INSERT AS BEGIN EXCEPTION STOCK_CLOSED; END"));
    }
    // The save succeeds; then the confirm in the same run fails.
    const Result refused =
        run(save + QStringList{file("jh2.json", receipt("3")), QStringLiteral("--confirm")});
    EXPECT_NE(refused.code, 0);
    // The draft's code is still printed, so the script can find it.
    ASSERT_TRUE(refused.out.startsWith(QStringLiteral("JH."))) << refused.out.toStdString();
    // A new code, not the first bill's.
    EXPECT_NE(refused.out, done.out);
    // Standard error says the draft was kept unconfirmed and that confirming failed, then carries
    // the database's own exception text.
    EXPECT_TRUE(refused.err.startsWith(QStringLiteral("单据已成功存入草稿，未审核：") + refused.out +
                                       QStringLiteral("\n单据审核失败。")))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("stock is closed"))) << refused.err.toStdString();
    // The bill header records the bill as unconfirmed.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ISSH FROM BUSBILL WHERE BILLCODE='") + refused.out +
                     QStringLiteral("'")),
              QStringLiteral("False"));
    // The failed posting left stock at 4.
    EXPECT_EQ(stockOfS1(), QStringLiteral("4"));

    // --confirm belongs to bill save alone.
    EXPECT_EQ(run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("stock"),
                   QStringLiteral("--confirm")})
                  .code,
              2);
}

TEST_F(Cli, BatchRunsLinesInOneProcessAndStopsAtTheFirstError) {
    setUpAccountSet();
    const QStringList batch = {QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("batch")};
    // Input files for the batch: a receipt, and a goods file whose name contains a space.
    file("jh.json", receipt("4"));
    file("my goods.json", R"([{"SPCODE":"S3","SPNAME":"垫圈"}])");
    // The script's lines in order: 1 a comment; 2 blank; 3 put with a quoted path, ended by CRLF;
    // 4 an indented bill save; 5 stock; 6 confirm of a code that does not exist; 7 the same put
    // with the space escaped by a backslash.
    const Result r = run(batch + QStringList{file("run.txt", "# stock in\n"
                                                             "\n"
                                                             "put ZLSPINFO \"" +
                                                                 app.toUtf8() +
                                                                 "/my goods.json\"\r\n"
                                                                 "  bill save JH " +
                                                                 app.toUtf8() +
                                                                 "/jh.json --confirm\n"
                                                                 "stock --sp S1\n"
                                                                 "bill confirm JH.20000101-99999\n"
                                                                 "put ZLSPINFO " +
                                                                 app.toUtf8() + "/my\\ goods.json\n")});
    EXPECT_EQ(r.code, 1);
    const QStringList out = r.out.split(u'\n');
    ASSERT_GE(out.size(), 3) << r.out.toStdString();
    EXPECT_EQ(out[0], QStringLiteral("inserted 1, updated 0"));
    EXPECT_TRUE(out[1].startsWith(QStringLiteral("JH.")));
    EXPECT_EQ(QJsonDocument::fromJson(out.mid(2).join(u'\n').toUtf8())
                  .array()[0]
                  .toObject()
                  .value(QStringLiteral("SPQTY"))
                  .toString(),
              QStringLiteral("4.0000"));
    // The error names the script and the failing line, 6.
    EXPECT_EQ(r.err, app + QStringLiteral("/run.txt:6: 单据不存在，原因：没保存或已被删除。"));
    EXPECT_FALSE(r.out.contains(QStringLiteral("updated 1"))) << "nothing after the failed line runs";

    struct Case {
        const char* line;
        const char* error;
    };
    // Lines refused as they stand: global options belong before batch, batches do not nest, quotes
    // must close, and --confirm only goes with bill save.
    const QList<Case> refused = {
        {"-d 店 stock", "go before batch"},
        {"stock --app-path /tmp", "go before batch"},
        {"stock --user 张三", "go before batch"},
        {"batch run.txt", "cannot run inside a batch"},
        {"goods --key \"unclosed", "unclosed double quote"},
        {"stock --confirm", "--confirm is for bill save only"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.line);
        const Result bad = run(batch + QStringList{file("bad.txt", QByteArray("goods\n") + c.line)});
        // Code 2 for each refused line.
        EXPECT_EQ(bad.code, 2);
        EXPECT_TRUE(bad.err.startsWith(app + QStringLiteral("/bad.txt:2: "))) << bad.err.toStdString();
        EXPECT_TRUE(bad.err.contains(QString::fromUtf8(c.error))) << bad.err.toStdString();
    }
}

// report prints a window's rows as JSON or as a workbook.
TEST_F(Cli, ReportPrintsWhatTheWindowShows) {
    setUpAccountSet();
    const QStringList d = {QStringLiteral("-d"), QStringLiteral("店")};
    // A confirmed delivery and a draft one to 五金批发, this month.
    const auto deliver = [&](const char* name, const char* qty, bool confirm) {
        // A delivery of qty at 2.5 to K7, with 5 paid.
        const QByteArray json = QByteArray(R"({"header":{"BILLMAN":"张三","CUSCODE":"K7","CKNAME":"主仓",)"
                                           R"("GETEDMONEY":5},"lines":[{"SPCODE":"S1","SPQTY":)") +
                                qty + R"(,"SPPRICE":2.5}]})";
        QStringList args = d + QStringList{QStringLiteral("bill"), QStringLiteral("save"),
                                           QStringLiteral("XS"), file(name, json)};
        if (confirm)
            args << QStringLiteral("--confirm");
        const Result r = run(args);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return r.out;
    };
    // 4 × 2.5 = 10, confirmed; the draft of 1 is left unconfirmed.
    const QString confirmed = deliver("x1.json", "4", true);
    const QString draft = deliver("x2.json", "1", false);

    const auto rows = [&](const QStringList& args) {
        const Result r = run(d + QStringList{QStringLiteral("report")} + args);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out.toUtf8()).array();
    };
    // Window kinds in any letter case; the detail report opens on confirmed bills.
    QJsonArray detail =
        rows({QStringLiteral("sxchdetail"), QStringLiteral("--filter"), QStringLiteral("CUSNAME=五金批发")});
    // The report's kind is matched whatever its case. Only confirmed bills show by default, so
    // there is one row.
    ASSERT_EQ(detail.size(), 1);
    EXPECT_EQ(detail[0].toObject().value(QStringLiteral("BILLCODE")).toString(), confirmed);
    EXPECT_EQ(detail[0].toObject().value(QStringLiteral("SPMONEY")).toString(), QStringLiteral("10.0000"));
    // --state all brings in the draft.
    EXPECT_EQ(rows({QStringLiteral("SXCHDetail"), QStringLiteral("--state"), QStringLiteral("all")}).size(),
              2);
    // A name with an apostrophe is taken as a value: it matches nobody and the run does not fail.
    EXPECT_EQ(
        rows({QStringLiteral("SXCHDetail"), QStringLiteral("--filter"), QStringLiteral("CUSNAME=O'Brien")})
            .size(),
        0);

    // The first row of the receivables count.
    const QJsonObject ys = rows({QStringLiteral("YsGetCount")})[0].toObject();
    // Still owed: 10 − 5 = 5 on the confirmed delivery; the draft counts for nothing.
    EXPECT_EQ(ys.value(QStringLiteral("NOGETMONEY")).toString(), QStringLiteral("5.0000"));
    const QJsonObject byGoods =
        rows({QStringLiteral("XSCount"), QStringLiteral("--group"), QStringLiteral("按商品统计")})[0]
            .toObject();
    // Grouped by goods, the delivered quantity is the 4 of the confirmed bill.
    EXPECT_EQ(byGoods.value(QStringLiteral("销售送货数量")).toString(), QStringLiteral("4.0000"));

    // The workbook holds the window's columns and rows.
    const QString book = app + QStringLiteral("/ys.xlsx");
    // The customer summary written as a workbook instead of printed.
    ASSERT_EQ(run(d + QStringList{QStringLiteral("report"), QStringLiteral("KhSum"), QStringLiteral("--xlsx"),
                                  book})
                  .code,
              0);
    // Column 1 of the first sheet holds the customer's name under its title.
    const Sheet sheet = Workbook::open(book).sheet(0);
    EXPECT_EQ(sheet.columns.value(1), QStringLiteral("客户名称"));
    ASSERT_EQ(sheet.rows.size(), 1);
    EXPECT_EQ(sheet.rows[0][1].displayText(), QStringLiteral("五金批发"));

    // YsGetCount has no SPCODE filter, and the message lists the filters it does take, CUSNAME
    // among them.
    const Result unknown = run(d + QStringList{QStringLiteral("report"), QStringLiteral("YsGetCount"),
                                               QStringLiteral("--filter"), QStringLiteral("SPCODE=S1")});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("CUSNAME"))) << unknown.err.toStdString();
    // An unknown report kind.
    EXPECT_EQ(run(d + QStringList{QStringLiteral("report"), QStringLiteral("NoSuch")}).code, 2);
    // A date is a date and nothing more; a place that cannot be written is said in Chinese alone.
    for (const char* date : {"2026-01-01' OR 1=1", "2026-01-01T00:00", " 2026-1-1x"}) {
        const Result r = run(d + QStringList{QStringLiteral("report"), QStringLiteral("KhSum"),
                                             QStringLiteral("--from"), QString::fromUtf8(date)});
        EXPECT_NE(r.code, 0) << date;
        EXPECT_TRUE(r.err.contains(QStringLiteral("YYYY-MM-DD"))) << r.err.toStdString();
    }
    // A path whose folder does not exist.
    const Result unwritable =
        run(d + QStringList{QStringLiteral("report"), QStringLiteral("KhSum"), QStringLiteral("--xlsx"),
                            app + QStringLiteral("/no/such/ys.xlsx")});
    // The message is only the program's own Chinese text, with no library log tag.
    EXPECT_NE(unwritable.code, 0);
    EXPECT_TRUE(unwritable.err.startsWith(QStringLiteral("无法写入文件："))) << unwritable.err.toStdString();
    EXPECT_FALSE(unwritable.err.contains(QStringLiteral("[ERROR]"))) << unwritable.err.toStdString();
    EXPECT_TRUE(unwritable.err.contains(QStringLiteral("不存在"))) << unwritable.err.toStdString();
    EXPECT_EQ(run(d + QStringList{QStringLiteral("report"), QStringLiteral("SpLR"), QStringLiteral("--state"),
                                  QStringLiteral("draft")})
                  .code,
              2);
    (void)draft;
}

// Print commands need the right of the print button in the window that prints.
TEST_F(Cli, PrintNeedsThePrintRightOfTheWindowsThatPrint) {
    setUpAccountSet();
    const Result saved = run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("bill"),
                              QStringLiteral("save"), QStringLiteral("JH"), file("jh.json", receipt("4"))});
    ASSERT_EQ(saved.code, 0) << saved.err.toStdString();
    // Runs one statement straight on the set's file.
    const auto grant = [&](const QString& sql) {
        db::Attachment att;
        db::ConnectParams p;
        p.database = app + QStringLiteral("/Data/店.FDB");
        att.connect(p);
        att.executeImmediate(sql);
    };
    // E1 with an empty password.
    grant(QStringLiteral("INSERT INTO ZLUSERINFO (USERCODE, USERNAME, USERPASSWORD, USESTATE) "
                         "VALUES ('E1', '张三', '', 1)"));
    // Every right off.
    grant(QStringLiteral("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, "
                         "IFFORM, CANPOP) SELECT 'E1', MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, "
                         "0 FROM ZLFUNMODULE"));
    // The purchase list opens, but its print button is greyed; the goods list likewise.
    grant(QStringLiteral("UPDATE ZLUSERMODULE SET CANPOP=1 WHERE USERCODE='E1' AND MODULEENNAME IN "
                         "('mmCKJH', 'mmSpInfo', 'mmDaySaleReport')"));
    const QStringList asZhang = {QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("--user"),
                                 QStringLiteral("张三")};
    const QString noRight = QStringLiteral("没有该功能的操作权限，请在系统管理-操作员选项分配操作权限。");
    const QString pdf = app + QStringLiteral("/refused.pdf");
    // A bill print, a print for a window E1 cannot open, a report print, labels, and both template
    // commands, each to be refused.
    const QList<QStringList> refusedRuns = {
        {QStringLiteral("print"), QStringLiteral("CKJH"), saved.out, QStringLiteral("--pdf"), pdf},
        {QStringLiteral("print"), QStringLiteral("SXCH"), saved.out, QStringLiteral("--pdf"), pdf},
        {QStringLiteral("print"), QStringLiteral("DaySale"), QStringLiteral("--pdf"), pdf},
        {QStringLiteral("labels"), file("labels.json", R"([{"SPCODE":"S1"}])"), QStringLiteral("--pdf"), pdf},
        {QStringLiteral("templates"), QStringLiteral("CKJH")},
        {QStringLiteral("templates"), QStringLiteral("export"), QStringLiteral("采购进货单（A4）"),
         app + QStringLiteral("/t.vxr")},
    };
    for (const QStringList& words : refusedRuns) {
        const Result r = run(asZhang + words);
        EXPECT_NE(r.code, 0) << words.join(u' ').toStdString();
        // The refusal is the last line of standard error.
        EXPECT_EQ(r.err.split(u'\n').last().toStdString(), noRight.toStdString())
            << words.join(u' ').toStdString();
    }
    // No refused run left a file behind.
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_FALSE(QFile::exists(app + QStringLiteral("/t.vxr")));
    // The whole list leaves out what the operator cannot print; the blank receipt form holds
    // nothing of the account set but the firm's name.
    EXPECT_EQ(run(asZhang + QStringList{QStringLiteral("templates")}).out,
              QStringLiteral("收款收据（A5横向）\tSXSK\t1\tvisible"));

    // The right of the receipt window's print button, found under that window's module key.
    grant(QStringLiteral("UPDATE ZLUSERMODULE SET CANPOP=1 WHERE USERCODE='E1' AND MODULEENNAME='btnPrint' "
                         "AND UPKEY=(SELECT MAINKEY FROM ZLFUNMODULE WHERE MODULEENNAME='mmCKJH')"));
    const Result printed = run(asZhang + QStringList{QStringLiteral("print"), QStringLiteral("CKJH"),
                                                     saved.out, QStringLiteral("--pdf"), pdf});
    EXPECT_EQ(printed.code, 0) << printed.err.toStdString();
    EXPECT_TRUE(QFile::exists(pdf));
    // Three lines now: the receipt form plus the two templates that templates CKJH lists below.
    EXPECT_EQ(run(asZhang + QStringList{QStringLiteral("templates")}).out.count(u'\n'), 2);
}

// PDF, HTML, RTF and xlsx output all carry the bill without marking it printed.
TEST_F(Cli, PrintWritesTheBillAsThePreviewShowsItAndOnlyAPrinterMarksIt) {
    setUpAccountSet();
    const Result saved = run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("bill"),
                              QStringLiteral("save"), QStringLiteral("JH"), file("jh.json", receipt("4"))});
    ASSERT_EQ(saved.code, 0) << saved.err.toStdString();
    const QString code = saved.out;
    const QString pdf = app + QStringLiteral("/jh.pdf");
    // The window name is accepted in lower case.
    const Result printed = run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("print"),
                                QStringLiteral("ckjh"), code, QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(printed.code, 0) << printed.err.toStdString();
    QProcess text;
    // pdftotext with -layout writes the PDF's text to standard output; the test expects the tool
    // on the path.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    text.waitForFinished(60000);
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    // The title, the code, the goods name, the line money of 10.00 and the amount in words for 10.
    for (const QString& expected : {QStringLiteral("采购进货单"), code, QStringLiteral("螺丝"),
                                    QStringLiteral("10.00"), QStringLiteral("金额大写：壹拾元整")})
        EXPECT_TRUE(words.contains(expected)) << expected.toStdString() << "\n" << words.toStdString();
    // Writing a PDF does not mark the bill printed.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ISPRINT FROM BUSBILL")), QStringLiteral("False"));

    // The preview's other exports carry the same bill and mark nothing either.
    const auto exported = [&](const char* option, const char* name) {
        const QString out = app + u'/' + QString::fromLatin1(name);
        const Result r = run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("print"),
                              QStringLiteral("CKJH"), code, QString::fromLatin1(option), out});
        EXPECT_EQ(r.code, 0) << option << ": " << r.err.toStdString();
        EXPECT_EQ(r.out, out);
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Standard error is for the program's own words: a clean run leaves it empty.
    EXPECT_EQ(run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("print"),
                   QStringLiteral("CKJH"), code, QStringLiteral("--pdf"), app + QStringLiteral("/quiet.pdf")})
                  .err,
              QString());
    const QByteArray html = exported("--html", "jh.html");
    EXPECT_TRUE(html.contains(QStringLiteral("采购进货单").toUtf8()) && html.contains(code.toUtf8()));
    EXPECT_TRUE(exported("--rtf", "jh.rtf").contains(code.toUtf8()));
    // The xlsx export is checked by reading the workbook back, not by its bytes.
    exported("--xlsx", "jh.xlsx");
    // Some cell of the sheet must read the code label followed by the code.
    bool codeCell = false;
    const Sheet sheet = Workbook::open(app + QStringLiteral("/jh.xlsx")).sheet(0);
    for (qsizetype r = 0; r < sheet.rows.size(); ++r)
        for (const SheetCell& c : QVector<SheetCell>(sheet.rows.at(r)))
            codeCell = codeCell || c.displayText() == QStringLiteral("单号：") + code;
    EXPECT_TRUE(codeCell);
    EXPECT_EQ(scalar(QStringLiteral("SELECT ISPRINT FROM BUSBILL")), QStringLiteral("False"));

    const Result list = run(
        {QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("templates"), QStringLiteral("CKJH")});
    // Two lines: the receipt window has two templates.
    EXPECT_EQ(list.out.split(u'\n').size(), 2) << list.out.toStdString();

    // QTY 2 of S1 makes two labels and QTY 0 of S2 makes none, so two numbered files come from the
    // one name given.
    const Result labels = run(
        {QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("labels"),
         file("labels.json", R"([{"SPCODE":"S1","QTY":2,"SPSN":"6901234567892"},{"SPCODE":"S2","QTY":0}])"),
         QStringLiteral("--template"), QStringLiteral("商品条码标签（40×30）"), QStringLiteral("--png"),
         app + QStringLiteral("/label.png")});
    ASSERT_EQ(labels.code, 0) << labels.err.toStdString();
    EXPECT_EQ(labels.out, app + QStringLiteral("/label-1.png\n") + app + QStringLiteral("/label-2.png"));

    const Result noPrinter =
        run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("print"), QStringLiteral("CKJH"),
             code, QStringLiteral("--printer"), QStringLiteral("无此打印机")});
    EXPECT_NE(noPrinter.code, 0);
    // The missing printer is named on the last line of standard error.
    EXPECT_EQ(noPrinter.err.split(u'\n').last(), QStringLiteral("打印机“无此打印机”不存在"));
    // A failed print does not mark the bill either.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ISPRINT FROM BUSBILL")), QStringLiteral("False"));
}

// The connection settings from a script: what the settings windows write, read back; secrets
// never printed.
TEST_F(Cli, SettingsRoundTrip) {
    // Reads the settings back as JSON; this fixture's folder starts with no settings file.
    const auto shown = [&] {
        const Result r = run({QStringLiteral("settings"), QStringLiteral("show")});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out.toUtf8()).object();
    };
    // With nothing written yet, the mode is standalone.
    EXPECT_EQ(shown().value(QStringLiteral("MODE")).toString(), QStringLiteral("单机"));

    // Network mode, with the password read from a file and the companion on port 9300 over TLS.
    const Result network =
        run({QStringLiteral("settings"), QStringLiteral("network"), QStringLiteral("--server"),
             QStringLiteral("192.168.1.20"), QStringLiteral("--password-file"), file("pw.txt", "s3cret\n"),
             QStringLiteral("--companion-port"), QStringLiteral("9300"), QStringLiteral("--tls"),
             QStringLiteral("on")});
    ASSERT_EQ(network.code, 0) << network.err.toStdString();
    EXPECT_EQ(network.out, QStringLiteral("设置已保存，重新启动程序后生效。"));
    QJsonObject o = shown();
    EXPECT_EQ(o.value(QStringLiteral("DBTYPE")).toString(), QStringLiteral("929"));
    EXPECT_EQ(o.value(QStringLiteral("SERVERIP")).toString(), QStringLiteral("192.168.1.20"));
    EXPECT_FALSE(o.value(QStringLiteral("SERVERPORT")).toString().isEmpty()); // the one it had
    // With no --user given, the user name is SYSDBA.
    EXPECT_EQ(o.value(QStringLiteral("LOGINNETNAME")).toString(), QStringLiteral("SYSDBA"));
    // The password shows only as set, never as itself.
    EXPECT_EQ(o.value(QStringLiteral("PASSWORD")).toString(), QStringLiteral("已设置"));
    EXPECT_EQ(o.value(QStringLiteral("COMPANIONPORT")).toString(), QStringLiteral("9300"));
    EXPECT_EQ(o.value(QStringLiteral("COMPANIONTLS")).toString(), QStringLiteral("on"));
    EXPECT_FALSE(QJsonDocument(o).toJson().contains("s3cret"));
    // The password is still stored, and the settings code reads it back in full.
    EXPECT_EQ(SettingsStore(app + QStringLiteral("/SysSet.ini")).server().PWD, QStringLiteral("s3cret"));

    // Refusals in the windows' words, and nothing changed by them.
    const Result noServer =
        run({QStringLiteral("settings"), QStringLiteral("network"), QStringLiteral("--server"),
             QStringLiteral(" "), QStringLiteral("--password-file"), file("pw.txt", "x")});
    // A server of a single space counts as empty.
    EXPECT_NE(noServer.code, 0);
    EXPECT_EQ(noServer.err, QStringLiteral("服务器名或IP地址不能为空。"));
    // A --tls value of maybe is refused.
    EXPECT_NE(run({QStringLiteral("settings"), QStringLiteral("network"), QStringLiteral("--server"),
                   QStringLiteral("h"), QStringLiteral("--password-file"), file("pw.txt", "x"),
                   QStringLiteral("--tls"), QStringLiteral("maybe")})
                  .code,
              0);

    // A port and user given this time replace the stored ones.
    ASSERT_EQ(run({QStringLiteral("settings"), QStringLiteral("network"), QStringLiteral("--server"),
                   QStringLiteral("192.168.1.20"), QStringLiteral("--port"), QStringLiteral("3051"),
                   QStringLiteral("--user"), QStringLiteral("shop"), QStringLiteral("--password-file"),
                   file("pw.txt", "s3cret")})
                  .code,
              0);
    EXPECT_EQ(shown().value(QStringLiteral("SERVERPORT")).toString(), QStringLiteral("3051"));
    EXPECT_EQ(shown().value(QStringLiteral("LOGINNETNAME")).toString(), QStringLiteral("shop"));
    // Back to standalone.
    ASSERT_EQ(run({QStringLiteral("settings"), QStringLiteral("local")}).code, 0);
    EXPECT_EQ(shown().value(QStringLiteral("MODE")).toString(), QStringLiteral("单机"));
    EXPECT_EQ(shown().value(QStringLiteral("SERVERIP")).toString(), QStringLiteral("192.168.1.20")); // kept
}

// A workstation of a server makes no account set of its own, whatever the command.
TEST_F(Cli, NetworkWorkstationRefusesToCreateAccountSets) {
    // Each DBType value is tried with both commands.
    for (const char* type : {"929", "912"}) {
        SCOPED_TRACE(type);
        IniFile(app + QStringLiteral("/SysSet.ini"))
            .writeString(QStringLiteral("SysSet"), QStringLiteral("DBType"), QString::fromLatin1(type));
        for (const QStringList& words : {QStringList{QStringLiteral("create"), QStringLiteral("店")},
                                         QStringList{QStringLiteral("demo"), QStringLiteral("店")}}) {
            const Result r = run(words);
            EXPECT_NE(r.code, 0);
            EXPECT_TRUE(r.err.startsWith(QStringLiteral("网络版不能在工作站上新建账套")))
                << r.err.toStdString();
        }
        // Neither command left a set behind.
        EXPECT_FALSE(QDir(app + QStringLiteral("/Data")).exists(QStringLiteral("店.FDB")));
    }
}

// Labels written as images are scanned off paper or a screen: every code must decode, and a
// clean run says nothing on standard error.
TEST_F(Cli, LabelImagesDecode) {
    // zbarimg reads barcodes from images; without it, the test is skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    setUpAccountSet();
    const auto decoded = [](const QString& png) {
        QProcess z;
        // --raw prints only the decoded data, and -q hides the status lines.
        z.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        z.waitForFinished(60000);
        return QString::fromUtf8(z.readAllStandardOutput()).trimmed();
    };
    // Three thirteen-digit codes, one label each.
    const QStringList codes = {QStringLiteral("6901234567892"), QStringLiteral("4006381333931"),
                               QStringLiteral("9780201379624")};
    // A JSON array with one label per code; the trailing comma is chopped before the array is
    // closed.
    QByteArray items = "[";
    for (const QString& c : codes)
        items += R"({"SPCODE":"S1","QTY":1,"SPSN":")" + c.toUtf8() + "\"},";
    items.chop(1);
    items += "]";
    struct Case {
        const char* name;
        QStringList dpi;
    };
    // Both the default resolution and 203 dpi must give images that decode.
    for (const Case& c : {Case{"default resolution", {}},
                          Case{"--dpi 203", {QStringLiteral("--dpi"), QStringLiteral("203")}}}) {
        SCOPED_TRACE(c.name);
        const Result r = run(QStringList{QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("labels"),
                                         file("ean.json", items), QStringLiteral("--template"),
                                         QStringLiteral("商品条码标签（40×30）"), QStringLiteral("--png"),
                                         app + QStringLiteral("/ean.png")} +
                             c.dpi);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.err, QString());
        const QStringList files = r.out.split(u'\n');
        // One file per label, in the order given.
        ASSERT_EQ(files.size(), codes.size());
        for (int i = 0; i < codes.size(); ++i)
            EXPECT_EQ(decoded(files[i]), codes[i]) << files[i].toStdString();
    }
    // A code that is no EAN-13 falls back to Code 128, and says so; it decodes all the same.
    const Result r = run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("labels"),
                          file("c128.json", R"([{"SPCODE":"S1","QTY":1,"SPSN":"VX-2026-0042"}])"),
                          QStringLiteral("--template"), QStringLiteral("商品条码标签（40×30）"),
                          QStringLiteral("--png"), app + QStringLiteral("/c128.png")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(decoded(r.out), QStringLiteral("VX-2026-0042"));
}

// The stock view's corrections from a script: recompute, and the costs with their refusals.
TEST_F(Cli, StockCorrectionsThroughTheCommandLine) {
    setUpAccountSet();
    const QStringList d = {QStringLiteral("-d"), QStringLiteral("店")};
    // A confirmed receipt of 4 at 2.5 gives the stock row that the corrections work on.
    const QString code =
        run(d + QStringList{QStringLiteral("bill"), QStringLiteral("save"), QStringLiteral("JH"),
                            file("jh.json", receipt("4")), QStringLiteral("--confirm")})
            .out;
    ASSERT_TRUE(code.startsWith(QStringLiteral("JH."))) << code.toStdString();
    // S1's stock as quantity@price from the stock listing; an empty listing gives just @.
    const auto stockOf = [&] {
        const QJsonArray rows =
            QJsonDocument::fromJson(
                run(d + QStringList{QStringLiteral("stock"), QStringLiteral("--sp"), QStringLiteral("S1")})
                    .out.toUtf8())
                .array();
        const QJsonObject r = rows.isEmpty() ? QJsonObject() : rows[0].toObject();
        return r.value(QStringLiteral("SPQTY")).toString() + u'@' +
               r.value(QStringLiteral("SPPRICE")).toString();
    };
    const QStringList key = {QStringLiteral("--ck"), QStringLiteral("主仓"), QStringLiteral("--sp"),
                             QStringLiteral("S1")};

    // Stock quantities overwritten without any bill.
    ASSERT_EQ(run(d + QStringList{QStringLiteral("sql"), QStringLiteral("--update"),
                                  file("q.sql", "UPDATE STOCKINFO SET SPQTY=9")})
                  .code,
              0);
    const Result recomputed =
        run(d + QStringList{QStringLiteral("stock"), QStringLiteral("recompute")} + key);
    EXPECT_EQ(recomputed.code, 0) << recomputed.err.toStdString();
    // Recompute rebuilds the quantity from the bills, 4, and leaves the price alone.
    EXPECT_EQ(stockOf(), QStringLiteral("4.0000@2.5000"));

    EXPECT_EQ(run(d +
                  QStringList{QStringLiteral("stock"), QStringLiteral("set-cost"), QStringLiteral("--price"),
                              QStringLiteral("3.5")} +
                  key)
                  .code,
              0);
    EXPECT_EQ(stockOf(), QStringLiteral("4.0000@3.5000"));
    // From the last purchase: the receipt's price of 2.5 again.
    EXPECT_EQ(run(d +
                  QStringList{QStringLiteral("stock"), QStringLiteral("set-cost"),
                              QStringLiteral("--from-last-purchase")} +
                  key)
                  .code,
              0);
    EXPECT_EQ(stockOf(), QStringLiteral("4.0000@2.5000"));

    // One way of setting the cost, a number, and a stock row that exists.
    EXPECT_EQ(run(d + QStringList{QStringLiteral("stock"), QStringLiteral("set-cost")} + key).code, 2);
    EXPECT_EQ(run(d +
                  QStringList{QStringLiteral("stock"), QStringLiteral("set-cost"), QStringLiteral("--price"),
                              QStringLiteral("x")} +
                  key)
                  .err,
              QStringLiteral("请输入合法数字。"));
    // 分仓 has no row for S1.
    EXPECT_EQ(run(d + QStringList{QStringLiteral("stock"), QStringLiteral("set-cost"),
                                  QStringLiteral("--price"), QStringLiteral("1"), QStringLiteral("--ck"),
                                  QStringLiteral("分仓"), QStringLiteral("--sp"), QStringLiteral("S1")})
                  .err,
              QStringLiteral("没有库存数据。"));
}

// demo builds a set filled with generated goods and bills.
TEST_F(Cli, DemoMakesAnAccountSetWithReportsToShow) {
    const Result made = run({QStringLiteral("demo"), QStringLiteral("演示"), QStringLiteral("--goods"),
                             QStringLiteral("40"), QStringLiteral("--days"), QStringLiteral("21")});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    EXPECT_TRUE(made.out.startsWith(QStringLiteral("建立账套成功。"))) << made.out.toStdString();
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // Today and the 20 days before it cover all 21 days. QByteArray() sets no password.
    const Result report =
        run({QStringLiteral("-d"), QStringLiteral("演示"), QStringLiteral("report"),
             QStringLiteral("SXCHDetail"), QStringLiteral("--from"),
             QDate::currentDate().addDays(-20).toString(Qt::ISODate), QStringLiteral("--to"), today},
            QByteArray());
    ASSERT_EQ(report.code, 0) << report.err.toStdString();
    // Deliveries appear among the rows.
    EXPECT_TRUE(report.out.contains(QStringLiteral("XS."))) << report.out.left(200).toStdString();

    struct Case {
        QStringList args;
        int code;
        const char16_t* text;
    };
    // A set of that name already exists; 5 goods is below the minimum of 40; --days is missing its
    // number.
    const QList<Case> refusals = {
        {{QStringLiteral("demo"), QStringLiteral("演示")}, 1, u"该账套文件已存在，请重新输入。"},
        {{QStringLiteral("demo"), QStringLiteral("小"), QStringLiteral("--goods"), QStringLiteral("5")},
         1,
         u"--goods takes a number of at least 40"},
        {{QStringLiteral("demo"), QStringLiteral("小"), QStringLiteral("--days")},
         1,
         u"--days takes a number"},
    };
    for (const Case& c : refusals) {
        const Result r = run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(S(c.text))) << r.err.toStdString();
    }
    // The refused runs made no set.
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/Data/小.FDB")));
}

// The log lists what the commands did, under the operator who did it; only admin reads it, and
// the chain is checked on request.
TEST_F(Cli, LogListsTheOperationsAndOnlyAdminReadsIt) {
    setUpAccountSet();
    // Saved and confirmed in one run, without --user.
    const Result saved =
        run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("bill"), QStringLiteral("save"),
             QStringLiteral("JH"), file("jh.json", receipt("4")), QStringLiteral("--confirm")});
    ASSERT_EQ(saved.code, 0) << saved.err.toStdString();
    const Result listed = run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("log"),
                               QStringLiteral("--object"), saved.out});
    ASSERT_EQ(listed.code, 0) << listed.err.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(listed.out.toUtf8()).array();
    // Adding and confirming are logged as two rows for the bill, oldest first.
    ASSERT_EQ(rows.size(), 2) << listed.out.toStdString();
    EXPECT_EQ(rows[0][u"OPERATION"].toString(), QStringLiteral("新增单据"));
    EXPECT_EQ(rows[1][u"OPERATION"].toString(), QStringLiteral("审核单据"));
    // With no --user given, the operator is admin.
    EXPECT_EQ(rows[1][u"USERCODE"].toString(), QStringLiteral("admin"));
    const Result onlyConfirms = run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("log"),
                                     QStringLiteral("--op"), QStringLiteral("审核单据")});
    // Filtering by operation leaves the one confirmation.
    EXPECT_EQ(QJsonDocument::fromJson(onlyConfirms.out.toUtf8()).array().size(), 1);
    // The bill's printout written to a file is an export of it.
    const QString pdf = app + QStringLiteral("/bill.pdf");
    // Printing to PDF is logged as an export of the bill, naming the file.
    ASSERT_EQ(run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("print"),
                   QStringLiteral("CKJH"), saved.out, QStringLiteral("--pdf"), pdf})
                  .code,
              0);
    const QJsonArray exports =
        QJsonDocument::fromJson(run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("log"),
                                     QStringLiteral("--op"), QStringLiteral("导出单据")})
                                    .out.toUtf8())
            .array();
    ASSERT_EQ(exports.size(), 1);
    EXPECT_EQ(exports[0][u"OBJECTNAME"].toString(), saved.out);
    EXPECT_TRUE(exports[0][u"DETAIL"].toString().contains(QStringLiteral("bill.pdf")));
    // Checking the chain on the untouched log succeeds.
    const Result verified =
        run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("log"), QStringLiteral("--verify")});
    EXPECT_EQ(verified.code, 0) << verified.out.toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(verified.out.toUtf8()).object()[u"OK"].toBool());

    // An operator given every right the rights window offers still does not read the log.
    db::Attachment att;
    db::ConnectParams p;
    p.database = app + QStringLiteral("/Data/店.FDB");
    att.connect(p);
    att.executeImmediate(QStringLiteral("INSERT INTO ZLUSERINFO (USERCODE, USERNAME, USERPASSWORD, USESTATE) "
                                        "VALUES ('E1', '张三', '', 1)"));
    // E1 gets every module with every right on.
    att.executeImmediate(
        QStringLiteral("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, "
                       "MODULECHNAME, IFFORM, CANPOP) SELECT 'E1', MAINKEY, UPKEY, MODULEENNAME, "
                       "MODULECHNAME, IFFORM, 1 FROM ZLFUNMODULE"));
    // Changes the first log row directly in the database, which the chain check must notice.
    att.executeImmediate(QStringLiteral("UPDATE OPLOG SET USERNAME='别人' WHERE LOGID=1"));
    // Closed before vxcli runs again.
    att.disconnect();
    // Both reading and checking are refused for E1, with nothing printed.
    for (const QStringList& words : {QStringList{QStringLiteral("log")},
                                     QStringList{QStringLiteral("log"), QStringLiteral("--verify")}}) {
        const Result refused = run(QStringList{QStringLiteral("-d"), QStringLiteral("店"),
                                               QStringLiteral("--user"), QStringLiteral("张三")} +
                                   words);
        EXPECT_NE(refused.code, 0);
        EXPECT_EQ(refused.err.split(u'\n').last(),
                  QStringLiteral("没有该功能的操作权限，请在系统管理-操作员选项分配操作权限。"));
        EXPECT_TRUE(refused.out.isEmpty());
    }
    // The changed row is named.
    const Result broken =
        run({QStringLiteral("-d"), QStringLiteral("店"), QStringLiteral("log"), QStringLiteral("--verify")});
    // The altered chain fails with exit code 1 and names row 1.
    EXPECT_EQ(broken.code, 1);
    EXPECT_EQ(QJsonDocument::fromJson(broken.out.toUtf8()).object()[u"BADROW"].toString(),
              QStringLiteral("1"));
}
