/*
 * Provides the design surface for a template: it paints the page, bands and objects at a zoom, and
 * turns mouse, key and drop input into edits through the designer passed to the constructor.
 * relayout stacks each band under a pixel caption strip and records the caption tops. bandArea,
 * objectRect, bandAt and hitTest all read those tops, so relayout must run after any change to
 * page or band heights. A press classifies the point with hitTest and may start a drag. Moves edit
 * the live model directly, and release closes the gesture that beginGesture opened.
 */
#include "printing/ui/DesignCanvas.h"

#include "common/Text.h"
#include "printing/engine/Render.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>

#include <cmath>

namespace vx::printing {

namespace {

constexpr double MarginPx = 24;  // grey round the paper
constexpr double CaptionPx = 18; // a band's caption strip
constexpr double HandlePx = 6;

// Rounds to the nearest multiple of the grid, so a value of 3.4 grid steps becomes exactly 3
// steps.
double snap(double mm) {
    return std::round(mm / DesignCanvas::GridMm) * DesignCanvas::GridMm;
}

// Normalized so that a negative width or height still gives a box with its top-left first.
QRectF boxOf(const ReportObject& o) {
    return QRectF(o.x, o.y, o.w, o.h).normalized();
}

// A line may collapse to zero thickness in one direction. Every other object keeps at least 1 mm.
double minSize(const ReportObject& o) {
    return o.type == ObjectType::Line ? 0 : 1;
}

// Fields stay as the user wrote them; a barcode of fields shows a sample of its symbology.
QString shownText(const ReportObject& o) {
    // Plain data, and every object that is not a barcode, is shown unchanged.
    if (o.type != ObjectType::Barcode || !o.text.contains(u'['))
        return o.text;
    if (o.symbology == u"ean13")
        return QStringLiteral("6901234567892");
    return QStringLiteral("12345678");
}

// A text of one field is drawn on one line, from its left when it does not fit, so that a narrow
// cell shows where its field starts instead of a wrapped, cut-off name.
ReportObject shownObject(const ReportObject& o) {
    ReportObject shown = o;
    const QString t = o.text.trimmed();
    // Qualifies only when the trimmed text starts with '[' and its first ']' is the last
    // character. "[单价]" qualifies, while "[a][b]" does not, because its first ']' sits at index 2.
    if (o.type != ObjectType::Text || !t.startsWith(u'[') || t.indexOf(u']') != t.size() - 1)
        return shown;
    shown.wordWrap = false;
    // A 1×1 image set to 720 dots per inch, built once per process, measures text independently of
    // the screen. Dividing the advance by 720 and multiplying by 25.4 turns device pixels into
    // millimetres.
    static const QImage device = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        i.setDotsPerMeterX(int(720 / 0.0254 + 0.5));
        i.setDotsPerMeterY(int(720 / 0.0254 + 0.5));
        return i;
    }();
    const double width = QFontMetricsF(MakeQFont(o.font), &device).horizontalAdvance(t) * 25.4 / 720;
    // When the text plus 1.2 mm is wider than the object, only the horizontal alignment changes to
    // left, and the vertical alignment is kept.
    if (width + 1.2 > o.w)
        shown.align = (o.align & Qt::AlignVertical_Mask) | Qt::AlignLeft;
    return shown;
}

QString captionText(const Band& b) {
    QString s = BandKindText(b.type);
    // A data band without a data set shows the default table for its type.
    if (b.type == BandType::MasterData || b.type == BandType::DetailData)
        s += QStringLiteral("：") +
             (b.dataSet.isEmpty()
                  ? (b.type == BandType::MasterData ? QStringLiteral("主表") : QStringLiteral("从表"))
                  : b.dataSet);
    else if (b.type == BandType::GroupHeader && !b.condition.isEmpty())
        s += QStringLiteral("：") + b.condition;
    if (!b.name.isEmpty())
        s += QStringLiteral("（%1）").arg(b.name);
    return s;
}

// Gives a 12×6 px grip lying 16 px left of the band area and centred on its bottom edge, in the
// page margin.
QRectF gripRect(const QRectF& area) {
    return QRectF(area.left() - 16, area.bottom() - 3, 12, 6);
}

// The handles of a box: position and the edges each one moves.
QList<QPair<QPointF, int>> handles(const QRectF& r) {
    const double cx = r.center().x(), cy = r.center().y();
    // Edge bits follow the Border values (1 left, 2 top, 4 right, 8 bottom), and corners combine
    // two bits. The order runs clockwise from the top-left.
    return {{r.topLeft(), 1 | 2},     {{cx, r.top()}, 2},    {r.topRight(), 4 | 2},   {{r.right(), cy}, 4},
            {r.bottomRight(), 4 | 8}, {{cx, r.bottom()}, 8}, {r.bottomLeft(), 1 | 8}, {{r.left(), cy}, 1}};
}

} // namespace

