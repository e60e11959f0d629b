/*
 * Shows the rows of a GridQuery in a table. A GridSortProxy sits between the query and the view,
 * and the public row numbers are the query's source rows, mapped through the proxy. m_columns
 * holds one setting per logical column, matching the query's display fields, and applyColumn
 * pushes each setting into the horizontal header. The footer shows per-column sums, either from a
 * Totals callback run after each open or by adding up the fetched rows. recalcFooter refills
 * m_sums, which GridFooter paints aligned with the header. The indicator, the delegate and the
 * export source read back through the grid's accessors.
 */
#include "ui/DataGrid.h"

#include "common/AppPaths.h"
#include "common/Common.h"
#include "common/GridLayout.h"
#include "data/ListFilter.h"
#include "data/UnitDm.h"
#include "spreadsheet/ExcelExport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace vx {

namespace {

// The smallest row height; setFontSize raises it to the font height plus 8. It is also the height
// of each indicator section and of the footer.
constexpr int kRowHeight = 22;
// The smallest header height; setFontSize raises it to the font height plus 6.
constexpr int kTitleHeight = 20;
const QColor kAlternate(0xF6, 0xF6, 0xF6);

// Number kinds are right-aligned by the delegate and exported as numbers; every other kind is
// left-aligned.
bool isNumberKind(ColumnKind k) {
    return k == ColumnKind::Integer || k == ColumnKind::Price || k == ColumnKind::Count ||
           k == ColumnKind::Money || k == ColumnKind::Discount;
}

// Null gives nullopt. A double goes through a four-decimal string, so 1.5 is parsed as "1.5000".
// Any other kind goes through db::toCurrency, and a value it refuses also gives nullopt, so the
// sums skip it and formatting falls back to plain text.
std::optional<Currency> asCurrency(const db::Value& v) {
    if (db::isNull(v))
        return std::nullopt;
    if (auto d = std::get_if<double>(&v))
        return Currency::parse(QString::number(*d, 'f', 4));
    try {
        return db::toCurrency(v);
    } catch (const db::DbError&) {
        return std::nullopt;
    }
}

} // namespace

// Any member not set here, such as width or footerSum, keeps its GridColumn default.
GridColumn MakeColumn(const QString& field, const QString& title, ColumnKind kind, bool visible) {
    GridColumn c;
    c.field = field;
    c.title = title;
    c.kind = kind;
    c.visible = visible;
    return c;
}

// ---------------------------------------------------------------- parts

// Formats, alignment and row colours of the cells.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    // Maps the index to its query row first, so a sorted view still formats the right row. A row
    // colour changes only the text colour, and an invalid colour leaves the palette as it is.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const int row = m_grid->m_proxy->mapToSource(index).row();
        option->text = m_grid->displayText(row, index.column());
        option->displayAlignment =
            Qt::AlignVCenter |
            (isNumberKind(m_grid->columnKind(index.column())) ? Qt::AlignRight : Qt::AlignLeft);
        const QColor c = m_grid->rowColor(row);
        if (c.isValid())
            option->palette.setColor(QPalette::Text, c);
    }

private:
    DataGrid* m_grid;
};

