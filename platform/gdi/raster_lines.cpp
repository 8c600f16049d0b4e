// Lines, curves and paths: the drawing calls that lay out strokes, and the path a context
// gathers between BeginPath and EndPath.
#include <algorithm>
#include <cmath>

#include "platform/gdi/emf_record.h"
#include "platform/gdi/flatten.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/raster_internal.h"

namespace gdi {
namespace detail {

QPointF dev(const DC& dc, const POINT& p) {
    const POINT d = dc.toDevice(p.x, p.y);
    return QPointF(d.x, d.y);
}

namespace {

// Where a curve can show on a context: its surface, with the selected pen's reach around it. A
// pen wider than the surface's diagonal counts as one that wide: a curve farther off is drawn
// from its chords, though the edge of a wider pen's stroke may still cross the surface, so that
// a pen a file makes billions of pixels wide does not ask for every curve within its reach to
// be drawn as finely as one across the surface.
QRectF curveReach(DC& dc) {
    const QImage* surface = dc.surface();
    if (!surface) return {};
    const double pen = dc.s.pen ? dc.s.pen->width * dc.scaleX() : 1;
    const double diagonal = std::hypot(surface->width(), surface->height());
    const double margin = 4.2 * std::clamp(pen, 1.0, diagonal) + 4;
    return QRectF(surface->rect()).adjusted(-margin, -margin, margin, margin);
}

// Appends the flattened curves of logical control points (three a curve) to points that end
// where the first curve starts.
void bezierPoints(DC& dc, std::vector<QPointF>& pts, const POINT* control, DWORD count) {
    const QRectF reach = curveReach(dc);
    QPointF from = pts.back();
    for (DWORD i = 0; i + 2 < count; i += 3) {
        const QPointF to = dev(dc, control[i + 2]);
        FlattenBezier(from, dev(dc, control[i]), dev(dc, control[i + 1]), to, reach, pts);
        from = to;
    }
}

// Path building.
void pathMoveTo(DC& dc, const QPointF& p) {
    dc.path.push_back(PathFigure{{p}, false});
}

void pathLineTo(DC& dc, const QPointF& p) {
    if (dc.path.empty() || dc.path.back().closed) {
        pathMoveTo(dc, dev(dc, dc.s.current));
    }
    dc.path.back().points.push_back(p);
}

}  // namespace

}  // namespace detail

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Curves.

namespace {

// A piece of a curve asks for at most this many points, more than any piece within the reach
// of the largest surface asks for.
constexpr double kMaxPiecePoints = 2000;
// A curve is halved at most this many times, however often it reaches in and out.
constexpr int kMaxCurveCuts = 1024;

void flattenPiece(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, const QRectF& reach,
                  std::vector<QPointF>& out, int& cuts, int depth) {
    const double len = std::hypot(p1.x() - p0.x(), p1.y() - p0.y()) + std::hypot(p2.x() - p1.x(), p2.y() - p1.y()) +
                       std::hypot(p3.x() - p2.x(), p3.y() - p2.y());
    const double x0 = std::min({p0.x(), p1.x(), p2.x(), p3.x()}), x1 = std::max({p0.x(), p1.x(), p2.x(), p3.x()});
    const double y0 = std::min({p0.y(), p1.y(), p2.y(), p3.y()}), y1 = std::max({p0.y(), p1.y(), p2.y(), p3.y()});
    const bool outside = x1 < reach.left() || x0 > reach.right() || y1 < reach.top() || y0 > reach.bottom();
    const bool inside = x0 >= reach.left() && x1 <= reach.right() && y0 >= reach.top() && y1 <= reach.bottom();
    int n;
    if (outside) {
        // It cannot show, and the region between it and its chord lies outside too (the curve
        // and its chord lie within its control points): the chord stands for it.
        n = 1;
    } else if (!inside && len > 128 && depth < 64 && cuts < kMaxCurveCuts) {
        ++cuts;
        const QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2;
        const QPointF ab = (a + b) / 2, bc = (b + c) / 2, mid = (ab + bc) / 2;
        flattenPiece(p0, a, ab, mid, reach, out, cuts, depth + 1);
        flattenPiece(mid, bc, c, p3, reach, out, cuts, depth + 1);
        return;
    } else {
        // The chords of n even steps stray at most 3/4 of the larger second difference of the
        // control points over n squared: a quarter pixel at most with n as below.
        const double bend = std::max(std::hypot(p0.x() - 2 * p1.x() + p2.x(), p0.y() - 2 * p1.y() + p2.y()),
                                     std::hypot(p1.x() - 2 * p2.x() + p3.x(), p1.y() - 2 * p2.y() + p3.y()));
        n = int(std::clamp(std::ceil(std::sqrt(3 * bend)), 1.0, kMaxPiecePoints));
    }
    for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n, u = 1 - t;
        out.emplace_back(u * u * u * p0.x() + 3 * u * u * t * p1.x() + 3 * u * t * t * p2.x() + t * t * t * p3.x(),
                         u * u * u * p0.y() + 3 * u * u * t * p1.y() + 3 * u * t * t * p2.y() + t * t * t * p3.y());
    }
}

}  // namespace

