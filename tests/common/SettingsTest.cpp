/*
 * Exercises the INI-backed settings. WriteFreshSettings seeds a file with a fixed set of keys, and
 * LoadSettings and SettingsStore read it back, falling back to defaults for absent, garbled or
 * differently cased entries. Passwords are kept as Base64 of UTF-8 through EncodePwd and
 * DecodePwd. Each test gets its own temporary folder from the fixture, which also serves as the
 * application path, so AutoDir defaults beneath it. Further tests cover server-window validation
 * through FieldError, byte-for-byte preservation of a file in another encoding, and how ReadDBType
 * picks the start-up connection mode.
 */
#include "common/Settings.h"
#include "common/FieldError.h"
#include "common/IniFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

// dir is declared before appPath and iniPath, so it is constructed first and the path strings
// derived from it are valid. Moving these members into another order would read a QTemporaryDir
// that has not been built yet.
class SettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString appPath = dir.path() + u'/';
    QString iniPath = appPath + QStringLiteral("SysSet.ini");

    // Writes bytes with no encoding step, so tests can lay down exact layouts, including other
    // encodings and invalid bytes. A failing ASSERT here returns only from this helper, not from
    // the calling test.
    void writeRaw(const QByteArray& text) {
        QFile f(iniPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Gives an empty array when the file cannot be opened, so a comparison with expected contents
    // also fails when the file is missing.
    QByteArray readRaw() const {
        QFile f(iniPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Produces GB18030 bytes, used to build files as a program writing that encoding would leave them.
QByteArray gbk(const QString& text) {
    QStringEncoder enc("GB18030");
    return enc(text);
}

// Flattens a section into key/value pairs in file order, so one comparison checks order, names and
// values together.
QList<QStringList> entriesOf(const IniFile& ini, const QString& section) {
    QList<QStringList> rows;
    for (const IniValue& v : ini.entries(section))
        rows.append({v.key, v.value});
    return rows;
}

// The fresh file must hold exactly these three sections and exactly these keys in this order. An
// extra, missing or reordered key fails the list comparisons.
TEST_F(SettingsTest, FreshFileHoldsExactlyTheFreshKeys) {
    WriteFreshSettings(iniPath, appPath);
    const IniFile ini(iniPath);
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("FloatSet"), QStringLiteral("SysSet"),
                                           QStringLiteral("Servercfg")}));
    // A fresh file stores CountSet as "0.", while an absent file gives "0.00" (see
    // AbsentFileGivesEveryDefault).
    const QList<QStringList> floatSet = {{QStringLiteral("PriceSet"), QStringLiteral("0.00")},
                                         {QStringLiteral("CountSet"), QStringLiteral("0.")},
                                         {QStringLiteral("MoneySet"), QStringLiteral("0.00")}};
    const QList<QStringList> sysSet = {
        {QStringLiteral("DBType"), QStringLiteral("326")},
        {QStringLiteral("FontSize"), QStringLiteral("8")},
        {QStringLiteral("AutoSpCode"), QStringLiteral("1")},
        {QStringLiteral("AutoEmpCode"), QStringLiteral("1")},
        {QStringLiteral("AutoCusCode"), QStringLiteral("1")},
        {QStringLiteral("DefaultEmp"), QString()},
        {QStringLiteral("DefaultCK"), QString()},
        {QStringLiteral("ManType"), QStringLiteral("0")},
        {QStringLiteral("SavedPopPrint"), QStringLiteral("0")},
        {QStringLiteral("SaveAndSh"), QStringLiteral("0")},
        {QStringLiteral("iStockTip"), QStringLiteral("0")},
        {QStringLiteral("iOutPriceInCos"), QStringLiteral("0")},
        {QStringLiteral("iInPriceInCos"), QStringLiteral("0")},
        {QStringLiteral("iShowZero"), QStringLiteral("0")},
        {QStringLiteral("iShowWarning"), QStringLiteral("0")},
        {QStringLiteral("SpState"), QStringLiteral("0")},
        {QStringLiteral("iPage"), QStringLiteral("0")},
        {QStringLiteral("PageCount"), QStringLiteral("100")},
        {QStringLiteral("iDefaultUI"), QStringLiteral("1")},
        {QStringLiteral("IfLogin"), QStringLiteral("0")},
        {QStringLiteral("LastLoginUser"), QStringLiteral("admin")},
        {QStringLiteral("HelpTip"), QStringLiteral("0")},
        {QStringLiteral("AutoDir"), appPath + QStringLiteral("Backup")},
    };
    // The password is stored encoded: "MTIz" is what LoadSettings reads back as "123" below.
    const QList<QStringList> server = {{QStringLiteral("ServerIP"), QStringLiteral("127.0.0.1")},
                                       {QStringLiteral("LoginNetName"), QStringLiteral("SYSDBA")},
                                       {QStringLiteral("PWD"), QStringLiteral("MTIz")}};
    EXPECT_EQ(entriesOf(ini, SectionFloatSet()), floatSet);
    EXPECT_EQ(entriesOf(ini, SectionSysSet()), sysSet);
    EXPECT_EQ(entriesOf(ini, SectionServercfg()), server);

    const SysSettings s = LoadSettings(iniPath, appPath);
    EXPECT_EQ(s.CountSet, QStringLiteral("0."));
    EXPECT_EQ(s.MoneySet, QStringLiteral("0.00"));
    EXPECT_EQ(s.PWD, QStringLiteral("123"));
}

// With no file, every field takes its default and loading creates nothing. The last check shows
// LoadSettings does not write the file.
TEST_F(SettingsTest, AbsentFileGivesEveryDefault) {
    const SysSettings s = LoadSettings(iniPath, appPath);
    EXPECT_EQ(s.PriceSet, QStringLiteral("0.00"));
    EXPECT_EQ(s.CountSet, QStringLiteral("0.00"));
    EXPECT_EQ(s.MoneySet, QStringLiteral("0.00"));
    EXPECT_EQ(s.DBType, 326);
    EXPECT_EQ(s.FontSize, 8);
    EXPECT_EQ(s.AutoSpCode, 1);
    EXPECT_EQ(s.AutoEmpCode, 1);
    EXPECT_EQ(s.AutoCusCode, 1);
    EXPECT_EQ(s.iDefaultUI, 1);
    EXPECT_EQ(s.PageCount, 100);
    EXPECT_EQ(s.SameSpName, 0);
    EXPECT_EQ(s.printfclosefrm, 0);
    EXPECT_EQ(s.LastLoginUser, QStringLiteral("admin"));
    EXPECT_EQ(s.AutoDir, appPath + QStringLiteral("Backup"));
    EXPECT_EQ(s.Printer, QStringLiteral("请选择打印机"));
    EXPECT_TRUE(s.IME.isEmpty());
    EXPECT_TRUE(s.DefaultCK.isEmpty());
    EXPECT_EQ(s.ServerIP, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.ServerPort, QStringLiteral("9291"));
    EXPECT_EQ(s.LoginNetName, QStringLiteral("SYSDBA"));
    EXPECT_EQ(s.PWD, QStringLiteral("123"));
    EXPECT_TRUE(s.UKEY.isEmpty());
    EXPECT_FALSE(QFile::exists(iniPath));
}

// Section and key names match in any case. Unreadable values fall back: fontsize=abc gives 8, and
// a PWD that is not Base64 gives 123. PriceSet "0.000" is kept, while CountSet "0.00000" and
// MoneySet "#,##0.00" both come back as "0.00".
TEST_F(SettingsTest, ReadsValuesInAnyCaseAndFallsBackOnGarbledOnes) {
    writeRaw("[floatset]\n"
             "pricEset=0.000\n"
             "CountSet=0.00000\n"
             "MoneySet=#,##0.00\n"
             "[sysset]\n"
             "DefaultCk=\xE4\xB8\x80\xE5\x8F\xB7\xE4\xBB\x93\n" // 一号仓
             "fontsize=abc\n"
             "SameSpKg=1\n"
             "Printer=\xE6\x8A\xA5\xE8\xA1\xA8\n" // 报表
             "[SERVERCFG]\n"
             "serverport=9296\n"
             "pwd=%%%not base64\n"
             "UKEY=tenant-7\n");
    const SysSettings s = LoadSettings(iniPath, appPath);
    EXPECT_EQ(s.PriceSet, QStringLiteral("0.000"));
    EXPECT_EQ(s.CountSet, QStringLiteral("0.00"));
    EXPECT_EQ(s.MoneySet, QStringLiteral("0.00"));
    // The file's UTF-8 bytes must come back as the Chinese text.
    EXPECT_EQ(s.DefaultCK, QStringLiteral("一号仓"));
    EXPECT_EQ(s.FontSize, 8);
    EXPECT_EQ(s.SameSpKg, 1);
    EXPECT_EQ(s.Printer, QStringLiteral("报表"));
    EXPECT_EQ(s.ServerPort, QStringLiteral("9296"));
    EXPECT_EQ(s.PWD, QStringLiteral("123"));
    EXPECT_EQ(s.UKEY, QStringLiteral("tenant-7"));
}

// The encoding round-trips any Unicode text. DecodePwd returns an empty string for empty input,
// for text that is not Base64, and for Base64 whose bytes are not valid UTF-8.
TEST_F(SettingsTest, PasswordIsBase64OfUtf8) {
    EXPECT_EQ(EncodePwd(QStringLiteral("123")), QStringLiteral("MTIz"));
    EXPECT_EQ(DecodePwd(QStringLiteral("MTIz")), QStringLiteral("123"));
    EXPECT_EQ(DecodePwd(EncodePwd(QStringLiteral("密码 pw"))), QStringLiteral("密码 pw"));
    EXPECT_EQ(DecodePwd(QString()), QString());
    EXPECT_EQ(DecodePwd(QStringLiteral("%%%")), QString());
    EXPECT_EQ(DecodePwd(QStringLiteral("//79")), QString()); // bytes FF FE FD are no UTF-8

    // Writing the encoded value through IniFile and then loading it decodes it again. The raw file
    // must not contain the UTF-8 bytes of the plain password.
    IniFile(iniPath).writeString(SectionServercfg(), QStringLiteral("PWD"),
                                 EncodePwd(QStringLiteral("服务器")));
    EXPECT_EQ(LoadSettings(iniPath, appPath).PWD, QStringLiteral("服务器"));
    QFile raw(iniPath);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains("服务器"));
}

