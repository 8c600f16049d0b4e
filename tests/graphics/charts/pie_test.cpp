/*
 * Tests pie charts and legends drawn through a GRAPHICS onto an in-memory device. The Pie fixture
 * records every draw call through a trace sink. Most tests filter those calls by method name and
 * check sector angles, label texts, anchors and positions. The other tests read device pixels
 * instead, to check where label ink lands and where slice edges fall on a non-square world system.
 * The tests also check that painting leaves the graphics colours, pattern and width as they were.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "../canvas/canvas_devices.h"
#include "graphics/charts/charts.h"
#include "test_env.h"

using namespace gfx;
using canvas_test::MemoryDevice;

namespace {

// The device member is declared before g, so it is built first and g receives a pointer to a live
// device.
struct Pie {
    MemoryDevice device;
    GRAPHICS g;
    std::vector<DrawCall> calls;
    Pie() : device(400, 400), g(&device) {
        // The sink captures this, so a Pie must stay where it was built; a copy would still push
        // into the original's calls.
        g.setTraceSink([this](const DrawCall& c) { calls.push_back(c); });
    }
    // Returns copies of the calls of one method in recording order, so index i is the i-th such
    // draw.
    std::vector<DrawCall> of(const std::string& method) const {
        std::vector<DrawCall> out;
        for (const auto& c : calls)
            if (c.method == method) out.push_back(c);
        return out;
    }
};

// Each row is an array of values. In these tests the entries are the value, then the label, then
// the colour, then the explode flag.
rt::Value rows(std::initializer_list<std::vector<rt::Value>> list) {
    rt::Array a;
    for (const auto& r : list) a.push_back(rt::Value::array(r));
    return rt::Value::array(std::move(a));
}

}  // namespace

TEST(ChartPie, SliceBoundsPercentagesAndLabels) {
    struct Case {
        const char* name;
        rt::Value data;
        std::vector<std::pair<double, double>> sectors;
        std::vector<std::string> labels;
    };
    // Worked example for thirds: each share is 1/3, giving 120 degrees and 33.33%. The expected
    // labels 33, 33 and 34 add up to 100. For the half-percent case, 1/200 is 0.5%, which rounds
    // to 1% and a 2-degree slice.
    const std::vector<Case> cases = {
        {"thirds", rows({{1.0, "%", 2.0}, {1.0, "%", 3.0}, {1.0, "%", 4.0}}), {{0, 120}, {120, 240}, {240, 360}},
         {"33%", "33%", "34%"}},
        {"one and two", rows({{1.0}, {2.0}}), {{0, 120}, {120, 360}}, {}},
        {"single row", rows({{5.0, "%"}}), {{0, 360}}, {"100%"}},
        {"zero row skipped", rows({{1.0, "a"}, {0.0, "zero"}, {1.0, "b"}}), {{0, 180}, {180, 360}}, {"a", "b"}},
        {"rounded away", rows({{1.0}, {1.0}, {1.0}, {1.0}, {0.001, "tiny"}}), {{0, 90}, {90, 180}, {180, 270}, {270, 360}},
         {}},
        {"first mode wins", rows({{1.0, "Sales %"}, {1.0, "Costs #"}}), {{0, 180}, {180, 360}}, {"Sales 50%", "Costs #"}},
        {"value mode", rows({{12.0, "Total: #"}, {12.0}}), {{0, 180}, {180, 360}}, {"Total: 12"}},
        // Shares beyond any integer: 5e9 percent, 1.8e10 degrees; the last share's slice
        // runs backwards and is left out.
        {"shares beyond an int", rows({{1e8, "%"}, {1.0, "%"}, {-1e8 + 1, "%"}}), {{0, 1.8e10}, {1.8e10, 1.8e10 + 180}},
         {"5000000000%", "50%"}},
        {"half a percent away from zero", rows({{1.0, "%"}, {199.0, "%"}}), {{0, 2}, {2, 360}}, {"1%", "99%"}},
        {"a total beyond the largest double", rows({{1e308, "%"}, {1e308, "%"}, {1.0, "%"}}), {{0, 180}, {180, 360}},
         {"50%", "50%"}},
        {"no total", rows({{0.0, "a"}, {0.0}}), {}, {}},
        {"empty", rt::Value::array(), {}, {}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Pie p;
        // The colours are read before painting so the checks below can prove the chart restores
        // them.
        const uint32_t line = p.g._NLINECOLOR, fill = p.g._NFILLCOLOR, text = p.g._NTEXTCOLOR;
        PAINTCHARTPIE(p.g, 200, 200, 100, tc.data);
        const auto sectors = p.of("PAINTELLIPSESECTOR");
        // ASSERT rather than EXPECT, so the index loops never read past the expected vectors.
        ASSERT_EQ(sectors.size(), tc.sectors.size());
        for (size_t i = 0; i < sectors.size(); ++i) {
            EXPECT_EQ(sectors[i].args[4], tc.sectors[i].first);
            EXPECT_EQ(sectors[i].args[5], tc.sectors[i].second);
        }
        const auto labels = p.of("PAINTSTRING");
        ASSERT_EQ(labels.size(), tc.labels.size());
        for (size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(labels[i].text, tc.labels[i]);
        EXPECT_EQ(p.g._NLINECOLOR, line);
        EXPECT_EQ(p.g._NFILLCOLOR, fill);
        EXPECT_EQ(p.g._NTEXTCOLOR, text);
        // Rows come back normalised to four entries.
        for (const auto& r : *tc.data.arr()) {
            EXPECT_EQ(r.len(), 4u);
            EXPECT_TRUE(r.at(4).isLogical());
        }
    }
}

// Three equal slices put the first label at its mid-bearing of 60 degrees, at radius 80. That
// gives x = 200 + 80 sin 60 ≈ 269.28 and y = 200 + 80 cos 60 = 240.
TEST(ChartPie, LabelPlacementAndExplodedSlice) {
    Pie p;
    const rt::Value data = rows({{1.0, "%", 2.0}, {1.0, "%", 3.0}, {1.0, "%", 4.0}});
    PAINTCHARTPIE(p.g, 200, 200, 100, data, 1.0, 16.0);
    const auto labels = p.of("PAINTSTRING");
    ASSERT_EQ(labels.size(), 3u);
    const double m = 60.0 * std::numbers::pi / 180.0;
    EXPECT_NEAR(labels[0].args[0], 200 + 80 * std::sin(m), 1e-9);
    EXPECT_NEAR(labels[0].args[1], 200 + 80 * std::cos(m), 1e-9);
    EXPECT_EQ(labels[0].args[2], 10.0);

    // Named labels: anchor 5 at 60 degrees, anchor 1 at 300 degrees; the exploded slice moves R/5.
    Pie q;
    // Six 60-degree slices, with the first exploded. Its centre moves 20 along the 30-degree
    // bisector, to x = 200 + 20 sin 30 = 210. The unexploded second slice keeps x = 200.
    PAINTCHARTPIE(q.g, 200, 200, 100, rows({{1.0, "right", 2.0, true}, {1.0, "x", 3.0}, {1.0, "x", 3.0}, {1.0, "x", 3.0},
                                           {1.0, "x", 3.0}, {1.0, "left", 4.0}}));
    const auto all = q.of("PAINTELLIPSESECTOR");
    ASSERT_EQ(all.size(), 6u);
    EXPECT_NEAR(all[0].args[0], 200 + 20 * std::sin(30.0 * std::numbers::pi / 180.0), 1e-9);
    EXPECT_EQ(all[1].args[0], 200.0);
    const auto texts = q.of("PAINTSTRING");
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0].args[2], 5.0);
    EXPECT_EQ(texts[5].args[2], 1.0);
    // The image is saved only for inspection; no assertion reads the file.
    q.device.image().save(QString::fromStdString((mirvano_test::temp_dir("pie") / "chart_pie.png").string()));
}

// Legend rows are spaced 3u apart, so u is recovered from the first two line y values. From that,
// the first sample line sits at y + u, is 8u long, and its text starts at x + 9u.
TEST(ChartLegend, DefaultsBoxRowsAndPatterns) {
    Pie p;
    rt::Value lp;
    const rt::Value data = rows({{"Alpha", 2.0, 3.0}, {"Beta", 4.0}, {"Gamma", 5.0}});
    // A non-default pattern is set first, so the check below shows the legend restores it rather
    // than resetting it.
    p.g.SETLINEPATTERN(1);
    const int32_t width = p.g._NLINEWIDTH;
    PAINTCHARTLEGEND(p.g, 50, 60, lp, data);
    ASSERT_EQ(lp.len(), 7u);
    EXPECT_EQ(lp.at(1).num(), 5.0);
    EXPECT_TRUE(lp.at(2).isObject());
    EXPECT_EQ(lp.at(5).num(), 0.0);
    EXPECT_TRUE(p.of("PAINTRECTANGLE").empty());
    const auto lines = p.of("PAINTLINE");
    ASSERT_EQ(lines.size(), 3u);
    const double u = (lines[1].args[1] - lines[0].args[1]) / 3.0;
    ASSERT_GT(u, 0.0);
    EXPECT_NEAR(lines[0].args[1], 60 + u, 1e-9);
    EXPECT_NEAR(lines[0].args[2] - lines[0].args[0], 8 * u, 1e-9);
    const auto texts = p.of("PAINTSTRING");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "Gamma");  // the last row at the bottom
    EXPECT_NEAR(texts[0].args[0], 50 + 9 * u, 1e-9);
    EXPECT_EQ(p.g._NLINEPATTERN, 1);
    EXPECT_EQ(p.g._NLINEWIDTH, width);

    // Frame on: box of 11u + W by 10u, the rows at y + 2u, 5u, 8u.
    Pie q;
    // A preset seven-entry value. After the call, entries 1 and 2 hold 5 and an object, so the
    // legend overwrites them.
    rt::Value framed = rt::Value::array({12.0, 60.0, 2.0, 1.0, 1.0, 3.0, 1.0});
    PAINTCHARTLEGEND(q.g, 50, 60, framed, data, 10.0);
    EXPECT_EQ(framed.at(1).num(), 5.0);
    EXPECT_TRUE(framed.at(2).isObject());
    const auto box = q.of("PAINTRECTANGLE");
    ASSERT_EQ(box.size(), 1u);
    const auto ql = q.of("PAINTLINE");
    ASSERT_EQ(ql.size(), 3u);
    const double v = (ql[1].args[1] - ql[0].args[1]) / 3.0;
    EXPECT_NEAR(box[0].args[3], 10 * v, 1e-9);
    EXPECT_NEAR(box[0].args[1], 60 - 5 * v, 1e-9);  // centred on the point
    EXPECT_NEAR(ql[0].args[1], box[0].args[1] + 2 * v, 1e-9);
    EXPECT_NEAR(ql[2].args[1], box[0].args[1] + 8 * v, 1e-9);

    // No rows: nothing drawn, nothing fails.
    Pie e;
    // A default Value plus an empty data array must produce no recorded call at all.
    rt::Value none;
    PAINTCHARTLEGEND(e.g, 0, 0, none, rt::Value::array());
    EXPECT_TRUE(e.calls.empty());
}

// Named labels run along the radius of their slice, inside the pie, next to the rim; each is
// drawn in the inverse of its slice's colour, so every label's ink can be found on its own.
TEST(ChartPie, LabelsRunAlongTheirSlicesInsideThePie) {
    // No fixture here, because this test reads pixels rather than traced calls.
    MemoryDevice device(400, 400);
    GRAPHICS g(&device);
    const rt::Value data = rows({{1.0, "North", makeColorValue(gui::COLOR(255, 0, 0))},
                                 {1.0, "East", makeColorValue(gui::COLOR(0, 160, 0))},
                                 {1.0, "South", makeColorValue(gui::COLOR(0, 0, 255))},
                                 {1.0, "West", makeColorValue(gui::COLOR(200, 200, 0))}});
    PAINTCHARTPIE(g, 200, 200, 160, data);
    device.image().save(QString::fromStdString((mirvano_test::temp_dir("pie") / "chart_pie_labels.png").string()));
    // Each ink is 0xFFFFFF minus its slice colour. For example, East (0, 160, 0) gives (255, 95,
    // 255), which is 0xFF5FFF.
    const uint32_t inks[] = {0x00FFFF, 0xFF5FFF, 0xFFFF00, 0x3737FF};
    const double pi = std::numbers::pi;
    for (int k = 0; k < 4; ++k) {
        double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, farthest = 0;
        double lowest = 360, highest = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x) {
                if (device.at(x, y) != inks[k]) continue;
                const double dx = x - 200, dy = y - 200;
                double bearing = std::atan2(dx, dy) * 180 / pi;  // 0 up, clockwise
                if (bearing < 0) bearing += 360;
                lowest = std::min(lowest, bearing), highest = std::max(highest, bearing);
                farthest = std::max(farthest, std::hypot(dx, dy));
                n += 1, sx += dx, sy += dy, sxx += dx * dx, syy += dy * dy, sxy += dx * dy;
            }
        // More than 30 pixels are needed so the moments computed below describe a shape rather
        // than noise.
        ASSERT_GT(n, 30) << k;
        // Inside the pie and inside the slice's quarter.
        EXPECT_LE(farthest, 161) << k;
        // The slice radius is 160. Ink between 140 and 161 from the centre lies next to the rim
        // without crossing it.
        EXPECT_GT(farthest, 140) << k;
        EXPECT_GE(lowest, 90.0 * k) << k;
        EXPECT_LE(highest, 90.0 * (k + 1)) << k;
        // The long axis of the ink points along the middle of the slice.
        const double mx = sx / n, my = sy / n;
        // These are the variances and covariance of the ink's pixel positions about their mean.
        const double vxx = sxx / n - mx * mx, vyy = syy / n - my * my, vxy = sxy / n - mx * my;
        // The principal axis angle is half of atan2(2 vxy, vxx − vyy), measured from the x axis.
        double axis = 0.5 * std::atan2(2 * vxy, vxx - vyy) * 180 / pi;  // from the x axis
        // Slice k's middle bearing is 45 + 90k. As an angle from the x axis this is 90 minus the
        // bearing, so 45 for k = 0.
        const double radial = 90.0 - (45.0 + 90.0 * k);                // the middle, from the x axis
        // An axis has no direction, so the gap is folded modulo 180 and then to the nearer side. A
        // gap of 175 counts as 5.
        double gap = std::fmod(std::fabs(axis - radial), 180.0);
        gap = std::min(gap, 180.0 - gap);
        EXPECT_LT(gap, 8.0) << k;
    }
}

// A pie on an area twice as wide as high is an ellipse on the device; each slice still ends
// on the ray of its bearing: the first eighth from straight up to 45 degrees.
TEST(ChartPie, SlicesOfAWidePieEndOnTheRaysOfTheirBearings) {
    // With a 400 × 200 world over a 400 × 200 device, centre 0.5 maps to (200, 100). Radius 0.4
    // becomes 160 across and 80 down.
    MemoryDevice device(400, 200);
    GRAPHICS g(&device);
    g.SETWORLDSYSTEM(400, 200);
    PAINTCHARTPIE(g, 0.5, 0.5, 0.4,
                  rows({{1.0, "", makeColorValue(gui::COLOR(255, 0, 0))}, {7.0, "", makeColorValue(gui::COLOR(0, 0, 255))}}));
    const double pi = std::numbers::pi;
    // Samples the pixel at three quarters of the ellipse's polar radius along a bearing. At
    // bearing 90, sx = 1 and cy = 0, so rim is 160 and the point is (320, 100).
    auto at = [&](double bearing) {
        const double sx = std::sin(bearing * pi / 180), cy = std::cos(bearing * pi / 180);
        const double rim = 1 / std::sqrt(sx * sx / (160.0 * 160.0) + cy * cy / (80.0 * 80.0));
        return device.at(int(std::lround(200 + 0.75 * rim * sx)), int(std::lround(100 + 0.75 * rim * cy)));
    };
    // The red slice is 1/8 of the total, bearings 0 to 45. The samples sit a few degrees either
    // side of 0 and of 45.
    EXPECT_EQ(at(6), 0xFF0000u);
    EXPECT_EQ(at(39), 0xFF0000u);
    EXPECT_EQ(at(51), 0x0000FFu);
    EXPECT_EQ(at(354), 0x0000FFu);
}
