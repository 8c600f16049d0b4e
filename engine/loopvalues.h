#pragma once
// What the record loops read of a record: a text value without its blanks, and the values of a
// dBase input's current record for the output fields, taken alike by the stretches that write
// them (engine/textstretch.cpp, engine/tablestretch.cpp) and by the SDF width pass that
// measures them (engine/sdfwidthpass.cpp).
#include <string>
#include <string_view>
#include <vector>

#include "engine/csvline.h"
#include "engine/fieldstructure.h"
#include "engine/numbertext.h"
#include "engine/tablefields.h"
#include "platform/db/dbserver.h"

namespace engine::loop {

inline std::string_view trimBlanks(std::string_view v) {
    size_t b = v.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    size_t e = v.find_last_not_of(' ');
    return v.substr(b, e - b + 1);
}

// Field numbers (1-based) of the output fields in a table; 0 for a name it lacks. A field of
// the input table is found by its own number (two fields may share a name), one of the output
// table by its name.
inline std::vector<int> fieldNumbers(db::DBSERVER& table, const FieldStructure& fields, bool input) {
    std::vector<int> numbers;
    numbers.reserve(fields.size());
    for (const auto& f : fields) numbers.push_back(input ? tableFieldNumber(f, table) : table.FIELDPOS(f.name));
    return numbers;
}

// The values of a dBase input's current record for the output fields. A number goes as the
// text it is written as wherever the table holds one (tableNumberText): the field's own text,
// or the exact text of a binary integer, currency or double; a double carried in a text field
// as its shortest text; anything else as the value the table gives.
class TableValues {
public:
    TableValues(db::DBSERVER& table, const FieldStructure& fields)
        : table_(table), fields_(fields), numbers_(fieldNumbers(table, fields, true)), types_(fields.size(), ' ') {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (numbers_[i] <= 0) continue;
            types_[i] = table.fields()[static_cast<size_t>(numbers_[i] - 1)].type;
            const bool toNumber = fields[i].type == "N" || fields[i].type == "F";
            const char t = types_[i];
            if (toNumber && (t == 'N' || t == 'F'))
                sources_.push_back(Source::NumberField);
            else if (toNumber && (t == 'I' || t == 'Y' || t == 'B'))
                sources_.push_back(Source::ExactNumber);
            else if (fields[i].type == "C" && t == 'B')
                sources_.push_back(Source::DoubleText);
            else if (fields[i].type == "L" && t == 'L')
                sources_.push_back(Source::Logical);
            else
                sources_.push_back(Source::Value);
        }
        sources_.resize(fields.size(), Source::Value);
    }

    rt::Value operator()(size_t i) {
        const int no = numbers_[i];
        if (no <= 0) return {};
        switch (sources_[i]) {
        case Source::NumberField:
        case Source::ExactNumber: {
            if (sources_[i] == Source::ExactNumber) exact_ = table_.NUMBERTEXT(no);
            const std::string_view stored = sources_[i] == Source::ExactNumber ? std::string_view(exact_) : table_.FIELDBYTES(no);
            std::string_view text;
            switch (tableNumberText(stored, fields_[i].length, fields_[i].decimals, scratch_, text)) {
            case TableNumber::None: return {};
            case TableNumber::Text: return rt::Value(text);
            case TableNumber::Value: break;
            }
            break;
        }
        case Source::DoubleText: return rt::Value(shortestText(table_.FIELDGET(no).num()));
        case Source::Logical: {
            // A logical neither true nor false ("?", a blank) is unset: its byte, as a text.
            const std::string_view b = table_.FIELDBYTES(no);
            if (!b.empty() && !isSetLogical(b[0])) return rt::Value(b.substr(0, 1));
            break;
        }
        case Source::Value: break;
        }
        return table_.FIELDGET(no);
    }

    const std::vector<int>& numbers() const { return numbers_; }
    // The table's type letter of each output field (' ' for a field it lacks).
    const std::string& types() const { return types_; }

private:
    enum class Source : char { Value, NumberField, ExactNumber, DoubleText, Logical };
    db::DBSERVER& table_;
    const FieldStructure& fields_;
    std::vector<int> numbers_;
    std::string types_;
    std::vector<Source> sources_;
    std::string exact_, scratch_;
};

}  // namespace engine::loop
