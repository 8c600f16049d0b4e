#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "functions/ini.h"
#include "platform/win/profile.h"
#include "test_env.h"

namespace {

namespace fs = std::filesystem;

class IniTest : public ::testing::Test {
protected:
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name = "MIRVANO.INI") const { return (dir_ / name).string(); }
    void put(const std::string& bytes) const { std::ofstream(path(), std::ios::binary) << bytes; }
    std::string bytes() const {
        std::ifstream in(path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::path dir_ = mirvano_test::temp_dir("ini");
};

// Runs `work(0)` .. `work(count - 1)` in as many processes at once; each must give true.
void inProcesses(int count, const std::function<bool(int)>& work) {
    std::vector<pid_t> pids;
    for (int w = 0; w < count; ++w) {
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(work(w) ? 0 : 1);
        pids.push_back(pid);
    }
    for (const pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

TEST_F(IniTest, WritesByteExact) {
    struct Step {
        const char* section;
        const char* key;
        const char* value;
    };
    struct Case {
        std::string before;  // "-" for no file
        std::vector<Step> steps;
        std::string after;
    };
    const Case cases[] = {
        {"-", {{"Config", "A", "1"}}, "[Config]\r\nA=1\r\n"},
        {"[Config]\r\nA=1\r\n", {{"Other", "K", "v"}}, "[Config]\r\nA=1\r\n\r\n[Other]\r\nK=v\r\n"},
        // A name inside an existing section's name is still a new section.
        {"[Config]\r\nA=1\r\n", {{"Conf", "K", "v"}}, "[Config]\r\nA=1\r\n\r\n[Conf]\r\nK=v\r\n"},
        // A new key goes after the section's last key, before the empty line.
        {"[Config]\r\nA=1\r\n\r\n[Other]\r\nK=v\r\n", {{"config", "B", "2"}},
         "[Config]\r\nA=1\r\nB=2\r\n\r\n[Other]\r\nK=v\r\n"},
        {"[Config]\r\nA=1\r\nb = old \r\n", {{"CONFIG", "B", "new"}}, "[Config]\r\nA=1\r\nB=new\r\n"},
        // Any line end is read; the untouched lines keep theirs.
        {"[Config]\nA=1\n[X]\rY=2", {{"X", "Z", "3"}, {"Config", "A", "9"}},
         "[Config]\nA=9\n[X]\rY=2\r\nZ=3\r\n"},
        {"[Config]\r\nA=1\r\n\r\n", {{"New", "K", ""}}, "[Config]\r\nA=1\r\n\r\n[New]\r\nK=\r\n"},
        {"; comment\r\n", {{"Config", "A", "1"}}, "; comment\r\n[Config]\r\nA=1\r\n"},
        {"[Config]\r\n", {{"Config", "A", "1"}}, "[Config]\r\nA=1\r\n"},
    };
    for (const auto& c : cases) {
        fs::remove(path());
        if (c.before != "-")
            put(c.before);
        for (const auto& s : c.steps)
            EXPECT_TRUE(WRITEINISTRING(s.section, s.key, s.value, path()));
        EXPECT_EQ(bytes(), c.after) << "before: " << c.before;
    }
}

TEST_F(IniTest, ReadsTrimmedWholeValues) {
    put("[Config]\r\nA=  abc  \r\nquoted=\"x\"\r\nEmpty=\r\n[Other]\nB=2\n");
    EXPECT_EQ(GETINISTRING("Config", "A", path()), "abc");
    EXPECT_EQ(GETINISTRING("config", "a", path()), "abc");
    EXPECT_EQ(GETINISTRING("Config", "quoted", path()), "\"x\"");
    EXPECT_EQ(GETINISTRING("Config", "Empty", path()), "");
    EXPECT_EQ(GETINISTRING("Config", "B", path()), "");
    EXPECT_EQ(GETINISTRING("other", "B", path()), "2");
    EXPECT_EQ(GETINISTRING("Missing", "A", path()), "");
    EXPECT_EQ(GETINISTRING("Config", "A", path("nofile.ini")), "");

    std::string longValue;
    for (int i = 0; longValue.size() < 2000; ++i)
        longValue += "NAME" + std::to_string(i) + " = 'x' .AND. ";
    longValue.resize(1999);
    longValue += ')';
    ASSERT_TRUE(WRITEINISTRING("Config", "Filter", longValue, path()));
    EXPECT_EQ(GETINISTRING("Config", "Filter", path()), longValue);
    EXPECT_EQ(GETINISTRING("Config", "A", path()), "abc");
}

TEST_F(IniTest, WritesThroughASymbolicLink) {
    put("[Config]\r\nA=1\r\n");
    fs::create_symlink(path(), path("link.ini"));
    ASSERT_TRUE(WRITEINISTRING("Config", "A", "2", path("link.ini")));
    EXPECT_TRUE(fs::is_symlink(path("link.ini")));
    EXPECT_EQ(bytes(), "[Config]\r\nA=2\r\n");
    // A link whose file is not there yet: the file is made where it leads.
    fs::create_symlink(path("new.ini"), path("ahead.ini"));
    ASSERT_TRUE(WRITEINISTRING("Config", "B", "3", path("ahead.ini")));
    EXPECT_TRUE(fs::is_symlink(path("ahead.ini")));
    EXPECT_EQ(GETINISTRING("Config", "B", path("new.ini")), "3");
}

TEST_F(IniTest, RefusesWhatALineCannotHold) {
    put("[Config]\r\nA=1\r\n");
    EXPECT_FALSE(WRITEINISTRING("Config", "A", "two\r\nlines", path()));
    EXPECT_FALSE(WRITEINISTRING("Config", "A=B", "x", path()));
    EXPECT_FALSE(WRITEINISTRING("Con]fig", "A", "x", path()));
    EXPECT_FALSE(WRITEINISTRING("", "A", "x", path()));
    EXPECT_FALSE(WRITEINISTRING("Config", "", "x", path()));
    EXPECT_EQ(bytes(), "[Config]\r\nA=1\r\n");
    EXPECT_FALSE(WRITEINISTRING("Config", "A", "x", (dir_ / "no" / "such.ini").string()));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "no temporary file left";
}

// Several values of one section written at once land where single writes would put them, the
// file's other lines keep their bytes, and one value that no line can hold writes none.
TEST_F(IniTest, SeveralValuesAreWrittenAtOnce) {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    const struct {
        std::string before;  // "-" for no file
        const char* section;
        Entries entries;
        bool written;
        std::string after;
    } cases[] = {
        {"-", "Config", {{"A", "1"}, {"B", "2"}}, true, "[Config]\r\nA=1\r\nB=2\r\n"},
        {"[Config]\r\nA=1\r\n; note\r\n\r\n[Other]\nK=v\n", "config", {{"B", "2"}, {"a", "9"}, {"C", ""}}, true,
         "[Config]\r\na=9\r\nB=2\r\nC=\r\n; note\r\n\r\n[Other]\nK=v\n"},
        {"[Config]\r\nA=1\r\n", "New", {{"X", "1"}, {"Y", "2"}}, true, "[Config]\r\nA=1\r\n\r\n[New]\r\nX=1\r\nY=2\r\n"},
        {"[Config]\r\nA=1\r\n", "Config", {{"B", "2"}, {"C", "two\r\nlines"}}, false, "[Config]\r\nA=1\r\n"},
    };
    for (const auto& c : cases) {
        fs::remove(path());
        if (c.before != "-") put(c.before);
        EXPECT_EQ(WRITEINISTRINGS(c.section, c.entries, path()), c.written) << c.before;
        EXPECT_EQ(bytes(), c.after) << "before: " << c.before;
    }
}

// Processes that save into one file at the same moment, each its own keys again and again,
// lose none of each other's: every key is there at the end with the value of its last save.
TEST_F(IniTest, SavesOfSeveralProcessesAtOnceLoseNoKey) {
    put("[Config]\r\nKept=1\r\n\r\n[Other]\r\nK=v\r\n");
    const int writers = 4, rounds = 40, keys = 9;
    inProcesses(writers, [&](int w) {
        bool ok = true;
        for (int r = 1; r <= rounds; ++r) {
            std::vector<std::pair<std::string, std::string>> entries;
            for (int k = 0; k < keys; ++k)
                entries.emplace_back("W" + std::to_string(w) + "K" + std::to_string(k), std::to_string(r));
            ok = WRITEINISTRINGS("Config", entries, path()) && ok;
        }
        return ok;
    });
    for (int w = 0; w < writers; ++w)
        for (int k = 0; k < keys; ++k)
            EXPECT_EQ(GETINISTRING("Config", "W" + std::to_string(w) + "K" + std::to_string(k), path()),
                      std::to_string(rounds));
    EXPECT_EQ(GETINISTRING("Config", "Kept", path()), "1");
    EXPECT_EQ(GETINISTRING("Other", "K", path()), "v");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "no temporary file left";
}

// A settings file the user may not write (mode 0444, a way to freeze settings) is not written,
// though its folder would take a new file renamed over it: the write gives FALSE and the file
// keeps its bytes. The mode decides: the superuser, whom the system lets write it, leaves it as
// it is too; and an unprivileged user (a child that drops the superuser's ids), whom the system
// does not let write it, is refused as well.
TEST_F(IniTest, AFileTheUserMayNotWriteIsNotWritten) {
    const std::string frozen = "[Config]\r\nA=1\r\n";
    put(frozen);
    const uid_t nobody = 65534;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(dir_.c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chown(path().c_str(), nobody, nobody), 0);
    }
    fs::permissions(path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The mode decides, not whether this user could write: the superuser, whom the system lets
    // write any file, keeps it as it is too.
    EXPECT_FALSE(WRITEINISTRING("Config", "A", "2", path()));
    EXPECT_FALSE(WRITEINISTRINGS("Config", {{"A", "2"}, {"B", "3"}}, path()));
    EXPECT_EQ(bytes(), frozen);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(3);
        const bool one = WRITEINISTRING("Config", "A", "2", path());
        const bool several = WRITEINISTRINGS("Config", {{"A", "2"}, {"B", "3"}}, path());
        ::_exit((one ? 1 : 0) | (several ? 2 : 0));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a single value written, 2: several written, 3: no unprivileged user";
    EXPECT_EQ(bytes(), frozen);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "no temporary file left";
}

// A file the user may write is written, also where no new file can take its place: a folder he
// may not write to (reached straight or through a link from his own), or another user's file
// in a folder whose sticky bit keeps him from renaming over it. It is written where it lies,
// the same file with the new bytes and every other key kept; and a file he may not write there
// stays as it was. Run as an unprivileged user, as only the superuser makes these folders.
TEST_F(IniTest, AFileTheUserMayWriteIsWrittenWhereNoNewFileCanTakeItsPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "the folders of other users need the superuser to be made";
    const uid_t nobody = 65534;
    // The new text is the shorter, so that no part of the old one may stay behind it.
    const std::string before = "[Config]\r\nA=a long value the save shortens\r\nKept=1\r\n\r\n[Other]\r\nK=v\r\n";
    const std::string after = "[Config]\r\nA=2\r\nKept=1\r\nB=3\r\n\r\n[Other]\r\nK=v\r\n";
    const struct {
        const char* what;
        fs::perms folder;
        fs::perms file;
        bool viaLink;  // named through a link in a folder of the user's own
        bool written;
    } cases[] = {
        {"a folder the user may not write to", fs::perms(0755), fs::perms(0666), false, true},
        {"the same, through a link from his own folder", fs::perms(0755), fs::perms(0666), true, true},
        {"another user's file in a sticky folder", fs::perms(01777), fs::perms(0666), false, true},
        {"a file he may not write in such a folder", fs::perms(0755), fs::perms(0644), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        const fs::path folder = dir_ / "folder", own = dir_ / "own", file = folder / "MIRVANO.INI";
        fs::create_directories(folder);
        fs::create_directories(own);
        ASSERT_EQ(::chown(own.c_str(), nobody, nobody), 0);
        std::ofstream(file, std::ios::binary) << before;
        fs::permissions(file, c.file);
        fs::permissions(folder, c.folder);
        const std::string name = c.viaLink ? (own / "MIRVANO.INI").string() : file.string();
        if (c.viaLink) {
            ASSERT_EQ(::symlink(file.c_str(), name.c_str()), 0);
        }
        struct stat was {};
        ASSERT_EQ(::stat(file.c_str(), &was), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(3);
            const bool several = WRITEINISTRINGS("Config", {{"A", "2"}, {"B", "3"}}, name);
            ::_exit(several ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 3) << "no unprivileged user";
        EXPECT_EQ(WEXITSTATUS(status), c.written ? 1 : 0) << "1: written";
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), c.written ? after : before);
        struct stat is {};
        ASSERT_EQ(::stat(file.c_str(), &is), 0);
        EXPECT_EQ(is.st_ino, was.st_ino) << "the file was replaced";
        EXPECT_EQ(is.st_mode, was.st_mode);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "a file was left beside it";
        fs::permissions(folder, fs::perms(0755));
    }
    // Written where it lies by several processes at once, each save is whole and keeps the
    // others' keys: the lock holds over the rewrite as over a replacement.
    const fs::path folder = dir_ / "folder", file = folder / "MIRVANO.INI";
    fs::remove_all(dir_);
    fs::create_directories(folder);
    std::ofstream(file, std::ios::binary) << before;
    fs::permissions(file, fs::perms(0666));
    const int writers = 3, rounds = 20;
    inProcesses(writers, [&](int w) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) return false;
        bool ok = true;
        for (int r = 1; r <= rounds; ++r)
            ok = WRITEINISTRINGS("Config", {{"W" + std::to_string(w), std::to_string(r)}, {"A", std::string(size_t(r % 7), 'x')}},
                                 file.string()) && ok;
        return ok;
    });
    for (int w = 0; w < writers; ++w) EXPECT_EQ(GETINISTRING("Config", "W" + std::to_string(w), file.string()), std::to_string(rounds));
    EXPECT_EQ(GETINISTRING("Config", "Kept", file.string()), "1");
    EXPECT_EQ(GETINISTRING("Other", "K", file.string()), "v");
    EXPECT_EQ(GETINISTRING("Config", "A", file.string()).find_first_not_of('x'), std::string::npos);
}

// A saved file keeps what the user gave it: its mode, and its owner and group where the saver
// may give them (a root save of a user's settings leaves them his); and a name as long as a
// folder takes is saved too, though the file is written beside it first.
TEST_F(IniTest, ASavedFileKeepsItsModeAndOwnerAndANameOfAnyLength) {
    put("[Config]\r\nA=1\r\n");
    fs::permissions(path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const bool root = ::geteuid() == 0;
    if (root) ASSERT_EQ(::chown(path().c_str(), 65534, 65534), 0);
    ASSERT_TRUE(WRITEINISTRING("Config", "A", "2", path()));
    EXPECT_EQ(bytes(), "[Config]\r\nA=2\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    const std::string longest = (dir_ / std::string(255, 'n')).string();
    ASSERT_TRUE(WRITEINISTRING("Config", "A", "3", longest));
    EXPECT_TRUE(WRITEINISTRING("Config", "B", "4", longest));
    EXPECT_EQ(GETINISTRING("Config", "A", longest), "3");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2) << "no temporary file left";
}

// A process that keeps the settings file locked (hung, or a tool that locked it and stopped)
// keeps a save from ending for its patience only: the save then fails, the file as it was, and
// succeeds once the lock is let go.
TEST_F(IniTest, ALockKeptByAnotherProcessFailsTheSaveAfterAWhile) {
    const std::string before = "[Config]\r\nA=1\r\n";
    put(before);
    const auto old = win::setProfileLockPatience(std::chrono::milliseconds(200));
    const int holder = ::open(path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WRITEINISTRING("Config", "A", "2", path()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(bytes(), before);
    ::close(holder);
    EXPECT_TRUE(WRITEINISTRING("Config", "A", "2", path()));
    EXPECT_EQ(bytes(), "[Config]\r\nA=2\r\n");
    win::setProfileLockPatience(old);
}

// A file written in code page 1252 (as the platform the program's design assumes writes
// settings files, and as editors there save them) is read as 1252, so that it means what its
// author wrote; a write into it writes the whole file anew in UTF-8, its other sections and keys
// converted, so that no file holds text of both. A UTF-8 file keeps its bytes where no key
// changes, and a value whose bytes are not UTF-8 is not written.
TEST_F(IniTest, AFileInCodePage1252IsReadAsItAndWrittenAnewInUtf8) {
    const struct {
        const char* what;
        std::string before;
        std::string filter;  // the value of Filter as read, in UTF-8
        std::string after;   // the file once B=2 is written
    } cases[] = {
        {"code page 1252", "[Config]\r\nFilter=NAME = 'J\xF6' .OR. '\xFC' $ NAME\r\n\r\n[Other]\r\nK=Stra\xDF" "e \x80\r\n",
         "NAME = 'Jö' .OR. 'ü' $ NAME", "[Config]\r\nFilter=NAME = 'Jö' .OR. 'ü' $ NAME\r\nB=2\r\n\r\n[Other]\r\nK=Straße €\r\n"},
        {"UTF-8", "[Config]\r\nFilter=NAME = 'Jö'\r\n\r\n[Other]\r\nK=Straße\r\n", "NAME = 'Jö'",
         "[Config]\r\nFilter=NAME = 'Jö'\r\nB=2\r\n\r\n[Other]\r\nK=Straße\r\n"},
        {"code page 1252 after a byte-order mark", "\xEF\xBB\xBF[Config]\r\nFilter=M\xFCller\r\n", "Müller",
         "\xEF\xBB\xBF[Config]\r\nFilter=Müller\r\nB=2\r\n"},
        {"1252 bytes that look like a UTF-8 lead", "[Config]\nFilter=\xC3\n", "Ã", "[Config]\nFilter=Ã\nB=2\r\n"},
        // A line an ANSI editor added to a UTF-8 file, or a name an earlier build stored in
        // 1252: each line means what its author wrote, and the write makes the file UTF-8.
        {"UTF-8 with one line of 1252", "[Config]\r\nFilter=NAME = 'Jö'\r\nPath=/daten/M\xFCller\r\n",
         "NAME = 'Jö'", "[Config]\r\nFilter=NAME = 'Jö'\r\nPath=/daten/Müller\r\nB=2\r\n"},
        {"1252 in a file of UTF-8 lines", "\xEF\xBB\xBF[Config]\r\nNote=Grüße\r\nFilter=J\xF6rg\r\n", "Jörg",
         "\xEF\xBB\xBF[Config]\r\nNote=Grüße\r\nFilter=Jörg\r\nB=2\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(c.before);
        EXPECT_EQ(GETINISTRING("Config", "Filter", path()), c.filter);
        EXPECT_EQ(IniFileCopy(path()).GETINISTRING("Config", "Filter"), c.filter);
        ASSERT_TRUE(WRITEINISTRING("Config", "B", "2", path()));
        EXPECT_EQ(bytes(), c.after);
        EXPECT_EQ(GETINISTRING("Config", "Filter", path()), c.filter);
    }
    // A value of bytes of another encoding would make the file one of two.
    put("[Config]\r\nA=1\r\n");
    EXPECT_FALSE(WRITEINISTRING("Config", "A", "M\xFCller", path()));
    EXPECT_FALSE(WRITEINISTRINGS("Config", {{"B", "2"}, {"A", "M\xFCller"}}, path()));
    EXPECT_EQ(bytes(), "[Config]\r\nA=1\r\n");
    EXPECT_EQ(win::profileValueFault("M\xFCller"), win::ProfileValueFault::NotUtf8);
    EXPECT_EQ(win::profileValueFault("Müller\n"), win::ProfileValueFault::LineBreak);
    EXPECT_EQ(win::profileValueFault("Müller"), win::ProfileValueFault::None);
}

// A file larger than an INI file is (another program's data named in its place) holds no
// values and takes none: refused from its size, unread and as it was; a settings file of a few
// megabytes (a long filter) is read and written as any other.
TEST_F(IniTest, AFileLargerThanAnIniFileIsNeitherReadNorWritten) {
    std::string filter = "NAME = 'x'";
    while (filter.size() < 4'000'000) filter += " .or. NAME = 'Anna'";
    put("[Config]\r\nProgIdent=mirvano\r\nFilter=" + filter + "\r\n");
    EXPECT_EQ(GETINISTRING("Config", "Filter", path()), filter);
    ASSERT_TRUE(WRITEINISTRING("Config", "B", "2", path()));
    EXPECT_EQ(GETINISTRING("Config", "Filter", path()), filter);

    // The same file grown past the limit (a hole, so no disk is used).
    const uintmax_t size = fs::file_size(path());
    fs::resize_file(path(), win::kMaxProfileBytes + 1);
    EXPECT_EQ(GETINISTRING("Config", "ProgIdent", path()), "");
    EXPECT_EQ(IniFileCopy(path()).GETINISTRING("Config", "ProgIdent"), "");
    EXPECT_TRUE(win::GetPrivateProfileSectionNames(path()).empty());
    EXPECT_FALSE(WRITEINISTRING("Config", "B", "3", path()));
    EXPECT_EQ(fs::file_size(path()), win::kMaxProfileBytes + 1);
    fs::resize_file(path(), size);
    EXPECT_EQ(GETINISTRING("Config", "B", path()), "2");
}

// A write that would make the file larger than a read takes is refused (errno EFBIG), the file
// as it was, as every setting in it would be lost to the next read: a key added to a file at
// the limit, a value grown past it, and a file of 1252 letters that the UTF-8 rewrite makes
// larger (each letter of 0x80 to 0xFF takes two or three bytes). A write that stays within
// the limit, up to its last byte, is made.
TEST_F(IniTest, AWriteThatWouldMakeTheFileTooLargeToReadIsRefused) {
    const std::string head = "[Config]\r\nA=1\r\n";
    auto fill = [&](char byte, uint64_t size) {
        std::string text = head;
        while (text.size() + 2 < size) text += std::string(std::min<uint64_t>(78, size - text.size() - 2), byte) + "\r\n";
        text.append(size - text.size(), '\n');
        return text;
    };
    const struct {
        const char* what;
        std::string before;
        std::pair<std::string, std::string> key;
        bool written;
    } cases[] = {
        {"a new key in a file at the limit", fill(';', win::kMaxProfileBytes), {"B", "2"}, false},
        {"a new key that just fits", fill(';', win::kMaxProfileBytes - 5), {"B", "2"}, true},
        {"a value grown past the limit", fill(';', win::kMaxProfileBytes - 5), {"A", "1234567"}, false},
        {"9 MiB of 1252 letters written anew in UTF-8", fill('\xE9', 9u << 20), {"A", "2"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.before.size(), win::kMaxProfileBytes);
        put(c.before);
        errno = 0;
        EXPECT_EQ(WRITEINISTRING("Config", c.key.first, c.key.second, path()), c.written);
        if (c.written) {
            EXPECT_EQ(GETINISTRING("Config", c.key.first, path()), c.key.second);
            EXPECT_LE(fs::file_size(path()), win::kMaxProfileBytes);
        } else {
            EXPECT_EQ(errno, EFBIG);
            EXPECT_TRUE(bytes() == c.before) << "the file changed";
            EXPECT_EQ(GETINISTRING("Config", "A", path()), "1");
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "no temporary file left";
    }
    // Several values at once are refused whole.
    put(fill(';', win::kMaxProfileBytes - 5));
    EXPECT_FALSE(WRITEINISTRINGS("Config", {{"A", "2"}, {"B", "2"}, {"C", "3"}}, path()));
    EXPECT_EQ(GETINISTRING("Config", "A", path()), "1");
    // A new file that would be larger than the limit is not made.
    fs::remove(path());
    EXPECT_FALSE(WRITEINISTRING("Config", "A", std::string(win::kMaxProfileBytes, 'x'), path()));
    EXPECT_FALSE(fs::exists(path()));
}

// Writes made together (the exit's: the window's place, then the settings) wait for a lock
// another process keeps at most once, for the patience of one write in all: the second gives
// up at once where the first waited its patience out.
TEST_F(IniTest, WritesMadeTogetherWaitForALockOnce) {
    put("[Config]\r\nA=1\r\n");
    const auto old = win::setProfileLockPatience(std::chrono::milliseconds(1500));
    const int holder = ::open(path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const auto start = std::chrono::steady_clock::now();
    {
        const IniWritesTogether scope;
        EXPECT_FALSE(WRITEINISTRING("Config", "Fenster", "1", path()));
        EXPECT_FALSE(WRITEINISTRINGS("Config", {{"A", "2"}}, path()));
    }
    const auto together = std::chrono::steady_clock::now() - start;
    EXPECT_GE(together, std::chrono::milliseconds(1500));
    // Two waits would take twice the patience.
    EXPECT_LT(together, std::chrono::milliseconds(2500));
    ::close(holder);
    EXPECT_EQ(bytes(), "[Config]\r\nA=1\r\n");
    win::setProfileLockPatience(old);
}

// A settings name that leads to a named pipe or a device holds no values and takes none: no
// read waits for a writer of the pipe, and the device stays a device where a file renamed over
// it would take its place (as root, /dev/null's). The calls run in a child whose alarm ends a
// wait that never ends.
TEST_F(IniTest, APipeOrADeviceIsNeitherReadNorWritten) {
    struct Case {
        const char* what;
        std::function<bool()> make;  // false: it cannot be made here
        const char* name;            // the name given
        const char* node;            // what must stay as it was
        mode_t kind;
    };
    const std::string pipe = path("pipe.ini"), device = path("null.ini");
    const Case cases[] = {
        {"a named pipe", [&] { return ::mkfifo(pipe.c_str(), 0666) == 0; }, "pipe.ini", "pipe.ini", S_IFIFO},
        {"a link to a named pipe",
         [&] { return ::mkfifo(pipe.c_str(), 0666) == 0 && ::symlink(pipe.c_str(), path("link.ini").c_str()) == 0; },
         "link.ini", "pipe.ini", S_IFIFO},
        // A null device of the test's own: only the superuser makes one.
        {"a device", [&] { return ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }, "null.ini", "null.ini",
         S_IFCHR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (!c.make()) {
            std::printf("skipped: %s cannot be made here\n", c.what);
            continue;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::alarm(10);
            const bool read = !GETINISTRING("Config", "A", path(c.name)).empty();
            const bool one = WRITEINISTRING("Config", "A", "1", path(c.name));
            const bool several = WRITEINISTRINGS("Config", {{"A", "1"}, {"B", "2"}}, path(c.name));
            ::_exit((read ? 1 : 0) | (one ? 2 : 0) | (several ? 4 : 0));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) << "a call waited for a writer of the pipe";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "1: a value read, 2: one written, 4: several written";
        struct stat st {};
        EXPECT_TRUE(::lstat(path(c.node).c_str(), &st) == 0 && (st.st_mode & S_IFMT) == c.kind) << "it is no longer what it was";
        for (const auto& e : fs::directory_iterator(dir_))
            EXPECT_EQ(e.path().filename().string().find(".ini."), std::string::npos) << "left: " << e.path();
    }
}

// A copy of the file (a settings load reads every key from one) holds the values as the file
// held them when it was read, blanks at both ends removed as GETINISTRING removes them, while
// GETINISTRING reads the file as it stands at each call.
TEST_F(IniTest, ACopyOfTheFileHoldsItsValuesAsTheyWereWhenItWasRead) {
    put("[Other]\r\nA=other\r\n[Config]\r\nA=  M\xFCller  \r\nB=2\r\n");
    const IniFileCopy copy(path());
    put("[Config]\r\nA=new\r\n");
    EXPECT_EQ(copy.GETINISTRING("Config", "A"), "Müller");
    EXPECT_EQ(copy.GETINISTRING("config", "b"), "2");
    EXPECT_EQ(copy.GETINISTRING("Config", "C"), "");
    EXPECT_EQ(GETINISTRING("Config", "A", path()), "new");
    EXPECT_EQ(IniFileCopy(path("missing.ini")).GETINISTRING("Config", "A"), "");
    EXPECT_EQ(IniFileCopy("").GETINISTRING("Config", "A"), "");
}

// Under a umask that takes every write bit (0222) a new file is made without them. A file the
// write itself made is no file its owner froze: it is written, with the mode the umask gives
// (0444), or removed again where the write fails (a value past the size limit), never left
// empty; the next write finds a file without write bits and keeps it as it is. As this user and
// as an unprivileged one, whom the mode binds from the start (the superuser only where none can
// be taken).
TEST_F(IniTest, AFileTheWriteMakesUnderAUmaskWithoutWriteBitsIsWrittenOrTakenAway) {
    const uid_t nobody = 65534;
    if (::geteuid() == 0) ASSERT_EQ(::chown(dir_.c_str(), nobody, nobody), 0);
    for (const bool unprivileged : {false, true}) {
        SCOPED_TRACE(unprivileged ? "an unprivileged user" : "this user");
        fs::remove(path());
        fs::remove(path("big.ini"));
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (unprivileged && ::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
                ::_exit(8);
            ::umask(0222);
            int fails = 0;
            if (!WRITEINISTRINGS("Config", {{"A", "1"}, {"B", "2"}}, path())) fails |= 1;
            if (WRITEINISTRING("Config", "A", "3", path()) ||
                win::lastProfileWriteFault() != win::ProfileWriteFault::WriteProtected)
                fails |= 2;
            if (WRITEINISTRING("Config", "A", std::string(win::kMaxProfileBytes, 'x'), path("big.ini")) ||
                win::lastProfileWriteFault() != win::ProfileWriteFault::TooLarge)
                fails |= 4;
            ::_exit(fails);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the new file not written, 2: written again, 4: the failed write "
                                             "not told by its size, 8: no unprivileged user";
        EXPECT_EQ(bytes(), "[Config]\r\nA=1\r\nB=2\r\n");
        struct stat st {};
        ASSERT_EQ(::stat(path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0444u);
        EXPECT_FALSE(fs::exists(path("big.ini"))) << "the file the failed write made was left";
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "a temporary file left";
    }
}

}  // namespace
