#include <algorithm>
#include <regex>

#include "engine/lineio.h"
#include "engine/sdflayout.h"
#include "platform/win/filehandle.h"

// What another program's report puts around its records: the ruler under the header line, the
// count of rows under the records, and the bars, rules and boxes a table is drawn with. Found once
// from the first lines and the last, and passed over by the reader in every pass.
namespace engine {

namespace {
// A number as database tools print it ("7369", "-12.50", "1.5E3").
bool numberValue(std::string_view v) {
    size_t i = v.find_first_not_of(' ');
    const size_t end = v.find_last_not_of(' ') + 1;
    if (i == std::string_view::npos) return false;
    if (v[i] == '-' || v[i] == '+') ++i;
    bool digit = false;
    for (; i < end; ++i) {
        const char c = v[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if ((c == '-' || c == '+') && i > 0 && (v[i - 1] == 'E' || v[i - 1] == 'e'))
            continue;
        else if (c != '.' && c != ',' && c != 'E' && c != 'e')
            return false;
    }
    return digit;
}

// Whether every value beneath the run [from, end) in the lines `below` is a number right-aligned
// to the run's end, within it, NULL aside, one of them at least shorter than the run.
bool rightAlignedNumbersUnder(const std::vector<std::string>& below, size_t from, size_t end) {
    int shorter = 0;
    for (const std::string& l : below) {
        if (from >= l.size()) continue;
        const std::string_view v = std::string_view(l).substr(from, end - from);
        const size_t first = v.find_first_not_of(' ');
        if (first == std::string_view::npos || v.substr(first).starts_with("NULL")) continue;
        if (!numberValue(v) || v.size() != end - from || v.back() == ' ' ||
            (from > 0 && l[from - 1] != ' ') || (end < l.size() && l[end] != ' '))
            return false;
        shorter += first > 0;
    }
    return shorter > 0;
}

// A ruler under a header line: nothing but dashes, or nothing but equals signs, and blanks, in
// runs, each under header words, starting where the first starts or ending where the last ends
// (Oracle's SQL*Plus right-aligns a number column's name), as long at least, no word across its
// edges (sqlite3's ".mode column": "id   name" over "---  ----------"); one run only under every
// word and two characters long at least (Miller's "x" over "-" is an empty value). This
// program's names are in capitals, and its record of dashes reads back: under a header line it
// may have written (`mayBeOwn`), the line is a ruler only over a column of numbers right-aligned
// to the run's end in the lines `below`, one shorter than the run at least, NULL aside (sqlcmd's
// "ID" over "-----" over "    7"): this program aligns a text so never, and a number field of
// its never holds a dash.
// `counted`: the file ends in a client's count of rows, so that a lone dash under a name of one
// letter is psql's ruler.
bool sdfRuler(std::string_view header, std::string_view line, bool mayBeOwn, const std::vector<std::string>& below,
              bool counted = false) {
    if (!sdfRulerShape(line)) return false;
    const auto blankAt = [&](size_t k) { return k >= header.size() || header[k] == ' '; };
    const std::vector<std::pair<size_t, size_t>> runs = sdfRulerRuns(line);
    bool typed = false;
    for (const auto& [from, end] : runs) {
        // under header words whose first starts where the run does or whose last ends where it does
        const size_t word = header.find_first_not_of(' ', from);
        if ((from > 0 && !blankAt(from - 1)) || !blankAt(end) || word == std::string_view::npos || word >= end)
            return false;
        // psql centres its names over their runs
        const size_t last = std::min(header.find_last_not_of(' ', end - 1) + 1, end);
        const size_t left = word - from, right = end - last;
        if (word > from && blankAt(end - 1) && (left > right + 1 || right > left + 1)) return false;
        typed = typed || (mayBeOwn && rightAlignedNumbersUnder(below, from, end));
    }
    // one run is a ruler under all the names only, and a lone dash is a missing value's mark
    // (Miller's) but over a client's count of rows
    return (runs.size() >= 2 || (line.size() >= header.find_last_not_of(' ') + 1 &&
                                 (line.size() - runs[0].first > 1 || counted))) &&
           (!mayBeOwn || typed);
}

// The count of rows a database tool prints under its report, after an empty line: sqlcmd's and
// Sybase's "(2 rows affected)", SQL*Plus's "3 rows selected.", DB2's "2 record(s) selected.", in
// English or German ("(1 Zeile(n) betroffen)", "1 Zeile wurde ausgewählt.").
bool sdfRowCountTrailer(const std::string& line) {
    static const std::regex kCount(
        R"(\s*(\(\d+ (rows?|row\(s\)|zeilen?|zeile\(n\)) (affected|betroffen)\)|)"
        R"((\d+|no|keine) (rows?|zeilen?|record\(s\)) (wurden? )?(selected|ausgew.{1,2}hlt)\.?)\s*)",
        std::regex::icase | std::regex::optimize);
    return line.size() < 64 && std::regex_match(line, kCount);
}

// The time SQL Server Management Studio tells a query ended at, under its count of rows, in
// English or German ("Completion time: 2024-01-01T10:00:00.1234567+01:00", "Abschlusszeit: ...").
bool sdfCompletionTime(const std::string& line) {
    static const std::regex kTime(R"((Completion time|Abschlusszeit): \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?([+-]\d\d:\d\d|Z)?\s*)",
                                  std::regex::optimize);
    return line.size() < 64 && std::regex_match(line, kTime);
}

// The count of rows a database client prints right under its table: psql's "(2 rows)", mysql's
// "2 rows in set (0.00 sec)" and "Empty set (0.00 sec)".
bool sdfClientRowCount(const std::string& line) {
    static const std::regex kCount(R"((\(\d+ rows?\)|(\d+ rows? in set|Empty set)(, \d+ warnings?)?( \(\d+(\.\d+)? sec\))?)\s*)",
                                   std::regex::optimize);
    return line.size() < 64 && std::regex_match(line, kCount);
}

std::string_view rightTrimmed(std::string_view s) { return s.substr(0, std::min(s.size(), s.find_last_not_of(' ') + 1)); }

// What a box-drawing character draws: a bar '|', a rule '-' (or '=' for a double one), a cross
// or corner '+'; 0 for any other character.
char boxDrawn(char32_t c) {
    if (c < 0x2500 || c > 0x257F) return 0;
    switch (c) {
    case 0x2502: case 0x2503: case 0x2506: case 0x2507: case 0x250A: case 0x250B: case 0x2551: case 0x254E: case 0x254F:
        return '|';
    case 0x2500: case 0x2501: case 0x2504: case 0x2505: case 0x2508: case 0x2509: case 0x254C: case 0x254D: return '-';
    case 0x2550: return '=';
    default: return '+';
    }
}

// The box-drawing characters the DOS code pages 437 and 850 share, by what each draws.
char oemBoxDrawn(unsigned char b) {
    switch (b) {
    case 0xB3: case 0xBA: return '|';
    case 0xC4: return '-';
    case 0xCD: return '=';
    case 0xB4: case 0xB9: case 0xBB: case 0xBC: case 0xBF: case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC5:
    case 0xC8: case 0xC9: case 0xCA: case 0xCB: case 0xCC: case 0xCE: case 0xD9: case 0xDA: return '+';
    default: return 0;
    }
}

// Calls `fn(offset, bytes, code point)` for each character of a raw UTF-8 or UTF-16 line until it
// returns false: a character of several bytes decoded (U+FFFD where ill-formed), a byte that
// only continues one part of the character before it, as the second half of a surrogate pair is.
template <class Fn>
void forEachCharacter(std::string_view raw, Charset input, Fn&& fn) {
    if (input == Charset::UTF16) {
        for (size_t i = 0; i + 1 < raw.size(); i += 2) {
            const auto unitAt = [&](size_t k) {
                return static_cast<char32_t>(static_cast<unsigned char>(raw[k]) | (static_cast<unsigned char>(raw[k + 1]) << 8));
            };
            char32_t u = unitAt(i);
            if (u >= 0xDC00 && u <= 0xDFFF && i > 0) continue;  // the second half of a pair
            size_t bytes = 2;
            if (u >= 0xD800 && u <= 0xDBFF && i + 3 < raw.size() && unitAt(i + 2) >= 0xDC00 && unitAt(i + 2) <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00);
                bytes = 4;
            }
            if (!fn(i, bytes, u)) return;
        }
        return;
    }
    for (size_t i = 0; i < raw.size();) {
        const auto b = static_cast<unsigned char>(raw[i]);
        const size_t want = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        size_t n = 1;
        while (i + n < raw.size() && (static_cast<unsigned char>(raw[i + n]) & 0xC0) == 0x80) ++n;
        const char32_t c = want > 1 && n == want ? utf8CodePoint(raw, i, n) : b < 0x80 ? b : 0xFFFD;
        if ((b & 0xC0) != 0x80 && !fn(i, n, c)) return;
        i += n;
    }
}

// A raw line a character a byte, as a table's frame is told by: ASCII as it is, a box-drawing
// character as what it draws, any other character '?'; its first `limit` columns only. Where the
// columns count cells, a wide character takes two ('?' twice) and a combining mark none; where
// they count bytes, a character as many as its bytes.
void drawnLine(std::string_view raw, Charset input, std::string& out, size_t limit = std::string::npos,
               SdfColumns unit = SdfColumns::Characters) {
    out.clear();
    if (input == Charset::ANSI || input == Charset::OEM) {
        out.assign(raw.substr(0, limit));
        if (input == Charset::OEM)
            for (char& c : out)
                if (const char d = oemBoxDrawn(static_cast<unsigned char>(c))) c = d;
        return;
    }
    // a line of ASCII as it stands, a character a column, in every count but cells (a control
    // character takes none there): most lines of most reports, read so in every pass
    if (input == Charset::UTF8 && unit != SdfColumns::Cells &&
        std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out.assign(raw.substr(0, limit));
        return;
    }
    // psql's marks of a value going on in the next line in its unicode line style, as in ASCII;
    // a character as many columns as it takes in the unit: a filler for each but its first
    const auto show = [&](char32_t c, size_t bytes) {
        const size_t columns = unit == SdfColumns::Cells ? cellsOf(c) : unit == SdfColumns::Bytes ? bytes : 1;
        if (columns == 0) return;
        out += c < 0x80 ? static_cast<char>(c) : boxDrawn(c) ? boxDrawn(c) : c == 0x21B5 ? '+' : c == 0x2026 ? '.' : '?';
        out.append(columns - 1, '?');
    };
    forEachCharacter(raw, input, [&](size_t, size_t bytes, char32_t c) {
        show(c, bytes);
        return out.size() < limit;
    });
    if (out.size() > limit) out.resize(limit);
}

// The columns of the bars a table is drawn with (psql's " id | name", mysql's "| id | name |", a
// Markdown table's): a bar in the header line over each cross of the ruler beneath it ("----+-----",
// "|---:|:---|"), the ruler otherwise dashes, equals signs or a Markdown column's alignment
// colons, as long as the header line's words at least; where a rule stands over the header line
// (`top`), a box's top, it is dashes crossed by a plus at each bar. None where the lines are no
// such table.
std::vector<size_t> sdfBars(std::string_view header, std::string_view ruler, std::string_view top) {
    header = rightTrimmed(header);
    ruler = rightTrimmed(ruler);
    top = rightTrimmed(top);
    std::vector<size_t> bars;
    if (ruler.size() < header.size() || ruler.find_first_of("-=") == std::string_view::npos) return bars;
    // an indented table: blanks before both
    const size_t indent = std::min(ruler.find_first_not_of(' '), header.find_first_not_of(' '));
    for (size_t i = indent; i < ruler.size(); ++i) {
        const bool bar = i < header.size() && header[i] == '|';
        if (bar ? ruler[i] != '+' && ruler[i] != '|' : ruler[i] != '-' && ruler[i] != '=' && ruler[i] != ':') return {};
        if (bar) bars.push_back(i);
    }
    if (!top.empty() && top.size() != ruler.size()) return {};
    for (size_t i = indent, b = 0; i < top.size(); ++i) {
        const bool bar = b < bars.size() && bars[b] == i;
        if (top[i] != (bar ? '+' : '-')) return {};
        b += bar;
    }
    return bars;
}

// A header line between bars over a Markdown table's rule ("|x|y|" over "|---|:--|") with as many
// bars, whether or not they line up.
bool markdownRule(std::string_view header, std::string_view ruler) {
    header = rightTrimmed(header);
    ruler = rightTrimmed(ruler);
    const size_t from = ruler.find_first_not_of(' ');
    if (from == std::string_view::npos || ruler[from] != '|' || ruler.back() != '|' ||
        ruler.find_first_not_of("|-: ", from) != std::string_view::npos || ruler.find('-') == std::string_view::npos)
        return false;
    const size_t first = header.find_first_not_of(' ');
    return first != std::string_view::npos && header[first] == '|' && header.back() == '|' &&
           std::count(header.begin(), header.end(), '|') == std::count(ruler.begin(), ruler.end(), '|');
}

// Whether a line of a table drawn with bars holds one at each of `bars`.
bool holdsBars(std::string_view line, const std::vector<size_t>& bars) {
    for (const size_t b : bars)
        if (b >= line.size() || line[b] != '|') return false;
    return true;
}

}  // namespace

bool sdfRulerShape(std::string_view line) {
    const size_t mark = line.find_first_not_of(' ');
    return mark != std::string_view::npos && (line[mark] == '-' || line[mark] == '=') &&
           line.find_first_not_of(std::string{' ', line[mark]}) == std::string_view::npos;
}

std::vector<std::pair<size_t, size_t>> sdfRulerRuns(std::string_view ruler) {
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = ruler.find_first_not_of(' '); i != std::string_view::npos; i = ruler.find_first_not_of(' ', i)) {
        const size_t end = std::min(ruler.find(' ', i), ruler.size());
        runs.emplace_back(i, end);
        i = end;
    }
    return runs;
}

