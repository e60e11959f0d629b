/*
 * Runs the modal goods picker for an entry window and returns the codes the user confirmed. A
 * picker closed without a choice (FIsSelect false) yields nothing. PickGoods browses all goods for
 * a null key and runs a search for any other key, including an empty one. PickGoodsOfBarcode lists
 * the goods matching one barcode and keeps the first chosen code.
 */
#include "bills/ui/GoodsPicking.h"

#include "bills/EntryLookups.h"
#include "masterdata/ui/Unit_SelectSp.h"
#include "ui/DataGrid.h"

#include <QLineEdit>

namespace vx::bills {

QStringList PickGoods(AppContext& ctx, QWidget* parent, const QString& mode, const QString& ckName,
                      const QString& key) {
    masterdata::TfrmSelectSp dlg(ctx, parent);
    dlg.FCKName = ckName;
    // Null and empty differ here: searchGoods passes "" so that its search path is taken.
    if (key.isNull()) {
        dlg.ShowSpInfo(mode);
    } else {
        dlg.bIsSnScan = true; // the list is the search's, not the first node's
        dlg.PrepareSpInfo(mode);
        dlg.edtSearch->setText(key);
        dlg.Load(PickFilter{{}, key});
        dlg.exec();
    }
    return dlg.FIsSelect ? dlg.chosenCodes() : QStringList();
}

std::optional<QString> PickGoodsOfBarcode(AppContext& ctx, QWidget* parent, const QString& mode,
                                          const QString& ckName, const QString& sn) {
    masterdata::TfrmSelectSp dlg(ctx, parent);
    dlg.FCKName = ckName;
    dlg.bIsSnScan = true;
    dlg.PrepareSpInfo(mode);
    dlg.gdGrid->open(GoodsByBarcodeSql(), {{QStringLiteral("sSN"), sn}});
    dlg.exec();
    const QStringList codes = dlg.FIsSelect ? dlg.chosenCodes() : QStringList();
    // Cancelling, or confirming with nothing chosen, gives nullopt, and the scan stops.
    if (codes.isEmpty())
        return std::nullopt;
    return codes.first();
}

} // namespace vx::bills
