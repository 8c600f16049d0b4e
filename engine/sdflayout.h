#pragma once
// How this program lays out the fields of an SDF file it writes: one description that the
// writer follows (the record lines, engine/sdfline.cpp; the widths, engine/sdfwidths.cpp; the
// header line and the SQL script, engine/header.cpp) and that the reader takes for the way this
// program's own files are cut, so that a change to the one reaches the other.
//
// - A field starts at its name: the header line gives each name from its field's first column.
// - Text stands left-aligned from the field's first column; numbers and dates right-aligned to
//   its last column; a logical takes three columns (".T.", ".F.", or three blanks unset), a date
//   ten ("dd.mm.yyyy").
// - Plain mode lays the fields side by side; blank-separated and optimised mode put one blank
//   after every field but the last (the blank option of the reader).
// - Names are the table's, in capitals: A to Z, digits and "_" (a text input's header words made
//   so, a dBase table's names upper-cased).
// - A name is cut to its room: in plain mode the field's width less one, the blank after the
//   name taking the field's last column, and the last field its whole width; so a field one
//   column wide that is not the last gets a lone blank and no name (sdfNameless). In the modes
//   with a blank the name takes the field's width, and in optimised mode the last text or
//   number field's name one column more (the optimised header).
// - In optimised mode a text field drops the leading blanks all its values share; a text field
//   left with no column is left out of the line, the header line and the script.
#include <algorithm>
#include <cstddef>
#include <string_view>

#include "engine/fieldstructure.h"
#include "engine/sdfline.h"

