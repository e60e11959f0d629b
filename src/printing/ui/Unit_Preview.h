#pragma once

// The preview of a prepared report: pages with zoom and navigation, a page list, printing
// (through the print dialog) and export to PDF, images, a workbook, HTML and RTF.

#include "printing/engine/Layout.h"
#include "printing/engine/Template.h"

#include <functional>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;

namespace vx {
class Messages;
}

namespace vx::printing {

// Paper, orientation and margins of one printout.
class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    PageSetupDialog(const PageSetup& current, QWidget* parent = nullptr);
    PageSetup setup() const;
    bool saveToTemplate() const;

    QComboBox *cbbPaper, *cbbOrientation;
    QDoubleSpinBox *edtWidth, *edtHeight, *edtLeft, *edtTop, *edtRight, *edtBottom;
    QCheckBox* chkSave;

private:
    PageSetup m_setup;
};

class TfrmPreview : public QDialog {
    Q_OBJECT
public:
    TfrmPreview(Document doc, Messages& messages, QWidget* parent = nullptr);
    // Something was sent to a printer from here.
    bool printed() const { return m_printed; }
    // Told of each file the preview's 导出 wrote.
    std::function<void(const QString& file)> exported;
    int currentPage() const { return m_page; }
    void showPage(int page);
    void setZoom(double zoom);

    // 页面设置: paper, orientation and margins applied to the printout at hand by laying it out
    // again, and kept in its template when the user asks (`save` may throw Error).
    using Relayout = std::function<Document(const PageSetup&)>;
    using SaveSetup = std::function<void(const PageSetup&)>;
    void allowPageSetup(const PageSetup& current, Relayout relayout, SaveSetup save);
    // Lays the printout out again with `setup`, and saves it into the template when asked.
    bool applyPageSetup(const PageSetup& setup, bool saveToTemplate);
    const Document& document() const { return m_doc; }
    // The page list: "第N页" and the first line of text on the page.
    QStringList outline() const;

private:
    void editPageSetup();
    void fillOutline();
    void printDoc();
    void exportDoc();
    void render();

    Document m_doc;
    Messages& m_messages;
    PageSetup m_setup;
    Relayout m_relayout;
    SaveSetup m_saveSetup;
    QPushButton* m_setupButton;
    int m_page = 0;
    double m_zoom = 1.0;
    bool m_printed = false;
    QLabel* m_image;
    QLabel* m_pageLabel;
    QScrollArea* m_scroll;
    QListWidget* m_pages;
    QComboBox* m_zoomBox;
};

} // namespace vx::printing
