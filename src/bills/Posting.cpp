/*
 * Turns bill lines into stock postings and applies them to STOCKINFO. LinePostingSteps expands one
 * line into a step per stock side of its bill type. ApplyPostingStep computes the resulting row in
 * memory, and StockPoster::post reads, updates or inserts that row inside the caller's
 * transaction. Cost-carrying steps go through a locked read and MovingAverageCost, which works in
 * 128-bit integers and rounds once with divHalfEven; quantity-only steps are one relative update.
 * StockPoster prepares each of its four statements on first use and keeps it for later steps.
 */
#include "bills/Posting.h"
#include "common/Text.h"

#include <stdexcept>

namespace vx::bills {

namespace {

using i128 = __int128;

// q / d rounded to the nearest integer, halves to even.
i128 divHalfEven(i128 n, i128 d) {
    // Moving the sign into n keeps d positive, which the remainder correction and the comparison
    // with d below rely on.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    // Division truncates toward zero, so a negative n leaves a negative remainder; stepping q down
    // by one gives the floor instead. Example: n = -7, d = 2 gives q = -3, r = -1, corrected to q
    // = -4, r = 1.
    i128 q = n / d;
    i128 r = n % d;
    if (r < 0) {
        q -= 1;
        r += d;
    }
    // now n = q*d + r with 0 <= r < d
    const i128 twice = 2 * r;
    // More than half rounds up; exactly half rounds up only from an odd q. For 7/2, q = 3 and r =
    // 1, so twice == d and q is odd, giving 4; -7/2 stays at -4 because -4 is even.
    if (twice > d || (twice == d && (q % 2 != 0)))
        q += 1;
    return q;
}

} // namespace

Currency MovingAverageCost(Currency oldQty, Currency oldPrice, Currency newQty, Currency money,
                           StockDirection dir) {
    // A zero divisor is refused. ApplyPostingStep never asks for one, because it keeps the old
    // price when the new quantity is zero.
    if (newQty.isZero())
        throw std::domain_error("new quantity is zero");
    // Scale 10^8: money carries four places, the product eight.
    const i128 product = i128(oldQty.raw()) * i128(oldPrice.raw());
    // Multiplying by Currency::Scale lifts money to the product's eight places, so both terms add
    // at one scale; in 128 bits neither product of two 64-bit raws can overflow.
    const i128 m = i128(money.raw()) * Currency::Scale;
    // In units, holding 10 at 2 and taking in 15 for 30 makes 25 at (30 + 20) / 25 = 2; an out
    // step subtracts the money from the old value instead.
    const i128 numerator = dir == StockDirection::In ? m + product : product - m;
    // Dividing the eight-place numerator by the four-place quantity leaves four places, rounded
    // once here and not at each step.
    const i128 q = divHalfEven(numerator, i128(newQty.raw()));
    // The quotient is narrowed to qint64 only after this range check.
    if (q > std::numeric_limits<qint64>::max() || q < std::numeric_limits<qint64>::min())
        throw std::overflow_error("cost price overflow");
    return Currency::fromRaw(qint64(q));
}

StockRow ApplyPostingStep(const StockRow& old, const PostingStep& step) {
    // Starting from a copy keeps whatever the step does not touch, including the price on a
    // quantity-only step.
    StockRow out = old;
    out.exists = true;
    // An absent row counts as quantity zero and an empty price as zero, so a first posting starts
    // from nothing.
    const Currency oldQty = old.exists ? old.qty : Currency();
    const Currency oldPrice = old.price.value_or(Currency());
    // An out step from an empty or absent row gives a negative quantity; nothing here prevents it.
    out.qty = step.direction == StockDirection::In ? oldQty + step.qty : oldQty - step.qty;
    if (step.carriesCost) {
        // With nothing held before there is no old value to average, so the step's reference price
        // is taken, even over a price the row already had.
        if (oldQty.isZero())
            out.price = step.refPrice;
        else if (out.qty.isZero())
            out.price = oldPrice;
        else
            out.price = MovingAverageCost(oldQty, oldPrice, out.qty, step.money, step.direction);
    }
    return out;
}

namespace {

// CkName, and any value not listed, falls through to the header's ckName. The reference points
// into header, and the caller makes a trimmed copy at once.
const QString& warehouseOf(const BillHeader& header, WarehouseColumn column) {
    switch (column) {
    case WarehouseColumn::InCk:
        return header.inCk;
    case WarehouseColumn::OutCk:
        return header.outCk;
    case WarehouseColumn::CkName:
        break;
    }
    return header.ckName;
}

} // namespace

QList<PostingStep> LinePostingSteps(const BillTypeInfo& type, const BillHeader& header, const BillLine& line,
                                    bool confirm) {
    // Fields shared by every step of the line are filled once: texts are trimmed, and a missing
    // quantity or amount becomes a default Currency.
    PostingStep base;
    base.spCode = line.spCode.trimmed();
    base.qty = line.spQty.value_or(Currency());
    base.money = line.spMoney.value_or(Currency());
    base.spName = line.spName.trimmed();
    base.spKg = line.spKg.trimmed();
    base.spDw = line.spDw.trimmed();
    base.spSn = line.spSn.trimmed();
    base.spPinPai = line.spPinPai.trimmed();
    base.spColor = line.spColor.trimmed();
    // The bill type decides which line price becomes the reference price; with None the default
    // Currency stays.
    switch (type.referencePrice) {
    case ReferencePrice::JkPrice:
        base.refPrice = line.jkPrice.value_or(Currency());
        break;
    case ReferencePrice::SpPrice:
        base.refPrice = line.spPrice.value_or(Currency());
        break;
    case ReferencePrice::None:
        break;
    }

    QList<PostingStep> steps;
    // Each stock side gets one step, in the order the type lists them; a type with no sides yields
    // an empty list.
    for (const StockSide& side : type.stockSides) {
        PostingStep s = base;
        s.ckName = warehouseOf(header, side.warehouse).trimmed();
        // Cancellation posts each side in the opposite direction, so it takes back what
        // confirmation added or removed.
        s.direction = confirm ? side.direction : Opposite(side.direction);
        s.carriesCost = side.carriesCost;
        steps << s;
    }
    return steps;
}

// Holds the attachment by reference, so the poster must not outlive it.
struct StockPoster::Impl {
    db::Attachment& att;
    // Prepared on first use: a receipt never needs the quantity-only statement, a delivery
    // never the locked read.
    std::optional<db::Query> select, update, updateQty, insert;
    explicit Impl(db::Attachment& a) : att(a) {}

