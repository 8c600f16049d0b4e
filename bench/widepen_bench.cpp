// Pens wider than a pixel: N lines (default 20,000) between random points of a 1200 x 800
// memory canvas, each drawn by its own PAINTLINE, at width 1 and at width 3; then 2,000 long
// diagonals corner to corner at both widths. A wide line costs the pixels it covers, so width
// 3 takes a few times the time of width 1, not the time of working through each line's box.
// Prints the four times and the two ratios.
// Usage: widepen_bench [lines]
#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/bench_util.h"
#include "bench/image_device.h"
#include "graphics/canvas/graphics.h"

namespace {

struct Line {
    double x1, y1, x2, y2;
};

double drawAll(const std::vector<Line>& lines, int width) {
    bench::ImageDevice device(1200, 800);
    gfx::GRAPHICS g(&device);
    g.SETLINEWIDTH(width);
    const auto start = std::chrono::steady_clock::now();
    for (const Line& l : lines) g.PAINTLINE(l.x1, l.y1, l.x2, l.y2);
    return bench::seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int W = 1200, H = 800;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(0, W - 1), y(0, H - 1);
    std::vector<Line> lines, diagonals;
    for (int i = 0; i < count; ++i) lines.push_back({x(random), y(random), x(random), y(random)});
    for (int i = 0; i < 2000; ++i)
        diagonals.push_back(i % 2 ? Line{0, 0, W - 1.0, H - 1.0} : Line{0, H - 1.0, W - 1.0, 0});
    const double thin = drawAll(lines, 1), wide = drawAll(lines, 3);
    const double thinDiag = drawAll(diagonals, 1), wideDiag = drawAll(diagonals, 3);
    std::printf("%d random lines on %d x %d: width 1 %.3f s, width 3 %.3f s (%.1f x)\n", count, W, H, thin, wide,
                thin > 0 ? wide / thin : 0.0);
    std::printf("2000 corner-to-corner diagonals: width 1 %.3f s, width 3 %.3f s (%.1f x)\n", thinDiag, wideDiag,
                thinDiag > 0 ? wideDiag / thinDiag : 0.0);
    return 0;
}
