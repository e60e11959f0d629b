#pragma once

// "选择": maintains a category tree and picks one category ("12)饮料").

#include "ui/UnitBase.h"

#include <functional>

class QPushButton;

namespace vx {

struct AppContext;
class ClassTreeView;

class TfrmClassSelect : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmClassSelect(AppContext& ctx, QWidget* parent = nullptr);

    // Remembers the table (ZlSpClass, ZlCustomClass, ZlEmployeeClass), loads the tree and
    // shows the dialog modally.
    void ShowMe(const QString& table);
    // ShowMe without showing.
    void Prepare(const QString& table);
    // The picked category as ID, ")" and name; empty when closed without a pick.
    QString GetClass() const { return m_result; }

    ClassTreeView* TreeView1;
    QPushButton* btnYes;     // 选择分类
    QPushButton* btnRootAdd; // 新增同级分类
    QPushButton* btnSubAdd;  // 新增下级分类
    QPushButton* BitBtn1;    // 修改当前分类
    QPushButton* btnNo;      // 删除当前分类

    void btnYesClick();

protected:
    bool enterPressed(QWidget* control) override;

private:
    void maintain(const std::function<bool()>& action);
    AppContext& m_ctx;
    QString m_table;
    QString m_result;
};

// The category dialog for `table`: the pick, or empty when closed without one.
QString PickClass(AppContext& ctx, const QString& table, QWidget* parent = nullptr);

} // namespace vx
