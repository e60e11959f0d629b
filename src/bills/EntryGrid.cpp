/*
 * A Qt table model over a list of BillLine rows, with columns taken from the bill type's
 * LineLayout; cells are formatted through LineRules only when data asks for them. An edit runs as
 * beginEdit, then typed for each change, then commit or revert. beginEdit takes one snapshot of
 * the row and the editor's opening text per cell, and every apply starts again from that snapshot,
 * so only the latest text counts. Row operations end an open edit, because the snapshot would no
 * longer match the row.
 */
#include "bills/EntryGrid.h"

#include <algorithm>

namespace vx::bills {

EntryGridModel::EntryGridModel(BillCode type, const SysSettings& set, int rows, QObject* parent)
    : QAbstractTableModel(parent), m_type(type), m_layout(LayoutOf(type)), m_set(set) {
    // Titles start empty, one per column, until setTitles or setHeaderData fills them.
    m_titles.resize(ColumnCount(m_layout));
    m_lines.resize(rows);
    for (int r = 0; r < rows; ++r)
        m_lines[r].sh = r + 1;
}

int EntryGridModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no item has children.
    return parent.isValid() ? 0 : int(m_lines.size());
}

int EntryGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount(m_layout);
}

bool EntryGridModel::isNumberColumn(int column) const {
    const auto f = FieldAtColumn(m_layout, column);
    return f && IsFigure(*f);
}

QString EntryGridModel::displayText(int row, int column) const {
    const auto f = FieldAtColumn(m_layout, column);
    if (!f || row < 0 || row >= m_lines.size())
        return {};
    return ShownText(m_lines.at(row), *f, m_set);
}

QString EntryGridModel::editText(int row, int column) const {
    const auto f = FieldAtColumn(m_layout, column);
    if (!f || row < 0 || row >= m_lines.size())
        return {};
    return EditText(m_lines.at(row), *f);
}

