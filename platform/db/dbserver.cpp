// Opening a table: its file, its header and its fields, its memo file; the handle's life, its
// structure and counts, its observers, and closing it. The code pages are in dbcodepage.cpp,
// the records' reading and the walks in dbrecords.cpp, the values of the fields in
// dbfields.cpp, appending in dbappend.cpp, filters and indexes in dborder.cpp, new tables
// in dbcreate.cpp.
#include "platform/db/dbserver.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/db/dbserverimpl.h"
#include "platform/win/filelock.h"
#include "platform/win/plainfile.h"

namespace db {
namespace {

bool isVfp(uint8_t version) { return version == 0x30 || version == 0x31 || version == 0x32; }

// Looks first for the memo name that memoPathFor gives, then for the same name with the extension
// in the other case: for a table "T.DBF" and ".fpt" the first try is "T.FPT", whose last four
// characters match ".FPT", so the second is "T.fpt". A filesystem error counts as no file, and an
// empty string means neither exists.
std::string findMemoFile(const std::string& table, const char* lowerExt) {
    const std::string first = memoPathFor(table, lowerExt);
    std::error_code ec;
    if (std::filesystem::exists(first, ec)) return first;
    std::filesystem::path m(table);
    const std::string other = first.substr(first.size() - 4) == upperAscii(lowerExt) ? lowerExt : upperAscii(lowerExt);
    m.replace_extension(other);
    if (std::filesystem::exists(m, ec)) return m.string();
    return {};
}

// Gives every handle in this process that opens the same file, whatever name it came by, one
// SharedCount keyed by device and inode. The registry holds weak pointers, so a count lives only
// while some handle holds it, and expired entries are pruned under the mutex on each call. If
// fstat fails, the handle gets a count of its own that no other handle shares.
std::shared_ptr<SharedCount> sharedCountFor(int fd) {
    static std::mutex mutex;
    static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<SharedCount>> registry;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::make_shared<SharedCount>();
    const auto key = std::make_pair(st.st_dev, st.st_ino);
    const std::lock_guard<std::mutex> lock(mutex);
    for (auto it = registry.begin(); it != registry.end();) {
        it = it->second.expired() ? registry.erase(it) : std::next(it);
    }
    auto& slot = registry[key];
    std::shared_ptr<SharedCount> shared = slot.lock();
    if (!shared) {
        shared = std::make_shared<SharedCount>();
        slot = shared;
    }
    return shared;
}

}  // namespace

// The memo extension follows the case of the table's: "T.DBF" gives "T.FPT", while "t.dbf",
// "t.Dbf" or no extension at all gives the lower case. An extension made only of dots counts as
// not upper case.
std::string memoPathFor(const std::string& table, const char* lowerExt) {
    const std::filesystem::path p(table);
    const std::string ext = p.extension().string();
    const bool upper = !ext.empty() && upperAscii(ext) == ext && ext != std::string(ext.size(), '.');
    std::string memoExt = lowerExt;
    if (upper) memoExt = upperAscii(memoExt);
    std::filesystem::path m = p;
    m.replace_extension(memoExt);
    return m.string();
}

// The steps go in this order: open and lock, read the header and fields, lower a count the file
// cannot hold, open the memo, build the blank record, check the memo pointers, join the shared
// count. Each failure closes what is open and returns the result of fail, so status holds the
// reason and used stays false.
bool DBSERVER::Impl::open(const std::string& file, bool sharedMode, bool readOnlyMode, bool memoOptional) {
    path = tablePath(file);
    shared = sharedMode;
    readOnly = readOnlyMode;
    fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) return fail("cannot open the table " + path + ": " + io::lastError());
    // A table this process holds exclusively (a run's output) is opened through the held
    // descriptor, which already keeps every other process out; a lock of its own would be
    // refused by the held one.
    const int plain = fd;
    // preferHeld may hand back another descriptor; the lock is taken only on the plain one.
    // LOCK_NB makes a lock that is held elsewhere fail at once rather than wait, and LOCK_SH lets
    // other shared openers in while keeping exclusive ones out.
    fd = win::preferHeld(fd, !readOnly);
    if (fd == plain && ::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        closeFiles();
        return fail("the table " + path + " is in use");
    }
    const int64_t size = io::fileSize(fd);
    unsigned char head[32];
    size_t got = 0;
    if (size < 32 || !io::readAt(fd, head, sizeof head, 0, &got) || got != sizeof head) {
        closeFiles();
        return fail("the header of " + path + " is truncated");
    }
    version = head[0];
    vfp = isVfp(version);
    // These two version bytes are refused outright, as the message says, before any other part of
    // the header is used.
    if (version == 0x04 || version == 0x8C) {
        closeFiles();
        return fail(path + " is a dBase 7 table, which is not supported");
    }
    // The count, the header length and the record length are little-endian at bytes 4, 8 and 10;
    // byte 29 is kept as ldid.
    count = io::le32(head + 4);
    headerLength = io::le16(head + 8);
    recordLength = io::le16(head + 10);
    ldid = head[29];
    readCodePage();
    // Thirty-three bytes is the 32-byte main header plus the terminator byte that readFields needs
    // to find.
    if (headerLength < 33 || headerLength > size) {
        closeFiles();
        return fail("the header length " + std::to_string(headerLength) + " of " + path + " does not fit the file of " +
                    std::to_string(size) + " bytes");
    }
    std::vector<unsigned char> header(headerLength);
    if (!io::readAt(fd, header.data(), header.size(), 0, &got) || got != header.size()) {
        closeFiles();
        return fail("cannot read the header of " + path);
    }
    uint32_t offset = 1;
    // readFields closes the files itself on failure, so only false is passed on here.
    if (!readFields(header, offset)) return false;
    headerBytes = std::move(header);
    // After readFields, offset is one past the last field, so a record length below it could not
    // hold every field.
    if (recordLength == 0 || recordLength < offset) {
        closeFiles();
        return fail("the record length " + std::to_string(recordLength) + " of " + path +
                    " is shorter than its fields (" + std::to_string(offset) + " bytes)");
    }
    // A cut last record or a count one too high is common damage: the complete records are
    // still worth reading, and the caller learns how many the header claimed.
    claimed = -1;
    if (const int64_t whole = completeRecords(size); count > whole) {
        claimed = count;
        count = whole;
    }

