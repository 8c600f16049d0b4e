// Pixels, fills, pattern blits, blits and flood fill: the calls that write the surface
// rectangle by rectangle or pixel by pixel.
#include <algorithm>
#include <cmath>

#include "platform/gdi/emf_record.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/raster_internal.h"

namespace gdi {

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Pixels.

namespace {
// True only when the device point lies on the surface and, if the DC has a clip region, inside it;
// a DC without a surface never has a visible pixel.
bool visible(DC& dc, int x, int y) {
    QImage* img = dc.surface();
    if (!img || x < 0 || y < 0 || x >= img->width() || y >= img->height()) return false;
    return !dc.s.clip || dc.s.clip->contains(QPoint(x, y));
}
}  // namespace

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    if (!dc) return CLR_INVALID;
    // The record is written before the visibility test, so a metafile keeps the call even when the
    // pixel falls off the surface or outside the clip; only the low 24 bits of the colour are
    // stored.
    if (dc->emf) dc->emf->fields(EMR_SETPIXELV, {x, y, std::int32_t(color & 0xFFFFFF)});
    const POINT d = dc->toDevice(x, y);
    if (!visible(*dc, d.x, d.y)) return CLR_INVALID;
    QImage& img = *dc->surface();
    std::uint32_t p = toPixel(color);
    // On a monochrome DC the pixel is reduced by monoize, and the colour returned below is the one
    // actually stored, not the one asked for.
    if (dc->mono()) p = monoize(p);
    // Each scan line is treated as an array of 32-bit pixels, indexed by the device x.
    reinterpret_cast<std::uint32_t*>(img.scanLine(d.y))[d.x] = p;
    dc->noteDrawn(QRect(d.x, d.y, 1, 1));
    return toColor(p);
}

// TRUE whenever SetPixel stored a pixel. It returns FALSE for a bad handle and for an off-surface
// or clipped point.
BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) {
    return SetPixel(hdc, x, y, color) != CLR_INVALID ? TRUE : FALSE;
}

// Reads only; nothing is recorded. It returns CLR_INVALID for a bad handle or a point that is not
// visible.
COLORREF GetPixel(HDC hdc, int x, int y) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    if (!dc) return CLR_INVALID;
    const POINT d = dc->toDevice(x, y);
    if (!visible(*dc, d.x, d.y)) return CLR_INVALID;
    return toColor(reinterpret_cast<const std::uint32_t*>(dc->surface()->constScanLine(d.y))[d.x]);
}

// ---------------------------------------------------------------------------------------------
// Fills and pattern blits.

namespace {

// Applies a ternary raster operation with the brush as pattern over a device rectangle.
void patternFill(DC& dc, const QRect& area, const Brush* brush, DWORD rop) {
    // With no surface to draw on, nothing happens.
    QImage* img = dc.surface();
    if (!img) return;
    // Work is limited to the part of the rectangle inside the clip bounds. clipRects below splits
    // that box further into the clip's own rectangles.
    const QRect box = area & dc.clipBounds();
    if (box.isEmpty()) return;
    const bool mono = dc.mono();
    // Fast path: a solid brush under PATCOPY gives the same colour everywhere. The colour is
    // computed once and each run is filled whole.
    if (rop == PATCOPY && brush && brush->style == BS_SOLID) {
        // The common background fill: one colour, whole runs.
        const std::uint32_t c = mono ? monoize(toPixel(brush->color)) : toPixel(brush->color);
        for (const QRect& r : clipRects(dc, box))
            for (int y = r.top(); y <= r.bottom(); ++y) {
                auto* line = reinterpret_cast<std::uint32_t*>(img->scanLine(y));
                // QRect right() is inclusive, hence the +1 for the end of the run.
                std::fill(line + r.left(), line + r.right() + 1, c);
            }
        // The whole box is reported as drawn, even where the clip rectangles cover less of it.
        dc.noteDrawn(box);
        return;
    }
    for (const QRect& r : clipRects(dc, box)) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* line = reinterpret_cast<std::uint32_t*>(img->scanLine(y));
            for (int x = r.left(); x <= r.right(); ++x) {
                // With no brush, as for InvertRect's DSTINVERT, the pattern operand is 0.
                long long pat = 0;
                if (brush) {
                    pat = brushPixel(dc, *brush, x, y);
                    // A negative brushPixel result gives no pattern colour here. Under PATCOPY the
                    // pixel is left as it is; any other operation uses the DC's background colour
                    // instead.
                    if (pat < 0) {
                        if (rop == PATCOPY) continue;
                        pat = toPixel(dc.s.bkColor);
                    }
                }
                // There is no source here, so the source operand of the ternary operation is 0 and
                // the destination operand is the pixel already on the surface.
                const std::uint32_t out = rop3Apply(rop, std::uint32_t(pat), 0, line[x]);
                line[x] = mono ? monoize(out) : out;
            }
        }
    }
    dc.noteDrawn(box);
}

