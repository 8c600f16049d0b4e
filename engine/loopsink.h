#pragma once
// The output side of the record loops: a record's line or table record built and written,
// shared by the loop (engine/loops.cpp) and the stretches of its records
// (engine/textstretch.cpp, engine/tablestretch.cpp).
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/csvline.h"
#include "engine/lineio.h"
#include "engine/loops.h"
#include "engine/numbertext.h"
#include "engine/sdflayout.h"
#include "engine/sdfline.h"
#include "platform/db/dbserver.h"
#include "platform/db/numberfield.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/numbers.h"

namespace engine::loop {

// The number text with its first "," made "." when the input writes a decimal comma.
inline std::string_view withPoint(std::string_view v, bool decComma, std::string& scratch) {
    const size_t comma = decComma ? v.find(',') : std::string_view::npos;
    if (comma == std::string_view::npos) return v;
    scratch.assign(v);
    scratch[comma] = '.';
    return scratch;
}

inline char separatorChar(const std::string& s) { return s.empty() ? ';' : s[0]; }

inline CsvFrame csvFrame(const Options& o) {
    if (o.outFrameAll) return CsvFrame::All;
    if (o.outFrameText) return CsvFrame::Text;
    return CsvFrame::None;
}

// The output side of a run: builds each record's line or table record and writes it. `Table`
// is the output table (db::DBSERVER), or on a worker the records built for it away from it
// (db::RecordBuilder), which the pass's writer thread appends in order; a text output's lines go to the
// writer, a file's or, on a worker, one in memory.
template <class Table>
class Sink {
public:
    static constexpr bool kTable = std::is_same_v<Table, db::DBSERVER>;

    Sink(const LoopJob& job, LineWriter* writer, int64_t startBytes, Table* table, const SdfWidths& widths)
        : job_(job), writer_(writer), startBytes_(startBytes), table_(table), widths_(widths),
          format_(job.options.outFormat) {
        const Options& o = job.options;
        csv_.separator = separatorChar(o.outSeparator);
        csv_.frame = csvFrame(o);
        csv_.inDecComma = o.inDecComma;
        csv_.outDecComma = o.outDecComma;
        csv_.outBytes = byteRecoding(workingEncoding(o), o.outCharset);
        if (format_ == Format::CSV) csv_.replaced = &replaced_;
        if (format_ == Format::SDF) sdf_.replaced = &replaced_;
        csv_.wide = &wide_;
        sdf_.wide = &wide_;
        sdf_.mode = sdfMode(o.outOptiSDF, o.outBlankSDF);
        sdf_.inDecComma = o.inDecComma;
        sdf_.outDecComma = o.outDecComma;
        sdf_.characters = countsCharacters(o);
        if (format_ == Format::SDF && o.outHeader)
            for (size_t i = 0; i < job.out.fields.size(); ++i)
                if (sdfNameless(job.out.fields, i, widths, sdf_.mode)) {
                    nameless_.resize(job.out.fields.size(), 0);
                    nameless_[i] = 1;
                }
        held_.assign(nameless_.size(), 0);
        if (format_ == Format::DBF && table_) {
            for (const auto& f : job.out.fields) numbers_.push_back(table_->FIELDPOS(f.name));
            // One letter per field: "N", "D" and "L" take their typed stores, the rest text.
            for (const FieldDef& f : job.out.fields) types_.push_back(f.type.size() == 1 ? f.type[0] : 'C');
            // The header's count is written with the buffered records, not per record.
            if constexpr (kTable) table_->DEFERCOUNT(true);
        }
        line_.reserve(1024);
    }

    // The count of characters the CSV frame rules or the SDF line replaced; null for a table.
    const uint64_t* replacements() const { return format_ == Format::DBF ? nullptr : &replaced_; }
    // The numbers written so far as asterisks, as they did not fit their field's length.
    uint64_t wideNumbers() const { return wide_; }
    // Per output field, whether it is written without a name in the header line and held a
    // character in a line written since the last call (empty where no field is so written).
    std::vector<char> takeNamelessHeld() {
        std::vector<char> held = held_;
        std::fill(held_.begin(), held_.end(), 0);
        return held;
    }

