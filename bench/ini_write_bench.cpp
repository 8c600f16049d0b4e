// One value written into an INI file (a settings file), as the program writes a key: prints
// whether the write was made and the file's size after it. The peak memory of the process is
// measured from outside (bench/ini_write.sh, /usr/bin/time).
// Usage: ini_write_bench <file> <section> <key> <value>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/win/profile.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <file> <section> <key> <value>\n", argv[0]);
        return 2;
    }
    errno = 0;
    const bool written = win::WritePrivateProfileString(argv[2], argv[3], argv[4], argv[1]);
    const int why = errno;
    struct stat st {};
    ::stat(argv[1], &st);
    std::printf("%s %lld%s%s\n", written ? "written" : "refused", static_cast<long long>(st.st_size),
                written ? "" : " ", written ? "" : std::strerror(why));
    return written ? 0 : 1;
}
