#pragma once
// A serial port bridged by socat to a peer, and an OPEN in another process as an ordinary
// user, for the tests of who may hold a port.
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

#include <gtest/gtest.h>

#include "test_env.h"
#include "widgets/serialmt.h"

namespace bridged_port {

using widgets::SERIALMT;

inline bool waitForFile(const std::function<bool()>& f, int ms = 10000) {
    for (int i = 0; i < ms / 10; ++i) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return f();
}

// A port bridged by socat to a peer, as a device emulator or a serial-over-network bridge
// offers one: two pseudo-terminals whose masters socat keeps open, so the port's terminal
// lives on whoever opens and closes it, until socat ends.
class BridgedPort {
public:
    explicit BridgedPort(int n) : n_(n) {
        dir_ = mirvano_test::temp_dir("bridged");
        std::filesystem::permissions(dir_, std::filesystem::perms(0755));
        port_ = (dir_ / "port").string();
        peer_ = (dir_ / "peer").string();
        const std::string a = "PTY,raw,echo=0,link=" + port_, b = "PTY,raw,echo=0,link=" + peer_;
        pid_ = fork();
        if (pid_ == 0) {
            execlp("socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ready_ = waitForFile([&] { return std::filesystem::exists(port_) && std::filesystem::exists(peer_); });
        if (!ready_) return;
        // The port is open to every user, as a port whose group takes the users in.
        if (geteuid() == 0) chmod(std::filesystem::canonical(port_).c_str(), 0666);
        widgets::mapSerialPort(n_, port_);
    }
    ~BridgedPort() {
        widgets::mapSerialPort(n_, "");
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::filesystem::remove_all(dir_);
    }
    bool ready() const { return ready_; }
    const std::string& path() const { return port_; }
    // The peer sends bytes towards the port.
    void send(const std::string& s) const {
        const int fd = open(peer_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(write(fd, s.data(), s.size()), ssize_t(s.size()));
        close(fd);
    }

private:
    int n_;
    pid_t pid_ = -1;
    bool ready_ = false;
    std::filesystem::path dir_;
    std::string port_, peer_;
};

inline bool socatInstalled() { return std::system("command -v socat >/dev/null 2>&1") == 0; }

// What an OPEN in another process reported: whether it opened, and its code and text.
struct Opened {
    bool ok = false;
    std::string code, text;
};

// OPEN of `name` in a process of its own, as a user who is not root (nobody where the test
// runs as root, which no terminal mode binds). The port is closed again before it ends.
inline Opened openAsOrdinaryUser(const std::string& name) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        SERIALMT port;
        const bool ok = port.OPEN(rt::Value(name));
        const std::string report = std::string(ok ? "1" : "0") + port.ERRORCODE() + "|" + port.ERRORDESC();
        port.CLOSE();
        (void)!write(p[1], report.data(), report.size());
        _exit(0);
    }
    close(p[1]);
    std::string report;
    char buf[256];
    for (ssize_t r; (r = read(p[0], buf, sizeof buf)) > 0;) report.append(buf, size_t(r));
    close(p[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Opened out;
    if (report.size() < 2 || report.find('|') == std::string::npos) {
        out.text = "no report, exit status " + std::to_string(status);
        return out;
    }
    out.ok = report[0] == '1';
    out.code = report.substr(1, report.find('|') - 1);
    out.text = report.substr(report.find('|') + 1);
    return out;
}

}  // namespace bridged_port
