#include "masterdata/ui/FilteredListManager.h"

#include "masterdata/GridQuery.h"
#include "masterdata/ui/DataGrid.h"

namespace vx {

TfrmFilteredListManager::TfrmFilteredListManager(AppContext& ctx, const QString& formName, const QString& caption,
                                                 ListSource source, QWidget* parent)
    : TfrmBaseBaseInfoLeftManager(ctx, formName, caption, parent), m_source(std::move(source))
{
}

QString TfrmFilteredListManager::currentKey() const { return DBGrid->text(m_source.keyColumn).trimmed(); }

void TfrmFilteredListManager::reload(const QString& locateKey)
{
    const BoundSql q = m_source.listQuery(m_filter);
    if (!OpenList(q.sql, q.params))
        return;
    if (!locateKey.isEmpty()) {
        const int row = DBGrid->query()->locate(m_source.keyColumn, locateKey);
        if (row >= 0)
            DBGrid->setCurrentRow(row);
    }
}

void TfrmFilteredListManager::RefreshRecord(const QString& AWhere)
{
    if (!AWhere.trimmed().isEmpty()) {
        OpenList(ListSql(QStringLiteral("SELECT * FROM ") + m_source.table, AWhere,
                         QStringLiteral(" ORDER BY ") + m_source.keyColumn + QStringLiteral(" ASC")));
        return;
    }
    m_filter = ListFilter{};
    reload(currentKey());
}

void TfrmFilteredListManager::ClassChanged()
{
    m_filter = ListFilter{};
    for (int id : tvClass->selectedSubtree())
        m_filter.classIds.append(id);
    reload();
}

void TfrmFilteredListManager::FillComboBoxField()
{
    for (const SearchField& f : m_source.searchFields())
        addSearchField(f.enName, f.chName);
}

void TfrmFilteredListManager::SearchRecord(const QString& AFieldName, const QString& AKey, bool AExact)
{
    m_filter = ListFilter{};
    m_filter.field = AFieldName;
    m_filter.key = AKey;
    m_filter.exact = AExact;
    reload();
}

} // namespace vx
