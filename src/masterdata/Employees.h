#pragma once

// Employees (ZLEMPLOYEE), the handlers of bills and keepers of warehouses: the rules behind the
// list window, the input dialog with its default-handler switch, and the selection dialog.
// EmployeeService throws UserError / InputError; EmployeeFlow shows every message.

#include "data/Rows.h"
#include "masterdata/MasterCommon.h"

#include <QDate>

namespace vx {
class Tdm;
class Messages;
} // namespace vx

namespace vx::masterdata {

// The fields of the input dialog as entered.
struct EmployeeInput {
    QString code;             // edtCode, the staff number
    QString name;             // edtName
    QString sex;              // cbbSex, "男性" or "女性"
    QString phone;            // edtPhone
    QString addr;             // edtAddr
    QDate inDate;             // dDate
    QString state;            // cbbState, "在职" or "离职"
    QString category;         // edtClass, the department "2)销售部"
    QString note;             // mmNote
    bool makeDefault = false; // btnDefault "设为单据的默认经手人"
};

const QList<SearchField>& EmployeeSearchFields();
// "SELECT * FROM ZLEMPLOYEE WHERE ... ORDER BY EMPCODE ASC": employed or not.
BoundSql EmployeeListQuery(const ListFilter& f);
// The selection dialog: employed staff only; the key is matched in staff number, name, phone,
// address and mnemonic code.
QString EmployeePickPlaceholder();
BoundSql EmployeePickQuery(const PickFilter& f);

class EmployeeService {
public:
    explicit EmployeeService(Tdm& dm) : m_dm(dm) {}

    // "E" + five digits; empty when it cannot be derived.
    QString nextCode();
    // The dialog's fields for the employee, makeDefault telling whether it is the default handler.
    EmployeeInput load(const QString& code);

    // The dialog's checks; throws InputError. Names may repeat.
    // With an automatic code the staff number is not looked up: the save draws the next one on
    // a clash.
    void check(const EmployeeInput& in, bool adding, bool autoCode = false);
    // A new employee; with makeDefault the name becomes the default handler (SysSet.ini and
    // memory) before the row is committed. An automatic staff number that another workstation
    // stored first is drawn again. Returns the staff number stored.
    QString saveNew(const EmployeeInput& in, bool autoCode);
    // Updates the employee found by originalCode, the staff number included (refused when
    // another employee has the new one). Bills name handlers by text and are not touched.
    void saveEdit(const QString& originalCode, const EmployeeInput& in);

    // No usage test: bills keep the handler's name.
    void remove(const QString& code);
    bool anyListed(const ListFilter& f);
    int makeIMCodes(const ListFilter& f);
    void setAutoCode(bool on); // AutoEmpCode
    // The default handler DefaultEmp (SysSet.ini and memory); an empty name clears it.
    void setDefaultHandler(const QString& name);

    // vxcli put: the dialog's checks on the given columns, IMCODE from EMPNAME when missing.
    void checkRow(Row& row, bool inserting);

private:
    void makeDefaultIfAsked(const EmployeeInput& in);
    Tdm& m_dm;
};

class EmployeeFlow {
public:
    explicit EmployeeFlow(Tdm& dm);
    EmployeeFlow(Tdm& dm, Messages& messages);

    InputCheck CheckData(const EmployeeInput& in, bool adding, bool autoCode = false);
    bool SaveAddRecord(const EmployeeInput& in, bool autoCode, QString* savedCode = nullptr);
    bool SaveEditRecord(const QString& originalCode, const EmployeeInput& in);
    // EditRecord on the list: false (after the warning) when the list has no current row.
    bool CanEdit(const QString& code);
    // The current row's staff number (empty when the list is empty).
    bool DelRecord(const QString& code);
    bool MakeIMCodes(const ListFilter& f);

private:
    Messages& m_msg;
    EmployeeService m_svc;
};

} // namespace vx::masterdata