// The row indicator: the current row's arrow, or the check boxes of marked rows.
class GridIndicator : public QHeaderView {
public:
    // Section size starts at kRowHeight; setFontSize later changes the default size to the
    // font-based row height.
    explicit GridIndicator(DataGrid* grid) : QHeaderView(Qt::Vertical), m_grid(grid) {
        setSectionResizeMode(QHeaderView::Fixed);
        setDefaultSectionSize(kRowHeight);
        setMinimumSectionSize(1);
        // A click on the arrow column selects the row.
        setSectionsClickable(true);
    }
    // Set by updateIndicatorWidth in MarkRows mode. It widens the column from 12 to 22 pixels so
    // it can hold a check box.
    bool marks = false;
    QSize sizeHint() const override { return QSize(marks ? 22 : 12, kRowHeight); }

protected:
    // Only a left click in marks mode is handled here; anything else goes to the normal header
    // behaviour.
    void mousePressEvent(QMouseEvent* e) override {
        // A click on a row's box marks or unmarks that row, and only that row.
        const int row = logicalIndexAt(e->position().toPoint());
        if (!marks || e->button() != Qt::LeftButton || row < 0) {
            QHeaderView::mousePressEvent(e);
            return;
        }
        QTableView* view = m_grid->view();
        // The row is a proxy row, because the view's model is the proxy. The column stays where
        // the current index is, or 0 when nothing is current.
        const QModelIndex index = view->model()->index(row, std::max(0, view->currentIndex().column()));
        // NoUpdate moves the current row without clearing the other marks, and the Toggle on the
        // next line flips only this row.
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        view->selectionModel()->select(index, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
        viewport()->update();
    }

    // In marks mode every row gets a box that is checked when the row is selected; otherwise only
    // the current row gets the arrow.
    void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override {
        p->save();
        p->fillRect(rect, palette().button());
        p->setPen(palette().mid().color());
        p->drawLine(rect.topRight(), rect.bottomRight());
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
        QTableView* view = m_grid->view();
        if (marks) {
            QStyleOptionButton box;
            // A 13×13 box centred in the section.
            box.rect = QRect(rect.center().x() - 6, rect.center().y() - 6, 13, 13);
            box.state = QStyle::State_Enabled |
                        (view->selectionModel()->isRowSelected(logicalIndex, {}) ? QStyle::State_On
                                                                                 : QStyle::State_Off);
            style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, this);
        } else if (view->currentIndex().isValid() && view->currentIndex().row() == logicalIndex) {
            const QPoint c = rect.center();
            QPolygon arrow;
            // A small triangle pointing right, 8 pixels high and 4 wide, centred on the section.
            arrow << QPoint(c.x() - 2, c.y() - 4) << QPoint(c.x() + 2, c.y()) << QPoint(c.x() - 2, c.y() + 4);
            p->setPen(Qt::NoPen);
            p->setBrush(palette().text());
            p->drawPolygon(arrow);
        }
        p->restore();
    }

private:
    DataGrid* m_grid;
};

// The footer row under the table, kept aligned with the columns as they move and resize.
class GridFooter : public QWidget {
public:
    explicit GridFooter(DataGrid* grid) : QWidget(grid), m_grid(grid) {
        setObjectName(QStringLiteral("DBGridFooter"));
        setFixedHeight(kRowHeight);
    }

protected:
    // Draws one cell per visible column in visual order, placed by the header's section geometry.
    // The first visible column shows "合计", centred, when it has no sum of its own.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xEE, 0xEE, 0xEE));
        p.setPen(palette().mid().color());
        p.drawLine(rect().topLeft(), rect().topRight());
        GridView* view = m_grid->view();
        QHeaderView* header = view->horizontalHeader();
        // The viewport's top-left corner, converted into footer coordinates.
        // sectionViewportPosition already includes the horizontal scroll, so adding it to this
        // origin lines each cell up under its header section.
        const QPoint origin = view->viewport()->mapTo(m_grid, QPoint(0, 0)) - pos();
        const int left = origin.x();
        const int right = left + view->viewport()->width();
        // Clipping to the viewport's width keeps scrolled cells from painting over the indicator
        // column's area or past the right edge.
        p.setClipRect(QRect(left, 0, right - left, height()));
        p.setFont(view->font());
        bool first = true;
        for (int v = 0; v < header->count(); ++v) {
            const int c = header->logicalIndex(v);
            if (header->isSectionHidden(c))
                continue;
            const QRect cell(left + header->sectionViewportPosition(c), 0, header->sectionSize(c), height());
            p.setPen(palette().mid().color());
            p.drawLine(cell.topRight(), cell.bottomRight());
            QString text = m_grid->footerText(c);
            Qt::Alignment align = Qt::AlignVCenter | Qt::AlignRight;
            if (text.isEmpty() && first) {
                text = QStringLiteral("合计");
                align = Qt::AlignCenter;
            }
            // The "合计" label is offered only to the first visible column, whether or not that
            // column has a sum.
            first = false;
            if (text.isEmpty())
                continue;
            p.setPen(palette().text().color());
            p.drawText(cell.adjusted(3, 0, -4, 0), align, text);
        }
    }

private:
    DataGrid* m_grid;
};

