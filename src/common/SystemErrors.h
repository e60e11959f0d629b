#pragma once

#include <QString>

class QIODevice;

namespace vx {

// The cause of a failed file or system call in words the user can act on (磁盘空间不足,
// 没有写入权限 ...), with the system's own text only for the rare causes without such words.
QString SystemErrorText(int err);

// Why an operation on `device` failed, from the reason it recorded at the failure; never an
// empty text or "Unknown error".
QString FileErrorText(const QIODevice& device);

} // namespace vx
