#pragma once

// A demo account set: a small trading firm with a workshop, its master data and a few months of
// bills of every type, entered through the same services as the windows, so that every stock
// figure is what the bills post. Deterministic for a given seed and end date.

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace vx {
class Tdm;
}

namespace vx::demo {

struct DemoOptions {
    int goods = 300;         // at least 40
    int days = 91;           // history length, ending with `today`; at least 21
    quint32 seed = 20260101; // same seed, same firm
    QDate today = QDate::currentDate();
};

// Counted while generating; `confirmed` holds the bills in the order they were posted.
struct DemoSummary {
    int goods = 0, customers = 0, suppliers = 0, employees = 0, warehouses = 0;
    int bills = 0, drafts = 0;
    QStringList confirmed;
};

// done out of total steps, and what is being made.
using DemoProgress = std::function<void(int done, int total, const QString& step)>;

// Fills the open, empty account set of `dm` (its operator names the bills). Throws what the
// services throw.
DemoSummary FillDemoData(Tdm& dm, const DemoOptions& options, const DemoProgress& progress = {});

// Opens account set `name` of the local program folder `appPath` on a data module of its own
// (so it may run off the window's thread) and fills it as operator admin.
DemoSummary FillDemoAccountSet(const QString& appPath, const QString& name, const DemoOptions& options,
                               const DemoProgress& progress = {});

// The description a demo account set is created with.
QString DemoAccountSetNote();

// Creates local account set `name` from the template, registered in the account-set list, and
// fills it. A failure removes the half-made set again and throws. `password` is the account
// set's password (the program's default password).
DemoSummary CreateDemoAccountSet(const QString& appPath, const QString& name, const QString& password,
                                 const DemoOptions& options, const DemoProgress& progress = {});

// Removes a local account set (file and list row) made by a demo run that did not finish.
void DiscardAccountSet(const QString& appPath, const QString& name);

} // namespace vx::demo
