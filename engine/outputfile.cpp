#include "engine/outputfile.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/report.h"
#include "engine/sort.h"
#include "platform/win/filehandle.h"
#include "platform/win/plainfile.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

bool isTable(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".dbf";
}

// The file `path` names: its device and inode, or {0, 0}.
std::pair<uint64_t, uint64_t> identity(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {0, 0};
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// Removes a file of the run; a table's memo file, of whichever kind, goes with it.
void removeWithMemo(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    if (!isTable(path)) return;
    for (const char* ext : {".dbt", ".DBT", ".fpt", ".FPT", ".cpg"}) fs::remove(fs::path(path).replace_extension(ext), ec);
}

}  // namespace

std::string RunFiles::make(const std::string& dir, const std::string& prefix, const std::string& suffix,
                           std::string* error) {
    std::string name = win::runFileTemplate((fs::path(dir.empty() ? "." : dir) / prefix).string(), suffix);
    // Locked before anything is written to it: a run clearing away what killed runs left
    // passes over it.
    const int fd = win::makeHeldRunFile(name, static_cast<int>(suffix.size()));
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return {};
    }
    files_.push_back({name, {}});
    files_.back().lock.adopt(fd, name);
    return name;
}

win::ExclusiveFile RunFiles::handOver(const std::string& path) {
    win::ExclusiveFile lock;
    for (auto it = files_.begin(); it != files_.end(); ++it) {
        if (it->path != path) continue;
        lock = std::move(it->lock);
        files_.erase(it);
        break;
    }
    return lock;
}

void RunFiles::eraseAll() {
    // Removed while still locked, so no other run takes them in between.
    for (File& f : files_) removeWithMemo(f.path);
    files_.clear();
}

TableSwapNote::TableSwapNote(const std::string& tempTable, const std::string& tempMemo, const std::string& target,
                             const std::string& targetMemo) {
    const std::string path = fs::path(tempTable).replace_extension(".swap").string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    win::lockExclusive(fd);
    lock_.adopt(fd, path);
    path_ = path;
    const auto [tableDev, tableIno] = identity(tempTable);
    const auto [memoDev, memoIno] = identity(tempMemo);
    const std::string text = fs::path(target).filename().string() + "\n" + fs::path(targetMemo).filename().string() +
                             "\n" + fs::path(tempMemo).filename().string() + "\n" + std::to_string(tableDev) + " " +
                             std::to_string(tableIno) + "\n" + std::to_string(memoDev) + " " + std::to_string(memoIno) +
                             "\n";
    size_t written = 0;
    win::FileForget(fd);  // a new descriptor: nothing read ahead under its number counts
    win::WriteFile(fd, text.data(), text.size(), &written);
    // On the disk before the first name moves, so a power cut cannot leave it empty.
    ::fsync(fd);
}

TableSwapNote::~TableSwapNote() {
    // Removed while still locked, so no clean-up takes it for a killed run's.
    if (!path_.empty()) ::unlink(path_.c_str());
}

struct timespec runStartTime() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