    if (!openMemo(memoOptional)) return false;

    blank.assign(recordLength, ' ');
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldInfo& f = fields[i];
        const bool binary = f.type == 'I' || f.type == 'Y' || f.type == 'T' || f.type == '0' || (f.type == 'B' && vfp) ||
                            (isMemoType(f.type, vfp) && f.length == 4);
        if (binary) std::memset(blank.data() + offsets[i], 0, static_cast<size_t>(f.length));
    }
    chunkRecords = std::max<int64_t>(1, static_cast<int64_t>(kReadAhead / recordLength));
    recoder.setupForFlag(ansi, codePage);
    textCodePage = 0;
    // Every record is read here, before used is set; the first memo block beyond the memo file
    // fails the open. A memo left missing under memoOptional is not open, so the check is skipped.
    if (memo.isOpen() && !checkMemoPointers()) {
        closeFiles();
        return false;
    }
    // Joined only once the open has succeeded; syncCount then brings this handle's count and the
    // shared one together.
    sharedCount = sharedCountFor(fd);
    syncCount();
    used = true;
    status.clear();
    return true;
}

// `offset` comes in past the deletion mark and leaves past the last field.
bool DBSERVER::Impl::readFields(const std::vector<unsigned char>& header, uint32_t& offset) {
    // Each field's length byte and decimals byte; a text field's length comes from both or from
    // the first alone, whichever adds up to the record length.
    std::vector<std::pair<int, int>> sizes;
    std::vector<uint8_t> flags;
    // Descriptors sit in 32-byte steps from byte 32 and end at a 0x0D byte; running past
    // headerLength before it, or a descriptor that would not fit whole, fails the open.
    for (size_t p = 32;; p += 32) {
        if (p >= headerLength) {
            closeFiles();
            return fail("the field descriptors of " + path + " have no terminator");
        }
        if (header[p] == 0x0D) break;
        if (p + 32 > headerLength) {
            closeFiles();
            return fail("the field descriptors of " + path + " have no terminator");
        }
        FieldInfo f;
        const char* name = reinterpret_cast<const char*>(&header[p]);
        // A name takes at most 11 bytes, stops at a NUL, loses trailing spaces and is upper-cased;
        // the type byte is upper-cased too, so 'c' reads as 'C'.
        f.name.assign(name, strnlen(name, 11));
        while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
        f.name = upperAscii(f.name);
        f.type = static_cast<char>(std::toupper(header[p + 11]));
        sizes.emplace_back(header[p + 16], header[p + 17]);
        flags.push_back(header[p + 18]);
        // A zero length byte is allowed only for a C field with a nonzero decimals byte, whose
        // length may come from the high byte.
        if (header[p + 16] == 0 && !(f.type == 'C' && header[p + 17] > 0)) {
            closeFiles();
            return fail("the field " + f.name + " of " + path + " has the length 0");
        }
        fields.push_back(std::move(f));
    }
    // Both sums start at 1 for the deletion mark. With a C field of bytes (0, 1) and an N field of
    // (10, 2), lowSum is 11 and highSum is 267: a record length of 267 makes the C field 256 long,
    // while 11 passes here but then fails at the zero-length check.
    int64_t lowSum = 1, highSum = 1;
    bool longText = false;
    for (size_t i = 0; i < fields.size(); ++i) {
        lowSum += sizes[i].first;
        highSum += sizes[i].first + (fields[i].type == 'C' ? 256 * sizes[i].second : 0);
        longText = longText || (fields[i].type == 'C' && sizes[i].second > 0);
    }
    // Without any C field that has a decimals byte, the sums are not checked here; the record
    // length is checked against the offsets in open.
    const bool high = longText && highSum == recordLength;
    if (longText && !high && lowSum != recordLength) {
        closeFiles();
        lengthsMismatch = true;
        return fail("the field lengths of " + path + " add up to " + std::to_string(lowSum) + " or " +
                    std::to_string(highSum) + " bytes, not to its record length of " + std::to_string(recordLength));
    }
    int bit = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        FieldInfo& f = fields[i];
        f.length = sizes[i].first;
        f.decimals = sizes[i].second;
        if (f.type == 'C') {
            if (high) f.length += 256 * f.decimals;
            f.decimals = 0;
        }
        if (f.length == 0) {
            closeFiles();
            return fail("the field " + f.name + " of " + path + " has the length 0");
        }
        offsets.push_back(offset);
        offset += static_cast<uint32_t>(f.length);
        byName.emplace(f.name, static_cast<int>(i));
        // Visual FoxPro numbers the _NullFlags bits in field order: a varchar's length bit,
        // then the null bit of a field that may be null.
        if (f.type == '0' && nullFlagsField < 0) nullFlagsField = static_cast<int>(i);
        const bool varying = vfp && (f.type == 'V' || f.type == 'Q');
        // Bits are handed out only for Visual FoxPro tables: a nullable V field followed by a
        // nullable N field gets length bit 0 and null bit 1, and the N field gets null bit 2.
        lengthBit.push_back(varying && f.type != '0' ? bit++ : -1);
        nullBit.push_back(vfp && f.type != '0' && (flags[i] & 0x02) ? bit++ : -1);
    }
    return true;
}

