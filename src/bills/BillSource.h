#pragma once

// Filling an entry grid from the lines of another bill: the bill selection dialog's queries and
// what each chosen source line becomes in the target grid.

#include "bills/LineRules.h"
#include "data/ListFilter.h"

#include <QDate>

namespace vx {
class Tdm;
} // namespace vx

namespace vx::bills {

// The bills of a type dated within the period, whatever their state (the dialog's upper grid).
// XS, XT, JH and TH read BUSBILL, RK and CK read RKBILL, LR, LT and SC read LRBILL; other types
// throw std::invalid_argument.
BoundSql SourceBillsQuery(BillCode type, const QDate& from, const QDate& to);
// The lines of one of them (the lower grid), in line order.
BoundSql SourceLinesQuery(BillCode type, const QString& billCode);

// Whether `target` offers filling from `source`: TH from JH, XS from JH or RK, XT from XS, LT from
// LR, CK from RK.
bool CanFillFrom(BillCode target, BillCode source);

// The grid rows the chosen source lines become, in order (row numbers left empty: the grid
// numbers its rows), their figures as the source holds them. Returns, LT and CK: price = the
// source's 折后价 (else its unit price), quantity, amount, note. A delivery: price, quantity,
// discount, discounted price, amount, note and the unit cost (a receipt's SPINPRICE; from other
// stock-in the unit price, discount 1).
QList<BillLine> LinesFromSource(BillCode target, BillCode source, const QList<BillLine>& lines);

// The chosen lines of a stored bill, by SH, in the order given.
QList<BillLine> ReadSourceLines(Tdm& dm, BillCode source, const QString& billCode, const QList<qint64>& shs);

} // namespace vx::bills
