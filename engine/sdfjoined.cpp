#include <algorithm>
#include <cctype>
#include <climits>

#include "engine/sdfanalysis.h"
#include "engine/sdfchoice.h"
#include "engine/sdflayout.h"
#include "engine/sdfwords.h"

namespace engine::sdf {

namespace {

// Header words each one blank after the one before (two, or a few) and what the data lines show
// beneath them, for values left-aligned under the first word and for values right-aligned under
// the last.
struct WordRun {
    size_t from, to;  // the words' places among the header line's words, from 0
    int first;        // the first word's column
    int before;       // the last letter of the word before them (-2 for none)
    int firstGap;     // the blank after the first word
    int gap;          // the blank before the last word
    int end;          // the last column before the word after them (INT_MAX after the last)
    int over;         // the last word's last letter
    struct Side {
        bool crossed = false;  // a value runs over the blank before the last word, under it
        bool shorter = false;  // values differ in length (left: one ends before that blank)
        bool apart = false;    // a value stands otherwise, or a word of its own stands beneath
        bool dated = false;    // a value running over the blank is one date
        bool filled = false;   // a value fills the blank after the first word (left), before the last (right)
        bool wordUnder = false;  // a value's word starts under a later word, the blank before it blank in every line
        bool endsInGap = false;  // a text ends in the blank before the last word
        bool wordOnGap = false;  // a value's word starts under a later word whose blank holds a character in some line
        // values, and those that are words of letters one blank after (left) or before (right)
        // another: where every one is, maybe the end or start of one value of words
        int64_t values = 0, besideText = 0;
        bool besideOnly() const { return values > 0 && besideText == values; }
    } left{}, right{};
    int rightStart = -1;  // where the right-aligned values start, while all start alike
    int blankFrom = 0;    // the first of the columns before the first word blank in every line
    int reach = -1;       // the last column a left-aligned value's first word (a date's time) reaches
    int decimals = -1;    // the right-aligned numbers' count of decimals, while all have one
    int tailDecimals = -1;  // so of their pieces under the last word
    bool decimalsMixed = false, tailDecimalsMixed = false;
    std::vector<std::pair<int, int>> letters{};  // each word's first and last column
    std::vector<char> seen{};                    // a character under each word's letters
    std::vector<char> held{};                    // a character in the blank before each word
    std::vector<char> startsUnder{};             // a left-aligned value's word starts under each word
    std::vector<char> blankUnder{};              // a right-aligned value's blank lies in the blank before each word
    bool gapUsed = false;                        // a character in a blank between them
    bool timed = false;  // a blank between them one of a date's, before its time or in words
    bool pair() const { return to == from + 1; }
    // Once every line is weighed: a word starting under a later word after the blank before it,
    // blank in every line, is as much a value of its own.
    void settle() {
        for (size_t k = 1; k < startsUnder.size(); ++k) {
            if (startsUnder[k] && !held[k]) left.wordUnder = true;
            if (startsUnder[k] && held[k]) left.wordOnGap = true;
            if (blankUnder[k] && !held[k]) right.wordUnder = true;
        }
        // a column of numbers carries one count of decimals: "1.6631" beside "955" is two
        // columns that touch ("1.6" and "631"), unless their pieces under the last word vary
        // as much ("78538.44" beside "4.1" under "Full Name": "8.44" beside "4.1")
        if (decimalsMixed && !tailDecimalsMixed) right.apart = true;
    }
    bool allSeen() const { return std::all_of(seen.begin(), seen.end(), [](char s) { return s != 0; }); }
    // Values under every word and the blanks between them blank in every line, none a date's
    // (before its time, or in words): columns one blank apart, as their writer sets its columns.
    bool apartByOne() const { return allSeen() && !gapUsed && !timed; }
    // Values under one word of a pair only, standing as one column's under both would:
    // left-aligned from the first word, or right-aligned to the second.
    bool oneSideOnly() const {
        return (seen[0] && !seen[1] && !left.apart) || (!seen[0] && seen[1] && !right.apart);
    }
    // A pair one word of which stands over nothing while its values fill the blank beside it: no
    // writer that sets its columns apart puts a value in the blank between two of them, so the
    // two words name one column ("Last Name" over "Frank", "Unit price" over "715.88").
    bool fillsTheBlank() const {
        return pair() && ((seen[0] && !seen[1] && !left.apart && left.filled && !left.besideOnly()) ||
                          (!seen[0] && seen[1] && !right.apart && right.filled && !right.besideOnly()));
    }
    bool open() const { return !left.apart || !right.apart; }
    bool joined() const {
        return (((left.crossed && (left.shorter || left.dated)) || (left.endsInGap && left.wordOnGap)) && !left.apart &&
                !left.wordUnder) ||
               (right.crossed && (right.shorter || right.dated) && !right.apart && !right.wordUnder);
    }
};

// The last column of the word that starts at column c of a line.
int wordEnd(std::string_view l, int c) {
    const size_t end = l.find(' ', static_cast<size_t>(c));
    return end == std::string_view::npos ? static_cast<int>(l.size()) - 1 : static_cast<int>(end) - 1;
}

// Whether a word is a text of letters, as a name's words are ("Salt", "in"), not a code, a
// number, a date or a time.
bool wordOfLetters(std::string_view w) {
    return kindOf(w) == Kind::Text &&
           std::any_of(w.begin(), w.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c & 0x80); }) &&
           std::none_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the word at column c of a line is a time of day one blank after a date
// ("2024-12-31 14:05"): the date's, no word of its own.
bool timeOfDate(std::string_view l, int c) {
    if (c < 11 || l[static_cast<size_t>(c - 1)] != ' ' || (c > 11 && l[static_cast<size_t>(c - 12)] != ' ') ||
        !anyDate(l.substr(static_cast<size_t>(c - 11), 10)))
        return false;
    return clockTime(l.substr(static_cast<size_t>(c), static_cast<size_t>(wordEnd(l, c) - c + 1)));
}

// Values left-aligned: every one starts under the first word's first letter, no word of its own
// under a later word (a time after a date is the date's), some run on under the last word, some
// end before the blank before it, or a text in it.
void weighLeft(WordRun& p, std::string_view l, int from, int last) {
    WordRun::Side& s = p.left;
    if (from != p.first || (p.first > 0 && l[static_cast<size_t>(p.first - 1)] != ' ')) s.apart = true;
    // a date in words is one value ("18 Jan 1986"), as is a date and its time
    const int inWords = dateInWordsEnd(l, from);
    // two values side by side under the first word, one after a wider blank ("X-100  Sean"),
    // unless a time of day after its date
    for (int c = from + 2; c <= std::min(p.firstGap, last) && !s.apart; ++c)
        if (l[static_cast<size_t>(c)] != ' ' && l[static_cast<size_t>(c - 1)] == ' ' &&
            l[static_cast<size_t>(c - 2)] == ' ' && c > inWords &&
            !clockTime(l.substr(static_cast<size_t>(c), static_cast<size_t>(wordEnd(l, c) - c + 1))))
            s.apart = true;
    for (int c = p.firstGap + 1; c <= last && !s.apart; ++c) {
        if (l[static_cast<size_t>(c)] == ' ' || l[static_cast<size_t>(c - 1)] != ' ' || c <= inWords || timeOfDate(l, c))
            continue;
        // A word of its own: after a wider blank, or the words from it one blank apart ending
        // under a later header word's last letter (right-aligned there). One starting under a
        // later word's first letter is one only where the blank before that word parts every
        // line ("Salt Lake City" beside "Hamburg" under "home town" is one value); one starting
        // anywhere else after one blank is the value's next word ("fragile item" under "Ship Via").
        if (c < 2 || l[static_cast<size_t>(c - 2)] == ' ') {
            s.apart = true;
            break;
        }
        int end = wordEnd(l, c);
        while (end + 2 <= last && l[static_cast<size_t>(end) + 1] == ' ' && l[static_cast<size_t>(end) + 2] != ' ')
            end = wordEnd(l, end + 2);
        for (size_t k = 1; k < p.letters.size(); ++k)
            if (p.letters[k].second == end) s.apart = true;
        for (size_t k = 1; k < p.letters.size() && !s.apart; ++k)
            if (p.letters[k].first == c) p.startsUnder[k] = 1;
    }
    if (s.apart) return;
    if (wordEnd(l, from) >= p.firstGap) s.filled = true;
    ++s.values;
    if (from >= 2 && l[static_cast<size_t>(from - 2)] != ' ' &&
        wordOfLetters(l.substr(static_cast<size_t>(from), static_cast<size_t>(wordEnd(l, from) - from + 1)))) {
        int before = from - 2;
        while (before > 0 && l[static_cast<size_t>(before - 1)] != ' ') --before;
        if (wordOfLetters(l.substr(static_cast<size_t>(before), static_cast<size_t>(from - 1 - before))))
            ++s.besideText;
    }
    if (inWords >= 0) {
        s.dated = true;
        s.crossed = s.crossed || inWords > p.gap;
        p.reach = std::max(p.reach, inWords);
        return;
    }
    if (p.gap > last || l[static_cast<size_t>(p.gap)] == ' ') {
        s.shorter = true;
        return;
    }
    // a text ending in the blank ("/data" under "file path" beside "/data/log"): shorter too
    if (p.gap == last || l[static_cast<size_t>(p.gap) + 1] == ' ') {
        const std::string_view value = l.substr(static_cast<size_t>(from), static_cast<size_t>(p.gap - from + 1));
        if (kindOf(value.substr(value.rfind(' ') + 1)) == Kind::Text) s.shorter = s.endsInGap = true;
        return;
    }
    // running on over the blank under the last word's letters; a date so is one value, as no
    // two columns touch to make one (dates are of one length: none need be shorter)
    const std::string_view rest = l.substr(static_cast<size_t>(p.gap) + 1, static_cast<size_t>(last - p.gap));
    if (!rest.empty() && rest[0] != ' ') s.crossed = true;
    int reach = wordEnd(l, from);
    if (anyDate(l.substr(static_cast<size_t>(from), static_cast<size_t>(reach - from + 1)))) {
        s.dated = true;
        const int time = reach + 2;
        if (time <= last && timeOfDate(l, time)) reach = wordEnd(l, time);
    }
    p.reach = std::max(p.reach, reach);
}

// Values right-aligned: every one a word ending under the last word's last letter, none
// reaching the word before them or the blank after it (a wider value stands left of the first
// word as a right-aligned header's does), some over the blank before the last word, not all of
// one length unless dates (a column of numbers under "Unit Price"; touching columns of fixed
// widths fill theirs).
void weighRight(WordRun& p, std::string_view l, int from, int last) {
    WordRun::Side& s = p.right;
    const size_t over = static_cast<size_t>(p.over);
    if (p.over > last || l[over] == ' ' || (p.over < last && l[over + 1] != ' ') || from <= p.before + 1) {
        s.apart = true;
        return;
    }
    for (int c = p.over + 1; c <= last; ++c)
        if (l[static_cast<size_t>(c)] != ' ') s.apart = true;
    const std::string_view v = l.substr(static_cast<size_t>(from), over + 1 - static_cast<size_t>(from));
    // one word, a date in words ("1 Jan 2001"), or a timestamp: a date and its time one blank
    // after it ("03/03/1975 02:21"), the date not ending under a word's last letter, where it may
    // as well be a column of its own
    const size_t blank = v.find(' ');
    const int inWords = dateInWordsEnd(l, from);
    const bool stamp = (blank == 10 && v.find(' ', 11) == std::string_view::npos && timeOfDate(l, from + 11) &&
                        std::none_of(p.letters.begin(), p.letters.end(),
                                     [&](const std::pair<int, int>& w) { return w.second == from + 9; })) ||
                       (blank != std::string_view::npos && inWords == p.over);
    // a value of several words right-aligned beneath them: its words one blank apart, none at a
    // blank between the header words unless some line holds a character there (settle)
    if (blank != std::string_view::npos && !stamp) {
        for (size_t b = blank; b != std::string_view::npos && !s.apart; b = v.find(' ', b + 1)) {
            const int col = from + static_cast<int>(b);
            if (b + 1 < v.size() && v[b + 1] == ' ') s.apart = true;
            for (size_t k = 1; k < p.letters.size(); ++k)
                if (p.letters[k].first - 1 == col) p.blankUnder[k] = 1;
        }
    }
    // a date whose time stands one blank after the last word: a timestamp's, beneath more words;
    // so the day of a date in words whose month and year stand there
    if (p.over + 2 <= static_cast<int>(l.size()) - 1 && timeOfDate(l, p.over + 2)) s.apart = true;
    if (inWords > p.over) s.apart = true;
    if (s.apart) return;
    ++s.values;
    if (!stamp && wordOfLetters(v) && p.over + 2 < static_cast<int>(l.size()) && l[over + 1] == ' ' &&
        l[over + 2] != ' ' &&
        wordOfLetters(l.substr(over + 2, static_cast<size_t>(wordEnd(l, p.over + 2) - p.over - 1))))
        ++s.besideText;
    if (from <= p.gap) {
        s.crossed = s.filled = true;
        if (stamp || anyDate(v)) s.dated = true;
    }
    if (p.rightStart >= 0 && p.rightStart != from) s.shorter = true;
    p.rightStart = from;
    // the counts of decimals, weighed once every line is (settle)
    const auto count = [](int& seen, bool& mixed, int decimals) {
        if (seen >= 0 && seen != decimals) mixed = true;
        seen = decimals;
    };
    if (kindOf(v) == Kind::Number) count(p.decimals, p.decimalsMixed, sdfDecimals(v));
    const std::string_view tail = from <= p.gap ? l.substr(static_cast<size_t>(p.gap) + 1, over - static_cast<size_t>(p.gap))
                                                : v;
    if (kindOf(tail) == Kind::Number) count(p.tailDecimals, p.tailDecimalsMixed, sdfDecimals(tail));
}

// Whether the line holds a character in columns a to z.
bool holds(std::string_view l, int a, int z) {
    for (int c = a; c <= z && c < static_cast<int>(l.size()); ++c)
        if (l[static_cast<size_t>(c)] != ' ') return true;
    return false;
}

// What one data line shows of a run.
void weigh(WordRun& p, std::string_view l) {
    for (size_t k = 0; k < p.letters.size(); ++k) {
        p.seen[k] = p.seen[k] || holds(l, p.letters[k].first, p.letters[k].second);
        if (k == 0) continue;
        if (holds(l, p.letters[k].first - 1, p.letters[k].first - 1)) {
            p.gapUsed = true;
            p.held[k] = 1;
        }
        // a blank between two words of the line right at the blank between the header words
        const int at = p.letters[k].first;
        if (!p.timed && at >= 2 && at < static_cast<int>(l.size()) && l[static_cast<size_t>(at)] != ' ' &&
            l[static_cast<size_t>(at - 1)] == ' ' && l[static_cast<size_t>(at - 2)] != ' ')
            p.timed = timeOfDate(l, at) || blankInDateInWords(l, at - 1);
    }
    int before = std::min(p.first, static_cast<int>(l.size()));
    while (before > 0 && l[static_cast<size_t>(before - 1)] == ' ') --before;
    p.blankFrom = std::max(p.blankFrom, before);
    if (!p.open()) return;
    int last = std::min(p.end, static_cast<int>(l.size()) - 1);
    // a value of the next column wider than its word starts left of it, after the run's last
    // word: the next column's, not the run's (a time one blank after a date is the date's)
    if (p.end < static_cast<int>(l.size()) - 1 && l[static_cast<size_t>(p.end) + 1] != ' ') {
        int next = p.end + 1;
        while (next > p.over + 2 && l[static_cast<size_t>(next - 1)] != ' ') --next;
        if (next >= p.over + 2 && l[static_cast<size_t>(next - 1)] == ' ' && !timeOfDate(l, next)) last = next - 1;
    }
    int from = p.first;
    while (from <= last && l[static_cast<size_t>(from)] == ' ') ++from;
    if (from > last) return;
    // a right-aligned value wider than the words starts left of the first
    int lead = from;
    if (lead == p.first)
        while (lead > 0 && l[static_cast<size_t>(lead - 1)] != ' ') --lead;
    // the time of a date right-aligned under the word before them: byte for byte a column of
    // dates beside one of times, as much as a column of timestamps beneath all the words
    if (lead == p.before + 2 && timeOfDate(l, lead)) p.left.apart = p.right.apart = true;
    // a date in words right-aligned beneath them starts at its day, left of them
    if (blankInDateInWords(l, lead - 1)) {
        p.left.apart = true;
        while (lead >= 2 && blankInDateInWords(l, lead - 1))
            for (lead -= 2; lead > 0 && l[static_cast<size_t>(lead - 1)] != ' ';) --lead;
    }
    if (!p.left.apart) weighLeft(p, l, from, last);
    if (!p.right.apart) weighRight(p, l, lead, last);
}

}  // namespace

