#pragma once
// The files a run writes beside its output. Every temporary file of a run (an index, the
// sorted copy of a table, the replacement of an output) is made exclusively under a name no
// other run uses, so that two runs into one folder never meet, and the run erases exactly
// the files it made and still holds. An output being replaced is written beside the file it
// replaces and renamed over it only when the run has completed, so that a failed or
// cancelled run leaves the old file as it was.
#include <time.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/runcontext.h"
#include "platform/win/filelock.h"
#include "platform/win/plainfile.h"

namespace engine {

// The files one run has made for itself and still holds. Each is locked from its making to
// its end (`win::ExclusiveFile`), so that another run never takes it for one a killed run left.
class RunFiles {
public:
    RunFiles() = default;
    RunFiles(const RunFiles&) = delete;
    RunFiles& operator=(const RunFiles&) = delete;
    ~RunFiles() { eraseAll(); }

    // Makes a new empty file in `dir` named `prefix`, the program's mark (`win::kRunFileMarker`),
    // six characters that no file there has, and `suffix`, created exclusively and locked, so
    // that no other run can be given it. "" with the reason in *error when the folder takes no
    // new file.
    std::string make(const std::string& dir, const std::string& prefix, const std::string& suffix,
                     std::string* error);
    // The file was renamed into place or removed by whoever used it: it is no longer the
    // run's to erase. Its lock is handed to the caller (a file renamed into the output's place
    // stays held by the run until it ends).
    win::ExclusiveFile handOver(const std::string& path);
    // Erases every file the run still holds; a table's memo file goes with it (its name
    // follows the table's, which no other run was given).
    void eraseAll();

private:
    struct File {
        std::string path;
        win::ExclusiveFile lock;
    };
    std::vector<File> files_;
};

// Removes from folder `dir` the temporary files that runs killed before they could erase them
// left (a SIGKILL, a power cut): a name with the program's mark, a file whose lock is free (no
// live run holds it), that its name still leads to once locked, and that was last changed
// before `started` (the start of this run, on the coarse real-time clock the file system
// stamps with). A table's memo and code-page files go only with their table. Nothing else is
// touched.
void sweepStaleRunFiles(const std::string& dir, const struct timespec& started);
// A table and its memo file take their places one after the other: a run killed between the
// two (SIGKILL, a power cut) would leave the old table beside the new memo file. Before the
// first, the run notes beside `tempTable` (in a run file of its name with ".swap", locked)
// which files the new table and memo file are and where they go; sweepStaleRunFiles() then
// puts the old memo file back where such a note shows the memo file in place and the table
// not. The note goes when the object does, once both are in place or both are back.
class TableSwapNote {
public:
    TableSwapNote(const std::string& tempTable, const std::string& tempMemo, const std::string& target,
                  const std::string& targetMemo);
    ~TableSwapNote();
    TableSwapNote(const TableSwapNote&) = delete;
    TableSwapNote& operator=(const TableSwapNote&) = delete;

private:
    std::string path_;
    win::ExclusiveFile lock_;
};
// The coarse real-time clock, to compare with the file system's time stamps.
struct timespec runStartTime();

// Holds the output or append target `path` (links already followed) for the run. Where
// another process holds it: with `wait`, `waiting` is called once and the file tried again
// every 50 ms, the context pumped and asked for a cancel each time, which ends the wait
// (Busy); without `wait`, Busy at once. Failed where the file cannot be held (not a plain
// file, not there and not to be made): the checks that follow say why.
win::Hold holdTarget(const std::string& path, win::ExclusiveFile& lock, bool wait, RunContext& context,
                     const std::function<void()>& waiting);

// The folder, where the sticky bit of the target's folder keeps this process from renaming
// over `target` or removing it (the file and the folder belong to other users and the
// process has no privilege over owners); "" where the rename is allowed. A table's memo file
// beside it is asked the same.
std::string stickyFolderRefusal(const std::string& target);

// The file a name leads to, with its links followed (`win::followLinks`): a new output is
// written there, and an output replaced there, so that the link keeps pointing at it.
using win::followLinks;

enum class ReplaceRefusal {
    None,
    NotPlain,        // a directory, a device or a pipe stands at the target
    WriteProtected,  // the user may not write the old file
    NoTempFile,      // the target's folder takes no new file
    StickyFolder,    // the folder's sticky bit keeps the user from replacing another's file
};

// Makes the file in which a new output is written in place of the existing file `target`
// (links already followed): beside it, held by `files`. Refuses what the user could not
// replace in place; *reason says why (for NotPlain and NoTempFile; the folder for StickyFolder).
ReplaceRefusal prepareReplacement(const std::string& target, RunFiles& files, std::string* temp,
                                  std::string* reason);

// Gives a file the permissions of the one it replaces (`win::keepAttributes`).
using win::keepAttributes;

// Renames the replacement over `path` with the old file's permissions (a dBase table's memo
// file with it: an old memo file the new table lacks is removed). False with the reason in
// *error when a rename fails; the old file is then as it was.
bool commitReplacement(const std::string& temp, const std::string& path, std::string* error);
// Removes an output the run created that is not wanted (a dBase table's memo file with it).
void discardReplacement(const std::string& temp);

}  // namespace engine
