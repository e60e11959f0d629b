#pragma once

// A local database file filled in one long run (the demo account set): forced writes off while
// it is written, so that each of the many commits does not wait for the disk, and on again
// afterwards, with the file synced before the run counts as done.

#include <QString>

namespace vx::db {

class BulkLoadWrites {
public:
    // Switches forced writes of the file off (embedded attachment). Throws DbError.
    explicit BulkLoadWrites(const QString& path);
    // Switches them on again and syncs the file; call it after the last attachment of the run
    // is closed. Throws DbError.
    void finish();
    // When finish() was never reached (a failed run), forced writes are put back quietly.
    ~BulkLoadWrites();
    BulkLoadWrites(const BulkLoadWrites&) = delete;
    BulkLoadWrites& operator=(const BulkLoadWrites&) = delete;

private:
    QString m_path;
    bool m_finished = false;
};

} // namespace vx::db
