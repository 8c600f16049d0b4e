#pragma once
// The bytes of a record's fields as a table and a record builder store them alike: the
// date bytes, and the stores of every kind of value.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/db/dbfio.h"
#include "platform/db/dbserver.h"
#include "platform/db/numberfield.h"
#include "platform/runtime/value.h"

namespace db {

// The eight bytes of a date field from its parts: yyyymmdd.
inline void putDateDigits(int y, int m, int day, char* out) {
    if (y < 0 || y > 9999 || m < 0 || m > 99 || day < 0 || day > 99) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, day);
        std::memcpy(out, buf, 8);
        return;
    }
    // Two digits at a time: a date is written per record and field.
    static constexpr char kPairs[] =
        "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
        "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";
    std::memcpy(out, kPairs + 2 * (y / 100), 2);
    std::memcpy(out + 2, kPairs + 2 * (y % 100), 2);
    std::memcpy(out + 4, kPairs + 2 * m, 2);
    std::memcpy(out + 6, kPairs + 2 * day, 2);
}

// The eight bytes of a date field: yyyymmdd, blanks for the empty date.
inline void putDateText(rt::Date d, char* out) {
    if (d.empty()) {
        std::memset(out, ' ', 8);
        return;
    }
    int y = 0, m = 0, day = 0;
    d.toYMD(y, m, day);
    putDateDigits(y, m, day, out);
}

inline std::string dateText(rt::Date d) {
    std::string s(8, ' ');
    putDateText(d, s.data());
    return s;
}