// What the spreadsheet export writes: the visible columns and every row as shown.
class GridExportSource : public ExportSource {
public:
    // Takes a snapshot when it is built: every shown row (shownRows fetches them all) and the
    // visible columns in visual order. m_cols maps each export column back to a logical grid
    // column. Price, count and money columns carry the program's number formats; integer and
    // discount columns are numbers with no format.
    explicit GridExportSource(DataGrid& grid) : m_grid(grid) {
        m_rows = grid.shownRows();
        for (int c : grid.visualOrder()) {
            if (!grid.isColumnVisible(c))
                continue;
            m_cols.append(c);
            ExportColumn e;
            e.title = grid.columnTitle(c);
            switch (grid.columnKind(c)) {
            case ColumnKind::Price:
                e.kind = ExportKind::Number;
                e.format = grid.m_dm.Set.PriceSet;
                break;
            case ColumnKind::Count:
                e.kind = ExportKind::Number;
                e.format = grid.m_dm.Set.CountSet;
                break;
            case ColumnKind::Money:
                e.kind = ExportKind::Number;
                e.format = grid.m_dm.Set.MoneySet;
                break;
            case ColumnKind::Integer:
            case ColumnKind::Discount:
                e.kind = ExportKind::Number;
                break;
            case ColumnKind::Date:
            case ColumnKind::DateTime:
                e.kind = ExportKind::Date;
                break;
            default:
                e.kind = ExportKind::Text;
                break;
            }
            m_export.append(e);
        }
    }
    QList<ExportColumn> columns() const override { return m_export; }
    qsizetype rowCount() const override { return m_rows.size(); }
    // Indexes out of range give Null. Bool and Text columns are exported as the grid shows them,
    // so Bool gets the column's own true and false texts; other kinds pass the raw query value, so
    // numbers and dates keep their type.
    db::Value cell(qsizetype row, int column) const override {
        const int c = m_cols.value(column, -1);
        const int r = m_rows.value(row, -1);
        if (c < 0 || r < 0)
            return db::Null{};
        const ColumnKind k = m_grid.columnKind(c);
        if (k == ColumnKind::Bool || k == ColumnKind::Text)
            return m_grid.displayText(r, c);
        return m_grid.query()->value(r, m_grid.query()->displayFieldIndex(c));
    }

private:
    DataGrid& m_grid;
    QList<int> m_rows;
    QList<int> m_cols;
    QList<ExportColumn> m_export;
};

// ---------------------------------------------------------------- view

GridView::GridView(QWidget* parent) : QTableView(parent) {}

void GridView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    // The placeholder shows only when the model has no rows and an empty text has been set. It is
    // drawn centred, 30 pixels below the top.
    if (!model() || model()->rowCount() > 0 || emptyText.isEmpty())
        return;
    QPainter p(viewport());
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawText(viewport()->rect().adjusted(0, 30, 0, 0), Qt::AlignHCenter | Qt::AlignTop, emptyText);
}

// ---------------------------------------------------------------- grid