bool DBSERVER::Impl::openMemo(bool memoOptional) {
    bool memoFields = false;
    for (const FieldInfo& f : fields) memoFields = memoFields || isMemoType(f.type, vfp);
    if (memoFields) {
        // FoxPro-style tables look for .fpt; the others look for .dbt, read as Dbt4 for the two
        // version bytes named and as Dbt3 otherwise, and fall back to an .fpt file read as Fpt
        // when no .dbt exists.
        const bool fox = vfp || version == 0xF5 || version == 0xFB;
        std::string memoPath = findMemoFile(path, fox ? ".fpt" : ".dbt");
        MemoFile::Kind kind = fox ? MemoFile::Kind::Fpt : (version == 0x8B || version == 0x8E) ? MemoFile::Kind::Dbt4
                                                                                             : MemoFile::Kind::Dbt3;
        if (memoPath.empty() && !fox) {
            memoPath = findMemoFile(path, ".fpt");
            kind = MemoFile::Kind::Fpt;
        }
        std::string error;
        // Under memoOptional, a missing memo records the name it was looked for under and the open
        // goes on with the memo closed.
        if (memoPath.empty() && memoOptional) {
            missingMemo = memoPathFor(path, fox ? ".fpt" : ".dbt");
        } else if (memoPath.empty()) {
            closeFiles();
            return fail("the memo file " + memoPathFor(path, fox ? ".fpt" : ".dbt") + " of " + path + " is missing");
        } else if (!memo.open(memoPath, kind, readOnly, &error)) {
            closeFiles();
            return fail(error);
        }
    }
    return true;
}

