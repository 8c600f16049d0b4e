/*
 * Turns a given name into a full path and its folder, and checks an input name before it is
 * opened. The check looks at whether a regular file exists, at the extension allowed for the
 * format and, for a UTF-16 text input, at the file's first two bytes.
 */
#include "engine/inputfile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/win/plainfile.h"


namespace engine {

namespace fs = std::filesystem;

namespace {

// Lowers only ASCII A-Z; other bytes stay as they are.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

std::string fullPath(const std::string& name) {
    std::string n = name;
    // Backslashes become slashes before the name is made absolute.
    std::replace(n.begin(), n.end(), '\\', '/');
    return win::absoluteName(n);
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // The trailing slash is kept: "C:/a/b.dbf" gives "C:/a/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int checkInputName(const std::string& path, Format format) {
    std::error_code ec;
    // The error_code overload makes an unreadable path count as missing instead of throwing.
    if (path.empty() || !fs::is_regular_file(fs::path(path), ec))
        return format == Format::DBF ? 7 : 25;
    const std::string l = lower(path);
    // The last four characters, lowered; a name shorter than four is compared whole.
    const std::string last4 = l.size() >= 4 ? l.substr(l.size() - 4) : l;
    if (format == Format::DBF)
        return last4 == ".dbf" ? 0 : 16;
    const std::string forbidden = format == Format::CSV ? ".dbf.sdf.exe.bat.sys.com.dll" : ".dbf.csv.exe.bat.sys.com.dll";
    if (forbidden.find(last4) != std::string::npos)
        return 17;
    return 0;
}

int checkInputName(const std::string& path, Format format, Charset charset) {
    if (const int error = checkInputName(path, format)) return error;
    if (format == Format::DBF || charset != Charset::UTF16) return 0;
    // UTF-16 is read little-endian; a big-endian file would read as no text at all.
    unsigned char bom[2] = {0, 0};
    // A file that cannot be opened, or has fewer than two bytes, passes this check.
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        const size_t got = std::fread(bom, 1, 2, f);
        std::fclose(f);
        if (got == 2 && bom[0] == 0xFE && bom[1] == 0xFF) return 94;
    }
    return 0;
}

}  // namespace engine
