#pragma once

// Pieces the goods, trading-unit, employee and warehouse services share: the refusal of an
// input with the control to focus, list and picker filters turned into SQL with bound
// parameters, and the small conversions of the input dialogs' fields.

#include "common/Currency.h"
#include "common/FieldError.h"
#include "common/UserError.h"
#include "data/FbDatabase.h"
#include "data/ListFilter.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

#include <optional>

namespace vx {
class Tdm;
class Messages;
} // namespace vx

namespace vx::masterdata {

// An input the dialog refuses: the warning text and the control (objectName) to focus.
class InputError : public FieldError {
public:
    InputError(const QString& text, const QString& field, MessageKind kind = MessageKind::Warning)
        : FieldError(kind, text, field) {}
};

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

} // namespace vx::masterdata