// A table's bars are no value's: each becomes a blank, counted in characters of the input's
// character set, where the line holds one.
bool LineReader::blankBars(std::string& raw) const {
    const size_t unit = input_ == Charset::UTF16 ? 2 : 1;
    std::vector<size_t> cuts;  // where each bar stood, in bytes
    if (input_ == Charset::ANSI || input_ == Charset::OEM) {
        for (const size_t b : bars_)
            if (b < raw.size() && (raw[b] == '|' || (input_ == Charset::OEM && oemBoxDrawn(static_cast<unsigned char>(raw[b])) == '|')))
                raw[b] = ' ', cuts.push_back(b);
    } else {
        // where each bar stands, in bytes, and how many bytes it takes: counted as the drawn line
        // counts its columns
        std::vector<std::pair<size_t, size_t>> at;
        size_t column = 0, next = 0;
        forEachCharacter(raw, input_, [&](size_t i, size_t bytes, char32_t c) {
            if (column == bars_[next]) {
                if (c == '|' || boxDrawn(c) == '|') at.emplace_back(i, bytes);
                ++next;
            }
            column += columns_ == SdfColumns::Cells ? static_cast<size_t>(cellsOf(c)) : 1;
            while (next < bars_.size() && bars_[next] < column) ++next;  // a bar inside a wide letter is none
            return next < bars_.size();
        });
        // from the end, so that a bar of three bytes made one blank moves no bar before it
        for (auto k = at.rbegin(); k != at.rend(); ++k) {
            if (input_ == Charset::UTF16)
                raw[k->first] = ' ', raw[k->first + 1] = '\0';
            else
                raw.replace(k->first, k->second, " ");
        }
        for (size_t k = 0, shift = 0; k < at.size(); ++k) {
            cuts.push_back(at[k].first - shift);
            if (input_ != Charset::UTF16) shift += at[k].second - 1;
        }
    }
    // mysql's mark of a missing value alone in its cell is none of the values, in a box with its
    // top rule as mysql draws one; a table without one (psql's of one border, Markdown's) keeps it
    cuts.push_back(raw.size());
    for (size_t k = top_.empty() ? cuts.size() : 0, from = 0; k < cuts.size(); from = cuts[k++] + unit) {
        const auto blank = [&](size_t at) { return raw[at] == ' ' && (unit == 1 || raw[at + 1] == '\0'); };
        size_t first = from, last = cuts[k];
        while (first + unit <= last && blank(first)) first += unit;
        while (last >= first + unit && blank(last - unit)) last -= unit;
        if (last - first == 4 * unit) {
            bool null = true;
            for (size_t c = 0; c < 4; ++c) null = null && raw[first + c * unit] == "NULL"[c] && (unit == 1 || raw[first + c * unit + 1] == '\0');
            if (null)
                for (size_t c = 0; c < 4; ++c) raw[first + c * unit] = ' ';
        }
    }
    return cuts.size() == bars_.size() + 1;
}

