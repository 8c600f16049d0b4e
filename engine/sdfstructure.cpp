#include "engine/sdfstructure.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>

#include <sys/mman.h>
#include <unistd.h>

#include "functions/tokenarrays.h"

namespace engine {

void addToColumnMask(std::string_view line, std::string& mask) {
    if (mask.size() < line.size())
        mask.resize(line.size(), ' ');
    char* m = mask.data();
    for (size_t j = 0; j < line.size(); ++j)
        if (line[j] != ' ')
            m[j] = '*';
}

void addToJoinMask(std::string_view line, std::string& joined) {
    if (joined.size() < line.size())
        joined.resize(line.size(), ' ');
    char* m = joined.data();
    for (size_t j = 1; j < line.size(); ++j)
        if (line[j] != ' ' && line[j - 1] != ' ')
            m[j] = '*';
}

namespace {

// A blank-separated word of a line: its first and last byte, from 0.
struct Span {
    int a;
    int z;
};

void spansOf(std::string_view line, std::vector<Span>& out) {
    out.clear();
    const int n = static_cast<int>(std::min<size_t>(line.size(), INT_MAX / 2));
    for (int j = 0; j < n;) {
        if (line[static_cast<size_t>(j)] == ' ') {
            ++j;
            continue;
        }
        const int a = j;
        while (j < n && line[static_cast<size_t>(j)] != ' ') ++j;
        out.push_back({a, j - 1});
    }
}

constexpr int kOpen = INT_MAX;

// The kind of a value (without its outer blanks) as a column's values are compared: a number
// (sign, digits, one decimal point or comma), a date (day, month and year between points), or
// text. A value of several numbers ("2 799") is text.
enum class Kind { Number, Date, Text };
Kind kindOf(std::string_view v) {
    if (v.empty()) return Kind::Text;
    size_t j = v[0] == '-' || v[0] == '+' ? 1 : 0;
    size_t digits = 0, points = 0, commas = 0, dots = 0;
    for (; j < v.size(); ++j) {
        const char c = v[j];
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.') ++points, ++dots;
        else if (c == ',') ++commas;
        else return Kind::Text;
    }
    if (!digits) return Kind::Text;
    if (dots == 2 && commas == 0 && v[0] != '-' && v[0] != '+') {
        // day and month of one or two digits, a year of four
        const size_t p1 = v.find('.'), p2 = v.find('.', p1 + 1);
        return p1 >= 1 && p1 <= 2 && p2 - p1 - 1 >= 1 && p2 - p1 - 1 <= 2 && v.size() - p2 - 1 == 4 ? Kind::Date
                                                                                                   : Kind::Text;
    }
    return points + commas <= 1 ? Kind::Number : Kind::Text;
}

constexpr int kLead = 1, kGroup = 2;
// Whether a word may lead a number of digit groups (one to three digits, a sign before them:
// kLead) or be one of its groups after the first (three digits, the decimals after the last:
// kGroup).
int digitGroup(std::string_view w) {
    const size_t from = !w.empty() && (w[0] == '-' || w[0] == '+') ? 1 : 0;
    size_t d = from;
    while (d < w.size() && w[d] >= '0' && w[d] <= '9') ++d;
    int out = 0;
    if (d == w.size() && d - from >= 1 && d - from <= 3) out |= kLead;
    if (from == 0 && d == 3) {
        if (d == w.size()) out |= kGroup;
        else if ((w[d] == '.' || w[d] == ',') && d + 1 < w.size() &&
                 w.find_first_not_of("0123456789", d + 1) == std::string_view::npos)
            out |= kGroup;
    }
    return out;
}



// The cuts a column's values leave possible on one side: field i+1 starts at a byte from lo
// to hi.
struct Range {
    int lo = 0;
    int hi = kOpen;
    void keep(int l, int h) {
        lo = std::max(lo, l);
        hi = std::min(hi, h);
    }
};

enum Align { kLeft = 0, kRight = 1, kOther = 2 };

}  // namespace

// Where the fields of a header line's words lie, read from the data lines. A column is
// right-aligned when every value that is not empty ends at its word's last byte, and
// left-aligned when every one starts at its word's first byte; an aligned value reaches away
// from its word over single blanks only, as the words of one value are written. A boundary
// that cannot be placed without cutting a word or such a value, or that can be placed with
// other values on either side (under one alignment or another of a column that has both), is
// told with the first line that shows it.
class HeaderColumns {
public:
    explicit HeaderColumns(std::string_view header) {
        spansOf(header, words_);
        const size_t n = words_.size();
        leftOk_.assign(n, true);
        rightOk_.assign(n, true);
        filled_.assign(n, false);
        linesUnder_.assign(n, 0);
        underFirst_.assign(n, kOpen);
        underLast_.assign(n, -1);
        looseMiddle_.assign(n + 1, {kOpen, -1});
        const size_t b = n ? n - 1 : 0;
        fromLeft_.assign(b, {Range{}, Range{}});
        fromRight_.assign(b, {Range{}, Range{}});
    }

    size_t columns() const { return words_.size(); }
    // The first column of header word i, from 0.
    int wordStart(size_t i) const { return words_[i].a; }
    // The last column of header word i.
    int wordEnd(size_t i) const { return words_[i].z; }
    // Whether some data line holds a byte other than the blank in column k.
    bool used(int k) const { return marked(used_, k); }
    // The old reading's cuts (each field starts under its word, or before it where a value runs
    // across that column).
    std::vector<int> oldCuts() const {
        prepare();
        return kOld_;
    }

    // One line that holds data, the line numbered `number` of the file.
    void add(std::string_view line, long number) {
        addToColumnMask(line, used_);
        addToJoinMask(line, joined_);
        spansOf(line, spans_);
        addValues(line, number);
        for (const Span& w : spans_)
            if (const int i = wordAbove(w); i >= 0) {
                underFirst_[static_cast<size_t>(i)] = std::min(underFirst_[static_cast<size_t>(i)], w.a);
                underLast_[static_cast<size_t>(i)] = std::max(underLast_[static_cast<size_t>(i)], w.z);
            }
        // The single blanks that join the words of one value, and where each such value begins.
        if (chainStart_.size() < line.size()) {
            chainStart_.resize(line.size(), -1);
            chainWords_.resize(line.size(), 0);
        }
        for (size_t j = 1, begin = 0; j < spans_.size(); ++j) {
            if (spans_[j].a != spans_[j - 1].z + 2) {
                begin = j;
                continue;
            }
            const auto at = static_cast<size_t>(spans_[j].a - 1);
            chainStart_[at] = std::max(chainStart_[at], spans_[begin].a);
            chainWords_[at] = std::max(chainWords_[at], static_cast<int>(j - begin));
        }
        const int count = static_cast<int>(spans_.size());
        // how far a value reaches over single blanks from each word, right and left
        reachRight_.resize(spans_.size());
        reachLeft_.resize(spans_.size());
        for (int j = count - 1; j >= 0; --j)
            reachRight_[static_cast<size_t>(j)] =
                j + 1 < count && spans_[static_cast<size_t>(j + 1)].a == spans_[static_cast<size_t>(j)].z + 2
                    ? reachRight_[static_cast<size_t>(j + 1)]
                    : j;
        for (int j = 0; j < count; ++j)
            reachLeft_[static_cast<size_t>(j)] =
                j > 0 && spans_[static_cast<size_t>(j - 1)].z == spans_[static_cast<size_t>(j)].a - 2
                    ? reachLeft_[static_cast<size_t>(j - 1)]
                    : j;
        const int n = static_cast<int>(words_.size());
        for (int i = 0; i < n; ++i) {
            const int s = words_[static_cast<size_t>(i)].a;
            const int e = words_[static_cast<size_t>(i)].z;
            const bool last = i + 1 == n;
            // the first word of the line that ends at or after s, and at or after e
            const int p = firstEndingFrom(s);
            const int q = firstEndingFrom(e);
            const bool blank = p == count || (!last && spans_[static_cast<size_t>(p)].a > e);
            const bool startsAtWord = p < count && spans_[static_cast<size_t>(p)].a == s;
            const bool endsAtWord =
                q < count && spans_[static_cast<size_t>(q)].z == e && (!last || q + 1 == count);
            leftOk_[static_cast<size_t>(i)] = leftOk_[static_cast<size_t>(i)] && (blank || startsAtWord);
            rightOk_[static_cast<size_t>(i)] = rightOk_[static_cast<size_t>(i)] && (blank || endsAtWord);
            if (!blank) {
                filled_[static_cast<size_t>(i)] = true;
                linesUnder_[static_cast<size_t>(i)] = std::min(linesUnder_[static_cast<size_t>(i)] + 1, 2);
            }
            const int before = p > 0 ? spans_[static_cast<size_t>(p - 1)].z + 1 : 0;
            const int after = p < count ? spans_[static_cast<size_t>(p)].a : kOpen;
            if (i + 1 < n) {  // the boundary after column i, as column i's values leave it
                auto& r = fromLeft_[static_cast<size_t>(i)];
                if (startsAtWord) {
                    const int c = reachRight_[static_cast<size_t>(p)];
                    r[kLeft].keep(spans_[static_cast<size_t>(p)].z + 1,
                                  c + 1 < count ? spans_[static_cast<size_t>(c + 1)].a : kOpen);
                } else if (blank) {
                    r[kLeft].keep(0, after);
                }
                if (endsAtWord)
                    r[kRight].keep(e + 1, q + 1 < count ? spans_[static_cast<size_t>(q + 1)].a : kOpen);
                else if (blank)
                    r[kRight].keep(0, after);
            }
            if (i > 0) {  // the boundary before column i, as column i's values leave it
                auto& r = fromRight_[static_cast<size_t>(i - 1)];
                if (startsAtWord || blank)
                    r[kLeft].keep(before, startsAtWord ? s : kOpen);
                if (endsAtWord) {
                    const int c = reachLeft_[static_cast<size_t>(q)];
                    r[kRight].keep(c > 0 ? spans_[static_cast<size_t>(c - 1)].z + 1 : 0, spans_[static_cast<size_t>(q)].a);
                } else if (blank) {
                    r[kRight].keep(before, kOpen);
                }
            }
        }
    }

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

    Outcome settle() const {
        Outcome out;
        const size_t n = words_.size();
        if (n < 2) return out;
        prepare();
        std::vector<std::array<bool, 3>> fwd(n), bwd(n);
        for (size_t i = 0; i < n; ++i) fwd[i] = i == 0 ? aligns(0) : std::array<bool, 3>{false, false, false};
        for (size_t i = 1; i < n; ++i)
            for (int y : alignsOf(i))
                for (int x : alignsOf(i - 1))
                    if (fwd[i - 1][static_cast<size_t>(x)] && fits(i - 1, x, y)) fwd[i][static_cast<size_t>(y)] = true;
        bwd[n - 1] = aligns(n - 1);
        for (size_t i = n - 1; i-- > 0;)
            for (int x : alignsOf(i))
                for (int y : alignsOf(i + 1))
                    if (bwd[i + 1][static_cast<size_t>(y)] && fits(i, x, y)) bwd[i][static_cast<size_t>(x)] = true;
        for (size_t i = 1; i < n; ++i) {
            if (fwd[i] == std::array<bool, 3>{false, false, false}) {
                out.ok = false;
                out.boundary = i - 1;
                out.leftAligns = fwd[i - 1];
                out.rightAligns = aligns(i);
                return out;
            }
        }
        for (size_t b = 0; b + 1 < n; ++b) {
            int cut = -1, other = -1;
            bool oldFits = false;
            for (int x : alignsOf(b)) {
                for (int y : alignsOf(b + 1)) {
                    if (!fwd[b][static_cast<size_t>(x)] || !bwd[b + 1][static_cast<size_t>(y)]) continue;
                    int k1, k2;
                    if (!place(b, x, y, k1, k2)) continue;
                    for (int k : {k1, k2}) {
                        if (cut < 0 || prefix_[clampMask(k)] == prefix_[clampMask(cut)])
                            cut = cut < 0 ? k : std::min(cut, k);
                        else
                            other = k;
                    }
                    if (k1 <= kOld_[b] && kOld_[b] <= k2 && free(kOld_[b])) oldFits = true;
                }
            }
            if (other >= 0) {
                out.ok = false;
                out.boundary = b;
                out.first = std::min(cut, other);
                out.second = std::max(cut, other);
                return out;
            }
            // Where the old reading fits, the fields keep the widths it gives them.
            const int placed = oldFits ? kOld_[b] : cut;
            if (placed <= (b == 0 ? 0 : out.cuts.back())) {  // no field may be empty
                out.ok = false;
                out.boundary = b;
                out.leftAligns = fwd[b];
                out.rightAligns = aligns(b + 1);
                return out;
            }
            out.cuts.push_back(placed);
        }
        return out;
    }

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

