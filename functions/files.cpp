/*
 * Answers whether files and directories exist and creates directories, on paths whose backslashes
 * are first turned into forward slashes. FFILE either stats one path or, when the last component
 * holds * or ?, scans that component's directory through matchAny. ISDIR and both makers work on
 * the path with one trailing slash dropped, and DIRMAKEPATH builds on DIRMAKEEX.
 */
#include "functions/files.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/win/filelock.h"

namespace {

std::string slashes(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// Without one trailing separator, the root itself excepted.
std::string dirName(const std::string& name) {
    std::string out = slashes(name);
    if (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

bool matchAny(const std::string& directory, const std::string& pattern) {
    DIR* dir = ::opendir(directory.c_str());
    // An unreadable or missing directory counts as no match.
    if (!dir)
        return false;
    // "*.*" means every name, with or without an extension.
    const std::string glob = pattern == "*.*" ? std::string("*") : pattern;
    bool found = false;
    while (dirent* entry = ::readdir(dir)) {
        // FNM_PERIOD keeps wildcards off a leading dot, so "*" passes over hidden names;
        // FNM_CASEFOLD ignores case.
        if (::fnmatch(glob.c_str(), entry->d_name, FNM_PERIOD | FNM_CASEFOLD) != 0)
            continue;
        // A run's temporary file is no file a pattern names.
        if (win::isRunFileName(entry->d_name))
            continue;
        struct stat sb;
        const std::string full = directory + "/" + entry->d_name;
        // Only regular files count; a matching directory or device name is passed over.
        if (::stat(full.c_str(), &sb) == 0 && S_ISREG(sb.st_mode)) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

bool FFILE(const std::string& name) {
    const std::string path = slashes(name);
    if (path.empty())
        return false;
    const size_t cut = path.rfind('/');
    const std::string base = cut == std::string::npos ? path : path.substr(cut + 1);
    if (base.find_first_of("*?") != std::string::npos) {
        // No slash means the current directory and a slash at index 0 means the root, so "/a*"
        // searches "/" for "a*".
        const std::string directory = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
        return matchAny(directory, base);
    }
    struct stat sb;
    // Without wildcards any existing non-directory counts, not only regular files.
    return ::stat(path.c_str(), &sb) == 0 && !S_ISDIR(sb.st_mode);
}

bool ISDIR(const std::string& name) {
    const std::string path = dirName(name);
    struct stat sb;
    return !path.empty() && ::stat(path.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
}

bool DIRMAKEEX(const std::string& name) {
    const std::string path = dirName(name);
    if (ISDIR(path))
        return true;
    if (path.empty() || ::mkdir(path.c_str(), 0777) != 0)
        return false;
    return ISDIR(path);
}

bool DIRMAKEPATH(const std::string& path) {
    const std::string full = dirName(path);
    if (ISDIR(full))
        return true;
    // The loop stops at the first level with no slash left, so "/x/y" collects "/x/y" and "/x".
    std::vector<std::string> levels{full};
    for (std::string level = full;;) {
        const size_t cut = level.rfind('/');
        if (cut == std::string::npos)
            break;
        level.resize(cut);
        if (level.find('/') == std::string::npos)
            break;
        levels.push_back(level);
    }
    // Shallowest level first, since each mkdir needs its parent to exist.
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        if (!ISDIR(*it) && !DIRMAKEEX(*it))
            return false;
    }
    return ISDIR(full);
}