// Whether a line of the table, its bars blanked, holds a value that runs on over lines: psql's
// mark after a cell ("line1+"), or a grid table's second line before the rule that ends a record.
bool LineReader::runsOn(std::string_view raw) {
    if (grid_ && sinceRule_++ > 0) return true;
    if (pads_.empty()) return false;
    thread_local std::string drawn;
    drawnLine(raw, input_, drawn, pads_.back() + 1, columns_);
    for (const size_t p : pads_)
        if (p < drawn.size() && (drawn[p] == '+' || drawn[p] == '.')) return true;
    return false;
}

// A raw line without its trailing blanks, in the input's units.
std::string_view LineReader::rawTrimmed(std::string_view raw) const {
    if (input_ != Charset::UTF16) return rightTrimmed(raw);
    while (raw.size() >= 2 && raw[raw.size() - 2] == ' ' && raw.back() == '\0') raw.remove_suffix(2);
    return raw;
}

bool LineReader::countOfRows(std::string_view raw) const {
    if (raw.size() > (input_ == Charset::UTF16 ? 128 : 64)) return false;
    thread_local std::string line;
    if (input_ == Charset::UTF16)
        drawnLine(raw, input_, line);
    else
        line.assign(raw);  // the words a count is told by are ASCII in each code page
    // every count starts with its number, "(", "no", "keine" or "Empty" and names its rows,
    // records or set: the expressions, which take long, only for a line that may be one
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || std::string_view("(0123456789nNkKeE").find(line[first]) == std::string_view::npos)
        return false;
    const std::string_view l(line);
    bool named = false;
    for (const std::string_view word : {"row", "Row", "ROW", "eile", "EILE", "ecord", "ECORD", "set", "Set", "SET"})
        named = named || l.find(word) != std::string_view::npos;
    return named && (sdfRowCountTrailer(line) || sdfClientRowCount(line));
}

