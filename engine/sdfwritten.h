#pragma once
// The layout this program writes a file with a header line in, recognised in the lines.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sdfwords.h"

namespace engine::sdf {

// The reading this program's own SDF files with a header line take: every field starts at its
// header word's first column and runs up to the next word, as the header line is written over
// the values (each name starts its column, a blank after it). Each line's value of a field
// starts at the word's first column (text, dates, logicals; a number that fills its width) or
// ends at the field's last column, or at the one before it where that column is blank in every
// line (a blank written between the fields); a value of the last field starts at its word or
// ends where every other such value ends. Where no blank lies between two fields (written
// plain) a word of a line runs over the cut only where the value left of it fills its field
// from its first column or is a number, and the value right of it is text or a number that
// fills its field up to its last column.
class WrittenReading {
public:
    WrittenReading(std::string_view header, bool blankSeparated);

    // One line that holds data, numbered `number`.
    void add(std::string_view line, long number);

    // For a stretch of the file read apart from the lines before it (which merge() then takes
    // in after them): keeps what the lines gave up to the first that sets where the last
    // field's values end, for where the lines before set it elsewhere.
    void readStretch() { keepsFirstEnd_ = true; }
    // What the lines after those added gave (a stretch so read), counted from `offset` + 1:
    // afterwards as if they had been added here.
    void merge(const WrittenReading& later, long offset);

    // Whether every line fits the reading.
    bool fits() const;

    // Whether a word of text runs on into text over a cut somewhere. Letters touching letters
    // are as well a word wider than its field, as reports padded by bytes write a text whose
    // letters take several (columns drifting one per such letter): no sign of this layout by
    // themselves, so a reading that keeps every value whole is read before this one.
    bool textCrossed() const { return (textCrossed_ || (timeCrossed_ && !padded())) && !textCrossesFit(); }

    // Whether each cut a word of text runs on over into text lies between two columns as this
    // layout writes them: lines all as long as the header line, the text on both sides all at
    // its word, the left one ending at different columns, the right one at its word untouched
    // in some line. A report padded by bytes ends its lines apart; one that centres its values
    // starts them apart.
    bool textCrossesFit() const;

    // The first line whose column of a field without header word (written plain, width 1)
    // holds a character, where the rest fits the reading or the file is `read` so whether or
    // not it does; 0 where there is none.
    long wordless(bool read = false) const;

    // Written plain under a header line that starts with a lone blank: whether the line's first
    // column holds a character and the rest of the first field's columns are blank.
    bool aloneInFirstColumn(std::string_view line) const;

    // The columns left of the first header word where they are blank in every line, else 0.
    int blankLead() const;

    // Whether a character stands in the column of a first field without header word.
    bool firstColumn() const { return firstColumn_ != 0 || aloneFirst_ != 0 || letterFirst_ != 0; }

    // The column each field from the second starts at.
    std::vector<int> cuts() const;

private:
    // A data line as the reading looks at it.
    struct Line {
        std::string_view line;
        int size;
        // whether column k holds a character
        bool at(int k) const { return k >= 0 && k < size && line[static_cast<size_t>(k)] != ' '; }
        std::string_view part(int a, int z) const {
            return line.substr(static_cast<size_t>(a), static_cast<size_t>(z - a + 1));
        }
        // the word that holds column k
        void wordAt(int k, int& a, int& z) const {
            a = z = k;
            while (at(a - 1)) --a;
            while (at(z + 1)) ++z;
        }
    };
    int firstFieldStart(const Line& l, long number);
    void crossCut(const Line& l, size_t i, int a, int z, int la, long number);
    bool wordlessColumn(const Line& l, size_t i, int a, int& z, bool& lone, long number);
    void noteIndent(const Line& l, size_t i, int a, bool last);
    // Whether the only words run into field i are numbers of a column before that all ends at
    // the cut, its name one blank before field i's (no column of a field of width 1 without
    // header word between) or its values numbers, dates or logicals with nothing apart in such a
    // column, nor in one after field i: written plain, a number field's values touch the next
    // field's text, kept with a leading blank or not, and the indented text beside them is its own.
    bool numbersInto(size_t i) const;

    // What the lines decide only as a whole: numbers over a cut, digit groups parted at one, text
    // indented deep beside an empty field.
    bool laterFit() const { return numbersOverFit() && groupsFit() && (!deepAlone_ || padded()); }

    // Whether every line is as long as the header line, as this layout pads them (optimised,
    // the header line's last name takes one column more than its values).
    bool padded() const;

    // Whether each word reading as one number over a cut is two values: where it reaches under
    // the word of the field before in some line, or where the field before is a column at its
    // word or of lone values up to the cut, and the field after a column at its word or of lone
    // values up to its last column, under a name that does not end where all its values end;
    // each so in some line where nothing runs over the cut.
    // A report's column that a value runs into from the left has its name right-aligned or
    // centred over it, and a blank before the next column.
    bool numbersOverFit() const;

