#include "engine/sdfwords.h"

#include <algorithm>
#include <bit>

#include "engine/sdfbytes.h"
#include "functions/tokenarrays.h"

namespace engine::sdf {

void spansOf(std::string_view line, std::vector<Span>& out) {
    out.clear();
    const size_t n = std::min<size_t>(line.size(), INT_MAX / 2);
    if (n < 32) {
        // a value: too short to gain from weighing its bytes many at a time
        for (size_t j = 0; j < n;) {
            if (line[j] == ' ') {
                ++j;
                continue;
            }
            const size_t a = j;
            while (j < n && line[j] != ' ') ++j;
            out.push_back({static_cast<int>(a), static_cast<int>(j) - 1});
        }
        return;
    }
    // a word starts where a byte that is no blank follows a blank, and ends before the next blank
    uint64_t carry = 0;  // the byte before the 64 weighed is no blank
    int start = 0;
    for (size_t base = 0; base < n; base += 64) {
        const uint64_t word = ~blankBits(line.data() + base, std::min<size_t>(64, n - base));
        const uint64_t before = (word << 1) | carry;
        const uint64_t starts = word & ~before;
        for (uint64_t edges = starts | (~word & before); edges; edges &= edges - 1) {
            const int k = std::countr_zero(edges);
            if (starts >> k & 1) start = static_cast<int>(base) + k;
            else out.push_back({start, static_cast<int>(base) + k - 1});
        }
        carry = word >> 63;
    }
    if (carry) out.push_back({start, static_cast<int>(n) - 1});
}

Kind kindOf(std::string_view v) {
    if (v.empty()) return Kind::Text;
    size_t j = v[0] == '-' || v[0] == '+' ? 1 : 0;
    size_t digits = 0, points = 0, commas = 0, dots = 0;
    for (; j < v.size(); ++j) {
        const char c = v[j];
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.') ++points, ++dots;
        else if (c == ',') ++commas;
        else return Kind::Text;
    }
    if (!digits) return Kind::Text;
    if (dots == 2 && commas == 0 && v[0] != '-' && v[0] != '+') {
        // day and month of one or two digits, a year of four
        const size_t p1 = v.find('.'), p2 = v.find('.', p1 + 1);
        return p1 >= 1 && p1 <= 2 && p2 - p1 - 1 >= 1 && p2 - p1 - 1 <= 2 && v.size() - p2 - 1 == 4 ? Kind::Date
                                                                                                   : Kind::Text;
    }
    return points + commas <= 1 ? Kind::Number : Kind::Text;
}

int digitGroup(std::string_view w) {
    const size_t from = !w.empty() && (w[0] == '-' || w[0] == '+') ? 1 : 0;
    size_t d = from;
    while (d < w.size() && w[d] >= '0' && w[d] <= '9') ++d;
    int out = 0;
    if (d == w.size() && d - from >= 1 && d - from <= 3) out |= kLead;
    if (from == 0 && d == 3) {
        if (d == w.size()) out |= kGroup;
        else if ((w[d] == '.' || w[d] == ',') && d + 1 < w.size() &&
                 w.find_first_not_of("0123456789", d + 1) == std::string_view::npos)
            out |= kGroup;
    }
    return out;
}

std::vector<std::string_view> words(std::string_view line) { return FASTTOKENWHITEVIEWS(line, " ", SIZE_MAX); }

std::string_view partOf(std::string_view line, int a, int z) {
    const size_t s = std::min(static_cast<size_t>(a), line.size());
    const size_t e = z == kOpen ? line.size() : std::min(static_cast<size_t>(z), line.size());
    std::string_view v = line.substr(s, e - s);
    const size_t first = v.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return v.substr(first, v.find_last_not_of(' ') - first + 1);
}

bool holdsTwoValues(std::string_view v, int gap) {
    return v.find(std::string_view("    ", static_cast<size_t>(gap + 1))) != std::string_view::npos;
}

void wordsOf(std::string_view line, std::vector<Word>& out) {
    // every value's words: their room kept from call to call
    thread_local std::vector<Span> spans;
    spansOf(line, spans);
    wordsOf(line, spans, out);
}

bool isoDate(std::string_view w) {
    if (w.size() != 10 || w[4] != '-' || w[7] != '-') return false;
    for (size_t k : {0, 1, 2, 3, 5, 6, 8, 9})
        if (w[k] < '0' || w[k] > '9') return false;
    return true;
}

// Whether w, its ASCII letters in small letters, is one of `names` (written so).
template <size_t N>
static bool oneOf(std::string_view w, const std::string_view (&names)[N]) {
    if (w.empty() || w.size() > 10) return false;
    char lower[10];
    for (size_t k = 0; k < w.size(); ++k) lower[k] = static_cast<char>(w[k] >= 'A' && w[k] <= 'Z' ? w[k] - 'A' + 'a' : w[k]);
    return std::find(std::begin(names), std::end(names), std::string_view(lower, w.size())) != std::end(names);
}

// Whether w names a month as dates in English or German words do ("Feb", "Sept.", "März"), in
// ANSI or UTF-8.
static bool monthName(std::string_view w) {
    static const std::string_view names[] = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "sept", "oct", "nov", "dec", "january",
        "february", "march", "april", "june", "july", "august", "september", "october", "november", "december",
        "mrz", "m\xe4r", "m\xc3\xa4r", "mai", "okt", "dez", "januar", "februar", "m\xe4rz", "m\xc3\xa4rz", "juni",
        "juli", "oktober", "dezember"};
    if (w.size() > 3 && w.back() == '.') w.remove_suffix(1);
    return oneOf(w, names);
}