bool LineReader::pageHead(std::string_view raw) const {
    const std::string_view trimmed = rawTrimmed(raw);
    return trimmed == headRaw_ || trimmed == rulerRaw_;
}

bool LineReader::closesEarly() const { return closedAt_ > 0 && lineStart_ > rulerAt_ && lineStart_ < closedAt_; }

// Whether a raw line is the rule over the header line, or one like it (a box's bottom, drawn
// with other corners; a grid table's rule between its records).
bool LineReader::topRule(std::string_view raw) const {
    thread_local std::string drawn;
    // most lines part from the rule in their first characters
    drawnLine(raw, input_, drawn, top_.size() + 1, columns_);
    if (rightTrimmed(drawn) != top_) return false;
    drawnLine(raw, input_, drawn, std::string::npos, columns_);
    return rightTrimmed(drawn) == top_;
}

// 0, or the message a line that breaks a table drawn with bars is refused with: 179 where a value
// runs on over lines, 180 where its bars stand elsewhere than the header line's; 181 at the
// header line's second piece of a report wrapped at its line size; 182 at a count of rows under
// a ruler before the end, or a reStructuredText table's closing rule before the last line, where
// another table follows (`rule`: the line is like the rule over the header line). Blanks the bars.
int LineReader::tableBreak(std::string& raw, bool rule) {
    barred_ = !bars_.empty() && blankBars(raw);
    if (lineStart_ == wrappedAt_) return 181;
    if ((!rulerRaw_.empty() && countOfRows(raw)) || (rule && closesEarly())) return 182;
    if (lineStart_ == outOfLine_ || (!bars_.empty() && !barred_ && !whiteRaw(raw))) return 180;
    return (barred_ || bars_.empty()) && runsOn(raw) ? 179 : 0;
}

