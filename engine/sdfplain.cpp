#include "engine/sdfplain.h"

#include <algorithm>
#include <functional>

namespace engine::sdf {

PlainReadings::PlainReadings(const HeaderColumns& columns) : columns_(columns) {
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
    if (pairs > std::clamp(kPairsPerField * n, kLeastPairs, kMostPairs)) return;
    fits_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t left = i == 0 ? 1 : runs_[i - 1].size(), right = i + 1 == n ? 1 : runs_[i].size();
        fits_[i].assign(left * right, Fit{});
    }
    weighed_ = true;
}

void PlainReadings::add(std::string_view line, long number) {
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
            if (lastRow_ == kRowBefore)
                firstRow_ = row;
            else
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
    for (size_t j = 1; j < count; ++j)
        doubles_[j] = doubles_[j - 1] + (spans_[j].a - spans_[j - 1].z - 1 > kReportGap);
    wordsOf(line, spans_, words_);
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
                const ValueShape shape = shapeOf(&words_[p], q - p);
                if (q - p > 1 && words_[q - 1].kind == Kind::Number) ++f.numberEnded, f.groupsEnded += shape.kind == 3;
                const bool dateTime = dateTimeEnds(&words_[q - 1], q - p);
                if (q - p > (dateTime ? 2u : 1u) && (words_[q - 1].kind == Kind::Date || dateTime)) ++f.dateEnded;
                if (!emptyMark(line.substr(static_cast<size_t>(a), static_cast<size_t>(z - a + 1)))) {
                    f.k.add(shape);
                    if (words_[q - 1].kind != Kind::Text || dateTime) ++f.typedEnded;
                    if (q < count && spans_[q].a == z + 2) ++f.besideNext, f.severalBeside += q - p > 1;
                    if (q - p > 1) {
                        ++f.several;
                        f.severalMostA = std::max(f.severalMostA, a);
                        f.severalLeastZ = std::min(f.severalLeastZ, z);
                    } else {
                        f.aloneLeastA = std::min(f.aloneLeastA, a);
                    }
                }
                // a number of digit groups cut between two of them
                if (words_[p].group & kGroup && p > 0 && spans_[p - 1].z + 2 == spans_[p].a && words_[p - 1].group & kLead)
                    ++f.groupsCut;
            }
        }
    }
}

// Each band's statistics are of each line by itself; the row numbers count up over the
// stretches as within each.
void PlainReadings::merge(const PlainReadings& later, long offset) {
    if (leftEnd_ >= 0 && everyLineLeft_) {
        if (!later.everyLineLeft_) {
            everyLineLeft_ = false;
        } else if (later.firstRow_ >= 0) {
            everyLineLeft_ = lastRow_ < 0 ? later.firstRow_ <= 1 : later.firstRow_ > lastRow_;
            lastRow_ = later.lastRow_;
            if (firstAfterLeft_.size() < later.firstAfterLeft_.size())
                firstAfterLeft_.resize(later.firstAfterLeft_.size(), 0);
            for (size_t k = 0; k < later.firstAfterLeft_.size(); ++k)
                firstLine(firstAfterLeft_[k], later.firstAfterLeft_[k], offset);
        }
    }
    if (!weighed_) return;
    for (size_t i = 0; i < fits_.size(); ++i)
        for (size_t j = 0; j < fits_[i].size(); ++j) {
            Fit& f = fits_[i][j];
            const Fit& g = later.fits_[i][j];
            firstLine(f.joined, g.joined, offset);
            f.loose = f.loose && g.loose;
            f.k.merge(g.k);
            f.groupsCut += g.groupsCut;
            f.numberEnded += g.numberEnded;
            f.groupsEnded += g.groupsEnded;
            f.dateEnded += g.dateEnded;
            f.typedEnded += g.typedEnded;
            f.besideNext += g.besideNext;
            f.severalBeside += g.severalBeside;
            f.several += g.several;
            f.severalMostA = std::max(f.severalMostA, g.severalMostA);
            f.severalLeastZ = std::min(f.severalLeastZ, g.severalLeastZ);
            f.aloneLeastA = std::min(f.aloneLeastA, g.aloneLeastA);
            f.values = std::min(f.values + g.values, 2);
            f.fromWord = f.fromWord && g.fromWord;
            f.toWord = f.toWord && g.toWord;
            f.onWord = f.onWord && g.onWord;
            f.leastA = std::min(f.leastA, g.leastA);
            f.mostA = std::max(f.mostA, g.mostA);
            f.leastZ = std::min(f.leastZ, g.leastZ);
            f.mostZ = std::max(f.mostZ, g.mostZ);
            f.leastMid = std::min(f.leastMid, g.leastMid);
            f.mostMid = std::max(f.mostMid, g.mostMid);
        }
}

