#pragma once

// The grid of every list window (master data, bill lists, reports, pickers): a read-only
// QTableView over a GridQuery, sorted in memory by clicking a title, with one footer row of
// sums, the session's number formats and grid font size, alternating row colours, an empty
// text, red (or any colour) rows where the window asks, multi-row selection, the saved
// column layout and the user's column captions.

#include "data/GridQuery.h"

#include <QColor>
#include <QFrame>
#include <QTableView>

#include <functional>
#include <memory>

class QScrollBar;

namespace vx {

class Tdm;
class ExportSource;
class GridFooter;
class GridIndicator;

// How a column shows its values. Price, Count and Money use the session formats PriceSet,
// CountSet and MoneySet; Bool shows trueText / falseText.
// Discount: a factor with the places it holds, at least two (never in the quantity format,
// which would show 0.8 as 1).
enum class ColumnKind { Text, Integer, Price, Count, Money, Discount, Date, DateTime, Bool };

struct GridColumn {
    QString field; // column of the statement (letter case ignored)
    QString title; // caption; the field name when empty
    ColumnKind kind = ColumnKind::Text;
    bool visible = true;
    int width = 100;
    // Width without a saved layout; 0: 100 pixels, or what the first rows need up to 320.
    int openingWidth = 0;
    bool footerSum = false; // the footer shows the column's sum
    QString trueText = QStringLiteral("是");
    QString falseText = QStringLiteral("否");
};

// A column with its field, caption and kind (the rest as declared above).
GridColumn MakeColumn(const QString& field, const QString& title, ColumnKind kind = ColumnKind::Text,
                      bool visible = true);

// The table itself (objectName "DBGridView"); paints the empty text.
class GridView : public QTableView {
public:
    explicit GridView(QWidget* parent = nullptr);
    QString emptyText;
    // Lays the headers and scroll bars out again (after the indicator changed its width).
    void relayout() { updateGeometries(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class DataGrid : public QFrame {
    Q_OBJECT
public:
    enum class Selection {
        SingleRow,    // one current row
        ExtendedRows, // Shift/Ctrl pick several rows
        MarkRows,     // each click marks or unmarks a row; a check box shows the marks
    };

    explicit DataGrid(Tdm& dm, QWidget* parent = nullptr);
    ~DataGrid() override;

    // --- columns (model order = the order given here; the user may move them)
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    int column(const QString& field) const; // -1 when absent
    QString columnField(int column) const { return m_columns.value(column).field; }
    ColumnKind columnKind(int column) const { return m_columns.value(column).kind; }
    QString columnTitle(int column) const;
    void setColumnTitle(int column, const QString& title);
    bool isColumnVisible(int column) const;
    void setColumnVisible(int column, bool visible);
    int columnWidth(int column) const; // also of a hidden column
    void setColumnWidth(int column, int width);
    // Model columns in the order the user sees them (hidden ones included).
    QList<int> visualOrder() const;
    // Every visible column gets `width` (the "restore default widths" command).
    void setVisibleWidths(int width);

    // --- data
    // Runs the statement (first batch only, or every row when the footer sums). The current
    // row becomes the first. Throws db::DbError; the grid is then closed and empty.
    void open(const QString& sql, const QList<QPair<QString, db::Value>>& params = {});
    void close();
    bool isOpen() const;
    // No row at all (also when closed).
    bool isEmpty() const;
    void fetchAll();
    GridQuery* query() const { return m_query; }
    GridSortProxy* proxy() const { return m_proxy; }
    GridView* view() const { return m_view; }

    // Rows are numbered as in the query (source rows), whatever the sort.
    int currentRow() const;
    void setCurrentRow(int row);
    db::Value value(const QString& field) const; // of the current row; NULL when none
    QString text(const QString& field) const;    // plain text of the current row's value
    // The chosen rows in the order shown: the selected (marked) rows.
    QList<int> selectedRows() const;
    // Rows in the order shown (after fetching everything).
    QList<int> shownRows();

    // --- behaviour and looks
    void setSelection(Selection mode);
    Selection selection() const { return m_selection; }
    void selectAllRows(); // fetches everything first
    void clearMarks();
    void setEmptyText(const QString& text);
    QString emptyText() const { return m_view->emptyText; }
    // Text colour of a row; an invalid colour keeps the default.
    using RowColor = std::function<QColor(const GridQuery&, int row)>;
    void setRowColor(RowColor color);
    QColor rowColor(int row) const;
    // The font size of list grids (setting FontSize); the row height follows.
    void setFontSize(int points);

    // What a cell shows: formats, Bool texts.
    QString displayText(int row, int column) const;
    QString formatValue(const db::Value& v, int column) const;

    // --- footer
    // Footer sums for the columns whose title is one of the comma-separated names (letters
    // compared without regard to case), as DBGridEhSum does; replaces the current choice.
    void setFooterSumsByTitle(const QString& commaSeparatedTitles);
    void setFooterSum(int column, bool on);
    bool hasFooter() const;
    // Footer sums of the whole statement from the window (by field name, upper case), asked
    // for at every open instead of fetching every row to add them up: a long list then opens
    // with its first batch. Unset: the sums of the rows fetched, all rows being fetched.
    using Totals = std::function<QHash<QString, db::Value>()>;
    void setFooterTotals(Totals totals);
    // Totals by one SUM over the grid's own statement: for plain lists of many rows, where
    // that costs far less than fetching them all. Not for grouped statements (run twice).
    void setFooterTotalsByStatement();
    QString footerText(int column) const;
    QWidget* footer() const;

    // --- captions and layout (file GridDB/<formName>.db)
    // Titles from the field-caption table for this table (and flag, when not null).
    void applyFieldCaptions(const QString& tableName, const QString& flag = QString());
    // Order, widths and visibility from the layout file while the grid is open and the
    // file exists; otherwise every column 100 pixels wide.
    void restoreLayout(const QString& formName);
    // Writes the layout while the grid is open. Throws std::runtime_error when the file
    // cannot be written.
    void saveLayout(const QString& formName);

    // The visible columns and every row in the order shown, for the spreadsheet export.
    std::unique_ptr<ExportSource> exportSource();

    // True when `w` is the grid or one of its parts (for windows that take Enter there).
    bool owns(const QWidget* w) const;

signals:
    void rowDoubleClicked(int row);
    void currentRowChanged(int row);
    // A batch of rows could not be read.
    void fetchFailed(const QString& text);

private:
    void refreshTotals();
    void recalcFooter();
    void showFooter();
    void applyColumn(int column);
    void updateIndicatorWidth();

    Tdm& m_dm;
    GridQuery* m_query;
    GridSortProxy* m_proxy;
    GridView* m_view;
    GridIndicator* m_indicator;
    GridFooter* m_footer;
    QScrollBar* m_hbar;
    QList<GridColumn> m_columns;
    QList<QString> m_sums; // per column, formatted; empty when none
    Selection m_selection = Selection::SingleRow;
    RowColor m_rowColor;
    Totals m_totals;
    QHash<QString, db::Value> m_totalValues;
    friend class GridFooter;
    friend class GridDelegate;
    friend class GridExportSource;
};

} // namespace vx
