/*
 * Runs one SQL statement typed into the tool window. Query mode trims the text and returns every
 * fetched row; update mode strips blank lines and executes. Either way the statement text is
 * logged as an operation in the same transaction, and every outcome is reported through the
 * session's message interface.
 */
#include "admin/SqlTool.h"

#include "common/Text.h"
#include "data/OperationLog.h"
#include "data/UnitDm.h"

#include <QStringList>

namespace vx::admin {

// Splits on LF and drops one trailing CR per line, so "a\r\n\r\nb" becomes "a\nb". Lines holding
// only spaces are dropped; the others are kept untrimmed.
QString UpdateStatementText(const QString& editorText) {
    QStringList lines;
    for (const QString& line : editorText.split(u'\n')) {
        QString l = line;
        if (l.endsWith(u'\r'))
            l.chop(1);
        if (!l.trimmed().isEmpty())
            lines << l;
    }
    return lines.join(u'\n');
}

std::optional<db::ResultTable> ExecuteSql(Tdm& dm, const QString& editorText, bool queryMode,
                                          bool* succeeded) {
    Messages& m = dm.messages();
    // Cleared first so every early return and every failure leaves it false.
    if (succeeded)
        *succeeded = false;
    if (editorText.trimmed().isEmpty()) {
        m.warning(QStringLiteral("SQL命令不能为空。"), captionWarning());
        return std::nullopt;
    }
    const QString sql = queryMode ? editorText.trimmed() : UpdateStatementText(editorText);
    try {
        // A lost connection is restored before the transaction is opened on it.
        dm.conn().reconnectIfLost();
        db::Transaction tr(dm.conn());
        db::Query q(dm.conn(), sql);
        const Operation logged{ops::SqlRun, queryMode ? QStringLiteral("查询") : QStringLiteral("更新"),
                               QJsonObject{{QStringLiteral("sql"), sql}}};
        if (queryMode) {
            db::ResultTable rows = db::FetchAll(q, tr);
            // The rows are fetched and the query closed before the log insert and the commit.
            q.close();
            AppendOperation(dm, tr, logged);
            tr.commit();
            if (succeeded)
                *succeeded = true;
            return rows;
        }
        q.execute(tr);
        AppendOperation(dm, tr, logged);
        tr.commit();
        if (succeeded)
            *succeeded = true;
        m.information(QStringLiteral("更新成功。"), captionInfo());
    } catch (const std::exception& e) {
        // The transaction rolls back on the way out: a failed statement changes nothing.
        m.warning((queryMode ? QStringLiteral("查询失败：") : QStringLiteral("更新失败：")) + ErrorText(e),
                  captionWarning());
    }
    // Reached after a successful update as well as after any failure; only succeeded tells them
    // apart.
    return std::nullopt;
}

} // namespace vx::admin
