// Our rasteriser: lines, figures, fills, pixels, blits, flood fill and paths.
//
// Every figure is first laid into a coverage mask over the part of the surface it can touch
// (brush, pen ink, pen gap), then each covered pixel is written exactly once through the
// context's clip region and raster operation, so XOR drawing and dashed outlines come out as
// the platform draws them.
//
// The mask, the brush, the pens and the scan conversion are here; the drawing calls lie in
// raster_lines.cpp, raster_figures.cpp and raster_blit.cpp.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/raster_internal.h"

namespace gdi {
namespace detail {

namespace {

// 8 x 8 hatch patterns, one byte per row, the most significant bit the leftmost pixel.
constexpr std::uint8_t kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0xFF},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

inline int posMod(long long a, int m) {
    long long r = a % m;
    return int(r < 0 ? r + m : r);
}

}  // namespace

long long brushPixel(const DC& dc, const Brush& b, int x, int y) {
    switch (b.style) {
    case BS_SOLID: return toPixel(b.color);
    case BS_HATCHED: {
        const int row = posMod((long long)y - dc.s.brushOrg.y, 8);
        const int col = posMod((long long)x - dc.s.brushOrg.x, 8);
        const bool ink = b.hatch >= 0 && b.hatch < 6 && (kHatch[b.hatch][row] & (0x80 >> col));
        if (ink) return toPixel(b.color);
        return dc.s.bkMode == OPAQUE ? (long long)toPixel(dc.s.bkColor) : -1;
    }
    case BS_PATTERN:
    case BS_DIBPATTERNPT: {
        if (b.pattern.isNull()) return -1;
        const int px = posMod((long long)x - dc.s.brushOrg.x, b.pattern.width());
        const int py = posMod((long long)y - dc.s.brushOrg.y, b.pattern.height());
        const std::uint32_t p = b.pattern.pixel(px, py) | 0xFF000000u;
        if (b.monoPattern) return toPixel((p & 0xFFFFFF) ? dc.s.bkColor : dc.s.textColor);
        return p;
    }
    default: return -1;
    }
}

namespace {

// Writes one pixel of a row through the raster operation.
inline void put(std::uint32_t* line, bool mono, int x, std::uint32_t color, int rop2) {
    std::uint32_t r = rop2 == R2_COPYPEN ? (0xFF000000u | color) : rop2Apply(rop2, color, line[x]);
    line[x] = mono ? monoize(r) : r;
}

}  // namespace

std::vector<QRect> clipRects(DC& dc, const QRect& box) {
    std::vector<QRect> out;
    if (box.isEmpty()) return out;
    if (!dc.s.clip) {
        out.push_back(box);
        return out;
    }
    const QRegion r = dc.s.clip->intersected(box);
    for (const QRect& q : r) out.push_back(q);
    return out;
}

void composite(DC& dc, const Mask& mask, const Brush* brush, COLORREF penColor) {
    QImage* img = dc.surface();
    if (!img || mask.empty()) return;
    const bool mono = dc.mono();
    const std::uint32_t ink = toPixel(penColor);
    const bool opaque = dc.s.bkMode == OPAQUE;
    const std::uint32_t bk = toPixel(dc.s.bkColor);
    const int rop = dc.s.rop2;
    for (const QRect& r : clipRects(dc, mask.box)) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const Mask::Row& row = mask.row(y);
            const std::uint8_t* cells = mask.cells(row);
            const int x1 = std::min(r.right(), row.c1 - 1);
            const int x0 = std::max(r.left(), row.c0);
            if (x0 > x1) continue;
            // The row is fetched once: each fetch checks whether the image must be detached.
            auto* line = reinterpret_cast<std::uint32_t*>(img->scanLine(y));
            for (int x = x0; x <= x1; ++x) {
                switch (cells[x - row.c0]) {
                case kBrush:
                    if (brush) {
                        const long long c = brushPixel(dc, *brush, x, y);
                        if (c >= 0) put(line, mono, x, std::uint32_t(c), rop);
                    }
                    break;
                case kInk: put(line, mono, x, ink, rop); break;
                case kGap:
                    if (opaque) put(line, mono, x, bk, rop);
                    break;
                default: break;
                }
            }
        }
    }
    dc.noteDrawn(mask.box);
}

// ---------------------------------------------------------------------------------------------
// Pens.

