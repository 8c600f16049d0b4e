#pragma once
// The words of an SDF line and the kinds of their values, shared by every reading of a file
// with a header line.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/analysis.h"

namespace engine::sdf {

// A blank-separated word of a line: its first and last byte, from 0.
struct Span {
    int a;
    int z;
};
void spansOf(std::string_view line, std::vector<Span>& out);

constexpr int kOpen = INT_MAX;


// The kind of a value (without its outer blanks) as a column's values are compared: a number
// (sign, digits, one decimal point or comma), a date (day, month and year between points), or
// text. A value of several numbers ("2 799") is text.
enum class Kind { Number, Date, Text };
Kind kindOf(std::string_view v);

constexpr int kLead = 1, kGroup = 2;
// Whether a word may lead a number of digit groups (one to three digits, a sign before them:
// kLead) or be one of its groups after the first (three digits, the decimals after the last:
// kGroup).
int digitGroup(std::string_view w);

// The cuts a column's values leave possible on one side: field i+1 starts at a byte from lo
// to hi.
struct Range {
    int lo = 0;
    int hi = kOpen;
    void keep(int l, int h) {
        lo = std::max(lo, l);
        hi = std::min(hi, h);
    }
};

enum Align { kLeft = 0, kRight = 1, kOther = 2 };

std::vector<std::string_view> words(std::string_view line);

// What the lines of one stretch of a file gave, merged after what the lines before it gave, for
// the passes read in blocks: a mask of columns ('*' where some line uses one); the column every
// line so far shares (-1 before the first line, -2 once two differ); the first line that shows
// something (0 for none), the later stretch counting its lines from `offset` + 1.
inline void addMask(std::string& mask, const std::string& later) {
    if (mask.size() < later.size()) mask.resize(later.size(), ' ');
    for (size_t j = 0; j < later.size(); ++j)
        if (later[j] == '*') mask[j] = '*';
}
inline int sameColumn(int before, int later) {
    if (before == -1) return later;
    if (later == -1) return before;
    return before == later ? before : -2;
}
inline void firstLine(long& before, long later, long offset) {
    if (!before && later) before = later + offset;
}

// A line's bytes from column a up to z (kOpen: the line's end), without their outer blanks.
std::string_view partOf(std::string_view line, int a, int z);

// How many blanks may join the words of one value: a report joins them by single blanks, so
// that two blanks part two values; this program writes a text as it stands, two blanks inside
// it among them, so that in its own layout only three blanks part two values.
constexpr int kReportGap = 1;
constexpr int kWrittenGap = 2;

// A word of a line and what it is: its kind, whether it may lead or continue a number in digit
// groups (`digitGroup`), whether it is a number with a decimal comma.
struct Word {
    Span span;
    Kind kind;
    int group;
    bool comma;
    bool clock = false;  // a time of day ("19:13", "04:02:59", "10:15:00.250+01:00") one blank after a date
    bool day = false;    // the day of a date in words, its month's name and year one blank apart after it ("07 Feb 2020")
    bool clockOn = false;  // a time of day one blank after a date and going on in digits in the word ("14:03:3131")
    bool mark = false;  // "am", "pm" or a zone's name one blank after such a time of day ("9:30 pm", "5:13:47 UTC")
};
// Whether a word is a time of day as reports write it after a date: hours (one digit or two) and
// minutes in their ranges, seconds and their fraction after them if any, and after hours of two
// digits a time zone's offset from UTC ("+01:00", "Z"); the mark of noon touching it ("10:20pm").
bool clockTime(std::string_view w);
// Whether the value of `n` words that ends at `last` ends in a date and a time of day
// ("2024-12-25 19:13", as pandas prints a timestamp): one value of the date's kind.
inline bool dateTimeEnds(const Word* last, size_t n) { return n >= 2 && last->clock; }
void wordsOf(std::string_view line, std::vector<Word>& out);
// Whether a line's columns a to z are a time of day one blank after a date, or after a word that
// ends in one ("2017-05-07 17:47", "pages2006-03-27 15:44"): a timestamp's end.
bool clockAfterDate(std::string_view line, int a, int z);
// Whether the value of a line's columns a to z starts with a time of day one blank after a
// date and goes on in digits in its first word ("2021-12-23 14:03:3131"): a timestamp parted at
// a, with more than its time in that value.
bool clockGoesOnAfterDate(std::string_view line, int a, int z);
// Whether the value of a line's columns a to z starts with the mark or zone of the time of day
// one blank before it, that time after a date ("2024-01-10 2:24 PM" parted before "PM").
bool markAfterTime(std::string_view line, int a, int z);
// Whether a cut before column `cut` parts the time of day of a timestamp: the word of the
// line's columns x to y, one blank after a date, starts with hours and minutes (seconds if any)
// and the cut falls inside them ("2019-12-20 11:24|:3218").
// With `alone`, also where the word is a time of day as a whole without a date before it
// ("8:2|4:17", right-aligned times cut at a header word).
bool timeCut(std::string_view line, int x, int y, int cut, bool alone = false);
// Whether a word is a time of day as people write one: hours of one or two digits, minutes,
// seconds and their fraction if any, "am" or "pm" after them if any ("5:13:47", "4:19pm"), or as
// clockTime knows it; or its mark or zone one blank after such a time in the line's columns a
// to z ("PM", "p.m.", "MEZ").
bool timeOfDay(std::string_view line, int a, int z);
// The same for the words `spans` found in the line.
void wordsOf(std::string_view line, const std::vector<Span>& spans, std::vector<Word>& out);

// What the words of one value show: its kind (0 number, 1 date, a date and a time of day
// among them, 2 text, 3 a number in digit groups, "1 234 567", 4 several numbers otherwise,
// "2 799"), whether a number or a date leads it into words ("22 Dorothea", "11.06.2014 35") or
// it starts with a time of day its date stands before ("19:13 28.04.2024"), whether some number
// carries a decimal comma.
struct ValueShape {
    int kind = 2;
    bool led = false;
    bool comma = false;
};
ValueShape shapeOf(const Word* words, size_t n);

// Whether a value only marks a value as missing, as Miller ("-"), pandas ("NaN", "NaT") and R
// ("NA", "<NA>") write one: it is of no kind.
inline bool emptyMark(std::string_view v) { return v == "-" || v == "NaN" || v == "NaT" || v == "NA" || v == "<NA>"; }

// The kinds of one column's values as the readings of a file are compared by them: values of
// each kind (number, date, text, a number in digit groups, several numbers otherwise), those
// led by a number or a date and going on in words ("22 Dorothea", "11.06.2014 35"), and
// whether some number carries a decimal comma.
struct ColumnKinds {
    std::array<int64_t, 5> kinds{};
    int64_t led = 0;
    bool comma = false;
    // The values whose kind differs from that of most of the column's values. Where numbers
    // carry a decimal comma, blanks group their digits ("1 234,50") and a number of digit
    // groups is of their kind; elsewhere "2 799" is two numbers. A column as many of whose
    // values are single numbers as are values of several numbers ("54" beside "1241 480 98")
    // shows no kind either way: such a value is odd only among more values of another kind.
    int64_t odd() const {
        const int64_t text = kinds[2] + kinds[4];
        const int64_t all = kinds[0] + kinds[1] + text + kinds[3];
        const int64_t most = comma ? std::max({kinds[0] + kinds[3], kinds[1], text})
                                   : std::max({kinds[0], kinds[1], text, kinds[3]});
        if (kinds[4] && 2 * most <= all) return 0;
        return all - most;
    }
    // What the column's values cost a reading in kinds: odd ones, values of several numbers that
    // are no number in digit groups, values led by a number or a date into words.
    int64_t cost() const { return odd() + kinds[4] + led; }
    // The values counted, of every kind.
    int64_t count() const { return kinds[0] + kinds[1] + kinds[2] + kinds[3] + kinds[4]; }
    // Of the values added whole, those led into words where every one of them, two or more, goes
    // on in the same one word after its number, date or timestamp: a quantity and its unit, a time
    // and its zone ("19 Uhr", "2021-02-15 11:29:59 CET"), not a number column joined to a text
    // column (which may hold one name of two words in every line, "53158 New York").
    int64_t ledBeforeOneUnit() const {
        return oneUnit && led >= 2 && !unit.empty() && unit.find(' ') == std::string::npos ? led : 0;
    }
    // One value without its outer blanks.
    void add(std::string_view value);
    // One value of that shape (a mark of a missing value is none).
    void add(const ValueShape& v) {
        ++kinds[static_cast<size_t>(v.kind)];
        led += v.led;
        comma = comma || v.comma;
    }
    // The values of a later stretch of lines.
    void merge(const ColumnKinds& later) {
        for (size_t k = 0; k < kinds.size(); ++k) kinds[k] += later.kinds[k];
        if (later.led) {
            if (!led) unit = later.unit, oneUnit = later.oneUnit;
            else oneUnit = oneUnit && later.oneUnit && unit == later.unit;
        }
        led += later.led;
        comma = comma || later.comma;
    }

private:
    std::string unit;  // what follows the number, date or timestamp of the first value led into words
    bool oneUnit = true;  // every such value goes on in those words
};

// Whether `v` holds two values: words more than `gap` blanks apart.
bool holdsTwoValues(std::string_view v, int gap = kReportGap);

// Whether a word is a date as reports write it ("1966-06-15"), beside this program's
// "15.06.1966", which kindOf knows.
bool isoDate(std::string_view w);

// A date as this program, a report or a US program writes it ("15.06.1966", "1966-06-15",
// "06/15/1966" or "15/06/1966"): no value of another kind reads so.
bool anyDate(std::string_view w);

// The last column of the date in words whose day starts at column a of a line ("18 Jan 1986"),
// -1 where none does.
int dateInWordsEnd(std::string_view line, int a);
// Whether column c of a line is a blank inside a date in words ("18 Jan 1986").
bool blankInDateInWords(std::string_view line, int c);

// A number, a date as this program writes it, or one as reports write it ("1966-06-15").
inline bool numberOrDate(std::string_view w) { return kindOf(w) != Kind::Text || isoDate(w); }

// Whether a character is no digit and no part of a number's writing (point, comma, sign).
inline bool letter(char c) { return !(c >= '0' && c <= '9') && c != '.' && c != ',' && c != '-' && c != '+'; }

// Whether a value is a number, a date or a logical (".T.", ".F."), as this program writes
// them right-aligned or three wide, and not text.
bool typedValue(std::string_view v);

// Hands every line from the reader's position on to `take`, with progress, events and cancel,
// until `take` has seen what it needs. False when cancelled.
template <class Take>
bool scanLines(LineReader& reader, RunContext& context, Take take) {
    std::string line;
    while (reader.nextAnalysis(line)) {
        if (take(std::string_view(line)))
            return true;
        if (context.progressTimeOk())
            context.progressUpdate(static_cast<double>(reader.position()));
        context.pump();
        if (context.cancelled())
            return false;
    }
    return true;
}

}  // namespace engine::sdf
