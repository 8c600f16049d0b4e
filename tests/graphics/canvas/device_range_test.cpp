// Figures that reach far beyond the device: lines keep their direction, sizes beyond 32 bits
// cover the pixels they reach, a curve to a far point is drawn only where it can be seen.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "canvas_devices.h"
#include "curve_straying.h"
#include "graphics/canvas/shapes_figures.h"
#include "shapes_helpers.h"

using namespace gfx;
using canvas_test::MemoryDevice;
using shapes_test::countColour;
using shapes_test::inkBox;
using shapes_test::kWhite;

namespace {

constexpr uint32_t kRed = 0xFF0000;

struct Canvas {
    MemoryDevice device;
    GRAPHICS g;
    explicit Canvas(int w = 100, int h = 100) : device(w, h), g(&device) {
        g.SETLINECOLOR(gui::COLOR(255, 0, 0)).SETFILLCOLOR(gui::COLOR(255, 0, 0));
    }
    uint32_t at(int x, int y) const { return device.at(x, y); }
};

// Inked pixels of column x (y-up), lowest and highest; -1 when the column holds none.
std::pair<int, int> columnInk(const Canvas& k, int x) {
    int low = -1, high = -1;
    for (int y = 0; y < k.device.image().height(); ++y)
        if (k.at(x, y) != kWhite) {
            if (low < 0) low = y;
            high = y;
        }
    return {low, high};
}

}  // namespace

// A line toward a vertex millions of pixels away runs where the true line runs: holding the
// far end to the device range on its own would turn it toward that range's corner.
TEST(DeviceRange, LinesAndPolygonEdgesToFarVerticesKeepTheirDirection) {
    // From (10, 10) with slope 1/5: at column 60 the line is at row 20.
    const double far = 5e7;
    struct Case {
        const char* name;
        std::function<void(GRAPHICS&)> draw;
    };
    const Case lines[] = {
        {"line", [&](GRAPHICS& g) { g.PAINTLINE(10, 10, 10 + far, 10 + far / 5); }},
        {"line from the far end", [&](GRAPHICS& g) { g.PAINTLINE(10 + far, 10 + far / 5, 10, 10); }},
        {"segment row", [&](GRAPHICS& g) { g.PAINTLINEGROUP({{10, 10, 10 + far, 10 + far / 5}}); }},
        // The chain goes on from the far vertex to one farther still, off the device.
        {"chained rows",
         [&](GRAPHICS& g) { g.PAINTLINEGROUP({{10, 10}, {10 + far, 10 + far / 5}, {10 + 2 * far, 10}}); }},
        // A line that only passes through: both ends far off on either side.
        {"passing through", [&](GRAPHICS& g) { g.PAINTLINE(10 - far, 10 - far / 5, 10 + far, 10 + far / 5); }},
        {"world offset far from origin",
         [&](GRAPHICS& g) {
             // A projected map: world values in the millions, the offset brings them back.
             g.SETWORLDORIGIN(-5000000, -4000000).PAINTLINE(5000010, 4000010, 5000010 + far, 4000010 + far / 5);
         }},
    };
    for (const Case& c : lines) {
        Canvas k;
        c.draw(k.g);
        for (int x : {20, 60, 95}) {
            const int y = int(std::lround(10 + (x - 10) / 5.0));
            const auto [low, high] = columnInk(k, x);
            EXPECT_LE(low, y) << c.name << " column " << x;
            EXPECT_GE(high, y) << c.name << " column " << x;
            EXPECT_LE(high - low, 1) << c.name << " column " << x;
        }
    }
    // A triangle whose lower edge is that line: filled above it, empty below it.
    Canvas k;
    k.g.PAINTPOLYGON({{10, 10}, {10 + far, 10 + far / 5}, {10, far}}, 1);
    for (int x : {20, 60, 95}) {
        const int y = int(std::lround(10 + (x - 10) / 5.0));
        EXPECT_EQ(k.at(x, y - 3), kWhite) << "below the edge at column " << x;
        EXPECT_EQ(k.at(x, y + 3), kRed) << "above the edge at column " << x;
        EXPECT_EQ(k.at(x, 99), kRed) << "top of column " << x;
    }
}