DataGrid::DataGrid(Tdm& dm, QWidget* parent) : QFrame(parent), m_dm(dm) {
    setObjectName(QStringLiteral("DBGrid"));
    // The query and the proxy are children of the grid; the proxy sorts the query's rows without
    // changing their source numbers.
    m_query = new GridQuery(dm.conn(), this);
    m_proxy = new GridSortProxy(this);
    m_proxy->setGridQuery(m_query);

    m_view = new GridView(this);
    m_view->setObjectName(QStringLiteral("DBGridView"));
    m_view->emptyText = QStringLiteral("暂无数据显示");
    // The custom indicator replaces the view's vertical header.
    m_indicator = new GridIndicator(this);
    m_view->setVerticalHeader(m_indicator);
    m_view->setModel(m_proxy);
    // The cells are read-only, and each click selects a whole row.
    m_view->setItemDelegate(new GridDelegate(this));
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setAlternatingRowColors(true);
    QPalette pal = m_view->palette();
    pal.setColor(QPalette::AlternateBase, kAlternate);
    m_view->setPalette(pal);
    m_view->setWordWrap(false);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* header = m_view->horizontalHeader();
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    // Sorting is enabled, but no column shows a sort indicator until the user clicks a header.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->setSortingEnabled(true);

    m_footer = new GridFooter(this);
    m_footer->hide();
    // The grid's own horizontal scroll bar, shown only with a footer so that it sits below the
    // sums.
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_hbar->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
    layout->addWidget(m_hbar);

    // The footer's own scroll bar stands in for the table's, below the sums.
    QScrollBar* inner = m_view->horizontalScrollBar();
    // Mirrors the inner bar's range. It shows only when the footer is visible and there is
    // something to scroll.
    connect(inner, &QScrollBar::rangeChanged, this, [this](int min, int max) {
        m_hbar->setRange(min, max);
        m_hbar->setPageStep(m_view->horizontalScrollBar()->pageStep());
        m_hbar->setVisible(!m_footer->isHidden() && max > min);
    });
    // The two connections keep both bars in step. setValue emits only on a change, so the echo
    // stops after one round.
    connect(inner, &QScrollBar::valueChanged, m_hbar, &QScrollBar::setValue);
    connect(m_hbar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    connect(inner, &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    // Records a user's resize in m_columns. A size of 0, as when a section is hidden, is not
    // stored, so the width survives hiding.
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
        if (newSize > 0 && logical < m_columns.size())
            m_columns[logical].width = newSize;
        m_footer->update();
    });
    connect(header, &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::geometriesChanged, m_footer, qOverload<>(&QWidget::update));

    // Passes on the query row, or -1 when there is no current index, and repaints the arrow.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                m_indicator->viewport()->update();
                emit currentRowChanged(current.isValid() ? m_proxy->sourceRow(current.row()) : -1);
            });
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, m_indicator->viewport(),
            qOverload<>(&QWidget::update));
    connect(m_view, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit rowDoubleClicked(m_proxy->sourceRow(index.row())); });
    // Footers that add up rows are recalculated each time more rows are fetched.
    connect(m_query, &GridQuery::rowsChanged, this, &DataGrid::recalcFooter);
    connect(m_query, &GridQuery::fetchFailed, this, &DataGrid::fetchFailed);
    // On every reset the sort indicator is cleared, and each column that both m_columns and the
    // query know gets its title, width and visibility again.
    connect(m_query, &QAbstractItemModel::modelReset, this, [this] {
        m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        // A reset header falls back to its default section size: the columns keep theirs.
        for (int c = 0; c < m_columns.size() && c < m_query->columnCount(); ++c)
            applyColumn(c);
    });

    // The font size comes from the settings; 0 or less falls back to 8 points in setFontSize.
    setFontSize(dm.Set.FontSize);
}

DataGrid::~DataGrid() {
    // The view goes first so that it does not read the model while the model goes.
    delete m_view;
    m_view = nullptr;
}

// ---------------------------------------------------------------- columns

void DataGrid::setColumns(const QList<GridColumn>& columns) {
    // Replaces every column setting and tells the query which fields to display. All sums become
    // empty, and the footer shows only if some column sums.
    m_columns = columns;
    QStringList fields;
    for (const GridColumn& c : columns)
        fields.append(c.field);
    m_query->setDisplayFields(fields);
    m_sums = QList<QString>(columns.size());
    QHeaderView* header = m_view->horizontalHeader();
    for (int c = 0; c < m_columns.size(); ++c) {
        // Puts each section back at its logical position. For example, if logical column 2 had
        // been dragged to visual 0, moveSection(0, 2) returns it to 2 before the next column is
        // checked.
        if (header->visualIndex(c) != c)
            header->moveSection(header->visualIndex(c), c);
        applyColumn(c);
    }
    showFooter();
}

void DataGrid::applyColumn(int c) {
    const GridColumn& col = m_columns[c];
    // An empty title shows the field name instead.
    m_query->setColumnTitle(c, col.title.isEmpty() ? col.field : col.title);
    QHeaderView* header = m_view->horizontalHeader();
    const int width = col.width;
    // A hidden column's width is left as stored, and the header section is resized only while the
    // column is visible.
    header->setSectionHidden(c, !col.visible);
    if (col.visible)
        header->resizeSection(c, width);
    m_columns[c].width = width;
}

// Matches the field name without regard to case and returns the first match, or -1 when there is
// none.
int DataGrid::column(const QString& field) const {
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QString DataGrid::columnTitle(int column) const {
    return m_query->columnTitle(column);
}

void DataGrid::setColumnTitle(int column, const QString& title) {
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].title = title;
    m_query->setColumnTitle(column, title);
}

