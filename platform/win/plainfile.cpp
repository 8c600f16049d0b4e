#include "platform/win/plainfile.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <new>
#include <optional>
#include <random>

#include "platform/win/filehandle.h"
#include "platform/win/filelock.h"

namespace win {

namespace fs = std::filesystem;

namespace {

int notPlain(mode_t mode) {
    errno = S_ISDIR(mode) ? EISDIR : EINVAL;
    return -1;
}

bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// The same, with errno `code` for the caller, whatever the clean-up before it left there.
bool failWith(std::string* error, const std::string& why, int code) {
    fail(error, why);
    errno = code;
    return false;
}

// Makes a new file beside `target` under a hidden name of its own after the target's (shortened
// where the whole would pass the longest name a folder takes), with `mode` as any new file
// takes it: less the umask, or as the folder's default access control list gives it. The umask
// is never cleared to be read, as other threads make files meanwhile. The descriptor, with the
// name in `*made`; -1 with errno.
int makeBeside(const fs::path& target, mode_t mode, std::string* made) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string name = (dir / ("." + shortenedName(target.filename().string(), 8) + ".XXXXXX")).string();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (size_t i = name.size() - 6; i < name.size(); ++i) name[i] = kLetters[random() % (sizeof kLetters - 1)];
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0) *made = name;
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

sigset_t fileSizeSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGXFSZ);
    return set;
}

bool fileSizeSignalPending() {
    sigset_t pending;
    sigemptyset(&pending);
    return ::sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1;
}

}  // namespace

HoldFileSizeSignal::HoldFileSizeSignal() {
    const int saved = errno;
    const sigset_t only = fileSizeSignal();
    ::pthread_sigmask(SIG_BLOCK, &only, &mask_);
    // Looked at once held: one pending now is the caller's (his mask held it), not the write's.
    pendingBefore_ = fileSizeSignalPending();
    errno = saved;
}