// DefaultPWD is read from the server section even under a lowercase section name. It gives 123
// when absent, its decoded value when set, and 123 again when it is not Base64.
TEST_F(SettingsTest, DefaultPasswordIsASettingOfItsOwn) {
    EXPECT_EQ(DefaultPassword(iniPath), QStringLiteral("123"));
    IniFile(iniPath).writeString(QStringLiteral("servercfg"), QStringLiteral("DefaultPWD"),
                                 EncodePwd(QStringLiteral("s3cret")));
    EXPECT_EQ(DefaultPassword(iniPath), QStringLiteral("s3cret"));

    // An absent PWD follows it; an existing file is never replaced by the fresh values.
    EXPECT_EQ(LoadSettings(iniPath, appPath).PWD, QStringLiteral("s3cret"));
    // On an existing file WriteFreshSettings must add nothing, so PWD stays absent and keeps
    // following DefaultPWD.
    WriteFreshSettings(iniPath, appPath);
    EXPECT_FALSE(IniFile(iniPath).keyExists(SectionServercfg(), QStringLiteral("PWD")));

    IniFile(iniPath).writeString(SectionServercfg(), QStringLiteral("DefaultPWD"), QStringLiteral("%%%"));
    EXPECT_EQ(DefaultPassword(iniPath), QStringLiteral("123"));
}