namespace engine {

constexpr int kSdfDateWidth = 10;    // "dd.mm.yyyy"
constexpr int kSdfLogicalWidth = 3;  // ".T.", ".F."

// Whether one blank follows every field but the last.
inline bool sdfSeparated(SdfMode mode) { return mode != SdfMode::Plain; }

// How a field's value stands in its column.
enum class SdfAlign { Left, Right };
inline SdfAlign sdfAlign(const FieldDef& f) { return f.type == "N" || f.type == "D" ? SdfAlign::Right : SdfAlign::Left; }

// Whether the lines give a field of this type a column at all (a memo, or a type the program
// does not convert, is left out).
inline bool sdfWritesType(const FieldDef& f) { return f.type == "C" || f.type == "N" || f.type == "L" || f.type == "D"; }

// The columns of a date: the ten of "dd.mm.yyyy", or a text input's wider field with the date
// right-aligned in it (a report's dates under a wider word); never fewer, which would cut the
// year of a date read from a narrower column ("1.2.2020").
inline int sdfDateWidth(const FieldDef& f) { return std::max(f.length, kSdfDateWidth); }

// The width the width pass gave field i (its length where it gave none).
inline int sdfMeasured(const FieldDef& f, size_t i, const SdfWidths& w) {
    return i < w.max.size() ? w.max[i] : f.length;
}

// The leading blanks optimised mode drops from every value of text field i.
inline int sdfLead(size_t i, const SdfWidths& w, SdfMode mode) {
    return mode == SdfMode::Optimised && i < w.lead.size() ? w.lead[i] : 0;
}

// The columns field i's values take in a line, without the separating blank; `table` for the
// values of a dBase input (typed), else a text input's. A text field of 0 columns or less in
// optimised mode is left out of the line (sdfLeftOut).
inline int sdfColumnWidth(const FieldDef& f, size_t i, const SdfWidths& w, SdfMode mode, bool table) {
    if (f.type == "L") return kSdfLogicalWidth;
    if (f.type == "D") return sdfDateWidth(f);
    // a table's field in plain mode keeps its length, whatever the width pass gave
    const int width = table && mode == SdfMode::Plain ? f.length : sdfMeasured(f, i, w);
    return f.type == "C" ? width - sdfLead(i, w, mode) : width;
}

// Whether optimised mode leaves field i out: a text field whose values leave no column.
inline bool sdfLeftOut(const FieldDef& f, size_t i, const SdfWidths& w, SdfMode mode) {
    return mode == SdfMode::Optimised && f.type == "C" && sdfMeasured(f, i, w) - sdfLead(i, w, mode) <= 0;
}

// Field i of `fields` in the header line: the columns its name may take (cut or padded to
// them) and whether a blank follows it. False where the field has no entry there (a type the
// lines leave out, a text field optimised mode leaves out).
struct SdfNameRoom {
    int room = 0;
    bool blank = true;
};
inline bool sdfNameRoom(const FieldStructure& fields, size_t i, const SdfWidths& w, SdfMode mode, SdfNameRoom& out) {
    const FieldDef& f = fields[i];
    const bool last = i + 1 == fields.size();
    out = {};
    if (f.type == "C" || f.type == "N") {
        if (sdfLeftOut(f, i, w, mode)) return false;
        const int width = sdfMeasured(f, i, w);
        if (mode == SdfMode::Optimised) {
            out.room = (f.type == "C" ? width - sdfLead(i, w, mode) : width) + (last ? 1 : 0);
        } else if (mode == SdfMode::Blank) {
            out.room = width;
        } else {
            out.room = last ? width : width - 1;
            out.blank = !last;
        }
        return true;
    }
    if (f.type == "L" || f.type == "D") {
        const int width = f.type == "L" ? kSdfLogicalWidth : sdfDateWidth(f);
        out.room = mode == SdfMode::Plain && !last ? width - 1 : width;
        out.blank = sdfSeparated(mode) || !last;
        return true;
    }
    return false;
}

// Field i written plain with a header line is one column wide and not the last: its header
// entry is a lone blank, without a name. Where such a field holds a character, the header line
// does not show which field that character belongs to.
inline bool sdfNameless(const FieldStructure& fields, size_t i, const SdfWidths& widths, SdfMode mode) {
    if (mode != SdfMode::Plain || i + 1 >= fields.size()) return false;
    const FieldDef& f = fields[i];
    return (f.type == "C" || f.type == "N") && sdfMeasured(f, i, widths) == 1;
}

// The reader's side of the numbers: the writer gives a number as the runtime's Str gives it,
// never with a zero before its first digit ("05", "-07.50"); a column holding one is not the
// number field it seems, or not laid out here.
inline bool sdfZeroLed(std::string_view number) {
    const size_t d = !number.empty() && (number[0] == '-' || number[0] == '+') ? 1 : 0;
    return number.size() > d + 1 && number[d] == '0' && number[d + 1] >= '0' && number[d + 1] <= '9';
}

// Nor with its decimal point first (".83", "-.5"): Str gives "0.83".
inline bool sdfBareDecimal(std::string_view number) {
    const size_t d = !number.empty() && (number[0] == '-' || number[0] == '+') ? 1 : 0;
    return number.size() > d && (number[d] == '.' || number[d] == ',');
}

// The reader's side of the decimals: the writer gives every number of a field with the field's
// decimals ("2.40", never "2.4" beside "678.39"); numbers of one column with different counts of
// decimals are not one number field of it.
inline int sdfDecimals(std::string_view number) {
    const size_t point = number.find_last_of(".,");
    return point == std::string_view::npos ? 0 : static_cast<int>(number.size() - point - 1);
}

// How many fields without header word the reader takes to follow one another before a name:
// more would be a table of flags, which no header line can show.
inline constexpr int kSdfMostNameless = 3;

// The reader's side of the names: a header line holding a small letter is no header line of
// this program's, nor taken for one where its first name stands after more blanks than the
// fields without name the reader takes to lead a line (a report that right-aligns its words,
// "    BEGIN   CODE").
inline bool sdfHeaderMayBeOwn(std::string_view header) {
    const size_t first = header.find_first_not_of(' ');
    return (first == std::string_view::npos || first <= static_cast<size_t>(kSdfMostNameless)) &&
           std::none_of(header.begin(), header.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The reader's side: a field of a file this program wrote, cut from its header line. Its
// word starts at column `word` (from 0), the next field's at `next` (-1 for the last field,
// which runs to the line's end); with a blank between the fields (`separated`, the reader's
// blank option) the column before the next word is that blank and belongs to no field.
struct SdfCut {
    int start = 0;
    int width = 0;  // -1: to the line's end
};
inline SdfCut sdfCutAtWords(int word, int next, bool separated) {
    if (next < 0) return {word, -1};
    return {word, next - word - (separated ? 1 : 0)};
}

// The reader's side of sdfNameless: in plain mode the header line gives each nameless field a
// lone blank right after the name before it, so the last `nameless` columns before the next
// word may be that many fields one column wide, and the named field ends before them.
inline SdfCut sdfCutBeforeNameless(SdfCut cut, int nameless) { return {cut.start, cut.width - nameless}; }

// Whether a value standing in columns [a, z] (from 0, inclusive) of its line stands in a field
// cut at [cut.start, cut.start + cut.width) as this program writes a value aligned so: text
// from the field's first column (`lead` columns later where a table's text keeps leading
// blanks), a number or date ending at the field's last column (for the last field, whose end
// the header line does not show, anywhere), a logical in the field's first three columns.
inline bool sdfStandsAsWritten(SdfAlign align, bool logical, int a, int z, SdfCut cut, int lead = 0) {
    const int end = cut.width < 0 ? -1 : cut.start + cut.width - 1;
    if (a < cut.start || (end >= 0 && z > end)) return false;
    if (logical) return a == cut.start + lead && z - a + 1 <= kSdfLogicalWidth;
    if (align == SdfAlign::Left) return a == cut.start + lead;
    return end < 0 || z == end;
}

}  // namespace engine
