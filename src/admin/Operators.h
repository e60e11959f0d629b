#pragma once

// Operators and their rights: the rules behind the operator window and the operator input
// window. Every refusal goes through the message interface with its own text.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace vx {
class Tdm;
class Messages;
} // namespace vx

namespace vx::admin {

struct OperatorRow {
    QString code;
    QString name;
    int state = 0; // USESTATE: 1 may log in
    QString note;
};

// The operator list (without the stored secrets).
QList<OperatorRow> ListOperators(Tdm& dm);

// One node of the rights tree; parent is the index of the parent node, -1 for a top node.
struct RightsNode {
    int mainKey = 0;
    int upKey = 0;
    QString enName;
    QString chName;
    bool checked = false;
    int parent = -1;
};

// Builds the tree in one pass over rows ordered by UpKey: a row with UpKey 0 is a top node,
// any other row hangs under the node already made for its UpKey; a row whose parent has not
// been made yet is left out.
QList<RightsNode> BuildRightsTree(const QList<RightsNode>& rowsByUpKey);
// The operator's module rows, "ORDER BY UpKey", built into the tree.
QList<RightsNode> LoadRightsTree(Tdm& dm, const QString& userCode);

// The hint question suggestions of the input windows.
QStringList HintQuestionSuggestions();

enum class OperatorEditMode { None, Add, Edit };

struct OperatorInput {
    QString code; // the chosen employee's code (kept, not shown, when editing)
    QString name;
    QString password;
    QString password2;
    QString question;
    QString answer;
    QString state; // "使用" or "停用"
    QString note;
};

struct SaveResult {
    bool saved = false;
    QString focus; // objectName of the control to focus after a refusal
};

// The operator window's rules for the logged-in operator dm.CurUserCode.
class OperatorAdmin {
public:
    OperatorAdmin(Tdm& dm, Messages& messages) : m_dm(dm), m_msg(messages) {}

    // btnMod: may the selected operator be edited? (null: none selected)
    bool canModify(const OperatorRow* selected);
    // btnDel: the checks, the question and the deletion in one transaction.
    bool remove(const OperatorRow* selected);
    // btnSave of the rights tree: (module number, checked) per node, as one batch.
    bool saveRights(const OperatorRow* selected, const QList<QPair<int, bool>>& nodes);
    // btnSelectAll / btnClean refusals.
    bool canSelectAll(const OperatorRow* selected);
    bool canClearAll(const OperatorRow* selected);

    // TfrmEditUser's btnSave.
    SaveResult save(OperatorEditMode mode, const OperatorInput& input);

private:
    bool isSelf(const OperatorRow& r) const;
    void addOperator(const OperatorInput& in);
    void updateOperator(const OperatorInput& in);
    Tdm& m_dm;
    Messages& m_msg;
};

} // namespace vx::admin
