#include "platform/win/profile.h"
#include "platform/win/codepage.h"
#include "platform/win/plainfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>

namespace win {

namespace {

std::string osName(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x -= 32;
        if (y >= 'a' && y <= 'z')
            y -= 32;
        if (x != y)
            return false;
    }
    return true;
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The number of bytes at the start of [p, p + n) that are ASCII, eight at a time.
size_t asciiRun(const unsigned char* p, size_t n) {
    size_t i = 0;
    uint64_t word;
    while (i + 8 <= n && (std::memcpy(&word, p + i, 8), (word & 0x8080808080808080ull) == 0))
        i += 8;
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

// Where the first sequence that is not well-formed UTF-8 (an overlong form, a surrogate,
// anything past U+10FFFF, a byte no character begins with, a sequence cut off) begins in
// `text`, as the converter takes it; the text's size where it is UTF-8 throughout. Checked where
// it lies, without a converted copy.
size_t utf8End(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0;;) {
        if ((i += asciiRun(p + i, n - i)) == n)
            return n;
        const unsigned char c = p[i];
        size_t need;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            lo = c == 0xE0 ? 0xA0 : 0x80;
            hi = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            lo = c == 0xF0 ? 0x90 : 0x80;
            hi = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return i;
        }
        if (n - i <= need)
            return i;
        for (size_t k = 1; k <= need; ++k) {
            if (p[i + k] < lo || p[i + k] > hi)
                return i;
            lo = 0x80;
            hi = 0xBF;
        }
        i += need + 1;
    }
}

bool isUtf8(std::string_view text) { return utf8End(text) == text.size(); }

// The UTF-8 of each byte of code page 1252 (at most three bytes: "€" is E2 82 AC), as the
// converter gives it, made once.
struct Utf8Of1252 {
    char bytes[256][3];
    unsigned char length[256];
};

const Utf8Of1252& utf8Of1252() {
    static const Utf8Of1252 table = [] {
        Utf8Of1252 t{};
        std::string utf8;
        for (int b = 0; b < 256; ++b) {
            ConvertMultiByte(1252, CP_UTF8, std::string(1, static_cast<char>(b)), utf8);
            t.length[b] = static_cast<unsigned char>(std::min<size_t>(utf8.size(), 3));
            std::memcpy(t.bytes[b], utf8.data(), t.length[b]);
        }
        return t;
    }();
    return table;
}

// Appends `text`, read as code page 1252, to `out` in UTF-8. The size is counted first, so that
// a file of megabytes takes its room once and no more; runs of ASCII go over as they are.
void append1252(std::string_view text, std::string& out) {
    const Utf8Of1252& t = utf8Of1252();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t size = 0;
    for (size_t i = 0; i < n;) {
        const size_t run = asciiRun(p + i, n - i);
        size += run;
        if ((i += run) < n)
            size += t.length[p[i++]];
    }
    const size_t at = out.size();
    out.resize(at + size);
    char* d = out.data() + at;
    for (size_t i = 0; i < n;) {
        const size_t run = asciiRun(p + i, n - i);
        std::memcpy(d, p + i, run);
        d += run;
        if ((i += run) < n) {
            const unsigned char b = p[i++];
            std::memcpy(d, t.bytes[b], t.length[b]);
            d += t.length[b];
        }
    }
}

// One line of a settings file in UTF-8: as it is where it is UTF-8, else read as code page 1252
// (into `scratch`), the ANSI code page the platform the program's design assumes writes settings
// files in and editors there save lines in. A line break is no part of a UTF-8 sequence, so a
// line is valid or not by itself.
std::string_view lineUtf8(std::string_view line, std::string& scratch) {
    if (isUtf8(line))
        return line;
    scratch.clear();
    append1252(line, scratch);
    return scratch;
}

// Appends `lines` (whole lines, the last one may lack its line end) to `text` in UTF-8. Each
// line is read in the encoding it is valid in: a line that is UTF-8 as UTF-8, any other as code
// page 1252 (as lineUtf8 reads it). A file mixes them where an ANSI editor added a line to a
// UTF-8 file, or an earlier build stored a name in 1252: each line then means what its author
// wrote.
//
// Only the lines that are not UTF-8 are looked for and converted: the text is checked once, with
// no walk of its lines. It is UTF-8 up to the first sequence that is not, so every line before
// that one goes over as it is; no UTF-8 sequence holds a line end, so a sequence a line end cuts
// off is cut off in its own line.
void appendUtf8Lines(std::string_view lines, std::string& text) {
    auto lineEnd = [](char c) { return c == '\r' || c == '\n'; };
    for (size_t at = 0; at < lines.size();) {
        const size_t bad = at + utf8End(lines.substr(at));
        if (bad == lines.size()) {
            text.append(lines.substr(at));
            return;
        }
        size_t begin = bad;
        while (begin > at && !lineEnd(lines[begin - 1]))
            --begin;
        size_t end = bad;
        while (end < lines.size() && !lineEnd(lines[end]))
            ++end;
        text.append(lines.substr(at, begin - at));
        append1252(lines.substr(begin, end - begin), text);
        at = end;
    }
}

// What a line of the file is: a section's header with its name, a key with its name and value,
// or anything else (empty, a comment, text without "=").
struct Parsed {
    enum Kind { Other, Section, Key } kind = Other;
    std::string_view name;
    std::string_view value;
};

Parsed parse(std::string_view text) {
    const std::string_view t = trim(text);
    Parsed p;
    if (t.empty() || t[0] == ';')
        return p;
    if (t[0] == '[') {
        const size_t close = t.find(']');
        p.kind = Parsed::Section;
        p.name = trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return p;
    }
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return p;
    p.kind = Parsed::Key;
    p.name = trim(t.substr(0, eq));
    p.value = trim(t.substr(eq + 1));
    return p;
}

// The lines are looked at one by one: reading a value, and writing one, makes no table of the
// file's lines.
template <class Visit>
void eachLine(std::string_view text, Visit&& visit) {
    size_t i = text.substr(0, kBom.size()) == kBom ? kBom.size() : 0;
    while (i < text.size()) {
        const size_t e = text.find_first_of("\r\n", i);
        std::string_view line, end;
        if (e == std::string_view::npos) {
            line = text.substr(i);
            i = text.size();
        } else {
            line = text.substr(i, e - i);
            const size_t endLen = (text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ? 2 : 1;
            end = text.substr(e, endLen);
            i = e + endLen;
        }
        if (!visit(line, end))
            return;
    }
}

// Opens `name` for `flags`; -1 (errno ENODEV) where it names no plain file. A named pipe
// or a device is no settings file: opening a pipe would wait for a writer, reading /dev/zero
// would never end, and a rename over a device node (as root) would put a file in its place.
int openPlain(const std::string& name, int flags) {
    const int fd = ::open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        errno = ENODEV;
        return -1;
    }
    return fd;
}

// Opens the settings file `name` for reading, as openPlain; a link another user planted in a
// sticky folder on its way is not followed for a read either (-1, errno EACCES), as the system
// itself refuses to follow it, so a file he points the name at is not taken for the user's.
int openToRead(const std::string& name) {
    int refused = 0;
    const std::string target = followLinks(name, &refused);
    if (refused) {
        errno = refused;
        return -1;
    }
    return openPlain(target, O_RDONLY);
}

// Reads all of `fd` from its start; false on a read error, and (errno EFBIG) for a file larger
// than an INI file is: that is told from its size before a byte is read, and a file that grows
// meanwhile is read no further than the limit.
bool readAll(int fd, std::string& content) {
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    if (static_cast<uint64_t>(st.st_size) > kMaxProfileBytes) {
        errno = EFBIG;
        return false;
    }
    content.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        content.append(buf, static_cast<size_t>(n));
        at += n;
        if (content.size() > kMaxProfileBytes) {
            content.clear();
            errno = EFBIG;
            return false;
        }
    }
}