// What stands for the blank between two header words read as one name: a character a field's
// name keeps.
constexpr char kJoinedWords = '_';

// Two header words read as one field's name: the blank between them made part of the word
// (the later pairs first, so that the places of the earlier ones stand).
void joinHeaderWords(std::string& header, const std::vector<size_t>& joined) {
    for (auto k = joined.rbegin(); k != joined.rend(); ++k) {
        const std::vector<std::string_view> ws = words(header);
        if (*k < ws.size()) header[static_cast<size_t>(ws[*k].data() - header.data()) - 1] = kJoinedWords;
    }
}

// The fields named by several words are told as renamed from the words as the header line holds
// them.
void nameJoinedFields(std::string_view header, const std::vector<size_t>& joined, AnalysisResult& r) {
    const std::vector<std::string_view> ws = words(header);
    for (size_t i = 0; i < joined.size();) {
        const size_t place = joined[i] - i;  // the field, from 1: each join before it one word less
        std::string word(joined[i] <= ws.size() ? ws[joined[i] - 1] : std::string_view());
        size_t k = i;
        // a run of words joins one after another: "Date of birth" is joined at "of" and "birth"
        for (; k < joined.size() && joined[k] == joined[i] + (k - i); ++k) {
            if (joined[k] >= ws.size() || place > r.structure.size()) continue;
            word += " " + std::string(ws[joined[k]]);
            r.joinedWords.push_back(place);
        }
        if (joined[k - 1] < ws.size() && place <= r.structure.size()) {
            r.renamed.erase(std::remove_if(r.renamed.begin(), r.renamed.end(),
                                           [&](const NameChange& c) { return c.place == place; }),
                            r.renamed.end());
            noteNameChange(r.renamed, place, word, r.structure[place - 1].name);
        }
        i = k;
    }
    std::sort(r.renamed.begin(), r.renamed.end(),
              [](const NameChange& a, const NameChange& b) { return a.place < b.place; });
}

