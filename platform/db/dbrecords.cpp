// The records' reading and the walks: the header's count, the read cache, the records of a
// walk along an index gathered ahead, and the moves in the order in force.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/dbfio.h"
#include "platform/db/dbserver.h"
#include "platform/db/dbserverimpl.h"

namespace db {
namespace {

// Sorts items by their record numbers (all different), in two passes of 16 bits; `scratch`
// is room of the same size.
template <class Item>
void sortByRecord(std::vector<Item>& items, std::vector<Item>& scratch) {
    if (items.size() < 256) {
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.recno < b.recno; });
        return;
    }
    scratch.resize(items.size());
    std::vector<uint32_t> counts(65537);
    for (const int shift : {0, 16}) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const Item& i : items) ++counts[((i.recno >> shift) & 0xFFFF) + 1];
        for (size_t b = 1; b < counts.size(); ++b) counts[b] += counts[b - 1];
        for (const Item& i : items) scratch[counts[(i.recno >> shift) & 0xFFFF]++] = i;
        items.swap(scratch);
    }
}

}  // namespace

void DBSERVER::Impl::refreshCount() {
    syncCount();
    if (!shared || fd < 0 || countKept) return;
    unsigned char raw[4];
    size_t got = 0;
    if (io::readAt(fd, raw, sizeof raw, 4, &got) && got == sizeof raw) {
        const int64_t n = std::min<int64_t>(io::le32(raw), completeRecords(io::fileSize(fd)));
        if (n > count) count = n;
    }
    syncCount();
}

const char* DBSERVER::Impl::fetch(int64_t r) {
    if (r < 1 || r > count) return nullptr;
    if (inPending(r)) return pending.data() + (r - pendingFirst) * recordLength;
    if (const char* gathered = aheadAt(r)) return gathered;
    if (r >= cacheFirst && r < cacheFirst + cacheCount) {
        lastFetched = r;
        return cache.data() + (r - cacheFirst) * recordLength;
    }
    int64_t n = (r == lastFetched + 1 || r == 1) ? chunkRecords : 1;
    n = std::min(n, count - r + 1);
    cache.resize(static_cast<size_t>(n) * recordLength);
    size_t got = 0;
    io::readAt(fd, cache.data(), cache.size(), recordOffset(r), &got);
    int64_t whole = static_cast<int64_t>(got / recordLength);
    if (whole == 0) {
        // Under a kept count every record up to it was on disk when the count was taken:
        // one missing now was cut off by another program, and a blank record in its place
        // would be a record the table never held.
        if (countKept) {
            // The records from here on are gone too: the walk ends here, with this one named.
            fail("record " + std::to_string(r) + " of " + path +
                 " is gone: another program cut the table shorter during the run");
            recordsGone = true;
            count = r - 1;
            return nullptr;
        }
        // Counted by another handle but not yet on disk: a blank record.
        std::memcpy(cache.data(), blank.data(), recordLength);
        whole = 1;
    }
    cacheFirst = r;
    cacheCount = whole;
    lastFetched = r;
    return cache.data();
}

void DBSERVER::Impl::cacheStore(int64_t r, const char* data) {
    if (r >= cacheFirst && r < cacheFirst + cacheCount) {
        std::memcpy(cache.data() + (r - cacheFirst) * recordLength, data, recordLength);
    }
    if (!aheadRecnos.empty()) {
        // Each record stands once in an order: where it is not the one at the walk's
        // place, the gathered records are let go rather than searched.
        if (char* gathered = const_cast<char*>(aheadAt(r)))
            std::memcpy(gathered, data, recordLength);
        else
            dropAhead();
    }
}

void DBSERVER::Impl::walkTo(int64_t p) {
    if (!order || p >= order->entries()) {
        aheadHint = -1;
        return;
    }
    const bool onward = p == aheadHint + 1;
    aheadHint = p;
    if (p >= aheadFirst && p < aheadFirst + static_cast<int64_t>(aheadRecnos.size())) return;
    if (!onward) {
        aheadRun = 0;
        return;
    }
    // An announced walk reads nothing ahead beyond its end.
    if (++aheadRun < 32 || (aheadEnd >= 0 && p >= aheadEnd)) return;
    gatherAhead(p);
}

