// Who keeps a serial port: a program's child processes, a second object in the same program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "test_env.h"
#include "widgets/serialmt.h"
#include "bridged_port.h"

using namespace widgets;

namespace {

using bridged_port::BridgedPort;
using bridged_port::openAsOrdinaryUser;

}  // namespace

// A program holds the port and starts another program (a helper, a viewer) the usual way; it
// then closes the port, or ends. The other program, which never opened the port, must not
// keep it from the next user.
TEST(PortHolders, AProgramStartedByTheHolderDoesNotKeepThePort) {
    if (std::system("command -v socat >/dev/null 2>&1") != 0) GTEST_SKIP() << "no socat";
    for (bool closeFirst : {true, false}) {
        BridgedPort bridge(23);
        ASSERT_TRUE(bridge.ready());
        int p[2];
        ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
        const pid_t holder = fork();
        if (holder == 0) {
            close(p[0]);
            auto* port = new SERIALMT;
            const bool held = port->OPEN(rt::Value("COM23"));
            // Starts a long-running program, as system("viewer &") or a spawn would.
            const pid_t helper = fork();
            if (helper == 0) {
                execlp("sleep", "sleep", "20", static_cast<char*>(nullptr));
                _exit(127);
            }
            if (closeFirst) port->CLOSE();
            const std::string r = std::string(held ? "1" : "0") + " " + std::to_string(helper);
            (void)!write(p[1], r.data(), r.size());
            _exit(0);  // the holder ends; the helper lives on
        }
        close(p[1]);
        std::string r;
        char buf[64];
        for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) r.append(buf, size_t(n));
        close(p[0]);
        waitpid(holder, nullptr, 0);
        ASSERT_GE(r.size(), 3u);
        ASSERT_EQ(r[0], '1');
        const pid_t helper = pid_t(std::stol(r.substr(2)));
        // Until it has started its program (its descriptors closed on the way), the helper is a
        // copy of the holder and holds what it holds: asked again for a few seconds, the port
        // must come free while the helper's program runs on (it sleeps for 20 seconds).
        bridged_port::Opened next;
        bridged_port::waitForFile([&] { return (next = openAsOrdinaryUser("COM23")).ok; }, 3000);
        kill(helper, SIGKILL);
        EXPECT_TRUE(next.ok) << (closeFirst ? "after CLOSE" : "after the holder ended")
                             << ": the started program keeps the port (" << next.code << " " << next.text << ")";
    }
}

// Two objects of one program on the same port: the second is refused while the first holds
// it, and opens once the first has closed it.
TEST(PortHolders, ASecondObjectOfTheSameProgramWaitsForTheFirst) {
    if (std::system("command -v socat >/dev/null 2>&1") != 0) GTEST_SKIP() << "no socat";
    BridgedPort bridge(24);
    ASSERT_TRUE(bridge.ready());
    SERIALMT first, second;
    ASSERT_TRUE(first.OPEN(rt::Value("COM24")));
    EXPECT_FALSE(second.OPEN(rt::Value("COM24")));
    EXPECT_EQ(second.ERRORDESC(), "Open CreateFile");
    EXPECT_TRUE(first.ISOPEN());
    EXPECT_TRUE(first.CLOSE());
    EXPECT_TRUE(second.OPEN(rt::Value("COM24")));
    EXPECT_FALSE(openAsOrdinaryUser("COM24").ok);
    second.CLOSE();
    EXPECT_TRUE(openAsOrdinaryUser("COM24").ok);
}