// Two header words two blanks apart or more and what the data lines show beneath them: values
// under both words and two columns side by side between them blank in every line show a writer
// that sets its columns so far apart.
struct WideGap {
    int first, firstEnd, from, to, second, secondEnd;
    bool firstSeen = false, secondSeen = false;
    std::string used{};  // '*' for each column between them that holds a character in some line
    // A writer that sets its columns one blank apart leaves one such column blank, its widest
    // values filling the rest.
    bool apart() const { return firstSeen && secondSeen && used.find("  ") != std::string::npos; }
    void weigh(std::string_view l) {
        firstSeen = firstSeen || holds(l, first, firstEnd);
        secondSeen = secondSeen || holds(l, second, secondEnd);
        if (used.empty()) used.assign(static_cast<size_t>(to - from + 1), ' ');
        for (int c = from; c <= to && c < static_cast<int>(l.size()); ++c)
            if (l[static_cast<size_t>(c)] != ' ') used[static_cast<size_t>(c - from)] = '*';
    }
};

// The most words one field's name is read from.
constexpr size_t kMostJoinedWords = 4;

std::vector<size_t> joinedHeaderWords(LineReader& reader, RunContext& context, std::string_view header,
                                      bool costless, std::vector<std::pair<int, int>>* spans) {
    const std::vector<std::string_view> ws = words(header);
    std::vector<WordRun> runs;
    std::vector<WideGap> wide;
    const auto at = [&](size_t k) { return static_cast<int>(ws[k].data() - header.data()); };
    const auto lastOf = [&](size_t k) { return at(k) + static_cast<int>(ws[k].size()) - 1; };
    for (size_t k = 1; k < ws.size(); ++k) {
        const int gap = at(k) - 1;
        if (gap > lastOf(k - 1) + 1)
            wide.push_back({.first = at(k - 1), .firstEnd = lastOf(k - 1), .from = lastOf(k - 1) + 1, .to = gap,
                            .second = at(k), .secondEnd = lastOf(k)});
    }
    // every run of two words or a few, each one blank after the one before
    for (size_t a = 0; a + 1 < ws.size(); ++a)
        for (size_t b = a + 1; b < ws.size() && b - a < kMostJoinedWords && at(b) == lastOf(b - 1) + 2; ++b) {
            WordRun run{.from = a,
                        .to = b,
                        .first = at(a),
                        .before = a > 0 ? lastOf(a - 1) : -2,
                        .firstGap = at(a + 1) - 1,
                        .gap = at(b) - 1,
                        .end = b + 1 < ws.size() ? at(b + 1) - 1 : INT_MAX,
                        .over = lastOf(b)};
            for (size_t k = a; k <= b; ++k) run.letters.emplace_back(at(k), lastOf(k));
            run.seen.assign(run.letters.size(), 0);
            run.held.assign(run.letters.size(), 0);
            run.startsUnder.assign(run.letters.size(), 0);
            run.blankUnder.assign(run.letters.size(), 0);
            runs.push_back(std::move(run));
        }
    // read at no cost, a run is weighed only where columns two blanks apart may show the writer's
    // spacing: no pass over the file otherwise
    if (runs.empty() || (costless && wide.empty())) return {};
    const bool whole = scanLines(reader, context, [&](std::string_view l) {
        bool open = false;
        for (WordRun& p : runs) {
            weigh(p, l);
            open = open || p.open();
        }
        for (WideGap& g : wide) g.weigh(l);
        return !open;
    });
    std::vector<size_t> joined;
    if (!whole) return joined;
    for (WordRun& p : runs) p.settle();
    // A writer that sets its columns one blank apart (a pair of words shows it) may have set an
    // empty column one blank after another; one that sets them further apart has not.
    const bool oneApart =
        std::any_of(runs.begin(), runs.end(), [](const WordRun& p) { return p.pair() && p.apartByOne(); });
    const bool twoApart = !oneApart && std::any_of(wide.begin(), wide.end(), [](const WideGap& g) { return g.apart(); });
    // A word over nothing beside another one blank away may as well name an empty column ("Is
    // active" over "True", "NOMINATED NODE" over "<none>") as half a column's name: where the
    // header holds such a pair, no two words are read as one, unless its values fill the blank
    // between them, or two columns stand two blanks apart or more, none one blank apart, and the
    // values under the one word stand as under both ("first name" over "Jan" in a report whose
    // columns stand two blanks apart)
    for (const WordRun& p : runs)
        if (p.pair() && !p.allSeen() && !p.fillsTheBlank() && (!twoApart || !p.oneSideOnly())) return {};
    const auto one = [&](const WordRun& p) {
        if (p.fillsTheBlank()) return true;
        const bool overNothing = !p.allSeen();
        if (overNothing && !p.pair()) return false;
        // two columns that touch are one whose values run over the blank where the lines show the
        // writer sets its columns apart ("Zip Code" over "38672", not "3867" and "2"), unless every
        // such value is a word of letters one blank from another: the words may be one value's and
        // the run part of a wider column's name ("paid in" | "full" under "Comment on order")
        const bool runsOver = !overNothing && (twoApart || oneApart) && p.gapUsed &&
                              ((p.left.crossed && !p.left.apart && !p.left.wordUnder &&
                                !p.left.besideOnly()) ||
                               (p.right.crossed && !p.right.apart && !p.right.wordUnder && !p.right.besideOnly()));
        return runsOver || (!costless && (overNothing || p.joined()));
    };
    // of the runs that start at one word, the longest that names one column; none beside another
    for (size_t i = 0; i < runs.size();) {
        size_t j = i;
        while (j < runs.size() && runs[j].from == runs[i].from) ++j;
        for (size_t k = j; k-- > i;) {
            const WordRun& p = runs[k];
            if (!one(p) || (!joined.empty() && joined.back() >= p.from)) continue;
            for (size_t w = p.from + 1; w <= p.to; ++w) {
                joined.push_back(w);
                if (spans) spans->push_back(p.left.apart ? std::pair{-1, -1} : std::pair{p.blankFrom, p.reach});
            }
            break;
        }
        i = j;
    }
    return joined;
}

