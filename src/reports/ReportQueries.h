#pragma once

// What each report window shows, declared once: its statement, its filters (the column each
// compares and how its value is read), its columns, its period and its groupings. BuildReport
// turns a declaration and the user's choices into one bound statement, so the windows and
// vxcli run the very same query. Values are always bound, never spliced into the text.

#include "data/ListFilter.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vx::reports {

// Which bills a report counts: the radio buttons "统计已审核单据" ... or the "审核状态" combo.
enum class ReportState { Confirmed, Draft, All };

// How the window offers the state: not at all (the statement fixes it), the three radio
// buttons (confirmed at opening) or the "审核状态" check box and combo (all states until ticked).
enum class StateChoice { None, Radio, ShCombo };

// The period presets of the left panel: none, "月份选择" or "年份选择".
enum class PeriodChoice { None, Month, Year };

// How a column shows its values (the session's quantity, price and amount formats).
enum class ColumnFormat { Text, Count, Price, Money, Discount, Date, Bool };

// Where a filter's combo takes its value from.
// Goods: the goods selection dialog, taking the column named by the filter's key.
enum class PickKind { Unit, Employee, Goods, Lookup, SpClass, Dept, Warehouse };

// A text compared for equality, or a category number (the text before ")" of "12)饮料").
enum class FilterKind { Text, ClassId };

// Which part of a two-movement statement a filter narrows (the other-stock window's types).
enum class FilterPart { Both, First, Second };

struct ReportFilter {
    QString control; // check box (btnUnit); the combo is cbb + the rest of the name
    QString caption;
    QString column; // the column compared, with its alias ("a.CUSNAME")
    QString key;    // how vxcli names it: the column without alias, upper case
    FilterKind kind = FilterKind::Text;
    PickKind pick = PickKind::Lookup;
    int lookupType = 0;
    FilterPart part = FilterPart::Both;
};

struct ReportColumn {
    QString field; // as the statement names it
    QString title;
    ColumnFormat format = ColumnFormat::Text;
    bool summed = false;
};

struct ReportParams {
    QDate from;
    QDate to;
    QHash<QString, QString> filters; // by ReportFilter::key; blank values add nothing
    QString group;                   // a grouping of the report; empty: the first
    ReportState state = ReportState::Confirmed;
    // The stock view: its two settings, the search mode and the chosen category with all
    // categories below it (empty: every category).
    bool hideZero = false;    // iShowZero
    bool activeOnly = false;  // SpState
    bool exactSearch = false; // "精确查询"
    QList<int> classIds;
};

struct ReportStatement {
    BoundSql sql;
    QList<ReportColumn> columns; // what the grid shows, in order
};

struct ReportDef;
using ReportBuilder = std::function<ReportStatement(const ReportDef&, const ReportParams&)>;

struct ReportDef {
    QString kind;         // the window class without "Tfrm": "SXCHDetail"
    QString caption;      // window caption
    QString action;       // main-menu action that opens it
    QString rightsModule; // empty: no rights applied
    QString errorPrefix;
    QString billType;           // the bill "查看" opens; empty: no "查看"
    QString captionFlag;        // field-caption flag of the detail reports
    bool goodsCaptions = false; // titles from the goods table's captions
    bool printable = false;     // "打印" shown (stays disabled until printing exists)
    PeriodChoice periodChoice = PeriodChoice::None;
    bool yearPeriod = false; // opens on this year rather than this month
    StateChoice stateChoice = StateChoice::Radio;
    QStringList groups; // "统计类型" items; the first at opening
    QList<ReportFilter> filters;
    QList<ReportColumn> columns; // empty: the builder gives them per grouping
    QStringList notes;           // lines shown in the left panel
    QStringList sumTitles;       // footer sums of the statistics, by title
    bool fitColumns = false;     // best fit after each refresh
    // A plain statement of many rows (no grouping): the grid opens with its first batch and
    // takes its footer sums from one SUM over the statement instead of reading every row.
    bool sumsByStatement = false;
    // The statement parts of a declarative report; the builder reads what it needs.
    QString head;
    QString where;
    QString tail;
    ReportBuilder build;
};

// Every report of this program, in menu order.
const QList<ReportDef>& AllReports();
// By kind, letter case ignored; null when there is none.
const ReportDef* FindReport(const QString& kind);

// The statement of a report for a period, filter values, grouping and state. An unknown
// filter key or grouping, or a category that is not a number, throws UserError.
ReportStatement BuildReport(const ReportDef& def, const ReportParams& params);

// Limit violations among the rows of a stock listing ("库存汇总提醒"): quantity below 0, above
// an upper limit that is set, below a lower limit that is set (a limit of 0 is none, an empty
// quantity counts as 0). Counted by the database over the listing's statement, which must
// name SPQTY, SPLOW and SPHI, so that a long listing is not read row by row for three figures.
struct StockLimitCounts {
    int negative = 0;
    int aboveHigh = 0;
    int belowLow = 0;
};
StockLimitCounts CountStockLimits(Tdm& dm, const BoundSql& listing);

// The period a report opens with: this month, or this year for the year windows.
QPair<QDate, QDate> OpeningPeriod(const ReportDef& def, const QDate& today);
// The "月份选择" presets ("本月", "上月", ...) from today and the end date shown.
QPair<QDate, QDate> MonthPreset(const QString& item, const QDate& today, const QDate& shownEnd);
// The "年份选择" presets ("今年", "去年", "近2年" ... "近10年").
QPair<QDate, QDate> YearPreset(const QString& item, const QDate& today);
QStringList MonthPresetItems();
QStringList YearPresetItems();

} // namespace vx::reports
