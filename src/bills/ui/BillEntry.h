#pragma once

// How a list window opens the entry window of its bill type: a modal dialog over the list.

#include <QString>

#include <memory>

class QWidget;

namespace vx {

struct AppContext;

namespace bills {

enum class EntryMode { Add, Edit, View };

class TfrmBaseBillForm;

// The entry window of `billType` ("JH", "XS", ...), not yet opened; null for a type without one.
std::unique_ptr<TfrmBaseBillForm> CreateBillEntry(AppContext& ctx, QWidget* parent, const QString& billType);

// Opens the entry window of `billType` ("JH", "XS", ...) in `mode` for `billCode` (empty when
// adding) and returns when it is closed. True when a bill was saved, confirmed or changed, so the
// list reloads.
bool OpenBillEntry(AppContext& ctx, QWidget* parent, const QString& billType, EntryMode mode,
                   const QString& billCode = {});

} // namespace bills
} // namespace vx
