#pragma once

// The designer's page: paper and margins to scale, the bands stacked under their captions, the
// objects painted by the engine as they print, and the mouse and keys that place them.

#include "printing/ui/Unit_Design.h"

#include <QWidget>

namespace vx::printing {

class DesignCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DesignCanvas(TfrmDesign* designer, QWidget* parent = nullptr);

    void setZoom(double zoom); // 1: 96 pixels per inch
    double pxPerMm() const { return m_scale; }
    // After the model changed: the size follows the page and the bands.
    void relayout();

    // Widget coordinates of a band's area (below its caption) and of a point in it (mm).
    QRectF bandArea(int band) const;
    QPointF toWidget(int band, QPointF mm) const;
    QRectF objectRect(int band, int object) const;

    static constexpr double GridMm = 1;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    enum class HitKind { None, Caption, Grip, Area, Object, Handle };
    struct Hit {
        HitKind kind = HitKind::None;
        int band = -1, object = -1;
        int edges = 0; // handle: the edges it moves (1 left, 2 top, 4 right, 8 bottom)
    };
    Hit hitTest(QPointF p) const;
    int bandAt(double y) const;
    void setCursorFor(const Hit& h);

    enum class Drag { None, Move, Resize, BandHeight, Rubber };
    TfrmDesign* m_d;
    double m_zoom = 1, m_scale = 96 / 25.4;
    QList<double> m_captionTops; // widget y of each band's caption
    double m_paperHeight = 0;    // px
    Drag m_drag = Drag::None;
    QPointF m_press, m_now;
    Hit m_pressHit;
    QList<QRectF> m_origin; // the selected objects' boxes when the drag started
    double m_originHeight = 0;
    DesignSelection m_rubberBase;
};

} // namespace vx::printing