PenInfo penInfo(const DC& dc) {
    PenInfo pi;
    const Pen* p = dc.s.pen.get();
    if (!p || p->style == PS_NULL) return pi;
    pi.null = false;
    pi.color = p->color;
    const double w = p->width * dc.scaleX();
    pi.width = std::max(1.0, std::round(w));
    pi.wide = pi.width > 1;
    pi.insideFrame = p->style == PS_INSIDEFRAME;
    if (p->geometric) {
        pi.cap = p->endcap == PS_ENDCAP_FLAT ? Qt::FlatCap : p->endcap == PS_ENDCAP_SQUARE ? Qt::SquareCap : Qt::RoundCap;
        pi.join = p->join == PS_JOIN_BEVEL ? Qt::BevelJoin : p->join == PS_JOIN_MITER ? Qt::MiterJoin : Qt::RoundJoin;
    }
    if (!pi.wide) {
        switch (p->style) {
        case PS_DASH: pi.dashes = {18, 6}; break;
        case PS_DOT: pi.dashes = {3, 3}; break;
        case PS_DASHDOT: pi.dashes = {9, 6, 3, 6}; break;
        case PS_DASHDOTDOT: pi.dashes = {9, 3, 3, 3, 3, 3}; break;
        case PS_ALTERNATE: pi.dashes = {1, 1}; break;
        case PS_USERSTYLE: pi.dashes = p->userStyle; break;
        default: break;
        }
    } else if (p->geometric) {
        switch (p->style) {
        case PS_DASH: pi.dashes = {3, 1}; break;
        case PS_DOT: pi.dashes = {1, 1}; break;
        case PS_DASHDOT: pi.dashes = {3, 1, 1, 1}; break;
        case PS_DASHDOTDOT: pi.dashes = {3, 1, 1, 1, 1, 1}; break;
        case PS_USERSTYLE: pi.dashes = p->userStyle; break;
        default: break;
        }
    }
    if (pi.dashes.size() % 2) pi.dashes.insert(pi.dashes.end(), pi.dashes.begin(), pi.dashes.end());
    long long total = 0;
    for (int d : pi.dashes) total += std::max(0, d);
    if (total <= 0) pi.dashes.clear();
    return pi;
}