void FlattenBezier(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, const QRectF& reach,
                   std::vector<QPointF>& out) {
    int cuts = 0;
    flattenPiece(p0, p1, p2, p3, reach, out, cuts, 0);
}

// ---------------------------------------------------------------------------------------------
// Lines.

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    if (!dc) return FALSE;
    if (dc->emf) dc->emf->fields(EMR_MOVETOEX, {x, y});
    if (previous) *previous = dc->s.current;
    dc->s.current = POINT{x, y};
    dc->dashPos = 0;
    if (dc->inPath) pathMoveTo(*dc, dev(*dc, dc->s.current));
    return TRUE;
}

namespace {
BOOL polyline(DC& dc, std::vector<QPointF> pts, bool continueDash) {
    if (dc.inPath) {
        for (std::size_t i = 0; i < pts.size(); ++i) {
            if (i == 0 && !continueDash) pathMoveTo(dc, pts[0]);
            else pathLineTo(dc, pts[i]);
        }
        return TRUE;
    }
    Figure f;
    f.strokes.push_back(std::move(pts));
    f.closed.push_back(false);
    f.continueDash = continueDash;
    return render(dc, f, false) ? TRUE : FALSE;
}
}  // namespace

BOOL LineTo(HDC hdc, int x, int y) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    if (!dc) return FALSE;
    if (dc->emf) dc->emf->fields(EMR_LINETO, {x, y});
    const std::vector<QPointF> pts{dev(*dc, dc->s.current), dev(*dc, POINT{x, y})};
    BOOL ok = polyline(*dc, pts, true);
    dc->s.current = POINT{x, y};
    return ok;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    if (!dc || !points || count < 2) return FALSE;
    if (dc->emf) dc->emf->points(EMR_POLYLINE, points, DWORD(count));
    std::vector<QPointF> pts;
    for (int i = 0; i < count; ++i) pts.push_back(dev(*dc, points[i]));
    return polyline(*dc, pts, false);
}

BOOL PolylineTo(HDC hdc, const POINT* points, int count) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    if (!dc || !points || count < 1) return FALSE;
    if (dc->emf) dc->emf->points(EMR_POLYLINETO, points, DWORD(count));
    std::vector<QPointF> pts{dev(*dc, dc->s.current)};
    for (int i = 0; i < count; ++i) pts.push_back(dev(*dc, points[i]));
    BOOL ok = polyline(*dc, pts, true);
    dc->s.current = points[count - 1];
    return ok;
}

BOOL PolyPolyline(HDC hdc, const POINT* points, const DWORD* counts, DWORD polylines) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    if (!dc || !points || !counts) return FALSE;
    if (std::any_of(counts, counts + polylines, [](DWORD n) { return n < 2; })) return FALSE;
    if (dc->emf) dc->emf->polyPoly(EMR_POLYPOLYLINE, points, counts, polylines);
    std::size_t at = 0;
    for (DWORD k = 0; k < polylines; ++k) {
        if (counts[k] < 2) return FALSE;
        std::vector<QPointF> pts;
        for (DWORD i = 0; i < counts[k]; ++i) pts.push_back(dev(*dc, points[at + i]));
        at += counts[k];
        polyline(*dc, pts, false);
    }
    return TRUE;
}