void DBSERVER::Impl::gatherAhead(int64_t p) {
    constexpr size_t kBudget = size_t{16} << 20;
    const size_t most = std::max<size_t>(1, kBudget / recordLength);
    // An announced walk is gathered whole at once (it is at most a stretch of the order);
    // another grows its window as it goes on.
    aheadWindow = aheadEnd > p ? std::min(most, static_cast<size_t>(aheadEnd - p))
                               : std::min(most, std::max<size_t>(256, aheadWindow * 2));
    const int64_t end = std::min<int64_t>(order->entries(), p + static_cast<int64_t>(aheadWindow));
    aheadFirst = p;
    aheadRecnos.clear();
    std::vector<Wanted>& wanted = aheadWanted;  // record number, place in the window
    wanted.clear();
    for (int64_t q = p; q < end; ++q) {
        const int64_t r = recordAt(q);
        if (r < 1 || r > count || inPending(r)) break;  // the window ends where the file does
        wanted.push_back({static_cast<uint32_t>(r), static_cast<uint32_t>(q - p)});
        aheadRecnos.push_back(static_cast<uint32_t>(r));
    }
    if (aheadRecnos.size() * recordLength > aheadCapacity) {
        // Grown to the window's size at once: what it held is not needed again.
        aheadCapacity = std::max(aheadRecnos.size(), aheadWindow) * recordLength;
        ahead.reset(new char[aheadCapacity]);
    }
    sortByRecord(wanted, aheadSorted);
    // One read covers the following wanted records while they lie close together.
    std::vector<std::pair<size_t, size_t>>& reads = aheadReads;  // first and last of `wanted`
    reads.clear();
    size_t bytes = 0;
    for (size_t k = 0; k < wanted.size();) {
        constexpr size_t kBlock = size_t{1} << 20, kGap = size_t{4} << 10;
        size_t last = k;
        while (last + 1 < wanted.size() &&
               (wanted[last + 1].recno - wanted[k].recno + 1) * size_t{recordLength} <= kBlock &&
               (wanted[last + 1].recno - wanted[last].recno) * size_t{recordLength} <= kGap)
            ++last;
        reads.emplace_back(k, last);
        bytes += (wanted[last].recno - wanted[k].recno + 1) * size_t{recordLength};
        k = last + 1;
    }
    // The reads of a large window are shared out among threads, each a stretch of them.
    constexpr size_t kBytesPerThread = size_t{4} << 20;
    // An announced walk is a worker's share of a walk on several threads already.
    const size_t threads =
        aheadEnd >= 0 ? 1
                      : std::clamp<size_t>(bytes / kBytesPerThread, 1, std::min<size_t>(gIndexThreads.load(), reads.size()));
    auto gather = [this, &wanted, &reads](size_t from, size_t to, std::vector<char>& block) {
        for (size_t i = from; i < to; ++i) {
            const auto [k, last] = reads[i];
            const int64_t first = wanted[k].recno;
            const size_t span = (wanted[last].recno - wanted[k].recno + 1) * size_t{recordLength};
            block.resize(span);
            size_t got = 0;
            io::readAt(fd, block.data(), span, recordOffset(first), &got);
            for (size_t j = k; j <= last; ++j) {
                const size_t at = (wanted[j].recno - first) * size_t{recordLength};
                // Counted by another handle but not yet on disk: a blank record; under a
                // kept count, cut off since (fetch tells it once the window is let go).
                if (at + recordLength > got && countKept) aheadShort.store(true, std::memory_order_relaxed);
                const char* from = at + recordLength <= got ? block.data() + at : blank.data();
                std::memcpy(ahead.get() + size_t{wanted[j].place} * recordLength, from, recordLength);
            }
        }
    };
    aheadShort.store(false, std::memory_order_relaxed);
    if (threads <= 1) {
        gather(0, reads.size(), aheadBlock);
        if (aheadShort.load(std::memory_order_relaxed)) dropAhead();
        return;
    }
    std::vector<std::thread> helpers;
    std::vector<std::vector<char>> blocks(threads - 1);
    for (size_t t = 1; t < threads; ++t)
        helpers.emplace_back(gather, reads.size() * t / threads, reads.size() * (t + 1) / threads,
                             std::ref(blocks[t - 1]));
    gather(0, reads.size() / threads, aheadBlock);
    for (std::thread& h : helpers) h.join();
    if (aheadShort.load(std::memory_order_relaxed)) dropAhead();
}

bool DBSERVER::Impl::seekForward(int64_t p) {
    for (int64_t n = sequenceLength();; n = sequenceLength()) {
        for (; p < n; ++p) {
            const int64_t r = recordAt(p);
            walkTo(p);
            if (visible(r)) {
                pos = p;
                posKnown = true;
                setCurrent(r);
                return true;
            }
        }
        // Another handle may have appended meanwhile.
        const int64_t before = count;
        refreshCount();
        if (count == before) break;
    }
    toEof();
    return false;
}