DesignCanvas::DesignCanvas(TfrmDesign* designer, QWidget* parent) : QWidget(parent), m_d(designer) {
    setObjectName(QStringLiteral("canvas"));
    setFocusPolicy(Qt::StrongFocus);
    // Mouse tracking delivers moves without a pressed button, which lets mouseMoveEvent update the
    // cursor while hovering.
    setMouseTracking(true);
    setAcceptDrops(true);
    setAutoFillBackground(false);
}

void DesignCanvas::setZoom(double zoom) {
    m_zoom = zoom;
    // Gives pixels per millimetre at 96 px per inch. At zoom 1 that is about 3.78, so an A4 width
    // of 210 mm is about 794 px, plus 48 px of grey margin.
    m_scale = zoom * 96 / 25.4;
    relayout();
}

void DesignCanvas::relayout() {
    const Template& t = m_d->model();
    m_captionTops.clear();
    // Caption strips take screen pixels that have no millimetre size. Each band therefore starts
    // below the previous band's caption and height, and bands sit lower on screen than on paper.
    double y = MarginPx + t.page.marginTop * m_scale;
    for (const Band& b : t.bands) {
        m_captionTops.append(y);
        y += CaptionPx + qMax(0.0, b.height) * m_scale;
    }
    // The paper grows past the page height when bands and the bottom margin need more room, and it
    // never shrinks below one page.
    m_paperHeight = qMax(t.page.pageHeight() * m_scale, y + t.page.marginBottom * m_scale - MarginPx);
    const QSize size(int(t.page.pageWidth() * m_scale + 2 * MarginPx + 0.5),
                     int(m_paperHeight + 2 * MarginPx + 0.5));
    setMinimumSize(size);
    resize(size);
    update();
}

QRectF DesignCanvas::bandArea(int band) const {
    const Template& t = m_d->model();
    // Returns an empty rectangle for a band out of range. This includes a stale layout that has
    // fewer caption tops than bands.
    if (band < 0 || band >= m_captionTops.size() || band >= t.bands.size())
        return {};
    return QRectF(MarginPx + t.page.marginLeft * m_scale, m_captionTops[band] + CaptionPx,
                  t.page.bodyWidth() * m_scale, qMax(0.0, t.bands[band].height) * m_scale);
}

QPointF DesignCanvas::toWidget(int band, QPointF mm) const {
    return bandArea(band).topLeft() + mm * m_scale;
}

QRectF DesignCanvas::objectRect(int band, int object) const {
    // No bounds check is made, so callers must pass valid band and object indices.
    const ReportObject& o = m_d->model().bands[band].objects[object];
    const QRectF b = boxOf(o);
    return QRectF(toWidget(band, b.topLeft()), b.size() * m_scale);
}

int DesignCanvas::bandAt(double y) const {
    // Scans from the last band upward and picks the lowest caption top at or above y. A point
    // below every band therefore maps to the last band, and a point above the first caption gives
    // -1.
    for (int i = int(m_captionTops.size()) - 1; i >= 0; --i)
        if (y >= m_captionTops[i])
            return i;
    return -1;
}

