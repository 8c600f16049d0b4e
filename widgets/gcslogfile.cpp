#include "widgets/gcslogfile.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/runtime/files.h"

namespace widgets {

namespace {
constexpr uint32_t kNotOpen = EBADF;

// The bytes a pipe holds for its reader (a socket: those its peer has not read yet); -1 where
// that cannot be told.
int64_t queued(int fd, bool socket) {
    int n = 0;
    return ::ioctl(fd, socket ? SIOCOUTQ : FIONREAD, &n) == 0 ? int64_t(n) : -1;
}

// Writes what a socket takes now, without waiting for room and without SIGPIPE where its peer
// is gone; the count written, short with the runtime's error set (EAGAIN: no room).
size_t sendSome(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            rt::FError(n < 0 ? errno : EIO);
            return done;
        }
        done += size_t(n);
    }
    return done;
}

std::string stamp(bool date, bool time) {
    std::string out;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    if (date) {
        std::snprintf(buf, sizeof buf, "%04d%02d%02d ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
        out += buf;
    }
    if (time) {
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d ", tm.tm_hour, tm.tm_min, tm.tm_sec);
        out += buf;
    }
    return out;
}
}  // namespace

GCSLOGFILE::GCSLOGFILE(const rt::Value& fileName, const rt::Value& crlf, const rt::Value& date,
                       const rt::Value& time, const rt::Value& append, const rt::Value& lineLimit) {
    cFileName = fileName.isString() ? fileName.str() : std::string("Test.log");
    lCRLF = crlf.isLogical() ? crlf.log() : true;
    lDate = date.isLogical() ? date.log() : false;
    lTime = time.isLogical() ? time.log() : false;
    const bool lAppend = append.isLogical() ? append.log() : true;
    if (lineLimit.isNumber() && lineLimit.num() >= 1 && lineLimit.num() <= 4294967295.0)
        nLineLimit = static_cast<uint32_t>(lineLimit.num());
    nLastError = static_cast<uint32_t>(rt::FError());

    // One open that creates a missing log and empties an existing one only where asked: a log
    // another program appends to is never emptied by a second opener. Every write goes to the
    // end of the file as it is then, so the lines of several writers stay whole.
    hFile = rt::FAppendOpen(cFileName, !lAppend);
    if (hFile < 0) {
        nLastError = static_cast<uint32_t>(rt::FError());
        lOpen = false;
    } else {
        lOpen = true;
        // A socket is taken as the stream it is (the runtime shares the process's own): its
        // file description, which other processes may share, stays as it is.
        struct stat st {};
        lSocket = ::fstat(hFile, &st) == 0 && S_ISSOCK(st.st_mode);
    }
}

GCSLOGFILE::~GCSLOGFILE() {
    if (lOpen) CLOSE();
}

size_t GCSLOGFILE::put(std::string_view bytes) {
    // Only a named pipe (or a socket) refuses a write for want of room (the runtime opens it so as not to
    // wait for ever, being its own reader): the write then waits for a reader to make room, at
    // most the patience without the pipe taking a byte. A pipe that took nothing for that long
    // has stalled: from then on a write takes only the room there is, without waiting, until a
    // reader has taken bytes out of the pipe.
    using clock = std::chrono::steady_clock;
    if (nStalledQueue >= 0) {
        const int64_t now = queued(hFile, lSocket);
        if (now >= 0 && now < nStalledQueue) nStalledQueue = -1;
    }
    size_t done = 0;
    auto giveUp = clock::now() + kPipePatience;
    for (;;) {
        const size_t n = lSocket ? sendSome(hFile, bytes.substr(done)) : rt::FWrite(hFile, bytes.substr(done));
        done += n;
        if (nStalledQueue >= 0) nStalledQueue += int64_t(n);
        if (done == bytes.size() || rt::FError() != EAGAIN) return done;
        if (nStalledQueue >= 0) return done;
        if (n > 0) giveUp = clock::now() + kPipePatience;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(giveUp - clock::now());
        pollfd room{hFile, POLLOUT, 0};
        // A socket may be told writable while it takes no byte yet: the patience ends the wait
        // all the same.
        const int ready = left.count() > 0 ? ::poll(&room, 1, int(left.count())) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            nStalledQueue = queued(hFile, lSocket);
            rt::FError(EAGAIN);
            return done;
        }
        if (ready < 0 || (room.revents & (POLLERR | POLLNVAL))) {
            rt::FError(ready < 0 ? errno : EIO);
            return done;
        }
    }
}

