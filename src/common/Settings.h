#pragma once

#include <QString>

namespace vx {

// Connection modes held in the key DBType.
inline constexpr int DBTypeLocal = 326;
inline constexpr int DBTypeServer = 929;
inline constexpr int DBTypeCloud = 912;

// Every key of SysSet.ini, named as the key. PWD holds the decoded password.
struct SysSettings {
    // [FloatSet]
    QString PriceSet;
    QString CountSet;
    QString MoneySet;
    // [SysSet]
    int DBType = DBTypeLocal;
    int FontSize = 8;
    int AutoSpCode = 1;
    int AutoEmpCode = 1;
    int AutoCusCode = 1;
    QString DefaultEmp;
    QString DefaultCK;
    int ManType = 0;
    int SavedPopPrint = 0;
    int SaveAndSh = 0;
    int iStockTip = 0;
    int iOutPriceInCos = 0;
    int iInPriceInCos = 0;
    int iShowZero = 0;
    int iShowWarning = 0;
    int SpState = 0;
    int SameSpName = 0;
    int SameSpKg = 0;
    int iPage = 0;
    int PageCount = 100;
    int iDefaultUI = 1;
    int IfLogin = 0;
    QString LastLoginUser;
    int HelpTip = 0;
    QString AutoDir;
    QString IME;
    QString Printer;
    int printfclosefrm = 0;
    int reportsstate = 0;
    // [Servercfg]
    QString ServerIP;
    QString ServerPort;
    QString LoginNetName;
    QString PWD;
    QString UKEY;
};

// Section names as the program writes them.
inline QString SectionFloatSet() {
    return QStringLiteral("FloatSet");
}
inline QString SectionSysSet() {
    return QStringLiteral("SysSet");
}
inline QString SectionServercfg() {
    return QStringLiteral("Servercfg");
}

// What start-up writes when SysSet.ini does not exist yet: FloatSet, SysSet, Servercfg,
// without the keys that only their own windows write.
void WriteFreshSettings(const QString &iniPath, const QString &appPath);
// Every key, each with its default when absent or unreadable.
SysSettings LoadSettings(const QString &iniPath, const QString &appPath);

// The connection mode before any account set is open: local unless [SysSet] says otherwise.
int ReadDBType(const QString &iniPath);

// The built-in default password (database server, new account sets): key DefaultPWD of
// [Servercfg], stored like PWD, "123" when absent.
QString DefaultPassword(const QString &iniPath);

// PWD is stored as Base64 of its UTF-8 bytes. Text that is no valid Base64 of UTF-8 decodes to empty.
QString EncodePwd(const QString &password);
QString DecodePwd(const QString &stored);

} // namespace vx