PlainReadings::Outcome PlainReadings::settle() const {
    if (!weighed_) return {};
    Outcome out = settle(false);
    if (out.readings != 1 || !fewBesideNext()) return out;
    // A band that stands with its word by a few values beside the next band's is as likely an
    // empty one, and no term tells which (a name's first word or a tag): where the readings so
    // weighed read otherwise, the file shows two readings.
    const Outcome empty = settle(true);
    if (empty.readings == 1 && empty.cuts == out.cuts) return out;
    out.readings = 2;
    out.other = empty.readings == 1 ? empty.cuts : empty.other;
    out.term = "a band of a few values beside the next band's, read with them or as empty";
    return out;
}

bool PlainReadings::fewBesideNext() const {
    for (size_t i = 0; i + 1 < fits_.size(); ++i)
        for (const Fit& f : fits_[i])
            if (f.beside()) return true;
    return false;
}

PlainReadings::Outcome PlainReadings::settle(bool fewAsEmpty) const {
    Outcome out;
    for (const Standing least : {Standing::WithWord, Standing::OwnColumn, Standing::Loose}) {
        out = count(least, fewAsEmpty);
        out.standing = least == Standing::WithWord ? "with their words" : least == Standing::OwnColumn ? "in columns of their own" : "loose";
        out.standingRank = least == Standing::WithWord ? 3 : least == Standing::OwnColumn ? 2 : 1;
        if (out.readings) {
            // Where no other reading stands as well, the standing decided.
            if (out.term.empty()) out.term = out.hasNext ? "" : std::string("standing ") + out.standing;
            return out;
        }
    }
    return out;
}

int64_t PlainReadings::kindsCost(const std::vector<int>& cuts) const {
    const size_t n = fits_.size();
    if (!weighed_ || cuts.size() + 1 != n) return 0;
    std::vector<size_t> at(cuts.size(), 0);
    for (size_t b = 0; b < cuts.size(); ++b)
        for (size_t r = 0; r < runs_[b].size(); ++r)
            if (runs_[b][r].hi + 1 == cuts[b]) at[b] = r;
    int64_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += fitOf(i, i == 0 ? 0 : at[i - 1], i + 1 == n ? 0 : at[i]).k.cost();
    return sum;
}

long PlainReadings::columnWithoutWord(int cut) const {
    if (leftEnd_ < 0 || !everyLineLeft_) return 0;
    long first = 0;
    for (size_t k = static_cast<size_t>(leftEnd_); k < firstAfterLeft_.size() && static_cast<int>(k) < cut; ++k)
        if (firstAfterLeft_[k] && (!first || firstAfterLeft_[k] < first)) first = firstAfterLeft_[k];
    return first;
}

size_t PlainReadings::firstFrom(int column) const {
    auto it = std::lower_bound(spans_.begin(), spans_.end(), column, [](const Span& w, int c) { return w.a < c; });
    return static_cast<size_t>(it - spans_.begin());
}

