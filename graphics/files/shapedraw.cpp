// A shape record's figures on the device: polygons and lines whose points are already device
// pixels, and the drawing of each record type, its points mapped during a paint by the paint's
// own offsets and its parts cut where they leave the device's range.
#include "graphics/files/shapefile.h"

#include <new>
#include <vector>

#include "graphics/canvas/clipping.h"
#include "graphics/canvas/numeric.h"
#include "graphics/files/shapefile_internal.h"

namespace gfx {

using detail::le32;
using detail::leDouble;
using detail::partCounts;

// ---- device figures ---------------------------------------------------------------------------

OBJECTPOLYGONDEV::OBJECTPOLYGONDEV(GRAPHICS* canvas, const DevPoint* points, int32_t count, uint16_t fill)
    : OBJECTSHAPE(canvas), points_(points), count_(count), fill_(fill) {}
// The base constructor receives the figure count as its count, while counts_ holds each figure's
// point count. group_ makes DRAW use the multi-figure call. The points and counts are borrowed, so
// the caller's buffers must outlive every DRAW until DESTROY.
OBJECTPOLYGONGROUPDEV::OBJECTPOLYGONGROUPDEV(GRAPHICS* canvas, const DevPoint* points, const int32_t* counts,
                                             int32_t figures, uint16_t fill)
    : OBJECTPOLYGONDEV(canvas, points, figures, fill) {
    counts_ = counts;
    group_ = true;
}
OBJECTLINEDEV::OBJECTLINEDEV(GRAPHICS* canvas, const DevPoint* points, int32_t count, uint16_t fill)
    : OBJECTSHAPE(canvas), points_(points), count_(count), fill_(fill) {}
// The figure count arrives unsigned and is kept as the int32 count the base class stores.
OBJECTLINEGROUPDEV::OBJECTLINEGROUPDEV(GRAPHICS* canvas, const DevPoint* points, const int32_t* counts,
                                       uint32_t figures, uint16_t fill)
    : OBJECTLINEDEV(canvas, points, int32_t(figures), fill) {
    counts_ = counts;
    group_ = true;
}

static_assert(sizeof(DevPoint) == sizeof(gdi::POINT), "device points go to the platform unchanged");

// Draws on each context SELECTDRAWDC gives for n = 1 and 2, stopping at the first null one. Every
// pen and brush is made, selected, used and released within one context's turn.
OBJECTSHAPE& OBJECTPOLYGONDEV::DRAW() {
    GRAPHICS* g = canvas();
    if (!g || !points_) return *this;
    // Fill pattern codes of 128 and above name the same pattern as code minus 128, but with a
    // transparent background. For example, 130 draws hatch 2 over what lies beneath, while 2 draws
    // hatch 2 over the fill colour. Code 32 is a solid brush, 64 is the canvas's bitmap pattern,
    // and any other code is taken as a hatch style.
    const int code = g->_NFILLPATTERN >= 128 ? g->_NFILLPATTERN - 128 : g->_NFILLPATTERN;
    const bool opaqueHatch = g->_NFILLPATTERN < 128;
    for (int n = 1; n <= 2; ++n) {
        gdi::HDC dc = SELECTDRAWDC(n);
        if (!dc) break;
        gdi::HBRUSH brush = nullptr;
        // Any fill_ other than 1 leaves the brush null, so the hollow stock brush is selected and
        // only the outline is drawn. That stock object is never deleted.
        if (fill_ == 1) {
            if (code == 32) brush = gdi::CreateSolidBrush(g->_NFILLCOLOR);
            else if (code == 64) brush = CREATEBMPBRUSH(g->_AFILLPATTERN);
            else brush = gdi::CreateHatchBrush(code, g->_NFILLHATCHCOL);
        }
        gdi::HGDIOBJ oldBrush = gdi::SelectObject(dc, brush ? gdi::HGDIOBJ(brush) : gdi::GetStockObject(gdi::HOLLOW_BRUSH));
        gdi::HPEN pen = gdi::CreatePen(g->_NLINEPATTERN, g->_NLINEWIDTH, g->_NLINECOLOR);
        gdi::HGDIOBJ oldPen = gdi::SelectObject(dc, pen);
        int oldMode;
        gdi::COLORREF oldBk = 0;
        bool bkChanged = false;
        // With an opaque background the gaps between hatch lines take the fill colour. In
        // transparent mode they keep what was drawn before.
        if (fill_ == 1 && opaqueHatch) {
            oldBk = gdi::SetBkColor(dc, g->_NFILLCOLOR);
            bkChanged = true;
            oldMode = gdi::SetBkMode(dc, gdi::OPAQUE);
        } else {
            oldMode = gdi::SetBkMode(dc, gdi::TRANSPARENT);
        }
        int oldRop = gdi::SetROP2(dc, g->_NRASTERMODE);
        // Points go to the platform unchanged, which relies on the size check above.
        const auto* pts = reinterpret_cast<const gdi::POINT*>(points_);
        if (group_) gdi::PolyPolygon(dc, pts, counts_, count_);
        else gdi::Polygon(dc, pts, count_);
        // The previous objects go back into the context before the pen and brush are deleted,
        // because GDI objects still selected into a context are not to be deleted.
        gdi::SetROP2(dc, oldRop);
        gdi::SetBkMode(dc, oldMode);
        if (bkChanged) gdi::SetBkColor(dc, oldBk);
        gdi::SelectObject(dc, oldPen);
        gdi::SelectObject(dc, oldBrush);
        gdi::DeleteObject(pen);
        if (brush) gdi::DeleteObject(brush);
    }
    return *this;
}
// Drops the borrowed pointers, so the object keeps nothing that points into the caller's buffers
// once they are freed.
OBJECTSHAPE& OBJECTPOLYGONDEV::DESTROY() {
    OBJECTSHAPE::DESTROY();
    points_ = nullptr;
    counts_ = nullptr;
    return *this;
}

OBJECTSHAPE& OBJECTLINEDEV::DRAW() {
    GRAPHICS* g = canvas();
    if (!g || !points_) return *this;
    for (int n = 1; n <= 2; ++n) {
        gdi::HDC dc = SELECTDRAWDC(n);
        if (!dc) break;
        gdi::LOGBRUSH lb;
        lb.lbStyle = 0;  // solid
        lb.lbColor = g->_NLINECOLOR;
        // Cap and dash style are combined into one style word, with a solid colour brush of the
        // line colour. The transparent background below leaves the gaps of a dashed pen unpainted.
        gdi::HPEN pen = gdi::ExtCreatePen(gdi::DWORD(g->_NLINECAP | g->_NLINEPATTERN), gdi::DWORD(g->_NLINEWIDTH), &lb, 0, nullptr);
        gdi::HGDIOBJ oldPen = gdi::SelectObject(dc, pen);
        int oldMode = gdi::SetBkMode(dc, gdi::TRANSPARENT);
        int oldRop = gdi::SetROP2(dc, g->_NRASTERMODE);
        const auto* pts = reinterpret_cast<const gdi::POINT*>(points_);
        // PolyPolyline wants unsigned counts; the int32 counts are passed as they lie, being the
        // same size. count_ is the figure count here.
        if (group_) gdi::PolyPolyline(dc, pts, reinterpret_cast<const gdi::DWORD*>(counts_), gdi::DWORD(count_));
        else gdi::Polyline(dc, pts, count_);
        gdi::SetROP2(dc, oldRop);
        gdi::SetBkMode(dc, oldMode);
        gdi::SelectObject(dc, oldPen);
        gdi::DeleteObject(pen);
    }
    return *this;
}
OBJECTSHAPE& OBJECTLINEDEV::DESTROY() {
    OBJECTSHAPE::DESTROY();
    points_ = nullptr;
    counts_ = nullptr;
    return *this;
}

// Types outside the five drawn kinds, such as null records, draw nothing.
void SHAPEFILE::drawRecord(uint32_t type, const std::string& data) {
    try {
        switch (type) {
        case kShapePoint: DRAWPOINT(data); break;
        case kShapeMultiPoint: DRAWMULTIPOINT(data); break;
        case kShapePolyline: DRAWPOLYLINE(data); break;
        case kShapePolygon: DRAWPOLYGON(data); break;
        case kShapeMultiPatch: DRAWMULTIPATCH(data); break;
        default: break;
        }
    } catch (const std::bad_alloc&) {
        // The device points of more points than the memory holds: the record stays undrawn.
    }
}

// Outside a paint the canvas maps the point itself. During a paint the coordinate is scaled, made
// whole and shifted by the paint's own offset instead of the canvas's. For example, x = 10, factor
// 2.5 and offset 100 give wholeWide(25) + 100.
WidePoint SHAPEFILE::devicePoint(double x, double y) const {
    if (!painting_) return oGraphics->widePoint(x, y);
    return WidePoint{wholeWide(x * oGraphics->_FFACTORX) + paintOffsetX_,
                     wholeWide(y * oGraphics->_FFACTORY) + paintOffsetY_};
}

// During a paint, points are mapped here. The canvas mapping is then made the identity for the
// call, so each pixel lands where it was mapped, and the factors and offsets are restored
// afterwards.
void SHAPEFILE::paintPoints(const PointRows& rows) {
    if (!painting_) {
        oGraphics->PAINTPOINTGROUP(rows);
        return;
    }
    // Device pixels through the canvas's point painter: factors 1 and offsets 0 for the call.
    GRAPHICS& g = *oGraphics;
    const double fx = g._FFACTORX, fy = g._FFACTORY;
    const int32_t ox = g._NOFFSETX, oy = g._NOFFSETY;
    PointRows pixels;
    pixels.reserve(rows.size());
    for (const PointRow& r : rows) {
        const WidePoint p = devicePoint(r.x, r.y);
        pixels.push_back(PointRow{double(p.x), double(p.y), r.colour});
    }
    g._FFACTORX = g._FFACTORY = 1.0;
    g._NOFFSETX = g._NOFFSETY = 0;
    g.PAINTPOINTGROUP(pixels);
    g._FFACTORX = fx, g._FFACTORY = fy;
    g._NOFFSETX = ox, g._NOFFSETY = oy;
}

// A point's data is X and Y as two little-endian doubles at bytes 0 and 8; shorter data is
// ignored.
SHAPEFILE& SHAPEFILE::DRAWPOINT(const std::string& data) {
    if (!oGraphics || data.size() < 16) return *this;
    if (!painting_) {
        oGraphics->PAINTPOINT(leDouble(data, 0), leDouble(data, 8));
        return *this;
    }
    paintPoints(PointRows{PointRow{leDouble(data, 0), leDouble(data, 8), std::nullopt}});
    return *this;
}

SHAPEFILE& SHAPEFILE::DRAWMULTIPOINT(const std::string& data) {
    ShapeCoords c;
    // Only the first row of coordinates is painted.
    if (!oGraphics || !COORDMULTIPOINT(data, c) || c.empty()) return *this;
    PointRows rows;
    rows.reserve(c[0].size());
    for (const auto& p : c[0]) rows.push_back(PointRow{p[0], p[1], std::nullopt});
    paintPoints(rows);
    return *this;
}

void SHAPEFILE::drawParts(const std::string& data, bool polygon) {
    int32_t parts, points;
    size_t at;
    std::vector<int32_t> counts;
    // Records whose part starts disagree with their points are left undrawn.
    if (!oGraphics || !partCounts(data, parts, points, at, counts, false) || parts == 0) return;
    Device* device = oGraphics->_ODEVICE;
    if (!device) return;
    std::vector<WidePoint> wide(static_cast<size_t>(points));
    for (int32_t i = 0; i < points; ++i)
        wide[size_t(i)] = devicePoint(leDouble(data, at + 16 * size_t(i)), leDouble(data, at + 16 * size_t(i) + 8));
    // Parts reaching far off the device are cut where they leave its range, so that their
    // edges keep their direction; a polyline part may so fall into several.
    std::vector<gdi::POINT> cut;
    std::vector<int32_t> cutCounts;
    size_t first = 0;
    // The counts follow one another and sum to the point total. For example, starts 0 and 4 with
    // 10 points give counts 4 and 6, so the second part begins at wide[4].
    for (int32_t c : counts) {
        if (polygon) {
            // A ring cut away entirely adds no count; a polyline appends a count for each piece
            // that remains.
            const size_t n = appendClippedRing(wide.data() + first, size_t(c), cut);
            if (n > 0) cutCounts.push_back(int32_t(n));
        } else {
            appendClippedPolyline(wide.data() + first, size_t(c), cut, cutCounts);
        }
        first += size_t(c);
    }
    // Every part lay off the device: nothing is drawn.
    if (cutCounts.empty()) return;
    std::vector<DevPoint> buffer(cut.size());
    for (size_t i = 0; i < cut.size(); ++i) buffer[i] = {cut[i].x, cut[i].y};
    parts = int32_t(cutCounts.size());
    points = int32_t(buffer.size());
    counts = std::move(cutCounts);
    // One figure is drawn with the single call, several with the grouped one and their counts.
    // Each local object is destroyed before the buffers it borrows go away.
    if (parts == 1) {
        if (polygon) {
            OBJECTPOLYGONDEV o(oGraphics, buffer.data(), points, wShapeFill);
            device->DRAW(o);
            o.DESTROY();
        } else {
            OBJECTLINEDEV o(oGraphics, buffer.data(), points, wShapeFill);
            device->DRAW(o);
            o.DESTROY();
        }
    } else if (polygon) {
        OBJECTPOLYGONGROUPDEV o(oGraphics, buffer.data(), counts.data(), parts, wShapeFill);
        device->DRAW(o);
        o.DESTROY();
    } else {
        OBJECTLINEGROUPDEV o(oGraphics, buffer.data(), counts.data(), uint32_t(parts), wShapeFill);
        device->DRAW(o);
        o.DESTROY();
    }
}

SHAPEFILE& SHAPEFILE::DRAWPOLYLINE(const std::string& data) {
    drawParts(data, false);
    return *this;
}
SHAPEFILE& SHAPEFILE::DRAWPOLYGON(const std::string& data) {
    drawParts(data, true);
    return *this;
}

SHAPEFILE& SHAPEFILE::DRAWMULTIPATCH(const std::string& data) {
    int32_t parts, points;
    size_t at;
    std::vector<int32_t> counts;
    // With multipatch set, partCounts reserves 8 bytes per part, so both part starts and part
    // types lie within data.
    if (!oGraphics || !oGraphics->_ODEVICE || !partCounts(data, parts, points, at, counts, true)) return *this;
    size_t next = 0;
    for (int32_t i = 0; i < parts; ++i) {
        // The types follow the part starts. For example, with 3 parts the starts occupy bytes 8 to
        // 19 and the types bytes 20 to 31.
        const int32_t partType = le32(data, 8 + 4 * size_t(parts) + 4 * size_t(i));
        std::vector<WidePoint> pts(static_cast<size_t>(counts[size_t(i)]));
        for (auto& p : pts) {
            p = devicePoint(leDouble(data, at + 16 * next), leDouble(data, at + 16 * next + 8));
            ++next;
        }
        // Takes its ring by value, clips it and draws what remains as a polygon of its own.
        auto polygon = [&](std::vector<WidePoint> ring) {
            std::vector<gdi::POINT> cut;
            if (appendClippedRing(ring.data(), ring.size(), cut) == 0) return;
            std::vector<DevPoint> figure(cut.size());
            for (size_t k = 0; k < cut.size(); ++k) figure[k] = {cut[k].x, cut[k].y};
            OBJECTPOLYGONDEV o(oGraphics, figure.data(), int32_t(figure.size()), wShapeFill);
            oGraphics->_ODEVICE->DRAW(o);
            o.DESTROY();
        };
        const size_t n = pts.size();
        // Type 0 is a strip, where every three consecutive points form a triangle: 5 points give
        // (0,1,2), (1,2,3) and (2,3,4). Type 1 is a fan around the first point: (0,1,2), (0,2,3)
        // and (0,3,4). Any other type is drawn as one ring. The test j + 2 < n also skips parts of
        // fewer than three points.
        if (partType == 0) {
            for (size_t j = 0; j + 2 < n; ++j) polygon({pts[j], pts[j + 1], pts[j + 2]});
        } else if (partType == 1) {
            for (size_t j = 0; j + 2 < n; ++j) polygon({pts[0], pts[j + 1], pts[j + 2]});
        } else if (n > 0) {
            polygon(pts);
        }
    }
    return *this;
}

}  // namespace gfx
