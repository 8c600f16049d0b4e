#include "engine/sdfown.h"

#include <algorithm>
#include <cctype>

#include "engine/sdflayout.h"

namespace engine::sdf {

namespace {
// How many leading blanks of a dBase text a value may start after, as its field's text.
constexpr int kMostKept = 3;
// Lines of a report that show how its columns align: one or two show too little.
constexpr int64_t kLinesShowingAlignment = 3;
}  // namespace

OwnLayout::OwnLayout(std::string_view header, bool blankSeparated) : blankSeparated_(blankSeparated) {
    std::vector<Span> words;
    spansOf(header, words);
    if (!words.empty()) firstWord_ = words[0].a;
    fields_.resize(words.size());
    nameless_.resize(words.size());
    rooms_.assign(words.size(), 0);
    for (size_t i = 0; i < words.size(); ++i) {
        fields_[i].cut = sdfCutAtWords(i == 0 ? 0 : words[i].a, i + 1 < words.size() ? words[i + 1].a : -1, blankSeparated);
        // the blanks after the name: its padding, or a field without name each; a few at most
        if (!blankSeparated && i + 1 < words.size())
            rooms_[i] = std::min(words[i + 1].a - words[i].z - 2, kSdfMostNameless);
    }
    headerSize_ = static_cast<int>(header.size());
    namesOwn_ = sdfHeaderMayBeOwn(header);
    // the lone blanks of first fields without name, a few at most (a header line indented
    // further is no header line of this program's); under one with a small letter only one (a
    // report indents its first word over right-aligned values)
    if (namesOwn_ || firstWord_ <= 1) leadNameless_ = firstWord_;
}

namespace {

// The first and the last column of the word of a line that holds column `at`.
int wordFirst(std::string_view line, int at) {
    while (at > 0 && line[static_cast<size_t>(at - 1)] != ' ') --at;
    return at;
}
int wordLast(std::string_view line, int at) {
    while (at + 1 < static_cast<int>(line.size()) && line[static_cast<size_t>(at + 1)] != ' ') ++at;
    return at;
}
std::string_view columns(std::string_view line, int a, int z) {
    return line.substr(static_cast<size_t>(a), static_cast<size_t>(z - a + 1));
}

// Whether the word that ends at column `end` of a line (a column holding a character) stands
// apart from what follows: a blank (not one inside a number's digit groups) or the line's end
// after it, or a number or date after it that the two together are not ("x|671.28"). Text
// running on into text is not: a report's right-aligned or centred text starts so before its
// word as well.
bool apartFromNext(std::string_view line, int end) {
    const int size = static_cast<int>(line.size());
    const int x = wordFirst(line, end);
    if (end + 1 >= size) return true;
    if (line[static_cast<size_t>(end + 1)] == ' ') {
        // unless it leads the digit groups of one number ("1 234,50")
        const bool grouped = end + 2 < size && line[static_cast<size_t>(end + 2)] != ' ' &&
                             (digitGroup(columns(line, x, end)) & kLead) &&
                             (digitGroup(columns(line, end + 2, wordLast(line, end + 2))) & kGroup);
        return !grouped;
    }
    const int y = wordLast(line, end + 1);
    return numberOrDate(columns(line, end + 1, y)) && !numberOrDate(columns(line, x, y));
}

// A piece of a parted date that no field of this program holds as a value: a number with a
// zero before its digit or its decimal point first (the writer gives "5.0" and "0.2"). A text
// piece ("15.06." before a year, "2026-") may be a value of its own: the writer sets any text.
bool noValuePiece(std::string_view v) {
    return kindOf(v) == Kind::Number && (sdfZeroLed(v) || sdfBareDecimal(v));
}

// Whether columns [from, held] of a line hold a word of two characters or more that starts
// after a blank, the last ending at `held`.
bool wordWithin(std::string_view line, int from, int held) {
    const int x = wordFirst(line, held);
    return x >= from && held > x;
}

}  // namespace

// The columns [a, z] of field f's value in a line (field i of the header's words, or a narrower
// reading of it), without its outer blanks; false where it holds none.
inline bool OwnLayout::valueOf(const Field& f, size_t i, std::string_view line, int& a, int& z) const {
    const int size = static_cast<int>(line.size());
    if (f.start() >= size) return false;
    a = f.start();
    z = i + 1 == fields_.size() || f.end() >= size ? size - 1 : f.end();
    while (a <= z && line[static_cast<size_t>(a)] == ' ') ++a;
    if (a > z) return false;
    while (line[static_cast<size_t>(z)] == ' ') --z;
    return true;
}

// One value of field f (field i of the header's words, or a narrower reading of it) as the
// writer would lay it out.
inline void OwnLayout::observe(Field& f, size_t i, std::string_view line) {
    int a = 0, z = 0;
    if (!valueOf(f, i, line, a, z)) return;
    const std::string_view v = columns(line, a, z);
    if (!f.values++) f.first = v;
    else f.oneValue = f.oneValue && v == f.first;
    // one word that runs on over a cut into the other piece of a number or a date ("74|03.21")
    if (v.find(' ') == std::string_view::npos) {
        const int x = wordFirst(line, a), y = wordLast(line, z);
        const std::string_view across = columns(line, x, y);
        const bool date = anyDate(across);
        if ((x < a || y > z) && (date || numberOrDate(across))) {
            ++f.pieces;
            // with the blank option a date may fill the blank column before the next field, which
            // parts nothing
            const int spare = blankSeparated_ ? 1 : 0;
            const bool parted = (x < a - spare || y > z + spare) && date;
            f.datesCut += parted;
            f.datesOdd += parted && noValuePiece(v);
        }
    }
    // as the writer lays a value out: text from the field's first column (after the columns of
    // first fields without name), numbers and dates right-aligned, logicals three wide
    const int lead = i == 0 && leadNameless_ && a == leadNameless_ ? leadNameless_ : 0;
    f.left = f.left && sdfStandsAsWritten(SdfAlign::Left, false, a, z, f.cut, lead);
    if (const Kind kind = kindOf(v); kind != Kind::Text) {
        f.numbersEnd = f.numbersEnd == -1 || f.numbersEnd == z ? z : -2;
        if (kind == Kind::Number) {
            f.bare += sdfBareDecimal(v);
            f.widest = std::max(f.widest, z - a + 1);
            f.narrowest = std::min(f.narrowest, z - a + 1);
            if (sdfZeroLed(v)) f.zeroLed = std::min(f.zeroLed, z - a + 1);
            f.decimals = sameColumn(f.decimals, sdfDecimals(v));
        }
    } else if (v == ".T." || v == ".F.") {
        f.logicalsLeft = f.logicalsLeft && sdfStandsAsWritten(SdfAlign::Left, true, a, z, f.cut, lead);
    } else {
        f.text = true;
        // a text kept with leading blanks starts with a letter: a number touching a character
        // after it ("  1475.575X5") or a sign ("- 4  9.2") is no such text
        f.kept = f.kept && (a == f.start() + lead || (a <= f.start() + lead + kMostKept && letter(v[0])));
    }
    f.kinds.add(v);
    f.clockOn += clockGoesOnAfterDate(line, a, z);
    f.markOn += markAfterTime(line, a, z);
    f.twoValues = f.twoValues || holdsTwoValues(v, kWrittenGap);
}

void OwnLayout::add(std::string_view line, long number) {
    if (namelessPass_) {
        addNameless(line, number);
        return;
    }
    const int size = static_cast<int>(line.size());
    if (!blankSeparated_ && leadNameless_ && !wordlessFirst_ &&
        line.substr(0, static_cast<size_t>(leadNameless_)).find_first_not_of(' ') != std::string_view::npos &&
        (leadNameless_ == 1 || !firstValueTyped(line)))
        wordlessFirst_ = number;
    if (!blankSeparated_ && leadNameless_ && !wordlessApart_ && wordlessApartIn(line)) wordlessApart_ = number;
    ++lines_;
    padded_ = padded_ && (size == headerSize_ || size + 1 == headerSize_);
    bool cut = false;
    for (size_t i = 0; i < fields_.size(); ++i) {
        Field& f = fields_[i];
        const bool last = i + 1 == fields_.size();
        if (!last && blankSeparated_ && f.end() + 1 < size && line[static_cast<size_t>(f.end() + 1)] != ' ')
            f.separatorUsed = true;
        if (!last && f.end() + 1 < size && f.end() >= 0 &&
            (line[static_cast<size_t>(f.end())] == ' ') != (line[static_cast<size_t>(f.end() + 1)] == ' '))
            f.endShown = true;
        if (!last && f.end() + 1 < size && f.end() >= 0 && line[static_cast<size_t>(f.end())] != ' ' &&
            line[static_cast<size_t>(f.end() + 1)] != ' ') {
            cut = true;
            const size_t end = static_cast<size_t>(f.end());
            const bool letters = letter(line[end]) && letter(line[end + 1]);
            lettersCut_ = lettersCut_ || letters;
            f.wordsParted += letters || (std::isdigit(static_cast<unsigned char>(line[end])) &&
                                         std::isdigit(static_cast<unsigned char>(line[end + 1])));
            f.lettersParted += letters;
            // a lone sign left of the cut, its number right of it ("Li Garcia  -|8.93")
            if ((line[end] == '-' || line[end] == '+') && (end == 0 || line[end - 1] == ' ') &&
                kindOf(columns(line, f.end(), wordLast(line, f.end()))) == Kind::Number)
                ++signsCut_;
            const int x = wordFirst(line, f.end()), y = wordLast(line, f.end());
            const bool inTimestamp = timeCut(line, x, y, f.end() + 1);
            // a time alone cut only under a header line that does not start in the first column
            // (right-aligned words over right-aligned times, "      DATE     FROM"): under words
            // flush left from it, fields that touch may start inside digits ("Room 0|3:16")
            const bool alone = !inTimestamp && firstWord_ > 0 && timeCut(line, x, y, f.end() + 1, true);
            timesCut_ += inTimestamp || alone;
            // a time after a date in any of its forms ("10/05/1950 9:5|9 am")
            stampsCut_ += inTimestamp || (x >= 11 && line[static_cast<size_t>(x - 1)] == ' ' &&
                                          anyDate(columns(line, x - 11, x - 2)) && timeCut(line, x, y, f.end() + 1, true));
            loneTimesCut_ += alone;
        }
        observe(f, i, line);
        if (!blankSeparated_ && !typedTouched_ && typedTouchedAt(f, i, line)) typedTouched_ = number;
    }
    wordsCut_ += cut;
}

// Whether the first field's value read from the line's first column is a number or a date: a
// report's right-aligned number wider than its word ("000012" under "  QTY") reads so, and the
// characters before the word are no fields of their own.
bool OwnLayout::firstValueTyped(std::string_view line) const {
    int a = 0, z = 0;
    return !fields_.empty() && valueOf(fields_[0], 0, line, a, z) && numberOrDate(columns(line, a, z));
}

// A logical or a date at its field's first column that a character touches within the field:
// this program writes them three and ten wide, so the character is a field of width 1 without
// header word (".F.H", "21.07.19825").
bool OwnLayout::typedTouchedAt(const Field& f, size_t i, std::string_view line) const {
    int a = 0, z = 0;
    if (!valueOf(f, i, line, a, z) || a != f.start()) return false;
    const std::string_view v = columns(line, a, z);
    // the value's first `width` characters, where a character follows them
    const auto touchedAfter = [&](int width) {
        const auto w = static_cast<size_t>(width);
        return v.size() > w && v[w] != ' ' ? v.substr(0, w) : std::string_view();
    };
    const std::string_view logical = touchedAfter(kSdfLogicalWidth);
    return logical == ".T." || logical == ".F." || kindOf(touchedAfter(kSdfDateWidth)) == Kind::Date;
}

// Whether the line's characters in the columns of first fields without name stand more blanks
// than a value of this program's holds inside before the rest of the line, one number or date
// (" NAME" over "9     6.5"): a report's one column holds no such value.
bool OwnLayout::wordlessApartIn(std::string_view line) const {
    const auto lead = static_cast<size_t>(leadNameless_);
    if (line.size() <= lead || line[lead] != ' ') return false;
    const size_t last = line.find_last_not_of(' ', lead), next = line.find_first_not_of(' ', lead);
    if (last == std::string_view::npos || next == std::string_view::npos || next - last - 1 <= kWrittenGap)
        return false;
    const std::string_view rest = partOf(line, static_cast<int>(next), kOpen);
    return rest.find(' ') == std::string_view::npos && numberOrDate(rest);
}

bool OwnLayout::valueStands(size_t i, std::string_view line) const {
    int a = 0, z = 0;
    if (i >= fields_.size() || !valueOf(fields_[i], i, line, a, z)) return false;
    const std::string_view v = columns(line, a, z);
    const bool typed = kindOf(v) != Kind::Text;
    return sdfStandsAsWritten(typed ? SdfAlign::Right : SdfAlign::Left, !typed && (v == ".T." || v == ".F."), a, z,
                              fields_[i].cut);
}

void OwnLayout::addNameless(std::string_view line, long number) {
    const int size = static_cast<int>(line.size());
    for (size_t i = 0; i < fields_.size(); ++i) {
        const Field& f = fields_[i];
        for (size_t k = 0; k < nameless_[i].size(); ++k) {
            Nameless& n = nameless_[i][k];
            if (n.failed) continue;
            observe(n.field, i, line);
            n.failed = givenUp(n.field);
            if (n.failed) continue;
            int held = -1;  // the last of their columns that holds a character
            for (int c = n.field.end() + 1; c <= f.end() && c < size; ++c) {
                if (line[static_cast<size_t>(c)] == ' ') continue;
                n.columns[static_cast<size_t>(c - n.field.end() - 1)].add(line.substr(static_cast<size_t>(c), 1));
                held = c;
            }
            // they hold a character that is no piece of the next field's value, and that value
            // stands as written; not a word of its own that starts after a blank in them (a
            // report's value set before its centred word: "AA3  86432" / "F3B  10   ")
            if (held >= 0 && !n.held) n.held = number;
            if (held >= 0 && !n.apart && apartFromNext(line, held) && valueStands(i + 1, line) &&
                !wordWithin(line, n.field.end() + 1, held))
                n.apart = number;
        }
    }
}

void OwnLayout::merge(const OwnLayout& later, long offset) {
    firstLine(wordlessFirst_, later.wordlessFirst_, offset);
    firstLine(typedTouched_, later.typedTouched_, offset);
    firstLine(wordlessApart_, later.wordlessApart_, offset);
    padded_ = padded_ && later.padded_;
    lettersCut_ = lettersCut_ || later.lettersCut_;
    lines_ += later.lines_;
    wordsCut_ += later.wordsCut_;
    signsCut_ += later.signsCut_;
    timesCut_ += later.timesCut_;
    stampsCut_ += later.stampsCut_;
    loneTimesCut_ += later.loneTimesCut_;
    for (size_t i = 0; i < fields_.size(); ++i) {
        mergeField(fields_[i], later.fields_[i]);
        for (size_t k = 0; k < nameless_[i].size(); ++k) {
            Nameless& n = nameless_[i][k];
            const Nameless& m = later.nameless_[i][k];
            n.failed = n.failed || m.failed;
            if (n.failed) continue;
            mergeField(n.field, m.field);
            for (size_t c = 0; c < n.columns.size(); ++c) n.columns[c].merge(m.columns[c]);
            firstLine(n.apart, m.apart, offset);
            firstLine(n.held, m.held, offset);
        }
    }
}

void OwnLayout::mergeField(Field& f, const Field& g) {
    f.left = f.left && g.left;
    f.kept = f.kept && g.kept;
    f.logicalsLeft = f.logicalsLeft && g.logicalsLeft;
    f.numbersEnd = sameColumn(f.numbersEnd, g.numbersEnd);
    f.text = f.text || g.text;
    f.separatorUsed = f.separatorUsed || g.separatorUsed;
    f.twoValues = f.twoValues || g.twoValues;
    f.kinds.merge(g.kinds);
    if (!f.values) f.first = g.first, f.oneValue = g.oneValue;
    else if (g.values) f.oneValue = f.oneValue && g.oneValue && f.first == g.first;
    f.values += g.values;
    f.pieces += g.pieces;
    f.datesCut += g.datesCut;
    f.datesOdd += g.datesOdd;
    f.wordsParted += g.wordsParted;
    f.lettersParted += g.lettersParted;
    f.endShown = f.endShown || g.endShown;
    f.bare += g.bare;
    f.clockOn += g.clockOn;
    f.markOn += g.markOn;
    f.widest = std::max(f.widest, g.widest);
    f.narrowest = std::min(f.narrowest, g.narrowest);
    f.zeroLed = std::min(f.zeroLed, g.zeroLed);
    f.decimals = sameColumn(f.decimals, g.decimals);
}

// A number field with a zero before a number's first digit where another of its numbers is
// wider ("   06" beside "  648"): no writer pads so, neither this program (which writes no such
// zero) nor one that pads with zeros (which pads every number to one width). The zero ends the
// value before it, a field without header word holding the digit after it.
bool OwnLayout::zeroLedShort(const Field& f) { return !f.text && f.zeroLed < f.widest; }

// A number field whose numbers have different counts of decimals, which the writer gives every
// number of a field alike.
bool OwnLayout::decimalsMixed(const Field& f) { return !f.text && f.decimals == -2; }

// A number or date field's values all end at its last column (the last field's at one
// column), its logicals from its first.
bool OwnLayout::typedStands(const Field& f) {
    // a zero before the digit of one of the widest numbers beside narrower ones padded with
    // blanks ("00.00" of "100.00" beside " 3.10"): no writer pads so, one that pads with zeros
    // pads every number
    if (!f.text && f.zeroLed == f.widest && f.narrowest < f.widest) return false;
    return f.logicalsLeft && f.numbersEnd != -2 &&
           (f.numbersEnd == -1 || sdfStandsAsWritten(SdfAlign::Right, false, f.start(), f.numbersEnd, f.cut));
}

// A text field's values all from its first column, a typed field's as typedStands says: as its
// kind lays it out.
bool OwnLayout::standsAsTyped(const Field& f) const {
    if (f.separatorUsed || f.twoValues) return false;
    return f.text ? f.left : typedStands(f);
}

// Numbers all from the field's first column: a text field whose values all look like numbers
// ("23" beside "870", "9225.4" beside "676.5"); under a header line not this program's, where
// numbers flush left are another program's, not where a cut parts one of them ("4649.0" read
// "46" and "49.0").
bool OwnLayout::digitsFlushLeft(const Field& f) const {
    return !f.text && !f.separatorUsed && !f.twoValues && f.left && (namesOwn_ || f.pieces == 0);
}

// As its kind lays it out, or a text field of digits. A narrower reading of a field, whose
// columns without name would show a field of width 1, stands only as its kind lays it out.
bool OwnLayout::fieldStands(const Field& f) const { return standsAsTyped(f) || digitsFlushLeft(f); }

// Values that stand neither as text nor as typed values will not, whatever lines follow.
bool OwnLayout::givenUp(const Field& f) {
    return f.separatorUsed || f.twoValues || (!f.left && (f.text || !typedStands(f)));
}

bool OwnLayout::digitsLeftOnly() const {
    for (const Field& f : fields_)
        if (!standsAsTyped(f) && digitsFlushLeft(f)) return true;
    return false;
}

bool OwnLayout::stands() const {
    for (const Field& f : fields_)
        if (!fieldStands(f)) return false;
    return true;
}

// A field whose values do not stand as written, unless they are numbers that all start at its
// first column: a text of digits as the writer lays it, whatever column each ends at; or a text
// field whose values cost something in kinds ("0.91C", "0.67 6").
bool OwnLayout::fallsShort(const Field& f) const {
    // Under a header line not this program's, values before their word are a report's; a zero
    // no writer pads so shows a field's end under any header.
    if (!namesOwn_) return standsAsTyped(f) && zeroLedShort(f);
    if (standsAsTyped(f)) return (f.text && f.kinds.cost() > 0) || zeroLedShort(f) || decimalsMixed(f);
    // numbers flush left are a text of digits, whose zeros are its own ("05" beside "648")
    return !fieldStands(f) && (f.text || !f.left || f.twoValues || f.separatorUsed);
}

bool OwnLayout::namelessWanted() const {
    // a header line this program writes starts its first name in the first column (the second
    // after a first field without name) and pads every line to its length; under one with a
    // small letter, values before their word are a report's right-aligned or centred ones
    // (sqlite3's "  K-700" under "Code"): only a zero before a number's digit counts there
    if (firstWord_ > 1 || blankSeparated_ || !padded_) return false;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fallsShort(fields_[i]) && rooms_[i] > 0) return true;
    return false;
}

