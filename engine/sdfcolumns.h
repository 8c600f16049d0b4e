#pragma once
// The column statistics of a file with a header line: where each line's values lie under the
// header words, and the alignments they show.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sdfwords.h"

namespace engine::sdf {


// Where the fields of a header line's words lie, read from the data lines. A column is
// right-aligned when every value that is not empty ends at its word's last byte, and
// left-aligned when every one starts at its word's first byte; an aligned value reaches away
// from its word over single blanks only, as the words of one value are written. A boundary
// that cannot be placed without cutting a word or such a value, or that can be placed with
// other values on either side (under one alignment or another of a column that has both), is
// told with the first line that shows it.
class HeaderColumns {
public:
    explicit HeaderColumns(std::string_view header);

    size_t columns() const { return words_.size(); }
    // The first column of header word i, from 0.
    int wordStart(size_t i) const { return words_[i].a; }
    // The last column of header word i.
    int wordEnd(size_t i) const { return words_[i].z; }
    // Whether some data line holds a byte other than the blank in column k.
    bool used(int k) const { return marked(used_, k); }
    // The old reading's cuts (each field starts under its word, or before it where a value runs
    // across that column).
    std::vector<int> oldCuts() const;

    // One line that holds data, the line numbered `number` of the file.
    void add(std::string_view line, long number);
    // What the lines after those added gave, counted from `offset` + 1 (a later stretch of the
    // file read apart, under the same header line): afterwards as if they had been added here.
    void merge(const HeaderColumns& later, long offset);

    // The outcome: every boundary placed (`cuts`, the byte each field from the second starts
    // at), or the boundary that failed and, when two readings remain, two cuts that read
    // differently.
    struct Outcome {
        bool ok = true;
        std::vector<int> cuts;
        size_t boundary = 0;
        int first = 0, second = 0;  // two cuts of different readings; equal when none fits
        // the alignments the columns on either side of `boundary` may take
        std::array<bool, 3> leftAligns{}, rightAligns{};
    };

    Outcome settle() const;

    // The readings in which every value is whole: each boundary in a run of columns blank in
    // every line, where no value (words joined by single blanks) crosses it, each field
    // holding at most one value in a line and a value in some line, and each header word in
    // its own field's reach (boundary b after the first letter of word b, at the latest at
    // word b+1's last letter), with every word of the lines that lies under one header word
    // alone in that word's field. Where `empty` allows, a field whose header word has no word
    // of the lines under it alone may hold no value at all (a column left empty in every
    // line): it then lies in the run of blank columns its two boundaries share. Readings whose
    // boundaries lie in the same runs read alike.
    struct Whole {
        int readings = 0;          // 0, 1, or 2 for two or more
        std::vector<int> cuts;     // the one reading: the byte each field from the second starts at
        size_t boundary = 0;       // two readings: the first boundary they differ at,
        int first = 0, second = 0; // the byte field boundary+1 starts at in each,
        long line = 0;             // and the first line with a value between the two
    };
    // Whether a field may hold no value: never; where it takes no other column's values'
    // place (below); or wherever its header word has no word under it alone.
    enum class Empty { Never, Shown, Any };

    Whole wholeReadings(Empty empty) const;

    // Whether every word of the lines that lies under one header word alone (shares a byte
    // with it and with no other) is in that word's field in the reading `cuts`.
    bool wordsUnderTheirHeaders(const std::vector<int>& cuts) const;
    // Whether `line` has a word under one header word alone outside that word's field.
    bool strayWord(std::string_view line, const std::vector<int>& cuts) const;

    // Whether a cut of `cuts` lies inside a value of some line (words joined by single blanks).
    bool cutsAValue(const std::vector<int>& cuts) const;

    // Two readings that read differently, told as `Whole` tells two: the first boundary at
    // which they differ, the byte the next field starts at in each, and the first line with a
    // byte between the two.
    Whole apart(const std::vector<int>& a, const std::vector<int>& b) const;

    // Whether two cuts lie in one run of columns blank in every line, so that they cut alike.
    bool cutAlike(int a, int b) const;

    // Whether two readings' cuts lie in the same runs of blank columns, so that they read alike.
    bool readAlike(const std::vector<int>& a, const std::vector<int>& b) const;

    // After `settle` failed: whether the lines added so far show the failure already.
    bool shows(const Outcome& failed, std::string_view line) const;

    // Fields from header words: each starts at its cut (the first at column 1) and runs up to
    // the next; with `blankSeparated` the column before the next field belongs to no field
    // where no line uses it. 1-based starts and widths.
    void fields(const std::vector<int>& cuts, std::vector<int>& pos, std::vector<int>& len, FieldStructure& structure,
                size_t headerSize, bool blankSeparated) const;

    // How the values of one field lie in a reading: all from one column, all up to one column,
    // or centred with the header word in one width (each length of value at one start, the odd
    // blank on one side throughout).
    struct Lie {
        int start = -1, end = -1;  // -1 before the first value, -2 once two differ
        std::map<int, int> startOfLength;
        bool centrable = true;
        void take(int a, int z) {
            start = start == -1 || start == a ? a : -2;
            end = end == -1 || end == z ? z : -2;
            if (!centrable) return;
            const auto [it, added] = startOfLength.emplace(z - a + 1, a);
            if (!added && it->second != a) centrable = false;
        }
        bool centred(const Span& word) const {
            if (!centrable) return false;
            const int wordLength = word.z - word.a + 1;
            int widest = wordLength;
            for (const auto& [length, at] : startOfLength) widest = std::max(widest, length);
            // the blanks left of a value of `length` in `width`: the odd one right, left, or
            // left where the width is odd (as Python's str.center)
            const auto leftPad = [](int way, int width, int length) {
                const int pad = width - length;
                return way == 0 ? pad / 2 : way == 1 ? (pad + 1) / 2 : pad / 2 + (pad & width & 1);
            };
            for (int width : {widest, widest + 1})
                for (int way : {0, 1, 2}) {
                    const int origin = word.a - leftPad(way, width, wordLength);
                    bool all = true;
                    for (const auto& [length, at] : startOfLength) all = all && at == origin + leftPad(way, width, length);
                    if (all) return true;
                }
            return false;
        }
        bool aligned(const Span& word) const { return start != -2 || end != -2 || centred(word); }
    };

