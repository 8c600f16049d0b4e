// An export over a large existing file written where it lies (its folder takes no new file):
// a width x height picture saved as a BMP (SAVEIMAGEOLE) over the file named. Prints the
// picture's bytes, the process's peak resident memory before and after the export, what the
// export added to it, and the time. Run by export_inplace.sh, which makes the file and the
// folder and runs this as a user the folder refuses.
// Usage: export_inplace_bench file width height
#include <QGuiApplication>
#include <QImage>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_util.h"
#include "graphics/files/pictures.h"
#include "platform/gdi/gdi.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s file width height\n", argv[0]);
        return 2;
    }
    const std::string file = argv[1];
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = qRgb(x & 255, y & 255, (x + y) & 255);
    }
    gdi::HBITMAP bitmap = gdi::CreateBitmapFromImage(image);
    struct stat before {};
    ::stat(file.c_str(), &before);
    const long peakBefore = bench::peakKiB();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = gfx::SAVEIMAGEOLE(file, bitmap);
    const double took = bench::seconds(start);
    const long peakAfter = bench::peakKiB();
    struct stat after {};
    ::stat(file.c_str(), &after);
    std::printf("%s: old file %lld MB, picture %lld bytes, peak %ld MB before the export, %ld MB after: "
                "the export added %ld MB; %.2f s\n",
                ok ? "written" : "NOT WRITTEN", static_cast<long long>(before.st_size) / 1000000,
                static_cast<long long>(after.st_size), peakBefore / 1024, peakAfter / 1024, (peakAfter - peakBefore) / 1024,
                took);
    gdi::DeleteObject(bitmap);
    // The status tells the script the numbers: 0 written, 1 not.
    return ok && after.st_ino == before.st_ino ? 0 : 1;
}
