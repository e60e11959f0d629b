#include "common/Settings.h"

#include "common/AppPaths.h"
#include "common/Currency.h"
#include "common/IniFile.h"

#include <QByteArray>
#include <QStringDecoder>

#include <optional>

namespace vx {

namespace {

const QString kDefaultFormat = QStringLiteral("0.00");

QString readFormat(const IniFile &ini, const QString &key) {
    const QString value = ini.readString(SectionFloatSet(), key, kDefaultFormat);
    return IsDisplayFormat(value) ? value : kDefaultFormat;
}

QString autoDirFor(const QString &appPath) {
    return WithTrailingSlash(appPath) + QStringLiteral("Backup");
}

} // namespace

QString EncodePwd(const QString &password) {
    return QString::fromLatin1(password.toUtf8().toBase64());
}

namespace {

std::optional<QString> decodePwdStrict(const QString &stored) {
    const auto decoded = QByteArray::fromBase64Encoding(
        stored.trimmed().toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(*decoded);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString DecodePwd(const QString &stored) {
    return decodePwdStrict(stored).value_or(QString());
}

QString DefaultPassword(const QString &iniPath) {
    const IniFile ini(iniPath);
    const QString stored = ini.readString(SectionServercfg(), QStringLiteral("DefaultPWD"));
    const auto decoded = decodePwdStrict(stored);
    return decoded && !decoded->isEmpty() ? *decoded : QStringLiteral("123");
}

int ReadDBType(const QString &iniPath) {
    const IniFile ini(iniPath);
    if (!ini.sectionExists(SectionSysSet()))
        return DBTypeLocal;
    return ini.readInteger(SectionSysSet(), QStringLiteral("DBType"), DBTypeLocal);
}

void WriteFreshSettings(const QString &iniPath, const QString &appPath) {
    const QString floatSet = SectionFloatSet();
    const QString sysSet = SectionSysSet();
    const QString server = SectionServercfg();
    const auto n = [](int v) { return QString::number(v); };
    const QList<IniValue> values = {
        {floatSet, QStringLiteral("PriceSet"), QStringLiteral("0.00")},
        {floatSet, QStringLiteral("CountSet"), QStringLiteral("0.")},
        {floatSet, QStringLiteral("MoneySet"), QStringLiteral("0.00")},
        {sysSet, QStringLiteral("DBType"), n(DBTypeLocal)},
        {sysSet, QStringLiteral("FontSize"), n(8)},
        {sysSet, QStringLiteral("AutoSpCode"), n(1)},
        {sysSet, QStringLiteral("AutoEmpCode"), n(1)},
        {sysSet, QStringLiteral("AutoCusCode"), n(1)},
        {sysSet, QStringLiteral("DefaultEmp"), QString()},
        {sysSet, QStringLiteral("DefaultCK"), QString()},
        {sysSet, QStringLiteral("ManType"), n(0)},
        {sysSet, QStringLiteral("SavedPopPrint"), n(0)},
        {sysSet, QStringLiteral("SaveAndSh"), n(0)},
        {sysSet, QStringLiteral("iStockTip"), n(0)},
        {sysSet, QStringLiteral("iOutPriceInCos"), n(0)},
        {sysSet, QStringLiteral("iInPriceInCos"), n(0)},
        {sysSet, QStringLiteral("iShowZero"), n(0)},
        {sysSet, QStringLiteral("iShowWarning"), n(0)},
        {sysSet, QStringLiteral("SpState"), n(0)},
        {sysSet, QStringLiteral("iPage"), n(0)},
        {sysSet, QStringLiteral("PageCount"), n(100)},
        {sysSet, QStringLiteral("iDefaultUI"), n(1)},
        {sysSet, QStringLiteral("IfLogin"), n(0)},
        {sysSet, QStringLiteral("LastLoginUser"), QStringLiteral("admin")},
        {sysSet, QStringLiteral("HelpTip"), n(0)},
        {sysSet, QStringLiteral("AutoDir"), autoDirFor(appPath)},
        {server, QStringLiteral("ServerIP"), QStringLiteral("127.0.0.1")},
        {server, QStringLiteral("LoginNetName"), QStringLiteral("SYSDBA")},
        {server, QStringLiteral("PWD"), EncodePwd(DefaultPassword(iniPath))},
    };
    IniFile(iniPath).writeStrings(values);
}

SysSettings LoadSettings(const QString &iniPath, const QString &appPath) {
    const IniFile ini(iniPath);
    const QString sysSet = SectionSysSet();
    const auto text = [&](const QString &section, const char16_t *key, const QString &def) {
        return ini.readString(section, QString::fromUtf16(key), def);
    };
    const auto integer = [&](const char16_t *key, int def) {
        return ini.readInteger(sysSet, QString::fromUtf16(key), def);
    };

    SysSettings s;
    s.PriceSet = readFormat(ini, QStringLiteral("PriceSet"));
    s.CountSet = readFormat(ini, QStringLiteral("CountSet"));
    s.MoneySet = readFormat(ini, QStringLiteral("MoneySet"));

    s.DBType = integer(u"DBType", DBTypeLocal);
    s.FontSize = integer(u"FontSize", 8);
    s.AutoSpCode = integer(u"AutoSpCode", 1);
    s.AutoEmpCode = integer(u"AutoEmpCode", 1);
    s.AutoCusCode = integer(u"AutoCusCode", 1);
    s.DefaultEmp = text(sysSet, u"DefaultEmp", QString());
    s.DefaultCK = text(sysSet, u"DefaultCK", QString());
    s.ManType = integer(u"ManType", 0);
    s.SavedPopPrint = integer(u"SavedPopPrint", 0);
    s.SaveAndSh = integer(u"SaveAndSh", 0);
    s.iStockTip = integer(u"iStockTip", 0);
    s.iOutPriceInCos = integer(u"iOutPriceInCos", 0);
    s.iInPriceInCos = integer(u"iInPriceInCos", 0);
    s.iShowZero = integer(u"iShowZero", 0);
    s.iShowWarning = integer(u"iShowWarning", 0);
    s.SpState = integer(u"SpState", 0);
    s.SameSpName = integer(u"SameSpName", 0);
    s.SameSpKg = integer(u"SameSpKg", 0);
    s.iPage = integer(u"iPage", 0);
    s.PageCount = integer(u"PageCount", 100);
    s.iDefaultUI = integer(u"iDefaultUI", 1);
    s.IfLogin = integer(u"IfLogin", 0);
    s.LastLoginUser = text(sysSet, u"LastLoginUser", QStringLiteral("admin"));
    s.HelpTip = integer(u"HelpTip", 0);
    s.AutoDir = text(sysSet, u"AutoDir", autoDirFor(appPath));
    s.IME = text(sysSet, u"IME", QString());
    s.Printer = text(sysSet, u"Printer", QStringLiteral("请选择打印机"));
    s.printfclosefrm = integer(u"printfclosefrm", 0);
    s.reportsstate = integer(u"reportsstate", 0);

    const QString server = SectionServercfg();
    s.ServerIP = text(server, u"ServerIP", QStringLiteral("127.0.0.1"));
    s.ServerPort = text(server, u"ServerPort", QStringLiteral("9291"));
    s.LoginNetName = text(server, u"LoginNetName", QStringLiteral("SYSDBA"));
    // A PWD that does not decode counts as unreadable and gives the default.
    std::optional<QString> pwd;
    if (ini.keyExists(server, QStringLiteral("PWD")))
        pwd = decodePwdStrict(text(server, u"PWD", QString()));
    s.PWD = pwd ? *pwd : DefaultPassword(iniPath);
    s.UKEY = text(server, u"UKEY", QString());
    return s;
}

} // namespace vx
