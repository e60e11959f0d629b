#include "bills/ui/BillEntry.h"

#include "ui/AppContext.h"

namespace vx::bills {

bool OpenBillEntry(AppContext& ctx, QWidget* parent, const QString& billType, EntryMode mode,
                   const QString& billCode) {
    (void)ctx, (void)parent, (void)billType, (void)mode, (void)billCode;
    return false;
}

} // namespace vx::bills
