/*
 * Implements the cell editor of an entry grid and the key test it shares with the window's number
 * boxes. Each editor is a frameless line edit that carries its row and column as properties. While
 * the user types it reports every edit to the host through cellTyped; on close it hands the text
 * to cellCommitted and remembers whether the host refused it. Its event filter then turns Enter
 * into a commit followed by gridEnter, Escape into a revert followed by cellReverted, and drops
 * refused keys in figure columns. The delegate never writes to the Qt model itself: the host
 * decides what a cell's text does.
 */
#include "bills/ui/EntryGridView.h"

#include "bills/EntryGrid.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace vx::bills {

// Keys that type no text (arrows, function keys) and Ctrl or Alt chords always pass, so navigation
// and shortcuts keep working in a figure cell.
bool RefusedNumberKey(const QKeyEvent* key) {
    const QString t = key->text();
    if (t.isEmpty() || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    // One refused character refuses the whole key: "5" and "-" pass, while "a" or "," are dropped.
    for (QChar c : t)
        if (!c.isDigit() && c != u'-' && c != u'.' && c != u'\b' && c != u'\t' && c != u'\r')
            return true;
    return false;
}

// The model and host are held by reference, so both must outlive the delegate.
BillCellDelegate::BillCellDelegate(const EntryGridModel& model, EntryCellHost& host, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_host(host) {}

// Emitting commitData first runs setModelData, which passes the text to the host. Closing the
// editor then drops it. When no editor is open, the guarded pointer is null and nothing happens.
void BillCellDelegate::commitOpen() {
    if (QLineEdit* e = m_open.data()) {
        emit commitData(e);
        emit closeEditor(e, QAbstractItemDelegate::NoHint);
    }
}

// The row and column are stored on the editor because eventFilter receives only the widget.
QWidget* BillCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const {
    auto* e = new QLineEdit(parent);
    e->setFrame(false);
    e->setProperty("row", index.row());
    e->setProperty("column", index.column());
    if (m_model.isNumberColumn(index.column()))
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // m_open is mutable because createEditor is const; commitOpen relies on it.
    m_open = e;
    EntryCellHost* host = &m_host;
    // textEdited fires only for user input, not for the setText in setEditorData, so the host sees
    // typed text only. The editor is the connection context, so the connection dies with it.
    QObject::connect(
        e, &QLineEdit::textEdited, e,
        [host, r = index.row(), c = index.column()](const QString& t) { host->cellTyped(r, c, t); });
    return e;
}

// The pointer is cleared only when it still points at this editor, so destroying an older editor
// late cannot make a newer one forgotten.
void BillCellDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    if (m_open == editor)
        m_open = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void BillCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // Once the user types, the editor's text is theirs: the row computed from it must not
    // write back into it.
    if (editor->property("opened").toBool())
        return;
    // The flag marks the first fill; this first call alone copies the model's edit text into the
    // box.
    editor->setProperty("opened", true);
    static_cast<QLineEdit*>(editor)->setText(m_model.editText(index.row(), index.column()));
}

// The Qt model argument is ignored: the host applies the text and says whether it took it.
void BillCellDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    const QString text = static_cast<QLineEdit*>(editor)->text();
    const bool taken = m_host.cellCommitted(index.row(), index.column(), text);
    // The code column keeps its goods code: what was typed there is a search key.
    m_refused = !taken && index.column() != 1;
}

// Row and column come from the editor's properties, set in createEditor.
bool BillCellDelegate::eventFilter(QObject* watched, QEvent* event) {
    auto* e = qobject_cast<QLineEdit*>(watched);
    if (e && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int row = e->property("row").toInt();
        const int column = e->property("column").toInt();
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            emit commitData(e);
            // m_refused was just set by setModelData through commitData; it is read before closing
            // so the closing steps cannot change what Enter does next.
            const bool wasRefused = m_refused;
            emit closeEditor(e, QAbstractItemDelegate::NoHint);
            // A refused figure leaves the cursor on its cell; an accepted one lets the host move
            // on.
            if (!wasRefused)
                m_host.gridEnter(row, column);
            // Returning true consumes the key, so the base filter does not commit and close a
            // second time.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            // RevertModelCache discards the editor's text; the host then undoes what cellTyped
            // already did to the row.
            emit closeEditor(e, QAbstractItemDelegate::RevertModelCache);
            m_host.cellReverted(row);
            return true;
        }
        // A refused key in a figure column is swallowed before the line edit sees it.
        if (m_model.isNumberColumn(column) && RefusedNumberKey(key))
            return true;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

} // namespace vx::bills
