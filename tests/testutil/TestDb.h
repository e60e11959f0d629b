#pragma once

// Fresh account sets for tests: a private program folder with Data/ made from the schema
// scripts, and a private Firebird server on loopback for the network modes.

#include "data/FbDatabase.h"
#include "data/UnitDm.h"
#include "testutil/ScriptedMessages.h"

#include <QTemporaryDir>

#include <memory>

namespace vx::test {

// A program folder in a temporary directory with Data/vxSale.FDB and Data/MUTILDB.FDB.
// The template is built once per test process and copied, so each test starts clean.
class TempAppDir {
public:
    TempAppDir();
    QString appPath() const { return m_appPath; } // ends with '/'
    QString dataDir() const { return m_appPath + QStringLiteral("Data/"); }
    // Copies the template to Data/<name>.FDB and returns its path (no list row).
    QString addAccountSetFile(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QString m_appPath;
};

// A program folder with one account set "测试账套" and a data module connected to it in
// local mode, with settings loaded (InitVar) and the operator admin logged in.
class DmFixture {
public:
    DmFixture();
    ~DmFixture();
    Tdm& dm() { return *m_dm; }
    db::Attachment& conn() { return m_dm->conn(); }
    ScriptedMessages& messages() { return m_messages; }
    const TempAppDir& app() const { return m_app; }
    QString dbPath() const { return m_dbPath; }

    // Runs one statement with no parameters in its own transaction.
    void exec(const QString& sql);
    // The first column of the first row as text ("" when there is no row).
    QString scalar(const QString& sql);

private:
    TempAppDir m_app;
    ScriptedMessages m_messages;
    QString m_dbPath;
    std::unique_ptr<Tdm> m_dm;
};

// A Firebird server of our own, started on a free loopback port the first time it is asked
// for and stopped when the test process ends. Its SYSDBA password is password().
class PrivateServer {
public:
    static PrivateServer& instance();
    int port() const { return m_port; }
    QString password() const { return QStringLiteral("vxTest-7391"); }
    QString user() const { return QStringLiteral("SYSDBA"); }
    // A folder the server may open databases in (readable by the server process).
    QString dataDir() const { return m_root + QStringLiteral("/data/"); }
    // Stops the server process, and starts it again on the same port and folder, as an
    // administrator restarting the database server would.
    void stop();
    void start();
    ~PrivateServer();

private:
    PrivateServer();
    bool startOn(int port);
    QString m_root;
    int m_port = 0;
    qint64 m_pid = 0;
};

// A free TCP port on 127.0.0.1 (bound and released).
int FreeLoopbackPort();

} // namespace vx::test