// Reads the header, not m_columns, so it reflects the current state of the view.
bool DataGrid::isColumnVisible(int column) const {
    return column >= 0 && column < m_columns.size() && !m_view->horizontalHeader()->isSectionHidden(column);
}

void DataGrid::setColumnVisible(int column, bool visible) {
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].visible = visible;
    applyColumn(column);
    m_footer->update();
}

// A visible column reports its live header size; a hidden one reports the width stored for it.
int DataGrid::columnWidth(int column) const {
    if (column < 0 || column >= m_columns.size())
        return 0;
    if (isColumnVisible(column))
        return m_view->horizontalHeader()->sectionSize(column);
    return m_columns[column].width;
}

void DataGrid::setColumnWidth(int column, int width) {
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].width = width;
    applyColumn(column);
}

// Logical indexes in the order shown on screen, hidden columns included.
QList<int> DataGrid::visualOrder() const {
    QList<int> out;
    const QHeaderView* header = m_view->horizontalHeader();
    for (int v = 0; v < header->count(); ++v)
        out.append(header->logicalIndex(v));
    return out;
}

void DataGrid::setVisibleWidths(int width) {
    for (int c = 0; c < m_columns.size(); ++c)
        if (isColumnVisible(c))
            setColumnWidth(c, width);
}

// ---------------------------------------------------------------- data

void DataGrid::open(const QString& sql, const QList<QPair<QString, db::Value>>& params) {
    // Footer figures come from one of two places. With a totals callback, it runs once right after
    // the open. Without one, every row is fetched so the row sums are complete. Either way, the
    // first displayed row then becomes current.
    m_totalValues.clear();
    m_query->open(sql, params);
    if (hasFooter() && m_totals) {
        m_totalValues = m_totals();
        recalcFooter();
    } else if (hasFooter())
        m_query->fetchAll();
    if (m_proxy->rowCount() > 0)
        setCurrentRow(m_proxy->sourceRow(0));
}

void DataGrid::close() {
    m_query->close();
}

bool DataGrid::isOpen() const {
    return m_query->isOpen();
}

bool DataGrid::isEmpty() const {
    return m_query->isEmpty();
}

void DataGrid::fetchAll() {
    m_query->fetchAll();
}

// A query (source) row, not a proxy row.
int DataGrid::currentRow() const {
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? m_proxy->sourceRow(i.row()) : -1;
}

// A row the proxy does not show is ignored.
void DataGrid::setCurrentRow(int row) {
    const int p = m_proxy->proxyRow(row);
    if (p < 0)
        return;
    // The current cell goes to the first visible column in visual order, or column 0 when none is
    // visible.
    int col = 0;
    for (int c : visualOrder())
        if (isColumnVisible(c)) {
            col = c;
            break;
        }
    const QModelIndex index = m_proxy->index(p, col);
    // In MarkRows mode the marks are left alone; in the other modes the row becomes the only
    // selected one.
    if (m_selection == Selection::MarkRows)
        m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    else
        m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
    m_view->scrollTo(index);
}

// Null when there is no current row.
db::Value DataGrid::value(const QString& field) const {
    const int r = currentRow();
    return r < 0 ? db::Value(db::Null{}) : m_query->value(r, field);
}

QString DataGrid::text(const QString& field) const {
    return db::toText(value(field));
}

// Sorted by position on screen and then mapped to query rows, so the list follows the displayed
// order rather than the query's order.
QList<int> DataGrid::selectedRows() const {
    QList<int> proxyRows;
    for (const QModelIndex& i : m_view->selectionModel()->selectedRows())
        proxyRows.append(i.row());
    std::sort(proxyRows.begin(), proxyRows.end());
    QList<int> out;
    for (int p : proxyRows)
        out.append(m_proxy->sourceRow(p));
    return out;
}

// Fetches all rows first, so every query row is in the proxy; then lists them in display order.
QList<int> DataGrid::shownRows() {
    m_query->fetchAll();
    QList<int> out;
    const int n = m_proxy->rowCount();
    out.reserve(n);
    for (int p = 0; p < n; ++p)
        out.append(m_proxy->sourceRow(p));
    return out;
}

// ---------------------------------------------------------------- behaviour and looks

