// Records of a table made away from it, with the stores of the table (recordstores.h).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/dbserver.h"
#include "platform/db/dbserverimpl.h"
#include "platform/db/recordstores.h"

namespace db {

// The builder's copy of a table's record format, with records made one after another in built; its
// hooks let the shared stores write into the latest record.
struct RecordBuilder::Impl : RecordFormat {
    bool used = false;
    bool readOnly = false;
    unsigned codePage = 0;
    std::string path;
    std::string built;
    size_t records = 0;

    // The hooks of the shared stores.
    char* storeRecord() { return records > 0 ? built.data() + (records - 1) * recordLength : nullptr; }
    // The reasons are checked in order: not open, then read-only, then no record appended yet.
    bool refuse() {
        if (!used) return fail("the table is not open");
        if (readOnly) return fail("the table " + path + " is open read-only");
        return fail("there is no current record");
    }
    // A built record has no table state to mark, so these hooks do nothing.
    void changed() {}
    void fieldPut() {}
    // No memo file is at hand, so every memo store fails with this reason.
    bool putMemoText(int index, const std::string&) {
        return fail("the memo field " + fields[static_cast<size_t>(index)].name + " of " + path +
                    " cannot be stored away from the table");
    }
};

RecordBuilder::RecordBuilder(const DBSERVER& table) : d(std::make_unique<Impl>()) {
    const DBSERVER::Impl& t = *table.d;
    // Only the RecordFormat part of the table's state is assigned.
    static_cast<RecordFormat&>(*d) = t;  // its own copy: nothing is shared with the table
    // The status and the lost-character count start empty, whatever the table's were.
    d->status.clear();
    d->recoder.lost = 0;
    d->used = t.used;
    d->readOnly = t.readOnly;
    d->codePage = table.CODEPAGE();
    d->path = t.path;
}

RecordBuilder::~RecordBuilder() = default;
RecordBuilder::RecordBuilder(RecordBuilder&&) noexcept = default;
RecordBuilder& RecordBuilder::operator=(RecordBuilder&&) noexcept = default;

// Stores go into the last record appended, so APPEND must come before any PUT call.
bool RecordBuilder::APPEND() {
    if (!d->used || d->readOnly) return d->refuse();
    d->built.append(d->blank.data(), d->recordLength);
    ++d->records;
    return true;
}

bool RecordBuilder::PUTSTRING(int number, std::string_view text) { return stores::putString(*d, number, text); }
bool RecordBuilder::PUTNUMBER(int number, double value) { return stores::putNumber(*d, number, value); }
bool RecordBuilder::PUTDATE(int number, rt::Date date) { return stores::putDate(*d, number, date); }
bool RecordBuilder::PUTDATE(int number, int year, int month, int day) {
    return stores::putDate(*d, number, year, month, day);
}
bool RecordBuilder::PUTLOGICAL(int number, bool value) { return stores::putLogical(*d, number, value); }
bool RecordBuilder::PUTBYTES(int number, std::string_view bytes) { return stores::putBytes(*d, number, bytes); }
bool RecordBuilder::PUTNUMBERTEXT(int number, std::string_view text) { return stores::putNumberText(*d, number, text); }
bool RecordBuilder::FIELDPUT(int number, const rt::Value& value) { return stores::putValue(*d, number, value); }

const std::vector<FieldInfo>& RecordBuilder::fields() const { return d->fields; }
// A name with no field makes fieldIndex give -1, so this returns 0.
int RecordBuilder::FIELDPOS(const std::string& name) const { return d->fieldIndex(rt::Value(name)) + 1; }
std::string RecordBuilder::Status() const { return d->status; }
uint64_t RecordBuilder::lostCharacters() const { return d->recoder.lost; }
bool RecordBuilder::recodes() const { return d->recoder.active; }
unsigned RecordBuilder::CODEPAGE() const { return d->codePage; }
// The view points into built, so the next APPEND or take may leave it dangling.
std::string_view RecordBuilder::FIELDBYTES(int number) const {
    const char* record = d->storeRecord();
    if (!record || number < 1 || number > static_cast<int>(d->fields.size())) return {};
    const size_t i = static_cast<size_t>(number - 1);
    return {record + d->offsets[i], static_cast<size_t>(d->fields[i].length)};
}
std::string_view RecordBuilder::records() const { return d->built; }
size_t RecordBuilder::count() const { return d->records; }

// Clearing keeps the buffer's capacity for the next records.
void RecordBuilder::clear() {
    d->built.clear();
    d->records = 0;
}

// Hands over the records made so far and takes next's buffer in their place; 1000 bytes handed out
// reserves 1250 for the next batch.
std::string RecordBuilder::take(std::string next) {
    std::string out;
    out.swap(d->built);
    d->built.swap(next);
    d->built.clear();
    d->built.reserve(out.size() + out.size() / 4);
    d->records = 0;
    return out;
}

}  // namespace db
