#pragma once
// What the shape file's own sources (shapefile.cpp, shapedraw.cpp, shapequery.cpp) share: the
// little-endian fields of a record's data and the part counts of its figures. None of it is for
// callers, who have shapefile.h.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace gfx::detail {

inline int32_t le32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(s[at + size_t(i)]);
    return int32_t(v);
}
inline double leDouble(const std::string& s, size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | uint8_t(s[at + size_t(i)]);
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

// Part point counts of a polyline, polygon or multipatch; false when the starts do not rise
// from 0 within the point count.
bool partCounts(const std::string& data, int32_t& parts, int32_t& points, size_t& pointsAt, std::vector<int32_t>& counts,
                bool multipatch);

}  // namespace gfx::detail
