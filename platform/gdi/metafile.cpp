// Enhanced metafiles: contexts that record the drawing calls made on them, the files they
// write, and our player, which plays the records of any enhanced metafile on our contexts.
//
// The player trusts nothing in a file: every record's size is checked against the bytes that
// are left, every count, offset and length against the record, and a bitmap or an object
// index beyond a set limit is refused before anything is allocated for it. A record that
// fails a check is skipped; a record whose size cannot be trusted ends the playback.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/gdi/emf_record.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/record_reader.h"
#include "platform/win/plainfile.h"

namespace gdi {
namespace detail {
namespace {

// Files read from disk and byte blocks handed to SetEnhMetaFileBits are refused above this many
// bytes (256 MiB).
constexpr qint64 kMaxFileBytes = 256LL << 20;
// A recording context's picture may have at most this many pixels (2^28). For example, a frame
// that comes to 20000 x 20000 pixels (4e8) is refused by CreateEnhMetaFile.
constexpr long long kMaxSurfacePixels = 1LL << 28;
// The player keeps file objects only at indices 1 up to this bound. keep deletes any object
// created at another index straight away.
constexpr std::uint32_t kMaxObjects = 1u << 16;
// The header fields that readHeader reads end at byte 88 (the millimetre size at 80 and 84), so a
// shorter file or header is refused.
constexpr std::uint32_t kHeaderMinSize = 88;

// Backslashes become forward slashes, so a path written with the platform's separators names a
// file here. For example, "dir\\pic.emf" becomes "dir/pic.emf".
QString fileName(const char* file) {
    QString name = QString::fromUtf8(file);
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name;
}

// Reads four bytes in native order through memcpy, so `at` needs no alignment. The caller must
// make sure that at + 4 does not pass the end of `b`.
std::uint32_t u32At(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The header record: checked once when a metafile is loaded.
struct Header {
    // `bounds` is in reference-device pixels with inclusive edges, and `frame` is in hundredths of
    // a millimetre. `size` is the header record's length, which is where the first record after
    // the header begins.
    RECT bounds, frame;
    SIZE pixels, mm;
    std::uint32_t size = 0;
    std::u16string description;
};

// The type, the signature at offset 40 and a size between 88 and the file's length are all
// required. The description (count at 60, offset at 64, in UTF-16 units) is read only when it lies
// wholly inside the header. Otherwise it stays empty and the header is still accepted.
std::optional<Header> readHeader(const std::string& b) {
    if (b.size() < kHeaderMinSize || u32At(b, 0) != EMR_HEADER || u32At(b, 40) != kEmfSignature) return {};
    Header h;
    h.size = u32At(b, 4);
    if (h.size < kHeaderMinSize || h.size > b.size()) return {};
    auto i = [&](std::size_t at) { return std::int32_t(u32At(b, at)); };
    h.bounds = RECT{i(8), i(12), i(16), i(20)};
    h.frame = RECT{i(24), i(28), i(32), i(36)};
    h.pixels = SIZE{i(72), i(76)};
    h.mm = SIZE{i(80), i(84)};
    // The count and offset are held in 64 bits so that `2 * k` and `off + 2 * k` cannot wrap. For
    // example, with a size of 108 and an offset of 88, at most 10 units fit.
    const std::uint64_t n = u32At(b, 60), off = u32At(b, 64);
    if (n > 0 && off >= kHeaderMinSize && off <= h.size && n <= (h.size - off) / 2) {
        for (std::uint64_t k = 0; k < n; ++k) {
            std::uint16_t c = 0;
            std::memcpy(&c, b.data() + off + 2 * k, 2);
            h.description.push_back(char16_t(c));
        }
    }
    return h;
}

// Every Metafile made here has a header that passes readHeader. Player and
// GetEnhMetaFileDescription rely on this when they dereference readHeader's result without a
// check.
std::shared_ptr<Metafile> metafileOf(std::string bytes) {
    if (!readHeader(bytes)) return nullptr;
    auto mf = std::make_shared<Metafile>();
    mf->bytes = std::move(bytes);
    return mf;
}

// Code page 1252 for the text of a file's Unicode records; what it lacks becomes "?".
char toCp1252(char16_t c) {
    // ASCII and the range 0xA0..0xFF have the same code in both sets, so they pass through
    // unchanged.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
    // This string holds the characters that the code page gives to the 32 bytes 0x80..0x9F. It is
    // built once on first use.
    static const QString high = fromCp1252("\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F"
                                           "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F",
                                           32);
    // The position of `c` in that string is its byte's distance from 0x80. A character that is not
    // in the string becomes '?'.
    const int at = high.indexOf(QChar(c));
    return at >= 0 ? char(0x80 + at) : '?';
}

// One axis of a mapping: out = a * in + b.
struct Axis {
    // Used both for the context's logical-to-device mapping and for the frame mapping.
    double a = 1, b = 0;
};

// Plays the records of a metafile on a context. The picture frame is mapped onto the logical
// rectangle; the metafile's own mapping and world transform are composed with that into the
// context's mapping, so that every drawing call draws in the file's logical units.
class Player {
public:
    // The Player holds a reference to the metafile's bytes, so it must not outlive the Metafile
    // object. PlayEnhMetaFile keeps the Metafile alive for the whole playback.
    Player(HDC hdc, DC& dc, const Metafile& mf, const RECT& rect) : hdc_(hdc), dc_(dc), bytes_(mf.bytes) {
        header_ = *readHeader(bytes_);
        const Header& h = header_;
        // Reference pixels per millimetre come from the header's device size. Without a usable
        // size, 96 pixels per inch is assumed (about 3.78 per millimetre).
        pxPerMmX_ = h.pixels.cx > 0 && h.mm.cx > 0 ? double(h.pixels.cx) / h.mm.cx : 96 / 25.4;
        pxPerMmY_ = h.pixels.cy > 0 && h.mm.cy > 0 ? double(h.pixels.cy) / h.mm.cy : 96 / 25.4;
        // The frame in the reference device's pixels; a file without one has its bounds.
        double x0 = h.frame.left * pxPerMmX_ / 100, x1 = h.frame.right * pxPerMmX_ / 100;
        // Frame values are hundredths of a millimetre. For example, a right edge of 21000 (210 mm)
        // at 3.78 px/mm comes to about 794 reference pixels.
        double y0 = h.frame.top * pxPerMmY_ / 100, y1 = h.frame.bottom * pxPerMmY_ / 100;
        if (x1 - x0 <= 0 || y1 - y0 <= 0) {
            // The bounds are inclusive pixel edges, hence the +1. For example, bounds of 0..99
            // span 100 pixels.
            x0 = h.bounds.left, x1 = double(h.bounds.right) + 1;
            y0 = h.bounds.top, y1 = double(h.bounds.bottom) + 1;
        }
        // The negated tests also catch NaN. Returning here leaves `ok_` false, so run() draws
        // nothing and returns false.
        if (!(x1 - x0 > 0) || !(y1 - y0 > 0)) return;
        // The context's current mapping per axis: device = a * logical + b, where a is the
        // viewport extent over the window extent and b is viewportOrg - windowOrg * a.
        const SIZE ve = dc.effectiveViewportExt();
        const Axis tx{double(ve.cx) / dc.s.windowExt.cx, 0}, ty{double(ve.cy) / dc.s.windowExt.cy, 0};
        const Axis targetX{tx.a, dc.s.viewportOrg.x - dc.s.windowOrg.x * tx.a};
        const Axis targetY{ty.a, dc.s.viewportOrg.y - dc.s.windowOrg.y * ty.a};
        // This stretch makes the frame span the target rectangle. A rectangle that is mirrored on
        // an axis gives a negative scale there.
        const double sx = (double(rect.right) - rect.left) / (x1 - x0);
        const double sy = (double(rect.bottom) - rect.top) / (y1 - y0);
        // frameX_ maps a reference pixel to a device pixel. It is first scaled and shifted onto
        // the rectangle's logical coordinates, then passed through the context's mapping. For
        // example, frame x 0..800, a rectangle 0..400 and an identity mapping give a = 0.5, b = 0.
        frameX_ = Axis{targetX.a * sx, targetX.a * (rect.left - x0 * sx) + targetX.b};
        frameY_ = Axis{targetY.a * sy, targetY.a * (rect.top - y0 * sy) + targetY.b};
        // Each clip the file selects is later intersected with this clip. An RGN_COPY without data
        // restores it.
        startClip_ = dc.s.clip;
        // A zero window extent or a huge ratio makes the values infinite or NaN. Playback is then
        // refused.
        ok_ = std::isfinite(frameX_.a) && std::isfinite(frameY_.a) && std::isfinite(frameX_.b) &&
              std::isfinite(frameY_.b);
    }

    bool run() {
        if (!ok_) return false;
        // The level saved here is what RESTOREDC records count from, and what the context is put
        // back to at the end.
        baseLevel_ = SaveDC(hdc_);
        resetState();
        applyMapping();
        // Records start right after the header record. Each record's size at offset 4 must be at
        // least 8 and must fit in the bytes that are left; otherwise the loop stops, because the
        // following offsets cannot be found.
        std::size_t at = header_.size;
        while (at + 8 <= bytes_.size()) {
            const std::uint32_t size = u32At(bytes_, at + 4);
            if (size < 8 || size > bytes_.size() - at) break;
            const Record r(reinterpret_cast<const unsigned char*>(bytes_.data() + at), size);
            if (r.type() == EMR_EOF) break;
            play(r);
            at += size;
        }
        // An open path would outlive the restore, so it is aborted first.
        if (dc_.inPath) AbortPath(hdc_);
        // Restoring before the deletions puts back the pen, brush and font the context had before.
        // The file's objects are then no longer selected when they are deleted below.
        RestoreDC(hdc_, baseLevel_);
        for (auto& [index, object] : objects_) DeleteObject(object);
        return true;
    }

private:
    // The file's own mapping state, kept here because the context's real mapping is always the
    // composed one.
    struct Mapping {
        int mode = MM_TEXT;
        POINT wo, vo;
        SIZE we{1, 1}, ve{1, 1};
        double m11 = 1, m22 = 1, dx = 0, dy = 0;  // world transform, shear left out
    };

    void resetState() { resetPlaybackState(hdc_); }

    // The metafile's page-to-device scale on one axis, in reference pixels per logical unit.
    double pageScale(bool xAxis) const {
        const double pxPerMm = xAxis ? pxPerMmX_ : pxPerMmY_;
        const double sign = xAxis ? 1 : -1;
        switch (map_.mode) {
        case MM_LOMETRIC: return sign * pxPerMm / 10;
        case MM_HIMETRIC: return sign * pxPerMm / 100;
        // MM_LOENGLISH units are 0.01 inch (0.254 mm). MM_HIENGLISH units are 0.001 inch (0.0254
        // mm). Twips are 1/1440 inch.
        case MM_LOENGLISH: return sign * pxPerMm * 0.254;
        case MM_HIENGLISH: return sign * pxPerMm * 0.0254;
        case MM_TWIPS: return sign * pxPerMm * 25.4 / 1440;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC: {
            // The window extents are never zero here: the extent records refuse zero values, and
            // the default is 1.
            double ax = double(map_.ve.cx) / map_.we.cx, ay = double(map_.ve.cy) / map_.we.cy;
            if (map_.mode == MM_ISOTROPIC) {
                // Isotropic mode keeps the smaller absolute scale on both axes, each with its own
                // sign. For example, ratios of 10 and -5 become 5 and -5.
                const double m = std::min(std::abs(ax), std::abs(ay));
                ax = std::copysign(m, ax);
                ay = std::copysign(m, ay);
            }
            return xAxis ? ax : ay;
        }
        // In MM_TEXT, one logical unit is one reference pixel, and the extents are ignored.
        default: return 1;
        }
    }

    // Sets the context's mapping to world, page and frame mappings composed.
    void applyMapping() {
        // A logical x passes through the world transform (m11 * x + dx), then the page mapping ((w
        // - wo.x) * px + vo.x), then frameX_. Expanding that gives device = ax * x + bx.
        const double px = pageScale(true), py = pageScale(false);
        const double ax = frameX_.a * px * map_.m11, ay = frameY_.a * py * map_.m22;
        const double bx = frameX_.a * (px * (map_.dx - map_.wo.x) + map_.vo.x) + frameX_.b;
        const double by = frameY_.a * (py * (map_.dy - map_.wo.y) + map_.vo.y) + frameY_.b;
        // A non-finite result leaves the context's previous mapping in place.
        if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
        // Writes the scale `a` as the integer ratio viewport / window. The window starts at 2^20
        // and is halved until the viewport fits in 2^30. For example, 0.5 gives 524288 / 1048576,
        // and 3000 gives 786432000 / 262144.
        auto ext = [](double a, int& window, int& viewport) {
            double k = 1 << 20;
            while (k > 1 && std::abs(a) * k > double(1 << 30)) k /= 2;
            window = int(k);
            const double v = std::clamp(std::round(a * k), -double(1 << 30), double(1 << 30));
            // A ratio that rounds to zero keeps magnitude 1 and its sign, so neither extent is
            // ever zero.
            viewport = v == 0 ? (a < 0 ? -1 : 1) : int(v);
        };
        int wx, vx, wy, vy;
        ext(ax, wx, vx);
        ext(ay, wy, vy);
        SetMapMode(hdc_, MM_ANISOTROPIC);
        // With the window origin at 0, device = viewportOrg + logical * viewport / window. The
        // composed offsets bx and by therefore go wholly into the viewport origin, clamped to plus
        // or minus 1e9.
        SetWindowOrgEx(hdc_, 0, 0, nullptr);
        SetWindowExtEx(hdc_, wx, wy, nullptr);
        SetViewportExtEx(hdc_, vx, vy, nullptr);
        SetViewportOrgEx(hdc_, int(std::clamp(std::round(bx), -1e9, 1e9)), int(std::clamp(std::round(by), -1e9, 1e9)),
                         nullptr);
    }

    // A region of the file in the reference device's pixels, on the context's device.
    std::optional<QRegion> deviceRegion(const Record& r, std::uint64_t at, std::uint64_t length) const {
        // The region data starts with a header, which is at least 32 bytes (its size at +0 and its
        // rectangle count at +8), followed by 16-byte rectangles. A length or count that does not
        // fit gives no region.
        if (length < 32 || !r.has(at, length)) return {};
        const std::uint64_t headerSize = std::max<std::uint32_t>(32, r.u32(at));
        const std::uint64_t count = r.u32(at + 8);
        if (headerSize > length || count > (length - headerSize) / 16) return {};
        QRegion out;
        QList<QRect> rects;
        for (std::uint64_t k = 0; k < count; ++k) {
            const RECT q = r.rect(at + headerSize + 16 * k);
            // Clip rectangles are in reference pixels, so only the frame mapping applies, not the
            // file's mapping. Their corners are put in order afterwards because a frame axis may
            // mirror.
            const double l = frameX_.a * q.left + frameX_.b, rr = frameX_.a * q.right + frameX_.b;
            const double t = frameY_.a * q.top + frameY_.b, b = frameY_.a * q.bottom + frameY_.b;
            auto c = [](double v) { return int(std::clamp(std::round(v), -1e8, 1e8)); };
            const int x0 = c(std::min(l, rr)), x1 = c(std::max(l, rr)), y0 = c(std::min(t, b)), y1 = c(std::max(t, b));
            // Rectangles that collapse to nothing after rounding are dropped. If every rectangle
            // collapses, the result is an empty region, which clips everything.
            if (x1 > x0 && y1 > y0) rects << QRect(x0, y0, x1 - x0, y1 - y0);
        }
        for (const QRect& q : rects) out += q;
        return out;
    }

    void selectClip(const std::optional<QRegion>& region) {
        // No region means no clipping at all.
        if (!region) {
            SelectClipRgn(hdc_, nullptr);
            return;
        }
        HRGN h = CreateRectRgn(0, 0, 0, 0);
        // The region is placed on the handle in device units directly, so the context's mapping
        // does not touch it. The handle is deleted once it has been selected.
        get<Region>(h, Kind::Region)->region = *region;
        SelectClipRgn(hdc_, h);
        DeleteObject(h);
    }

    void clipRegion(const Record& r) {
        // `cb` is the size of the region data at offset 16 and `mode` is the combine operation.
        const std::uint32_t cb = r.u32(8), mode = r.u32(12);
        // A record without data only means something for RGN_COPY, where it stands for "no clip".
        // That is the clip the playback started with.
        if (cb == 0) {
            if (mode == RGN_COPY) selectClip(startClip_);
            return;
        }
        const std::optional<QRegion> given = deviceRegion(r, 16, cb);
        if (!given) return;
        QRegion region = *given;
        const QImage* surface = dc_.surface();
        // Without a clip, the current area is the whole surface. Without a surface, it is an empty
        // rectangle.
        const QRegion current = dc_.s.clip ? *dc_.s.clip : QRegion(surface ? surface->rect() : QRect());
        switch (mode) {
        case RGN_AND: region = current.intersected(region); break;
        case RGN_OR: region = current.united(region); break;
        case RGN_XOR: region = current.xored(region); break;
        case RGN_DIFF: region = current.subtracted(region); break;
        case RGN_COPY: break;
        // An unknown mode leaves the clip as it is.
        default: return;
        }
        // This intersection keeps everything the file draws inside the clip that the caller had
        // set.
        if (startClip_) region &= *startClip_;
        selectClip(region);
    }

    // Owns the handles the file creates, keyed by the file's object index. Each of them is deleted
    // by replacement, by EMR_DELETEOBJECT, or at the end of run().
    void keep(std::uint32_t index, HGDIOBJ object) {
        if (!object) return;
        // An index that is never looked up would leak the object, so the object is deleted at
        // once.
        if (index == 0 || index >= kMaxObjects) {
            DeleteObject(object);
            return;
        }
        auto it = objects_.find(index);
        // A file may create a new object at an index that is still in use. The earlier object is
        // deleted so that it is not lost.
        if (it != objects_.end()) DeleteObject(it->second);
        objects_[index] = object;
    }

    HGDIOBJ object(std::uint32_t index) const {
        // Indices with the top bit set name stock objects. Any other index must be in the table; a
        // missing one gives null, and callers then skip the record.
        if (index & kStockFlag) return GetStockObject(int(index & ~kStockFlag));
        auto it = objects_.find(index);
        return it == objects_.end() ? nullptr : it->second;
    }

    // Points of a record, 32-bit or 16-bit pairs.
    std::optional<std::vector<POINT>> pointsAt(const Record& r, std::uint64_t at, std::uint64_t count, bool small) const {
        const std::uint64_t size = small ? 4 : 8;
        // Capping the count at the record's size keeps count * size within 64 bits before it is
        // tested against the record.
        if (!r.has(at, count * size) || count > r.size()) return {};
        std::vector<POINT> p(count);
        for (std::uint64_t k = 0; k < count; ++k)
            p[k] = small ? POINT{r.i16(at + 4 * k), r.i16(at + 4 * k + 2)} : POINT{r.i32(at + 8 * k), r.i32(at + 8 * k + 4)};
        return p;
    }

    void poly(const Record& r, bool small) {
        const std::uint32_t type = r.type();
        // The 16-byte bounds at offset 8 are skipped: the count is at 24 and the points start at
        // 28.
        const std::uint32_t count = r.u32(24);
        auto p = pointsAt(r, 28, count, small);
        if (!p || p->empty()) return;
        const DWORD n = DWORD(p->size());
        // Each 16-bit type is the 32-bit type plus 83, so subtracting the difference reuses one
        // switch. For example, EMR_POLYGON16 (86) becomes EMR_POLYGON (3).
        const std::uint32_t base = small ? type - (EMR_POLYBEZIER16 - EMR_POLYBEZIER) : type;
        switch (base) {
        // A curve's flattening is bounded however many points it has: a long one is drawn.
        case EMR_POLYBEZIER: PolyBezier(hdc_, p->data(), n); break;
        case EMR_POLYGON: Polygon(hdc_, p->data(), int(n)); break;
        case EMR_POLYLINE: Polyline(hdc_, p->data(), int(n)); break;
        case EMR_POLYBEZIERTO: PolyBezierTo(hdc_, p->data(), n); break;
        case EMR_POLYLINETO: PolylineTo(hdc_, p->data(), int(n)); break;
        default: break;
        }
    }

    void polyPoly(const Record& r, bool small) {
        // The polygon count is at 24, the total point count is at 28, the per-polygon counts start
        // at 32, and the points follow them.
        const std::uint64_t polys = r.u32(24), total = r.u32(28);
        if (polys == 0 || !r.has(32, polys * 4)) return;
        std::vector<DWORD> counts(polys);
        std::uint64_t sum = 0;
        for (std::uint64_t k = 0; k < polys; ++k) sum += counts[k] = r.u32(32 + 4 * k);
        // The counts must add up to the stated total, so that the points read cover exactly what
        // the calls will walk.
        if (sum != total) return;
        auto p = pointsAt(r, 32 + 4 * polys, total, small);
        if (!p) return;
        const bool polygon = r.type() == EMR_POLYPOLYGON || r.type() == EMR_POLYPOLYGON16;
        if (polygon) {
            // PolyPolygon takes int counts while PolyPolyline takes DWORD ones.
            const std::vector<int> n(counts.begin(), counts.end());
            PolyPolygon(hdc_, p->data(), n.data(), int(polys));
        } else {
            PolyPolyline(hdc_, p->data(), counts.data(), DWORD(polys));
        }
    }

    void text(const Record& r, bool wide) {
        // These are the text block's fields: the character count at 44, the string offset at 48,
        // the options at 52, the clip rectangle at 56 and the advance offset at 72. Both offsets
        // count from the start of the record.
        const std::uint64_t n = r.u32(44), offString = r.u32(48), offDx = r.u32(72);
        const UINT options = r.u32(52);
        // ExtTextOut here takes bytes, so each UTF-16 unit of a wide record becomes one code page
        // 1252 byte. A unit with no byte becomes '?'.
        if (!r.has(offString, n * (wide ? 2 : 1))) return;
        std::string bytes(n, '\0');
        for (std::uint64_t k = 0; k < n; ++k)
            bytes[k] = wide ? toCp1252(char16_t(r.u16(offString + 2 * k))) : char(r.u8(offString + k));
        // Advances, each followed by a vertical one when the options say so.
        const std::uint64_t step = (options & 0x2000) ? 8 : 4;
        std::vector<int> dx;
        // Advances are used only when all `n` of them are present. Otherwise the font's own
        // spacing applies. With paired advances, only the horizontal one is taken.
        if (offDx && r.has(offDx, n * step))
            for (std::uint64_t k = 0; k < n; ++k) dx.push_back(r.i32(offDx + step * k));
        const RECT box = r.rect(56);
        // Only the opaque and clipped options are passed on. The reference point is read from
        // offsets 36 and 40.
        ExtTextOut(hdc_, r.i32(36), r.i32(40), options & (ETO_OPAQUE | ETO_CLIPPED), &box, bytes.data(), UINT(n),
                   dx.empty() ? nullptr : dx.data());
    }

    // Bitmaps of the blit records onto a logical rectangle; a record without one paints with
    // the brush.
    void blit(const Record& r) {
        // The three bitmap record kinds keep their fields at different offsets, so each is handled
        // on its own.
        const std::uint32_t type = r.type();
        if (type == EMR_STRETCHDIBITS) {
            // For STRETCHDIBITS: the destination x and y are at 24 and 28, the source rectangle at
            // 32..44, the bitmap's offsets and sizes at 48..60, the usage at 64, the raster
            // operation at 68 and the destination size at 72 and 76.
            auto d = dibIn(r, r.u32(48), r.u32(52), r.u32(56), r.u32(60), r.u32(64));
            if (d)
                StretchDIBits(hdc_, r.i32(24), r.i32(28), r.i32(72), r.i32(76), r.i32(32), r.i32(36), r.i32(40),
                              r.i32(44), d->bits, d->bmi(), DIB_RGB_COLORS, r.u32(68));
            return;
        }
        if (type == EMR_SETDIBITSTODEVICE) {
            auto d = dibIn(r, r.u32(48), r.u32(52), r.u32(56), r.u32(60), r.u32(64));
            // For SETDIBITSTODEVICE: the source size at 40 and 44 is also the destination size, so
            // nothing is stretched. Only a usage of 0 (RGB colours) is played, always with
            // SRCCOPY.
            if (d && r.u32(68) == 0)
                StretchDIBits(hdc_, r.i32(24), r.i32(28), r.i32(40), r.i32(44), r.i32(32), r.i32(36), r.i32(40),
                              r.i32(44), d->bits, d->bmi(), DIB_RGB_COLORS, SRCCOPY);
            return;
        }
        // For BITBLT and STRETCHBLT: the destination rectangle is at 24..36 and the raster
        // operation at 40. The source position is at 44 and 48, and the usage and the source
        // bitmap's offsets and sizes are at 80..96.
        const int x = r.i32(24), y = r.i32(28), w = r.i32(32), h = r.i32(36);
        const DWORD rop = r.u32(40);
        // A zero header size means there is no source bitmap. The raster operation then works with
        // the brush alone.
        if (r.u32(88) == 0) {
            PatBlt(hdc_, x, y, w, h, rop);
            return;
        }
        auto d = dibIn(r, r.u32(84), r.u32(88), r.u32(92), r.u32(96), r.u32(80));
        if (!d) return;
        // BITBLT copies at the destination's size. STRETCHBLT has its own source size at 100 and
        // 104.
        const int sw = type == EMR_STRETCHBLT ? r.i32(100) : w, sh = type == EMR_STRETCHBLT ? r.i32(104) : h;
        // The source position counts from the top; a bottom-up bitmap counts from its bottom.
        const int sy = d->bmi()->bmiHeader.biHeight > 0 ? int(d->height - r.i32(48) - (long long)sh) : r.i32(48);
        StretchDIBits(hdc_, x, y, w, h, r.i32(44), sy, sw, sh, d->bits, d->bmi(), DIB_RGB_COLORS, rop);
    }

    void font(const Record& r) {
        // The object index is at 8 and the font description starts at 12. Its fields follow in the
        // order of LOGFONT.
        LOGFONT lf;
        lf.lfHeight = r.i32(12);
        lf.lfWidth = r.i32(16);
        lf.lfEscapement = r.i32(20);
        lf.lfOrientation = r.i32(24);
        lf.lfWeight = r.i32(28);
        lf.lfItalic = r.u8(32);
        lf.lfUnderline = r.u8(33);
        lf.lfStrikeOut = r.u8(34);
        lf.lfCharSet = r.u8(35);
        lf.lfOutPrecision = r.u8(36);
        lf.lfClipPrecision = r.u8(37);
        lf.lfQuality = r.u8(38);
        lf.lfPitchAndFamily = r.u8(39);
        // The face name is UTF-16 at 40. It is read up to its first NUL, for at most LF_FACESIZE -
        // 1 characters, each turned into a code page 1252 byte.
        for (int k = 0; k < LF_FACESIZE - 1; ++k) {
            const char16_t c = char16_t(r.u16(40 + 2 * std::uint64_t(k)));
            if (!c) break;
            lf.lfFaceName[k] = toCp1252(c);
        }
        keep(r.u32(8), CreateFontIndirect(&lf));
    }

    void pen(const Record& r) {
        if (r.type() == EMR_CREATEPEN) {
            // The style is at 12, the width's x at 16 (its y is unused) and the colour at 24.
            // Styles past PS_INSIDEFRAME become solid, and the width is held to 0..65536.
            const int style = int(r.u32(12) & PS_STYLE_MASK);
            HPEN p = CreatePen(style <= PS_INSIDEFRAME ? style : PS_SOLID, std::clamp(r.i32(16), 0, 1 << 16), r.u32(24));
            keep(r.u32(8), p);
            return;
        }
        // In the extended pen, the style is at 28, the width at 32, the brush style and colour at
        // 36 and 40, and the dash entries at 48. The width is capped at 65536.
        const DWORD style = r.u32(28), width = std::min<std::uint32_t>(r.u32(32), 1u << 16);
        LOGBRUSH lb;
        // Only a null or a solid stroke brush is taken; any other brush style draws as solid in
        // the given colour.
        lb.lbStyle = r.u32(36) == BS_NULL ? BS_NULL : BS_SOLID;
        lb.lbColor = r.u32(40);
        const std::uint32_t entries = r.u32(48);
        std::vector<DWORD> styles;
        // At most 16 user dash entries are taken, and only when all of them lie in the record.
        // Otherwise the pen gets no user style.
        if (entries <= 16 && r.has(52, 4ull * entries))
            for (std::uint32_t k = 0; k < entries; ++k) styles.push_back(r.u32(52 + 4ull * k));
        HPEN p = ExtCreatePen(style, width, &lb, DWORD(styles.size()), styles.empty() ? nullptr : styles.data());
        // If the extended pen is refused, a plain pen of the basic style, width and colour stands
        // in. The index is therefore still filled.
        if (!p) p = CreatePen(int(style & PS_STYLE_MASK) <= PS_INSIDEFRAME ? int(style & PS_STYLE_MASK) : PS_SOLID,
                              int(width), lb.lbColor);
        keep(r.u32(8), p);
    }

    void brush(const Record& r) {
        const std::uint32_t type = r.type();
        if (type == EMR_CREATEBRUSHINDIRECT) {
            // Only kinds that carry no pointer: a pattern here would name memory of the writer.
            const std::uint32_t style = r.u32(12);
            // The style is at 12, the colour at 16 and the hatch at 20. A null brush is made from
            // a LOGBRUSH, and a hatched brush from its hatch. Every other style, or a hatch that
            // cannot be made, becomes a solid brush of the colour.
            HBRUSH b = style == BS_NULL      ? static_cast<HBRUSH>(nullptr)
                       : style == BS_HATCHED ? CreateHatchBrush(int(r.u32(20)), r.u32(16))
                                             : nullptr;
            if (style == BS_NULL) {
                LOGBRUSH lb;
                lb.lbStyle = BS_NULL;
                b = CreateBrushIndirect(&lb);
            }
            if (!b) b = CreateSolidBrush(r.u32(16));
            keep(r.u32(8), b);
            return;
        }
        // The usage is at 12 and the bitmap's offsets and sizes are at 16..28. A monochrome brush
        // is always read with usage 0.
        auto d = dibIn(r, r.u32(16), r.u32(20), r.u32(24), r.u32(28), type == EMR_CREATEMONOBRUSH ? 0 : r.u32(12));
        if (!d) return;
        const BITMAPINFOHEADER& h = d->bmi()->bmiHeader;
        // Rows are padded to 32 bits. For example, 8 pixels at 1 bit take (8 + 31) / 32 * 4 = 4
        // bytes.
        const long long stride = ((long long)h.biWidth * h.biBitCount + 31) / 32 * 4;
        // The brush maker wants the header, the colour table and the rows in one block.
        std::vector<std::uint32_t> packed(d->info);
        const std::size_t at = packed.size();
        // The words added hold `height` rows, rounded up to whole 32-bit words.
        packed.resize(at + std::size_t((stride * d->height + 3) / 4));
        std::memcpy(packed.data() + at, d->bits, std::size_t(stride * d->height));
        keep(r.u32(8), CreateDIBPatternBrushPt(packed.data(), DIB_RGB_COLORS));
    }

    void fillRegion(const Record& r) {
        // The region data size is at 24, the brush index at 28 and the region data from 32,
        // checked as in deviceRegion.
        const std::uint64_t cb = r.u32(24);
        HGDIOBJ b = object(r.u32(28));
        if (!b || cb < 32 || !r.has(32, cb)) return;
        const std::uint64_t headerSize = std::max<std::uint32_t>(32, r.u32(32));
        const std::uint64_t count = r.u32(40);
        if (headerSize > cb || count > (cb - headerSize) / 16) return;
        for (std::uint64_t k = 0; k < count; ++k) {
            const RECT q = r.rect(32 + headerSize + 16 * k);
            // Unlike clip regions, these rectangles go through the context's mapping as logical
            // coordinates. A missing brush skips the whole record.
            FillRect(hdc_, &q, static_cast<HBRUSH>(b));
        }
    }

    void world(const Record& r) {
        float m[6];
        // The six floats are the matrix entries and the offsets. Only the scales (0 and 3) and the
        // offsets (4 and 5) are used; the shear entries are dropped.
        for (int k = 0; k < 6; ++k) m[k] = r.f32(8 + 4 * std::uint64_t(k));
        if (!std::all_of(m, m + 6, [](float v) { return std::isfinite(v); })) return;
        Mapping x = map_;
        // A set record acts as mode 4. A modify record carries its mode at 32.
        const std::uint32_t mode = r.type() == EMR_SETWORLDTRANSFORM ? 4 : r.u32(32);
        switch (mode) {
        case 1: x.m11 = x.m22 = 1, x.dx = x.dy = 0; break;
        case 2:  // the new transform first, then the current one
            // For example, with a current scale of 2 and offset 10, and a new scale of 3 and
            // offset 5: x -> 3x + 5 -> 6x + 20, so m11 is 6 and dx is 20.
            x.dx = m[4] * map_.m11 + map_.dx, x.dy = m[5] * map_.m22 + map_.dy;
            x.m11 = m[0] * map_.m11, x.m22 = m[3] * map_.m22;
            break;
        case 3:  // the current transform first, then the new one
            // With the same numbers: x -> 2x + 10 -> 6x + 35, so m11 is 6 and dx is 35.
            x.dx = map_.dx * m[0] + m[4], x.dy = map_.dy * m[3] + m[5];
            x.m11 = map_.m11 * m[0], x.m22 = map_.m22 * m[3];
            break;
        case 4: x.m11 = m[0], x.m22 = m[3], x.dx = m[4], x.dy = m[5]; break;
        default: return;
        }
        map_ = x;
        applyMapping();
    }

    void play(const Record& r) {
        const std::uint32_t type = r.type();
        // The fixed part of each record must be there before any field is read.
        auto need = [&](std::uint32_t size) { return r.size() >= size; };
        switch (type) {
        case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
            if (need(28)) poly(r, false);
            break;
        case EMR_POLYBEZIER16: case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16:
            if (need(28)) poly(r, true);
            break;
        case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON:
            if (need(32)) polyPoly(r, false);
            break;
        case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON16:
            if (need(32)) polyPoly(r, true);
            break;
        case EMR_SETWINDOWEXTEX: case EMR_SETVIEWPORTEXTEX: {
            // Zero extents are refused. Outside the isotropic and anisotropic modes the record is
            // ignored, so an extent set before EMR_SETMAPMODE is not kept.
            if (!need(16) || r.i32(8) == 0 || r.i32(12) == 0) break;
            if (map_.mode != MM_ISOTROPIC && map_.mode != MM_ANISOTROPIC) break;
            (type == EMR_SETWINDOWEXTEX ? map_.we : map_.ve) = SIZE{r.i32(8), r.i32(12)};
            applyMapping();
            break;
        }
        case EMR_SETWINDOWORGEX: case EMR_SETVIEWPORTORGEX:
            if (!need(16)) break;
            (type == EMR_SETWINDOWORGEX ? map_.wo : map_.vo) = POINT{r.i32(8), r.i32(12)};
            applyMapping();
            break;
        case EMR_SCALEVIEWPORTEXTEX: case EMR_SCALEWINDOWEXTEX: {
            if (!need(24) || r.i32(12) == 0 || r.i32(20) == 0) break;
            SIZE& e = type == EMR_SCALEWINDOWEXTEX ? map_.we : map_.ve;
            // The new extent is the extent times the numerator over the denominator. For example,
            // 100 * 3 / 2 = 150. A zero result, or one past the int range, leaves the extent
            // unchanged.
            const long long cx = (long long)e.cx * r.i32(8) / r.i32(12), cy = (long long)e.cy * r.i32(16) / r.i32(20);
            if (cx == 0 || cy == 0 || std::llabs(cx) > INT32_MAX || std::llabs(cy) > INT32_MAX) break;
            e = SIZE{LONG(cx), LONG(cy)};
            applyMapping();
            break;
        }
        case EMR_SETMAPMODE:
            // Only MM_TEXT (1) through MM_ANISOTROPIC (8) are accepted.
            if (!need(12) || r.i32(8) < MM_TEXT || r.i32(8) > MM_ANISOTROPIC) break;
            map_.mode = r.i32(8);
            applyMapping();
            break;
        case EMR_SETWORLDTRANSFORM:
            if (need(32)) world(r);
            break;
        case EMR_MODIFYWORLDTRANSFORM:
            if (need(36)) world(r);
            break;
        case EMR_SETBRUSHORGEX:
            if (need(16)) SetBrushOrgEx(hdc_, r.i32(8), r.i32(12), nullptr);
            break;
        case EMR_SETPIXELV:
            if (need(20)) SetPixelV(hdc_, r.i32(8), r.i32(12), r.u32(16));
            break;
        case EMR_SETBKMODE:
            if (need(12)) SetBkMode(hdc_, r.i32(8));
            break;
        case EMR_SETPOLYFILLMODE:
            if (need(12)) SetPolyFillMode(hdc_, r.i32(8));
            break;
        case EMR_SETROP2:
            if (need(12)) SetROP2(hdc_, r.i32(8));
            break;
        case EMR_SETSTRETCHBLTMODE:
            if (need(12)) SetStretchBltMode(hdc_, r.i32(8));
            break;
        case EMR_SETTEXTALIGN:
            if (need(12)) SetTextAlign(hdc_, r.u32(8));
            break;
        case EMR_SETTEXTCOLOR:
            // The top byte of a colour is dropped, so only the red, green and blue bytes reach the
            // context.
            if (need(12)) SetTextColor(hdc_, r.u32(8) & 0xFFFFFF);
            break;
        case EMR_SETBKCOLOR:
            if (need(12)) SetBkColor(hdc_, r.u32(8) & 0xFFFFFF);
            break;
        case EMR_SETARCDIRECTION:
            if (need(12)) SetArcDirection(hdc_, r.i32(8));
            break;
        case EMR_MOVETOEX:
            if (need(16)) MoveToEx(hdc_, r.i32(8), r.i32(12), nullptr);
            break;
        case EMR_LINETO:
            if (need(16)) LineTo(hdc_, r.i32(8), r.i32(12));
            break;
        case EMR_EXCLUDECLIPRECT: case EMR_INTERSECTCLIPRECT: {
            if (!need(24)) break;
            const RECT q = r.rect(8);
            if (type == EMR_EXCLUDECLIPRECT) ExcludeClipRect(hdc_, q.left, q.top, q.right, q.bottom);
            else IntersectClipRect(hdc_, q.left, q.top, q.right, q.bottom);
            break;
        }
        case EMR_EXTSELECTCLIPRGN:
            if (need(16)) clipRegion(r);
            break;
        case EMR_SAVEDC:
            SaveDC(hdc_);
            // The file's mapping is saved alongside the context's state so that a restore can
            // bring back both.
            saved_.push_back(map_);
            break;
        case EMR_RESTOREDC: {
            if (!need(12)) break;
            const long long rel = r.i32(8), n = (long long)saved_.size();
            // Only negative relative levels within the file's own saves are accepted, so the
            // caller's saved states are never popped. For example, with baseLevel_ 1 and two saves
            // (levels 2 and 3), -1 restores level 3 and keeps saved_[0].
            if (rel >= 0 || -rel > n) break;
            RestoreDC(hdc_, int(baseLevel_ + n + rel + 1));
            map_ = saved_[std::size_t(n + rel)];
            saved_.resize(std::size_t(n + rel));
            break;
        }
        case EMR_SELECTOBJECT:
            if (need(12))
                if (HGDIOBJ o = object(r.u32(8))) SelectObject(hdc_, o);
            break;
        case EMR_DELETEOBJECT: {
            if (!need(12)) break;
            // Only objects of the file's table are deleted. Stock indices and unknown indices are
            // ignored.
            auto it = objects_.find(r.u32(8));
            if (it == objects_.end()) break;
            DeleteObject(it->second);
            objects_.erase(it);
            break;
        }
        case EMR_CREATEPEN:
            if (need(28)) pen(r);
            break;
        case EMR_EXTCREATEPEN:
            if (need(52)) pen(r);
            break;
        case EMR_CREATEBRUSHINDIRECT:
            if (need(24)) brush(r);
            break;
        case EMR_CREATEDIBPATTERNBRUSHPT: case EMR_CREATEMONOBRUSH:
            if (need(32)) brush(r);
            break;
        case EMR_EXTCREATEFONTINDIRECTW:
            if (need(104)) font(r);
            break;
        case EMR_ELLIPSE: case EMR_RECTANGLE: {
            if (!need(24)) break;
            const RECT q = r.rect(8);
            if (type == EMR_ELLIPSE) Ellipse(hdc_, q.left, q.top, q.right, q.bottom);
            else Rectangle(hdc_, q.left, q.top, q.right, q.bottom);
            break;
        }
        case EMR_ROUNDRECT:
            if (need(32)) RoundRect(hdc_, r.i32(8), r.i32(12), r.i32(16), r.i32(20), r.i32(24), r.i32(28));
            break;
        case EMR_ARC: case EMR_CHORD: case EMR_PIE: {
            if (!need(40)) break;
            // The record turns as our contexts do, counterclockwise as seen on the device.
            (type == EMR_ARC ? Arc : type == EMR_CHORD ? Chord : Pie)(hdc_, r.i32(8), r.i32(12), r.i32(16), r.i32(20),
                                                                      r.i32(24), r.i32(28), r.i32(32), r.i32(36));
            break;
        }
        case EMR_EXTFLOODFILL:
            // The fill colour is at 16 and the fill mode at 20.
            if (need(24)) ExtFloodFill(hdc_, r.i32(8), r.i32(12), r.u32(16) & 0xFFFFFF, r.u32(20));
            break;
        // The path records carry no fields past the type and size, so none is checked.
        case EMR_BEGINPATH: BeginPath(hdc_); break;
        case EMR_ENDPATH: EndPath(hdc_); break;
        case EMR_CLOSEFIGURE: CloseFigure(hdc_); break;
        case EMR_ABORTPATH: AbortPath(hdc_); break;
        case EMR_FILLPATH: FillPath(hdc_); break;
        case EMR_STROKEPATH: StrokePath(hdc_); break;
        case EMR_STROKEANDFILLPATH: StrokeAndFillPath(hdc_); break;
        case EMR_FILLRGN:
            if (need(32)) fillRegion(r);
            break;
        case EMR_BITBLT:
            if (need(100)) blit(r);
            break;
        case EMR_STRETCHBLT:
            if (need(108)) blit(r);
            break;
        case EMR_STRETCHDIBITS:
            if (need(80)) blit(r);
            break;
        case EMR_SETDIBITSTODEVICE:
            if (need(76)) blit(r);
            break;
        case EMR_EXTTEXTOUTA: case EMR_EXTTEXTOUTW:
            if (need(76)) text(r, type == EMR_EXTTEXTOUTW);
            break;
        default: break;  // comments, colour management, palettes: nothing to draw
        }
    }

    // `bytes_` refers to the metafile's bytes. `saved_` grows and shrinks with the file's SaveDC
    // and RestoreDC records, and `objects_` holds the handles the file created.
    HDC hdc_;
    DC& dc_;
    const std::string& bytes_;
    Header header_;
    double pxPerMmX_ = 96 / 25.4, pxPerMmY_ = 96 / 25.4;
    Axis frameX_, frameY_;  // reference pixels to the context's device pixels
    std::optional<QRegion> startClip_;
    bool ok_ = false;
    int baseLevel_ = 0;
    Mapping map_;
    std::vector<Mapping> saved_;
    std::map<std::uint32_t, HGDIOBJ> objects_;
};

}  // namespace
}  // namespace detail

using namespace detail;

HDC CreateEnhMetaFile(HDC reference, const char* file, const RECT* frame, const char* description) {
    Guard g(lock());
    // A reference that is given but is not a context refuses the call. Without a reference, the
    // screen context lends its measures and is released once they are copied.
    std::shared_ptr<DC> ref = reference ? dcOf(reference) : nullptr;
    if (reference && !ref) return nullptr;
    HDC screen = nullptr;
    if (!ref) {
        screen = GetDC(nullptr);
        ref = dcOf(screen);
    }
    auto dc = std::make_shared<DC>();
    dc->type = DCType::Metafile;
    dc->dpiX = ref->dpiX;
    dc->dpiY = ref->dpiY;
    dc->capsWidth = ref->capsWidth;
    dc->capsHeight = ref->capsHeight;
    dc->capsWidthMM = ref->capsWidthMM;
    dc->capsHeightMM = ref->capsHeightMM;
    dc->technology = ref->technology;
    // Pixels per hundredth of a millimetre of the reference device, the scale of the file.
    const double perX = dc->capsWidthMM > 0 ? double(dc->capsWidth) / (dc->capsWidthMM * 100.0) : dc->dpiX / 2540.0;
    const double perY = dc->capsHeightMM > 0 ? double(dc->capsHeight) / (dc->capsHeightMM * 100.0) : dc->dpiY / 2540.0;
    long long w = 0, h = 0;
    // The picture's size comes from the frame if one is given. Otherwise it comes from a bitmap
    // selected into a memory reference (other than its default bitmap). Otherwise it is the
    // device's size.
    if (frame) {
        w = std::llround(std::llabs((long long)frame->right - frame->left) * perX);
        h = std::llround(std::llabs((long long)frame->bottom - frame->top) * perY);
        dc->hasFrame = true;
        dc->frame = *frame;
    } else if (ref->type == DCType::Memory && ref->bitmap && ref->bitmap != ref->defaultBitmap) {
        w = ref->bitmap->image.width();
        h = ref->bitmap->image.height();
    } else {
        w = ref->capsWidth;
        h = ref->capsHeight;
    }
    if (screen) ReleaseDC(nullptr, screen);
    // The size is at least 1 x 1, and then held to kMaxSurfacePixels.
    w = std::max(1LL, w);
    h = std::max(1LL, h);
    if (w * h > kMaxSurfacePixels) return nullptr;
    dc->own = QImage(int(w), int(h), QImage::Format_RGB32);
    if (dc->own.isNull()) return nullptr;
    dc->own.fill(0xFFFFFFFFu);
    // Without a frame, the frame is derived from the picture's size. For example, 1280 pixels at
    // 0.0378 per unit give about 33860 hundredths of a millimetre.
    if (!dc->hasFrame) dc->frame = RECT{0, 0, LONG(std::llround(w / perX)), LONG(std::llround(h / perY))};
    if (file) {
        // The file must be one the device can write when it ends, as the platform opens it at
        // once: a regular file the user may write (a named pipe, a device or a directory stays
        // as it is), or a new one in a folder that takes it. Through a link, the file it leads
        // to. Nothing is opened or made to find out, so that a file another program puts there
        // meanwhile is never touched.
        int refused = 0;
        const std::string name = win::followLinks(fileName(file).toStdString(), &refused);
        // Paths whose links cannot be followed are refused before anything else is checked.
        if (refused) return nullptr;
        struct stat st {};
        if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return nullptr;
        if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) {
            // Any failure other than "does not exist" refuses the call. A new file needs a folder
            // that can be written and searched.
            if (errno != ENOENT) return nullptr;
            const std::filesystem::path at(name);
            const std::string folder = at.has_parent_path() ? at.parent_path().string() : std::string(".");
            if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return nullptr;
        }
        dc->metaFile = file;
    }
    // The description: application name, NUL, title, NUL, NUL.
    std::u16string text;
    if (description) {
        // The description must hold two NUL-terminated strings one after the other, because the
        // title is read after the first NUL.
        const std::size_t app = std::strlen(description);
        const std::size_t title = std::strlen(description + app + 1);
        text = fromCp1252(description, int(app)).toStdU16String() + u'\0' +
               fromCp1252(description + app + 1, int(title)).toStdU16String() + u'\0' + u'\0';
    }
    dc->emf = std::make_unique<EmfRecorder>(dc->frame, SIZE{dc->capsWidth, dc->capsHeight},
                                            SIZE{dc->capsWidthMM, dc->capsHeightMM}, std::move(text));
    // A new context starts with the system font, a black pen and a white brush selected.
    dc->s.font = std::static_pointer_cast<Font>(stockObject(SYSTEM_FONT));
    dc->s.pen = std::static_pointer_cast<Pen>(stockObject(BLACK_PEN));
    dc->s.brush = std::static_pointer_cast<Brush>(stockObject(WHITE_BRUSH));
    return reinterpret_cast<HDC>(add(dc));
}

HENHMETAFILE CloseEnhMetaFile(HDC hdc) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    if (!dc || dc->type != DCType::Metafile || !dc->emf) return nullptr;
    // The handle leaves the registry before finishing, so the context is gone even if writing
    // fails. The local shared pointer keeps it alive until the end of the call.
    remove(hdc);
    // The finished bytes must pass the same header check as a loaded file.
    auto mf = metafileOf(dc->emf->finish(dc->drawnBounds));
    if (!mf) return nullptr;
    // Written as every picture the libraries export: the file keeps its permissions, owner and
    // group and the links to it, and where its folder takes no new file it is written where it
    // lies.
    if (!dc->metaFile.empty() && !win::replaceOrWriteInPlace(fileName(dc->metaFile.c_str()).toStdString(), mf->bytes))
        return nullptr;
    // The result is a new metafile handle, distinct from the context's handle.
    return reinterpret_cast<HENHMETAFILE>(add(mf));
}

