#pragma once

// vxcli backup, restore, clear and sql: the administration windows' commands for scripts and cron.

#include <QString>
#include <QStringList>

#include <functional>

namespace vx {
class Tdm;
}

namespace vx::cli {

struct AdminArgs {
    QStringList words; // the command and its words
    bool query = false, update = false;
    // Throws the CLI's failure for a missing right.
    std::function<void(const QString& module)> requireRight;
};

bool IsAdminCommand(const QString& cmd);
// Exit code; a wrong use throws AdminUsage, a refusal or failure AdminFailure.
int RunAdminCommand(Tdm& dm, const AdminArgs& a);

struct AdminUsage {
    QString text;
};
struct AdminFailure {
    QString text;
};

} // namespace vx::cli