// A reStructuredText table's mark of an empty first cell, ".." alone at the column the cell
// starts in, is no value: blanks.
void LineReader::blankDots(std::string& raw) const {
    const size_t unit = input_ == Charset::UTF16 ? 2 : 1;
    const auto is = [&](size_t at, char c) { return raw.size() >= (at + 1) * unit && raw[at * unit] == c && (unit == 1 || raw[at * unit + 1] == '\0'); };
    for (size_t i = 0; i < dots_; ++i)
        if (!is(i, ' ')) return;
    if (!is(dots_, '.') || !is(dots_ + 1, '.') || (raw.size() > (dots_ + 2) * unit && !is(dots_ + 2, ' '))) return;
    raw[dots_ * unit] = raw[(dots_ + 1) * unit] = ' ';
}

// Whether psql's count of rows ("(3 rows)") counts every line between the ruler and it, the empty
// ones too: a table without borders prints a record of nothing but missing values as an empty
// line. Reads those lines, at most one more than the count.
bool LineReader::countsEveryLine(const std::string& count) {
    static const std::regex kRows(R"(\((\d{1,9}) rows?\)\s*)");
    if (countedAt_ == std::pair{rulerAt_, trailerAt_}) return countedEvery_;
    std::smatch m;
    if (!std::regex_match(count, m, kRows) || !seek(rulerAt_)) return false;
    const long rows = std::stol(m[1].str());
    long lines = 0;
    while (lines <= rows && readRaw(raw_)) ++lines;
    countedAt_ = {rulerAt_, trailerAt_};
    countedEvery_ = lines == rows && !failed_;
    return countedEvery_;
}