void DataGrid::setSelection(Selection mode) {
    m_selection = mode;
    switch (mode) {
    case Selection::SingleRow:
        m_view->setSelectionMode(QAbstractItemView::SingleSelection);
        break;
    case Selection::ExtendedRows:
        m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        break;
    case Selection::MarkRows:
        m_view->setSelectionMode(QAbstractItemView::MultiSelection);
        break;
    }
    // Each mode change clears the selection. The modes other than MarkRows then select the current
    // row again, so the highlight comes back.
    m_view->clearSelection();
    if (mode != Selection::MarkRows && currentRow() >= 0)
        setCurrentRow(currentRow());
    updateIndicatorWidth();
}

void DataGrid::updateIndicatorWidth() {
    m_indicator->marks = m_selection == Selection::MarkRows;
    m_view->relayout();
    m_indicator->viewport()->update();
}

// Fetches every row first, so the selection also covers rows that were not yet fetched.
void DataGrid::selectAllRows() {
    m_query->fetchAll();
    m_view->selectAll();
}

void DataGrid::clearMarks() {
    m_view->clearSelection();
}

void DataGrid::setEmptyText(const QString& text) {
    m_view->emptyText = text;
    m_view->viewport()->update();
}

void DataGrid::setRowColor(RowColor color) {
    m_rowColor = std::move(color);
    m_view->viewport()->update();
}

// Returns an invalid colour when no callback is set or the row is negative, which the delegate
// treats as no colour.
QColor DataGrid::rowColor(int row) const {
    if (!m_rowColor || row < 0)
        return {};
    return m_rowColor(*m_query, row);
}

void DataGrid::setFontSize(int points) {
    QFont f = m_view->font();
    f.setPointSize(points > 0 ? points : 8);
    m_view->setFont(f);
    m_view->horizontalHeader()->setFont(f);
    m_footer->setFont(f);
    const QFontMetrics fm(f);
    // For example, a font 13 pixels high gives rows of max(22, 21) = 22, and one 18 pixels high
    // gives 26.
    const int rowHeight = std::max(kRowHeight, fm.height() + 8);
    m_indicator->setDefaultSectionSize(rowHeight);
    m_view->horizontalHeader()->setFixedHeight(std::max(kTitleHeight, fm.height() + 6));
    m_footer->setFixedHeight(rowHeight);
}

QString DataGrid::formatValue(const db::Value& v, int column) const {
    if (db::isNull(v))
        return {};
    // The column must be in range; displayText checks it before calling.
    const GridColumn& col = m_columns[column];
    const auto money = [&](const QString& fmt) {
        const std::optional<Currency> c = asCurrency(v);
        return c ? c->format(fmt) : db::toText(v);
    };
    switch (col.kind) {
    case ColumnKind::Price:
        return money(m_dm.Set.PriceSet);
    case ColumnKind::Count:
        return money(m_dm.Set.CountSet);
    case ColumnKind::Money:
        return money(m_dm.Set.MoneySet);
    // Discounts show at least two decimals. A value that cannot become a currency is shown as
    // plain text, as with the money kinds.
    case ColumnKind::Discount:
        if (const std::optional<Currency> c = asCurrency(v))
            return c->formatAtLeast(2);
        return db::toText(v);
    // Date formatting applies only to QDateTime values; anything else shows as text.
    case ColumnKind::Date:
        if (auto t = std::get_if<QDateTime>(&v))
            return FormatDate(t->date());
        return db::toText(v);
    case ColumnKind::DateTime:
        if (auto t = std::get_if<QDateTime>(&v))
            return FormatStamp(*t);
        return db::toText(v);
    // A bool shows the column's own true or false text.
    case ColumnKind::Bool:
        if (auto b = std::get_if<bool>(&v))
            return *b ? col.trueText : col.falseText;
        return db::toText(v);
    default:
        return db::toText(v);
    }
}

// The row is a query row. The column is logical and is mapped to the query's display field.
QString DataGrid::displayText(int row, int column) const {
    if (column < 0 || column >= m_columns.size())
        return {};
    return formatValue(m_query->value(row, m_query->displayFieldIndex(column)), column);
}

// ---------------------------------------------------------------- footer