namespace {

bool dashOn(const std::vector<int>& dashes, long long pos) {
    if (dashes.empty()) return true;
    long long total = 0;
    for (int d : dashes) total += std::max(0, d);
    long long p = pos % total;
    for (std::size_t i = 0; i < dashes.size(); ++i) {
        if (p < dashes[i]) return i % 2 == 0;
        p -= std::max(0, dashes[i]);
    }
    return true;
}

// A one-pixel line from a to b, the end pixel left out unless asked for.
void thinLine(Mask& mask, POINT a, POINT b, const std::vector<int>& dashes, long long& dashPos,
              bool includeEnd, std::uint8_t onValue = kInk) {
    const long long dx = (long long)b.x - a.x;
    const long long dy = (long long)b.y - a.y;
    const long long adx = std::llabs(dx), ady = std::llabs(dy);
    const long long n = std::max(adx, ady);
    if (n == 0) {
        if (includeEnd) mask.set(a.x, a.y, onValue);
        return;
    }
    const long long last = includeEnd ? n : n - 1;
    const bool xMajor = adx >= ady;
    const int sMajor = xMajor ? (dx < 0 ? -1 : 1) : (dy < 0 ? -1 : 1);
    const int sMinor = xMajor ? (dy < 0 ? -1 : 1) : (dx < 0 ? -1 : 1);
    const long long major0 = xMajor ? a.x : a.y;
    const long long minor0 = xMajor ? a.y : a.x;
    const long long dMajor = xMajor ? adx : ady;
    const long long dMinor = xMajor ? ady : adx;
    // Only the steps whose major coordinate falls inside the mask need visiting.
    const long long lo = xMajor ? mask.box.left() : mask.box.top();
    const long long hi = xMajor ? mask.box.right() : mask.box.bottom();
    long long i0 = 0, i1 = last;
    if (sMajor > 0) {
        i0 = std::max(i0, lo - major0);
        i1 = std::min(i1, hi - major0);
    } else {
        i0 = std::max(i0, major0 - hi);
        i1 = std::min(i1, major0 - lo);
    }
    for (long long i = i0; i <= i1; ++i) {
        const long long major = major0 + sMajor * i;
        const long long minor = minor0 + sMinor * ((2 * i * dMinor + dMajor - 1) / (2 * dMajor));
        const std::uint8_t v = dashOn(dashes, dashPos + i) ? onValue : kGap;
        if (xMajor) mask.set(int(major), int(minor), v);
        else mask.set(int(minor), int(major), v);
    }
    dashPos += n;
}

// Scan conversion in pixel-index space with the top-left rule.
void fillPolys(Mask& mask, const std::vector<std::vector<QPointF>>& polys, int fillMode, std::uint8_t v) {
    if (mask.empty()) return;
    struct Edge {
        double x0, y0, x1, y1;
        int dir;
    };
    std::vector<Edge> edges;
    double minY = 1e18, maxY = -1e18;
    const double top = mask.box.top(), bottom = mask.box.bottom();
    for (const auto& poly : polys) {
        const std::size_t n = poly.size();
        if (n < 2) continue;
        for (std::size_t i = 0; i < n; ++i) {
            const QPointF& p = poly[i];
            const QPointF& q = poly[(i + 1) % n];
            if (p.y() == q.y()) continue;
            // An edge that crosses none of the mask's rows adds nothing to any of them.
            if (std::max(p.y(), q.y()) <= top || std::min(p.y(), q.y()) > bottom) continue;
            if (p.y() < q.y()) edges.push_back({p.x(), p.y(), q.x(), q.y(), 1});
            else edges.push_back({q.x(), q.y(), p.x(), p.y(), -1});
            minY = std::min(minY, std::min(p.y(), q.y()));
            maxY = std::max(maxY, std::max(p.y(), q.y()));
        }
    }
    if (edges.empty()) return;
    // Vertices far outside any surface are held to the reach of an int.
    const int y0 = std::max(mask.box.top(), int(std::ceil(std::clamp(minY, -1e9, 1e9))));
    const int y1 = std::min(mask.box.bottom(), int(std::ceil(std::clamp(maxY, -1e9, 1e9))) - 1);
    // Row by row over the edges that cross it, taken in order of their tops: a polygon of
    // millions of edges (a long curve flattened) costs its edges and the rows they cross.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    std::size_t next = 0;
    std::vector<const Edge*> active;
    std::vector<std::pair<double, int>> xs;
    for (int y = y0; y <= y1; ++y) {
        while (next < edges.size() && edges[next].y0 <= y) active.push_back(&edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->y1 <= y; }),
                     active.end());
        // Crossings left of the mask count as one at its left edge, those right of it as one at
        // its right edge: only the crossings within it are sorted.
        const double lo = double(mask.box.left()) - 1, hi = double(mask.box.right()) + 2;
        xs.clear();
        int left = 0, right = 0;
        bool anyLeft = false, anyRight = false;
        for (const Edge* e : active) {
            const double x = e->x0 + (y - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0);
            const int turn = fillMode == WINDING ? e->dir : 1;
            if (x <= lo) left += turn, anyLeft = true;
            else if (x >= hi) right += turn, anyRight = true;
            else xs.emplace_back(x, turn);
        }
        std::sort(xs.begin(), xs.end());
        if (anyLeft) xs.insert(xs.begin(), {lo, left});
        if (anyRight) xs.emplace_back(hi, right);
        int winding = 0;
        for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
            winding += xs[i].second;
            const bool inside = fillMode == WINDING ? winding != 0 : (winding & 1);
            if (!inside) continue;
            mask.span(y, int(std::ceil(xs[i].first)), int(std::ceil(xs[i + 1].first)), v);
        }
    }
}

struct ScanEdge {
    double x0, y0, x1, y1;
    int dir;
};

std::vector<ScanEdge> scanEdges(const std::vector<std::vector<QPointF>>& polys) {
    std::vector<ScanEdge> edges;
    for (const auto& poly : polys) {
        const std::size_t n = poly.size();
        if (n < 2) continue;
        for (std::size_t i = 0; i < n; ++i) {
            const QPointF& p = poly[i];
            const QPointF& q = poly[(i + 1) % n];
            if (p.y() == q.y()) continue;
            if (p.y() < q.y()) edges.push_back({p.x(), p.y(), q.x(), q.y(), 1});
            else edges.push_back({q.x(), q.y(), p.x(), p.y(), -1});
        }
    }
    std::sort(edges.begin(), edges.end(), [](const ScanEdge& a, const ScanEdge& b) { return a.y0 < b.y0; });
    return edges;
}

