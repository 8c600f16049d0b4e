#pragma once
// The table engine's own: what its files (dbserver.cpp, dbcodepage.cpp, dbcreate.cpp,
// dbrecords.cpp, dbappend.cpp, dbfields.cpp, dborder.cpp, recordbuilder.cpp) share of a table.
// None of it is for the engine's callers, who have dbserver.h.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/db/dbfio.h"
#include "platform/db/dbindex.h"
#include "platform/db/dbserver.h"
#include "platform/db/memo.h"
#include "platform/db/recoder.h"
#include "platform/runtime/expr.h"
#include "platform/runtime/settings.h"

namespace db {

constexpr size_t kReadAhead = size_t{64} << 10;
// SetIndexThreads: the threads an index build and a walk along an index may use.
extern std::atomic<unsigned> gIndexThreads;

inline std::string upperAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return s;
}

inline std::string tablePath(std::string file) {
    std::replace(file.begin(), file.end(), '\\', '/');
    const size_t slash = file.rfind('/');
    const size_t dot = file.rfind('.');
    if (!file.empty() && (dot == std::string::npos || (slash != std::string::npos && dot < slash))) file += ".dbf";
    return file;
}

inline bool isMemoType(char type, bool vfp) {
    return type == 'M' || type == 'G' || type == 'P' || (type == 'B' && !vfp);
}

// The memo file of the table `table` by the extension `lowerExt`, in the case of the table's own.
std::string memoPathFor(const std::string& table, const char* lowerExt);

// What the stores of a record need of its table: the layout of its fields and the recoding of
// its text. The table holds one, and a record builder a copy of it, so that both store a
// value into the same bytes.
struct RecordFormat {
    std::vector<FieldInfo> fields;
    std::vector<uint32_t> offsets;
    std::unordered_map<std::string, int> byName;
    bool vfp = false;
    uint32_t recordLength = 0;
    std::vector<char> blank;  // a new record: blanks, binary fields zero
    Recoder recoder;
    std::string status;

    bool fail(std::string message) {
        status = std::move(message);
        return false;
    }

    // The 0-based index of a field given by number or by name (any case); -1 for none.
    int fieldIndex(const rt::Value& field) const {
        if (field.isNumber()) {
            const double n = field.num();
            if (n >= 1 && n <= static_cast<double>(fields.size()) && n == std::floor(n)) return static_cast<int>(n) - 1;
            return -1;
        }
        if (field.isString()) {
            std::string name = field.str();
            while (!name.empty() && name.back() == ' ') name.pop_back();
            const auto it = byName.find(upperAscii(name));
            return it == byName.end() ? -1 : it->second;
        }
        return -1;
    }

    std::string fieldText(const rt::Value& field) const {
        return field.isString() ? field.str() : std::to_string(static_cast<int64_t>(field.num()));
    }
};

// Handles of one file in this process share their record count, so an append learns of the
// others' appends without asking the disk each time. Handles of one file may be read on
// several threads at once (each handle on one), so the count is atomic and only grows, and
// the registry, touched only when a table is opened, has a lock.
struct SharedCount {
    std::atomic<int64_t> count{0};

    // The larger of `known` and the count here, which it also becomes.
    int64_t merge(int64_t known) {
        int64_t seen = count.load(std::memory_order_relaxed);
        while (seen < known && !count.compare_exchange_weak(seen, known, std::memory_order_relaxed)) {
        }
        return std::max(seen, known);
    }
};

struct DBSERVER::Impl : RecordFormat {
    DBSERVER* owner = nullptr;
    std::string path;
    bool shared = true;
    bool readOnly = true;
    int fd = -1;
    bool used = false;

    uint8_t version = 0;
    bool ansi = true;
    uint8_t ldid = 0;        // the language-driver byte, kept by a copy of the structure
    unsigned codePage = 1252;
    std::string cpgFile, unreadCpg, missingMemo;
    bool lengthsMismatch = false;
    uint32_t headerLength = 0;
    int64_t count = 0;
    int64_t claimed = -1;  // the header's count when the file is shorter
    std::vector<unsigned char> headerBytes;  // as read: a copy of the structure keeps them
    // Bits of the _NullFlags field: per field, the bit telling a varchar holds fewer bytes
    // than its length and the bit telling it is null; -1 for none.
    int nullFlagsField = -1;
    std::vector<int> lengthBit, nullBit;
    MemoFile memo;
    unsigned textCodePage = 0;  // 0: the program's character set by the ANSI flag

    std::vector<char> cache;
    int64_t cacheFirst = 0;
    int64_t cacheCount = 0;
    int64_t lastFetched = -1;
    int64_t chunkRecords = 1;

    std::string pending;
    int64_t pendingFirst = 0;

