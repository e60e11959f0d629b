#pragma once
// What the fuzz targets share: the input as Qt bytes, and a scratch file for the readers that
// open a path.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vx::fuzz {

inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// One file per fuzzing process, rewritten for every input.
inline QString ScratchFile(const QByteArray& bytes, const QString& suffix) {
    static const QString base =
        QDir::tempPath() + QStringLiteral("/vxfuzz-%1").arg(QCoreApplication::applicationPid());
    const QString path = base + suffix;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

// A broken invariant: reported like a crash so that libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

} // namespace vx::fuzz