DesignCanvas::Hit DesignCanvas::hitTest(QPointF p) const {
    const Template& t = m_d->model();
    const DesignSelection& sel = m_d->selection();
    // The handles of a single selected object are tested first, with 4 px of slack each way. They
    // win even where they overlap the margin or other objects.
    if (sel.size() == 1 && sel.first().object >= 0) {
        const DesignRef r = sel.first();
        for (const auto& [at, edges] : handles(objectRect(r.band, r.object)))
            if (std::abs(p.x() - at.x()) <= HandlePx / 2 + 1 && std::abs(p.y() - at.y()) <= HandlePx / 2 + 1)
                return {HitKind::Handle, r.band, r.object, edges};
    }
    const int band = bandAt(p.y());
    if (band < 0 || band >= t.bands.size())
        return {};
    // The grip of every band is tested, not only the grip of the band under y. A grip reaches 3 px
    // below its band's bottom, where bandAt already reports the next band.
    for (int i = 0; i < t.bands.size(); ++i)
        if (gripRect(bandArea(i)).adjusted(-2, -1, 2, 1).contains(p))
            return {HitKind::Grip, i};
    const QRectF area = bandArea(band);
    if (p.x() < area.left() - HandlePx || p.x() > area.right() + HandlePx)
        return {};
    if (p.y() < area.top())
        return {HitKind::Caption, band};
    // The lower 3 px of the area and the top of the next caption form the height grip.
    if (std::abs(p.y() - area.bottom()) <= 3)
        return {HitKind::Grip, band};
    const auto& objects = t.bands[band].objects;
    // Searches from the last object down, so the one painted on top wins, and each box gets 3 px
    // of slack.
    for (int i = int(objects.size()) - 1; i >= 0; --i)
        if (objectRect(band, i).adjusted(-3, -3, 3, 3).contains(p))
            return {HitKind::Object, band, i};
    // Only points below the last band's area fall through to None.
    if (p.y() <= area.bottom())
        return {HitKind::Area, band};
    return {};
}

void DesignCanvas::setCursorFor(const Hit& h) {
    switch (h.kind) {
    case HitKind::Grip:
        setCursor(Qt::SizeVerCursor);
        return;
    case HitKind::Handle:
        if (h.edges == 1 || h.edges == 4)
            setCursor(Qt::SizeHorCursor);
        else if (h.edges == 2 || h.edges == 8)
            setCursor(Qt::SizeVerCursor);
        else if (h.edges == (1 | 2) || h.edges == (4 | 8))
            setCursor(Qt::SizeFDiagCursor);
        else
            setCursor(Qt::SizeBDiagCursor);
        return;
    case HitKind::Object:
        setCursor(Qt::SizeAllCursor);
        return;
    default:
        unsetCursor();
    }
}