// Bits 16-23 of rop hold its truth table, indexed by pattern*4 + source*2 + dest. Shifting by 2
// pairs each entry with the one whose source bit differs, and 0x33 keeps the source-0 entries.
// Example: SRCCOPY gives 0xCC ^ 0x33 = 0xFF, & 0x33 = 0x33, so it needs a source. PATCOPY gives
// 0xF0 ^ 0x3C = 0xCC, & 0x33 = 0, so it does not.
bool ropNeedsSource(DWORD rop) {
    const unsigned t = (rop >> 16) & 0xFF;
    return ((t >> 2) ^ t) & 0x33;
}

// Same test for the pattern bit, pairing entries 4 apart. PATCOPY gives (0xF0 ^ 0x0F) & 0x0F =
// 0x0F, so it needs a pattern. DSTINVERT gives (0x55 ^ 0x05) & 0x0F = 0, so it does not.
bool ropNeedsPattern(DWORD rop) {
    const unsigned t = (rop >> 16) & 0xFF;
    return ((t >> 4) ^ t) & 0x0F;
}

// A device rectangle as the logical rectangle a metafile records for it.
RECT logicalRect(const DC& dc, const QRect& r) {
    // The exclusive corner (right+1, bottom+1) is mapped back. The min/max then normalise the
    // result, because the mapping may flip either axis.
    const POINT a = dc.toLogical(r.left(), r.top());
    const POINT b = dc.toLogical(r.right() + 1, r.bottom() + 1);
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

// Returns 0 for any bad handle or a null rect. A hollow brush succeeds without recording or
// drawing anything.
int FillRect(HDC hdc, const RECT* rect, HBRUSH hbrush) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    auto brush = get<Brush>(hbrush, Kind::Brush);
    if (!dc || !rect || !brush) return 0;
    if (brush->style == BS_NULL) return 1;
    if (dc->emf) dc->emf->fill(*dc, *rect, brush);
    patternFill(*dc, dc->deviceRect(rect->left, rect->top, rect->right, rect->bottom), brush.get(), PATCOPY);
    return 1;
}

