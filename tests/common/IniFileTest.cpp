/*
 * Tests `IniFile` for case-insensitive section and key names that keep their first spelling, UTF-8
 * text, and owner-only file permissions. It also covers defaults for missing files, tolerant
 * parsing that keeps unparsed lines on rewrite, key erasure, batch writes, and the errors writes
 * raise. The concurrency test starts this same test binary several times, filtered to
 * `IniFileChild.Run`. Each child reads `VX_INI_CHILD` to learn its key and target file, and the
 * parent then checks that no write was lost.
 */
#include "common/IniFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <stdexcept>
#include <sys/stat.h>

namespace {

using vx::IniFile;

// The test binary run again as another program changing one key: VX_INI_CHILD = "<key>|<path>".
const char* const kChildVar = "VX_INI_CHILD";
// Each child writes its key with values 1 to `kRounds`, so the parent expects exactly `kRounds`
// for every key.
constexpr int kRounds = 15;

// Only does something when started by ManyProgramsChangingDifferentKeysLoseNone.
TEST(IniFileChild, Run) {
    // Without the variable, this is an ordinary test run, and the test skips so the suite still
    // passes.
    const QString request = qEnvironmentVariable(kChildVar);
    if (request.isEmpty())
        GTEST_SKIP() << "second-program half of the concurrent-write test";
    // The key is the text before the first '|'. `section(u'|', 1)` returns everything after it, so
    // the path may itself contain '|'.
    const QString key = request.section(u'|', 0, 0);
    IniFile ini(request.section(u'|', 1));
    // A failed write is printed to stderr and ends the child with code 2. `std::_Exit` skips
    // gtest's normal end of run and static destructors, so the exit code is exactly 0 or 2.
    try {
        for (int i = 1; i <= kRounds; ++i)
            ini.writeInteger(QStringLiteral("SysSet"), key, i);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::_Exit(2);
    }
    std::_Exit(0);
}

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("SysSet.ini"));

    // `ASSERT_TRUE` works here because the function returns void. The file is flushed and closed
    // when `f` goes out of scope.
    void writeRaw(const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readRaw() const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Returns only the permission bits, or -1 when the file cannot be stat'ed.
    int mode() const {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }
};

// The second write spelled "Sysset" updates the existing key and keeps the spellings "SysSet" and
// "DefaultCK". A new file uses LF line endings and no spaces around '='.
TEST_F(IniFileTest, NamesMatchWithoutRegardToCaseAndKeepTheFirstSpelling) {
    IniFile ini(path);
    ini.writeString(QStringLiteral("SysSet"), QStringLiteral("DefaultCK"), QStringLiteral("A"));
    EXPECT_EQ(ini.readString(QStringLiteral("sysset"), QStringLiteral("DefaultCk")), QStringLiteral("A"));

    ini.writeString(QStringLiteral("Sysset"), QStringLiteral("DefaultCk"), QStringLiteral("B"));
    ini.writeString(QStringLiteral("sysset"), QStringLiteral("DEFAULTEMP"), QStringLiteral("C"));
    EXPECT_EQ(ini.readString(QStringLiteral("SYSSET"), QStringLiteral("defaultck")), QStringLiteral("B"));
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("SYSSET")));
    EXPECT_EQ(ini.sections(), QStringList{QStringLiteral("SysSet")});
    EXPECT_EQ(ini.keys(QStringLiteral("sysSET")),
              (QStringList{QStringLiteral("DefaultCK"), QStringLiteral("DEFAULTEMP")}));
    EXPECT_EQ(readRaw(), QByteArray("[SysSet]\nDefaultCK=B\nDEFAULTEMP=C\n"));
}

TEST_F(IniFileTest, ChineseSurvivesAndTheFileIsOwnerOnly) {
    IniFile ini(path);
    ini.writeString(QStringLiteral("SysSet"), QStringLiteral("AutoDir"), QStringLiteral("/数据/备份"));
    ini.writeString(QStringLiteral("打印"), QStringLiteral("打印机"), QStringLiteral("办公室 激光打印机"));
    // A newly created file is readable and writable by its owner only.
    EXPECT_EQ(mode(), 0600);
    EXPECT_EQ(IniFile(path).readString(QStringLiteral("SysSet"), QStringLiteral("AutoDir")),
              QStringLiteral("/数据/备份"));
    EXPECT_EQ(IniFile(path).readString(QStringLiteral("打印"), QStringLiteral("打印机")),
              QStringLiteral("办公室 激光打印机"));
    EXPECT_TRUE(readRaw().contains(QStringLiteral("备份").toUtf8()));
}

