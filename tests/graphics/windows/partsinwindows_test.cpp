// Ellipse parts drawn in a shown window, and metafile arcs, chords and pies played into a
// canvas from windows whose axes point either way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../canvas/canvas_devices.h"
#include "../files/picture_fixtures.h"
#include "graphics/files/bmpobject.h"
#include "graphics/windows/gwindows.h"
#include "test_env.h"

using namespace gfx;

namespace {

constexpr uint32_t kRed = 0xFF0000;

void pump() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

uint32_t at(const QImage& screen, int x, int y) { return screen.pixel(x, screen.height() - 1 - y) & 0xFFFFFF; }

// Bearing in degrees reduced to [0, 360).
double reduce(double b) { return std::fmod(std::fmod(b, 360) + 360, 360); }

// Whether bearing b is inside the clockwise turn from start to end (equal ends: whole).
bool within(double b, double start, double end) {
    const double s = reduce(start), e = reduce(end), x = reduce(b);
    if (s == e) return true;
    const double span = reduce(e - s), off = reduce(x - s);
    return off < span;
}

}  // namespace

// Arcs, chords and pies on wide, tall and flat ellipses, ends on the axes, past 360, negative,
// wrapping round north, turns over half the ellipse: the pixels a few degrees each side of the
// end rays, and one in the middle of the part and of what it leaves out.
TEST(PartsInWindows, EllipsePartsCoverTheirBearingsOnScreen) {
    GTOPAPPWINDOW win;
    win.SIZE(gui::DIMENSION(241, 241));
    win.SHOW();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win.HANDLE()));
    QTest::qWait(100);
    pump();
    constexpr double kDeg = M_PI / 180;
    struct Shape { const char* name; double rx, ry; };
    const Shape shapes[] = {{"wide", 100, 50}, {"tall", 50, 100}, {"flat", 110, 30}};
    const std::vector<std::pair<double, double>> turns = {
        {0, 45}, {45, 90}, {90, 180}, {180, 270}, {270, 359}, {350, 40}, {-30, 30}, {405, 450},
        {30, -30}, {750, 800}, {-400, -350}, {0, 270}, {100, 80}, {-90, 0}, {1e6, 1e6 + 60}};
    int failures = 0;
    for (const Shape& shape : shapes)
        for (int part : {0, 1, 2})
            for (const auto& turnPair : turns) {
                const double start = turnPair.first, end = turnPair.second;
                if (!win._OGRAPHICS) FAIL() << "no canvas";
                GRAPHICS& g = *win._OGRAPHICS;
                g.PAINTERASECANVAS();
                g.SETFILLCOLOR(gui::COLOR(255, 0, 0)).SETLINECOLOR(gui::COLOR(255, 0, 0));
                if (part == 0) g.PAINTELLIPSECURVE(120, 120, shape.rx, shape.ry, start, end);
                else if (part == 1) g.PAINTELLIPSESEGMENT(120, 120, shape.rx, shape.ry, start, end, 1.0);
                else g.PAINTELLIPSESECTOR(120, 120, shape.rx, shape.ry, start, end, 1.0);
                const QImage* screen = win.screenImage();
                ASSERT_NE(screen, nullptr);
                const double turn = reduce(end - start);
                auto rimAt = [&](double bearing) {
                    const double sx = std::sin(bearing * kDeg), cy = std::cos(bearing * kDeg);
                    return 1 / std::sqrt(sx * sx / (shape.rx * shape.rx) + cy * cy / (shape.ry * shape.ry));
                };
                // Halfway between the chord's cut and the rim, on the middle bearing.
                auto chordReach = [&](double bearing) {
                    if (!(turn > 0 && turn < 180)) return 0.8 * rimAt(bearing);
                    const double ps[2] = {rimAt(start) * std::sin(start * kDeg), rimAt(start) * std::cos(start * kDeg)};
                    const double pe[2] = {rimAt(end) * std::sin(end * kDeg), rimAt(end) * std::cos(end * kDeg)};
                    const double d[2] = {pe[0] - ps[0], pe[1] - ps[1]};
                    const double u[2] = {std::sin(bearing * kDeg), std::cos(bearing * kDeg)};
                    const double t = (ps[0] * d[1] - ps[1] * d[0]) / (u[0] * d[1] - u[1] * d[0]);
                    return (t + rimAt(bearing)) / 2;
                };
                auto inkAt = [&](double bearing) {
                    const double sx = std::sin(bearing * kDeg), cy = std::cos(bearing * kDeg);
                    const double rim = rimAt(bearing);
                    const double reach = part == 0 ? rim : part == 1 ? chordReach(bearing) : 0.8 * rim;
                    const int x = int(std::lround(120 + reach * sx)), y = int(std::lround(120 + reach * cy));
                    if (part != 0) return at(*screen, x, y) == kRed;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if (at(*screen, x + dx, y + dy) == kRed) return true;
                    return false;
                };
                const std::string what = std::string(shape.name) + " part " + std::to_string(part) + " from " +
                                         std::to_string(start) + " to " + std::to_string(end);
                const double side = 7;
                const double span = reduce(end - start);
                std::vector<std::pair<double, bool>> probes;
                if (span == 0) {
                    for (double b : {0.0, 90.0, 180.0, 270.0, 45.0}) probes.push_back({b, true});
                } else {
                    probes.push_back({start + side, true});
                    probes.push_back({start - side, false});
                    probes.push_back({end - side, true});
                    probes.push_back({end + side, false});
                    probes.push_back({start + span / 2, true});
                    probes.push_back({end + (360 - span) / 2, false});
                }
                for (auto [b, expected] : probes) {
                    // A chord's own cut leaves out the ellipse near its ends: probe it only in its middle.
                    if (part == 1 && span != 0 && std::fabs(reduce(b - (start + span / 2))) > 1 &&
                        std::fabs(reduce(b - (start + span / 2)) - 360) > 1)
                        continue;
                    if (part == 1 && span != 0 && span < 180 && !expected) continue;
                    const bool got = inkAt(b);
                    if (got != expected) ++failures;
                    EXPECT_EQ(got, expected) << what << ": bearing " << b << (within(b, start, end) ? " (in)" : " (out)");
                }
            }
    EXPECT_EQ(failures, 0);
}

