// Writing a file where it lies, keeping only the bytes the new ones go over.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win/plainfile.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

std::string bytesOf(size_t size, char seed) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = char(seed + i % 23);
    return s;
}

}  // namespace

// The new bytes go over the old ones where the file lies; where the write fails (here beyond
// the process's file size limit, or where no place is found to keep the old bytes), the file
// holds its old bytes and its old length, whether they were kept in memory or in a file of the
// temporary folder, and nothing is left beside it. A shorter picture cuts the file to its length.
TEST(WriteOverKeeping, AFailedWriteLeavesTheOldBytes) {
    const fs::path dir = mirvano_test::temp_dir("overkeeping");
    const struct {
        const char* what;
        size_t oldSize, newSize;
        uint64_t inMemoryUpTo;
        rlim_t sizeLimit;   // of the files the writer writes (0: none)
        bool noTempFolder;  // $TMPDIR names a folder that is not there
        bool written;
    } cases[] = {
        {"longer, kept in memory, fails", 100000, 300000, 1 << 20, 200000, false, false},
        {"longer, kept in a file, fails", 100000, 300000, 1000, 200000, false, false},
        {"longer, nowhere to keep it", 100000, 300000, 1000, 0, true, false},
        {"longer, kept in a file, written", 100000, 300000, 1000, 0, false, true},
        {"shorter, kept in memory, written", 300000, 1000, 1 << 20, 0, false, true},
        {"shorter, kept in a file, written", 300000, 100000, 1000, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / "picture.bmp";
        const std::string old = bytesOf(c.oldSize, 'a'), fresh = bytesOf(c.newSize, 'A');
        mirvano_test::writeAll(file, old);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            win::keptInMemoryUpTo = c.inMemoryUpTo;
            const fs::path temp = dir / "temp";
            fs::create_directories(temp);
            ::setenv("TMPDIR", (c.noTempFolder ? dir / "missing" : temp).c_str(), 1);
            if (c.sizeLimit) {
                std::signal(SIGXFSZ, SIG_IGN);
                const struct rlimit limit {c.sizeLimit, c.sizeLimit};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
            }
            const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) ::_exit(4);
            const bool ok = win::writeOverKeeping(fd, fresh, c.oldSize);
            ::close(fd);
            // The file kept in the temporary folder is gone with its descriptor.
            ::_exit(!fs::is_empty(temp) ? 5 : ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
        ASSERT_LT(WEXITSTATUS(status), 3) << "status " << WEXITSTATUS(status);
        EXPECT_EQ(WEXITSTATUS(status), c.written ? 0 : 1);
        const std::string now = mirvano_test::readAll(file);
        EXPECT_EQ(now.size(), c.written ? c.newSize : c.oldSize);
        EXPECT_TRUE(now == (c.written ? fresh : old)) << "the file holds neither the old bytes nor the new ones";
        fs::remove_all(dir / "temp");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "a file was left";
    }
}
