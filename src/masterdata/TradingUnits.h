#pragma once

// Trading units, customers and suppliers (ZLCUSTOM): the rules behind the list window, the input
// dialog and the selection dialog. TradingUnitService throws UserError / InputError;
// TradingUnitFlow asks the questions and shows every message.

#include "data/Rows.h"
#include "masterdata/MasterCommon.h"

namespace vx {
class Tdm;
class Messages;
} // namespace vx

namespace vx::masterdata {

// The fields of the input dialog as typed.
struct TradingUnitInput {
    QString code;     // edtCode
    QString name;     // edtName
    QString man;      // edtMan
    QString phone;    // edtPhone
    QString addr;     // edtAddr
    QString fax;      // edtFax
    QString email;    // edtEmail
    QString url;      // edtUrl
    QString bank;     // edtBank
    QString account;  // edtAcc
    QString tax;      // edtTax
    QString remark;   // edtRemark
    QString category; // edtClass, "3)批发客户"
    QString state;    // cbbState, "启用" or "停用"
};

// The search fields of the list window, in order.
const QList<SearchField>& TradingUnitSearchFields();
// "SELECT * FROM ZLCUSTOM WHERE ... ORDER BY CUSCODE ASC": every unit, in use or not.
BoundSql TradingUnitListQuery(const ListFilter& f);
// The selection dialog: units in use; the key is matched (with regard to case) in code, name,
// contact, phone, address and mnemonic code.
QString TradingUnitPickPlaceholder();
BoundSql TradingUnitPickQuery(const PickFilter& f);

class TradingUnitService {
public:
    explicit TradingUnitService(Tdm& dm) : m_dm(dm) {}

    // "K" + five digits; empty when it cannot be derived (the data module has said why).
    QString nextCode();
    TradingUnitInput load(const QString& code);

    // The dialog's checks except the question before disabling. Throws InputError.
    // With an automatic code the code is not looked up: the save draws the next one on a clash.
    void check(const TradingUnitInput& in, bool adding, bool autoCode = false);
    static bool disables(const TradingUnitInput& in);
    // New unit with YSMONEY = YFMONEY = 0; returns the code stored.
    QString saveNew(const TradingUnitInput& in, bool autoCode);
    // Changes the unit's own row only: bills keep the names and addresses they were saved with.
    void saveEdit(const TradingUnitInput& in);

    // Named in a purchase, sales or other stock bill header (receipts and payments do not count).
    bool isUsed(const QString& code);
    // BUSBILL, RKBILL and ZLCUSTOM in one transaction; receipts keep their UNITCODE.
    QString changeCode(const QString& oldCode, const QString& newCode);
    void remove(const QString& code);
    bool anyListed(const ListFilter& f);
    // The mnemonic codes of the listed units.
    int makeIMCodes(const ListFilter& f);
    void setAutoCode(bool on); // AutoCusCode

    // vxcli put: the dialog's checks on the given columns, IMCODE from CUSNAME when missing;
    // the balances are never changed by an update.
    void checkRow(Row& row, bool inserting);

private:
    Tdm& m_dm;
};

class TradingUnitFlow {
public:
    explicit TradingUnitFlow(Tdm& dm);
    TradingUnitFlow(Tdm& dm, Messages& messages);

    InputCheck CheckData(const TradingUnitInput& in, bool adding, bool autoCode = false);
    bool SaveAddRecord(const TradingUnitInput& in, bool autoCode, QString* savedCode = nullptr);
    bool SaveEditRecord(const TradingUnitInput& in);
    QString EditCode(const QString& oldCode);
    // EditRecord on the list: false (after the warning) when the list has no current row.
    bool CanEdit(const QString& code);
    // The current row's code (empty when the list is empty).
    bool DelRecord(const QString& code);
    bool MakeIMCodes(const ListFilter& f);

private:
    Messages& m_msg;
    TradingUnitService m_svc;
};

} // namespace vx::masterdata
