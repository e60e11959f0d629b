#pragma once

#include <QString>

namespace vx {

// How the companion reaches the database server to take copies through the engine.
struct EngineAccess {
    QString server; // "host/port" or "host"; empty: the file is copied as it lies
    QString user = QStringLiteral("SYSDBA");
    QString password;
    QString isql = QStringLiteral("isql-fb");
    QString nbackup = QStringLiteral("nbackup");
};

// A consistent copy of an account-set file that the database server may be writing: the engine
// is asked to stop writing the main file (ALTER DATABASE BEGIN BACKUP, through isql), the file is
// copied, the engine resumes (END BACKUP, always), and the copy is fixed up into a normal
// database (nbackup -F). The copy lies in `workDir` and goes with the object. Throws
// std::runtime_error with the text for the user.
class EngineSnapshot {
public:
    EngineSnapshot(const EngineAccess& access, const QString& source, const QString& workDir);
    ~EngineSnapshot();
    EngineSnapshot(const EngineSnapshot&) = delete;
    EngineSnapshot& operator=(const EngineSnapshot&) = delete;

    const QString& path() const { return m_path; }

private:
    QString m_path;
};

} // namespace vx