// A raw line of nothing but blanks and TABs, in the input's units.
bool LineReader::whiteRaw(std::string_view raw) const {
    if (input_ != Charset::UTF16) return sdfWhiteOnly(raw);
    for (size_t i = 0; i + 1 < raw.size(); i += 2)
        if ((raw[i] != ' ' && raw[i] != '\t') || raw[i + 1] != '\0') return false;
    return true;
}

void LineReader::skipReportFrame(bool header) {
    // a line that broke the frame looked for before is met anew in this one's
    if (break_) break_ = 0, failed_ = false;
    const int64_t pos = position(), next = next_, start = lineStart_;
    const long lines = lines_, overlong = overlong_;
    const bool failed = failed_;
    const size_t rawSize = rawSize_;
    const std::string_view end = lineEnd_;
    rulerAt_ = trailerAt_ = leadEnd_ = -1;
    frameHeader_ = header;
    ruler_.clear();
    headRaw_.clear();
    rulerRaw_.clear();
    bars_.clear();
    pads_.clear();
    grid_ = false;
    outOfLine_ = wrappedAt_ = -1;
    dots_ = std::string::npos;
    blankRecords_ = false;
    closedAt_ = -1;
    top_.clear();
    const std::vector<TailLine> tail = findTrailer();
    overlong_ = overlong;
    failed_ = failed;
    // the empty lines a tool prints before its header line (DB2's, a SQL*Plus spool's)
    int64_t headerAt = 0;
    if (header && seek(0))
        while (readRaw(raw_) && raw_.empty()) headerAt = next_;
    if (headerAt > 0 && !failed_) leadEnd_ = headerAt;
    const bool counted = !tail.empty() && sdfClientRowCount(tail.back().text);
    if (header && seek(0)) findRuler(counted);
    // the count of rows a client prints right under its table (a box's bottom rule before it is
    // passed over as its top rule is)
    if (rulerAt_ > 0 && trailerAt_ < 0 && counted && tail.back().start > rulerAt_) {
        trailerAt_ = tail.back().start;
        blankRecords_ = bars_.empty() && countsEveryLine(tail.back().text);
    }
    // reStructuredText closes its table with the rule it opens it with: a line of blanks between
    // is a record of nothing but empty values (tabulate's "rst" prints one so)
    if (dots_ != std::string::npos && trailerAt_ < 0 && !tail.empty() && tail.back().start > rulerAt_ &&
        rightTrimmed(tail.back().text) == top_) {
        // a closing rule drawn twice closes it once
        const bool twice = tail.size() == 2 && tail.front().start > rulerAt_ && rightTrimmed(tail.front().text) == top_;
        trailerAt_ = closedAt_ = twice ? tail.front().start : tail.back().start;
        blankRecords_ = true;
    }
    win::SetFilePointer(handle_, pos, win::FILE_BEGIN, nullptr);
    next_ = next;
    lineStart_ = start;
    lines_ = lines;
    overlong_ = overlong;
    failed_ = failed;
    break_ = 0;  // a line the frame's lines broke is met anew where it is read
    rawSize_ = rawSize;
    lineEnd_ = end;
}

