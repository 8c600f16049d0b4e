// A run that the world around it ends: a signal (kill, Ctrl-C, a closed terminal) or the
// display going away. The output is left as it was before the run, no file of the run stays,
// the process ends by the signal or with a non-zero status, and one error line says why.
// Run through the built program as a batch on inputs made large enough to be caught
// mid-run; the display is a virtual X server of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "app/start.h"
#include "app_support.h"
#include "batch_util.h"
#include "dbf_bytes.h"
#include "form_fixture.h"
#include "mainwindow/dtamirvano.h"
#include "mainwindow/filedialogs.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "test_env.h"
#include "x_display.h"

namespace fs = std::filesystem;
using batch_test::Keys;
using batch_test::operator+;
using batch_test::settings;
using mirvano_test::readAll;
using mirvano_test::writeAll;

namespace {

// Every file of a folder with its bytes, to compare a folder before and after a run.
std::map<std::string, std::string> folderBytes(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files[e.path().filename().string()] = readAll(e.path());
    return files;
}

// "" when the folders hold the same files with the same bytes, else the first file that
// differs, with its sizes and the first byte that differs.
std::string difference(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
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

uintmax_t sizeOf(const fs::path& file) {
    std::error_code ec;
    const uintmax_t n = fs::file_size(file, ec);
    return ec ? 0 : n;
}

size_t fileCount(const fs::path& dir) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.is_regular_file() ? 1 : 0;
    return n;
}

// A CSV input of `rows` records, large enough that a run over it lasts a while.
void writeBigCsv(const fs::path& file, int rows) {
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
fs::path logOf(const fs::path& dir) { return dir.string() + ".log"; }

// Starts `mirvano in out job` in `dir` with its own home and `environment` (NAME=value
// words), standard output and error into logOf(dir); the signals the test sends have their
// default action, whatever the test's caller set. With `pending`, that signal has already come
// and is held back, as one that comes while the process starts, before it can have a handler,
// is left for it to find. Returns the program's process id.
pid_t startProgram(const fs::path& dir, const std::string& in, const std::string& out, const std::string& job,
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
bool waitFor(pid_t pid, const std::function<bool()>& caught, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (caught()) return true;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

int waitStatus(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid ? status : -1;
}

std::vector<std::string> errorLines(const std::string& log) {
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
void expectEndedBy(int status, const std::string& log, int signal, const std::string& name) {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status << "\n" << log;
    const auto errors = errorLines(log);
    ASSERT_EQ(errors.size(), 1u) << log;
    EXPECT_NE(errors[0].find(name), std::string::npos) << errors[0];
}

// Removes a test's folder, its home and its log.
void removeAll(const fs::path& dir) {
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

const std::vector<Scenario>& scenarios() {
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
void prepare(const fs::path& dir, const Scenario& s) {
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

std::function<bool()> underWay(const fs::path& dir, const Scenario& s, size_t filesBefore) {
    const fs::path out = dir / s.output;
    const uintmax_t before = sizeOf(out);
    // A new output is there from the first record: the run is caught when a file of its own
    // (an index, a sorted copy, a replacement) stands beside it.
    const size_t own = filesBefore + (s.existing ? 1 : 2);
    if (s.grows) return [out, before] { return sizeOf(out) > before; };
    return [dir, own] { return fileCount(dir) >= own; };
}

}  // namespace

// A signal that comes while the program starts is told as any other: it ends the batch with
// its error line, and writes nothing.
TEST(RunEndings, ASignalWhileTheProgramStartsIsTold) {
    if (!fs::exists(batch_test::program())) GTEST_SKIP() << "the program is not built";
    const auto dir = mirvano_test::temp_dir("signal-start");
    writeBigCsv(dir / "big.csv", 1000);
    const Scenario s = {"new table", "out.dbf", {{"FileFormatOut", "dbf"}, {"CharacterSetOut", "ansi"}}, false, false};
    prepare(dir, s);
    const auto before = folderBytes(dir);
    const pid_t pid =
        startProgram(dir, "big.csv", s.output, (dir / "job.mcf").string(), "QT_QPA_PLATFORM=offscreen", {}, SIGTERM);
    const int status = waitStatus(pid);
    expectEndedBy(status, readAll(logOf(dir)), SIGTERM, "SIGTERM");
    EXPECT_EQ(difference(before, folderBytes(dir)), "");
    removeAll(dir);
}

// Each signal that asks a program to end, sent while the batch appends to a table or a text
// file, sorts a new table or writes the replacement of an output: the output is as it was
// (or not there), no file of the run is left, the process ended by that signal (a shell
// reports 128 + n) and said so in one error line.
TEST(RunEndings, ASignalEndsTheRunAsAFailureAndTheProcessByTheSignal) {
    if (!fs::exists(batch_test::program())) GTEST_SKIP() << "the program is not built";
    const auto dir = mirvano_test::temp_dir("signals");
    writeBigCsv(dir / "big.csv", 1'200'000);
    const std::pair<int, const char*> stops[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    size_t round = 0;
    for (const Scenario& s : scenarios()) {
        // Each scenario with a signal of its own, and every signal at least once.
        for (size_t k = 0; k < (round == 0 ? 3u : 1u); ++k) {
            const auto [signal, name] = stops[(round + k) % 3];
            SCOPED_TRACE(std::string(s.what) + ", " + name);
            prepare(dir, s);
            const auto before = folderBytes(dir);
            const pid_t pid = startProgram(dir, "big.csv", s.output, (dir / "job.mcf").string(), "QT_QPA_PLATFORM=offscreen");
            const bool caught = waitFor(pid, underWay(dir, s, before.size()));
            if (caught) ::kill(pid, signal);
            const int status = waitStatus(pid);
            const std::string log = readAll(logOf(dir));
            ASSERT_TRUE(caught) << "the run ended before it could be caught: " << log;
            expectEndedBy(status, log, signal, name);
            EXPECT_EQ(difference(before, folderBytes(dir)), "");
        }
        ++round;
    }
    removeAll(dir);
}

// Whether `signal` waits to be delivered to the process `pid` (or one of its threads).
bool pending(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const unsigned long long bit = 1ull << (signal - 1);
    for (std::string line; std::getline(status, line);)
        if ((line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) &&
            (std::stoull(line.substr(7), nullptr, 16) & bit))
            return true;
    return false;
}

// `timeout` sends its signal to the program and then to the program's process group: the same
// signal twice in a moment is one request, which takes the run back as one signal does.
TEST(RunEndings, TheSameSignalTwiceInAMomentIsOneRequest) {
    if (!fs::exists(batch_test::program())) GTEST_SKIP() << "the program is not built";
    const auto dir = mirvano_test::temp_dir("signal-twice");
    writeBigCsv(dir / "big.csv", 1'200'000);
    for (const Scenario& s : scenarios()) {
        if (std::string(s.what) != "text append") continue;
        prepare(dir, s);
        const auto before = folderBytes(dir);
        const pid_t pid = startProgram(dir, "big.csv", s.output, (dir / "job.mcf").string(), "QT_QPA_PLATFORM=offscreen");
        const bool caught = waitFor(pid, underWay(dir, s, before.size()));
        if (caught) {
            ::kill(pid, SIGTERM);
            for (int i = 0; i < 1000 && pending(pid, SIGTERM); ++i) std::this_thread::sleep_for(std::chrono::microseconds(50));
            ::kill(pid, SIGTERM);  // once the first has come in
        }
        const int status = waitStatus(pid);
        const std::string log = readAll(logOf(dir));
        ASSERT_TRUE(caught) << "the run ended before it could be caught: " << log;
        expectEndedBy(status, log, SIGTERM, "SIGTERM");
        EXPECT_EQ(difference(before, folderBytes(dir)), "");
    }
    removeAll(dir);
}

// A batch that waits for its output, which another run writes, ends its wait on a signal as
// on Cancel: the output is as it was and the process ends by the signal with its one line.
TEST(RunEndings, ASignalEndsTheWaitForAnOutputAnotherRunWrites) {
    if (!fs::exists(batch_test::program())) GTEST_SKIP() << "the program is not built";
    const auto dir = mirvano_test::temp_dir("signal-wait");
    writeAll(dir / "data.csv", "NAME;CITY;AMOUNT\r\n\"Anna\";\"Rome\";1.50\r\n");
    writeAll(dir / "job.mcf", settings({{"FileFormatOut", "csv"}}, kCsvIn));
    writeAll(dir / "out.csv", "old\r\n");
    const int other = mirvano_test::holdAsARun(dir / "out.csv");
    ASSERT_GE(other, 0);
    const auto before = folderBytes(dir);
    const pid_t pid = startProgram(dir, "data.csv", "out.csv", (dir / "job.mcf").string(), "QT_QPA_PLATFORM=offscreen");
    const fs::path log = logOf(dir);
    const bool waiting = waitFor(pid, [log] { return readAll(log).find("this run waits") != std::string::npos; });
    if (waiting) ::kill(pid, SIGINT);
    const int status = waitStatus(pid);
    ::close(other);
    const std::string text = readAll(log);
    ASSERT_TRUE(waiting) << text;
    expectEndedBy(status, text, SIGINT, "SIGINT");
    EXPECT_EQ(difference(before, folderBytes(dir)), "");
    removeAll(dir);
}

// A settings file or data written over the program's own INI would cost every setting it
// remembers: an output that is the program INI is refused by name, whichever data directory
// holds it and through a link, and the INI keeps its bytes; the batch's other steps run.
TEST(RunEndings, TheProgramIniIsNeverAnOutput) {
    if (!fs::exists(batch_test::program())) GTEST_SKIP() << "the program is not built";
    const auto dir = mirvano_test::temp_dir("ini-output");
    writeAll(dir / "data.csv", "NAME;CITY;AMOUNT\r\n\"Anna\";\"Rome\";1.50\r\n");
    writeAll(dir / "job.mcf", settings({{"FileFormatOut", "csv"}}, kCsvIn));
    const std::string ini = "[Config]\r\nFenster=00100000800080000700\r\nProgIdent=mirvano\r\nLanguage=english\r\n";
    struct Case {
        const char* what;
        std::string environment;  // where the data directory is
        fs::path iniPath;
        std::string output;  // as named on the command line
    } cases[] = {
        {"XDG_CONFIG_HOME", "XDG_CONFIG_HOME='" + (dir / "cfg").string() + "'", dir / "cfg/mirvano/MIRVANO.INI",
         (dir / "cfg/mirvano/MIRVANO.INI").string()},
        {"APPDATA, through a link", "APPDATA='" + (dir / "appdata").string() + "'", dir / "appdata/mirvano/MIRVANO.INI",
         "link.csv"},
        {"the default folder, by a pattern", "", dir.string() + ".home/.config/mirvano/MIRVANO.INI",
         dir.string() + ".home/.config/mirvano/*.INI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(c.iniPath.parent_path());
        writeAll(c.iniPath, ini);
        fs::remove(dir / "link.csv");
        fs::create_symlink(c.iniPath, dir / "link.csv");
        // The pattern's input is the data, whose output name the pattern makes from it.
        const bool pattern = c.output.find('*') != std::string::npos;
        if (pattern) fs::rename(dir / "data.csv", dir / "MIRVANO.csv");
        const std::string input = pattern ? "MIRVANO.csv" : "data.csv";
        const pid_t pid = startProgram(dir, input, c.output, (dir / "job.mcf").string(),
                                       "QT_QPA_PLATFORM=offscreen " + c.environment);
        const int status = waitStatus(pid);
        if (pattern) fs::rename(dir / "MIRVANO.csv", dir / "data.csv");
        const std::string log = readAll(logOf(dir));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << log;
        EXPECT_NE(log.find("is the program's settings file and is not overwritten"), std::string::npos) << log;
        EXPECT_EQ(readAll(c.iniPath), ini);
    }
    removeAll(dir);
}

namespace {

using mirvano_test::VirtualDisplay;

// The environment of a program on `display`, with a runtime folder of its own in `dir`.
std::string onDisplay(const fs::path& dir, const VirtualDisplay& display) {
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    return "DISPLAY=" + display.name() + " XDG_RUNTIME_DIR='" + (dir / "run").string() + "'";
}

// A process ended by the loss of `display`: a non-zero status and one error line naming it;
// `nothingTakenBack`: the line says only that the display was lost.
void expectEndedByLostDisplay(int status, const std::string& log, const VirtualDisplay& display, bool nothingTakenBack) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status << "\n" << log;
    const auto errors = errorLines(log);
    ASSERT_EQ(errors.size(), 1u) << log;
    EXPECT_NE(errors[0].find("display " + display.name()), std::string::npos) << errors[0];
    if (nothingTakenBack) {
        EXPECT_NE(errors[0].find("display " + display.name() + " was lost"), std::string::npos) << errors[0];
        EXPECT_EQ(errors[0].find("taken back"), std::string::npos) << errors[0];
    }
}

}  // namespace

// The X server ends while the batch appends to a table on it (a closed remote session, a
// killed Xvfb): the process ends at once with a non-zero status, the display named in its
// error line, the table as it was and no file of the run left. scripts/display_loss.sh runs
// the same under valgrind's memcheck and AddressSanitizer.
TEST(RunEndings, ALostDisplayEndsTheRunAsAFailure) {
    if (!fs::exists(batch_test::program())) GTEST_SKIP() << "the program is not built";
    VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    const auto dir = mirvano_test::temp_dir("display-lost");
    writeBigCsv(dir / "big.csv", 1'200'000);
    const Scenario& s = scenarios().front();
    prepare(dir, s);
    const std::string environment = onDisplay(dir, display);
    const auto before = folderBytes(dir);
    const pid_t pid = startProgram(dir, "big.csv", s.output, (dir / "job.mcf").string(), environment);
    const bool caught = waitFor(pid, underWay(dir, s, before.size()));
    // Held while the server ends, so that the run is still under way when it sees that.
    if (caught) ::kill(pid, SIGSTOP);
    display.end();
    if (caught) ::kill(pid, SIGCONT);
    const int status = waitStatus(pid);
    const std::string log = readAll(logOf(dir));
    ASSERT_TRUE(caught) << "the run ended before it could be caught: " << log;
    EXPECT_EQ(difference(before, folderBytes(dir)), "");
    expectEndedByLostDisplay(status, log, display, false);
    removeAll(dir);
}

// A batch that only waits for its output, which another run writes, when its X server ends:
// it has written nothing, and its line says no conversion was taken back.
TEST(RunEndings, ALostDisplayWhileWaitingForAnOutputTakesNothingBack) {
    if (!fs::exists(batch_test::program())) GTEST_SKIP() << "the program is not built";
    VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    const auto dir = mirvano_test::temp_dir("display-wait");
    const std::string environment = onDisplay(dir, display);
    writeAll(dir / "data.csv", "NAME;CITY;AMOUNT\r\n\"Anna\";\"Rome\";1.50\r\n");
    writeAll(dir / "job.mcf", settings({{"FileFormatOut", "csv"}}, kCsvIn));
    writeAll(dir / "out.csv", "old\r\n");
    const int other = mirvano_test::holdAsARun(dir / "out.csv");
    ASSERT_GE(other, 0);
    const auto before = folderBytes(dir);
    const pid_t pid = startProgram(dir, "data.csv", "out.csv", (dir / "job.mcf").string(), environment);
    const fs::path log = logOf(dir);
    const bool waiting = waitFor(pid, [log] { return readAll(log).find("this run waits") != std::string::npos; });
    display.end();
    const int status = waitStatus(pid);
    ::close(other);
    const std::string text = readAll(log);
    ASSERT_TRUE(waiting) << text;
    expectEndedByLostDisplay(status, text, display, true);
    EXPECT_EQ(difference(before, folderBytes(dir)), "");
    removeAll(dir);
}

// The form waiting for its user wakes on a signal too: it ends by the signal with its error
// line, and saves on the way what its close would save, the session's change among it (here the
// input chosen on the command line, whose format the form took over).
TEST(RunEndings, ASignalEndsTheIdleForm) {
    if (!fs::exists(batch_test::program())) GTEST_SKIP() << "the program is not built";
    VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    const auto dir = mirvano_test::temp_dir("idle-form");
    const std::string environment = onDisplay(dir, display);
    const fs::path ini = dir.string() + ".home/.config/mirvano/MIRVANO.INI";
    fs::create_directories(ini.parent_path());
    const std::string remembered = "[Config]\r\nProgIdent=mirvano\r\nLanguage=english\r\nFileFormatIn=csv\r\n";
    writeAll(ini, remembered);
    writeAll(dir / "data.sdf", "NAME  CITY\r\nAnna  Rome\r\n");
    const pid_t pid = startProgram(dir, "data.sdf", "", "", environment);
    // The title page, then the form, which waits for its user.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ::kill(pid, SIGTERM);
    const int status = waitStatus(pid);
    const std::string log = readAll(logOf(dir));
    expectEndedBy(status, log, SIGTERM, "SIGTERM");
    const auto saved = apptest::iniEntries(ini);
    EXPECT_EQ(apptest::entry(saved, "FileFormatIn"), "sdf") << readAll(ini);
    EXPECT_EQ(apptest::entry(saved, "InputFile"), (dir / "data.sdf").string());
    removeAll(dir);
}

// The form waiting for its user when its X server ends: the process ends with the display
// named, and its line says no conversion was taken back, as none was under way.
TEST(RunEndings, ALostDisplayEndsTheIdleFormWithoutATakenBackRun) {
    if (!fs::exists(batch_test::program())) GTEST_SKIP() << "the program is not built";
    VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    const auto dir = mirvano_test::temp_dir("idle-form-display");
    const pid_t pid = startProgram(dir, "", "", "", onDisplay(dir, display));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    display.end();
    const int status = waitStatus(pid);
    expectEndedByLostDisplay(status, readAll(logOf(dir)), display, true);
    removeAll(dir);
}

// A WAYLAND_DISPLAY left from a session that ended names no compositor: the batch runs on
// the X display where DISPLAY opens one, and on the offscreen screen, with a warning naming
// what could not be opened, where none opens; it never aborts.
TEST(RunEndings, AStaleWaylandDisplayDoesNotStopTheBatch) {
    if (!fs::exists(batch_test::program())) GTEST_SKIP() << "the program is not built";
    const auto dir = mirvano_test::temp_dir("stale-wayland");
    writeAll(dir / "data.csv", "NAME;CITY;AMOUNT\r\n\"Anna\";\"Rome\";1.50\r\n");
    writeAll(dir / "job.mcf", settings({{"FileFormatOut", "csv"}, {"CsvSeparatorOut", "semi"}}, kCsvIn));
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    // A socket file nobody listens on, as a compositor that ended leaves it.
    writeAll(dir / "run/wayland-0", "");
    const std::string runtime = "XDG_RUNTIME_DIR='" + (dir / "run").string() + "' WAYLAND_DISPLAY=wayland-0";
    // A socket that takes connections but where no compositor speaks (a compositor that
    // hangs, another program's socket, or a toolkit without its Wayland plugin): each
    // connection is closed at once, so a Wayland client gives up rather than waiting.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (dir / "run/wayland-1").c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    std::thread answering([listener] {
        for (int c; (c = ::accept(listener, nullptr, nullptr)) >= 0;) ::close(c);
    });
    const std::string mute = "XDG_RUNTIME_DIR='" + (dir / "run").string() + "' WAYLAND_DISPLAY=wayland-1";
    VirtualDisplay display;
    struct Case {
        const char* what;
        std::string environment;
        const char* warning;  // none: the batch runs on the X display without a word
    } cases[] = {
        {"no other display", runtime, "warning: The display wayland-0 cannot be opened"},
        {"an X display that is gone", runtime + " DISPLAY=:9999", "warning: The display wayland-0, :9999 cannot be opened"},
        {"a running X display", runtime + " DISPLAY=" + display.name(), nullptr},
        {"a socket where no compositor speaks", mute, "warning: The display wayland-1 cannot be opened"},
        {"a socket where no compositor speaks, a running X display", mute + " DISPLAY=" + display.name(), nullptr},
    };
    for (const Case& c : cases) {
        if (!c.warning && display.name().empty()) continue;  // no Xvfb
        SCOPED_TRACE(c.what);
        fs::remove(dir / "out.csv");
        const int status = waitStatus(startProgram(dir, "data.csv", "out.csv", (dir / "job.mcf").string(), c.environment));
        const std::string log = readAll(logOf(dir));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << log;
        EXPECT_EQ(readAll(dir / "out.csv"), "\"Anna\";\"Rome\";1.50\r\n");
        if (c.warning)
            EXPECT_NE(log.find(c.warning), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("warning:"), std::string::npos) << log;
    }
    ::shutdown(listener, SHUT_RDWR);  // ends the accept
    answering.join();
    ::close(listener);
    removeAll(dir);
}

// The form takes the same path: a signal that comes while its write step appends to a table
// stops the step, which takes the table back; once the step is over the form ends by the
// signal with its error line. The form runs in a process of its own: this test binary again,
// running the disabled test below, which acts only there.
TEST(RunEndings, ASignalEndsTheFormsStepAsAFailure) {
    if (!fs::exists(batch_test::program())) GTEST_SKIP() << "the program is not built";
    const auto dir = mirvano_test::temp_dir("form-signal");
    writeBigCsv(dir / "big.csv", 1'200'000);
    const Scenario& s = scenarios().front();
    prepare(dir, s);
    fs::remove(dir / "job.mcf");
    const auto before = folderBytes(dir);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string cmd = "exec env QT_QPA_PLATFORM=offscreen MIRVANO_FORM_SIGNAL_DIR='" + dir.string() + "' '" + self +
                            "' --gtest_also_run_disabled_tests --gtest_filter=FormSignal.DISABLED_AppendsUntilASignal >'" + logOf(dir).string() + "' 2>&1";
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::signal(sig, SIG_DFL);
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const int status = waitStatus(pid);
    const std::string log = readAll(logOf(dir));
    expectEndedBy(status, log, SIGTERM, "SIGTERM");
    EXPECT_EQ(difference(before, folderBytes(dir)), "");
    removeAll(dir);
}

namespace {
class FormSignal : public FormFixture {};
}  // namespace

TEST_F(FormSignal, DISABLED_AppendsUntilASignal) {
    const char* given = std::getenv("MIRVANO_FORM_SIGNAL_DIR");
    if (!given) GTEST_SKIP() << "runs only in the process RunEndings.ASignalEndsTheFormsStepAsAFailure starts";
    startForm("form-signal-child");
    dir = given;
    format(true, "CSV");
    format(false, "DBF");
    press("RADIOSEPASEMIIN", true);
    press("RADIOGRENZETEXTIN", true);
    form->lInHeader = true;
    radio("RADIOAUSGERGAENZEN")->PRESSED(true);
    radio("RADIOAUSGUEBERSCHR")->PRESSED(false);
    ui::DTAMIRVANO* window = form.get();
    gui::catchStopSignals([window](int signal) { window->stopSignalCame(signal); });
    ASSERT_TRUE(open(dir / "big.csv"));
    // The signal comes from outside while the step appends: at a pump once the table grew.
    const uintmax_t size = sizeOf(dir / "out.dbf");
    const unsigned timer = gui::SetThreadTimer(10, [window, size, this] {
        if (window->lRunning && sizeOf(dir / "out.dbf") > size) ::kill(::getpid(), SIGTERM);
    });
    write(dir / "out.dbf");
    gui::KillThreadTimer(timer);
    // The step is over: the form's event loop ends the process.
    for (int i = 0; i < 500; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the form did not end on the signal";
}

// A signal that comes once a step's output is in place (the replacement renamed over the old
// table, the records all there) finds no conversion under way: the process still ends by the
// signal, so a script looping over files stops, but its line does not say that an output was
// taken back and is as it was, since the new output stays.
TEST(RunEndings, ASignalAfterTheOutputIsInPlaceDoesNotSayItWasTakenBack) {
    if (!fs::exists(batch_test::program())) GTEST_SKIP() << "the program is not built";
    const auto dir = mirvano_test::temp_dir("signal-late");
    writeBigCsv(dir / "big.csv", 600'000);
    const Scenario s = {"replaced table", "out.dbf", {{"FileFormatOut", "dbf"}, {"CharacterSetOut", "ansi"}}, true, false};
    prepare(dir, s);
    ASSERT_EQ(batch_test::runBatch(dir, "big.csv", "whole.dbf", (dir / "job.mcf").string()), 0);
    const std::string whole = readAll(dir / "whole.dbf");
    for (const char* name : {"whole.dbf", "log"}) fs::remove(dir / name);
    const auto before = folderBytes(dir);
    bool caught = false;
    // The moment between the rename and the process's end is short: a run that ended
    // before the signal could be sent is tried again.
    for (int round = 0; round < 20 && !caught; ++round) {
        prepare(dir, s);
        const pid_t pid = startProgram(dir, "big.csv", s.output, (dir / "job.mcf").string(), "QT_QPA_PLATFORM=offscreen");
        const fs::path out = dir / s.output;
        caught = waitFor(pid, [out, &whole] { return sizeOf(out) == whole.size(); });
        if (caught) ::kill(pid, SIGINT);
        const int status = waitStatus(pid);
        if (!caught) continue;
        const std::string log = readAll(logOf(dir));
        expectEndedBy(status, log, SIGINT, "SIGINT");
        const std::string now = readAll(out);
        EXPECT_TRUE(now == whole || now == before.at(s.output)) << now.size() << " bytes";
        if (now == whole) {
            EXPECT_EQ(log.find("taken back"), std::string::npos) << log;
        }
    }
    EXPECT_TRUE(caught) << "no run could be caught once its output was in place";
    removeAll(dir);
}

namespace {

// What the shell's title says once the form is up (message 1, in either language).
const char* const kFormTitle = "MIRVANO 7.00";

// Starts the program on `display` with `args` (input, output, settings file) in `dir`, its
// working folder and log, with `home` as its home, and waits until its form is up: true when
// it came.
bool startForm(pid_t& pid, const fs::path& dir, const fs::path& home, const std::vector<std::string>& args,
               const VirtualDisplay& display, mirvano_test::WindowCloser& closer) {
    pid = startProgram(dir, args[0], args[1], args[2], onDisplay(dir, display) + " HOME='" + home.string() + "'");
    if (!closer.waitForWindow(pid, kFormTitle)) return false;
    // The title comes with the settings, a few steps before the form waits for its user.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return true;
}

// Closes the form of process `pid` with its close box; where it shows none, ends the process
// (a form nobody can close would keep the test waiting) and gives false.
bool closeOrKill(mirvano_test::WindowCloser& closer, pid_t pid) {
    if (const xcb_window_t window = closer.windowOf(pid, kFormTitle)) return closer.close({window});
    ::kill(pid, SIGKILL);
    return false;
}

// The program INI of the program whose home is `home`.
fs::path iniIn(const fs::path& home) { return home / ".config/mirvano/MIRVANO.INI"; }

// Starts this test binary in `dir` on `display`, with `home` as its home and `environment`
// (NAME=value words), to run the disabled test `test`, which plays the form's user there;
// its output into logOf(dir). Returns its process id.
pid_t startFormTest(const fs::path& dir, const fs::path& home, const VirtualDisplay& display, const std::string& environment,
                    const std::string& test) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    return batch_test::start("cd '" + dir.string() + "' && exec env -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY " +
                             onDisplay(home, display) + " QT_QPA_PLATFORM=xcb HOME='" + home.string() + "' " + environment +
                             " '" + self + "' --gtest_also_run_disabled_tests --gtest_filter=" + test + " >'" +
                             logOf(dir).string() + "' 2>&1");
}

// The program `pid`, its window closed mid-run (where the run was `caught` under way), took the
// run back: status 2, one error line that says so, the folder's bytes as `before`.
void expectTakenBackByTheClose(pid_t pid, bool caught, const fs::path& dir, const std::map<std::string, std::string>& before) {
    const int status = waitStatus(pid);
    const std::string log = readAll(logOf(dir));
    ASSERT_TRUE(caught) << "the run ended before it could be caught: " << log;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status << "\n" << log;
    const auto errors = errorLines(log);
    ASSERT_EQ(errors.size(), 1u) << log;
    EXPECT_EQ(errors[0], "error: The window was closed: a conversion under way was taken back, its output file is as it was");
    EXPECT_EQ(difference(before, folderBytes(dir)), "");
}

}  // namespace

// Every way out of the form that is not its close (a stop signal, a lost display) saves what
// the close saves at that moment, byte for byte: the session's settings and the window's place,
// or, where the start refused the settings file named and nothing changed since, nothing.
TEST(RunEndings, EveryWayOutOfTheIdleFormSavesWhatItsCloseSaves) {
    if (!fs::exists(batch_test::program())) GTEST_SKIP() << "the program is not built";
    if (VirtualDisplay probe; probe.name().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    const auto dir = mirvano_test::temp_dir("ways-out");
    const fs::path home = dir.string() + ".home";
    writeAll(dir / "data.sdf", "NAME  CITY\r\nAnna  Rome\r\n");
    const std::string remembered = "[Config]\r\nProgIdent=mirvano\r\nLanguage=english\r\nFileFormatIn=csv\r\n";
    const struct {
        const char* what;
        std::vector<std::string> args;
        bool saves;
    } starts[] = {
        {"an input chosen on the command line", {"data.sdf", "", ""}, true},
        {"a refused settings file, nothing changed", {"", "", (dir / "typo.mcf").string()}, false},
    };
    enum End { Close, Signal, LostDisplay };
    for (const auto& start : starts) {
        std::map<int, std::string> saved;
        for (const End end : {Close, Signal, LostDisplay}) {
            SCOPED_TRACE(std::string(start.what) + (end == Close ? ", closed" : end == Signal ? ", SIGTERM" : ", display lost"));
            VirtualDisplay display;
            mirvano_test::WindowCloser closer(display.name());
            fs::create_directories(iniIn(home).parent_path());
            writeAll(iniIn(home), remembered);
            pid_t pid = -1;
            const bool up = startForm(pid, dir, home, start.args, display, closer);
            if (up && end == Close) EXPECT_TRUE(closeOrKill(closer, pid));
            if (up && end == Signal) ::kill(pid, SIGTERM);
            if (!up || end == LostDisplay) display.end();
            const int status = waitStatus(pid);
            ASSERT_TRUE(up) << readAll(logOf(dir));
            if (end == Close) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readAll(logOf(dir));
            saved[end] = readAll(iniIn(home));
        }
        if (start.saves) {
            EXPECT_EQ(apptest::entry(apptest::iniEntries(iniIn(home)), "FileFormatIn"), "sdf");
            EXPECT_EQ(apptest::iniEntries(iniIn(home)).size(), 36u);
        } else {
            EXPECT_EQ(saved[Close], remembered);
        }
        EXPECT_EQ(saved[Signal], saved[Close]);
        EXPECT_EQ(saved[LostDisplay], saved[Close]);
    }
    removeAll(dir);
}

// The close box of the window (what a window manager sends) while a batch appends to a table
// or a text file, sorts a new table or writes the replacement of an output: the step is taken
// back as on a stop signal (the folder's bytes as before, no file of the run left), one error
// line says so, and the process exits with status 2.
TEST(RunEndings, ClosingTheWindowTakesTheBatchsRunBack) {
    if (!fs::exists(batch_test::program())) GTEST_SKIP() << "the program is not built";
    VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    mirvano_test::WindowCloser closer(display.name());
    const auto dir = mirvano_test::temp_dir("batch-closed");
    writeBigCsv(dir / "big.csv", 1'200'000);
    for (const Scenario& s : scenarios()) {
        SCOPED_TRACE(s.what);
        prepare(dir, s);
        const auto before = folderBytes(dir);
        const pid_t pid = startProgram(dir, "big.csv", s.output, (dir / "job.mcf").string(), onDisplay(dir, display));
        const bool caught = waitFor(pid, underWay(dir, s, before.size()));
        if (caught) EXPECT_TRUE(closeOrKill(closer, pid));
        expectTakenBackByTheClose(pid, caught, dir, before);
    }
    removeAll(dir);
}

// The same from the form: its close box while its write step appends to a table or a text
// file or makes a new table, or while "Concatenate files" appends tables to a table or makes a
// new one. The step is taken back as on a stop signal, then the program ends as its close
// does: the settings saved, one error line, exit status 2. The form runs in a process of its
// own on the virtual display (this test binary again, running the disabled test below, which
// acts only there), the program's start-up and shut-down whole.
TEST(RunEndings, ClosingTheFormTakesItsRunBackAndEndsAsItsCloseDoes) {
    VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    mirvano_test::WindowCloser closer(display.name());
    const auto dir = mirvano_test::temp_dir("form-closed");
    const fs::path home = dir.string() + ".home";
    writeBigCsv(dir / "big.csv", 1'200'000);
    // The sources of the concatenation: tables of many records, so that it is caught mid-way.
    std::vector<std::string> records;
    for (int i = 0; i < 150'000; ++i) {
        char r[32];
        std::snprintf(r, sizeof r, " %-12s%8d", ("Name " + std::to_string(i)).c_str(), i);
        records.emplace_back(r);
    }
    const std::string source = dbf_bytes::table(0x03, 0x03, {{"NAME", 'C', 12, 0}, {"NUM", 'N', 8, 0}}, records);
    const struct {
        const char* what;
        const char* output;
        bool append;
        bool concatenate;
    } cases[] = {
        {"table appended to", "out.dbf", true, false},
        {"text file appended to", "out.csv", true, false},
        {"new table", "new.dbf", false, false},
        {"tables concatenated into a table", "all.dbf", true, true},
        {"tables concatenated into a new table", "new.dbf", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename() != "big.csv") fs::remove_all(e.path());
        fs::remove_all(home);
        const std::string phrase = "NAME = 'Anna'";
        const Keys out = {{"FileFormatOut", fs::path(c.output).extension() == ".csv" ? "csv" : "dbf"},
                          {"CharacterSetOut", "ansi"}, {"RecordFilterPhrase", phrase}};
        std::string job = settings(out, kCsvIn);
        if (c.append) job.replace(job.find("FileHandling=overwrite"), 22, "FileHandling=append");
        writeAll(dir / "job.mcf", job);
        if (c.concatenate) {
            writeAll(dir / "one.dbf", source);
            writeAll(dir / "two.dbf", source);
            if (c.append) writeAll(dir / c.output, dbf_bytes::table(0x03, 0x03, {{"NAME", 'C', 12, 0}, {"NUM", 'N', 8, 0}},
                                                                    {" Old         " + std::string("       1")}));
        } else if (c.append) {
            writeAll(dir / "small.csv", "NAME;CITY;AMOUNT\r\n\"Name 1199999\";\"City 976\";99999.99\r\n\"Old\";\"Town\";1.50\r\n");
            writeAll(dir / "first.mcf", settings(out, kCsvIn));
            ASSERT_EQ(batch_test::runBatch(dir, "small.csv", c.output, (dir / "first.mcf").string()), 0) << readAll(dir / "log");
            for (const char* name : {"small.csv", "first.mcf", "log"}) fs::remove(dir / name);
        }
        const auto before = folderBytes(dir);
        const pid_t pid = startFormTest(dir, home, display,
                                        "MIRVANO_FORM_CLOSE='" + dir.string() + "|" + c.output + "|" + (c.concatenate ? "c" : "w") + "'",
                                        "FormClosed.DISABLED_RunsUntilItsWindowIsClosed");
        // Caught when a table or the text file has grown, or a file of the run has.
        const uintmax_t was = c.append ? sizeOf(dir / c.output) : 0;
        const bool caught = waitFor(pid, [&] {
            for (const auto& e : fs::directory_iterator(dir)) {
                const std::string name = e.path().filename().string();
                if ((name == c.output && sizeOf(e.path()) > was + 4096) ||
                    (name.find(".~mirvano-") != std::string::npos && sizeOf(e.path()) > 4096))
                    return true;
            }
            return false;
        });
        // A form whose step never came waits for nobody.
        if (!caught) ::kill(pid, SIGKILL);
        if (caught) EXPECT_TRUE(closeOrKill(closer, pid));
        expectTakenBackByTheClose(pid, caught, dir, before);
        // Saved as the close saves: the settings of the session, the window's place with them.
        const auto saved = apptest::iniEntries(iniIn(home));
        EXPECT_EQ(saved.size(), 36u) << readAll(iniIn(home));
        EXPECT_EQ(apptest::entry(saved, "RecordFilterPhrase"), phrase);
    }
    removeAll(dir);
}

TEST(FormClosed, DISABLED_RunsUntilItsWindowIsClosed) {
    const char* given = std::getenv("MIRVANO_FORM_CLOSE");
    if (!given) GTEST_SKIP() << "runs only in the process RunEndings.ClosingTheFormTakesItsRunBackAndEndsAsItsCloseDoes starts";
    // The folder, the output and the step: "w" the write step, "c" the concatenation.
    std::vector<std::string> parts;
    for (std::string rest = given;;) {
        const size_t bar = rest.find('|');
        parts.push_back(rest.substr(0, bar));
        if (bar == std::string::npos) break;
        rest = rest.substr(bar + 1);
    }
    ASSERT_EQ(parts.size(), 3u);
    const fs::path dir = parts[0];
    const std::string output = (dir / parts[1]).string();
    // The user's answers to the concatenation's dialogs and question.
    ui::setMultiOpenDialogChooser([dir](const ui::MultiOpenDialogRequest&) {
        return std::vector<std::string>{(dir / "one.dbf").string(), (dir / "two.dbf").string()};
    });
    ui::setSaveDialogChooser([output](const ui::SaveDialogRequest&) { return output; });
    gui::setModalRunner([](const gui::ModalRequest&) -> intptr_t { return gui::BOXREPLYYES; });
    app::APP application;
    application.titlePause = 0;
    application.arguments = std::vector<std::string>{"", "", (dir / "job.mcf").string()};
    // Once the form waits for its user, the step runs as its buttons start it.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        // Shown: the start-up is over and the event loop runs.
        ui::DTAMIRVANO* w = ui::goDtaMirvano;
        if (!w || !w->HANDLE() || !w->HANDLE()->isVisible()) return;
        user.stop();
        if (parts[2] == "c") {
            w->BUTDATEIVERBINDEN();
            return;
        }
        w->cCmdFileIn = (dir / "big.csv").string();
        w->BUTDATEIOEFFNEN();
        w->cCmdFileOut = output;
        w->BUTDATEISPEICHERN();
    });
    user.start(20);
    application.START();
    std::fflush(stderr);
    std::_Exit(application.exitStatus());
}

// The form on an X display: the user pastes a record filter copied as a whole line (its line
// end with it) and opens an input whose name holds a line feed, then closes the window. The
// filter is the one line it is, its line end a blank; the input's name, which no line of the
// program INI can hold, is left out (the INI keeps what it held for it) and named with the
// reason on standard error; every other setting is saved, the window's place with them, and the
// program ends with status 0. The form runs in a process of its own (this test binary again,
// running the disabled test below, which acts only there).
TEST(RunEndings, AValueNoLineCanHoldCostsTheFormsCloseOnlyItsOwnKey) {
    VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    mirvano_test::WindowCloser closer(display.name());
    const auto dir = mirvano_test::temp_dir("form-line-break");
    const fs::path home = dir.string() + ".home";
    fs::create_directories(iniIn(home).parent_path());
    writeAll(iniIn(home), "[Config]\r\nProgIdent=mirvano\r\nLanguage=english\r\nInputFile=/data/old.csv\r\n"
                          "FileFormatIn=csv\r\nCharacterSetIn=ansi\r\nCsvSeparatorIn=semi\r\nHeaderLineIn=yes\r\n");
    writeAll(dir / "in\nput.csv", "NAME;CITY\r\nAnna;Rome\r\nBert;Oslo\r\n");
    const pid_t pid = startFormTest(dir, home, display, "MIRVANO_FORM_PASTE='" + dir.string() + "'",
                                    "FormPasted.DISABLED_PastesAFilterAndOpensAnInput");
    const bool ready = waitFor(pid, [&] { return fs::exists(dir / "ready"); });
    if (!ready) {
        ::kill(pid, SIGKILL);
    } else {
        EXPECT_TRUE(closeOrKill(closer, pid));
    }
    const int status = waitStatus(pid);
    const std::string log = readAll(logOf(dir));
    ASSERT_TRUE(ready) << log;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << log;
    EXPECT_NE(log.find("warning: These settings were not saved in " + iniIn(home).string() +
                       ", as their value holds a line break, which no line of the file can hold (the file keeps what it "
                       "held for them; every other setting was saved): InputFile\n"),
              std::string::npos)
        << log;
    const auto saved = apptest::iniEntries(iniIn(home));
    EXPECT_EQ(saved.size(), 36u) << readAll(iniIn(home));
    EXPECT_EQ(apptest::entry(saved, "InputFile"), "/data/old.csv");
    EXPECT_EQ(apptest::entry(saved, "RecordFilterPhrase"), "NAME = 'Anna' ");
    EXPECT_EQ(apptest::entry(saved, "FileFormatIn"), "csv");
    EXPECT_NE(apptest::entry(saved, "Fenster"), "");
    removeAll(dir);
}

TEST(FormPasted, DISABLED_PastesAFilterAndOpensAnInput) {
    const char* given = std::getenv("MIRVANO_FORM_PASTE");
    if (!given) GTEST_SKIP() << "runs only in the process RunEndings.AValueNoLineCanHoldCostsTheFormsCloseOnlyItsOwnKey starts";
    const fs::path dir = given;
    app::APP application;
    application.titlePause = 0;
    application.arguments = std::vector<std::string>{};
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        ui::DTAMIRVANO* w = ui::goDtaMirvano;
        if (!w || !w->HANDLE() || !w->HANDLE()->isVisible()) return;
        user.stop();
        // A whole line copied from an editor, pasted with the keys.
        QApplication::clipboard()->setText("NAME = 'Anna'\n");
        QLineEdit* edit = w->ODCSINGLEDATENSATZ->lineEdit();
        edit->clear();
        edit->setFocus();
        QTest::keySequence(edit, QKeySequence::Paste);
        w->cCmdFileIn = (dir / "in\nput.csv").string();
        w->BUTDATEIOEFFNEN();
        writeAll(dir / "ready", w->ODCSINGLEDATENSATZ->TEXTVALUE());
    });
    user.start(20);
    application.START();
    std::fflush(stderr);
    std::_Exit(application.exitStatus());
}

// Two copies of the form closed at the same moment, over one program INI: the INI holds the
// settings of one copy whole, as that copy saves them alone, with every key and the window's
// place, never a mixture of both nor a key lost. Twenty rounds, four pairs at a time.
TEST(RunEndings, TwoFormsClosedAtOnceLeaveOneCopysSettingsWhole) {
    if (!fs::exists(batch_test::program())) GTEST_SKIP() << "the program is not built";
    VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    mirvano_test::WindowCloser closer(display.name());
    const auto dir = mirvano_test::temp_dir("two-forms");
    // Two settings files that differ in every key they can.
    writeAll(dir / "a.mcf", settings({{"InputFile", "/data/a.csv"}, {"OutputFile", "/data/a.dbf"}, {"MultiFile", "/a/m.dbf"},
                                      {"ConcatFile", "/a/c.dbf"}, {"ConfigFile", "/a/a.mcf"}, {"ToolTip", "yes"},
                                      {"FileFormatIn", "csv"}, {"CharacterSetIn", "ansi"}, {"DecimalSeparatorIn", "dot"},
                                      {"CsvSeparatorIn", "semi"}, {"CsvFieldFrameIn", "string"}, {"HeaderLineIn", "yes"},
                                      {"FieldLengthsIn", "no"}, {"FieldLenStrIn", "10 20"}, {"FileFormatOut", "csv"},
                                      {"CharacterSetOut", "utf8"}, {"DecimalSeparatorOut", "comma"}, {"CsvSeparatorOut", "tab"},
                                      {"CsvFieldFrameOut", "all"}, {"HeaderLineOut", "yes"}, {"SqlScriptOut", "yes"},
                                      {"SortConditionUse", "yes"}, {"SortConditionGroup", "CITY;NAME"}, {"FieldFilterUse", "yes"},
                                      {"FieldFilterGroup", "NAME"}, {"RecordFilterUse", "yes"}, {"RecordFilterPhrase", "AGE > 40"}}));
    writeAll(dir / "b.mcf", settings({{"InputFile", "/data/b.sdf"}, {"OutputFile", "/data/b.csv"}, {"MultiFile", "/b/m.dbf"},
                                      {"ConcatFile", "/b/c.dbf"}, {"ConfigFile", "/b/b.mcf"}, {"ToolTip", "no"},
                                      {"FileFormatIn", "sdf"}, {"CharacterSetIn", "ascii"}, {"DecimalSeparatorIn", "comma"},
                                      {"CsvSeparatorIn", "tab"}, {"CsvFieldFrameIn", "no"}, {"HeaderLineIn", "no"},
                                      {"FieldLengthsIn", "yes"}, {"FieldLenStrIn", "3 4 5"}, {"FileFormatOut", "sdf"},
                                      {"CharacterSetOut", "ascii"}, {"DecimalSeparatorOut", "dot"}, {"CsvSeparatorOut", "comma"},
                                      {"CsvFieldFrameOut", "no"}, {"HeaderLineOut", "no"}, {"SqlScriptOut", "no"},
                                      {"SdfOptOut", "yes"}, {"SdfBlankOut", "yes"}, {"FileHandling", "append"},
                                      {"SortConditionUse", "no"}, {"SortConditionGroup", "ZIP"}, {"FieldFilterUse", "no"},
                                      {"FieldFilterGroup", "CITY;ZIP"}, {"RecordFilterUse", "no"}, {"RecordFilterPhrase", "ZIP = 1"}}));
    const std::vector<std::string> copies = {"a.mcf", "b.mcf"};
    // Starts the copies, each named by its settings file and its home, waits until all are up
    // and closes them all at once; false where one did not come up.
    auto closeAtOnce = [&](const std::vector<std::pair<std::string, fs::path>>& forms) {
        std::vector<pid_t> pids;
        std::vector<xcb_window_t> windows;
        bool up = true;
        for (size_t i = 0; i < forms.size(); ++i) {
            const fs::path own = dir / ("p" + std::to_string(i));
            fs::create_directories(own);
            pids.push_back(startProgram(own, "", "", (dir / forms[i].first).string(),
                                        onDisplay(own, display) + " HOME='" + forms[i].second.string() + "'"));
        }
        for (const pid_t pid : pids) {
            windows.push_back(closer.waitForWindow(pid, kFormTitle));
            up = up && windows.back() != 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        closer.close(windows);
        for (size_t i = 0; i < pids.size(); ++i) {
            if (!windows[i]) ::kill(pids[i], SIGKILL);  // a form that never came up waits for nobody
            waitStatus(pids[i]);
        }
        return up;
    };
    // Without Fenster, the window's place, which is the same for both.
    auto settingsOf = [](const fs::path& home) {
        auto entries = apptest::iniEntries(iniIn(home));
        entries.erase(std::remove_if(entries.begin(), entries.end(), [](const auto& e) { return e.first == "Fenster"; }),
                      entries.end());
        return entries;
    };
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> alone;
    for (const std::string& copy : copies) {
        const fs::path home = dir / ("home-" + copy);
        ASSERT_TRUE(closeAtOnce({{copy, home}}));
        alone[copy] = settingsOf(home);
        ASSERT_EQ(alone[copy].size(), 35u) << readAll(iniIn(home));
    }
    ASSERT_NE(alone["a.mcf"], alone["b.mcf"]);
    for (int wave = 0; wave < 5; ++wave) {
        std::vector<std::pair<std::string, fs::path>> forms;
        for (int pair = 0; pair < 4; ++pair) {
            const fs::path home = dir / ("home-" + std::to_string(pair));
            fs::remove_all(home);
            for (const std::string& copy : copies) forms.emplace_back(copy, home);
        }
        ASSERT_TRUE(closeAtOnce(forms));
        for (int pair = 0; pair < 4; ++pair) {
            SCOPED_TRACE("round " + std::to_string(wave * 4 + pair + 1));
            const fs::path home = dir / ("home-" + std::to_string(pair));
            const auto saved = settingsOf(home);
            EXPECT_TRUE(saved == alone["a.mcf"] || saved == alone["b.mcf"]) << readAll(iniIn(home));
            EXPECT_EQ(apptest::iniEntries(iniIn(home)).size(), 36u) << readAll(iniIn(home));
        }
    }
    removeAll(dir);
}
