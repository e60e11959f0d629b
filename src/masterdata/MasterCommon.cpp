/*
 * Shared helpers of the master-data dialogs and services. They rebuild mnemonic codes over a
 * filtered table, parse category and number fields, and write a SysSet setting. Wrappers run a
 * check, save, key change, delete or keyed insert and turn its exceptions into message boxes. The
 * Run* wrappers return a flag or an empty value instead of throwing, so the dialog learns only
 * whether to go on, and RunCheck catches InputError first so it can hand the field back for
 * focusing. InsertWithCode instead rethrows whatever it does not retry.
 */
#include "masterdata/MasterCommon.h"
#include "common/Text.h"

#include "common/Common.h"
#include "common/IMCode.h"
#include "common/IniFile.h"
#include "common/Settings.h"
#include "data/UnitDm.h"

namespace vx::masterdata {

// Reads all code/name pairs first, then updates row by row through one prepared statement in the
// same transaction. where.sql is appended directly after the table name, so it must be empty or
// begin with its own space and WHERE. The count returned is the number of rows read.
int RegenerateIMCodes(Tdm& dm, const QString& table, const QString& codeColumn, const QString& nameColumn,
                      const BoundSql& where) {
    db::Transaction tr(dm.conn());
    db::Query read(dm.conn(), QStringLiteral("SELECT ") + codeColumn + QStringLiteral(", ") + nameColumn +
                                  QStringLiteral(" FROM ") + table + where.sql);
    where.bindTo(read);
    const db::ResultTable rows = db::FetchAll(read, tr);
    db::Query q(dm.conn(), QStringLiteral("update ") + table + QStringLiteral(" set imcode=:p1 where ") +
                               codeColumn + QStringLiteral("=:p2"));
    for (const auto& row : rows.rows) {
        q.bind(QStringLiteral("p1"), MakeIMCode(db::toText(row[1]), IMDefaultFlags, IMMaxLength));
        q.bind(QStringLiteral("p2"), row[0]);
        q.execute(tr);
    }
    tr.commit();
    return int(rows.rows.size());
}

std::optional<qint64> ClassIdOfText(const QString& text) {
    const QString t = text.trimmed();
    // The text before ")" is the id: "12)五金" gives 12, a bare "12" is used whole, and "五金" or
    // blank text gives none.
    const QString id = t.contains(u')') ? TextBefore(t, QStringLiteral(")")) : t;
    bool ok = false;
    const qint64 v = id.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

Currency NumberField(const QString& text, const QString& displayFormat, const QString& label,
                     const QString& field) {
    const QString t = text.trimmed();
    // Blank text returns a default Currency, which counts as 0.
    if (t.isEmpty())
        return {};
    const std::optional<Currency> v = Currency::parse(t);
    if (!v)
        throw InputError(label + QStringLiteral("：请输入一个合法的数值。"), field);
    // The parsed value is formatted with the display format and parsed again, so the stored value
    // is what the field shows; if that text fails to parse, the unrounded value is kept.
    const std::optional<Currency> shown = Currency::parse(v->format(displayFormat));
    return shown ? *shown : *v;
}

void WriteSysSetting(Tdm& dm, const QString& key, const QString& value) {
    try {
        IniFile(dm.iniPath()).writeString(SectionSysSet(), key, value);
    } catch (const std::exception& e) {
        // A standard exception from the ini write becomes an error-kind UserError carrying its
        // what() text.
        throw UserError(MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

// A passing check returns a default InputCheck. An InputError returns its field so the dialog can
// focus it; a UserError or any other error returns no field.
InputCheck RunCheck(Messages& m, const std::function<void()>& check) {
    try {
        check();
        return {};
    } catch (const InputError& e) {
        e.showIn(m);
        return {false, e.field()};
    } catch (const UserError& e) {
        e.showIn(m);
    } catch (const std::exception& e) {
        m.warning(QStringLiteral("提示：") + ErrorText(e), captionWarning());
    }
    return {false, {}};
}

// True only when save() returns normally; the prefix goes before the text of errors other than
// UserError.
bool RunSave(Messages& m, const std::function<void()>& save, const QString& prefix) {
    try {
        save();
        return true;
    } catch (const UserError& e) {
        e.showIn(m);
    } catch (const std::exception& e) {
        m.warning(prefix + ErrorText(e), captionWarning());
    }
    return false;
}

QString RunKeyChange(Messages& m, const QString& caption, const QString& prompt, const QString& successText,
                     const std::function<QString(const QString&)>& change) {
    bool ok = false;
    const QString typed = m.textInput(caption, prompt, QString(), &ok).trimmed();
    // Cancel or blank input returns empty without calling change; the text passed on is trimmed.
    if (!ok || typed.isEmpty())
        return {};
    try {
        const QString key = change(typed);
        // The success box is shown only after change returns, and the key it returned is what the
        // caller gets.
        m.information(successText, captionInfo());
        return key;
    } catch (const UserError& e) {
        e.showIn(m);
    } catch (const std::exception& e) {
        m.information(QStringLiteral("错误：") + ErrorText(e), captionInfo());
    }
    return {};
}

bool RunDelete(Messages& m, const QString& key, const DeleteTexts& texts, const std::function<bool()>& isUsed,
               const std::function<void()>& remove) {
    // A blank key gives the noRecord warning before the usage test or the question runs.
    if (key.trimmed().isEmpty()) {
        m.warning(texts.noRecord, captionWarning());
        return false;
    }
    try {
        // The usage test runs before the question, so a record in use is refused without asking;
        // an empty isUsed skips the test.
        if (isUsed && isUsed())
            throw UserError(MessageKind::Warning, texts.inUse);
        // A No answer returns false without any further message.
        if (!m.question(texts.question, captionQuestion()))
            return false;
        remove();
        return true;
    } catch (const UserError& e) {
        e.showIn(m);
    } catch (const std::exception& e) {
        m.error(QStringLiteral("删除失败。错误信息：") + ErrorText(e), captionError());
    }
    return false;
}

QString InsertWithCode(bool autoCode, const QString& typedCode, const std::function<QString()>& nextCode,
                       const std::function<void(const QString&)>& insert, const QString& duplicateText) {
    // Each attempt calls nextCode again when the code is automatic. Only unique violations are
    // retried or converted; any other DbError is rethrown at once.
    constexpr int attempts = 5;
    for (int attempt = 1;; ++attempt) {
        const QString code = autoCode ? nextCode() : typedCode;
        try {
            insert(code);
            // The code passed to insert is untrimmed, but the returned code is trimmed.
            return code.trimmed();
        } catch (const db::DbError& e) {
            if (!e.isUniqueViolation())
                throw;
            // A typed code that collides is refused on edtCode with duplicateText rather than
            // retried.
            if (!autoCode)
                throw InputError(duplicateText, QStringLiteral("edtCode"));
            // After the fifth unique violation the database error itself propagates.
            if (attempt >= attempts)
                throw;
        }
    }
}

} // namespace vx::masterdata