HENHMETAFILE GetEnhMetaFile(const char* file) {
    Guard g(lock());
    if (!file) return nullptr;
    // A regular file alone, and no more of it than it held when opened: a named pipe, a device or
    // a directory is no metafile.
    std::string in;
    // The read is capped at kMaxFileBytes, and the bytes must pass the header check.
    if (!win::readPlainFile(fileName(file).toStdString(), in, kMaxFileBytes)) return nullptr;
    auto mf = metafileOf(std::move(in));
    return mf ? reinterpret_cast<HENHMETAFILE>(add(mf)) : nullptr;
}

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) {
    Guard g(lock());
    // The bytes are copied into the metafile, so the caller's buffer may be freed afterwards.
    if (!data || size > kMaxFileBytes) return nullptr;
    auto mf = metafileOf(std::string(reinterpret_cast<const char*>(data), size));
    return mf ? reinterpret_cast<HENHMETAFILE>(add(mf)) : nullptr;
}

UINT GetEnhMetaFileBits(HENHMETAFILE hemf, UINT size, BYTE* data) {
    Guard g(lock());
    auto mf = get<Metafile>(hemf, Kind::Metafile);
    if (!mf) return 0;
    const UINT n = UINT(mf->bytes.size());
    // A null buffer asks only for the size. A buffer that is too small gets nothing, and 0 is
    // returned.
    if (!data) return n;
    if (size < n) return 0;
    std::memcpy(data, mf->bytes.data(), n);
    return n;
}

