#pragma once
// Reading and writing the text lines of CSV and SDF files, with the code-page conversions
// between the file's character set and the engine's working encoding, and the SDF cutting
// of a line into fields.
//
// Lines are read whole up to kMaxLineBytes: the analysis and the conversion pass see the same
// lines. A byte-order mark at the very start of a UTF-8 or UTF-16 input is skipped, and so are
// the end-of-file bytes (0x1A) that end the last line of files old xBase programs wrote.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/fieldstructure.h"
#include "engine/options.h"
#include "functions/faststring.h"
#include "platform/win/filehandle.h"

namespace engine {

// The most bytes of the file one line, or one CSV record joined over lines, may take: many
// times the longest record a table holds (65,535 bytes, about twice that as CSV with every
// character a doubled quote, in UTF-16 twice again). Beyond it the reading stops and names
// the line, so that memory stays flat whatever the file holds.
constexpr size_t kMaxLineBytes = size_t{1} << 20;

// Reads the lines of one input file through its handle. The handle's position stays what
// FTELLLARGE and FEOFLARGE expect, so callers may mix both.
class LineReader {
public:
    // `input` is the file's character set, `working` the encoding lines are delivered in by
    // next() (workingEncoding()).
    LineReader(win::FileHandle handle, Charset input, Charset working);

    // Conversion pass: the next line in the working encoding, without its line end. False
    // when nothing is left (at the end of the file or after a read error).
    bool next(std::string& line);
    // Analysis pass: the next line as ANSI text; raises lineMax() to the line's raw length in
    // bytes (two per unit in UTF-16) when that is larger.
    bool nextAnalysis(std::string& line);
    // What the columns of nextAnalysis()'s lines count: each character of a UTF-8 input as many
    // columns as it takes bytes (see utf8ByteColumns), for text padded by bytes, or of a UTF-8
    // or UTF-16 input as many as it takes cells (see utf8CellColumns), for text padded for a
    // terminal; characters by default.
    void setColumns(SdfColumns unit) { columns_ = unit; }
    SdfColumns columns() const { return columns_; }
    // The raw next line without any conversion (UTF-16 as its bytes); false at the end.
    bool nextRaw(std::string& raw);

    bool atEnd() const;
    int64_t position() const;
    int64_t size() const;
    // Back to the start of the file; false when the handle cannot be positioned.
    bool rewind();
    // To `offset`, the start of a line (or the start of the file), counting lines from there
    // on from `lines`; false when the handle cannot be positioned.
    bool seek(int64_t offset, long lines = 0);
    // The file offset the last line read began at (a byte-order mark before the first line
    // counts to it).
    int64_t lineStart() const { return lineStart_; }
    // False once a read failed (as opposed to reaching the end), or a line was longer than
    // kMaxLineBytes.
    bool readFailed() const { return failed_; }
    // The number of the line that was longer than kMaxLineBytes (counted as lines() counts),
    // 0 when none was; the reading stopped there.
    long overlongLine() const { return overlong_; }
    // The number of the line of a table drawn with bars that breaks it, 0 when none did; the
    // reading stopped there: a value that runs on over the next line (psql's "line1+", a grid
    // table's cell of two lines; message 179), or a line without the bars at the header line's
    // columns (message 180); or a report wrapped at its line size, its header line in pieces each
    // over a ruler (message 181, at the second piece); or a count of rows under a ruler before
    // the end, another table after it (message 182).
    long tableBreakLine() const { return break_; }
    int tableBreakMessage() const { return breakMessage_; }

    uint32_t lineMax() const { return lineMax_; }
    void setLineMax(uint32_t n) { lineMax_ = n; }
    // The raw length in bytes of the last line read (two per unit in UTF-16), the same in both
    // passes whatever the encoding the line is delivered in.
    size_t lastRawSize() const { return rawSize_; }
    // The line end that closed the last line read ("\r\n", "\n", "\r", or "" for a last line
    // without one), as 8-bit text.
    std::string_view lastLineEnd() const { return lineEnd_; }