// Sizes beyond 32 bits cover the device pixels they reach, on the side where they lie.
TEST(DeviceRange, HugeSizesCoverWhatTheyReach) {
    struct Case {
        const char* name;
        std::function<void(GRAPHICS&)> draw;
        std::vector<std::pair<int, int>> inked, clear;
    };
    const double huge = 3e9;  // pixels: beyond the 32-bit range
    const Case cases[] = {
        {"rectangle", [&](GRAPHICS& g) { g.PAINTRECTANGLE(10, 20, huge, huge, 1.0); }, {{50, 50}, {99, 99}, {10, 20}},
         {{5, 50}, {50, 15}}},
        {"rectangle to the lower left", [&](GRAPHICS& g) { g.PAINTRECTANGLE(80, 70, -huge, -huge, 1.0); },
         {{0, 0}, {50, 50}}, {{85, 50}, {50, 75}}},
        {"rectangle by its top-right corner", [&](GRAPHICS& g) { g.PAINTRECTANGLE(80, 70, huge, huge, 1.0, 4.0); },
         {{0, 0}, {50, 50}}, {{85, 50}, {50, 75}}},
        {"rounded rectangle", [&](GRAPHICS& g) { g.PAINTRECTANGLEROUNDED(10, 20, huge, huge, 5, 5, 1.0); },
         {{50, 50}, {99, 99}}, {{5, 50}, {50, 15}}},
        {"ellipse around the canvas", [&](GRAPHICS& g) { g.PAINTELLIPSE(50, 50, huge, huge, 1.0); },
         {{0, 0}, {99, 99}, {0, 99}, {50, 50}}, {}},
        {"upper right sector", [&](GRAPHICS& g) { g.PAINTELLIPSESECTOR(50, 50, huge, huge, 0, 90, 1.0); },
         {{60, 60}, {99, 99}}, {{40, 40}, {40, 60}, {60, 40}}},
        {"filled square marker", [&](GRAPHICS& g) { g.SETMARKERSURFACE(8).SETMARKERSIZE(1e12).PAINTMARKER(50, 50); },
         {{0, 0}, {99, 99}, {50, 50}}, {}},
        {"filled circle marker", [&](GRAPHICS& g) { g.SETMARKERSURFACE(6).SETMARKERSIZE(1e12).PAINTMARKER(50, 50); },
         {{0, 0}, {99, 99}, {50, 50}}, {}},
        {"cross marker", [&](GRAPHICS& g) { g.SETMARKERSURFACE(2).SETMARKERSIZE(1e12).PAINTMARKER(50, 50); },
         {{0, 50}, {99, 50}, {50, 0}, {50, 99}}, {{20, 20}}},
        {"erased area",
         [&](GRAPHICS& g) { g.SETBACKGROUNDCOLOR(gui::COLOR(255, 0, 0)).PAINTERASEAREA(10, 20, huge, huge); },
         {{50, 50}, {99, 99}, {10, 21}}, {{5, 50}, {50, 15}}},
        {"clip region",
         [&](GRAPHICS& g) {
             g.SETCLIPREGION(10, 20, huge, huge, 0.0);
             g.PAINTRECTANGLE(0, 0, 100, 100, 1.0);
         },
         {{50, 50}, {99, 99}}, {{5, 50}, {50, 15}}},
    };
    for (const Case& c : cases) {
        Canvas k;
        c.draw(k.g);
        for (auto [x, y] : c.inked) EXPECT_EQ(k.at(x, y), kRed) << c.name << " at " << x << "," << y;
        for (auto [x, y] : c.clear) EXPECT_EQ(k.at(x, y), kWhite) << c.name << " at " << x << "," << y;
    }
}

