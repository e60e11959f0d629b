/*
 * Builds and queries the category tree. LoadClassTree reads one table's rows into m_tree and
 * places one item per row under a synthetic root; each item carries its category ID in kIdRole.
 * The lookups then map between items, IDs and the CategoryTree kept in m_tree, and the root is the
 * one item without an ID. CategoryChanges is a single process-wide signal source, created on first
 * use.
 */
#include "ui/ClassTreeView.h"

#include "common/Messages.h"
#include "data/UnitDm.h"

#include <QHash>
#include <QStyledItemDelegate>

namespace vx {

CategoryChanges& CategoryChanges::instance() {
    static CategoryChanges changes;
    return changes;
}

namespace {

constexpr int kIdRole = Qt::UserRole + 1; // MainKey of the node; absent on the root

class ClassTreeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Rows are at least 22 pixels high, even with small fonts.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(qMax(22, s.height()));
        return s;
    }
};

} // namespace

ClassTreeView::ClassTreeView(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    setItemDelegate(new ClassTreeDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void ClassTreeView::setRedSelection(bool on) {
    m_red = on;
    QPalette p = palette();
    if (on) {
        p.setColor(QPalette::Highlight, QColor(0xE8, 0xF0, 0xFE));
        p.setColor(QPalette::HighlightedText, Qt::red);
    } else {
        // Turning red off goes back to a default palette, which drops any other colours set on the
        // tree as well.
        p = QPalette();
    }
    setPalette(p);
}

bool ClassTreeView::LoadClassTree(Tdm& dm, Messages& messages, const QString& table) {
    m_table = table;
    // Painting is held off while the whole tree is rebuilt, and turned back on once it is
    // expanded.
    setUpdatesEnabled(false);
    clear();
    auto* root = new QTreeWidgetItem(this, QStringList{AllClassesCaption()});
    bool ok = true;
    try {
        m_tree = LoadClassRows(dm, table);
    } catch (const db::DbError& e) {
        // After a failed read m_tree is empty, so only the root item stays and the lookups find no
        // categories.
        m_tree = CategoryTree();
        messages.error(e.text(), captionError());
        ok = false;
    }
    QHash<int, QTreeWidgetItem*> byId;
    for (const CategoryRow& r : m_tree.rows()) {
        // Parents come first (smaller IDs); a row whose parent is missing hangs under the root.
        QTreeWidgetItem* parent = r.parentId == 0 ? root : byId.value(r.parentId, root);
        auto* item = new QTreeWidgetItem(parent, QStringList{r.name});
        item->setData(0, kIdRole, r.id);
        byId.insert(r.id, item);
    }
    expandAll();
    setUpdatesEnabled(true);
    setCurrentItem(root);
    return ok;
}

QTreeWidgetItem* ClassTreeView::itemOf(int id) const {
    // Walks every item in the tree, so the cost grows with its size. The root never matches,
    // because it has no ID role.
    for (QTreeWidgetItemIterator it(const_cast<ClassTreeView*>(this)); *it; ++it)
        if ((*it)->data(0, kIdRole).isValid() && (*it)->data(0, kIdRole).toInt() == id)
            return *it;
    return nullptr;
}

std::optional<int> ClassTreeView::classIdOf(const QTreeWidgetItem* item) const {
    if (!item || !item->data(0, kIdRole).isValid())
        return std::nullopt;
    return item->data(0, kIdRole).toInt();
}

std::optional<ClassNodeRef> ClassTreeView::selectedNode() const {
    QTreeWidgetItem* item = currentItem();
    // An item that is current but not selected counts as no selection.
    if (!item || !item->isSelected())
        return std::nullopt;
    const std::optional<int> id = classIdOf(item);
    if (!id)
        return ClassNodeRef::Root();
    const CategoryRow* row = m_tree.find(*id);
    ClassNodeRef ref;
    ref.id = *id;
    // A row missing from m_tree is reported with parent 0, the same as a top-level category.
    ref.parentId = row ? row->parentId : 0;
    ref.name = item->text(0);
    return ref;
}

bool ClassTreeView::selectClass(int id) {
    QTreeWidgetItem* item = itemOf(id);
    if (!item)
        return false;
    setCurrentItem(item);
    return true;
}

QList<int> ClassTreeView::currentSubtree() const {
    const std::optional<int> id = classIdOf(currentItem());
    if (!id)
        return {};
    return m_tree.subtree(*id);
}

} // namespace vx