// Whether w names a day of the week as dates in English or German words start with ("Fri,", "Mo.").
static bool weekdayName(std::string_view w) {
    static const std::string_view names[] = {"mon",    "tue",     "wed",      "thu",    "fri",    "sat",     "sun",
                                             "monday", "tuesday", "wednesday", "thursday", "friday", "saturday",
                                             "sunday", "mo",      "di",       "mi",     "do",     "fr",      "sa",
                                             "so",     "montag",  "dienstag", "mittwoch", "donnerstag", "freitag",
                                             "samstag", "sonntag"};
    if (w.size() > 2 && (w.back() == ',' || w.back() == '.')) w.remove_suffix(1);
    return oneOf(w, names);
}

// Whether the spans j to j + 2 of a line start a date in words: a day of one or two digits (a
// point after it if any), a month's name, a year of four digits (what touches it no digit: a
// text may go on after a date, "21 Jan 2020x", and should cost as the date alone does), one
// blank apart, no day of the week before them (the date then starts at that day's name:
// "Fri, 11 Jul 2025").
static bool dateInWords(std::string_view line, const std::vector<Span>& spans, size_t j) {
    if (j + 2 >= spans.size() || spans[j + 1].a != spans[j].z + 2 || spans[j + 2].a != spans[j + 1].z + 2) return false;
    const auto word = [&](size_t k) {
        return line.substr(static_cast<size_t>(spans[k].a), static_cast<size_t>(spans[k].z - spans[k].a + 1));
    };
    const auto digits = [](std::string_view w) { return w.find_first_not_of("0123456789") == std::string_view::npos; };
    std::string_view day = word(j);
    if (day.size() > 1 && day.back() == '.') day.remove_suffix(1);
    const std::string_view year = word(j + 2);
    if (day.empty() || day.size() > 2 || !digits(day) || !monthName(word(j + 1)) || year.size() < 4 ||
        !digits(year.substr(0, 4)) || (year.size() > 4 && digits(year.substr(4, 1))))
        return false;
    return j == 0 || spans[j].a != spans[j - 1].z + 2 || !weekdayName(word(j - 1));
}

// A date in words is a few short words: the words near a column suffice.
constexpr int kDateInWordsReach = 40;

int dateInWordsEnd(std::string_view line, int a) {
    // its day's first digit, at a word's start (a test before the words are found: this runs for
    // every line a run of header words weighs)
    if (a < 0 || a >= static_cast<int>(line.size()) || (a > 0 && line[static_cast<size_t>(a - 1)] != ' ') ||
        line[static_cast<size_t>(a)] < '0' || line[static_cast<size_t>(a)] > '9')
        return -1;
    const std::string_view near =
        line.substr(static_cast<size_t>(a), std::min<size_t>(kDateInWordsReach, line.size() - static_cast<size_t>(a)));
    std::vector<Span> spans;
    spansOf(near, spans);
    if (spans.size() < 3 || !dateInWords(near, spans, 0)) return -1;
    return a + spans[2].z;
}