OwnLayout OwnLayout::namelessPass() const {
    OwnLayout pass = *this;
    pass.namelessPass_ = true;
    for (size_t i = 0; i < fields_.size(); ++i) {
        pass.fields_[i] = Field{};
        pass.fields_[i].cut = fields_[i].cut;
        pass.nameless_[i].clear();
        if (!fallsShort(fields_[i])) continue;
        for (int k = 1; k <= rooms_[i]; ++k) {
            Nameless n;
            n.field.cut = sdfCutBeforeNameless(fields_[i].cut, k);
            n.columns.resize(static_cast<size_t>(k));
            pass.nameless_[i].push_back(n);
        }
    }
    return pass;
}

long OwnLayout::namelessShown(const OwnLayout& pass) const {
    long shown = 0;
    for (size_t i = 0; i < fields_.size(); ++i) {
        const Field& f = fields_[i];
        if (!fallsShort(f)) continue;
        // standing as written but for its decimals, only a reading that gives them one count
        const bool byDecimals = standsAsTyped(f) && !zeroLedShort(f) && !(f.text && f.kinds.cost() > 0);
        // the fewest fields without name that let the values stand and cost nothing in kinds
        // (one kind in each column without name), or less than before
        const Nameless* found = nullptr;
        for (const Nameless& n : pass.nameless_[i])
            if (!n.failed && standsAsTyped(n.field) && !zeroLedShort(n.field) &&
                (n.kindsCost() == 0 || n.kindsCost() < f.kinds.cost()) &&
                (!byDecimals || n.field.decimals >= 0)) {
                found = &n;
                break;
            }
        if (!found) {
            if (fieldStands(f)) continue;  // its values stand, if at some cost
            return 0;
        }
        // a zero before a number's digit, or numbers of one count of decimals that read with
        // different counts at the header words ("2.49|7" beside "678.39"), show the field's end
        // where no character stands apart
        const bool decimalsShow = decimalsMixed(f) && found->field.decimals >= 0;
        const long line = found->apart && !byDecimals          ? found->apart
                          : zeroLedShort(f) || decimalsShow ? found->held
                                                            : 0;
        if (line && (!shown || line < shown)) shown = line;
    }
    return shown;
}