// An ellipse whose box reaches beyond the device range keeps its centre and its rim where the
// rim crosses the canvas: a pie just over the range has its apex where it was put, a circle
// millions of pixels off the canvas whose rim crosses the canvas fills only the side of the rim
// it lies on, and an arc of it draws the rim there.
TEST(DeviceRange, AHeldEllipseKeepsItsCentreAndItsRim) {
    const double over = 4194305;  // one pixel beyond the device range
    // The centre (-5e6, -5e6) lies 5,000,100 pixels from (100, 100) in each direction.
    const double far = -5e6, radius = std::sqrt(2.0) * 5000100;
    struct Case {
        const char* name;
        std::function<void(GRAPHICS&)> draw;
        std::vector<std::pair<int, int>> inked, clear;
    };
    const Case cases[] = {
        {"pie just beyond the range", [&](GRAPHICS& g) { g.PAINTELLIPSESECTOR(100, 100, over, over, 0, 90, 1.0); },
         {{102, 102}, {199, 199}, {102, 199}}, {{98, 102}, {102, 98}, {98, 98}, {0, 0}}},
        {"pie with its radii given negative", [&](GRAPHICS& g) { g.PAINTELLIPSESECTOR(100, 100, -over, -over, 0, 90, 1.0); },
         {{102, 102}, {199, 199}, {102, 199}}, {{98, 102}, {102, 98}, {98, 98}, {0, 0}}},
        {"pie of the lower left quadrant", [&](GRAPHICS& g) { g.PAINTELLIPSESECTOR(100, 100, over, over, 180, 270, 1.0); },
         {{98, 98}, {0, 0}}, {{102, 102}, {98, 102}, {102, 98}}},
        // Within the range: the right half, up to the column of the centre, and only below the rim.
        {"sector of a circle whose rim crosses the canvas",
         [&](GRAPHICS& g) { g.PAINTELLIPSESECTOR(100, 100 - 1e6, 1e6, 1e6, 0, 180, 1.0); },
         {{102, 0}, {102, 97}, {150, 50}, {199, 0}}, {{98, 50}, {50, 50}, {0, 0}, {150, 103}}},
        {"circle whose rim crosses the canvas", [&](GRAPHICS& g) { g.PAINTELLIPSE(far, far, radius, radius, 1.0); },
         {{0, 0}, {50, 50}, {97, 97}, {0, 190}}, {{103, 103}, {150, 150}, {199, 199}}},
        // Its rim is 100 pixels wide at row 50 and 141 at row 0.
        {"ellipse whose rim crosses the canvas", [&](GRAPHICS& g) { g.PAINTELLIPSE(100, far, 11180, 5000100, 1.0); },
         {{100, 0}, {100, 97}, {60, 50}, {140, 50}, {35, 0}}, {{100, 103}, {40, 50}, {160, 50}, {25, 0}, {85, 97}}},
    };
    for (const Case& c : cases) {
        Canvas k(200, 200);
        c.draw(k.g);
        for (auto [x, y] : c.inked) EXPECT_EQ(k.at(x, y), kRed) << c.name << " at " << x << "," << y;
        for (auto [x, y] : c.clear) EXPECT_EQ(k.at(x, y), kWhite) << c.name << " at " << x << "," << y;
    }
    // The rim of the far circle: on each column it lies where the circle meets it.
    Canvas k(200, 200);
    k.g.PAINTELLIPSECURVE(far, far, radius, radius, 0, 90);
    for (int x : {40, 100, 160}) {
        const double y = far + std::sqrt(radius * radius - (x - far) * (x - far));
        const auto [low, high] = columnInk(k, x);
        EXPECT_NEAR(low, y, 1.5) << "column " << x;
        EXPECT_NEAR(high, y, 1.5) << "column " << x;
    }
}

