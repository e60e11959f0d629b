#pragma once

// Category trees of goods, trading units and employees (departments): three tables of the
// same shape (ID, PARENTID, CLASSNAME). Loading, the filter of a node with its descendants,
// and the maintenance flows (add, rename, delete) with their prompts and messages.

#include <QList>
#include <QString>

#include <optional>

namespace vx {

class Tdm;
class Messages;

inline QString ZlSpClassTable() {
    return QStringLiteral("ZlSpClass");
}
inline QString ZlCustomClassTable() {
    return QStringLiteral("ZlCustomClass");
}
inline QString ZlEmployeeClassTable() {
    return QStringLiteral("ZlEmployeeClass");
}

// The caption of the extra first node that stands for the whole table.
inline QString AllClassesCaption() {
    return QStringLiteral("所有类别");
}

struct CategoryRow {
    int id = 0;
    int parentId = 0; // 0: top level
    QString name;
};

// The rows of one category table arranged as a tree; parents always have smaller IDs.
class CategoryTree {
public:
    CategoryTree() = default;
    explicit CategoryTree(QList<CategoryRow> rowsById);

    const QList<CategoryRow>& rows() const { return m_rows; }
    const CategoryRow* find(int id) const;
    // Children of a node (0: the top level) in ID order.
    QList<int> children(int parentId) const;
    // The node itself followed by all its descendants, depth first in tree order.
    QList<int> subtree(int id) const;

private:
    QList<CategoryRow> m_rows;
};

// "SELECT * FROM " + table + " ORDER BY ID". Throws db::DbError.
CategoryTree LoadClassRows(Tdm& dm, const QString& table);

// The table whose rows use the categories of `classTable` (ZlSpInfo, ZlCustom, ZlEmployee,
// letter case ignored); empty for any other table.
QString DataTableOfClassTable(const QString& classTable);

// The node a maintenance action works on: nothing selected (std::nullopt), the root
// "所有类别", or a category.
struct ClassNodeRef {
    bool root = false;
    int id = 0;
    int parentId = 0;
    QString name;
    static ClassNodeRef Root() { return ClassNodeRef{true, 0, 0, AllClassesCaption()}; }
    static ClassNodeRef Of(const CategoryRow& r) { return ClassNodeRef{false, r.id, r.parentId, r.name}; }
};

// The maintenance flows of a category dialog. Each asks the user through `messages`,
// writes in its own transaction, and returns true when the table changed (the caller
// reloads the tree then). Refusals are notice boxes "友情提示"; database failures error boxes.
class CategoryMaintenance {
public:
    CategoryMaintenance(Tdm& dm, Messages& messages, const QString& classTable);

    // "新增同级分类": a category beside the selected one.
    bool AddSiblingClass(const std::optional<ClassNodeRef>& selected);
    // "新增下级分类": a category under the selected one (under the root: top level).
    bool AddChildClass(const std::optional<ClassNodeRef>& selected);
    // "修改当前分类".
    bool RenameClass(const std::optional<ClassNodeRef>& selected);
    // "删除当前分类": refused while sub-categories or rows of `dataTable` use the node.
    bool DeleteClass(const QString& dataTable, const std::optional<ClassNodeRef>& selected);

    // The ID of the row the last successful add created.
    std::optional<int> lastAddedId() const { return m_lastAdded; }

private:
    bool addUnder(int parentId);
    void notice(const QString& text);
    Tdm& m_dm;
    Messages& m_messages;
    QString m_table;
    std::optional<int> m_lastAdded;
};

// A picked category as "12)饮料"; the ID before the first ")" (0 when there is none).
QString ClassPickText(int id, const QString& name);
int ClassIdOfPickText(const QString& pickText);

} // namespace vx