bool OwnLayout::standsBesideBlankNameless(const OwnLayout& pass) const {
    for (size_t i = 0; i < fields_.size(); ++i) {
        const Field& f = fields_[i];
        if (fieldStands(f)) continue;
        if (!fallsShort(f)) return false;
        bool found = false;
        for (const Nameless& n : pass.nameless_[i])
            if (!n.failed && !n.held && standsAsTyped(n.field) && !zeroLedShort(n.field)) {
                found = true;
                break;
            }
        if (!found) return false;
    }
    return true;
}

// A text field whose values stand as written but for leading blanks kept from a dBase text.
bool OwnLayout::keptStands(const Field& f) const {
    return namesOwn_ && f.text && f.kept && f.logicalsLeft && !f.separatorUsed && !f.twoValues;
}

bool OwnLayout::standsWithKeptBlanks() const {
    // a cut that parts a word of text leaves a value that stands after blanks no text of a table
    if (lettersCut_) return false;
    for (const Field& f : fields_)
        if (!fieldStands(f) && !keptStands(f)) return false;
    return true;
}

int64_t OwnLayout::piecesOnly() const {
    int64_t sum = 0;
    for (const Field& f : fields_)
        if (f.values && f.pieces == f.values) sum += f.values;
    return sum;
}

int64_t OwnLayout::datesCut() const {
    int64_t sum = 0;
    for (const Field& f : fields_) sum += f.datesCut;
    return sum;
}

