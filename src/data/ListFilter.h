#pragma once

// Filters of list windows and pickers turned into SQL with bound parameters: a typed key is
// always bound (LIKE patterns escaped), category ids are numbers split into short IN lists.

#include "data/FbDatabase.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

namespace vx {

class Tdm;

// A statement with its parameters, for a grid that fetches rows in batches.
struct BoundSql {
    QString sql;
    QList<QPair<QString, db::Value>> params;
    void bindTo(db::Query& q) const;
};

// Runs the statement and reads every row.
db::ResultTable FetchBound(Tdm& dm, const BoundSql& s);
// The first row of a statement of sums, by column name in upper case (empty when no row).
QHash<QString, db::Value> FetchTotals(Tdm& dm, const BoundSql& s);

// One entry of a list window's search-field combo.
struct SearchField {
    QString enName;       // column
    QString chName;       // caption in the combo
    bool boolean = false; // a state column: the key is "启用"/"停用", "在职"/"离职", "1"/"0" ...
};

// The filter of a master-data list window: the category node (its id and every descendant id)
// and the search bar. Either part may be empty.
struct ListFilter {
    QList<qint64> classIds; // empty: "所有类别"
    QString field;          // a column of the window's search fields; empty: no search
    QString key;            // empty after trimming: no search
    bool exact = false;     // "精确查询"
};

// The state filter of a bill list. bsOver and bsNotOver are not used as a state: the settled
// filter says which of the two is asked for.
enum class TBillState { bsComfir, bsCancel, bsAll, bsOver, bsNotOver };

// Which confirmed bills a delivery or receipt list shows: all, settled or not yet settled.
enum class TSettled { Any, Over, NotOver };

// The search of a bill list: period, field search, state and settled filter.
struct TSearchObj {
    QDate FBeginDate;
    QDate FEndDate;
    QString FFieldName;  // a searchable column of the list; empty: no field search
    QString FFieldValue; // empty after trimming: no field search
    bool FLike = false;  // true: contains, false: equals
    TBillState FBs = TBillState::bsAll;
    TSettled FSettled = TSettled::Any;
};

// The filter of a selection dialog: category node or the typed key.
struct PickFilter {
    QList<qint64> classIds;
    QString key;
};

// " WHERE 1=1" followed by the conditions of the filter. The column must be one of `fields`
// (anything else throws UserError); the key is bound, never spliced.
BoundSql ListWhere(const ListFilter& f, const QList<SearchField>& fields);
// " AND CLASSID IN (...)" for a list of ids (split into several IN lists when long); empty for none.
QString ClassIdCondition(const QList<qint64>& ids);
// The key for "LIKE ... ESCAPE '\'" matching it anywhere: '%' key '%' with %, _ and \ escaped.
// A key longer than CheckSearchKey allows throws UserError.
QString ContainsPattern(const QString& key);
// Refuses (UserError) a search key longer than any column it may be compared with.
void CheckSearchKey(const QString& key);
// A search key as a parameter of the statement: described wider than the columns, so that a key
// longer than the column it meets finds nothing instead of failing in the engine.
QString SearchKeyParam(const QString& name);
// "column LIKE <the parameter> ESCAPE '\'", for a ContainsPattern bound as `param`.
QString ContainsCondition(const QString& column, const QString& param);
// The conditions of the columns joined by OR.
QString AnyContains(const QStringList& columns, const QString& param);

// Whether the table has a row passing `where` (a " WHERE ..." part).
bool AnyRow(Tdm& dm, const QString& table, const BoundSql& where);
} // namespace vx
