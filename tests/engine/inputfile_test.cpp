// The checks an input name must pass, by input format; names keep their case.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/inputfile.h"
#include "input_test_util.h"
#include "platform/win/plainfile.h"
#include "test_env.h"

namespace {

using engine::Format;

TEST(InputName, ExtensionChecksByFormat) {
    const auto dir = mirvano_test::temp_dir("names");
    struct Case {
        const char* file;
        Format format;
        int message;
    } cases[] = {
        {"data.txt", Format::CSV, 0},   {"DATA.CSV", Format::CSV, 0},  {"data.sdf", Format::CSV, 17},
        {"data.dbf", Format::CSV, 17},  {"data.exe", Format::CSV, 17}, {"dataf.sd", Format::CSV, 17},
        {"data.csv", Format::SDF, 17},  {"data.txt", Format::SDF, 0},  {"data.SDF", Format::SDF, 0},
        {"Data.DBF", Format::DBF, 0},   {"data.csv", Format::DBF, 16}, {"data.dbf.bak", Format::DBF, 16},
    };
    for (const Case& c : cases) {
        const std::string path = input_test::writeFile((dir / c.file).string(), "x");
        EXPECT_EQ(engine::checkInputName(path, c.format), c.message) << c.file;
    }
    // A missing input is told as the kind of file the run opens: a text file or a dBase table.
    EXPECT_EQ(engine::checkInputName((dir / "missing.csv").string(), Format::CSV), 25);
    EXPECT_EQ(engine::checkInputName((dir / "missing.txt").string(), Format::SDF), 25);
    EXPECT_EQ(engine::checkInputName((dir / "missing.dbf").string(), Format::DBF), 7);
    EXPECT_EQ(engine::checkInputName(dir.string(), Format::CSV), 25) << "a directory is no input";
    // The case of a name is kept: only the file of that exact name exists.
    input_test::writeFile((dir / "Upper.csv").string(), "x");
    EXPECT_EQ(engine::checkInputName((dir / "upper.csv").string(), Format::CSV), 25);
}

TEST(InputName, FullPathKeepsCaseAndTakesBackslashes) {
    // A ".." stays for the system to take where the folder before it leads.
    EXPECT_EQ(engine::fullPath("/Tmp\\Sub/./..//Data.CSV"), "/Tmp/Sub/../Data.CSV");
    EXPECT_EQ(engine::directoryOf("/a/B/c.csv"), "/a/B/");
    EXPECT_EQ(engine::directoryOf("c.csv"), "");
}

// A ".." after a folder link leads out of the folder the link leads to, as the system walks the
// name: the name is kept as given, and compared as the file the system means, whether or not
// it exists yet.
TEST(InputName, ADotDotAfterALinkIsTakenWhereTheSystemTakesIt) {
    namespace fs = std::filesystem;
    const fs::path dir = mirvano_test::temp_dir("dotdot");
    fs::create_directories(dir / "real" / "sub");
    fs::create_directory_symlink("real/sub", dir / "lsub");
    input_test::writeFile((dir / "real" / "in.csv").string(), "x");
    const std::string name = (dir / "lsub" / ".." / "in.csv").string();
    EXPECT_EQ(engine::fullPath(name), name);
    EXPECT_EQ(engine::checkInputName(engine::fullPath(name), Format::CSV), 0) << "the file ls shows is an input";
    EXPECT_EQ(win::systemName(name), (dir / "real" / "in.csv").string());
    EXPECT_EQ(win::systemName((dir / "lsub" / ".." / "new.csv").string()), (dir / "real" / "new.csv").string());
    EXPECT_EQ(win::systemName((dir / "real" / "sub" / ".." / "new.csv").string()), (dir / "real" / "new.csv").string());
    // A folder that is not there: the name goes no further than the system would.
    EXPECT_EQ(win::systemName((dir / "none" / ".." / "in.csv").string()), (dir / "none" / ".." / "in.csv").string());
    // What writes a file by such a name (a log, a picture, a settings file) writes that file.
    const int fd = win::openFollowed((dir / "lsub" / ".." / "log.txt").string(), O_WRONLY | O_CREAT | O_EXCL);
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
    EXPECT_TRUE(fs::exists(dir / "real" / "log.txt"));
    EXPECT_TRUE(win::replaceFileWith((dir / "lsub" / ".." / "pic.bmp").string(), "BM"));
    EXPECT_EQ(input_test::readFile((dir / "real" / "pic.bmp").string()), "BM");
    EXPECT_FALSE(fs::exists(dir / "log.txt") || fs::exists(dir / "pic.bmp"));
}

// The process's own streams by every name the system gives them, and links to them; no other
// process's, and no descriptor that is not open.
TEST(InputName, TheProcesssOwnStreamsAreKnownByEveryName) {
    namespace fs = std::filesystem;
    const fs::path dir = mirvano_test::temp_dir("streams");
    const int fd = ::open((dir / "f").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string n = std::to_string(fd);
    fs::create_symlink("/dev/stdout", dir / "out.dbf");
    fs::create_symlink("/proc/self/fd/" + n, dir / "fd.csv");
    EXPECT_EQ(win::ownStream("/dev/stdout"), 1);
    EXPECT_EQ(win::ownStream("/dev/stderr"), 2);
    EXPECT_EQ(win::ownStream("/dev/fd/" + n), fd);
    EXPECT_EQ(win::ownStream("/proc/self/fd/" + n), fd);
    EXPECT_EQ(win::ownStream("/proc/" + std::to_string(::getpid()) + "/fd/" + n), fd);
    EXPECT_EQ(win::ownStream((dir / "out.dbf").string()), 1);
    EXPECT_EQ(win::ownStream((dir / "fd.csv").string()), fd);
    EXPECT_EQ(win::ownStream((dir / "f").string()), -1);
    EXPECT_EQ(win::ownStream("/dev/null"), -1);
    EXPECT_EQ(win::ownStream("/dev/fd/987"), -1) << "not open";
    if (::getppid() > 1) EXPECT_EQ(win::ownStream("/proc/" + std::to_string(::getppid()) + "/fd/1"), -1) << "another process's";
    ::close(fd);
}

}  // namespace
