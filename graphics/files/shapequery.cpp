// Queries of a shape file: a record's box and coordinates by its position or its number, the
// file's box and count, and the parsers of a record's data they use.
#include "graphics/files/shapefile.h"

#include <cmath>
#include <new>

#include "graphics/files/shapefile_internal.h"

namespace gfx {

using detail::le32;
using detail::leDouble;
using detail::partCounts;

// ---- queries ----------------------------------------------------------------------------------------

bool SHAPEFILE::COORDPOINT(const std::string& data, ShapeCoords& coords) {
    // A point record's data must hold at least 16 bytes: x is read from offset 0 and y from offset
    // 8. The result is one part holding one point.
    coords.clear();
    if (data.size() < 16) return false;
    coords.push_back({{leDouble(data, 0), leDouble(data, 8)}});
    return true;
}

bool SHAPEFILE::COORDMULTIPOINT(const std::string& data, ShapeCoords& coords) {
    // coords is cleared first, so every failure below returns an empty list.
    coords.clear();
    if (data.size() < 4) return false;
    const int32_t n = le32(data, 0);
    // A 32-bit count at offset 0 is followed by 16 bytes per point. The sum is taken in 64 bits so
    // a large count cannot wrap. Example: n = 3 needs 4 + 48 = 52 bytes, so 51 bytes fail. A
    // negative count also fails.
    if (n < 0 || 4 + uint64_t(n) * 16 > data.size()) return false;
    ShapePart part(static_cast<size_t>(n));
    // Point i has x at 4 + 16i and y at 12 + 16i. All points go into a single part.
    for (int32_t i = 0; i < n; ++i) part[size_t(i)] = {leDouble(data, 4 + 16 * size_t(i)), leDouble(data, 12 + 16 * size_t(i))};
    coords.push_back(std::move(part));
    return true;
}

// partCounts gives the part counts and the offset `at` of the first point. The points are then
// walked in file order, so each part starts where the previous part ended. The multipatch flag is
// passed through to partCounts unchanged.
static bool coordParts(const std::string& data, ShapeCoords& coords, bool multipatch) {
    coords.clear();
    int32_t parts, points;
    size_t at;
    std::vector<int32_t> counts;
    if (!partCounts(data, parts, points, at, counts, multipatch)) return false;
    // next counts points across all parts, not within one. Example: counts {2, 3} read points 0–1
    // into the first part, then points 2–4, starting at at + 32, into the second.
    size_t next = 0;
    for (int32_t c : counts) {
        ShapePart part(static_cast<size_t>(c));
        for (auto& p : part) {
            p = {leDouble(data, at + 16 * next), leDouble(data, at + 16 * next + 8)};
            ++next;
        }
        coords.push_back(std::move(part));
    }
    return true;
}

bool SHAPEFILE::COORDPOLYLINE(const std::string& data, ShapeCoords& coords) { return coordParts(data, coords, false); }
bool SHAPEFILE::COORDMULTIPATCH(const std::string& data, ShapeCoords& coords) { return coordParts(data, coords, true); }

// True once the file is open and indexed. The first pass runs whenever nShapeCount is zero, so a
// file with no records runs it again on every query.
bool SHAPEFILE::ready() {
    if (hShapeFile < 0) return false;
    if (nShapeCount != 0) return true;
    // The first pass takes the record colours through the canvas; a query leaves the caller's
    // colours as it found them.
    const uint32_t line = oGraphics ? oGraphics->_NLINECOLOR : 0, fill = oGraphics ? oGraphics->_NFILLCOLOR : 0;
    const bool indexed = RUNSHAPEFIRST(false);
    if (oGraphics) {
        oGraphics->_NLINECOLOR = line;
        oGraphics->_NFILLCOLOR = fill;
    }
    return indexed;
}

bool SHAPEFILE::findByPosition(double rec, const ShapeIndexEntry*& entry) {
    // rec is a 1-based position and must be whole and in 1..nShapeCount. The negated >= test also
    // rejects NaN. Example: with 5 records, 3 gives pShapeIndex[2], while 0, 6 and 2.5 fail.
    if (!ready() || !(rec >= 1) || rec > double(nShapeCount) || rec != std::floor(rec)) return false;
    entry = &pShapeIndex[size_t(rec) - 1];
    return true;
}

bool SHAPEFILE::findById(double id, uint32_t& position, const ShapeIndexEntry*& entry) {
    if (!ready()) return false;
    // This is a linear scan in file order. With duplicate record numbers the first one wins, and
    // position is 1-based.
    for (uint32_t k = 1; k <= nShapeCount; ++k)
        if (double(pShapeIndex[k - 1].recordNumber) == id) {
            position = k;
            entry = &pShapeIndex[k - 1];
            return true;
        }
    return false;
}

namespace {
ShapeBox boxOf(const ShapeIndexEntry& e) { return {{e.xmin, e.ymin}, {e.xmax, e.ymax}}; }
// A shape type not listed gives an empty coordinate list and still succeeds.
bool coordsOf(uint32_t type, const std::string& data, ShapeCoords& c) {
    try {
        switch (type) {
        case kShapePoint: return SHAPEFILE::COORDPOINT(data, c);
        case kShapeMultiPoint: return SHAPEFILE::COORDMULTIPOINT(data, c);
        case kShapePolyline: return SHAPEFILE::COORDPOLYLINE(data, c);
        case kShapePolygon: return SHAPEFILE::COORDPOLYGON(data, c);
        case kShapeMultiPatch: return SHAPEFILE::COORDMULTIPATCH(data, c);
        default: c.clear(); return true;
        }
    } catch (const std::bad_alloc&) {
        // More coordinates than the memory holds: the query fails as for a bad record.
        c.clear();
        return false;
    }
}
}  // namespace

SHAPEFILE& SHAPEFILE::GETSHAPEFIGBOXREC(double rec, double& id, double& type, ShapeBox& box) {
    const ShapeIndexEntry* e = nullptr;
    // On failure, id is 0, type is -1 and the box is empty.
    if (!findByPosition(rec, e)) {
        id = 0, type = -1, box.clear();
        return *this;
    }
    id = e->recordNumber, type = e->type;
    // A null shape reports an empty box rather than the corner values held in its index entry.
    box = e->type == kShapeNull ? ShapeBox{} : boxOf(*e);
    return *this;
}

SHAPEFILE& SHAPEFILE::GETSHAPEFIGBOXID(double id, double& rec, double& type, ShapeBox& box) {
    const ShapeIndexEntry* e = nullptr;
    uint32_t k = 0;
    if (!findById(id, k, e)) {
        rec = 0, type = -1, box.clear();
        return *this;
    }
    rec = k, type = e->type;
    box = e->type == kShapeNull ? ShapeBox{} : boxOf(*e);
    return *this;
}

SHAPEFILE& SHAPEFILE::GETSHAPEFIGCOORDREC(double rec, double& id, double& type, ShapeCoords& coords) {
    const ShapeIndexEntry* e = nullptr;
    std::string data;
    // The order is short-circuit. A null shape skips the data read. Any other shape needs its data
    // read in full and parsed. Any failure sets every output as for a missing record.
    if (!findByPosition(rec, e) || (e->type != kShapeNull && (recordData(*e, data) != ContentRead::Ok || !coordsOf(e->type, data, coords)))) {
        id = 0, type = -1, coords.clear();
        return *this;
    }
    // For a null shape neither the read nor the parser ran, so the caller's old coordinates are
    // cleared here.
    if (e->type == kShapeNull) coords.clear();
    id = e->recordNumber, type = e->type;
    return *this;
}

SHAPEFILE& SHAPEFILE::GETSHAPEFIGCOORDID(double id, double& rec, double& type, ShapeCoords& coords) {
    const ShapeIndexEntry* e = nullptr;
    uint32_t k = 0;
    std::string data;
    // These are the same steps as the position query, with the record found by its number; rec
    // receives its 1-based position.
    if (!findById(id, k, e) || (e->type != kShapeNull && (recordData(*e, data) != ContentRead::Ok || !coordsOf(e->type, data, coords)))) {
        rec = 0, type = -1, coords.clear();
        return *this;
    }
    if (e->type == kShapeNull) coords.clear();
    rec = k, type = e->type;
    return *this;
}

SHAPEFILE& SHAPEFILE::GETSHAPEFILEBOX(double& count, ShapeBox& box) {
    if (!ready()) {
        count = 0, box.clear();
        return *this;
    }
    count = nShapeCount;
    // The count is the index's count, and the box is the file-wide bounds held by the object.
    box = {{r8FileXMin, r8FileYMin}, {r8FileXMax, r8FileYMax}};
    return *this;
}

}  // namespace gfx