void DesignCanvas::paintEvent(QPaintEvent*) {
    const Template& t = m_d->model();
    const DesignSelection& sel = m_d->selection();
    QPainter p(this);
    p.fillRect(rect(), QColor(0x8a, 0x93, 0x9c));
    const QRectF paper(MarginPx, MarginPx, t.page.pageWidth() * m_scale, m_paperHeight);
    p.fillRect(paper.translated(3, 3), QColor(0x5f, 0x66, 0x6d));
    p.fillRect(paper, Qt::white);
    // The paper's end, where the bands run longer than one page.
    if (m_paperHeight > t.page.pageHeight() * m_scale + 1) {
        p.setPen(QPen(QColor(0xd0, 0x40, 0x40), 1, Qt::DashLine));
        const double y = MarginPx + t.page.pageHeight() * m_scale;
        p.drawLine(QPointF(paper.left(), y), QPointF(paper.right(), y));
    }
    const QRectF body(MarginPx + t.page.marginLeft * m_scale, MarginPx + t.page.marginTop * m_scale,
                      t.page.bodyWidth() * m_scale,
                      m_paperHeight - (t.page.marginTop + t.page.marginBottom) * m_scale);
    p.setPen(QPen(QColor(0xb8, 0xc4, 0xd0), 1, Qt::DashLine));
    p.drawRect(body);

    QFont captionFont = font();
    captionFont.setPixelSize(11);
    for (int i = 0; i < t.bands.size(); ++i) {
        const Band& b = t.bands[i];
        const QRectF area = bandArea(i);
        const QRectF caption(area.left(), m_captionTops[i], area.width(), CaptionPx);
        // A band is highlighted only when the band itself is selected (object -1), not when one of
        // its objects is.
        const bool chosen = sel.contains(DesignRef{i, -1});
        p.fillRect(caption, chosen ? QColor(0x9f, 0xc2, 0xec) : QColor(0xe3, 0xeb, 0xf5));
        p.setPen(QColor(0x2d, 0x4a, 0x6e));
        p.setFont(captionFont);
        p.drawText(caption.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, captionText(b));
        p.drawText(caption.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignRight,
                   QStringLiteral("高 %1 毫米").arg(b.height));
        // Label stock: where the columns of a data band fall.
        if (t.page.columns > 1 && (b.type == BandType::MasterData || b.type == BandType::DetailData)) {
            p.setPen(QPen(QColor(0xc0, 0xc0, 0xc0), 1, Qt::DotLine));
            for (int c = 1; c < t.page.columns; ++c) {
                // Each guide marks where column c starts, after its gap. Three columns draw two
                // guides.
                const double x = area.left() + c * (t.page.columnWidth() + t.page.columnGap) * m_scale;
                p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
            }
        }
        for (int k = 0; k < b.objects.size(); ++k) {
            const ReportObject& o = b.objects[k];
            // Each object is laid out alone by the render engine in a temporary Page. The painter
            // is moved to the band's top-left, so the object's millimetre position lands inside
            // the band.
            Page page;
            page.items = LayOutObject(shownObject(o), shownText(o));
            p.save();
            p.translate(area.topLeft());
            PaintPage(p, page, m_scale);
            p.restore();
            const QRectF r = objectRect(i, k);
            // A dotted outline is drawn only for objects with no outline of their own. Lines,
            // rectangles and text with all four borders are skipped.
            if (o.type != ObjectType::Line && !(o.type == ObjectType::Text && o.borders == BorderAll) &&
                o.type != ObjectType::Rect) {
                p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1, Qt::DotLine));
                p.drawRect(r);
            }
            if (o.type == ObjectType::Image && o.image.isEmpty()) {
                p.setPen(QColor(0x90, 0x90, 0x90));
                p.setFont(captionFont);
                p.drawText(r, Qt::AlignCenter, QStringLiteral("图片"));
            }
        }
        p.setPen(QPen(QColor(0x9a, 0xae, 0xc6), 1, Qt::DashLine));
        p.drawLine(area.bottomLeft(), area.bottomRight());
        // The handle for the band's height sits in the margin, clear of the objects.
        p.fillRect(gripRect(area), QColor(0x9a, 0xae, 0xc6));
    }

    const bool single = sel.size() == 1;
    for (const DesignRef& r : sel) {
        // Band entries and indices left stale by edits are skipped.
        if (r.object < 0 || r.band >= t.bands.size() || r.object >= t.bands[r.band].objects.size())
            continue;
        const QRectF box = objectRect(r.band, r.object);
        p.setPen(QPen(QColor(0x1a, 0x73, 0xe8), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        p.setBrush(single ? QColor(0x1a, 0x73, 0xe8) : QColor(Qt::white));
        for (const auto& [at, edges] : handles(box)) {
            // With several objects selected, only the corner handles are drawn. A side handle has
            // a single bit set (2 & 1 == 0), while a corner such as 6 & 5 == 4 is kept.
            if (!single && (edges & (edges - 1)) == 0)
                continue;
            p.drawRect(QRectF(at.x() - HandlePx / 2, at.y() - HandlePx / 2, HandlePx, HandlePx));
        }
        p.setBrush(Qt::NoBrush);
    }
    if (m_drag == Drag::Rubber) {
        p.setPen(QPen(QColor(0x1a, 0x73, 0xe8), 1, Qt::DashLine));
        p.drawRect(QRectF(m_press, m_now).normalized());
    }
}

void DesignCanvas::mousePressEvent(QMouseEvent* e) {
    // Takes focus so that arrow keys and shortcuts reach keyPressEvent.
    setFocus(Qt::MouseFocusReason);
    if (e->button() != Qt::LeftButton)
        return;
    const QPointF pos = e->position();
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    m_press = m_now = pos;
    m_pressHit = hitTest(pos);
    m_drag = Drag::None;
    DesignSelection sel = m_d->selection();
    const Template& t = m_d->model();
    switch (m_pressHit.kind) {
    case HitKind::Handle:
        m_drag = Drag::Resize;
        m_origin = {boxOf(t.bands[m_pressHit.band].objects[m_pressHit.object])};
        m_d->beginGesture();
        break;
    case HitKind::Object: {
        const DesignRef ref{m_pressHit.band, m_pressHit.object};
        // Band entries are dropped, so clicking an object never leaves a band selected together
        // with objects.
        sel.removeIf([](const DesignRef& r) { return r.object < 0; });
        if (shift) {
            if (!sel.removeOne(ref))
                sel.append(ref);
        } else if (!sel.contains(ref)) {
            sel = {ref};
        }
        m_d->select(sel);
        // A shift-click that deselected the object starts no drag.
        if (!sel.contains(ref))
            break;
        m_drag = Drag::Move;
        m_origin.clear();
        // Origins are stored in the designer's selection order. mouseMoveEvent pairs them by index
        // with that same selection.
        for (const DesignRef& r : m_d->selection())
            m_origin.append(QRectF(t.bands[r.band].objects[r.object].x, t.bands[r.band].objects[r.object].y,
                                   t.bands[r.band].objects[r.object].w, t.bands[r.band].objects[r.object].h));
        m_d->beginGesture();
        break;
    }
    case HitKind::Grip:
        m_d->select({DesignRef{m_pressHit.band, -1}});
        m_drag = Drag::BandHeight;
        m_originHeight = t.bands[m_pressHit.band].height;
        m_d->beginGesture();
        break;
    case HitKind::Caption:
        m_d->select({DesignRef{m_pressHit.band, -1}});
        break;
    case HitKind::Area:
    case HitKind::None:
        // With Shift, the current objects become the base that the rubber band adds to. Without
        // Shift, the band clicked is selected, or nothing is.
        if (shift) {
            sel.removeIf([](const DesignRef& r) { return r.object < 0; });
            m_rubberBase = sel;
        } else {
            m_rubberBase.clear();
            m_d->select(m_pressHit.band >= 0 ? DesignSelection{DesignRef{m_pressHit.band, -1}}
                                             : DesignSelection{});
        }
        m_drag = Drag::Rubber;
        break;
    }
    update();
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* e) {
    const QPointF pos = e->position();
    if (m_drag == Drag::None) {
        setCursorFor(hitTest(pos));
        return;
    }
    // A click that does not move leaves the object where it was, even off the grid.
    if (m_now == m_press && (pos - m_press).manhattanLength() < QApplication::startDragDistance())
        return;
    m_now = pos;
    const double dx = (pos.x() - m_press.x()) / m_scale, dy = (pos.y() - m_press.y()) / m_scale;
    Template& t = m_d->liveModel();
    const DesignSelection& sel = m_d->selection();
    switch (m_drag) {
    case Drag::Move: {
        // The object under the mouse lands on the grid; the others keep their distance to it.
        const int lead = qMax(0, int(sel.indexOf(DesignRef{m_pressHit.band, m_pressHit.object})));
        if (lead >= m_origin.size())
            return;
        const QRectF& l = m_origin[lead];
        const double mx = qMax(0.0, snap(l.x() + dx)) - l.x(), my = qMax(0.0, snap(l.y() + dy)) - l.y();
        for (int i = 0; i < sel.size() && i < m_origin.size(); ++i) {
            ReportObject& o = t.bands[sel[i].band].objects[sel[i].object];
            o.x = m_origin[i].x() + mx;
            o.y = m_origin[i].y() + my;
        }
        break;
    }
    case Drag::Resize: {
        ReportObject& o = t.bands[m_pressHit.band].objects[m_pressHit.object];
        QRectF r = m_origin.first();
        const double least = minSize(o);
        const int edges = m_pressHit.edges;
        // Each dragged edge snaps on its own but never passes the opposite edge less the minimum
        // size. Dragging the left edge of a 10–30 mm box far right stops it at 29 mm.
        if (edges & 1)
            r.setLeft(qMin(snap(r.left() + dx), r.right() - least));
        if (edges & 4)
            r.setRight(qMax(snap(r.right() + dx), r.left() + least));
        if (edges & 2)
            r.setTop(qMin(snap(r.top() + dy), r.bottom() - least));
        if (edges & 8)
            r.setBottom(qMax(snap(r.bottom() + dy), r.top() + least));
        o.x = r.x();
        o.y = r.y();
        o.w = r.width();
        o.h = r.height();
        break;
    }
    case Drag::BandHeight:
        t.bands[m_pressHit.band].height = qMax(0.0, snap(m_originHeight + dy));
        // Relayout is needed because the captions of all later bands and the widget size move with
        // this height.
        relayout();
        break;
    case Drag::Rubber: {
        // The selection is rebuilt from the base on every move, so objects that leave the
        // rectangle drop out again. Objects from every band are considered, with 1 px of slack.
        DesignSelection chosen = m_rubberBase;
        const QRectF area = QRectF(m_press, m_now).normalized();
        for (int b = 0; b < t.bands.size(); ++b)
            for (int k = 0; k < t.bands[b].objects.size(); ++k)
                if (area.intersects(objectRect(b, k).adjusted(-1, -1, 1, 1)) &&
                    !chosen.contains(DesignRef{b, k}))
                    chosen.append(DesignRef{b, k});
        // If nothing is hit, the band under the press is selected. select is skipped only when
        // both the result and the current selection are empty.
        if (!chosen.isEmpty() || !m_d->selection().isEmpty())
            m_d->select(chosen.isEmpty() && m_pressHit.band >= 0
                            ? DesignSelection{DesignRef{m_pressHit.band, -1}}
                            : chosen);
        break;
    }
    case Drag::None:
        break;
    }
    update();
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    // Only the drags that called beginGesture close one, each with a label naming the action. A
    // rubber band or a bare click closes none.
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag == Drag::Move)
        m_d->endGesture(QStringLiteral("移动对象"));
    else if (drag == Drag::Resize)
        m_d->endGesture(QStringLiteral("改变对象大小"));
    else if (drag == Drag::BandHeight)
        m_d->endGesture(QStringLiteral("改变区域高度"));
    update();
}

