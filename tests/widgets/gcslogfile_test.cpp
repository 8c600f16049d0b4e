// The text log file: line format, appending, reading back, and failures reported.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/runtime/files.h"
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

// Writes "new" through a runtime handle and closes it; whether the handle was one, with the
// runtime's error where not.
bool writeNew(int handle, uint32_t& error) {
    error = static_cast<uint32_t>(rt::FError());
    if (handle < 0) return false;
    rt::FWrite(handle, "new");
    rt::FClose(handle);
    return true;
}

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

// A log on a named pipe that nobody reads: the WRITE the pipe has no room for fails once its
// wait has passed, its line kept pending, rather than waiting for ever; a reader that comes
// gets every line written whole, and the pending line with the next WRITE.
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

namespace {

// A plain reader of a named pipe: cat, writing what it reads into `out`.
pid_t catInto(const fs::path& fifo, const fs::path& out) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::dup2(fd, 1) < 0) ::_exit(126);
        ::execlp("cat", "cat", fifo.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

}  // namespace

// A log on a named pipe that a collector reads: every one of many lines reaches it, whether
// written by WRITELINE or by WRITE, as fast as the writer goes; a write waits for the reader to
// make room in the pipe.
TEST(GcsLogFile, EveryLineReachesAPlainReaderOfANamedPipe) {
    constexpr int kLines = 200000;
    const fs::path dir = mirvano_test::temp_dir("logfiforeader");
    for (const bool writeLine : {true, false}) {
        SCOPED_TRACE(writeLine ? "WRITELINE" : "WRITE");
        const fs::path fifo = dir / (writeLine ? "writeline.fifo" : "write.fifo");
        const fs::path out = dir / (writeLine ? "writeline.out" : "write.out");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        GCSLOGFILE log(rt::Value(fifo.string()));
        ASSERT_TRUE(log.ISOPEN());
        const pid_t reader = catInto(fifo, out);
        ASSERT_GT(reader, 0);
        std::string expected;
        int failed = 0;
        for (int i = 0; i < kLines; ++i) {
            const std::string text = std::to_string(i) + " " + kFiller;
            expected += text + "\r\n";
            if (!(writeLine ? log.WRITELINE(rt::Value(text)) : log.WRITE(rt::Value(text)))) ++failed;
        }
        EXPECT_EQ(failed, 0) << "error " << log.LASTERROR();
        EXPECT_TRUE(log.CLOSE());
        int status = 0;
        ASSERT_EQ(::waitpid(reader, &status, 0), reader);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "cat: status " << status;
        const std::string got = slurp(out);
        EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), kLines);
        EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size() << " bytes arrived as written";
    }
}

