/*
 * Declares the employee import dialog: the public combos for each field, map() to collect them,
 * and the runImport override the base class calls to import.
 */
#pragma once

// "职员信息EXCEL文件导入": employees from a worksheet.

#include "masterdata/ui/Unit_ImportBase.h"

namespace vx::masterdata {

class TfrmExceltoEmp : public TfrmImportBase {
    Q_OBJECT
public:
    explicit TfrmExceltoEmp(AppContext& ctx, QWidget* parent = nullptr);

    QComboBox* cbbCode;
    QComboBox* cbbName;
    QComboBox* cbbPhone;
    QComboBox* cbbAddr;
    QComboBox* cbbDate;
    QComboBox* cbbNote;
    QComboBox* cbbSex;
    QComboBox* cbbState;
    QComboBox* cbbClass;

    EmployeeImportMap map() const;

protected:
    ImportResult runImport() override;
};

} // namespace vx::masterdata