HoldFileSizeSignal::~HoldFileSizeSignal() {
    const int saved = errno;
    if (!pendingBefore_ && fileSizeSignalPending()) {
        // Raised by a write here: taken off, so the caller's mask, put back below, lets nothing
        // through that he never caused.
        const sigset_t only = fileSizeSignal();
        const struct timespec now {};
        while (::sigtimedwait(&only, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
    errno = saved;
}

int openPlainFile(const std::string& path, uint64_t* size) {
    // What the name leads to is looked at before it is opened, so that no device is opened at
    // all (a tape rewinds, a terminal is taken), and again once it is open, as the name may
    // lead elsewhere by then: the open itself never waits, whatever stands there now.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) return notPlain(st.st_mode);
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int why = S_ISREG(st.st_mode) ? errno : (S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        ::close(fd);
        errno = why;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (size) *size = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    return fd;
}

bool readPlainFile(const std::string& path, std::string& bytes, uint64_t limit) {
    uint64_t size = 0;
    const int fd = openPlainFile(path, &size);
    if (fd < 0) return false;
    std::string out;
    int why = 0;
    if (size > limit) {
        why = EFBIG;
    } else {
        try {
            out.assign(size_t(size), '\0');
        } catch (const std::bad_alloc&) {
            why = ENOMEM;
        }
    }
    // Read straight into their place: no stream copies them on the way, which for a picture of
    // tens of megabytes costs more than decoding it.
    size_t done = 0;
    while (!why && done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) why = errno;
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
    if (why) {
        errno = why;
        return false;
    }
    out.resize(done);
    bytes = std::move(out);
    return true;
}

namespace {

// Whether the system would keep this process from following the link `l` describes, which lies
// in `folder`: a link in a sticky folder anybody may write, owned by neither this process's
// user nor the folder's. Following it by hand here must not pass by what the system refuses
// (fs.protected_symlinks), whether or not the system is set to refuse it.
bool guardedLink(const struct stat& l, const std::string& folder) {
    struct stat f {};
    if (::stat(folder.c_str(), &f) != 0) return false;
    return (f.st_mode & S_ISVTX) && (f.st_mode & S_IWOTH) && l.st_uid != ::geteuid() && l.st_uid != f.st_uid;
}

bool onProc(const std::string& folder) {
    struct statfs s {};
    return ::statfs(folder.c_str(), &s) == 0 && s.f_type == PROC_SUPER_MAGIC;
}

std::string join(const std::string& at, const std::string& name) {
    if (at.empty()) return name;
    return at.back() == '/' ? at + name : at + "/" + name;
}

// The text of the link at `path`, or nothing with errno.
std::optional<std::string> linkText(const std::string& path) {
    std::string text(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
        if (n < 0) return std::nullopt;
        if (size_t(n) < text.size()) {
            text.resize(size_t(n));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

// A copy of the descriptor `path` names where it is one of this process's own
// (/proc/<this process>/fd/N, or its thread's), leading to the file `path` leads to; -1 with
// errno otherwise.
int ownDescriptor(const std::string& path) {
    const fs::path p(path);
    const std::string number = p.filename().string();
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 9) {
        errno = ENOENT;
        return -1;
    }
    struct stat folder {}, own {}, thread {}, named {}, copy {};
    if (::stat(p.parent_path().c_str(), &folder) != 0 || ::stat(path.c_str(), &named) != 0) return -1;
    const bool mine = (::stat("/proc/self/fd", &own) == 0 && own.st_dev == folder.st_dev && own.st_ino == folder.st_ino) ||
                      (::stat("/proc/thread-self/fd", &thread) == 0 && thread.st_dev == folder.st_dev &&
                       thread.st_ino == folder.st_ino);
    if (!mine) {
        errno = ENOENT;
        return -1;
    }
    const int fd = ::fcntl(std::stoi(number), F_DUPFD_CLOEXEC, 0);
    if (fd >= 0 && (::fstat(fd, &copy) != 0 || copy.st_dev != named.st_dev || copy.st_ino != named.st_ino)) {
        ::close(fd);
        errno = ENOENT;
        return -1;
    }
    return fd;
}

}  // namespace

std::string followLinks(const std::string& path, int* refused, bool* throughDescriptor) {
    // Walked a name at a time, as the system walks it, so that a link is judged wherever it
    // stands: a folder on the way as the file itself. What is walked so far (`at`) holds no
    // link, except one of the process's own descriptors (`held`), which the system resolves.
    std::deque<std::string> rest;
    for (size_t from = 0; from <= path.size();) {
        const size_t slash = std::min(path.find('/', from), path.size());
        if (slash > from) rest.emplace_back(path, from, slash - from);
        from = slash + 1;
    }
    std::string at = !path.empty() && path[0] == '/' ? "/" : "";
    bool held = false;
    int why = 0;
    int hops = 0;
    while (!rest.empty()) {
        const std::string name = std::move(rest.front());
        rest.pop_front();
        if (name == ".") continue;
        if (name == ".." && !held) {
            // `at` holds no link: its parent is what the system's ".." gives.
            const size_t slash = at.rfind('/');
            if (at.empty() || at == ".." || (at.size() >= 3 && at.compare(at.size() - 3, 3, "/..") == 0))
                at = join(at, "..");
            else if (slash == std::string::npos)
                at.clear();
            else if (at != "/")
                at = slash == 0 ? "/" : at.substr(0, slash);
            continue;
        }
        const std::string next = join(at, name);
        struct stat l {};
        if (::lstat(next.c_str(), &l) != 0) {
            // Missing (a new file, or a folder not made yet) or not to be searched: the rest
            // holds no link to follow, and the system tells the rest when it is opened.
            at = next;
            for (const std::string& r : rest) at = join(at, r);
            break;
        }
        if (!S_ISLNK(l.st_mode)) {
            at = next;
            continue;
        }
        // A loop of links ends here; the file system then refuses the name.
        if (++hops > 40) {
            why = ELOOP;
        } else if (guardedLink(l, at.empty() ? "." : at)) {
            why = EACCES;
        }
        const std::optional<std::string> text = why ? std::nullopt : linkText(next);
        if (!why && !text) why = errno;
        if (why) {
            at = next;
            for (const std::string& r : rest) at = join(at, r);
            break;
        }
        const std::string to = (*text)[0] == '/' ? *text : join(at.empty() ? "." : at, *text);
        if (onProc(at.empty() ? "." : at)) {
            // A process's own descriptor (/dev/stdout, /dev/fd/N lead here), folder or program:
            // what it holds may have no name that leads to it (a pipe, a socket, a file since
            // deleted, whose text then names another file), so the system's own resolution is
            // kept wherever the text does not lead to the very file it holds. Nobody but the
            // process plants such a link.
            struct stat heldFile {}, named {};
            if (::stat(next.c_str(), &heldFile) != 0 || ::stat(to.c_str(), &named) != 0 ||
                heldFile.st_dev != named.st_dev || heldFile.st_ino != named.st_ino) {
                at = next;
                held = true;
                continue;
            }
        }
        std::deque<std::string> more;
        for (size_t from = 0; from <= text->size();) {
            const size_t slash = std::min(text->find('/', from), text->size());
            if (slash > from) more.emplace_back(*text, from, slash - from);
            from = slash + 1;
        }
        rest.insert(rest.begin(), more.begin(), more.end());
        if ((*text)[0] == '/') {
            at = "/";
            held = false;
        }
    }
    if (at.empty()) at = path.empty() ? path : ".";
    if (refused) *refused = why;
    if (throughDescriptor) *throughDescriptor = held;
    return at;
}

std::string absoluteName(const std::string& name) {
    if (name.empty()) return name;
    std::string out;
    if (name[0] != '/') {
        std::error_code ec;
        out = fs::current_path(ec).string();
        if (ec || out.empty()) return name;
    } else {
        out = "/";
    }
    for (size_t from = 0; from < name.size();) {
        const size_t slash = std::min(name.find('/', from), name.size());
        const std::string part = name.substr(from, slash - from);
        if (!part.empty() && part != ".") out = join(out, part);
        from = slash + 1;
    }
    // A name that ends in a slash names a folder: the system refuses it as a file.
    if (name.back() == '/' && out.back() != '/') out += '/';
    return out;
}

std::string systemName(const std::string& name) { return name.empty() ? name : followLinks(absoluteName(name)); }

int ownStream(const std::string& path) {
    struct stat own {}, thread {};
    const bool haveOwn = ::stat("/proc/self/fd", &own) == 0;
    const bool haveThread = ::stat("/proc/thread-self/fd", &thread) == 0;
    auto same = [](const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; };
    std::string name = absoluteName(path);
    for (int hops = 0; hops < 40 && !name.empty(); ++hops) {
        const fs::path p(name);
        const std::string last = p.filename().string();
        int refused = 0;
        const std::string folder = followLinks(p.parent_path().string(), &refused);
        if (refused || last.empty() || last == "." || last == "..") return -1;
        struct stat f {};
        if (::stat(folder.c_str(), &f) == 0 && ((haveOwn && same(f, own)) || (haveThread && same(f, thread)))) {
            if (last.size() > 9 || last.find_first_not_of("0123456789") != std::string::npos) return -1;
            const int fd = std::stoi(last);
            return ::fcntl(fd, F_GETFD) >= 0 ? fd : -1;
        }
        // A link to one of them (/dev/stdout leads to /proc/self/fd/1): followed as the system
        // follows it, a guarded one not at all.
        const std::string file = join(folder, last);
        struct stat l {};
        if (::lstat(file.c_str(), &l) != 0 || !S_ISLNK(l.st_mode) || guardedLink(l, folder)) return -1;
        const std::optional<std::string> text = linkText(file);
        if (!text || text->empty()) return -1;
        name = absoluteName((*text)[0] == '/' ? *text : join(folder, *text));
    }
    return -1;
}

int openFollowed(const std::string& path, int flags, unsigned mode, int* refused) {
    int why = 0;
    bool held = false;
    const std::string file = followLinks(path, &why, &held);
    if (refused) *refused = why;
    if (why) {
        errno = why;
        return -1;
    }
    const bool creating = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
    int fd;
    if (held) {
        // Through a process's own descriptor: the system resolves that link, and nobody else
        // can put one in its place.
        do {
            fd = ::open(file.c_str(), flags | O_CLOEXEC, mode);
        } while (fd < 0 && errno == EINTR);
        // A socket cannot be opened anew (ENXIO): where the name is one of this process's own
        // descriptors, that descriptor is taken as it is, as a shell's 1>&N takes it.
        if (fd < 0 && errno == ENXIO) {
            const int got = ownDescriptor(file);
            if (got >= 0) return got;
            errno = ENXIO;
        }
        return fd;
    }
    // The name leads through no link now: one put anywhere on its way meanwhile is refused
    // (ELOOP), not followed.
    struct open_how how {};
    how.flags = uint64_t(flags | O_CLOEXEC);
    how.mode = creating ? mode : 0;
    how.resolve = RESOLVE_NO_SYMLINKS;
    do {
        fd = int(::syscall(SYS_openat2, AT_FDCWD, file.c_str(), &how, sizeof how));
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return fd;
    // A system without openat2 (or a filter that keeps it out): the file itself at least is
    // no link.
    do {
        fd = ::open(file.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void keepAttributes(const std::string& model, const std::string& file) {
    struct stat st {};
    if (::stat(model.c_str(), &st) != 0) return;
    // The owner first: changing it clears the set-user and set-group bits that the mode sets.
    // Only the superuser gives a file away; a user may still give it one of his groups.
    if (::chown(file.c_str(), st.st_uid, st.st_gid) != 0 && ::chown(file.c_str(), static_cast<uid_t>(-1), st.st_gid) != 0) {
        // Neither is the user's to give: the new file stays his own.
    }
    // A new file takes the folder's default access control list, which may let in users the
    // old file kept out: where the old file has none, the new one has none either. Dropped
    // before the mode is set, as the list's mask stands in the mode's group bits.
    if (::getxattr(model.c_str(), "system.posix_acl_access", nullptr, 0) < 0 && errno == ENODATA)
        ::removexattr(file.c_str(), "system.posix_acl_access");
    ::chmod(file.c_str(), st.st_mode & 07777);
    // The rest of its permissions and marks: an access control list is an extended attribute
    // (set after the mode, whose group bits it sets as its mask), and so are the marks other
    // programs give a file. One the user may not set (a security label) stays unset.
    const ssize_t listed = ::listxattr(model.c_str(), nullptr, 0);
    if (listed <= 0) return;
    std::string names(static_cast<size_t>(listed), '\0');
    const ssize_t got = ::listxattr(model.c_str(), names.data(), names.size());
    if (got <= 0) return;
    names.resize(static_cast<size_t>(got));
    std::string value;
    for (size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
        const char* name = names.c_str() + at;
        const ssize_t size = ::getxattr(model.c_str(), name, nullptr, 0);
        if (size < 0) continue;
        value.resize(static_cast<size_t>(size));
        const ssize_t read = ::getxattr(model.c_str(), name, value.data(), value.size());
        if (read >= 0) ::setxattr(file.c_str(), name, value.data(), static_cast<size_t>(read), 0);
    }
}

bool replaceFileWith(const std::string& path, const std::string& bytes, std::string* error) {
    if (path.empty()) return failWith(error, "no file name", ENOENT);
    int refused = 0;
    const std::string target = followLinks(path, &refused);
    if (refused) return failWith(error, "cannot replace " + path + ": " + std::strerror(refused), refused);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    // A folder on the way that cannot be searched: the system's reason, nothing touched.
    if (!exists && errno != ENOENT) return failWith(error, "cannot replace " + path + ": " + std::strerror(errno), errno);
    // A rename would put a plain file in the place of a device, a pipe or a directory (and,
    // run as root, destroy a device node such as /dev/null): only a file is replaced.
    if (exists && !S_ISREG(old.st_mode))
        return failWith(error,
                        "cannot replace " + path + ": " +
                            (S_ISDIR(old.st_mode) ? "a directory stands in its place" : "it is not a plain file"),
                        S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
    // The rename would replace a file the user may not change: it stays as it is.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return failWith(error, "cannot replace " + path + ": " + std::strerror(errno), errno);
    const fs::path t(target);
    const HoldFileSizeSignal held;
    // A file that replaces another is private until it takes the old one's permissions.
    std::string temp;
    const int fd = makeBeside(t, exists ? 0600 : 0666, &temp);
    if (fd < 0) {
        const int why = errno;
        const std::string dir = t.has_parent_path() ? t.parent_path().string() : std::string(".");
        return failWith(error, "cannot create a file in " + dir + ": " + std::strerror(why), why);
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int why = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(temp.c_str());
            return failWith(error, "cannot write " + path + ": " + std::strerror(why), why);
        }
        done += size_t(n);
    }
    // On the disk before the name moves: a power cut leaves the old file or the new one, never
    // an empty one under the name.
    const bool synced = ::fdatasync(fd) == 0;
    int reason = synced ? 0 : errno;
    if (::close(fd) != 0 && synced) reason = errno;
    if (reason != 0) {
        ::unlink(temp.c_str());
        return failWith(error, "cannot write " + path + ": " + std::strerror(reason), reason);
    }
    if (exists) keepAttributes(target, temp);
    if (RenameOver(temp, target) != 0) {
        const int why = errno;
        ::unlink(temp.c_str());
        return failWith(error, "cannot replace " + path + ": " + std::strerror(why), why);
    }
    return true;
}

bool writeInPlace(int fd, const std::string& bytes, const std::string& old) {
    const HoldFileSizeSignal held;
    auto put = [fd](const std::string& text) {
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0) errno = ENOSPC;
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return ::ftruncate(fd, static_cast<off_t>(text.size())) == 0 && ::fdatasync(fd) == 0;
    };
    if (put(bytes)) return true;
    const int why = errno;
    put(old);
    errno = why;
    return false;
}

std::atomic<uint64_t> keptInMemoryUpTo{uint64_t(64) << 20};

namespace {

bool preadAll(int fd, char* to, size_t size, uint64_t at) {
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::pread(fd, to + done, size - done, off_t(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;  // the file was cut meanwhile
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool pwriteAll(int fd, const char* from, size_t size, uint64_t at) {
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, from + done, size - done, off_t(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Copies `size` bytes from the start of `from` to the start of `to`, a piece at a time.
bool copyStart(int from, int to, uint64_t size) {
    std::string piece(size_t(std::min<uint64_t>(size, uint64_t(1) << 20)), '\0');
    for (uint64_t at = 0; at < size;) {
        const size_t n = size_t(std::min<uint64_t>(piece.size(), size - at));
        if (!preadAll(from, piece.data(), n, at) || !pwriteAll(to, piece.data(), n, at)) return false;
        at += n;
    }
    return true;
}

// An unnamed file in the temporary folder ($TMPDIR, else /tmp), gone when closed: never in the
// folder of the file written in place, which takes no new file.
int unnamedTempFile() {
    const char* env = std::getenv("TMPDIR");
    const std::string dir = env && *env ? env : "/tmp";
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    // A file system without unnamed files: a named one, removed at once.
    std::string name = join(dir, ".mirvano-kept-XXXXXX");
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

}  // namespace

bool writeOverKeeping(int fd, const std::string& bytes, uint64_t oldSize) {
    const HoldFileSizeSignal held;
    // Only the bytes the new ones go over are kept to be put back: the rest of a longer old
    // file stays where it is until the new bytes are written, and only then is it cut off.
    const uint64_t over = std::min<uint64_t>(oldSize, bytes.size());
    std::string kept;
    int keptFd = -1;
    if (over <= keptInMemoryUpTo.load()) {
        try {
            kept.resize(size_t(over));
        } catch (const std::bad_alloc&) {
            errno = ENOMEM;
            return false;
        }
        if (!preadAll(fd, kept.data(), kept.size(), 0)) return false;
    } else {
        keptFd = unnamedTempFile();
        if (keptFd < 0) return false;
        if (!copyStart(fd, keptFd, over)) {
            const int why = errno;
            ::close(keptFd);
            errno = why;
            return false;
        }
    }
    // The new bytes on the disk first; the old file is cut to their length only then.
    bool ok = pwriteAll(fd, bytes.data(), bytes.size(), 0) && ::fdatasync(fd) == 0;
    if (ok && bytes.size() < oldSize) ok = ::ftruncate(fd, off_t(bytes.size())) == 0;
    if (!ok) {
        const int why = errno;
        // The old length (a longer new picture grew the file) and the bytes gone under the new
        // ones.
        if (keptFd >= 0)
            copyStart(keptFd, fd, over);
        else
            pwriteAll(fd, kept.data(), kept.size(), 0);
        if (::ftruncate(fd, off_t(oldSize)) == 0) ::fdatasync(fd);
        if (keptFd >= 0) ::close(keptFd);
        errno = why;
        return false;
    }
    if (keptFd >= 0) ::close(keptFd);
    // The new length on the disk too; the old bytes behind it are gone by now.
    return bytes.size() >= oldSize || ::fdatasync(fd) == 0;
}

bool replaceOrWriteInPlace(const std::string& path, const std::string& bytes, std::string* error) {
    if (replaceFileWith(path, bytes, error)) return true;
    const int why = errno;
    // Refused by the folder (no new file, or no rename over another user's file under a sticky
    // bit), or by the file itself, which opening it tells below; a guarded link is refused.
    if (why != EACCES && why != EPERM) {
        errno = why;
        return false;
    }
    // The file as it lies, no link put on its way meanwhile, nothing made where it is missing,
    // and only a regular file: no device is opened nor a pipe waited for.
    int refused = 0;
    const int fd = openFollowed(path, O_RDWR | O_NONBLOCK | O_NOCTTY, 0, &refused);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        errno = why;
        return false;
    }
    const int reason = writeOverKeeping(fd, bytes, st.st_size > 0 ? uint64_t(st.st_size) : 0) ? 0 : errno;
    ::close(fd);
    if (reason) return failWith(error, "cannot write " + path + ": " + std::strerror(reason), reason);
    return true;
}

}  // namespace win
