/*
 * Builds the goods import dialog on the shared import base. It adds two wrapped instruction labels
 * to the notes area, then the column mappings, with the two prices and the two stock limits
 * flagged so their preview is rounded. A category combo and a fixed state combo follow. map()
 * gathers every combo into a GoodsImportMap, and runImport passes it with the loaded sheet to
 * ImportService::ImportGoods.
 */
#include "masterdata/ui/Unit_ImportSp.h"

#include "data/Categories.h"
#include "ui/AppContext.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace vx::masterdata {

TfrmExcelToSp::TfrmExcelToSp(AppContext& ctx, QWidget* parent)
    : TfrmImportBase(ctx, QStringLiteral("frmExcelToSp"), QStringLiteral("商品资料导入"), ImportKind::Goods,
                     parent) {
    // Each note becomes a word-wrapped label appended to the base's notes layout, so the steps
    // appear in the order of these calls.
    const auto note = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setWordWrap(true);
        notesLayout()->addWidget(l);
    };
    note(QStringLiteral("第一步：点击“打开要导入的EXCEL文件”按钮选择要导入的 "
                        "XLS文件，也可以点窗口底下的“打开导入模版”按钮查看表格的格式，一般只要有：编码、名称"
                        "、单价 这些列即可"));
    note(QStringLiteral(
        "第二步：在下面的下拉列表框中点击选择对应的EXCEL列名，会把对应的EXCEL列内容导入到软件对应的列中"));

    cbbSpCode = addMapping(QStringLiteral("商品编码"), "cbbSpCode");
    cbbSpSn = addMapping(QStringLiteral("商品条码"), "cbbSpSn");
    cbbSpName = addMapping(QStringLiteral("商品名称"), "cbbSpName");
    cbbSpKg = addMapping(QStringLiteral("规格型号"), "cbbSpKg");
    cbbSpDw = addMapping(QStringLiteral("计量单位"), "cbbSpDw");
    cbbPinPai = addMapping(QStringLiteral("品牌"), "cbbPinPai");
    cbbColor = addMapping(QStringLiteral("颜色"), "cbbColor");
    // A price mapping previews the column as it will be stored, rounded to the price display
    // format.
    cbbSpInPrice = addMapping(QStringLiteral("成本单价"), "cbbSpInPrice", MappedValue::Price);
    cbbSpOutPrice = addMapping(QStringLiteral("送货单价"), "cbbSpOutPrice", MappedValue::Price);
    // The stock limits are quantities, so their preview uses the quantity display format rather
    // than the price one.
    cbbHI = addMapping(QStringLiteral("库存上限"), "cbbHI", MappedValue::Quantity);
    cbbLOW = addMapping(QStringLiteral("库存下限"), "cbbLOW", MappedValue::Quantity);
    cbbSpNote = addMapping(QStringLiteral("备注"), "cbbSpNote");
    // Dropping this combo down opens the goods category dialog instead of showing sheet columns.
    cbbSpClass = addCategory(QStringLiteral("所属类别"), "cbbSpClass", ZlSpClassTable());
    cbbSpState =
        addFixed(QStringLiteral("使用状态"), "cbbSpState", {QStringLiteral("启用"), QStringLiteral("停用")});
}

GoodsImportMap TfrmExcelToSp::map() const {
    GoodsImportMap m;
    m.code = mapped(cbbSpCode);
    m.barcode = mapped(cbbSpSn);
    m.name = mapped(cbbSpName);
    m.spec = mapped(cbbSpKg);
    m.unit = mapped(cbbSpDw);
    m.brand = mapped(cbbPinPai);
    m.color = mapped(cbbColor);
    m.inPrice = mapped(cbbSpInPrice);
    m.outPrice = mapped(cbbSpOutPrice);
    m.hi = mapped(cbbHI);
    m.low = mapped(cbbLOW);
    m.note = mapped(cbbSpNote);
    m.category = mapped(cbbSpClass);
    m.state = mapped(cbbSpState);
    return m;
}

// A new ImportService over the shared data module is made for each import run.
ImportResult TfrmExcelToSp::runImport() {
    return ImportService(dm()).ImportGoods(sheet(), map());
}

} // namespace vx::masterdata