// server() has one default per key. PWDUnreadable is set only when a non-empty PWD fails to
// decode; PWD then takes DefaultPWD's value, or 123 when that is absent. An empty PWD counts as
// absent, not unreadable.
TEST_F(SettingsTest, ServerSettingsHaveOneDefaultPerKeyAndAStrictPassword) {
    const ServerSettings absent = SettingsStore(iniPath).server();
    EXPECT_EQ(absent.ServerIP, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(absent.ServerPort, QStringLiteral("9291"));
    EXPECT_EQ(absent.LoginNetName, QStringLiteral("SYSDBA"));
    EXPECT_EQ(absent.CloudPort, QStringLiteral("9291"));
    EXPECT_EQ(absent.PWD, QStringLiteral("123"));
    EXPECT_FALSE(absent.PWDUnreadable);

    struct Case {
        QByteArray stored;
        QString pwd;
        bool unreadable;
    };
    const Case cases[] = {
        {"PWD=\n", QStringLiteral("123"), false},
        {"PWD=c2VydmVy\n", QStringLiteral("server"), false},
        {"PWD=%%%not base64\n", QStringLiteral("123"), true},
        {"PWD=//79\n", QStringLiteral("123"), true}, // no UTF-8
        {"DefaultPWD=c3VwZXI=\nPWD=!!\n", QStringLiteral("super"), true},
    };
    for (const Case& c : cases) {
        // Each case overwrites the whole file, so no key carries over from the previous case.
        writeRaw("[Servercfg]\n" + c.stored);
        const ServerSettings s = SettingsStore(iniPath).server();
        EXPECT_EQ(s.PWD, c.pwd) << c.stored.constData();
        EXPECT_EQ(s.PWDUnreadable, c.unreadable) << c.stored.constData();
    }
}

// saveServer checks the IP, then the port, then the user name, each after trimming. The first
// blank one throws a warning-level FieldError naming the field to focus, so later fields don't
// matter while an earlier one fails.
TEST_F(SettingsTest, ServerWindowChecksInOrderAndStoresTrimmedValues) {
    SettingsStore store(iniPath);
    struct Case {
        const char *ip, *port, *user;
        QString text, field;
    };
    const Case refused[] = {
        {" ", "", "", QStringLiteral("服务器名或IP地址不能为空。"), QStringLiteral("edtIP")},
        {"h", " ", "", QStringLiteral("请输入服务器端口号。"), QStringLiteral("edtPort")},
        {"h", "9291", " ", QStringLiteral("数据库用户名不能为空。默认为：SYSDBA"), QStringLiteral("edtName")},
    };
    for (const Case& c : refused) {
        try {
            store.saveServer(QString::fromUtf8(c.ip), QString::fromUtf8(c.port), QString::fromUtf8(c.user),
                             {});
            ADD_FAILURE() << "saved " << c.ip << "/" << c.port << "/" << c.user;
        } catch (const FieldError& e) {
            EXPECT_EQ(e.text(), c.text);
            EXPECT_EQ(e.field(), c.field);
            EXPECT_EQ(e.kind(), MessageKind::Warning);
        }
    }
    // A refused save must not create the file.
    EXPECT_FALSE(QFile::exists(iniPath));

    // Every value is stored trimmed, and the password is stored encoded rather than as typed.
    store.saveServer(QStringLiteral(" db.local "), QStringLiteral(" 3050 "), QStringLiteral(" sa "),
                     QStringLiteral(" 密码 "));
    const ServerSettings s = SettingsStore(iniPath).server();
    EXPECT_EQ(s.ServerIP, QStringLiteral("db.local"));
    EXPECT_EQ(s.ServerPort, QStringLiteral("3050"));
    EXPECT_EQ(s.LoginNetName, QStringLiteral("sa"));
    EXPECT_EQ(s.PWD, QStringLiteral("密码"));
    EXPECT_EQ(IniFile(iniPath).readString(SectionServercfg(), QStringLiteral("PWD")),
              EncodePwd(QStringLiteral("密码")));

    // saveCloudKey treats a key of only spaces and line breaks as empty and refuses it with an
    // information-level UserError. Otherwise it strips them, so " YWJj\r\nZGVm\n" is stored as
    // "YWJjZGVm". Both a new store and the one that saved must see the stripped key.
    try {
        store.saveCloudKey(QStringLiteral(" \r\n "));
        ADD_FAILURE() << "saved an empty key";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("请输入密匙。"));
        EXPECT_EQ(e.kind(), MessageKind::Information);
    }
    store.saveCloudKey(QStringLiteral(" YWJj\r\nZGVm\n"));
    EXPECT_EQ(SettingsStore(iniPath).server().UKEY, QStringLiteral("YWJjZGVm"));
    EXPECT_EQ(store.server().UKEY, QStringLiteral("YWJjZGVm"));
}