std::vector<std::pair<int, int>> OwnLayout::wordsPartedUnshown() const {
    std::vector<std::pair<int, int>> out;
    for (const Field& f : fields_)
        if ((f.wordsParted >= kLinesShowingAlignment || (f.lettersParted > 0 && f.lettersParted >= lines_)) &&
            !f.endShown)
            out.emplace_back(f.start(), f.end());
    return out;
}

bool OwnLayout::datesPartedThroughout() const {
    const auto odd = [&](size_t i) { return i < fields_.size() && fields_[i].datesOdd > 0; };
    for (size_t i = 0; i < fields_.size(); ++i) {
        const Field& f = fields_[i];
        if (f.values >= kLinesShowingAlignment && f.datesCut == f.values && (odd(i) || odd(i + 1) || (i && odd(i - 1))))
            return true;
    }
    return false;
}

int64_t OwnLayout::bareDecimals() const {
    int64_t sum = 0;
    for (const Field& f : fields_)
        if (!f.text) sum += f.bare;
    return sum;
}

int64_t OwnLayout::kindsCost() const {
    const bool ownHeader = this->ownHeader();
    // a time of day parted from its date, by a cut inside it or before it, costs as it does the
    // plain readings (`Word::clockOn`), and so does a time's mark or zone parted from it, which
    // reports print as one ("2024-01-10 2:24" | "PM"); under this program's header line a cut
    // inside a time is its own field's start, the value after it touching ("2024-05-05 14:41"
    // and ":3764"), and a field may hold marks alone
    int64_t sum = ownHeader ? 0 : timesCut_;
    // a text field of a file this program wrote separated by a blank (as the reader is told)
    // holds a quantity with its unit as it stands, unless the same word follows that unit in
    // every line: the rest of one name the header words cut ("632 de" | "Vries")
    const bool own = blankSeparated_ && ownHeader;
    for (size_t i = 0; i < fields_.size(); ++i) {
        const Field& f = fields_[i];
        const bool nameCut = i + 1 < fields_.size() && fields_[i + 1].oneValue && fields_[i + 1].values == f.values;
        sum += f.kinds.cost() + f.clockOn + (ownHeader ? 0 : f.markOn) -
               (own && f.text && f.left && !nameCut ? f.kinds.ledBeforeOneUnit() : 0);
    }
    return sum;
}

int64_t OwnLayout::loneTimesCut() const { return ownHeader() ? 0 : loneTimesCut_; }

std::vector<int> OwnLayout::cuts() const {
    std::vector<int> out;
    for (size_t i = 1; i < fields_.size(); ++i) out.push_back(fields_[i].start());
    return out;
}

}  // namespace engine::sdf
