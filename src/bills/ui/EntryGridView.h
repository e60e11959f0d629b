#pragma once

// The keyboard side of an entry grid: the cell editor, which refuses what is no number key in a
// figure cell, tells the window each key as it is typed, and moves on with Enter.

#include <QPointer>
#include <QStyledItemDelegate>

class QKeyEvent;
class QLineEdit;

namespace vx::bills {

class EntryGridModel;

// What the cell editor tells the window.
class EntryCellHost {
public:
    virtual ~EntryCellHost() = default;
    // The editor's text so far.
    virtual void cellTyped(int row, int column, const QString& text) = 0;
    // The editor closes with text; false when the text was refused (the cell keeps its value).
    virtual bool cellCommitted(int row, int column, const QString& text) = 0;
    // Escape: the typed text is dropped.
    virtual void cellReverted(int row) = 0;
    // Enter, after the editor closed.
    virtual void gridEnter(int row, int column) = 0;
};

// Number boxes and cells take digits, '-', '.' and the editing keys; other typed text is dropped.
bool RefusedNumberKey(const QKeyEvent* key);

class BillCellDelegate : public QStyledItemDelegate {
public:
    BillCellDelegate(const EntryGridModel& model, EntryCellHost& host, QObject* parent);

    // Takes what the open editor holds, as leaving the cell would.
    void commitOpen();

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const EntryGridModel& m_model;
    EntryCellHost& m_host;
    mutable bool m_refused = false;
    mutable QPointer<QLineEdit> m_open; // the editor of the cell being typed in
};

} // namespace vx::bills
