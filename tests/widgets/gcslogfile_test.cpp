// The text log file: line format, appending, reading back, and failures reported.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "test_env.h"
#include "widgets/gcslogfile.h"

using namespace widgets;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

const rt::Value T(true), F(false), NIL;

}  // namespace

TEST(GcsLogFile, LinesAreComposedFromTheFlags) {
    const fs::path dir = mirvano_test::temp_dir("log");
    struct Case {
        rt::Value crlf, date, time;
        std::string pattern;  // for two writes "a" and "b"
    } cases[] = {
        {NIL, NIL, NIL, "a\r\nb\r\n"},
        {F, NIL, NIL, "ab"},
        {T, T, F, "\\d{8} a\r\n\\d{8} b\r\n"},
        {T, F, T, "\\d\\d:\\d\\d:\\d\\d a\r\n\\d\\d:\\d\\d:\\d\\d b\r\n"},
        {T, T, T, "(\\d{8} \\d\\d:\\d\\d:\\d\\d [ab]\r\n){2}"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path p = dir / ("f" + std::to_string(n++) + ".log");
        GCSLOGFILE log(rt::Value(p.string()), c.crlf, c.date, c.time);
        ASSERT_TRUE(log.ISOPEN());
        EXPECT_TRUE(log.WRITE(rt::Value("a")));
        EXPECT_TRUE(log.WRITE(rt::Value("b")));
        EXPECT_EQ(log.BUFFER(), "");
        EXPECT_TRUE(log.CLOSE());
        EXPECT_TRUE(std::regex_match(slurp(p), std::regex(c.pattern))) << slurp(p);
    }
    // No text: only the stamps and the line end.
    const fs::path e = dir / "empty.log";
    GCSLOGFILE log(rt::Value(e.string()));
    EXPECT_TRUE(log.WRITE());
    EXPECT_TRUE(log.WRITELINE(rt::Value("w")));
    log.CLOSE();
    EXPECT_EQ(slurp(e), "\r\nw\r\n");
}

TEST(GcsLogFile, AppendsOrEmptiesAndDefaultsToTestLog) {
    const fs::path dir = mirvano_test::temp_dir("logappend");
    const fs::path p = dir / "app.log";
    put(p, "old\r\n");
    {
        GCSLOGFILE log(rt::Value(p.string()));
        EXPECT_TRUE(log.WRITE(rt::Value("new")));
        EXPECT_TRUE(log.CLOSE());
        EXPECT_TRUE(log.CLOSE());  // twice is fine
    }
    EXPECT_EQ(slurp(p), "old\r\nnew\r\n");
    {
        GCSLOGFILE log(rt::Value(p.string()), NIL, NIL, NIL, F);
        EXPECT_EQ(log.SIZE(), 0);
    }
    const fs::path cwd = fs::current_path();
    fs::current_path(dir);
    {
        GCSLOGFILE log;
        EXPECT_EQ(log.FILENAME(), "Test.log");
        log.WRITE(rt::Value("a"));
    }
    fs::current_path(cwd);
    EXPECT_EQ(slurp(dir / "Test.log"), "a\r\n");
}

TEST(GcsLogFile, ABackslashNameKeepsOrEmptiesTheFileTheRuntimeOpens) {
    // "sub\\app.log" names the file sub/app.log, for the existence test as for the open.
    const fs::path dir = mirvano_test::temp_dir("logbackslash");
    fs::create_directories(dir / "sub");
    struct Case {
        rt::Value append;
        std::string expected;
    } cases[] = {
        {NIL, "old\r\nnew\r\n"},
        {T, "old\r\nnew\r\n"},
        {F, "new\r\n"},
    };
    const fs::path cwd = fs::current_path();
    fs::current_path(dir);
    for (const Case& c : cases) {
        put(dir / "sub" / "app.log", "old\r\n");
        {
            GCSLOGFILE log(rt::Value("sub\\app.log"), NIL, NIL, NIL, c.append);
            EXPECT_TRUE(log.ISOPEN());
            EXPECT_TRUE(log.WRITE(rt::Value("new")));
            EXPECT_TRUE(log.CLOSE());
        }
        EXPECT_EQ(slurp(dir / "sub" / "app.log"), c.expected);
    }
    // A new file under such a name is created where the runtime puts it.
    {
        GCSLOGFILE log(rt::Value("sub\\fresh.log"));
        EXPECT_TRUE(log.WRITE(rt::Value("x")));
    }
    fs::current_path(cwd);
    EXPECT_EQ(slurp(dir / "sub" / "fresh.log"), "x\r\n");
    EXPECT_FALSE(fs::exists(dir / "sub\\app.log"));
}

TEST(GcsLogFile, ReadsBackMovesAndCounts) {
    const fs::path p = mirvano_test::temp_dir("logread") / "r.log";
    GCSLOGFILE log(rt::Value(p.string()), NIL, NIL, NIL, NIL, rt::Value(4));
    log.WRITE(rt::Value("first"));
    log.WRITE(rt::Value("2"));
    log.WRITE(rt::Value("three"));
    EXPECT_TRUE(log.ISEOF());
    EXPECT_EQ(log.READLINE(), "");
    log.GOTOP();
    EXPECT_FALSE(log.ISEOF());
    EXPECT_EQ(log.READLINE(), "firs");  // the line limit
    EXPECT_EQ(log.LASTERROR(), 0u);
    log.GOTOP();
    EXPECT_EQ(log.LINECOUNT(), 3u);
    EXPECT_EQ(log.LINECOUNT(), 0u);
    EXPECT_EQ(log.SIZE(), 17);
    EXPECT_FALSE(log.SEEK(rt::Value(0)));
    EXPECT_TRUE(log.SEEK(rt::Value(-7), rt::Value(2)));
    EXPECT_EQ(log.READLINE(), "thre");
    EXPECT_TRUE(log.SEEK(rt::Value(0), rt::Value(0)));
    log.GOBOTTOM();
    EXPECT_TRUE(log.ISEOF());
}

TEST(GcsLogFile, FailuresAreReportedAndNothingIsLost) {
    // A file that cannot be created: not open, the error kept; every call fails cleanly.
    GCSLOGFILE bad(rt::Value("/nonexistent-dir-for-log/x.log"));
    EXPECT_FALSE(bad.ISOPEN());
    EXPECT_NE(bad.LASTERROR(), 0u);
    EXPECT_FALSE(bad.WRITE(rt::Value("lost?")));
    EXPECT_EQ(bad.BUFFER(), "lost?\r\n");
    EXPECT_FALSE(bad.WRITELINE(rt::Value("x")));
    EXPECT_EQ(bad.READLINE(), "");
    EXPECT_TRUE(bad.CLOSE());

    // A device that refuses every write: the line stays pending and is reported.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "/dev/full is missing";
    GCSLOGFILE full(rt::Value("/dev/full"));
    ASSERT_TRUE(full.ISOPEN());
    EXPECT_FALSE(full.WRITE(rt::Value("one")));
    EXPECT_EQ(full.LASTERROR(), static_cast<uint32_t>(ENOSPC));
    EXPECT_FALSE(full.WRITE(rt::Value("two")));
    EXPECT_EQ(full.BUFFER(), "one\r\ntwo\r\n");
    EXPECT_FALSE(full.WRITELINE(rt::Value("three")));
    EXPECT_FALSE(full.CLOSE());  // the pending lines could not be written
    EXPECT_FALSE(full.ISOPEN());

    // A write cut short by the file size limit: told as a failure, the unwritten rest pending.
    const fs::path limited = mirvano_test::temp_dir("logshort") / "short.log";
    put(limited, "old\r\n");
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8, 8};  // three bytes beyond the old line
        GCSLOGFILE log(rt::Value(limited.string()));
        const bool told = ::setrlimit(RLIMIT_FSIZE, &limit) == 0 && !log.WRITE(rt::Value("abcdef")) &&
                          log.LASTERROR() == uint32_t(EFBIG) && log.BUFFER() == "def\r\n";
        ::_exit(told ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the short write was not told";
    EXPECT_EQ(slurp(limited), "old\r\nabc");
}

namespace {

constexpr int kLinesEach = 10000;
const std::string kFiller(60, '.');

// A writer's lines, stamped with the date and the time: "<writer><number> <filler>".
bool writeLines(const fs::path& p, char writer) {
    GCSLOGFILE log(rt::Value(p.string()), T, T, T);
    bool all = log.ISOPEN();
    for (int i = 0; i < kLinesEach; ++i) all = log.WRITE(rt::Value(writer + std::to_string(i) + " " + kFiller)) && all;
    return log.CLOSE() && all;
}

// Every line of writers a and b is in the file once and whole, and nothing else is.
void expectEveryLineOnceAndWhole(const fs::path& p) {
    const std::string bytes = slurp(p);
    std::set<std::string> seen;
    size_t garbled = 0, twice = 0, at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = bytes.substr(at, end - at);
        at = end + 2;
        static const std::regex whole("\\d{8} \\d\\d:\\d\\d:\\d\\d ([ab]\\d+) \\.{60}");
        std::smatch m;
        if (!std::regex_match(line, m, whole)) {
            ++garbled;
            continue;
        }
        if (!seen.insert(m[1]).second) ++twice;
    }
    EXPECT_EQ(garbled, 0u);
    EXPECT_EQ(twice, 0u);
    EXPECT_EQ(seen.size(), size_t(2 * kLinesEach));
}

}  // namespace

