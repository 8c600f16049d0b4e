// Figures: polygons, rectangles, ellipses, arcs, chords and pies.
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

#include "platform/gdi/emf_record.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/raster_internal.h"

namespace gdi {
namespace detail {

namespace {

// ---------------------------------------------------------------------------------------------
// Geometry helpers.

std::vector<QPointF> ellipsePoints(const QRectF& r) {
    QPainterPath p;
    p.addEllipse(r);
    QPolygonF poly = p.toFillPolygon();
    std::vector<QPointF> out(poly.begin(), poly.end());
    if (out.size() > 1 && out.front() == out.back()) out.pop_back();
    return out;
}

// The index-space box of a figure given in logical corners; empty when it has no area.
QRect figureBox(const DC& dc, int l, int t, int r, int b) { return dc.deviceRect(l, t, r, b); }

QRectF insetForPen(const QRect& box, const PenInfo& pi) {
    QRectF r(box.left(), box.top(), box.width() - 1, box.height() - 1);
    if (pi.insideFrame && pi.wide) {
        const double d = (pi.width - 1) / 2.0;
        r.adjust(d, d, -d, -d);
        if (r.width() < 0 || r.height() < 0) r = QRectF(r.center(), QSizeF(0, 0));
    }
    return r;
}

enum class ArcKind { Arc, Chord, Pie };

BOOL arcFigure(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye, ArcKind kind) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    if (!dc) return FALSE;
    // We draw an arc's direction as seen on the device, as the platform's compatible mode does,
    // whichever way the mapping turns the axes; the record turns so in every player.
    if (dc->emf)
        dc->emf->arc(*dc, kind == ArcKind::Arc ? EMR_ARC : kind == ArcKind::Chord ? EMR_CHORD : EMR_PIE, l, t, r, b, xs,
                     ys, xe, ye);
    const QRect box = figureBox(*dc, l, t, r, b);
    if (box.width() <= 0 || box.height() <= 0) return TRUE;
    const PenInfo pi = penInfo(*dc);
    const QRectF e = insetForPen(box, pi);
    const double cx = e.center().x(), cy = e.center().y();
    const double ax = e.width() / 2, ay = e.height() / 2;
    const QPointF s = dev(*dc, POINT{xs, ys});
    const QPointF en = dev(*dc, POINT{xe, ye});
    // The radials' directions as seen on the device, counterclockwise positive (device y grows
    // downwards). The figure ends where the ray from the centre through a radial point meets the
    // ellipse: on a wide or tall ellipse that point's parameter is not the ray's angle. The ray
    // starts at the centre of the box as given, where the caller measured the radials from, not
    // at the middle of its pixels half a pixel off: at 1000 units that half pixel turns the ray
    // by a twentieth of a degree, some fifty pixels at the rim of an ellipse 200,000 wide.
    const double gx = box.left() + box.width() / 2.0, gy = box.top() + box.height() / 2.0;
    const double r0 = std::atan2(-(s.y() - gy), s.x() - gx);
    const double r1 = std::atan2(-(en.y() - gy), en.x() - gx);
    const double a0 = std::atan2(ax * std::sin(r0), ay * std::cos(r0));
    const double a1 = std::atan2(ax * std::sin(r1), ay * std::cos(r1));
    const bool ccw = dc->s.arcDirection == AD_COUNTERCLOCKWISE;
    double sweep = ccw ? a1 - a0 : a0 - a1;
    while (sweep <= 1e-12) sweep += 2 * M_PI;
    if (std::abs(r1 - r0) < 1e-12 || (s.x() == en.x() && s.y() == en.y())) sweep = 2 * M_PI;
    const bool whole = sweep >= 2 * M_PI;
    const int steps = int(std::clamp((ax + ay) * sweep / 2.0, 8.0, 4000.0));
    // A whole pie still has its radius, on the ray of its radials.
    const bool ring = whole && kind == ArcKind::Arc;
    std::vector<QPointF> arc;
    if (ring) arc = ellipsePoints(e);
    for (int i = 0; !ring && i <= steps; ++i) {
        const double a = a0 + (ccw ? 1 : -1) * sweep * i / steps;
        arc.emplace_back(cx + ax * std::cos(a), cy - ay * std::sin(a));
    }
    Figure f;
    if (kind == ArcKind::Arc) {
        f.strokes.push_back(arc);
        f.closed.push_back(whole);
        return render(*dc, f, false) ? TRUE : FALSE;
    }
    std::vector<QPointF> shape = arc;
    if (kind == ArcKind::Pie) shape.emplace_back(cx, cy);
    f.fill.push_back(shape);
    f.fillBoundary = pi.null;
    f.strokes.push_back(shape);
    f.closed.push_back(true);
    return render(*dc, f, true) ? TRUE : FALSE;
}

}  // namespace

}  // namespace detail

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Figures.