    // Prepares the statement the first time it is asked for and reuses it afterwards, so later
    // posts only rebind.
    db::Query& prepared(std::optional<db::Query>& q, const char16_t* sql) {
        if (!q)
            q.emplace(att, S(sql));
        return *q;
    }
};

StockPoster::StockPoster(db::Attachment& att) : d(std::make_unique<Impl>(att)) {}
StockPoster::~StockPoster() = default;

namespace {

// Binds the eight parameters that the updates and the insert share (key and goods texts) and
// returns the query for further binds.
db::Query& bindGoods(db::Query& q, const PostingStep& step) {
    return q.bind(QStringLiteral("sname"), step.ckName)
        .bind(QStringLiteral("scode"), step.spCode)
        .bind(QStringLiteral("n"), step.spName)
        .bind(QStringLiteral("kg"), step.spKg)
        .bind(QStringLiteral("dw"), step.spDw)
        .bind(QStringLiteral("sn"), step.spSn)
        .bind(QStringLiteral("pp"), step.spPinPai)
        .bind(QStringLiteral("c"), step.spColor);
}

} // namespace

void StockPoster::post(db::Transaction& tr, const PostingStep& step) {
    std::optional<StockRow> old;
    if (step.carriesCost) {
        // The cost needs the row as it is; the lock makes a concurrent poster wait for it.
        db::Query& sel = d->prepared(
            d->select,
            u"SELECT SPQTY, SPPRICE FROM STOCKINFO WHERE CKNAME=:sname AND SPCODE=:scode WITH LOCK");
        sel.bind(QStringLiteral("sname"), step.ckName).bind(QStringLiteral("scode"), step.spCode);
        sel.execute(tr);
        // When no row is found, old stays empty, which sends the step on to the insert at the end.
        if (sel.next()) {
            StockRow r;
            r.exists = true;
            r.qty = db::toCurrency(sel.value(0));
            // A NULL SPPRICE stays an empty price rather than zero.
            if (!db::isNull(sel.value(1)))
                r.price = db::toCurrency(sel.value(1));
            old = r;
        }
        // The cursor is closed before the update runs in the same transaction.
        sel.close();
        if (old) {
            const StockRow now = ApplyPostingStep(*old, step);
            db::Query& upd =
                d->prepared(d->update, u"UPDATE STOCKINFO SET SPNAME=:n, SPKG=:kg, SPDW=:dw, SPSN=:sn, "
                                       u"SPPINPAI=:pp, SPCOLOR=:c, SPQTY=:q, SPPRICE=:p "
                                       u"WHERE CKNAME=:sname AND SPCODE=:scode");
            bindGoods(upd, step)
                .bind(QStringLiteral("q"), now.qty)
                .bind(QStringLiteral("p"), now.price ? db::Value(*now.price) : db::Value(db::Null{}));
            upd.execute(tr);
            return;
        }
    } else {
        // A quantity alone is a plain sum: exact in NUMERIC(18,4), and the update itself locks
        // the row, so one statement does it.
        db::Query& upd = d->prepared(
            d->updateQty, u"UPDATE STOCKINFO SET SPNAME=:n, SPKG=:kg, SPDW=:dw, SPSN=:sn, SPPINPAI=:pp, "
                          u"SPCOLOR=:c, SPQTY=COALESCE(SPQTY, 0) + CAST(:d AS NUMERIC(18,4)) "
                          u"WHERE CKNAME=:sname AND SPCODE=:scode");
        // The delta is signed here: an out step adds minus the quantity. COALESCE makes a NULL
        // stored quantity count as zero.
        bindGoods(upd, step).bind(QStringLiteral("d"),
                                  step.direction == StockDirection::In ? step.qty : -step.qty);
        upd.execute(tr);
        // When no row matched, control falls through to the insert.
        if (upd.rowsAffected() > 0)
            return;
    }
    // Both paths reach this point only when the row is missing. Applied to an empty row, the step
    // gives a quantity of plus or minus its own. A cost step also gives the reference price, while
    // a quantity step leaves the price empty, stored as NULL.
    const StockRow now = ApplyPostingStep(StockRow{}, step);
    db::Query& ins = d->prepared(
        d->insert, u"INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, SPCOLOR, "
                   u"SPQTY, SPPRICE) VALUES (:sname, :scode, :n, :kg, :dw, :sn, :pp, :c, :q, :p)");
    bindGoods(ins, step)
        .bind(QStringLiteral("q"), now.qty)
        .bind(QStringLiteral("p"), now.price ? db::Value(*now.price) : db::Value(db::Null{}));
    ins.execute(tr);
}

} // namespace vx::bills
