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
