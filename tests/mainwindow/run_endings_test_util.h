#pragma once
// What the tests of a run that the world around it ends share: the program started as a batch
// in a folder of its own and waited for, a folder's bytes before and after, the big input and
// the outputs a run is caught in, and the form on a virtual display with its close box.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "batch_util.h"
#include "test_env.h"
#include "x_display.h"

namespace run_endings_test {

namespace fs = std::filesystem;
using batch_test::Keys;
using batch_test::operator+;
using batch_test::settings;
using mirvano_test::readAll;
using mirvano_test::writeAll;

// Every file of a folder with its bytes, to compare a folder before and after a run.
inline std::map<std::string, std::string> folderBytes(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files[e.path().filename().string()] = readAll(e.path());
    return files;
}

// "" when the folders hold the same files with the same bytes, else the first file that
// differs, with its sizes and the first byte that differs.
inline std::string difference(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
    for (const auto& [name, bytes] : after) {
        const auto it = before.find(name);
        if (it == before.end()) return name + " was left";
        if (it->second == bytes) continue;
        size_t at = 0;
        while (at < bytes.size() && at < it->second.size() && bytes[at] == it->second[at]) ++at;
        return name + ": " + std::to_string(it->second.size()) + " bytes before, " + std::to_string(bytes.size()) +
               " after, the first difference at " + std::to_string(at);
    }
    for (const auto& [name, bytes] : before)
        if (!after.count(name)) return name + " is gone";
    return {};
}

inline uintmax_t sizeOf(const fs::path& file) {
    std::error_code ec;
    const uintmax_t n = fs::file_size(file, ec);
    return ec ? 0 : n;
}

inline size_t fileCount(const fs::path& dir) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.is_regular_file() ? 1 : 0;
    return n;
}

// A CSV input of `rows` records, large enough that a run over it lasts a while.
inline void writeBigCsv(const fs::path& file, int rows) {
    std::ofstream out(file, std::ios::binary);
    out << "NAME;CITY;AMOUNT\r\n";
    char line[96];
    for (long i = 0; i < rows; ++i) {
        const int n = std::snprintf(line, sizeof line, "\"Name %ld\";\"City %ld\";%ld.%02ld\r\n", i, (i * 7919) % 977,
                                    (i * 3) % 100000, i % 100);
        out.write(line, n);
    }
}

// The log of a run in `dir`, beside the folder so that it is none of the folder's files.
inline fs::path logOf(const fs::path& dir) { return dir.string() + ".log"; }

// Starts `mirvano in out job` in `dir` with its own home and `environment` (NAME=value
// words), standard output and error into logOf(dir); the signals the test sends have their
// default action, whatever the test's caller set. With `pending`, that signal has already come
// and is held back, as one that comes while the process starts, before it can have a handler,
// is left for it to find. Returns the program's process id.
inline pid_t startProgram(const fs::path& dir, const std::string& in, const std::string& out, const std::string& job,
                   const std::string& environment, const std::string& wrapper = {}, int pending = 0) {
    fs::create_directories(dir.string() + ".home");
    const std::string cmd = "cd '" + dir.string() + "' && exec env -u XDG_RUNTIME_DIR -u DISPLAY -u WAYLAND_DISPLAY "
"-u QT_QPA_PLATFORM HOME='" + dir.string() + ".home' " + environment + " " + wrapper +
                            " '" + batch_test::program().string() + "' '" + in + "' '" + out + "' '" + job + "' >'" +
                            logOf(dir).string() + "' 2>&1";
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (int s : {SIGTERM, SIGINT, SIGHUP}) ::signal(s, SIG_DFL);
        if (pending) {
            sigset_t held;
            sigemptyset(&held);
            sigaddset(&held, pending);
            ::sigprocmask(SIG_BLOCK, &held, nullptr);
            ::raise(pending);  // pending, and so it stays through exec
        }
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// Waits until `caught()` holds (the run is under way), polling often; false when the program
// ended first or `limit` passed.
inline bool waitFor(pid_t pid, const std::function<bool()>& caught, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (caught()) return true;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

inline int waitStatus(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid ? status : -1;
}

inline std::vector<std::string> errorLines(const std::string& log) {
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = log.find("error: ", at)) != std::string::npos) {
        const size_t end = log.find('\n', at);
        lines.push_back(log.substr(at, end - at));
        at = end;
    }
    return lines;
}

// The process ended by `signal` and said so in exactly one error line, naming it.
inline void expectEndedBy(int status, const std::string& log, int signal, const std::string& name) {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status << "\n" << log;
    const auto errors = errorLines(log);
    ASSERT_EQ(errors.size(), 1u) << log;
    EXPECT_NE(errors[0].find(name), std::string::npos) << errors[0];
}

// Removes a test's folder, its home and its log.
inline void removeAll(const fs::path& dir) {
    for (const std::string& p : {dir.string(), dir.string() + ".home", logOf(dir).string()}) fs::remove_all(p);
}

const Keys kCsvIn = {{"FileFormatIn", "csv"},    {"CharacterSetIn", "ansi"},    {"DecimalSeparatorIn", "dot"},
                     {"CsvSeparatorIn", "semi"}, {"CsvFieldFrameIn", "string"}, {"HeaderLineIn", "yes"}};

// The output a run is caught in: a dBase table or a CSV file the batch appends to, a sorted
// new table, and a CSV file the batch replaces.
struct Scenario {
    const char* what;
    const char* output;
    Keys keys;
    bool existing;  // the output is there before the run (made from a small input)
    // The run is caught when the output has grown, or when a file of the run has appeared.
    bool grows;
};