    win::FileHandle handle() const { return handle_; }
    Charset input() const { return input_; }
    Charset working() const { return working_; }
    // The encoding next() delivers lines in from the next line on.
    void setWorking(Charset working) { working_ = working; }
    // Lines read since construction or the last rewind, in both passes.
    long lines() const { return lines_; }
    // Of those, the lines that begin before `offset`, where the last line given begins at or after
    // it (the lines passed over on the way to it counted where they stand).
    long linesBefore(int64_t offset) const {
        long n = lines_ - (lineStart_ >= offset ? 1 : 0);
        for (const int64_t p : passed_) n -= p >= offset;
        return n;
    }
    // What another program's report puts around its records, found once and passed over in
    // every read from here on, counting its lines, wherever the reading starts: a count of rows
    // after an empty line at the end (sqlcmd's "(2 rows affected)"), and with a `header` line the
    // empty lines before it and a ruler right beneath it (sqlite3's ".mode column": "---  -----"
    // under "id   price", each run under a word); of a table drawn with bars (psql's, mysql's, a
    // Markdown table) also the bars, read as blanks, the rules of its box and the count of rows
    // right under it ("(3 rows)"). Reads the first lines and the last; the reader stays where it
    // was.
    void skipReportFrame(bool header);
    // Passes over what `like`, a reader of the same file, passes over; or over nothing.
    void setFrameAt(const LineReader& like) {
        rulerAt_ = like.rulerAt_;
        trailerAt_ = like.trailerAt_;
        leadEnd_ = like.leadEnd_;
        frameHeader_ = like.frameHeader_;
        ruler_ = like.ruler_;
        headRaw_ = like.headRaw_;
        rulerRaw_ = like.rulerRaw_;
        bars_ = like.bars_;
        top_ = like.top_;
        pads_ = like.pads_;
        grid_ = like.grid_;
        outOfLine_ = like.outOfLine_;
        wrappedAt_ = like.wrappedAt_;
        dots_ = like.dots_;
        blankRecords_ = like.blankRecords_;
        closedAt_ = like.closedAt_;
    }
    // Whether skipReportFrame looked for a frame, and whether under a header line.
    bool framed() const { return frameHeader_.has_value(); }
    bool frameHeader() const { return frameHeader_.value_or(false); }
    bool passesRuler() const { return rulerAt_ > 0; }
    // Whether the last line read held each of those bars, or is a line of blanks a count of rows
    // counts: a record, if only of empty values.
    bool lastBarred() const { return barred_; }
    // The ruler passed over, a character a byte as the analysis counts them ("" for none).
    const std::string& ruler() const { return ruler_; }
    // Characters next() could not hold in the working encoding, since construction (each
    // became the default character or a look-alike).
    const uint64_t& lost() const { return lost_; }

private:
    struct TailLine {
        std::string text;
        int64_t start = 0;
    };
    bool readRaw(std::string& raw);
    std::vector<TailLine> findTrailer();
    void findRuler(bool counted);
    bool blankBars(std::string& raw) const;
    bool topRule(std::string_view raw) const;
    // whether a rule on the line just read is a reStructuredText table's closing rule before the
    // one the file ends with: another table follows
    bool closesEarly() const;
    std::string_view rawTrimmed(std::string_view raw) const;
    bool pageHead(std::string_view raw) const;
    bool countOfRows(std::string_view raw) const;
    bool runsOn(std::string_view raw);
    int tableBreak(std::string& raw, bool rule);
    void blankDots(std::string& raw) const;
    bool countsEveryLine(const std::string& count);
    bool whiteRaw(std::string_view raw) const;
    static constexpr size_t kRulerEvidenceLines = 1000;  // read under a ruler for its columns' kinds,
    static constexpr size_t kRulerEvidenceBytes = size_t{4} << 20;  // and no more of them than this
    static constexpr int64_t kTrailerTail = 4096;       // bytes before the end a row count is looked for in
    [[gnu::noinline]] void dropEofBytes(std::string& raw) const;
    win::FileHandle handle_;
    Charset input_;
    Charset working_;
    uint32_t lineMax_ = 0;
    bool failed_ = false;
    long overlong_ = 0;
    long lines_ = 0;
    uint64_t lost_ = 0;
    size_t rawSize_ = 0;
    int64_t lineStart_ = 0;
    int64_t next_ = 0;  // the offset of the next line
    int64_t rulerAt_ = -1;  // where the ruler under the header line begins, while it is passed over
    std::string ruler_;
    // the header line and the ruler as the file holds them, trailing blanks aside: where a tool
    // repeats them at the head of each page (SQL*Plus, sqlcmd's -h), no record
    std::string headRaw_, rulerRaw_;
    int64_t trailerAt_ = -1;  // where the count of rows under the records begins
    int64_t closedAt_ = -1;   // where the rule closing a reStructuredText table, the last line, begins
    std::vector<size_t> bars_;  // the columns of the bars of a table drawn with them, in characters
    bool barred_ = false;
    std::vector<int64_t> passed_;  // where the lines passed over on the way to the last line given begin
    std::vector<size_t> pads_;  // the blank columns before each bar and after the last cell
    size_t dots_ = std::string::npos;  // a reStructuredText table's first column, where ".." is no value
    bool blankRecords_ = false;  // a line of blanks is a record (psql's count of rows counts it)
    bool grid_ = false;         // a rule parts the records
    long sinceRule_ = 0;        // the table's lines read since the last rule
    long break_ = 0;
    int64_t outOfLine_ = -1;  // where a Markdown rule whose bars do not line up with the header line's begins
    int64_t wrappedAt_ = -1;  // where the header line's second piece begins in a report wrapped at its line size
    int breakMessage_ = 0;
    std::string top_;  // the rule over the header line as drawnLine gives it; a line so anywhere is no record
    int64_t leadEnd_ = -1;    // where the header line begins after empty lines, while they are passed over
    std::optional<bool> frameHeader_;
    std::string_view lineEnd_;
    SdfColumns columns_ = SdfColumns::Characters;
    // countsEveryLine's last answer and the ruler and count of rows it was for, kept over the
    // frame's finding again, which each pass does
    std::pair<int64_t, int64_t> countedAt_{-1, -1};
    bool countedEvery_ = false;
    std::u16string wide_;
    std::string raw_;
    std::string cellLine_;  // a UTF-16 line in UTF-8, where columns count cells
};

// The records of a CSV input, read through a line reader: a framed value goes on over line
// ends (which it keeps) until its frame closes, and a line of nothing but blanks and TABs
// between records is no record. Lines are counted from 1 at construction, those lines
// included, so that a message can name the line a record began on.
//
// A frame character alone at a value's start right before the line end (or before a separator,
// with no frame character after it on the line) is read by the records around it, by the
// structure's number of fields (setFields): as the opening of a value that goes on over the
// next lines (as writers frame a value that begins with a line break or with the separator)
// where reading it as data (a ditto mark) would leave the record, a record on the lines the
// frame takes or further on, up to where both readings begin a record on the same line, with
// another number of fields than the structure, while the frame, closed as writers close one,
// gives whole records up to there (the record both begin on one line is read alike by both and
// decides nothing); as data otherwise. The records
// ahead are read as this reader reads them, their own lone frame characters included. Where both
// readings give whole records it stays data, and dittos() counts it with its record. Before the structure is known (the first record of a file without a header line) the
// frame's reading gives the number of fields the other reading is held to.
class CsvRecordReader {
public:
    // `analysis` reads through nextAnalysis() (ANSI text), otherwise through next().
    CsvRecordReader(LineReader& reader, const Options& options, bool analysis);

