#pragma once
// The plain readings of a file with a header line: each field a band of columns between runs
// of columns blank in every line, the readings counted by what their bands hold.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sdfcolumns.h"

namespace engine::sdf {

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
    // line, no plain reading is counted: more than a few for each field (so that weighing a
    // line costs about what reading it does; a report of a thousand columns one blank apart
    // has one each), and more than a bound that holds the memory of each stretch's counts.
    static constexpr size_t kPairsPerField = 8, kLeastPairs = 1024, kMostPairs = 16384;

    explicit PlainReadings(const HeaderColumns& columns);

    // Whether the lines are to be read at all.
    bool weighs() const { return weighed_ || leftEnd_ >= 0; }

    // One data line, numbered `number`.
    void add(std::string_view line, long number);

    // For a stretch of the file read apart from the lines before it (which merge() then takes
    // in after them): its first row number is weighed against the one before it there.
    void readStretch() { lastRow_ = kRowBefore; }
    // What the lines after those added gave (a stretch so read), counted from `offset` + 1:
    // afterwards as if they had been added here.
    void merge(const PlainReadings& later, long offset);

    // The outcome over the lines added: the readings of the best standing (0, 1, or 2 for two or
    // more); for one, the byte each field from the second starts at; for two, a pair of readings
    // that differ (the first boundary at which they do).
    struct Outcome {
        int readings = 0;
        std::vector<int> cuts, other;
        // What decided, as told to whoever asks: the standing the readings were counted at,
        // the costs of the best reading and of the next (kinds, bands of their own and
        // doubtful values, values ending in a number or a date), and the term that told them apart.
        const char* standing = "";
        int standingRank = 0;  // 3 with their words, 2 in columns of their own, 1 loose
        std::array<int64_t, 3> cost{}, next{};
        bool hasNext = false;
        std::string term;
    };
    // The names of the three costs, in the order they decide.
    static constexpr const char* kCostNames[3] = {"kinds", "own columns and doubtful values",
                                                  "values ending in a number or a date"};
    Outcome settle() const;

    // What the values of the plain reading `cuts` (each boundary in one of the runs) cost in
    // kinds (ColumnKinds::cost, summed over the fields).
    int64_t kindsCost(const std::vector<int>& cuts) const;

    // Where every line begins with a row number (digits from its first column, counting up
    // from 0 or 1) left of the
    // first header word, apart from it by columns blank in every line, and the first field up to
    // `cut` holds more of a line than that number: the first such line, whose number, of a
    // column without a header word, would be joined to the value after it; 0 where none.
    long columnWithoutWord(int cut) const;

private:
    struct Run {
        int lo, hi;  // the first and the last column of a run blank in every line
    };
    enum class Standing { None, Loose, OwnColumn, WithWord };
    // How the values of one band lie over the lines.
    struct Fit {
        long joined = 0;    // the first line where the band holds two values
        bool loose = true;  // no value of several words one blank from another lies off its word
        ColumnKinds k;         // the kinds of its values, those led by a number or a date into words
        int64_t groupsCut = 0;  // values that start with a digit group after a number's lead
        int64_t numberEnded = 0;  // values of several words whose last is a number
        int64_t groupsEnded = 0;  // of those, numbers in digit groups
        int64_t dateEnded = 0;    // values of several words whose last is a date
        int64_t typedEnded = 0;   // values whose last word is a number or a date, of one word or several
        int64_t besideNext = 0;   // values one blank before the next word of their line
        int64_t severalBeside = 0;  // of those, values of several words
        int64_t several = 0;      // values of several words
        // Where the values lie: the most first column and the least last column of those of
        // several words, the least first column of those of one (a missing value's mark aside).
        int severalMostA = -1, severalLeastZ = kOpen, aloneLeastA = kOpen;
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
        // Every value one blank before the next word of its line (a few values beside the next
        // band's, as a name's first word or a tag stands).
        bool beside() const { return besideNext > 0 && besideNext == k.count(); }
        // The columns between the word and the span of the values; 0 where they meet or for none.
        int apart(int wordA, int wordZ) const {
            if (values == 0) return 0;
            return std::max({0, leastA - wordZ - 1, wordA - mostZ - 1});
        }
        // Values of several words ending in a number or a date, in a band that ends at its word's
        // last letter (right-aligned): "Ed 63910" or "54 538.53" where the band of the word
        // before may hold "Maria Ed" or "Hauptstraße 54"; where numbers carry a decimal comma, a
        // number in digit groups ("1 234,50") is one number.
        int64_t numberEnding() const { return toWord ? numberEnded + dateEnded - (k.comma ? groupsEnded : 0) : 0; }
        Standing standing() const {
            if (joined) return Standing::None;
            if (values == 0 || fromWord || toWord || onWord) return Standing::WithWord;
            if (leastA == mostA || leastZ == mostZ || mostMid - leastMid <= 1) return Standing::OwnColumn;
            return loose ? Standing::Loose : Standing::None;
        }
    };

