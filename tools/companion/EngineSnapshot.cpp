#include "EngineSnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>

#include <stdexcept>

namespace vx {
namespace {

constexpr int kEngineStepMs = 120000;

[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

// Runs a Firebird tool with the credentials in its environment, where no other user can read
// them; empty on success, else the tool's complaint on one line.
QString runTool(const EngineAccess& access, const QString& program, const QStringList& args,
                const QByteArray& input = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), access.user);
    env.insert(QStringLiteral("ISC_PASSWORD"), access.password);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(kEngineStepMs))
        return QStringLiteral("无法运行%1：%2").arg(program, process.errorString());
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(kEngineStepMs)) {
        process.kill();
        process.waitForFinished();
        return QStringLiteral("%1 没有按时结束。").arg(program);
    }
    // One line: the text travels back as one answer line.
    const QString out = QString::fromLocal8Bit(process.readAll()).simplified();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return out.isEmpty() ? QStringLiteral("%1 失败（%2）。").arg(program).arg(process.exitCode()) : out;
    return {};
}

// The engine statement through isql, which reaches a remote server (nbackup -L insists on
// local access to the file).
QString alterDatabase(const EngineAccess& access, const QString& database, const char* what) {
    return runTool(access, access.isql, {QStringLiteral("-q"), QStringLiteral("-bail"), database},
                   QByteArray("ALTER DATABASE ") + what + ";\n");
}

QString copyFile(const QString& from, const QString& to) {
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return out.errorString();
    QByteArray buffer(4 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            return in.errorString();
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n)
            return out.errorString();
    }
    if (!out.flush())
        return out.errorString();
    return {};
}

} // namespace

EngineSnapshot::EngineSnapshot(const EngineAccess& access, const QString& source, const QString& workDir) {
    const QString failed = QStringLiteral("无法通过数据库引擎复制账套：%1");
    if (!QDir().mkpath(workDir))
        fail(failed.arg(QStringLiteral("无法创建目录%1。").arg(workDir)));
    const QString database = access.server + u':' + QFileInfo(source).absoluteFilePath();
    if (const QString error = alterDatabase(access, database, "BEGIN BACKUP"); !error.isEmpty())
        fail(failed.arg(error));
    // The engine writes to the delta file now; the main file holds still until -N.
    m_path = QDir(workDir).filePath(QStringLiteral(".snapshot-") +
                                    QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".FDB"));
    const QString copyError = copyFile(source, m_path);
    const QString unlockError = alterDatabase(access, database, "END BACKUP");
    if (!copyError.isEmpty() || !unlockError.isEmpty()) {
        QFile::remove(m_path);
        fail(failed.arg(copyError.isEmpty() ? unlockError : copyError));
    }
    if (const QString error = runTool(access, access.nbackup, {QStringLiteral("-F"), m_path});
        !error.isEmpty()) {
        QFile::remove(m_path);
        fail(failed.arg(error));
    }
}

EngineSnapshot::~EngineSnapshot() {
    QFile::remove(m_path);
}

} // namespace vx
