#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/filehandle.h"
#include "platform/win/filelock.h"
#include "test_env.h"

namespace {

TEST(RawFileHandles, CreateWriteSeekReadAndErrors) {
    const auto dir = mirvano_test::temp_dir("rawfile");
    const std::string name = (dir / "a.txt").string();

    win::FileHandle h = win::CreateFile(name);
    ASSERT_GE(h, 0);
    size_t n = 0;
    ASSERT_TRUE(win::WriteFile(h, "hello world", 11, &n));
    EXPECT_EQ(n, 11u);
    int64_t pos = -1, size = -1;
    ASSERT_TRUE(win::SetFilePointer(h, -5, win::FILE_CURRENT, &pos));
    EXPECT_EQ(pos, 6);
    char buf[16] = {};
    ASSERT_TRUE(win::ReadFile(h, buf, sizeof buf, &n));
    EXPECT_EQ(std::string(buf, n), "world");
    ASSERT_TRUE(win::ReadFile(h, buf, sizeof buf, &n));
    EXPECT_EQ(n, 0u) << "0 bytes at the end";
    ASSERT_TRUE(win::GetFileSize(h, &size));
    EXPECT_EQ(size, 11);
    EXPECT_TRUE(win::CloseHandle(h));

    // Backslashes in names are path separators.
    h = win::OpenFile(dir.string() + "\\a.txt", 0);
    ASSERT_GE(h, 0);
    EXPECT_FALSE(win::WriteFile(h, "x", 1, &n)) << "opened for reading only";
    EXPECT_EQ(win::GetLastError(), EBADF);
    EXPECT_TRUE(win::CloseHandle(h));

    EXPECT_EQ(win::OpenFile((dir / "missing").string(), 0), win::INVALID_FILE_HANDLE);
    EXPECT_EQ(win::GetLastError(), ENOENT);
    EXPECT_FALSE(win::GetFileSize(win::INVALID_FILE_HANDLE, &size));
    EXPECT_FALSE(win::SetFilePointer(win::INVALID_FILE_HANDLE, 0, win::FILE_BEGIN, &pos));
    std::filesystem::remove_all(dir);
}

// A read end: the file as it was when set, through the read-ahead, plain reads, the size and a
// second handle made of the first, whatever is appended behind it; lifted by -1 and by closing.
TEST(RawFileHandles, AReadEndHidesWhatIsAppendedBehindIt) {
    const auto dir = mirvano_test::temp_dir("readend");
    const std::string name = (dir / "a.txt").string();
    const win::FileHandle w = win::CreateFile(name);
    ASSERT_GE(w, 0);
    ASSERT_TRUE(win::WriteFile(w, "line1\nline2\n", 12, nullptr));
    const win::FileHandle r = win::OpenFile(name, 0);
    ASSERT_GE(r, 0);
    win::SetReadEnd(r, 12);
    ASSERT_TRUE(win::WriteFile(w, "late\n", 5, nullptr));
    int64_t size = -1;
    ASSERT_TRUE(win::GetFileSize(r, &size));
    EXPECT_EQ(size, 12);
    win::ReadAhead* ra = win::FileReadAhead(r);
    ASSERT_TRUE(ra->fill(100));
    EXPECT_EQ(std::string(ra->data(), ra->available()), "line1\nline2\n");
    const win::FileHandle again = win::ReopenFile(r);
    ASSERT_GE(again, 0);
    char buf[32] = {};
    size_t n = 0;
    ASSERT_TRUE(win::SetFilePointer(again, 6, win::FILE_BEGIN, nullptr));
    ASSERT_TRUE(win::ReadFile(again, buf, sizeof buf, &n));
    EXPECT_EQ(std::string(buf, n), "line2\n");
    ASSERT_TRUE(win::GetFileSize(again, &size));
    EXPECT_EQ(size, 12);
    win::SetReadEnd(again, -1);
    ASSERT_TRUE(win::GetFileSize(again, &size));
    EXPECT_EQ(size, 17);
    EXPECT_TRUE(win::CloseHandle(r));
    EXPECT_TRUE(win::CloseHandle(again));
    const win::FileHandle fresh = win::OpenFile(name, 0);  // a number closed above, most likely
    ASSERT_TRUE(win::GetFileSize(fresh, &size));
    EXPECT_EQ(size, 17);
    EXPECT_TRUE(win::CloseHandle(fresh));
    EXPECT_TRUE(win::CloseHandle(w));
    std::filesystem::remove_all(dir);
}

// A mark of a file's first bytes holds while they stay as they were, whatever is appended
// behind them or rewritten with the same bytes, and fails for a byte changed anywhere (the
// file is over a megabyte, read in several pieces) or the file cut shorter.
TEST(RawFileHandles, AContentMarkTellsBytesChangedFromBytesAppended) {
    const auto dir = mirvano_test::temp_dir("contentmark");
    const std::string name = (dir / "a.txt").string();
    std::string body;
    for (int i = 0; body.size() < (size_t{3} << 20); ++i) body += "line " + std::to_string(i) + ";value\n";
    const std::vector<std::pair<const char*, std::function<void(int)>>> cases{
        {"untouched", [](int) {}},
        {"appended", [&](int fd) { ASSERT_EQ(::pwrite(fd, "late\n", 5, static_cast<off_t>(body.size())), 5); }},
        {"same bytes again", [&](int fd) { ASSERT_EQ(::pwrite(fd, body.data(), 100, 0), 100); }},
        {"a byte in the middle", [&](int fd) { ASSERT_EQ(::pwrite(fd, "#", 1, static_cast<off_t>(body.size() / 2)), 1); }},
        {"the last byte", [&](int fd) { ASSERT_EQ(::pwrite(fd, "#", 1, static_cast<off_t>(body.size() - 1)), 1); }},
        {"cut shorter", [&](int fd) { ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(body.size() - 1)), 0); }},
    };
    for (const auto& [what, change] : cases) {
        const win::FileHandle w = win::CreateFile(name);
        ASSERT_GE(w, 0);
        ASSERT_TRUE(win::WriteFile(w, body.data(), body.size(), nullptr));
        ASSERT_TRUE(win::CloseHandle(w));
        const win::FileHandle r = win::OpenFile(name, 0);
        const win::ContentMark mark = win::MarkContent(r, static_cast<int64_t>(body.size()));
        EXPECT_EQ(mark.size, static_cast<int64_t>(body.size()));
        const int fd = ::open(name.c_str(), O_WRONLY);
        change(fd);
        ::close(fd);
        const bool changed = std::string(what) == "a byte in the middle" || std::string(what) == "the last byte" ||
                             std::string(what) == "cut shorter";
        EXPECT_EQ(win::ContentKept(r, mark), !changed) << what;
        EXPECT_TRUE(win::CloseHandle(r));
    }
    EXPECT_TRUE(win::ContentKept(win::INVALID_FILE_HANDLE, win::ContentMark{})) << "no mark";
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// The names a run gives its files, and names of other programs' files that merely hold the
// mark: only the first are cleared away after a killed run or left out of a pattern.
// A finished output put in its place: it replaces a file, or takes a free name, and leaves
// nothing beside it; a link to the old file keeps the old bytes; a missing source changes
// nothing and says so.
TEST(RawFileHandles, ARenameOverReplacesWholeAndLeavesNothingBehind) {
    const auto dir = mirvano_test::temp_dir("renameover");
    auto write = [](const std::filesystem::path& p, const std::string& text) {
        const win::FileHandle h = win::CreateFile(p.string());
        size_t n = 0;
        ASSERT_TRUE(win::WriteFile(h, text.data(), text.size(), &n));
        win::CloseHandle(h);
    };
    auto read = [](const std::filesystem::path& p) {
        std::string out(64, '\0');
        const win::FileHandle h = win::OpenFile(p.string(), 0);
        size_t n = 0;
        if (h < 0 || !win::ReadFile(h, out.data(), out.size(), &n)) n = 0;
        win::CloseHandle(h);
        return out.substr(0, n);
    };
    const auto target = dir / "out.csv", other = dir / "link.csv";
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "replacing a file" : "taking a free name");
        std::filesystem::remove(target);
        std::filesystem::remove(other);
        if (exists) {
            write(target, "old");
            std::filesystem::create_hard_link(target, other);
        }
        write(dir / "new.tmp", "new");
        ASSERT_EQ(win::RenameOver((dir / "new.tmp").string(), target.string()), 0) << std::strerror(errno);
        EXPECT_EQ(read(target), "new");
        EXPECT_FALSE(std::filesystem::exists(dir / "new.tmp"));
        if (exists) EXPECT_EQ(read(other), "old");
        size_t files = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
        EXPECT_EQ(files, exists ? 2u : 1u);
    }
    errno = 0;
    EXPECT_EQ(win::RenameOver((dir / "gone.tmp").string(), target.string()), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(read(target), "new");
}

