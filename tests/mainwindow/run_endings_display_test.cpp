// A run that the display going away ends, and a display that cannot be opened: the output is
// left as it was before the run, no file of the run stays, the process ends with a non-zero
// status, and one error line says why. Run through the built program on a virtual X server of
// the test's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "app_support.h"
#include "batch_util.h"
#include "test_env.h"
#include "x_display.h"

#include "run_endings_test_util.h"

using namespace run_endings_test;

namespace {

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