// Reads all of `fd` as readAll does, into the UTF-8 text of its lines (appendUtf8Lines), a piece
// at a time: the file's bytes and its text are never held both, and each byte is touched once,
// so that a file of megabytes in code page 1252 costs little more than one in UTF-8. A
// byte-order mark before the text stays where it is; the first line begins after it.
bool readAllUtf8(int fd, std::string& text) {
    text.clear();
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    if (static_cast<uint64_t>(st.st_size) > kMaxProfileBytes) {
        errno = EFBIG;
        return false;
    }
    // Room for the lines of 1252 to grow as they become UTF-8; what is not written is not used.
    text.reserve(static_cast<size_t>(st.st_size) + static_cast<size_t>(st.st_size) / 8);
    bool atStart = true;
    auto take = [&](std::string_view lines) {
        if (atStart && lines.substr(0, kBom.size()) == kBom) {
            text.append(kBom);
            lines.remove_prefix(kBom.size());
        }
        atStart = false;
        appendUtf8Lines(lines, text);
    };
    std::string pending;  // what follows the last line end read so far
    char buf[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            text.clear();
            return false;
        }
        if (n == 0)
            break;
        at += n;
        if (static_cast<uint64_t>(at) > kMaxProfileBytes) {
            text.clear();
            errno = EFBIG;
            return false;
        }
        const std::string_view piece(buf, static_cast<size_t>(n));
        const size_t last = piece.find_last_of("\r\n");
        if (last == std::string_view::npos) {
            pending.append(piece);
            continue;
        }
        if (pending.empty()) {
            take(piece.substr(0, last + 1));
        } else {
            pending.append(piece.substr(0, last + 1));
            take(pending);
        }
        pending.assign(piece.substr(last + 1));
    }
    if (!pending.empty())
        take(pending);
    return true;
}