QVariant EntryGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    case Qt::EditRole:
        return editText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (isNumberColumn(index.column()))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant EntryGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole))
        return m_titles.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool EntryGridModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                   int role) {
    if (orientation != Qt::Horizontal || role != Qt::EditRole || section < 0 || section >= m_titles.size())
        return false;
    m_titles[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

void EntryGridModel::setTitles(const QStringList& titles) {
    for (int c = 0; c < m_titles.size(); ++c)
        m_titles[c] = titles.value(c);
    emit headerDataChanged(Qt::Horizontal, 0, int(m_titles.size()) - 1);
}

Qt::ItemFlags EntryGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const auto f = FieldAtColumn(m_layout, index.column());
    bool editable = false;
    // Only the goods code, count, price, discount, discounted price, money and note take typing;
    // the row number, the other goods texts, the stock quantity and the unit cost are read-only.
    if (f)
        switch (*f) {
        case LineField::SpCode:
        case LineField::PdQty:
        case LineField::Price:
        case LineField::Jk:
        case LineField::JkPrice:
        case LineField::Money:
        case LineField::Note:
            editable = true;
            break;
        case LineField::Qty:
            // A stock-taking difference follows from the count.
            editable = m_layout != LineLayout::StockTaking;
            break;
        default:
            break;
        }
    return editable ? base | Qt::ItemIsEditable : base;
}

void EntryGridModel::rowChanged(int row) {
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void EntryGridModel::setLine(int row, const BillLine& line) {
    if (row < 0 || row >= m_lines.size())
        return;
    // The row number survives the replacement; an edit open on this row is dropped because its
    // snapshot is stale.
    const std::optional<qint64> sh = m_lines[row].sh;
    m_lines[row] = line;
    m_lines[row].sh = sh;
    if (row == m_editRow)
        m_editRow = -1;
    rowChanged(row);
}

void EntryGridModel::clear(int rows) {
    beginResetModel();
    m_lines = QList<BillLine>(rows < 0 ? m_lines.size() : rows);
    for (int r = 0; r < m_lines.size(); ++r)
        m_lines[r].sh = r + 1;
    m_editRow = -1;
    endResetModel();
}

bool EntryGridModel::fill(const QList<BillLine>& rows) {
    beginResetModel();
    for (int r = 0; r < m_lines.size(); ++r) {
        // The grid keeps its size, and each row gets its position as its number; 3 rows into a
        // 2-row grid fill both rows and return false.
        BillLine l = r < rows.size() ? rows[r] : BillLine{};
        l.sh = r + 1;
        m_lines[r] = l;
    }
    m_editRow = -1;
    endResetModel();
    return rows.size() <= m_lines.size();
}

void EntryGridModel::showStored(const QList<BillLine>& lines) {
    beginResetModel();
    // A bill stored with more lines than the grid has rows (vxcli writes any number) shows them
    // all: a save of fewer would total only those.
    const int rows = int(std::max(m_lines.size(), lines.size()));
    m_lines = QList<BillLine>(rows);
    qint64 last = 0;
    for (int r = 0; r < rows; ++r) {
        if (r < lines.size()) {
            m_lines[r] = lines[r];
            m_lines[r].spCode = lines[r].spCode.trimmed();
            // Stored numbers are kept, and only lines without one get their position; stored
            // numbers 5 and 9 in a 4-row grid give rows 5, 9, 10 and 11.
            if (!m_lines[r].sh)
                m_lines[r].sh = r + 1;
        } else {
            m_lines[r].sh = last + 1;
        }
        last = *m_lines[r].sh;
    }
    m_editRow = -1;
    endResetModel();
}

void EntryGridModel::appendRow() {
    const int row = int(m_lines.size());
    beginInsertRows({}, row, row);
    BillLine l;
    l.sh = row > 0 ? m_lines.last().sh.value_or(row) + 1 : 1;
    m_lines.append(l);
    endInsertRows();
}

void EntryGridModel::removeLine(int row) {
    if (row < 0 || row >= m_lines.size())
        return;
    beginRemoveRows({}, row, row);
    // The rows below keep their numbers; nothing is renumbered.
    m_lines.removeAt(row);
    m_editRow = -1;
    endRemoveRows();
}

void EntryGridModel::beginEdit(int row, int column) {
    // Repeated calls for the same cell keep the first snapshot, so each keystroke is applied to
    // the row as it was when the editor opened.
    if (row == m_editRow && column == m_editColumn)
        return;
    m_editRow = row;
    m_editColumn = column;
    m_before = m_lines.at(row);
    m_openedWith = editText(row, column);
}

EntryGridModel::Edit EntryGridModel::apply(int row, int column, const QString& text) {
    const auto f = FieldAtColumn(m_layout, column);
    // The goods code is a search key, never written here.
    if (!f || *f == LineField::SpCode || *f == LineField::SH || row < 0 || row >= m_lines.size())
        return Edit::Unchanged;
    beginEdit(row, column);
    BillLine l = m_before;
    // Text equal to the opening text restores the snapshot without recalculating, so an untouched
    // cell keeps its exact stored value.
    if (text == m_openedWith) {
        m_lines[row] = l;
        rowChanged(row);
        return Edit::Unchanged;
    }
    if (std::optional<Currency>* figure = FigureOf(l, *f)) {
        // An emptied figure becomes no value, not zero.
        if (text.trimmed().isEmpty()) {
            figure->reset();
        } else if (const auto v = Currency::parse(text)) {
            *figure = *v;
        } else {
            // A text that does not parse, such as "-" while typing, shows the row as it was before
            // the editor opened; the edit stays open.
            m_lines[row] = m_before;
            rowChanged(row);
            return Edit::NotANumber;
        }
    } else if (QString* t = TextOf(l, *f)) {
        *t = text;
    }
    // The edited field decides how the rest of the row is derived; a typed money, for instance,
    // derives the price.
    RecalcAfterEdit(m_layout, l, *f, m_set);
    m_lines[row] = l;
    rowChanged(row);
    return Edit::Taken;
}

EntryGridModel::Edit EntryGridModel::typed(int row, int column, const QString& text) {
    return apply(row, column, text);
}

EntryGridModel::Edit EntryGridModel::commit(int row, int column, const QString& text) {
    const Edit e = apply(row, column, text);
    // Ending the session makes the next editor, on any cell, take a fresh snapshot.
    m_editRow = -1;
    return e;
}

void EntryGridModel::revert(int row) {
    // Only the row of the open edit has a snapshot to restore.
    if (row == m_editRow && row >= 0 && row < m_lines.size()) {
        m_lines[row] = m_before;
        rowChanged(row);
    }
    m_editRow = -1;
}

void EntryGridModel::applyDiscount(std::optional<Currency> jk) {
    // The open edit is ended because its snapshot predates the new figures.
    ApplyOneClickDiscount(m_lines, jk, m_set);
    m_editRow = -1;
    if (!m_lines.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

GridTotals EntryGridModel::totals() const {
    return SumLines(m_layout, m_lines, m_set);
}

QList<BillLine> EntryGridModel::linesToSave() const {
    QList<BillLine> out;
    for (const BillLine& l : m_lines)
        if (IsLineRow(m_layout, l))
            out.append(LineToSave(m_type, l));
    return out;
}

} // namespace vx::bills