void DataGrid::setFooterSumsByTitle(const QString& commaSeparatedTitles) {
    QStringList titles;
    for (int c = 0; c < m_columns.size(); ++c)
        titles.append(columnTitle(c));
    // Titles are compared with the current column titles. Columns not chosen lose their sum, then
    // the totals are fetched again and the footer is refilled.
    const QList<int> chosen = FooterSumColumns(titles, commaSeparatedTitles);
    for (int c = 0; c < m_columns.size(); ++c)
        m_columns[c].footerSum = chosen.contains(c);
    showFooter();
    refreshTotals();
    recalcFooter();
}

void DataGrid::setFooterSum(int column, bool on) {
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].footerSum = on;
    showFooter();
    // Only a newly added sum needs fresh figures; removing one only needs the footer refilled.
    if (on)
        refreshTotals();
    recalcFooter();
}

void DataGrid::setFooterTotals(Totals totals) {
    m_totals = std::move(totals);
}

void DataGrid::setFooterTotalsByStatement() {
    setFooterTotals([this] {
        // The derived table names its columns itself: a statement joining "a.*, b.*" has
        // names twice, which a derived table refuses; a column is summed by its first position,
        // the one the grid shows.
        const QStringList fields = m_query->fieldNames().mid(0, m_query->queryFieldCount());
        // For example, with query fields ID, QTY and PRICE and QTY summed, the statement is
        // "SELECT SUM(T.C1) AS QTY FROM (<sql>) T (C0,C1,C2)".
        QStringList names, sums;
        for (int i = 0; i < fields.size(); ++i)
            names << QStringLiteral("C%1").arg(i);
        for (const GridColumn& c : m_columns) {
            // The column's field is upper-cased before it is looked up among the query's field
            // names.
            const int i = fields.indexOf(c.field.toUpper());
            if (c.footerSum && i >= 0)
                sums << QStringLiteral("SUM(T.C%1) AS ").arg(i) + fields[i];
        }
        // With no summed field found, or no statement, the callback returns an empty hash, so
        // every sum stays at its default.
        if (sums.isEmpty() || m_query->sql().isEmpty())
            return QHash<QString, db::Value>();
        // The totals statement runs with the same parameters as the grid's own statement.
        return FetchTotals(m_dm, {QStringLiteral("SELECT ") + sums.join(QStringLiteral(", ")) +
                                      QStringLiteral(" FROM (") + m_query->sql() + QStringLiteral(") T (") +
                                      names.join(u',') + u')',
                                  m_query->params()});
    });
}

// A newly chosen sum needs its figure: from the totals when there are any, else from every row.
void DataGrid::refreshTotals() {
    if (!hasFooter() || !m_query->isOpen())
        return;
    // Without a callback, every row is fetched; rowsChanged then triggers recalcFooter.
    if (!m_totals)
        m_query->fetchAll();
    else {
        try {
            m_totalValues = m_totals();
        } catch (const std::exception&) {
            // The sums stay as they were; the next open reports the statement's error.
        }
    }
}

// True when at least one column sums.
bool DataGrid::hasFooter() const {
    return std::any_of(m_columns.cbegin(), m_columns.cend(), [](const GridColumn& c) { return c.footerSum; });
}

QWidget* DataGrid::footer() const {
    return m_footer;
}

QString DataGrid::footerText(int column) const {
    return m_sums.value(column);
}

// While the footer shows, the view's own horizontal bar is switched off and m_hbar takes its place
// below the sums.
void DataGrid::showFooter() {
    const bool on = hasFooter();
    m_footer->setVisible(on);
    // With a footer the table's own scroll bar moves below it.
    m_view->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    const QScrollBar* inner = m_view->horizontalScrollBar();
    m_hbar->setVisible(on && inner->maximum() > inner->minimum());
}

void DataGrid::recalcFooter() {
    // Every sum is reset to empty first, so columns that do not sum, or a closed query, show
    // nothing.
    m_sums = QList<QString>(m_columns.size());
    if (hasFooter() && m_query->isOpen()) {
        for (int c = 0; c < m_columns.size(); ++c) {
            if (!m_columns[c].footerSum)
                continue;
            Currency sum;
            // With a callback, the total is looked up by the upper-case field name. A missing or
            // non-numeric total leaves the default-constructed Currency.
            if (m_totals) {
                if (const std::optional<Currency> v =
                        asCurrency(m_totalValues.value(m_columns[c].field.toUpper(), db::Null{})))
                    sum = *v;
            } else {
                // Without a callback, only the fetched rows are added up, and values that are not
                // numbers are skipped.
                const int f = m_query->displayFieldIndex(c);
                for (int r = 0; r < m_query->fetchedRows(); ++r)
                    if (const std::optional<Currency> v = asCurrency(m_query->value(r, f)))
                        sum += *v;
            }
            // Text columns show the plain sum; every other kind is formatted as that column's
            // values are.
            m_sums[c] = m_columns[c].kind == ColumnKind::Text ? sum.toString() : formatValue(sum, c);
        }
    }
    m_footer->update();
}

