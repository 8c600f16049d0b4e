#pragma once
// Shape files made by hand for the tests: points in a box of 0..100 each way.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace shape_fixtures {

inline void be32(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(char(v >> (8 * i)));
}
inline void le32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char(v >> (8 * i)));
}
inline void le64(std::string& s, double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    for (int i = 0; i < 8; ++i) s.push_back(char(v >> (8 * i)));
}
// The main file (".shp") of point records, numbered from 1; read without an index file.
inline std::string pointShapes(const std::vector<std::pair<double, double>>& points) {
    std::string s;
    be32(s, 9994);
    for (int i = 0; i < 5; ++i) be32(s, 0);
    be32(s, uint32_t((100 + points.size() * 28) / 2));
    le32(s, 1000);
    le32(s, 1);
    for (double v : {0.0, 0.0, 100.0, 100.0, 0.0, 0.0, 0.0, 0.0}) le64(s, v);
    uint32_t number = 1;
    for (const auto& [x, y] : points) {
        be32(s, number++);
        be32(s, 10);
        le32(s, 1);
        le64(s, x);
        le64(s, y);
    }
    return s;
}

}  // namespace shape_fixtures