bool blankInDateInWords(std::string_view line, int c) {
    // the one blank between two of its words
    if (c <= 0 || c + 1 >= static_cast<int>(line.size()) || line[static_cast<size_t>(c)] != ' ' ||
        line[static_cast<size_t>(c - 1)] == ' ' || line[static_cast<size_t>(c + 1)] == ' ')
        return false;
    const int from = std::max(0, c - kDateInWordsReach);
    const int to = std::min(c + kDateInWordsReach, static_cast<int>(line.size()));
    const std::string_view near = line.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
    std::vector<Span> spans;
    spansOf(near, spans);
    for (size_t j = 0; j + 2 < spans.size(); ++j)
        if (spans[j].z + 1 + from <= c && c <= spans[j + 2].a - 1 + from && dateInWords(near, spans, j)) return true;
    return false;
}

static bool clockGoesOn(std::string_view w);

// Whether c may start a mark of noon: every value's first word is weighed, most are no mark by
// their first letter.
static bool noonLetter(char c) { return (c | 0x20) == 'a' || (c | 0x20) == 'p'; }

// Whether w marks a time of the twelve-hour clock before or after noon ("pm", "A.M.").
static bool noonMark(std::string_view w) {
    static const std::string_view marks[] = {"am", "pm", "a.m.", "p.m."};
    if ((w.size() != 2 && w.size() != 4) || !noonLetter(w[0])) return false;
    return oneOf(w, marks);
}

// Whether w mixes small letters and capitals ("Am", as likely a name's start: "3:16 Ams").
static bool mixedCase(std::string_view w) {
    return std::any_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
           std::any_of(w.begin(), w.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Whether w is a word a time of day goes on in as its own: such a mark, or a time zone's name
// as logs write it ("UTC", "MEZ"; in capitals: "est" and "west" are words too).
static bool timeMark(std::string_view w) {
    static const std::string_view zones[] = {"utc", "gmt", "cet", "cest", "mez", "mesz", "eet", "eest", "wet", "west",
                                             "bst", "est", "edt", "cst", "cdt", "mst", "mdt", "pst", "pdt"};
    if (noonMark(w)) return true;
    return std::none_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; }) && oneOf(w, zones);
}

void wordsOf(std::string_view line, const std::vector<Span>& spans, std::vector<Word>& out) {
    out.resize(spans.size());
    for (size_t j = 0; j < spans.size(); ++j) {
        const std::string_view w = line.substr(static_cast<size_t>(spans[j].a), static_cast<size_t>(spans[j].z - spans[j].a + 1));
        // a column of dates as reports write them is of one kind, as one of this program's
        const Kind base = kindOf(w);
        const Kind k = base == Kind::Text && isoDate(w) ? Kind::Date : base;
        out[j] = {spans[j], k, digitGroup(w), k == Kind::Number && w.find(',') != std::string_view::npos};
        const bool afterDate = j > 0 && out[j - 1].kind == Kind::Date && !out[j - 1].clock &&
                               spans[j].a == spans[j - 1].z + 2;
        out[j].clock = afterDate && clockTime(w);
        out[j].clockOn = afterDate && !out[j].clock && clockGoesOn(w);
        out[j].mark = j > 0 && out[j - 1].clock && spans[j].a == spans[j - 1].z + 2 && timeMark(w);
        out[j].day = dateInWords(line, spans, j);
    }
}

static bool dateBefore(std::string_view line, int x);

bool clockAfterDate(std::string_view line, int a, int z) {
    return dateBefore(line, a) && clockTime(line.substr(static_cast<size_t>(a), static_cast<size_t>(z - a + 1)));
}

// Where the minutes of a time of day end in w, with their seconds and the seconds' fraction if
// any: hours of `hourDigits` digits (1 for one or two), a colon, two digits each; 0 where w holds
// no such time there.
static size_t minutesEnd(std::string_view w, int hourDigits) {
    const auto digit = [&](size_t at) { return at < w.size() && w[at] >= '0' && w[at] <= '9'; };
    size_t at = hourDigits == 2 || digit(1) ? 2 : 1;
    if (!digit(0) || !digit(at - 1) || at >= w.size() || w[at] != ':' || !digit(at + 1) || !digit(at + 2)) return 0;
    at += 3;
    if (at < w.size() && w[at] == ':') {
        if (!digit(at + 1) || !digit(at + 2)) return 0;
        at += 3;
        if (at < w.size() && w[at] == '.') {
            const size_t from = ++at;
            while (digit(at)) ++at;
            if (at == from) return 0;
        }
    }
    return at;
}

