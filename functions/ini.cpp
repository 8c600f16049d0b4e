/*
 * Reads INI values through the platform profile layer or a ProfileText copy parsed once, trimming
 * spaces from each value, and passes writes straight to the platform's profile writers.
 */
#include "functions/ini.h"

#include "platform/win/profile.h"

namespace {
std::string trimmed(const std::string& value) {
    // Only the space character is trimmed, so tabs stay, and a value of spaces alone becomes "".
    size_t b = value.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    size_t e = value.find_last_not_of(' ');
    // For " ab ", b is 1 and e is 2, so substr(1, 2) gives "ab".
    return value.substr(b, e - b + 1);
}
}  // namespace

std::string GETINISTRING(const std::string& cSection, const std::string& cKey, const std::string& cIniFile,
                         size_t /*nSize*/) {
    std::string value;
    win::GetPrivateProfileString(cSection, cKey, value, cIniFile);
    return trimmed(value);
}

IniFileCopy::IniFileCopy(const std::string& cIniFile) : text_(cIniFile) {}

std::string IniFileCopy::GETINISTRING(const std::string& cSection, const std::string& cKey) const {
    std::string value;
    text_.get(cSection, cKey, value);
    return trimmed(value);
}

bool WRITEINISTRING(const std::string& cSection, const std::string& cKey, const std::string& cValue,
                    const std::string& cIniFile) {
    return win::WritePrivateProfileString(cSection, cKey, cValue, cIniFile);
}

bool WRITEINISTRINGS(const std::string& cSection, const std::vector<std::pair<std::string, std::string>>& aValues,
                     const std::string& cIniFile) {
    return win::WritePrivateProfileStrings(cSection, aValues, cIniFile);
}
