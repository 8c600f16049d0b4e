#include "engine/sdfline.h"

#include <algorithm>

#include "engine/lineio.h"
#include "engine/numbertext.h"
#include "engine/sdflayout.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/strings.h"

namespace engine {

namespace {

void replaceFirst(std::string& text, char from, char to) {
    auto pos = text.find(from);
    if (pos != std::string::npos) text[pos] = to;
}

// A CR or LF inside a value would split the line, a NUL byte (the padding of some dBase
// writers) is none of its text: a blank keeps the column's width. A line break so replaced
// is a character of the value the output does not hold, and is counted; the padding is not.
void blankLineBreaks(std::string& line, size_t from, const SdfLineOptions& o) {
    uint64_t breaks = 0;
    for (size_t i = from; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\r' || c == '\n') {
            ++breaks;
            line[i] = ' ';
        } else if (c == '\0') {
            line[i] = ' ';
        }
    }
    if (o.replaced) *o.replaced += breaks;
}

bool separated(const SdfLineOptions& o) { return sdfSeparated(o.mode); }

// A number too wide for its column is written as asterisks: counted.
void countWide(const std::string& line, size_t start, const SdfLineOptions& o) {
    if (o.wide && start < line.size() && line[start] == '*') ++*o.wide;
}

}  // namespace

SdfMode sdfMode(bool optimised, bool blankSeparated) {
    if (optimised) return SdfMode::Optimised;
    if (blankSeparated) return SdfMode::Blank;
    return SdfMode::Plain;
}

double sdfNumber(std::string_view value, bool inDecComma) {
    if (inDecComma && value.find(',') != std::string_view::npos) {
        std::string v(value);
        replaceFirst(v, ',', '.');
        return rt::Val(v);
    }
    return rt::Val(value);
}

void appendSdfText(std::string& line, const FieldDef& field, size_t i, std::string_view value,
                   const SdfWidths& widths, const SdfLineOptions& o) {
    if (field.type.size() != 1) return;
    const int w = sdfColumnWidth(field, i, widths, o.mode, false);
    switch (field.type[0]) {
    case 'C': {
        if (sdfLeftOut(field, i, widths, o.mode)) return;
        size_t start = line.size();
        line += padRight(value, static_cast<size_t>(std::max(w, 0)), o.characters);
        blankLineBreaks(line, start, o);
        break;
    }
    case 'N': {
        const size_t start = line.size();
        // An empty value is no number: its column stays blank.
        if (value.empty()) line.append(static_cast<size_t>(std::max(w, 0)), ' ');
        else appendStr(line, sdfNumber(value, o.inDecComma), w, field.decimals);
        countWide(line, start, o);
        if (o.outDecComma) {
            auto pos = line.find('.', start);
            if (pos != std::string::npos) line[pos] = ',';
        }
        break;
    }
    case 'L': line += value == ".T." ? ".T." : ".F."; break;
    case 'D': {
        // An empty value is no date: its column stays blank.
        const rt::Date date = rt::CToD(value);
        line += date.empty() ? std::string(static_cast<size_t>(std::max(w, 0)), ' ') : rt::PadL(rt::DToC(date), w);
        break;
    }
    default: return;
    }
    if (separated(o)) line += ' ';
}

void appendSdfTyped(std::string& line, const FieldDef& field, size_t i, const rt::Value& value,
                    const SdfWidths& widths, const SdfLineOptions& o) {
    if (field.type.size() != 1) return;
    const int w = sdfColumnWidth(field, i, widths, o.mode, true);
    switch (field.type[0]) {
    case 'C': {
        if (sdfLeftOut(field, i, widths, o.mode)) return;
        const std::string& x = value.str();
        size_t start = line.size();
        // A table's text fills its field; a value carried in a text field (a date and time)
        // is padded to the column like one. The value's first `from` characters are the
        // leading blanks optimised mode drops.
        const size_t from = static_cast<size_t>(sdfLead(i, widths, o.mode));
        const size_t width = static_cast<size_t>(std::max(w, 0)) + from;
        if (o.characters) {
            // The text in UTF-8: the width and the leading blanks count characters.
            const std::string_view cut = std::string_view(x).substr(0, utf8Prefix(x, width));
            const size_t have = utf8Characters(cut);
            line += cut.substr(std::min(cut.size(), utf8Prefix(cut, from)));
            line.append(width - std::max(have, from), ' ');
        } else {
            const std::string_view cut = std::string_view(x).substr(0, width);
            line += cut.substr(std::min(cut.size(), from));
            line.append(width - std::max(cut.size(), from), ' ');
        }
        blankLineBreaks(line, start, o);
        break;
    }
    case 'N': {
        const size_t start = line.size();
        // A field without a number leaves its column blank.
        if (value.isNil()) line.append(static_cast<size_t>(std::max(w, 0)), ' ');
        else appendStr(line, value, w, field.decimals);
        countWide(line, start, o);
        if (o.outDecComma && field.decimals > 0) {
            auto pos = line.find('.', start);
            if (pos != std::string::npos) line[pos] = ',';
        }
        break;
    }
    case 'L': line += value.isLogical() ? (value.log() ? ".T." : ".F.") : "   "; break;  // unset: blank
    case 'D':
        // A table's empty (or unreadable) date is no date: its column stays blank.
        if (value.date().empty()) line.append(static_cast<size_t>(w), ' ');
        else appendDToC(line, value.date());
        break;
    default: return;
    }
    if (separated(o)) line += ' ';
}

void finishSdfLine(std::string& line, const SdfLineOptions& o) {
    if (separated(o) && !line.empty()) line.pop_back();
}

}  // namespace engine