// A band with no value lies with its word, except beside a band whose values (two or more, not
// from that band's word) the words before a run of columns blank in every line of the boundary
// between the two may as well belong to: values all left of such a run ("Bert Park" under
// "place                 NAME", the run after it), or values of several words all reaching
// across one, those of one word right of it, where there are three values or more or all end in
// a number or a date under their word's last letter ("     Anna Smith 3649.91" under
// "name              price": names right-aligned under a word flush left, beside the prices).
// Such an empty band is as likely as a column whose values stand apart from their word, and
// stands so; the kinds and the values ending in a number then tell the readings apart. With
// `fewAsEmpty`, so does a band whose values, in at most half as many lines as the next band's,
// each stand one blank before that band's value, where those values all reach across such a
// run, end in a number or a date that the run parts from the words before it, and the band up
// to that run holds values of several words in other lines too: "Jurgen" under "CLIENT" beside
// "Fischer Taylor 784.63", the one name of a column right-aligned under a word flush left that
// is as long as the word, or a tag beside "Li EUR 992.76" where "EUR" belongs to the amount.
PlainReadings::Standing PlainReadings::standingOf(size_t i, size_t l, size_t r, bool fewAsEmpty) const {
    const Fit& own = fitOf(i, l, r);
    const Standing s = own.standing();
    // a band that holds two values in a line is no band, whatever it holds elsewhere
    if (s == Standing::None) return s;
    const size_t n = fits_.size();
    const int64_t held = own.k.count();
    if ((own.values != 0 && !(fewAsEmpty && own.beside())) || i + 1 == n) return s;
    // Cut at run `k`, the next band holds numbers or dates alone (a date with its time of day).
    const auto typedAfter = [&](size_t k, size_t rr) {
        const ColumnKinds& g = fitOf(i + 1, k, rr).k;
        return g.count() > 0 && g.kinds[0] + g.kinds[1] == g.count();
    };
    for (size_t rr = 0; rr < (i + 2 == n ? 1 : runs_[i + 1].size()); ++rr) {
        const Fit& f = fitOf(i + 1, r, rr);
        if (f.values < 2 || f.fromWord) continue;
        const int64_t values = f.k.count();
        if (own.values != 0 && 2 * held > values) continue;
        const bool typedEnds = f.numberEnded + f.dateEnded >= 1 && f.typedEnded == values;
        const bool typed = f.toWord && typedEnds;
        // right-aligned at one column, under its word or not (pandas' headers set flush left
        // end a column after the numbers)
        const bool typedRight = (f.toWord || f.leastZ == f.mostZ) && typedEnds;
        for (size_t k = r + 1; k < runs_[i].size(); ++k) {
            const Run& run = runs_[i][k];
            const bool before = run.lo > f.mostZ;
            const bool across = f.severalMostA >= 0 && run.lo > f.severalMostA && run.hi < f.severalLeastZ &&
                                run.hi < f.aloneLeastA;
            const bool asEmpty = own.values == 0
                                     ? before || (across && (typed || values >= 3))
                                     : across && typedRight && typedAfter(k, rr) && fitOf(i, l, k).several > held;
            if (asEmpty) return Standing::OwnColumn;
        }
    }
    return s;
}

const PlainReadings::Fit& PlainReadings::fitOf(size_t i, size_t l, size_t r) const {
    return fits_[i][l * (i + 1 == fits_.size() ? 1 : runs_[i].size()) + r];
}

// Among readings whose bands all stand so, a field's column as a whole decides: the fewest
// values whose kind (number, date, text, number of digit groups) differs from most of their
// column's ("2 799" among whole numbers, where "Tea Pot 2" reads as text and "799" as a
// number); then the fewest bands that stand only as columns of their own and values that a
// number or a date leads into words ("22 Dorothea" beside "Maria") or, where numbers carry a
// decimal comma, that cut a number between its digit groups ("234 567" after "Maria 1");
// loose readings are weighed by their kinds only. Three counts in one: values of odd kinds,
// then the rest, then right-aligned values ending in a number or a date (`Fit::numberEnding`), each
// deciding only where those before it are equal.
PlainReadings::Cost PlainReadings::costOf(size_t i, size_t l, size_t r, Standing least, bool fewAsEmpty) const {
    const Fit& f = fitOf(i, l, r);
    const Cost odd = static_cast<Cost>(f.k.odd()) << 80;
    if (least == Standing::Loose) return odd;
    const int64_t ownColumn = standingOf(i, l, r, fewAsEmpty) == Standing::OwnColumn ? 1 : 0;
    return odd + (static_cast<Cost>(ownColumn + f.k.led + (f.k.comma ? f.groupsCut : 0)) << 40) + f.numberEnding();
}

