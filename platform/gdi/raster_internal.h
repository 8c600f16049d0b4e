#pragma once
// The rasteriser's inner workings shared by its sources (raster*.cpp); not for callers.
#include <QPointF>
#include <QRect>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gdi/gdi_internal.h"

namespace gdi::detail {

constexpr std::uint8_t kNone = 0, kBrush = 1, kInk = 2, kGap = 3;

// The mask keeps each row over the columns that row touches only, so that its cost follows the
// pixels a figure covers, not its box: a long thin line across a surface touches a pixel or two
// a row of a box that spans the whole surface. The rows' cells lie in one pool; a row that
// outgrows its place moves to the pool's end with room for as much again, so growing costs no
// more than the cells a row ends up with.
struct Mask {
    struct Row {
        int c0 = 0, c1 = 0;  // the columns [c0, c1) the row has cells for
        std::size_t base = 0;
    };
    QRect box;
    std::vector<Row> rows;
    std::vector<std::uint8_t> pool;
    explicit Mask(const QRect& b) : box(b.isValid() ? b : QRect()) {
        if (!box.isEmpty()) rows.resize(std::size_t(box.height()));
    }
    bool empty() const { return box.isEmpty(); }
    const Row& row(int y) const { return rows[std::size_t(y - box.top())]; }
    const std::uint8_t* cells(const Row& r) const { return pool.data() + r.base; }
    // The cells of row y from x0 to x1 (inside the box), which the row is made to cover.
    std::uint8_t* cover(int y, int x0, int x1) {
        Row& r = rows[std::size_t(y - box.top())];
        if (x0 < r.c0 || x1 > r.c1) {
            const int size = r.c1 - r.c0;
            const int n0 = size == 0 ? x0 : std::max(box.left(), std::min(x0, r.c0 - size));
            const int n1 = size == 0 ? x1 : std::min(box.right() + 1, std::max(x1, r.c1 + size));
            const std::size_t base = pool.size();
            pool.resize(base + std::size_t(n1 - n0), kNone);
            if (size > 0) std::copy_n(pool.data() + r.base, size, pool.data() + base + (r.c0 - n0));
            r = Row{n0, n1, base};
        }
        return pool.data() + r.base + (x0 - r.c0);
    }
    void set(int x, int y, std::uint8_t v) {
        if (x < box.left() || x > box.right() || y < box.top() || y > box.bottom()) return;
        *cover(y, x, x + 1) = v;
    }
    std::uint8_t at(int x, int y) const {
        const Row& r = row(y);
        return x < r.c0 || x >= r.c1 ? kNone : pool[r.base + std::size_t(x - r.c0)];
    }
    void span(int y, int x0, int x1, std::uint8_t v) {  // [x0, x1)
        if (y < box.top() || y > box.bottom()) return;
        x0 = std::max(x0, box.left());
        x1 = std::min(x1, box.right() + 1);
        if (x0 >= x1) return;
        std::fill_n(cover(y, x0, x1), x1 - x0, v);
    }
};

// The colour a brush gives at a device pixel; -1: leave the pixel alone.
long long brushPixel(const DC& dc, const Brush& b, int x, int y);

std::vector<QRect> clipRects(DC& dc, const QRect& box);

void composite(DC& dc, const Mask& mask, const Brush* brush, COLORREF penColor);

struct PenInfo {
    bool null = true;
    bool wide = false;
    double width = 1;
    COLORREF color = 0;
    std::vector<int> dashes;  // thin pens: on/off lengths in pixels; wide: in pen widths
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
    bool insideFrame = false;
};

PenInfo penInfo(const DC& dc);

// A figure ready for the mask: brush areas and pen strokes, in device pixel-index space.
struct Figure {
    std::vector<std::vector<QPointF>> fill;
    bool fillBoundary = false;  // the brush also covers the outline's own pixels
    std::vector<std::vector<QPointF>> strokes;
    std::vector<bool> closed;
    bool continueDash = false;
};

// Lays a figure's fill and strokes into a mask and paints it through the context's brush and
// pen. The strokes are handed out point by point (`strokes`), so a stroke of millions of points
// need not be held.
bool renderFigure(DC& dc, const Figure& f, const Figures& strokes, bool useBrush);

bool render(DC& dc, const Figure& f, bool useBrush);

QPointF dev(const DC& dc, const POINT& p);

}  // namespace gdi::detail