    // A text input's record: the trimmed value of each output field.
    bool writeText(const std::vector<std::string_view>& values) {
        const FieldStructure& fields = job_.out.fields;
        if (format_ == Format::DBF) {
            if (!table_->APPEND()) return fail("APPEND");
            const bool sdfIn = job_.options.inFormat == Format::SDF;
            Table& table = *table_;
            for (size_t i = 0; i < fields.size(); ++i) {
                const int no = i < numbers_.size() ? numbers_[i] : 0;
                if (no <= 0) return fail("FIELDPUT " + fields[i].name);
                const std::string_view v = values[i];
                bool ok;
                switch (types_[i]) {
                case 'N': {
                    // An empty value is no number: the field stays empty, as the new record has it.
                    if (v.empty()) {
                        ok = true;
                        break;
                    }
                    const std::string_view text =
                        withPoint(v, job_.options.inDecComma && (sdfIn || fields[i].decimals > 0), scratch_);
                    // A number written as the field would write it goes in as it stands.
                    if (text.size() <= static_cast<size_t>(fields[i].length) &&
                        isPlainNumberText(text, fields[i].decimals))
                        ok = table.PUTNUMBERTEXT(no, text);
                    else
                        ok = table.PUTNUMBER(no, rt::Val(text));
                    ok = ok && countWide(no);
                    break;
                }
                case 'D': {
                    int y, m, d;
                    ok = rt::CToDParts(v, y, m, d) ? table.PUTDATE(no, y, m, d) : table.PUTDATE(no, rt::Date());
                    break;
                }
                case 'L': ok = table.PUTLOGICAL(no, v == ".T."); break;
                default: ok = table.PUTSTRING(no, v); break;
                }
                if (!ok) return fail("FIELDPUT " + fields[i].name);
            }
            return true;
        }
        line_.clear();
        if (format_ == Format::CSV) {
            for (size_t i = 0; i < fields.size(); ++i) appendCsvText(line_, fields[i], values[i], csv_);
            finishCsvLine(line_);
        } else {
            for (size_t i = 0; i < fields.size(); ++i) {
                const size_t at = line_.size();
                appendSdfText(line_, fields[i], i, values[i], widths_, sdf_);
                noteNameless(i, at);
            }
            finishSdfLine(line_, sdf_);
        }
        return writeLine(line_);
    }

    // A dBase input's record, fetched field by field.
    bool writeTyped(const std::vector<rt::Value>& values) {
        const FieldStructure& fields = job_.out.fields;
        if (format_ == Format::DBF) {
            if (!table_->APPEND()) return fail("APPEND");
            for (size_t i = 0; i < fields.size(); ++i)
                if (!put(i, values[i])) return false;
            return true;
        }
        line_.clear();
        if (format_ == Format::CSV) {
            for (size_t i = 0; i < fields.size(); ++i) appendCsvTyped(line_, fields[i], values[i], csv_);
            finishCsvLine(line_);
        } else {
            for (size_t i = 0; i < fields.size(); ++i) {
                const size_t at = line_.size();
                appendSdfTyped(line_, fields[i], i, values[i], widths_, sdf_);
                noteNameless(i, at);
            }
            finishSdfLine(line_, sdf_);
        }
        return writeLine(line_);
    }