// Records that fetch cannot give are skipped. On success the cache filled by this walk is dropped;
// on failure, open closes the files.
bool DBSERVER::Impl::checkMemoPointers() {
    for (int64_t r = 1; r <= count; ++r) {
        const char* rec = fetch(r);
        if (!rec) continue;
        for (size_t i = 0; i < fields.size(); ++i) {
            const FieldInfo& f = fields[i];
            if (!isMemoType(f.type, vfp)) continue;
            const uint64_t block = memoBlock(i, rec);
            if (!memo.blockInside(block)) {
                return fail("record " + std::to_string(r) + " of " + path + ": memo block " + std::to_string(block) +
                            " lies beyond the memo file");
            }
        }
    }
    dropCache();
    return true;
}

// The copy takes the record format and the listed members, opens its own read-only descriptor and
// takes no lock; when the memo is open, its copy must open too, or the table descriptor is closed
// again.
std::unique_ptr<DBSERVER::Impl> DBSERVER::Impl::readCopy(std::string* error) const {
    auto r = std::make_unique<Impl>();
    static_cast<RecordFormat&>(*r) = *this;
    r->status.clear();
    r->path = path;
    r->version = version;
    r->ansi = ansi;
    r->ldid = ldid;
    r->codePage = codePage;
    r->headerLength = headerLength;
    r->count = count;
    r->countKept = countKept;
    r->nullFlagsField = nullFlagsField;
    r->lengthBit = lengthBit;
    r->nullBit = nullBit;
    r->textCodePage = textCodePage;
    r->chunkRecords = chunkRecords;
    r->readOnly = true;
    r->fd = io::openReadCopy(fd);
    if (r->fd < 0) {
        *error = "cannot open " + path + " once more: " + io::lastError();
        return nullptr;
    }
    if (memo.isOpen() && !r->memo.openReadCopy(memo, error)) {
        r->closeFiles();
        return nullptr;
    }
    r->used = true;
    return r;
}

// Can run at any stage of open: a descriptor of -1 is not closed.
void DBSERVER::Impl::closeFiles() {
    sharedCount.reset();
    memo.close();
    order.reset();
    orderFiltered = false;
    if (fd >= 0) ::close(fd);
    fd = -1;
    used = false;
}

// If the open fails, GOTOP is not run: USED is false and Status gives the reason.
DBSERVER::DBSERVER(const std::string& file, bool shared, bool readOnly, const std::string&, bool memoOptional)
    : d(std::make_unique<Impl>()) {
    d->owner = this;
    if (d->open(file, shared, readOnly, memoOptional)) GOTOP();
}

DBSERVER::DBSERVER(std::unique_ptr<Impl> impl) : d(std::move(impl)) {
    d->owner = this;
    GOTOP();
}

// Flushes first so that the copy's descriptor reads the pending writes from the file.
std::unique_ptr<DBSERVER> DBSERVER::READCOPY() {
    if (!d->used) {
        d->notOpen();
        return nullptr;
    }
    if (!d->flush()) return nullptr;
    std::string why;
    std::unique_ptr<Impl> copy = d->readCopy(&why);
    if (!copy) {
        d->fail(why);
        return nullptr;
    }
    copy->recoder.lost = 0;
    return std::unique_ptr<DBSERVER>(new DBSERVER(std::move(copy)));
}

// The result of CLOSE is lost here; a caller who needs it calls CLOSE first.
DBSERVER::~DBSERVER() {
    if (d->used) CLOSE();
}

bool DBSERVER::USED() const { return d->used; }
std::string DBSERVER::Status() const { return d->status; }

rt::Value DBSERVER::DBSTRUCT() const {
    rt::Array out;
    for (const FieldInfo& f : d->fields) {
        out.push_back(rt::Value::array({rt::Value(f.name), rt::Value(std::string(1, f.type)), rt::Value(f.length),
                                        rt::Value(f.decimals)}));
    }
    return rt::Value::array(std::move(out));
}

