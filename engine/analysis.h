#pragma once
// Field structures of text input: names, types, lengths and decimals inferred from the
// values, and the analysis of a CSV file. The functions work on plain data; the main
// window's methods wrap them.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/fieldstructure.h"
#include "engine/lineio.h"
#include "engine/options.h"
#include "engine/runcontext.h"

namespace engine {

// n entries of {"", "", 0, 0}.
FieldStructure makeStructNew(size_t n);

// The name of entry n (from 1) made from a header word: only A-Z, a-z (made upper case),
// 0-9 and "_" kept, at most 10 of them; "F" and n when nothing is left or when the name is
// already taken by an entry before n. A generated name never repeats an earlier one either.
std::string makeFieldName(const FieldStructure& structure, size_t n, std::string_view word);

// A field whose name is not its header word written in capitals: characters a name cannot hold
// were dropped, the name was cut to 10 characters, or "F" and the field's number stand in its
// place. Its place (from 1), the word (without the blanks and a frame's quotes around it: as
// the analysis read it, in ANSI, until headerWordsAsWritten()) and the name.
struct NameChange {
    size_t place = 0;
    std::string word, name;
};
// Adds field `place`, named `name` from `word`, to `changes` where the name differs from the
// word otherwise than in letter case (blanks around the word and a frame's double quotes
// around it aside). A field without a word ("" or blanks) takes "F" and its number unchanged.
void noteNameChange(std::vector<NameChange>& changes, size_t place, std::string_view word, const std::string& name);
// Gives the words of `changes` in UTF-8 as the file's header line holds them, read again from
// the start of the input (split as a CSV record with `csv`, else at runs of blanks as an SDF
// header line, the words of a field `joined` names, from 1 in order, one blank apart as one);
// the analysis read them in ANSI, which lacks most letters of a UTF-8 file. The reader is left at
// the start of the file.
void headerWordsAsWritten(LineReader& reader, const Options& options, bool csv, std::vector<NameChange>& changes,
                          const std::vector<size_t>& joined = {});

// The type of a field after one more value: the first value decides ("N", "D", "L" or "C"),
// a value of another form makes it "C" for good. A field that becomes "C" has no decimals.
// A number written with the other decimal separator than `decimalComma` selects, or without
// any digit, is text: stored as a number it would change; so is a date form that is no day of
// the calendar with a four-digit year.
void inferFieldType(std::string_view value, FieldDef& field, bool decimalComma);

// What the length inference remembers beside the entry: the widest integer part seen (sign
// and blanks included), and the longest value, which a number field that turns into text must
// still hold ("22." is N(2) but three characters of text).
struct NumberWidth {
    int integerPart = 0;
    int text = 0;
};

// The length (and for "N" the decimals) of a field after one more value; call after
// inferFieldType for the same value. A number field's length holds the widest integer part
// and the most decimals seen, whatever their order.
void inferFieldLength(std::string_view value, FieldDef& field, NumberWidth& width, bool decimalComma);
// The same without a remembered integer part: the one the entry's length and decimals leave
// room for is taken, so the result never gets narrower than the values need.
void inferFieldLength(std::string_view value, FieldDef& field, bool decimalComma);

// The numbers of a blank-separated lengths text, every one of them (a token that is no number
// counts as 0).
// What a stretch of a column's values gives, folded from no value on: the whole fold and, for
// the values before the first one whose form differs from the first value's (all of them while
// none did), the length, decimals and integer part they gave. That is all the fold of the
// values before the stretch needs to go on over it as if it had read the stretch's values one
// by one: inference is a fold over the values in order, so blocks folded apart merge in order.
struct ColumnFold {
    FieldDef field;
    NumberWidth width;
    char first = 0;
    bool uniform = true;
    int prefixLength = 0, prefixDecimals = 0, prefixInteger = 0;

