#pragma once

// Bill numbers: the type's prefix, today's date and a serial per prefix, table and day
// ("XS.20261213-00001").

#include <QString>

namespace vx::db {
class Attachment;
class Transaction;
} // namespace vx::db

namespace vx::bills {

// The number after maxNo, the largest of today's numbers under head ("XS.20261213"); the first
// when there is none yet. A serial that is no number throws db::DbError rather than restart.
QString NextBillCode(const QString& head, const QString& maxNo);

// The next number of `field` in `table` for a prefix ("XS."); empty when one of them is blank.
// Within the caller's transaction, so that the number and the insert see the same state.
QString GetBillCode(db::Attachment& att, db::Transaction& tr, const QString& table, const QString& field,
                    const QString& prefix);
// In a read-only transaction of its own: the number a new bill shows before it is saved.
QString GetBillCode(db::Attachment& att, const QString& table, const QString& field, const QString& prefix);

} // namespace vx::bills
