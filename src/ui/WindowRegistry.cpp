/*
 * Keeps the menu's windows in one hash keyed by the lower-cased action name. Lookups therefore
 * ignore case, and registering an action a second time replaces its earlier entry, whether page or
 * dialog.
 */
#include "ui/WindowRegistry.h"

namespace vx {

void WindowRegistry::addPage(const QString& action, const QString& windowClass, PageFactory make) {
    m_entries.insert(action.toLower(), Entry{action, windowClass, std::move(make), {}});
}

void WindowRegistry::addDialog(const QString& action, DialogRunner run) {
    m_entries.insert(action.toLower(), Entry{action, {}, {}, std::move(run)});
}

bool WindowRegistry::contains(const QString& action) const {
    return m_entries.contains(action.toLower());
}

const WindowRegistry::Entry* WindowRegistry::find(const QString& action) const {
    const auto it = m_entries.constFind(action.toLower());
    return it == m_entries.constEnd() ? nullptr : &it.value();
}

} // namespace vx