// Rows of a polygon fill as one-row rectangles, with an active edge list.
QRegion spanRegion(const std::vector<std::vector<QPointF>>& polys, int fillMode, const QRect& box) {
    const std::vector<ScanEdge> edges = scanEdges(polys);
    QList<QRect> rects;
    std::vector<const ScanEdge*> active;
    std::vector<std::pair<double, int>> xs;
    std::size_t next = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        while (next < edges.size() && edges[next].y0 <= y) active.push_back(&edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [y](const ScanEdge* e) { return y >= e->y1; }),
                     active.end());
        if (active.empty()) {
            if (next >= edges.size()) break;
            continue;
        }
        xs.clear();
        for (const ScanEdge* e : active) xs.emplace_back(e->x0 + (y - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0), e->dir);
        std::sort(xs.begin(), xs.end());
        int winding = 0;
        int lastEnd = INT32_MIN;
        for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
            winding += fillMode == WINDING ? xs[i].second : 1;
            const bool inside = fillMode == WINDING ? winding != 0 : (winding & 1);
            if (!inside) continue;
            int x0 = int(std::ceil(std::clamp(xs[i].first, double(box.left()), double(box.right()) + 1)));
            const int x1 = int(std::ceil(std::clamp(xs[i + 1].first, double(box.left()), double(box.right()) + 1)));
            x0 = std::max(x0, lastEnd);
            if (x1 <= x0) continue;
            if (!rects.isEmpty() && rects.back().top() == y && rects.back().right() + 1 == x0)
                rects.back().setRight(x1 - 1);
            else
                rects << QRect(x0, y, x1 - x0, 1);
            lastEnd = x1;
        }
    }
    QRegion r;
    r.setRects(rects.constData(), int(rects.size()));
    return r;
}

QRect polysBounds(const std::vector<std::vector<QPointF>>& polys, double margin) {
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (const auto& poly : polys)
        for (const QPointF& p : poly) {
            x0 = std::min(x0, p.x());
            y0 = std::min(y0, p.y());
            x1 = std::max(x1, p.x());
            y1 = std::max(y1, p.y());
        }
    if (x0 > x1) return {};
    auto clampi = [](double v) { return int(std::clamp(v, -1e9, 1e9)); };
    return QRect(QPoint(clampi(std::floor(x0 - margin)), clampi(std::floor(y0 - margin))),
                 QPoint(clampi(std::ceil(x1 + margin)), clampi(std::ceil(y1 + margin))));
}

// The pixel a point lies on, held within the reach of an int.
POINT pixelOf(const QPointF& p) {
    return POINT{LONG(std::lround(std::clamp(p.x(), -1e9, 1e9))), LONG(std::lround(std::clamp(p.y(), -1e9, 1e9)))};
}

std::vector<POINT> rounded(const std::vector<QPointF>& pts) {
    std::vector<POINT> out;
    for (const QPointF& p : pts) {
        const POINT q = pixelOf(p);
        if (!out.empty() && out.back().x == q.x && out.back().y == q.y) continue;
        out.push_back(q);
    }
    return out;
}
// A figure's strokes handed out point by point.
Figures strokesOf(const Figure& f) {
    return [&f](FigureSink& sink) {
        for (std::size_t k = 0; k < f.strokes.size(); ++k) {
            sink.begin(f.closed[k]);
            for (const QPointF& p : f.strokes[k]) sink.point(p);
            sink.end();
        }
    };
}

// The box around the points of figures, widened by a margin, as polysBounds gives it.
QRect figuresBounds(const Figures& figures, double margin) {
    struct Corners : FigureSink {
        std::vector<QPointF> corners;  // the lowest and the highest coordinates
        void begin(bool) override {}
        void point(const QPointF& p) override {
            if (corners.empty()) corners = {p, p};
            corners[0] = QPointF(std::min(corners[0].x(), p.x()), std::min(corners[0].y(), p.y()));
            corners[1] = QPointF(std::max(corners[1].x(), p.x()), std::max(corners[1].y(), p.y()));
        }
        void end() override {}
    } box;
    figures(box);
    return polysBounds({box.corners}, margin);
}

