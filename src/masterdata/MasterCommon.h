#pragma once

// Pieces the goods, trading-unit, employee and warehouse services share: the refusal of an
// input with the control to focus, list and picker filters turned into SQL with bound
// parameters, and the small conversions of the input dialogs' fields.

#include "common/Currency.h"
#include "common/FieldError.h"
#include "common/UserError.h"
#include "data/FbDatabase.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

#include <optional>

namespace vx {

class Tdm;
class Messages;

// An input the dialog refuses: the warning text and the control (objectName) to focus.
class InputError : public FieldError {
public:
    InputError(const QString& text, const QString& field, MessageKind kind = MessageKind::Warning)
        : FieldError(kind, text, field) {}
};

// What a dialog's CheckData step decided: ok, or refused with the control to focus
// (empty when the user declined a question).
struct InputCheck {
    bool ok = true;
    QString field;
};

// A statement with its parameters, for a grid that fetches rows in batches.
struct BoundSql {
    QString sql;
    QList<QPair<QString, db::Value>> params;
    void bindTo(db::Query& q) const;
};

// Runs the statement and reads every row.
db::ResultTable FetchBound(Tdm& dm, const BoundSql& s);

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
QString ContainsPattern(const QString& key);

// Whether the table has a row passing `where` (a " WHERE ..." part).
bool AnyRow(Tdm& dm, const QString& table, const BoundSql& where);
// "生成拼音简码" of a list window: every row passing `where` gets the mnemonic code of its name,
// in one transaction. Returns the number of rows.
int RegenerateIMCodes(Tdm& dm, const QString& table, const QString& codeColumn, const QString& nameColumn,
                      const BoundSql& where);

// The category id of a field showing "12)五金" (or a bare "12"); none when empty or no number.
std::optional<qint64> ClassIdOfText(const QString& text);

// A number field as the dialog stores it: empty counts as 0; the value is rounded as its display
// format shows it. Text that is no number throws InputError naming the field's label.
Currency NumberField(const QString& text, const QString& displayFormat, const QString& label,
                     const QString& field);

// Writes a key of [SysSet] in SysSet.ini.
void WriteSysSetting(Tdm& dm, const QString& key, const QString& value);

// The text of an error for a "提示：" / "错误：" box.
QString ErrorText(const std::exception& e);

// The CheckData step of an input dialog: a refusal is shown as its warning.
InputCheck RunCheck(Messages& m, const std::function<void()>& check);
// A save step: a UserError is shown as it is, any other error as a warning `prefix` + its text.
bool RunSave(Messages& m, const std::function<void()>& save, const QString& prefix);
// Inserts a new record keyed by a code. With an automatic code, a code that another workstation
// stored first is drawn again (a few times); a typed code that exists is refused with duplicateText.
// insert(code) checks the input and writes the row in its own transaction. Returns the code stored.
QString InsertWithCode(bool autoCode, const QString& typedCode, const std::function<QString()>& nextCode,
                       const std::function<void(const QString&)>& insert, const QString& duplicateText);
// Asks for a new key (code or name) and changes it, showing the success text or why not.
// Empty when nothing was changed.
QString RunKeyChange(Messages& m, const QString& caption, const QString& prompt, const QString& successText,
                     const std::function<QString(const QString&)>& change);
// Deletes one record: the empty-list warning, the usage test (isUsed may be empty), the question,
// then the delete; a failure is shown after "删除失败。错误信息：".
struct DeleteTexts {
    QString noRecord;
    QString inUse;
    QString question;
};
bool RunDelete(Messages& m, const QString& key, const DeleteTexts& texts, const std::function<bool()>& isUsed,
               const std::function<void()>& remove);

} // namespace vx
