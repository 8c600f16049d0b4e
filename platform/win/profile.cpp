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
#include <deque>
#include <optional>
#include <cstdlib>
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

bool isUtf8(std::string_view text) {
    std::string check;
    return ConvertMultiByte(CP_UTF8, CP_UTF8, text, check) && check == text;
}

// The file's text in UTF-8. A file whose bytes are not UTF-8 throughout was written in the
// ANSI code page, as the platform the program's design assumes writes settings files and as
// editors there save them: it is read as code page 1252 whole, so that it means what its author
// wrote. A byte-order mark before the text stays where it is.
std::string utf8Text(std::string content) {
    const size_t lead = std::string_view(content).substr(0, kBom.size()) == kBom ? kBom.size() : 0;
    const std::string_view body = std::string_view(content).substr(lead);
    if (isUtf8(body))
        return content;
    std::string text;
    ConvertMultiByte(1252, CP_UTF8, body, text);
    return content.substr(0, lead) + text;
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

// Hands each line of `text` (a byte-order mark before the first skipped) with its line end as
// found to `visit`, until `visit` returns false. The lines are looked at one by one: reading a
// value makes no table of the file's lines.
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

// The lines of a file the writer changes: views of the file's text, and of the lines it makes,
// which `made` keeps in place.
struct Line {
    std::string_view lead;  // a byte-order mark before the first line: kept, but no part of it
    std::string_view text;
    std::string_view end;
    Parsed parsed;
};

struct Lines {
    std::vector<Line> lines;
    std::deque<std::string> made;

    std::string_view keep(std::string text) { return made.emplace_back(std::move(text)); }
    // A line the writer makes, read as a line of the file would be.
    Line make(std::string text, std::string_view end = "\r\n", std::string_view lead = {}) {
        Line line;
        line.lead = lead;
        line.text = keep(std::move(text));
        line.end = end;
        line.parsed = parse(line.text);
        return line;
    }
};

Lines splitLines(std::string_view content) {
    Lines result;
    // Some editors start a UTF-8 file with a byte-order mark; it must not hide the first
    // section's name.
    const std::string_view bom = content.substr(0, kBom.size()) == kBom ? content.substr(0, kBom.size()) : std::string_view();
    eachLine(content, [&](std::string_view text, std::string_view end) {
        Line line;
        line.lead = result.lines.empty() ? bom : std::string_view();
        line.text = text;
        line.end = end;
        line.parsed = parse(text);
        result.lines.push_back(line);
        return true;
    });
    return result;
}

// Index of the header line of `section`, or lines.size().
size_t findSection(const std::vector<Line>& lines, std::string_view section) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].parsed.kind == Parsed::Section && sameName(lines[i].parsed.name, section))
            return i;
    return lines.size();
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

// Reads the whole file as UTF-8 text (utf8Text); false when it exists but cannot be read or is
// too large to be an INI file. A missing file is empty.
bool readFile(const std::string& fileName, std::string& content, bool& exists) {
    content.clear();
    exists = false;
    const int fd = openPlain(osName(fileName), O_RDONLY);
    if (fd < 0)
        return errno == ENOENT;
    exists = true;
    const bool ok = readAll(fd, content);
    ::close(fd);
    if (ok)
        content = utf8Text(std::move(content));
    return ok;
}

// Reads the file, lets `edit` change its text and puts the result in its place, all under an
// advisory lock (flock) of the file, so that two processes saving at once never mix their
// writes and each keeps what the other wrote before it: the lock is taken before the file is
// read and held until the new file is in place. A saver that waited for the lock finds the
// name leading to the file the other saver put in place, and takes that file's lock in turn.
// A file the user may not write is not written (false, its bytes kept), though the folder
// would let a new file be renamed over it; one he may write where no new file can take its
// place is written where it lies (writeInPlace). A missing file is made, empty, to be locked.
std::atomic<int64_t> lockPatienceMs{10000};

std::chrono::milliseconds lockPatience() { return std::chrono::milliseconds(lockPatienceMs.load()); }

// The moment the writes of a ProfileWaitsTogether give up waiting, where one lives on this
// thread.
thread_local std::optional<std::chrono::steady_clock::time_point> sharedGiveUp;

bool updateFile(const std::string& fileName, const std::function<void(std::string&)>& edit) {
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
        if (fd < 0)
            return false;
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
            ::close(fd);
            return false;
        }
        if (::stat(target.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
            // Another saver put its file in place while this one waited: that file is the one to
            // update.
            ::close(fd);
            continue;
        }
        std::string content;
        bool ok = readAll(fd, content);
        if (ok) {
            const std::string old = content;
            edit(content);
            ok = replaceFileWith(target, content);
            // The folder takes no file beside this one, or will not let it be renamed over (a
            // sticky bit), though the file itself is open here for writing.
            if (!ok && (errno == EACCES || errno == EPERM))
                ok = writeInPlace(fd, content, old);
        }
        if (!ok && created)
            ::unlink(target.c_str());
        ::close(fd);
        return ok;
    }
    return false;
}

// Sets `key` of `section` to `value` in the lines of a file: in place where the key is there,
// else after the section's last key, else in a new section at the end (after an empty line
// where the file holds a section already).
void setKey(Lines& file, std::string_view s, std::string_view k, const std::string& value) {
    std::vector<Line>& lines = file.lines;
    std::string keyLine = std::string(k) + "=" + value;
    const size_t header = findSection(lines, s);
    if (header < lines.size()) {
        size_t insertAfter = header;
        for (size_t i = header + 1; i < lines.size() && lines[i].parsed.kind != Parsed::Section; ++i) {
            if (lines[i].parsed.kind != Parsed::Key)
                continue;
            if (sameName(lines[i].parsed.name, k)) {
                lines[i] = file.make(std::move(keyLine), lines[i].end, lines[i].lead);
                return;
            }
            insertAfter = i;
        }
        if (lines[insertAfter].end.empty())
            lines[insertAfter].end = "\r\n";
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAfter) + 1, file.make(std::move(keyLine)));
        return;
    }
    const bool hasSection =
        std::any_of(lines.begin(), lines.end(), [](const Line& l) { return l.parsed.kind == Parsed::Section; });
    if (!lines.empty() && lines.back().end.empty())
        lines.back().end = "\r\n";
    if (hasSection && !trim(lines.back().text).empty())
        lines.push_back(file.make(""));
    lines.push_back(file.make("[" + std::string(s) + "]"));
    lines.push_back(file.make(std::move(keyLine)));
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
    // The file is written in UTF-8 whole; bytes of another encoding would make it a file of
    // two, which the reader takes for one in code page 1252.
    if (!isUtf8(value))
        return ProfileValueFault::NotUtf8;
    return ProfileValueFault::None;
}

bool GetPrivateProfileString(const std::string& section, const std::string& key, std::string& value,
                             const std::string& fileName) {
    value.clear();
    std::string content;
    bool exists;
    if (!readFile(fileName, content, exists) || !exists)
        return false;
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
        if (!storable(section, key, value))
            return false;
    return updateFile(fileName, [&](std::string& content) {
        // A file written in code page 1252 is written anew in UTF-8 whole, so that no file
        // holds text of both.
        const std::string text = utf8Text(std::move(content));
        Lines file = splitLines(text);
        for (const auto& [key, value] : entries)
            setKey(file, trim(section), trim(key), value);
        content.clear();
        for (const Line& line : file.lines) {
            content += line.lead;
            content += line.text;
            content += line.end;
        }
    });
}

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
