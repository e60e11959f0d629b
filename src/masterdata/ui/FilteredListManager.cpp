/*
 * Runs a list window whose contents come from a ListSource. RefreshRecord stores the filter,
 * reload asks the source's listQuery for bound SQL and opens it, and a row is then re-selected by
 * the source's key column. The search-field combo is filled from the source as well.
 */
#include "masterdata/ui/FilteredListManager.h"

#include "ui/DataGrid.h"

namespace vx::masterdata {

TfrmFilteredListManager::TfrmFilteredListManager(AppContext& ctx, const QString& formName,
                                                 const QString& caption, ListSource source, QWidget* parent)
    : TfrmBaseBaseInfoLeftManager(ctx, formName, caption, parent), m_source(std::move(source)) {}

QString TfrmFilteredListManager::currentKey() const {
    return DBGrid->text(m_source.keyColumn).trimmed();
}

void TfrmFilteredListManager::reload(const QString& locateKey) {
    const BoundSql q = m_source.listQuery(m_filter);
    if (!OpenList(q.sql, q.params))
        return;
    if (!locateKey.isEmpty()) {
        // locate returns a negative row when the key is not in the reopened list, and the current
        // row is then left wherever OpenList put it.
        const int row = DBGrid->query()->locate(m_source.keyColumn, locateKey);
        if (row >= 0)
            DBGrid->setCurrentRow(row);
    }
}

void TfrmFilteredListManager::RefreshRecord(const ListFilter& AFilter) {
    // A plain refresh keeps the current row in view.
    const bool plain = AFilter.classIds.isEmpty() && AFilter.key.trimmed().isEmpty();
    m_filter = AFilter;
    // currentKey() is evaluated as the argument, so the key is read from the grid before reload
    // reopens it. A filtered refresh passes an empty key, so no row is located.
    reload(plain ? currentKey() : QString());
}

void TfrmFilteredListManager::FillComboBoxField() {
    for (const SearchField& f : m_source.searchFields())
        addSearchField(f.enName, f.chName);
}

} // namespace vx::masterdata