// The frame is one device pixel wide and built from edges that never overlap: the top row, then
// the bottom row if the height exceeds 1, then the side columns over the interior rows if the
// height exceeds 2. The right side is added only if the width exceeds 1. Example: a 3x3 rectangle
// gives a 3-pixel top, a 3-pixel bottom and two 1x1 sides, 8 pixels in all.
int FrameRect(HDC hdc, const RECT* rect, HBRUSH hbrush) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    auto brush = get<Brush>(hbrush, Kind::Brush);
    if (!dc || !rect || !brush) return 0;
    const QRect r = dc->deviceRect(rect->left, rect->top, rect->right, rect->bottom);
    if (r.isEmpty() || brush->style == BS_NULL) return 1;
    std::vector<QRect> edges{QRect(r.left(), r.top(), r.width(), 1)};
    if (r.height() > 1) edges.emplace_back(r.left(), r.bottom(), r.width(), 1);
    if (r.height() > 2) {
        edges.emplace_back(r.left(), r.top() + 1, 1, r.height() - 2);
        if (r.width() > 1) edges.emplace_back(r.right(), r.top() + 1, 1, r.height() - 2);
    }
    for (const QRect& e : edges) {
        // Each edge is recorded as its own fill, converted back to logical coordinates.
        if (dc->emf) dc->emf->fill(*dc, logicalRect(*dc, e), brush);
        patternFill(*dc, e, brush.get(), PATCOPY);
    }
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    if (!dc || !rect) return FALSE;
    // The record takes the logical extents straight from the rectangle, while the drawing below
    // uses its device mapping.
    if (dc->emf) dc->emf->patBlt(*dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
    patternFill(*dc, dc->deviceRect(rect->left, rect->top, rect->right, rect->bottom), nullptr, DSTINVERT);
    return TRUE;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    // Operations that read a source are refused with FALSE, because PatBlt has none.
    if (!dc || ropNeedsSource(rop)) return FALSE;
    const Brush* brush = dc->s.brush && dc->s.brush->style != BS_NULL ? dc->s.brush.get() : nullptr;
    // Operations such as BLACKNESS or DSTINVERT, which need no pattern, go on with a null brush.
    if (ropNeedsPattern(rop) && !brush) return TRUE;  // a hollow brush paints nothing
    if (dc->emf) dc->emf->patBlt(*dc, x, y, width, height, rop);
    // The far corner comes from addClamped rather than plain addition of the extents.
    patternFill(*dc, dc->deviceRect(x, y, addClamped(x, width), addClamped(y, height)), brush, rop);
    return TRUE;
}

BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbrush) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    auto rgn = get<Region>(hrgn, Kind::Region);
    auto brush = get<Brush>(hbrush, Kind::Brush);
    if (!dc || !rgn || !brush) return FALSE;
    if (brush->style == BS_NULL) return TRUE;
    // The region's rectangles are used as device rectangles. Each one is converted to logical
    // coordinates only for its metafile record.
    for (const QRect& r : rgn->region) {
        if (dc->emf) dc->emf->fill(*dc, logicalRect(*dc, r), brush);
        patternFill(*dc, r, brush.get(), PATCOPY);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Blits.

namespace {

BOOL blit(DC& d, int x, int y, int w, int h, DC* s, int sx, int sy, int sw, int sh, DWORD rop, bool mirror) {
    QImage* dimg = d.surface();
    // A screen DC without a surface reports success; any other DC without one fails.
    if (!dimg) return d.type == DCType::Screen ? TRUE : FALSE;
    const bool needSrc = ropNeedsSource(rop);
    if (needSrc && !s) return FALSE;
    const POINT p0 = d.toDevice(x, y), p1 = d.toDevice(addClamped(x, w), addClamped(y, h));
    long long dw = (long long)p1.x - p0.x, dh = (long long)p1.y - p0.y;
    // The destination is normalised to a positive rectangle. The signs of dw and dh are kept for
    // the mirroring test below.
    const QRect D(std::min(p0.x, p1.x), std::min(p0.y, p1.y), int(std::llabs(dw)), int(std::llabs(dh)));
    if (D.isEmpty()) return TRUE;
    QRect S;
    bool flipX = false, flipY = false;
    QImage src;
    QPoint srcOrigin;  // where src's first pixel lies on the source surface
    QRect avail;
    bool srcMono = false;
    COLORREF srcBk = 0;
    if (needSrc) {
        QImage* simg = s->surface();
        if (!simg) return FALSE;
        const POINT q0 = s->toDevice(sx, sy), q1 = s->toDevice(addClamped(sx, sw), addClamped(sy, sh));
        const long long sdw = (long long)q1.x - q0.x, sdh = (long long)q1.y - q0.y;
        S = QRect(std::min(q0.x, q1.x), std::min(q0.y, q1.y), int(std::llabs(sdw)), int(std::llabs(sdh)));
        if (S.isEmpty()) return TRUE;
        // Only the stretching path mirrors. Example: dw = -10 with sdw = 10 sets flipX. BitBlt
        // never flips, whatever the signs.
        if (mirror) {
            flipX = (dw < 0) != (sdw < 0);
            flipY = (dh < 0) != (sdh < 0);
        }
        // A source that is the destination's surface is copied first, only the part on the
        // surface (the rectangle may reach far past it); any other is read where it is: a blit
        // out of a large picture costs what the destination shows, not the picture's size.
        avail = S & simg->rect();
        if (avail.isEmpty()) return TRUE;
        // The copy of the on-surface part means an overlapping blit reads the pixels as they were
        // before this call wrote any. srcOrigin then offsets every source read by avail's
        // top-left.
        if (simg == dimg || simg->constBits() == dimg->constBits()) {
            src = simg->copy(avail);
            srcOrigin = avail.topLeft();
        } else {
            // QImage shares its pixel data, so taking the whole source here does not duplicate the
            // picture; srcOrigin stays (0,0).
            src = *simg;
        }
        srcMono = s->mono();
        srcBk = s->s.bkColor;
    }
    const QRect box = D & d.clipBounds();
    if (box.isEmpty()) return TRUE;
    const bool dmono = d.mono();
    const Brush* brush = d.s.brush && d.s.brush->style != BS_NULL ? d.s.brush.get() : nullptr;
    const bool needPat = ropNeedsPattern(rop);
    // The destination's text and background colours are used to colour a monochrome source; the
    // source's background colour is used to monochromize a colour source.
    const std::uint32_t textPix = toPixel(d.s.textColor), bkPix = toPixel(d.s.bkColor);
    const std::uint32_t srcBkPix = toPixel(srcBk) & 0xFFFFFF;
    for (const QRect& r : clipRects(d, box)) {
        for (int Y = r.top(); Y <= r.bottom(); ++Y) {
            auto* line = reinterpret_cast<std::uint32_t*>(dimg->scanLine(Y));
            const std::uint32_t* srow = nullptr;
            if (needSrc) {
                long long j = Y - D.top();
                if (flipY) j = D.height() - 1 - j;
                // Nearest sampling at pixel centres: syy = floor((2j+1)*Sh / (2*Dh)). Example: Sh
                // = 4, Dh = 2 picks rows 1 and 3. Sh = 2, Dh = 4 picks rows 0, 0, 1, 1.
                const long long syy = ((2 * j + 1) * S.height()) / (2LL * D.height());
                // A source rectangle reaching past its surface leaves those pixels alone.
                const int absY = S.top() + int(syy);
                if (absY < 0 || absY >= s->surface()->height()) continue;
                if (absY < avail.top() || absY > avail.bottom()) continue;
                srow = reinterpret_cast<const std::uint32_t*>(src.constScanLine(absY - srcOrigin.y()));
            }
            for (int X = r.left(); X <= r.right(); ++X) {
                std::uint32_t sp = 0;
                if (needSrc) {
                    long long i = X - D.left();
                    if (flipX) i = D.width() - 1 - i;
                    const long long sxx = ((2 * i + 1) * S.width()) / (2LL * D.width());
                    const int absX = S.left() + int(sxx);
                    if (absX < 0 || absX >= s->surface()->width()) continue;
                    if (absX < avail.left() || absX > avail.right()) continue;
                    sp = srow[absX - srcOrigin.x()] & 0xFFFFFF;
                    // Monochrome to colour: a nonzero source pixel becomes the destination
                    // background colour and a zero one the text colour. Colour to monochrome: a
                    // pixel equal to the source background colour becomes white and every other
                    // pixel black.
                    if (srcMono && !dmono) sp = sp ? bkPix : textPix;
                    else if (dmono && !srcMono) sp = sp == srcBkPix ? 0xFFFFFFu : 0u;
                    sp &= 0xFFFFFF;
                }
                std::uint32_t pat = 0;
                if (needPat && brush) {
                    const long long c = brushPixel(d, *brush, X, Y);
                    // Without a usable brush the pattern operand stays 0. A negative brushPixel
                    // result becomes the destination background colour.
                    pat = c < 0 ? bkPix : std::uint32_t(c);
                }
                const std::uint32_t out = rop3Apply(rop, pat, sp, line[X]);
                line[X] = dmono ? monoize(out) : out;
            }
        }
    }
    d.noteDrawn(box);
    return TRUE;
}

// A blit onto a metafile context: the source pixels go into the file as a picture, in the
// colours the blit gives a monochrome source.
void recordBlit(DC& d, int x, int y, int w, int h, DC* s, int sx, int sy, int sw, int sh, DWORD rop, bool mirror) {
    // Without a source, the blit is recorded as a pattern blit only.
    if (!ropNeedsSource(rop)) {
        d.emf->patBlt(d, x, y, w, h, rop);
        return;
    }
    QImage* simg = s ? s->surface() : nullptr;
    // No source surface means nothing is recorded, although blit itself may still run.
    if (!simg) return;
    const POINT q0 = s->toDevice(sx, sy), q1 = s->toDevice(addClamped(sx, sw), addClamped(sy, sh));
    const QRect S(std::min(q0.x, q1.x), std::min(q0.y, q1.y), std::abs(q1.x - q0.x), std::abs(q1.y - q0.y));
    // Pictures over 2^26 (67,108,864) pixels are not recorded, nor are empty ones.
    if (S.isEmpty() || (long long)S.width() * S.height() > (1LL << 26)) return;
    QImage picture = simg->copy(S).convertToFormat(QImage::Format_RGB32);
    // Only the monochrome-to-colour case is recoloured, matching blit's mapping of nonzero pixels
    // to background and zero pixels to text.
    if (s->mono() && !d.mono()) {
        const std::uint32_t text = toPixel(d.s.textColor), bk = toPixel(d.s.bkColor);
        for (int j = 0; j < picture.height(); ++j) {
            auto* line = reinterpret_cast<std::uint32_t*>(picture.scanLine(j));
            for (int i = 0; i < picture.width(); ++i) line[i] = (line[i] & 0xFFFFFF) ? bk : text;
        }
    }
    // A picture played onto the recorded rectangle is mirrored where the rectangle's device
    // extents are negative; it goes in so that it comes out as this blit draws it.
    const POINT p0 = d.toDevice(x, y), p1 = d.toDevice(addClamped(x, w), addClamped(y, h));
    // A mirroring blit flips by the source extents' signs; a plain blit flips by the
    // destination's.
    const bool flipX = mirror ? q1.x < q0.x : p1.x < p0.x;
    const bool flipY = mirror ? q1.y < q0.y : p1.y < p0.y;
    if (flipX || flipY) picture = picture.mirrored(flipX, flipY);
    // The record keeps the logical destination rectangle, with the whole prepared picture as its
    // source.
    d.emf->image(x, y, w, h, picture, 0, 0, picture.width(), picture.height(), rop);
}

}  // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    Guard g(lock());
    auto d = dcOf(dest);
    if (!d) return FALSE;
    auto s = dcOf(src);
    // A zero source handle is allowed and yields a null source, which blit refuses only for
    // operations that need one. A nonzero unknown handle fails.
    if (src && !s) return FALSE;
    // The source extents equal the destination's and mirroring is off; recording happens before
    // drawing.
    if (d->emf) recordBlit(*d, x, y, width, height, s.get(), xSrc, ySrc, width, height, rop, false);
    return blit(*d, x, y, width, height, s.get(), xSrc, ySrc, width, height, rop, false);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int widthSrc,
                int heightSrc, DWORD rop) {
    Guard g(lock());
    auto d = dcOf(dest);
    if (!d) return FALSE;
    auto s = dcOf(src);
    if (src && !s) return FALSE;
    // Unlike BitBlt, separate source extents are passed and mirroring is on, so opposite extent
    // signs flip the picture.
    if (d->emf) recordBlit(*d, x, y, width, height, s.get(), xSrc, ySrc, widthSrc, heightSrc, rop, true);
    return blit(*d, x, y, width, height, s.get(), xSrc, ySrc, widthSrc, heightSrc, rop, true);
}