    // A dBase input's record for a CSV output, each field from its bytes in the record where
    // that gives the same text, else from its value (`valueOf(i)`); writeBuilt() writes it.
    template <typename ValueOf>
    void buildTableCsv(db::DBSERVER& table, const std::vector<int>& numbers, const std::string& tableTypes,
                       ValueOf& valueOf) {
        const FieldStructure& fields = job_.out.fields;
        line_.clear();
        const size_t n = fields.size();
        const int* number = numbers.data();
        const char* type = tableTypes.data();
        const FieldDef* field = fields.data();
        for (size_t i = 0; i < n; ++i) {
            if (number[i] > 0 && appendCsvRaw(line_, field[i], type[i], table.FIELDBYTES(number[i]), csv_)) continue;
            appendCsvTyped(line_, field[i], valueOf(i), csv_);
        }
        finishCsvLine(line_);
    }
    bool writeBuilt() { return writeLine(line_); }

    // Which fields of a dBase input may go into this dBase output as their bytes: the same
    // type, length and decimals on both sides, and for text the same code page.
    void prepareTableDbf(db::DBSERVER& in, const std::vector<int>& inNumbers) {
        const FieldStructure& fields = job_.out.fields;
        rawDbf_.assign(fields.size(), 0);
        if (format_ != Format::DBF || !table_) return;
        const bool sameText = in.CODEPAGE() == table_->CODEPAGE();
        for (size_t i = 0; i < fields.size(); ++i) {
            if (inNumbers[i] <= 0 || i >= numbers_.size() || numbers_[i] <= 0) continue;
            const db::FieldInfo& a = in.fields()[static_cast<size_t>(inNumbers[i] - 1)];
            const db::FieldInfo& b = table_->fields()[static_cast<size_t>(numbers_[i] - 1)];
            if (a.type == b.type && a.length == b.length && a.decimals == b.decimals &&
                ((a.type == 'C' && sameText) || a.type == 'N' || a.type == 'D' || a.type == 'L'))
                rawDbf_[i] = a.type;
        }
    }
    // Whether field i of the input's current record goes over as its bytes; `bytes` receives
    // what to store (a number's trimmed text, right-aligned when it is stored).
    bool rawDbfField(size_t i, std::string_view record, std::string_view& bytes) const {
        switch (rawDbf_[i]) {
        case 'C': bytes = record; return true;
        case 'N': {
            // The same field on both sides: a number text of any form goes over as it stands
            // (other writers store ".1234", "123456.5" in N(8,2), more decimals than declared),
            // its padding of blanks or NULs made blanks.
            bytes = trimPadding(record);
            return bytes.empty() || db::IsNumberText(bytes);
        }
        case 'D':
            bytes = record;
            return !rt::SToD(record).empty();  // a valid date reads and writes back as these bytes
        case 'L': bytes = record; return record == "T" || record == "F" || (record.size() == 1 && !isSetLogical(record[0]));
        default: return false;
        }
    }
    // A dBase input's record for this dBase output: the fields that go over as their bytes,
    // the others through their values (`values`, filled by the caller for the fields where
    // `raw[i]` is false).
    bool writeTableDbf(const std::vector<std::string_view>& bytes, const std::vector<char>& raw,
                       const std::vector<rt::Value>& values) {
        const FieldStructure& fields = job_.out.fields;
        Table& table = *table_;
        if (!table.APPEND()) return fail("APPEND");
        for (size_t i = 0; i < fields.size(); ++i) {
            if (!raw[i]) {
                if (!put(i, values[i])) return false;
                continue;
            }
            bool ok;
            if (rawDbf_[i] == 'N') {
                // The number text right-aligned in blanks, as the field held it; an empty
                // number field stays empty.
                const size_t len = static_cast<size_t>(table.fields()[static_cast<size_t>(numbers_[i] - 1)].length);
                padded_.assign(len - std::min(len, bytes[i].size()), ' ');
                padded_ += bytes[i];
                ok = table.PUTBYTES(numbers_[i], padded_);
            } else {
                ok = table.PUTBYTES(numbers_[i], bytes[i]);
            }
            if (!ok) return fail("FIELDPUT " + fields[i].name);
        }
        return true;
    }
    bool hasRawDbf() const { return std::any_of(rawDbf_.begin(), rawDbf_.end(), [](char c) { return c != 0; }); }