    // Another reading of a placed boundary: field b+1 starting at `cut` instead, with the
    // fields either side running from `from` to `to`. It stands where, in every line, both
    // fields keep their values whole (words joined by single blanks, as one value is written),
    // each field that holds a value in the placed reading still holds one, and the values of
    // each field still lie as one column's values lie (flush left or indented alike, right-
    // aligned, or centred on the header word) unless the lines gave the field no alignment.
    struct Reading {
        size_t boundary;
        int placed, cut, from, to;
        bool whole = true;
        bool leftHeld = false, rightHeld = false;
        bool leftHeldPlaced = false, rightHeldPlaced = false;
        Lie leftLie{}, rightLie{};
        bool leftFree = false, rightFree = false;
        Span leftWord{}, rightWord{};
        long shown = 0;  // the first line with a word between the two cuts
        bool stands() const {
            return whole && (leftHeld || !leftHeldPlaced) && (rightHeld || !rightHeldPlaced) &&
                   (leftFree || leftLie.aligned(leftWord)) && (rightFree || rightLie.aligned(rightWord));
        }
    };

    // The other readings the placed boundaries leave: each run of columns blank in every line,
    // between the two header words, that puts some used column on the other side.
    std::vector<Reading> otherReadings(const std::vector<int>& cuts) const;

    // One data line, numbered `number`, against those readings.
    void weigh(std::string_view line, long number, std::vector<Reading>& readings) const;

private:
    // A run of cuts of one boundary that read alike: the used bytes before them, its first and
    // last cut.
    struct Run {
        int used, lo, hi;
    };
    std::vector<std::vector<Run>> cutRuns() const;
    bool alignedIn(size_t b, const Run& run) const;
    // The values of one line (words joined by single blanks): the cuts they cross, the second
    // value after each one, and the first line that uses each byte.
    void addValues(std::string_view line, long number);

    // The header word a line's word shares a byte with, where it shares one with exactly one;
    // -1 otherwise.
    int wordAbove(const Span& w) const;

    int firstEndingFrom(int column) const;

    std::array<bool, 3> aligns(size_t i) const;

    // A column whose values both start and end under its word may be read either way: a
    // reading of each kind must lead to the same values, or the boundary is not told.
    std::vector<int> alignsOf(size_t i) const;

    bool free(int k) const;
    size_t clampMask(int k) const { return std::min(static_cast<size_t>(k), used_.size()); }

    // The range boundary b may take when column b reads as x and column b+1 as y; a column
    // that is not aligned starts under its word (the old reading), unless `free` is set.
    Range rangeOf(size_t b, int x, int y, bool free = false) const;

    bool marked(const std::string& mask, int k) const;

    // Whether the cut k of boundary b cuts a value of several words (its single blank on the
    // cut, or right before it): where column b is not aligned, any such value, as its words may
    // belong to either column; where it is, one that begins right of word b's last letter and
    // reaches over the cut or over a cut moved left of word b+1 to a word running across it.
    bool cutAcross(size_t b, int x, int k) const;

    // Where the old reading of boundary b would cut such a value (centred or indented values,
    // "New     4 801 152" under "CITY       AMOUNT"), column b+1 cannot start there. Its
    // boundary lies in a run of columns blank in every line between column b's values and word
    // b+1; each such run that no value bridges (a single blank between two of its words) and
    // that leaves column b a value is a reading, its cut right before the first column used
    // after it. Sets the first and the last of those cuts; false when there is none.
    bool placeAcross(size_t b, int x, int& first, int& last) const;

    // The first and the last cut in that range that splits no word of any line.
    bool place(size_t b, int x, int y, int& first, int& last) const;

    bool fits(size_t b, int x, int y) const;

    // The old reading of a boundary (a field starts under its word, or before it where a value
    // runs across that column) and the count of used columns before each byte.
    void prepare() const;

    std::vector<Span> words_;
    std::vector<bool> leftOk_, rightOk_, filled_;
    std::vector<int> linesUnder_;  // the lines with a value under each word, held at 2
    // By header word: the first and the last byte of the lines' words under it alone.
    std::vector<int> underFirst_, underLast_;
    // By gap before header word i (n: after the last): the least and the most first byte plus
    // last byte (twice the middle) of the values of the lines that lie there, under no word.
    std::vector<std::pair<int, int>> looseMiddle_;
    std::vector<std::array<Range, 2>> fromLeft_;   // boundary i as column i's values leave it
    std::vector<std::array<Range, 2>> fromRight_;  // boundary i as column i+1's values leave it
    std::string used_, joined_;
    // Per column that joins two words of a line by a single blank: the rightmost first column
    // of a value of words so joined over it; -1 elsewhere.
    std::vector<int> chainStart_;
    std::vector<int> chainWords_;  // ... and the most words such a value has left of it
    std::vector<Span> spans_;
    std::vector<int> reachRight_, reachLeft_;
    // By cut: "*" where a value of some line crosses it. By byte: the least last byte of the
    // value after one that starts there in a line; the first line with a byte there.
    std::string crossed_;
    std::vector<int> pairEnd_;
    std::vector<long> firstUse_;
    mutable std::vector<int> kOld_;
    mutable std::vector<int> prefix_;
};

}  // namespace engine::sdf