// A wide dashed line millions of pixels long keeps its dashes where it crosses the canvas, as
// the same pen does on a line that starts on it: runs of ink of the same lengths, with gaps.
TEST(DeviceRange, AWideDashedLineKeepsItsDashesHoweverLong) {
    // The lengths of the ink runs along row 20 that lie wholly inside the canvas.
    const auto runs = [](const Canvas& k) {
        std::vector<int> out;
        int start = -1;
        for (int x = 0; x <= 300; ++x) {
            const bool ink = x < 300 && k.at(x, 20) != kWhite;
            if (ink && start < 0) start = x;
            if (!ink && start >= 0) {
                if (start > 0 && x < 300) out.push_back(x - start);
                start = -1;
            }
        }
        return out;
    };
    Canvas shortLine(300, 40);
    shortLine.g.SETLINEPATTERN(1).SETLINEWIDTH(3);
    shortLine.g.PAINTLINE(-100, 20, 400, 20);
    const std::vector<int> want = runs(shortLine);
    ASSERT_GE(want.size(), 3u);
    for (double reach : {4e6, 4.19e6}) {
        Canvas line(300, 40), path(300, 40);
        line.g.SETLINEPATTERN(1).SETLINEWIDTH(3);
        line.g.PAINTLINE(-reach, 20, reach, 20);
        // A polyline that runs far off the canvas before it crosses it.
        path.g.SETLINEPATTERN(1).SETLINEWIDTH(3);
        path.g.PAINTLINEGROUP({{reach, -reach}, {-reach, -reach}, {-reach, 20}, {reach, 20}});
        for (const Canvas* k : {&line, &path}) {
            const std::vector<int> got = runs(*k);
            ASSERT_GE(got.size(), want.size() - 1) << reach;
            for (int n : got) EXPECT_NEAR(n, want[0], 1) << reach;
        }
    }
}

// The top of a ring of text ten billion pixels wide lies on the canvas, and so do its letters.
TEST(DeviceRange, RingTextOfAHugeCircleLandsWhereTheCircleMeetsTheCanvas) {
    Canvas k(200, 100);
    k.g.SETSTRINGFONT({}, 20.0, 20.0).SETSTRINGCOLOR(gui::COLOR(255, 0, 0));
    const double radius = 1e10;
    // Angle 180 is the top of the circle; direction code 4 hangs the letters inside it.
    k.g.PAINTSTRINGRING(100, 60 - radius, radius, 180, 2.0, 4.0, "WWW");
    const shapes_test::Box ink = inkBox(k.device.image());
    ASSERT_FALSE(ink.empty());
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 100, 8);
    EXPECT_GE(ink.top, 40);
    EXPECT_LE(ink.top, 62);
    EXPECT_GT(countColour(k.device.image(), kRed), 20);
}

// A point millions of columns to the right costs no more than the canvas's own columns (the
// test just has to finish), and a point that is no finite number ends the usable points.
TEST(DeviceRange, SplineToFarOrNonFinitePoints) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case {
        const char* name;
        NumberRows rows;
        int lastInked;  // the rightmost inked column of row 50, or -1 for none
    };
    const Case cases[] = {
        {"far to the right", {{10, 50}, {60, 50}, {1e12, 50}}, 99},
        {"far beyond 32 bits", {{10, 50}, {1e18, 50}}, 99},
        {"infinite x", {{10, 50}, {60, 50}, {inf, 50}}, 59},
        {"not a number y", {{10, 50}, {60, 50}, {80, nan}}, 59},
        {"infinite y", {{10, 50}, {60, 50}, {80, -inf}}, 59},
        {"infinite first point", {{inf, 50}, {60, 50}}, -1},
    };
    for (const Case& c : cases) {
        for (double smoothing : {0.0, -5.0}) {
            Canvas k;
            k.g.PAINTSPLINE(c.rows, smoothing);
            int last = -1;
            for (int x = 0; x < 100; ++x)
                if (k.at(x, 50) == kRed) last = x;
            EXPECT_EQ(last, c.lastInked) << c.name << " smoothing " << smoothing;
            if (c.lastInked >= 0) {
                EXPECT_EQ(k.at(10, 50), kRed) << c.name;
            }
            // Nothing off the curve's row: a straight curve stays straight however far it goes.
            EXPECT_EQ(countColour(k.device.image(), kRed), last < 0 ? 0 : last - 10 + 1) << c.name;
        }
    }
}

namespace {

// The centres of the pixels that are not white (y up).
std::vector<QPointF> inkOf(const Canvas& k) {
    std::vector<QPointF> out;
    const QImage& image = k.device.image();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (k.at(x, y) != kWhite) out.emplace_back(x, y);
    return out;
}

// Points of the curve y = f(x), every fiftieth of a column from 10 columns left of the canvas
// to 10 right of it.
std::vector<QPointF> graphOf(const std::function<double(double)>& f, int width) {
    std::vector<QPointF> out;
    for (int i = -500; i <= 50 * (width + 10); ++i) out.emplace_back(i / 50.0, f(i / 50.0));
    return out;
}

}  // namespace

