// Writing records: the current record stored, appended records buffered and written in
// blocks, the header's count, and records copied from another table.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/db/dbfio.h"
#include "platform/db/dbserver.h"
#include "platform/db/dbserverimpl.h"

namespace db {
namespace {

// The header keeps the record count as 32 bits, written through putLe32, so a table holds at most
// the largest unsigned 32-bit number of records.
constexpr int64_t kMaxRecords = 0xFFFFFFFFLL;

}  // namespace

// The edited current record is written back only when it is dirty. A record still in the append
// buffer is patched there, at (recno - pendingFirst) * recordLength: with pendingFirst 10, recno
// 12 and a length of 50, that is byte 100. Any other record goes straight to the file and into the
// read cache.
bool DBSERVER::Impl::storeCurrent() {
    if (!dirty) return true;
    dirty = false;
    if (inPending(recno)) {
        std::memcpy(pending.data() + (recno - pendingFirst) * recordLength, current.data(), recordLength);
        return true;
    }
    if (!io::writeAt(fd, current.data(), recordLength, recordOffset(recno))) {
        writeFailed = true;
        return fail("cannot write record " + std::to_string(recno) + " of " + path + ": " + io::lastError());
    }
    cacheStore(recno, current.data());
    return true;
}

// The buffered records, which start at pendingFirst, go out in one write at that record's offset.
// When counts were deferred, the header count is also written at byte 4.
bool DBSERVER::Impl::flushPending() {
    if (pending.empty()) return true;
    const int64_t first = pendingFirst;
    const int64_t n = static_cast<int64_t>(pending.size() / recordLength);
    // The end mark only when no other handle has appended behind these records.
    refreshCount();
    // With first 10 and three records buffered, the last is 12; the end mark follows only if the
    // refreshed count is still 12.
    if (first + n - 1 == count) pending.push_back('\x1A');
    bool ok = io::writeAt(fd, pending.data(), pending.size(), recordOffset(first));
    if (ok && countDirty) {
        unsigned char raw[4];
        io::putLe32(raw, static_cast<uint32_t>(count));
        ok = io::writeAt(fd, raw, sizeof raw, 4);
        // countDirty stays set when the count could not be written, so a later flush writes it
        // again. The buffer is cleared either way.
        countDirty = !ok;
    }
    pending.clear();
    // Records read while they were pending may sit in the cache as blanks.
    if (cacheCount > 0 && cacheFirst < first + n && first < cacheFirst + cacheCount) dropCache();
    if (!ok) {
        writeFailed = true;
        return fail("cannot append to " + path + ": " + io::lastError());
    }
    return true;
}

// True only for two open tables with the same record length, offsets, code page and vfp flag, and
// the same fields in order by name, type, length and decimals. Any memo field makes the result
// false, so such tables never get a plain byte copy.
bool DBSERVER::SAMELAYOUT(const DBSERVER& other) const {
    const Impl& a = *d;
    const Impl& b = *other.d;
    if (!a.used || !b.used || a.fields.size() != b.fields.size() || a.recordLength != b.recordLength ||
        a.codePage != b.codePage || a.vfp != b.vfp || a.offsets != b.offsets)
        return false;
    for (size_t i = 0; i < a.fields.size(); ++i) {
        const FieldInfo& x = a.fields[i];
        const FieldInfo& y = b.fields[i];
        if (x.name != y.name || x.type != y.type || x.length != y.length || x.decimals != y.decimals ||
            isMemoType(x.type, a.vfp))
            return false;
    }
    return true;
}

bool DBSERVER::APPENDCOPY(DBSERVER& source) {
    Impl& s = *source.d;
    if (!s.used) return d->fail("the source table is not open");
    // A source at end of file gives its blank record, so the appended record stays empty.
    const char* from = s.eof ? s.blank.data() : s.current.data();
    const bool raw = SAMELAYOUT(source);
    const bool rawBesideMemos = !raw && d->sameHeader(s);
    if (!APPEND()) return false;
    if (raw || rawBesideMemos) {
        // All bytes but the first are copied; the first keeps the value it got from the blank
        // record in APPEND.
        std::memcpy(d->current.data() + 1, from + 1, d->recordLength - 1);
        d->dirty = true;
        d->modified = true;
        // Each memo goes over as its bytes and its kind, into a new block of this table's file.
        for (size_t i = 0; rawBesideMemos && i < d->fields.size(); ++i) {
            // Each memo field is first reset to its blank bytes, because the copied bytes point at
            // blocks in the source's memo file.
            if (!isMemoType(d->fields[i].type, d->vfp)) continue;
            std::memcpy(d->current.data() + d->offsets[i], d->blank.data() + d->offsets[i],
                        static_cast<size_t>(d->fields[i].length));
            const uint64_t block = s.memoBlock(i, from);
            std::string bytes, error;
            uint32_t kind = 1;
            // A field with no block, or a source whose memo file is closed, gives no bytes, and
            // that field stays blank. A failed read ends the copy with its error.
            if (block != 0 && s.memo.isOpen() && !s.memo.read(block, bytes, &error, &kind)) return d->fail(error);
            if (!bytes.empty() && !d->putMemo(static_cast<int>(i), bytes, kind)) return false;
        }
        d->fieldPut();
        return true;
    }
    // Otherwise each field of this table is set by position from the same position in the source,
    // through FIELDGET and FIELDPUT.
    for (int i = 1; i <= FCOUNT(); ++i)
        if (!FIELDPUT(rt::Value(i), source.FIELDGET(rt::Value(i)))) return false;
    return true;
}

bool DBSERVER::APPEND() {
    if (!d->used) return d->notOpen();
    if (d->readOnly) return d->fail("the table " + d->path + " is open read-only");
    // The current record is stored first, so edits made to it are not lost when current becomes
    // the new blank record.
    if (!d->storeCurrent()) return false;
    d->syncCount();
    const int64_t next = d->count + 1;
    if (next > kMaxRecords) return d->fail("the table is full");
    const size_t limit = std::max<size_t>(kReadAhead, d->recordLength);
    // The buffer may grow only while it ends at the current count, that is, while no other handle
    // has appended behind it. Otherwise, or when one more record would pass the limit, the buffer
    // is written first. The limit is always at least one record long.
    const bool contiguous = d->pending.empty() || d->inPending(d->count);
    if ((!contiguous || d->pending.size() + d->recordLength > limit) && !d->flushPending()) return false;
    if (d->pending.empty()) d->pendingFirst = next;
    d->pending.append(d->blank.data(), d->recordLength);
    // The count goes to the header at once, so another handle sees the record.
    unsigned char raw[4];
    io::putLe32(raw, static_cast<uint32_t>(next));
    if (d->deferCount) {
        d->countDirty = true;
    } else if (!io::writeAt(d->fd, raw, sizeof raw, 4)) {
        d->writeFailed = true;
        return d->fail("cannot update the header of " + d->path + ": " + io::lastError());
    }
    d->count = next;
    d->syncCount();
    d->modified = true;
    d->current = d->blank;
    // The new record becomes current and is not dirty, since its bytes already sit in the buffer.
    d->recno = next;
    d->eof = false;
    d->bof = false;
    d->posKnown = false;
    d->notify(Notify::Appended);
    return true;
}

// True only for an open, writable table that has no memo fields.
bool DBSERVER::canBuildRecords() const {
    if (!d->used || d->readOnly) return false;
    return std::none_of(d->fields.begin(), d->fields.end(),
                        [this](const FieldInfo& f) { return isMemoType(f.type, d->vfp); });
}

bool DBSERVER::APPENDRECORDS(std::string_view records, size_t n) {
    if (!d->used) return d->notOpen();
    if (d->readOnly) return d->fail("the table " + d->path + " is open read-only");
    const size_t length = d->recordLength;
    // The input must be exactly n whole records: with a length of 50 and n 3 that is 150 bytes.
    // Any other size fails before anything is written.
    if (length == 0 || records.size() % length != 0 || records.size() / length != n)
        return d->fail("the records to append to " + d->path + " are not " + std::to_string(n) + " records of " +
                       std::to_string(length) + " bytes");
    // Zero records succeed without storing the current record or touching the header.
    if (n == 0) return true;
    if (!d->storeCurrent()) return false;
    d->syncCount();
    if (d->count + static_cast<int64_t>(n) > kMaxRecords) return d->fail("the table is full");
    // As APPEND goes, record by record: the buffer takes whole records up to its limit and is
    // written where the next one would not fit or another handle appended behind it.
    const size_t limit = std::max<size_t>(kReadAhead, length);
    for (size_t done = 0; done < n;) {
        const bool contiguous = d->pending.empty() || d->inPending(d->count);
        if ((!contiguous || d->pending.size() + length > limit) && !d->flushPending()) return false;
        if (d->pending.empty()) d->pendingFirst = d->count + 1;
        // Each pass fills the room left in the buffer. With a limit of 200, a length of 50, an
        // empty buffer and n 7, the first pass takes 4 records and writes the count once. The
        // second pass finds the buffer full, flushes it, and takes the other 3.
        const size_t take = std::min((limit - d->pending.size()) / length, n - done);
        d->pending.append(records.data() + done * length, take * length);
        done += take;
        d->count += static_cast<int64_t>(take);
        d->syncCount();
        d->modified = true;
        if (d->deferCount) {
            d->countDirty = true;
            continue;
        }
        unsigned char raw[4];
        io::putLe32(raw, static_cast<uint32_t>(d->count));
        if (!io::writeAt(d->fd, raw, sizeof raw, 4)) {
            d->writeFailed = true;
            return d->fail("cannot update the header of " + d->path + ": " + io::lastError());
        }
    }
    const std::string_view last = records.substr((n - 1) * length);
    // current ends as a copy of the last record given, at recno equal to count. It is not marked
    // dirty because those bytes are already buffered.
    d->current.assign(last.begin(), last.end());
    d->recno = d->count;
    d->eof = false;
    d->bof = false;
    d->posKnown = false;
    d->notify(Notify::Appended);
    return true;
}

void DBSERVER::DEFERCOUNT(bool on) {
    d->deferCount = on;
    // Turning deferral off writes the held-back count through flush, but only when a count is
    // pending and the table is open.
    if (!on && d->countDirty && d->used) d->flush();
}

bool DBSERVER::COMMIT() {
    if (!d->used) return d->notOpen();
    return d->flush();
}

}  // namespace db