// Any rewrite tightens an existing 0644 file to 0600 as well.
TEST_F(IniFileTest, RewritingAWiderFileNarrowsItsPermissions) {
    writeRaw("[SysSet]\nFontSize=9\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    IniFile(path).writeInteger(QStringLiteral("SysSet"), QStringLiteral("FontSize"), 10);
    EXPECT_EQ(mode(), 0600);
    EXPECT_EQ(IniFile(path).readInteger(QStringLiteral("SysSet"), QStringLiteral("FontSize"), 8), 10);
}

// Reading from a path whose folders do not exist gives defaults without error. The first write
// creates all the missing folders.
TEST_F(IniFileTest, MissingFileAndFoldersReadAsDefaultsAndAreCreatedOnWrite) {
    const QString deep = dir.filePath(QStringLiteral("a/b/GridDB/frm.db"));
    IniFile ini(deep);
    EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("def")),
              QStringLiteral("def"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("S"), QStringLiteral("K"), 7), 7);
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("S")));
    EXPECT_TRUE(ini.sections().isEmpty());
    ini.writeInteger(QStringLiteral("S"), QStringLiteral("K"), -3);
    EXPECT_EQ(ini.readInteger(QStringLiteral("S"), QStringLiteral("K"), 7), -3);
}

// Parsing trims spaces around keys and values and ignores a key before any section. The first
// occurrence of a duplicate key wins (12, not 99). A non-numeric value reads as the default.
// "[Broken" opens no section, and a byte-order mark inside a line is skipped. Only `SysSet` and
// `Servercfg` are listed as sections.
TEST_F(IniFileTest, GarbledFileIsReadAroundAndKeptOnWrite) {
    writeRaw("\xEF\xBB\xBF"
             "orphan=before any section\r\n"
             "; a comment\r\n"
             "[SysSet]\r\n"
             "  FontSize = 12  \r\n"
             "garbage line without equals\r\n"
             "\xFF\xFE\x01 binary junk\r\n"
             "=no key\r\n"
             "PageCount=abc\r\n"
             "FontSize=99\r\n"
             "[Broken\r\n"
             "\r\n"
             "[Servercfg]\r\n"
             "ServerIP=10.0.0.1\r\n"
             // A byte-order mark inside a line (two files pasted together) is not part of the name.
             " \xEF\xBB\xBFPort=1\r\n"
             "[SysSet]\r\n"
             "HelpTip=1\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.readInteger(QStringLiteral("SysSet"), QStringLiteral("FontSize"), 8), 12);
    EXPECT_EQ(ini.readInteger(QStringLiteral("SysSet"), QStringLiteral("PageCount"), 100), 100);
    EXPECT_EQ(ini.readString(QStringLiteral("SysSet"), QStringLiteral("orphan"), QStringLiteral("-")),
              QStringLiteral("-"));
    EXPECT_EQ(ini.readString(QStringLiteral("Servercfg"), QStringLiteral("ServerIP")),
              QStringLiteral("10.0.0.1"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Servercfg"), QStringLiteral("Port"), 0), 1);
    // Like Windows, only the first section of a name is looked at.
    EXPECT_EQ(ini.readInteger(QStringLiteral("SysSet"), QStringLiteral("HelpTip"), 0), 0);
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("SysSet"), QStringLiteral("Servercfg")}));

    // Rewrites keep every line they do not understand and keep the CRLF endings. A new key goes
    // after the last line of the first matching section, after `FontSize=99`.
    ini.writeString(QStringLiteral("SysSet"), QStringLiteral("IME"), QStringLiteral("拼音"));
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerIP"), QStringLiteral("10.0.0.2"));
    const QByteArray raw = readRaw();
    EXPECT_TRUE(raw.contains("; a comment\r\n"));
    EXPECT_TRUE(raw.contains("garbage line without equals\r\n"));
    EXPECT_TRUE(raw.contains("PageCount=abc\r\nFontSize=99\r\nIME="));
    EXPECT_TRUE(raw.contains("ServerIP=10.0.0.2\r\n"));
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("Port"), QStringLiteral("2"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Servercfg"), QStringLiteral("Port"), 0), 2);
    // `raw` was read before the `Port` write; this checks that the earlier `ServerIP` write
    // replaced the old value rather than adding a second line.
    EXPECT_FALSE(raw.contains("10.0.0.1"));
    EXPECT_EQ(ini.readString(QStringLiteral("SysSet"), QStringLiteral("IME")), QStringLiteral("拼音"));
}

TEST_F(IniFileTest, EraseKeyAndBatchWrite) {
    IniFile ini(path);
    // Batch entries are grouped by section without regard to case, so "a" joins "A". Sections are
    // separated by a blank line.
    ini.writeStrings({{QStringLiteral("A"), QStringLiteral("k1"), QStringLiteral("1")},
                      {QStringLiteral("B"), QStringLiteral("k2"), QStringLiteral("2")},
                      {QStringLiteral("a"), QStringLiteral("k3"), QStringLiteral("3")}});
    EXPECT_EQ(readRaw(), QByteArray("[A]\nk1=1\nk3=3\n\n[B]\nk2=2\n"));
    // Erasing matches both section and key without regard to case.
    ini.eraseKey(QStringLiteral("a"), QStringLiteral("K1"));
    EXPECT_EQ(ini.keys(QStringLiteral("A")), QStringList{QStringLiteral("k3")});
    EXPECT_EQ(ini.readString(QStringLiteral("A"), QStringLiteral("k1"), QStringLiteral("gone")),
              QStringLiteral("gone"));
}

// A regular file blocks folder creation, and the exception message names the full path. A value
// containing a newline, or a key containing '=', is rejected with `invalid_argument` before
// anything is written, so the file keeps its original bytes.
TEST_F(IniFileTest, WriteFailuresNameTheFile) {
    writeRaw("not a folder");
    const QString blocked = path + QStringLiteral("/Sub/x.ini");
    try {
        IniFile(blocked).writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V"));
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(blocked)) << e.what();
    }
    EXPECT_THROW(IniFile(path).writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("a\nb")),
                 std::invalid_argument);
    EXPECT_THROW(IniFile(path).writeString(QStringLiteral("S"), QStringLiteral("K=1"), QStringLiteral("v")),
                 std::invalid_argument);
    EXPECT_EQ(readRaw(), QByteArray("not a folder"));
}