BOOL Polygon(HDC hdc, const POINT* points, int count) {
    return PolyPolygon(hdc, points, &count, 1);
}

BOOL PolyPolygon(HDC hdc, const POINT* points, const int* counts, int polygons) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    if (!dc || !points || !counts || polygons < 1) return FALSE;
    if (std::any_of(counts, counts + polygons, [](int n) { return n < 2; })) return FALSE;
    if (dc->emf) {
        if (polygons == 1) {
            dc->emf->points(EMR_POLYGON, points, DWORD(counts[0]));
        } else {
            const std::vector<DWORD> n(counts, counts + polygons);
            dc->emf->polyPoly(EMR_POLYPOLYGON, points, n.data(), DWORD(polygons));
        }
    }
    Figure f;
    std::size_t at = 0;
    for (int k = 0; k < polygons; ++k) {
        if (counts[k] < 2) return FALSE;
        std::vector<QPointF> pts;
        for (int i = 0; i < counts[k]; ++i) pts.push_back(dev(*dc, points[at + std::size_t(i)]));
        at += std::size_t(counts[k]);
        if (dc->inPath) {
            dc->path.push_back(PathFigure{pts, true});
            continue;
        }
        f.fill.push_back(pts);
        f.strokes.push_back(pts);
        f.closed.push_back(true);
    }
    if (dc->inPath) return TRUE;
    return render(*dc, f, true) ? TRUE : FALSE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    if (!dc) return FALSE;
    if (dc->emf) dc->emf->box(EMR_RECTANGLE, left, top, right, bottom);
    const QRect box = figureBox(*dc, left, top, right, bottom);
    if (box.width() <= 0 || box.height() <= 0) return TRUE;
    const PenInfo pi = penInfo(*dc);
    const QRectF e = insetForPen(box, pi);
    const std::vector<QPointF> outline{e.topLeft(), e.topRight(), e.bottomRight(), e.bottomLeft()};
    if (dc->inPath) {
        dc->path.push_back(PathFigure{outline, true});
        return TRUE;
    }
    Figure f;
    // The brush covers the whole box without a pen, the inside of the outline with one.
    const QRectF inner = pi.null ? QRectF(box) : QRectF(box).adjusted(1, 1, -1, -1);
    if (inner.width() > 0 && inner.height() > 0)
        f.fill.push_back({inner.topLeft(), inner.topRight(), inner.bottomRight(), inner.bottomLeft()});
    f.strokes.push_back(outline);
    f.closed.push_back(true);
    return render(*dc, f, true) ? TRUE : FALSE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    if (!dc) return FALSE;
    if (dc->emf) dc->emf->fields(EMR_ROUNDRECT, {left, top, right, bottom, width, height});
    const QRect box = figureBox(*dc, left, top, right, bottom);
    if (box.width() <= 0 || box.height() <= 0) return TRUE;
    const PenInfo pi = penInfo(*dc);
    const QRectF e = insetForPen(box, pi);
    const double rx = std::min(std::abs(width * dc->scaleX()) / 2, e.width() / 2);
    const double ry = std::min(std::abs(height * dc->scaleY()) / 2, e.height() / 2);
    QPainterPath p;
    p.addRoundedRect(e, rx, ry, Qt::AbsoluteSize);
    QPolygonF poly = p.toFillPolygon();
    std::vector<QPointF> pts(poly.begin(), poly.end());
    if (pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
    Figure f;
    f.fill.push_back(pts);
    f.fillBoundary = pi.null;
    f.strokes.push_back(pts);
    f.closed.push_back(true);
    return render(*dc, f, true) ? TRUE : FALSE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    if (!dc) return FALSE;
    if (dc->emf) dc->emf->box(EMR_ELLIPSE, left, top, right, bottom);
    const QRect box = figureBox(*dc, left, top, right, bottom);
    if (box.width() <= 0 || box.height() <= 0) return TRUE;
    const PenInfo pi = penInfo(*dc);
    const std::vector<QPointF> pts = ellipsePoints(insetForPen(box, pi));
    if (dc->inPath) {
        dc->path.push_back(PathFigure{pts, true});
        return TRUE;
    }
    Figure f;
    f.fill.push_back(pts);
    f.fillBoundary = pi.null;
    f.strokes.push_back(pts);
    f.closed.push_back(true);
    return render(*dc, f, true) ? TRUE : FALSE;
}

BOOL Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return arcFigure(hdc, l, t, r, b, xs, ys, xe, ye, ArcKind::Arc);
}
BOOL Chord(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return arcFigure(hdc, l, t, r, b, xs, ys, xe, ye, ArcKind::Chord);
}
BOOL Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return arcFigure(hdc, l, t, r, b, xs, ys, xe, ye, ArcKind::Pie);
}

}  // namespace gdi