// The header line's ruler from the start of the file, and the bars of a table drawn with them
// whose box's top rule may stand over the header line.
void LineReader::findRuler(bool counted) {
    // the lines a character a byte, as nextAnalysis() gives them
    struct Head {
        std::string text;
        int64_t start = 0;
        std::string raw;
    };
    std::vector<Head> head;
    for (std::string raw; head.size() < 3 && readRaw(raw);) {
        head.push_back({{}, lineStart_, std::string(rawTrimmed(raw))});
        drawnLine(raw, input_, head.back().text, std::string::npos, columns_);
    }
    if (head.size() < 2) return;
    const int64_t leadEnd = leadEnd_;
    size_t h = 0;
    std::vector<size_t> bars;
    // a rule over the header line: a box's top (mysql's, psql's with border 2), or the ruler
    // itself over it as under it (reStructuredText's); no header line of this program's is one
    if (head.size() == 3) {
        bars = sdfBars(head[1].text, head[2].text, head[0].text);
        if (!bars.empty() || (sdfRulerShape(head[0].text) && rightTrimmed(head[0].text) == rightTrimmed(head[2].text) &&
                              sdfRuler(head[1].text, head[2].text, false, {})))
            h = 1;
    }
    if (h == 0) bars = sdfBars(head[0].text, head[1].text, {});
    // a Markdown table whose bars do not line up (as Markdown allows): no columns of fixed width
    if (bars.empty() && markdownRule(head[0].text, head[1].text)) {
        outOfLine_ = head[1].start;
        return;
    }
    const std::string& first = head[h].text;
    ruler_ = head[h + 1].text;
    const std::string top = h == 1 ? std::string(rightTrimmed(head[0].text)) : std::string();
    if (h == 1) {
        top_ = top;
        leadEnd_ = head[1].start;
        rulerAt_ = head[2].start;
    }
    // a count of rows under the records shows another program's report
    const bool mayBeOwn = bars.empty() && trailerAt_ < 0 && sdfHeaderMayBeOwn(first) &&
                          first.find_first_not_of(" ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") == std::string::npos;
    // only what lies under the ruler counts, kept within a bound whatever the lines' length
    std::vector<std::string> below;
    size_t kept = 0, weighed = 0;
    const bool barred = !bars.empty();
    bool grid = false, ruled = false, data = false, padded = true;
    top_.clear();  // the rules between records are weighed too
    if ((barred || (mayBeOwn && sdfRulerShape(ruler_))) && seek(head[h + 1].start) &&
        (rulerAt_ == head[h + 1].start || readRaw(raw_)))  // the ruler, unless passed over already
        for (std::string line; weighed++ < kRulerEvidenceLines && kept < kRulerEvidenceBytes && readRaw(raw_);) {
            drawnLine(raw_, input_, line, std::string::npos, columns_);
            if (barred) {
                // every line of the table holds its bars, up to the box's bottom or the count of rows
                if (rightTrimmed(line) == top) {  // grid tables rule every record off
                    ruled = data;
                    continue;
                }
                if (sdfClientRowCount(line) || sdfRowCountTrailer(line)) break;
                if (sdfWhiteOnly(line)) continue;
                // a line out of line ends the weighing; the reader refuses it where it stands
                if (!holdsBars(line, bars)) break;
                for (const size_t b : bars)
                    padded = padded && (b + 1 >= line.size() || line[b + 1] == ' ' || line[b + 1] == '.');
                grid = grid || ruled;
                data = true;
                kept += line.size();
                continue;
            }
            // a page's head repeated is no record's evidence
            const std::string_view trimmed = rawTrimmed(raw_);
            if (trimmed == head[h].raw || trimmed == head[h + 1].raw) continue;
            if (line.size() > ruler_.size() + 1) line.resize(ruler_.size() + 1);
            kept += line.size();
            below.push_back(line);
        }
    top_ = top;
    if (barred) {
        // the blank before each bar and after the last cell, where psql marks a value that runs on
        // over the next line ("line1+", "abcdefg." wrapped); none where a cell may fill its room (a
        // Markdown table written tight, "|a+|b |": no blank after a bar)
        std::vector<size_t> pads;
        for (const size_t b : bars)
            if (b > 0 && b - 1 < first.size() && first[b - 1] == ' ') pads.push_back(b - 1);
        const size_t end = rightTrimmed(ruler_).size();
        if (end > bars.back() + 1 && end - 1 < first.size() && first[end - 1] == ' ') pads.push_back(end - 1);
        if (padded && pads.size() >= bars.size() - (bars.front() == 0)) pads_ = pads;
        grid_ = grid;
        bars_ = bars;
        for (const size_t b : bars) ruler_[b] = ' ';
        std::replace(ruler_.begin(), ruler_.end(), ':', '-');
        rulerAt_ = head[h + 1].start;
        return;
    }
    if (h == 1 && bars.empty()) {
        // reStructuredText marks an empty first cell "..", as a blank one would go on the record
        // before it (tabulate's "rst")
        if (top.find_first_not_of("= ") == std::string::npos) dots_ = top.find_first_not_of(' ');
        return;
    }
    top_.clear();
    leadEnd_ = leadEnd;
    if (h == 0 && sdfRuler(first, ruler_, mayBeOwn, below, counted)) {
        rulerAt_ = head[1].start;
        // SQL*Plus wraps a record wider than its line size (80 by default) onto further lines,
        // its header line too, each piece over a ruler of its own: no line holds a record
        std::string fourth;
        if (head.size() == 3 && seek(head[2].start) && readRaw(raw_) && readRaw(raw_)) {
            drawnLine(raw_, input_, fourth, std::string::npos, columns_);
            if (sdfRuler(head[2].text, fourth, false, {})) wrappedAt_ = head[2].start;
        }
        headRaw_ = head[0].raw;
        rulerRaw_ = head[1].raw;
        // psql without borders marks a value that runs on in the blank between two runs, or
        // after the last; other tools part their runs by two blanks or hold nothing there
        const std::vector<std::pair<size_t, size_t>> runs = sdfRulerRuns(ruler_);
        for (size_t k = 0; k < runs.size(); ++k)
            if (k + 1 == runs.size() || runs[k + 1].first == runs[k].second + 1) pads_.push_back(runs[k].second);
    } else {
        ruler_.clear();
    }
}

