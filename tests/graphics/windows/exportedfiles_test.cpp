// A picture exported over a file the user already has replaces its bytes and nothing else: the
// file keeps its permissions, its owner and group, and the symbolic link that points at it;
// a name of another file's second hard link is split from it. What is no regular file is
// refused and left as it is.
#include <gtest/gtest.h>

#include <QImage>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "graphics/files/pictures.h"
#include "graphics/windows/devices.h"
#include "test_env.h"

using namespace gfx;
namespace fs = std::filesystem;

namespace {

// What an export tells of its outcome: done or failed, or nothing (the canvas methods).
using Told = std::optional<bool>;
constexpr Told kDone = true, kFailed = false, kSilent = std::nullopt;

struct Export {
    const char* what;
    const char* name;  // the file's name: its extension picks the format of some exports
    std::function<Told(const std::string&)> write;
};

QImage pattern() {
    QImage image(12, 9, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    image.setPixel(3, 4, qRgb(255, 0, 0));
    return image;
}

struct stat statOf(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st;
}

// Every export of the libraries, each writing a 12 x 9 picture (or the 12 x 9 memory bitmap),
// and the metafile device, which writes its file as it ends.
std::vector<Export> everyExport(GMEMORY& memory, gdi::HBITMAP bitmap, gdi::HDC dc) {
    GRAPHICS& canvas = *memory.oGraphics;
    return {
        {"GETMEMORYFILE", "m.bmp", [&](const std::string& f) { return memory.GETMEMORYFILE(f); }},
        {"SETBMPCANVASTOFILE", "c.bmp", [&](const std::string& f) { SETBMPCANVASTOFILE(canvas, f); return kSilent; }},
        {"SETBMPAREATOFILE", "a.bmp", [&](const std::string& f) { SETBMPAREATOFILE(canvas, 0, 0, 12, 9, f); return kSilent; }},
        {"SETIMGCANVASTOFILE", "c.png", [&](const std::string& f) { SETIMGCANVASTOFILE(canvas, f); return kSilent; }},
        {"SETIMGAREATOFILE", "a.jpg", [&](const std::string& f) { SETIMGAREATOFILE(canvas, 0, 0, 12, 9, f); return kSilent; }},
        {"SETGIFCANVASTOFILE", "c.gif", [&](const std::string& f) { SETGIFCANVASTOFILE(canvas, f); return kSilent; }},
        {"SETGIFAREATOFILE", "a.gif", [&](const std::string& f) { SETGIFAREATOFILE(canvas, 0, 0, 12, 9, f); return kSilent; }},
        {"SAVEIMAGEOLE as BMP", "o.bmp", [=](const std::string& f) { return SAVEIMAGEOLE(f, bitmap); }},
        {"SAVEIMAGEOLE as PNG", "o.png", [=](const std::string& f) { return SAVEIMAGEOLE(f, bitmap); }},
        {"SAVEIMAGEOLE as GIF", "o.gif", [=](const std::string& f) { return SAVEIMAGEOLE(f, bitmap); }},
        {"the metafile device", "e.emf", [](const std::string& f) {
             GENHMETAFILE(f, 30, 20);
             return kSilent;
         }},
        {"SAVEIMAGEGIF", "g.gif", [=](const std::string& f) { return SAVEIMAGEGIF(f, dc, bitmap); }},
    };
}

// What the exports write: a 12 x 9 memory bitmap with its canvas, and a bitmap of the pattern
// selected into a context of its own.
struct Sources {
    Sources() : bitmap(gdi::CreateBitmapFromImage(pattern())), dc(gdi::CreateCompatibleDC(nullptr)) {
        old = gdi::SelectObject(dc, bitmap);
    }
    ~Sources() {
        gdi::SelectObject(dc, old);
        gdi::DeleteDC(dc);
        gdi::DeleteObject(bitmap);
    }
    std::vector<Export> exports() { return everyExport(memory, bitmap, dc); }
    GMEMORY memory{2, 12, 9};
    gdi::HBITMAP bitmap;
    gdi::HDC dc;
    gdi::HGDIOBJ old = nullptr;
};

bool isThePicture(const fs::path& p) {
    if (p.extension() == ".emf") {
        gdi::HENHMETAFILE metafile = gdi::GetEnhMetaFile(p.c_str());
        if (metafile) gdi::DeleteEnhMetaFile(metafile);
        return metafile != nullptr;
    }
    return QImage(QString::fromStdString(p.string())).size() == QSize(12, 9);
}

}  // namespace

TEST(ExportedFiles, AnExportKeepsTheFileItReplacesAndTheLinksToIt) {
    const fs::path dir = mirvano_test::temp_dir("exports");
    Sources sources;
    ASSERT_NE(sources.memory.oGraphics, nullptr);
    // Run as root, the old file is given to another owner and group, which it keeps.
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? 65534 : ::geteuid();
    const gid_t group = root ? 65534 : ::getegid();
    for (const Export& e : sources.exports()) {
        SCOPED_TRACE(e.what);
        const fs::path sub = dir / e.what;
        fs::create_directories(sub);
        // A private file, reached through a symbolic link and a second hard link.
        const fs::path file = sub / e.name, link = sub / (std::string("link-") + e.name),
                       other = sub / "other-name";
        mirvano_test::writeAll(file, "the old bytes");
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        if (root) {
            ASSERT_EQ(::chown(file.c_str(), owner, group), 0);
        }
        fs::create_symlink(file.filename(), link);
        fs::create_hard_link(file, other);

        EXPECT_NE(e.write(link.string()), kFailed);
        EXPECT_TRUE(fs::is_symlink(link)) << "the link became a file of its own";
        std::error_code ec;
        EXPECT_EQ(fs::read_symlink(link, ec), file.filename());
        EXPECT_TRUE(isThePicture(file)) << "the file the link points at was not written";
        const struct stat st = statOf(file);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << "the file was opened to others";
        EXPECT_EQ(st.st_uid, owner);
        EXPECT_EQ(st.st_gid, group);
        // The other hard link is split from it and keeps the old bytes.
        EXPECT_EQ(mirvano_test::readAll(other), "the old bytes");

        // Over the file by its own name: the same.
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        EXPECT_NE(e.write(file.string()), kFailed);
        EXPECT_EQ(statOf(file).st_mode & 07777, 0640u);
        EXPECT_TRUE(isThePicture(file));

        // A new file gets the usual permissions.
        const fs::path fresh = sub / (std::string("new-") + e.name);
        const mode_t mask = ::umask(022);
        EXPECT_NE(e.write(fresh.string()), kFailed);
        ::umask(mask);
        EXPECT_EQ(statOf(fresh).st_mode & 07777, 0644u);
        EXPECT_TRUE(isThePicture(fresh));
        // Through a link to a file not there yet: the file is made where the link points.
        const fs::path ahead = sub / (std::string("ahead-") + e.name), aheadLink = sub / "link-ahead";
        fs::create_symlink(ahead.filename(), aheadLink);
        EXPECT_NE(e.write(aheadLink.string()), kFailed);
        EXPECT_TRUE(fs::is_symlink(aheadLink));
        EXPECT_TRUE(isThePicture(ahead));
    }
}

// A named pipe, a device or a directory in the export's place stays as it is: the export fails,
// and never waits for a reader of the pipe.
TEST(ExportedFiles, WhatIsNoRegularFileIsNotReplaced) {
    const fs::path dir = mirvano_test::temp_dir("export-nofile");
    Sources sources;
    ASSERT_NE(sources.memory.oGraphics, nullptr);
    for (const Export& e : sources.exports()) {
        SCOPED_TRACE(e.what);
        const fs::path sub = dir / e.what;
        fs::create_directories(sub);
        const fs::path fifo = sub / (std::string("pipe-") + e.name), folder = sub / e.name;
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        fs::create_directory(folder);
        const fs::path device = sub / (std::string("null-") + e.name);
        fs::create_symlink("/dev/null", device);
        for (const fs::path& p : {fifo, folder, device}) EXPECT_NE(e.write(p.string()), kDone) << p;
        EXPECT_TRUE(fs::is_fifo(fifo));
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(fs::is_empty(folder));
        EXPECT_TRUE(fs::is_character_file("/dev/null"));
        EXPECT_TRUE(fs::is_symlink(device));
        // Nothing left beside them.
        int entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(sub)) ++entries;
        EXPECT_EQ(entries, 3);
    }
}
