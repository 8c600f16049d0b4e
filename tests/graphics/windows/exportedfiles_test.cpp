// A picture exported over a file the user already has replaces its bytes and nothing else: the
// file keeps its permissions, its owner and group, and the symbolic link that points at it;
// a name of another file's second hard link is split from it. What is no regular file is
// refused and left as it is.
#include <gtest/gtest.h>

#include <QImage>
#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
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
             GENHMETAFILE metafile(f, 30, 20);
             metafile.DESTROY();
             return Told(metafile.written());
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
    // Runs `check` with every export and a folder of its own, below a new folder.
    void inFoldersOfTheirOwn(const std::string& tag, const std::function<void(const Export&, const fs::path&)>& check) {
        ASSERT_NE(memory.oGraphics, nullptr);
        const fs::path dir = mirvano_test::temp_dir(tag);
        for (const Export& e : exports()) {
            SCOPED_TRACE(e.what);
            const fs::path sub = dir / e.what;
            fs::create_directories(sub);
            check(e, sub);
        }
    }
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
    Sources sources;
    // Run as root, the old file is given to another owner and group, which it keeps.
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? 65534 : ::geteuid();
    const gid_t group = root ? 65534 : ::getegid();
    sources.inFoldersOfTheirOwn("exports", [&](const Export& e, const fs::path& sub) {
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
    });
}

// A link another user planted in a sticky folder on the way to the export's file (a folder link
// there) is not followed: the file behind it keeps its bytes and nothing is created there; the
// exports that have a result tell the failure. Root's own link there is followed.
TEST(ExportedFiles, AFolderLinkAnotherUserPlantedInAStickyFolderIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can make a link of another user to test with";
    const mirvano_test::KernelLinkProtectionOff kernel;
    RecordProperty("kernel", kernel.said());
    std::cout << "[   NOTE   ] ran with " << kernel.said() << std::endl;
    if (!kernel.off()) GTEST_SKIP() << kernel.said();
    Sources sources;
    sources.inFoldersOfTheirOwn("export-planted", [](const Export& e, const fs::path& sub) {
        const fs::path inner = sub / "inner", shared = sub / "shared";
        fs::create_directories(inner);
        fs::create_directories(shared);
        fs::permissions(inner, fs::perms::owner_all);
        fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
        mirvano_test::writeAll(inner / e.name, "the old bytes");
        fs::create_symlink(inner, shared / "d");
        ASSERT_EQ(::lchown((shared / "d").c_str(), 65533, 65533), 0);
        fs::create_symlink(inner, shared / "mine");
        for (const std::string name : {std::string(e.name), std::string("new-") + e.name}) {
            SCOPED_TRACE(name);
            EXPECT_NE(e.write((shared / "d" / name).string()), kDone);
            EXPECT_EQ(mirvano_test::readAll(inner / e.name), "the old bytes");
            EXPECT_EQ(std::distance(fs::directory_iterator(inner), fs::directory_iterator()), 1)
                << "a file was made where the link leads";
            EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 2)
                << "a file was left beside the link";
        }
        EXPECT_NE(e.write((shared / "mine" / e.name).string()), kFailed);
        EXPECT_TRUE(isThePicture(inner / e.name));
    });
}

// A named pipe, a device or a directory in the export's place stays as it is: the export fails,
// and never waits for a reader of the pipe.
TEST(ExportedFiles, WhatIsNoRegularFileIsNotReplaced) {
    Sources sources;
    sources.inFoldersOfTheirOwn("export-nofile", [](const Export& e, const fs::path& sub) {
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
    });
}

// A name as long as a folder takes (255 bytes) is written as any other: the file written beside
// it before it takes its place has a name that fits too.
TEST(ExportedFiles, TheLongestNameIsWritten) {
    Sources sources;
    sources.inFoldersOfTheirOwn("export-long", [](const Export& e, const fs::path& sub) {
        const fs::path file = sub / (std::string(255 - std::strlen(e.name), 'n') + e.name);
        EXPECT_NE(e.write(file.string()), kFailed);
        EXPECT_TRUE(isThePicture(file));
        mirvano_test::writeAll(file, "the old bytes");
        EXPECT_NE(e.write(file.string()), kFailed);
        EXPECT_TRUE(isThePicture(file));
        EXPECT_EQ(std::distance(fs::directory_iterator(sub), fs::directory_iterator()), 1);
    });
}