// Two programs, and two objects of one program, append to one log at once, each starting
// before the file is there: every WRITE succeeds and every line is in the file once and whole.
TEST(GcsLogFile, WritersAppendingAtOnceKeepEveryLineOnceAndWhole) {
    const fs::path dir = mirvano_test::temp_dir("logwriters");
    {
        const fs::path p = dir / "processes.log";
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        pid_t writers[2];
        for (int k = 0; k < 2; ++k) {
            writers[k] = ::fork();
            ASSERT_GE(writers[k], 0);
            if (writers[k] == 0) {
                ::close(go[1]);
                char c;
                while (::read(go[0], &c, 1) < 0) {
                }
                ::_exit(writeLines(p, k == 0 ? 'a' : 'b') ? 0 : 1);
            }
        }
        ::close(go[0]);
        ::close(go[1]);  // both start now
        for (const pid_t writer : writers) {
            int status = 0;
            ASSERT_EQ(::waitpid(writer, &status, 0), writer);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a WRITE failed";
        }
        expectEveryLineOnceAndWhole(p);
    }
    {
        const fs::path p = dir / "objects.log";
        std::atomic<bool> go{false};
        bool ok[2] = {false, false};
        auto run = [&](int k) {
            while (!go) std::this_thread::yield();
            ok[k] = writeLines(p, k == 0 ? 'a' : 'b');
        };
        std::thread a(run, 0), b(run, 1);
        go = true;
        a.join();
        b.join();
        EXPECT_TRUE(ok[0] && ok[1]) << "a WRITE failed";
        expectEveryLineOnceAndWhole(p);
    }
}

