/*
 * Declares the goods import dialog. It has the public combos for each goods field, map() to
 * collect them, and the runImport override the base class calls to import.
 */
#pragma once

// "商品资料导入": goods from a worksheet.

#include "masterdata/ui/Unit_ImportBase.h"

namespace vx::masterdata {

class TfrmExcelToSp : public TfrmImportBase {
    Q_OBJECT
public:
    explicit TfrmExcelToSp(AppContext& ctx, QWidget* parent = nullptr);

    QComboBox* cbbSpCode;
    QComboBox* cbbSpSn;
    QComboBox* cbbSpName;
    QComboBox* cbbSpKg;
    QComboBox* cbbSpDw;
    QComboBox* cbbPinPai;
    QComboBox* cbbColor;
    QComboBox* cbbSpInPrice;
    QComboBox* cbbSpOutPrice;
    QComboBox* cbbHI;
    QComboBox* cbbLOW;
    QComboBox* cbbSpNote;
    QComboBox* cbbSpClass;
    QComboBox* cbbSpState;

    GoodsImportMap map() const;

protected:
    ImportResult runImport() override;
};

} // namespace vx::masterdata
