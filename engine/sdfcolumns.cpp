/*
 * Learns from the lines under a header line where each header word's field may begin. Each line's
 * words are matched against the header words, recording whether a column's values stand left- or
 * right-aligned under its word and what bounds each alignment sets on the boundaries on either
 * side. Masks of filled bytes and of bytes inside a word, together with the blanks that join a
 * value's words, tell which cuts part nothing. add() takes lines one at a time and merge() joins a
 * later stretch; settle() then walks the alignments forward and backward and places one cut per
 * boundary, or reports where the lines allow no reading or two. Each query recomputes the old cuts
 * and the used-byte counts through prepare().
 */
#include "engine/sdfcolumns.h"

#include <algorithm>

#include "engine/sdfbytes.h"
#include "engine/sdfstructure.h"

namespace engine::sdf {

// One fill flag and two alignment flags per header word, and a pair of ranges (kLeft, kRight) per
// boundary between neighbouring words; alignments start allowed and a line can only withdraw them.
HeaderColumns::HeaderColumns(std::string_view header) {
    spansOf(header, words_);
    const size_t n = words_.size();
    leftOk_.assign(n, true);
    rightOk_.assign(n, true);
    filled_.assign(n, false);
    // With no header word there is no boundary, and n - 1 would wrap around.
    const size_t b = n ? n - 1 : 0;
    fromLeft_.assign(b, {Range{}, Range{}});
    fromRight_.assign(b, {Range{}, Range{}});
}

// The cuts made by backing each header word's start off to a byte no line's word runs across, as
// prepare() computes them.
std::vector<int> HeaderColumns::oldCuts() const {
    prepare();
    return kOld_;
}

void HeaderColumns::add(std::string_view line, long number) {
    // a line that uses no column unused before is no column's first (lines count from 1)
    const bool fresh = markUsed(line, used_, false);
    markUsed(line, joined_, true);
    spansOf(line, spans_);
    if (fresh) addFirstUse(line, number);
    // The single blanks that join the words of one value, and where each such value begins.
    if (chainStart_.size() < line.size()) {
        chainStart_.resize(line.size(), -1);
        chainWords_.resize(line.size(), 0);
    }
    // Words one blank apart (a == previous z + 2) form a chain; the joining blank keeps, as the
    // largest over all lines, the chain's first column and the count of words before it: "New
    // York" at 0 gives the blank at 3 start 0 and one word.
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
    // reachRight_[j] is the index of the last word of j's chain, filled from the right so each
    // word takes its neighbour's answer; reachLeft_ is the first word of the chain, filled from
    // the left.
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
        // Blank means no word of the line reaches the header word's bytes; for the last column
        // only a line that ends before it counts, since any later word is still its value.
        const bool blank = p == count || (!last && spans_[static_cast<size_t>(p)].a > e);
        const bool startsAtWord = p < count && spans_[static_cast<size_t>(p)].a == s;
        // Under the last word, right-aligned also needs the line to end there, so a value running
        // past it is not taken as aligned.
        const bool endsAtWord =
            q < count && spans_[static_cast<size_t>(q)].z == e && (!last || q + 1 == count);
        // An alignment survives only while every line so far is blank under the word or aligned
        // that way.
        leftOk_[static_cast<size_t>(i)] = leftOk_[static_cast<size_t>(i)] && (blank || startsAtWord);
        rightOk_[static_cast<size_t>(i)] = rightOk_[static_cast<size_t>(i)] && (blank || endsAtWord);
        if (!blank) filled_[static_cast<size_t>(i)] = true;
        // before is the first byte after the word preceding p; after is word p's start; kOpen
        // leaves that side unbounded.
        const int before = p > 0 ? spans_[static_cast<size_t>(p - 1)].z + 1 : 0;
        const int after = p < count ? spans_[static_cast<size_t>(p)].a : kOpen;
        if (i + 1 < n) {  // the boundary after column i, as column i's values leave it
            auto& r = fromLeft_[static_cast<size_t>(i)];
            // Left-aligned at s: the cut after column i lies past the value's first word, and no
            // later than the word after the chain that may continue it.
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
            // Column i left-aligned or blank: its cut lies after the preceding word, and when
            // aligned it lies at s at the latest.
            if (startsAtWord || blank)
                r[kLeft].keep(before, startsAtWord ? s : kOpen);
            // Right-aligned: the value may stretch left over its chain, so the cut falls between
            // the end of the word before the chain and word q's start.
            if (endsAtWord) {
                const int c = reachLeft_[static_cast<size_t>(q)];
                r[kRight].keep(c > 0 ? spans_[static_cast<size_t>(c - 1)].z + 1 : 0, spans_[static_cast<size_t>(q)].a);
            } else if (blank) {
                r[kRight].keep(before, kOpen);
            }
        }
    }
}