UINT GetEnhMetaFileDescription(HENHMETAFILE hemf, UINT size, char* buffer) {
    Guard g(lock());
    auto mf = get<Metafile>(hemf, Kind::Metafile);
    if (!mf) return GDI_ERROR;
    // The count is in UTF-16 units including the NULs. Each unit becomes one code page 1252 byte,
    // and the copy stops at `size` without adding a terminator.
    const std::u16string text = readHeader(mf->bytes)->description;
    if (!buffer) return UINT(text.size());
    const UINT n = std::min<UINT>(size, UINT(text.size()));
    for (UINT k = 0; k < n; ++k) buffer[k] = toCp1252(text[k]);
    return n;
}

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hemf, const RECT* rect) {
    Guard g(lock());
    auto dc = dcOf(hdc);
    auto mf = get<Metafile>(hemf, Kind::Metafile);
    if (!dc || !mf || !rect) return FALSE;
    // run() returns false when the frame or the composed mapping is unusable.
    return Player(hdc, *dc, *mf, *rect).run() ? TRUE : FALSE;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE hemf) {
    Guard g(lock());
    // Only metafile handles are removed. A context or any other kind of object is refused.
    if (!get<Metafile>(hemf, Kind::Metafile)) return FALSE;
    remove(hemf);
    return TRUE;
}

}  // namespace gdi
