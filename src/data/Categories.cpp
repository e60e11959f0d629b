/*
 * Reads a category table into a flat list in ID order and answers tree questions (a node, its
 * children, a node with its descendants) by scanning that list. It also maps a category table to
 * the table whose rows use it, and builds and parses the "12)饮料" pick text. The add, rename and
 * delete flows ask through Messages. Each one changes the table and appends an operation-log entry
 * in the same transaction, so the row and its log entry commit together. Database failures become
 * error boxes and a false result instead of exceptions.
 */
#include "data/Categories.h"
#include "common/Error.h"
#include "common/Text.h"
#include "data/OperationLog.h"

#include "common/Messages.h"
#include "data/UnitDm.h"

#include <QHash>

#include <QJsonArray>
#include <algorithm>

namespace vx {

// ---------------------------------------------------------------- the tree

CategoryTree::CategoryTree(QList<CategoryRow> rowsById) : m_rows(std::move(rowsById)) {}

// A linear scan; the pointer points into m_rows and is null when no row has that ID.
const CategoryRow* CategoryTree::find(int id) const {
    for (const CategoryRow& r : m_rows)
        if (r.id == id)
            return &r;
    return nullptr;
}

// A row whose parentId equals its own ID is skipped, so it never counts as its own child; the
// order is that of m_rows.
QList<int> CategoryTree::children(int parentId) const {
    QList<int> out;
    for (const CategoryRow& r : m_rows)
        if (r.parentId == parentId && r.id != parentId)
            out.append(r.id);
    return out;
}

// Builds the parent-to-children map once and then walks it with an explicit stack. Children are
// pushed in reverse, so the first child is popped first and the output is in pre-order. Example:
// rows 1(parent 0), 2(1), 3(1), 4(2) give subtree(1) = 1, 2, 4, 3. An ID that is not in the table
// is still returned as itself.
QList<int> CategoryTree::subtree(int id) const {
    QHash<int, QList<int>> kids;
    for (const CategoryRow& r : m_rows)
        if (r.id != r.parentId)
            kids[r.parentId].append(r.id);
    QList<int> out;
    QList<int> stack{id};
    while (!stack.isEmpty()) {
        const int n = stack.takeLast();
        if (out.contains(n)) // a cycle typed into the table by hand must not hang the window
            continue;
        out.append(n);
        const QList<int>& c = kids.value(n);
        for (auto it = c.crbegin(); it != c.crend(); ++it)
            stack.append(*it);
    }
    return out;
}

CategoryTree LoadClassRows(Tdm& dm, const QString& table) {
    // The table name is spliced into the SQL text, so it goes through CheckedIdentifier first.
    const QString t = CheckedIdentifier(table);
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dm.conn(), QStringLiteral("SELECT * FROM ") + t + QStringLiteral(" ORDER BY ID"));
    q.execute(tr);
    QList<CategoryRow> rows;
    while (q.next())
        rows.append({int(q.integer(QStringLiteral("ID"))), int(q.integer(QStringLiteral("PARENTID"))),
                     q.str(QStringLiteral("CLASSNAME"))});
    tr.commit();
    return CategoryTree(std::move(rows));
}

QString DataTableOfClassTable(const QString& classTable) {
    // The comparison trims and ignores letter case, so " ZLSPCLASS " maps to ZlSpInfo.
    const QString t = classTable.trimmed().toLower();
    if (t == QLatin1String("zlspclass"))
        return QStringLiteral("ZlSpInfo");
    if (t == QLatin1String("zlcustomclass"))
        return QStringLiteral("ZlCustom");
    if (t == QLatin1String("zlemployeeclass"))
        return QStringLiteral("ZlEmployee");
    return {};
}

QString ClassPickText(int id, const QString& name) {
    return QString::number(id) + u')' + name;
}

int ClassIdOfPickText(const QString& pickText) {
    // "12)饮料" gives 12 and "饮料" gives 0; toInt also gives 0 when the text before ")" is not a
    // number.
    const qsizetype p = pickText.indexOf(u')');
    return p < 0 ? 0 : pickText.left(p).trimmed().toInt();
}

// ---------------------------------------------------------------- maintenance

CategoryMaintenance::CategoryMaintenance(Tdm& dm, Messages& messages, const QString& classTable)
    : m_dm(dm), m_messages(messages), m_table(CheckedIdentifier(classTable)) {}

void CategoryMaintenance::notice(const QString& text) {
    m_messages.notice(text, captionInfo());
}

// Cancelling or entering a blank name returns false without touching the database. m_lastAdded is
// set only after the commit succeeds.
bool CategoryMaintenance::addUnder(int parentId) {
    bool ok = false;
    const QString answer = m_messages.textInput(
        QStringLiteral("增加分类"), QStringLiteral("请输入该分类下的不同名称分类："), QString(), &ok);
    if (!ok || answer.trimmed().isEmpty())
        return false;
    try {
        db::Transaction tr(m_dm.conn());
        db::Query q(m_dm.conn(),
                    QStringLiteral("INSERT INTO ") + m_table +
                        QStringLiteral("(ParentID, CLASSNAME)VALUES(:iParent, :sName) RETURNING ID"));
        q.bind(QStringLiteral("iParent"), qint64(parentId));
        q.bind(QStringLiteral("sName"), answer); // stored as typed
        q.execute(tr);
        // The new ID comes from the RETURNING clause of the insert.
        const int id = int(q.integer(QStringLiteral("ID")));
        AppendOperation(
            m_dm, tr,
            {ops::MasterAdd, QStringLiteral("类别 ") + m_table + u' ' + QString::number(id),
             QJsonObject{{QStringLiteral("CLASSNAME"), answer}, {QStringLiteral("PARENTID"), parentId}}});
        tr.commit();
        m_lastAdded = id;
        return true;
    } catch (const std::exception& e) {
        m_messages.error(QStringLiteral("保存失败：") + ErrorText(e), captionError());
        return false;
    }
}