// The number of the two digits of w from k on.
static int twoDigits(std::string_view w, size_t k) { return (w[k] - '0') * 10 + (w[k + 1] - '0'); }

bool anyDate(std::string_view w) {
    if (isoDate(w) || kindOf(w) == Kind::Date) return true;
    if (w.size() != 10 || w[2] != '/' || w[5] != '/') return false;
    for (size_t k : {0, 1, 3, 4, 6, 7, 8, 9})
        if (w[k] < '0' || w[k] > '9') return false;
    const int a = twoDigits(w, 0), b = twoDigits(w, 3);
    return a >= 1 && b >= 1 && a <= 31 && b <= 31 && (a <= 12 || b <= 12);
}

// Whether a date of ten characters ends two columns before column x of a line, one blank before x.
static bool dateBefore(std::string_view line, int x) {
    if (x < 11 || line[static_cast<size_t>(x) - 1] != ' ' || line[static_cast<size_t>(x) - 2] == ' ') return false;
    const std::string_view date = line.substr(static_cast<size_t>(x) - 11, 10);
    return isoDate(date) || kindOf(date) == Kind::Date;
}

bool clockGoesOnAfterDate(std::string_view line, int a, int z) {
    if (!dateBefore(line, a)) return false;
    const std::string_view v = line.substr(static_cast<size_t>(a), static_cast<size_t>(z - a + 1));
    return clockGoesOn(v.substr(0, v.find(' ')));
}

// Where the word that ends one blank before column a of a line starts; -1 where none ends there.
static int wordBefore(std::string_view line, int a) {
    if (a < 2 || line[static_cast<size_t>(a) - 1] != ' ' || line[static_cast<size_t>(a) - 2] == ' ') return -1;
    int b = a - 2;
    while (b > 0 && line[static_cast<size_t>(b) - 1] != ' ') --b;
    return b;
}

bool markAfterTime(std::string_view line, int a, int z) {
    // every value of every field passes here: the word itself first, the line around it after
    const std::string_view v = line.substr(static_cast<size_t>(a), static_cast<size_t>(z - a + 1));
    if (v.empty() || !noonLetter(v[0]) || !noonMark(v.substr(0, v.find(' ')))) return false;
    const int b = wordBefore(line, a);
    return b >= 0 && clockAfterDate(line, b, a - 2);
}

bool timeCut(std::string_view line, int x, int y, int cut, bool alone) {
    if (cut <= x || cut > y) return false;
    const std::string_view w = line.substr(static_cast<size_t>(x), static_cast<size_t>(y - x + 1));
    if (!dateBefore(line, x) && !(alone && clockTime(w))) return false;
    // a fraction of seconds may be cut where the digits after it are the next value's ("42.9|4:06"),
    // and seconds out of their range are the next value's (":7405" after "23:35")
    size_t at = std::min(minutesEnd(w, 1), w.find('.'));
    if (at >= 3 && w[at - 3] == ':' && twoDigits(w, at - 2) >= 60) at -= 3;
    // ... and the mark of noon or the zone that touches a time is the time's ("4:19|PM")
    if (at && timeMark(w.substr(at))) at = w.size();
    return at && static_cast<size_t>(cut - x) < at;
}

// Whether w is hours and minutes ("5:13", "17:47:02.5"), "am" or "pm" after them if any.
static bool hoursMinutes(std::string_view w) {
    if (w.size() > 2) {
        const std::string_view m = w.substr(w.size() - 2);
        if (m == "am" || m == "pm" || m == "AM" || m == "PM") w.remove_suffix(2);
    }
    const size_t at = minutesEnd(w, 1);
    return at && at == w.size();
}

bool timeOfDay(std::string_view line, int a, int z) {
    const std::string_view w = line.substr(static_cast<size_t>(a), static_cast<size_t>(z - a + 1));
    if (clockTime(w) || hoursMinutes(w)) return true;
    const int b = wordBefore(line, a);
    return timeMark(w) && !mixedCase(w) && b >= 0 &&
           hoursMinutes(line.substr(static_cast<size_t>(b), static_cast<size_t>(a - 1 - b)));
}

// Whether w starts with a time of day of hours, minutes and seconds in their ranges and goes on
// in a digit: a timestamp that fills its field and the value after it touching it ("14:03:31"
// and "31"). Hours and minutes alone are as likely a score or a ratio ("10:368", "98:102").
static bool clockGoesOn(std::string_view w) {
    const size_t at = minutesEnd(w, 2);
    if (at != 8 || w.size() == 8 || w[8] < '0' || w[8] > '9') return false;
    return twoDigits(w, 0) < 24 && twoDigits(w, 3) < 60 && twoDigits(w, 6) < 60;
}

