#pragma once
// The steps of the SDF analysis that more than one of its files take.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/analysis.h"
#include "engine/blocks.h"

namespace engine::sdf {

// The analysis of the lines from the reader's start, without naming the lines of a refusal.
// `rowNumbered` receives the first line whose row number, of a column without a header word
// left of the first one, a reading would join to the value after it (0 where the lines hold
// none). `joined`: the header words (their places from 0) read together with the word before
// them as one field's name.
AnalysisResult analyseSdfLines(LineReader& reader, const Options& o, RunContext& context, long* rowNumbered = nullptr,
                               const std::vector<size_t>* joined = nullptr);

// The file read with the reader's columns counting `unit`, its frame found anew in them: by the
// runs of its ruler where they read it (`ruled`), else by its lines.
AnalysisResult readCounting(LineReader& reader, const Options& o, RunContext& context, SdfColumns unit, bool& ruled,
                            long* rowNumbered = nullptr);
// The reader back to counting characters, its frame found so, at its start: a reading in
// other units not taken.
void countCharacters(LineReader& reader, const Options& o);
// What a pass over every line told of the cells a terminal gives their characters: whether a
// line holds a character of other than one cell, and whether the lines are padded by cells
// (every line as long in cells as the header line, those with such characters not so in
// characters: psql, R and pandas pad East Asian text so, this program never).
struct LineCells {
    std::optional<bool> odd;
    bool padded = false;
};
// Where a UTF-8 file with a header line is refused as its columns count characters, the
// analysis once more with its columns counting bytes (text padded by bytes); true where that
// reads it (`r` then holds that reading, `columns` set, and the reader keeps counting bytes) or
// the analysis was cancelled, false where `r` stands as it was. Where it read every line,
// `cells` says what they showed of their cells.
bool readInBytes(LineReader& reader, const Options& o, RunContext& context, AnalysisResult& r,
                 LineCells* cells = nullptr);
// Whether the reader's count of columns may miss a ruler's: it passes over a ruler the reading
// `r` was not read by, or the line under a header line of letters beyond ASCII has a ruler's
// shape and was not taken for one. Rewinds.
bool rulerAside(LineReader& reader, const AnalysisResult& r);
// Whether more of the lines whose length in `unit` differs from their length in characters end
// where the reader's ruler ends, or fill more of its runs, in `unit` than in characters.
// Rewinds; `r` says where cancelled.
bool rulerFitsBetterIn(SdfColumns unit, LineReader& reader, RunContext& context, AnalysisResult& r);
// Makes `other`, read with its columns counting `unit`, the file's reading `r`, telling the
// reading in characters it replaces (`refused`, or read at a cost: `costly`).
void takeReading(AnalysisResult& r, AnalysisResult&& other, SdfColumns unit, bool refused, bool costly);

// Header words one blank apart that name one column (`Mounted on` over `/boot/efi`, `Date of
// birth` over `1966-12-21`), two to four of them: the places (from 0) of every word but the
// first of the runs beneath which every value of every line starts under the first word's first
// letter, no word starts under a later one, some value runs on under the last word and some ends
// before the blank before it, or a text in it, or is a date (touching columns of fixed widths
// fill theirs); or every value is one word ending under the last word's last letter, starting
// after the blank after the word before the run, of several lengths or dates, numbers of one
// count of decimals, some over the blank (a date and its time one blank after it, or a date in
// words, is one value; the time of a date right-aligned under the word before the run makes it
// none). A value of the next column wider than its word, one blank after the run's last word, is
// that column's. A pair one word of which stands over nothing is one name where its values fill
// the blank between the words, or where the report's columns stand two blanks apart or more, none
// one blank apart, and the values under the other word stand as under both; and a pair whose
// values run over the blank where the lines show the report sets its columns apart (one blank or
// two), unless every such value is a word of letters one blank from another (one value of words,
// maybe). `costless`: the file reads at no cost with a field for each word; then only the last
// three kinds, and only with words two blanks apart.
// The reader stands after `header`, the file's first line, and passes the data lines.
// `spans`, where given, gets for each joined word of left-aligned values the first column of the
// blanks before its run's first word and the last column its values' first words reach ({-1,
// -1} for others).
std::vector<size_t> joinedHeaderWords(LineReader& reader, RunContext& context, std::string_view header,
                                      bool costless = false, std::vector<std::pair<int, int>>* spans = nullptr);

// The reading with such pairs each one field, weighed against the one of a field for each
// header word under a header line this program cannot have written (its names are one word
// each): read where that one is refused or costs more, term by term (`Mounted on` over
// `/mnt/ziel/a`: not `/mnt/zie` and `l/a`); true where it is read (`r` then holds it) or the
// analysis was cancelled, false where `r` stands as it was.
bool readJoined(LineReader& reader, const Options& o, RunContext& context, AnalysisResult& r);

// The ruler's runs as the fields, each named by the header words above it, where no line holds a
// character in a column the ruler leaves blank before its last run (sqlcmd's `NULL` right-aligned
// over its column beside `Ann`): the tool drew its columns so. True where it is read (`r` then
// holds it) or the analysis was cancelled.
bool readRulerColumns(LineReader& reader, const Options& o, RunContext& context, AnalysisResult& r);
// Whether every value under the reader's ruler stands flush with its run's start or its end,
// none past the last run, as every tool that draws a ruler pads its columns: where a ruler lines
// up in another count of columns by chance, values stand loose in its runs. Rewinds; false where
// cancelled (`r` then says so).
bool flushInRuns(LineReader& reader, RunContext& context, AnalysisResult& r);
// Header words that start inside one run of the ruler under the header line (sqlite3's `unit
// price` over `----------`), as joinedHeaderWords gives them: the ruler draws each column whole.
std::vector<size_t> rulerJoins(std::string_view header, std::string_view ruler);
// The reading with those words one field each, where the reader passes over a ruler that joins
// some: true where it is read (`r` then holds it) or the analysis was cancelled.
bool readRuled(LineReader& reader, const Options& o, RunContext& context, AnalysisResult& r);

// The header line with each joined pair's blank made part of one word, and the fields it names
// told as renamed from the two words as the line holds them (`joined` as joinedHeaderWords gives).
void joinHeaderWords(std::string& header, const std::vector<size_t>& joined);
void nameJoinedFields(std::string_view header, const std::vector<size_t>& joined, AnalysisResult& r);

// The costs of the reading read, term by term; empty where it has none.
std::vector<long long> costsOf(const AnalysisResult& r);

// A refusal names lines that show it by themselves: the first line that the header line alone
// with it leaves without a reading (or with two), else the line the file's analysis named
// with the first other line that together with it does. Each is judged by the same analysis,
// and the message says what those lines leave: none (151) or two readings (144).
void nameRefusedLines(LineReader& reader, const Options& o, RunContext& context, AnalysisResult& r);

// Each field's values without their trailing blanks: where they all end at one column and some
// start after the field's first column, or two values or more end there, the column is
// right-aligned, and the blanks after its values are the run between it and the next field (or
// the blanks a line is padded with after the last), not part of a left-aligned value (a
// right-aligned number stays a number, whether or not a blank is written between the fields).
struct RightAligned {
    FieldDef def;
    NumberWidth width;
    int end = -1;  // -2 once two values end at different columns
    bool indented = false;
    int values = 0;
};

// Field `i`'s value in a data line as the cuts of `r` place it: empty where the line ends
// before the field, the rest of the line for the last field.
inline std::string_view fieldValue(std::string_view line, const AnalysisResult& r, size_t i) {
    const size_t start = static_cast<size_t>(r.pos[i] - 1);
    if (start >= line.size())
        return {};
    return i + 1 < r.structure.size() ? line.substr(start, static_cast<size_t>(r.len[i])) : line.substr(start);
}

// How the fields were found: widths given, from the header line's words, from the columns the
// lines use.
enum class Way { Given, Header, Mask };

// The type pass: each field's type, length and decimals from its values, the header line (where
// the options say there is one) passed over.
void typePass(LineReader& reader, const Options& o, RunContext& context, AnalysisResult& r, Way way);

// The type pass over the data lines from the reader's position on, in blocks on every core,
// merged in order into the fields of `r` (`widths`, `blankWidth` and `right` as the pass in
// sequence keeps them; `whole`: fields typed and measured by every value, else by their
// numbers only); false, having read nothing, where the pass is better made in sequence (a
// small file, one thread, UTF-16 text). Sets r.status where the pass was cancelled or a read
// failed.
bool typePassInBlocks(LineReader& reader, const Options& o, RunContext& context, const std::vector<bool>& whole,
                      AnalysisResult& r, std::vector<NumberWidth>& widths, std::vector<int>& blankWidth,
                      std::vector<RightAligned>& right);

// The data lines after a header line cut into blocks of about kBlockBytes, for passes that
// keep statistics of each block apart on every core and merge them in order into what
// reading the lines one after another gives.
class DataLineBlocks {
public:
    // Cuts the lines from the reader's position on; false where the passes are better made in
    // sequence (a small file, one thread, UTF-16 text) or the input cannot be opened again.
    bool cut(LineReader& reader);
    size_t count() const { return starts_.empty() ? 0 : starts_.size() - 1; }

    // One pass over the lines: begin(b) on a worker before block b's lines, add(b, line,
    // number) for each of them that is not blank (numbered from 1 in the block), then
    // take(b, offset) in block order on one thread at a time, `offset` being the lines of the
    // file before the block. False where `r` holds the outcome: cancelled, or a read failed
    // (a line too long is named, as the conversion names it).
    bool pass(RunContext& context, AnalysisResult& r, const std::function<void(size_t)>& begin,
              const std::function<void(size_t, std::string_view, long)>& add,
              const std::function<void(size_t, long)>& take);

private:
    LineReader* input_ = nullptr;
    unsigned workers_ = 0;
    long headerLines_ = 0;
    std::vector<ReaderShare> shares_;
    std::vector<int64_t> starts_;
};

}  // namespace engine::sdf
