#pragma once

// vxcli demo NAME: a new account set holding the demo firm.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vx::cli {

// words: "demo" NAME [--goods N] [--days N]. Progress goes to standard error; returns what to
// print. A wrong word throws UserError; a failure of the generator leaves no account set behind.
QByteArray RunDemoCommand(const QString& appPath, const QStringList& words);

} // namespace vx::cli
