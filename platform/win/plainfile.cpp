#include "platform/win/plainfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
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

}  // namespace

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

// Whether the system would keep this process from following `link`: a link in a sticky folder
// anybody may write, owned by neither this process's user nor the folder's. Following it by
// hand here must not pass by what the system refuses (fs.protected_symlinks), whether or not the
// system is set to refuse it.
bool guardedLink(const fs::path& link) {
    struct stat l {}, folder {};
    const fs::path parent = link.has_parent_path() ? link.parent_path() : fs::path(".");
    if (::lstat(link.c_str(), &l) != 0 || ::stat(parent.c_str(), &folder) != 0) return false;
    return (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH) && l.st_uid != ::geteuid() &&
           l.st_uid != folder.st_uid;
}

}  // namespace

std::string followLinks(const std::string& path, int* refused) {
    fs::path p(path);
    std::error_code ec;
    int why = 0;
    // A loop of links ends here too; the file system then refuses the name.
    for (int hops = 0; fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
        if (hops == 40) {
            why = ELOOP;
            break;
        }
        if (guardedLink(p)) {
            why = EACCES;
            break;
        }
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) {
            why = ec.value();
            break;
        }
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    if (refused) *refused = why;
    return p.string();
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

bool replaceOrWriteInPlace(const std::string& path, const std::string& bytes, std::string* error) {
    if (replaceFileWith(path, bytes, error)) return true;
    const int why = errno;
    // Refused by the folder (no new file, or no rename over another user's file under a sticky
    // bit), or by the file itself, which opening it tells below; a guarded link is refused.
    int refused = 0;
    const std::string target = followLinks(path, &refused);
    if ((why != EACCES && why != EPERM) || refused) {
        errno = why;
        return false;
    }
    // The file as it lies, no link in its place meanwhile, nothing made where it is missing,
    // and only a regular file: no device is opened nor a pipe waited for.
    const int fd = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        errno = why;
        return false;
    }
    // Its bytes, to be put back where the new ones cannot be written.
    std::string old;
    int reason = 0;
    try {
        old.resize(st.st_size > 0 ? size_t(st.st_size) : 0);
        size_t done = 0;
        while (done < old.size()) {
            const ssize_t n = ::pread(fd, old.data() + done, old.size() - done, off_t(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                reason = n < 0 ? errno : EIO;
                break;
            }
            done += size_t(n);
        }
    } catch (const std::bad_alloc&) {
        reason = ENOMEM;
    }
    if (!reason && !writeInPlace(fd, bytes, old)) reason = errno;
    ::close(fd);
    if (reason) return failWith(error, "cannot write " + path + ": " + std::strerror(reason), reason);
    return true;
}

}  // namespace win