// Every statistic of add() is of each line by itself (a mask, a least or most column, an
// alignment that every line keeps, the first line that shows something), so a later stretch's
// joins in.
void HeaderColumns::merge(const HeaderColumns& later, long offset) {
    addMask(used_, later.used_);
    addMask(joined_, later.joined_);
    const size_t n = words_.size();
    for (size_t i = 0; i < n; ++i) {
        leftOk_[i] = leftOk_[i] && later.leftOk_[i];
        rightOk_[i] = rightOk_[i] && later.rightOk_[i];
        filled_[i] = filled_[i] || later.filled_[i];
    }
    for (size_t b = 0; b < fromLeft_.size(); ++b)
        for (size_t x = 0; x < 2; ++x) {
            fromLeft_[b][x].keep(later.fromLeft_[b][x].lo, later.fromLeft_[b][x].hi);
            fromRight_[b][x].keep(later.fromRight_[b][x].lo, later.fromRight_[b][x].hi);
        }
    // The later stretch may have longer lines; grow the chain tables with the same fill values
    // add() uses.
    if (chainStart_.size() < later.chainStart_.size()) {
        chainStart_.resize(later.chainStart_.size(), -1);
        chainWords_.resize(later.chainStart_.size(), 0);
    }
    for (size_t j = 0; j < later.chainStart_.size(); ++j) {
        chainStart_[j] = std::max(chainStart_[j], later.chainStart_[j]);
        chainWords_[j] = std::max(chainWords_[j], later.chainWords_[j]);
    }
    if (firstUse_.size() < later.firstUse_.size()) firstUse_.resize(later.firstUse_.size(), 0);
    for (size_t j = 0; j < later.firstUse_.size(); ++j) firstLine(firstUse_[j], later.firstUse_[j], offset);
}

