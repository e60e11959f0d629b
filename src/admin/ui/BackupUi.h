#pragma once

// Runs the long part of a backup or restore on a thread of its own while the window keeps
// drawing and shows the progress.

#include "admin/BackupFlows.h"

#include <memory>

class QProgressBar;
class QProgressDialog;
class QWidget;

namespace vx::admin {

// With a bar, the bar shows the progress; without, a small progress window over `parent` does.
JobRunner ProgressRunner(QWidget* parent, QProgressBar* bar = nullptr);

// The small progress window of a backup or restore (range 0..1000), shown.
std::unique_ptr<QProgressDialog> ShowProgressDialog(QWidget* parent);

} // namespace vx::admin
