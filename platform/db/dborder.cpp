// The order of a table's records and which of them show: filters, index builds and index
// files as the order.
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/collation.h"
#include "platform/db/dbindex.h"
#include "platform/db/dbserver.h"
#include "platform/db/dbserverimpl.h"
#include "platform/db/recordstores.h"
#include "platform/runtime/expr.h"

namespace db {

// Upper bound on the threads CREATEINDEX evaluates keys on; SetIndexThreads keeps it at 1 or more.
std::atomic<unsigned> gIndexThreads{1};

namespace {

// Memory budget (32 MiB unless set) handed to index::build for the keys of all threads together;
// SetIndexMemoryBudget keeps it at 1024 bytes or more.
size_t gIndexBudget = size_t{32} << 20;
// Fewer records than this per thread are evaluated on fewer threads.
constexpr int64_t kIndexRecordsPerThread = 256;

// Turns backslashes into slashes, so "dir\\a.idx" and "dir/a.idx" give the same path when
// building, opening and comparing with filteredIndexFile.
std::string plainPath(std::string file) {
    std::replace(file.begin(), file.end(), '\\', '/');
    return file;
}

// Resolves the names an expression uses against one record: field names through the table's
// decode, and the argument-free functions DELETED and RECNO; anything else reports not found.
struct RecordScope final : rt::NameScope {
    DBSERVER::Impl* table = nullptr;
    const char* record = nullptr;
    int64_t recno = 0;
    // Passed to decode as its last argument; only index keys (evalIn with key true) set it.
    bool key = false;
    bool lookup(const std::string& upperName, rt::Value& out) const override {
        const int i = table->fieldOfName(upperName);
        if (i < 0) return false;
        out = table->decode(i, record, false, key);
        return true;
    }
    bool callFunction(const std::string& upperName, const std::vector<rt::Value>& args, rt::Value& out) const override {
        if (!args.empty()) return false;
        // A record counts as deleted when its first byte is '*'.
        if (upperName == "DELETED") {
            out = rt::Value(record[0] == '*');
            return true;
        }
        if (upperName == "RECNO") {
            out = rt::Value(static_cast<double>(recno));
            return true;
        }
        return false;
    }
};

// Evaluates an expression for one record and never throws: a runtime error becomes its error
// value, other exceptions an error with their message, and anything else "runtime error", so
// callers only inspect the value.
rt::Value evalIn(const rt::Expression& expr, DBSERVER::Impl* table, const char* record, int64_t recno,
                 bool key = false) {
    RecordScope scope;
    scope.table = table;
    scope.record = record;
    scope.recno = recno;
    scope.key = key;
    try {
        return expr.eval(scope);
    } catch (const rt::RuntimeError& e) {
        return rt::Value(e.error);
    } catch (const std::exception& e) {
        return rt::Value(rt::Error{e.what(), "", 0});
    } catch (...) {
        return rt::Value(rt::Error{"runtime error", "", 0});
    }
}

}  // namespace

// Only a logical true passes; an error or a non-logical result leaves the record out. Needs filter
// to be set.
bool DBSERVER::Impl::passes(const char* record, int64_t r) {
    const rt::Value v = evalIn(*filter, this, record, r);
    return v.isLogical() && v.log();
}

// Makes an opened index file the order, at its first record.
void DBSERVER::Impl::takeOrder(std::unique_ptr<index::IndexFile> index, std::string path, bool filtered) {
    flush();
    order = std::move(index);
    orderPath = std::move(path);
    orderFiltered = filtered;
    refreshCount();
    bof = false;
    // bof is cleared and the count refreshed first, so the seek lands on the first record of the
    // new order.
    seekForward(0);
    notify(Notify::OrderChanged);
}

// Values below 1024 are raised to 1024, matching the smallest per-worker share index::build
// allows.
void SetIndexMemoryBudget(size_t bytes) { gIndexBudget = std::max<size_t>(bytes, 1024); }
size_t IndexMemoryBudget() { return gIndexBudget; }
void SetIndexThreads(unsigned threads) { gIndexThreads = std::max(threads, 1u); }
unsigned IndexThreads() { return gIndexThreads; }

bool DBSERVER::SETFILTER(const rt::Value&, const std::string& text) { return SETFILTER(text); }

bool DBSERVER::SETFILTER(const std::string& text) {
    if (!d->used) return d->notOpen();
    // A filter of nothing but spaces, or an empty one, is refused before compiling.
    if (text.find_first_not_of(' ') == std::string::npos) return d->fail("the filter is empty");
    std::string error;
    std::shared_ptr<rt::Expression> expr = rt::Expression::compile(text, &error);
    if (!expr) return d->fail("the filter does not compile: " + error);
    // Compiling comes first, so a filter that fails to compile leaves the old filter and position
    // untouched.
    d->flush();
    d->filter = std::move(expr);
    d->filterText = text;
    // An index built under another filter is no longer known to hold just the records this filter
    // passes.
    d->orderFiltered = false;
    d->bof = false;
    d->seekForward(0);
    d->notify(Notify::OrderChanged);
    return true;
}

bool DBSERVER::CLEARFILTER() {
    if (!d->used) return d->notOpen();
    // Unlike SETFILTER, the position is not moved.
    d->filter.reset();
    d->filterText.clear();
    d->orderFiltered = false;
    d->notify(Notify::OrderChanged);
    return true;
}

std::string DBSERVER::filterText() const { return d->filterText; }

bool DBSERVER::CREATEINDEX(const std::string& file, const std::string& key, bool onlyFiltered) {
    if (!d->used) return d->notOpen();
    if (!d->flush()) return false;
    std::string error;
    std::shared_ptr<rt::Expression> expr = rt::Expression::compile(key, &error);
    if (!expr) return d->fail("the index key \"" + key + "\" does not compile: " + error);
    d->refreshCount();
    // The thread count below is ceil(records / 256) clamped to 1..gIndexThreads: 1000 records with
    // 8 allowed gives 4 threads, 0 records gives 1.
    const int64_t records = d->count;
    // The calling thread reads through the table itself, every other thread through a read
    // copy of its own with a compiled key of its own: no state of a table or a key is shared.
    const size_t threads = static_cast<size_t>(std::clamp<int64_t>(
        (records + kIndexRecordsPerThread - 1) / kIndexRecordsPerThread, 1, gIndexThreads.load()));
    // Leaving out records is only possible when a filter is set.
    onlyFiltered = onlyFiltered && d->filter;
    std::vector<Impl*> tables{d.get()};
    std::vector<std::shared_ptr<rt::Expression>> keys{expr};
    std::vector<std::unique_ptr<Impl>> copies;
    // Declared after copies, so it runs before they are destroyed and closes their files on every
    // return path.
    struct CloseCopies {
        std::vector<std::unique_ptr<Impl>>& copies;
        ~CloseCopies() {
            for (auto& c : copies) c->closeFiles();
        }
    } closeCopies{copies};
    // Each extra thread needs its own read copy and compiled key; the first failure ends the loop
    // and the build runs on the threads obtained so far.
    while (tables.size() < threads) {
        std::string why;
        std::unique_ptr<Impl> copy = d->readCopy(&why);
        std::shared_ptr<rt::Expression> again = rt::Expression::compile(key, &why);
        if (!copy || !again) break;  // fewer threads then
        // Each thread tests the filter with a compiled filter of its own.
        if (onlyFiltered && !(copy->filter = rt::Expression::compile(d->filterText, &why))) break;
        tables.push_back(copy.get());
        copies.push_back(std::move(copy));
        keys.push_back(std::move(again));
    }
    std::vector<index::KeySource> sources;
    for (size_t w = 0; w < tables.size(); ++w) {
        // The expression is captured by reference; keys holds it alive until index::build returns.
        sources.push_back([t = tables[w], &expr = *keys[w], onlyFiltered](int64_t recno, std::string& out,
                                                                          std::string* err) {
            const char* rec = t->fetch(recno);
            // A record that cannot be fetched fails the build with the table's status when records
            // are gone; otherwise the blank record stands in for it.
            if (!rec && t->recordsGone) {
                *err = t->status;
                return index::KeyMade::Failed;
            }
            if (!rec) rec = t->blank.data();
            if (onlyFiltered && !t->passes(rec, recno)) return index::KeyMade::Skip;
            const rt::Value v = evalIn(expr, t, rec, recno, true);
            // Strings are taken as they are, dates through dateText, logicals as "T" or "F";
            // numbers and anything else fail the build at that record.
            if (v.isString()) {
                out = v.str();
            } else if (v.isDate()) {
                out = dateText(v.date());
            } else if (v.isLogical()) {
                out = v.log() ? "T" : "F";
            } else if (v.isError()) {
                *err = "the index key fails at record " + std::to_string(recno) + ": " + v.err().description;
                return index::KeyMade::Failed;
            } else {
                *err = "the index key gives no text at record " + std::to_string(recno);
                return index::KeyMade::Failed;
            }
            return index::KeyMade::Key;
        });
    }
    const bool built =
        index::build(plainPath(file), key, records, sources, gIndexBudget, &error, collation::orderFor(d->codePage));
    // A memo a copy could not read leaves its reason, as the table's own reading does.
    for (const auto& c : copies)
        if (!c->status.empty()) d->status = c->status;
    if (!built) return d->fail(error);
    // Remembered so SETINDEX can tell later whether this file still matches the filter in force.
    d->filteredIndexFile = onlyFiltered ? plainPath(file) : std::string();
    d->filteredIndexFilter = onlyFiltered ? d->filterText : std::string();
    return true;
}

bool DBSERVER::SETINDEX(const std::string& file) {
    if (!d->used) return d->notOpen();
    auto idx = std::make_unique<index::IndexFile>();
    std::string error;
    if (!idx->open(plainPath(file), &error)) return d->fail(error);
    // The order counts as filtered only for the same file, built while the same filter text was
    // set.
    d->takeOrder(std::move(idx), plainPath(file),
                 !d->filteredIndexFile.empty() && d->filteredIndexFile == plainPath(file) &&
                     d->filteredIndexFilter == d->filterText);
    return true;
}

bool DBSERVER::SETINDEXOF(const DBSERVER& other) {
    if (!d->used) return d->notOpen();
    // The other table having no order clears this one's.
    if (!other.d->order) return CLEARINDEX();
    auto idx = std::make_unique<index::IndexFile>();
    std::string error;
    if (!idx->openCopy(*other.d->order, &error)) return d->fail(error);
    // Filtered only where the other's order is filtered and both tables have the same filter text.
    d->takeOrder(std::move(idx), other.d->orderPath,
                 other.d->orderFiltered && d->filterText == other.d->filterText);
    return true;
}

// At most one order is held, so this is 1 or 0.
int DBSERVER::INDEXORD() const { return d->order ? 1 : 0; }

bool DBSERVER::CLEARINDEX(int) {
    if (!d->used) return d->notOpen();
    d->order.reset();
    d->orderPath.clear();
    d->orderFiltered = false;
    // With the order gone, the position must be found again before it is used.
    d->posKnown = false;
    d->notify(Notify::OrderChanged);
    return true;
}

}  // namespace db
