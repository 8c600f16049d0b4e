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

using namespace widgets;

namespace {

bool waitFor(const std::function<bool()>& f, int ms = 10000) {
    for (int i = 0; i < ms / 10; ++i) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return f();
}

// Two pseudo-terminals bridged by socat; the first is mapped as COMn.
class Bridge {
public:
    explicit Bridge(int n) : n_(n) {
        dir_ = mirvano_test::temp_dir("holders42");
        std::filesystem::permissions(dir_, std::filesystem::perms(0755));
        port_ = (dir_ / "port").string();
        const std::string a = "PTY,raw,echo=0,link=" + port_, b = "PTY,raw,echo=0,link=" + (dir_ / "peer").string();
        pid_ = fork();
        if (pid_ == 0) {
            execlp("socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ok_ = waitFor([&] { return std::filesystem::exists(port_) && std::filesystem::exists(dir_ / "peer"); });
        if (ok_ && geteuid() == 0) chmod(std::filesystem::canonical(port_).c_str(), 0666);
        mapSerialPort(n_, port_);
    }
    ~Bridge() {
        mapSerialPort(n_, "");
        if (pid_ > 0) kill(pid_, SIGTERM), waitpid(pid_, nullptr, 0);
        std::filesystem::remove_all(dir_);
    }
    bool ok() const { return ok_; }

private:
    int n_;
    pid_t pid_ = -1;
    bool ok_ = false;
    std::filesystem::path dir_;
    std::string port_;
};

// OPEN in a process of its own as nobody (where the test runs as root); "1" or "0code|text".
std::string openElsewhere(const std::string& name) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return "pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        SERIALMT port;
        const bool ok = port.OPEN(rt::Value(name));
        const std::string r = ok ? "1" : "0" + port.ERRORCODE() + "|" + port.ERRORDESC();
        port.CLOSE();
        (void)!write(p[1], r.data(), r.size());
        _exit(0);
    }
    close(p[1]);
    std::string r;
    char buf[256];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) r.append(buf, size_t(n));
    close(p[0]);
    waitpid(pid, nullptr, 0);
    return r;
}

}  // namespace

// A program holds the port and starts another program (a helper, a viewer) the usual way; it
// then closes the port, or ends. The other program, which never opened the port, must not
// keep it from the next user.
TEST(PortHolders, AProgramStartedByTheHolderDoesNotKeepThePort) {
    if (std::system("command -v socat >/dev/null 2>&1") != 0) GTEST_SKIP() << "no socat";
    for (bool closeFirst : {true, false}) {
        Bridge bridge(23);
        ASSERT_TRUE(bridge.ok());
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
        const std::string next = openElsewhere("COM23");
        kill(helper, SIGKILL);
        EXPECT_EQ(next, "1") << (closeFirst ? "after CLOSE" : "after the holder ended")
                             << ": the started program keeps the port";
    }
}

// Two objects of one program on the same port: the second is refused while the first holds
// it, and opens once the first has closed it.
TEST(PortHolders, ASecondObjectOfTheSameProgramWaitsForTheFirst) {
    if (std::system("command -v socat >/dev/null 2>&1") != 0) GTEST_SKIP() << "no socat";
    Bridge bridge(24);
    ASSERT_TRUE(bridge.ok());
    SERIALMT first, second;
    ASSERT_TRUE(first.OPEN(rt::Value("COM24")));
    EXPECT_FALSE(second.OPEN(rt::Value("COM24")));
    EXPECT_EQ(second.ERRORDESC(), "Open CreateFile");
    EXPECT_TRUE(first.ISOPEN());
    EXPECT_TRUE(first.CLOSE());
    EXPECT_TRUE(second.OPEN(rt::Value("COM24")));
    EXPECT_EQ(openElsewhere("COM24").substr(0, 1), "0");
    second.CLOSE();
    EXPECT_EQ(openElsewhere("COM24"), "1");
}