void DesignCanvas::keyPressEvent(QKeyEvent* e) {
    // Shift makes arrows resize instead of move, and Ctrl uses 0.1 mm steps in place of the grid.
    const bool resize = e->modifiers() & Qt::ShiftModifier;
    const double step = (e->modifiers() & Qt::ControlModifier) ? 0.1 : GridMm;
    switch (e->key()) {
    case Qt::Key_Left:
        m_d->nudge(-step, 0, resize);
        return;
    case Qt::Key_Right:
        m_d->nudge(step, 0, resize);
        return;
    case Qt::Key_Up:
        m_d->nudge(0, -step, resize);
        return;
    case Qt::Key_Down:
        m_d->nudge(0, step, resize);
        return;
    case Qt::Key_Delete:
        m_d->deleteSelection();
        return;
    case Qt::Key_Escape:
        // Escape clears a non-empty selection. With nothing selected it falls through to the base
        // class.
        if (!m_d->selection().isEmpty()) {
            m_d->select({});
            return;
        }
        break;
    default:
        break;
    }
    if (e->matches(QKeySequence::Copy)) {
        m_d->copySelection();
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        m_d->paste();
        return;
    }
    if (e->matches(QKeySequence::SelectAll)) {
        // Select All picks every object but no band.
        DesignSelection all;
        const Template& t = m_d->model();
        for (int b = 0; b < t.bands.size(); ++b)
            for (int k = 0; k < t.bands[b].objects.size(); ++k)
                all.append(DesignRef{b, k});
        m_d->select(all);
        return;
    }
    QWidget::keyPressEvent(e);
}

