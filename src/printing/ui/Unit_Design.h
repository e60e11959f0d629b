#pragma once

// The template designer ("修改格式"): the page to scale with its bands and objects as they print,
// a tool bar, a property panel, the fields a text can use, undo/redo, preview and save.

#include "printing/engine/Layout.h"

#include <QDialog>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QUndoStack;

namespace vx {
class Messages;
}

namespace vx::printing {

class DesignCanvas;

// An object of a band, or with object -1 the band itself.
struct DesignRef {
    int band = -1;
    int object = -1;
    friend auto operator<=>(const DesignRef&, const DesignRef&) = default;
};
using DesignSelection = QList<DesignRef>;

class TfrmDesign : public QDialog {
    Q_OBJECT
public:
    // `store` writes saved bytes back and throws when they are refused.
    TfrmDesign(const QString& name, const QByteArray& bytes, ReportData data, Messages& messages,
               std::function<void(const QByteArray&)> store, QWidget* parent = nullptr);
    ~TfrmDesign() override;

    const Template& model() const { return m_t; }
    const DesignSelection& selection() const { return m_sel; }
    void select(const DesignSelection& sel);
    DesignCanvas* canvas() const { return m_canvas; }
    QUndoStack* undoStack() const { return m_undo; }
    bool isModified() const;

    // Checks and stores; false (after the message) when the template was refused.
    bool save();
    void preview();
    void addObject(ObjectType type);
    // A new object in `band` at `at` (mm), selected.
    void addObjectAt(ObjectType type, int band, QPointF at, const QString& text = {});
    void addBand(BandType type);
    void deleteSelection();
    void copySelection();
    void paste();
    // Arrow keys: moves (or with `resize` sizes) the selected objects by dx, dy mm.
    void nudge(double dx, double dy, bool resize);
    // Puts a field ("[主表.BILLCODE]") into the selected text object, or a new one.
    void insertField(const QString& field);
    void editSource();

    // One undoable change; changes with the same positive `merge` id on the same selection
    // in a row become one step (typing, spinning a value).
    void apply(const QString& what, const std::function<void(Template&, DesignSelection&)>& edit,
               int merge = 0, bool fromPanel = false);
    // A mouse gesture changes the model directly; it becomes one undo step when it ends.
    Template& liveModel() { return m_t; }
    void beginGesture();
    void endGesture(const QString& what);
    // Undo and redo put a state back.
    void restore(const Template& t, const DesignSelection& sel);

    QAction *actSave, *actPreview, *actUndo, *actRedo, *actText, *actLine, *actRect, *actImage, *actBarcode,
        *actDelete, *actCopy, *actPaste, *actSource;
    QTreeWidget* fieldTree;
    QTabWidget* props;
    QLineEdit *edtName, *edtFormat;
    QDoubleSpinBox *edtX, *edtY, *edtW, *edtH, *edtSize, *edtLineWidth;
    QPlainTextEdit* edtText;
    QComboBox* cmbFont;
    QCheckBox *chkBold, *chkItalic, *chkUnderline, *chkWrap, *chkAutoHeight, *chkShowText;
    QCheckBox* chkBorder[4];
    QComboBox *cmbAlign, *cmbVAlign, *cmbSymbology;
    QComboBox *cmbBandType, *cmbDataSet;
    QLineEdit *edtBandName, *edtCondition, *edtPadTo;
    QDoubleSpinBox* edtBandHeight;
    QSpinBox* edtRowsPerPage;
    QCheckBox* chkNewPage;
    QComboBox *cmbPaper, *cmbOrientation;
    QDoubleSpinBox *edtPaperW, *edtPaperH, *edtMargin[4], *edtColumnGap;
    QSpinBox* edtColumns;
    QComboBox* cmbZoom = nullptr;

    // Closing asks to save a changed template; false when the window stays open.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildPanel();
    void buildTree();
    void loadPanel();
    void refresh(bool panel);
    // The band new objects go to: the selected one, else the first data band, else the first.
    int currentBand() const;
    // The first selected object, when it is a text or barcode.
    ReportObject* selectedObject();
    void forSelected(const QString& what, int merge, const std::function<void(ReportObject&)>& f);
    void forBand(const QString& what, int merge, const std::function<void(Band&)>& f);
    void forPage(const QString& what, int merge, const std::function<void(PageSetup&)>& f);

    QString m_name;
    QByteArray m_stored;      // the bytes as stored
    QByteArray m_storedModel; // what the model of those bytes writes: unchanged means no rewrite
    ReportData m_data;
    Messages& m_messages;
    std::function<void(const QByteArray&)> m_store;
    Template m_t;
    DesignSelection m_sel;
    Template m_gestureStart;
    DesignSelection m_gestureSel;
    QList<ReportObject> m_clipboard;
    int m_clipboardBand = -1;
    QUndoStack* m_undo;
    DesignCanvas* m_canvas;
    QScrollArea* m_scroll;
    QFormLayout *m_objForm, *m_bandForm;
    bool m_loading = false;
    void applyZoom();
};

// The template as XML text, for those who know the format; false when cancelled.
bool EditTemplateSource(QWidget* parent, Messages& messages, const QString& name, const ReportData& data,
                        QByteArray* bytes);

// The band kinds as the designer names them.
QString BandKindText(BandType t);

} // namespace vx::printing