// Curves whose control points lie millions of pixels off the canvas run where the curves run,
// as lines to far points do: a straight curve through (100, 75) with slope 1/2 whose far
// points lie 5e6 and 2e7 columns away, drawn where PAINTLINE draws the same path, and a
// parabola through (100, 25) whose control points lie 5e6 columns and 1.25e11 rows away, as a
// curve and filled (the closing line lies far above, so the inside is above the curve).
TEST(DeviceRange, CurvesWithFarControlPointsRunWhereTheCurvesRun) {
    constexpr int kW = 200, kH = 150;
    const auto line = [](double x) { return 75 + (x - 100) / 2; };
    const auto parabola = [](double x) { return 25 + (x - 100) * (x - 100) / 200; };
    struct Case {
        const char* name;
        double far;
        bool bowed, filled;
    };
    const Case cases[] = {{"straight, far points at 5e6", 5e6, false, false},
                          {"straight, far points at 2e7", 2e7, false, false},
                          {"parabola", 5e6, true, false},
                          {"parabola filled", 5e6, true, true}};
    for (const Case& c : cases) {
        const double X = c.far;
        // A straight curve with its control points evenly along the line, and the parabola
        // y = 25 + H (x - 100)^2 / X^2 as a cubic (its quadratic's middle point at (100, 25 - H)).
        const double H = X * X / 200;
        const NumberRows rows = c.bowed ? NumberRows{{100 - X, 25 + H}, {100 - X / 3, 25 - H / 3},
                                                     {100 + X / 3, 25 - H / 3}, {100 + X, 25 + H}}
                                        : NumberRows{{100 - X, line(100 - X)}, {100 - X / 3, line(100 - X / 3)},
                                                     {100 + X / 3, line(100 + X / 3)}, {100 + X, line(100 + X)}};
        const std::function<double(double)> f = c.bowed ? std::function<double(double)>(parabola) : line;
        Canvas k(kW, kH);
        k.g.PAINTBEZIER(rows, {}, c.filled ? 1.0 : 0.0);
        if (c.filled) {
            for (int x : {20, 60, 100, 140, 180}) {
                EXPECT_EQ(k.at(x, int(f(x)) + 3), kRed) << c.name << ": above the curve at column " << x;
                EXPECT_EQ(k.at(x, int(f(x)) - 3), kWhite) << c.name << ": below the curve at column " << x;
            }
            continue;
        }
        const mirvano_test::Straying s = mirvano_test::straying(inkOf(k), graphOf(f, kW), QRectF(0, 0, kW - 1, kH - 1));
        EXPECT_LE(s.inkFromCurve, 1.25) << c.name << ": a pixel drawn off the curve";
        EXPECT_LE(s.curveFromInk, 1.25) << c.name << ": the curve where nothing is drawn";
        if (c.bowed) continue;
        Canvas lined(kW, kH);
        lined.g.PAINTLINE(100 - X, line(100 - X), 100 + X, line(100 + X));
        EXPECT_LE(mirvano_test::farthestFrom(inkOf(k), inkOf(lined), 8), 1.0) << c.name << ": the curve against the line";
        EXPECT_LE(mirvano_test::farthestFrom(inkOf(lined), inkOf(k), 8), 1.0) << c.name << ": the line against the curve";
    }
}

