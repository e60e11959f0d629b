#include "common/SystemErrors.h"

#include <QFileDevice>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vx {

QString SystemErrorText(int err) {
    switch (err) {
    case ENOSPC:
        return QStringLiteral("磁盘空间不足");
    case EDQUOT:
        return QStringLiteral("超出磁盘配额");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有访问权限");
    case EROFS:
        return QStringLiteral("文件系统为只读");
    case ENOENT:
        return QStringLiteral("文件或文件夹不存在");
    case EISDIR:
        return QStringLiteral("这是一个文件夹，不是文件");
    case ENOTDIR:
        return QStringLiteral("路径中有一项不是文件夹");
    case EIO:
        return QStringLiteral("磁盘读写错误");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件太多");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case EEXIST:
        return QStringLiteral("文件已存在");
    case EFBIG:
        return QStringLiteral("文件太大");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("文件正被使用");
    case EXDEV:
        return QStringLiteral("不能跨文件系统移动文件");
    default:
        break;
    }
    return QStringLiteral("系统错误 %1（%2）").arg(err).arg(QString::fromLocal8Bit(std::strerror(err)));
}

QString FileErrorText(const QIODevice& device) {
    // Qt words the cause with the system's text at the moment of the failure; errno itself
    // may have changed since.
    const QString recorded = device.errorString();
    for (int err : {ENOSPC, EDQUOT, EACCES, EPERM, EROFS, ENOENT, EISDIR, ENOTDIR, EIO, EMFILE, ENFILE,
                    ENAMETOOLONG, EEXIST, EFBIG, EBUSY, ETXTBSY, EXDEV})
        if (recorded.contains(QString::fromLocal8Bit(std::strerror(err)), Qt::CaseInsensitive))
            return SystemErrorText(err);
    const bool ownWords =
        std::any_of(recorded.begin(), recorded.end(), [](QChar c) { return c.unicode() >= 0x2E80; });
    if (ownWords)
        return recorded;
    QString kind = QStringLiteral("文件操作失败");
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
    if (recorded.isEmpty() || recorded.contains(QStringLiteral("Unknown error"), Qt::CaseInsensitive))
        return kind;
    return kind + QStringLiteral("（") + recorded + QStringLiteral("）");
}

} // namespace vx
