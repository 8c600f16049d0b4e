#include "engine/sdfown.h"

#include "engine/sdflayout.h"

namespace engine::sdf {

OwnLayout::OwnLayout(std::string_view header, bool blankSeparated) : blankSeparated_(blankSeparated) {
    std::vector<Span> words;
    spansOf(header, words);
    if (!words.empty()) firstWord_ = words[0].a;
    fields_.resize(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        fields_[i].cut = sdfCutAtWords(i == 0 ? 0 : words[i].a, i + 1 < words.size() ? words[i + 1].a : -1, blankSeparated);
    }
    headerSize_ = static_cast<int>(header.size());
}

namespace {

// A number, a date as this program writes it, or one as reports write it ("1966-06-15").
bool numberOrDate(std::string_view w) {
    if (kindOf(w) != Kind::Text) return true;
    if (w.size() != 10 || w[4] != '-' || w[7] != '-') return false;
    for (size_t k : {0, 1, 2, 3, 5, 6, 8, 9})
        if (w[k] < '0' || w[k] > '9') return false;
    return true;
}

bool letter(char c) { return !(c >= '0' && c <= '9') && c != '.' && c != ',' && c != '-' && c != '+'; }

}  // namespace

void OwnLayout::add(std::string_view line, long number) {
    const int size = static_cast<int>(line.size());
    if (firstWord_ == 1 && !blankSeparated_ && size > 0 && line[0] != ' ' && !wordlessFirst_) wordlessFirst_ = number;
    padded_ = padded_ && (size == headerSize_ || size + 1 == headerSize_);
    bool cut = false;
    for (size_t i = 0; i < fields_.size(); ++i) {
        Field& f = fields_[i];
        const bool last = i + 1 == fields_.size();
        if (!last && blankSeparated_ && f.end() + 1 < size && line[static_cast<size_t>(f.end() + 1)] != ' ')
            f.separatorUsed = true;
        if (!last && f.end() + 1 < size && f.end() >= 0 && line[static_cast<size_t>(f.end())] != ' ' &&
            line[static_cast<size_t>(f.end() + 1)] != ' ') {
            cut = true;
            lettersCut_ = lettersCut_ || (letter(line[static_cast<size_t>(f.end())]) && letter(line[static_cast<size_t>(f.end() + 1)]));
        }
        if (f.start() >= size) continue;
        const int e = last || f.end() >= size ? size - 1 : f.end();
        int a = f.start(), z = e;
        while (a <= z && line[static_cast<size_t>(a)] == ' ') ++a;
        if (a > z) continue;
        while (line[static_cast<size_t>(z)] == ' ') --z;
        const std::string_view v = line.substr(static_cast<size_t>(a), static_cast<size_t>(z - a + 1));
        ++f.values;
        // one word that runs on over a cut into the other piece of a number or a date ("74|03.21")
        const auto numberAcross = [&]() {
            int x = a, y = z;
            while (x > 0 && line[static_cast<size_t>(x - 1)] != ' ') --x;
            while (y + 1 < size && line[static_cast<size_t>(y + 1)] != ' ') ++y;
            return (x < a || y > z) && numberOrDate(line.substr(static_cast<size_t>(x), static_cast<size_t>(y - x + 1)));
        };
        if (v.find(' ') == std::string_view::npos && numberAcross())
            ++f.pieces;
        // as the writer lays a value out: text from the field's first column (from the second where
        // the line's first is a wordless field's), numbers and dates right-aligned, logicals three wide
        const int lead = i == 0 && firstWord_ == 1 && a == 1 ? 1 : 0;
        f.left = f.left && sdfStandsAsWritten(SdfAlign::Left, false, a, z, f.cut, lead);
        if (kindOf(v) != Kind::Text) {
            f.numbersEnd = f.numbersEnd == -1 || f.numbersEnd == z ? z : -2;
        } else if (v == ".T." || v == ".F.") {
            f.logicalsLeft = f.logicalsLeft && sdfStandsAsWritten(SdfAlign::Left, true, a, z, f.cut, lead);
        } else {
            f.text = true;
        }
        f.kinds.add(v);
        f.twoValues = f.twoValues || holdsTwoValues(v, kWrittenGap);
    }
    wordsCut_ += cut;
}

void OwnLayout::merge(const OwnLayout& later, long offset) {
    firstLine(wordlessFirst_, later.wordlessFirst_, offset);
    padded_ = padded_ && later.padded_;
    lettersCut_ = lettersCut_ || later.lettersCut_;
    wordsCut_ += later.wordsCut_;
    for (size_t i = 0; i < fields_.size(); ++i) {
        Field& f = fields_[i];
        const Field& g = later.fields_[i];
        f.left = f.left && g.left;
        f.logicalsLeft = f.logicalsLeft && g.logicalsLeft;
        f.numbersEnd = sameColumn(f.numbersEnd, g.numbersEnd);
        f.text = f.text || g.text;
        f.separatorUsed = f.separatorUsed || g.separatorUsed;
        f.twoValues = f.twoValues || g.twoValues;
        f.kinds.merge(g.kinds);
        f.values += g.values;
        f.pieces += g.pieces;
    }
}

bool OwnLayout::stands() const {
    for (const Field& f : fields_) {
        if (f.separatorUsed || f.twoValues) return false;
        // a text field's values all from its first column; a number or date field's all ending
        // at its last (the last field's at one column), its logicals from its first
        const bool typedStands = f.logicalsLeft && f.numbersEnd != -2 &&
                                 (f.numbersEnd == -1 || sdfStandsAsWritten(SdfAlign::Right, false, f.start(), f.numbersEnd, f.cut));
        if (f.text ? !f.left : !typedStands) return false;
    }
    return true;
}

int64_t OwnLayout::piecesOnly() const {
    int64_t sum = 0;
    for (const Field& f : fields_)
        if (f.values && f.pieces == f.values) sum += f.values;
    return sum;
}

int64_t OwnLayout::kindsCost() const {
    int64_t sum = 0;
    for (const Field& f : fields_) sum += f.kinds.cost();
    return sum;
}

std::vector<int> OwnLayout::cuts() const {
    std::vector<int> out;
    for (size_t i = 1; i < fields_.size(); ++i) out.push_back(fields_[i].start());
    return out;
}

}  // namespace engine::sdf
