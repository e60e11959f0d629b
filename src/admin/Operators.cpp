/*
 * Lists operators and their rights, and carries out the operator management commands. The
 * OperatorAdmin commands first check the selection and the current operator, where a
 * non-administrator may act only on their own row and several commands refuse the built-in
 * administrator's row. The commands that change data then write inside one transaction together
 * with an operation log entry. Each reports the outcome to the user through m_msg, and its bool or
 * SaveResult only says whether anything was done. New operators get a copy of every ZlFunModule
 * row, all switched off, and passwords and hint answers are stored hashed.
 */
#include "admin/Operators.h"
#include "common/Text.h"

#include "common/Messages.h"
#include "common/PasswordHash.h"
#include "data/OperationLog.h"
#include "data/Rights.h"
#include "data/UnitDm.h"

#include <QHash>
#include <QJsonArray>

namespace vx::admin {

namespace {

// ListOperators hands codes over untrimmed, so they are trimmed before the check.
bool isAdminRow(const OperatorRow& r) {
    return IsAdminCode(r.code.trimmed());
}

} // namespace

QList<OperatorRow> ListOperators(Tdm& dm) {
    QList<OperatorRow> out;
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dm.conn(), QStringLiteral("SELECT USERCODE, USERNAME, USESTATE, USERNOTE FROM ZLUSERINFO"));
    q.execute(tr);
    while (q.next())
        out.append({q.str(QStringLiteral("USERCODE")), q.str(QStringLiteral("USERNAME")),
                    int(q.integer(QStringLiteral("USESTATE"))), q.str(QStringLiteral("USERNOTE"))});
    tr.commit();
    return out;
}

// Links rows into a flat tree in one pass. A row with UpKey 0 is a root, and any other row is kept
// only when the row whose MainKey equals its UpKey was already placed; otherwise it is dropped,
// and so are its descendants that follow. Example: rows (main 1, up 0), (5, 1), (9, 7) give nodes
// 1 and 5, with 5's parent index 0, and drop 9 because no 7 was placed.
QList<RightsNode> BuildRightsTree(const QList<RightsNode>& rowsByUpKey) {
    QList<RightsNode> out;
    QHash<int, int> made; // module number -> index in out
    for (RightsNode n : rowsByUpKey) {
        if (n.upKey == 0) {
            n.parent = -1;
        } else {
            const auto it = made.constFind(n.upKey);
            if (it == made.constEnd())
                continue;
            n.parent = it.value();
        }
        // A repeated MainKey moves the mapping to the newer node, so children that come after it
        // attach to that node.
        made.insert(n.mainKey, int(out.size()));
        out.append(n);
    }
    return out;
}

QList<RightsNode> LoadRightsTree(Tdm& dm, const QString& userCode) {
    QList<RightsNode> rows;
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    // Ordering by UpKey puts roots (UpKey 0) ahead of rows with a positive UpKey, as
    // BuildRightsTree needs. A child whose parent has a larger UpKey than the child's own still
    // arrives first and is dropped.
    db::Query q(dm.conn(), QStringLiteral("SELECT * FROM ZlUserModule WHERE UserCode=:sCode ORDER BY UpKey"));
    q.bind(QStringLiteral("sCode"), userCode);
    q.execute(tr);
    while (q.next()) {
        RightsNode n;
        n.mainKey = int(q.integer(QStringLiteral("MAINKEY")));
        n.upKey = int(q.integer(QStringLiteral("UPKEY")));
        n.enName = q.str(QStringLiteral("MODULEENNAME")).trimmed();
        n.chName = q.str(QStringLiteral("MODULECHNAME")).trimmed();
        // A node is ticked only when CANPOP is exactly 1.
        n.checked = q.integer(QStringLiteral("CANPOP")) == 1;
        rows.append(n);
    }
    tr.commit();
    return BuildRightsTree(rows);
}

QStringList HintQuestionSuggestions() {
    return {QStringLiteral("我最爱的人是谁"),     QStringLiteral("我爸爸的名字是什么"),
            QStringLiteral("我妈妈的名字是什么"), QStringLiteral("我的家乡在那里"),
            QStringLiteral("我的生日是多少"),     QStringLiteral("我小学的名字是什么"),
            QStringLiteral("我大学的名字是什么"), QStringLiteral("我配偶的名字是什么"),
            QStringLiteral("我的小学老师是谁"),   QStringLiteral("我的中学老师是谁")};
}

bool OperatorAdmin::isSelf(const OperatorRow& r) const {
    return r.code.trimmed() == m_dm.CurUserCode.trimmed();
}

