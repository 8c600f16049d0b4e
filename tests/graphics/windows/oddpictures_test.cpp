// Picture files that are odd or broken, drawn as a program draws a file the user names: none
// crashes, and what shows is the picture's own pixels or nothing, never memory left over.
#include <gtest/gtest.h>

#include <QApplication>
#include <climits>
#include <string>
#include <vector>

#include "../canvas/canvas_devices.h"
#include "../files/picture_fixtures.h"
#include "graphics/files/bmpobject.h"
#include "test_env.h"

using namespace gfx;

namespace {

std::string le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string le16(uint32_t v) { return std::string{char(v), char(v >> 8)}; }

// A BMP with a 40-byte header and the fields given; the file size field is the real size.
std::string bmp(int32_t w, int32_t h, int bits, int compression, uint32_t colours, const std::string& table,
                const std::string& pixels, int32_t offsetAdjust = 0) {
    const uint32_t offset = 14 + 40 + uint32_t(table.size()) + uint32_t(offsetAdjust);
    std::string body = le32(40) + le32(uint32_t(w)) + le32(uint32_t(h)) + le16(1) + le16(uint32_t(bits)) +
                       le32(uint32_t(compression)) + le32(uint32_t(pixels.size())) + le32(2835) + le32(2835) +
                       le32(colours) + le32(0) + table + pixels;
    return "BM" + le32(uint32_t(14 + body.size())) + le32(0) + le32(offset) + body;
}

std::string palette(int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += std::string{char(i * 7), char(i * 3), char(255 - i), 0};
    return t;
}

}  // namespace

// Each file drawn in its own size and stretched: the canvas shows white (refused) or pixels of
// the picture, never the fill byte of fresh memory (0xBE under the address sanitizer) nor
// anything outside the picture's box.
TEST(OddPictures, BrokenBitmapsDrawTheirOwnPixelsOrNothing) {
    const auto dir = mirvano_test::temp_dir("odd42");
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string pal = palette(16);
    const std::string pal256 = palette(256);
    const std::vector<Case> cases = {
        {"rle8 ends at once", bmp(16, 16, 8, 1, 256, pal256, std::string("\x00\x01", 2))},
        {"rle8 without an end", bmp(16, 16, 8, 1, 256, pal256, std::string("\x04\x05", 2))},
        {"rle8 delta far outside", bmp(16, 16, 8, 1, 256, pal256, std::string("\x00\x02\xFF\xFF\x04\x05\x00\x01", 8))},
        {"rle8 run past the row", bmp(16, 16, 8, 1, 256, pal256, std::string("\xFF\x05\xFF\x06\x00\x01", 6))},
        {"rle8 absolute past the data", bmp(16, 16, 8, 1, 256, pal256, std::string("\x00\xFF\x01\x02", 4))},
        {"rle4 odd run past the row", bmp(15, 4, 4, 2, 16, pal, std::string("\x21\x12\x00\x03\x12\x30\x00\x01", 8))},
        {"rle8 top-down", bmp(16, -16, 8, 1, 256, pal256, std::string("\x10\x05\x00\x01", 4))},
        {"offset beyond the file", bmp(4, 4, 24, 0, 0, "", std::string(48, '\x40'), 100000)},
        {"offset into the header", bmp(4, 4, 24, 0, 0, "", std::string(48, '\x40'), -40)},
        {"bit depth 0", bmp(4, 4, 0, 0, 0, "", std::string(48, '\x40'))},
        {"bit depth 3", bmp(4, 4, 3, 0, 0, "", std::string(48, '\x40'))},
        {"bit depth 64", bmp(4, 4, 64, 0, 0, "", std::string(128, '\x40'))},
        {"8 bits, colours 2^32-1", bmp(4, 4, 8, 0, 0xFFFFFFFFu, pal256, std::string(16, '\x03'))},
        {"8 bits, colours 300", bmp(4, 4, 8, 0, 300, pal256, std::string(16, '\x03'))},
        {"8 bits, index past a 2-colour table", bmp(4, 4, 8, 0, 2, palette(2), std::string(16, '\xF0'))},
        {"width 2^31-1, 1 bit", bmp(INT_MAX, 1, 1, 0, 2, palette(2), std::string(64, '\xAA'))},
        {"height INT_MIN", bmp(4, INT_MIN, 24, 0, 0, "", std::string(48, '\x40'))},
        {"width negative", bmp(-4, 4, 24, 0, 0, "", std::string(48, '\x40'))},
        {"bitfields without masks", bmp(4, 4, 32, 3, 0, "", std::string(64, '\x40'))},
        {"truncated pixels 24 bit", bmp(64, 64, 24, 0, 0, "", std::string(100, '\x40'))},
        {"header only", std::string("BM") + le32(30) + le32(0) + le32(54) + le32(40) + le32(4)},
    };
    for (const Case& c : cases) {
        const std::string file = (dir / "odd.bmp").string();
        mirvano_test::writeAll(file, c.bytes);
        for (int way = 0; way < 3; ++way) {
            canvas_test::MemoryDevice device(100, 100);
            GRAPHICS g(&device);
            if (way == 0) PAINTBMPORIGINAL(g, 10, 10, file);
            else if (way == 1) PAINTBMPSTRETCHED(g, 10, 10, 80, 80, file);
            else PAINTBMPDIRECT(g, 10, 10, 80, 80, file);
            int fill = 0, outside = 0;
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 100; ++x) {
                    const uint32_t p = device.at(x, y);
                    if (p == 0xBEBEBE) ++fill;
                    const bool inBox = x >= 10 && y >= 10 && x < 90 && y < 90;
                    if (!inBox && p != 0xFFFFFF) ++outside;
                }
            EXPECT_EQ(fill, 0) << c.name << " way " << way;
            EXPECT_EQ(outside, 0) << c.name << " way " << way;
        }
    }
}