// Reading the file, rewriting unchanged values (even under a differently cased key),
// writeFreshIfMissing on an existing file and LoadSettings must all leave its bytes exactly as
// they were. That covers the GB18030 text, CRLF line ends, the comment, the stray bytes and the
// missing final line end.
TEST_F(SettingsTest, ReadingAndUnchangedWritesLeaveAFileInAnotherEncodingByteForByte) {
    // As an older copy of the program left it: GB18030 text, CRLF, no line end at the close.
    const QByteArray original = "[SysSet]\r\n"
                                "LastLoginUser=admin\r\n"
                                "DefaultCK=" +
                                gbk(QStringLiteral("一号仓")) + "\r\n; " +
                                gbk(QStringLiteral("说明：旧版本写入")) +
                                "\r\n"
                                "\xFF\xFE stray bytes\r\n"
                                "[Servercfg]\r\n"
                                "PWD=%%%\r\n"
                                "ServerPort=9296";
    writeRaw(original);
    SettingsStore store(iniPath);
    const SysSettings s = store.values();
    EXPECT_EQ(s.DefaultCK, QStringLiteral("一号仓"));
    EXPECT_EQ(s.ServerPort, QStringLiteral("9296"));
    EXPECT_TRUE(store.server().PWDUnreadable);

    // The lowercase key matches LastLoginUser, and the value is unchanged, so nothing may be
    // written.
    store.write(SectionSysSet(), QStringLiteral("lastloginuser"), QStringLiteral("admin"));
    store.write(SectionSysSet(), QStringLiteral("DefaultCK"), QStringLiteral("一号仓"));
    // Returns false because the file already exists, and writes nothing.
    EXPECT_FALSE(store.writeFreshIfMissing());
    LoadSettings(iniPath, appPath);
    EXPECT_EQ(readRaw(), original);

    // A change rewrites its own line only.
    store.write(SectionSysSet(), QStringLiteral("LastLoginUser"), QStringLiteral("张三"));
    // Only the changed line differs and is written as UTF-8; every other byte, the GB18030 lines
    // included, stays as it was.
    QByteArray expected = original;
    expected.replace("LastLoginUser=admin", QStringLiteral("LastLoginUser=张三").toUtf8());
    EXPECT_EQ(readRaw(), expected);
    EXPECT_EQ(store.values().LastLoginUser, QStringLiteral("张三"));
    // After a write the file has owner-only permissions 0600, and no lock file is left beside it.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(iniPath).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(QFile::exists(iniPath + QStringLiteral(".lock")));
}

// ReadDBType reads only DBType from SysSet, matching names in any case. The key in another
// section, a missing key or a non-numeric value all give 326.
TEST_F(SettingsTest, StartUpConnectionMode) {
    EXPECT_EQ(ReadDBType(iniPath), 326);
    writeRaw("[FloatSet]\nCountSet=0.\n[Servercfg]\nDBType=929\n");
    EXPECT_EQ(ReadDBType(iniPath), 326);
    writeRaw("[SysSet]\nFontSize=9\n");
    EXPECT_EQ(ReadDBType(iniPath), 326);
    writeRaw("[sysset]\ndbtype=912\n");
    EXPECT_EQ(ReadDBType(iniPath), 912);
    writeRaw("[SysSet]\nDBType=929\n");
    EXPECT_EQ(ReadDBType(iniPath), 929);
    writeRaw("[SysSet]\nDBType=x\n");
    EXPECT_EQ(ReadDBType(iniPath), 326);
}

} // namespace
