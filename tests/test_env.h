#pragma once
// Environment of the test executables (offscreen screen, pinned fonts, fixture paths).
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace mirvano_test {

// Holds `path` as a run of the program holds a file it writes (a write lock of an open file
// description of its own, so that this process counts as another run); the descriptor, whose
// closing lets go, or -1.
inline int holdAsARun(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A named pipe at `path` that nobody writes, watched: where a reader still waits on it after
// `limit`, the watch lets it go by opening the pipe for writing (and again, while the watch
// lasts), and waited() then says so, so that a test fails rather than hangs. `make` false
// watches what the test put at `path` itself (a pipe made before, or no pipe at all, which
// leaves the watch nothing to do).
class WatchedPipe {
public:
    explicit WatchedPipe(std::filesystem::path path, std::chrono::seconds limit = std::chrono::seconds(15),
                         bool make = true)
        : path_(std::move(path)), made_(!make || ::mkfifo(path_.c_str(), 0666) == 0) {
        if (!made_) return;
        watch_ = std::thread([this, limit] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (ended_.wait_for(lock, limit, [this] { return done_; })) return;
            while (!done_) {
                const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    waited_ = true;
                    ::close(fd);
                }
                ended_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; });
            }
        });
    }
    ~WatchedPipe() { stop(); }
    WatchedPipe(const WatchedPipe&) = delete;
    WatchedPipe& operator=(const WatchedPipe&) = delete;
    bool made() const { return made_; }
    // Ends the watch; whether a reader waited on the pipe until the watch let it go.
    bool waited() {
        stop();
        return waited_;
    }

private:
    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        if (watch_.joinable()) watch_.join();
    }
    std::filesystem::path path_;
    bool made_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::atomic<bool> waited_{false};
    std::thread watch_;
};

inline std::string source_dir() { return MIRVANO_SOURCE_DIR; }
inline std::string fixture(const std::string& name) { return source_dir() + "/tests/fixtures/" + name; }

// The directories temp_dir made, removed when the test program ends (not by a child it forked,
// whose exit would take them from under the parent), unless MIRVANO_KEEP_TEST_DIRS is set to look
// into them after a failure.
class MadeTempDirs {
public:
    void add(const std::filesystem::path& dir) {
        std::lock_guard<std::mutex> lock(mutex_);
        made_.push_back(dir);
    }
    ~MadeTempDirs() {
        if (::getpid() != owner_ || std::getenv("MIRVANO_KEEP_TEST_DIRS")) return;
        for (const auto& dir : made_) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }

private:
    std::mutex mutex_;
    std::vector<std::filesystem::path> made_;
    pid_t owner_ = ::getpid();
};

// A fresh, empty directory below the system temp directory, unique per call.
inline std::filesystem::path temp_dir(const std::string& tag) {
    static MadeTempDirs made;
    static std::atomic<int> counter{0};
    auto base = std::filesystem::temp_directory_path() /
                ("mirvano-test-" + std::to_string(::getpid()) + "-" + tag + "-" + std::to_string(counter++));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    made.add(base);
    return base;
}

// `TMPDIR=...` for a test process started from here that may end by a signal or a kill before it
// removes the folders it made: they go below one that this process removes.
inline std::string childTempDir() { return "TMPDIR='" + temp_dir("child").string() + "'"; }

// fs.protected_symlinks turned off for the test's life where it is on and may be turned off,
// so that what refuses a planted link is this program and not the kernel; put back after.
class KernelLinkProtectionOff {
public:
    KernelLinkProtectionOff() {
        std::ifstream(kSetting) >> was_;
        if (was_ == "1") changed_ = static_cast<bool>(std::ofstream(kSetting) << "0" << std::flush);
        std::ifstream(kSetting) >> now_;
    }
    ~KernelLinkProtectionOff() {
        if (changed_) std::ofstream(kSetting) << was_ << std::flush;
    }
    // Whether the kernel follows such links now, leaving it to the program to refuse them.
    bool off() const { return now_ == "0"; }
    std::string said() const {
        if (now_.empty()) return "fs.protected_symlinks unknown (not readable)";
        if (now_ == "0") return std::string("fs.protected_symlinks=0") + (changed_ ? " (turned off for the test)" : "");
        return "fs.protected_symlinks=" + now_ + " (could not be turned off: the kernel refuses these links as well)";
    }

private:
    static constexpr const char* kSetting = "/proc/sys/fs/protected_symlinks";
    std::string was_, now_;
    bool changed_ = false;
};

// The whole content of a file as bytes ("" when it cannot be read).
inline std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void writeAll(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline void prepare_qt_environment() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::string(platform) == "offscreen") {
        std::string value = "offscreen:configfile=" + source_dir() + "/tests/offscreen.json";
        ::setenv("QT_QPA_PLATFORM", value.c_str(), 1);
    }
    ::setenv("FONTCONFIG_FILE", (source_dir() + "/tests/fonts.conf").c_str(), 0);
    ::setenv("QT_SCALE_FACTOR", "1", 1);
}

}  // namespace mirvano_test
