#pragma once
// Reading and writing values of INI-format files (settings files, the program INI).
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/profile.h"

// The value of `cKey` in section `cSection` of `cIniFile`, with blanks removed at both ends;
// "" when the file, the section or the key is missing. The value is returned whole, however
// long; `nSize` is accepted for callers that pass a buffer size and does not cut it.
std::string GETINISTRING(const std::string& cSection, const std::string& cKey, const std::string& cIniFile,
                         size_t nSize = 256);

// A settings file read once (win::ProfileText), for a load that reads every key of the record:
// each value is found as GETINISTRING finds it, blanks removed at both ends, where GETINISTRING
// reads and decodes the whole file again for each. The file as it was when it was read.
class IniFileCopy {
public:
    explicit IniFileCopy(const std::string& cIniFile);
    std::string GETINISTRING(const std::string& cSection, const std::string& cKey) const;

private:
    win::ProfileText text_;
};

// Writes one value, creating the file, section or key as needed; a new section starts after an
// empty line when the file has sections already. TRUE when the value was written; FALSE, the
// file as it was, where it could not be (a file the user may not write among the reasons).
bool WRITEINISTRING(const std::string& cSection, const std::string& cKey, const std::string& cValue,
                    const std::string& cIniFile);
// Writes several values of one section as WRITEINISTRING writes one, in one replacement of the
// file: a program saving its settings while another does the same leaves the file with all of
// the one's values or all of the other's, and every other key as it was.
bool WRITEINISTRINGS(const std::string& cSection, const std::vector<std::pair<std::string, std::string>>& aValues,
                     const std::string& cIniFile);

// While one lives, the writes of this thread wait for a lock another process keeps on a file at
// most once and at most the patience of one write in all (win::ProfileWaitsTogether): the exit
// writes the window's place and then the settings.
using IniWritesTogether = win::ProfileWaitsTogether;