namespace {

// A chain of curves from `start` over logical control points (three a curve) drawn as a line:
// outside a path its points are flattened curve by curve each time the stroke asks for them and
// laid in as they come, so a chain of millions of curves holds a curve's points, not the chain's.
BOOL curveChain(DC& dc, const QPointF& start, const POINT* control, DWORD count, bool continueDash) {
    if (dc.inPath) {
        std::vector<QPointF> pts{start};
        bezierPoints(dc, pts, control, count);
        return polyline(dc, std::move(pts), continueDash);
    }
    const Figures chain = [&dc, &start, control, count](FigureSink& sink) {
        const QRectF reach = curveReach(dc);
        std::vector<QPointF> pts;
        sink.begin(false);
        sink.point(start);
        QPointF from = start;
        for (DWORD i = 0; i + 2 < count; i += 3) {
            const QPointF to = dev(dc, control[i + 2]);
            pts.clear();
            FlattenBezier(from, dev(dc, control[i]), dev(dc, control[i + 1]), to, reach, pts);
            for (const QPointF& p : pts) sink.point(p);
            from = to;
        }
        sink.end();
    };
    Figure f;
    f.continueDash = continueDash;
    return renderFigure(dc, f, chain, false) ? TRUE : FALSE;
}

}  // namespace

BOOL PolyBezier(HDC hdc, const POINT* points, DWORD count) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    if (!dc || !points || count < 4 || (count - 1) % 3) return FALSE;
    if (dc->emf) dc->emf->points(EMR_POLYBEZIER, points, count);
    return curveChain(*dc, dev(*dc, points[0]), points + 1, count - 1, false);
}

BOOL PolyBezierTo(HDC hdc, const POINT* points, DWORD count) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    if (!dc || !points || count < 3 || count % 3) return FALSE;
    if (dc->emf) dc->emf->points(EMR_POLYBEZIERTO, points, count);
    const BOOL ok = curveChain(*dc, dev(*dc, dc->s.current), points, count, true);
    dc->s.current = points[count - 1];
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Paths.

BOOL BeginPath(HDC hdc) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    if (!dc) return FALSE;
    if (dc->emf) dc->emf->fields(EMR_BEGINPATH, {});
    dc->inPath = true;
    dc->pathDone = false;
    dc->path.clear();
    return TRUE;
}

BOOL EndPath(HDC hdc) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    if (!dc || !dc->inPath) return FALSE;
    if (dc->emf) dc->emf->fields(EMR_ENDPATH, {});
    dc->inPath = false;
    dc->pathDone = true;
    return TRUE;
}

BOOL AbortPath(HDC hdc) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    if (!dc) return FALSE;
    if (dc->emf) dc->emf->fields(EMR_ABORTPATH, {});
    dc->inPath = false;
    dc->pathDone = false;
    dc->path.clear();
    return TRUE;
}

BOOL CloseFigure(HDC hdc) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    if (!dc || !dc->inPath || dc->path.empty()) return FALSE;
    if (dc->emf) dc->emf->fields(EMR_CLOSEFIGURE, {});
    dc->path.back().closed = true;
    return TRUE;
}

namespace {
BOOL drawPath(HDC hdc, bool fill, bool stroke) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    if (!dc || !dc->pathDone) return FALSE;
    if (dc->emf)
        dc->emf->fields(fill && stroke ? EMR_STROKEANDFILLPATH : fill ? EMR_FILLPATH : EMR_STROKEPATH, {0, 0, -1, -1});
    Figure f;
    for (const PathFigure& pf : dc->path) {
        if (pf.points.empty()) continue;
        if (fill) f.fill.push_back(pf.points);
        if (stroke) {
            f.strokes.push_back(pf.points);
            // Filling closes every figure; so does its outline then.
            f.closed.push_back(pf.closed || fill);
        }
    }
    dc->path.clear();
    dc->pathDone = false;
    if (!stroke) {
        // A fill alone has no pen.
        auto keep = dc->s.pen;
        dc->s.pen = std::static_pointer_cast<Pen>(stockObject(NULL_PEN));
        render(*dc, f, true);
        dc->s.pen = keep;
        return TRUE;
    }
    return render(*dc, f, fill) ? TRUE : FALSE;
}
}  // namespace

BOOL StrokePath(HDC hdc) { return drawPath(hdc, false, true); }
BOOL FillPath(HDC hdc) { return drawPath(hdc, true, false); }
BOOL StrokeAndFillPath(HDC hdc) { return drawPath(hdc, true, true); }

}  // namespace gdi
