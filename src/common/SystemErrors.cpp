/*
 * Turns the cause of a failed file or system call into text the user can act on, from one table
 * that maps errno values to words. SystemErrorText looks the number up directly. If the number is
 * not in the table, it gives the number and strerror's text. FileErrorText works from the reason
 * the device recorded at the failure instead. It matches that reason against strerror's text for
 * each table entry, keeps text already in the program's own characters, and otherwise names the
 * kind of QFileDevice failure with the recorded text in parentheses.
 */
#include "common/SystemErrors.h"

#include <QFileDevice>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vx {

namespace {

// The causes a user can act on, each in words; one table for both ways of learning the cause.
struct Cause {
    int err;
    const char16_t* text;
};
// Several errno values share one text (EACCES and EPERM, EMFILE and ENFILE, EBUSY and ETXTBSY).
// Both lookups return the first matching entry.
constexpr Cause kCauses[] = {
    {ENOSPC, u"磁盘空间不足"},
    {EDQUOT, u"超出磁盘配额"},
    {EACCES, u"没有访问权限"},
    {EPERM, u"没有访问权限"},
    {EROFS, u"文件系统为只读"},
    {ENOENT, u"文件或文件夹不存在"},
    {EISDIR, u"这是一个文件夹，不是文件"},
    {ENOTDIR, u"路径中有一项不是文件夹"},
    {EIO, u"磁盘读写错误"},
    {EMFILE, u"打开的文件太多"},
    {ENFILE, u"打开的文件太多"},
    {ENAMETOOLONG, u"文件名太长"},
    {EEXIST, u"文件已存在"},
    {EFBIG, u"文件太大"},
    {EBUSY, u"文件正被使用"},
    {ETXTBSY, u"文件正被使用"},
    {EXDEV, u"不能跨文件系统移动文件"},
};

} // namespace

QString SystemErrorText(int err) {
    for (const Cause& c : kCauses)
        if (c.err == err)
            return QString::fromUtf16(c.text);
    // An errno missing from the table yields its number and strerror's text, decoded from the
    // local 8-bit encoding.
    return QStringLiteral("系统错误 %1（%2）").arg(err).arg(QString::fromLocal8Bit(std::strerror(err)));
}

QString FileErrorText(const QIODevice& device) {
    // Qt words the cause with the system's text at the moment of the failure; errno itself
    // may have changed since.
    const QString recorded = device.errorString();
    for (const Cause& c : kCauses)
        if (recorded.contains(QString::fromLocal8Bit(std::strerror(c.err)), Qt::CaseInsensitive))
            return QString::fromUtf16(c.text);
    // Any character at or above U+2E80 marks the recorded text as already in the program's own
    // words, so it is returned unchanged.
    const bool ownWords =
        std::any_of(recorded.begin(), recorded.end(), [](QChar c) { return c.unicode() >= 0x2E80; });
    if (ownWords)
        return recorded;
    QString kind = QStringLiteral("文件操作失败");
    // Only a QFileDevice carries an error kind; other devices keep the generic 文件操作失败.
    if (const auto* file = qobject_cast<const QFileDevice*>(&device)) {
        switch (file->error()) {
        case QFileDevice::ReadError:
            kind = QStringLiteral("读取失败");
            break;
        case QFileDevice::WriteError:
        case QFileDevice::ResizeError:
            kind = QStringLiteral("写入失败（磁盘可能已满）");
            break;
        case QFileDevice::OpenError:
            kind = QStringLiteral("无法打开文件");
            break;
        case QFileDevice::PermissionsError:
            kind = QStringLiteral("没有访问权限");
            break;
        case QFileDevice::RenameError:
            kind = QStringLiteral("无法改名");
            break;
        case QFileDevice::RemoveError:
            kind = QStringLiteral("无法删除");
            break;
        default:
            break;
        }
    }
    // An empty or "Unknown error" reason adds nothing, so only the kind is returned. Since every
    // kind is a non-empty literal, the result is never empty.
    if (recorded.isEmpty() || recorded.contains(QStringLiteral("Unknown error"), Qt::CaseInsensitive))
        return kind;
    return kind + QStringLiteral("（") + recorded + QStringLiteral("）");
}

} // namespace vx