namespace {

std::string record(uint32_t type, const std::string& fields) {
    return le32(type) + le32(uint32_t(8 + fields.size())) + fields;
}
std::string ints(std::initializer_list<int32_t> v) {
    std::string s;
    for (int32_t x : v) s += le32(uint32_t(x));
    return s;
}

// An enhanced metafile of side x side pixels: the header of an empty one the platform writes,
// then the records, then the end record.
std::string emf(const std::filesystem::path& dir, int side, const std::vector<std::string>& body) {
    return picture_fixtures::emfFile(picture_fixtures::emfHeader(dir, side), body);
}

}  // namespace

// A Bezier record of many curves: many small loops that come back to their start point, then
// one curve that bows far from its control points. Drawn as a curve, its middle is inked and the corner of
// its control polygon is not; drawn as a line through the control points it is the other way
// round. In 16-bit and 32-bit points, as a Bezier and as a Bezier continuing the current point.
// However many loops come before it, the curve keeps its shape: each curve is flattened on its
// own.
TEST(OddPictures, ABezierRecordOfManyCurvesDrawsCurves) {
    const auto dir = mirvano_test::temp_dir("bez42");
    constexpr int kSide = 200;
    struct Kind { const char* name; uint32_t type; bool wide; bool to; };
    const Kind kinds[] = {{"POLYBEZIER16", 85, false, false}, {"POLYBEZIER", 2, true, false},
                          {"POLYBEZIERTO16", 88, false, true}, {"POLYBEZIERTO", 5, true, true}};
    for (int width : {1, 3})
    for (int kCurves : {0, 10, 11000, 25000, 40000})
    for (const Kind& k : kinds) {
        const std::string what = std::string(k.name) + " after " + std::to_string(kCurves) + " curves, pen " +
                                 std::to_string(width);
        std::vector<std::pair<int, int>> pts;
        if (!k.to) pts.push_back({20, 180});
        // Small real curves that come back to the start point: a little loop each.
        for (int i = 0; i < kCurves; ++i) {
            pts.push_back({16, 184});
            pts.push_back({24, 184});
            pts.push_back({20, 180});
        }
        pts.push_back({20, 20});
        pts.push_back({180, 20});
        pts.push_back({180, 180});
        std::string fields = ints({0, 0, kSide, kSide}) + le32(uint32_t(pts.size()));
        for (auto [x, y] : pts) fields += k.wide ? ints({x, y}) : le16(uint32_t(x)) + le16(uint32_t(y));
        std::vector<std::string> body = {record(38, ints({2, 0, width, 0, 0x0000FF})), record(37, ints({2}))};
        if (k.to) body.push_back(record(27, ints({20, 180})));  // move to
        body.push_back(record(k.type, fields));
        const std::string file = (dir / (std::string(k.name) + ".emf")).string();
        mirvano_test::writeAll(file, emf(dir, kSide, body));
        canvas_test::MemoryDevice device(kSide, kSide);
        GRAPHICS g(&device);
        PAINTENHMETAAREA(g, 0, 0, kSide, kSide, file);
        // The image rows count down from the top; the canvas counts up.
        auto ink = [&](int x, int yDown) {
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (device.at(x + dx, kSide - 1 - (yDown + dy)) == 0xFF0000) return true;
            return false;
        };
        EXPECT_TRUE(ink(100, 60)) << what << ": the middle of the curve";
        EXPECT_FALSE(ink(22, 22)) << what << ": the corner of the control polygon";
        EXPECT_FALSE(ink(100, 20)) << what << ": the top of the control polygon";
        int red = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) red += device.at(x, y) == 0xFF0000;
        EXPECT_GT(red, 50) << what << ": red pixels";
    }
}