// A null selection gets its own warning; otherwise a non-administrator may edit only their own
// row, while the administrator may edit any row, the built-in one included.
bool OperatorAdmin::canModify(const OperatorRow* selected) {
    if (!selected) {
        m_msg.warning(QStringLiteral("请选中表格中的操作员。"), captionWarning());
        return false;
    }
    if (!IsAdminCode(m_dm.CurUserCode) && !isSelf(*selected)) {
        m_msg.warning(QStringLiteral("您不是系统管理员，不能修改其它操作员信息。"), captionWarning());
        return false;
    }
    return true;
}

bool OperatorAdmin::remove(const OperatorRow* selected) {
    if (!selected) {
        m_msg.warning(QStringLiteral("请选择一个操作员。"), captionWarning());
        return false;
    }
    // The checks run in order (selection, administrator, built-in row, confirmation), so even the
    // administrator cannot delete the built-in account.
    if (!IsAdminCode(m_dm.CurUserCode)) {
        m_msg.warning(QStringLiteral("不是系统管理员，不能删除操作员，请用系统管理员登陆再操作。"),
                      captionWarning());
        return false;
    }
    if (isAdminRow(*selected)) {
        m_msg.warning(QStringLiteral("系统内置的管理员帐号不能删除。"), captionWarning());
        return false;
    }
    if (!m_msg.question(QStringLiteral("确定要从系统中删除操作员：") + selected->name.trimmed() +
                            QStringLiteral(" 吗？"),
                        captionQuestion()))
        return false;
    // The rights rows go first, then the operator row and the log entry, all in one transaction;
    // any exception before the commit shows one generic error and returns false.
    try {
        db::Transaction tr(m_dm.conn());
        db::Query modules(m_dm.conn(), QStringLiteral("DELETE FROM ZlUserModule WHERE UserCode=:sUserCode"));
        modules.bind(QStringLiteral("sUserCode"), selected->code);
        modules.execute(tr);
        db::Query user(m_dm.conn(), QStringLiteral("DELETE FROM ZlUserInfo WHERE UserCode=:sUserCode"));
        user.bind(QStringLiteral("sUserCode"), selected->code);
        user.execute(tr);
        AppendOperation(m_dm, tr, {ops::OperatorDelete, selected->code, {}});
        tr.commit();
    } catch (const std::exception&) {
        m_msg.error(QStringLiteral("删除失败，请重试。"), captionError());
        return false;
    }
    m_msg.notice(QStringLiteral("已成功删除该操作员。"), captionInfo());
    return true;
}

bool OperatorAdmin::saveRights(const OperatorRow* selected, const QList<QPair<int, bool>>& nodes) {
    if (!selected)
        return false;
    // Unlike canModify, this refuses the built-in administrator's row first, before the permission
    // check.
    if (isAdminRow(*selected)) {
        m_msg.warning(QStringLiteral("当前选中的为系统管理员，不能更改权限。"), captionWarning());
        return false;
    }
    if (!IsAdminCode(m_dm.CurUserCode) && !isSelf(*selected)) {
        m_msg.warning(QStringLiteral("您不是系统管理员，不能修改其它操作员信息，请联系管理员来操作。"),
                      captionWarning());
        return false;
    }
    if (!m_msg.question(QStringLiteral("确定要更改操作员：") + selected->name.trimmed() +
                            QStringLiteral(" 的权限吗？"),
                        captionQuestion()))
        return false;
    try {
        db::Transaction tr(m_dm.conn());
        // One prepared statement is rebound and run for each node; rights not listed in nodes keep
        // their CANPOP.
        db::Query q(m_dm.conn(),
                    QStringLiteral("UPDATE ZLUserModule SET CANPOP=:p1 WHERE MAINKEY=:P2 AND USERCODE=:P3"));
        for (const auto& [mainKey, checked] : nodes) {
            q.bind(QStringLiteral("p1"), qint64(checked ? 1 : 0))
                .bind(QStringLiteral("P2"), qint64(mainKey))
                .bind(QStringLiteral("P3"), selected->code);
            q.execute(tr);
        }
        // Only granted MainKeys are logged: nodes {(3,true),(4,false)} log granted [3].
        QJsonArray granted;
        for (const auto& [mainKey, checked] : nodes)
            if (checked)
                granted.append(mainKey);
        AppendOperation(
            m_dm, tr,
            {ops::RightsChanged, selected->code, QJsonObject{{QStringLiteral("granted"), granted}}});
        tr.commit();
    } catch (const std::exception&) {
        m_msg.error(QStringLiteral("保存操作员权限失败，请重试。"), captionError());
        return false;
    }
    m_msg.notice(QStringLiteral("操作员权限已分配成功，该操作员在下次登陆系统后设置方可生效。"),
                 captionInfo());
    return true;
}