    Whole wholeReadings(Empty empty) const {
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
        // Each boundary's cuts, by the runs they lie in (the count of used bytes before them):
        // cuts of one run read alike.
        struct Run {
            int used, lo, hi;
        };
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
        const auto aligned = [&](size_t b, const Run& run) {
            for (int x : alignsOf(b))
                for (int y : alignsOf(b + 1)) {
                    const Range r = rangeOf(b, x, y, true);
                    if (std::max(r.lo, run.lo) <= std::min(r.hi, run.hi)) return true;
                }
            return false;
        };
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

    // Whether every word of the lines that lies under one header word alone (shares a byte
    // with it and with no other) is in that word's field in the reading `cuts`.
    bool wordsUnderTheirHeaders(const std::vector<int>& cuts) const {
        for (size_t i = 0; i < words_.size(); ++i) {
            if (underLast_[i] < 0) continue;
            if ((i > 0 && underFirst_[i] < cuts[i - 1]) || (i < cuts.size() && underLast_[i] >= cuts[i])) return false;
        }
        return true;
    }
    // Whether `line` has a word under one header word alone outside that word's field.
    bool strayWord(std::string_view line, const std::vector<int>& cuts) const {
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

    // Whether a cut of `cuts` lies inside a value of some line (words joined by single blanks).
    bool cutsAValue(const std::vector<int>& cuts) const {
        return std::any_of(cuts.begin(), cuts.end(), [&](int k) {
            return k >= 0 && static_cast<size_t>(k) < crossed_.size() && crossed_[static_cast<size_t>(k)] == '*';
        });
    }

    // Two readings that read differently, told as `Whole` tells two: the first boundary at
    // which they differ, the byte the next field starts at in each, and the first line with a
    // byte between the two.
    Whole apart(const std::vector<int>& a, const std::vector<int>& b) const {
        prepare();
        Whole out;
        out.readings = 2;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            if (prefix_[clampMask(a[i])] == prefix_[clampMask(b[i])]) continue;
            out.boundary = i;
            out.first = std::min(a[i], b[i]);
            out.second = std::max(a[i], b[i]);
            for (int j = out.first; j < out.second && static_cast<size_t>(j) < firstUse_.size(); ++j) {
                const long seen = firstUse_[static_cast<size_t>(j)];
                if (seen && (!out.line || seen < out.line)) out.line = seen;
            }
            break;
        }
        return out;
    }

    // Whether two cuts lie in one run of columns blank in every line, so that they cut alike.
    bool cutAlike(int a, int b) const {
        prepare();
        return prefix_[clampMask(a)] == prefix_[clampMask(b)];
    }

    // Whether two readings' cuts lie in the same runs of blank columns, so that they read alike.
    bool readAlike(const std::vector<int>& a, const std::vector<int>& b) const {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!cutAlike(a[i], b[i])) return false;
        return true;
    }

    // After `settle` failed: whether the lines added so far show the failure already.
    bool shows(const Outcome& failed, std::string_view line) const {
        if (failed.first != failed.second) {
            // a word of this line lies between the two cuts
            const size_t from = static_cast<size_t>(failed.first);
            const size_t to = std::min(static_cast<size_t>(failed.second), line.size());
            for (size_t j = from; j < to; ++j)
                if (line[j] != ' ') return true;
            return false;
        }
        prepare();
        const size_t b = failed.boundary;
        for (int x : {kLeft, kRight, kOther})
            for (int y : {kLeft, kRight, kOther})
                if (failed.leftAligns[static_cast<size_t>(x)] && failed.rightAligns[static_cast<size_t>(y)] && fits(b, x, y))
                    return false;
        return true;
    }