bool DBSERVER::Impl::seekBackward(int64_t p) {
    for (; p >= 0; --p) {
        const int64_t r = recordAt(p);
        if (visible(r)) {
            pos = p;
            posKnown = true;
            setCurrent(r);
            return true;
        }
    }
    return false;
}

bool DBSERVER::GOTOP() {
    if (!d->used) return d->notOpen();
    const bool ok = d->flush();
    d->refreshCount();
    if (d->shared) d->dropCache();
    d->seekForward(0);
    d->bof = d->eof;  // an empty table (or none visible) is at both ends
    d->notify(Notify::RecordChanged);
    return ok;
}

bool DBSERVER::GOBOTTOM() {
    if (!d->used) return d->notOpen();
    const bool ok = d->flush();
    d->refreshCount();
    if (d->shared) d->dropCache();
    d->bof = !d->seekBackward(d->sequenceLength() - 1);
    if (d->bof) d->toEof();
    d->notify(Notify::RecordChanged);
    return ok;
}

bool DBSERVER::SKIP(int64_t n) {
    if (!d->used) return d->notOpen();
    bool ok = d->flush();
    if (n == 0) {
        if (!d->eof) d->setCurrent(d->recno);
        return ok;
    }
    d->ensurePosition();
    d->bof = false;
    if (n > 0) {
        for (int64_t i = 0; i < n && !d->eof; ++i) d->seekForward(d->pos + 1);
    } else {
        for (int64_t i = 0; i < -n; ++i) {
            const int64_t from = d->eof ? d->sequenceLength() - 1 : d->pos - 1;
            if (!d->seekBackward(from)) {
                d->bof = true;
                d->seekForward(0);
                break;
            }
        }
    }
    d->notify(Notify::RecordChanged);
    return ok;
}

bool DBSERVER::READRECORDS(std::string& out, size_t most, size_t* count) {
    *count = 0;
    if (!d->used) return d->notOpen();
    if (!d->flush()) return false;
    if (d->eof || most == 0) return true;
    const std::string statusBefore = d->status;
    d->ensurePosition();
    d->bof = false;
    const size_t length = d->recordLength;
    for (size_t n = 0; n < most && !d->eof && d->status == statusBefore; ++n) {
        out.append(d->current.data(), length);
        ++*count;
        d->seekForward(d->pos + 1);
    }
    d->notify(Notify::RecordChanged);
    // A record that could not be read (cut off under a kept count) ends the copy with its reason.
    return d->status == statusBefore;
}

bool DBSERVER::EOF() const { return d->eof; }
bool DBSERVER::BOF() const { return d->bof; }

bool DBSERVER::GOTO(int64_t recno) {
    if (!d->used) return d->notOpen();
    const bool ok = d->flush();
    d->refreshCount();
    d->bof = false;
    if (recno >= 1 && recno <= d->count) {
        d->setCurrent(recno);
        d->posKnown = false;
    } else {
        d->toEof();
    }
    d->notify(Notify::RecordChanged);
    return ok;
}

int64_t DBSERVER::ORDKEYCOUNT() {
    if (!d->used) return 0;
    d->refreshCount();
    return d->sequenceLength();
}

int64_t DBSERVER::ORDKEYNO() {
    if (!d->used) return 0;
    d->ensurePosition();
    return d->pos + 1;
}

bool DBSERVER::ORDKEYGOTO(int64_t position, int64_t end) {
    if (!d->used) return d->notOpen();
    const bool ok = d->flush();
    d->refreshCount();
    if (d->shared) d->dropCache();
    d->dropAhead();
    const int64_t p = std::max<int64_t>(0, position - 1);
    if (end > position && d->order) {
        // The walk counts as going on already, so that its first step gathers the stretch.
        d->aheadHint = p - 1;
        d->aheadRun = 31;
        d->aheadEnd = end - 1;
    } else {
        d->aheadHint = -1;
        d->aheadRun = 0;
    }
    d->bof = false;
    d->seekForward(p);
    d->notify(Notify::RecordChanged);
    return ok;
}

int64_t DBSERVER::RECNO() const { return d->recno; }
bool DBSERVER::DELETED() const { return d->used && !d->eof && !d->current.empty() && d->current[0] == '*'; }

}  // namespace db