std::array<int64_t, 3> PlainReadings::tiers(Cost c) {
    const Cost mask = (static_cast<Cost>(1) << 40) - 1;
    return {static_cast<int64_t>(c >> 80), static_cast<int64_t>((c >> 40) & mask), static_cast<int64_t>(c & mask)};
}

// Of exactly two readings in both of which values lie apart from their header words, one
// whose values lie far nearer them (counted in columns between each word and its band's
// values: more than three times as near, and by more than two) is the table's: a column of
// values flush one column right of a word and six left of the next is the first's, one three
// columns from each word or one from one and three from the other is refused. Of two whose
// bands lie with their words, one of bands all flush with them is the table's against one
// that mixes bands centred on their words by chance with flush ones.
bool PlainReadings::oneOfTwo(Standing least, bool fewAsEmpty, const std::vector<std::vector<Best>>& before,
                             const std::vector<std::vector<Best>>& after, Cost best, Outcome& out) const {
    const size_t n = fits_.size();
    const auto ok = [&](size_t i, size_t l, size_t r) { return standingOf(i, l, r, fewAsEmpty) >= least; };
    const auto cost = [&](size_t i, size_t l, size_t r) { return costOf(i, l, r, least, fewAsEmpty); };
    const auto onBest = [&](size_t b, size_t r) {
        return before[b][r].count && after[b][r].count && before[b][r].cost + after[b][r].cost == best;
    };
    std::vector<std::vector<size_t>> paths;
    std::vector<size_t> path;
    const std::function<void(size_t, Cost)> walk = [&](size_t b, Cost spent) {
        if (b + 1 == n) {
            if (ok(n - 1, path.back(), 0) && spent + cost(n - 1, path.back(), 0) == best) paths.push_back(path);
            return;
        }
        for (size_t r = 0; r < runs_[b].size() && paths.size() < 3; ++r) {
            const size_t l = b == 0 ? 0 : path.back();
            if (!onBest(b, r) || !ok(b, l, r) || spent + cost(b, l, r) + after[b][r].cost != best) continue;
            path.push_back(r);
            walk(b + 1, spent + cost(b, l, r));
            path.pop_back();
        }
    };
    walk(0, 0);
    if (paths.size() != 2) return false;
    const auto apart = [&](const std::vector<size_t>& runs) {
        int64_t sum = 0;
        for (size_t i = 0; i < n; ++i) {
            const size_t l = i == 0 ? 0 : runs[i - 1], r = i + 1 == n ? 0 : runs[i];
            sum += fitOf(i, l, r).apart(columns_.wordStart(i), columns_.wordEnd(i));
        }
        return sum;
    };
    const int64_t first = apart(paths[0]), second = apart(paths[1]);
    const auto farNearer = [](int64_t near, int64_t far) { return near > 0 && far > 3 * near + 2; };
    const std::vector<size_t>* taken = nullptr;
    if (farNearer(first, second) || farNearer(second, first)) {
        taken = farNearer(first, second) ? &paths[0] : &paths[1];
        out.term = "values far nearer their words";
    } else if (least == Standing::WithWord) {
        // A writer sets its words flush with one side of their columns, or centres them: a
        // reading with bands that lie with their words only centred beside others only flush
        // is no one writer's (a word centred by chance over dates and times of one width), where
        // the other reading's bands all lie flush with theirs. A reading of bands all centred is
        // a writer's as well (psql and Python centre their words), and pandas sets a word over
        // numbers one column in from its column's start, as centred by chance; in a line alone
        // any band is as likely either, so bands of one value tell nothing. Where the flush one
        // holds a value of several words one blank before the next band's, its last word not
        // under its word's last letter, that word may as well be the next value's ("late until" |
        // "20.12.2020" for "late" | "until 20.12.2020", a reading that costs more): both may be
        // wrong, and the file is refused.
        const auto lie = [&](const std::vector<size_t>& runs, bool& centred, bool& flush) {
            centred = flush = false;
            for (size_t i = 0; i < n; ++i) {
                const Fit& f = fitOf(i, i == 0 ? 0 : runs[i - 1], i + 1 == n ? 0 : runs[i]);
                if (f.values < 2) continue;
                centred = centred || (f.onWord && !f.fromWord && !f.toWord);
                flush = flush || (!f.onWord && (f.fromWord || f.toWord));
            }
        };
        const auto lends = [&](const std::vector<size_t>& runs) {
            for (size_t i = 0; i + 1 < n; ++i) {
                const Fit& f = fitOf(i, i == 0 ? 0 : runs[i - 1], runs[i]);
                if (f.severalBeside && !f.toWord) return true;
            }
            return false;
        };
        bool c0, f0, c1, f1;
        lie(paths[0], c0, f0);
        lie(paths[1], c1, f1);
        const bool flushFirst = !c0 && c1 && f1 && !lends(paths[0]);
        const bool flushSecond = !c1 && c0 && f0 && !lends(paths[1]);
        if (!flushFirst && !flushSecond) return false;
        taken = flushFirst ? &paths[0] : &paths[1];
        out.term = "bands flush with their words";
    } else {
        return false;
    }
    out.readings = 1;
    for (size_t b = 0; b + 1 < n; ++b) out.cuts.push_back(runs_[b][(*taken)[b]].hi + 1);
    return true;
}

