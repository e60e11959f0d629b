#pragma once

// "系统设置": the firm's own data, the decimal places and the machine's switches.

#include <QString>
#include <QStringList>

namespace vx {
class Tdm;
}

namespace vx::admin {

// The columns of ZlCompany in the order of the window's edits (name, address, contact, phone,
// fax, e-mail, URL, post code, note).
QStringList CompanyColumns();
QStringList LoadCompany(Tdm& dm);
// Empty name: the warning, false. Otherwise writes the one row (inserting it when the table is
// empty), copies it into the session and says so; a database error is said as the error box.
// True when saved.
bool SaveCompany(Tdm& dm, const QStringList& values);

// Places after the first "." of a format ("0.00" -> 2, "0." -> 0, "" -> 0).
int DecimalsOf(const QString& format);
QString FormatWithDecimals(int places);

struct Decimals {
    int price = 2, count = 0, money = 2;
};
Decimals LoadDecimals(Tdm& dm);
void SaveDecimals(Tdm& dm, const Decimals& d);

// The "系统参数" tab: the keys and their values as the window shows them.
struct SysParams {
    int IfLogin = 0, FontSize = 8, AutoSpCode = 1, AutoCusCode = 1, AutoEmpCode = 1, SavedPopPrint = 0,
        SaveAndSh = 0, ManType = 0, iOutPriceInCos = 0, iInPriceInCos = 0, iStockTip = 0, iShowZero = 0,
        iShowWarning = 0, iPage = 0, PageCount = 100, iDefaultUI = 1, SpState = 0, SameSpName = 0,
        SameSpKg = 0;
    QString IME, AutoDir;
};
SysParams LoadSysParams(Tdm& dm);
// Writes every key of the tab to [SysSet] and into the session.
void SaveSysParams(Tdm& dm, const SysParams& p);

} // namespace vx::admin
