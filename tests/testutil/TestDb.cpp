/*
 * Gives each test its own copy of prebuilt database files. cachedDataDir builds template files
 * once per schema hash in a shared temp directory. TempAppDir copies them into a temporary
 * application directory. DmFixture adds an account-set file there and opens a Tdm on it with
 * scripted messages, offering exec and scalar helpers. PrivateServer runs a Firebird server for
 * the whole process through a shell script on a free loopback port, and stop and start let a test
 * restart it on the same port.
 */
#include "testutil/TestDb.h"

#include "data/AccountSets.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTcpServer>
#include <QThread>

#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace vx::test {

namespace {

// Template files built once per schema and shared by every test process: ctest runs each test
// in its own process, and building the template takes seconds.
QString cachedDataDir() {
    static QString dir;
    static std::once_flag once;
    // call_once runs the hashing, locking and build at most once per process, even if several
    // threads ask for the directory.
    std::call_once(once, [] {
        QByteArray schema =
            (SchemaScript(QStringLiteral("vxSale.sql")) + SchemaScript(QStringLiteral("MUTILDB.sql")))
                .toUtf8();
        // The shipped report templates are part of the template account set too.
        for (const QString& name : QDir(QStringLiteral(":/db/reports")).entryList(QDir::Files, QDir::Name)) {
            QFile f(QStringLiteral(":/db/reports/") + name);
            if (f.open(QIODevice::ReadOnly))
                schema += name.toUtf8() + f.readAll();
        }
        // The key is the first 12 hex digits of a SHA-1 over both schema scripts plus each
        // report's name and content in name order. Any change yields a new directory, so templates
        // from another schema are not reused.
        const QString key =
            QString::fromLatin1(QCryptographicHash::hash(schema, QCryptographicHash::Sha1).toHex().left(12));
        const QString root = QDir::tempPath() + QStringLiteral("/vxtest-template-") + key + u'/';
        QDir().mkpath(root);
        // The lock spans processes, so a second test process waits here while the first builds and
        // then finds the ready marker. A stale time of 0 means the lock is never treated as stale,
        // so a long build is not taken over.
        QLockFile lock(root + QStringLiteral("build.lock"));
        lock.setStaleLockTime(0);
        lock.lock();
        // The empty ready file is created only after EnsureDataFiles returns. A build cut off
        // midway leaves no marker, and the next process builds again.
        if (!QFileInfo::exists(root + QStringLiteral("ready"))) {
            EnsureDataFiles(root);
            QFile ready(root + QStringLiteral("ready"));
            ready.open(QIODevice::WriteOnly);
        }
        lock.unlock();
        // The path ends in '/', so callers append file names to it directly.
        dir = root + QStringLiteral("Data/");
    });
    return dir;
}

void copyOrThrow(const QString& from, const QString& to) {
    // The old target is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw std::runtime_error(
            (QStringLiteral("cannot copy ") + from + QStringLiteral(" to ") + to).toStdString());
    // The copy is made readable and writable by its owner, whatever permissions the source had.
    QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

TempAppDir::TempAppDir() : m_dir(QDir::tempPath() + QStringLiteral("/vxtest-app-XXXXXX")) {
    m_appPath = m_dir.path() + u'/';
    QDir().mkpath(dataDir());
    const QString src = cachedDataDir();
    // copyOrThrow throws on failure, so construction either yields both the template file and the
    // list database or throws.
    copyOrThrow(src + TemplateFileName(), dataDir() + TemplateFileName());
    copyOrThrow(src + ListDatabaseFileName(), dataDir() + ListDatabaseFileName());
}

QString TempAppDir::addAccountSetFile(const QString& name) const {
    // For example, the name "X" gives dataDir()/X.FDB, a fresh copy of the template that replaces
    // any file already there.
    const QString path = dataDir() + name + QStringLiteral(".FDB");
    copyOrThrow(dataDir() + TemplateFileName(), path);
    return path;
}

DmFixture::DmFixture() {
    const QString name = QStringLiteral("测试账套");
    m_dbPath = m_app.addAccountSetFile(name);
    m_dm = std::make_unique<Tdm>(m_app.appPath(), m_messages);
    // CurDBName names the file just copied, and it is set before DataModuleCreate runs.
    m_dm->CurDBName = name;
    m_dm->DataModuleCreate();
    m_dm->CurUserCode = QStringLiteral("admin");
    m_dm->CurUserName = QStringLiteral("admin");
}

DmFixture::~DmFixture() {
    // The data module is destroyed in the destructor body, so it goes before m_app and m_messages
    // whatever the member order.
    m_dm.reset();
}

// Each call runs in its own committed transaction, so its changes are visible to later
// transactions.
void DmFixture::exec(const QString& sql) {
    db::Transaction tr(conn());
    db::Query q(conn(), sql);
    q.execute(tr);
    tr.commit();
}

QString DmFixture::scalar(const QString& sql) {
    db::Transaction tr(conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(conn(), sql);
    q.execute(tr);
    // The result is the first column of the first row as text. No rows gives an empty string,
    // which cannot be told apart from an empty value.
    const QString r = q.next() ? db::toText(q.value(0)) : QString();
    q.close();
    tr.commit();
    return r;
}

// The port is free only while s exists. The PrivateServer constructor therefore tries up to three
// fresh ports.
int FreeLoopbackPort() {
    QTcpServer s;
    if (!s.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0))
        throw std::runtime_error("no free port");
    return s.serverPort();
}

PrivateServer& PrivateServer::instance() {
    static PrivateServer server;
    return server;
}

PrivateServer::PrivateServer() {
    // The root includes the process id, so concurrent test processes get separate servers. Any
    // leftover directory with the same path is removed first.
    m_root = QDir::tempPath() + QStringLiteral("/vxtest-fbsrv-") +
             QString::number(QCoreApplication::applicationPid());
    QDir(m_root).removeRecursively();
    QDir().mkpath(m_root);
    for (int attempt = 0; attempt < 3 && m_pid == 0; ++attempt)
        startOn(FreeLoopbackPort());
    if (m_pid == 0)
        throw std::runtime_error("the private Firebird server did not start");
    QDir().mkpath(dataDir());
}

// The script prints the server's pid on standard output. toLongLong yields 0 for text that is not
// a number, so success needs exit code 0 and a non-zero pid.
bool PrivateServer::startOn(int port) {
    m_port = port;
    QProcess p;
    p.start(QStringLiteral("bash"), {QStringLiteral(VX_SOURCE_DIR "/scripts/fbserver.sh"),
                                     QStringLiteral("start"), m_root, QString::number(m_port), password()});
    p.waitForFinished(60000);
    if (p.exitCode() == 0)
        m_pid = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toLongLong();
    else
        qWarning("private server: %s", p.readAllStandardError().constData());
    return m_pid != 0;
}

void PrivateServer::stop() {
    QProcess p;
    p.start(QStringLiteral("bash"),
            {QStringLiteral(VX_SOURCE_DIR "/scripts/fbserver.sh"), QStringLiteral("stop"), m_root});
    p.waitForFinished(60000);
    // The pid is reset to 0 whatever the script's result, which is what lets start() try again.
    m_pid = 0;
}

// start() keeps m_port, so connections made earlier still name the right port. It makes up to 20
// tries, with 250 ms between failures.
void PrivateServer::start() {
    // The port may linger for a moment after the old process has gone.
    for (int attempt = 0; attempt < 20 && m_pid == 0; ++attempt)
        if (!startOn(m_port))
            QThread::msleep(250);
    if (m_pid == 0)
        throw std::runtime_error("the private Firebird server did not start again");
}

PrivateServer::~PrivateServer() {
    // Plain system() here: this runs during static destruction.
    const std::string cmd = "bash '" VX_SOURCE_DIR "/scripts/fbserver.sh' stop '" + m_root.toStdString() +
                            "' && rm -rf '" + m_root.toStdString() + "'";
    // The command's result is ignored.
    [[maybe_unused]] int rc = std::system(cmd.c_str());
}

} // namespace vx::test