HeaderColumns::Outcome HeaderColumns::settle() const {
    Outcome out;
    const size_t n = words_.size();
    // With fewer than two header words there is nothing to place, and the Outcome is returned as
    // constructed.
    if (n < 2) return out;
    prepare();
    // fwd[i][x] holds where column i can take alignment x with alignments for every earlier column
    // that fit each boundary; bwd[i][x] is the same seen from the last column. Only pairs open
    // both ways lead to a reading.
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
    // A column that no alignment reaches means the lines allow no reading: report the boundary
    // before it and the alignments on either side.
    for (size_t i = 1; i < n; ++i) {
        if (fwd[i] == std::array<bool, 3>{false, false, false}) {
            out.ok = false;
            out.boundary = i - 1;
            out.leftAligns = fwd[i - 1];
            out.rightAligns = aligns(i);
            return out;
        }
    }
    // For each boundary, every alignment pair open from both ends yields a span of cuts. Cuts with
    // the same count of used bytes before them part every line alike, so they count as one and the
    // smallest is kept; a cut that parts lines differently makes a second reading.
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
                // The old cut counts only where it lies inside a span and parts no word.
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

// Finds the first boundary where two cut lists part lines differently, and the earliest line that
// fills a byte between those cuts: the first line that tells the readings apart. A zero in
// firstUse_ means no line filled that byte.
HeaderColumns::Whole HeaderColumns::apart(const std::vector<int>& a, const std::vector<int>& b) const {
    prepare();
    Whole out;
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

bool HeaderColumns::cutAlike(int a, int b) const {
    prepare();
    return prefix_[clampMask(a)] == prefix_[clampMask(b)];
}

bool HeaderColumns::readAlike(const std::vector<int>& a, const std::vector<int>& b) const {
    // Lists of different lengths give different field counts, so they never read alike.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!cutAlike(a[i], b[i])) return false;
    return true;
}

bool HeaderColumns::shows(const Outcome& failed, std::string_view line) const {
    // Two differing cuts: the line shows the failure exactly when it fills a byte between them.
    if (failed.first != failed.second) {
        // a word of this line lies between the two cuts
        const size_t from = static_cast<size_t>(failed.first);
        const size_t to = std::min(static_cast<size_t>(failed.second), line.size());
        for (size_t j = from; j < to; ++j)
            if (line[j] != ' ') return true;
        return false;
    }
    // Otherwise the answer rests on this object's statistics, not on `line`: true where no pair of
    // the alignments the failure kept fits its boundary.
    prepare();
    const size_t b = failed.boundary;
    for (int x : {kLeft, kRight, kOther})
        for (int y : {kLeft, kRight, kOther})
            if (failed.leftAligns[static_cast<size_t>(x)] && failed.rightAligns[static_cast<size_t>(y)] && fits(b, x, y))
                return false;
    return true;
}

void HeaderColumns::fields(const std::vector<int>& cuts, std::vector<int>& pos, std::vector<int>& len, FieldStructure& structure, size_t headerSize, bool blankSeparated) const {
    const size_t n = words_.size();
    pos.assign(n, 1);
    // pos is 1-based, so cuts {10} give pos {1, 11} and a first width of 10.
    for (size_t i = 1; i < n; ++i) pos[i] = cuts[i - 1] + 1;
    len.assign(n, 0);
    if (structure.size() < n) structure.resize(n);
    for (size_t i = 0; i < n; ++i) {
        int width;
        if (i + 1 < n) {
            width = pos[i + 1] - pos[i];
            const size_t before = static_cast<size_t>(pos[i + 1] - 2);
            // In a blank-separated file, a separator column that no line ever fills is left out of
            // the field before it: with cuts {10}, byte 9 never filled, the width is 9.
            if (blankSeparated && width > 1 && !(before < used_.size() && used_[before] == '*')) --width;
        } else {
            // The last field runs to the header line's end and is at least one byte wide:
            // headerSize 20 with pos 11 gives 10.
            width = std::max(static_cast<int>(headerSize) - pos[i] + 1, 1);
        }
        structure[i].length = width;
        len[i] = width;
    }
}

// Called only for a line that filled some byte never filled before; bytes already given a line
// number keep the earlier one.
void HeaderColumns::addFirstUse(std::string_view line, long number) {
    if (firstUse_.size() < line.size()) firstUse_.resize(line.size(), 0);
    for (const Span& w : spans_)
        for (int k = w.a; k <= w.z; ++k)
            if (!firstUse_[static_cast<size_t>(k)]) firstUse_[static_cast<size_t>(k)] = number;
}

int HeaderColumns::firstEndingFrom(int column) const {
    // Lower bound over word ends, which rise because the spans are in order.
    auto it = std::lower_bound(spans_.begin(), spans_.end(), column, [](const Span& w, int c) { return w.z < c; });
    return static_cast<int>(it - spans_.begin());
}

std::array<bool, 3> HeaderColumns::aligns(size_t i) const {
    std::array<bool, 3> a{false, false, false};
    for (int x : alignsOf(i)) a[static_cast<size_t>(x)] = true;
    return a;
}

std::vector<int> HeaderColumns::alignsOf(size_t i) const {
    std::vector<int> a;
    if (filled_[i] && leftOk_[i]) a.push_back(kLeft);
    if (filled_[i] && rightOk_[i]) a.push_back(kRight);
    // A column never filled, or whose values kept neither alignment, counts as kOther, which only
    // the header words bound.
    if (a.empty()) a.push_back(kOther);
    return a;
}

bool HeaderColumns::free(int k) const {
    // A negative cut is never free; a byte past every line is.
    return k < 0 ? false : !(static_cast<size_t>(k) < joined_.size() && joined_[static_cast<size_t>(k)] == '*');
}

Range HeaderColumns::rangeOf(size_t b, int x, int y, bool free) const {
    Range r;
    // Any cut lies after header word b's first byte and no later than header word b+1's last byte;
    // each aligned side adds the bounds its lines left.
    r.keep(words_[b].a + 1, words_[b + 1].z);
    if (x != kOther) r.keep(fromLeft_[b][static_cast<size_t>(x)].lo, fromLeft_[b][static_cast<size_t>(x)].hi);
    if (y != kOther) r.keep(fromRight_[b][static_cast<size_t>(y)].lo, fromRight_[b][static_cast<size_t>(y)].hi);
    else if (!free) r.keep(kOld_[b], kOld_[b]);
    return r;
}

bool HeaderColumns::marked(const std::string& mask, int k) const {
    return k >= 0 && static_cast<size_t>(k) < mask.size() && mask[static_cast<size_t>(k)] == '*';
}

bool HeaderColumns::cutAcross(size_t b, int x, int k) const {
    // A cut at a joining blank, or just after one, parts a value's words: any chain counts beside
    // an unaligned column, otherwise only one that begins past header word b.
    for (int j : {k, k - 1}) {
        if (j < 0 || static_cast<size_t>(j) >= chainStart_.size()) continue;
        const int start = chainStart_[static_cast<size_t>(j)];
        if (start >= 0 && (x == kOther || (start > words_[b].z && (j == k || k < words_[b + 1].a))))
            return true;
    }
    return false;
}

bool HeaderColumns::placeAcross(size_t b, int x, int& first, int& last) const {
    const Range r = rangeOf(b, x, kOther, true);
    const int from = std::max(words_[b].z + 1, r.lo);
    const int to = std::min(words_[b + 1].a - 1, r.hi == kOpen ? kOpen : r.hi - 1);
    first = last = -1;
    for (int j = from; j <= to;) {
        if (marked(used_, j)) {
            ++j;
            continue;
        }
        // A run of bytes that no line fills; j then points at the first filled byte after it,
        // where the next field would start.
        const int a = j;
        while (j <= to && !marked(used_, j)) ++j;
        if (j - a == 1 && static_cast<size_t>(a) < chainStart_.size() && chainStart_[static_cast<size_t>(a)] >= 0)
            continue;  // the blank inside a value
        if (prefix_[clampMask(a)] == prefix_[clampMask(words_[b].a)])
            continue;  // before every value of column b: it would leave the column empty
        // first and last bound the span of run ends that qualify.
        if (first < 0) first = j;
        last = j;
    }
    return first >= 0;
}

bool HeaderColumns::place(size_t b, int x, int y, int& first, int& last) const {
    // A column whose values all start under its word may still have one whose words begin
    // left of it: right of word b's last letter, or, beside a column that is not aligned,
    // more than one word of a value running up to it. Then it is no more aligned than a
    // centred one.
    const auto before = static_cast<size_t>(words_[b + 1].a - 1);
    // Column b+1 counts as left-aligned only if no chain ends at its word's start and begins past
    // word b, or, beside an unaligned column b, has more than one word.
    const bool leftAcross = y == kLeft && words_[b + 1].a > 0 && before < chainStart_.size() &&
                            chainStart_[before] >= 0 &&
                            (chainStart_[before] > words_[b].z || (x == kOther && chainWords_[before] > 1));
    // Such columns are placed only by runs no line fills, since the alignment ranges would cut
    // across the value.
    if ((y == kOther && cutAcross(b, x, kOld_[b])) || leftAcross) return placeAcross(b, x, first, last);
    const Range r = rangeOf(b, x, y);
    // Shrink the range from both ends to cuts that part no word; if none remains, this alignment
    // pair is impossible.
    first = r.lo;
    while (first <= r.hi && !free(first)) ++first;
    if (first > r.hi) return false;
    last = r.hi;
    while (last > first && !free(last)) --last;
    return true;
}

bool HeaderColumns::fits(size_t b, int x, int y) const {
    int k1, k2;
    return place(b, x, y, k1, k2);
}

// Recomputed on each query because add() and merge() change the masks. With header "qty     price"
// over "37527 5127.12", word "price" starts at 8; bytes 8 and 7 lie inside "5127.12", and byte 6
// is free, so the old cut is 6, never below the previous one.
void HeaderColumns::prepare() const {
    const size_t n = words_.size();
    kOld_.assign(n ? n - 1 : 0, 0);
    int previous = 0;
    for (size_t i = 1; i < n; ++i) {
        int k = words_[i].a;
        while (k > previous && !free(k)) --k;
        kOld_[i - 1] = k;
        previous = k;
    }
    // prefix_[k] counts filled bytes before k, so two cuts with equal counts have no filled byte
    // between them and part every line alike.
    prefix_.assign(used_.size() + 1, 0);
    for (size_t j = 0; j < used_.size(); ++j) prefix_[j + 1] = prefix_[j] + (used_[j] == '*');
}

}  // namespace engine::sdf