bool CategoryMaintenance::AddSiblingClass(const std::optional<ClassNodeRef>& selected) {
    if (!selected) {
        notice(QStringLiteral("请选中一个类别再执行操作。"));
        return false;
    }
    // The root is not a row and has no parent row to add beside, so only its children can be
    // added.
    if (selected->root) {
        notice(QStringLiteral("当前选中的是根类别。。。请新增该类别的下级分类"));
        return false;
    }
    return addUnder(selected->parentId);
}

bool CategoryMaintenance::AddChildClass(const std::optional<ClassNodeRef>& selected) {
    if (!selected) {
        notice(QStringLiteral("请选中一个分类再执行操作。"));
        return false;
    }
    // Under the root, the new category gets parent 0, which means top level.
    return addUnder(selected->root ? 0 : selected->id);
}

bool CategoryMaintenance::RenameClass(const std::optional<ClassNodeRef>& selected) {
    if (!selected) {
        notice(QStringLiteral("请选择一个要修改的分类"));
        return false;
    }
    if (selected->root) {
        notice(QStringLiteral("顶级分类，不能再修改。。。"));
        return false;
    }
    bool ok = false;
    const QString answer = m_messages.textInput(QStringLiteral("分类修改"),
                                                QStringLiteral("请输入新的分类名称："), selected->name, &ok);
    // A name that is unchanged once trimmed returns false with no write and no message.
    if (!ok || answer.trimmed().isEmpty() || answer.trimmed() == selected->name.trimmed())
        return false;
    try {
        db::Transaction tr(m_dm.conn());
        db::Query q(m_dm.conn(), QStringLiteral("UPDATE ") + m_table +
                                     QStringLiteral(" SET CLASSNAME=:sName WHERE ID=:iID"));
        q.bind(QStringLiteral("sName"), answer);
        q.bind(QStringLiteral("iID"), qint64(selected->id));
        q.execute(tr);
        AppendOperation(m_dm, tr,
                        {ops::MasterEdit,
                         QStringLiteral("类别 ") + m_table + u' ' + QString::number(selected->id),
                         QJsonObject{{QStringLiteral("CLASSNAME"), QJsonArray{selected->name, answer}}}});
        tr.commit();
    } catch (const std::exception& e) {
        m_messages.error(QStringLiteral("保存失败：") + ErrorText(e), captionError());
        return false;
    }
    notice(QStringLiteral("修改成功"));
    return true;
}

bool CategoryMaintenance::DeleteClass(const QString& dataTable, const std::optional<ClassNodeRef>& selected) {
    // An empty data table returns false before the user is asked anything. The confirmation comes
    // before the selection check, so with nothing selected the user is asked first and then told
    // to select.
    if (dataTable.trimmed().isEmpty())
        return false;
    if (!m_messages.question(QStringLiteral("是否删除当前选中的类别？"), captionInfo()))
        return false;
    if (!selected) {
        notice(QStringLiteral("请选中一个待删除的分类。"));
        return false;
    }
    if (selected->root) {
        notice(QStringLiteral("根类别不能再删除。"));
        return false;
    }
    try {
        const QString data = CheckedIdentifier(dataTable);
        db::Transaction tr(m_dm.conn());
        // Runs a query with the single :iID parameter bound to the selected ID and reports whether
        // it returned any row.
        const auto found = [&](const QString& sql) {
            db::Query q(m_dm.conn(), sql);
            q.bind(QStringLiteral("iID"), qint64(selected->id));
            q.execute(tr);
            return q.next();
        };
        // Sub-categories are checked before data rows. Either one refuses the delete with a
        // notice, and nothing is committed.
        if (found(QStringLiteral("SELECT FIRST 1 ID FROM ") + m_table +
                  QStringLiteral(" WHERE ParentID=:iID"))) {
            notice(QStringLiteral("删除失败：该分类下已含有子类，请删除该分类下的子类后再删除该类。"));
            return false;
        }
        if (found(QStringLiteral("SELECT FIRST 1 CLASSID FROM ") + data +
                  QStringLiteral(" WHERE CLASSID=:iID"))) {
            notice(QStringLiteral("该分类下已有基础资料不能删除。"));
            return false;
        }
        db::Query del(m_dm.conn(),
                      QStringLiteral("DELETE FROM ") + m_table + QStringLiteral(" WHERE id=:iID"));
        del.bind(QStringLiteral("iID"), qint64(selected->id));
        del.execute(tr);
        AppendOperation(m_dm, tr,
                        {ops::MasterDelete,
                         QStringLiteral("类别 ") + m_table + u' ' + QString::number(selected->id),
                         QJsonObject{{QStringLiteral("CLASSNAME"), selected->name}}});
        tr.commit();
        return true;
    } catch (const std::exception& e) {
        m_messages.error(QStringLiteral("删除失败：") + ErrorText(e), captionError());
        return false;
    }
}

} // namespace vx