    std::unique_ptr<char[]> ahead;  // left uninitialised: every byte is written before it is read
    size_t aheadCapacity = 0;
    std::vector<char> aheadBlock;  // one read's bytes, kept from window to window
    struct Wanted {
        uint32_t recno;
        uint32_t place;  // in the window
    };
    std::vector<Wanted> aheadWanted, aheadSorted;
    std::vector<std::pair<size_t, size_t>> aheadReads;
    std::vector<uint32_t> aheadRecnos;
    int64_t aheadFirst = 0;
    int64_t aheadHint = -1;  // the order's place the walk stands on
    int aheadRun = 0;        // forward steps in a row
    size_t aheadWindow = 0;
    int64_t aheadEnd = -1;   // where a walk announced by ORDKEYGOTO ends; -1: not known

    std::vector<char> current;
    int64_t recno = 0;
    bool eof = true;
    bool bof = false;
    bool dirty = false;
    int64_t pos = 0;
    bool posKnown = true;

    std::shared_ptr<rt::Expression> filter;
    std::string filterText;
    std::unique_ptr<index::IndexFile> order;
    std::string orderPath;
    // An index built with only the records a filter passes, and whether the order in force is
    // that index under that filter still: its records need no test of the filter.
    std::string filteredIndexFile, filteredIndexFilter;
    bool orderFiltered = false;

    int suspended = 0;
    std::vector<std::pair<int, Observer>> observers;
    int nextObserver = 1;
    bool modified = false;
    bool writeFailed = false;
    // APPEND leaves the header's record count to the next write of the pending records.
    bool deferCount = false;
    bool countDirty = false;

    // Keeps the reason why the open failed, if that is what left the table closed.
    bool notOpen() {
        if (status.empty()) status = "the table is not open";
        return false;
    }

    int64_t recordOffset(int64_t r) const { return static_cast<int64_t>(headerLength) + (r - 1) * recordLength; }

    void notify(Notify what) {
        if (suspended > 0) return;
        const auto list = observers;
        for (const auto& o : list) o.second(what);
    }

    bool open(const std::string& file, bool sharedMode, bool readOnlyMode, bool memoOptional);
    // The parts of open(): the code page (dbcodepage.cpp), the field descriptors, the memo file.
    // False, with the files closed and the reason in status, where the table cannot be read.
    void readCodePage();
    bool readFields(const std::vector<unsigned char>& header, uint32_t& offset);
    bool openMemo(bool memoOptional);
    bool nullFlag(const char* record, int bit) const {
        if (bit < 0 || nullFlagsField < 0) return false;
        const FieldInfo& f = fields[static_cast<size_t>(nullFlagsField)];
        if (bit / 8 >= f.length) return false;
        const auto byte = static_cast<unsigned char>(record[offsets[static_cast<size_t>(nullFlagsField)] + static_cast<size_t>(bit / 8)]);
        return (byte >> (bit % 8)) & 1;
    }
    bool checkMemoPointers();
    void closeFiles();
    // A read-only reader of this table's records for another thread: the layout, the count and
    // the files (opened anew through their descriptors, io::openReadCopy) as they stand,
    // nothing else shared; its files close with closeFiles(). Null, with the reason in *error,
    // where a file cannot be opened once more.
    std::unique_ptr<Impl> readCopy(std::string* error) const;
    // Makes an opened index file the order, at its first record.
    void takeOrder(std::unique_ptr<index::IndexFile> index, std::string path, bool filtered);

    std::shared_ptr<SharedCount> sharedCount;

    // The count keepCount(true) fixed: no other handle's append shows.
    bool countKept = false;
    // A record under the kept count was found gone: the table was cut shorter meanwhile.
    bool recordsGone = false;

    // The record count as this process knows it (no system call).
    void syncCount() {
        if (sharedCount && !countKept) count = sharedCount->merge(count);
    }

    // The record count from the header, where other programs' appends show.
    void refreshCount();

    // The records a file of `size` bytes holds whole.
    int64_t completeRecords(int64_t size) const {
        if (recordLength == 0 || size <= static_cast<int64_t>(headerLength)) return 0;
        return (size - static_cast<int64_t>(headerLength)) / static_cast<int64_t>(recordLength);
    }

    const char* fetch(int64_t r);
    void cacheStore(int64_t r, const char* data);

    // A forward walk along an index reads its records in key order, which is no order in the
    // file. Once a walk goes on, the next records of the order are gathered ahead, each
    // window read in file order in a few large reads, the window doubling up to a budget.
    const char* aheadAt(int64_t r) const {
        const int64_t i = aheadHint - aheadFirst;
        if (aheadHint < 0 || i < 0 || i >= static_cast<int64_t>(aheadRecnos.size()) ||
            aheadRecnos[static_cast<size_t>(i)] != r)
            return nullptr;
        return ahead.get() + static_cast<size_t>(i) * recordLength;
    }
    void dropAhead() {
        aheadRecnos.clear();
        aheadWindow = 0;
        aheadEnd = -1;
    }
    void walkTo(int64_t p);
    void gatherAhead(int64_t p);
    std::atomic<bool> aheadShort{false};

    void dropCache() {
        dropAhead();
        cacheCount = 0;
        lastFetched = -1;
    }

