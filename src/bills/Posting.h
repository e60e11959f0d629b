#pragma once

// The posting step: one bill line applied to one stock row of (warehouse, goods), with the
// moving-average cost for steps that carry cost. Every bill type posts through it.

#include "bills/BillModel.h"
#include "bills/BillTypes.h"
#include "common/Currency.h"
#include "data/FbDatabase.h"
#include "data/Retry.h"

#include <functional>
#include <memory>
#include <optional>

namespace vx::bills {

struct StockRow {
    bool exists = false;
    Currency qty;
    std::optional<Currency> price; // empty on a row only quantity steps have written
};

struct PostingStep {
    QString ckName;
    QString spCode;
    Currency qty;      // as stored; a stock-taking difference may be negative
    Currency money;    // line amount
    Currency refPrice; // the price taken when the row held nothing
    StockDirection direction = StockDirection::In;
    bool carriesCost = false;
    // Copies of the goods data written to the row: SPNAME SPKG SPDW SPSN SPPINPAI SPCOLOR.
    QString spName, spKg, spDw, spSn, spPinPai, spColor;
};

// (m + oldQty * oldPrice) / newQty for an in step, (oldQty * oldPrice - m) / newQty for an out
// step, computed exactly and rounded once to four places, halves to even.
Currency MovingAverageCost(Currency oldQty, Currency oldPrice, Currency newQty, Currency money,
                           StockDirection dir);

// What a step makes of a stock row (no database).
StockRow ApplyPostingStep(const StockRow& old, const PostingStep& step);

// The steps of one line on confirmation (confirm = true) or cancellation, in posting order
// (a transfer: receiving side first).
QList<PostingStep> LinePostingSteps(const BillTypeInfo& type, const BillHeader& header, const BillLine& line,
                                    bool confirm);

// Applies steps to STOCKINFO inside a caller's transaction. The stock row is read with a lock,
// so a concurrent poster waits for it instead of overwriting its result.
class StockPoster {
public:
    explicit StockPoster(db::Attachment& att);
    ~StockPoster();
    void post(db::Transaction& tr, const PostingStep& step);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace vx::bills
