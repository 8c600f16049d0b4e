// The writers of files that the libraries share, past the process's file size limit
// (`ulimit -f`) in a program that leaves SIGXFSZ at its default action, as a program on the
// libraries does: the write fails with EFBIG instead of ending the process, and a writer that
// replaces a file whole leaves its old bytes and nothing beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "platform/runtime/files.h"
#include "platform/win/profile.h"
#include "test_env.h"

namespace fs = std::filesystem;

TEST(FileSizeLimit, AWritePastItFailsWithEfbigAndEndsNoProgram) {
    const fs::path dir = mirvano_test::temp_dir("fsize-writers");
    constexpr rlim_t kLimit = 64;
    const std::string old = "[Job]\r\nInput=" + std::string(200, 'i') + "\r\n", longer(300, 'x');
    const fs::path source = dir / "source.txt";
    mirvano_test::writeAll(source, longer);
    const struct {
        const char* what;
        bool keepsTheFile;  // replaces it whole, or writes into it
        std::function<int(const std::string&)> write;  // 0, or the reason it failed
    } writers[] = {
        {"a settings file", true,
         [&](const std::string& f) { return win::WritePrivateProfileString("Job", "Output", longer, f) ? 0 : errno; }},
        {"a copy over a file", true, [&](const std::string& f) { return rt::FCopy(source.string(), f) ? 0 : rt::FError(); }},
        {"a file the runtime writes", false,
         [&](const std::string& f) {
             const int handle = rt::FOpen(f, rt::FO_WRITE);
             if (handle < 0) return rt::FError();
             const bool all = rt::FWrite(handle, longer) == longer.size();
             const int why = rt::FError();
             rt::FClose(handle);
             return all ? 0 : why;
         }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.what);
        const fs::path sub = dir / w.what, file = sub / "job.ini";
        fs::create_directories(sub);
        mirvano_test::writeAll(file, old);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Nothing the child prints may pass the limit in a file the test's output goes to.
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            std::signal(SIGXFSZ, SIG_DFL);
            sigset_t fileSize;
            sigemptyset(&fileSize);
            sigaddset(&fileSize, SIGXFSZ);
            ::pthread_sigmask(SIG_UNBLOCK, &fileSize, nullptr);
            const struct rlimit limit {kLimit, kLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
            const int why = w.write(file.string());
            ::_exit(why == EFBIG ? 0 : why == 0 ? 1 : 2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        ASSERT_NE(WEXITSTATUS(status), 3) << "no file size limit";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: told written; 2: failed with another reason than EFBIG";
        if (w.keepsTheFile) EXPECT_EQ(mirvano_test::readAll(file), old);
        EXPECT_EQ(std::distance(fs::directory_iterator(sub), fs::directory_iterator()), 1) << "a file was left beside it";
    }
}
