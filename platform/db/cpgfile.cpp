/*
 * Turns the text of a .cpg file into a code page number, finds such a file beside a table, and
 * copies it. CodePageOfCpg upper-cases the text and strips a byte-order mark and any blanks around
 * it. It then matches whole names or drops one known prefix, reads the rest with number, and keeps
 * the result only if win::IsValidCodePage accepts it.
 */
#include "platform/db/cpgfile.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/win/codepage.h"

namespace db {

namespace {

// A whole decimal number, or 0.
unsigned number(std::string_view s) {
    // More than five characters, or any non-digit, gives 0, so the result is at most 99999.
    if (s.empty() || s.size() > 5) return 0;
    unsigned n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return n;
}

bool dropPrefix(std::string_view& s, std::string_view prefix) {
    if (s.substr(0, prefix.size()) != prefix) return false;
    s.remove_prefix(prefix.size());
    while (!s.empty() && (s[0] == ' ' || s[0] == '-' || s[0] == '_')) s.remove_prefix(1);
    return true;
}

// ISO 8859 part n as its Windows code page number (28591 ...); 0 for a part there is none of.
unsigned isoPart(unsigned n) {
    if (n >= 1 && n <= 9) return 28590 + n;
    if (n == 13) return 28603;
    if (n == 15) return 28605;
    return 0;
}

}  // namespace

unsigned CodePageOfCpg(std::string_view text) {
    std::string upper;
    for (char c : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string_view s(upper);
    if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);  // a byte-order mark
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    unsigned cp = 0;
    // UTF-8 returns at once, without the IsValidCodePage check that the other forms pass.
    if (s == "UTF-8" || s == "UTF8" || s == "65001") return win::CP_UTF8;
    if (s == "KOI8-R" || s == "KOI8R") {
        cp = 20866;
    } else if (s == "KOI8-U" || s == "KOI8U") {
        cp = 21866;
    } else if (dropPrefix(s, "ISO") || s.substr(0, 4) == "8859") {
        // "8859-5", "ISO-8859-5", "ISO8859_5", and "88595" with the part run on.
        if (!dropPrefix(s, "8859")) return 0;
        // For "ISO-8859-5", "ISO" and "-" go, then "8859-" goes, leaving "5", which gives 28595.
        // "88591" leaves "1", which gives 28591. "ISO" followed by anything other than 8859 gives
        // 0.
        cp = isoPart(number(s));
    } else {
        // Only the first prefix that matches is dropped, because || stops there: "OEM 866" leaves
        // "866" and "CP1251" leaves "1251".
        dropPrefix(s, "ANSI") || dropPrefix(s, "OEM") || dropPrefix(s, "WINDOWS") || dropPrefix(s, "CP") ||
            dropPrefix(s, "IBM") || dropPrefix(s, "MS");
        cp = number(s);
    }
    // A number the system does not know as a code page gives 0, just as text with no match does.
    return cp != 0 && win::IsValidCodePage(cp) ? cp : 0;
}

std::string CpgFileFor(const std::string& table) {
    std::error_code ec;
    // The lower-case extension is tried first, so ".cpg" wins when both files exist. The
    // error_code overload makes a failed check count as absent.
    for (const char* ext : {".cpg", ".CPG"}) {
        std::filesystem::path p(table);
        p.replace_extension(ext);
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
    }
    return {};
}

bool CopyCpgFile(const std::string& from, const std::string& to, std::string* error) {
    std::string bytes;
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) {
        *error = "cannot read " + from + ": " + std::strerror(errno);
        return false;
    }
    char buffer[4096];
    // The whole source is read into memory before the target is touched, so nothing is removed
    // when the read fails. Every failure writes *error, so error must not be null.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
    const bool readOk = !std::ferror(in);
    std::fclose(in);
    if (!readOk) {
        *error = "cannot read " + from;
        return false;
    }
    std::remove(to.c_str());  // a file left under the name keeps its mode otherwise
    std::FILE* out = std::fopen(to.c_str(), "wb");
    if (!out) {
        *error = "cannot create " + to + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // The result of fclose is checked as well, since buffered bytes may fail to reach the file
    // only when it is closed.
    if (std::fclose(out) != 0 || !written) {
        *error = "cannot write " + to;
        return false;
    }
    return true;
}

}  // namespace db
