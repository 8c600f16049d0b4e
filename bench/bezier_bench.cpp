// Long Bezier records: an enhanced metafile of one PolyBezier record of N curves (default
// 40,000; arches of 30 x 60 pixels back and forth across a 1200 x 800 picture) played onto a
// surface of that size three times, with the default pen and with one 3 pixels wide; prints the
// best time, how many pixels the curves cover and the peak memory so far. Every curve is drawn
// as a curve, however many the record holds.
// Usage: bezier_bench [curves]
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_util.h"
#include "platform/gdi/gdi.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int curves = argc > 1 ? std::atoi(argv[1]) : 40000;
    const int W = 1200, H = 800;
    std::vector<gdi::POINT> points{{0, 100}};
    int x = 0, y = 100, step = 30;
    for (int i = 0; i < curves; ++i) {
        if (x + step > W - 1 || x + step < 0) {
            step = -step;
            y = y + 90 > H - 40 ? 100 : y + 90;
        }
        points.push_back({x, y - 60});
        points.push_back({x + step, y - 60});
        points.push_back({x + step, y});
        x += step;
    }
    QImage image(W, H, QImage::Format_RGB32);
    gdi::HDC dc = gdi::CreateImageDC(&image);
    const gdi::RECT all{0, 0, W, H};
    for (int pen : {1, 3}) {
        gdi::HDC screen = gdi::GetDC(nullptr);
        const gdi::RECT frame{0, 0, W * 2540 / 96, H * 2540 / 96};
        gdi::HDC recording = gdi::CreateEnhMetaFile(screen, nullptr, &frame, nullptr);
        gdi::HPEN wide = gdi::CreatePen(gdi::PS_SOLID, pen, 0);
        gdi::HGDIOBJ old = gdi::SelectObject(recording, wide);
        gdi::PolyBezier(recording, points.data(), gdi::DWORD(points.size()));
        gdi::SelectObject(recording, old);
        gdi::DeleteObject(wide);
        gdi::HENHMETAFILE metafile = gdi::CloseEnhMetaFile(recording);
        gdi::ReleaseDC(nullptr, screen);
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            image.fill(Qt::white);
            const auto start = std::chrono::steady_clock::now();
            gdi::PlayEnhMetaFile(dc, metafile, &all);
            best = std::min(best, bench::seconds(start));
        }
        long long inked = 0;
        for (int row = 0; row < H; ++row) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
            inked += std::count_if(line, line + W, [](QRgb p) { return (p & 0xFFFFFF) != 0xFFFFFF; });
        }
        gdi::DeleteEnhMetaFile(metafile);
        std::printf("PolyBezier record of %d curves on %d x %d, pen %d px: played in %.3f s, %lld pixels drawn, "
                    "peak memory %ld MiB\n",
                    curves, W, H, pen, best, inked, bench::peakKiB() / 1024);
    }
    gdi::DeleteDC(dc);
    return 0;
}
