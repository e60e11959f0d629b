#pragma once

// The short user-maintained lists (colours, brands, units, settlement methods ...), all in
// table ZLTYPE told apart by the list number in "TYPE". Fields keep the picked text, so
// nothing here touches rows that hold an entry's text.

#include <QList>
#include <QString>

#include <optional>

namespace vx {
class Tdm;
class Messages;
} // namespace vx

namespace vx::masterdata {

// List numbers.
enum LookupListType : int {
    LookupColor = 1,
    LookupPinPai = 2,
    LookupSpKg = 3,
    LookupOutTypeOld = 4,
    LookupInTypeOld = 5,
    LookupDW = 6,
    LookupMoneyType = 7,
    LookupShType = 8,
    LookupCarNo = 9,
    LookupInType = 10,
    LookupOutType = 11,
};

// The window caption of a list ("商品颜色管理"); empty for an unknown number.
QString LookupListCaption(int type);

// The main-menu item that opens a list for maintenance, and its list number.
struct LookupMenuEntry {
    QString action;
    int type;
};
QList<LookupMenuEntry> LookupMenuEntries();

struct LookupEntry {
    int id = 0;
    QString typeName;
    int type = 0;
};

// The list-window statement of a list: "SELECT * FROM ZLTYPE WHERE TYPE = 6".
QString LookupListSql(int type);

class LookupList {
public:
    LookupList(Tdm& dm, int type);
    int type() const { return m_type; }

    QList<LookupEntry> load() const;
    std::optional<LookupEntry> entry(int id) const;

    // The check of the input dialog: a name empty after trimming throws UserError
    // (warning "名称不能为空。").
    static void CheckName(const QString& name);
    // New entry with the trimmed name; returns its ID. Throws UserError / db::DbError.
    int add(const QString& name);
    // New text of an entry (trimmed). Throws UserError / db::DbError.
    void rename(int id, const QString& name);
    // "删除(&D)": asks "确定要删除选中的项目吗？", deletes the entry on Yes, shows a database
    // failure as an error box. True when the entry was deleted.
    bool remove(std::optional<int> id, Messages& messages);

private:
    Tdm& m_dm;
    int m_type;
};

} // namespace vx::masterdata
