#pragma once

// A category tree control: the extra root "所有类别" and the categories of one table below
// it, fully expanded. Used by the list windows with a tree, the category dialog and pickers.

#include "data/Categories.h"

#include <QTreeWidget>

#include <optional>

namespace vx {

class Messages;
class Tdm;

// Tells every open tree that a category table changed (a category added, renamed or deleted in
// a picker), so the list windows' trees show it without a manual refresh.
class CategoryChanges : public QObject {
    Q_OBJECT
public:
    static CategoryChanges& instance();
signals:
    void changed(const QString& table);
};

class ClassTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit ClassTreeView(QWidget* parent = nullptr);

    // Fills the tree from the table, expands it and selects the root. On a database error
    // shows the error box with the message and keeps what was placed. False on an error.
    bool LoadClassTree(Tdm& dm, Messages& messages, const QString& table);
    QString table() const { return m_table; }
    const CategoryTree& categories() const { return m_tree; }

    QTreeWidgetItem* rootItem() const { return topLevelItemCount() > 0 ? topLevelItem(0) : nullptr; }
    QTreeWidgetItem* itemOf(int id) const;
    // The category of an item; nullopt for the root and for no item.
    std::optional<int> classIdOf(const QTreeWidgetItem* item) const;
    // The selected node as the maintenance routines take it (nullopt: nothing selected).
    std::optional<ClassNodeRef> selectedNode() const;
    bool selectClass(int id);
    // The current category and all its descendants; empty for the root or no current item.
    // Read from the current item, not the selection: a mouse press makes an item current
    // (currentItemChanged) before it selects it.
    QList<int> currentSubtree() const;

    // The selected node drawn in red (the category dialog).
    void setRedSelection(bool on);
    bool redSelection() const { return m_red; }

private:
    QString m_table;
    CategoryTree m_tree;
    bool m_red = false;
};

} // namespace vx
