#pragma once

// The preview of a prepared report: pages with zoom and navigation, a page list, printing
// (through the print dialog) and export to PDF, images, a workbook, HTML and RTF.

#include "printing/engine/Layout.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QListWidget;
class QScrollArea;

namespace vx {
class Messages;
}

namespace vx::printing {

class TfrmPreview : public QDialog {
    Q_OBJECT
public:
    TfrmPreview(Document doc, Messages& messages, QWidget* parent = nullptr);
    // Something was sent to a printer from here.
    bool printed() const { return m_printed; }
    int currentPage() const { return m_page; }
    void showPage(int page);
    void setZoom(double zoom);

private:
    void printDoc();
    void exportDoc();
    void render();

    Document m_doc;
    Messages& m_messages;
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