std::vector<size_t> rulerJoins(std::string_view header, std::string_view ruler) {
    std::vector<size_t> joined;
    const std::vector<std::string_view> ws = words(header);
    // the run a word starts in, by where the run starts (a word may stand right-aligned in it)
    const auto runOf = [&](size_t at) {
        if (at >= ruler.size() || ruler[at] == ' ') return std::string_view::npos;
        const size_t blank = ruler.find_last_of(' ', at);
        return blank == std::string_view::npos ? 0 : blank + 1;
    };
    for (size_t k = 1; k < ws.size(); ++k) {
        const size_t run = runOf(static_cast<size_t>(ws[k].data() - header.data()));
        if (run != std::string_view::npos && run == runOf(static_cast<size_t>(ws[k - 1].data() - header.data())))
            joined.push_back(k);
    }
    return joined;
}

bool flushInRuns(LineReader& reader, RunContext& context, AnalysisResult& r) {
    const std::vector<std::pair<size_t, size_t>> runs = sdfRulerRuns(reader.ruler());
    std::string header;
    if (runs.empty() || !reader.rewind() || !reader.nextAnalysis(header)) return false;
    bool flush = true;
    const bool whole = scanLines(reader, context, [&](std::string_view l) {
        for (size_t k = 0; k < runs.size() && flush; ++k) {
            const auto [from, to] = runs[k];
            if (from >= l.size()) break;
            const std::string_view v = l.substr(from, k + 1 == runs.size() ? std::string_view::npos : to - from);
            const size_t first = v.find_first_not_of(' ');
            if (first == std::string_view::npos) continue;
            const size_t end = from + v.find_last_not_of(' ') + 1;
            flush = end <= to && (first == 0 || end == to);
        }
        return !flush;
    });
    if (!whole) r.status = AnalysisStatus::Cancelled;
    reader.rewind();
    return whole && flush;
}