// Reads the whole file as UTF-8 text (readAllUtf8); false when it exists but cannot be read or
// is too large to be an INI file. A missing file is empty.
bool readFile(const std::string& fileName, std::string& content, bool& exists) {
    content.clear();
    exists = false;
    const int fd = openToRead(osName(fileName));
    if (fd < 0)
        return errno == ENOENT;
    exists = true;
    const bool ok = readAllUtf8(fd, content);
    ::close(fd);
    return ok;
}

// Reads the file, lets `edit` make its new text from the old (false: nothing is written, the
// text would be larger than an INI file may be) and puts the result in its place, all under an
// advisory lock (flock) of the file, so that two processes saving at once never mix their
// writes and each keeps what the other wrote before it: the lock is taken before the file is
// read and held until the new file is in place. A saver that waited for the lock finds the name
// leading to the file the other saver put in place, and takes that file's lock in turn. A file
// the user may not write, or whose mode gives no one the right to write it, is not written
// (false, errno EACCES, its bytes kept), though the folder would let a new file be renamed over
// it; one he may write where no new file can take its place is written where it lies
// (writeInPlace). A missing file is made, empty, to be locked, and taken away again where the
// write fails.
std::atomic<int64_t> lockPatienceMs{10000};

std::chrono::milliseconds lockPatience() { return std::chrono::milliseconds(lockPatienceMs.load()); }

// The moment the writes of a ProfileWaitsTogether give up waiting, where one lives on this
// thread.
thread_local std::optional<std::chrono::steady_clock::time_point> sharedGiveUp;

// Why this thread's last write failed, beside errno (lastProfileWriteFault).
thread_local ProfileWriteFault lastWriteFault = ProfileWriteFault::None;