inline rt::Date parseDate(const char* p) {
    int v[8];
    for (int i = 0; i < 8; ++i) {
        if (p[i] < '0' || p[i] > '9') return rt::Date();
        v[i] = p[i] - '0';
    }
    return rt::Date::fromYMD(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

// The stores of a record, written once for the table and for a record builder, so that both
// make the same bytes. A host derives from RecordFormat and gives:
//   char* storeRecord()   the record a store goes into; null where none may be written
//   bool refuse()         false, with the reason why none may be written
//   void changed()        the record has a field changed (marked as the store is made)
//   void fieldPut()       a field of the record has been stored
//   bool putMemoText(int index, std::string text)   a memo field's text
namespace stores {

inline int significantDigits(std::string_view t) {
    int digits = 0;
    for (char c : t)
        if ((c >= '1' && c <= '9') || (c == '0' && digits > 0)) ++digits;
    return digits;
}

template <class Host>
bool encode(Host& h, char* record, int index, const rt::Value& value) {
    const FieldInfo& f = h.fields[static_cast<size_t>(index)];
    char* p = record + h.offsets[static_cast<size_t>(index)];
    const size_t len = static_cast<size_t>(f.length);
    const bool vfp = h.vfp;
    auto typeError = [&]() {
        return h.fail(std::string("a value of type ") + value.valType() + " does not go into the field " + f.name +
                      " of type " + f.type);
    };
    if (value.isNil() && f.type != 'I' && f.type != 'Y' && f.type != 'T' && !(f.type == 'B' && vfp)) {
        std::memset(p, ' ', len);
        return true;
    }
    switch (f.type) {
    case 'C': {
        if (!value.isString()) return typeError();
        // Straight into the record: this runs for every text field of every record.
        h.recoder.toField(value.str(), p, len);
        return true;
    }
    case 'N':
    case 'F': {
        if (!value.isNumber()) return typeError();
        db::FormatNumberField(value.num(), f.length, f.decimals, p);
        return true;
    }
    case 'D': {
        if (!value.isDate() || len != 8) return typeError();
        putDateText(value.date(), p);
        return true;
    }
    case 'L':
        if (!value.isLogical()) return typeError();
        *p = value.log() ? 'T' : 'F';
        return true;
    case 'I': {
        if (!value.isNumber() || len != 4) return typeError();
        const double r = std::round(value.num());
        if (!(r >= -2147483648.0 && r <= 2147483647.0)) return h.fail("the number does not fit the field " + f.name);
        io::putLe32(reinterpret_cast<unsigned char*>(p), static_cast<uint32_t>(static_cast<int32_t>(r)));
        return true;
    }
    case 'Y': {
        if (!value.isNumber() || len != 8) return typeError();
        const double r = std::round(value.num() * 10000.0);
        if (!(r >= -9.2e18 && r <= 9.2e18)) return h.fail("the number does not fit the field " + f.name);
        io::putLe64(reinterpret_cast<unsigned char*>(p), static_cast<uint64_t>(static_cast<int64_t>(r)));
        return true;
    }
    default:
        break;
    }
    if (f.type == 'B' && vfp && len == 8) {
        if (!value.isNumber()) return typeError();
        const double v = value.num();
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        io::putLe64(reinterpret_cast<unsigned char*>(p), bits);
        return true;
    }
    if (f.type == 'M' && (len == 10 || len == 4)) {
        if (!value.isString()) return typeError();
        return h.putMemoText(index, value.str());
    }
    return h.fail(std::string("fields of type ") + f.type + " cannot be written");
}

template <class Host>
bool putValue(Host& h, const rt::Value& field, const rt::Value& value) {
    char* record = h.storeRecord();
    if (!record) return h.refuse();
    const int i = h.fieldIndex(field);
    if (i < 0) return h.fail("the table has no field " + h.fieldText(field));
    if (!encode(h, record, i, value)) return false;
    h.changed();
    h.fieldPut();
    return true;
}

template <class Host>
bool putValue(Host& h, int number, const rt::Value& value) {
    char* record = h.storeRecord();
    if (!record || number < 1 || number > static_cast<int>(h.fields.size()))
        return putValue(h, rt::Value(number), value);  // says why it cannot
    if (!encode(h, record, number - 1, value)) return false;
    h.changed();
    h.fieldPut();
    return true;
}

// The bytes of field `number` for a typed store of `type`, the record marked changed; null
// where the store must go the general way.
template <class Host>
char* typedField(Host& h, int number, char type) {
    char* record = h.storeRecord();
    if (!record || number < 1 || number > static_cast<int>(h.fields.size())) return nullptr;
    const size_t i = static_cast<size_t>(number - 1);
    if (h.fields[i].type != type && !(type == 'N' && h.fields[i].type == 'F')) return nullptr;
    if (type == 'D' && h.fields[i].length != 8) return nullptr;
    h.changed();
    return record + h.offsets[i];
}

template <class Host>
bool putString(Host& h, int number, std::string_view text) {
    char* p = typedField(h, number, 'C');
    if (!p) return putValue(h, rt::Value(number), rt::Value(text));
    h.recoder.toField(text, p, static_cast<size_t>(h.fields[static_cast<size_t>(number - 1)].length));
    h.fieldPut();
    return true;
}

template <class Host>
bool putNumber(Host& h, int number, double value) {
    char* p = typedField(h, number, 'N');
    if (!p) return putValue(h, rt::Value(number), rt::Value(value));
    const FieldInfo& f = h.fields[static_cast<size_t>(number - 1)];
    db::FormatNumberField(value, f.length, f.decimals, p);
    h.fieldPut();
    return true;
}

template <class Host>
bool putDate(Host& h, int number, rt::Date date) {
    char* p = typedField(h, number, 'D');
    if (!p) return putValue(h, rt::Value(number), rt::Value(date));
    putDateText(date, p);
    h.fieldPut();
    return true;
}

template <class Host>
bool putDate(Host& h, int number, int year, int month, int day) {
    char* p = rt::Date::valid(year, month, day) ? typedField(h, number, 'D') : nullptr;
    if (!p) return putDate(h, number, rt::Date::fromYMD(year, month, day));
    putDateDigits(year, month, day, p);
    h.fieldPut();
    return true;
}

template <class Host>
bool putLogical(Host& h, int number, bool value) {
    char* p = typedField(h, number, 'L');
    if (!p) return putValue(h, rt::Value(number), rt::Value(value));
    *p = value ? 'T' : 'F';
    h.fieldPut();
    return true;
}

template <class Host>
bool putBytes(Host& h, int number, std::string_view bytes) {
    if (!h.storeRecord() || number < 1 || number > static_cast<int>(h.fields.size()))
        return putValue(h, rt::Value(number), rt::Value(bytes));  // says why it cannot
    const FieldInfo& f = h.fields[static_cast<size_t>(number - 1)];
    char* p = static_cast<size_t>(f.length) == bytes.size() &&
                      (f.type == 'C' || f.type == 'N' || f.type == 'F' || f.type == 'D' || f.type == 'L')
                  ? typedField(h, number, f.type)
                  : nullptr;
    if (!p) return h.fail("the bytes do not fit the field " + f.name);
    std::memcpy(p, bytes.data(), bytes.size());
    h.fieldPut();
    return true;
}

template <class Host>
bool putNumberText(Host& h, int number, std::string_view text) {
    char* record = h.storeRecord();
    if (!record) return h.refuse();
    if (number < 1 || number > static_cast<int>(h.fields.size()))
        return h.fail("the table has no field " + std::to_string(number));
    const size_t i = static_cast<size_t>(number - 1);
    const FieldInfo& f = h.fields[i];
    if ((f.type != 'N' && f.type != 'F') || !db::IsNumberText(text))
        return h.fail("the text \"" + std::string(text) + "\" is no number for the field " + f.name);
    char* p = record + h.offsets[i];
    const size_t len = static_cast<size_t>(f.length);
    const size_t point = text.find('.');
    const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(text.size() - point - 1);
    bool asItStands = text.size() <= len && decimals == f.decimals && (decimals > 0 || point == std::string_view::npos);
    if (!asItStands) {
        db::FormatNumberField(db::ParseNumberField(text.data(), text.size()), f.length, f.decimals, p);
        // Where the field's form would drop digits the text has (more decimals than the field
        // declares, more than a double keeps) or does not fit (".1234" in N(5,4), "12345678"
        // in N(8,2), as other writers store them), the text goes in as it stands if it fits:
        // it reads back as the same number.
        asItStands = text.size() <= len && (decimals > f.decimals || significantDigits(text) > 15 || p[0] == '*');
    }
    if (asItStands) {
        std::memset(p, ' ', len - text.size());
        std::memcpy(p + len - text.size(), text.data(), text.size());
    }
    h.changed();
    h.fieldPut();
    return true;
}

}  // namespace stores
}  // namespace db