bool readRulerColumns(LineReader& reader, const Options& o, RunContext& context, AnalysisResult& r) {
    if (!o.inHeader || !reader.passesRuler() || (o.inLenGiven && !o.inLengths.empty())) return false;
    const std::string& ruler = reader.ruler();
    const std::vector<std::pair<size_t, size_t>> runs = sdfRulerRuns(ruler);
    std::string header;
    if (runs.empty() || !reader.rewind() || !reader.nextAnalysis(header)) return false;
    // a value in a column the ruler leaves blank is wider than the tool drew it: no reading of
    // the ruler's then
    bool within = true;
    const bool whole = scanLines(reader, context, [&](std::string_view l) {
        for (size_t c = 0; c < runs.back().first && c < l.size() && within; ++c)
            within = l[c] == ' ' || (c < ruler.size() && ruler[c] != ' ');
        return !within;
    });
    if (!whole) {
        r.status = AnalysisStatus::Cancelled;
        return true;
    }
    if (!within || reader.readFailed() || !reader.rewind()) {
        reader.rewind();
        return false;
    }
    AnalysisResult ruled;
    ruled.structure = makeStructNew(runs.size());
    ruled.pos.resize(runs.size());
    ruled.len.resize(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        const auto [from, to] = runs[i];
        const bool last = i + 1 == runs.size();
        ruled.pos[i] = static_cast<int>(from) + 1;
        ruled.len[i] = static_cast<int>(last ? std::max(to, header.size()) - from : to - from);
        ruled.structure[i].length = ruled.len[i];
        std::string name(from < header.size() ? header.substr(from, to - from) : std::string());
        const size_t a = name.find_first_not_of(' '), z = name.find_last_not_of(' ');
        name = a == std::string::npos ? std::string() : name.substr(a, z - a + 1);
        // words over one run are one name, each blank between them one "_" ("unit price")
        for (size_t b = name.find(' '); b != std::string::npos; b = name.find(' ', b + 1))
            name.replace(b, name.find_first_not_of(' ', b) - b, "_");
        ruled.structure[i].name = makeFieldName(ruled.structure, i + 1, name);
        noteNameChange(ruled.renamed, i + 1, name, ruled.structure[i].name);
    }
    // the words over one run told as one field's, as the header line holds them
    const std::vector<size_t> joined = rulerJoins(header, ruler);
    if (words(header).size() == runs.size() + joined.size()) nameJoinedFields(header, joined, ruled);
    ruled.decision = {{"the ruler's runs"}, "the ruler's runs", {}, {}, "the ruler under the header line draws each column"};
    ruled.decision.byRuler = true;
    typePass(reader, o, context, ruled, Way::Header);
    if (ruled.status == AnalysisStatus::Failed) {
        reader.rewind();
        return false;
    }
    r = std::move(ruled);
    return true;
}