bool GCSLOGFILE::WRITE(const rt::Value& text) {
    cPending += stamp(lDate, lTime);
    if (text.isString()) cPending += text.str();
    if (lCRLF) cPending += "\r\n";
    if (!usable()) {
        nLastError = kNotOpen;
        return false;
    }
    // The whole line in one write, at the end of the file.
    const size_t written = put(cPending);
    if (written == cPending.size()) {
        cPending.clear();
        return true;
    }
    nLastError = static_cast<uint32_t>(rt::FError());
    // Only the part that did not reach the file stays pending, so nothing is written twice.
    cPending.erase(0, written);
    return false;
}

bool GCSLOGFILE::WRITELINE(const rt::Value& text) {
    const std::string s = text.isString() ? text.str() : std::string();
    if (!usable()) {
        nLastError = kNotOpen;
        return false;
    }
    const size_t written = put(s + "\r\n");
    if (written == s.size() + 2) return true;
    nLastError = static_cast<uint32_t>(rt::FError());
    return false;
}

std::string GCSLOGFILE::READLINE() {
    std::string line;
    if (!usable()) {
        nLastError = kNotOpen;
        return line;
    }
    rt::FError(0);
    if (!rt::FReadLine(hFile, line, nLineLimit)) line.clear();
    nLastError = static_cast<uint32_t>(rt::FError());
    return line;
}

void GCSLOGFILE::GOTOP() {
    if (usable()) rt::FSeek(hFile, 0, 0);
}

void GCSLOGFILE::GOBOTTOM() {
    if (usable()) rt::FSeek(hFile, 0, 2);
}

bool GCSLOGFILE::SEEK(const rt::Value& offset, const rt::Value& origin) {
    if (!usable()) return false;
    const int64_t off = offset.isNumber() ? static_cast<int64_t>(offset.num()) : 0;
    int org = origin.isNumber() ? static_cast<int>(origin.num()) : 1;
    if (org < 0 || org > 2) org = 1;
    const int64_t pos = rt::FSeek(hFile, off, org);
    if (pos < 0) return false;
    const int64_t cur = pos;
    const int64_t end = rt::FSeek(hFile, 0, 2);
    rt::FSeek(hFile, cur, 0);
    return cur != end;
}

bool GCSLOGFILE::EOF_() const {
    if (!usable()) return true;
    const int64_t cur = rt::FSeek(hFile, 0, 1);
    const int64_t end = rt::FSeek(hFile, 0, 2);
    rt::FSeek(hFile, cur, 0);
    return cur >= end;
}

uint32_t GCSLOGFILE::LINECOUNT() {
    if (!usable()) return 0;
    // Up to the end as it is now: a device without an end (/dev/zero) gives lines for ever, and
    // a log other programs keep appending to may grow as fast as it is read.
    const int64_t from = rt::FSeek(hFile, 0, 1);
    const int64_t end = rt::FSeek(hFile, 0, 2);
    rt::FSeek(hFile, from, 0);
    uint32_t n = 0;
    std::string line;
    for (int64_t at = from; at < end && rt::FReadLine(hFile, line); at = rt::FSeek(hFile, 0, 1)) ++n;
    return n;
}

int64_t GCSLOGFILE::SIZE() {
    if (!usable()) return 0;
    rt::FSeek(hFile, 0, 0);
    return rt::FSeek(hFile, 0, 2);
}

bool GCSLOGFILE::CLOSE() {
    if (!lOpen) return true;
    bool ok = true;
    if (hFile >= 0) {
        if (!cPending.empty()) {
            const size_t written = put(cPending);
            if (written == cPending.size()) {
                cPending.clear();
            } else {
                // Reported rather than lost silently: the text stays in BUFFER.
                cPending.erase(0, written);
                nLastError = static_cast<uint32_t>(rt::FError());
                ok = false;
            }
        }
        rt::FCommit(hFile);
        // A failed close still gives the descriptor up (POSIX leaves it released), and its
        // number may be handed to the next file opened: never touch it again.
        if (!rt::FClose(hFile)) {
            nLastError = static_cast<uint32_t>(rt::FError());
            ok = false;
        }
        hFile = -1;
    }
    lOpen = false;
    if (!ok) return false;
    return true;
}

}  // namespace widgets
