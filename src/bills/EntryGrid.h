#pragma once

// The lines of an entry window as a table model: typed rows (BillLine) that every bill type's
// grid shows, formatted only when a cell is displayed. An editor opens on a figure with every
// place it holds; what the user types is read once, when it is typed, and a cell nobody edited
// keeps its value exactly, so a bill loaded and saved untouched stores what it held.

#include "bills/LineRules.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace vx::bills {

class EntryGridModel : public QAbstractTableModel {
public:
    EntryGridModel(BillCode type, const SysSettings& set, int rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    LineLayout layout() const { return m_layout; }
    BillCode type() const { return m_type; }
    void setTitles(const QStringList& titles);
    // The column a field shows in, -1 where the layout has none.
    int column(LineField field) const { return GridColumn(m_layout, field); }
    // The cell is a figure the user types (digits and signs only).
    bool isNumberColumn(int column) const;

    // --- rows
    const QList<BillLine>& lines() const { return m_lines; }
    const BillLine& line(int row) const { return m_lines.at(row); }
    // Replaces a row; it keeps its own row number.
    void setLine(int row, const BillLine& line);
    // Every row emptied and numbered 1, 2, ... (rows: how many; -1 keeps the count).
    void clear(int rows = -1);
    // Rows filled in order, each keeping its own number; the rest emptied. False when rows
    // were left over.
    bool fill(const QList<BillLine>& rows);
    // A stored bill: its lines as they are, with their numbers (the grid grows to hold them
    // all); the rows after them empty and numbered on from the last line.
    void showStored(const QList<BillLine>& lines);
    // "增加表格行": one more row numbered after the last.
    void appendRow();
    void removeLine(int row);

    // --- editing a cell
    QString displayText(int row, int column) const;
    // What an editor opens with: the figure with every place it holds.
    QString editText(int row, int column) const;
    enum class Edit { Unchanged, Taken, NotANumber };
    // The editor's text while it is typed: the row shows what it would become (a text that is
    // no number yet, "-" or "1.", leaves the row as it was before the editor opened).
    Edit typed(int row, int column, const QString& text);
    // The editor closes with text: taken, or refused (the row as before the editor opened).
    Edit commit(int row, int column, const QString& text);
    // The editor closes without taking its text.
    void revert(int row);

    // "一键打折" over every row with goods.
    void applyDiscount(std::optional<Currency> jk);
    GridTotals totals() const;
    // The rows that become lines, as they are saved.
    QList<BillLine> linesToSave() const;

private:
    Edit apply(int row, int column, const QString& text);
    void rowChanged(int row);
    void beginEdit(int row, int column);

    const BillCode m_type;
    const LineLayout m_layout;
    const SysSettings& m_set;
    QList<BillLine> m_lines;
    QStringList m_titles;
    // The row as it was when its editor opened, and the text the editor opened with.
    int m_editRow = -1;
    int m_editColumn = -1;
    BillLine m_before;
    QString m_openedWith;
};

} // namespace vx::bills
