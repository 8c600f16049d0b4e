#pragma once
// Files this process holds exclusively against every other process: a write lock on the whole
// file, of one open file description (F_OFD_SETLK). The system drops the lock when the process
// ends, so a killed process never leaves a file locked, and closing some other descriptor of
// the file never loses it (as a classic fcntl record lock would be lost). Readers are not kept
// out: the table engine's shared locks (flock) of an input do not meet it. Another open file
// description of the same file is refused the lock even within this process, so every further
// handle the process opens on a held file (a table, a text file, a file written anew) is a
// duplicate of the held descriptor: the openers of this layer and of the table engine look
// the file up here.
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace win {

// The mark of this program in the name of every temporary file it makes (a table, its memo and
// code-page files, an index, a replacement): wildcard expansion leaves such names out, and a
// later run may clear away those a killed run left.
inline constexpr const char* kRunFileMarker = ".~mirvano-";

// Whether a file name is one a run makes: the mark, six letters or digits of its own, and then
// nothing or one of the endings a run's files take (a table's, its memo's or code-page file's,
// an index's, a tail's, a help file's). Another program's file that merely holds the mark
// ("notes.~mirvano-mine.txt") is none, and is never cleared away nor left out of a pattern.
bool isRunFileName(std::string_view name);

// The mkstemp template (six X to be replaced) of a run's file beside `path`, named after its
// file name, the mark and `suffix`: the name is shortened, at the start of a character, where
// the whole would pass the 255 bytes a file name may have, so that an output of a long name
// still gets its run's files.
std::string runFileTemplate(const std::string& path, const std::string& suffix = {});
// A file name (no folder) shortened, at the start of a character, so that `room` bytes more
// still fit in the 255 bytes a file name may have; as it is where they fit.
std::string shortenedName(std::string name, size_t room);

enum class Hold {
    Held,    // the lock is ours
    Busy,    // another process holds the file
    Failed,  // the file could not be opened or made (errno tells why)
};

class ExclusiveFile {
public:
    ExclusiveFile() = default;
    ~ExclusiveFile() { release(); }
    ExclusiveFile(ExclusiveFile&& other) noexcept { *this = std::move(other); }
    ExclusiveFile& operator=(ExclusiveFile&& other) noexcept;
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    // One attempt, without waiting, to hold the file `path` names (links followed), opened for
    // reading and writing (Failed where the user may not write it); where no file is there, a
    // new empty one made exclusively (O_EXCL), locked before its first byte. A file that another
    // process replaced or removed between the open and the lock is tried again under its name.
    Hold tryHold(const std::string& path);
    // Takes over descriptor `fd` whose lock this process already holds.
    void adopt(int fd, const std::string& path);
    // Lets go of the lock and the descriptor (duplicates handed out keep the file open, not the
    // lock).
    void release();

    bool held() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The file did not exist and was made by tryHold.
    bool created() const { return created_; }
    // Whether `path` still leads to the held file.
    bool stillNamed(const std::string& path) const;

private:
    int fd_ = -1;
    bool writable_ = false;
    bool created_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// A new descriptor (a duplicate of the held one) for the file `path` leads to where this
// process holds it, good for writing when `write` is set; -1 where the process does not hold
// it (or holds it for reading only and `write` is set). The descriptor has O_CLOEXEC.
int duplicateHeld(const std::string& path, bool write);
// The same for the file descriptor `fd` is open on: `fd` is closed and the duplicate returned
// where the file is held; `fd` itself otherwise.
int preferHeld(int fd, bool write);

// Takes the write lock of descriptor `fd` (open for writing) without waiting; false where
// another open file description holds a lock on the file.
bool lockExclusive(int fd);

// Makes a run's file from the mkstemp template `name` (its last `suffixLength` bytes kept as
// they stand) and takes its write lock: where another run clearing away what killed runs left
// opened the new file and took its lock first, or took the file away, the name is given up and
// another made, so that a run never writes a file it does not hold. `name` becomes the file's
// name; the descriptor (O_CLOEXEC) is returned, -1 with errno where no file could be made.
// `contend`, for tests, is called between the making and the lock.
int makeHeldRunFile(std::string& name, int suffixLength, const std::function<void(const std::string&)>& contend = {});

// Whether another process holds the file `path` leads to exclusively (an output being written,
// a temporary file of a live run). False for a file this process holds, and where it cannot be
// opened.
bool heldElsewhere(const std::string& path);

}  // namespace win