// A rounded rectangle whose box reaches millions of pixels off the canvas keeps its outline,
// here a circle of radius 3e6 through (100, 75) at 45 degrees (slope -1 there): the rounded
// rectangle that is that circle fills the canvas below and left of it, as the same circle drawn
// as an ellipse does, and the upper right corner of a rounded rectangle ten million pixels wide
// and high whose corners are that circle's quarters draws the circle's rim.
TEST(DeviceRange, RoundedRectanglesReachingFarKeepTheirOutline) {
    constexpr int kW = 200, kH = 150;
    const double R = 3e6;
    const QPointF centre(100 - R / std::sqrt(2.0), 75 - R / std::sqrt(2.0));
    Canvas rounded(kW, kH), ellipse(kW, kH);
    rounded.g.PAINTRECTANGLEROUNDED(centre.x() - R, centre.y() - R, 2 * R, 2 * R, 2 * R, 2 * R, 1.0);
    ellipse.g.PAINTELLIPSE(centre.x(), centre.y(), R, R, 1.0);
    for (const Canvas* k : {&rounded, &ellipse}) {
        const char* what = k == &rounded ? "rounded rectangle" : "ellipse";
        for (int x : {0, 40, 100, 160, kW - 1}) {
            const int rim = 175 - x;  // the rim's row in this column, within a pixel
            if (rim - 3 >= 0 && rim - 3 < kH) EXPECT_EQ(k->at(x, rim - 3), kRed) << what << ": inside, column " << x;
            if (rim + 3 >= 0 && rim + 3 < kH) EXPECT_EQ(k->at(x, rim + 3), kWhite) << what << ": outside, column " << x;
        }
    }
    EXPECT_LE(mirvano_test::farthestFrom(inkOf(rounded), inkOf(ellipse), 8), 1.0) << "rounded rectangle against ellipse";
    EXPECT_LE(mirvano_test::farthestFrom(inkOf(ellipse), inkOf(rounded), 8), 1.0) << "ellipse against rounded rectangle";

    Canvas corner(kW, kH);
    const double right = centre.x() + R, top = centre.y() + R;
    corner.g.PAINTRECTANGLEROUNDED(right - 1e7, top - 1e7, 1e7, 1e7, 2 * R, 2 * R);
    std::vector<QPointF> circle;
    for (int i = -20000; i <= 20000; ++i) {
        const double a = std::numbers::pi / 4 + i * 1e-8;
        circle.emplace_back(centre.x() + R * std::cos(a), centre.y() + R * std::sin(a));
    }
    const mirvano_test::Straying s = mirvano_test::straying(inkOf(corner), circle, QRectF(0, 0, kW - 1, kH - 1));
    EXPECT_LE(s.inkFromCurve, 1.25) << "a pixel drawn off the corner's circle";
    EXPECT_LE(s.curveFromInk, 1.25) << "the corner's circle where nothing is drawn";
}

// A rounded rectangle reaching beyond the device range covers the pixels of its box as the
// platform covers them for the same call within the range, whichever way its sizes run: a
// negative width or height gives a box one column or row narrower on its near edges.
TEST(DeviceRange, RoundedRectanglesReachingFarCoverTheBoxesTheyCoverWithinTheRange) {
    struct Given {
        const char* name;
        double x, y, w, h;  // with w and h far sizes of the sign given
    };
    const Given givens[] = {{"sizes up, far right and top", 10, 10, 1, 1},
                            {"sizes up, far left and bottom", 190, 110, 1, 1},
                            {"sizes down, far left and bottom", 190, 110, -1, -1},
                            {"sizes down, far right and top", 10, 10, -1, -1}};
    // Leftmost and rightmost inked column of row 60, lowest and highest inked row of column 100.
    const auto edges = [](const Canvas& k) {
        std::array<int, 4> e{999, -1, 999, -1};
        for (int x = 0; x < 200; ++x)
            if (k.at(x, 60) != kWhite) e[0] = std::min(e[0], x), e[1] = std::max(e[1], x);
        for (int y = 0; y < 150; ++y)
            if (k.at(100, y) != kWhite) e[2] = std::min(e[2], y), e[3] = std::max(e[3], y);
        return e;
    };
    for (const Given& c : givens) {
        std::array<int, 4> seen[2];
        for (int held = 0; held < 2; ++held) {
            const double far = held ? 4.2e6 : 4.19e6;
            // The far edges lie away from the canvas, the near ones on it.
            const double x = c.w > 0 ? (c.x == 10 ? 10 : 190 - far) : (c.x == 190 ? 190 : 10 + far);
            const double y = c.h > 0 ? (c.y == 10 ? 10 : 110 - far) : (c.y == 110 ? 110 : 10 + far);
            Canvas k(200, 150);
            k.g.PAINTRECTANGLEROUNDED(x, y, c.w * far, c.h * far, 20, 20);
            seen[held] = edges(k);
        }
        EXPECT_EQ(seen[1], seen[0]) << c.name;
    }
}