// Bezier and polygon records whose counts claim far more points than they hold.
TEST(OddPictures, RecordsClaimingMorePointsThanTheyHoldDrawNothingWrong) {
    const auto dir = mirvano_test::temp_dir("claims42");
    constexpr int kSide = 100;
    const std::string few = le16(10) + le16(10) + le16(50) + le16(50) + le16(90) + le16(10) + le16(10) + le16(90);
    const std::vector<std::pair<const char*, std::string>> records = {
        {"bezier16 2^31 points", record(85, ints({0, 0, kSide, kSide}) + le32(0x7FFFFFFF) + few)},
        {"bezier16 2^32-1 points", record(85, ints({0, 0, kSide, kSide}) + le32(0xFFFFFFFF) + few)},
        {"bezier16 5 points", record(85, ints({0, 0, kSide, kSide}) + le32(5) + few + le16(3) + le16(3))},
        {"polygon16 huge", record(86, ints({0, 0, kSide, kSide}) + le32(0x40000000) + few)},
        {"polypolygon16 counts past", record(91, ints({0, 0, kSide, kSide}) + le32(2) + le32(4) + le32(0x7FFFFFFF) +
                                                      le32(0x3FFFFFFF) + few)},
        {"polydraw16 huge", record(92, ints({0, 0, kSide, kSide}) + le32(0x7FFFFFF0) + few + "\x02\x04\x04\x04")},
    };
    for (const auto& [name, r] : records) {
        const std::string file = (dir / "claims.emf").string();
        mirvano_test::writeAll(file, emf(dir, kSide, {r}));
        canvas_test::MemoryDevice device(kSide, kSide);
        GRAPHICS g(&device);
        PAINTENHMETAAREA(g, 0, 0, kSide, kSide, file);
        SUCCEED() << name;
    }
}

// The canvas's own Bezier, many small loops then the one big curve, as above (y up here): the
// curve is drawn whole, however many points the drawing has (65,536 and 65,539 points among them,
// and 150,000 curves).
TEST(OddPictures, ACanvasBezierOfManyCurvesDrawsCurves) {
    constexpr int kSide = 200;
    for (int kCurves : {0, 11000, 21844, 21845, 40000, 150000}) {
        NumberRows pts = {{20, 20}};
        for (int i = 0; i < kCurves; ++i) {
            pts.push_back({16, 16});
            pts.push_back({24, 16});
            pts.push_back({20, 20});
        }
        pts.push_back({20, 180});
        pts.push_back({180, 180});
        pts.push_back({180, 20});
        canvas_test::MemoryDevice device(kSide, kSide);
        GRAPHICS g(&device);
        g.SETLINECOLOR(gui::COLOR(255, 0, 0)).PAINTBEZIER(pts);
        auto ink = [&](int x, int y) {
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (device.at(x + dx, y + dy) == 0xFF0000) return true;
            return false;
        };
        EXPECT_TRUE(ink(100, 140)) << kCurves << " loops: the middle of the curve";
        EXPECT_FALSE(ink(22, 178)) << kCurves << " loops: the corner of the control polygon";
    }
}