// An export changes the permissions of no file another thread makes meanwhile: the process's
// umask stays as it is.
TEST(ExportedFiles, AnExportLoosensNoFileAnotherThreadMakes) {
    const fs::path dir = mirvano_test::temp_dir("export-umask");
    Sources sources;
    ASSERT_NE(sources.memory.oGraphics, nullptr);
    const mode_t mask = ::umask(022);
    std::atomic<bool> stop = false;
    std::atomic<int> loosened = 0;
    std::thread other([&] {
        const fs::path made = dir / "another thread's";
        while (!stop) {
            const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            struct stat st {};
            if (fd >= 0 && ::fstat(fd, &st) == 0 && (st.st_mode & 07777) != 0644) ++loosened;
            if (fd >= 0) ::close(fd);
            ::unlink(made.c_str());
        }
    });
    const std::vector<Export> exports = sources.exports();
    for (int round = 0; round < 200; ++round) {
        for (const Export& e : exports) {
            const fs::path fresh = dir / e.name;
            e.write(fresh.string());
            EXPECT_EQ(statOf(fresh).st_mode & 07777, 0644u) << e.what;
            fs::remove(fresh);
        }
    }
    stop = true;
    other.join();
    ::umask(mask);
    EXPECT_EQ(loosened, 0) << "files made while the umask was cleared";
}

