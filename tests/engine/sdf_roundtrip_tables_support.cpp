/*
 * Builds the header's test tables from the caller's generator. Small helpers draw words, numbers,
 * dates and column names. randomTable mixes columns of random kinds; everydayTable and logTable
 * build fixed column sets through addColumn. Values are drawn first, and only then, for a dBase
 * table, is each column's length set from its longest value in code page 1252. Every draw goes
 * through uniform and chance, so the number and order of the calls decides the tables of a seed:
 * moving a call changes everything drawn after it.
 */
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>

#include "platform/win/codepage.h"
#include "sdf_roundtrip_tables.h"

namespace sdf_roundtrip {

namespace {

// Both bounds are included, so uniform(rng, 1, 3) yields 1, 2 or 3. chance draws from [0, 1), so p
// 0 is never true and p 1 is always true.
int uniform(std::mt19937_64& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
bool chance(std::mt19937_64& rng, double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }

// Words an ANSI table holds (Latin-1), and words only a CSV file in UTF-8 holds.
const char* const kWords[] = {"Main", "Street", "Bay", "Rom", "Bonn", "Ulm", "Köln", "Málaga", "Zürich", "São",
                              "Paulo", "Rio", "de", "Janeiro", "Desk", "Lamp", "Tea", "Pot", "Mug", "Oak", "Ave",
                              "Lindenweg", "Park", "Lane", "Ring", "José", "García", "Zoë", "Åsa", "Øystein",
                              "Ñandú", "Çelik", "Ærø", "Straße", "Bob", "Li", "x", "A", "St.", "Bad", "Ems"};
const char* const kWideWords[] = {"Łódź", "Œuvre", "€uro", "Ωmega", "Škoda", "Ğüzel", "Đorđe", "naïve"};

// Joins one to three words with one blank, or two blanks 12% of the time, and may end with a
// number from 0–9 or 0–999, e.g. "Oak  Ave 7". A dBase table passes latin1Only so that no word
// leaves code page 1252.
std::string randomText(std::mt19937_64& rng, bool latin1Only) {
    auto word = [&]() -> std::string {
        if (!latin1Only && chance(rng, 0.08))
            return kWideWords[uniform(rng, 0, static_cast<int>(std::size(kWideWords)) - 1)];
        return kWords[uniform(rng, 0, static_cast<int>(std::size(kWords)) - 1)];
    };
    std::string v = word();
    // Each draw in a statement of its own: the order of the operands of + is the compiler's, and
    // every compiler must make the same tables of one seed.
    for (int n = uniform(rng, 0, 2); n > 0; --n) {
        const std::string next = word();
        v += (chance(rng, 0.12) ? "  " : " ") + next;
    }
    if (chance(rng, 0.25))
        v += " " + std::to_string(uniform(rng, 0, chance(rng, 0.5) ? 9 : 999));
    return v;
}

// The digit count is 1 to integerDigits. The first digit is nonzero when there are several, so
// there are no leading zeros. With 3 integer digits and 2 decimals the result may be "407.19".
std::string randomNumber(std::mt19937_64& rng, int integerDigits, int decimals, bool negative) {
    std::string s = negative ? "-" : "";
    int digits = uniform(rng, 1, std::max(1, integerDigits));
    s += static_cast<char>('0' + uniform(rng, digits > 1 ? 1 : 0, 9));
    for (int d = 1; d < digits; ++d)
        s += static_cast<char>('0' + uniform(rng, 0, 9));
    if (decimals > 0) {
        s += ".";
        for (int d = 0; d < decimals; ++d)
            s += static_cast<char>('0' + uniform(rng, 0, 9));
    }
    // Strips the sign from "-0" and from any value starting "-0.", so "-0.37" becomes "0.37" and
    // no negative zero is written.
    if (s == "-0" || s.rfind("-0.", 0) == 0)
        s.erase(0, 1);
    return s;
}

std::string randomDate(std::mt19937_64& rng) {
    char buf[16];
    // Days stop at 28, so every month and year gives a real date.
    const int day = uniform(rng, 1, 28), month = uniform(rng, 1, 12), year = uniform(rng, 1950, 2030);
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", year, month, day);
    return buf;
}

// Names are 1 to 11 characters: a letter first, then letters, digits or '_'. It retries until the
// name is not already in taken, so one table never repeats a column name.
std::string randomName(std::mt19937_64& rng, std::set<std::string>& taken) {
    for (;;) {
        std::string n(1, static_cast<char>('A' + uniform(rng, 0, 25)));
        for (int i = uniform(rng, 0, 9); i > 0; --i) {
            const int c = uniform(rng, 0, 37);
            n += c < 26 ? static_cast<char>('A' + c) : c < 36 ? static_cast<char>('0' + c - 26) : '_';
        }
        if (taken.insert(n).second)
            return n;
    }
}

// One of a list's words, drawn.
template <class List>
std::string pickFrom(std::mt19937_64& rng, const List& list) {
    return list[uniform(rng, 0, static_cast<int>(std::size(list)) - 1)];
}

// A column of the table's rows, each value drawn by `value(row)`.
template <class Value>
void addColumn(Table& t, const char* name, Kind kind, int decimals, Value value) {
    Column c;
    c.name = name;
    c.kind = kind;
    c.decimals = decimals;
    for (size_t r = 0; r < t.rows; ++r)
        c.values.push_back(value(r));
    t.columns.push_back(std::move(c));
}

// The bytes of a column's longest value in a dBase table (code page 1252).
size_t longestAnsi(const Column& c) {
    // Counts bytes after conversion, so "Köln" counts 4 here although it is 5 bytes in UTF-8.
    size_t longest = 0;
    for (const std::string& v : c.values) {
        std::string ansi;
        win::ConvertMultiByte(win::CP_UTF8, 1252, v, ansi);
        longest = std::max(longest, ansi.size());
    }
    return longest;
}

}  // namespace

Table randomTable(std::mt19937_64& rng, bool dbase) {
    Table t;
    // 1–40 rows and 1–8 columns. Kinds split as 40% text, 15% integer, 17% float, 14% date and 14%
    // logical.
    t.rows = static_cast<size_t>(uniform(rng, 1, 40));
    std::set<std::string> taken;
    const int n = uniform(rng, 1, 8);
    for (int c = 0; c < n; ++c) {
        Column col;
        col.name = randomName(rng, taken);
        const int k = uniform(rng, 0, 99);
        col.kind = k < 40 ? Kind::Text : k < 55 ? Kind::Int : k < 72 ? Kind::Float : k < 86 ? Kind::Date : Kind::Logical;
        // The 8% draw happens for every column, whatever its kind, so the draw count does not
        // depend on the kind.
        const bool narrow = chance(rng, 0.08) && (col.kind == Kind::Text || col.kind == Kind::Int);
        // Half the columns are never empty. The rest leave each value empty with one fixed chance
        // between 5% and 40%.
        const double empty = chance(rng, 0.5) ? 0 : std::uniform_real_distribution<double>(0.05, 0.4)(rng);
        const bool allBlank = narrow && chance(rng, 0.4);
        if (col.kind == Kind::Float)
            col.decimals = uniform(rng, 1, 3);
        const int integerDigits = narrow ? 1 : uniform(rng, 1, 6);
        // Narrow columns are never negative. Half of the other columns make about 30% of their
        // values negative.
        const double negative = narrow ? 0 : chance(rng, 0.5) ? 0.3 : 0;
        for (size_t r = 0; r < t.rows; ++r) {
            std::string v;
            // Logicals are never empty: they ignore the empty and allBlank settings.
            if (col.kind == Kind::Logical)
                v = chance(rng, 0.5) ? ".T." : ".F.";
            else if (allBlank || chance(rng, empty))
                v = "";
            else if (col.kind == Kind::Text)
                v = narrow ? std::string(1, static_cast<char>('a' + uniform(rng, 0, 25))) : randomText(rng, dbase);
            else if (col.kind == Kind::Date)
                v = randomDate(rng);
            else
                v = randomNumber(rng, integerDigits, col.decimals, chance(rng, negative));
            col.values.push_back(v);
        }
        if (dbase) {
            const size_t longest = longestAnsi(col);
            switch (col.kind) {
            // The extra width leaves room: 1 for an integer's minus sign; 2 for a float's sign and
            // point. A float with 3 integer digits and 2 decimals gets 7 to 9.
            case Kind::Text: col.length = narrow ? 1 : static_cast<int>(std::max<size_t>(1, longest)) + uniform(rng, 0, 4); break;
            case Kind::Int: col.length = narrow ? 1 : integerDigits + 1 + uniform(rng, 0, 2); break;
            case Kind::Float: col.length = integerDigits + 2 + col.decimals + uniform(rng, 0, 2); break;
            case Kind::Date: col.length = 8; break;
            case Kind::Logical: col.length = 1; break;
            }
            // Some text values begin with blanks, as a table may hold them.
            if (col.kind == Kind::Text && !narrow && chance(rng, 0.2)) {
                const int lead = uniform(rng, 1, 3);
                col.length += lead;
                for (std::string& v : col.values)
                    if (!v.empty() && chance(rng, 0.7))
                        v = std::string(static_cast<size_t>(lead), ' ') + v;
            }
        }
        t.columns.push_back(std::move(col));
    }
    // A line of blanks holds no record: each record keeps a value somewhere.
    for (size_t r = 0; r < t.rows; ++r) {
        bool any = false;
        for (const Column& c : t.columns)
            any = any || (!c.values[r].empty() && c.kind != Kind::Logical);
        if (!any && t.columns[0].kind != Kind::Logical) {
            Column& c = t.columns[0];
            if (c.kind == Kind::Text)
                c.values[r] = c.length == 1 ? "z" : c.length == 2 ? "zz" : "Bay";  // as a dBase field holds it
            else if (c.kind == Kind::Date)
                c.values[r] = "20161220";
            else
                c.values[r] = c.decimals ? "1." + std::string(static_cast<size_t>(c.decimals), '5') : "7";
        }
    }
    return t;
}

// The words of the everyday lists.
const char* const kCities[] = {"New York", "Los Angeles", "Bad Ems", "St. Peter", "Rio de Janeiro", "São Paulo",
                               "Rom", "Bonn", "Ulm", "Köln", "Zürich", "Málaga"};
const char* const kStreets[] = {"Main Street", "Rue de la Paix", "Oak Ave", "Park Lane", "Elm St", "Ring",
                                "Bay Road", "Lindenweg"};
const char* const kProducts[] = {"Printer X", "Desk Lamp", "Chair", "Tea Pot", "Mug", "Bob Berg", "Anna"};

Table everydayTable(std::mt19937_64& rng, bool dbase) {
    Table t;
    // Columns come in this order: an optional CITY, then STREET or PRODUCT, then flags before or
    // after an amount. A dBase table may add N then D, and any table may add AMOUNT last.
    t.rows = static_cast<size_t>(uniform(rng, 3, 40));
    auto pick = [&](const auto& list) { return pickFrom(rng, list); };
    auto column = [&](const char* name, Kind kind, int decimals, auto value) { addColumn(t, name, kind, decimals, value); };
    auto amount = [&](const char* name) {
        const bool price = chance(rng, 0.6);
        const int digits = uniform(rng, 1, 4);
        column(name, price ? Kind::Float : Kind::Int, price ? 2 : 0,
               [&](size_t) { return randomNumber(rng, digits, price ? 2 : 0, false); });
    };
    auto flags = [&] {
        if (chance(rng, 0.5))
            column("FLAG", Kind::Text, 0, [&](size_t) {
                // About 20% of flags are blank; the rest are one of the six letters in "ynABCx".
                return chance(rng, 0.2) ? std::string() : std::string(1, static_cast<char>("ynABCx"[uniform(rng, 0, 5)]));
            });
        if (chance(rng, 0.5))
            column("LEVEL", Kind::Int, 0,
                   [&](size_t) { return chance(rng, 0.15) ? std::string() : std::to_string(uniform(rng, 0, 9)); });
    };
    if (chance(rng, 0.6))
        column("CITY", Kind::Text, 0, [&](size_t) { return pick(kCities); });
    const bool streets = chance(rng, 0.5);
    column(streets ? "STREET" : "PRODUCT", Kind::Text, 0, [&](size_t) {
        std::string v = streets ? pick(kStreets) : pick(kProducts);
        // 85% of values get a number, so the longest one often ends in digits.
        if (chance(rng, 0.85))
            v += " " + std::to_string(uniform(rng, 1, chance(rng, 0.5) ? 9 : 999));
        return v;
    });
    const bool flagsFirst = chance(rng, 0.5);
    if (flagsFirst)
        flags();
    amount(chance(rng, 0.5) ? "PRICE" : "QTY");
    if (!flagsFirst)
        flags();
    if (dbase && chance(rng, 0.6)) {
        // a number field wider than its values, then a one-digit one
        column("N", Kind::Int, 0, [&](size_t) { return std::to_string(uniform(rng, 0, chance(rng, 0.5) ? 9 : 99)); });
        column("D", Kind::Int, 0, [&](size_t) { return std::to_string(uniform(rng, 0, 9)); });
    }
    if (chance(rng, 0.4))
        amount("AMOUNT");
    if (dbase)
        for (Column& c : t.columns) {
            const size_t longest = longestAnsi(c);
            const bool oneDigit = c.name == "LEVEL" || c.name == "D";
            switch (c.kind) {
            // the longest text fills its field
            case Kind::Text: c.length = static_cast<int>(std::max<size_t>(1, longest)); break;
            // LEVEL and D are one digit wide. N is 3–5 wide for values of at most two digits.
            // Other integers get one more than their longest value.
            case Kind::Int: c.length = oneDigit ? 1 : c.name == "N" ? uniform(rng, 3, 5) : static_cast<int>(longest) + 1; break;
            // A float field is its longest value or one wider. Only N and floats draw here, so
            // only they add draws to the sequence.
            case Kind::Float: c.length = static_cast<int>(longest) + uniform(rng, 0, 1); break;
            default: break;
            }
        }
    return t;
}

// The ways a log prints its timestamps, and the words beside them.
const char* const kStampWays[] = {"%04d-%02d-%02d %02d:%02d", "%04d-%02d-%02d %02d:%02d:%02d", "%04d-%02d-%02dT%02d:%02d:%02d",
                                  "%3$02d.%2$02d.%1$04d %4$02d:%5$02d", "%3$02d.%2$02d.%1$04d %4$02d:%5$02d:%6$02d",
                                  "%02d %s %04d %02d:%02d"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kPeople[] = {"Mo", "Anna", "Bob Berg", "Jürgen", "Ana Maria", "Li", "Zoë", "Tom Lee"};
const char* const kNotes[] = {"login", "error 42", "print 3 pages", "upload file", "sync", "ok"};

Table logTable(std::mt19937_64& rng, bool dbase) {
    Table t;
    t.rows = static_cast<size_t>(uniform(rng, 1, 40));
    // Drawn once per table, so TS and UNTIL print their stamps the same way.
    const char* way = kStampWays[uniform(rng, 0, static_cast<int>(std::size(kStampWays)) - 1)];
    auto pick = [&](const auto& list) { return pickFrom(rng, list); };
    auto column = [&](const char* name, Kind kind, int decimals, auto value) { addColumn(t, name, kind, decimals, value); };
    auto stamp = [&](size_t) {
        const int y = uniform(rng, 2000, 2030), mo = uniform(rng, 1, 12), d = uniform(rng, 1, 28);
        const int h = uniform(rng, 0, 23), mi = uniform(rng, 0, 59), se = uniform(rng, 0, 59);
        char buf[32];
        // Compares pointers with the last format, the only one that takes day, month name and
        // year. The dotted formats use numbered arguments to print the day first from the same y,
        // mo, d order. Formats with fewer conversions ignore the trailing arguments.
        if (way == kStampWays[std::size(kStampWays) - 1])  // "07 Feb 2020 11:16", as logs in English write one
            std::snprintf(buf, sizeof buf, way, d, kMonths[mo - 1], y, h, mi);
        else
            std::snprintf(buf, sizeof buf, way, y, mo, d, h, mi, se);
        return std::string(buf);
    };
    if (chance(rng, 0.3))
        column("ID", Kind::Int, 0, [&](size_t) { return std::to_string(uniform(rng, 10, 999)); });
    if (chance(rng, 0.3))
        column("NOTE", Kind::Text, 0, [&](size_t) { return pick(kNotes); });
    column("TS", Kind::Text, 0, stamp);
    if (chance(rng, 0.8))
        column("WHO", Kind::Text, 0, [&](size_t) { return pick(kPeople); });
    if (chance(rng, 0.2))
        column("UNTIL", Kind::Text, 0, stamp);
    if (chance(rng, 0.4))
        column("AMOUNT", Kind::Float, 2, [&](size_t) { return randomNumber(rng, 3, 2, false); });
    if (dbase)
        for (Column& c : t.columns) {
            const size_t longest = longestAnsi(c);
            // Text fields are exactly as wide as their longest value, so a timestamp fills its
            // field. Integers get one more for a sign.
            c.length = static_cast<int>(longest) + (c.kind == Kind::Int ? 1 : 0);
        }
    return t;
}

// Expects at least eight characters: "20200602" gives "02.06.2020".
std::string dottedDate(const std::string& ymd) { return ymd.substr(6, 2) + "." + ymd.substr(4, 2) + "." + ymd.substr(0, 4); }

}  // namespace sdf_roundtrip
