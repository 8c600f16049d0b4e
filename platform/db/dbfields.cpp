// The values of a record's fields: read from their bytes, their memos, the exact text of a
// number, and the stores (recordstores.h) of the table's current record.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/db/dbfio.h"
#include "platform/db/dbserver.h"
#include "platform/db/dbserverimpl.h"
#include "platform/db/numberfield.h"
#include "platform/db/recordstores.h"

namespace db {

// Turns the bytes of field `index` in `record` into a value of its type. Text ('C', 'V', 'M') is
// recoded into the program's code page, with `count` passed on to the recoder, except when `key`
// is set; then it stays in the table's code page. A fixed-size type whose length does not match
// comes back as its raw bytes.
rt::Value DBSERVER::Impl::decode(int index, const char* record, bool count, bool key) {
    const FieldInfo& f = fields[static_cast<size_t>(index)];
    const char* p = record + offsets[static_cast<size_t>(index)];
    const size_t len = static_cast<size_t>(f.length);
    switch (f.type) {
    case 'C':
    case 'V': {
        size_t used = len;
        if (f.type == 'V') {
            // A varchar shorter than its field counts its bytes in the field's last byte.
            if (nullFlag(record, nullBit[static_cast<size_t>(index)]))
                used = 0;
            else if (len > 0 && nullFlag(record, lengthBit[static_cast<size_t>(index)]))
                used = std::min<size_t>(static_cast<unsigned char>(p[len - 1]), len - 1);
        }
        // A length byte past the field is clamped. In a 10-byte field, a count of 200 reads 9
        // bytes, so the copy never covers the length byte itself.
        std::string s(p, used);
        // Index keys take the table's own text, ordered as its code page's letters are: a
        // Cyrillic or Polish table keeps the order of letters the program's character set lacks.
        if (!key) recoder.toProgram(s, count);
        return rt::Value(std::move(s));
    }
    case 'N':
    case 'F':
        return rt::Value(db::ParseNumberField(p, len));
    case 'D':
        // A date field shorter than 8 bytes gives an empty date rather than reading past the
        // field.
        return len >= 8 ? rt::Value(parseDate(p)) : rt::Value(rt::Date());
    case 'L':
        // Only T, t, Y and y are true; a blank or '?' byte reads as false.
        return rt::Value(*p == 'T' || *p == 't' || *p == 'Y' || *p == 'y');
    case 'I':
        // A signed 32-bit little-endian integer: the bytes FF FF FF FF read as -1.
        if (len == 4) return rt::Value(static_cast<double>(static_cast<int32_t>(io::le32(reinterpret_cast<const unsigned char*>(p)))));
        break;
    case 'Y':
        if (len == 8) {
            const auto raw = static_cast<int64_t>(io::le64(reinterpret_cast<const unsigned char*>(p)));
            // A signed count of ten-thousandths: a raw 123456 becomes 12.3456. The double may be
            // inexact; NUMBERTEXT gives the exact text.
            return rt::Value(static_cast<double>(raw) / 10000.0);
        }
        break;
    case 'T':
        // The first four bytes are the Julian day number; the next four are unsigned milliseconds.
        // For example, ms 90061001 adds one day and leaves 3661001, which prints as 01:01:01.001.
        // A day of 0 or less is a blank datetime, returned as empty text.
        if (len == 8) {
            const auto* u = reinterpret_cast<const unsigned char*>(p);
            int64_t day = static_cast<int32_t>(io::le32(u));
            // Milliseconds since midnight; a count of a day or more carries into the date.
            int64_t ms = io::le32(u + 4);
            if (day <= 0) return rt::Value(std::string());
            day += ms / 86400000;
            ms %= 86400000;
            int y = 0, m = 0, d = 0;
            rt::Date::fromJulian(day).toYMD(y, m, d);
            char buf[48];
            int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, static_cast<int>(ms / 3600000),
                                  static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60));
            // Milliseconds are printed only when they are not a whole second.
            if (ms % 1000 != 0) n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), ".%03d", static_cast<int>(ms % 1000));
            return rt::Value(std::string(buf, static_cast<size_t>(n)));
        }
        break;
    default:
        break;
    }
    // Only a Visual FoxPro table reads 'B' as an 8-byte double. The bytes reach the double through
    // memcpy, so an unaligned field can be read.
    if (f.type == 'B' && vfp && len == 8) {
        double v = 0;
        unsigned char raw[8];
        io::putLe64(raw, io::le64(reinterpret_cast<const unsigned char*>(p)));
        std::memcpy(&v, raw, sizeof v);
        return rt::Value(v);
    }
    if (isMemoType(f.type, vfp)) {
        const uint64_t block = memoBlock(static_cast<size_t>(index), record);
        std::string text;
        std::string error;
        // With no memo file open, the value is empty text. A failed read records its message in
        // status and still returns whatever text was read.
        if (memo.isOpen() && !memo.read(block, text, &error)) status = error;
        if (f.type == 'M' && !key) recoder.toProgram(text, count);
        return rt::Value(std::move(text));
    }
    return rt::Value(std::string(p, len));
}