void DesignCanvas::dragEnterEvent(QDragEnterEvent* e) {
    // Any dragged text is accepted at entry. dragMoveEvent then limits where it may land.
    if (e->mimeData()->hasText())
        e->acceptProposedAction();
}

void DesignCanvas::dragMoveEvent(QDragMoveEvent* e) {
    const Hit h = hitTest(e->position());
    if (h.kind == HitKind::Object || h.kind == HitKind::Area)
        e->acceptProposedAction();
    else
        e->ignore();
}

void DesignCanvas::dropEvent(QDropEvent* e) {
    const Hit h = hitTest(e->position());
    const QString field = e->mimeData()->text();
    // A field dropped on a text object is inserted into that object. Dropped anywhere else in a
    // band, including on a non-text object, it becomes a new text object at the snapped drop
    // point, measured in millimetres from the band's top-left.
    if (h.kind == HitKind::Object && m_d->model().bands[h.band].objects[h.object].type == ObjectType::Text) {
        m_d->select({DesignRef{h.band, h.object}});
        m_d->insertField(field);
    } else if (h.kind == HitKind::Area || h.kind == HitKind::Object) {
        const QPointF mm = (e->position() - bandArea(h.band).topLeft()) / m_scale;
        m_d->addObjectAt(ObjectType::Text, h.band, QPointF(snap(mm.x()), snap(mm.y())), field);
    } else {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
}

} // namespace vx::printing
