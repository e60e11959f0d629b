/*
 * Builds the modal category dialog: a ClassTreeView of one class table's categories beside five
 * buttons, one to pick and four to maintain the tree. Prepare stores the table, clears any earlier
 * pick and loads the tree, so ShowMe or PickClass runs it before the result is read. Each
 * maintenance button hands a CategoryMaintenance call on the selected node to maintain, which on
 * success emits the change for the table, reloads the tree and reselects the node chosen before. A
 * pick, by button, double click or Enter in the tree, refuses an empty selection and the root,
 * then stores the ID-and-name text and accepts.
 */
#include "ui/Unit_ClassSelect.h"
#include "common/Text.h"

#include "data/Categories.h"
#include "data/UnitDm.h"
#include "ui/AppContext.h"
#include "ui/ClassTreeView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

TfrmClassSelect::TfrmClassSelect(AppContext& ctx, QWidget* parent) : TfrmBase(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("frmClassSelect"));
    setWindowTitle(QStringLiteral("选择"));
    resize(420, 460);

    TreeView1 = new ClassTreeView(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setRedSelection(true);

    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumHeight(30);
        return b;
    };
    btnYes = button("btnYes", QStringLiteral("选择分类"));
    btnRootAdd = button("btnRootAdd", QStringLiteral("新增同级分类"));
    btnSubAdd = button("btnSubAdd", QStringLiteral("新增下级分类"));
    BitBtn1 = button("BitBtn1", QStringLiteral("修改当前分类"));
    btnNo = button("btnNo", QStringLiteral("删除当前分类"));

    auto* side = new QVBoxLayout;
    side->addWidget(btnYes);
    side->addSpacing(12);
    side->addWidget(btnRootAdd);
    side->addWidget(btnSubAdd);
    side->addWidget(BitBtn1);
    side->addWidget(btnNo);
    side->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(TreeView1, 1);
    layout->addLayout(side);

    connect(btnYes, &QPushButton::clicked, this, [this] { btnYesClick(); });
    // Double-clicking an item goes through the same checks as the pick button.
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { btnYesClick(); });
    connect(btnRootAdd, &QPushButton::clicked, this, [this] {
        maintain([this] {
            // A fresh CategoryMaintenance is built on each click, so it uses the current table and
            // selection; its bool result tells maintain whether anything changed.
            return CategoryMaintenance(m_ctx.dm, m_ctx.messages, m_table)
                .AddSiblingClass(TreeView1->selectedNode());
        });
    });
    connect(btnSubAdd, &QPushButton::clicked, this, [this] {
        maintain([this] {
            return CategoryMaintenance(m_ctx.dm, m_ctx.messages, m_table)
                .AddChildClass(TreeView1->selectedNode());
        });
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        maintain([this] {
            return CategoryMaintenance(m_ctx.dm, m_ctx.messages, m_table)
                .RenameClass(TreeView1->selectedNode());
        });
    });
    connect(btnNo, &QPushButton::clicked, this, [this] {
        // Deletion also needs the table DataTableOfClassTable pairs with m_table; an empty answer
        // ends the click with no message.
        const QString data = DataTableOfClassTable(m_table);
        if (data.isEmpty())
            return;
        maintain([this, data] {
            return CategoryMaintenance(m_ctx.dm, m_ctx.messages, m_table)
                .DeleteClass(data, TreeView1->selectedNode());
        });
    });
}

void TfrmClassSelect::Prepare(const QString& table) {
    m_table = table;
    // Cleared so that a dialog reused for another table cannot return the previous pick when it is
    // closed without one.
    m_result.clear();
    TreeView1->LoadClassTree(m_ctx.dm, m_ctx.messages, table);
}

void TfrmClassSelect::ShowMe(const QString& table) {
    Prepare(table);
    TreeView1->setFocus(); // arrows move through the categories, Enter chooses, Escape cancels
    exec();
}

void TfrmClassSelect::maintain(const std::function<bool()>& action) {
    // Taken before the action, since the tree is reloaded afterwards.
    const std::optional<ClassNodeRef> before = TreeView1->selectedNode();
    if (!action())
        return;
    // Emitted only after a successful action, so a cancelled or failed edit reaches no listener.
    emit CategoryChanges::instance().changed(m_table);
    TreeView1->LoadClassTree(m_ctx.dm, m_ctx.messages, m_table);
    // Stay where the user was working (a new category shows under its parent).
    if (before && !before->root)
        TreeView1->selectClass(before->id);
}

void TfrmClassSelect::btnYesClick() {
    const std::optional<ClassNodeRef> node = TreeView1->selectedNode();
    if (!node) {
        m_ctx.messages.notice(QStringLiteral("还没有选中类别，请点击列表中选中一个类别再点此按钮。"),
                              captionInfo());
        return;
    }
    // The root has no category to return, so it is refused like an empty selection and the dialog
    // stays open.
    if (node->root) {
        m_ctx.messages.notice(QStringLiteral("最顶级类别为系统默认，不能选择。"), captionInfo());
        return;
    }
    // Id 12 with name 饮料 becomes "12)饮料", the text GetClass returns.
    m_result = ClassPickText(node->id, node->name);
    accept();
}

bool TfrmClassSelect::enterPressed(QWidget* control) {
    // Enter on the tree or any widget inside it picks and reports the key as used; elsewhere the
    // base handling applies.
    if (control == TreeView1 || TreeView1->isAncestorOf(control)) {
        btnYesClick();
        return true;
    }
    return TfrmBase::enterPressed(control);
}

QString PickClass(AppContext& ctx, const QString& table, QWidget* parent) {
    TfrmClassSelect dlg(ctx, parent);
    dlg.ShowMe(table);
    return dlg.GetClass();
}

} // namespace vx