TEST(RunFileNames, OnlyTheShapesARunMakesAreItsOwn) {
    const struct {
        const char* name;
        bool own;
    } cases[] = {
        {"out.csv.~mirvano-a1B2c3", true},         // a replaced text output
        {"$tempout.~mirvano-Zz9Yy8.dbf", true},    // a sort's copy of a table
        {"$tempout.~mirvano-Zz9Yy8.DBT", true},    // its memo file
        {"Kunden.~mirvano-000000.cpg", true},      // a code-page file
        {"idx.~mirvano-abcdef.ntx", true},
        {"t.dbt.~mirvano-QWERTY", true},           // the table engine's own memo file
        {"t.~mirvano-abcdef.tail", true},
        {"MIRVANO.HLP.~mirvano-abcdef.tmp", true},
        {"notes.~mirvano-mine.txt", false},
        {"Budget.~mirvano-2025.xlsx", false},
        {"plain.~mirvano-FFFFFF.csv", false},
        {"short.~mirvano-abc", false},
        {"dash.~mirvano-ab-def", false},
        {"plain.csv", false},
        {"mirvano-EEEEEE.dbf", false},
    };
    for (const auto& c : cases) EXPECT_EQ(win::isRunFileName(c.name), c.own) << c.name;

    // A run's file beside an output of a long name takes a shorter one of the same shape,
    // cut between characters.
    std::string umlauts;
    while (umlauts.size() < 250) umlauts += "\xC3\xBC";
    for (const std::string& suffix : {std::string(), std::string(".dbf")}) {
        std::string made = win::runFileTemplate("/some/dir/" + umlauts, suffix);
        ASSERT_EQ(made.rfind("/some/dir/", 0), 0u);
        made.replace(made.size() - suffix.size() - 6, 6, "a1B2c3");
        const std::string name = made.substr(10);
        EXPECT_LE(name.size(), 255u) << suffix;
        EXPECT_TRUE(win::isRunFileName(name)) << name;
        EXPECT_EQ(name.find("\xC3\x2E"), std::string::npos) << "a character cut in two";
        EXPECT_EQ(name.rfind("\xC3\xBC", 0), 0u);
    }
    EXPECT_EQ(win::runFileTemplate("out.csv"), std::string("out.csv") + win::kRunFileMarker + "XXXXXX");
}