bool readRuled(LineReader& reader, const Options& o, RunContext& context, AnalysisResult& r) {
    if (!o.inHeader || !reader.passesRuler() || (o.inLenGiven && !o.inLengths.empty())) return false;
    std::string header;
    const bool read = reader.rewind() && reader.nextAnalysis(header);
    const std::vector<size_t> joined = read ? rulerJoins(header, reader.ruler()) : std::vector<size_t>{};
    if (!reader.rewind() || joined.empty()) return false;
    AnalysisResult ruled = analyseSdfLines(reader, o, context, nullptr, &joined);
    if (ruled.status == AnalysisStatus::Failed) {
        reader.rewind();
        return false;
    }
    ruled.decision.winner += ", header words over one run of the ruler under them as one name";
    ruled.decision.byRuler = true;
    r = std::move(ruled);
    return true;
}

// Whether two columns side by side are blank in every line between header words, as this
// program's plain layout leaves none where its values fill their fields ("Q250X458" under "AMT
// PXSW", "123abc" under "AB CD"), and with `text` whether every field of `r` that starts at a
// header word joined to another is text and the two such fields of each joined word hold a
// letter in some line (its text fields may hold pieces of a date that touch: "2026-" beside
// "02-23" under "RATE DATE"). Rewinds.
bool joinsWords(LineReader& reader, RunContext& context, std::string_view header, const std::vector<size_t>& joined,
                const AnalysisResult& r, bool text) {
    const std::vector<std::string_view> ws = words(header);
    const auto fieldAt = [&](size_t k) {
        const int at = static_cast<int>(ws[k].data() - header.data()) + 1;  // positions count from 1
        for (size_t f = 0; f < r.pos.size() && f < r.structure.size() && f < r.len.size(); ++f)
            if (r.pos[f] == at) return r.structure[f].type == "C" ? static_cast<int>(f) : -1;
        return -1;
    };
    std::vector<std::pair<size_t, size_t>> spans;  // from the first field's start to the second's end
    for (const size_t k : text ? joined : std::vector<size_t>{}) {
        const int a = k < ws.size() ? fieldAt(k - 1) : -1, b = k < ws.size() ? fieldAt(k) : -1;
        if (a < 0 || b < 0) return false;
        spans.emplace_back(r.pos[static_cast<size_t>(a)] - 1, r.pos[static_cast<size_t>(b)] - 1 + r.len[static_cast<size_t>(b)]);
    }
    std::vector<char> lettered(spans.size(), 0);
    // the columns blank in the header line and in every line: two side by side between header
    // words show a report that sets its columns apart, as this program's plain layout does not
    std::vector<char> blank(header.size(), 0);
    for (size_t c = 0; c < header.size(); ++c) blank[c] = header[c] == ' ';
    std::string line;
    if (!reader.rewind() || !reader.nextAnalysis(line)) return false;
    scanLines(reader, context, [&](std::string_view l) {
        for (size_t i = 0; i < spans.size(); ++i)
            for (size_t c = spans[i].first; c < spans[i].second && c < l.size() && !lettered[i]; ++c)
                lettered[i] = std::isalpha(static_cast<unsigned char>(l[c])) || static_cast<unsigned char>(l[c]) >= 0x80;
        for (size_t c = 0; c < blank.size() && c < l.size(); ++c) blank[c] = blank[c] && l[c] == ' ';
        return false;
    });
    reader.rewind();
    const size_t first = static_cast<size_t>(ws.front().data() - header.data());
    const size_t last = static_cast<size_t>(ws.back().data() - header.data());
    bool apart = false;
    for (size_t c = first; c + 1 < last && !apart; ++c) apart = blank[c] && blank[c + 1];
    return apart && std::all_of(lettered.begin(), lettered.end(), [](char x) { return x != 0; });
}

