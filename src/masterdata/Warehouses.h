#pragma once

// Warehouses (ZLCKINFO): the name is the key, and bills and stock rows store the name itself,
// so a rename rewrites them. WarehouseService throws UserError / InputError; WarehouseFlow shows
// every message.

#include "masterdata/MasterCommon.h"

namespace vx {
class Tdm;
class Messages;
} // namespace vx

namespace vx::masterdata {

// The fields of the input dialog as typed.
struct WarehouseInput {
    QString name;             // edtCode "仓库名称"
    QString addr;             // edtAddr
    QString keeper;           // edtMan, an employee's name
    QString phone;            // edtPhone
    QString state;            // cbbState, "启用" or "停用"
    QString note;             // edtNote
    bool makeDefault = false; // btnDefault "设为默认仓库"
};

// "SELECT * FROM ZLCKINFO WHERE 1=1" (no search bar, no order).
BoundSql WarehouseListQuery();

class WarehouseService {
public:
    explicit WarehouseService(Tdm& dm) : m_dm(dm) {}

    // makeDefault tells whether it is the default warehouse.
    WarehouseInput load(const QString& name);
    // The dialog's checks; throws InputError.
    void check(const WarehouseInput& in, bool adding);
    // With makeDefault the name becomes DefaultCK (SysSet.ini and memory) before the commit.
    void saveNew(const WarehouseInput& in);
    // Updates the warehouse in.name (the name itself changes only through rename()).
    void saveEdit(const WarehouseInput& in);

    // "修改名称": every bill header, both transfer columns, the stock rows and the warehouse row
    // in one transaction. Returns the new name (trimmed); DefaultCK is left as it is.
    QString rename(const QString& oldName, const QString& newName);
    // A bill header, a transfer's target or a stock row names the warehouse (a transfer's source
    // does not count).
    bool isUsed(const QString& name);
    // Throws UserError when used.
    void remove(const QString& name);
    // The default warehouse DefaultCK; an empty name clears it.
    void setDefaultWarehouse(const QString& name);

private:
    Tdm& m_dm;
};

class WarehouseFlow {
public:
    explicit WarehouseFlow(Tdm& dm);
    WarehouseFlow(Tdm& dm, Messages& messages);

    InputCheck CheckData(const WarehouseInput& in, bool adding);
    bool SaveAddRecord(const WarehouseInput& in);
    bool SaveEditRecord(const WarehouseInput& in);
    // btnEditCode: asks for the new name; returns it when renamed, else empty.
    QString EditName(const QString& oldName);
    // EditRecord on the list: false (after the warning) when the list has no current row.
    bool CanEdit(const QString& name);
    // The current row's name (empty when the list is empty).
    bool DelRecord(const QString& name);

private:
    Messages& m_msg;
    WarehouseService m_svc;
};

} // namespace vx::masterdata