    size_t firstFrom(int column) const;

    // The readings whose every band stands at least `least`, counted boundary by boundary.
    // Costs compared tier by tier: three counts packed in one, each deciding only where those
    // before it are equal.
    using Cost = __int128;
    static constexpr Cost kNone = static_cast<Cost>(INT64_MAX) << 64;
    // The least cost of the readings of some fields and how many reach it, held at 3, and the
    // least cost above it (told, never deciding).
    struct Best {
        Cost cost = kNone;
        int count = 0;
        Cost next = kNone;
        void add(Cost c, int k) {
            if (!k) return;
            if (c < cost) {
                next = cost;
                cost = c;
                count = std::min(k, 3);
            } else if (c == cost) {
                count = std::min(count + k, 3);
            } else if (c < next) {
                next = c;
            }
        }
        // A cost above the least, which never counts as a reading at the least.
        void addNext(Cost c) {
            if (c > cost && c < next) next = c;
        }
        // The readings of `b` each with `c` more.
        void addFrom(const Best& b, Cost c) {
            if (!b.count) return;
            add(b.cost + c, b.count);
            if (b.next != kNone) addNext(b.next + c);
        }
    };
    const Fit& fitOf(size_t i, size_t l, size_t r) const;
    Standing standingOf(size_t i, size_t l, size_t r, bool fewAsEmpty) const;
    Cost costOf(size_t i, size_t l, size_t r, Standing least, bool fewAsEmpty) const;
    static std::array<int64_t, 3> tiers(Cost c);
    bool oneOfTwo(Standing least, bool fewAsEmpty, const std::vector<std::vector<Best>>& before,
                  const std::vector<std::vector<Best>>& after, Cost best, Outcome& out) const;
    Outcome count(Standing least, bool fewAsEmpty) const;
    Outcome settle(bool fewAsEmpty) const;
    // Whether a band holds only values one blank before the next band's.
    bool fewBesideNext() const;

    const HeaderColumns& columns_;
    std::vector<std::vector<Run>> runs_;  // by boundary
    std::vector<std::vector<Fit>> fits_;  // by field: by the pair of runs around it
    bool weighed_ = false;
    int leftEnd_ = -1;            // the first blank column after that text; -1 where there is none
    bool everyLineLeft_ = true;   // every line so far begins with a row number before it
    long long lastRow_ = -1;      // the row number of the line before
    static constexpr long long kRowBefore = -2;  // the line before is another stretch's
    long long firstRow_ = -1;     // a stretch's first row number
    std::vector<long> firstAfterLeft_;  // by column: the first line whose next word after it starts there
    std::vector<Span> spans_;
    std::vector<int> doubles_;
    std::vector<Word> words_;  // by word of the line: its kind and digit groups

};

}  // namespace engine::sdf