// A log on a named pipe nobody reads costs one wait, never more: once a write has waited in
// vain, the next ones fail at once (each WRITE keeping its line pending, no WRITELINE). When a
// reader comes, however slow, CLOSE waits for it to take all that is pending.
TEST(GcsLogFile, APipeNobodyReadsCostsOneWaitAndCloseWritesWhatIsPendingForAReader) {
    using clock = std::chrono::steady_clock;
    const fs::path fifo = mirvano_test::temp_dir("logfifostalled") / "log.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto line = [](int i) { return std::to_string(i) + " " + std::string(1000, 'x'); };
    GCSLOGFILE log(rt::Value(fifo.string()));
    ASSERT_TRUE(log.ISOPEN());
    int written = 0;
    auto started = clock::now();
    for (; written < 1000 && log.WRITE(rt::Value(line(written))); ++written) started = clock::now();
    const auto waited = clock::now() - started;
    ASSERT_LT(written, 1000) << "a pipe nobody reads took every line";
    EXPECT_LT(waited, GCSLOGFILE::kPipePatience + std::chrono::seconds(5)) << "the failing WRITE waited past its bound";
    EXPECT_EQ(log.LASTERROR(), uint32_t(EAGAIN));
    std::string pending = line(written) + "\r\n";
    started = clock::now();
    for (int i = 1; i <= 100; ++i) {
        EXPECT_FALSE(log.WRITE(rt::Value(line(written + i))));
        EXPECT_FALSE(log.WRITELINE(rt::Value(line(-i))));
        pending += line(written + i) + "\r\n";
    }
    EXPECT_LT(clock::now() - started, GCSLOGFILE::kPipePatience) << "a write after the failed one waited again";
    // Pending, but for what still fitted in the pipe's last page.
    const std::string& left = log.BUFFER();
    EXPECT_TRUE(left.size() <= pending.size() && pending.size() - left.size() < 4096 &&
                pending.compare(pending.size() - left.size(), left.size(), left) == 0)
        << left.size() << " bytes pending of " << pending.size();

    std::atomic<size_t> taken{0};
    std::string got;
    std::thread reader([&] {
        const int in = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        char buf[4096];
        for (ssize_t n; in >= 0 && (n = ::read(in, buf, sizeof buf)) > 0;) {
            got.append(buf, size_t(n));
            taken = got.size();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (in >= 0) ::close(in);
    });
    while (taken < 16384) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(log.CLOSE()) << "error " << log.LASTERROR();
    EXPECT_EQ(log.BUFFER(), "");
    reader.join();  // the pipe ends with the log's close
    std::string expected;
    for (int i = 0; i < written; ++i) expected += line(i) + "\r\n";
    expected += pending;
    EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size() << " bytes arrived as written";
}

// A log named after one of the process's own streams (/dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N) opens what that stream holds, a pipe or a socket as under `prog | cat`:
// every line arrives, also through another opening for writing (FOpen) after the log.
TEST(GcsLogFile, ALogOnAStreamOfItsOwnReachesThePipeOrSocketBehindIt) {
    constexpr int kLines = 3000;  // more than a pipe holds, so the writer waits for the reader
    auto line = [](int i) { return std::to_string(i) + " " + std::string(100, 'x'); };
    const struct {
        const char* name;
        int fd;
    } streams[] = {{"/dev/stdout", 1}, {"/dev/stderr", 2}, {"/dev/fd/7", 7}, {"/proc/self/fd/7", 7}};
    for (const bool socket : {false, true}) {
        for (const auto& s : streams) {
            SCOPED_TRACE(std::string(s.name) + (socket ? " on a socket" : " on a pipe"));
            int ends[2];
            ASSERT_EQ(socket ? ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) : ::pipe(ends), 0);
            const int readEnd = ends[0], writeEnd = ends[1];
            const pid_t writer = ::fork();
            ASSERT_GE(writer, 0);
            if (writer == 0) {
                ::alarm(20);
                std::signal(SIGPIPE, SIG_IGN);
                if (::dup2(writeEnd, s.fd) != s.fd) ::_exit(3);
                ::close(readEnd);
                if (writeEnd != s.fd) ::close(writeEnd);
                bool all = true;
                {
                    GCSLOGFILE log(rt::Value(std::string(s.name)));
                    if (!log.ISOPEN()) ::_exit(4);
                    for (int i = 0; i < kLines; ++i) all = log.WRITE(rt::Value(line(i))) && all;
                    all = log.CLOSE() && all;
                }
                const int h = rt::FOpen(s.name, rt::FO_WRITE);
                if (h < 0) ::_exit(5);
                all = rt::FWrite(h, "end\r\n") == 5 && all;
                rt::FClose(h);
                ::_exit(all ? 0 : 1);
            }
            ::close(writeEnd);
            std::string got;
            char buf[65536];
            for (ssize_t n; (n = ::read(readEnd, buf, sizeof buf)) != 0;) {
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) break;
                got.append(buf, size_t(n));
            }
            ::close(readEnd);
            int status = 0;
            ASSERT_EQ(::waitpid(writer, &status, 0), writer);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "status " << status << " (4: the log was not open, 5: FOpen failed)";
            std::string expected;
            for (int i = 0; i < kLines; ++i) expected += line(i) + "\r\n";
            expected += "end\r\n";
            EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), kLines + 1);
            EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size() << " bytes arrived as written";
        }
    }
}

