#include "engine/sdfolderpath.h"

#include <algorithm>

namespace engine::sdf {

// Each boundary's cuts, by the runs they lie in (the count of used bytes before them): cuts of
// one run read alike.
std::vector<std::vector<HeaderColumns::Run>> HeaderColumns::cutRuns() const {
    const size_t n = words_.size();
    const int width = static_cast<int>(used_.size());
    const auto prefixAt = [&](int k) { return prefix_[static_cast<size_t>(std::min(k, width))]; };
    const auto crossed = [&](int k) { return static_cast<size_t>(k) < crossed_.size() && crossed_[static_cast<size_t>(k)] == '*'; };
    std::vector<std::vector<Run>> runs(n - 1);
    for (size_t b = 0; b + 1 < n; ++b) {
        // A word of the lines under one header word alone stays in that word's field.
        const int lo = std::max(words_[b].a + 1, underLast_[b] + 1);
        const int hi = std::min({words_[b + 1].z, underFirst_[b + 1], std::max(width, lo)});  // beyond the lines: one run
        for (int k = lo; k <= hi; ++k) {
            if (crossed(k)) continue;
            const int p = prefixAt(k);
            if (!runs[b].empty() && runs[b].back().used == p)
                runs[b].back().hi = k;
            else
                runs[b].push_back({p, k, k});
        }
    }
    return runs;
}

// Whether the aligned values of the columns beside boundary b let it lie in `run`.
bool HeaderColumns::alignedIn(size_t b, const Run& run) const {
    for (int x : alignsOf(b))
        for (int y : alignsOf(b + 1)) {
            const Range r = rangeOf(b, x, y, true);
            if (std::max(r.lo, run.lo) <= std::min(r.hi, run.hi)) return true;
        }
    return false;
}

HeaderColumns::Whole HeaderColumns::wholeReadings(Empty empty) const {
    Whole out;
    const size_t n = words_.size();
    if (n < 2) return out;
    prepare();
    const int width = static_cast<int>(used_.size());
    const auto prefixAt = [&](int k) { return prefix_[static_cast<size_t>(std::min(k, width))]; };
    // The least last byte of a second value in a line whose first value starts at or
    // after byte k: a field from k to a cut beyond it would hold two values.
    std::vector<int> second(static_cast<size_t>(width) + 1, kOpen);
    for (int k = width - 1; k >= 0; --k)
        second[static_cast<size_t>(k)] = std::min(second[static_cast<size_t>(k) + 1], pairEnd_[static_cast<size_t>(k)]);
    const auto secondFrom = [&](int k) { return k >= width ? kOpen : second[static_cast<size_t>(k)]; };
    const auto crossed = [&](int k) { return static_cast<size_t>(k) < crossed_.size() && crossed_[static_cast<size_t>(k)] == '*'; };
    const std::vector<std::vector<Run>> runs = cutRuns();
    // Readings of the boundaries up to b with boundary b in run r (`before`), and of the
    // boundaries from b on (`after`); each count held at 2, which stands for two or more.
    const auto held = [](int64_t v) { return static_cast<int>(std::min<int64_t>(v, 2)); };
    std::vector<std::vector<int>> before(n - 1), after(n - 1);
    const int all = prefixAt(width);
    // Whether field i may hold no value, between boundary i-1 in run `l` and boundary i in
    // run `r` (nullptr for the line's start or end), both in one run of blank columns. Not
    // where it would only take the place of values beside it: a word of the lines under
    // its header word alone; values under no header word nearer its word than the word of
    // the column they go to; a boundary where the aligned values of the column beside it
    // could not end or begin ("69 86469 v" right-aligned under "C1XX" leaves "v" to the
    // next); or, beside it, a value of several words whose column the lines do not show
    // aligned, one of whose words may be the empty column's ("unn s tlf ab" beside "C4").
    const auto aligned = [&](size_t b, const Run& run) { return alignedIn(b, run); };
    std::vector<int> joins(chainStart_.size() + 1, 0);  // the blanks joining two words before each byte
    for (size_t j = 0; j < chainStart_.size(); ++j) joins[j + 1] = joins[j] + (chainStart_[j] >= 0);
    const auto told = [&](size_t i, int from, int to) {
        const auto at = [&](int k) { return joins[std::min(static_cast<size_t>(std::max(k, 0)), chainStart_.size())]; };
        return at(to) <= at(from) || (linesUnder_[i] > 1 && alignsOf(i).front() != kOther);
    };
    const auto mayBeEmpty = [&](size_t i, const Run* l, const Run* r) {
        if (empty == Empty::Never || underLast_[i] >= 0 || (l && r && l->lo >= r->hi)) return false;
        if (empty == Empty::Any) return true;
        if (l && !(looseMiddle_[i].second <= words_[i].a + words_[i - 1].z && aligned(i - 1, *l) &&
                   told(i - 1, i > 1 ? words_[i - 2].z + 1 : 0, l->lo)))
            return false;
        return !r || (looseMiddle_[i + 1].first >= words_[i + 1].a + words_[i].z && aligned(i, *r) &&
                      told(i + 1, r->hi, i + 2 < n ? words_[i + 2].a : width));
    };
    for (const Run& r : runs[0])
        before[0].push_back((r.used > 0 || mayBeEmpty(0, nullptr, &r)) && secondFrom(0) >= r.lo ? 1 : 0);
    for (size_t b = 1; b + 1 < n; ++b) {
        const std::vector<Run>& left = runs[b - 1];
        std::vector<int64_t> sum(left.size() + 1, 0);
        for (size_t i = 0; i < left.size(); ++i) sum[i + 1] = sum[i] + before[b - 1][i];
        for (const Run& r : runs[b]) {
            // The field between holds a value (left runs with fewer used bytes before them)
            // and no two in a line (left runs from which no second value ends before r).
            auto to = std::lower_bound(left.begin(), left.end(), r.used,
                                       [](const Run& l, int used) { return l.used < used; });
            // ... or none, both boundaries in one run
            if (to != left.end() && to->used == r.used && mayBeEmpty(b, &*to, &r)) ++to;
            const auto from = std::lower_bound(left.begin(), to, r.lo,
                                               [&](const Run& l, int lo) { return secondFrom(l.lo) < lo; });
            before[b].push_back(held(sum[static_cast<size_t>(to - left.begin())] -
                                     sum[static_cast<size_t>(from - left.begin())]));
        }
    }
    const auto lastFits = [&](const Run& r) {
        return (all > r.used || mayBeEmpty(n - 1, &r, nullptr)) && secondFrom(r.lo) == kOpen;
    };
    for (const Run& r : runs[n - 2]) after[n - 2].push_back(lastFits(r) ? 1 : 0);
    for (size_t b = n - 2; b-- > 0;) {
        const std::vector<Run>& right = runs[b + 1];
        std::vector<int64_t> sum(right.size() + 1, 0);
        for (size_t i = 0; i < right.size(); ++i) sum[i + 1] = sum[i] + after[b + 1][i];
        for (const Run& r : runs[b]) {
            auto from = std::upper_bound(right.begin(), right.end(), r.used,
                                         [](int used, const Run& l) { return used < l.used; });
            if (from != right.begin() && std::prev(from)->used == r.used && mayBeEmpty(b + 1, &r, &*std::prev(from)))
                --from;
            const auto to = std::upper_bound(from, right.end(), secondFrom(r.lo),
                                             [](int end, const Run& l) { return end < l.lo; });
            after[b].push_back(held(sum[static_cast<size_t>(to - right.begin())] -
                                    sum[static_cast<size_t>(from - right.begin())]));
        }
    }
    int64_t total = 0;
    for (size_t i = 0; i < runs[n - 2].size(); ++i) total += before[n - 2][i] * after[n - 2][i];
    out.readings = held(total);
    if (out.readings == 0) return out;
    std::vector<const Run*> one;  // the one reading's run of each boundary
    for (size_t b = 0; b + 1 < n; ++b) {
        std::vector<const Run*> taken;
        for (size_t i = 0; i < runs[b].size(); ++i)
            if (before[b][i] && after[b][i]) taken.push_back(&runs[b][i]);
        if (out.readings == 1) {
            // Where the header word's start (or the old reading's cut) lies in the run, the
            // field starts there; else where its values start.
            const Run& r = *taken.front();
            const int old = kOld_[b];
            out.cuts.push_back(r.lo <= old && old <= r.hi && !crossed(old) ? old : r.hi);
            one.push_back(&r);
        } else if (taken.size() > 1) {
            out.boundary = b;
            out.first = taken[0]->hi;
            out.second = taken[1]->hi;
            for (int j = taken[0]->hi; j < taken[1]->lo && j < width; ++j) {
                const long seen = firstUse_[static_cast<size_t>(j)];
                if (seen && (!out.line || seen < out.line)) out.line = seen;
            }
            return out;
        }
    }
    // A field that holds no value shares its boundaries' run: the cut before it moves left
    // until the field has a column of its own; where the run has no room, no reading is told.
    for (size_t b = out.cuts.size(); out.readings == 1 && b-- > 1;) {
        out.cuts[b - 1] = std::min(out.cuts[b - 1], out.cuts[b] - 1);
        if (out.cuts[b - 1] < one[b - 1]->lo) {
            out.readings = 0;
            out.cuts.clear();
        }
    }
    return out;
}

bool HeaderColumns::wordsUnderTheirHeaders(const std::vector<int>& cuts) const {
    for (size_t i = 0; i < words_.size(); ++i) {
        if (underLast_[i] < 0) continue;
        if ((i > 0 && underFirst_[i] < cuts[i - 1]) || (i < cuts.size() && underLast_[i] >= cuts[i])) return false;
    }
    return true;
}

bool HeaderColumns::strayWord(std::string_view line, const std::vector<int>& cuts) const {
    std::vector<Span> spans;
    spansOf(line, spans);
    for (const Span& w : spans) {
        const int i = wordAbove(w);
        if (i < 0) continue;
        const auto at = static_cast<size_t>(i);
        if ((at > 0 && w.a < cuts[at - 1]) || (at < cuts.size() && w.z >= cuts[at])) return true;
    }
    return false;
}

bool HeaderColumns::cutsAValue(const std::vector<int>& cuts) const {
    return std::any_of(cuts.begin(), cuts.end(), [&](int k) {
        return k >= 0 && static_cast<size_t>(k) < crossed_.size() && crossed_[static_cast<size_t>(k)] == '*';
    });
}

std::vector<HeaderColumns::Reading> HeaderColumns::otherReadings(const std::vector<int>& cuts) const {
    std::vector<Reading> out;
    const size_t n = words_.size();
    if (n < 2) return out;
    prepare();
    for (size_t b = 0; b + 1 < n; ++b) {
        const int k = cuts[b];
        const int from = b == 0 ? 0 : cuts[b - 1];
        const int to = b + 2 < n ? cuts[b + 1] : kOpen;
        const int lo = std::max(words_[b].z + 1, from + 1);
        const int hi = std::min(words_[b + 1].a - 1, to - 1);
        for (int j = lo; j <= hi;) {
            if (marked(used_, j)) {
                ++j;
                continue;
            }
            while (j <= hi && !marked(used_, j)) ++j;
            if (j >= to || !marked(used_, j)) continue;  // no field of its own after it
            if (prefix_[clampMask(j)] == prefix_[clampMask(k)]) continue;
            Reading r{b, k, j, from, to};
            r.leftFree = alignsOf(b).front() == kOther;
            r.rightFree = alignsOf(b + 1).front() == kOther;
            r.leftWord = words_[b];
            r.rightWord = words_[b + 1];
            out.push_back(r);
        }
    }
    return out;
}

void HeaderColumns::weigh(std::string_view line, long number, std::vector<Reading>& readings) const {
    const auto part = [&](int a, int z) {
        const size_t s = std::min(static_cast<size_t>(a), line.size());
        const size_t e = z == kOpen ? line.size() : std::min(static_cast<size_t>(z), line.size());
        std::string_view v = line.substr(s, e - s);
        const size_t first = v.find_first_not_of(' ');
        if (first == std::string_view::npos) return std::string_view();
        return v.substr(first, v.find_last_not_of(' ') - first + 1);
    };
    const auto lie = [&](std::string_view v, Lie& l) {
        if (v.empty()) return;
        const int a = static_cast<int>(v.data() - line.data());
        l.take(a, a + static_cast<int>(v.size()) - 1);
    };
    for (Reading& r : readings) {
        if (!r.whole) continue;
        const std::string_view left = part(r.from, r.cut), right = part(r.cut, r.to);
        if (holdsTwoValues(left) || holdsTwoValues(right)) {
            r.whole = false;
            continue;
        }
        r.leftHeld = r.leftHeld || !left.empty();
        r.rightHeld = r.rightHeld || !right.empty();
        r.leftHeldPlaced = r.leftHeldPlaced || !part(r.from, r.placed).empty();
        r.rightHeldPlaced = r.rightHeldPlaced || !part(r.placed, r.to).empty();
        lie(left, r.leftLie);
        lie(right, r.rightLie);
        if (!r.shown && !part(std::min(r.cut, r.placed), std::max(r.cut, r.placed)).empty()) r.shown = number;
    }
}

namespace {

// Reads the lines into the header's columns; a line of blanks holds no data. With `failed`,
// stops at the first line that shows that failure.
bool scanHeaderColumns(LineReader& reader, RunContext& context, HeaderColumns& columns,
                       const HeaderColumns::Outcome* failed) {
    return scanLines(reader, context, [&](std::string_view line) {
        if (line.find_first_not_of(' ') == std::string_view::npos)
            return false;
        columns.add(line, static_cast<long>(reader.lines()));
        return failed && columns.shows(*failed, line);
    });
}


// What the data lines show of a reading of header columns (`cuts`, the column each field from
// the second starts at): for each boundary the first line with a value (words joined by single
// blanks) that crosses the start of the header word right of it, and for each field the first
// line where it holds two values, and for each boundary the first line with a value wholly
// between the two header words, under neither; and whether each field's values in the reading all start, or
// all end, under its word.
struct ColumnConcerns {
    std::vector<long> crossing;  // by boundary; 0 where none
    std::vector<long> between;   // by boundary: a value wholly between its two words; 0 where none
    std::vector<long> joined;    // by field; 0 where none
    std::vector<int> held;  // by field: the lines it holds a value in, up to 2
    std::vector<char> startAtWord, endAtWord;  // by field
    // Aligned as the lines show it: a single value shows no alignment.
    bool aligned(size_t i) const { return held[i] > 1 && (startAtWord[i] || endAtWord[i]); }
};

bool findConcerns(LineReader& reader, RunContext& context, const HeaderColumns& columns, const std::vector<int>& cuts,
                  ColumnConcerns& found) {
    const size_t n = columns.columns();
    found.crossing.assign(n - 1, 0);
    found.between.assign(n - 1, 0);
    found.joined.assign(n, 0);
    found.held.assign(n, 0);
    found.startAtWord.assign(n, 1);
    found.endAtWord.assign(n, 1);
    std::vector<Span> spans;
    return scanLines(reader, context, [&](std::string_view line) {
        if (line.find_first_not_of(' ') == std::string_view::npos) return false;
        const long number = static_cast<long>(reader.lines());
        spansOf(line, spans);
        for (size_t j = 0; j < spans.size();) {
            size_t e = j;
            while (e + 1 < spans.size() && spans[e + 1].a == spans[e].z + 2) ++e;
            // the first header word that starts right of the value's start
            size_t first = 0;
            for (size_t hi = n; first < hi;) {
                const size_t mid = (first + hi) / 2;
                if (columns.wordStart(mid) <= spans[j].a)
                    first = mid + 1;
                else
                    hi = mid;
            }
            for (size_t w = std::max<size_t>(first, 1); w < n && columns.wordStart(w) <= spans[e].z; ++w)
                if (!found.crossing[w - 1]) found.crossing[w - 1] = number;
            if (first >= 1 && first < n && columns.wordEnd(first - 1) < spans[j].a &&
                spans[e].z < columns.wordStart(first) && !found.between[first - 1])
                found.between[first - 1] = number;
            j = e + 1;
        }
        for (size_t i = 0; i < n; ++i) {
            const std::string_view v = partOf(line, i ? cuts[i - 1] : 0, i + 1 < n ? cuts[i] : kOpen);
            if (v.empty()) continue;
            if (!found.joined[i] && holdsTwoValues(v)) found.joined[i] = number;
            const int a = static_cast<int>(v.data() - line.data());
            found.held[i] = std::min(found.held[i] + 1, 2);
            found.startAtWord[i] = found.startAtWord[i] && a == columns.wordStart(i);
            found.endAtWord[i] = found.endAtWord[i] && a + static_cast<int>(v.size()) - 1 == columns.wordEnd(i);
        }
        return false;
    });
}

// The boundary before field b+1 placed by the runs of columns blank in every data line: each
// such run from `from` up to the start of header word b+1 whose end, as the cut, leaves every
// value of field b (from `from`) whole, and with `checkRight` every value of field b+1 (up to
// `to`). Sets `placed` where exactly one run does; the number of such runs in `runs`, and in
// `standing` whether `placed`, as it came in, is one of them. With `either` (a value lies
// between the two words, under neither) the run that holds the word's start counts too, cut
// there, and a run that leaves field b no value counts as any other. Where two runs do,
// `shown` is the first line with a value between them. False when cancelled.
bool placeByBlankRuns(LineReader& reader, RunContext& context, const HeaderColumns& columns, size_t b, int from,
                      int to, bool checkRight, bool either, int& placed, size_t& runs, bool& standing, long& shown) {
    std::vector<int> cuts, starts;  // each run's end as the cut, and its first column
    const int word = columns.wordStart(b + 1);
    for (int j = std::max(from + 1, 1), start = j - 1; j <= word; ++j) {
        if (columns.used(j - 1)) start = j;
        if (!columns.used(j - 1) && (columns.used(j) || (either && j == word))) {
            cuts.push_back(j);
            starts.push_back(std::max(start, from));
        }
    }
    std::vector<char> whole(cuts.size(), 1);
    std::vector<long> between(cuts.size(), 0);  // the first line with a value from the cut before up to this one
    if (!cuts.empty() && !scanLines(reader, context, [&](std::string_view line) {
            for (size_t c = 1; c < cuts.size(); ++c)
                if (!between[c] && !partOf(line, cuts[c - 1], cuts[c]).empty())
                    between[c] = static_cast<long>(reader.lines());
            for (size_t c = 0; c < cuts.size(); ++c)
                if (whole[c] && (holdsTwoValues(partOf(line, from, cuts[c])) ||
                                 (checkRight && holdsTwoValues(partOf(line, cuts[c], to)))))
                    whole[c] = 0;
            return false;
        }))
        return false;
    // A run that leaves field b no value is a reading as well: the values between may belong
    // to either field.
    runs = 0;
    shown = 0;
    standing = false;
    size_t at = 0;
    // A boundary already in the run stays where it is (the fields keep the widths the header
    // gave them).
    const auto within = [&](size_t c) { return starts[c] <= placed && placed <= cuts[c]; };
    for (size_t c = 0; c < cuts.size(); ++c) {
        if (!whole[c]) continue;
        if (within(c)) standing = true;
        if (runs++ == 0) {
            at = c;
            continue;
        }
        for (size_t d = at + 1; d <= c && runs == 2; ++d)
            if (between[d] && (!shown || between[d] < shown)) shown = between[d];
    }
    if (runs == 1 && !within(at)) placed = cuts[at];
    return true;
}

enum class Repair { Done, Refused, Cancelled, Failed };

// Where a value crosses the start of a header word or lies between two words under neither, or
// a field of the reading holds two values in a line (values centred or indented under their words, "New     4 801 152" under
// "CITY       AMOUNT"), the boundary lies in a run of columns blank in every line between the
// left field's values and that word, where exactly one such run keeps every value of both
// fields whole. A crossing value that two runs keep whole leaves two readings, and a field
// still holding two values once every boundary is read is no reading: either is refused with
// the first line concerned (`line`), never read cut or joined. Where no run keeps the values
// whole, the boundary stays as the alignments placed it. `ruled` tells whether a run placed
// a boundary.
Repair repairByBlankRuns(LineReader& reader, RunContext& context, const HeaderColumns& columns, std::vector<int>& cuts,
                         long& line, bool& ruled) {
    const size_t n = columns.columns();
    ruled = false;
    std::string header;
    ColumnConcerns concerns;
    const auto scan = [&]() {
        if (!reader.rewind() || !reader.nextAnalysis(header)) return Repair::Failed;
        if (!findConcerns(reader, context, columns, cuts, concerns)) return Repair::Cancelled;
        return reader.readFailed() ? Repair::Failed : Repair::Done;
    };
    if (const Repair r = scan(); r != Repair::Done) return r;
    for (size_t b = 0; b + 1 < n; ++b) {
        const bool between = concerns.between[b] != 0;
        const bool crossing = concerns.crossing[b] != 0 || between;
        if (!crossing && !concerns.joined[b] && !concerns.joined[b + 1]) continue;
        const int from = b ? cuts[b - 1] : 0;
        const int to = b + 2 < n ? cuts[b + 1] : kOpen;
        // The field right of it is checked by the next boundary where that one is placed anew.
        const bool checkRight =
            b + 2 >= n || !(concerns.crossing[b + 1] || concerns.joined[b + 2]);
        if (!reader.rewind() || !reader.nextAnalysis(header)) return Repair::Failed;
        int placed = cuts[b];
        size_t runs = 0;
        bool standing = false;
        long shown = 0;
        if (!placeByBlankRuns(reader, context, columns, b, from, to, checkRight, between, placed, runs, standing,
                              shown))
            return Repair::Cancelled;
        if (reader.readFailed()) return Repair::Failed;
        // Where no run keeps the values whole, the reading stands only as long as it leaves
        // no field two values: the final check tells.
        if (runs == 0) continue;
        // Two runs that do are two readings, unless the field right of it holds its values
        // aligned under its word (in two lines or more) in the reading placed, whose boundary
        // is such a run: its values' edges tell the boundary (a right-aligned value of several
        // words reaches left over its word's start).
        if (runs > 1) {
            if (!crossing || (standing && concerns.aligned(b + 1))) continue;
            line = shown ? shown : std::max(concerns.crossing[b], concerns.between[b]);
            return Repair::Refused;
        }
        ruled = true;
        if (placed == cuts[b]) continue;
        if (placed <= from || (b + 2 < n && placed >= cuts[b + 1])) {  // no field may be empty
            line = crossing ? std::max(concerns.crossing[b], concerns.between[b])
                            : std::max(concerns.joined[b], concerns.joined[b + 1]);
            return Repair::Refused;
        }
        cuts[b] = placed;
        if (const Repair r = scan(); r != Repair::Done) return r;
    }
    for (size_t i = 0; i < n; ++i)
        if (concerns.joined[i] && (!line || concerns.joined[i] < line)) line = concerns.joined[i];
    return line ? Repair::Refused : Repair::Done;
}

}  // namespace

void tellTwoReadings(AnalysisResult& r, const HeaderColumns::Whole& whole, std::string_view header) {
    r.message = 144;
    r.record = whole.line;
    r.field = std::string(words(header)[whole.boundary + 1]);
    r.first = whole.first + 1;
    r.second = whole.second + 1;
}

namespace {

// Only where nothing else reads the table whole may a column hold no value in any line
// (a column left empty): a column that can hold values keeps them. Where the table
// would be refused, the one reading with such a column that takes no other column's
// values' place is the table's. Where the alignments read words one blank apart as two
// values and any reading with such a column keeps them one ("Ü Łódź Jérôme" right-
// aligned beside a column empty in every line, or its "Ü" that column's), the lines
// leave two readings. False where `r` holds the outcome.
bool readWithEmptyColumn(const HeaderColumns& columns, const std::string& header, const HeaderColumns::Whole& whole,
                         bool refused, std::vector<int>& cuts, AnalysisResult& r) {
    if (refused) {
        const HeaderColumns::Whole empty =
            whole.readings == 0 ? columns.wholeReadings(HeaderColumns::Empty::Shown) : HeaderColumns::Whole{};
        if (empty.readings == 1 && columns.wordsUnderTheirHeaders(empty.cuts)) {
            r.decision.decidedBy = "older path: one reading with a column left empty";
            r.record = 0;
            cuts = empty.cuts;
        } else {
            r.status = AnalysisStatus::Failed;
            r.message = 101;
            if (empty.readings > 1) tellTwoReadings(r, empty, header);
            return false;
        }
    } else if (whole.readings == 0 && columns.cutsAValue(cuts)) {
        const HeaderColumns::Whole empty = columns.wholeReadings(HeaderColumns::Empty::Any);
        if (empty.readings > 1 || (empty.readings == 1 && !columns.readAlike(empty.cuts, cuts))) {
            r.decision.decidedBy = "older path: a cut value, and a reading with a column left empty";
            r.status = AnalysisStatus::Failed;
            tellTwoReadings(r, empty.readings > 1 ? empty : columns.apart(cuts, empty.cuts), header);
            return false;
        }
    }
    return true;
}

}  // namespace

bool readOlderPath(LineReader& reader, RunContext& context, HeaderColumns& columns, const std::string& header,
                   std::vector<int>& cuts, AnalysisResult& r) {
    std::string line;
    const HeaderColumns::Outcome settled = columns.settle();
    // The values that cross a header word's start, or a field left holding two values,
    // place their boundaries by the runs of blank columns; where the alignments placed no
    // boundary, the old reading is the one they start from.
    cuts = settled.ok ? settled.cuts : columns.oldCuts();
    long concerned = 0;
    bool ruled = false;
    const Repair repair =
        columns.columns() < 2 ? Repair::Done : repairByBlankRuns(reader, context, columns, cuts, concerned, ruled);
    if (repair == Repair::Cancelled) {
        r.status = AnalysisStatus::Cancelled;
        return false;
    }
    if (repair == Repair::Failed) {
        r.status = AnalysisStatus::Failed;
        r.message = 25;
        return false;
    }
    bool everyFieldHeld = true;  // no field of the old reading may be empty either
    for (size_t i = 0; i < cuts.size(); ++i) everyFieldHeld = everyFieldHeld && cuts[i] > (i ? cuts[i - 1] : 0);
    // Where exactly one reading keeps every value whole with each boundary in a run of
    // columns blank in every line (values centred, indented or aligned under their words,
    // two blanks or more apart), that reading is the table's, whatever the alignments say;
    // where the alignments find none, two such readings are told with both places.
    const HeaderColumns::Whole whole = columns.wholeReadings(HeaderColumns::Empty::Never);
    const bool noneFits = !settled.ok && (repair != Repair::Done || !ruled || !everyFieldHeld);
    // Whether the table is read (cuts set), refused with message 101 (r.record the line
    // that shows why), or stopped otherwise (r set).
    enum class Verdict { Read, Refused, Stopped };
    std::string& told = r.decision.decidedBy;
    const auto judge = [&]() {
        told = "older path: the alignments under the words";
        if (whole.readings == 1) {
            told = "older path: one reading keeps every value whole";
            // The alignments' cuts where they read alike: the fields keep the widths they give.
            if (!columns.readAlike(whole.cuts, cuts)) cuts = whole.cuts;
        } else if ((noneFits || repair == Repair::Refused) && whole.readings > 1) {
            told = "older path: two readings keep every value whole";
            r.status = AnalysisStatus::Failed;
            tellTwoReadings(r, whole, header);
            return Verdict::Stopped;
        } else if (noneFits) {
            // Read again up to the line that shows where no boundary fits.
            told = "older path: no boundary fits";
            HeaderColumns probe(header);
            if (reader.rewind() && reader.nextAnalysis(line))
                r.record = scanHeaderColumns(reader, context, probe, &settled) ? reader.lines() : 0;
            return Verdict::Refused;
        } else if (repair == Repair::Refused) {
            told = "older path: a value crosses a header word, the blank runs leave no one reading";
            r.record = concerned;
            return Verdict::Refused;
        }
        // A boundary placed where another would keep every value of both fields whole as
        // well is not told by the lines ("12 345 Bad Oberammergau" under "AMOUNT      CITY"
        // may be "12 345" and "Bad Oberammergau" or "12 345 Bad" and "Oberammergau"):
        // refused with the first line that shows the two readings apart, never read one
        // way by chance.
        std::vector<HeaderColumns::Reading> others =
            whole.readings == 1 ? std::vector<HeaderColumns::Reading>() : columns.otherReadings(cuts);
        if (!others.empty()) {
            if (!reader.rewind() || !reader.nextAnalysis(line)) {
                r.status = AnalysisStatus::Failed;
                r.message = 25;
                return Verdict::Stopped;
            }
            if (!scanLines(reader, context, [&](std::string_view l) {
                    if (l.find_first_not_of(' ') != std::string_view::npos)
                        columns.weigh(l, static_cast<long>(reader.lines()), others);
                    return false;
                })) {
                r.status = AnalysisStatus::Cancelled;
                return Verdict::Stopped;
            }
            if (reader.readFailed()) {  // lines not read weigh nothing
                r.status = AnalysisStatus::Failed;
                r.message = 25;
                return Verdict::Stopped;
            }
            long shown = 0;
            for (const auto& other : others)
                if (other.stands() && other.shown && (!shown || other.shown < shown)) shown = other.shown;
            if (shown) {
                told = "older path: another reading stands as well";
                r.record = shown;
                if (whole.readings > 1) {
                    r.status = AnalysisStatus::Failed;
                    r.message = 101;
                    tellTwoReadings(r, whole, header);
                    return Verdict::Stopped;
                }
                return Verdict::Refused;
            }
        }
        // A word under one header word alone belongs to that word's column: a reading that
        // puts it into another has moved values from their column, and is no reading.
        if (!columns.wordsUnderTheirHeaders(cuts)) {
            told = "older path: a word under one header word falls into another field";
            if (reader.rewind() && reader.nextAnalysis(line) && scanLines(reader, context, [&](std::string_view l) {
                    return columns.strayWord(l, cuts);
                }))
                r.record = reader.lines();
            return Verdict::Refused;
        }
        return Verdict::Read;
    };
    const Verdict verdict = judge();
    if (verdict == Verdict::Stopped) return false;
    return readWithEmptyColumn(columns, header, whole, verdict == Verdict::Refused, cuts, r);
}

}  // namespace engine::sdf