// Eight processes rewrite the same file at once, each 15 times. Any unlocked read-modify-write
// would lose another process's keys. The untouched user, the non-UTF-8 comment bytes at the start,
// and the absence of extra files must all survive.
TEST_F(IniFileTest, ManyProgramsChangingDifferentKeysLoseNone) {
    const QByteArray foreign = "; \xD7\xA2\xCA\xCD\n"; // a GBK comment
    writeRaw(foreign + "[SysSet]\nLastLoginUser=admin\n");
    constexpr int programs = 8;
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < programs; ++i) {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Gives each child its own key, in the form "KeyN|<path>".
        env.insert(QString::fromLatin1(kChildVar), QStringLiteral("Key%1|").arg(i) + path);
        child->setProcessEnvironment(env);
        // Lets a child's error messages reach this test's stderr.
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // `/proc/self/exe` resolves to this test binary, which is started again with a filter that
        // selects only the child test.
        child->start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                     {QStringLiteral("--gtest_filter=IniFileChild.*")});
        children.push_back(std::move(child));
    }
    for (auto& child : children) {
        // -1 waits with no time limit, so a slow machine cannot fail the test.
        ASSERT_TRUE(child->waitForFinished(-1));
        EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child->exitCode(), 0);
    }
    IniFile ini(path);
    for (int i = 0; i < programs; ++i)
        EXPECT_EQ(ini.readInteger(QStringLiteral("SysSet"), QStringLiteral("Key%1").arg(i), -1), kRounds)
            << i;
    EXPECT_EQ(ini.readString(QStringLiteral("SysSet"), QStringLiteral("LastLoginUser")),
              QStringLiteral("admin"));
    EXPECT_TRUE(readRaw().startsWith(foreign));
    // No temporary or lock file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("SysSet.ini")});
}

} // namespace
