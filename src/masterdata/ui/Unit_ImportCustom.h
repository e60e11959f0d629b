/*
 * Declares the trading-unit import dialog. It has one public combo per importable field, so
 * callers and tests can read or set the mapping, map() collects them, and runImport overrides the
 * base hook to feed them to the import service.
 */
#pragma once

// "往来单位EXCEL文件导入": trading units from a worksheet.

#include "masterdata/ui/Unit_ImportBase.h"

namespace vx::masterdata {

class TfrmExcelToCustom : public TfrmImportBase {
    Q_OBJECT
public:
    explicit TfrmExcelToCustom(AppContext& ctx, QWidget* parent = nullptr);

    QComboBox* cbbCode;
    QComboBox* cbbName;
    QComboBox* cbbMan;
    QComboBox* cbbPhone;
    QComboBox* cbbAddr;
    QComboBox* cbbEmail;
    QComboBox* cbbFax;
    QComboBox* cbbURL;
    QComboBox* cbbBank;
    QComboBox* cbbBankNo;
    QComboBox* cbbTax;
    QComboBox* cbbNote;
    QComboBox* cbbClass;
    QComboBox* cbbState;

    CustomImportMap map() const;

protected:
    ImportResult runImport() override;
};

} // namespace vx::masterdata