// A log on a named pipe that nobody reads: the WRITE the pipe has no room for fails at once,
// its line kept pending, rather than waiting for ever; a reader that comes gets every line
// written whole, and the pending line with the next WRITE.
TEST(GcsLogFile, ANamedPipeNobodyReadsFailsAWriteAndNeverWaits) {
    const fs::path fifo = mirvano_test::temp_dir("logfifo") / "log.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto line = [](int i) { return std::to_string(i) + " " + std::string(1000, 'x'); };
    int report[2], go[2];
    ASSERT_EQ(::pipe(report), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::alarm(10);  // a WRITE that waits ends the writer here
        GCSLOGFILE log(rt::Value(fifo.string()));
        int written = 0;
        while (written < 1000 && log.WRITE(rt::Value(line(written)))) ++written;
        const bool told = log.LASTERROR() == uint32_t(EAGAIN) && log.BUFFER() == line(written) + "\r\n";
        char c;
        if (::write(report[1], &written, sizeof written) != sizeof written || ::read(go[0], &c, 1) != 1) ::_exit(2);
        ::_exit(told && log.WRITE(rt::Value(line(written + 1))) && log.CLOSE() ? 0 : 1);
    }
    ::close(report[1]);
    ::close(go[0]);
    int written = -1;
    ASSERT_EQ(::read(report[0], &written, sizeof written), ssize_t(sizeof written)) << "the writer waited for ever";
    EXPECT_LT(written, 1000);
    // The reader comes: what the pipe holds, then what the writer writes until it ends.
    const int in = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(in, 0);
    std::string got;
    char buf[65536];
    for (ssize_t n; (n = ::read(in, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    for (ssize_t n; (n = ::read(in, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    ::close(in);
    std::string expected;
    for (int i = 0; i <= written + 1; ++i) expected += line(i) + "\r\n";
    EXPECT_EQ(got, expected);
}

// A log of another user in a shared folder such as /tmp (sticky, everyone may write there),
// which that user lets everyone write to, is opened and appended to, or emptied, also where
// the system keeps a program from creating over another user's file in such a folder
// (fs.protected_regular, on by default on many systems): a log that is there is not created.
TEST(GcsLogFile, AnotherUsersLogInASharedFolderIsOpened) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving the log another owner needs root";
    std::string protect;
    std::ifstream("/proc/sys/fs/protected_regular") >> protect;
    if (protect.empty() || protect == "0") GTEST_SKIP() << "this system does not protect files in shared folders";
    const fs::path dir = mirvano_test::temp_dir("logshared");
    fs::permissions(dir, fs::perms::all | fs::perms::sticky_bit);
    for (const bool append : {true, false}) {
        const fs::path log = dir / (append ? "append.log" : "empty.log");
        put(log, "old\r\n");
        fs::permissions(log, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                 fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
        ASSERT_EQ(::chown(log.c_str(), 65534, 65534), 0);
        {
            GCSLOGFILE l(rt::Value(log.string()), T, F, F, rt::Value(append));
            EXPECT_TRUE(l.ISOPEN()) << log << ": error " << l.LASTERROR();
            EXPECT_TRUE(l.WRITE(rt::Value("new")));
        }
        EXPECT_EQ(slurp(log), append ? "old\r\nnew\r\n" : "new\r\n") << log;
    }
}

// A log whose name leads to a device without an end (/dev/zero, /dev/urandom) counts the
// lines up to its end as it was when the count began, and never reads on for ever; a growing
// file too is counted up to the size it had then. Counted in a child of its own, so a count
// that would not end fails the test instead of hanging it.
TEST(GcsLogFile, ALineCountEndsOnADeviceWithoutAnEnd) {
    for (const char* device : {"/dev/zero", "/dev/urandom"}) {
        if (!fs::exists(device)) continue;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(5);
            GCSLOGFILE log{rt::Value(std::string(device))};
            const bool ended = log.ISOPEN() && log.LINECOUNT() == 0 && log.ISEOF();
            ::_exit(ended ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << device << (WIFSIGNALED(status) ? ": the count did not end" : ": wrong count");
    }
}
