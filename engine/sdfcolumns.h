#pragma once
// The column statistics of a file with a header line: where each line's values lie under the
// header words, and the alignments they show.
#include <array>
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

    // Two readings told apart: the first boundary they differ at, the byte the field after it
    // starts at in each, and the first line with a value between the two.
    struct Whole {
        size_t boundary = 0;
        int first = 0, second = 0;
        long line = 0;
    };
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

private:
    // The first line that uses each byte, from one line's words.
    void addFirstUse(std::string_view line, long number);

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
    std::vector<std::array<Range, 2>> fromLeft_;   // boundary i as column i's values leave it
    std::vector<std::array<Range, 2>> fromRight_;  // boundary i as column i+1's values leave it
    std::string used_, joined_;
    // Per column that joins two words of a line by a single blank: the rightmost first column
    // of a value of words so joined over it; -1 elsewhere.
    std::vector<int> chainStart_;
    std::vector<int> chainWords_;  // ... and the most words such a value has left of it
    std::vector<Span> spans_;
    std::vector<int> reachRight_, reachLeft_;
    std::vector<long> firstUse_;  // by byte: the first line with a byte there
    mutable std::vector<int> kOld_;
    mutable std::vector<int> prefix_;
};

}  // namespace engine::sdf