bool readJoined(LineReader& reader, const Options& o, RunContext& context, AnalysisResult& r) {
    const bool refused = r.status == AnalysisStatus::Failed && (r.message == 101 || r.message == 144);
    const bool read = r.status == AnalysisStatus::Ok;
    if (!(refused || read) || !o.inHeader || (o.inLenGiven && !o.inLengths.empty())) return false;
    const std::vector<long long> costs = costsOf(r);
    const bool costless = read && std::all_of(costs.begin(), costs.end(), [](long long c) { return c == 0; });
    // Under a header line this program may have written, its names are one word each: a value
    // filling its field runs on into the next one's ("3:04am28.05.2025" under "CREAT DATE").
    // Where this program's layout parts a date in every line, the header line is another's.
    std::string header;
    // Where it leaves no reading, or one that costs, in kinds (helm's `APP VERSION` over `1.9.5`:
    // `1.9.` and `5`) or where the fields the words would join are all text with letters,
    // another program's names of two words are as likely in a report that sets its columns apart
    // (docker's `NETWORK ID` over `7fca4eb8c647`); a reading of this program's that costs only in
    // words cut and that a join would make text of is its own file, a value filling its field
    // touching the next (`.F.49.70`).
    const bool textOnly = read && !costless && r.decision.winner == "own layout";
    if (!reader.rewind() || !reader.nextAnalysis(header) ||
        (sdfHeaderMayBeOwn(header) && !r.decision.partedAlone && !(refused && r.message == 101) && !textOnly)) {
        reader.rewind();
        return false;
    }
    std::vector<std::pair<int, int>> spans;
    const std::vector<size_t> joined = joinedHeaderWords(reader, context, header, costless, &spans);
    if (context.cancelled()) {
        r.status = AnalysisStatus::Cancelled;
        return true;
    }
    if (!reader.rewind() || joined.empty() ||
        (sdfHeaderMayBeOwn(header) && !r.decision.partedAlone &&
         !joinsWords(reader, context, header, joined, r, textOnly && !(costs.size() > 0 && costs[0] > 0)))) {
        reader.rewind();
        return false;
    }
    AnalysisResult j = analyseSdfLines(reader, o, context, nullptr, &joined);
    if (j.status == AnalysisStatus::Cancelled) {
        r = std::move(j);
        return true;
    }
    // Read so, the columns stand apart and with their words: a reading that still parts values
    // at the header words (fields of word pieces, words cut, this program's layout not shown as
    // written) is another program's touching columns, and bands that stand only in columns of
    // their own show nothing of the two words.
    const std::vector<long long> joinedCosts = costsOf(j);
    bool parts = j.decision.winner == "plain bands" && j.decision.standing < 3;
    // a field of two words left-aligned beneath them starts in the blanks before the first and
    // holds what its values reach (a date's time): read otherwise, a value moved
    for (size_t i = 0; i < joined.size() && i < spans.size(); ++i) {
        const size_t f = joined[i] - i - 1;
        if (spans[i].second < 0 || f >= j.pos.size() || f >= j.len.size()) continue;
        const bool last = f + 1 == j.pos.size();
        parts = parts || j.pos[f] < spans[i].first || (!last && j.pos[f] + j.len[f] - 1 < spans[i].second);
    }
    for (const auto& [term, cost] : j.decision.winnerCost)
        parts = parts || (cost > 0 && (term == kCostTerms[1].name || term == kCostTerms[3].name ||
                                       (term == kCostTerms[kOwnLayoutTerm].name && j.decision.winner == "own layout")));
    if (j.status != AnalysisStatus::Ok || parts || (read && !(joinedCosts < costs) && !(costless && joinedCosts == costs))) {
        reader.rewind();
        return false;
    }
    j.decision.compared.insert(j.decision.compared.begin(),
                               refused ? "each header word a field: refused (message " + std::to_string(r.message) + ")"
                                       : "each header word a field: " + r.decision.winner);
    if (read) {
        j.decision.runnerUpCost = r.decision.winnerCost;
        j.decision.decidedBy = "each header word a field costs more";
    }
    j.decision.winner += ", header words one blank apart over one column as one name";
    r = std::move(j);
    return true;
}

}  // namespace engine::sdf