// The last lines are read from a little before the end; the first of them may be the rest of a
// line and only shows where the next begins. Gives the last two lines that are not white.
std::vector<LineReader::TailLine> LineReader::findTrailer() {
    const int64_t total = size();
    int64_t from = std::max<int64_t>(0, total - kTrailerTail);
    if (input_ == Charset::UTF16) from &= ~int64_t{1};
    std::vector<TailLine> tail;
    if (!seek(from) || overlong_) return tail;
    std::string raw, line;
    bool whole = from == 0, emptyBefore = false;
    int64_t candidate = -1;
    while (readRaw(raw)) {
        drawnLine(raw, input_, line, std::string::npos, columns_);
        if (!sdfWhiteOnly(line)) {
            // Management Studio tells the time under the count, or alone where it counts nothing
            if (!(candidate >= 0 && sdfCompletionTime(line)))
                candidate = whole && emptyBefore && lineStart_ > 0 && (sdfRowCountTrailer(line) || sdfCompletionTime(line))
                                ? lineStart_
                                : -1;
            if (whole) {
                if (tail.size() == 2) tail.erase(tail.begin());
                tail.push_back({line, lineStart_});
            }
        }
        emptyBefore = whole && line.empty();
        whole = true;
    }
    if (failed_) tail.clear();
    if (!failed_) trailerAt_ = candidate;
    return tail;
}

}  // namespace engine
