#include "platform/win/filelock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

namespace win {

namespace {

struct Entry {
    int fd;
    bool writable;
};

// The files this process holds, by device and inode: a name may change (a replacement renamed
// into place), the file it held does not.
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::map<std::pair<dev_t, ino_t>, Entry>& registry() {
    static std::map<std::pair<dev_t, ino_t>, Entry> r;
    return r;
}

// A write lock on the whole file, of the open file description `fd` is open on.
bool setLock(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &lock);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

int duplicateEntry(dev_t device, ino_t inode, bool write) {
    std::lock_guard<std::mutex> lock(registryMutex());
    const auto it = registry().find({device, inode});
    if (it == registry().end() || (write && !it->second.writable)) return -1;
    return ::fcntl(it->second.fd, F_DUPFD_CLOEXEC, 0);
}

}  // namespace

ExclusiveFile& ExclusiveFile::operator=(ExclusiveFile&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        writable_ = other.writable_;
        created_ = other.created_;
        device_ = other.device_;
        inode_ = other.inode_;
        // The registry names the descriptor, not the object: it moves along unchanged.
    }
    return *this;
}

Hold ExclusiveFile::tryHold(const std::string& path) {
    release();
    for (int attempt = 0; attempt < 64; ++attempt) {
        bool made = false;
        // Without blocking on a pipe or a device, which is no file a run holds anyway.
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            // Another process made it in between: it is an existing file now.
            if (fd < 0 && errno == EEXIST) continue;
            made = true;
        }
        // Not there to be written (write-protected, a directory, a folder that takes no new
        // file): the checks that follow say why.
        if (fd < 0) return Hold::Failed;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            errno = EISDIR;
            return Hold::Failed;
        }
        if (!lockExclusive(fd)) {
            const int e = errno;
            ::close(fd);
            errno = e;
            return e == EAGAIN || e == EACCES ? Hold::Busy : Hold::Failed;
        }
        // Replaced or removed between the open and the lock: the name leads elsewhere now.
        struct stat now {};
        if (::stat(path.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        writable_ = true;
        created_ = made;
        device_ = st.st_dev;
        inode_ = st.st_ino;
        std::lock_guard<std::mutex> lock(registryMutex());
        registry()[{device_, inode_}] = {fd_, writable_};
        return Hold::Held;
    }
    errno = EAGAIN;
    return Hold::Failed;
}

void ExclusiveFile::adopt(int fd, const std::string& path) {
    (void)path;
    release();
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0) ::close(fd);
        return;
    }
    fd_ = fd;
    writable_ = (::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY;
    created_ = false;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    std::lock_guard<std::mutex> lock(registryMutex());
    registry()[{device_, inode_}] = {fd_, writable_};
}

void ExclusiveFile::release() {
    if (fd_ < 0) return;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        const auto it = registry().find({device_, inode_});
        if (it != registry().end() && it->second.fd == fd_) registry().erase(it);
    }
    // Unlocked explicitly: a duplicate still open (a table a view shows) keeps the file, not
    // the lock.
    setLock(fd_, F_UNLCK);
    ::close(fd_);
    fd_ = -1;
    created_ = false;
}

bool ExclusiveFile::stillNamed(const std::string& path) const {
    struct stat st {};
    return fd_ >= 0 && ::stat(path.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

int duplicateHeld(const std::string& path, bool write) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return duplicateEntry(st.st_dev, st.st_ino, write);
}

int preferHeld(int fd, bool write) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return fd;
    const int dup = duplicateEntry(st.st_dev, st.st_ino, write);
    if (dup < 0) return fd;
    ::close(fd);
    return dup;
}

bool lockExclusive(int fd) { return setLock(fd, F_WRLCK); }

int makeHeldRunFile(std::string& name, int suffixLength, const std::function<void(const std::string&)>& contend) {
    const std::string pattern = name;
    for (int attempt = 0; attempt < 64; ++attempt) {
        name = pattern;
        const int fd = ::mkostemps(name.data(), suffixLength, O_CLOEXEC);
        if (fd < 0) return -1;
        if (contend) contend(name);
        struct stat held {}, named {};
        const bool ours = ::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &named) == 0 &&
                          held.st_dev == named.st_dev && held.st_ino == named.st_ino;
        if (ours && lockExclusive(fd)) {
            // still the file under its name once held: a clearing away that took it is over
            if (::lstat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
                return fd;
        } else if (ours) {
            // another run's clearing away holds it a moment: the name is ours to give up
            ::unlink(name.c_str());
        }
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

bool heldElsewhere(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool elsewhere = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::unique_lock<std::mutex> lock(registryMutex());
        const bool ours = registry().count({st.st_dev, st.st_ino}) > 0;
        lock.unlock();
        // Asked, not taken: the write lock of another open file description answers.
        struct flock probe {};
        probe.l_type = F_RDLCK;
        probe.l_whence = SEEK_SET;
        elsewhere = !ours && ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    }
    ::close(fd);
    return elsewhere;
}

bool isRunFileName(std::string_view name) {
    const std::string_view mark(kRunFileMarker);
    const size_t at = name.rfind(mark);
    if (at == std::string_view::npos) return false;
    std::string_view rest = name.substr(at + mark.size());
    if (rest.size() < 6) return false;
    for (size_t i = 0; i < 6; ++i)
        if (!std::isalnum(static_cast<unsigned char>(rest[i]))) return false;
    rest.remove_prefix(6);
    if (rest.empty()) return true;
    std::string ending(rest);
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* known : {".dbf", ".dbt", ".fpt", ".cpg", ".ntx", ".tail", ".tmp", ".swap"})
        if (ending == known) return true;
    return false;
}

std::string shortenedName(std::string name, size_t room) {
    constexpr size_t kNameMax = 255;
    if (name.size() + room > kNameMax) {
        size_t keep = kNameMax > room ? kNameMax - room : 0;
        // Not inside a UTF-8 character: back to the start of the one the cut falls in.
        while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
        name.resize(keep);
    }
    return name;
}

std::string runFileTemplate(const std::string& path, const std::string& suffix) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t room = std::string_view(kRunFileMarker).size() + 6 + suffix.size();
    return dir + shortenedName(name, room) + kRunFileMarker + "XXXXXX" + suffix;
}

}  // namespace win
