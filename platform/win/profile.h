#pragma once
// INI files: what the program asks of kernel32's GetPrivateProfileStringA and
// WritePrivateProfileStringA, on our own reader and writer.
//
// Sections and keys match without regard to ASCII case; the first of several equal sections
// or keys counts. Lines may end in CR LF, LF or CR; lines we write end in CR LF, and the lines
// we do not change keep their bytes. Lines whose first non-blank byte is ";" are comments.
// Values are read whole, with blanks and TABs removed at both ends, quotes kept.
// Text is UTF-8: each line is read in the encoding it is valid in, a line that is UTF-8 as
// UTF-8 and any other as code page 1252 (the ANSI code page other programs and editors write
// settings files and their lines in), and a write writes the whole file in UTF-8, the lines of
// 1252 converted.
// File names are UTF-8 paths; "\" is taken as "/". A name that leads to no plain file (a
// named pipe, a device), or to a file larger than kMaxProfileBytes, holds no values and takes
// none; a write that would make a file larger than that is refused, the file as it was.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace win {

// The most bytes an INI file may hold. A settings file holds kilobytes (a few megabytes with a
// long filter or thousands of lengths); a larger file is another program's data named in its
// place (a data file a wildcard the shell expanded put there), refused from its size before a
// byte of it is read, so that it costs no memory however large it is.
constexpr uint64_t kMaxProfileBytes = 16u << 20;

// Why no line of an INI file can hold a value (or a section or key name): a line break in it,
// or bytes that are not UTF-8 text.
enum class ProfileValueFault { None, LineBreak, NotUtf8 };
ProfileValueFault profileValueFault(std::string_view value);

// Why the file `fileName` cannot be read as an INI file, as an errno value: 0 where it can be
// (or is missing: ENOENT), EISDIR for a folder, ENODEV for a named pipe or a device, EFBIG for a
// file larger than kMaxProfileBytes, else the system's reason for refusing to open it (EACCES).
int profileReadFault(const std::string& fileName);

// The value of `key` in `section`; false (and `value` empty) when the file, the section or
// the key is missing.
bool GetPrivateProfileString(const std::string& section, const std::string& key, std::string& value,
                             const std::string& fileName);

// A file's INI text read once, for many values read together (a settings load reads every key
// of the record): each value is found in the copy, which was read and decoded once, where each
// GetPrivateProfileString reads and decodes the whole file again. The file as it was when the
// copy was made; a file that cannot be read (as for GetPrivateProfileString) holds no values.
class ProfileText {
public:
    explicit ProfileText(const std::string& fileName);
    // As GetPrivateProfileString, from the copy.
    bool get(const std::string& section, const std::string& key, std::string& value) const;

private:
    std::string text_;
};

// The names of the file's sections in file order; empty when the file is missing.
std::vector<std::string> GetPrivateProfileSectionNames(const std::string& fileName);

// Sets `key` of `section` to `value`, creating the file, the section or the key as needed: a
// new key goes after the section's last key, a new section at the end of the file, after an
// empty line when the file holds a section already; every other line keeps its bytes. The
// file is replaced only once the new text is written completely, and under an advisory lock
// (flock) of the file taken before it is read, so that writers in several processes never
// lose each other's keys. False, the file as it was, when the file cannot be read, or the
// user may not write it or its mode lets nobody write it (0444, also for the superuser; errno
// EACCES), or the new file cannot be made, or it would be larger than kMaxProfileBytes (errno
// EFBIG), or when a name or the value cannot be stored in a line (profileValueFault, "]" in
// the section, "=" in the key, an empty section or key). A file the write makes is no file its
// owner froze, whatever mode the umask gives it (0666 less the umask: 0444 under 0222): it is
// written, or removed again where the write fails, never left empty. The write takes memory for
// the old text and the new one, no table of the lines.
bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& fileName);
// Sets every key of `entries` in `section` as WritePrivateProfileString sets one, the file
// read and replaced once, so that a reader sees all of them or none; nothing is written when
// one of them cannot be stored.
bool WritePrivateProfileStrings(const std::string& section, const std::vector<std::pair<std::string, std::string>>& entries,
                                const std::string& fileName);

// Why this thread's last write (WritePrivateProfileString(s)) failed, beside errno: the file
// would pass kMaxProfileBytes, or is larger already (TooLarge, errno EFBIG; a file-size limit of
// the process, `ulimit -f`, gives EFBIG too, but as a System fault), an existing file the write
// may not change (WriteProtected: no write bit in its mode, or one the user may not write;
// errno EACCES or EPERM), another process kept its lock past the patience (Locked), a name or
// value no line can hold (NotStorable), else the system's reason in errno (System). None after
// a write that succeeded.
enum class ProfileWriteFault { None, TooLarge, WriteProtected, Locked, NotStorable, System };
ProfileWriteFault lastProfileWriteFault();

// How long a write waits for the lock of a file another process holds before it fails as a
// file that cannot be written does (another copy of the program saving holds it a moment; a
// process that keeps it must not keep the program from ending). Tests shorten it; returns the
// patience it replaces.
std::chrono::milliseconds setProfileLockPatience(std::chrono::milliseconds patience);

// While one lives, the writes this thread makes share one patience, counted from its making:
// the program's exit, which writes the window's place and then the settings, waits for a lock
// another process keeps at most once, at most the patience in all, where each write waiting
// its own would hold the window frozen twice as long. Scopes inside another share the outer's.
class ProfileWaitsTogether {
public:
    ProfileWaitsTogether();
    ~ProfileWaitsTogether();
    ProfileWaitsTogether(const ProfileWaitsTogether&) = delete;
    ProfileWaitsTogether& operator=(const ProfileWaitsTogether&) = delete;

private:
    bool outermost_;
};

}  // namespace win