    void add(std::string_view v, bool decimalComma) {
        const int length = field.length, decimals = field.decimals, integer = width.integerPart;
        inferFieldType(v, field, decimalComma);
        inferFieldLength(v, field, width, decimalComma);
        if (!first) {
            first = field.type[0];
        } else if (uniform && field.type[0] != first) {
            uniform = false;
            prefixLength = length;
            prefixDecimals = decimals;
            prefixInteger = integer;
        }
    }
};

// The field and widths after the values before a stretch and then the stretch's, exactly as
// inferFieldType and inferFieldLength give them value by value.
void mergeFold(FieldDef& field, NumberWidth& width, const ColumnFold& b);

std::vector<int> parseLengths(std::string_view text);

// Applies lengths given by the user to a structure: token i to entry i. A length of 0 or
// less leaves its entry as inferred.
void applyGivenLengths(FieldStructure& structure, const std::vector<int>& lengths);

enum class AnalysisStatus { Ok, Failed, Cancelled };

// How the columns of an SDF file with a header line were chosen: the readings weighed, the
// costs of the one read and of the best other, and what told them apart. It changes nothing
// that is read; it answers "why these columns" for whoever looks.
struct SdfDecision {
    // Each reading weighed and what came of it ("own layout: fits", "plain bands: 2 with
    // their words", "columns counted in characters: refused (message 151)").
    std::vector<std::string> compared;
    std::string winner;  // the reading read; empty where the file is refused
    // The named costs of the reading read and of the best other, tier by tier; empty where
    // there was no such reading or it has no costs.
    std::vector<std::pair<std::string, long long>> winnerCost, runnerUpCost;
    std::string decidedBy;  // the term, or the step, that decided
    // How the bands of the columns blank in every line stand where that reading is read: 3 with
    // their words, 2 in columns of their own, 1 loose; 0 for any other reading.
    int standing = 0;
    // Refused where this program's layout, the only reading under another program's header
    // line, parts a date, or a word that the bands hold whole.
    bool partedAlone = false;
    bool byRuler = false;  // read by the runs of a ruler under the header line
};

struct AnalysisResult {
    AnalysisStatus status = AnalysisStatus::Ok;
    FieldStructure structure;
    std::vector<int> pos;  // CSV: the column numbers; SDF: the start columns
    std::vector<int> len;  // SDF: the widths
    // On failure: the message number (53 more fields than the first line, 63 no SDF columns,
    // 92 a line, or a framed value, longer than kMaxLineBytes, 151 SDF columns whose lines
    // leave no reading that keeps each field's values apart, 144 SDF columns that can be told
    // apart two ways, 147 SDF text in a column without a header word joined to a value, 108 a
    // framed value still open at the end of the file) and, for 53, the record number, for 92
    // and 108 the line (where a frame opened), for 144, 147 and 151 the line.
    int message = 0;
    long record = 0;
    // On success: the fields whose names differ from their header words, in field order.
    std::vector<NameChange> renamed;
    // For 144, 147 and 151: a second line that only together with `record` shows it (0 where
    // `record` with the header line alone does).
    long record2 = 0;
    // For 144: the header word of the field whose start is in doubt (UTF-8), and two columns
    // (from 1) it may start at.
    std::string field;
    int first = 0, second = 0;
    SdfDecision decision;  // SDF only
    // SDF in UTF-8 or UTF-16: what the starts and widths count (Options::inColumns).
    SdfColumns columns = SdfColumns::Characters;
    // SDF: the fields (from 1) named by two header words one blank apart, in order.
    std::vector<size_t> joinedWords;
};

// A field that saw no value (a file with a header line only) is a text field of length 1,
// and a number field wider than a table's number field is text, so that a table can still be
// made of the structure.
void settleUntyped(FieldStructure& structure);

// Reads the whole CSV input once from its start and infers its structure; rewinds it on
// success. `reader` tracks the longest raw line.
AnalysisResult analyseCsv(LineReader& reader, const Options& options, RunContext& context);

}  // namespace engine