// Another run clearing away what killed runs left may open a new run file between its making and
// its lock: holding it a moment, or taking it away as stale. The maker never goes on with a file
// it does not hold under its name; the name it gave up is gone.
TEST(RunFileNames, ARunFileAnotherRunTookFirstIsMadeAgainUnderAnotherName) {
    const auto dir = mirvano_test::temp_dir("runfilemake");
    for (const bool takenAway : {false, true}) {
        SCOPED_TRACE(takenAway ? "taken away" : "held a moment");
        std::string first;
        int sweeper = -1;
        const auto contend = [&](const std::string& made) {
            if (!first.empty()) return;
            first = made;
            if (takenAway) {
                ::unlink(made.c_str());
                return;
            }
            sweeper = ::open(made.c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(sweeper, 0);
            ASSERT_TRUE(win::lockExclusive(sweeper));
        };
        std::string name = win::runFileTemplate((dir / "out.csv").string(), ".dbf");
        const int fd = win::makeHeldRunFile(name, 4, contend);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        EXPECT_NE(name, first);
        EXPECT_TRUE(win::isRunFileName(std::filesystem::path(name).filename().string())) << name;
        EXPECT_FALSE(std::filesystem::exists(first)) << first;
        ASSERT_TRUE(std::filesystem::exists(name));
        // held: another open file description of it is refused the lock
        const int other = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(other, 0);
        EXPECT_FALSE(win::lockExclusive(other));
        ::close(other);
        if (sweeper >= 0) ::close(sweeper);
        ::close(fd);
        ::unlink(name.c_str());
    }
}

}  // namespace