namespace detail {
// Takes no Guard itself, unlike the public calls, and writes no metafile record for hdc.
BOOL drawImageInto(HDC hdc, const QImage& image, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                   DWORD rop) {
    auto d = dcOf(hdc);
    if (!d || image.isNull()) return FALSE;
    // A temporary DC owns the image, converted to 32-bit RGB, and serves as the blit source with
    // mirroring on.
    DC tmp;
    tmp.type = DCType::Metafile;
    tmp.own = image.convertToFormat(QImage::Format_RGB32);
    return blit(*d, x, y, w, h, &tmp, sx, sy, sw, sh, rop, true);
}
}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Flood fill.

BOOL ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    if (!dc) return FALSE;
    // Recorded before the seed is checked, so the metafile keeps the call even if nothing is
    // filled.
    if (dc->emf) dc->emf->fields(EMR_EXTFLOODFILL, {x, y, std::int32_t(color & 0xFFFFFF), std::int32_t(type)});
    const POINT seed = dc->toDevice(x, y);
    // A seed off the surface or outside the clip fails with FALSE.
    if (!visible(*dc, seed.x, seed.y)) return FALSE;
    QImage& img = *dc->surface();
    const QRect box = dc->clipBounds();
    const std::uint32_t ref = toPixel(color) & 0xFFFFFF;
    auto pix = [&](int px, int py) {
        return reinterpret_cast<const std::uint32_t*>(img.constScanLine(py))[px] & 0xFFFFFF;
    };
    // FLOODFILLSURFACE fills pixels equal to the colour; any other type treats the colour as a
    // border and fills pixels that differ from it.
    auto wanted = [&](int px, int py) {
        const bool same = pix(px, py) == ref;
        return type == FLOODFILLSURFACE ? same : !same;
    };
    if (!wanted(seed.x, seed.y)) return FALSE;
    // The mask covers the clip bounds and marks filled pixels. The surface itself is not changed
    // until composite runs, so the colour tests below always read the original pixels.
    Mask mask(box);
    const QRegion* clip = dc->s.clip ? &*dc->s.clip : nullptr;
    // An explicit stack of seeds keeps deep fills from recursing.
    std::vector<std::pair<int, int>> stack{{seed.x, seed.y}};
    // Scan-line fill: each popped seed fills its whole run and queues the runs above and below.
    while (!stack.empty()) {
        const int sx = stack.back().first;
        const int sy = stack.back().second;
        stack.pop_back();
        // A seed can be queued more than once or overrun by an earlier run, so already-marked
        // pixels are skipped.
        if (mask.at(sx, sy) != kNone || !wanted(sx, sy)) continue;
        auto ok = [&](int px) {
            return px >= box.left() && px <= box.right() && mask.at(px, sy) == kNone && wanted(px, sy) &&
                   (!clip || clip->contains(QPoint(px, sy)));
        };
        int x0 = sx, x1 = sx;
        while (ok(x0 - 1)) --x0;
        while (ok(x1 + 1)) ++x1;
        // span's end is exclusive, hence x1 + 1; the run is marked kBrush.
        mask.span(sy, x0, x1 + 1, kBrush);
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < box.top() || ny > box.bottom()) continue;
            bool inRun = false;
            // One seed is queued at the start of each fillable stretch in the next row. Example:
            // fillable flags 1,1,0,1 queue seeds at the first and fourth pixels.
            for (int px = x0; px <= x1; ++px) {
                const bool can = mask.at(px, ny) == kNone && wanted(px, ny) && (!clip || clip->contains(QPoint(px, ny)));
                if (can && !inRun) stack.emplace_back(px, ny);
                inRun = can;
            }
        }
    }
    const Brush* brush = dc->s.brush && dc->s.brush->style != BS_NULL ? dc->s.brush.get() : nullptr;
    // The marked pixels are painted through composite, with a hollow or missing brush passed as
    // null.
    composite(*dc, mask, brush, 0);
    return TRUE;
}

// FloodFill is the border form: it fills outward from the seed until pixels of the given colour.
BOOL FloodFill(HDC hdc, int x, int y, COLORREF color) { return ExtFloodFill(hdc, x, y, color, FLOODFILLBORDER); }

}  // namespace gdi
