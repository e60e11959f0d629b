#pragma once

// vxcli report: the rows a report window shows, as JSON or as the window's workbook.

#include "data/ListFilter.h"
#include "data/UnitDm.h"

#include <QByteArray>
#include <QStringList>

#include <cstdio>

namespace vx::cli {

struct ReportRequest {
    QString kind;        // window class without "Tfrm", any letter case
    QString from, to;    // YYYY-MM-DD; empty: the window's opening period
    QStringList filters; // COLUMN=VALUE
    QString group;       // a "统计类型" item; empty: the first
    QString state;       // confirmed, draft, all; empty: as the window opens
    QString xlsx;        // write the workbook here instead of printing JSON
    QString chart;       // write the window's chart here (PNG or PDF) instead of printing JSON
    QString chartKind;   // bar, line or pie; empty: as the window chooses
};

// The rights module of the report named by `kind`; throws UserError for an unknown one.
QString ReportRightsModule(const QString& kind);

// The statement a report window shows on opening, for a period; invalid dates are set to the
// window's opening period. What its print button hands the print dialog.
BoundSql ReportStatementFor(const QString& kind, QDate& from, QDate& to, const QDate& today);

// Writes the report's rows to `out` as a JSON array, row by row as they are read (statement
// columns in upper case, decimals as strings with four places, null for empty), or, with xlsx
// set, writes the workbook instead. A wrong option throws UserError saying what the report takes.
void RunReport(Tdm& dm, const ReportRequest& r, const QDate& today, std::FILE* out);

// A date option's text as exactly YYYY-MM-DD (nothing before or after it); invalid otherwise.
QDate CliDate(const QString& text);

} // namespace vx::cli