// Only checks and writes nothing. The permission check comes before the built-in row check, so a
// non-administrator who selects the administrator gets the permission warning.
bool OperatorAdmin::canSelectAll(const OperatorRow* selected) {
    if (!selected)
        return false;
    if (!IsAdminCode(m_dm.CurUserCode) && !isSelf(*selected)) {
        m_msg.warning(QStringLiteral("您不是系统管理员，不能更改其它操作员信息，请联系管理员来操作。"),
                      captionWarning());
        return false;
    }
    if (isAdminRow(*selected)) {
        m_msg.warning(QStringLiteral("当前选中的为系统管理员，具有最高权限，不需再执行此操作。"),
                      captionWarning());
        return false;
    }
    return true;
}

// Same checks in the same order as canSelectAll, with different messages.
bool OperatorAdmin::canClearAll(const OperatorRow* selected) {
    if (!selected)
        return false;
    if (!IsAdminCode(m_dm.CurUserCode) && !isSelf(*selected)) {
        m_msg.warning(QStringLiteral("您不是管理员，不能更改其它操作员信息，请联系管理员来操作。"),
                      captionWarning());
        return false;
    }
    if (isAdminRow(*selected)) {
        m_msg.warning(QStringLiteral("系统管理员为内置账号，不能修改权限。"), captionWarning());
        return false;
    }
    return true;
}

SaveResult OperatorAdmin::save(OperatorEditMode mode, const OperatorInput& input) {
    // All fields are trimmed first, so a value made only of spaces counts as empty.
    OperatorInput in = input;
    for (QString* s :
         {&in.code, &in.name, &in.password, &in.password2, &in.question, &in.answer, &in.state, &in.note})
        *s = s->trimmed();
    // refuse shows the warning and returns the name of the field the form should focus.
    const auto refuse = [&](const char16_t* text, const QString& focus) {
        m_msg.warning(S(text), captionWarning());
        return SaveResult{false, focus};
    };
    const bool adding = mode == OperatorEditMode::Add;
    if (in.code.isEmpty())
        return refuse(u"操作员编码不能为空。", QStringLiteral("edtEmp"));
    if (in.name.isEmpty())
        return refuse(u"请选择操作员。", QStringLiteral("edtEmp"));
    // Question and answer are required only when adding; on Edit an empty one keeps the stored
    // value, because updateOperator leaves it out.
    if (adding && in.question.isEmpty())
        return refuse(u"请输入密码提示问题，用于找回密码。", QStringLiteral("cbbWen"));
    if (adding && in.answer.isEmpty())
        return refuse(u"请输入密码提示问题的回答，用于找回密码。", QStringLiteral("edtTi"));
    // The two passwords must match in both modes; on Edit, both empty leaves the password
    // unchanged.
    if (in.password != in.password2)
        return refuse(u"两次输入的用户密码不一致，请重新输入。", QStringLiteral("edtPwd2"));
    if (in.state.isEmpty())
        return refuse(u"请选择该用户的状态。", QStringLiteral("cbbState"));
    // Only the literal code admin is refused here, not every code IsAdminCode accepts.
    if (in.state == QStringLiteral("停用") && in.code == QStringLiteral("admin"))
        return refuse(u"系统内置帐号，不能停用。", QStringLiteral("cbbState"));
    if (adding && m_dm.HaveValue(QStringLiteral("ZlUserInfo"), QStringLiteral("USERCODE"), in.code))
        return refuse(u"该操作员的编号已经存在，请选择其它职员作为操作员。", QStringLiteral("edtEmp"));
    // Adding is refused for any code IsAdminCode accepts and for the name 管理员.
    if (adding && (IsAdminCode(in.code) || in.name == QStringLiteral("管理员")))
        return refuse(u"该名称为内置管理员账号，不能添加，请重新选择。", QStringLiteral("edtEmp"));

    if (mode == OperatorEditMode::Add) {
        try {
            addOperator(in);
        } catch (const std::exception& e) {
            // A DbError's own text is shown in preference to what(), followed by the generic
            // failure message.
            const QString text = dynamic_cast<const db::DbError*>(&e)
                                     ? static_cast<const db::DbError&>(e).text()
                                     : QString::fromUtf8(e.what());
            m_msg.information(QStringLiteral("错误信息:") + text, captionInfo());
            m_msg.error(QStringLiteral("添加用户失败，请关闭该窗口重试。"), captionError());
            return {};
        }
        m_msg.notice(QStringLiteral("添加操作员成功，请返回操作员管理界面分配权限。"), captionInfo());
        return {true, {}};
    }
    if (mode == OperatorEditMode::Edit) {
        try {
            updateOperator(in);
        } catch (const std::exception&) {
            m_msg.error(QStringLiteral("修改用户失败，请关闭该窗口重试"), captionError());
            return {};
        }
        m_msg.notice(QStringLiteral("修改用户成功，请您记住该用户的新信息。"), captionInfo());
        return {true, {}};
    }
    // Reached only for a mode other than Add or Edit.
    m_msg.warning(QStringLiteral("不处于新增或修改状态。"), captionWarning());
    return {};
}