// One-pixel lines through the points of each figure as their rounded pixels, a point on the
// pixel of the one before adding nothing; a closed figure runs back to its first pixel.
class ThinStroke : public FigureSink {
public:
    ThinStroke(Mask& mask, const std::vector<int>& dashes, long long dashPos)
        : pos(dashPos), mask_(mask), dashes_(dashes) {}
    void begin(bool closed) override {
        closed_ = closed;
        count_ = 0;
    }
    void point(const QPointF& p) override {
        const POINT q = pixelOf(p);
        if (count_ > 0 && q.x == last_.x && q.y == last_.y) return;
        if (count_ == 0) first_ = q;
        else thinLine(mask_, last_, q, dashes_, pos, false);
        last_ = q;
        ++count_;
    }
    void end() override {
        if (closed_ && count_ > 1 && (first_.x != last_.x || first_.y != last_.y))
            thinLine(mask_, last_, first_, dashes_, pos, false);
    }
    long long pos;  // along the dash pattern

private:
    Mask& mask_;
    const std::vector<int>& dashes_;
    bool closed_ = false;
    std::size_t count_ = 0;
    POINT first_{}, last_{};
};

void strokeInto(Mask& mask, DC& dc, const PenInfo& pi, const Figures& strokes, bool continueDash) {
    if (pi.null) return;
    if (!pi.wide) {
        ThinStroke thin(mask, pi.dashes, continueDash ? dc.dashPos : 0);
        strokes(thin);
        if (continueDash) dc.dashPos = thin.pos;
        return;
    }
    WidePen wide{pi.width, pi.cap, pi.join, {}};
    for (int d : pi.dashes) wide.dashes.push_back(std::max(0.01, double(d)) * pi.width);
    wideStrokeSpans(mask.box, wide, strokes, [&](int y, int x0, int x1) { mask.span(y, x0, x1, kInk); });
}

}  // namespace

bool renderFigure(DC& dc, const Figure& f, const Figures& strokes, bool useBrush) {
    QImage* img = dc.surface();
    if (!img) return dc.type == DCType::Screen;
    const PenInfo pi = penInfo(dc);
    const Brush* brush = useBrush && dc.s.brush && dc.s.brush->style != BS_NULL ? dc.s.brush.get() : nullptr;
    const double margin = pi.null ? 1 : pi.width / 2 + 2;
    QRect box = polysBounds(f.fill, 1) | figuresBounds(strokes, margin);
    box &= dc.clipBounds();
    Mask mask(box);
    if (mask.empty()) return true;
    if (brush && !f.fill.empty()) {
        fillPolys(mask, f.fill, dc.s.fillMode, kBrush);
        if (f.fillBoundary) {
            long long pos = 0;
            for (const auto& poly : f.fill) {
                std::vector<POINT> pts = rounded(poly);
                if (pts.empty()) continue;
                pts.push_back(pts.front());
                for (std::size_t i = 0; i + 1 < pts.size(); ++i) thinLine(mask, pts[i], pts[i + 1], {}, pos, true, kBrush);
            }
        }
    }
    strokeInto(mask, dc, pi, strokes, f.continueDash);
    composite(dc, mask, brush, pi.color);
    return true;
}

bool render(DC& dc, const Figure& f, bool useBrush) { return renderFigure(dc, f, strokesOf(f), useBrush); }

QRegion polygonRegion(const std::vector<std::vector<QPointF>>& polys, int fillMode, bool withBoundary) {
    QRect box = polysBounds(polys, 1);
    if (box.isEmpty()) return {};
    if ((long long)box.width() * box.height() > (16LL << 20)) {
        // Too large for a coverage mask: scan rows straight into rectangles, within the reach
        // of any surface.
        box &= QRect(-(1 << 16), -(1 << 16), 1 << 17, 1 << 17);
        return spanRegion(polys, fillMode, box);
    }
    Mask mask(box);
    if (mask.empty()) return {};
    fillPolys(mask, polys, fillMode, kBrush);
    if (withBoundary) {
        long long pos = 0;
        for (const auto& poly : polys) {
            std::vector<POINT> pts = rounded(poly);
            if (pts.empty()) continue;
            pts.push_back(pts.front());
            for (std::size_t i = 0; i + 1 < pts.size(); ++i) thinLine(mask, pts[i], pts[i + 1], {}, pos, true, kBrush);
        }
    }
    QList<QRect> rects;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        int x = box.left();
        while (x <= box.right()) {
            while (x <= box.right() && mask.at(x, y) == kNone) ++x;
            const int start = x;
            while (x <= box.right() && mask.at(x, y) != kNone) ++x;
            if (x > start) rects << QRect(start, y, x - start, 1);
        }
    }
    QRegion r;
    r.setRects(rects.constData(), int(rects.size()));
    return r;
}

}  // namespace detail
}  // namespace gdi
