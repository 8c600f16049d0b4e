// Loading large pictures: one 6000 x 4000 picture (default; BENCH_PICTURE_WIDTH/HEIGHT as
// arguments) written as a 24-bit BMP and as a PNG, each loaded three times through the picture
// loader the canvas uses (LOADIMAGEOLE); prints the best time of each, the file sizes and the
// ratio. A BMP needs no decompression, so it loads no slower than the PNG.
// Usage: picture_bench [width height]
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "bench/bench_util.h"
#include "graphics/files/pictures.h"

namespace {

// A picture that compresses about as a photo does (a PNG of about a sixth of the BMP's bytes):
// smooth shades with some grain.
QImage photoLike(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> grain(-4, 1);  // one in six a shade lighter
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            auto c = [&](int v) { return std::clamp(v + std::max(0, grain(random)), 0, 255); };
            line[x] = qRgb(c(x * 255 / w), c(y * 255 / h), c((x + y) * 255 / (w + h)));
        }
    }
    return image;
}

double bestLoad(const std::string& file, int& width, int& height) {
    gdi::HDC dc = gdi::CreateCompatibleDC(nullptr);
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        gdi::HBITMAP bitmap = gfx::LOADIMAGEOLE(file, width, height, dc);
        best = std::min(best, bench::seconds(start));
        if (!bitmap) {
            std::fprintf(stderr, "%s did not load\n", file.c_str());
            std::exit(1);
        }
        gdi::DeleteObject(bitmap);
    }
    gdi::DeleteDC(dc);
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int w = argc > 2 ? std::atoi(argv[1]) : 6000, h = argc > 2 ? std::atoi(argv[2]) : 4000;
    QTemporaryDir dir;
    const std::string bmp = QDir(dir.path()).filePath("picture.bmp").toStdString();
    const std::string png = QDir(dir.path()).filePath("picture.png").toStdString();
    {
        const QImage picture = photoLike(w, h);
        if (!gfx::writeBmpFile(bmp, picture)) return 1;
        QImageWriter writer(QString::fromStdString(png), "png");
        if (!writer.write(picture)) return 1;
    }
    int bw = 0, bh = 0, pw = 0, ph = 0;
    const double bmpTime = bestLoad(bmp, bw, bh), pngTime = bestLoad(png, pw, ph);
    const double mb = 1024.0 * 1024.0;
    std::printf("%d x %d: BMP (%.0f MB) %.3f s, PNG (%.0f MB) %.3f s, BMP/PNG %.2f\n", bw, bh,
                QFileInfo(QString::fromStdString(bmp)).size() / mb, bmpTime,
                QFileInfo(QString::fromStdString(png)).size() / mb, pngTime, pngTime > 0 ? bmpTime / pngTime : 0.0);
    return bw == pw && bh == ph ? 0 : 1;
}