    // Whether each number of digit groups parted at a cut is two values: where a number touches
    // a value over that cut in some other line, as no report writes its columns.
    bool groupsFit() const;

    // Whether field k's indented text is a table's text kept with its leading blanks, as this
    // layout writes it: lines all as long as the header line, every such text one to three
    // columns after the word, all at one column, touching nothing after them, their ends
    // different (a lone one may as well be a report's value), and no character after a number,
    // date or logical in the field's last column (a field of width 1 without header word). A
    // report centres or right-aligns such a column, or drifts it by bytes, ending its lines at
    // different columns.
    bool keptBlanks(size_t k) const;

    // Whether field k's values end at different columns, or, in the last field of lines padded
    // alike, end together before the lines' end and apart from the word: no column
    // right-aligned to the field's end or under a right-aligned name.
    bool endsApart(size_t k) const;

    // Every value of field k starts at its word.
    bool atWordAll(size_t k) const { return held_[k] == atWord_[k]; }
    // Every value of field k is one word ending at the field's last column: the column before
    // the next word, or the last of lines all as long as the header line.
    bool fullRight(size_t k) const;

    bool marked(int k) const { return k >= 0 && static_cast<size_t>(k) < used_.size() && used_[static_cast<size_t>(k)] == '*'; }

    std::vector<Span> words_;
    std::string used_;
    bool blankSeparated_;
    bool fits_ = false;
    int headerSize_ = 0;
    int lineSize_ = -1;              // the length of every line; -2 where they differ
    bool deepAlone_ = false;         // a text indented by three blanks or more, the next field empty
    bool textCrossed_ = false;       // a word of text runs on into text over a cut
    bool timeCrossed_ = false;       // a cut inside a timestamp's time under a header line as this program writes it
    bool namesOwn_ = false;          // a header line that may be this program's, from the first column
    long firstColumn_ = 0;           // the first line with a character in a wordless first column
    long afterLogical_ = 0;          // the first line with a character touching a logical in its field
    long aloneFirst_ = 0;            // the first line with a character alone in a wordless first column
    long letterFirst_ = 0;           // ... with a letter alone there
    bool atOne_ = false;             // a line with its first column blank and its second not
    int lastEnd_ = -1;               // where the last field's values that start after its word end
    std::vector<bool> beforeLast_;   // by field: a value ends one column before the field's last
    std::vector<bool> besideEmpty_;  // by field: ... or two, a field of no width written after it
    std::vector<int> ends_;          // by field: the column its values end at; -2 where they differ
    std::vector<int> endsWithin_;    // the same of the values that run on over no cut into the next field
    std::vector<int> atWord_, indented_;  // by field: values at its word, text after blanks
    std::vector<bool> crossedInto_;  // by field: a word of the field before runs into it
    std::vector<bool> tightIndent_;  // by field: an indented text one blank after the value before
    std::vector<long> wordless_;     // by field: the first line with a character in its last column
                                     // after a number, date or logical ending before it
    std::vector<bool> untyped_;      // by field: some value is text
    std::vector<bool> numberCrossed_;  // by field: a number runs over the cut after it
    std::vector<bool> textInto_;       // by field: a word of text of the field before runs into it
    std::vector<bool> numberInto_;     // by field: a word reading as one number runs into it
    std::vector<int> held_;            // by field: the lines it holds a value in
    std::vector<bool> spaced_;         // by field: some value holds a blank
    std::vector<long> numberOver_;     // by field: the first line where a word reading as one
                                       // number runs over the cut after it, off its word
    std::vector<bool> underWord_;      // by field: such a word reaches under its word
    std::vector<bool> aloneAt_;        // by field: a value starts at its word, nothing touching it
    std::vector<long> groupsCut_;      // by field: the first line with digit groups parted at the cut after it
    std::vector<bool> touched_;        // by field: a number touches a value over the cut after it
    std::vector<bool> textCrossAt_;    // by field: a word of text runs on into text over the cut after it
    std::vector<long> loneLetter_;     // by field: the first line with a letter alone in its last
                                       // column touching the next field's text
    std::vector<bool> untypedOther_;   // by field: some other value is text
    std::vector<int> indentAt_;        // by field: the column its indented text starts at; -2 where
                                       // they differ
    std::vector<bool> indentTouches_;  // by field: an indented text touches the next field's value
    std::vector<bool> aloneEnd_;       // by field: a value ends at its last column, nothing touching it
    bool keepsFirstEnd_ = false;
    // The reading right after the line that set lastEnd_, where keepsFirstEnd_ asked for it.
    std::shared_ptr<const WrittenReading> atFirstEnd_;
};

}  // namespace engine::sdf
