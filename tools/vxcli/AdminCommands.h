#pragma once

// vxcli backup, restore, clear and sql: the administration windows' commands for scripts and cron.

#include "data/CompanionClient.h"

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

// The answer of --trust-certificate to a companion certificate nothing else vouches for: yes for
// exactly `fingerprint` (colons and case aside), no for any other, with a hint on standard error.
// Throws AdminUsage when `fingerprint` is given but is no SHA-256 fingerprint.
CertificateConfirmation TrustOnly(const QString& fingerprint);

struct AdminUsage {
    QString text;
};
struct AdminFailure {
    QString text;
};

} // namespace vx::cli
