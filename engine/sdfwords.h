#pragma once
// The words of an SDF line and the kinds of their values, shared by every reading of a file
// with a header line.
#include <climits>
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

// A line's bytes from column a up to z (kOpen: the line's end), without their outer blanks.
std::string_view partOf(std::string_view line, int a, int z);

// How many blanks may join the words of one value: a report joins them by single blanks, so
// that two blanks part two values; this program writes a text as it stands, two blanks inside
// it among them, so that in its own layout only three blanks part two values.
constexpr int kReportGap = 1;
constexpr int kWrittenGap = 2;

// Whether `v` holds two values: words more than `gap` blanks apart.
bool holdsTwoValues(std::string_view v, int gap = kReportGap);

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