// Writes `bytes` to the memo file first, then stores the block number it got in the current
// record. A 4-byte field holds that number as a little-endian binary value. A wider field holds it
// as decimal digits aligned right over blanks: block 42 in 10 bytes is eight blanks followed by
// 42. Block 0 leaves the field blank.
bool DBSERVER::Impl::putMemo(int index, const std::string& bytes, uint32_t fptType) {
    const FieldInfo& f = fields[static_cast<size_t>(index)];
    char* p = current.data() + offsets[static_cast<size_t>(index)];
    const size_t len = static_cast<size_t>(f.length);
    if (!memo.isOpen()) return fail("the table has no memo file");
    uint64_t block = 0;
    std::string error;
    if (!memo.write(bytes, &block, &error, fptType)) {
        // Only an error whose text begins with "cannot" sets writeFailed, and once set it stays
        // set.
        writeFailed = writeFailed || error.find("cannot") == 0;
        return fail(error);
    }
    if (len == 4) {
        io::putLe32(reinterpret_cast<unsigned char*>(p), static_cast<uint32_t>(block));
        return true;
    }
    std::memset(p, ' ', len);
    if (block != 0) {
        const std::string digits = std::to_string(block);
        if (digits.size() > len) return fail("the memo block " + digits + " does not fit the field " + f.name);
        std::memcpy(p + len - digits.size(), digits.data(), digits.size());
    }
    return true;
}

rt::Value DBSERVER::FIELDGET(const rt::Value& field) {
    if (!d->used) return rt::Value();
    const int i = d->fieldIndex(field);
    if (i < 0) {
        d->fail("the table has no field " + d->fieldText(field));
        return rt::Value();
    }
    // At the end of the table the blank record is read, so every field gives the empty value of
    // its type.
    return d->decode(i, d->eof ? d->blank.data() : d->current.data());
}

// Returns the exact text of a numeric, integer, currency or Visual FoxPro double field (numbered
// from 1). It returns empty text for other types, blank fields, a number out of range, or a table
// that is not open.
std::string DBSERVER::NUMBERTEXT(int number) const {
    if (!d->used || number < 1 || number > FCOUNT()) return {};
    const size_t i = static_cast<size_t>(number - 1);
    const FieldInfo& f = d->fields[i];
    const char* record = d->eof ? d->blank.data() : d->current.data();
    const char* p = record + d->offsets[i];
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    if (f.type == 'N' || f.type == 'F') {
        // Some writers pad with NUL bytes rather than blanks.
        std::string_view t(p, static_cast<size_t>(f.length));
        // Trims blanks and NULs at both ends: "  12.50" followed by two NULs gives "12.50".
        const size_t b = t.find_first_not_of(std::string_view(" \0", 2));
        if (b == std::string_view::npos) return {};
        return std::string(t.substr(b, t.find_last_not_of(std::string_view(" \0", 2)) - b + 1));
    }
    if (f.type == 'I' && f.length == 4) return std::to_string(static_cast<int32_t>(io::le32(u)));
    if (f.type == 'Y' && f.length == 8) {
        // Currency is a count of ten-thousandths: its text is exact, as no double is.
        const auto raw = static_cast<int64_t>(io::le64(u));
        // The magnitude is negated as an unsigned value, so even the most negative count does not
        // overflow.
        const uint64_t magnitude = raw < 0 ? uint64_t{0} - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
        const auto fraction = static_cast<unsigned>(magnitude % 10000);
        // Always four decimals: a raw -5 gives "-0.0005" and 10000 gives "1.0000".
        const char digits[4] = {static_cast<char>('0' + fraction / 1000), static_cast<char>('0' + fraction / 100 % 10),
                                static_cast<char>('0' + fraction / 10 % 10), static_cast<char>('0' + fraction % 10)};
        return (raw < 0 ? "-" : "") + std::to_string(magnitude / 10000) + "." + std::string(digits, 4);
    }
    if (f.type == 'B' && d->vfp && f.length == 8) {
        const uint64_t bits = io::le64(u);
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) return {};
        char text[400];
        // Fixed notation with the shortest digits that read back as the same double; 400 bytes
        // hold the 309 integer digits of the largest double. Infinities and NaN give empty text.
        const auto res = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed);
        return res.ec == std::errc() ? std::string(text, res.ptr) : std::string();
    }
    return {};
}

// Every store goes through the recordstores helpers with the table's Impl; these members hand
// their arguments on unchanged.
bool DBSERVER::PUTNUMBERTEXT(int number, std::string_view text) { return stores::putNumberText(*d, number, text); }

bool DBSERVER::FIELDPUT(const rt::Value& field, const rt::Value& value) { return stores::putValue(*d, field, value); }

bool DBSERVER::FIELDPUT(int number, const rt::Value& value) { return stores::putValue(*d, number, value); }

rt::Value DBSERVER::FIELDGET(int number) {
    // An unusable number goes through the lookup by value, so a table that is not open gives an
    // empty value, and a failed fieldIndex lookup is reported there.
    if (!d->used || number < 1 || number > FCOUNT()) return FIELDGET(rt::Value(number));
    return d->decode(number - 1, d->eof ? d->blank.data() : d->current.data());
}

// The view points into the current or blank record buffer rather than a copy, so it shows these
// bytes only until that buffer next changes.
std::string_view DBSERVER::FIELDBYTES(int number) const {
    if (!d->used || number < 1 || number > FCOUNT()) return {};
    const size_t i = static_cast<size_t>(number - 1);
    const char* record = d->eof ? d->blank.data() : d->current.data();
    return {record + d->offsets[i], static_cast<size_t>(d->fields[i].length)};
}

void DBSERVER::Impl::fieldPut() { notify(Notify::FieldChanged); }

bool DBSERVER::PUTSTRING(int number, std::string_view text) { return stores::putString(*d, number, text); }
bool DBSERVER::PUTNUMBER(int number, double value) { return stores::putNumber(*d, number, value); }
bool DBSERVER::PUTDATE(int number, rt::Date date) { return stores::putDate(*d, number, date); }
bool DBSERVER::PUTDATE(int number, int year, int month, int day) { return stores::putDate(*d, number, year, month, day); }
bool DBSERVER::PUTBYTES(int number, std::string_view bytes) { return stores::putBytes(*d, number, bytes); }
bool DBSERVER::PUTLOGICAL(int number, bool value) { return stores::putLogical(*d, number, value); }

}  // namespace db
