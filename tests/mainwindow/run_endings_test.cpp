// A run that a signal ends (kill, Ctrl-C, a closed terminal), as a batch and from the form.
// The output is left as it was before the run, no file of the run stays, the process ends by
// the signal, and one error line says why. Run through the built program as a batch on
// inputs made large enough to be caught mid-run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include <QApplication>

#include "app_support.h"
#include "batch_util.h"
#include "form_fixture.h"
#include "mainwindow/dtamirvano.h"
#include "platform/gui/application.h"
#include "test_env.h"

#include "run_endings_test_util.h"

using namespace run_endings_test;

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
    const std::string cmd = "exec env QT_QPA_PLATFORM=offscreen " + mirvano_test::childTempDir() + " MIRVANO_FORM_SIGNAL_DIR='" + dir.string() + "' '" + self +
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