inline const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> s = {
        {"dBase append", "out.dbf", {{"FileHandling", "append"}, {"FileFormatOut", "dbf"}, {"CharacterSetOut", "ansi"}},
         true, true},
        {"text append", "out.csv", {{"FileHandling", "append"}, {"FileFormatOut", "csv"}, {"CsvSeparatorOut", "semi"}}, true,
         true},
        {"sorted new table", "sorted.dbf",
         {{"FileFormatOut", "dbf"}, {"SortConditionUse", "yes"}, {"SortConditionGroup", "CITY;NAME"}}, false, false},
        {"replaced text", "out.csv", {{"FileFormatOut", "csv"}, {"CsvSeparatorOut", "comma"}}, true, false},
    };
    return s;
}

// Prepares `dir` for a scenario: the big input, the settings and, where the output exists
// before the run, that output made by a run over a few records.
inline void prepare(const fs::path& dir, const Scenario& s) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().filename() != "big.csv") fs::remove(e.path());
    // The settings text begins with the file handling, which a key of the scenario replaces.
    std::string job = settings(s.keys, kCsvIn);
    for (const auto& [k, v] : s.keys)
        if (k == "FileHandling") job.replace(job.find("FileHandling=overwrite"), 22, "FileHandling=" + v);
    writeAll(dir / "job.mcf", job);
    if (s.existing) {
        // The records of the big input's widest values, so that the structures agree.
        writeAll(dir / "small.csv", "NAME;CITY;AMOUNT\r\n\"Name 1199999\";\"City 976\";99999.99\r\n\"Old\";\"Town\";1.50\r\n");
        writeAll(dir / "first.mcf", settings(s.keys, kCsvIn));
        ASSERT_EQ(batch_test::runBatch(dir, "small.csv", s.output, (dir / "first.mcf").string()), 0) << readAll(dir / "log");
        for (const char* name : {"small.csv", "first.mcf", "log"}) fs::remove(dir / name);
    }
}

inline std::function<bool()> underWay(const fs::path& dir, const Scenario& s, size_t filesBefore) {
    const fs::path out = dir / s.output;
    const uintmax_t before = sizeOf(out);
    // A new output is there from the first record: the run is caught when a file of its own
    // (an index, a sorted copy, a replacement) stands beside it.
    const size_t own = filesBefore + (s.existing ? 1 : 2);
    if (s.grows) return [out, before] { return sizeOf(out) > before; };
    return [dir, own] { return fileCount(dir) >= own; };
}

using mirvano_test::VirtualDisplay;

// The environment of a program on `display`, with a runtime folder of its own in `dir`.
inline std::string onDisplay(const fs::path& dir, const VirtualDisplay& display) {
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    return "DISPLAY=" + display.name() + " XDG_RUNTIME_DIR='" + (dir / "run").string() + "'";
}

// What the shell's title says once the form is up (message 1, in either language).
const char* const kFormTitle = "MIRVANO 7.00";

// Starts the program on `display` with `args` (input, output, settings file) in `dir`, its
// working folder and log, with `home` as its home, and waits until its form is up: true when
// it came.
inline bool startForm(pid_t& pid, const fs::path& dir, const fs::path& home, const std::vector<std::string>& args,
               const VirtualDisplay& display, mirvano_test::WindowCloser& closer) {
    pid = startProgram(dir, args[0], args[1], args[2], onDisplay(dir, display) + " HOME='" + home.string() + "'");
    if (!closer.waitForWindow(pid, kFormTitle)) return false;
    // The title comes with the settings, a few steps before the form waits for its user.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return true;
}

// Closes the form of process `pid` with its close box; where it shows none, ends the process
// (a form nobody can close would keep the test waiting) and gives false.
inline bool closeOrKill(mirvano_test::WindowCloser& closer, pid_t pid) {
    if (const xcb_window_t window = closer.windowOf(pid, kFormTitle)) return closer.close({window});
    ::kill(pid, SIGKILL);
    return false;
}

// The program INI of the program whose home is `home`.
inline fs::path iniIn(const fs::path& home) { return home / ".config/mirvano/MIRVANO.INI"; }

// Starts this test binary in `dir` on `display`, with `home` as its home and `environment`
// (NAME=value words), to run the disabled test `test`, which plays the form's user there;
// its output into logOf(dir). Returns its process id.
inline pid_t startFormTest(const fs::path& dir, const fs::path& home, const VirtualDisplay& display, const std::string& environment,
                    const std::string& test) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    return batch_test::start("cd '" + dir.string() + "' && exec env -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY " +
                             onDisplay(home, display) + " QT_QPA_PLATFORM=xcb HOME='" + home.string() + "' " + mirvano_test::childTempDir() + " " + environment +
                             " '" + self + "' --gtest_also_run_disabled_tests --gtest_filter=" + test + " >'" +
                             logOf(dir).string() + "' 2>&1");
}

// The program `pid`, its window closed mid-run (where the run was `caught` under way), took the
// run back: status 2, one error line that says so, the folder's bytes as `before`.
inline void expectTakenBackByTheClose(pid_t pid, bool caught, const fs::path& dir, const std::map<std::string, std::string>& before) {
    const int status = waitStatus(pid);
    const std::string log = readAll(logOf(dir));
    ASSERT_TRUE(caught) << "the run ended before it could be caught: " << log;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status << "\n" << log;
    const auto errors = errorLines(log);
    ASSERT_EQ(errors.size(), 1u) << log;
    EXPECT_EQ(errors[0], "error: The window was closed: a conversion under way was taken back, its output file is as it was");
    EXPECT_EQ(difference(before, folderBytes(dir)), "");
}

}  // namespace run_endings_test