    // Fields from header words: each starts at its cut (the first at column 1) and runs up to
    // the next; with `blankSeparated` the column before the next field belongs to no field
    // where no line uses it. 1-based starts and widths.
    void fields(const std::vector<int>& cuts, std::vector<int>& pos, std::vector<int>& len, FieldStructure& structure,
                size_t headerSize, bool blankSeparated) const {
        const size_t n = words_.size();
        pos.assign(n, 1);
        for (size_t i = 1; i < n; ++i) pos[i] = cuts[i - 1] + 1;
        len.assign(n, 0);
        if (structure.size() < n) structure.resize(n);
        for (size_t i = 0; i < n; ++i) {
            int width;
            if (i + 1 < n) {
                width = pos[i + 1] - pos[i];
                const size_t before = static_cast<size_t>(pos[i + 1] - 2);
                if (blankSeparated && width > 1 && !(before < used_.size() && used_[before] == '*')) --width;
            } else {
                width = std::max(static_cast<int>(headerSize) - pos[i] + 1, 1);
            }
            structure[i].length = width;
            len[i] = width;
        }
    }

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
    std::vector<Reading> otherReadings(const std::vector<int>& cuts) const {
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

    // One data line, numbered `number`, against those readings.
    void weigh(std::string_view line, long number, std::vector<Reading>& readings) const {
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
            if (left.find("  ") != std::string_view::npos || right.find("  ") != std::string_view::npos) {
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

private:
    // The values of one line (words joined by single blanks): the cuts they cross, the second
    // value after each one, and the first line that uses each byte.
    void addValues(std::string_view line, long number) {
        if (crossed_.size() < line.size()) {
            crossed_.resize(line.size(), ' ');
            pairEnd_.resize(line.size(), kOpen);
            firstUse_.resize(line.size(), 0);
        }
        int previous = -1;  // the first byte of the value before
        for (size_t j = 0; j < spans_.size();) {
            size_t e = j;
            while (e + 1 < spans_.size() && spans_[e + 1].a == spans_[e].z + 2) ++e;
            const int a = spans_[j].a, z = spans_[e].z;
            for (int k = a + 1; k <= z; ++k) crossed_[static_cast<size_t>(k)] = '*';
            if (previous >= 0) pairEnd_[static_cast<size_t>(previous)] = std::min(pairEnd_[static_cast<size_t>(previous)], z);
            previous = a;
            for (int k = a; k <= z; ++k)
                if (!firstUse_[static_cast<size_t>(k)] && line[static_cast<size_t>(k)] != ' ') firstUse_[static_cast<size_t>(k)] = number;
            // a value under no header word: where its middle lies between the two words
            const auto after = std::lower_bound(words_.begin(), words_.end(), a, [](const Span& h, int at) { return h.z < at; });
            if (after == words_.end() || after->a > z) {
                auto& [least, most] = looseMiddle_[static_cast<size_t>(after - words_.begin())];
                least = std::min(least, a + z);
                most = std::max(most, a + z);
            }
            j = e + 1;
        }
    }

    // The header word a line's word shares a byte with, where it shares one with exactly one;
    // -1 otherwise.
    int wordAbove(const Span& w) const {
        auto it = std::lower_bound(words_.begin(), words_.end(), w.a, [](const Span& h, int a) { return h.z < a; });
        if (it == words_.end() || it->a > w.z) return -1;
        if (std::next(it) != words_.end() && std::next(it)->a <= w.z) return -1;
        return static_cast<int>(it - words_.begin());
    }

    int firstEndingFrom(int column) const {
        auto it = std::lower_bound(spans_.begin(), spans_.end(), column, [](const Span& w, int c) { return w.z < c; });
        return static_cast<int>(it - spans_.begin());
    }

    std::array<bool, 3> aligns(size_t i) const {
        std::array<bool, 3> a{false, false, false};
        for (int x : alignsOf(i)) a[static_cast<size_t>(x)] = true;
        return a;
    }

    // A column whose values both start and end under its word may be read either way: a
    // reading of each kind must lead to the same values, or the boundary is not told.
    std::vector<int> alignsOf(size_t i) const {
        std::vector<int> a;
        if (filled_[i] && leftOk_[i]) a.push_back(kLeft);
        if (filled_[i] && rightOk_[i]) a.push_back(kRight);
        if (a.empty()) a.push_back(kOther);
        return a;
    }

    bool free(int k) const {
        return k < 0 ? false : !(static_cast<size_t>(k) < joined_.size() && joined_[static_cast<size_t>(k)] == '*');
    }
    size_t clampMask(int k) const { return std::min(static_cast<size_t>(k), used_.size()); }

    // The range boundary b may take when column b reads as x and column b+1 as y; a column
    // that is not aligned starts under its word (the old reading), unless `free` is set.
    Range rangeOf(size_t b, int x, int y, bool free = false) const {
        Range r;
        r.keep(words_[b].a + 1, words_[b + 1].z);
        if (x != kOther) r.keep(fromLeft_[b][static_cast<size_t>(x)].lo, fromLeft_[b][static_cast<size_t>(x)].hi);
        if (y != kOther) r.keep(fromRight_[b][static_cast<size_t>(y)].lo, fromRight_[b][static_cast<size_t>(y)].hi);
        else if (!free) r.keep(kOld_[b], kOld_[b]);
        return r;
    }

    bool marked(const std::string& mask, int k) const {
        return k >= 0 && static_cast<size_t>(k) < mask.size() && mask[static_cast<size_t>(k)] == '*';
    }

    // Whether the cut k of boundary b cuts a value of several words (its single blank on the
    // cut, or right before it): where column b is not aligned, any such value, as its words may
    // belong to either column; where it is, one that begins right of word b's last letter and
    // reaches over the cut or over a cut moved left of word b+1 to a word running across it.
    bool cutAcross(size_t b, int x, int k) const {
        for (int j : {k, k - 1}) {
            if (j < 0 || static_cast<size_t>(j) >= chainStart_.size()) continue;
            const int start = chainStart_[static_cast<size_t>(j)];
            if (start >= 0 && (x == kOther || (start > words_[b].z && (j == k || k < words_[b + 1].a))))
                return true;
        }
        return false;
    }

    // Where the old reading of boundary b would cut such a value (centred or indented values,
    // "New     4 801 152" under "CITY       AMOUNT"), column b+1 cannot start there. Its
    // boundary lies in a run of columns blank in every line between column b's values and word
    // b+1; each such run that no value bridges (a single blank between two of its words) and
    // that leaves column b a value is a reading, its cut right before the first column used
    // after it. Sets the first and the last of those cuts; false when there is none.
    bool placeAcross(size_t b, int x, int& first, int& last) const {
        const Range r = rangeOf(b, x, kOther, true);
        const int from = std::max(words_[b].z + 1, r.lo);
        const int to = std::min(words_[b + 1].a - 1, r.hi == kOpen ? kOpen : r.hi - 1);
        first = last = -1;
        for (int j = from; j <= to;) {
            if (marked(used_, j)) {
                ++j;
                continue;
            }
            const int a = j;
            while (j <= to && !marked(used_, j)) ++j;
            if (j - a == 1 && static_cast<size_t>(a) < chainStart_.size() && chainStart_[static_cast<size_t>(a)] >= 0)
                continue;  // the blank inside a value
            if (prefix_[clampMask(a)] == prefix_[clampMask(words_[b].a)])
                continue;  // before every value of column b: it would leave the column empty
            if (first < 0) first = j;
            last = j;
        }
        return first >= 0;
    }

    // The first and the last cut in that range that splits no word of any line.
    bool place(size_t b, int x, int y, int& first, int& last) const {
        // A column whose values all start under its word may still have one whose words begin
        // left of it: right of word b's last letter, or, beside a column that is not aligned,
        // more than one word of a value running up to it. Then it is no more aligned than a
        // centred one.
        const auto before = static_cast<size_t>(words_[b + 1].a - 1);
        const bool leftAcross = y == kLeft && words_[b + 1].a > 0 && before < chainStart_.size() &&
                                chainStart_[before] >= 0 &&
                                (chainStart_[before] > words_[b].z || (x == kOther && chainWords_[before] > 1));
        if ((y == kOther && cutAcross(b, x, kOld_[b])) || leftAcross) return placeAcross(b, x, first, last);
        const Range r = rangeOf(b, x, y);
        first = r.lo;
        while (first <= r.hi && !free(first)) ++first;
        if (first > r.hi) return false;
        last = r.hi;
        while (last > first && !free(last)) --last;
        return true;
    }

    bool fits(size_t b, int x, int y) const {
        int k1, k2;
        return place(b, x, y, k1, k2);
    }

    // The old reading of a boundary (a field starts under its word, or before it where a value
    // runs across that column) and the count of used columns before each byte.
    void prepare() const {
        const size_t n = words_.size();
        kOld_.assign(n ? n - 1 : 0, 0);
        int previous = 0;
        for (size_t i = 1; i < n; ++i) {
            int k = words_[i].a;
            while (k > previous && !free(k)) --k;
            kOld_[i - 1] = k;
            previous = k;
        }
        prefix_.assign(used_.size() + 1, 0);
        for (size_t j = 0; j < used_.size(); ++j) prefix_[j + 1] = prefix_[j] + (used_[j] == '*');
    }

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

namespace {

// The plain readings of a table under a header line: each field a band of columns that holds
// its header word and its values, neighbouring bands apart by a run of columns blank in every
// line (the header line among them), no band holding two values in a line (words two blanks
// or more apart). How a band's values lie ranks the readings: a band whose values all start
// under its word's first letter, all end under its last, or all stand centred on it (or that
// holds none) lies with its word; one whose values all start at one column, all end at one, or
// all share a middle lies as a column of its own whose word was set apart (a header always
// written flush left over right-aligned numbers, a header centred over flush text); any other
// lies loose, as long as no value of several words one blank from the value beside it lies off
// its word's edges (its words might as well belong to the value beside it). A reading stands
// as its lowest band. Where exactly one reading stands with every band with its word, it is
// the table's; where none does, the readings of bands in columns of their own are counted
// alike, then the loose ones: one is read, two are refused.
class PlainReadings {
public:
    // Where the lines leave too many places for the boundaries to weigh each pair in every
    // line, no plain reading is counted.
    static constexpr size_t kMostPairs = 1024;

    explicit PlainReadings(const HeaderColumns& columns) : columns_(columns) {
        const size_t n = columns.columns();
        if (n == 0) return;
        // A column left of the first header word, apart from it by columns blank in every line.
        for (int k = 0, seen = 0; k < columns.wordStart(0); ++k) {
            if (columns.used(k)) seen = 1;
            else if (seen) {
                leftEnd_ = k;
                break;
            }
        }
        if (n < 2) return;
        runs_.resize(n - 1);
        for (size_t b = 0; b + 1 < n; ++b)
            for (int k = columns.wordEnd(b) + 1; k < columns.wordStart(b + 1); ++k) {
                if (columns.used(k)) continue;
                if (!runs_[b].empty() && runs_[b].back().hi == k - 1)
                    runs_[b].back().hi = k;
                else
                    runs_[b].push_back({k, k});
            }
        size_t pairs = 0;
        for (size_t i = 0; i < n; ++i) {
            const size_t left = i == 0 ? 1 : runs_[i - 1].size(), right = i + 1 == n ? 1 : runs_[i].size();
            if (left == 0 || right == 0) return;  // a boundary with no place: no plain reading
            pairs += left * right;
        }
        if (pairs > kMostPairs) return;
        fits_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const size_t left = i == 0 ? 1 : runs_[i - 1].size(), right = i + 1 == n ? 1 : runs_[i].size();
            fits_[i].assign(left * right, Fit{});
        }
        weighed_ = true;
    }

    // Whether the lines are to be read at all.
    bool weighs() const { return weighed_ || leftEnd_ >= 0; }

    // One data line, numbered `number`.
    void add(std::string_view line, long number) {
        spansOf(line, spans_);
        const size_t count = spans_.size();
        if (leftEnd_ >= 0 && everyLineLeft_) {
            // a row number: digits from the line's first column, counting up from 0 or 1 as
            // pandas and R number their rows
            everyLineLeft_ = count && spans_[0].a == 0 && spans_[0].z < leftEnd_ && spans_[0].z < 18 &&
                             (count == 1 || spans_[1].a > leftEnd_) &&
                             std::all_of(line.begin(), line.begin() + spans_[0].z + 1,
                                         [](char ch) { return ch >= '0' && ch <= '9'; });
            if (everyLineLeft_) {
                long long row = 0;
                for (int j = 0; j <= spans_[0].z; ++j) row = row * 10 + (line[static_cast<size_t>(j)] - '0');
                everyLineLeft_ = lastRow_ < 0 ? row <= 1 : row > lastRow_;
                lastRow_ = row;
            }
            const size_t next = firstFrom(leftEnd_);
            if (everyLineLeft_ && next < count) {
                const auto at = static_cast<size_t>(spans_[next].a);
                if (firstAfterLeft_.size() <= at) firstAfterLeft_.resize(at + 1, 0);
                if (!firstAfterLeft_[at]) firstAfterLeft_[at] = number;
            }
        }
        if (!weighed_) return;
        doubles_.assign(count + 1, 0);  // gaps of two blanks or more before each word
        for (size_t j = 1; j < count; ++j) doubles_[j] = doubles_[j - 1] + (spans_[j].a - spans_[j - 1].z > 2);
        numbers_.assign(count + 1, 0);  // words that are numbers before each word
        kinds_.resize(count);
        groups_.resize(count);
        for (size_t j = 0; j < count; ++j) {
            const std::string_view w = line.substr(static_cast<size_t>(spans_[j].a), static_cast<size_t>(spans_[j].z - spans_[j].a + 1));
            kinds_[j] = kindOf(w);
            numbers_[j + 1] = numbers_[j] + (kinds_[j] == Kind::Number);
            groups_[j] = digitGroup(w);
        }
        const size_t n = fits_.size();
        for (size_t i = 0; i < n; ++i) {
            const size_t right = i + 1 == n ? 1 : runs_[i].size();
            const size_t left = i == 0 ? 1 : runs_[i - 1].size();
            for (size_t l = 0; l < left; ++l) {
                const int from = i == 0 ? 0 : runs_[i - 1][l].lo;
                const size_t p = firstFrom(from);
                size_t q = p;
                for (size_t r = 0; r < right; ++r) {
                    const int to = i + 1 == n ? kOpen : runs_[i][r].lo;
                    while (q < count && spans_[q].z < to) ++q;
                    if (q == p) continue;  // no value in this band
                    Fit& f = fits_[i][l * right + r];
                    if (doubles_[q - 1] != doubles_[p]) {
                        if (!f.joined) f.joined = number;
                        continue;
                    }
                    const int a = spans_[p].a, z = spans_[q - 1].z;
                    f.take(a, z, columns_.wordStart(i), columns_.wordEnd(i));
                    // A value of several words one blank from the value beside it, whose edges
                    // are not its word's, might as well lend a word to that value or take one.
                    if (q - p > 1 && a != columns_.wordStart(i) && z != columns_.wordEnd(i) &&
                        ((p > 0 && spans_[p - 1].z + 2 == a) || (q < count && spans_[q].a == z + 2)))
                        f.loose = false;
                    const int kind = valueKind(p, q);
                    f.kinds[static_cast<size_t>(kind)]++;
                    if (q - p > 1 && kinds_[q - 1] == Kind::Number) ++f.numberEnded, f.groupsEnded += kind == 3;
                    if (!f.comma)
                        for (size_t j = p; j < q && !f.comma; ++j)
                            f.comma = kinds_[j] == Kind::Number &&
                                      line.substr(static_cast<size_t>(spans_[j].a), static_cast<size_t>(spans_[j].z - spans_[j].a + 1)).find(',') != std::string_view::npos;
                    // a value led by a number or a date and going on in words ("22 Dorothea" beside
                    // "Maria"), or a number of digit groups cut between two of them
                    if (q - p > 1 && ((kinds_[p] == Kind::Number && numbers_[q] - numbers_[p] < static_cast<int>(q - p)) ||
                                      kinds_[p] == Kind::Date))
                        ++f.doubtful;
                    if (groups_[p] & kGroup && p > 0 && spans_[p - 1].z + 2 == spans_[p].a && groups_[p - 1] & kLead)
                        ++f.groupsCut;
                }
            }
        }
    }

    // The outcome over the lines added: the readings of the best standing (0, 1, or 2 for two or
    // more); for one, the byte each field from the second starts at; for two, a pair of readings
    // that differ (the first boundary at which they do).
    struct Outcome {
        int readings = 0;
        std::vector<int> cuts, other;
    };
    Outcome settle() const {
        Outcome out;
        if (!weighed_) return out;
        for (const Standing least : {Standing::WithWord, Standing::OwnColumn, Standing::Loose}) {
            out = count(least);
            if (out.readings) return out;
        }
        return out;
    }

    // Where every line begins with a row number (digits from its first column, counting up
    // from 0 or 1) left of the
    // first header word, apart from it by columns blank in every line, and the first field up to
    // `cut` holds more of a line than that number: the first such line, whose number, of a
    // column without a header word, would be joined to the value after it; 0 where none.
    long columnWithoutWord(int cut) const {
        if (leftEnd_ < 0 || !everyLineLeft_) return 0;
        long first = 0;
        for (size_t k = static_cast<size_t>(leftEnd_); k < firstAfterLeft_.size() && static_cast<int>(k) < cut; ++k)
            if (firstAfterLeft_[k] && (!first || firstAfterLeft_[k] < first)) first = firstAfterLeft_[k];
        return first;
    }

private:
    struct Run {
        int lo, hi;  // the first and the last column of a run blank in every line
    };
    enum class Standing { None, Loose, OwnColumn, WithWord };
    // How the values of one band lie over the lines.
    struct Fit {
        long joined = 0;    // the first line where the band holds two values
        bool loose = true;  // no value of several words one blank from another lies off its word
        std::array<int64_t, 5> kinds{};  // values of each kind: number, date, text, digit groups, several numbers
        int64_t doubtful = 0;  // values led by a number or a date and going on in words
        bool comma = false;    // some number carries a decimal comma
        int64_t groupsCut = 0;  // values that start with a digit group after a number's lead
        int64_t numberEnded = 0;  // values of several words whose last is a number
        int64_t groupsEnded = 0;  // of those, numbers in digit groups
        // The values whose kind differs from that of most of the band's values. Where numbers
        // carry a decimal comma, blanks group their digits ("1 234,50") and a number of digit
        // groups is of their kind; elsewhere "2 799" is two numbers.
        // A column as many of whose values are single numbers as are values of several numbers
        // ("54" beside "1241 480 98") shows no kind either way: such a value is odd only among
        // more values of another kind.
        int64_t odd() const {
            const int64_t text = kinds[2] + kinds[4];
            const int64_t all = kinds[0] + kinds[1] + text + kinds[3];
            const int64_t most = comma ? std::max({kinds[0] + kinds[3], kinds[1], text})
                                       : std::max({kinds[0], kinds[1], text, kinds[3]});
            if (kinds[4] && 2 * most <= all) return 0;
            return all - most;
        }
        int values = 0;     // held at 2
        bool fromWord = true, toWord = true, onWord = true;
        int leastA = kOpen, mostA = -1, leastZ = kOpen, mostZ = -1, leastMid = kOpen, mostMid = -1;
        void take(int a, int z, int wordA, int wordZ) {
            values = std::min(values + 1, 2);
            fromWord = fromWord && a == wordA;
            toWord = toWord && z == wordZ;
            onWord = onWord && std::abs((a + z) - (wordA + wordZ)) <= 1;
            leastA = std::min(leastA, a);
            mostA = std::max(mostA, a);
            leastZ = std::min(leastZ, z);
            mostZ = std::max(mostZ, z);
            leastMid = std::min(leastMid, a + z);
            mostMid = std::max(mostMid, a + z);
        }
        // The columns between the word and the span of the values; 0 where they meet or for none.
        int apart(int wordA, int wordZ) const {
            if (values == 0) return 0;
            return std::max({0, leastA - wordZ - 1, wordA - mostZ - 1});
        }
        // Values of several words ending in a number, in a band that ends at its word's last
        // letter (right-aligned): "Ed 63910" or "54 538.53" where the band of the word before
        // may hold "Maria Ed" or "Hauptstraße 54"; where numbers carry a decimal comma, a
        // number in digit groups ("1 234,50") is one number.
        int64_t numberEnding() const { return toWord ? numberEnded - (comma ? groupsEnded : 0) : 0; }
        Standing standing() const {
            if (joined) return Standing::None;
            if (values == 0 || fromWord || toWord || onWord) return Standing::WithWord;
            if (leastA == mostA || leastZ == mostZ || mostMid - leastMid <= 1) return Standing::OwnColumn;
            return loose ? Standing::Loose : Standing::None;
        }
    };

    size_t firstFrom(int column) const {
        auto it = std::lower_bound(spans_.begin(), spans_.end(), column, [](const Span& w, int c) { return w.a < c; });
        return static_cast<size_t>(it - spans_.begin());
    }

    // The readings whose every band stands at least `least`, counted boundary by boundary.
    Outcome count(Standing least) const {
        Outcome out;
        const size_t n = fits_.size();
        const auto fit = [&](size_t i, size_t l, size_t r) -> const Fit& {
            return fits_[i][l * (i + 1 == n ? 1 : runs_[i].size()) + r];
        };
        const auto ok = [&](size_t i, size_t l, size_t r) { return fit(i, l, r).standing() >= least; };
        // Among readings whose bands all stand so, a field's column as a whole decides: the
        // fewest values whose kind (number, date, text, number of digit groups) differs from
        // most of their column's ("2 799" among whole numbers, where "Tea Pot 2" reads as text
        // and "799" as a number); then the fewest bands that stand only as columns of their own
        // and values that a number or a date leads into words ("22 Dorothea" beside "Maria") or, where
        // numbers carry a decimal comma, that cut a number between its digit groups ("234 567"
        // after "Maria 1"); loose readings are weighed by their kinds only.
        // Three counts in one: values of odd kinds, then the rest, then right-aligned values
        // ending in a number (`Fit::numberEnding`), each deciding only where those before it are
        // equal.
        using Cost = __int128;
        const auto cost = [&](size_t i, size_t l, size_t r) -> Cost {
            const Fit& f = fit(i, l, r);
            const Cost odd = static_cast<Cost>(f.odd()) << 80;
            if (least == Standing::Loose) return odd;
            return odd +
                   (static_cast<Cost>((f.standing() == Standing::OwnColumn ? 1 : 0) + f.doubtful + (f.comma ? f.groupsCut : 0)) << 40) +
                   f.numberEnding();
        };
        // The least cost of the readings of some fields and how many reach it, held at 3.
        struct Best {
            Cost cost = static_cast<Cost>(INT64_MAX) << 64;
            int count = 0;
            void add(Cost c, int k) {
                if (!k) return;
                if (c < cost) {
                    cost = c;
                    count = std::min(k, 3);
                } else if (c == cost) {
                    count = std::min(count + k, 3);
                }
            }
        };
        // before[b][r]: the readings of the fields up to b with boundary b in run r; after[b][r]:
        // those of the fields from b+1 on.
        std::vector<std::vector<Best>> before(n - 1), after(n - 1);
        for (size_t r = 0; r < runs_[0].size(); ++r) {
            before[0].emplace_back();
            if (ok(0, 0, r)) before[0].back().add(cost(0, 0, r), 1);
        }
        for (size_t b = 1; b + 1 < n; ++b)
            for (size_t r = 0; r < runs_[b].size(); ++r) {
                Best best;
                for (size_t l = 0; l < runs_[b - 1].size(); ++l)
                    if (before[b - 1][l].count && ok(b, l, r)) best.add(before[b - 1][l].cost + cost(b, l, r), before[b - 1][l].count);
                before[b].push_back(best);
            }
        for (size_t r = 0; r < runs_[n - 2].size(); ++r) {
            after[n - 2].emplace_back();
            if (ok(n - 1, r, 0)) after[n - 2].back().add(cost(n - 1, r, 0), 1);
        }
        for (size_t b = n - 2; b-- > 0;)
            for (size_t l = 0; l < runs_[b].size(); ++l) {
                Best best;
                for (size_t r = 0; r < runs_[b + 1].size(); ++r)
                    if (after[b + 1][r].count && ok(b + 1, l, r)) best.add(after[b + 1][r].cost + cost(b + 1, l, r), after[b + 1][r].count);
                after[b].push_back(best);
            }
        Best all;
        for (size_t r = 0; r < runs_[n - 2].size(); ++r)
            if (before[n - 2][r].count && after[n - 2][r].count)
                all.add(before[n - 2][r].cost + after[n - 2][r].cost, before[n - 2][r].count * after[n - 2][r].count);
        const int64_t total = all.count;
        out.readings = std::min(all.count, 2);
        if (!out.readings) return out;
        const auto onBest = [&](size_t b, size_t r) {
            return before[b][r].count && after[b][r].count && before[b][r].cost + after[b][r].cost == all.cost;
        };
        // Of exactly two readings in both of which values lie apart from their header words,
        // one whose values lie far nearer them (counted in columns between each word and its
        // band's values: more than three times as near, and by more than two) is the table's: a
        // column of values flush one column right of a word and six left of the next is the
        // first's, one three columns from each word or one from one and three from the other
        // is refused.
        if (total == 2) {
            std::vector<std::vector<size_t>> paths;
            std::vector<size_t> path;
            const std::function<void(size_t, Cost)> walk = [&](size_t b, Cost spent) {
                if (b + 1 == n) {
                    if (ok(n - 1, path.back(), 0) && spent + cost(n - 1, path.back(), 0) == all.cost) paths.push_back(path);
                    return;
                }
                for (size_t r = 0; r < runs_[b].size() && paths.size() < 3; ++r) {
                    const size_t l = b == 0 ? 0 : path.back();
                    if (!onBest(b, r) || !ok(b, l, r) || spent + cost(b, l, r) + after[b][r].cost != all.cost) continue;
                    path.push_back(r);
                    walk(b + 1, spent + cost(b, l, r));
                    path.pop_back();
                }
            };
            walk(0, 0);
            if (paths.size() == 2) {
                const auto apart = [&](const std::vector<size_t>& runs) {
                    int64_t sum = 0;
                    for (size_t i = 0; i < n; ++i) {
                        const size_t l = i == 0 ? 0 : runs[i - 1], r = i + 1 == n ? 0 : runs[i];
                        sum += fits_[i][l * (i + 1 == n ? 1 : runs_[i].size()) + r].apart(columns_.wordStart(i), columns_.wordEnd(i));
                    }
                    return sum;
                };
                const int64_t first = apart(paths[0]), second = apart(paths[1]);
                const auto farNearer = [](int64_t near, int64_t far) { return near > 0 && far > 3 * near + 2; };
                if (farNearer(first, second) || farNearer(second, first)) {
                    const std::vector<size_t>& nearer = farNearer(first, second) ? paths[0] : paths[1];
                    out.readings = 1;
                    for (size_t b = 0; b + 1 < n; ++b) out.cuts.push_back(runs_[b][nearer[b]].hi + 1);
                    return out;
                }
            }
        }
        // The field starts where its band's values may start: right after the blank run.
        for (size_t b = 0; b + 1 < n; ++b) {
            std::vector<size_t> taken;
            for (size_t r = 0; r < runs_[b].size(); ++r)
                if (onBest(b, r)) taken.push_back(r);
            out.cuts.push_back(runs_[b][taken.front()].hi + 1);
            if (out.readings > 1 && out.other.empty() && taken.size() > 1) {
                out.other = out.cuts;
                out.other.back() = runs_[b][taken[1]].hi + 1;
            }
        }
        for (size_t i = out.other.size(); !out.other.empty() && i < out.cuts.size(); ++i) out.other.push_back(out.cuts[i]);
        return out;
    }

    const HeaderColumns& columns_;
    std::vector<std::vector<Run>> runs_;  // by boundary
    std::vector<std::vector<Fit>> fits_;  // by field: by the pair of runs around it
    bool weighed_ = false;
    int leftEnd_ = -1;            // the first blank column after that text; -1 where there is none
    bool everyLineLeft_ = true;   // every line so far begins with a row number before it
    long long lastRow_ = -1;      // the row number of the line before
    std::vector<long> firstAfterLeft_;  // by column: the first line whose next word after it starts there
    std::vector<Span> spans_;
    std::vector<int> doubles_;
    std::vector<int> numbers_;
    std::vector<Kind> kinds_;   // by word of the line
    std::vector<int> groups_;   // by word: kLead, kGroup

    // The kind of the value of words p up to q-1 of the line: 0 number, 1 date, 2 text, 3 a
    // number written in digit groups ("1 234 567"), 4 several numbers otherwise ("2 799").
    int valueKind(size_t p, size_t q) const {
        if (q - p == 1) return kinds_[p] == Kind::Number ? 0 : kinds_[p] == Kind::Date ? 1 : 2;
        const int several = numbers_[q] - numbers_[p] == static_cast<int>(q - p) ? 4 : 2;
        if (!(groups_[p] & kLead)) return several;
        for (size_t j = p + 1; j < q; ++j)
            if (!(groups_[j] & kGroup) || (j + 1 < q && kinds_[j] != Kind::Number) ||
                spans_[j].a != spans_[j - 1].z + 2)
                return several;
        for (size_t j = p + 1; j + 1 < q; ++j)  // the decimals only after the last group
            if (spans_[j].z - spans_[j].a != 2) return several;
        return 3;
    }
};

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
    WrittenReading(std::string_view header, bool blankSeparated) : blankSeparated_(blankSeparated) {
        spansOf(header, words_);
        headerSize_ = static_cast<int>(std::min<size_t>(header.size(), INT_MAX / 2));
        const size_t n = words_.size();
        fits_ = n > 0;
        beforeLast_.assign(n, false);
        spaced_.assign(n, false);
        numberOver_.assign(n, 0);
        underWord_.assign(n, false);
        aloneAt_.assign(n, false);
        groupsCut_.assign(n, 0);
        indentAt_.assign(n, -1);
        loneLetter_.assign(n, 0);
        untypedOther_.assign(n, false);
        textCrossAt_.assign(n, false);
        besideEmpty_.assign(n, false);
        indentTouches_.assign(n, false);
        touched_.assign(n, false);
        aloneEnd_.assign(n, false);
        ends_.assign(n, -1);
        atWord_.assign(n, 0);
        indented_.assign(n, 0);
        crossedInto_.assign(n, false);
        tightIndent_.assign(n, false);
        wordless_.assign(n, 0);
        untyped_.assign(n, false);
        numberCrossed_.assign(n, false);
        numberInto_.assign(n, false);
        textInto_.assign(n, false);
        held_.assign(n, 0);
    }

    // One line that holds data, numbered `number`.
    void add(std::string_view line, long number) {
        if (!fits_) {
            // The reading is decided; a digit alone in a wordless first column still counts (a
            // report's first column centres its name over values from the line's first column,
            // a letter among them, but right-aligns its numbers).
            if (!aloneFirst_ && aloneInFirstColumn(line) && line[0] >= '0' && line[0] <= '9') aloneFirst_ = number;
            return;
        }
        addToColumnMask(line, used_);
        const size_t n = words_.size();
        const int size = static_cast<int>(std::min<size_t>(line.size(), INT_MAX / 2));
        lineSize_ = lineSize_ == -1 || lineSize_ == size ? size : -2;
        const auto at = [&](int k) { return k >= 0 && k < size && line[static_cast<size_t>(k)] != ' '; };
        const auto part = [&](int a, int z) { return line.substr(static_cast<size_t>(a), static_cast<size_t>(z - a + 1)); };
        const auto wordAt = [&](int k, int& a, int& z) {  // the word that holds column k
            a = z = k;
            while (at(a - 1)) --a;
            while (at(z + 1)) ++z;
        };
        const auto typed = [](std::string_view x) { return kindOf(x) != Kind::Text || x == ".T." || x == ".F."; };
        // Written plain, a header line that starts with a lone blank stands over a first field
        // of width 1 without header word. A character in that column is no part of the first
        // named field's value where it stands apart from a number, date or logical there, or
        // touches one it does not form one value with ("1.F.").
        int from = 0;
        if (!at(0) && at(1)) atOne_ = true;
        if (!blankSeparated_ && words_[0].a == 1 && at(0)) {
            const int hi0 = n > 1 ? words_[1].a - 1 : size - 1;
            int z0 = std::min(hi0, size - 1);
            while (z0 > 0 && !at(z0)) --z0;
            int a0 = 1;
            while (a0 <= z0 && !at(a0)) ++a0;
            if (a0 > z0) {
                // a character alone in the line's first field (a letter: where some line shows
                // the field's value at its word, as a report that centres its first name over
                // values from the line's first column does not)
                const bool digit = line[0] >= '0' && line[0] <= '9';
                if (digit && !firstColumn_) firstColumn_ = number;
                if (!digit && !letterFirst_) letterFirst_ = number;
                if (digit && !aloneFirst_) aloneFirst_ = number;
                from = 1;
            } else {
                const std::string_view rest = part(a0, z0), whole = part(0, z0);
                const bool digit = (line[0] >= '0' && line[0] <= '9') || line[0] == '-';
                const bool apart = a0 > 2 || (a0 == 2 && !digit);
                if (typed(rest) && rest.find(' ') == std::string_view::npos && (apart || !typed(whole))) {
                    if (!firstColumn_) firstColumn_ = number;
                    from = 1;
                }
            }
        }
        // nothing stands left of the first header word
        for (int k = from; k < words_[0].a && fits_; ++k) fits_ = !at(k);
        for (size_t i = 0; i < n && fits_; ++i) {
            const int lo = words_[i].a, hi = i + 1 < n ? words_[i + 1].a - 1 : size - 1;
            int a = i == 0 ? std::max(lo, from) : lo, z = std::min(hi, size - 1);
            while (a <= z && !at(a)) ++a;
            while (z >= a && !at(z)) --z;
            if (a > z) continue;
            // Written plain, a field of width 1 has no header word: its column is the last of
            // the field before, whose number, date or logical ends one column earlier, the name
            // over it ending two columns before the next. A character there is no value of the
            // field before.
            if (!blankSeparated_ && i + 1 < n && words_[i].z < hi - 1 && z == hi) {
                int z1 = hi - 1;
                while (z1 >= a && !at(z1)) --z1;
                if (z1 >= a) {
                    const std::string_view v1 = part(a, z1);
                    const std::string_view v = part(a, z);
                    if (z1 == hi - 1 && typed(v1) && !typed(v)) {
                        if (!wordless_[i]) wordless_[i] = number;
                        z = z1;
                    }
                }
            }
            bool lone = false;  // a letter alone there, touching the next field's text
            // ... and a letter alone in that column, the field before empty in the line and a
            // number, date or logical of the next field at its word right after it, is no value
            // of a field of numbers, dates or logicals either
            if (!blankSeparated_ && i + 1 < n && words_[i].z < hi - 1 && a == hi && z == hi && !typed(part(a, z)) &&
                at(hi + 1)) {
                int na, nz;
                wordAt(hi + 1, na, nz);
                if (typed(part(hi + 1, nz))) {
                    if (!wordless_[i]) wordless_[i] = number;
                    continue;
                }
                // touching text: so too where the field's other values are all numbers, dates or
                // logicals (checked in wordless())
                if (!loneLetter_[i]) loneLetter_[i] = number;
                lone = true;
            }
            // Written plain, a logical at the word is three columns wide: a character touching
            // it within the field is a field of width 1 without header word.
            if (!blankSeparated_ && a == lo && z >= a + 3 && at(a + 3) &&
                (part(a, a + 2) == ".T." || part(a, a + 2) == ".F.") && !afterLogical_)
                afterLogical_ = number;
            // text starts at its word; a value that starts elsewhere is a number or a date,
            // right-aligned
            const Kind kind = a == lo ? Kind::Text : kindOf(part(a, z));
            const bool last = i + 1 == n;
            ends_[i] = ends_[i] == -1 || ends_[i] == z ? z : -2;
            ++held_[i];
            if (a == lo) ++atWord_[i];
            if (part(a, z).find(' ') != std::string_view::npos) spaced_[i] = true;
            if (a == lo && !at(lo - 1)) aloneAt_[i] = true;
            if (z == hi && !at(hi + 1)) aloneEnd_[i] = true;
            if (kindOf(part(a, z)) == Kind::Text && part(a, z) != ".T." && part(a, z) != ".F.") {
                untyped_[i] = true;
                if (!lone) untypedOther_[i] = true;
            }
            // a text of a table kept with leading blanks (a dBase field's value is written
            // as it stands) lies indented among the field's text at its word; in the last
            // field every text may be so, as nothing lies right of it
            const bool indented = a != lo && kind == Kind::Text;
            // Deeper in its field, such a text may as well be the next field's, left-aligned
            // under a centred word; it is this one's only where the next field holds a value of
            // its own in the line (or where no field follows), or where every line is as long
            // as the header line, as this layout pads them (checked in fits(); such a report
            // ends its lines at their last value).
            if (indented && a > lo + 2 && !last) {
                const int hi2 = i + 2 < n ? words_[i + 2].a - 1 : size - 1;
                bool nextHeld = false;
                for (int k = hi + 1; k <= hi2 && !nextHeld; ++k) nextHeld = at(k);
                if (!nextHeld) deepAlone_ = true;
            }
            if (indented) {
                ++indented_[i];
                indentAt_[i] = indentAt_[i] == -1 || indentAt_[i] == a ? a : -2;
            }
            // one blank after a text before, an indented text may as well be its last words
            // (a lone number, date or logical before it, right-aligned, takes no words)
            if (indented && at(a - 2)) {
                int pa, pz;
                wordAt(a - 2, pa, pz);
                const std::string_view before = part(pa, pz);
                if (at(pa - 2) || (kindOf(before) == Kind::Text && before != ".T." && before != ".F."))
                    tightIndent_[i] = true;
            }
            // three blanks or more inside a field part two values, not the words of one
            if (part(a, z).find("   ") != std::string_view::npos) {
                fits_ = false;
                continue;
            }
            if (indented) {
                // touching the next field's value: no text of its own, unless that value is a
                // number, date or logical at its word and the two read as no one number
                if (z == hi && at(hi + 1)) {
                    int w0, w1;
                    wordAt(hi + 1, w0, w1);
                    const int hi2 = i + 2 < n ? words_[i + 2].a - 1 : size - 1;
                    if (!typed(part(hi + 1, std::min(w1, hi2))) || kindOf(part(w0, w1)) != Kind::Text)
                        indentTouches_[i] = true;
                }
                continue;
            }
            if (last) {
                if (a != lo) {
                    if (lastEnd_ < 0) lastEnd_ = z;
                    fits_ = lastEnd_ == z;
                }
                continue;
            }
            if (a != lo && z != hi) {
                // with a blank between the fields, a text field that no value fills is written
                // as its blank alone, without a name: two blank columns end such a field
                if (blankSeparated_ && z + 2 == hi) {
                    besideEmpty_[i] = true;
                } else if (z + 1 != hi) {
                    fits_ = false;
                    continue;
                }
                beforeLast_[i] = true;
            }
            int la, lz;
            wordAt(z, la, lz);
            la = std::max(la, a);
            // written plain, a number of digit groups parted at the cut ("3 503") is no value
            // of the field before and one of the field after, unless a number fills that field,
            // or a number touches a value over the same cut elsewhere (checked in fits())
            if (!blankSeparated_ && z + 1 >= hi && !at(z + 1) && at(z + 2) &&
                digitGroup(part(la, z)) & kLead) {
                int ra, rz;
                wordAt(z + 2, ra, rz);
                int end = std::min(i + 2 < n ? words_[i + 2].a - 1 : size - 1, size - 1);
                while (end > rz && !at(end)) --end;
                if (digitGroup(part(ra, rz)) & kGroup && !(rz == end && i + 2 < n && end == words_[i + 2].a - 1) &&
                    !groupsCut_[i])
                    groupsCut_[i] = number;
            }
            // a word of the line over the cut
            if (fits_ && z == hi && at(hi + 1)) {
                // where a blank is written between the fields, no word runs over a cut
                if (blankSeparated_) {
                    fits_ = false;
                    continue;
                }
                crossedInto_[i + 1] = true;
                const bool leftNumber = typed(part(a, z));  // a logical too
                if (leftNumber) numberCrossed_[i] = true;
                else textInto_[i + 1] = true;
                // the value left of the cut fills its field as one run of words joined by
                // single blanks, or is a number or date right-aligned to the cut
                // (two blanks may stand inside a value, three part two)
                int chain = la;
                while (chain - 2 >= lo && at(chain - 2) && !at(chain - 1)) {
                    int ca, cz;
                    wordAt(chain - 2, ca, cz);
                    chain = std::max(ca, lo);
                }
                while (chain - 3 >= lo && at(chain - 3) && !at(chain - 1) && !at(chain - 2)) {
                    int ca, cz;
                    wordAt(chain - 3, ca, cz);
                    chain = std::max(ca, lo);
                    while (chain - 2 >= lo && at(chain - 2) && !at(chain - 1)) {
                        wordAt(chain - 2, ca, cz);
                        chain = std::max(ca, lo);
                    }
                }
                const bool leftWords = a == lo && chain == lo;
                const bool leftOk = leftWords || leftNumber;
                // A number or date over the cut may be one value wider than its header word, as
                // reports right-align them ("12345" under "qty"). It is two values of this
                // layout where it reaches under the word of the field before as well (no
                // report puts a value under another column's name: "6396" under "LO Z"), or
                // where the columns on both sides are as this layout writes them; where the
                // last word of a text of several words, starting at the word, touches it,
                // beside a column of text that all starts at its word and ends at different
                // columns (both checked in fits()).
                int w0, w1;
                wordAt(hi, w0, w1);
                const bool oneValue = kindOf(part(w0, w1)) != Kind::Text;
                if (kindOf(part(std::max(w0, a), hi)) == Kind::Text && kindOf(part(hi + 1, w1)) == Kind::Text)
                    textCrossed_ = textCrossAt_[i] = true;
                else
                    touched_[i] = true;
                if (oneValue && leftWords && la > lo && !at(lo - 1))
                    numberInto_[i + 1] = true;
                else if (!leftOk)
                    fits_ = false;
                else if (oneValue && w0 <= words_[i].z)
                    underWord_[i] = true;
                else if (oneValue && !numberOver_[i])
                    numberOver_[i] = number;
            }
        }
    }

    // Whether every line fits the reading.
    bool fits() const {
        if (!fits_ || !laterFit()) return false;
        // indented text beside text at its word (or in the last field, two blanks or more
        // after the value before) whose ends differ;
        // never a column that all ends at one column, right-aligned, nor one whose text a
        // word runs into
        for (size_t i = 0; i < words_.size(); ++i)
            if (indented_[i] && !numbersInto(i) && !keptBlanks(i) &&
                (crossedInto_[i] || (!atWord_[i] && (i + 1 < words_.size() || tightIndent_[i])) || !endsApart(i)))
                return false;
        for (size_t i = 0; i + 1 < words_.size(); ++i) {
            const int hi = words_[i + 1].a - 1;
            // values that end before the field's last column leave it blank in every line,
            // and a number run over the cut ends at the last column, as all its field's do
            if (beforeLast_[i] && (marked(hi) || numberCrossed_[i])) return false;
            if (besideEmpty_[i] && marked(hi - 1)) return false;
            // a text's last word touching the next field's value reads as one number: two
            // values only beside a column of text at its word, of different ends
            if (numberInto_[i + 1] && (held_[i + 1] != atWord_[i + 1] || ends_[i + 1] != -2)) return false;
        }
        return true;
    }

    // Whether a word of text runs on into text over a cut somewhere. Letters touching letters
    // are as well a word wider than its field, as reports padded by bytes write a text whose
    // letters take several (columns drifting one per such letter): no sign of this layout by
    // themselves, so a reading that keeps every value whole is read before this one.
    bool textCrossed() const { return textCrossed_ && !textCrossesFit(); }

    // Whether each cut a word of text runs on over into text lies between two columns as this
    // layout writes them: lines all as long as the header line, the text on both sides all at
    // its word, the left one ending at different columns, the right one at its word untouched
    // in some line. A report padded by bytes ends its lines apart; one that centres its values
    // starts them apart.
    bool textCrossesFit() const {
        if (!padded()) return false;
        for (size_t i = 0; i + 1 < words_.size(); ++i)
            if (textCrossAt_[i] && !(atWordAll(i) && atWordAll(i + 1) && aloneAt_[i + 1] && ends_[i] == -2))
                return false;
        return true;
    }

    // The first line whose column of a field without header word (written plain, width 1)
    // holds a character, where the rest fits the reading; 0 where there is none.
    long wordless() const {
        // A digit alone in the column of a first field without header word shows that field
        // whatever else the lines show: no report writes a number there alone, under a blank,
        // beside its column (a column of row numbers is refused so too).
        if (aloneFirst_ && (!fits_ || !laterFit())) return aloneFirst_;
        if (!fits_ || !laterFit()) return 0;
        long first = firstColumn_;
        if (letterFirst_ && atOne_ && (!first || letterFirst_ < first)) first = letterFirst_;
        if (afterLogical_ && (!first || afterLogical_ < first)) first = afterLogical_;
        for (size_t i = 0; i < words_.size(); ++i)
            if (loneLetter_[i] && held_[i] > 1 && !untypedOther_[i] && (!first || loneLetter_[i] < first))
                first = loneLetter_[i];
        for (size_t i = 0; i < words_.size(); ++i)
            if (wordless_[i] && !untyped_[i] && (!first || wordless_[i] < first)) first = wordless_[i];
        return first;
    }

    // Written plain under a header line that starts with a lone blank: whether the line's first
    // column holds a character and the rest of the first field's columns are blank.
    bool aloneInFirstColumn(std::string_view line) const {
        if (blankSeparated_ || words_.empty() || words_[0].a != 1 || line.empty() || line[0] == ' ') return false;
        const size_t hi0 = words_.size() > 1 ? static_cast<size_t>(words_[1].a - 1) : line.size() - 1;
        for (size_t k = 1; k <= hi0 && k < line.size(); ++k)
            if (line[k] != ' ') return false;
        return true;
    }

    // The columns left of the first header word where they are blank in every line, else 0.
    int blankLead() const {
        for (int k = 0; k < words_[0].a; ++k)
            if (marked(k)) return 0;
        return words_[0].a;
    }

    // Whether a character stands in the column of a first field without header word.
    bool firstColumn() const { return firstColumn_ != 0 || aloneFirst_ != 0 || letterFirst_ != 0; }

    // The column each field from the second starts at.
    std::vector<int> cuts() const {
        std::vector<int> out;
        for (size_t i = 1; i < words_.size(); ++i) out.push_back(words_[i].a);
        return out;
    }

private:
    // Whether the only words run into field i are numbers of a column before that all ends at
    // the cut, its name one blank before field i's (no column of a field of width 1 without
    // header word between) or its values numbers, dates or logicals with nothing apart in such a
    // column, nor in one after field i: written plain, a number field's values touch the next
    // field's text, kept with a leading blank or not, and the indented text beside them is its own.
    bool numbersInto(size_t i) const {
        return i > 0 && crossedInto_[i] && !textInto_[i] && ends_[i - 1] == words_[i].a - 1 &&
               (words_[i - 1].z >= words_[i].a - 2 || (!untyped_[i - 1] && !wordless_[i - 1] && !wordless_[i])) &&
               atWord_[i] && ends_[i] == -2;
    }

    // What the lines decide only as a whole: numbers over a cut, digit groups parted at one, text
    // indented deep beside an empty field.
    bool laterFit() const { return numbersOverFit() && groupsFit() && (!deepAlone_ || padded()); }

    // Whether every line is as long as the header line, as this layout pads them (optimised,
    // the header line's last name takes one column more than its values).
    bool padded() const {
        return lineSize_ == headerSize_ || (blankSeparated_ && lineSize_ >= 0 && lineSize_ + 1 == headerSize_);
    }

    // Whether each word reading as one number over a cut is two values: where it reaches under
    // the word of the field before in some line, or where the field before is a column at its
    // word or of lone values up to the cut, and the field after a column at its word or of lone
    // values up to its last column, under a name that does not end where all its values end;
    // each so in some line where nothing runs over the cut.
    // A report's column that a value runs into from the left has its name right-aligned or
    // centred over it, and a blank before the next column.
    bool numbersOverFit() const {
        for (size_t i = 0; i + 1 < words_.size(); ++i) {
            if (!numberOver_[i] || underWord_[i]) continue;
            // each side a column of its own where nothing runs over the cut, not only by the
            // values that do (a text at its word is one whatever its end)
            const bool before = atWordAll(i) || (fullRight(i) && aloneEnd_[i]);
            const bool after = ((atWordAll(i + 1) && aloneAt_[i + 1]) || (fullRight(i + 1) && aloneEnd_[i + 1])) &&
                               ends_[i + 1] != words_[i + 1].z;
            if (!before || !after) return false;
        }
        return true;
    }

    // Whether each number of digit groups parted at a cut is two values: where a number touches
    // a value over that cut in some other line, as no report writes its columns.
    bool groupsFit() const {
        for (size_t i = 0; i + 1 < words_.size(); ++i)
            if (groupsCut_[i] && !touched_[i]) return false;
        return true;
    }

    // Whether field k's indented text is a table's text kept with its leading blanks, as this
    // layout writes it: lines all as long as the header line, every such text one to three
    // columns after the word, all at one column, touching nothing after them, their ends
    // different (a lone one may as well be a report's value), and no character after a number,
    // date or logical in the field's last column (a field of width 1 without header word). A
    // report centres or right-aligns such a column, or drifts it by bytes, ending its lines at
    // different columns.
    bool keptBlanks(size_t k) const {
        const int lo = words_[k].a, at = indentAt_[k];
        if (!padded() || indentTouches_[k] || wordless_[k] || at < lo + 1 || at > lo + 3) return false;
        return ends_[k] == -2;
    }

    // Whether field k's values end at different columns, or, in the last field of lines padded
    // alike, end together before the lines' end and apart from the word: no column
    // right-aligned to the field's end or under a right-aligned name.
    bool endsApart(size_t k) const {
        if (ends_[k] == -2) return true;
        return k + 1 == words_.size() && padded() && ends_[k] >= 0 && ends_[k] < lineSize_ - 1 &&
               ends_[k] != words_[k].z;
    }

    // Every value of field k starts at its word.
    bool atWordAll(size_t k) const { return held_[k] == atWord_[k]; }
    // Every value of field k is one word ending at the field's last column: the column before
    // the next word, or the last of lines all as long as the header line.
    bool fullRight(size_t k) const {
        if (spaced_[k] || ends_[k] < 0) return false;
        return k + 1 < words_.size() ? ends_[k] == words_[k + 1].a - 1 : padded() && ends_[k] == lineSize_ - 1;
    }

    bool marked(int k) const { return k >= 0 && static_cast<size_t>(k) < used_.size() && used_[static_cast<size_t>(k)] == '*'; }

    std::vector<Span> words_;
    std::string used_;
    bool blankSeparated_;
    bool fits_ = false;
    int headerSize_ = 0;
    int lineSize_ = -1;              // the length of every line; -2 where they differ
    bool deepAlone_ = false;         // a text indented by three blanks or more, the next field empty
    bool textCrossed_ = false;       // a word of text runs on into text over a cut
    long firstColumn_ = 0;           // the first line with a character in a wordless first column
    long afterLogical_ = 0;          // the first line with a character touching a logical in its field
    long aloneFirst_ = 0;            // the first line with a character alone in a wordless first column
    long letterFirst_ = 0;           // ... with a letter alone there
    bool atOne_ = false;             // a line with its first column blank and its second not
    int lastEnd_ = -1;               // where the last field's values that start after its word end
    std::vector<bool> beforeLast_;   // by field: a value ends one column before the field's last
    std::vector<bool> besideEmpty_;  // by field: ... or two, a field of no width written after it
    std::vector<int> ends_;          // by field: the column its values end at; -2 where they differ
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
};

std::vector<std::string_view> words(std::string_view line) { return FASTTOKENWHITEVIEWS(line, " ", SIZE_MAX); }

// Hands every line from the reader's position on to `take`, with progress, events and cancel,
// until `take` has seen what it needs. False when cancelled.
template <class Take>
bool scanLines(LineReader& reader, RunContext& context, Take take) {
    std::string line;
    while (reader.nextAnalysis(line)) {
        if (take(std::string_view(line)))
            return true;
        if (context.progressTimeOk())
            context.progressUpdate(static_cast<double>(reader.position()));
        context.pump();
        if (context.cancelled())
            return false;
    }
    return true;
}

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

// Two readings that keep every value whole: message 144 with the first line that shows them
// apart, the header word of the field in doubt and the two columns it may start at.
void tellTwoReadings(AnalysisResult& r, const HeaderColumns::Whole& whole, std::string_view header) {
    r.message = 144;
    r.record = whole.line;
    r.field = std::string(words(header)[whole.boundary + 1]);
    r.first = whole.first + 1;
    r.second = whole.second + 1;
}

// Drops the entries from the first one without a start on.
void cutAtMissingStart(AnalysisResult& r) {
    auto it = std::find(r.pos.begin(), r.pos.end(), 0);
    const size_t keep = static_cast<size_t>(it - r.pos.begin());
    r.pos.resize(keep);
    r.len.resize(std::min(keep, r.len.size()));
    r.structure.resize(std::min(keep, r.structure.size()));
}

// A line's bytes from column a up to z (kOpen: the line's end), without their outer blanks.
std::string_view partOf(std::string_view line, int a, int z) {
    const size_t s = std::min(static_cast<size_t>(a), line.size());
    const size_t e = z == kOpen ? line.size() : std::min(static_cast<size_t>(z), line.size());
    std::string_view v = line.substr(s, e - s);
    const size_t first = v.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return v.substr(first, v.find_last_not_of(' ') - first + 1);
}

// One value is written as words joined by single blanks; two blanks or more part two values.
bool holdsTwoValues(std::string_view v) { return v.find("  ") != std::string_view::npos; }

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

void struct2Array(std::string_view line, FieldStructure& structure, std::vector<int>& pos, std::vector<int>& len,
                  bool headerMode, bool blankSeparated, std::vector<NameChange>* renamed) {
    const size_t n = pos.size();
    len.resize(n);
    if (structure.size() < n)
        structure.resize(n);
    // one walk over the line instead of a search per word
    std::vector<std::string_view> ws = words(line);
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

namespace {

// `rowNumbered` receives the first line whose row number, of a column without a header word left
// of the first one, a reading would join to the value after it (0 where the lines hold none).
AnalysisResult analyseSdfLines(LineReader& reader, const Options& o, RunContext& context, long* rowNumbered = nullptr) {
    AnalysisResult r;
    context.progressStart();
    context.progressSetMax(static_cast<double>(reader.size()));

    enum class Way { Given, Header, Mask } way;
    std::string line;
    if (o.inLenGiven && !o.inLengths.empty()) {
        way = Way::Given;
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
    } else if (o.inHeader) {
        way = Way::Header;
        reader.nextAnalysis(line);
        const size_t n = words(line).size();
        if (n == 0) {
            r.status = AnalysisStatus::Failed;
            r.message = 63;
            return r;
        }
        r.structure = makeStructNew(n);
        r.pos.resize(n);
        r.len.resize(n);
        struct2Array(line, r.structure, r.pos, r.len, true, o.inBlank, &r.renamed);
        cutAtMissingStart(r);
        // Values need not start under their word: right-aligned ones start before it. The
        // data lines decide where each field really starts.
        const std::string header = line;
        HeaderColumns columns(header);
        WrittenReading written(header, o.inBlank);
        if (!scanLines(reader, context, [&](std::string_view l) {
                if (l.find_first_not_of(' ') == std::string_view::npos) return false;
                columns.add(l, static_cast<long>(reader.lines()));
                written.add(l, static_cast<long>(reader.lines()));
                return false;
            })) {
            r.status = AnalysisStatus::Cancelled;
            return r;
        }
        // A file laid out as this program writes it with its header line is read so; a
        // character in the column of a field written without header word is refused with its
        // line, never joined to the value before it.
        if (columns.columns() > 1 || written.firstColumn()) {
            if (const long line = written.wordless()) {
                r.status = AnalysisStatus::Failed;
                r.message = 147;
                r.record = line;
                return r;
            }
        }
        const bool writtenFits = columns.columns() > 1 && written.fits();
        // Where the layout this program writes shows itself only by words of text running on
        // into text over its cuts, a plain reading, which keeps every value whole, goes first.
        const bool writtenWeak = writtenFits && written.textCrossed();
        // A plain table is read as its bands show; where the lines leave two plain readings,
        // the file is refused with the first line that shows them apart.
        PlainReadings plain(columns);
        if ((!writtenFits || writtenWeak) && plain.weighs()) {
            if (!reader.rewind() || !reader.nextAnalysis(line)) {
                r.status = AnalysisStatus::Failed;
                r.message = 25;
                return r;
            }
            if (!scanLines(reader, context, [&](std::string_view l) {
                    if (l.find_first_not_of(' ') != std::string_view::npos) plain.add(l, static_cast<long>(reader.lines()));
                    return false;
                })) {
                r.status = AnalysisStatus::Cancelled;
                return r;
            }
            if (reader.readFailed()) {
                r.status = AnalysisStatus::Failed;
                r.message = 25;
                return r;
            }
            if (rowNumbered) *rowNumbered = plain.columnWithoutWord(kOpen);
        }
        PlainReadings::Outcome plainOut = writtenFits && !writtenWeak ? PlainReadings::Outcome{} : plain.settle();
        const bool asWritten = writtenFits && (!writtenWeak || plainOut.readings == 0);
        if (asWritten) {
            plainOut.readings = 1;
            plainOut.cuts = written.cuts();
        }
        if (plainOut.readings > 1) {
            r.status = AnalysisStatus::Failed;
            tellTwoReadings(r, columns.apart(plainOut.cuts, plainOut.other), header);
            return r;
        }
        std::vector<int> cuts = plainOut.cuts;
        if (plainOut.readings == 1 && !asWritten) {
            // The plain reading chooses each boundary's run; within it the alignments' cut
            // stands, so that the fields keep the widths they give (a right-aligned number
            // keeps its leading blanks and the width of its column).
            const HeaderColumns::Outcome settled = columns.settle();
            const std::vector<int> aligned = settled.ok ? settled.cuts : columns.oldCuts();
            for (size_t b = 0; b < cuts.size() && b < aligned.size(); ++b)
                if (columns.cutAlike(aligned[b], cuts[b])) cuts[b] = aligned[b];
            // no field may lose its place to its neighbour's
            for (size_t b = 1; b < cuts.size(); ++b)
                if (cuts[b] <= cuts[b - 1]) cuts = plainOut.cuts;
        }
        if (plainOut.readings == 0) {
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
            return r;
        }
        if (repair == Repair::Failed) {
            r.status = AnalysisStatus::Failed;
            r.message = 25;
            return r;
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
        const auto judge = [&]() {
            if (whole.readings == 1) {
                // The alignments' cuts where they read alike: the fields keep the widths they give.
                if (!columns.readAlike(whole.cuts, cuts)) cuts = whole.cuts;
            } else if ((noneFits || repair == Repair::Refused) && whole.readings > 1) {
                r.status = AnalysisStatus::Failed;
                tellTwoReadings(r, whole, header);
                return Verdict::Stopped;
            } else if (noneFits) {
                // Read again up to the line that shows where no boundary fits.
                HeaderColumns probe(header);
                if (reader.rewind() && reader.nextAnalysis(line))
                    r.record = scanHeaderColumns(reader, context, probe, &settled) ? reader.lines() : 0;
                return Verdict::Refused;
            } else if (repair == Repair::Refused) {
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
                if (reader.rewind() && reader.nextAnalysis(line) && scanLines(reader, context, [&](std::string_view l) {
                        return columns.strayWord(l, cuts);
                    }))
                    r.record = reader.lines();
                return Verdict::Refused;
            }
            return Verdict::Read;
        };
        const Verdict verdict = judge();
        if (verdict == Verdict::Stopped) return r;
        // Only where nothing else reads the table whole may a column hold no value in any line
        // (a column left empty): a column that can hold values keeps them. Where the table
        // would be refused, the one reading with such a column that takes no other column's
        // values' place is the table's. Where the alignments read words one blank apart as two
        // values and any reading with such a column keeps them one ("Ü Łódź Jérôme" right-
        // aligned beside a column empty in every line, or its "Ü" that column's), the lines
        // leave two readings.
        if (verdict == Verdict::Refused) {
            const HeaderColumns::Whole empty =
                whole.readings == 0 ? columns.wholeReadings(HeaderColumns::Empty::Shown) : HeaderColumns::Whole{};
            if (empty.readings == 1 && columns.wordsUnderTheirHeaders(empty.cuts)) {
                r.record = 0;
                cuts = empty.cuts;
            } else {
                r.status = AnalysisStatus::Failed;
                r.message = 101;
                if (empty.readings > 1) tellTwoReadings(r, empty, header);
                return r;
            }
        } else if (whole.readings == 0 && columns.cutsAValue(cuts)) {
            const HeaderColumns::Whole empty = columns.wholeReadings(HeaderColumns::Empty::Any);
            if (empty.readings > 1 || (empty.readings == 1 && !columns.readAlike(empty.cuts, cuts))) {
                r.status = AnalysisStatus::Failed;
                tellTwoReadings(r, empty.readings > 1 ? empty : columns.apart(cuts, empty.cuts), header);
                return r;
            }
        }
        }
        // A column without a header word left of the first one (a row number) joined to the
        // first field's values is no reading of the table.
        if (const long joined = plain.columnWithoutWord(cuts.empty() ? kOpen : cuts[0])) {
            r.status = AnalysisStatus::Failed;
            r.message = 147;
            r.record = joined;
            return r;
        }
        columns.fields(cuts, r.pos, r.len, r.structure, header.size(), o.inBlank);
        // Written plain, a first field of width 1 without header word that is blank in every
        // line is no part of the first named field.
        if (asWritten && !r.pos.empty()) {
            const int lead = written.blankLead();
            if (lead > 0 && r.len[0] > lead) {
                r.pos[0] += lead;
                r.len[0] -= lead;
                r.structure[0].length = r.len[0];
            }
        }
        if (reader.readFailed() || !reader.rewind()) {
            r.status = AnalysisStatus::Failed;
            r.message = 25;
            return r;
        }
    } else {
        way = Way::Mask;
        std::string mask;
        if (!scanLines(reader, context, [&](std::string_view l) {
                addToColumnMask(l, mask);
                return false;
            })) {
            r.status = AnalysisStatus::Cancelled;
            return r;
        }
        context.progressFinish();
        if (reader.readFailed() || !reader.rewind()) {
            r.status = AnalysisStatus::Failed;
            r.message = 25;
            return r;
        }
        const size_t n = words(mask).size();
        if (n == 0) {
            r.status = AnalysisStatus::Failed;
            r.message = 63;
            return r;
        }
        r.structure = makeStructNew(n);
        r.pos.resize(n);
        r.len.resize(n);
        struct2Array(mask, r.structure, r.pos, r.len, false, o.inBlank);
        cutAtMissingStart(r);
    }

    // Type pass.
    if (o.inHeader)
        reader.nextAnalysis(line);
    const size_t n = r.structure.size();
    std::vector<NumberWidth> widths(n);
    std::vector<int> blankWidth(n, 0);  // the widest value of blanks only, which text still holds
    // Each field's values without their trailing blanks: where they all end at one column and
    // some start after the field's first column, or two values or more end there, the column is
    // right-aligned, and the blanks
    // after its values are the run between it and the next field (or the blanks a line is
    // padded with after the last), not part of a left-aligned value (a right-aligned number
    // stays a number, whether or not a blank is written between the fields).
    struct RightAligned {
        FieldDef def;
        NumberWidth width;
        int end = -1;  // -2 once two values end at different columns
        bool indented = false;
        int values = 0;
    };
    std::vector<RightAligned> right(way == Way::Header ? n : 0);
    while (nextSdfRecord(reader, line, true)) {
        for (size_t i = 0; i < n; ++i) {
            const size_t start = static_cast<size_t>(r.pos[i] - 1);
            std::string_view v;
            if (start < line.size())
                v = i + 1 < n ? std::string_view(line).substr(start, static_cast<size_t>(r.len[i]))
                              : std::string_view(line).substr(start);
            FieldDef& f = r.structure[i];
            // Blanks are the absence of a value in a fixed-width column, not a number 0: they
            // neither type the column nor widen a number (a column that holds nothing else
            // stays untyped and becomes text). A column beyond the end of a shorter line (its
            // trailing blanks stripped, as most writers leave a line) is blank as well.
            if (v.find_first_not_of(' ') == std::string_view::npos) {
                if (f.type != "C") {
                    blankWidth[i] = std::max(blankWidth[i], static_cast<int>(v.size()));
                    r.len[i] = std::max(r.len[i], static_cast<int>(v.size()));
                    continue;
                }
            } else {
                inferFieldType(v, f, o.inDecComma);
                if (i < right.size()) {
                    RightAligned& e = right[i];
                    const size_t last = v.find_last_not_of(' ');
                    e.end = e.end == -1 || e.end == static_cast<int>(last) ? static_cast<int>(last) : -2;
                    e.indented = e.indented || v[0] == ' ';
                    ++e.values;
                    inferFieldType(v.substr(0, last + 1), e.def, o.inDecComma);
                    inferFieldLength(v.substr(0, last + 1), e.def, e.width, o.inDecComma);
                }
            }
            if (way == Way::Mask || i + 1 == n)
                inferFieldLength(v, f, widths[i], o.inDecComma);
            else if (f.type == "N")
                // the column keeps its width, but a number needs its decimals
                inferFieldLength(v, f, widths[i], o.inDecComma);
            r.len[i] = std::max(r.len[i], static_cast<int>(v.size()));
        }
        if (context.progressTimeOk())
            context.progressUpdate(static_cast<double>(reader.position()));
        context.pump();
        if (context.cancelled()) {
            r.status = AnalysisStatus::Cancelled;
            return r;
        }
    }
    if (reader.readFailed() || !reader.rewind()) {
        r.status = AnalysisStatus::Failed;
        r.message = 25;
        return r;
    }
    for (size_t i = 0; i < right.size(); ++i) {
        const RightAligned& e = right[i];
        FieldDef& f = r.structure[i];
        if (f.type == "C" && e.end >= 0 && (e.indented || e.values > 1) && e.end + 1 < r.len[i] &&
            (e.def.type == "N" || e.def.type == "D")) {
            r.len[i] = e.end + 1;
            f.type = e.def.type;
            f.decimals = e.def.type == "N" ? e.def.decimals : 0;
            f.length = e.def.type == "N" ? std::max(r.len[i], e.def.length) : r.len[i];
        } else if (f.type == "C" && e.def.type == "L") {
            // ".T." and ".F." followed by blanks: logicals, however they are aligned
            f.type.assign(1, 'L');
            f.decimals = 0;
            f.length = 3;
        }
    }
    // A column whose length its values give, and that is text, holds its blank values too.
    for (size_t i = 0; i < n; ++i)
        if ((way == Way::Mask || i + 1 == n) && r.structure[i].type != "N" && r.structure[i].type != "D" &&
            r.structure[i].type != "L")
            r.structure[i].length = std::max(r.structure[i].length, blankWidth[i]);
    settleUntyped(r.structure);
    context.progressFinish();
    return r;
}

// The analysis of a few lines of the refused file alone (the header line's bytes, then each
// line's), read from memory in the file's encoding, as the file itself would be read.
AnalysisResult analyseLinesAlone(const std::string& bytes, const LineReader& like, const Options& o) {
    AnalysisResult r;
    r.status = AnalysisStatus::Failed;
    r.message = 25;
    const int fd = ::memfd_create("sdf-lines", MFD_CLOEXEC);
    if (fd < 0)
        return r;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (done == bytes.size() && ::lseek(fd, 0, SEEK_SET) == 0) {
        LineReader reader(fd, like.input(), like.working());
        r = analyseSdfLines(reader, o, nullRunContext());
    }
    win::CloseHandle(fd);
    return r;
}

// Lines are tried one by one within a work in proportion to that of the file's analysis, so
// that a huge refused file is refused about as fast as it is read: the bytes analysed in the
// tries, each counted with `kAloneCall` bytes more for its setting up, stay within
// `kAloneTimes` times the file's bytes and `kAloneFloor` bytes more. Counted in bytes, not in
// time, the line named is the same on every machine and under any load. Lines that mark a
// column no line before them marked are tried first, wherever they lie: a line that leaves no
// reading puts characters where the others leave a column blank. Pairs are tried over the
// first `kAloneLines` lines and `kAloneBytes` bytes only.
constexpr long kAloneLines = 2000;
constexpr int64_t kAloneBytes = 1 << 20;
constexpr int64_t kAloneTimes = 3;
constexpr int64_t kAloneFloor = int64_t{1} << 20;
constexpr int64_t kAloneCall = 1 << 10;
constexpr int64_t kWithoutBytes = int64_t{256} << 20;  // files read whole to try them without a line

// A refusal names lines that show it by themselves: the first line that the header line alone
// with it leaves without a reading (or with two), else the line the file's analysis named
// with the first other line that together with it does. Each is judged by the same analysis,
// and the message says what those lines leave: none (151) or two readings (144).
void nameRefusedLines(LineReader& reader, const Options& o, RunContext& context, AnalysisResult& r) {
    const long named = r.record;
    r.message = 151;  // what the file's own lines leave where no fewer lines show it
    int64_t budget = kAloneFloor;  // set to the file's share once its size is known
    const auto late = [&]() { return budget <= 0; };
    const auto analyse = [&](const std::string& text) {
        budget -= static_cast<int64_t>(text.size()) + kAloneCall;
        return analyseLinesAlone(text, reader, o);
    };
    struct Span {
        long line;
        int64_t start;
        bool novel;  // marks a column no line before it marked
    };
    std::vector<Span> spans;  // the lines, and after them where the next line starts
    std::string line, mask;
    if (!reader.rewind())
        return;
    while (reader.nextAnalysis(line)) {
        bool novel = false;
        if (mask.size() < line.size()) mask.resize(line.size(), ' ');
        for (size_t j = 0; j < line.size(); ++j)
            if (line[j] != ' ' && mask[j] == ' ') {
                mask[j] = '*';
                novel = true;
            }
        spans.push_back({reader.lines(), reader.lineStart(), novel});
    }
    if (reader.readFailed())
        return;
    if (spans.empty() || spans.back().start < reader.position())
        spans.push_back({reader.lines() + 1, reader.position(), false});
    if (spans.size() < 3)
        return;
    budget += kAloneTimes * spans.back().start;
    const auto bytesOf = [&](size_t i) {  // the line's bytes with its line end
        std::string b;
        const int64_t size = spans[i + 1].start - spans[i].start;
        b.resize(static_cast<size_t>(size));
        size_t got = 0;
        if (!win::SetFilePointer(reader.handle(), spans[i].start, win::FILE_BEGIN, nullptr) ||
            !win::ReadFile(reader.handle(), b.data(), b.size(), &got))
            got = 0;
        b.resize(got);
        return b;
    };
    const std::string header = bytesOf(0);
    const auto blank = [](const std::string& b) { return b.find_first_not_of(" \t\r\n", 0) == std::string::npos; };
    // Takes the refusal of the lines `lines` (their indexes, in order) if they are refused.
    const auto take = [&](const std::vector<size_t>& lines) {
        std::string text = header;
        for (size_t i : lines) {
            const std::string b = bytesOf(i);
            if (blank(b)) return false;
            text += b;
        }
        const AnalysisResult alone = analyse(text);
        if (alone.status != AnalysisStatus::Failed ||
            (alone.message != 101 && alone.message != 144 && alone.message != 147))
            return false;
        r.message = alone.message == 101 ? 151 : alone.message;
        r.field = alone.field;
        r.first = alone.first;
        r.second = alone.second;
        r.record = spans[lines[0]].line;
        r.record2 = lines.size() > 1 ? spans[lines[1]].line : 0;
        if (r.message != 151 && lines.size() > 1 && alone.record == 3)  // the line that shows it first
            std::swap(r.record, r.record2);
        return true;
    };
    const size_t count = spans.size() - 1;
    size_t without = 0;  // the line without which the file reads, where one is found
    // The line without which the file reads: of the lines that mark a new column, the last
    // first, each tried within the time.
    if (spans.back().start <= kWithoutBytes) {
        std::string all;
        all.resize(static_cast<size_t>(spans.back().start));
        size_t got = 0;
        if (win::SetFilePointer(reader.handle(), 0, win::FILE_BEGIN, nullptr) &&
            win::ReadFile(reader.handle(), all.data(), all.size(), &got) && got == all.size())
            for (size_t i = count; i-- > 1 && !late();) {
                if (!spans[i].novel) continue;
                context.pump();
                if (context.cancelled()) {
                    r.status = AnalysisStatus::Cancelled;
                    return;
                }
                const auto from = static_cast<size_t>(spans[i].start), to = static_cast<size_t>(spans[i + 1].start);
                std::string without = all.substr(0, from);
                without.append(all, to, std::string::npos);
                if (analyse(without).status != AnalysisStatus::Ok) continue;
                // what the line leaves with the header line alone, where it is refused so, else
                // with the first line before it with which it is
                if (take({i})) return;
                for (size_t j = 1; j < i && static_cast<long>(j) <= kAloneLines && !late(); ++j)
                    if (take({j, i})) return;
                // no fewer lines show it: other lines, each with the header line alone, may
                without = i;
                break;
            }
    }
    // The first line refused alone: the lines that mark a new column first, then the others.
    size_t first = 0;
    for (const bool novel : {true, false})
        for (size_t i = 1; i < count && !late(); ++i) {
            if (spans[i].novel != novel || (first && i >= first)) continue;
            context.pump();
            if (context.cancelled()) {
                r.status = AnalysisStatus::Cancelled;
                return;
            }
            if (take({i})) {
                if (!novel) return;  // every line before it was tried
                first = i;
                break;
            }
        }
    if (first) {
        // an earlier line that is not new may show it as well
        const AnalysisResult found = r;
        for (size_t i = 1; i < first && !late(); ++i)
            if (!spans[i].novel && take({i})) return;
        r = found;
        return;
    }
    r.message = 151;
    r.field.clear();
    r.first = r.second = 0;
    r.record = without ? spans[without].line : named;
    r.record2 = 0;
    // the line without which the file reads, with a line after it (those before it were
    // tried), else the line the analysis named with any other
    size_t k = without;
    for (size_t i = 1; i < count && !k; ++i)
        if (spans[i].line == named) k = i;
    if (!k)
        return;
    for (size_t i = without ? without + 1 : 1; i < count && static_cast<long>(i) <= kAloneLines && spans[i].start <= kAloneBytes && !late(); ++i) {
        context.pump();
        if (context.cancelled()) {
            r.status = AnalysisStatus::Cancelled;
            return;
        }
        if (i != k && take({std::min(i, k), std::max(i, k)}))
            return;
    }
}

}  // namespace

AnalysisResult analyseSdf(LineReader& reader, const Options& o, RunContext& context) {
    long rowNumbered = 0;
    AnalysisResult r = analyseSdfLines(reader, o, context, &rowNumbered);
    // Where every line begins with a row number apart from the rest and the lines leave no
    // reading, or two, that column without a header word is what the user is to be told of
    // (pandas' default index, R's row names): the reading of the rest does not help him.
    if (r.status == AnalysisStatus::Failed && (r.message == 101 || r.message == 144) && rowNumbered) {
        r.message = 147;
        r.record = rowNumbered;
        r.record2 = 0;
        r.field.clear();
        r.first = r.second = 0;
        return r;
    }
    if (r.status == AnalysisStatus::Failed && r.message == 101) {
        r.record2 = 0;
        nameRefusedLines(reader, o, context, r);
    }
    return r;
}

}  // namespace engine
