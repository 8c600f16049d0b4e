#include "engine/sdfwritten.h"

#include <algorithm>

#include "engine/sdflayout.h"
#include "engine/sdfstructure.h"

namespace engine::sdf {

WrittenReading::WrittenReading(std::string_view header, bool blankSeparated) : blankSeparated_(blankSeparated) {
    spansOf(header, words_);
    headerSize_ = static_cast<int>(std::min<size_t>(header.size(), INT_MAX / 2));
    namesOwn_ = sdfHeaderMayBeOwn(header) && !words_.empty() && words_[0].a == 0;
    const size_t n = words_.size();
    fits_ = n > 0;
    beforeLast_.assign(n, false);
    spaced_.assign(n, false);
    numberOver_.assign(n, 0);
    underWord_.assign(n, false);
    aloneAt_.assign(n, false);
    groupsCut_.assign(n, 0);
    indentAt_.assign(n, -1);
    loneLetter_.assign(n, 0);
    untypedOther_.assign(n, false);
    textCrossAt_.assign(n, false);
    besideEmpty_.assign(n, false);
    indentTouches_.assign(n, false);
    touched_.assign(n, false);
    aloneEnd_.assign(n, false);
    ends_.assign(n, -1);
    endsWithin_.assign(n, -1);
    atWord_.assign(n, 0);
    indented_.assign(n, 0);
    crossedInto_.assign(n, false);
    tightIndent_.assign(n, false);
    wordless_.assign(n, 0);
    untyped_.assign(n, false);
    numberCrossed_.assign(n, false);
    numberInto_.assign(n, false);
    textInto_.assign(n, false);
    held_.assign(n, 0);
}

// Written plain, a header line that starts with a lone blank stands over a first field
// of width 1 without header word. A character in that column is no part of the first
// named field's value where it stands apart from a number, date or logical there, or
// touches one it does not form one value with ("1.F."). Returns where the first field's values
// start in the line: 1 where its first column is such a field's, else 0.
int WrittenReading::firstFieldStart(const Line& l, long number) {
    const std::string_view line = l.line;
    const int size = l.size;
    const size_t n = words_.size();
    const auto at = [&](int k) { return l.at(k); };
    const auto part = [&](int a, int z) { return l.part(a, z); };
    int from = 0;
    if (!at(0) && at(1)) atOne_ = true;
    if (!blankSeparated_ && words_[0].a == 1 && at(0)) {
        const int hi0 = n > 1 ? words_[1].a - 1 : size - 1;
        int z0 = std::min(hi0, size - 1);
        while (z0 > 0 && !at(z0)) --z0;
        int a0 = 1;
        while (a0 <= z0 && !at(a0)) ++a0;
        if (a0 > z0) {
            // a character alone in the line's first field (a letter: where some line shows
            // the field's value at its word, as a report that centres its first name over
            // values from the line's first column does not)
            const bool digit = line[0] >= '0' && line[0] <= '9';
            if (digit && !firstColumn_) firstColumn_ = number;
            if (!digit && !letterFirst_) letterFirst_ = number;
            if (digit && !aloneFirst_) aloneFirst_ = number;
            from = 1;
        } else {
            const std::string_view rest = part(a0, z0), whole = part(0, z0);
            const bool digit = (line[0] >= '0' && line[0] <= '9') || line[0] == '-';
            const bool apart = a0 > 2 || (a0 == 2 && !digit);
            if (typedValue(rest) && rest.find(' ') == std::string_view::npos && (apart || !typedValue(whole))) {
                if (!firstColumn_) firstColumn_ = number;
                from = 1;
            }
        }
    }
    return from;
}

// A word of the line over the cut after field i, whose value runs from a to z (its last word
// from la).
void WrittenReading::crossCut(const Line& l, size_t i, int a, int z, int la, long number) {
    const int lo = words_[i].a, hi = words_[i + 1].a - 1;
    const auto at = [&](int k) { return l.at(k); };
    const auto part = [&](int a, int z) { return l.part(a, z); };
    const auto wordAt = [&](int k, int& a, int& z) { l.wordAt(k, a, z); };
    // where a blank is written between the fields, no word runs over a cut
    if (blankSeparated_) {
        fits_ = false;
        return;
    }
    crossedInto_[i + 1] = true;
    const bool leftNumber = typedValue(part(a, z));  // a logical too
    if (leftNumber) numberCrossed_[i] = true;
    else textInto_[i + 1] = true;
    // the value left of the cut fills its field as one run of words joined by
    // single blanks, or is a number or date right-aligned to the cut
    // (two blanks may stand inside a value, three part two)
    int chain = la;
    while (chain - 2 >= lo && at(chain - 2) && !at(chain - 1)) {
        int ca, cz;
        wordAt(chain - 2, ca, cz);
        chain = std::max(ca, lo);
    }
    while (chain - 3 >= lo && at(chain - 3) && !at(chain - 1) && !at(chain - 2)) {
        int ca, cz;
        wordAt(chain - 3, ca, cz);
        chain = std::max(ca, lo);
        while (chain - 2 >= lo && at(chain - 2) && !at(chain - 1)) {
            wordAt(chain - 2, ca, cz);
            chain = std::max(ca, lo);
        }
    }
    const bool leftWords = a == lo && chain == lo;
    const bool leftOk = leftWords || leftNumber;
    // A number or date over the cut may be one value wider than its header word, as
    // reports right-align them ("12345" under "qty"). It is two values of this
    // layout where it reaches under the word of the field before as well (no
    // report puts a value under another column's name: "6396" under "LO Z"), or
    // where the columns on both sides are as this layout writes them; where the
    // last word of a text of several words, starting at the word, touches it,
    // beside a column of text that all starts at its word and ends at different
    // columns (both checked in fits()).
    int w0, w1;
    wordAt(hi, w0, w1);
    const bool oneValue = kindOf(part(w0, w1)) != Kind::Text;
    // A timestamp, a date or a time of day kept as text that fills its field (or a date or a time
    // after the cut) touches the text beside it as a number does: a time only with a letter on
    // the other side (a cut between digits parts the time itself), and never a cut inside one
    // ("4:19|pm").
    const int from = std::max(w0, a);
    const std::string_view before = part(from, hi), after = part(hi + 1, w1);
    const auto letterAt = [&](int k) {
        const char c = l.line[static_cast<size_t>(k)];
        return letter(c) && c != ':';
    };
    const bool inTime = timeOfDay(l.line, w0, w1);
    const bool typedBefore = numberOrDate(before) || (!inTime && (clockAfterDate(l.line, from, hi) ||
                                                                  (letterAt(hi + 1) && timeOfDay(l.line, from, hi))));
    const bool typedAfter = numberOrDate(after) || (after.size() >= 10 && isoDate(after.substr(0, 10))) ||
                            (!inTime && letterAt(hi) && timeOfDay(l.line, hi + 1, w1));
    // Under a header line as this program writes it a cut inside the time of a timestamp is a
    // field's start, the timestamp filling its field touching a text ("11.01.2019 04:15|PM", a
    // role), where the lines are padded as it pads them (textCrossed)
    const bool timestampCut = namesOwn_ && timeCut(l.line, w0, w1, hi + 1);
    if (!typedBefore && !typedAfter && !timestampCut) {
        textCrossed_ = textCrossAt_[i] = true;
    } else {
        timeCrossed_ = timeCrossed_ || (!typedBefore && !typedAfter);
        touched_[i] = true;
    }
    if (oneValue && leftWords && la > lo && !at(lo - 1))
        numberInto_[i + 1] = true;
    else if (!leftOk)
        fits_ = false;
    else if (oneValue && w0 <= words_[i].z)
        underWord_[i] = true;
    else if (oneValue && !numberOver_[i])
        numberOver_[i] = number;
}

// The column of a field of width 1 without header word, written plain at the end of field i
// (whose value runs from a to z in the line): true where the line's value there is no value
// of field i; `z` ends field i's value before such a character, `lone` tells a letter alone
// there touching the next field's text.
bool WrittenReading::wordlessColumn(const Line& l, size_t i, int a, int& z, bool& lone, long number) {
    const size_t n = words_.size();
    const int hi = i + 1 < n ? words_[i + 1].a - 1 : l.size - 1;
    const auto at = [&](int k) { return l.at(k); };
    const auto part = [&](int a, int z) { return l.part(a, z); };
    const auto wordAt = [&](int k, int& a, int& z) { l.wordAt(k, a, z); };
    // Written plain, a field of width 1 has no header word: its column is the last of
    // the field before, whose number, date or logical ends one column earlier, the name
    // over it ending two columns before the next. A character there is no value of the
    // field before.
    if (!blankSeparated_ && i + 1 < n && words_[i].z < hi - 1 && z == hi) {
        int z1 = hi - 1;
        while (z1 >= a && !at(z1)) --z1;
        if (z1 >= a) {
            const std::string_view v1 = part(a, z1);
            const std::string_view v = part(a, z);
            if (z1 == hi - 1 && typedValue(v1) && !typedValue(v)) {
                if (!wordless_[i]) wordless_[i] = number;
                z = z1;
            }
        }
    }
    // ... and a letter alone in that column, the field before empty in the line and a
    // number, date or logical of the next field at its word right after it, is no value
    // of a field of numbers, dates or logicals either
    if (!blankSeparated_ && i + 1 < n && words_[i].z < hi - 1 && a == hi && z == hi && !typedValue(part(a, z)) &&
        at(hi + 1)) {
        int na, nz;
        wordAt(hi + 1, na, nz);
        if (typedValue(part(hi + 1, nz))) {
            if (!wordless_[i]) wordless_[i] = number;
            return true;
        }
        // touching text: so too where the field's other values are all numbers, dates or
        // logicals (checked in wordless())
        if (!loneLetter_[i]) loneLetter_[i] = number;
        lone = true;
    }
    return false;
}

// An indented text of field i starting at column a in the line.
void WrittenReading::noteIndent(const Line& l, size_t i, int a, bool last) {
    const size_t n = words_.size();
    const int size = l.size;
    const int lo = words_[i].a, hi = i + 1 < n ? words_[i + 1].a - 1 : size - 1;
    const auto at = [&](int k) { return l.at(k); };
    const auto part = [&](int a, int z) { return l.part(a, z); };
    const auto wordAt = [&](int k, int& a, int& z) { l.wordAt(k, a, z); };
    // Deeper in its field, such a text may as well be the next field's, left-aligned
    // under a centred word; it is this one's only where the next field holds a value of
    // its own in the line (or where no field follows), or where every line is as long
    // as the header line, as this layout pads them (checked in fits(); such a report
    // ends its lines at their last value).
    if (a > lo + 2 && !last) {
        const int hi2 = i + 2 < n ? words_[i + 2].a - 1 : size - 1;
        bool nextHeld = false;
        for (int k = hi + 1; k <= hi2 && !nextHeld; ++k) nextHeld = at(k);
        if (!nextHeld) deepAlone_ = true;
    }
    ++indented_[i];
    indentAt_[i] = indentAt_[i] == -1 || indentAt_[i] == a ? a : -2;
    // one blank after a text before, an indented text may as well be its last words
    // (a lone number, date or logical before it, right-aligned, takes no words)
    if (at(a - 2)) {
        int pa, pz;
        wordAt(a - 2, pa, pz);
        const std::string_view before = part(pa, pz);
        if (at(pa - 2) || !typedValue(before))
            tightIndent_[i] = true;
    }
}

void WrittenReading::add(std::string_view line, long number) {
    if (!fits_) {
        // The reading is decided; a digit alone in a wordless first column still counts (a
        // report's first column centres its name over values from the line's first column,
        // a letter among them, but right-aligns its numbers).
        if (!aloneFirst_ && aloneInFirstColumn(line) && line[0] >= '0' && line[0] <= '9') aloneFirst_ = number;
        return;
    }
    addToColumnMask(line, used_);
    const size_t n = words_.size();
    const int size = static_cast<int>(std::min<size_t>(line.size(), INT_MAX / 2));
    lineSize_ = lineSize_ == -1 || lineSize_ == size ? size : -2;
    const Line l{line, size};
    const auto at = [&](int k) { return l.at(k); };
    const auto part = [&](int a, int z) { return l.part(a, z); };
    const auto wordAt = [&](int k, int& a, int& z) { l.wordAt(k, a, z); };
    const int from = firstFieldStart(l, number);
    bool setsEnd = false;
    // nothing stands left of the first header word
    for (int k = from; k < words_[0].a && fits_; ++k) fits_ = !at(k);
    for (size_t i = 0; i < n && fits_; ++i) {
        const int lo = words_[i].a, hi = i + 1 < n ? words_[i + 1].a - 1 : size - 1;
        int a = i == 0 ? std::max(lo, from) : lo, z = std::min(hi, size - 1);
        while (a <= z && !at(a)) ++a;
        while (z >= a && !at(z)) --z;
        if (a > z) continue;
        bool lone = false;  // a letter alone there, touching the next field's text
        if (wordlessColumn(l, i, a, z, lone, number)) continue;
        // Written plain, a logical at the word is three columns wide: a character touching
        // it within the field is a field of width 1 without header word.
        if (!blankSeparated_ && a == lo && z >= a + 3 && at(a + 3) &&
            (part(a, a + 2) == ".T." || part(a, a + 2) == ".F.") && !afterLogical_)
            afterLogical_ = number;
        // text starts at its word; a value that starts elsewhere is a number or a date,
        // right-aligned
        const Kind kind = a == lo ? Kind::Text : kindOf(part(a, z));
        const bool last = i + 1 == n;
        ends_[i] = ends_[i] == -1 || ends_[i] == z ? z : -2;
        if (z != hi || !at(hi + 1)) endsWithin_[i] = endsWithin_[i] == -1 || endsWithin_[i] == z ? z : -2;
        ++held_[i];
        if (a == lo) ++atWord_[i];
        if (part(a, z).find(' ') != std::string_view::npos) spaced_[i] = true;
        if (a == lo && !at(lo - 1)) aloneAt_[i] = true;
        if (z == hi && !at(hi + 1)) aloneEnd_[i] = true;
        if (!typedValue(part(a, z))) {
            untyped_[i] = true;
            if (!lone) untypedOther_[i] = true;
        }
        // a text of a table kept with leading blanks (a dBase field's value is written
        // as it stands) lies indented among the field's text at its word; in the last
        // field every text may be so, as nothing lies right of it
        const bool indented = a != lo && kind == Kind::Text;
        if (indented) noteIndent(l, i, a, last);
        // three blanks or more inside a field part two values, not the words of one
        if (holdsTwoValues(part(a, z), kWrittenGap)) {
            fits_ = false;
            continue;
        }
        if (indented) {
            // touching the next field's value: no text of its own, unless that value is a
            // number, date or logical at its word and the two read as no one number
            if (z == hi && at(hi + 1)) {
                int w0, w1;
                wordAt(hi + 1, w0, w1);
                const int hi2 = i + 2 < n ? words_[i + 2].a - 1 : size - 1;
                if (!typedValue(part(hi + 1, std::min(w1, hi2))) || kindOf(part(w0, w1)) != Kind::Text)
                    indentTouches_[i] = true;
            }
            continue;
        }
        if (last) {
            if (a != lo) {
                if (lastEnd_ < 0) {
                    lastEnd_ = z;
                    setsEnd = keepsFirstEnd_;
                }
                fits_ = lastEnd_ == z;
            }
            continue;
        }
        if (a != lo && z != hi) {
            // with a blank between the fields, a text field that no value fills is written
            // as its blank alone, without a name: two blank columns end such a field
            if (blankSeparated_ && z + 2 == hi) {
                besideEmpty_[i] = true;
            } else if (z + 1 != hi) {
                fits_ = false;
                continue;
            }
            beforeLast_[i] = true;
        }
        int la, lz;
        wordAt(z, la, lz);
        la = std::max(la, a);
        // written plain, a number of digit groups parted at the cut ("3 503") is no value
        // of the field before and one of the field after, unless a number fills that field,
        // or a number touches a value over the same cut elsewhere (checked in fits())
        if (!blankSeparated_ && z + 1 >= hi && !at(z + 1) && at(z + 2) &&
            digitGroup(part(la, z)) & kLead) {
            int ra, rz;
            wordAt(z + 2, ra, rz);
            int end = std::min(i + 2 < n ? words_[i + 2].a - 1 : size - 1, size - 1);
            while (end > rz && !at(end)) --end;
            if (digitGroup(part(ra, rz)) & kGroup && !(rz == end && i + 2 < n && end == words_[i + 2].a - 1) &&
                !groupsCut_[i])
                groupsCut_[i] = number;
        }
        if (fits_ && z == hi && at(hi + 1)) crossCut(l, i, a, z, la, number);
    }
    if (setsEnd) atFirstEnd_ = std::make_shared<const WrittenReading>(*this);
}

// Once the reading no longer fits, the lines only tell a digit alone in a wordless first column,
// which every line tells alike, fitting or not. While it fits, each statistic of add() is of
// each line by itself, but for where the last field's values end: a later stretch whose first
// such end differs from the one before ended the reading at the line that set it, and is taken
// as it stood right after that line.
void WrittenReading::merge(const WrittenReading& later, long offset) {
    firstLine(aloneFirst_, later.aloneFirst_, offset);
    if (!fits_) return;
    const bool endsApart = lastEnd_ >= 0 && later.lastEnd_ >= 0 && later.lastEnd_ != lastEnd_;
    const WrittenReading& b = endsApart ? *later.atFirstEnd_ : later;
    addMask(used_, b.used_);
    lineSize_ = sameColumn(lineSize_, b.lineSize_);
    deepAlone_ = deepAlone_ || b.deepAlone_;
    textCrossed_ = textCrossed_ || b.textCrossed_;
    timeCrossed_ = timeCrossed_ || b.timeCrossed_;
    atOne_ = atOne_ || b.atOne_;
    firstLine(firstColumn_, b.firstColumn_, offset);
    firstLine(afterLogical_, b.afterLogical_, offset);
    firstLine(letterFirst_, b.letterFirst_, offset);
    if (lastEnd_ < 0) lastEnd_ = b.lastEnd_;
    const auto either = [](std::vector<bool>& x, const std::vector<bool>& y) {
        for (size_t i = 0; i < x.size(); ++i) x[i] = x[i] || y[i];
    };
    either(beforeLast_, b.beforeLast_);
    either(besideEmpty_, b.besideEmpty_);
    either(crossedInto_, b.crossedInto_);
    either(tightIndent_, b.tightIndent_);
    either(untyped_, b.untyped_);
    either(numberCrossed_, b.numberCrossed_);
    either(textInto_, b.textInto_);
    either(numberInto_, b.numberInto_);
    either(spaced_, b.spaced_);
    either(underWord_, b.underWord_);
    either(aloneAt_, b.aloneAt_);
    either(touched_, b.touched_);
    either(textCrossAt_, b.textCrossAt_);
    either(untypedOther_, b.untypedOther_);
    either(indentTouches_, b.indentTouches_);
    either(aloneEnd_, b.aloneEnd_);
    for (size_t i = 0; i < words_.size(); ++i) {
        ends_[i] = sameColumn(ends_[i], b.ends_[i]);
        endsWithin_[i] = sameColumn(endsWithin_[i], b.endsWithin_[i]);
        indentAt_[i] = sameColumn(indentAt_[i], b.indentAt_[i]);
        atWord_[i] += b.atWord_[i];
        indented_[i] += b.indented_[i];
        held_[i] += b.held_[i];
        firstLine(wordless_[i], b.wordless_[i], offset);
        firstLine(numberOver_[i], b.numberOver_[i], offset);
        firstLine(groupsCut_[i], b.groupsCut_[i], offset);
        firstLine(loneLetter_[i], b.loneLetter_[i], offset);
    }
    fits_ = b.fits_ && !endsApart;
}

bool WrittenReading::fits() const {
    if (!fits_ || !laterFit()) return false;
    // indented text beside text at its word (or in the last field, two blanks or more
    // after the value before) whose ends differ;
    // never a column that all ends at one column, right-aligned (the values a word runs on
    // from over the cut aside: a number wider than its word reaches left into the names,
    // "      Tom Ording  238122" under "name                 qty"), nor one whose text a
    // word runs into
    for (size_t i = 0; i < words_.size(); ++i)
        if (indented_[i] && !numbersInto(i) && !keptBlanks(i) &&
            (crossedInto_[i] || (!atWord_[i] && (i + 1 < words_.size() || tightIndent_[i])) || !endsApart(i) ||
             (endsWithin_[i] >= 0 && ends_[i] == -2)))
            return false;
    for (size_t i = 0; i + 1 < words_.size(); ++i) {
        const int hi = words_[i + 1].a - 1;
        // values that end before the field's last column leave it blank in every line,
        // and a number run over the cut ends at the last column, as all its field's do
        if (beforeLast_[i] && (marked(hi) || numberCrossed_[i])) return false;
        if (besideEmpty_[i] && marked(hi - 1)) return false;
        // a text's last word touching the next field's value reads as one number: two
        // values only beside a column of text at its word, of different ends
        if (numberInto_[i + 1] && (held_[i + 1] != atWord_[i + 1] || ends_[i + 1] != -2)) return false;
    }
    return true;
}

bool WrittenReading::textCrossesFit() const {
    if (!padded()) return false;
    for (size_t i = 0; i + 1 < words_.size(); ++i)
        if (textCrossAt_[i] && !(atWordAll(i) && atWordAll(i + 1) && aloneAt_[i + 1] && ends_[i] == -2))
            return false;
    return true;
}

long WrittenReading::wordless(bool read) const {
    // A digit alone in the column of a first field without header word shows that field
    // whatever else the lines show: no report writes a number there alone, under a blank,
    // beside its column (a column of row numbers is refused so too).
    const bool fits = read || (fits_ && laterFit());
    if (aloneFirst_ && !fits) return aloneFirst_;
    if (!fits) return 0;
    long first = firstColumn_;
    if (letterFirst_ && atOne_ && (!first || letterFirst_ < first)) first = letterFirst_;
    if (afterLogical_ && (!first || afterLogical_ < first)) first = afterLogical_;
    for (size_t i = 0; i < words_.size(); ++i)
        if (loneLetter_[i] && held_[i] > 1 && !untypedOther_[i] && (!first || loneLetter_[i] < first))
            first = loneLetter_[i];
    for (size_t i = 0; i < words_.size(); ++i)
        if (wordless_[i] && !untyped_[i] && (!first || wordless_[i] < first)) first = wordless_[i];
    return first;
}

bool WrittenReading::aloneInFirstColumn(std::string_view line) const {
    if (blankSeparated_ || words_.empty() || words_[0].a != 1 || line.empty() || line[0] == ' ') return false;
    const size_t hi0 = words_.size() > 1 ? static_cast<size_t>(words_[1].a - 1) : line.size() - 1;
    for (size_t k = 1; k <= hi0 && k < line.size(); ++k)
        if (line[k] != ' ') return false;
    return true;
}

int WrittenReading::blankLead() const {
    for (int k = 0; k < words_[0].a; ++k)
        if (marked(k)) return 0;
    return words_[0].a;
}

std::vector<int> WrittenReading::cuts() const {
    std::vector<int> out;
    for (size_t i = 1; i < words_.size(); ++i) out.push_back(words_[i].a);
    return out;
}

bool WrittenReading::numbersInto(size_t i) const {
    return i > 0 && crossedInto_[i] && !textInto_[i] && ends_[i - 1] == words_[i].a - 1 &&
           (words_[i - 1].z >= words_[i].a - 2 || (!untyped_[i - 1] && !wordless_[i - 1] && !wordless_[i])) &&
           atWord_[i] && ends_[i] == -2;
}

bool WrittenReading::padded() const {
    return lineSize_ == headerSize_ || (blankSeparated_ && lineSize_ >= 0 && lineSize_ + 1 == headerSize_);
}

bool WrittenReading::numbersOverFit() const {
    for (size_t i = 0; i + 1 < words_.size(); ++i) {
        if (!numberOver_[i] || underWord_[i]) continue;
        // each side a column of its own where nothing runs over the cut, not only by the
        // values that do (a text at its word is one whatever its end)
        const bool before = atWordAll(i) || (fullRight(i) && aloneEnd_[i]);
        const bool after = ((atWordAll(i + 1) && aloneAt_[i + 1]) || (fullRight(i + 1) && aloneEnd_[i + 1])) &&
                           ends_[i + 1] != words_[i + 1].z;
        if (!before || !after) return false;
    }
    return true;
}

bool WrittenReading::groupsFit() const {
    for (size_t i = 0; i + 1 < words_.size(); ++i)
        if (groupsCut_[i] && !touched_[i]) return false;
    return true;
}

bool WrittenReading::keptBlanks(size_t k) const {
    const int lo = words_[k].a, at = indentAt_[k];
    if (!padded() || indentTouches_[k] || wordless_[k] || at < lo + 1 || at > lo + 3) return false;
    return ends_[k] == -2;
}

bool WrittenReading::endsApart(size_t k) const {
    if (ends_[k] == -2) return true;
    return k + 1 == words_.size() && padded() && ends_[k] >= 0 && ends_[k] < lineSize_ - 1 &&
           ends_[k] != words_[k].z;
}

bool WrittenReading::fullRight(size_t k) const {
    if (spaced_[k] || ends_[k] < 0) return false;
    return k + 1 < words_.size() ? ends_[k] == words_[k + 1].a - 1 : padded() && ends_[k] == lineSize_ - 1;
}

}  // namespace engine::sdf