    bool writeLine(std::string_view line) {
        if (!writer_->write(line)) return fail("write");
        return true;
    }

    bool flush() {
        if (writer_ && !writer_->flush()) return fail("write");
        if constexpr (kTable) {
            if (table_) {
                table_->DEFERCOUNT(false);
                if (!table_->COMMIT()) return fail("COMMIT");
            }
        }
        return true;
    }

    // The position of a text output: what it held before the run plus what was written.
    int64_t position() const { return startBytes_ + static_cast<int64_t>(writer_->bytes()); }
    LineWriter* writer() const { return writer_; }
    Table* table() const { return table_; }

    const std::string& error() const { return error_; }
    // Keeps the first error of the run: `what` failed, with the output table's reason.
    bool fail(const std::string& what) {
        if (error_.empty()) {
            error_ = what;
            if (table_ && !table_->Status().empty()) error_ += ": " + table_->Status();
        }
        return false;
    }
    // Keeps an error a worker's sink had, as it stands.
    void keepError(const std::string& error) {
        if (error_.empty()) error_ = error;
    }

private:
    bool put(size_t i, const rt::Value& value) {
        if (i >= numbers_.size() || numbers_[i] <= 0) return fail("FIELDPUT " + job_.out.fields[i].name);
        const std::string& type = job_.out.fields[i].type;
        bool ok;
        if (value.isString() && (type == "N" || type == "F")) {
            // A number's exact text (more digits than a double keeps) is stored as such; a text
            // of another form the field holds only as it stands ("1e5" in N(5,0)) goes in so.
            ok = (db::IsNumberText(value.str()) ? table_->PUTNUMBERTEXT(numbers_[i], value.str())
                                                : putRightAligned(i, value.str())) &&
                 countWide(numbers_[i]);
        } else if (value.isNumber() && (type == "N" || type == "F")) {
            ok = table_->FIELDPUT(numbers_[i], value) && countWide(numbers_[i]);
        } else if (value.isString() && type == "L") {
            ok = table_->PUTBYTES(numbers_[i], value.str());  // an unset logical keeps its byte
        } else {
            ok = table_->FIELDPUT(numbers_[i], value);
        }
        if (!ok) return fail("FIELDPUT " + job_.out.fields[i].name);
        return true;
    }
    // A number the output table's field is too narrow for is stored as asterisks: counted.
    bool countWide(int number) {
        const std::string_view stored = table_->FIELDBYTES(number);
        if (!stored.empty() && stored[0] == '*') ++wide_;
        return true;
    }
    bool putRightAligned(size_t i, const std::string& text) {
        const size_t len = static_cast<size_t>(table_->fields()[static_cast<size_t>(numbers_[i] - 1)].length);
        if (text.size() > len) return table_->PUTNUMBER(numbers_[i], db::ParseNumberField(text.data(), text.size()));
        padded_.assign(len - text.size(), ' ');
        padded_ += text;
        return table_->PUTBYTES(numbers_[i], padded_);
    }
    // Field i, appended to the line from `at` on: a character in a column without a name.
    void noteNameless(size_t i, size_t at) {
        if (i < nameless_.size() && nameless_[i] && at < line_.size() && line_[at] != ' ') held_[i] = 1;
    }
    const LoopJob& job_;
    LineWriter* writer_;
    int64_t startBytes_;
    Table* table_;
    const SdfWidths& widths_;
    Format format_;
    CsvLineOptions csv_;
    uint64_t replaced_ = 0;  // characters of text values the CSV frame rules or the SDF line replaced
    uint64_t wide_ = 0;      // numbers written as asterisks
    SdfLineOptions sdf_;
    std::vector<char> nameless_, held_;  // per field: written without a name; held a character
    std::vector<int> numbers_;
    std::string types_;
    std::vector<char> rawDbf_;  // per field: its type letter where it goes over as its bytes
    std::string line_;
    std::string scratch_, padded_;
    std::string error_;
};

}  // namespace engine::loop