// A log on a socket that is one of the process's own streams, as a log on /dev/stdout is where a
// service manager or `socat` gives the program a socket: a peer that has gone fails the WRITE
// (EPIPE) without ending the program by SIGPIPE, and a peer that reads nothing fails it once
// the patience a named pipe gets has passed (EAGAIN), the line kept pending, rather than
// waiting for ever; when the peer reads again, every line arrives whole and once.
TEST(GcsLogFile, ALogOnASocketWhosePeerIsGoneOrReadsNothingFailsAWriteAndNeverWaits) {
    auto line = [](int i) { return std::to_string(i) + " " + std::string(1000, 'x'); };
    {
        SCOPED_TRACE("the peer has gone");
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        ::close(ends[0]);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            ::alarm(10);
            std::signal(SIGPIPE, SIG_DFL);
            if (::dup2(ends[1], 7) != 7) ::_exit(3);
            GCSLOGFILE log(rt::Value("/dev/fd/7"));
            if (!log.ISOPEN()) ::_exit(4);
            const bool failed = !log.WRITE(rt::Value(line(0))) && log.LASTERROR() == uint32_t(EPIPE);
            ::_exit(failed ? 0 : 1);
        }
        ::close(ends[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "status " + std::to_string(status));
    }
    {
        SCOPED_TRACE("the peer reads nothing, then everything");
        int ends[2], report[2], go[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        ASSERT_EQ(::pipe(report), 0);
        ASSERT_EQ(::pipe(go), 0);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            ::alarm(20);  // a WRITE that waits for ever ends the writer here
            ::close(ends[0]);
            if (::dup2(ends[1], 7) != 7) ::_exit(3);
            GCSLOGFILE log(rt::Value("/dev/fd/7"));
            if (!log.ISOPEN()) ::_exit(4);
            int written = 0;
            while (written < 100000 && log.WRITE(rt::Value(line(written)))) ++written;
            const bool told = log.LASTERROR() == uint32_t(EAGAIN) && log.BUFFER() == line(written) + "\r\n";
            char c;
            if (::write(report[1], &written, sizeof written) != sizeof written || ::read(go[0], &c, 1) != 1) ::_exit(2);
            // The reader reads again: the pending line goes first with the next WRITE.
            ::_exit(told && log.WRITE(rt::Value(line(written + 1))) && log.CLOSE() ? 0 : 1);
        }
        ::close(ends[1]);
        ::close(report[1]);
        ::close(go[0]);
        int written = -1;
        if (::read(report[0], &written, sizeof written) != ssize_t(sizeof written)) {
            int status = 0;
            ::waitpid(writer, &status, 0);
            FAIL() << "the writer ended before it told how many lines it wrote: "
                   << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                           : "status " + std::to_string(WEXITSTATUS(status)))
                   << " (14: it waited for ever)";
        }
        EXPECT_LT(written, 100000);
        // The peer reads what the socket holds, then what the writer writes until it ends.
        std::string got;
        char buf[65536];
        for (ssize_t n; (n = ::recv(ends[0], buf, sizeof buf, MSG_DONTWAIT)) > 0;) got.append(buf, size_t(n));
        ASSERT_EQ(::write(go[1], "g", 1), 1);
        for (ssize_t n; (n = ::read(ends[0], buf, sizeof buf)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            got.append(buf, size_t(n));
        }
        ::close(ends[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        std::string expected;
        for (int i = 0; i <= written + 1; ++i) expected += line(i) + "\r\n";
        EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size() << " bytes arrived as written";
    }
}

// A descriptor whose file was deleted meanwhile: a log, FCreate and FOpen on its name write into
// the file it holds, as a shell's `>/dev/fd/N` does; no file is created under the name its
// link shows ("... (deleted)").
TEST(GcsLogFile, ALogOnADescriptorWhoseFileWasDeletedWritesIntoIt) {
    const fs::path dir = mirvano_test::temp_dir("logdeleted");
    const struct {
        const char* what;
        std::function<bool(const std::string&)> write;  // writes "new\r\n" on the name
        std::string expected;
    } openers[] = {
        {"log appending",
         [](const std::string& n) {
             GCSLOGFILE l{rt::Value(n)};
             return l.ISOPEN() && l.WRITE(rt::Value("new")) && l.CLOSE();
         },
         "old\r\nnew\r\n"},
        {"log emptying",
         [](const std::string& n) {
             GCSLOGFILE l(rt::Value(n), T, F, F, F);
             return l.ISOPEN() && l.WRITE(rt::Value("new")) && l.CLOSE();
         },
         "new\r\n"},
        {"FCreate",
         [](const std::string& n) {
             const int h = rt::FCreate(n);
             const bool ok = h >= 0 && rt::FWrite(h, "new\r\n") == 5;
             if (h >= 0) rt::FClose(h);
             return ok;
         },
         "new\r\n"},
        {"FOpen to write",
         [](const std::string& n) {
             const int h = rt::FOpen(n, rt::FO_WRITE);
             const bool ok = h >= 0 && rt::FWrite(h, "new\r\n") == 5;
             if (h >= 0) rt::FClose(h);
             return ok;
         },
         "new\r\n"},
    };
    for (const auto& o : openers) {
        for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
            SCOPED_TRACE(std::string(o.what) + " on " + prefix + "N");
            const fs::path file = dir / "held.log";
            put(file, "old\r\n");
            const int held = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(held, 0);
            ASSERT_EQ(::unlink(file.c_str()), 0);
            EXPECT_TRUE(o.write(prefix + std::to_string(held)));
            char buf[64] = {};
            const ssize_t n = ::pread(held, buf, sizeof buf, 0);
            ::close(held);
            EXPECT_EQ(std::string(buf, size_t(std::max<ssize_t>(n, 0))), o.expected);
            EXPECT_TRUE(fs::is_empty(dir)) << "a file was created: " << fs::directory_iterator(dir)->path();
            for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        }
    }
}

namespace {

// The bytes of a file, or nothing where there is none.
std::optional<std::string> contentOf(const fs::path& p) {
    if (!fs::exists(fs::symlink_status(p))) return std::nullopt;
    return slurp(p);
}

}  // namespace

// A name that leads through a link another user planted in a shared sticky folder (/tmp), the
// file itself or a folder on its way, for a log a program run by root writes: the log is not
// opened (ISOPEN FALSE, LASTERROR EACCES), and the file the link leads to is neither appended
// to nor emptied nor created; nor do the runtime's other openings for writing follow it. Root's
// own link there, and a link in a folder without the sticky bit or of the link's owner, are
// followed as the outputs follow them: the file it leads to then fares as one named directly.
TEST(GcsLogFile, ALinkAnotherUserPlantedInAStickyFolderIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can make links of other users to test with";
    const mirvano_test::KernelLinkProtectionOff kernel;
    RecordProperty("kernel", kernel.said());
    std::cout << "[   NOTE   ] ran with " << kernel.said() << std::endl;
    const fs::path dir = mirvano_test::temp_dir("logplanted");
    const fs::path victim = dir / "victim.log", missing = dir / "missing.log", alike = dir / "alike.log";
    const fs::path shared = dir / "shared", plain = dir / "plain", given = dir / "given";
    for (const fs::path& d : {shared, plain, given}) fs::create_directories(d);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(plain, fs::perms::all);
    fs::permissions(given, fs::perms::all | fs::perms::sticky_bit);
    ASSERT_EQ(::chown(given.c_str(), 65534, 65534), 0);
    const auto link = [](const fs::path& to, const fs::path& at, uid_t owner) {
        fs::create_symlink(to, at);
        EXPECT_EQ(::lchown(at.c_str(), owner, owner), 0);
        return at;
    };
    // A link to the folder the files lie in, on the way to them.
    const fs::path planted = link(dir, shared / "d", 65534), own = link(dir, shared / "ownd", 0),
                   open = link(dir, plain / "pd", 65534), givenDir = link(dir, given / "gd", 65534);
    const struct {
        fs::path name, to;
        bool followed;
        fs::path link;  // the link on the way
    } cases[] = {
        {link(victim, shared / "planted", 65534), victim, false, shared / "planted"},
        {link(missing, shared / "dangling", 65534), missing, false, shared / "dangling"},
        {link(victim, shared / "own", 0), victim, true, shared / "own"},
        {link(missing, shared / "owndangling", 0), missing, true, shared / "owndangling"},
        {link(victim, plain / "plain", 65534), victim, true, plain / "plain"},
        {link(victim, given / "given", 65534), victim, true, given / "given"},
        {planted / "victim.log", victim, false, planted},
        {planted / "missing.log", missing, false, planted},
        {planted / "plain" / ".." / "victim.log", victim, false, planted},
        {own / "victim.log", victim, true, own},
        {own / "missing.log", missing, true, own},
        {open / "victim.log", victim, true, open},
        {givenDir / "missing.log", missing, true, givenDir},
    };
    // Each opens the name, writes "new" where it could, and says whether it opened, with the
    // error where not.
    const struct {
        const char* name;
        std::function<bool(const fs::path&, uint32_t&)> open;
    } openers[] = {
        {"log appending",
         [](const fs::path& n, uint32_t& error) {
             GCSLOGFILE l(rt::Value(n.string()));
             error = l.LASTERROR();
             const bool opened = l.ISOPEN();
             l.WRITE(rt::Value("new"));
             return opened;
         }},
        {"log emptying",
         [](const fs::path& n, uint32_t& error) {
             GCSLOGFILE l(rt::Value(n.string()), T, F, F, F);
             error = l.LASTERROR();
             const bool opened = l.ISOPEN();
             l.WRITE(rt::Value("new"));
             return opened;
         }},
        {"FCreate", [](const fs::path& n, uint32_t& error) { return writeNew(rt::FCreate(n.string()), error); }},
        {"FOpen to write",
         [](const fs::path& n, uint32_t& error) { return writeNew(rt::FOpen(n.string(), rt::FO_WRITE), error); }},
        {"FOpen to read and write",
         [](const fs::path& n, uint32_t& error) { return writeNew(rt::FOpen(n.string(), rt::FO_READWRITE), error); }},
    };
    for (const auto& c : cases) {
        for (const auto& o : openers) {
            SCOPED_TRACE(c.name.string() + ", " + o.name);
            // What the opener makes of a file named directly that holds what the link's holds.
            fs::remove(missing);
            put(victim, "secret\r\n");
            fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
            fs::remove(alike);
            if (c.to == victim) put(alike, "secret\r\n");
            const std::optional<std::string> before = contentOf(c.to);
            uint32_t error = 0;
            const bool alikeOpened = o.open(alike, error);
            const bool opened = o.open(c.name, error);
            if (c.followed) {
                EXPECT_EQ(opened, alikeOpened);
                EXPECT_EQ(contentOf(c.to), contentOf(alike));
            } else {
                EXPECT_FALSE(opened);
                EXPECT_EQ(error, uint32_t(EACCES));
                EXPECT_EQ(contentOf(c.to), before) << "the file the link leads to was touched";
            }
            EXPECT_TRUE(fs::is_symlink(c.link));
        }
    }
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