// Whether `target`, which open(2) refused for writing with `why`, is a file there that the
// user may not write: write-protected, rather than a folder on its way he may not search.
bool refusedAsWriteProtected(const std::string& target, int why) {
    struct stat st;
    return (why == EACCES || why == EPERM) && ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool updateFile(const std::string& fileName, const std::function<bool(const std::string&, std::string&)>& edit) {
    lastWriteFault = ProfileWriteFault::System;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // Replace the file a symbolic link points to, not the link; one another user planted in
        // a shared folder is not followed, nor written through.
        int refused = 0;
        const std::string target = followLinks(osName(fileName), &refused);
        if (refused) {
            errno = refused;
            return false;
        }
        bool created = false;
        int fd = openPlain(target, O_RDWR);
        if (fd < 0 && errno == ENOENT) {
            // Made here (where a link that leads nowhere yet leads), so taken away again where
            // nothing could be written into it.
            fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            created = fd >= 0;
            if (fd < 0 && errno == EEXIST)
                continue;
        }
        if (fd < 0) {
            const int why = errno;
            if (refusedAsWriteProtected(target, why))
                lastWriteFault = ProfileWriteFault::WriteProtected;
            errno = why;
            return false;
        }
        // Another copy of the program holds the lock for a moment; a process that keeps it (a
        // hung program, a tool that locked the file and stopped) must not keep this one from
        // ending: after its patience the save fails as a file that cannot be written does.
        // Writes made together (an exit's) share one patience, so they wait at most once.
        const auto giveUp = sharedGiveUp ? *sharedGiveUp : std::chrono::steady_clock::now() + lockPatience();
        int locked;
        while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && (errno == EINTR || errno == EWOULDBLOCK) &&
               std::chrono::steady_clock::now() < giveUp) {
            struct timespec pause {0, 10 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
        struct stat held, named;
        if (locked != 0 || ::fstat(fd, &held) != 0) {
            const int why = errno;
            if (locked != 0)
                lastWriteFault = ProfileWriteFault::Locked;
            ::close(fd);
            errno = why;
            return false;
        }
        if (::stat(target.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
            // Another saver put its file in place while this one waited: that file is the one to
            // update.
            ::close(fd);
            continue;
        }
        // A file whose mode gives nobody the right to write it (0444) is kept as it is, also
        // for the superuser, whom the mode does not bind: its owner froze the settings in it.
        // A file this write made is no such file, whatever mode the umask gave it (0222 takes
        // every write bit): it is written, or taken away again below.
        if (!created && (held.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            ::close(fd);
            lastWriteFault = ProfileWriteFault::WriteProtected;
            errno = EACCES;
            return false;
        }
        std::string old, content;
        bool ok = readAll(fd, old);
        // Too large to be an INI file, as read or as the edit would make it: the file's size
        // refused it, not the system.
        if (!ok && errno == EFBIG)
            lastWriteFault = ProfileWriteFault::TooLarge;
        if (ok && !edit(old, content)) {
            ok = false;
            lastWriteFault = ProfileWriteFault::TooLarge;
        }
        if (ok) {
            ok = replaceFileWith(target, content);
            // The folder takes no file beside this one, or will not let it be renamed over (a
            // sticky bit), though the file itself is open here for writing.
            if (!ok && (errno == EACCES || errno == EPERM))
                ok = writeInPlace(fd, content, old);
        }
        const int why = errno;
        if (!ok && created)
            ::unlink(target.c_str());
        ::close(fd);
        if (ok)
            lastWriteFault = ProfileWriteFault::None;
        errno = why;
        return ok;
    }
    return false;
}

// The text of a file with the keys of `entries` set in `section`, in UTF-8 whole (each line the
// write does not change as lineUtf8 gives it): a key the section holds is set in its line
// (the first of that name), a new one goes after the section's last key, and a section the file
// lacks goes at its end with its keys, after an empty line where the file holds a section
// already. A key named twice takes the later value. False (errno EFBIG) where the text would be
// larger than an INI file may be, which no read would take: it is given up as soon as it
// passes the limit.
//
// The file is walked twice, line by line, and no table of its lines is made: the first walk
// finds the lines the keys go into, the second writes the new text, so that the write costs
// the old text and the new one.
bool withKeys(std::string_view old, std::string_view section,
              const std::vector<std::pair<std::string, std::string>>& entries, std::string& out) {
    struct Key {
        std::string_view name;
        std::string_view value;
        const char* line = nullptr;  // the start of the line that holds it in `old`, if one does
    };
    std::vector<Key> keys;
    for (const auto& [key, value] : entries) {
        const std::string_view k = trim(key);
        auto same = std::find_if(keys.begin(), keys.end(), [k](const Key& x) { return sameName(x.name, k); });
        if (same != keys.end())
            same->value = value;
        else
            keys.push_back(Key{k, value});
    }

    // First walk: where the section is, its last key line, and each key's line.
    const char* header = nullptr;     // the start of the section's header line
    const char* lastInSection = nullptr;  // the start of its last key line, else of its header
    bool inSection = false, anySection = false, lastLineBlank = true;
    std::string scratch;
    eachLine(old, [&](std::string_view raw, std::string_view) {
        const std::string_view text = lineUtf8(raw, scratch);
        const Parsed line = parse(text);
        lastLineBlank = trim(text).empty();
        if (line.kind == Parsed::Section) {
            anySection = true;
            inSection = !header && sameName(line.name, section);
            if (inSection)
                header = lastInSection = raw.data();
        } else if (inSection && line.kind == Parsed::Key) {
            lastInSection = raw.data();
            for (Key& key : keys)
                if (!key.line && sameName(key.name, line.name)) {
                    key.line = raw.data();
                    break;
                }
        }
        return true;
    });

    // The new text never takes more room than the limit: a piece that would pass it ends the
    // write, and the text grows no further than the limit (a file of 1252 letters grows as its
    // lines become UTF-8).
    bool tooLarge = false;
    out.clear();
    size_t estimate = old.size() + section.size() + 8;
    for (const Key& key : keys)
        estimate += key.name.size() + key.value.size() + 3;
    out.reserve(std::min<size_t>(estimate, kMaxProfileBytes));
    auto add = [&](std::string_view piece) {
        if (tooLarge)
            return;
        const size_t need = out.size() + piece.size();
        if (need > kMaxProfileBytes) {
            tooLarge = true;
            return;
        }
        if (need > out.capacity())
            out.reserve(std::min<size_t>(std::max(need, 2 * out.capacity()), kMaxProfileBytes));
        out.append(piece);
    };
    auto keyLine = [&](const Key& key) {
        add(key.name);
        add("=");
        add(key.value);
    };
    auto newKeys = [&] {
        for (const Key& key : keys)
            if (!key.line) {
                keyLine(key);
                add("\r\n");
            }
    };
    // The keys set in lines of their own, in the order of the file.
    std::vector<const Key*> inPlace;
    for (const Key& key : keys)
        if (key.line)
            inPlace.push_back(&key);
    std::sort(inPlace.begin(), inPlace.end(), [](const Key* a, const Key* b) { return a->line < b->line; });
    const bool anyNew = inPlace.size() < keys.size();
    size_t next = 0;
    std::string_view lastEnd;
    bool anyLine = false;
    if (old.substr(0, kBom.size()) == kBom)
        add(kBom);
    // Second walk: the new text.
    eachLine(old, [&](std::string_view raw, std::string_view end) {
        anyLine = true;
        lastEnd = end;
        if (next < inPlace.size() && inPlace[next]->line == raw.data())
            keyLine(*inPlace[next++]);
        else
            add(lineUtf8(raw, scratch));
        if (raw.data() == lastInSection && anyNew) {
            // The new keys follow the section's last key, on a line of their own.
            add(end.empty() ? std::string_view("\r\n") : end);
            newKeys();
        } else {
            add(end);
        }
        return !tooLarge;
    });
    if (!header) {
        if (anyLine && lastEnd.empty())
            add("\r\n");
        if (anySection && !lastLineBlank)
            add("\r\n");
        add("[");
        add(section);
        add("]\r\n");
        newKeys();
    }
    if (tooLarge) {
        out.clear();
        out.shrink_to_fit();
        errno = EFBIG;
        return false;
    }
    return true;
}

bool storable(std::string_view section, std::string_view key, std::string_view value) {
    const std::string_view s = trim(section), k = trim(key);
    if (s.empty() || k.empty() || profileValueFault(section) != ProfileValueFault::None ||
        profileValueFault(key) != ProfileValueFault::None || profileValueFault(value) != ProfileValueFault::None)
        return false;
    if (s.find(']') != std::string_view::npos || k.find('=') != std::string_view::npos)
        return false;
    return k[0] != '[' && k[0] != ';';
}

}  // namespace

ProfileValueFault profileValueFault(std::string_view value) {
    if (value.find_first_of("\r\n") != std::string_view::npos)
        return ProfileValueFault::LineBreak;
    // The file is written in UTF-8 whole; a line holding bytes of another encoding would be
    // read as code page 1252, its UTF-8 letters mangled with them.
    if (!isUtf8(value))
        return ProfileValueFault::NotUtf8;
    return ProfileValueFault::None;
}

int profileReadFault(const std::string& fileName) {
    const std::string name = osName(fileName);
    struct stat st;
    if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return EISDIR;
    const int fd = openToRead(name);
    if (fd < 0)
        return errno;
    int fault = 0;
    if (::fstat(fd, &st) != 0)
        fault = errno;
    else if (static_cast<uint64_t>(st.st_size) > kMaxProfileBytes)
        fault = EFBIG;
    ::close(fd);
    return fault;
}

namespace {

// The value of `key` in `section` of the INI text `content` (UTF-8), as GetPrivateProfileString.
bool findValue(std::string_view content, const std::string& section, const std::string& key, std::string& value) {
    value.clear();
    const std::string_view s = trim(section), k = trim(key);
    bool inSection = false, found = false;
    eachLine(content, [&](std::string_view text, std::string_view) {
        const Parsed line = parse(text);
        if (!inSection) {
            inSection = line.kind == Parsed::Section && sameName(line.name, s);
            return true;
        }
        if (line.kind == Parsed::Section)
            return false;
        if (line.kind == Parsed::Key && sameName(line.name, k)) {
            value.assign(line.value);
            found = true;
            return false;
        }
        return true;
    });
    return found;
}

}  // namespace

bool GetPrivateProfileString(const std::string& section, const std::string& key, std::string& value,
                             const std::string& fileName) {
    value.clear();
    std::string content;
    bool exists;
    if (!readFile(fileName, content, exists) || !exists)
        return false;
    return findValue(content, section, key, value);
}

ProfileText::ProfileText(const std::string& fileName) {
    if (fileName.empty())
        return;
    bool exists;
    if (!readFile(fileName, text_, exists) || !exists)
        text_.clear();
}

bool ProfileText::get(const std::string& section, const std::string& key, std::string& value) const {
    return findValue(text_, section, key, value);
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& fileName) {
    std::vector<std::string> names;
    std::string content;
    bool exists;
    if (!readFile(fileName, content, exists))
        return names;
    eachLine(content, [&names](std::string_view text, std::string_view) {
        const Parsed line = parse(text);
        if (line.kind == Parsed::Section)
            names.emplace_back(line.name);
        return true;
    });
    return names;
}

bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& fileName) {
    return WritePrivateProfileStrings(section, {{key, value}}, fileName);
}

bool WritePrivateProfileStrings(const std::string& section,
                                const std::vector<std::pair<std::string, std::string>>& entries,
                                const std::string& fileName) {
    for (const auto& [key, value] : entries)
        if (!storable(section, key, value)) {
            lastWriteFault = ProfileWriteFault::NotStorable;
            return false;
        }
    return updateFile(fileName, [&](const std::string& content, std::string& text) {
        // Written in UTF-8 whole: a line the file held in code page 1252 is written as the
        // letters it was read as, so that no file holds text of both.
        return withKeys(content, trim(section), entries, text);
    });
}

ProfileWriteFault lastProfileWriteFault() { return lastWriteFault; }

std::chrono::milliseconds setProfileLockPatience(std::chrono::milliseconds patience) {
    return std::chrono::milliseconds(lockPatienceMs.exchange(patience.count()));
}

ProfileWaitsTogether::ProfileWaitsTogether() : outermost_(!sharedGiveUp) {
    if (outermost_)
        sharedGiveUp = std::chrono::steady_clock::now() + lockPatience();
}

ProfileWaitsTogether::~ProfileWaitsTogether() {
    if (outermost_)
        sharedGiveUp.reset();
}

}  // namespace win