// The readings whose every band stands at least `least`, counted boundary by boundary.
PlainReadings::Outcome PlainReadings::count(Standing least, bool fewAsEmpty) const {
    Outcome out;
    const size_t n = fits_.size();
    const auto ok = [&](size_t i, size_t l, size_t r) { return standingOf(i, l, r, fewAsEmpty) >= least; };
    const auto cost = [&](size_t i, size_t l, size_t r) { return costOf(i, l, r, least, fewAsEmpty); };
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
                if (before[b - 1][l].count && ok(b, l, r)) best.addFrom(before[b - 1][l], cost(b, l, r));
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
                if (after[b + 1][r].count && ok(b + 1, l, r)) best.addFrom(after[b + 1][r], cost(b + 1, l, r));
            after[b].push_back(best);
        }
    Best all;
    for (size_t r = 0; r < runs_[n - 2].size(); ++r)
        if (before[n - 2][r].count && after[n - 2][r].count) {
            const Best &l = before[n - 2][r], &h = after[n - 2][r];
            all.add(l.cost + h.cost, l.count * h.count);
            if (l.next != kNone) all.addNext(l.next + h.cost);
            if (h.next != kNone) all.addNext(l.cost + h.next);
        }
    out.readings = std::min(all.count, 2);
    if (!out.readings) return out;
    // What told the best reading from the next, for whoever asks.
    out.cost = tiers(all.cost);
    if (all.count > 1) {
        out.next = out.cost;
        out.hasNext = true;
        out.term = "tie";
    } else if (all.next != kNone) {
        out.next = tiers(all.next);
        out.hasNext = true;
        for (size_t t = 0; t < 3 && out.term.empty(); ++t)
            if (out.cost[t] != out.next[t]) out.term = kCostNames[t];
    }
    if (all.count == 2 && oneOfTwo(least, fewAsEmpty, before, after, all.cost, out)) return out;
    // The field starts where its band's values may start: right after the blank run.
    const auto onBest = [&](size_t b, size_t r) {
        return before[b][r].count && after[b][r].count && before[b][r].cost + after[b][r].cost == all.cost;
    };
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

}  // namespace engine::sdf