const std::vector<FieldInfo>& DBSERVER::fields() const { return d->fields; }
int DBSERVER::FCOUNT() const { return static_cast<int>(d->fields.size()); }

int DBSERVER::FIELDPOS(const std::string& name) const { return d->fieldIndex(rt::Value(name)) + 1; }

// Numbers outside 1 to FCOUNT give an empty name.
std::string DBSERVER::FIELDNAME(int number) const {
    if (number < 1 || number > FCOUNT()) return {};
    return d->fields[static_cast<size_t>(number - 1)].name;
}

int64_t DBSERVER::CLAIMEDCOUNT() const { return d->claimed; }

// refreshCount returns early under a kept count, so the flag is cleared first to read the header's
// count, and only then set to the wanted value.
void DBSERVER::keepCount(bool keep) {
    if (!d->used) return;
    d->flush();
    d->countKept = false;
    d->recordsGone = false;
    d->refreshCount();
    d->countKept = keep;
}

bool DBSERVER::recordsGone() const { return d->recordsGone; }

// Only takes the shared count: the header on disk is not read again, and an unused handle is not
// refused.
int64_t DBSERVER::LASTREC() {
    d->syncCount();
    return d->count;
}

// Without a filter and with deleted records shown, the count is the header's; otherwise each
// record number from 1 to the count is tested, whatever order is in force.
int64_t DBSERVER::COUNT() {
    if (!d->used) return 0;
    d->flush();
    d->refreshCount();
    if (!d->filter && !rt::IsDeleted()) return d->count;
    int64_t n = 0;
    for (int64_t r = 1; r <= d->count; ++r) {
        if (d->visible(r)) ++n;
    }
    return n;
}

std::string DBSERVER::missingMemoFile() const { return d->missingMemo; }
bool DBSERVER::fieldLengthsMismatch() const { return d->lengthsMismatch; }

void DBSERVER::SUSPENDNOTIFICATION() { ++d->suspended; }

// Clears every SUSPENDNOTIFICATION at once, however many there were, and then tells the observers
// to refresh.
void DBSERVER::RESETNOTIFICATION() {
    d->suspended = 0;
    d->notify(Notify::Refresh);
}

// Ids only grow, so one that has been detached is never given out again; detaching an unknown id
// changes nothing.
int DBSERVER::attach(Observer observer) {
    const int id = d->nextObserver++;
    d->observers.emplace_back(id, std::move(observer));
    return id;
}

void DBSERVER::detach(int id) {
    auto& list = d->observers;
    list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& o) { return o.first == id; }), list.end());
}

// The date of the last update goes into header bytes 1 to 3 only if the table was changed and is
// writable: the year counts from 1900 and is kept modulo 256, so 2024 is written as 124.
bool DBSERVER::CLOSE() {
    if (!d->used) return d->notOpen();
    bool ok = d->flush();
    if (d->modified && !d->readOnly) {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        const unsigned char date[3] = {static_cast<unsigned char>(tm.tm_year % 256), static_cast<unsigned char>(tm.tm_mon + 1),
                                       static_cast<unsigned char>(tm.tm_mday)};
        if (!io::writeAt(d->fd, date, sizeof date, 1)) {
            d->writeFailed = true;
            ok = d->fail("cannot update the header of " + d->path + ": " + io::lastError());
        }
    }
    // A failed close is reported only for a writable table. The descriptor is set to -1 afterwards
    // so that closeFiles does not close it a second time.
    if (d->fd >= 0 && ::close(d->fd) != 0 && !d->readOnly) {
        d->writeFailed = true;
        ok = d->fail("cannot close " + d->path + ": " + io::lastError());
    }
    d->fd = -1;
    d->closeFiles();
    d->filter.reset();
    d->eof = true;
    d->notify(Notify::Closed);
    // A write that failed at any earlier time also makes the close fail.
    return ok && !d->writeFailed;
}

std::string DBSERVER::FULLPATH() const {
    // A ".." stays for the system: after a link it leads elsewhere than the text says.
    return win::absoluteName(d->path);
}

}  // namespace db
