#include "platform/win/profile.h"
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

// One line of the file: its text and its line end as found.
struct Line {
    std::string lead;  // a byte-order mark before the first line: kept, but no part of it
    std::string text;
    std::string end;
    enum Kind { Other, Section, Key } kind = Other;
    std::string name;
    std::string value;
};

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

// Reads all of `fd` from its start; false on a read error.
bool readAll(int fd, std::string& content) {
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
    }
}

// Reads the whole file; false when it exists but cannot be read. A missing file is empty.
bool readFile(const std::string& fileName, std::string& content, bool& exists) {
    content.clear();
    exists = false;
    const int fd = openPlain(osName(fileName), O_RDONLY);
    if (fd < 0)
        return errno == ENOENT;
    exists = true;
    const bool ok = readAll(fd, content);
    ::close(fd);
    return ok;
}

void classify(Line& line) {
    const std::string_view t = trim(line.text);
    line.kind = Line::Other;
    if (t.empty() || t[0] == ';')
        return;
    if (t[0] == '[') {
        const size_t close = t.find(']');
        line.kind = Line::Section;
        line.name = trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return;
    }
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return;
    line.kind = Line::Key;
    line.name = trim(t.substr(0, eq));
    line.value = trim(t.substr(eq + 1));
}

// A line the writer makes, read as a line of the file would be.
Line makeLine(std::string text, std::string end = "\r\n", std::string lead = {}) {
    Line line;
    line.lead = std::move(lead);
    line.text = std::move(text);
    line.end = std::move(end);
    classify(line);
    return line;
}

std::vector<Line> splitLines(const std::string& content) {
    std::vector<Line> lines;
    // Some editors start a UTF-8 file with a byte-order mark; it must not hide the first
    // section's name.
    const bool bom = content.compare(0, 3, "\xEF\xBB\xBF") == 0;
    size_t i = bom ? 3 : 0;
    while (i < content.size()) {
        size_t e = content.find_first_of("\r\n", i);
        Line line;
        if (e == std::string::npos) {
            line.text = content.substr(i);
            i = content.size();
        } else {
            line.text = content.substr(i, e - i);
            size_t endLen = (content[e] == '\r' && e + 1 < content.size() && content[e + 1] == '\n') ? 2 : 1;
            line.end = content.substr(e, endLen);
            i = e + endLen;
        }
        if (bom && lines.empty())
            line.lead = content.substr(0, 3);
        lines.push_back(std::move(line));
    }
    for (Line& line : lines)
        classify(line);
    return lines;
}

// Index of the header line of `section`, or lines.size().
size_t findSection(const std::vector<Line>& lines, std::string_view section) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::Section && sameName(lines[i].name, section))
            return i;
    return lines.size();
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
        const auto giveUp = std::chrono::steady_clock::now() + lockPatience();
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
void setKey(std::vector<Line>& lines, std::string_view s, std::string_view k, const std::string& value) {
    const std::string keyLine = std::string(k) + "=" + value;
    const size_t header = findSection(lines, s);
    if (header < lines.size()) {
        size_t insertAfter = header;
        for (size_t i = header + 1; i < lines.size() && lines[i].kind != Line::Section; ++i) {
            if (lines[i].kind != Line::Key)
                continue;
            if (sameName(lines[i].name, k)) {
                lines[i] = makeLine(keyLine, lines[i].end, lines[i].lead);
                return;
            }
            insertAfter = i;
        }
        if (lines[insertAfter].end.empty())
            lines[insertAfter].end = "\r\n";
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAfter) + 1, makeLine(keyLine));
        return;
    }
    const bool hasSection = std::any_of(lines.begin(), lines.end(), [](const Line& l) { return l.kind == Line::Section; });
    if (!lines.empty() && lines.back().end.empty())
        lines.back().end = "\r\n";
    if (hasSection && !trim(lines.back().text).empty())
        lines.push_back(makeLine(""));
    lines.push_back(makeLine("[" + std::string(s) + "]"));
    lines.push_back(makeLine(keyLine));
}

bool storable(std::string_view section, std::string_view key, std::string_view value) {
    auto hasLineEnd = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
    const std::string_view s = trim(section), k = trim(key);
    if (s.empty() || k.empty() || hasLineEnd(section) || hasLineEnd(key) || hasLineEnd(value))
        return false;
    if (s.find(']') != std::string_view::npos || k.find('=') != std::string_view::npos)
        return false;
    return k[0] != '[' && k[0] != ';';
}

}  // namespace

bool GetPrivateProfileString(const std::string& section, const std::string& key, std::string& value,
                             const std::string& fileName) {
    value.clear();
    std::string content;
    bool exists;
    if (!readFile(fileName, content, exists) || !exists)
        return false;
    const std::vector<Line> lines = splitLines(content);
    const std::string_view s = trim(section), k = trim(key);
    for (size_t i = findSection(lines, s) + 1; i < lines.size(); ++i) {
        if (lines[i].kind == Line::Section)
            break;
        if (lines[i].kind == Line::Key && sameName(lines[i].name, k)) {
            value.assign(lines[i].value);
            return true;
        }
    }
    return false;
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& fileName) {
    std::vector<std::string> names;
    std::string content;
    bool exists;
    if (!readFile(fileName, content, exists))
        return names;
    for (const Line& line : splitLines(content))
        if (line.kind == Line::Section)
            names.emplace_back(line.name);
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
        std::vector<Line> lines = splitLines(content);
        for (const auto& [key, value] : entries)
            setKey(lines, trim(section), trim(key), value);
        content.clear();
        for (const Line& line : lines)
            content += line.lead + line.text + line.end;
    });
}

std::chrono::milliseconds setProfileLockPatience(std::chrono::milliseconds patience) {
    return std::chrono::milliseconds(lockPatienceMs.exchange(patience.count()));
}

}  // namespace win
