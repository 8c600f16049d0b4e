#pragma once
// Plain files read whole and replaced whole: the pictures, metafiles and shape files the
// graphics libraries read, the pictures they export, and the outputs of the converter.
//
// A name given for a file may lead to anything: a named pipe nobody writes (opening it to read
// would wait for good), a device that never ends (/dev/zero), a directory. A reader opens the
// name without waiting, takes only a regular file, and reads no more than the size it had when
// it was opened; a writer replaces only a regular file, and the file keeps what the user gave
// it: its permissions, its owner and group, the link that points at it.
#include <signal.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace win {

// A write past the process's file size limit (`ulimit -f`) raises SIGXFSZ, whose default action
// ends the process in the middle of the write: a file written where it lies is left half
// overwritten, one made beside it to replace it is left behind. Every writer of files here and
// in the runtime holds the signal off its thread while it writes (one of these for the time
// of the write), so the write fails with EFBIG and the writer puts back what it changed,
// whatever the calling program does with the signal. At its end the thread's signal mask is
// as it was; a SIGXFSZ raised meanwhile is discarded, one pending before stays pending.
class HoldFileSizeSignal {
public:
    HoldFileSizeSignal();
    ~HoldFileSizeSignal();
    HoldFileSizeSignal(const HoldFileSizeSignal&) = delete;
    HoldFileSizeSignal& operator=(const HoldFileSizeSignal&) = delete;

private:
    sigset_t mask_;
    bool pendingBefore_ = false;
};

// Opens `path` for reading where it leads to a regular file (symbolic links followed): anything
// else is refused as a missing file is, and opening it never waits. The descriptor (close-on-
// exec, blocking reads), with the file's size as opened in `*size`; -1 with errno otherwise
// (EISDIR for a directory, EINVAL for a pipe, device or socket).
int openPlainFile(const std::string& path, uint64_t* size);

// The whole of the regular file `path` leads to, read as openPlainFile opens it: the bytes it
// held when opened and no more, whatever is written behind them meanwhile (a file cut shorter
// meanwhile gives what is left). A file larger than `limit` is refused unread. False, with
// errno, where it is refused or cannot be read.
bool readPlainFile(const std::string& path, std::string& bytes, uint64_t limit);

// The file a name leads to: `path` with its symbolic links followed wherever they stand, a
// folder on the way as the file itself (also a link whose target does not exist yet). A file
// is replaced there, so that the link keeps pointing at it. A link the system guards is not
// followed: one in a folder anybody may write whose sticky bit is set (/tmp), made by a user
// who is neither this process's nor the folder's owner, as another user plants one for a name
// he expects a program run by root to write. The path then ends at that link (with the rest of
// the name behind it) and `*refused` (where given) is EACCES; a loop of links ends at a link
// with ELOOP; 0 where no link stopped the walk.
//
// A link of the process's own descriptors, folder or program (/dev/stdout, /dev/fd/N and
// /proc/self/fd/N lead there) is followed by the name it shows only where that name leads to
// the very file it holds; one that holds a pipe, a socket or a file since deleted stays in the
// path (`*throughDescriptor` true), for the system to open what it holds.
std::string followLinks(const std::string& path, int* refused = nullptr, bool* throughDescriptor = nullptr);

// A name as the user gave it, made absolute: the current folder before a relative name, "." and
// repeated slashes dropped. A ".." stays where it stands: after a link it leads out of the folder
// the link leads to, not back where the name came from, and only the system's own walk (or
// followLinks) knows that folder. So the name still means the file the system means, and is
// shown and stored as given. The name itself where the current folder cannot be had.
std::string absoluteName(const std::string& name);

// The file a name means to the system, as one absolute name for comparing it with another:
// absoluteName with its links followed (followLinks), so that each ".." is taken from the folder
// the link before it leads to. Two names of one file (that need not exist yet) give one text;
// a file with several hard links is told by its device and inode, not by this.
std::string systemName(const std::string& name);

// The process's own descriptor a name leads to as itself: /dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N (or /proc/<this process>/fd/N, /proc/thread-self/fd/N), or a link to one of
// these. N where that descriptor is open, -1 for any other name (and where a link on the way is
// one followLinks refuses).
int ownStream(const std::string& path);

// Opens the file `path` leads to (followLinks) with open(2)'s `flags` and `mode`; a link
// followLinks refuses is refused with its reason in errno and `*refused`, nothing opened,
// created or emptied. The name it leads to is opened so that a link put anywhere on its way
// meanwhile is refused (ELOOP), not followed. The descriptor (close-on-exec), or -1 with errno.
int openFollowed(const std::string& path, int flags, unsigned mode = 0666, int* refused = nullptr);

// Gives `file` the permissions of `model` (its mode, its access control list and other
// extended attributes, and its owner and group where the user may give them), so that a file
// renamed over `model` keeps what the old one had.
void keepAttributes(const std::string& model, const std::string& file);

// Puts `bytes` in the place of the file `path` leads to (links followed): written beside it and
// renamed over it (RenameOver) only once whole, with the old file's permissions, owner and
// group (a file with other hard links is split from them, which keep the old bytes); a new
// file gets those any new file gets there (0666 less the umask, or as the folder's default
// access control list has it), and a name of any length a folder takes is written. What is
// no regular file (a directory, a device, a pipe) and a file the user may not write are
// refused and left as they are. False with the reason in `*error` and errno; the old file is
// then as it was.
bool replaceFileWith(const std::string& path, const std::string& bytes, std::string* error = nullptr);

// Writes `bytes` over the file `fd` holds (open for reading and writing), where it lies: the
// same file, so its other hard links share the new bytes. The new bytes go over the old ones
// before the rest is cut off, so the name never leads to an empty file; where the write fails,
// `old` (the bytes it held) is put back. False with errno.
bool writeInPlace(int fd, const std::string& bytes, const std::string& old);

// Writes `bytes` over the file `fd` holds (open for reading and writing, `oldSize` bytes long),
// where it lies, keeping only the old bytes the new ones go over, to be put back where the
// write fails: in memory up to keptInMemoryUpTo bytes, beyond that in an unnamed file of the
// temporary folder ($TMPDIR, else /tmp). The file is cut to the new length only once the new
// bytes are on the disk; a failure before that leaves the old bytes and the old length. False
// with errno (where only the sync of the new length fails, the file holds the new bytes).
bool writeOverKeeping(int fd, const std::string& bytes, uint64_t oldSize);
extern std::atomic<uint64_t> keptInMemoryUpTo;  // 64 MiB; lowered by tests

// As replaceFileWith, and where the folder takes no new file beside the file (one the user may
// not write to), or its sticky bit keeps the user from renaming over another user's file, a
// regular file the user may read and write there is written where it lies (writeOverKeeping): it
// keeps its permissions, owner and group, and a file with other hard links keeps sharing the
// new bytes with them. A link the system guards stays refused, and nothing new is made where
// the folder takes no file. False with the reason in `*error` and errno; the file then holds
// its old bytes.
bool replaceOrWriteInPlace(const std::string& path, const std::string& bytes, std::string* error = nullptr);

}  // namespace win
