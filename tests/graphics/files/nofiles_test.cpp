// Names that lead to no file: a device that never ends, a named pipe nobody writes, a directory.
// Every reader of a file in the graphics libraries refuses them as it refuses a missing file,
// at once, without waiting for a writer and without reading on.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include "../canvas/canvas_devices.h"
#include "graphics/files/bmpobject.h"
#include "graphics/files/pictures.h"
#include "graphics/files/shapefile.h"
#include "shape_fixtures.h"
#include "test_env.h"

using canvas_test::MemoryDevice;
using gfx::GRAPHICS;
namespace fs = std::filesystem;

namespace {

// A reader that opens a named pipe nobody writes waits for a writer: should one still wait
// after a few seconds, the watch lets it go, so that the test ends and tells.
constexpr std::chrono::seconds kPipeWait{5};

long peakKilobytes() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool blank(const MemoryDevice& device) {
    QImage white(device.image().size(), device.image().format());
    white.fill(Qt::white);
    return device.image() == white;
}

}  // namespace

TEST(NoFiles, EveryReaderRefusesADeviceAPipeAndADirectoryAtOnce) {
    const fs::path dir = mirvano_test::temp_dir("nofiles");
    const fs::path fifo = dir / "pipe.bmp", folder = dir / "folder.bmp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder);
    gdi::HDC screen = gdi::GetDC(nullptr);
    // A loader of a picture: nothing loaded and no size.
    auto loadsNothing = [](const std::function<gdi::HBITMAP(int32_t&, int32_t&)>& load) {
        int32_t w = 7, h = 7;
        gdi::HBITMAP b = load(w, h);
        if (b) gdi::DeleteObject(b);
        return !b && w == 0 && h == 0;
    };
    // A drawing on a canvas: nothing drawn.
    auto drawsNothing = [](const std::function<void(GRAPHICS&)>& draw) {
        MemoryDevice device(40, 30);
        GRAPHICS g(&device);
        draw(g);
        return blank(device);
    };
    // Each reader on the name: true where it read nothing and drew nothing.
    using Name = const std::string&;
    const std::vector<std::pair<const char*, std::function<bool(Name)>>> readers = {
        {"LOADIMAGEOLE",
         [&](Name n) { return loadsNothing([&](int32_t& w, int32_t& h) { return gfx::LOADIMAGEOLE(n, w, h, screen); }); }},
        {"LOADIMAGEAPI",
         [&](Name n) { return loadsNothing([&](int32_t& w, int32_t& h) { return gfx::LOADIMAGEAPI(n, w, h); }); }},
        {"the loader chain",
         [&](Name n) {
             return loadsNothing([&](int32_t& w, int32_t& h) { return gfx::loadPictureChain(n, w, h, screen); });
         }},
        {"BMPFROMFILE", [](Name n) { return gfx::BMPFROMFILE(n).HANDLE() == nullptr; }},
        {"PAINTBMPCANVAS", [&](Name n) { return drawsNothing([&](GRAPHICS& g) { gfx::PAINTBMPCANVAS(g, gfx::BmpSource(n)); }); }},
        {"PAINTBMPDIRECT", [&](Name n) { return drawsNothing([&](GRAPHICS& g) { gfx::PAINTBMPDIRECT(g, 0, 0, 0, 0, n, 0); }); }},
        {"PAINTENHMETACANVAS", [&](Name n) { return drawsNothing([&](GRAPHICS& g) { gfx::PAINTENHMETACANVAS(g, n); }); }},
        {"a shape file",
         [&](Name n) {
             bool none = false;
             const bool blankCanvas = drawsNothing([&](GRAPHICS& g) {
                 gfx::SETSHAPEFILEOBJECT(g, "map", n);
                 gfx::PAINTSHAPECANVAS(g, n, false);
                 auto* shapes = static_cast<gfx::SHAPEHANDLE*>(g.oShapeHandle.get());
                 none = shapes && shapes->size() == 0;
             });
             return none && blankCanvas;
         }},
    };
    const long before = peakKilobytes();
    for (const std::string& name : {std::string("/dev/zero"), fifo.string(), folder.string()}) {
        for (const auto& [what, read] : readers) {
            SCOPED_TRACE(std::string(what) + " of " + name);
            mirvano_test::WatchedPipe guard(fifo, kPipeWait, false);
            EXPECT_TRUE(read(name));
            EXPECT_FALSE(guard.waited()) << "it waited for a writer";
        }
    }
    gdi::ReleaseDC(nullptr, screen);
    // Nothing of the endless device was read.
    EXPECT_LT(peakKilobytes() - before, 64L * 1024);
}

// An index file that is no file is passed over, as a missing one is: the main file is read
// record after record.
TEST(NoFiles, AShapeIndexThatIsNoFileIsPassedOver) {
    const fs::path dir = mirvano_test::temp_dir("noshx");
    const fs::path shp = dir / "pts.shp", shx = dir / "pts.shx";
    mirvano_test::writeAll(shp, shape_fixtures::pointShapes({{10, 20}, {30, 40}, {50, 60}}));
    const std::vector<std::pair<const char*, std::function<void()>>> indexes = {
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(shx.c_str(), 0600), 0); }},
        {"a directory", [&] { fs::create_directory(shx); }},
        {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", shx); }},
    };
    for (const auto& [what, make] : indexes) {
        SCOPED_TRACE(what);
        fs::remove_all(shx);
        make();
        mirvano_test::WatchedPipe guard(shx, kPipeWait, false);
        MemoryDevice device(101, 101);
        GRAPHICS g(&device);
        double count = -1;
        gfx::ShapeBox box;
        gfx::SETSHAPEFILEOBJECT(g, "pts", shp.string());
        gfx::GETSHAPEFILEBOX(g, "pts", count, box);
        EXPECT_EQ(count, 3);
        double id = 0, type = 0;
        gfx::ShapeCoords coords;
        gfx::GETSHAPEFIGCOORDREC(g, "pts", 3, id, type, coords);
        EXPECT_EQ(coords, (gfx::ShapeCoords{{{50, 60}}}));
        EXPECT_FALSE(guard.waited()) << "it waited for a writer";
    }
}
