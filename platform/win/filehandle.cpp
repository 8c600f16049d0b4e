#include "platform/win/filehandle.h"

#include "platform/win/filelock.h"
#include "platform/win/plainfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace win {

namespace {

thread_local int t_lastError = 0;

constexpr size_t kChunk = 256 * 1024;
// The first read after a seek: a reader that looks for the next line from a place in the file
// (the start of a block) needs a few kilobytes there, not a chunk.
constexpr size_t kFirstRead = 16 * 1024;

std::string osName(const std::string& name) {
    std::string out = name;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

bool fail() {
    t_lastError = errno ? errno : EIO;
    return false;
}

bool shortened() {
    t_lastError = EIO;
    return false;
}

}  // namespace

// One read-ahead object per descriptor number, kept for the life of the process so that its
// address stays valid; closing a handle only empties it.
class ReadAheadTable {
public:
    static ReadAhead* find(FileHandle h) {
        std::lock_guard lock(mutex());
        auto& t = table();
        if (h < 0 || static_cast<size_t>(h) >= t.size())
            return nullptr;
        return t[static_cast<size_t>(h)].get();
    }
    static ReadAhead* get(FileHandle h) {
        if (h < 0)
            return nullptr;
        std::lock_guard lock(mutex());
        auto& t = table();
        if (static_cast<size_t>(h) >= t.size())
            t.resize(static_cast<size_t>(h) + 1);
        auto& slot = t[static_cast<size_t>(h)];
        if (!slot) {
            slot = std::make_unique<ReadAhead>();
            slot->handle_ = h;
        }
        return slot.get();
    }
    static bool sync(FileHandle h) {
        ReadAhead* ra = find(h);
        if (!ra || !ra->active_)
            return true;
        const int64_t logical = ra->osPos_ - static_cast<int64_t>(ra->end_ - ra->begin_);
        const bool moved = logical != ra->osPos_;
        forget(*ra);
        if (moved && ::lseek(h, logical, SEEK_SET) < 0)
            return fail();
        return true;
    }
    static void forget(ReadAhead& ra) {
        ra.active_ = false;
        ra.begin_ = ra.end_ = 0;
        if (ra.buf_.capacity() > 4 * kChunk)
            std::vector<char>().swap(ra.buf_);
    }
    static void setEnd(ReadAhead& ra, int64_t end) { ra.end_of_file_ = end; }
    static int64_t endOf(FileHandle h) {
        const ReadAhead* ra = find(h);
        return ra ? ra->end_of_file_ : -1;
    }
    static int64_t tell(FileHandle h) {
        ReadAhead* ra = find(h);
        return ra && ra->active_ ? ra->osPos_ - static_cast<int64_t>(ra->end_ - ra->begin_) : -1;
    }

private:
    // A conversion's workers each read a handle of their own while the run's thread writes:
    // the table is shared, each read-ahead object is used by the thread of its handle.
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::unique_ptr<ReadAhead>>& table() {
        static std::vector<std::unique_ptr<ReadAhead>> t;
        return t;
    }
};

bool ReadAhead::refill(size_t want) {
    if (!active_) {
        off_t pos = ::lseek(handle_, 0, SEEK_CUR);
        if (pos < 0)
            return fail();
        osPos_ = pos;
        begin_ = end_ = 0;
        active_ = true;
        readSize_ = kFirstRead;
    }
    // Keep the unread bytes, then fill up with whole chunks.
    if (begin_ > 0) {
        std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (buf_.size() < kChunk)
        buf_.resize(kChunk);
    while (end_ < want) {
        if (end_ == buf_.size())  // a window wider than a chunk: grow as the bytes come
            buf_.resize(std::min(want, 2 * buf_.size()));
        size_t room = std::min(buf_.size() - end_, std::max(want - end_, readSize_));
        readSize_ = std::min(kChunk, 2 * readSize_);
        if (end_of_file_ >= 0)
            room = std::min<size_t>(room, static_cast<size_t>(std::max<int64_t>(0, end_of_file_ - osPos_)));
        if (room == 0)
            break;
        ssize_t n = ::read(handle_, buf_.data() + end_, room);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail();
        }
        if (n == 0) {
            // The file ends before the end the read was held to: another program cut it short,
            // and what is left is not the file its analysis read.
            if (end_of_file_ >= 0 && osPos_ < end_of_file_)
                return shortened();
            break;
        }
        end_ += static_cast<size_t>(n);
        osPos_ += n;
    }
    t_lastError = 0;
    return true;
}

ReadAhead* FileReadAhead(FileHandle h) { return ReadAheadTable::get(h); }

int GetLastError() { return t_lastError; }
void SetLastError(int code) { t_lastError = code; }

FileHandle OpenFile(const std::string& name, int mode) {
    int flags = mode == 1 ? O_WRONLY : mode == 2 ? O_RDWR : O_RDONLY;
    int fd;
    do {
        fd = ::open(osName(name).c_str(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fail();
        return INVALID_FILE_HANDLE;
    }
    // A file this process holds exclusively is written through the held descriptor.
    if (mode != 0) fd = preferHeld(fd, true);
    FileForget(fd);
    t_lastError = 0;
    return fd;
}

FileHandle ReopenFile(FileHandle h) {
    if (h < 0) {
        t_lastError = EBADF;
        return INVALID_FILE_HANDLE;
    }
    const FileHandle again = OpenFile("/proc/self/fd/" + std::to_string(h), 0);
    if (again >= 0)
        SetReadEnd(again, ReadAheadTable::endOf(h));
    return again;
}

FileHandle CreateFile(const std::string& name) {
    int fd;
    do {
        fd = ::open(osName(name).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fail();
        return INVALID_FILE_HANDLE;
    }
    fd = preferHeld(fd, true);
    FileForget(fd);
    t_lastError = 0;
    return fd;
}

bool CloseHandle(FileHandle h) {
    if (h < 0) {
        t_lastError = EBADF;
        return false;
    }
    FileForget(h);
    if (::close(h) != 0)
        return fail();
    t_lastError = 0;
    return true;
}

bool FileSync(FileHandle h) { return ReadAheadTable::sync(h); }

void FileForget(FileHandle h) {
    if (ReadAhead* ra = ReadAheadTable::find(h)) {
        ReadAheadTable::forget(*ra);
        ReadAheadTable::setEnd(*ra, -1);
    }
}

void SetReadEnd(FileHandle h, int64_t end) {
    if (ReadAhead* ra = ReadAheadTable::get(h))
        ReadAheadTable::setEnd(*ra, end);
}

bool ReadFile(FileHandle h, void* buffer, size_t count, size_t* read) {
    if (read)
        *read = 0;
    if (!FileSync(h))
        return false;
    if (const int64_t end = ReadAheadTable::endOf(h); end >= 0) {
        const off_t pos = ::lseek(h, 0, SEEK_CUR);
        if (pos < 0)
            return fail();
        count = std::min<size_t>(count, static_cast<size_t>(std::max<int64_t>(0, end - pos)));
    }
    for (;;) {
        ssize_t n = ::read(h, buffer, count);
        if (n == 0 && count > 0 && ReadAheadTable::endOf(h) >= 0)
            return shortened();
        if (n >= 0) {
            if (read)
                *read = static_cast<size_t>(n);
            t_lastError = 0;
            return true;
        }
        if (errno != EINTR)
            return fail();
    }
}

bool WriteFile(FileHandle h, const void* data, size_t count, size_t* written) {
    if (written)
        *written = 0;
    if (!FileSync(h))
        return false;
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    const HoldFileSizeSignal held;
    while (done < count) {
        ssize_t n = ::write(h, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (written)
                *written = done;
            return fail();
        }
        done += static_cast<size_t>(n);
    }
    if (written)
        *written = done;
    t_lastError = 0;
    return true;
}

bool SetFilePointer(FileHandle h, int64_t distance, int method, int64_t* newPosition) {
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_END ? SEEK_END : SEEK_CUR;
    if (method == FILE_CURRENT && distance == 0) {
        // A pure position query needs no system call while read-ahead bytes are held.
        int64_t pos = FileTell(h);
        if (pos < 0)
            return false;
        if (newPosition)
            *newPosition = pos;
        t_lastError = 0;
        return true;
    }
    if (!FileSync(h))
        return false;
    off_t pos = ::lseek(h, static_cast<off_t>(distance), whence);
    if (pos < 0)
        return fail();
    if (newPosition)
        *newPosition = pos;
    t_lastError = 0;
    return true;
}

bool GetFileSize(FileHandle h, int64_t* size) {
    struct stat sb;
    if (h < 0) {
        t_lastError = EBADF;
        return false;
    }
    if (::fstat(h, &sb) != 0)
        return fail();
    if (size) {
        *size = static_cast<int64_t>(sb.st_size);
        if (const int64_t end = ReadAheadTable::endOf(h); end >= 0 && end < *size)
            *size = end;
    }
    t_lastError = 0;
    return true;
}

int64_t FileTell(FileHandle h) {
    if (int64_t pos = ReadAheadTable::tell(h); pos >= 0)
        return pos;
    off_t pos = ::lseek(h, 0, SEEK_CUR);
    if (pos < 0) {
        fail();
        return -1;
    }
    return pos;
}

namespace {

int64_t changedNs(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// A digest of the first `end` bytes, read with pread so that no handle's position moves.
bool digestOf(FileHandle h, int64_t end, uint64_t* digest) {
    constexpr size_t kChunk = size_t{1} << 20;
    std::vector<unsigned char> buf(kChunk);
    uint64_t d = 0x243F6A8885A308D3ull ^ static_cast<uint64_t>(end);
    for (int64_t at = 0; at < end;) {
        // Each chunk read whole, so that the words hashed lie where they lay at the mark,
        // however the reads came back.
        const size_t want = static_cast<size_t>(std::min<int64_t>(end - at, static_cast<int64_t>(kChunk)));
        size_t n = 0;
        while (n < want) {
            const ssize_t got = ::pread(h, buf.data() + n, want - n, at + static_cast<int64_t>(n));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;  // a read error, or the file is shorter now
            n += static_cast<size_t>(got);
        }
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t w;
            std::memcpy(&w, buf.data() + i, 8);
            d = (d ^ w) * 0x9E3779B97F4A7C15ull;
            d ^= d >> 29;
        }
        for (; i < n; ++i) {
            d = (d ^ buf[i]) * 0x100000001B3ull;
            d ^= d >> 29;
        }
        at += static_cast<int64_t>(n);
    }
    *digest = d;
    return true;
}

}  // namespace

ContentMark MarkContent(FileHandle h, int64_t end) {
    ContentMark mark;
    struct stat st {};
    if (h < 0 || end < 0 || ::fstat(h, &st) != 0 || !digestOf(h, end, &mark.digest)) return mark;
    mark.size = end;
    mark.changedNs = changedNs(st);
    return mark;
}

bool ContentKept(FileHandle h, const ContentMark& mark) {
    if (mark.size < 0) return true;
    struct stat st {};
    if (::fstat(h, &st) != 0 || st.st_size < mark.size) return false;
    if (st.st_size == mark.size && changedNs(st) == mark.changedNs) return true;
    uint64_t now = 0;
    return digestOf(h, mark.size, &now) && now == mark.digest;
}

int SwapNames(const std::string& a, const std::string& b) {
#ifdef RENAME_EXCHANGE
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
#else
    errno = ENOSYS;
    return -1;
#endif
}

int RenameOver(const std::string& from, const std::string& to) {
    if (SwapNames(from, to) == 0) {
        if (::unlink(from.c_str()) == 0) return 0;
        // The old file cannot go: both names back as they were, and the caller told why.
        const int why = errno;
        SwapNames(to, from);
        errno = why;
        return -1;
    }
    // ENOENT: nothing to replace (or `from` is missing, which rename tells as well).
    if (errno != EINVAL && errno != ENOSYS && errno != ENOENT && errno != EOPNOTSUPP) return -1;
    return ::rename(from.c_str(), to.c_str());
}

}  // namespace win