// Writes the operator, one ZlUserModule row for every ZlFunModule row with CanPop 0, and the log
// entry in one transaction, so a new operator starts with no rights until saveRights grants them.
// The state is stored as 1 only for the text 使用; any other text stores 0.
void OperatorAdmin::addOperator(const OperatorInput& in) {
    db::Attachment& c = m_dm.conn();
    db::Transaction tr(c);
    db::Query user(
        c, QStringLiteral("INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState, UserWenTi, "
                          "UserDaan, UserNote) VALUES (:code, :name, :pwd, :state, :wenti, :daan, :note)"));
    user.bind(QStringLiteral("code"), in.code)
        .bind(QStringLiteral("name"), in.name)
        .bind(QStringLiteral("pwd"), HashPassword(in.password))
        .bind(QStringLiteral("state"), qint64(in.state == QStringLiteral("使用") ? 1 : 0))
        .bind(QStringLiteral("wenti"), in.question)
        .bind(QStringLiteral("daan"), HashPassword(in.answer))
        .bind(QStringLiteral("note"), in.note);
    user.execute(tr);

    db::Query modules(c, QStringLiteral("SELECT * FROM ZlFunModule"));
    const db::ResultTable rows = db::FetchAll(modules, tr);
    db::Query ins(
        c, QStringLiteral("INSERT INTO ZlUserModule(UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, "
                          "IfForm, CanPop)VALUES(:P1, :P2, :P3, :P4, :P5, :P6, :P7)"));
    // Column positions are looked up once by name, not for each row.
    const int cMain = rows.columnIndex(QStringLiteral("MAINKEY"));
    const int cUp = rows.columnIndex(QStringLiteral("UPKEY"));
    const int cEn = rows.columnIndex(QStringLiteral("MODULEENNAME"));
    const int cCh = rows.columnIndex(QStringLiteral("MODULECHNAME"));
    const int cForm = rows.columnIndex(QStringLiteral("IFFORM"));
    for (const auto& r : rows.rows) {
        ins.bind(QStringLiteral("P1"), in.code)
            .bind(QStringLiteral("P2"), r[cMain])
            .bind(QStringLiteral("P3"), r[cUp])
            .bind(QStringLiteral("P4"), r[cEn])
            .bind(QStringLiteral("P5"), r[cCh])
            .bind(QStringLiteral("P6"), r[cForm])
            .bind(QStringLiteral("P7"), qint64(0));
        ins.execute(tr);
    }
    AppendOperation(m_dm, tr, {ops::OperatorAdd, in.code, QJsonObject{{QStringLiteral("name"), in.name}}});
    tr.commit();
}

void OperatorAdmin::updateOperator(const OperatorInput& in) {
    // SET clauses for password, question and answer are added only when those inputs are
    // non-empty, and the binds below follow the same conditions, so every placeholder in the SQL
    // gets a value. Example: an empty password and a new question update UserName, UseState,
    // UserNote and UserWenTi only.
    QString sql = QStringLiteral("UPDATE ZlUserInfo SET UserName=:name, UseState=:state, UserNote=:note");
    if (!in.password.isEmpty())
        sql += QStringLiteral(", UserPassWord=:pwd");
    if (!in.question.isEmpty())
        sql += QStringLiteral(", UserWenTi=:wenti");
    if (!in.answer.isEmpty())
        sql += QStringLiteral(", UserDaan=:daan");
    sql += QStringLiteral(" WHERE UserCode=:code");
    db::Transaction tr(m_dm.conn());
    db::Query q(m_dm.conn(), sql);
    q.bind(QStringLiteral("name"), in.name)
        .bind(QStringLiteral("state"), qint64(in.state == QStringLiteral("使用") ? 1 : 0))
        .bind(QStringLiteral("note"), in.note)
        .bind(QStringLiteral("code"), in.code);
    if (!in.password.isEmpty())
        q.bind(QStringLiteral("pwd"), HashPassword(in.password));
    if (!in.question.isEmpty())
        q.bind(QStringLiteral("wenti"), in.question);
    if (!in.answer.isEmpty())
        q.bind(QStringLiteral("daan"), HashPassword(in.answer));
    q.execute(tr);
    // Which fields changed, never the password or answer themselves.
    AppendOperation(m_dm, tr,
                    {ops::OperatorEdit, in.code,
                     QJsonObject{{QStringLiteral("name"), in.name},
                                 {QStringLiteral("state"), in.state},
                                 {QStringLiteral("passwordChanged"), !in.password.isEmpty()}}});
    tr.commit();
}

} // namespace vx::admin
