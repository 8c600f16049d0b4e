#include "engine/tableundo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/report.h"
#include "platform/runtime/strings.h"
#include "platform/win/filelock.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// A descriptor of `path`: a duplicate of the held one where this process holds the file (the
// run's output, a file of the run), so that no handle of the run meets its own lock.
int openFile(const std::string& path, int flags) {
    return win::preferHeld(::open(path.c_str(), flags | O_CLOEXEC), (flags & O_ACCMODE) != O_RDONLY);
}

bool readAt(int fd, std::string& out, size_t n, int64_t at) {
    out.resize(n);
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, out.data() + got, n - got, static_cast<off_t>(at + static_cast<int64_t>(got)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

bool writeAt(int fd, const std::string& bytes, int64_t at) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t r =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + static_cast<int64_t>(done)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

uint32_t le(const std::string& s, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
    return v;
}

constexpr size_t kMemoHeader = 512;
// Bytes behind the last whole record up to this many are kept in memory; more (the records a
// crashed writer left) go to a file of the run.
constexpr int64_t kTailInMemory = int64_t{1} << 20;

// Copies `count` bytes from `from` at `fromAt` to `to` at `toAt`, a block at a time.
bool copyBytes(int from, int64_t fromAt, int to, int64_t toAt, int64_t count) {
    std::string block;
    while (count > 0) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(count, kTailInMemory));
        if (!readAt(from, block, n, fromAt) || !writeAt(to, block, toAt)) return false;
        fromAt += static_cast<int64_t>(n);
        toAt += static_cast<int64_t>(n);
        count -= static_cast<int64_t>(n);
    }
    return true;
}

}  // namespace

std::string memoFileBeside(const std::string& table) {
    std::error_code ec;
    for (const char* ext : {".dbt", ".DBT", ".fpt", ".FPT"}) {
        fs::path p(table);
        p.replace_extension(ext);
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return {};
}

bool TableUndo::note(const std::string& path, File& file, std::string* error) {
    // Without waiting for a writer where the name leads to a named pipe: that is no table.
    const int fd = openFile(path, O_RDONLY | O_NONBLOCK);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (error) *error = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        if (error) *error = messageText(171);
        ::close(fd);
        return false;
    }
    file.path = path;
    file.device = st.st_dev;
    file.inode = st.st_ino;
    file.size = st.st_size;
    bool ok = readAt(fd, file.head, static_cast<size_t>(std::min<int64_t>(file.size, kMemoHeader)), 0);
    file.tailFrom = file.size;
    ::close(fd);
    if (!ok && error) *error = rt::StrTran(messageText(172), "$", path);
    return ok;
}

bool TableUndo::capture(const std::string& path, RunFiles& files, std::string* error) {
    clear();
    File table, memo;
    if (!note(path, table, error)) return false;
    if (table.head.size() < 12) {
        if (error) *error = rt::StrTran(messageText(173), "$", path);
        return false;
    }
    // Appends write from the end of the last whole record on: keep what lies there, all of it.
    const int64_t header = le(table.head, 8, 2), record = le(table.head, 10, 2);
    if (record > 0 && header <= table.size) {
        const int64_t whole = std::min<int64_t>(le(table.head, 4, 4), (table.size - header) / record);
        table.tailFrom = header + whole * record;
        const int64_t count = table.size - table.tailFrom;
        const int fd = openFile(path, O_RDONLY);
        bool ok = fd >= 0;
        if (ok && count <= kTailInMemory) {
            ok = readAt(fd, table.tail, static_cast<size_t>(count), table.tailFrom);
        } else if (ok) {
            const fs::path p(path);
            std::string why;
            table.tailFile = files.make(p.parent_path().string(), p.stem().string(), ".tail", &why);
            const int out = table.tailFile.empty() ? -1 : openFile(table.tailFile, O_WRONLY);
            ok = out >= 0 && copyBytes(fd, table.tailFrom, out, 0, count);
            if (out >= 0 && ::close(out) != 0) ok = false;
            if (!ok && error) *error = table.tailFile.empty() ? p.parent_path().string() + ": " + why : table.tailFile + ": " + std::strerror(errno);
        }
        if (fd >= 0) ::close(fd);
        if (!ok) {
            if (error && error->empty()) *error = rt::StrTran(messageText(172), "$", path);
            return false;
        }
    }
    table.head.resize(std::min<size_t>(table.head.size(), 32));
    if (const std::string m = memoFileBeside(path); !m.empty() && !note(m, memo, error)) return false;
    table_ = std::move(table);
    memo_ = std::move(memo);
    return true;
}

bool TableUndo::putBack(const File& file, std::string* error) {
    if (file.path.empty()) return true;
    const int fd = openFile(file.path, O_RDWR);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0) ::close(fd);
        if (errno == ENOENT) return true;  // taken away by a replacement: nothing of ours to put back
        if (error) *error = file.path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = true;
    if (st.st_dev == file.device && st.st_ino == file.inode) {
        // Cutting back first frees the space the rewrites of the headers may need.
        int kept = -1;
        if (!file.tailFile.empty()) {
            kept = openFile(file.tailFile, O_RDONLY);
            ok = kept >= 0;
        }
        ok = ok && ::ftruncate(fd, static_cast<off_t>(file.size)) == 0 &&
             (kept >= 0 ? copyBytes(kept, 0, fd, file.tailFrom, file.size - file.tailFrom)
                        : writeAt(fd, file.tail, file.tailFrom)) &&
             writeAt(fd, file.head, 0) && ::fsync(fd) == 0;
        if (kept >= 0) ::close(kept);
        if (!ok && error) *error = file.path + ": " + std::strerror(errno);
    }
    if (::close(fd) != 0 && ok) {
        if (error) *error = file.path + ": " + std::strerror(errno);
        ok = false;
    }
    return ok;
}

bool TableUndo::restore(std::string* error) const {
    const bool table = putBack(table_, error);
    return putBack(memo_, error) && table;
}

}  // namespace engine