// A new picture in a folder with a default access control list gets what a file made there
// plainly gets: here the list lets user nobody read and write the folder's new files.
TEST(ExportedFiles, ANewFileInAFolderWithADefaultListGetsWhatAnyNewFileGets) {
    const fs::path dir = mirvano_test::temp_dir("export-acl");
    std::string list("\x02\0\0\0", 4);
    auto entry = [&](uint16_t tag, uint16_t permissions, uint32_t id) {
        const char bytes[8] = {char(tag),  char(tag >> 8),  char(permissions), char(permissions >> 8),
                               char(id), char(id >> 8), char(id >> 16), char(id >> 24)};
        list.append(bytes, 8);
    };
    entry(0x01, 6, ~0u);    // the owner: read and write
    entry(0x02, 6, 65534);  // user nobody: read and write
    entry(0x04, 4, ~0u);    // the group: read
    entry(0x10, 6, ~0u);    // the mask: read and write
    entry(0x20, 0, ~0u);    // others: nothing
    if (::setxattr(dir.c_str(), "system.posix_acl_default", list.data(), list.size(), 0) != 0)
        GTEST_SKIP() << "the file system keeps no access control lists";
    auto permissions = [](const fs::path& p) {
        std::string acl(256, '\0');
        const ssize_t n = ::getxattr(p.c_str(), "system.posix_acl_access", acl.data(), acl.size());
        acl.resize(n > 0 ? size_t(n) : 0);
        return std::pair(statOf(p).st_mode & 07777, acl);
    };
    ::close(::open((dir / "plain").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    const auto plain = permissions(dir / "plain");
    ASSERT_EQ(plain.first, 0660u);
    Sources sources;
    ASSERT_NE(sources.memory.oGraphics, nullptr);
    for (const Export& e : sources.exports()) {
        SCOPED_TRACE(e.what);
        EXPECT_NE(e.write((dir / e.name).string()), kFailed);
        EXPECT_EQ(permissions(dir / e.name), plain);
    }
}

// Run as an ordinary user, an export over a file he may write in a folder that takes no new
// file from him (another user's folder, or another user's file in a sticky folder such as /tmp)
// writes the file where it lies: the same file with the new picture, its mode kept, nothing
// left beside it, and a second hard link of it sharing the new picture. A file he may not
// write, and a link another user planted in a sticky folder, stay as they are; so does a file
// whose write fails in place (here beyond the process's file size limit), which holds its old
// bytes. The exports that have a result tell each failure.
TEST(ExportedFiles, WhereTheFolderTakesNoNewFileTheFileIsWrittenWhereItLies) {
    if (::geteuid() != 0) GTEST_SKIP() << "the folders of other users need the superuser to be made";
    const uid_t nobody = 65534, stranger = 65533;
    const struct {
        const char* what;
        mode_t folder, file;
        bool planted;          // named by a link of a stranger's in the (sticky) folder
        rlim_t sizeLimit;      // of the files the export writes (0: none)
        bool written;
    } cases[] = {
        {"a folder the user may not write to", 0755, 0666, false, 0, true},
        {"another user's file in a sticky folder", 01777, 0666, false, 0, true},
        {"a file he may not write in such a folder", 0755, 0644, false, 0, false},
        {"a link another user planted in a sticky folder", 01777, 0666, true, 0, false},
        {"a write that fails in place", 0755, 0666, false, 16, false},
    };
    Sources sources;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sources.inFoldersOfTheirOwn("export-inplace", [&](const Export& e, const fs::path& sub) {
            const fs::path file = sub / e.name, other = sub / "other-name", link = sub / "link";
            mirvano_test::writeAll(file, "the old bytes");
            ASSERT_EQ(::chmod(file.c_str(), c.file), 0);
            fs::create_hard_link(file, other);
            if (c.planted) {
                fs::create_symlink(file.filename(), link);
                ASSERT_EQ(::lchown(link.c_str(), stranger, stranger), 0);
            }
            ASSERT_EQ(::chmod(sub.c_str(), c.folder), 0);
            const struct stat was = statOf(file);
            const pid_t pid = ::fork();
            if (pid == 0) {
                if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(3);
                if (c.sizeLimit) {
                    std::signal(SIGXFSZ, SIG_IGN);
                    const struct rlimit limit {c.sizeLimit, c.sizeLimit};
                    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(4);
                }
                const Told told = e.write((c.planted ? link : file).string());
                ::_exit(told == kSilent ? 2 : (*told ? 1 : 0));
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
            ASSERT_LT(WEXITSTATUS(status), 3) << "no unprivileged user, or no file size limit";
            if (WEXITSTATUS(status) != 2) EXPECT_EQ(WEXITSTATUS(status), c.written ? 1 : 0) << "1: told written";
            const struct stat is = statOf(file);
            EXPECT_EQ(is.st_ino, was.st_ino) << "the file was replaced";
            EXPECT_EQ(is.st_mode, was.st_mode);
            EXPECT_EQ(is.st_nlink, 2u);
            if (c.written) {
                EXPECT_TRUE(isThePicture(file));
                EXPECT_EQ(mirvano_test::readAll(other), mirvano_test::readAll(file)) << "the hard link was split";
            } else {
                EXPECT_EQ(mirvano_test::readAll(file), "the old bytes");
            }
            if (c.planted) EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(std::distance(fs::directory_iterator(sub), fs::directory_iterator()), c.planted ? 3 : 2)
                << "a file was left beside it";
            ASSERT_EQ(::chmod(sub.c_str(), 0755), 0);
        });
    }
}

namespace {

bool sameSignals(const sigset_t& a, const sigset_t& b) {
    for (int s = 1; s < SIGRTMAX; ++s)
        if (sigismember(&a, s) != sigismember(&b, s)) return false;
    return true;
}

}  // namespace

// An export past the process's file size limit (`ulimit -f`) by a program that leaves SIGXFSZ
// at its default action (no handler, as a program on the libraries has): the process is not
// ended, the exports that have a result return FALSE with EFBIG, and the old picture keeps
// every byte with nothing left beside it, whether the folder takes a new file (the picture is
// replaced) or not (it is written where it lies; as root the export runs as user nobody in
// root's folder). The caller's signal mask is as it was, a SIGXFSZ he holds pending stays
// pending, and none the export raised is left behind.
TEST(ExportedFiles, AnExportPastTheFileSizeLimitFailsAndKeepsTheOldPicture) {
    const bool root = ::geteuid() == 0;
    const uid_t nobody = 65534;
    const struct {
        const char* what;
        bool takesNewFiles;
    } folders[] = {{"a folder that takes new files", true}, {"a folder that takes no new file", false}};
    enum class Caller { Default, Holding, HoldingOnePending };
    const struct {
        const char* what;
        Caller caller;
    } callers[] = {
        {"the signal at its default", Caller::Default},
        {"the signal held by the caller", Caller::Holding},
        {"the signal held by the caller, one pending", Caller::HoldingOnePending},
    };
    QImage oldPicture(30, 30, QImage::Format_RGB32);
    oldPicture.fill(qRgb(0, 160, 0));
    const std::string old = encodeBmp(oldPicture);
    constexpr rlim_t kLimit = 64;  // less than any of the new pictures and the old one
    ASSERT_GT(old.size(), kLimit);
    Sources sources;
    for (const auto& folder : folders) {
        for (const auto& caller : callers) {
            SCOPED_TRACE(std::string(folder.what) + ", " + caller.what);
            sources.inFoldersOfTheirOwn("export-fsize", [&](const Export& e, const fs::path& sub) {
                const fs::path file = sub / e.name;
                mirvano_test::writeAll(file, old);
                if (!folder.takesNewFiles) {
                    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
                    ASSERT_EQ(::chmod(sub.c_str(), root ? 0755 : 0555), 0);
                }
                const pid_t pid = ::fork();
                ASSERT_GE(pid, 0);
                if (pid == 0) {
                    if (!folder.takesNewFiles && root &&
                        (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
                        ::_exit(20);
                    // Nothing the child prints may pass the limit in a file the test's output goes to.
                    const int quiet = ::open("/dev/null", O_WRONLY);
                    ::dup2(quiet, 1);
                    ::dup2(quiet, 2);
                    std::signal(SIGXFSZ, SIG_DFL);
                    sigset_t fileSize;
                    sigemptyset(&fileSize);
                    sigaddset(&fileSize, SIGXFSZ);
                    ::pthread_sigmask(caller.caller == Caller::Default ? SIG_UNBLOCK : SIG_BLOCK, &fileSize, nullptr);
                    if (caller.caller == Caller::HoldingOnePending) ::raise(SIGXFSZ);
                    const struct rlimit limit {kLimit, kLimit};
                    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(21);
                    sigset_t before, after, pending;
                    ::pthread_sigmask(SIG_BLOCK, nullptr, &before);
                    errno = 0;
                    const Told told = e.write(file.string());
                    const int why = errno;
                    ::pthread_sigmask(SIG_BLOCK, nullptr, &after);
                    sigemptyset(&pending);
                    ::sigpending(&pending);
                    if (!sameSignals(before, after)) ::_exit(12);
                    if ((sigismember(&pending, SIGXFSZ) == 1) != (caller.caller == Caller::HoldingOnePending)) ::_exit(13);
                    if (told == kSilent) ::_exit(2);
                    ::_exit(*told ? 1 : why == EFBIG ? 0 : 11);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(pid, &status, 0), pid);
                ASSERT_EQ(::chmod(sub.c_str(), 0755), 0);
                ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
                const int code = WEXITSTATUS(status);
                ASSERT_LT(code, 20) << "no unprivileged user, or no file size limit (" << code << ")";
                EXPECT_NE(code, 1) << "told written";
                EXPECT_NE(code, 11) << "FALSE without EFBIG";
                EXPECT_NE(code, 12) << "the caller's signal mask was changed";
                EXPECT_NE(code, 13) << (caller.caller == Caller::HoldingOnePending
                                            ? "the caller's pending SIGXFSZ was taken"
                                            : "the export's SIGXFSZ was left pending");
                EXPECT_TRUE(mirvano_test::readAll(file) == old) << "the old picture was overwritten";
                EXPECT_EQ(std::distance(fs::directory_iterator(sub), fs::directory_iterator()), 1)
                    << "a file was left beside it";
            });
        }
    }
}
