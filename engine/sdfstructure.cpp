#include "engine/sdfstructure.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "engine/sdfanalysis.h"
#include "engine/sdfbytes.h"
#include "engine/sdfcandidates.h"
#include "engine/sdfchoice.h"
#include "engine/sdfcolumns.h"
#include "engine/sdfown.h"
#include "engine/sdfplain.h"
#include "engine/sdfwritten.h"
#include "platform/win/codepage.h"

namespace engine {

void addToColumnMask(std::string_view line, std::string& mask) { sdf::markUsed(line, mask, false); }

void addToJoinMask(std::string_view line, std::string& joined) { sdf::markUsed(line, joined, true); }

void struct2Array(std::string_view line, FieldStructure& structure, std::vector<int>& pos, std::vector<int>& len,
                  bool headerMode, bool blankSeparated, std::vector<NameChange>* renamed) {
    const size_t n = pos.size();
    len.resize(n);
    if (structure.size() < n)
        structure.resize(n);
    // one walk over the line instead of a search per word
    std::vector<std::string_view> ws = sdf::words(line);
    for (size_t i = 0; i < n; ++i) {
        if (i < ws.size()) {
            const size_t s = static_cast<size_t>(ws[i].data() - line.data()) + 1;
            pos[i] = static_cast<int>(s);
            len[i] = static_cast<int>(ws[i].size());
            if (headerMode) {
                structure[i].name = makeFieldName(structure, i + 1, ws[i]);
                if (renamed) noteNameChange(*renamed, i + 1, ws[i], structure[i].name);
            } else {
                structure[i].length = len[i];
                structure[i].name = makeFieldName(structure, i + 1, {});
            }
        } else {
            pos[i] = 0;
            len[i] = 0;
        }
    }
    if (!headerMode)
        return;
    for (size_t i = 0; i < n; ++i) {
        if (pos[i] == 0)
            continue;
        int width;
        if (i + 1 < n && pos[i + 1] != 0)
            width = pos[i + 1] - pos[i] - 1 + (blankSeparated ? 0 : 1);
        else
            width = static_cast<int>(line.size()) - pos[i] + 1;
        width = std::max(width, 1);
        structure[i].length = width;
        len[i] = width;
    }
}

namespace sdf {

namespace {

// Drops the entries from the first one without a start on.
void cutAtMissingStart(AnalysisResult& r) {
    auto it = std::find(r.pos.begin(), r.pos.end(), 0);
    const size_t keep = static_cast<size_t>(it - r.pos.begin());
    r.pos.resize(keep);
    r.len.resize(std::min(keep, r.len.size()));
    r.structure.resize(std::min(keep, r.structure.size()));
}

// The fields the user gives the widths of, named from the header line where there is one.
void readGivenWidths(LineReader& reader, const Options& o, AnalysisResult& r) {
    std::string line;
    const std::vector<int> widths = parseLengths(o.inLengths);
    const size_t n = widths.size();
    r.structure = makeStructNew(n);
    r.pos.resize(n);
    r.len.resize(n);
    int start = 1;
    for (size_t i = 0; i < n; ++i) {
        // a width of 0 or less would make two fields share their columns
        const int w = std::max(widths[i], 1);
        r.structure[i].length = w;
        r.len[i] = w;
        r.pos[i] = start;
        start = start > INT_MAX - w ? INT_MAX : start + w;  // widths of any size never wrap
    }
    if (o.inHeader) {
        reader.nextAnalysis(line);
        std::vector<std::string_view> ws = words(line);
        for (size_t i = 0; i < n; ++i) {
            r.structure[i].name = makeFieldName(r.structure, i + 1, i < ws.size() ? ws[i] : std::string_view());
            if (i < ws.size()) noteNameChange(r.renamed, i + 1, ws[i], r.structure[i].name);
        }
        reader.rewind();
    } else {
        for (size_t i = 0; i < n; ++i)
            r.structure[i].name = makeFieldName(r.structure, i + 1, {});
    }
}

// A pass over the data lines (in `blocks` where they were cut; `again`: from the first data
// line once more) into `whole`, each block's lines into a `fresh()` one merged in order; false
// where `r` holds the outcome.
template <class Stats, class Fresh>
bool scanDataLines(LineReader& reader, RunContext& context, DataLineBlocks* blocks, bool again, AnalysisResult& r,
                   Stats& whole, Fresh fresh) {
    if (blocks) {
        std::vector<std::unique_ptr<Stats>> stretches(blocks->count());
        return blocks->pass(
            context, r, [&](size_t b) { stretches[b] = fresh(); },
            [&](size_t b, std::string_view l, long number) { stretches[b]->add(l, number); },
            [&](size_t b, long offset) {
                whole.merge(*stretches[b], offset);
                stretches[b].reset();
            });
    }
    std::string line;
    if (again && (!reader.rewind() || !reader.nextAnalysis(line))) {
        r.status = AnalysisStatus::Failed;
        r.message = 25;
        return false;
    }
    if (!scanLines(reader, context, [&](std::string_view l) {
            if (!sdfWhiteOnly(l)) whole.add(l, static_cast<long>(reader.lines()));
            return false;
        })) {
        r.status = AnalysisStatus::Cancelled;
        return false;
    }
    if (reader.readFailed()) {
        r.status = AnalysisStatus::Failed;
        r.message = reader.tableBreakLine() ? reader.tableBreakMessage() : 25;
        r.record = reader.tableBreakLine();
        return false;
    }
    return true;
}

// A field for each word of a header line (named by it) or of a column mask (named F1, F2 ...);
// false, with message 63, where the line holds no word.
bool fieldsOfWords(std::string_view line, bool header, const Options& o, AnalysisResult& r) {
    const size_t n = words(line).size();
    if (n == 0) {
        r.status = AnalysisStatus::Failed;
        r.message = 63;
        return false;
    }
    r.structure = makeStructNew(n);
    r.pos.resize(n);
    r.len.resize(n);
    struct2Array(line, r.structure, r.pos, r.len, header, o.inBlank, header ? &r.renamed : nullptr);
    return true;
}

// Two readings that keep every value whole: message 144 with the first line that shows them
// apart, the header word of the field in doubt and the two columns it may start at.
void tellTwoReadings(AnalysisResult& r, const HeaderColumns::Whole& whole, std::string_view header) {
    r.message = 144;
    r.record = whole.line;
    // The word as the user wrote it: the analysis line's ANSI text (fillers of a line read in
    // columns of bytes dropped) back in UTF-8, which messages are shown in.
    std::string word(words(header)[whole.boundary + 1]);
    word.erase(std::remove(word.begin(), word.end(), kColumnFiller), word.end());
    if (!win::ConvertMultiByte(win::CP_ACP, win::CP_UTF8, word, r.field)) r.field = word;
    // a word of nothing but such bytes (a DEL in the header line) is named as the field is
    const size_t field = whole.boundary + 1;
    if (r.field.empty())
        r.field = field < r.structure.size() ? r.structure[field].name : "F" + std::to_string(field + 1);
    r.first = whole.first + 1;
    r.second = whole.second + 1;
}

// Read by byte columns, a header word's letters of several bytes carry fillers: the fields'
// names (and the changes told) are those of the words without them.
void namesWithoutFillers(std::string_view header, const Options& o, AnalysisResult& r) {
    std::string plain(header);
    plain.erase(std::remove(plain.begin(), plain.end(), kColumnFiller), plain.end());
    AnalysisResult named;
    if (!fieldsOfWords(plain, true, o, named) || named.structure.size() != r.structure.size()) return;
    for (size_t i = 0; i < r.structure.size(); ++i) r.structure[i].name = named.structure[i].name;
    r.renamed = std::move(named.renamed);
}

// A refusal with message 147: a character of a column without header word in line `line`,
// which the reading would join to the value beside it.
bool refuseWordless(AnalysisResult& r, long line, const char* why) {
    r.decision.winner.clear();
    r.decision.decidedBy = why;
    r.status = AnalysisStatus::Failed;
    r.message = 147;
    r.record = line;
    return false;
}

// A plain reading chooses each boundary's run; within it the alignments' cut stands, so that
// the fields keep the widths they give (a right-aligned number keeps its leading blanks and the
// width of its column); no field may lose its place to its neighbour's.
std::vector<int> alignedCuts(const HeaderColumns& columns, const std::vector<int>& plainCuts) {
    std::vector<int> cuts = plainCuts;
    const HeaderColumns::Outcome settled = columns.settle();
    const std::vector<int> aligned = settled.ok ? settled.cuts : columns.oldCuts();
    for (size_t b = 0; b < cuts.size() && b < aligned.size(); ++b)
        if (columns.cutAlike(aligned[b], cuts[b])) cuts[b] = aligned[b];
    for (size_t b = 1; b < cuts.size(); ++b)
        if (cuts[b] <= cuts[b - 1]) return plainCuts;
    return cuts;
}

// What the first pass over the data lines gathers: the columns' statistics and this program's
// layout as its two readers see it.
struct FirstPass {
    HeaderColumns columns;
    WrittenReading written;
    OwnLayout own;
    FirstPass(const std::string& header, bool blank) : columns(header), written(header, blank), own(header, blank) {}
    void add(std::string_view l, long number) {
        columns.add(l, number);
        written.add(l, number);
        own.add(l, number);
    }
    void merge(const FirstPass& later, long offset) {
        columns.merge(later.columns, offset);
        written.merge(later.written, offset);
        own.merge(later.own, offset);
    }
};

// No reading keeps each field's values apart ("Main Street 1.50Rom " over "Anna        2.5Bonn"):
// the file is refused, the first line that holds data named where naming the lines finds no
// fewer that show it.
void refuseUnread(LineReader& reader, RunContext& context, AnalysisResult& r) {
    r.decision.winner.clear();
    r.decision.decidedBy = "no reading keeps each field's values apart";
    r.status = AnalysisStatus::Failed;
    r.message = 101;
    std::string line;
    if (!reader.rewind() || !reader.nextAnalysis(line)) {
        r.message = 25;
        return;
    }
    long firstData = 0;
    if (!scanLines(reader, context, [&](std::string_view l) {
            if (!firstData && !sdfWhiteOnly(l))
                firstData = static_cast<long>(reader.lines());
            return firstData != 0;
        }))
        r.status = AnalysisStatus::Cancelled;
    r.record = firstData;
}

// Read in this program's layout, a character in the column of a field without header word
// would be joined to the value beside it: the first line that holds one, 0 where none does.
long joinedInOwnLayout(const WrittenReading& written, const OwnLayout& own, bool writtenFits) {
    long first = written.wordless(true);
    for (const long line : {writtenFits ? 0 : own.wordlessFirst(), own.typedTouched()})
        if (line && (!first || line < first)) first = line;
    return first;
}

// Written plain, a first field of width 1 without header word that is blank in every line is
// no part of the first named field.
void dropBlankLead(const WrittenReading& written, AnalysisResult& r) {
    const int lead = written.blankLead();
    if (r.pos.empty() || lead <= 0 || r.len[0] <= lead) return;
    r.pos[0] += lead;
    r.len[0] -= lead;
    r.structure[0].length = r.len[0];
}

// The header line's words as fields (`joined` pairs one field each), named; false, with message
// 63, where it holds none.
bool headerFields(LineReader& reader, const Options& o, const std::vector<size_t>* joined, std::string& line,
                  AnalysisResult& r) {
    reader.nextAnalysis(line);
    const std::string wordsAsWritten = joined ? line : std::string();
    if (joined) joinHeaderWords(line, *joined);
    if (!fieldsOfWords(line, true, o, r)) return false;
    if (joined) nameJoinedFields(wordsAsWritten, *joined, r);
    if (reader.columns() != SdfColumns::Characters) namesWithoutFillers(line, o, r);
    cutAtMissingStart(r);
    return true;
}

// The fields of a header line's words, placed by the data lines; false where `r` holds the
// outcome.
bool readHeaderColumns(LineReader& reader, const Options& o, RunContext& context, AnalysisResult& r,
                       long* rowNumbered, const std::vector<size_t>* joined) {
    std::string line;
    if (!headerFields(reader, o, joined, line, r)) return false;
    // Values need not start under their word: right-aligned ones start before it. The
    // data lines decide where each field really starts.
    const std::string header = line;
    // A large file's lines are read in blocks on every core, each block's statistics merged
    // in order.
    DataLineBlocks cut;
    DataLineBlocks* const blocks = cut.cut(reader) ? &cut : nullptr;
    FirstPass first(header, o.inBlank);
    const auto freshFirst = [&] {
        auto stretch = std::make_unique<FirstPass>(header, o.inBlank);
        stretch->written.readStretch();
        return stretch;
    };
    if (!scanDataLines(reader, context, blocks, false, r, first, freshFirst)) return false;
    HeaderColumns& columns = first.columns;
    const WrittenReading& written = first.written;
    const OwnLayout& own = first.own;
    // A file laid out as this program writes it with its header line is read so; a
    // character in the column of a field written without header word is refused with its
    // line, never joined to the value before it.
    SdfDecision& told = r.decision;
    // Columns counted in bytes are no layout of this program's, which counts characters.
    const bool asOwn = reader.columns() == SdfColumns::Characters;
    if (asOwn && (columns.columns() > 1 || written.firstColumn())) {
        if (const long line = written.wordless()) {
            told.compared = {"own layout: a character in the column of a field without header word"};
            return refuseWordless(r, line, "a character in a column without header word");
        }
    }
    // One header word after the lone blanks of first fields without name: one field would take
    // their characters in too where they stand apart from a number or a date.
    if (asOwn && columns.columns() == 1 && own.wordlessApart()) {
        told.compared = {"one field: a character in the column of a field without header word"};
        return refuseWordless(r, own.wordlessApart(), "a character in a column without header word");
    }
    bool ownStands = own.stands();
    bool besideBlank = false;  // standing only with fields without name blank in every line
    if (asOwn && columns.columns() > 1 && own.namelessWanted()) {
        OwnLayout pass = own.namelessPass();
        const auto fresh = [&] { return std::make_unique<OwnLayout>(own.namelessPass()); };
        if (!scanDataLines(reader, context, blocks, true, r, pass, fresh)) return false;
        if (const long line = own.namelessShown(pass)) {
            told.compared = {"own layout: values standing as written beside fields without header word"};
            return refuseWordless(r, line, "a character in a column without header word");
        }
        besideBlank = !ownStands && own.standsBesideBlankNameless(pass);
        ownStands = ownStands || besideBlank;
    }
    const bool writtenFits = asOwn && columns.columns() > 1 && written.fits();
    PlainReadings plain(columns);
    if (plain.weighs()) {
        const auto fresh = [&] {
            auto stretch = std::make_unique<PlainReadings>(columns);
            stretch->readStretch();
            return stretch;
        };
        if (!scanDataLines(reader, context, blocks, true, r, plain, fresh)) return false;
        if (rowNumbered) *rowNumbered = plain.columnWithoutWord(kOpen);
    }
    PlainReadings::Outcome plainOut = plain.settle();
    // A dBase text kept with its leading blanks beside fields that touch (a few records, no
    // column blank in every line between them) leaves no other reading, or two that tie; also
    // where an editor stripped the lines' trailing blanks.
    const bool keptOnly = !ownStands && plainOut.readings != 1 && own.standsWithKeptBlanks();
    // Shown only so, by digits flush left or by blank fields without name, the own layout is as
    // likely another program's touching columns cut at their words: read at no cost in kinds.
    const bool ownWeak = keptOnly || besideBlank || own.digitsLeftOnly();
    const std::vector<int> ownCuts = writtenFits ? written.cuts() : own.cuts();
    const bool namesOwn = sdfHeaderMayBeOwn(header);
    std::vector<Candidate> candidates =
        candidatesOf(columns, own, ownStands || keptOnly, ownWeak, asOwn, writtenFits,
                     writtenFits && written.textCrossed(), plain, plainOut, ownCuts, namesOwn);
    if (!namesOwn) dropPartedAlone(candidates, columns, own, o.inBlank, told);
    else dropDatesParted(candidates, own, told);
    const int chosen = chooseCandidate(candidates, told);
    if (chosen < 0 && candidates.size() > 1) {
        r.status = AnalysisStatus::Failed;
        tellTwoReadings(r, columns.apart(candidates[0].cuts, candidates[1].cuts), header);
        return false;
    }
    const bool asWritten = chosen >= 0 && candidates[static_cast<size_t>(chosen)].name == "own layout";
    if (asWritten || (chosen >= 0 && candidates[static_cast<size_t>(chosen)].name == "one field")) {
        plainOut.readings = 1;
        plainOut.cuts = asWritten ? ownCuts : std::vector<int>{};
    }
    if (plainOut.readings > 1) {
        r.status = AnalysisStatus::Failed;
        tellTwoReadings(r, columns.apart(plainOut.cuts, plainOut.other), header);
        return false;
    }
    if (chosen >= 0) told.winner = candidates[static_cast<size_t>(chosen)].name;
    if (chosen >= 0 && told.winner == "plain bands") told.standing = plainOut.standingRank;
    if (const long joinedAt = asWritten ? joinedInOwnLayout(written, own, writtenFits) : 0)
        return refuseWordless(r, joinedAt, "a character in a column without header word");
    std::vector<int> cuts = plainOut.readings == 1 && !asWritten ? alignedCuts(columns, plainOut.cuts) : plainOut.cuts;
    if (plainOut.readings == 0) {
        refuseUnread(reader, context, r);
        return false;
    }
    // A column without a header word left of the first one (a row number) joined to the
    // first field's values is no reading of the table.
    if (const long joined = plain.columnWithoutWord(cuts.empty() ? kOpen : cuts[0]))
        return refuseWordless(r, joined, "row numbers in a column without header word");
    columns.fields(cuts, r.pos, r.len, r.structure, header.size(), o.inBlank);
    if (asWritten) dropBlankLead(written, r);
    if (reader.readFailed() || !reader.rewind()) {
        r.status = AnalysisStatus::Failed;
        r.message = 25;
        return false;
    }
    return true;
}

// The fields of the runs of columns that hold data in some line; false where `r` holds the
// outcome.
bool readColumnMask(LineReader& reader, const Options& o, RunContext& context, AnalysisResult& r) {
    std::string mask;
    if (!scanLines(reader, context, [&](std::string_view l) {
            addToColumnMask(l, mask);
            return false;
        })) {
        r.status = AnalysisStatus::Cancelled;
        return false;
    }
    context.progressFinish();
    if (reader.readFailed() || !reader.rewind()) {
        r.status = AnalysisStatus::Failed;
        r.message = 25;
        return false;
    }
    if (!fieldsOfWords(mask, false, o, r))
        return false;
    cutAtMissingStart(r);
    return true;
}

// What the lines' lengths show of their padding: whether any holds a byte beyond ASCII, and
// how many are as long as the line before them (the header line before the first) in bytes and
// in characters. A letter of several bytes lengthens its line in bytes where the writer pads by
// characters, and shortens it in characters where it pads by bytes.
struct LineLengths {
    bool high = false;
    long lines = 0;  // data lines that hold more than blanks
    long inBytes = 0, inCharacters = 0;
    bool trailing = false;  // some data line ends in a blank: its writer pads the last column too
    bool oddCells = false;  // some line holds a character a terminal gives other than one cell
    long asHeaderInBytes = 0, asHeaderInCharacters = 0;  // data lines as long as the header line
    long asHeaderInCells = 0;
    long oddLines = 0, oddAsHeaderInCharacters = 0;  // lines with such a character, and as long so
    bool paddedByBytes() const { return high && inBytes > inCharacters; }
    // most lines as long in bytes as the one before, and under half as many so in characters; or
    // every line, its last column padded, as long in bytes as the header line and under half of
    // them so in characters (printf's "%-6s" over a value of six Cyrillic letters in every line
    // leaves the lines alike in both counts, but not alike the header line in characters)
    bool clearlyPaddedByBytes() const {
        return (paddedByBytes() && inBytes * 2 > lines && inCharacters * 2 < inBytes) ||
               (high && trailing && lines > 0 && asHeaderInBytes == lines && asHeaderInCharacters * 2 < lines);
    }
    // every line, its last column padded, as long in characters as the header line, not so in
    // bytes: padded by characters (where the last column is not padded, lines of one length in
    // characters say nothing: "Ä721 Anna" under "Menge Ort", printf's "%-5s %s")
    bool paddedByCharacters() const { return high && trailing && lines > 0 && inCharacters == lines && inBytes < lines; }
    // two lines or more, every one as long in cells as the header line, and of those with a
    // character of other than one cell under half so in characters (one line may be so by chance)
    bool paddedByCells() const {
        return oddLines > 0 && lines > 1 && asHeaderInCells == lines && oddAsHeaderInCharacters * 2 < oddLines;
    }
};

// Rewinds; `r` says where the reading was cancelled.
LineLengths lineLengths(LineReader& reader, RunContext& context, AnalysisResult& r) {
    LineLengths out;
    std::string raw;
    const auto high = [](const std::string& s) {
        return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    };
    std::string shown;
    const auto cells = [&](const std::string& s, bool odd) {
        if (!odd) return utf8Characters(s);
        utf8CellColumns(s, shown);
        return shown.size();
    };
    if (!reader.rewind() || !reader.nextRaw(raw)) return out;
    out.high = high(raw);
    out.oddCells = out.high && utf8OddCells(raw);
    size_t bytes = raw.size(), characters = utf8Characters(raw);
    const size_t headerBytes = bytes, headerCharacters = characters, headerCells = cells(raw, out.oddCells);
    while (reader.nextRaw(raw)) {
        if (sdfWhiteOnly(raw)) continue;
        ++out.lines;
        out.trailing = out.trailing || raw.back() == ' ';
        const bool beyond = high(raw);
        out.high = out.high || beyond;
        const bool odd = beyond && utf8OddCells(raw);
        out.oddCells = out.oddCells || odd;
        const size_t c = beyond ? utf8Characters(raw) : raw.size();
        out.inBytes += raw.size() == bytes;
        out.inCharacters += c == characters;
        out.asHeaderInBytes += raw.size() == headerBytes;
        out.asHeaderInCharacters += c == headerCharacters;
        out.asHeaderInCells += (odd ? cells(raw, true) : c) == headerCells;
        out.oddLines += odd;
        out.oddAsHeaderInCharacters += odd && c == headerCharacters;
        bytes = raw.size();
        characters = c;
        context.pump();
        if (context.cancelled()) {
            r.status = AnalysisStatus::Cancelled;
            break;
        }
    }
    if (!reader.rewind()) out = {};
    return out;
}

}  // namespace

// `other`, a reading in columns of `unit`, as the file's: the reading in characters it replaces
// (refused, or read at a cost) told among the readings compared.
void takeReading(AnalysisResult& r, AnalysisResult&& other, SdfColumns unit, bool refused, bool costly) {
    SdfDecision& told = other.decision;
    told.compared.insert(told.compared.begin(), refused ? "columns counted in characters: refused (message " +
                                                              std::to_string(r.message) + ")"
                                                        : "columns counted in characters: " + r.decision.winner);
    if (costly) told.runnerUpCost = r.decision.winnerCost;
    told.winner += unit == SdfColumns::Bytes ? ", columns counted in bytes" : ", columns counted in cells";
    other.columns = unit;
    r = std::move(other);
}

std::vector<long long> costsOf(const AnalysisResult& r) {
    std::vector<long long> costs;
    for (const auto& [term, cost] : r.decision.winnerCost) costs.push_back(cost);
    return costs;
}

// Of the lines whose length in `unit` (bytes, or the cells a terminal gives them) differs from
// their length in characters, whether more end where the ruler ends counted in `unit` than
// counted in characters, trailing blanks with them or not, or whether they fill more of the
// ruler's runs counted so: a table padded so (printf's by bytes, Python's ljust by
// east_asian_width, psql's right-aligned last column) whose ruler in ASCII lines up in both, its
// values pushed together into fewer runs in characters. Rewinds; `r` says where cancelled.
bool rulerFitsBetterIn(SdfColumns unit, LineReader& reader, RunContext& context, AnalysisResult& r) {
    const std::string& ruler = reader.ruler();
    const size_t end = ruler.find_last_not_of(' ') + 1;
    const std::vector<std::pair<size_t, size_t>> runs = sdfRulerRuns(ruler);
    // the runs a line, a character a column, holds a character in
    const auto filled = [&](std::string_view columns) {
        long n = 0;
        for (size_t k = 0; k < runs.size() && runs[k].first < columns.size(); ++k) {
            const size_t to = k + 1 == runs.size() ? columns.size() : std::min(runs[k].second, columns.size());
            n += columns.substr(runs[k].first, to - runs[k].first).find_first_not_of(' ') != std::string_view::npos;
        }
        return n;
    };
    long inUnit = 0, inCharacters = 0, filledInUnit = 0, filledInCharacters = 0;
    std::string raw, line, cells, characterColumns;
    if (end == 0 || !reader.rewind() || !reader.nextRaw(raw)) return false;
    while (reader.nextRaw(raw)) {
        if (reader.input() == Charset::UTF16) convertLine(raw, Charset::UTF16, Charset::UTF8, line);
        const std::string_view text = reader.input() == Charset::UTF16 ? std::string_view(line) : raw;
        const size_t characters = utf8Characters(text);
        if (unit == SdfColumns::Cells) {
            if (!utf8OddCells(text)) continue;
            utf8CellColumns(text, cells);
        } else if (characters == text.size()) {
            continue;
        }
        const size_t length = unit == SdfColumns::Cells ? cells.size() : text.size();
        const size_t trailing = text.size() - (text.find_last_not_of(' ') + 1);
        inUnit += length == end || length - trailing == end;
        inCharacters += characters == end || characters - trailing == end;
        characterColumns.clear();
        for (const char c : text)
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) characterColumns += c == ' ' ? ' ' : 'x';
        filledInUnit += filled(unit == SdfColumns::Cells ? std::string_view(cells) : text);
        filledInCharacters += filled(characterColumns);
        context.pump();
        if (context.cancelled()) {
            r.status = AnalysisStatus::Cancelled;
            break;
        }
    }
    reader.rewind();
    return inUnit > inCharacters || filledInUnit > filledInCharacters;
}

// Whether the columns counted as the reader counts them may miss a ruler's: the reader passes
// over a ruler the reading `r` was not read by (a value stands where the ruler leaves a blank),
// or the line under a header line of letters beyond ASCII is a ruler's shape not taken for one
// (its runs lie under the words in another count of columns). Rewinds.
bool rulerAside(LineReader& reader, const AnalysisResult& r) {
    if (r.status != AnalysisStatus::Ok || r.decision.byRuler) return false;
    if (reader.passesRuler()) return true;
    std::string header, second;
    const bool aside = reader.rewind() && reader.nextRaw(header) && reader.nextRaw(second) && sdfRulerShape(second) &&
                       std::any_of(header.begin(), header.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    reader.rewind();
    return aside;
}

bool readInBytes(LineReader& reader, const Options& o, RunContext& context, AnalysisResult& r,
                 LineCells* cells) {
    // C's printf pads UTF-8 text by bytes: a letter of several bytes shifts the columns after it
    // in its line, so that in characters the lines leave no reading, or one that costs: values
    // of odd kinds, words cut (`Größe` in the header line alone moves every column after it).
    // Counted in bytes they stand in columns again. Every other writer pads by characters, and
    // one or two lines of its report may stand in columns of bytes by chance: where the
    // characters leave no reading, one in bytes is weighed only where the lines show the padding
    // by their lengths; beside a reading in characters that costs, it is weighed in any file
    // with such letters (where only the header line holds them, the lengths show nothing) and
    // read where it costs less, term by term; beside one that costs nothing, only where the
    // lengths show the padding clearly, and read where it costs as little (a number column
    // whose values end at one byte, not at one character, is a number column then).
    const bool refused = r.status == AnalysisStatus::Failed && (r.message == 101 || r.message == 144 || r.message == 147 || r.message == 151);
    std::vector<long long> charCosts = costsOf(r);
    // a refusal for a value this program's layout alone parts is as costly a reading
    const bool costly = (r.status == AnalysisStatus::Ok &&
                         std::any_of(charCosts.begin(), charCosts.end(), [](long long c) { return c > 0; })) ||
                        (refused && r.decision.partedAlone);
    const bool read = r.status == AnalysisStatus::Ok;
    if (!(refused || read) || reader.input() != Charset::UTF8 || !o.inHeader || (o.inLenGiven && !o.inLengths.empty()))
        return false;
    const LineLengths lengths = lineLengths(reader, context, r);
    if (r.status == AnalysisStatus::Cancelled) return true;
    if (cells) *cells = {lengths.oddCells, lengths.paddedByCells()};
    const bool weighed = refused && !costly ? lengths.paddedByBytes()
                                            : (costly && !lengths.paddedByCharacters()) || lengths.clearlyPaddedByBytes();
    // a ruler that lines up in bytes only (printf's under `Größe`, or beside values of such
    // letters in every line, which their lengths cannot show), or lines that end with a ruler in
    // bytes only, are weighed too, read by its runs
    if (!lengths.high) return false;
    AnalysisResult ends;
    const bool aside = rulerAside(reader, r) || (read && r.decision.byRuler && rulerFitsBetterIn(SdfColumns::Bytes, reader, context, ends));
    if (ends.status == AnalysisStatus::Cancelled) {
        r = std::move(ends);
        return true;
    }
    if (!(weighed || aside)) return false;
    // this program pads its lines by characters: lines their lengths show padded by bytes are
    // not its layout, whatever the characters make of them ("Москва  -1234" as one text); one
    // line as long as the header line in bytes may be so by chance
    if (read && lengths.lines > 1 && lengths.clearlyPaddedByBytes() && r.decision.winner == "own layout")
        charCosts[kOwnLayoutTerm] = std::max(charCosts[kOwnLayoutTerm], 1LL);
    // the frame too: a ruler printf draws under names of such letters lines up in bytes only
    bool ruled = false;
    AnalysisResult inBytes = readCounting(reader, o, context, SdfColumns::Bytes, ruled);
    const bool loose = inBytes.status == AnalysisStatus::Ok && reader.passesRuler() && !flushInRuns(reader, context, inBytes);
    if (inBytes.status == AnalysisStatus::Cancelled) {
        r = std::move(inBytes);
        return true;
    }
    // as costly, the reading whose bands stand nearer their words is the table's: printf's text
    // of a letter of two bytes under another word in characters ("srv01 Ende der" | "Übertragung")
    const bool standsBetter = inBytes.decision.standing > r.decision.standing && r.decision.standing > 0;
    const bool cheaper = (aside && inBytes.decision.byRuler) ||
                         (weighed && (costsOf(inBytes) < charCosts ||
                                      ((lengths.clearlyPaddedByBytes() || standsBetter) && costsOf(inBytes) == charCosts)));
    if (inBytes.status != AnalysisStatus::Ok || loose || (read && !cheaper)) {
        countCharacters(reader, o);
        return false;
    }
    takeReading(r, std::move(inBytes), SdfColumns::Bytes, refused, costly);
    return true;
}

AnalysisResult readCounting(LineReader& reader, const Options& o, RunContext& context, SdfColumns unit, bool& ruled,
                            long* rowNumbered) {
    reader.setColumns(unit);
    reader.skipReportFrame(o.inHeader);
    AnalysisResult r;
    ruled = readRulerColumns(reader, o, context, r) || readRuled(reader, o, context, r);
    if (!ruled) r = analyseSdfLines(reader, o, context, rowNumbered);
    return r;
}

void countCharacters(LineReader& reader, const Options& o) {
    reader.setColumns(SdfColumns::Characters);
    reader.skipReportFrame(o.inHeader);
    reader.rewind();
}

AnalysisResult analyseSdfLines(LineReader& reader, const Options& o, RunContext& context, long* rowNumbered,
                               const std::vector<size_t>* joined) {
    AnalysisResult r;
    context.progressStart();
    context.progressSetMax(static_cast<double>(reader.size()));
    Way way = Way::Mask;
    if (o.inLenGiven && !o.inLengths.empty()) {
        way = Way::Given;
        readGivenWidths(reader, o, r);
        r.decision = {{"widths given"}, "widths given", {}, {}, "widths given"};
    } else if (o.inHeader) {
        way = Way::Header;
        if (!readHeaderColumns(reader, o, context, r, rowNumbered, joined)) return r;
    } else {
        r.decision = {{"columns blank in every line"}, "columns blank in every line", {}, {}, "no header line"};
        if (!readColumnMask(reader, o, context, r)) return r;
    }
    typePass(reader, o, context, r, way);
    return r;
}

}  // namespace sdf

std::string explainSdf(const SdfDecision& d) {
    std::string out = "SDF columns: compared ";
    for (size_t i = 0; i < d.compared.size(); ++i) out += (i ? "; " : "") + d.compared[i];
    out += "\nSDF columns: " + (d.winner.empty() ? std::string("refused") : "read " + d.winner);
    const auto costs = [&](const char* what, const std::vector<std::pair<std::string, long long>>& c) {
        if (c.empty()) return;
        out += std::string("; ") + what;
        for (size_t i = 0; i < c.size(); ++i) out += (i ? ", " : " ") + c[i].first + " " + std::to_string(c[i].second);
    };
    costs("cost", d.winnerCost);
    costs("next best", d.runnerUpCost);
    out += "; decided by " + (d.decidedBy.empty() ? std::string("(nothing told)") : d.decidedBy) + "\n";
    return out;
}

namespace {

// The analysis with the reader's columns counting `unit`; `cells` as readInBytes gives it.
AnalysisResult analyseSdfIn(LineReader& reader, const Options& o, RunContext& context, SdfColumns unit,
                            sdf::LineCells* cells = nullptr) {
    long rowNumbered = 0;
    bool ruled = false;
    AnalysisResult r = sdf::readCounting(reader, o, context, unit, ruled, &rowNumbered);
    if (ruled) {
        // a ruler of dashes lines up in characters and in bytes where only values hold letters
        // of several bytes: printf's values padded by bytes then stand in its runs in bytes only
        if (unit == SdfColumns::Characters) sdf::readInBytes(reader, o, context, r, cells);
        return r;
    }
    if ((unit == SdfColumns::Characters && sdf::readInBytes(reader, o, context, r, cells)) ||
        sdf::readJoined(reader, o, context, r))
        return r;
    // Where every line begins with a row number apart from the rest and the lines leave no
    // reading, or two, that column without a header word is what the user is to be told of
    // (pandas' default index, R's row names): the reading of the rest does not help him.
    if (r.status == AnalysisStatus::Failed && (r.message == 101 || r.message == 144) && rowNumbered) {
        r.decision.decidedBy = "row numbers in a column without header word";
        r.message = 147;
        r.record = rowNumbered;
        r.record2 = 0;
        r.field.clear();
        r.first = r.second = 0;
        return r;
    }
    if (r.status == AnalysisStatus::Failed && r.message == 101) {
        r.record2 = 0;
        sdf::nameRefusedLines(reader, o, context, r);
    }
    return r;
}

// Whether one of the first `lines` lines of a UTF-8 or UTF-16 input holds a character a terminal
// gives other than one cell (a wide East Asian letter, a combining mark); rewinds, the reader's
// frame found again as before. `r` says where the reading was cancelled.
bool holdsOddCells(LineReader& reader, RunContext& context, AnalysisResult& r, long lines) {
    std::string raw, line;
    bool odd = false;
    const bool header = reader.frameHeader();
    // every line as it stands: a table's bars that a wide letter pushes out of line do not end it
    reader.skipReportFrame(false);
    if (!reader.rewind()) return false;
    for (long n = 0; !odd && n < lines && reader.nextRaw(raw); ++n) {
        if (reader.input() == Charset::UTF16) convertLine(raw, Charset::UTF16, Charset::UTF8, line);
        odd = utf8OddCells(reader.input() == Charset::UTF16 ? std::string_view(line) : raw);
        context.pump();
        if (context.cancelled()) {
            r.status = AnalysisStatus::Cancelled;
            break;
        }
    }
    reader.skipReportFrame(header);
    reader.rewind();
    return odd;
}

// The lines a table's header, its ruler and a box's top rule stand in, and the empty lines a
// client may print before them.
constexpr long kFrameHeadLines = 4;

// Where the columns counted in characters leave no reading, or one that costs, or one without
// the ruler or bars a table's head shows, and a line holds a wide letter or a combining mark
// (in the head, for the last), the columns counted in the cells a terminal gives them: psql,
// column and pandas for East Asian text pad so, and a wide letter then stands one column
// further right than a narrow one in characters. Read so where that reads the file, and costs
// less than the reading in characters, or finds the ruler it lacks (a writer that pads by
// characters, as sqlite3 and this program do, leaves its lines in columns of characters).
void readInCells(LineReader& reader, const Options& o, RunContext& context, AnalysisResult& r,
                 sdf::LineCells cells) {
    std::optional<bool> oddCells = cells.odd;
    const bool refused = r.status == AnalysisStatus::Failed &&
                         (r.message == 101 || r.message == 144 || r.message == 147 || r.message == 151 ||
                          r.message == 179 || r.message == 180);
    std::vector<long long> charCosts = sdf::costsOf(r);
    const bool costly = r.status == AnalysisStatus::Ok &&
                        std::any_of(charCosts.begin(), charCosts.end(), [](long long c) { return c > 0; });
    // this program pads its lines by characters: lines padded by cells are not its layout,
    // whatever the characters make of them ("北京市朝阳区  42.82" as one text)
    const bool padded = cells.padded && r.status == AnalysisStatus::Ok && r.decision.winner == "own layout";
    if (padded) charCosts[sdf::kOwnLayoutTerm] = std::max(charCosts[sdf::kOwnLayoutTerm], 1LL);
    const bool unruled = r.status == AnalysisStatus::Ok && !reader.passesRuler();
    if (r.columns != SdfColumns::Characters || (reader.input() != Charset::UTF8 && reader.input() != Charset::UTF16) ||
        !o.inHeader || (o.inLenGiven && !o.inLengths.empty()))
        return;
    if (oddCells && !*oddCells) return;  // the pass over the lines' lengths found none
    const bool aside = sdf::rulerAside(reader, r);
    // read by a ruler in characters, where the lines end with it in cells
    AnalysisResult ends;
    const bool screen = r.status == AnalysisStatus::Ok && r.decision.byRuler && sdf::rulerFitsBetterIn(SdfColumns::Cells, reader, context, ends);
    if (ends.status == AnalysisStatus::Cancelled) {
        r = std::move(ends);
        return;
    }
    if (!(refused || costly || unruled || aside || screen || padded)) return;
    if (screen) oddCells = true;
    // the pass over the lines' lengths may have told already
    if (!oddCells) {
        AnalysisResult scan;
        oddCells = holdsOddCells(reader, context, scan, refused || costly || aside ? LONG_MAX : kFrameHeadLines);
        if (scan.status == AnalysisStatus::Cancelled) r = std::move(scan);
    }
    if (!*oddCells || r.status == AnalysisStatus::Cancelled) return;
    reader.rewind();  // the reading in characters may have stopped anywhere
    AnalysisResult inCells = analyseSdfIn(reader, o, context, SdfColumns::Cells);
    if (inCells.status == AnalysisStatus::Cancelled) {
        r = std::move(inCells);
        return;
    }
    // a ruler the characters read around or whose lines end with it in cells only, read by its
    // runs in cells with every value flush in them
    const bool ruled = (aside || screen) && inCells.status == AnalysisStatus::Ok && inCells.decision.byRuler &&
                       sdf::flushInRuns(reader, context, inCells);
    if (inCells.status == AnalysisStatus::Cancelled) {
        r = std::move(inCells);
        return;
    }
    const bool better = refused || (costly && sdf::costsOf(inCells) < charCosts) ||
                        (padded && sdf::costsOf(inCells) <= charCosts) || (unruled && reader.passesRuler()) || ruled;
    // a table whose head only cells show, read in characters without it, is that table: a line
    // of it out of line even in cells (its writer gives a character other cells) is refused
    const bool broken = inCells.status == AnalysisStatus::Failed && (inCells.message == 179 || inCells.message == 180) &&
                        unruled && reader.passesRuler();
    if (broken) {
        r = std::move(inCells);
        r.decision.decidedBy = "a table's head in cells, a line of it out of line";
        return;
    }
    if (inCells.status != AnalysisStatus::Ok || !better) {
        sdf::countCharacters(reader, o);
        return;
    }
    sdf::takeReading(r, std::move(inCells), SdfColumns::Cells, refused, costly || padded);
}

}  // namespace

AnalysisResult analyseSdf(LineReader& reader, const Options& o, RunContext& context) {
    sdf::LineCells cells;
    AnalysisResult r = analyseSdfIn(reader, o, context, SdfColumns::Characters, &cells);
    readInCells(reader, o, context, r, cells);
    return r;
}

}  // namespace engine