namespace {

using picture_fixtures::emfHeader;
using picture_fixtures::emfRecord;

}  // namespace

// The same arc, chord and pie, a thin one (from 30 to 70 degrees counterclockwise of the right,
// on screen) and a wide one (from 30 round to 300), given in a window whose y axis points down,
// one whose y axis points up, one whose x axis points left, and one with both turned: four files
// of the same picture, as WMF and as EMF. Each is played and compared pixel by pixel with the
// y-down one, and the y-down one checked at the middle of the part and of the rest.
TEST(PartsInWindows, MetafilePartsAreTheSamePictureWhicheverWayTheAxesPoint) {
    const auto dir = mirvano_test::temp_dir("parts42");
    constexpr int kSide = 200;
    const std::string header = emfHeader(dir, kSide);
    struct Turn { double from, to; };  // screen angles, counterclockwise from the right
    const Turn turns[] = {{30, 70}, {30, 300}};
    constexpr double kDeg = M_PI / 180;
    int mismatches = 0;
    for (const Turn& t : turns)
        for (int part : {0, 1, 2}) {
            std::map<std::string, QImage> shots;
            for (int flip = 0; flip < 4; ++flip)
                for (bool wmf : {true, false}) {
                    const bool flipX = flip & 1, flipY = flip & 2;
                    // Device (y-down screen) coordinates of the box and radials around (100, 100),
                    // the ellipse 160 x 100.
                    int dl = 20, dt = 50, dr = 180, db = 150;
                    int dxs = 100 + int(std::lround(90 * std::cos(t.from * kDeg)));
                    int dys = 100 - int(std::lround(90 * std::sin(t.from * kDeg)));
                    int dxe = 100 + int(std::lround(90 * std::cos(t.to * kDeg)));
                    int dye = 100 - int(std::lround(90 * std::sin(t.to * kDeg)));
                    auto lx = [&](int x) { return flipX ? kSide - x : x; };
                    auto ly = [&](int y) { return flipY ? kSide - y : y; };
                    const int l = lx(dl), r = lx(dr), tp = ly(dt), b = ly(db);
                    const int xs = lx(dxs), ys = ly(dys), xe = lx(dxe), ye = ly(dye);
                    std::string file;
                    const std::string name = std::string(wmf ? "wmf" : "emf") + std::to_string(flip) + "p" +
                                             std::to_string(part) + "t" + std::to_string(int(t.to));
                    if (wmf) {
                        const auto w = [](int v) { return uint16_t(int16_t(v)); };
                        std::vector<picture_fixtures::WmfRecord> records = {
                            {0x02FC, {0, 0x00FF, 0x0000, 0}},  // solid red brush
                            {0x012D, {0}},
                            {0x02FA, {0, 5, 0, 0x00FF, 0x0000}},  // red pen width 5
                            {0x012D, {1}},
                        };
                        records.push_back({0x020B, {w(flipY ? kSide : 0), w(flipX ? kSide : 0)}});  // origin
                        records.push_back({0x020C, {w(flipY ? -kSide : kSide), w(flipX ? -kSide : kSide)}});
                        const uint16_t fn = part == 0 ? 0x0817 : part == 1 ? 0x0830 : 0x081A;
                        records.push_back({fn, {w(ye), w(xe), w(ys), w(xs), w(b), w(r), w(tp), w(l)}});
                        file = (dir / (name + ".wmf")).string();
                        mirvano_test::writeAll(file, picture_fixtures::placeableWmf(kSide, kSide, 96, records));
                    } else {
                        std::vector<std::string> body = {emfRecord(39, {1, 0, 0x0000FF, 0}), emfRecord(37, {1}),
                                                         emfRecord(38, {2, 0, 5, 0, 0x0000FF}), emfRecord(37, {2})};
                        body.push_back(emfRecord(17, {gdi::MM_ANISOTROPIC}));
                        body.push_back(emfRecord(9, {flipX ? -kSide : kSide, flipY ? -kSide : kSide}));
                        body.push_back(emfRecord(10, {flipX ? kSide : 0, flipY ? kSide : 0}));
                        body.push_back(emfRecord(11, {kSide, kSide}));
                        body.push_back(emfRecord(part == 0 ? 45 : part == 1 ? 46 : 47, {l, tp, r, b, xs, ys, xe, ye}));
                        file = (dir / (name + ".emf")).string();
                        mirvano_test::writeAll(file, picture_fixtures::emfFile(header, body));
                    }
                    // A memory bitmap, y up, as the canvas of a picture the program makes.
                    canvas_test::MemoryDevice device(kSide, kSide);
                    GRAPHICS canvas(&device);
                    if (wmf) PAINTBMPDIRECT(canvas, 0, 0, 0, 0, file);
                    else PAINTENHMETAAREA(canvas, 0, 0, kSide, kSide, file);
                    const QImage* screen = &device.image();
                    shots[name] = screen->copy(0, screen->height() - kSide, kSide, kSide);
                }
            const std::string ref = "wmf0p" + std::to_string(part) + "t" + std::to_string(int(t.to));
            const QImage& base = shots[ref];
            // The middle of the part, on screen (y-down image rows), a bit inside the rim.
            const double mid = (t.from + t.to) / 2, rest = mid + 180;
            auto px = [&](const QImage& im, double a, double k) {
                const int x = 100 + int(std::lround(80 * k * std::cos(a * kDeg)));
                const int y = 100 - int(std::lround(50 * k * std::sin(a * kDeg)));
                return im.pixel(x, y) & 0xFFFFFF;
            };
            if (part == 2) {
                EXPECT_EQ(px(base, mid, 0.7), kRed) << ref << " middle of the pie";
                EXPECT_NE(px(base, rest, 0.7), kRed) << ref << " middle of the rest";
            }
            for (const auto& [n, im] : shots) {
                if (n == ref) continue;
                int differ = 0;
                for (int y = 0; y < kSide; ++y)
                    for (int x = 0; x < kSide; ++x)
                        if ((im.pixel(x, y) & 0xFFFFFF) != (base.pixel(x, y) & 0xFFFFFF)) ++differ;
                // Rounding at the edges may move a few pixels.
                if (differ > 200) ++mismatches;
                EXPECT_LE(differ, 200) << n << " against " << ref;
            }
        }
    EXPECT_EQ(mismatches, 0);
}
