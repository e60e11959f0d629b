/*
 * Runs the two stock corrections of the command line and returns the text to print.
 * IsStockCorrection accepts only the exact two words "stock recompute" or "stock set-cost". For
 * recompute, RunStockCorrection passes --ck and --sp untrimmed and reports the row count. For
 * set-cost, it needs both names and exactly one cost source, and sets one row's cost from that
 * source. Wrong options, and a missing purchase record, throw UserError.
 */
#include "StockCommands.h"

#include "bills/StockCorrections.h"
#include "common/Text.h"
#include "common/UserError.h"

namespace vx::cli {

using namespace vx::bills;

bool IsStockCorrection(const QStringList& words) {
    return words.size() == 2 && words[0] == QStringLiteral("stock") &&
           (words[1] == QStringLiteral("recompute") || words[1] == QStringLiteral("set-cost"));
}

QByteArray RunStockCorrection(Tdm& dm, const QStringList& words, const StockCorrection& c) {
    if (words[1] == QStringLiteral("recompute")) {
        const qint64 n = RecomputeStockQty(dm, c.ck, c.sp);
        return QStringLiteral("recomputed %1 stock rows").arg(n).toUtf8();
    }
    // Counts the cost sources given. For example, "--price 3 --from-goods" counts 2 and is
    // refused, and no source at all counts 0 and is refused too.
    const int ways = int(!c.price.isEmpty()) + int(c.fromGoods) + int(c.fromLastPurchase);
    if (c.ck.trimmed().isEmpty() || c.sp.trimmed().isEmpty() || ways != 1)
        throw UserError(
            MessageKind::Warning,
            QStringLiteral("stock set-cost takes --ck NAME --sp CODE and one of --price X, --from-goods, "
                           "--from-last-purchase"));
    const StockKey key{c.ck.trimmed(), c.sp.trimmed()};
    if (!c.price.isEmpty()) {
        SetStockCost(dm, key, CostAsShown(dm, c.price));
        return (QStringLiteral("商品编码： ") + key.sp + QStringLiteral(" 的平均成本价修改成功。")).toUtf8();
    }
    if (c.fromGoods) {
        SetStockCostFromGoods(dm, {key});
        return (QStringLiteral("商品编码： ") + key.sp + QStringLiteral(" 的商品成本价修改成功。")).toUtf8();
    }
    // A count of zero means no purchase record was found for the row. This is reported as
    // information, but it is still thrown, so the caller's exit code marks it as failed.
    if (SetStockCostFromLastPurchase(dm, {key}) == 0)
        throw UserError(MessageKind::Information, QStringLiteral("没有采购进货记录"));
    return QStringLiteral("当前库存成本价已更新为最后一次采购价。").toUtf8();
}

} // namespace vx::cli
