#pragma once

// A list with a category tree whose search and category choice are a bound filter (never SQL
// text typed by the user): trading units and employees.

#include "masterdata/MasterCommon.h"
#include "ui/UnitBaseManager.h"

#include <functional>

namespace vx::masterdata {

class TfrmFilteredListManager : public TfrmBaseBaseInfoLeftManager {
    Q_OBJECT
public:
    struct ListSource {
        QString table;     // "ZLCUSTOM"
        QString keyColumn; // "CUSCODE"
        std::function<const QList<SearchField>&()> searchFields;
        std::function<BoundSql(const ListFilter&)> listQuery;
    };

    TfrmFilteredListManager(AppContext& ctx, const QString& formName, const QString& caption,
                            ListSource source, QWidget* parent = nullptr);

    void RefreshRecord(const ListFilter& AFilter) override;
    void FillComboBoxField() override;
    const ListFilter& filter() const { return m_filter; }

protected:
    // Reopens the list under the current filter and moves to the row of this key, if given.
    void reload(const QString& locateKey = {});
    QString currentKey() const;

    ListFilter m_filter;

private:
    ListSource m_source;
};

} // namespace vx::masterdata