bool clockTime(std::string_view w) {
    // hours of one digit as German timestamps write them ("7.10.2023 1:47"), in the ranges of a
    // time of day: "1:75" or "31:12" after a date is a score or a ratio; an offset from UTC
    // follows two digits of hours alone, as ISO writes them
    size_t at = minutesEnd(w, 1);
    const size_t h = w.size() > 1 && w[1] == ':' ? 1 : 2;
    if (!at || (h == 2 && twoDigits(w, 0) >= 24) || twoDigits(w, h + 1) >= 60) return false;
    // the twelve-hour clock's mark touching its time ("10:20pm", "3:07PM"), a time as the mark
    // one blank after it makes one (a zone's name touching a time is as likely the next value's)
    const int hours = h == 1 ? w[0] - '0' : twoDigits(w, 0);
    if (at < w.size() && noonMark(w.substr(at)) && !mixedCase(w.substr(at))) return hours >= 1 && hours <= 12;
    if (h == 1) return at == w.size();
    const auto digit = [&](size_t k) { return k < w.size() && w[k] >= '0' && w[k] <= '9'; };
    const auto digits = [&](size_t k) { return digit(k) && digit(k + 1); };
    // the offset from UTC a time zone adds ("19:13:00+01:00", "08:00Z")
    if (at < w.size() && w[at] == 'Z') ++at;
    else if (at < w.size() && (w[at] == '+' || w[at] == '-') && digits(at + 1)) {
        at += 3;
        if (at < w.size() && w[at] == ':') ++at;
        if (!digits(at)) return false;
        at += 2;
    }
    return at == w.size();
}

ValueShape shapeOf(const Word* w, size_t n) {
    ValueShape v;
    // a time of day parted from its date by the cut before it and going on in words or in the
    // digits of the next value (a time alone is a column of times beside the dates, "am" or "pm"
    // or its zone after it its own)
    const bool timeAlone = n == 1 || (n == 2 && w[1].mark);
    v.led = (w[0].clock && !timeAlone) || w[0].clockOn;
    if (n == 1) {
        v.kind = w[0].kind == Kind::Number ? 0 : w[0].kind == Kind::Date ? 1 : 2;
        v.comma = w[0].comma;
        return v;
    }
    if ((n == 2 && dateTimeEnds(w + 1, n)) || (n == 3 && w[2].mark)) {
        v.kind = 1;
        return v;
    }
    size_t numbers = 0;
    for (size_t j = 0; j < n; ++j) {
        numbers += w[j].kind == Kind::Number;
        v.comma = v.comma || w[j].comma;
    }
    // a date in words ("07 Feb 2020") is no number leading words
    v.led = v.led || (w[0].kind == Kind::Number && numbers < n && !(w[0].day && n >= 3)) || w[0].kind == Kind::Date;
    // a number in digit groups: a lead of one to three digits, groups of three one blank apart,
    // the decimals after the last
    bool groups = (w[0].group & kLead) != 0;
    for (size_t j = 1; j < n && groups; ++j)
        groups = (w[j].group & kGroup) && (j + 1 == n || w[j].kind == Kind::Number) &&
                 w[j].span.a == w[j - 1].span.z + 2 && (j + 1 == n || w[j].span.z - w[j].span.a == 2);
    v.kind = groups ? 3 : numbers == n ? 4 : 2;
    return v;
}

void ColumnKinds::add(std::string_view value) {
    // one value of every field of every line: the words' room kept from call to call
    thread_local std::vector<Word> words;
    wordsOf(value, words);
    if (words.empty() || emptyMark(value)) return;
    const ValueShape shape = shapeOf(words.data(), words.size());
    if (shape.led) {
        const size_t from = words.size() > 2 && words[1].clock ? 2 : 1;
        const std::string_view after =
            from < words.size() ? value.substr(static_cast<size_t>(words[from].span.a)) : std::string_view();
        if (!led) unit = after;
        else oneUnit = oneUnit && unit == after;
    }
    add(shape);
}

bool typedValue(std::string_view v) { return kindOf(v) != Kind::Text || v == ".T." || v == ".F."; }

}  // namespace engine::sdf