    // Appended records wait in `pending` (they lie at the end of the file, from pendingFirst
    // on) and go out in one write when it is full or the table is read or moved.
    bool inPending(int64_t r) const {
        return !pending.empty() && r >= pendingFirst && r < pendingFirst + static_cast<int64_t>(pending.size() / recordLength);
    }

    bool storeCurrent();
    bool flushPending();

    bool flush() {
        const bool stored = storeCurrent();
        return flushPending() && stored;
    }

    int64_t sequenceLength() const {
        if (!order) return count;
        return order->entries() + std::max<int64_t>(0, count - order->builtFor());
    }
    int64_t recordAt(int64_t p) {
        if (!order) return p + 1;
        if (p < order->entries()) return order->recnoAt(p);
        return order->builtFor() + (p - order->entries()) + 1;
    }
    int64_t positionOf(int64_t r) {
        if (!order) return r - 1;
        if (r > order->builtFor()) return order->entries() + (r - order->builtFor() - 1);
        const int64_t slot = order->slotOf(static_cast<uint32_t>(r));
        return slot < 0 ? sequenceLength() : slot;
    }

    // `count`: text the recoder could not hold counts as lost (a filter's or key's reading of
    // a record does not). `key`: the text as index keys take it.
    rt::Value decode(int index, const char* record, bool count = true, bool key = false);
    // Stores `bytes` as a new memo (of FoxPro kind `fptType`) and points memo field `index`
    // of the current record at it: ten digits, or four bytes in a Visual FoxPro table.
    bool putMemo(int index, const std::string& bytes, uint32_t fptType);
    // Tells the observers that a field of the current record changed.
    void fieldPut();
    bool passes(const char* record, int64_t r);
    // Whether `other` is a table of the very same header (a copy of this one's structure, or
    // this one of its): its records go over as their bytes, memos beside.
    bool sameHeader(const Impl& other) const {
        if (headerBytes.size() != other.headerBytes.size() || headerBytes.size() < 32 || codePage != other.codePage ||
            memo.isOpen() != other.memo.isOpen() || (memo.isOpen() && memo.kind() != other.memo.kind()))
            return false;
        // Beyond the date and the record count, byte for byte.
        return std::equal(headerBytes.begin(), headerBytes.begin() + 1, other.headerBytes.begin()) &&
               std::equal(headerBytes.begin() + 8, headerBytes.end(), other.headerBytes.begin() + 8);
    }
    // The memo block field `index` of `record` points at (0 for none).
    uint64_t memoBlock(size_t index, const char* record) const {
        const char* p = record + offsets[index];
        const size_t len = static_cast<size_t>(fields[index].length);
        if (len == 4) return io::le32(reinterpret_cast<const unsigned char*>(p));
        uint64_t block = 0;
        for (size_t k = 0; k < len; ++k)
            if (p[k] >= '0' && p[k] <= '9') block = block * 10 + static_cast<uint64_t>(p[k] - '0');
        return block;
    }

    bool visible(int64_t r) {
        const char* rec = fetch(r);
        if (!rec) return false;
        if (rt::IsDeleted() && rec[0] == '*') return false;
        // A record of an index built under this filter passed it when the index was made;
        // one appended since is tested.
        if (filter && !(orderFiltered && order && r <= order->builtFor())) return passes(rec, r);
        return true;
    }

    void setCurrent(int64_t r) {
        const char* rec = fetch(r);
        current.assign(rec ? rec : blank.data(), (rec ? rec : blank.data()) + recordLength);
        recno = r;
        eof = false;
    }

    void toEof() {
        eof = true;
        recno = count + 1;
        pos = sequenceLength();
        posKnown = true;
        current = blank;
    }

    bool seekForward(int64_t p);
    bool seekBackward(int64_t p);

    void ensurePosition() {
        if (!posKnown) {
            pos = eof ? sequenceLength() : positionOf(recno);
            posKnown = true;
        }
    }

    // A filter or key names a few fields, once per record: the last names looked up are kept
    // (a table's fields never change while it is open).
    int fieldOfName(const std::string& upperName) {
        for (const auto& [name, index] : nameCache)
            if (name == upperName) return index;
        const auto it = byName.find(upperName);
        const int index = it == byName.end() ? -1 : it->second;
        nameCache[nameCacheNext++ % nameCache.size()] = {upperName, index};
        return index;
    }
    std::array<std::pair<std::string, int>, 4> nameCache{{{"", -1}, {"", -1}, {"", -1}, {"", -1}}};
    size_t nameCacheNext = 0;

    // The hooks of the shared stores (recordstores.h).
    char* storeRecord() { return used && !readOnly && !eof ? current.data() : nullptr; }
    bool refuse() {
        if (!used) return notOpen();
        if (readOnly) return fail("the table " + path + " is open read-only");
        return fail("there is no current record");
    }
    void changed() {
        dirty = true;
        modified = true;
    }
    bool putMemoText(int index, std::string text) {
        recoder.toTable(text);
        return putMemo(index, text, 1);
    }
};

}  // namespace db
