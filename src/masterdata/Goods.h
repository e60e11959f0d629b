#pragma once

// Goods (ZLSPINFO): the rules behind the goods list window and the goods input dialog.
// GoodsService holds the rules and throws UserError / InputError with the text to show;
// GoodsFlow runs the window's steps, asks the questions and shows every message.

#include "data/Rows.h"
#include "masterdata/GoodsSearch.h"
#include "masterdata/MasterCommon.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace vx {
class Tdm;
class Messages;
} // namespace vx

namespace vx::masterdata {

// The fields of the goods input dialog as typed.
struct GoodsInput {
    QString code;     // edtCode
    QString name;     // edtName
    QString barcode;  // edtSn
    QString spec;     // edtKG
    QString brand;    // edtPinPai
    QString color;    // edtColor
    QString category; // cbbCls, "12)五金"
    QString unit;     // edtDW
    QString inPrice;  // edtInPrice
    QString outPrice; // edtOutPrice
    QString hi;       // edtHi
    QString low;      // edtLow
    QString state;    // cbbState, "启用" or "停用"
    QString remark;   // edtRemark
};

// The goods a batch operation of the list window works on: the marked rows in multi-select
// mode, otherwise every goods item the list shows (all that pass its filter, not only the
// rows fetched so far).
struct GoodsSelection {
    GoodsListFilter filter;
    bool multiSelect = false; // "批量选择"
    QStringList marked;       // codes of the marked rows
};

struct GoodsDeleteResult {
    QStringList deleted;
    QStringList used; // refused: used in bills or stock
};

enum class GoodsLimit { Upper, Lower }; // SPHI, SPLOW

class GoodsService {
public:
    explicit GoodsService(Tdm& dm) : m_dm(dm) {}

    // Next automatic code "S" + five digits; empty when it cannot be derived (the data module
    // has told the user).
    QString nextCode();
    // The dialog's fields for an existing item, as the edit dialog shows them. Throws UserError
    // when there is no such item.
    GoodsInput load(const QString& code);

    // Every check of the dialog except the question before disabling, in the dialog's order.
    // Fills empty prices and limits with 0 in their display formats. Throws InputError.
    // With an automatic code the code is not looked up: the key decides at the save, which
    // draws the next code when another workstation took this one.
    void check(GoodsInput& in, bool adding, bool autoCode = false);
    // Saving this input would disable the item (the dialog asks first).
    static bool disables(const GoodsInput& in);

    // Inserts a new item after check(); with autoCode the code is fetched afresh (and again if
    // another workstation takes it first). Returns the code stored.
    QString saveNew(const GoodsInput& in, bool autoCode);
    // Updates the item in.code and copies its description to every warehouse's stock row, in one
    // transaction. Bill lines keep their texts.
    void saveEdit(const GoodsInput& in);

    // True when a bill line or a stock row (even of quantity 0) names the code.
    bool CheckGoodsUse(const QString& code);
    // The code change of "修改编码": line tables, STOCKINFO and ZLSPINFO in one transaction.
    // Returns the new code (trimmed). Throws UserError when the new code exists.
    QString changeCode(const QString& oldCode, const QString& newCode);
    // Throws UserError when the item is used.
    void remove(const QString& code);
    // In one transaction: unused items are deleted, used ones reported. On an error nothing is deleted.
    GoodsDeleteResult removeMany(const QStringList& codes);

    // Goods the list shows.
    bool anyListed(const GoodsListFilter& f);
    // Batch operations; each runs in one transaction and returns the number of items changed.
    int setState(const GoodsSelection& sel, bool inUse);
    int setLimit(const GoodsSelection& sel, GoodsLimit which, Currency value);
    int setCategory(const GoodsSelection& sel, qint64 classId);
    // "生成拼音简码": the mnemonic code of every listed item from its name.
    int makeIMCodes(const GoodsListFilter& f);

    // The settings the list window and the dialog switch (SysSet.ini and memory).
    void setAutoCode(bool on);     // AutoSpCode
    void setHideDisabled(bool on); // SpState

    // A row written by vxcli put: the dialog's checks on the columns it gives and IMCODE from
    // SPNAME when the row gives none. Runs inside the put's transaction.
    void checkRow(db::Transaction& tr, Row& row, bool inserting);

private:
    int updateSelection(const GoodsSelection& sel, const QString& column, const db::Value& value);
    Tdm& m_dm;
};

// The window steps with their messages and questions. Every step returns false (or empty)
// when it stopped, after showing why.
class GoodsFlow {
public:
    explicit GoodsFlow(Tdm& dm);
    GoodsFlow(Tdm& dm, Messages& messages);

    // CheckData: warnings, then the question before disabling.
    InputCheck CheckData(GoodsInput& in, bool adding, bool autoCode = false);
    // SaveAddRecord / SaveEditRecord: an error shows "提示：" + message.
    bool SaveAddRecord(const GoodsInput& in, bool autoCode, QString* savedCode = nullptr);
    bool SaveEditRecord(const GoodsInput& in);
    // btnEditCode: asks for the new code; returns it when changed, else empty.
    QString EditCode(const QString& oldCode);
    // DelRecord: the current row in single mode, the marked rows in multi-select mode.
    bool DelRecord(const GoodsSelection& sel, const QString& currentCode);
    // The batch menu entries.
    bool MakeIMCodes(const GoodsListFilter& f);
    bool SetState(const GoodsSelection& sel, bool inUse);
    bool SetLimit(const GoodsSelection& sel, GoodsLimit which);
    // chooseCategory opens the category dialog and gives the chosen id, or none.
    bool SetCategory(const GoodsSelection& sel, const std::function<std::optional<qint64>()>& chooseCategory);

private:
    bool confirmMarked(const GoodsSelection& sel);
    bool listNotEmpty(const GoodsListFilter& f);
    bool runBatch(const GoodsSelection& sel, const QString& wholeListQuestion,
                  const std::function<void()>& op);
    Messages& m_msg;
    GoodsService m_svc;
};

} // namespace vx::masterdata