    // The fields of the next record; false at the end of the file, after a read error, or when
    // a record's frame never closed (unclosedFrame()): the file ended inside it, or it went on
    // beyond kMaxLineBytes, where the reading stops.
    bool next(std::vector<std::string>& fields);
    // As above, the fields as views, valid until the next call.
    bool next(std::vector<std::string_view>& fields);
    // The line the last record (or the unclosed frame) began on, and that line's file offset.
    long firstLine() const { return first_; }
    int64_t firstOffset() const { return firstOffset_; }
    bool unclosedFrame() const { return unclosed_; }
    // Whether that frame went on beyond kMaxLineBytes (the reading stopped there) rather than
    // to the end of the file.
    bool frameTooLong() const { return tooLong_; }
    // The number of fields of the input's structure (0, the default, before it is known: a
    // lone frame character is then always data).
    void setFields(size_t n) { fields_ = n; }
    // The lone frame characters of the last record read as data though the frame each could
    // open would also have given whole records, and the line of the first of them (0: none).
    size_t dittos() const { return dittos_; }
    long dittoLine() const { return dittoLine_; }
    // The lines the records read so far took, and the file offset of the line after them (the
    // reader may have read further ahead).
    long lines() const { return lines_; }
    int64_t nextOffset() const { return ahead_.empty() ? reader_.position() : ahead_.front().start; }
    // Characters the lines of the records read so far could not hold in the working encoding
    // (LineReader::lost of those lines alone: a line read ahead counts once its record is read).
    const uint64_t& lost() const { return lost_; }

private:
    struct Ahead {
        std::string text;
        size_t raw = 0;
        std::string_view end;
        int64_t start = 0;
        uint64_t lost = 0;
        uint64_t from = 0;  // the bytes this reader had read before the line
    };
    // A record read up to a point: its fields so far, a lone frame character read as data, and
    // the shape of its last line.
    struct Reading {
        size_t count = 0;
        size_t lastFields = 0;  // the fields the last line began
        bool open = false;
        bool dangling = false;
        bool continued = false;  // whether the last line continues a frame
    };
    // How far a record could be read: whole, or the file ended or kMaxLineBytes ran out inside it.
    enum class Reach { Whole, End, Far };
    // What reading a record ahead found: one (whole or not), none before the end of the file,
    // one the file or kMaxLineBytes cut, or none read as it lies too many records ahead.
    enum class Found { Record, None, Cut, TooDeep };
    struct Scan {
        size_t fields = 0;  // the structure's number of fields it was read for
        size_t end = 0;     // the line after it; 0 while it is not read
        Found found = Found::None;
        bool whole = false;
    };
    bool readLine(std::string& line);
    bool readAhead(size_t count);
    Reach lineAhead(size_t i, uint64_t origin);
    Reach readOn(size_t& a, Reading& r, std::string_view last, uint64_t origin, size_t n, int depth, bool real);
    Reach readOnce(size_t& a, Reading& r, std::string_view last, uint64_t origin, size_t n, int depth, bool real);
    Found recordAt(size_t& a, uint64_t origin, size_t n, int depth, bool& whole);
    bool frameWanted(size_t k, const Reading& r, size_t frameStart, uint64_t origin, size_t n, int depth, bool real,
                     size_t& take, Reading& framed, bool& far);
    LineReader& reader_;
    std::string separator_;
    std::string frame_;
    bool analysis_;
    size_t fields_ = 0;
    long lines_ = 0;
    long first_ = 0;
    int64_t firstOffset_ = 0;
    int64_t lineStart_ = 0;
    size_t dittos_ = 0;
    long dittoLine_ = 0;
    uint64_t lost_ = 0;
    bool unclosed_ = false;
    bool tooLong_ = false;
    size_t lastRaw_ = 0;
    std::string_view lastEnd_;
    std::string text_;
    std::string more_;
    std::deque<Ahead> ahead_;
    uint64_t read_ = 0;       // the bytes read through the line reader so far
    uint64_t lineFrom_ = 0;   // of them, those before the last line read
    std::vector<Scan> scans_;  // the records read ahead for one record, by the line they begin on
    // The records read on ahead for one record from a line and a state: where they ended.
    struct ReadOn {
        Reach reach;
        size_t end;
        Reading reading;
    };
    std::map<std::tuple<size_t, size_t, size_t, int, size_t>, ReadOn> readOns_;
    std::vector<std::string_view> views_;
    std::vector<std::string> owned_;
};

// The runs of a ruler of dashes or equals signs, each from its first column to the one after its
// last.
std::vector<std::pair<size_t, size_t>> sdfRulerRuns(std::string_view ruler);
// Whether a line is nothing but dashes, or nothing but equals signs, and blanks: a ruler's shape.
bool sdfRulerShape(std::string_view line);

// The next line of an SDF input that holds a record, read by next() or, with `analysis`, by
// nextAnalysis(): an empty line or a line of white space holds none, except a line of blanks at
// least `blankRecord` long (bytes), as this program writes a record whose values are all empty. False
// at the end of the file or after a read error.
bool nextSdfRecord(LineReader& reader, std::string& line, bool analysis,
                   size_t blankRecord = std::string::npos);
// Whether an SDF line holds nothing but white space (blanks, TABs, a page break): no record,
// and nothing the analysis weighs.
inline bool sdfWhiteOnly(std::string_view line) { return line.find_first_not_of(" \t\f\v") == std::string_view::npos; }

// Where an append to a text file begins, and what taking the append back restores: the file
// cut back to `keep` bytes, then `replaced` written behind them.
struct AppendStart {
    int64_t keep = 0;
    std::string replaced;
    bool lineEnd = false;  // CR LF goes first
};

// Readies the text file `file`, read in `charset`, for an append and leaves the handle where
// the first byte appended goes. The end-of-file byte (0x1A) that DOS programs write behind the
// last line gives its place to the records appended (left there, it would be a record of its
// own, and a reader that stops at it would not see the new ones); a UTF-16 file cut inside a
// character gets the character's missing zero byte, so that the units appended lie where every
// reader looks for them. A line end goes first where the text then ends inside a line: it
// holds more than a byte-order mark, and its last character is neither CR nor LF, so that the
// first line appended does not join it.
AppendStart startAppend(win::FileHandle file, Charset charset);

// Writes lines, each followed by CR LF, converted from the working encoding into the
// output's character set. Output is gathered and written in large blocks: call flush()
// before the handle is used otherwise (seek, another write, close). Once the handle is closed
// the writer must not be used again.
class LineWriter {
public:
    LineWriter(win::FileHandle handle, Charset working, Charset output);
    // A writer into memory (a worker's share of a run): nothing goes to a file, take() hands
    // over the bytes gathered.
    LineWriter(Charset working, Charset output);
    ~LineWriter();  // writes nothing: what was not flushed is dropped
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // Appends the line and its line end; false once any write has failed.
    bool write(std::string_view line);
    // Appends bytes already in the output's character set, as a memory writer gathered them,
    // with the characters it lost; false once any write has failed.
    bool append(std::string_view bytes, uint64_t lost);
    // A memory writer's bytes, the writer left empty; the next bytes go into `next` (emptied,
    // made to hold about as many bytes), so buffers handed back are used again.
    std::string take(std::string next = {});
    // Writes the gathered bytes; false when this or any earlier write failed.
    bool flush();
    bool ok() const { return ok_; }
    // Bytes written to the handle or waiting, since construction.
    uint64_t bytes() const { return bytes_; }
    // Characters the output's character set could not hold, since construction (each became
    // the default character or a look-alike).
    uint64_t lost() const { return lost_; }
    // The encoding lines come in from the next write on.
    void setWorking(Charset working) { working_ = working; }
    Charset working() const { return working_; }
    Charset output() const { return output_; }

private:
    win::FileHandle handle_;
    Charset working_;
    Charset output_;
    bool ok_ = true;
    uint64_t bytes_ = 0;
    uint64_t lost_ = 0;
    std::string buffer_;
    std::string scratch_;
    std::string converted_;
    std::u16string wide_;
};

// Converts one line between the encodings; ANSI, OEM and UTF-8 are 8-bit text, UTF-16 is
// little-endian bytes. Never fails for these four. Adds to `lost` the characters `to` lacks
// (each written as the default character, or between OEM and ANSI as a look-alike), and each
// U+FFFD written for bytes with no character (not UTF-8 in UTF-8 text, a lone surrogate or a
// last odd byte in UTF-16).
void convertLine(std::string_view text, Charset from, Charset to, std::string& out, uint64_t* lost = nullptr);

// Where a line is recoded byte for byte from one 8-bit code page into the other (ANSI and
// OEM): the byte each byte becomes; null for any other pair.
const char* byteRecoding(Charset from, Charset to);

// What follows a character of several bytes, or of two cells, in a line whose columns count
// bytes or cells: a byte that is no blank, so that the character's word stays one, and no
// letter a text holds.
constexpr char kColumnFiller = '\x7f';
// A UTF-8 line as ANSI text whose columns are the line's bytes: each character as the code
// page holds it ("?" where it lacks it, and for each byte of no character), then one filler
// for each further byte it takes.
void utf8ByteColumns(std::string_view text, std::string& out);
// The cells a terminal gives a character: two for the wide letters of Chinese, Japanese and
// Korean and the full-width forms, none for a combining mark or a character of no width, one
// for any other.
int cellsOf(char32_t c);
// A UTF-8 line as ANSI text whose columns are the cells a terminal gives it: each character
// as utf8ByteColumns shows it, then a filler for its second cell; a character of no cells is
// left out.
void utf8CellColumns(std::string_view text, std::string& out);
// The code point of the UTF-8 character of `n` bytes at `i` (U+FFFD for an ill-formed one).
char32_t utf8CodePoint(std::string_view text, size_t i, size_t n);
// Whether a UTF-8 text holds a character of other than one cell.
bool utf8OddCells(std::string_view text);

// Cuts a line by byte starts (1-based) and the lengths of the structure's entries; a start
// past the end gives "", a field the line cuts short is shorter.
std::vector<std::string> copySdf2ArrayIn(std::string_view line, const FieldStructure& structure,
                                         const std::vector<int>& starts, size_t n);

// Cuts a line into n fields by widths and starts (1-based), counted as `unit` says: UTF-8
// characters (a multi-byte character is never split), bytes, or cells (a character of no cells
// goes with the one before it, and a wide one with the field its first cell is in). `out` is
// resized to n and its strings reused.
void copySdf2ArrayOut(std::string_view line, const std::vector<int>& widths, const std::vector<int>& starts,
                      size_t n, SdfColumns unit, std::vector<std::string>& out);

// The number of UTF-8 characters of a text as a decoder shows them: a well-formed character
// is one, and so is each ill-formed sequence that becomes one U+FFFD, so a width counted here
// is the width a UTF-16 output or a reader of the UTF-8 text sees.
size_t utf8Characters(std::string_view text);
// The bytes of the first `characters` UTF-8 characters of a text (all of it when it has fewer).
size_t utf8Prefix(std::string_view text, size_t characters);

// The text cut or filled with blanks on the right to `width`; with `characters` the width
// counts UTF-8 characters and a character is never split.
std::string padRight(std::string_view text, size_t width, bool characters);
void padRight(std::string_view text, size_t width, bool characters, std::string& out);

}  // namespace engine