// ---------------------------------------------------------------- captions and layout

void DataGrid::applyFieldCaptions(const QString& tableName, const QString& flag) {
    // Only non-empty captions replace titles. The lookup uses each field name exactly as it is
    // spelled in m_columns.
    QStringList fields;
    for (const GridColumn& c : m_columns)
        fields.append(c.field);
    const QHash<QString, QString> captions = m_dm.GetFieldInfo(tableName, flag, fields);
    for (int c = 0; c < m_columns.size(); ++c) {
        const auto it = captions.constFind(m_columns[c].field);
        if (it != captions.constEnd() && !it.value().isEmpty())
            setColumnTitle(c, it.value());
    }
}

void DataGrid::restoreLayout(const QString& formName) {
    const QString path = m_dm.GridLayoutFile(formName);
    if (!isOpen() || !QFileInfo(path).isFile()) {
        // Without a saved layout a column opens at the width its window gave it, else at 100
        // pixels, or wider when the rows already fetched need it (date-times), up to 320.
        const QFontMetrics fm = m_view->fontMetrics();
        // At most the first 50 fetched rows are measured.
        const int sampled = std::min(m_query ? m_query->fetchedRows() : 0, 50);
        for (int c = 0; c < m_columns.size(); ++c) {
            // A column with an opening width set by its window keeps that width, and its text is
            // not measured.
            if (m_columns[c].openingWidth > 0) {
                setColumnWidth(c, m_columns[c].openingWidth);
                continue;
            }
            int need = 0;
            for (int r = 0; r < sampled; ++r)
                need = std::max(need, fm.horizontalAdvance(displayText(r, c)) + 16);
            // For example, text 250 pixels wide needs 266 and gets it; text 40 pixels wide gets
            // 100; text 400 pixels wide is capped at 320.
            setColumnWidth(c, std::clamp(need, 100, 320));
        }
        return;
    }
    // The current layout, in visual order, is what RestoreGridLayout is handed along with the
    // saved file.
    QList<GridColumnLayout> current;
    for (int c : visualOrder())
        current.append({m_columns[c].field, columnWidth(c), isColumnVisible(c)});
    // Each restored entry is found by field name and moved to its saved position; names that no
    // column has are skipped.
    const QList<GridColumnLayout> restored = RestoreGridLayout(path, current);
    QHeaderView* header = m_view->horizontalHeader();
    for (int v = 0; v < restored.size(); ++v) {
        const int c = column(restored[v].fieldName);
        if (c < 0)
            continue;
        if (header->visualIndex(c) != v)
            header->moveSection(header->visualIndex(c), v);
        m_columns[c].visible = restored[v].visible;
        m_columns[c].width = restored[v].width;
        applyColumn(c);
    }
    m_footer->update();
}

// Only an open grid saves. Each column's field, width and visibility are written in visual order,
// and the folder is created first when it is missing.
void DataGrid::saveLayout(const QString& formName) {
    if (!isOpen())
        return;
    QList<GridColumnLayout> layout;
    for (int c : visualOrder())
        layout.append({m_columns[c].field, columnWidth(c), isColumnVisible(c)});
    const QString path = m_dm.GridLayoutFile(formName);
    QDir().mkpath(QFileInfo(path).absolutePath());
    SaveGridLayout(path, layout);
}

// The source takes its snapshot of rows and columns when it is built and keeps a reference to the
// grid, so the grid must outlive it.
std::unique_ptr<ExportSource> DataGrid::exportSource() {
    return std::make_unique<GridExportSource>(*this);
}

// True for the grid itself and any widget inside it, such as the view, footer, scroll bar or
// indicator.
bool DataGrid::owns(const QWidget* w) const {
    return w && (w == this || isAncestorOf(w));
}

} // namespace vx
