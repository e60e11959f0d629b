/*
 * Checks the shared text, date, number-format and application-folder helpers by their visible
 * results. `EnvGuard` saves and restores `VX_APP_PATH`, so tests that set or clear it do not leak
 * into later tests. Path resolution is checked in a fixed order of precedence: a `--app-path`
 * option, then the environment variable, then the program's own folder. When the program folder is
 * unusable, the user data folder is used instead. The path tests read `/proc/self/exe` and
 * `/proc`, so they assume Linux.
 */
#include "common/Common.h"
#include "common/AppPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using namespace vx;

// Each inner single quote is doubled and the whole text is wrapped in single quotes. For the input
// of two quotes, that gives 2 doubled to 4, plus the 2 outer quotes, for 6 in all. An empty string
// gives just the pair of outer quotes.
TEST(CommonText, QuotedStrDoublesInnerQuotes) {
    EXPECT_EQ(QuotedStr(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    EXPECT_EQ(QuotedStr(QString()), QStringLiteral("''"));
    EXPECT_EQ(QuotedStr(QStringLiteral("''")), QStringLiteral("''''''"));
    EXPECT_EQ(QuotedStr(QStringLiteral("五金'店")), QStringLiteral("'五金''店'"));
}

// Both helpers split at the first separator only. So "a)b)c" gives "a" before it and keeps "b)c"
// after it.
TEST(CommonText, TextBeforeAndAfterSplitAtTheFirstSeparator) {
    const QString paren = QStringLiteral(")");
    EXPECT_EQ(TextBefore(QStringLiteral("12)五金"), paren), QStringLiteral("12"));
    EXPECT_EQ(TextAfter(QStringLiteral("12)五金"), paren), QStringLiteral("五金"));
    EXPECT_EQ(TextBefore(QStringLiteral("a)b)c"), paren), QStringLiteral("a"));
    EXPECT_EQ(TextAfter(QStringLiteral("a)b)c"), paren), QStringLiteral("b)c"));
    // A separator at the very start leaves nothing before it, and one at the very end leaves
    // nothing after it.
    EXPECT_EQ(TextBefore(QStringLiteral(")x"), paren), QString());
    EXPECT_EQ(TextAfter(QStringLiteral("x)"), paren), QString());
    // Without the separator both are empty, not the whole text.
    EXPECT_EQ(TextBefore(QStringLiteral("五金"), paren), QString());
    EXPECT_EQ(TextAfter(QStringLiteral("五金"), paren), QString());
    // A longer separator: only its first character is skipped.
    EXPECT_EQ(TextAfter(QStringLiteral("ab--cd"), QStringLiteral("--")), QStringLiteral("-cd"));
}

// The text up to the first WHERE, found without regard to case, is upper-cased and keeps its
// trailing space. Text with no WHERE comes back unchanged and is not upper-cased.
TEST(CommonText, SqlHeadBeforeWhere) {
    EXPECT_EQ(SqlHeadBeforeWhere(QStringLiteral("select a from t where b=1")),
              QStringLiteral("SELECT A FROM T "));
    EXPECT_EQ(SqlHeadBeforeWhere(QStringLiteral("Select a From t Where x WHERE y")),
              QStringLiteral("SELECT A FROM T "));
    EXPECT_EQ(SqlHeadBeforeWhere(QStringLiteral("select a from t order by a")),
              QStringLiteral("select a from t order by a"));
}

// Leading and trailing spaces are trimmed, and one-digit months and days are accepted. The date
// must exist, so 2023-02-29 fails while 2024-02-29 passes. Slashes, two-digit years and a time
// part are all rejected.
TEST(CommonDates, IsDateTextAcceptsTrimmedValidDates) {
    for (const char* good : {"2024-02-29", " 2024-01-05 ", "2024-1-5"})
        EXPECT_TRUE(IsDateText(QString::fromUtf8(good))) << good;
    for (const char* bad :
         {"", "2023-02-29", "2024-13-01", "2024/01/05", "24-01-05", "2024-01-05 10:00", "今天"})
        EXPECT_FALSE(IsDateText(QString::fromUtf8(bad))) << bad;
    // Parsing trims the same way the check does.
    EXPECT_EQ(ParseDateText(QStringLiteral(" 2024-1-5")), QDate(2024, 1, 5));
}

// February of a leap year ends on the 29th. A date already on the last day maps to itself, and an
// invalid date gives an invalid result.
TEST(CommonDates, MonthEnd) {
    EXPECT_EQ(MonthEnd(QDate(2023, 12, 15)), QDate(2023, 12, 31));
    EXPECT_EQ(MonthEnd(QDate(2024, 2, 1)), QDate(2024, 2, 29));
    EXPECT_EQ(MonthEnd(QDate(2023, 2, 28)), QDate(2023, 2, 28));
    EXPECT_EQ(MonthEnd(QDate(2024, 4, 30)), QDate(2024, 4, 30));
    EXPECT_FALSE(MonthEnd(QDate()).isValid());
    EXPECT_EQ(MonthStart(QDate(2024, 4, 30)), QDate(2024, 4, 1));
}

// A stamp exactly at midnight drops its time part, but one second past midnight keeps it.
TEST(CommonDates, StampsAndDates) {
    EXPECT_EQ(FormatDate(QDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
    EXPECT_EQ(FormatStamp(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))),
              QStringLiteral("2024-03-05 14:07:09"));
    EXPECT_EQ(FormatStamp(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), QStringLiteral("2024-03-05"));
    EXPECT_EQ(FormatStamp(QDateTime(QDate(2024, 3, 5), QTime(0, 0, 1))),
              QStringLiteral("2024-03-05 00:00:01"));
    // The current stamp may be a bare date when taken at midnight, so both forms are accepted.
    const QString now = StampNow();
    EXPECT_TRUE(QDateTime::fromString(now, DateTimeFormat()).isValid() || IsDateText(now))
        << now.toStdString();
}

TEST(CommonFormats, ThousandsSeparatedAmounts) {
    // Dereferences the optional without a check; every literal used here parses.
    const auto c = [](const char* t) { return *Currency::parse(QString::fromUtf8(t)); };
    // Rounds to the requested decimals before grouping, so 1234567.891 shows as .89.
    EXPECT_EQ(FormatThousands(c("1234567.891"), 2), QStringLiteral("1,234,567.89"));
    EXPECT_EQ(FormatThousands(c("-1234"), 0), QStringLiteral("-1,234"));
    EXPECT_EQ(FormatThousands(c("999"), 2), QStringLiteral("999.00"));
    // The rounding carries into a new thousands group: -999999.995 becomes -1,000,000.00.
    EXPECT_EQ(FormatThousands(c("-999999.995"), 2), QStringLiteral("-1,000,000.00"));
    EXPECT_EQ(FormatThousands(c("100000"), 0), QStringLiteral("100,000"));
    EXPECT_EQ(CurrencySymbol(), QStringLiteral("￥"));
}

// Restores one environment variable when the test ends.
class EnvGuard {
public:
    // Records whether the variable was set, and its old value, at construction. The destructor
    // either puts that value back or unsets the variable, so "unset" stays distinct from "set to
    // empty".
    explicit EnvGuard(const char* name)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {}
    ~EnvGuard() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Not copied; the string passed in must outlive the guard, which holds for the literals used
    // here.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// The environment variable is set throughout, so each option form must win over it. A separate
// option argument is trimmed. The `=` form keeps its one trailing slash without adding a second. A
// relative path is resolved against the current directory.
TEST(AppPaths, OptionThenEnvironmentThenProgramFolder) {
    EnvGuard env("VX_APP_PATH");
    qputenv("VX_APP_PATH", "/srv/vx/env");
    EXPECT_EQ(ResolveAppPath(
                  {QStringLiteral("prog"), QStringLiteral("--app-path"), QStringLiteral(" /srv/vx/opt ")}),
              QStringLiteral("/srv/vx/opt/"));
    EXPECT_EQ(ResolveAppPath({QStringLiteral("prog"), QStringLiteral("--app-path=/srv/vx/eq/")}),
              QStringLiteral("/srv/vx/eq/"));
    EXPECT_EQ(ResolveAppPath({QStringLiteral("prog"), QStringLiteral("--app-path=rel")}),
              QDir::current().absoluteFilePath(QStringLiteral("rel")) + u'/');
    // With no option given, the environment variable decides.
    EXPECT_EQ(ResolveAppPath({QStringLiteral("prog")}), QStringLiteral("/srv/vx/env/"));

    // With neither an option nor the variable, the folder of the running executable is used.
    qunsetenv("VX_APP_PATH");
    const QString exeFolder =
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    EXPECT_EQ(ResolveAppPath({QStringLiteral("prog")}), exeFolder + u'/');
    // Resolving only computes a path; it does not create the folder it names.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/srv/vx/opt")));
}

// `AppPathFallback` supplies the program folder, the user folder, and a predicate that judges
// whether the program folder is usable. In the second case that predicate returns false, so the
// result is the user folder with a slash added. In the last three cases an override names a folder
// and wins whatever the predicate would say.
TEST(AppPaths, UnusableProgramFolderGivesWayToTheUserFolderButNotToTheOverrides) {
    EnvGuard env("VX_APP_PATH");
    const QStringList plain = {QStringLiteral("prog")};
    const QStringList option = {QStringLiteral("prog"), QStringLiteral("--app-path=/srv/vx/opt")};
    struct Case {
        bool usable;
        const char* envValue; // nullptr: unset
        QStringList args;
        const char* expected;
    };
    const Case cases[] = {
        {true, nullptr, plain, "/usr/bin/"},
        {false, nullptr, plain, "/home/u/.local/share/vorlix/"},
        {false, "/srv/vx/env", plain, "/srv/vx/env/"},
        {false, "/srv/vx/env", option, "/srv/vx/opt/"},
        {false, nullptr, option, "/srv/vx/opt/"},
    };
    for (const Case& c : cases) {
        if (c.envValue)
            qputenv("VX_APP_PATH", c.envValue);
        else
            qunsetenv("VX_APP_PATH");
        // Collects every folder handed to the predicate, so the check below can tell whether it
        // was consulted.
        QStringList asked;
        AppPathFallback fallback{QStringLiteral("/usr/bin"), QStringLiteral("/home/u/.local/share/vorlix"),
                                 [&](const QString& f) {
                                     asked << f;
                                     return c.usable;
                                 }};
        EXPECT_EQ(ResolveAppPath(c.args, fallback), QString::fromLatin1(c.expected))
            << c.usable << ' ' << (c.envValue ? c.envValue : "-") << ' ' << c.args.join(u' ').toStdString();
        // The program folder is judged only when nothing names a folder.
        EXPECT_EQ(asked.isEmpty(), c.envValue || c.args.size() > 1);
    }
    EXPECT_TRUE(UserDataFolder().endsWith(QStringLiteral("/vorlix")));
}

// A writable folder passes, and the probe file it tries leaves nothing behind, hidden entries
// included.
TEST(AppPaths, FolderWritableTriesARealFile) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    EXPECT_TRUE(FolderWritable(tmp.path()));
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    QFile file(tmp.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // No file can be made in /proc, not even by root; a file and a missing folder are no folders.
    for (const QString& no :
         {QStringLiteral("/proc"), file.fileName(), tmp.filePath(QStringLiteral("missing"))})
        EXPECT_FALSE(FolderWritable(no)) << no.toStdString();
}

// Given a `bin` folder, the shipped data is looked for in `share/vorlix/Data` beside it and counts
// only once `vxSale.FDB` exists there.
TEST(AppPaths, ShippedDataBesideAnInstalledBinFolder) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString usr = tmp.path() + QStringLiteral("/usr");
    QDir().mkpath(usr + QStringLiteral("/bin"));
    QDir().mkpath(usr + QStringLiteral("/share/vorlix/Data"));
    QDir().mkpath(usr + QStringLiteral("/lib"));
    // Without the template there is nothing to copy: not an installed copy.
    EXPECT_EQ(ShippedDataDir(usr + QStringLiteral("/bin")), QString());
    QFile tpl(usr + QStringLiteral("/share/vorlix/Data/vxSale.FDB"));
    ASSERT_TRUE(tpl.open(QIODevice::WriteOnly));
    tpl.close();
    EXPECT_EQ(ShippedDataDir(usr + QStringLiteral("/bin")), usr + QStringLiteral("/share/vorlix/Data/"));
    // A folder named `lib` gets nothing, even though the template is present in the same share
    // tree.
    EXPECT_EQ(ShippedDataDir(usr + QStringLiteral("/lib")), QString());
}

// Subfolder names are appended to an application path that already ends in a slash. The ini path
// is built from a path without one, so the helper adds the slash itself.
TEST(AppPaths, FoldersBeneathAppPath) {
    const QString app = QStringLiteral("/opt/vx/");
    EXPECT_EQ(DataDir(app), QStringLiteral("/opt/vx/Data/"));
    EXPECT_EQ(BackupDir(app), QStringLiteral("/opt/vx/Backup/"));
    EXPECT_EQ(GridDbDir(app), QStringLiteral("/opt/vx/GridDB/"));
    EXPECT_EQ(ExcelDir(app), QStringLiteral("/opt/vx/Excel/"));
    EXPECT_EQ(ReportsDir(app), QStringLiteral("/opt/vx/Reports/"));
    EXPECT_EQ(SysSetIniPath(QStringLiteral("/opt/vx")), QStringLiteral("/opt/vx/SysSet.ini"));
}

} // namespace