namespace {

bool before(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool isCompanion(const std::string& ext) {
    std::string e = ext;
    for (auto& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e == ".dbt" || e == ".fpt" || e == ".cpg";
}

// Reads a stale table swap note held locked through `fd` and puts the old memo file back
// where the run that wrote it was killed between putting the memo file and the table in place.
// False where the note cannot be read: which memo file is the old one is not known then.
bool rollBackTableSwap(int fd, const fs::path& note) {
    char buffer[4096];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0) return false;
    buffer[n] = '\0';
    char target[1024], targetMemo[1024], tempMemo[1024];
    unsigned long long tableDev, tableIno, memoDev, memoIno;
    if (std::sscanf(buffer, "%1023[^\n]\n%1023[^\n]\n%1023[^\n]\n%llu %llu\n%llu %llu", target, targetMemo, tempMemo,
                    &tableDev, &tableIno, &memoDev, &memoIno) != 7)
        return false;
    // The names are the run's own, in the note's folder: nothing that leads elsewhere.
    for (const char* name : {target, targetMemo, tempMemo})
        if (std::strchr(name, '/') || !std::strcmp(name, ".") || !std::strcmp(name, "..")) return false;
    const fs::path dir = note.parent_path();
    if (!win::isRunFileName(tempMemo)) return false;
    const std::pair<uint64_t, uint64_t> newTable{tableDev, tableIno}, newMemo{memoDev, memoIno};
    if (identity(dir / targetMemo) == newMemo && identity(dir / target) != newTable && identity(dir / tempMemo).second &&
        win::SwapNames((dir / tempMemo).string(), (dir / targetMemo).string()) == 0) {
        // The dead run's memo file, back under its name, goes now: the swap made it look new.
        ::unlink((dir / tempMemo).c_str());
    }
    return true;
}

// Removes `path` where every condition of a stale temporary file holds; true when it went.
// A table swap note is read and acted on first.
bool removeIfStale(const fs::path& path, const struct timespec& started) {
    // Opened for writing, as the lock a run takes needs; a file the user may not write is
    // not his to clear away.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    bool removed = false;
    struct stat held {}, named {};
    if (win::lockExclusive(fd) && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
        before(held.st_mtim, started) && before(held.st_ctim, started)) {
        // A note that cannot be read stays, and with it the files of its run (below): one of
        // them may be the old memo file.
        if (path.extension() != ".swap" || rollBackTableSwap(fd, path)) removed = ::unlink(path.c_str()) == 0;
    }
    ::close(fd);
    return removed;
}

}  // namespace

void sweepStaleRunFiles(const std::string& dir, const struct timespec& started) {
    std::error_code ec;
    std::vector<fs::path> notes, tables, companions;
    for (fs::directory_iterator it(dir.empty() ? fs::path(".") : fs::path(dir), ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path& p = it->path();
        if (!win::isRunFileName(p.filename().string())) continue;
        (p.extension() == ".swap" ? notes : isCompanion(p.extension().string()) ? companions : tables).push_back(p);
    }
    // A half-done replacement of a table is put back before its files are cleared away; the
    // files of a run whose note stays (its run alive, or the note unreadable) are left alone.
    std::vector<fs::path> kept;
    for (const fs::path& p : notes)
        if (!removeIfStale(p, started)) kept.push_back(fs::path(p).replace_extension());
    auto keptRun = [&kept](const fs::path& p) {
        return std::find(kept.begin(), kept.end(), fs::path(p).replace_extension()) != kept.end();
    };
    std::erase_if(tables, keptRun);
    std::erase_if(companions, keptRun);
    for (const fs::path& p : tables) removeIfStale(p, started);
    for (const fs::path& p : companions) {
        // A memo or code-page file goes only where its table is gone: a live run's table
        // holds the lock that speaks for them.
        bool table = false;
        for (const char* ext : {".dbf", ".DBF"}) table = table || fs::exists(fs::path(p).replace_extension(ext), ec);
        if (!table) removeIfStale(p, started);
    }
}

win::Hold holdTarget(const std::string& path, win::ExclusiveFile& lock, bool wait, RunContext& context,
                     const std::function<void()>& waiting) {
    bool told = false;
    for (;;) {
        const win::Hold hold = lock.tryHold(path);
        if (hold != win::Hold::Busy || !wait) return hold;
        if (!told && waiting) waiting();
        told = true;
        context.pump();
        if (context.cancelled()) return win::Hold::Busy;
        struct timespec pause {0, 50 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
        context.pump();
        if (context.cancelled()) return win::Hold::Busy;
    }
}

namespace {

// Whether the process may rename over or remove a file of another user in a sticky folder
// (CAP_FOWNER, which the superuser has unless it was taken away).
bool mayOverrideOwners() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return ::geteuid() == 0;
    return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
}

}  // namespace

std::string stickyFolderRefusal(const std::string& target) {
    const fs::path folder = fs::path(target).parent_path().empty() ? fs::path(".") : fs::path(target).parent_path();
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0 || !(dir.st_mode & S_ISVTX)) return {};
    const uid_t me = ::geteuid();
    if (dir.st_uid == me || mayOverrideOwners()) return {};
    std::vector<std::string> files{target};
    if (isTable(target))
        for (const char* ext : {".dbt", ".DBT", ".fpt", ".FPT"}) files.push_back(fs::path(target).replace_extension(ext).string());
    for (const std::string& f : files) {
        struct stat st {};
        if (::lstat(f.c_str(), &st) == 0 && st.st_uid != me) return folder.string();
    }
    return {};
}

ReplaceRefusal prepareReplacement(const std::string& target, RunFiles& files, std::string* temp,
                                  std::string* reason) {
    std::error_code ec;
    const fs::file_status old = fs::status(target, ec);
    // A rename would put a plain file in the place of a device, a pipe or a directory (and,
    // run as root, destroy a device node such as /dev/full): only a file is replaced.
    if (fs::exists(old) && !fs::is_regular_file(old)) {
        if (reason) *reason = messageText(fs::is_directory(old) ? 170 : 171);
        return ReplaceRefusal::NotPlain;
    }
    // The rename would replace a file the user may not change: it stays as it is.
    if (fs::exists(old) && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return ReplaceRefusal::WriteProtected;
    // The rename at the end would be refused by the folder's sticky bit: say so before the
    // first record, not after the whole run.
    if (fs::exists(old)) {
        if (std::string folder = stickyFolderRefusal(target); !folder.empty()) {
            if (reason) *reason = folder;
            return ReplaceRefusal::StickyFolder;
        }
    }
    const fs::path p(target);
    const std::string name = p.filename().string();
    // A table keeps its extension, so that its memo file follows its name.
    const std::string prefix = isTable(target) ? p.stem().string() : name;
    const std::string suffix = isTable(target) ? p.extension().string() : std::string();
    *temp = files.make(p.parent_path().string(), prefix, suffix, reason);
    return temp->empty() ? ReplaceRefusal::NoTempFile : ReplaceRefusal::None;
}

bool commitReplacement(const std::string& temp, const std::string& path, std::string* error) {
    std::error_code ec;
    const fs::file_status old = fs::status(path, ec);
    if (fs::exists(old) && !fs::is_regular_file(old)) {
        if (error) *error = messageText(fs::is_directory(old) ? 170 : 171);
        return false;
    }
    if (isTable(path)) return replaceTable(temp, path, error);
    keepAttributes(path, temp);
    if (win::RenameOver(temp, path) != 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    return true;
}

void discardReplacement(const std::string& temp) {
    std::error_code ec;
    fs::remove(temp, ec);
    // The memo file a new table is given, not another kind that may belong to someone else.
    if (isTable(temp)) {
        const std::string ext = fs::path(temp).extension().string();
        fs::remove(fs::path(temp).replace_extension(ext == ".DBF" ? ".DBT" : ".dbt"), ec);
        fs::remove(fs::path(temp).replace_extension(".cpg"), ec);
    }
}

}  // namespace engine
