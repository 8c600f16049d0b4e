#pragma once
// This program's own layout as one reading of a file with a header line, weighed beside the
// others by what its values show.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/sdflayout.h"
#include "engine/sdfwords.h"

namespace engine::sdf {

// The reading this program's writer lays a file with a header line out in (engine/sdflayout.h):
// every field from its header word up to the next word, the column before it belonging to no
// field where one blank follows every field (the blank option); the first field from the line's
// first column (its values after the columns of first fields of width 1 without header word,
// whose lone blanks the header line starts with). Its values stand as the writer lays them where a text
// field's values all start at its first column, a number or date field's all end at its last
// (the last field's at one column) and its logicals start at its first, and no value holds
// words three blanks or more apart (two values); the writer pads every line to the header
// line's length (or one less, the optimised header's last name taking a column more).
class OwnLayout {
public:
    OwnLayout(std::string_view header, bool blankSeparated);

    // One line that holds data, numbered `number`.
    void add(std::string_view line, long number);
    // What the lines after those added gave, counted from `offset` + 1: afterwards as if they had
    // been added here.
    void merge(const OwnLayout& later, long offset);

    // Where the header line starts with the lone blanks of first fields of width 1 without
    // header word (one, or up to three under a header line that may be this program's): the
    // first line with a character in their columns, which this layout would join to the first
    // named field's value (with more than one, a value that does not read from the line's first
    // column as one number or date: "000012" is a report's number); 0 where there is none.
    long wordlessFirst() const { return wordlessFirst_; }
    // The first line where a logical or a date at its field's first column touches a character
    // within the field, which this layout would join to it; 0 where there is none.
    long typedTouched() const { return typedTouched_; }
    // The first line whose characters in the columns of first fields without name stand three
    // blanks or more before one number or date, the rest of the line (" NAME" over "9     6.5"),
    // which a reading of one field would join; 0 where there is none.
    long wordlessApart() const { return wordlessApart_; }
    // Whether every field's values stand as the writer lays them.
    bool stands() const;
    // Whether some field stands only as numbers flush left (a text field of digits), as another
    // program's touching columns cut at their words may stand as well.
    bool digitsLeftOnly() const;
    // Where the values do not stand so, whether they might with fields one column wide without
    // header word in the columns before some next word (as the writer lays out fields it gives
    // no name): then a second pass over the lines, added to namelessPass(), weighs that.
    bool namelessWanted() const;
    OwnLayout namelessPass() const;
    // After that pass: where the values stand so only with such fields, and such a column holds
    // a character apart from the next field's value (or any character, where a number's zero
    // before its digits shows where the field before it ends), the first line that shows it,
    // which this layout would join to the value beside it; 0 otherwise.
    long namelessShown(const OwnLayout& pass) const;
    // After that pass: whether every field's values stand as written, some only with fields
    // without header word after them that are blank in every line (a number field before such a
    // field ends a column or more before the next word): the reading at the header words then
    // holds every value as written.
    bool standsBesideBlankNameless(const OwnLayout& pass) const;
    // Whether every field's values stand as written, some text only as a dBase text kept with
    // one to three leading blanks (a letter first): under a header line that may be this
    // program's. A report's centred or right-aligned text looks so as well, so this is a
    // reading only where no other is left.
    bool standsWithKeptBlanks() const;
    // Whether every line is as long as the header line, or one shorter.
    bool padded() const { return padded_; }
    // Whether a cut parts a word of text from text ("New York|Chair 85"): a report padded by
    // bytes or a right-aligned text running under the next word looks so as well.
    bool lettersCut() const { return lettersCut_; }
    // Lines in which a cut parts a word ("Rue de la Paix 49|28.24").
    int64_t wordsCut() const { return wordsCut_; }
    // Values of fields that hold nothing but pieces of numbers parted at their cuts ("7403" of
    // "7403.21" under the next word): a field of this layout holds values of its own.
    int64_t piecesOnly() const;
    // Values that are a piece of one date parted at a cut ("2020-1" | "0-09" under "Order date"):
    // no writer parts a date so, this program's least.
    int64_t datesCut() const;
    // Cuts that part the time of day one blank after a date ("13:0" | "7:17" under "Date and time"),
    // as no writer parts one.
    int64_t stampsCut() const { return stampsCut_; }
    // The first and last column of each field whose end parts a word, letter from letter or
    // digit from digit, in three lines or more while no line shows a value ending or starting
    // there ("Mem:  1 An|n" under "      x   y"): nothing but the header word puts a boundary
    // there. One or two lines are too few to show how a report's columns align, unless each
    // parts letters from letters ("New Y|ork", "Bad E|ms"): touching numbers are common, a word
    // cut so in every line is not.
    std::vector<std::pair<int, int>> wordsPartedUnshown() const;
    // Whether some field's values, three or more, are each one date's piece parted at a cut,
    // and some piece there is a number this program never writes ("05.0" | "2.1999" under "DUE
    // DATE": it writes " 5.0"): another program's column of dates under two words. This
    // program's values that fill their fields part a date so by chance, each a value of its own
    // ("12.0" | "1.1987", an amount before a rate; "15.06." | "2006", a day before a year).
    bool datesPartedThroughout() const;
    // Lines in which a cut parts a number from its sign, a text's lone last word ("Li Garcia
    // -|8.93"): a text this program writes may end so, another program's report hardly ever.
    int64_t signsCut() const { return signsCut_; }
    // Numbers that start at their decimal point (".83") in fields of numbers, which this program
    // never writes: a reading that cuts a number there is no layout of its own (a text field may
    // hold ".5" as a code).
    int64_t bareDecimals() const;
    // What its values cost in kinds (ColumnKinds::cost, summed over the fields), with its cuts
    // that part a time of day from the rest of its timestamp, or under a header line that does
    // not start in the first column a time standing alone.
    int64_t kindsCost() const;
    // Of those, the cuts inside a time standing alone ("8:2|4:17"): a cost, not values of mixed
    // kinds (printf's lines shifted by a letter of two bytes cut their times in characters).
    int64_t loneTimesCut() const;
    // The column each field from the second starts at.
    std::vector<int> cuts() const;

private:
    struct Field {
        SdfCut cut;  // its columns as the writer cuts them
        int start() const { return cut.start; }
        // its last column; -1 for the last field, which runs to the line's end
        int end() const { return cut.width < 0 ? -1 : cut.start + cut.width - 1; }
        bool left = true;         // every value starts at the field's first column
        bool kept = true;         // ... or its text a few columns after it (kept leading blanks)
        bool logicalsLeft = true;  // every logical does
        int numbersEnd = -1;      // the column every number and date ends at; -2 where they differ
        bool text = false;        // some value is text: the field is a text field
        bool separatorUsed = false;  // the blank after it holds a character in some line
        bool twoValues = false;      // some value holds words three blanks or more apart
        ColumnKinds kinds;
        int64_t values = 0, pieces = 0;  // values, and those one number's piece parted at a cut
        int64_t datesCut = 0;            // values that are one date's piece
        int64_t datesOdd = 0;            // ... of those, pieces no field of this program holds
        int64_t wordsParted = 0;         // lines in which its end parts a word
        int64_t lettersParted = 0;       // ... a word of letters
        bool endShown = false;           // some line holds a character on one side of its end only
        // the widest number, and the narrowest with a zero before its first digit ("   05")
        int widest = 0, zeroLed = 1 << 30;
        int narrowest = 1 << 30;  // the narrowest number
        int decimals = -1;  // the decimals every number has; -2 where they differ
        int64_t bare = 0;   // numbers that start at their decimal point
        int64_t clockOn = 0;  // values parted from their date that start with a time going on in digits
        int64_t markOn = 0;  // values that start with the mark or zone of the time before them ("PM" after "2:24")
        std::string first;     // its first value
        bool oneValue = true;  // every value is that one
    };
    // Field i read as ending `k` columns earlier (k from 1), the k columns after it fields
    // without header word; given up once its values no longer stand.
    struct Nameless {
        Field field;
        std::vector<ColumnKinds> columns;  // what the fields without name hold, one each
        bool failed = false;
        long apart = 0;  // the first line where they hold a character apart from the next value
        long held = 0;   // the first line where they hold a character
        int64_t kindsCost() const {
            int64_t sum = field.kinds.cost();
            for (const ColumnKinds& c : columns) sum += c.cost();
            return sum;
        }
    };
    bool valueOf(const Field& f, size_t i, std::string_view line, int& a, int& z) const;
    void observe(Field& f, size_t i, std::string_view line);
    static bool typedStands(const Field& f);
    bool fieldStands(const Field& f) const;
    bool standsAsTyped(const Field& f) const;
    bool digitsFlushLeft(const Field& f) const;
    bool keptStands(const Field& f) const;
    static bool givenUp(const Field& f);
    bool fallsShort(const Field& f) const;
    static bool zeroLedShort(const Field& f);
    static bool decimalsMixed(const Field& f);
    void addNameless(std::string_view line, long number);
    // Whether field i's value in `line` (the header's field, as the writer lays it) is there and
    // stands as written.
    bool valueStands(size_t i, std::string_view line) const;
    bool typedTouchedAt(const Field& f, size_t i, std::string_view line) const;
    bool wordlessApartIn(std::string_view line) const;
    bool firstValueTyped(std::string_view line) const;
    static void mergeField(Field& f, const Field& g);
    // A header line as this program writes it: from the first column, as long as every line.
    bool ownHeader() const { return namesOwn_ && firstWord_ == 0 && padded_; }
    std::vector<Field> fields_;
    std::vector<std::vector<Nameless>> nameless_;
    std::vector<int> rooms_;  // the columns fields without name may take after each field
    bool namelessPass_ = false;
    bool namesOwn_ = true;  // the header line may be this program's (sdfHeaderMayBeOwn)
    int firstWord_ = 0;
    int headerSize_ = 0;
    bool blankSeparated_;
    bool padded_ = true;
    bool lettersCut_ = false;
    int leadNameless_ = 0;  // the columns of first fields without name the header line may start with
    long wordlessFirst_ = 0;
    long typedTouched_ = 0;
    long wordlessApart_ = 0;
    int64_t lines_ = 0;  // data lines
    int64_t wordsCut_ = 0;
    int64_t signsCut_ = 0;  // lines in which a cut parts a number from its sign
    int64_t timesCut_ = 0;  // cuts that part the time of day of a timestamp or a time alone
    int64_t stampsCut_ = 0;  // of those, the cuts that part a timestamp's time
    int64_t loneTimesCut_ = 0;  // of those, cuts inside a time alone
};

}  // namespace engine::sdf
