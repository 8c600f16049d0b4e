// The report writers of the SDF report tests: their tables and how each program sets them.
#include "sdf_report_writers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>
#include <sstream>
#include <utility>

#include "input_test_util.h"

namespace sdf_reports {

namespace {

// ---------------------------------------------------------------------------------------------
// Tables

const char* const kWords[] = {
    "Anna", "Bob", "Ines", "José", "García", "Zoë", "Müller", "Åsa", "Øystein", "Frédéric", "Ann", "Lee", "Li",
    "Jo", "Ed", "Bert", "Dorothea", "Maria", "Rom", "Bonn", "Ulm", "Köln", "Málaga", "Zürich", "São", "Paulo",
    "Rio", "de", "Janeiro", "St.", "Peter", "Ording", "Bad", "Ems", "Los", "Angeles", "New", "York", "am", "Main",
    "la", "Oberammergau", "x", "A", "green", "gadget", "Kettler", "Sina", "Straße", "Ñandú", "Çelik", "Ærø"};

std::string randomWord(std::mt19937_64& rng) {
    return kWords[std::uniform_int_distribution<size_t>(0, std::size(kWords) - 1)(rng)];
}

int uniform(std::mt19937_64& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

std::string randomValue(std::mt19937_64& rng, Kind kind, int decimals, bool iso) {
    switch (kind) {
    case Kind::Int: {
        // One digit first, then zero to six more, so values have one to seven digits; a leading 0
        // is absorbed by the arithmetic, so drawing 0, then 4, then 2 gives 42.
        long v = std::uniform_int_distribution<long>(0, 9)(rng);
        for (int d = uniform(rng, 0, 6); d > 0; --d)
            v = v * 10 + uniform(rng, 0, 9);
        // chance is drawn before v is tested, since && evaluates left to right, so the draws do
        // not depend on v; only a non-zero value gets the minus, and "-0" never appears.
        return (chance(rng, 0.25) && v ? "-" : "") + std::to_string(v);
    }
    case Kind::Float: {
        // One to five digits come before the point and exactly `decimals` after it; the fraction
        // digits are drawn as characters, so trailing zeros stay, as in 7.50.
        long whole = uniform(rng, 0, 9);
        for (int d = uniform(rng, 0, 4); d > 0; --d)
            whole = whole * 10 + uniform(rng, 0, 9);
        std::string frac;
        for (int d = 0; d < decimals; ++d)
            frac += static_cast<char>('0' + uniform(rng, 0, 9));
        // Unlike Int, a zero whole part may still carry the minus, as in -0.25.
        return (chance(rng, 0.2) ? "-" : "") + std::to_string(whole) + "." + frac;
    }
    case Kind::Date: {
        char buf[16];
        // Days stop at 28, so every month of every year yields a valid date; the 16-byte buffer
        // holds the ten characters of either form plus the terminator.
        const int y = uniform(rng, 1950, 2030), m = uniform(rng, 1, 12), d = uniform(rng, 1, 28);
        // The ISO form is year-month-day with hyphens; otherwise it is day.month.year with dots,
        // each part zero-filled.
        if (iso)
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
        else
            std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
        return buf;
    }
    case Kind::Product: {
        // a product name, often ending in a number (a size, a model)
        static const char* const kProducts[] = {"Tea Pot", "Desk Lamp", "Mug", "Lamp", "Chair", "Oak Table", "Pen",
                                                "Cable", "Shelf Unit", "Kettle", "Vase"};
        // Picks one product with equal odds; the bounds are inclusive, hence size - 1.
        std::string v = kProducts[std::uniform_int_distribution<size_t>(0, std::size(kProducts) - 1)(rng)];
        // In 55 % of values a blank and a number follow: half the time a single digit (0-9),
        // otherwise up to three digits (0-999), giving for example "Mug 7" or "Shelf Unit 250".
        if (chance(rng, 0.55))
            v += " " + std::to_string(uniform(rng, 0, chance(rng, 0.5) ? 9 : 999));
        return v;
    }
    case Kind::Street: {
        // a street address: its name, then the house number
        static const char* const kStreets[] = {"Park Lane", "Lindenweg", "Ring", "Oak Ave", "Main Street",
                                               "Rue de la Paix", "Hauptstraße", "Calle Mayor", "Elm St."};
        // The draws in statements of their own: the order of the operands of + is the compiler's,
        // and every compiler must make the same reports of one seed.
        const int number = uniform(rng, 1, chance(rng, 0.7) ? 99 : 2000);
        // The house number, drawn above, is 1-99 in most cases and otherwise up to 2000; the
        // street is drawn after it.
        return std::string(kStreets[std::uniform_int_distribution<size_t>(0, std::size(kStreets) - 1)(rng)]) + " " +
               std::to_string(number);
    }
    case Kind::Word: return randomWord(rng);
    // One to three words from kWords, joined by single blanks.
    case Kind::Words: {
        std::string v = randomWord(rng);
        for (int n = uniform(rng, 0, 2); n > 0; --n)
            v += " " + randomWord(rng);
        return v;
    }
    }
    // Reached only for a Kind value outside the enumerators handled above, and gives an empty
    // text.
    return {};
}

// Draws headers until one is new: all letters share one case, 30 % of draws have 1-2 letters and
// the rest 2-11, and 15 % get a trailing digit.
std::string randomHeader(std::mt19937_64& rng, bool lower, std::set<std::string>& taken) {
    for (;;) {
        std::string h;
        const int n = chance(rng, 0.3) ? uniform(rng, 1, 2) : uniform(rng, 2, 11);
        for (int i = 0; i < n; ++i)
            h += static_cast<char>((lower ? 'a' : 'A') + uniform(rng, 0, 25));
        if (chance(rng, 0.15))
            h += std::to_string(uniform(rng, 0, 9));
        // Uniqueness is judged on the upper-cased first ten characters, so "abc" after "ABC", or
        // two headers sharing their first ten letters, are drawn again; the loop has no cap on
        // tries.
        std::string key = h;
        for (char& c : key)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (taken.insert(key.substr(0, 10)).second)
            return h;
    }
}

// A table never has zero rows: 70 % of tables get 1-15 rows, 26 % get 16-60 and 4 % get 61-200.
size_t randomRows(std::mt19937_64& rng) {
    const int r = uniform(rng, 0, 99);
    if (r < 70)
        return static_cast<size_t>(uniform(rng, 1, 15));
    if (r < 96)
        return static_cast<size_t>(uniform(rng, 16, 60));
    return static_cast<size_t>(uniform(rng, 61, 200));
}

// A line of blanks holds no record: a row left without any value gets one in its first column.
void fillEmptyRows(Table& t, std::mt19937_64& rng, Kind kind, int decimals, bool iso) {
    // Each row is checked across every column; a wholly blank row gets a fresh value in column 0
    // only, drawn with the caller's kind, decimals and date form rather than that column's own
    // settings.
    for (size_t r = 0; r < t.rows; ++r) {
        bool any = false;
        for (const Column& c : t.columns)
            any = any || !c.values[r].empty();
        if (!any)
            t.columns[0].values[r] = randomValue(rng, kind, decimals, iso);
    }
}

// Products and street addresses, each often followed by a number column: a text that ends
// in a number one blank from a column of numbers.
Table randomProductTable(std::mt19937_64& rng, const Profile& p) {
    Table t;
    t.rows = randomRows(rng);
    struct Pick {
        const char* const* headers;
        size_t count;
        Kind kind;
    };
    static const char* const kProduct[] = {"product", "item", "article", "PRODUCT", "p"};
    static const char* const kStreet[] = {"street", "address", "STREET", "addr"};
    static const char* const kQty[] = {"qty", "quantity", "n", "stock", "QTY", "units_sold"};
    static const char* const kPrice[] = {"price", "amount", "unit_price", "PRICE", "eur"};
    static const char* const kCity[] = {"city", "town", "CITY"};
    static const char* const kName[] = {"name", "customer", "NAME"};
    // Picks one of the n header choices with equal odds.
    auto header = [&](const char* const* h, size_t n) {
        return std::string(h[std::uniform_int_distribution<size_t>(0, n - 1)(rng)]);
    };
    // One to three pairs of a text ending in numbers and a number column, in random order,
    // with a city or a name between or after them now and then.
    std::vector<std::pair<std::string, Kind>> columns;
    std::set<std::string> taken;
    // Adds a column under a header whose upper-cased first ten characters are new; after 20
    // clashing draws it gives up and the column is left out, so a table may hold fewer columns
    // than were drawn.
    auto add = [&](const char* const* h, size_t n, Kind k) {
        for (int tries = 0; tries < 20; ++tries) {
            const std::string name = header(h, n);
            std::string key = name;
            for (char& c : key)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (taken.insert(key.substr(0, 10)).second) {
                columns.emplace_back(name, k);
                return;
            }
        }
    };
    // The first add always succeeds because nothing is taken yet, so columns is never empty when
    // it is rotated below.
    for (int pairs = uniform(rng, 1, 3); pairs > 0; --pairs) {
        if (chance(rng, 0.5))
            add(kProduct, std::size(kProduct), Kind::Product);
        else
            add(kStreet, std::size(kStreet), Kind::Street);
        if (chance(rng, 0.6))
            add(kQty, std::size(kQty), Kind::Int);
        else
            add(kPrice, std::size(kPrice), Kind::Float);
        if (chance(rng, 0.3))
            add(kCity, std::size(kCity), Kind::Word);
        if (chance(rng, 0.2))
            add(kName, std::size(kName), Kind::Words);
    }
    // In 30 % of tables the first column moves to the end, so a number, city or name column may
    // lead.
    if (chance(rng, 0.3))
        std::rotate(columns.begin(), columns.begin() + 1, columns.end());
    for (const auto& [name, kind] : columns) {
        Column col;
        col.header = name;
        col.kind = kind;
        const bool number = kind == Kind::Int || kind == Kind::Float;
        // Each column draws its own decimals, 1 to 3, when the profile leaves them negative.
        const int decimals = p.decimals >= 0 ? p.decimals : uniform(rng, 1, 3);
        // Only 30 % of the columns allowed blanks get any, at a rate of 5-30 % of their rows; the
        // others get rate 0, for which chance is always false.
        const double empty = (number ? p.emptyNumbers : p.emptyText) && chance(rng, 0.3)
                                 ? std::uniform_real_distribution<double>(0.05, 0.3)(rng)
                                 : 0;
        for (size_t r = 0; r < t.rows; ++r) {
            std::string v = chance(rng, empty) ? "" : randomValue(rng, kind, decimals, p.isoDates);
            // A quarter of Int values come with a minus; dropping it in 80 % of those leaves about
            // 5 % negative.
            if (kind == Kind::Int && !v.empty() && v[0] == '-' && chance(rng, 0.8))
                v.erase(0, 1);  // quantities are mostly not negative
            col.values.push_back(v);
        }
        t.columns.push_back(std::move(col));
    }
    // Filled-in rows use two decimals whatever p.decimals says, in case the first column holds
    // floats.
    fillEmptyRows(t, rng, t.columns[0].kind, 2, p.isoDates);
    return t;
}

// ---------------------------------------------------------------------------------------------
// Alignment

enum class Align { Left, Right, PyCenter, PsqlCenter };

// The text filled with blanks to `width` (in characters, or in bytes where `bytes`).
std::string aligned(std::string_view text, size_t width, Align a, bool bytes = false) {
    // Width counts UTF-8 characters unless bytes is set, so "Zoë" is 3 wide by characters and 4 by
    // bytes.
    const size_t len = bytes ? text.size() : chars(text);
    // Text already at or beyond width gets no blanks at all and is never cut.
    const size_t margin = width > len ? width - len : 0;
    size_t left = 0;
    switch (a) {
    case Align::Left: break;
    case Align::Right: left = margin; break;
    // With an odd margin, the extra blank goes to the left only when width is odd too: width 5 and
    // text length 2 give margin 3 and left 2, while width 4 and text length 1 give margin 3 and
    // left 1.
    case Align::PyCenter: left = margin / 2 + (margin & width & 1); break;  // as CPython's str.center
    // The extra blank of an odd margin always goes to the right: margin 3 gives 1 blank on the
    // left and 2 on the right.
    case Align::PsqlCenter: left = margin / 2; break;
    }
    return std::string(left, ' ') + std::string(text) + std::string(margin - left, ' ');
}

// Removes trailing blanks only; an empty or all-blank string ends up empty, since npos + 1 wraps
// to 0.
void rstrip(std::string& s) { s.erase(s.find_last_not_of(' ') + 1); }

std::vector<size_t> widthsOf(const Cells& cells, bool bytes = false) {
    // Each column's width is its widest cell over all lines, header included, measured the way
    // aligned measures text; the column count comes from the first line.
    std::vector<size_t> w(cells[0].size(), 0);
    for (const auto& line : cells)
        for (size_t c = 0; c < line.size(); ++c)
            w[c] = std::max(w[c], bytes ? line[c].size() : chars(line[c]));
    return w;
}

// Columns set one after the other with `gap` blanks between; the last one filled to its
// width only where `padLast`.
std::vector<std::string> joinColumns(const Cells& cells, const std::vector<size_t>& widths,
                                     const std::function<Align(size_t line, size_t column)>& align, size_t gap,
                                     bool padLast, bool bytes = false) {
    std::vector<std::string> lines;
    for (size_t l = 0; l < cells.size(); ++l) {
        std::string s;
        for (size_t c = 0; c < cells[l].size(); ++c) {
            const bool last = c + 1 == cells[l].size();
            const Align a = align(l, c);
            // A left-aligned last cell stays bare when padLast is false, so the line carries no
            // trailing blanks; right-aligned or centred last cells are still filled to their
            // width.
            s += last && !padLast && a == Align::Left ? cells[l][c] : aligned(cells[l][c], widths[c], a, bytes);
            // The gap goes only between cells, never after the last one.
            if (!last)
                s += std::string(gap, ' ');
        }
        lines.push_back(s);
    }
    return lines;
}

}  // namespace

// Each call makes one draw even when p is 0 or 1, so the generator's stream does not depend on p;
// since draws lie in [0, 1), p 0 is never true and p 1 always is.
bool chance(std::mt19937_64& rng, double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }

Table randomTable(std::mt19937_64& rng, const Profile& p) {
    // Product profiles use their own table builder, and nothing below is drawn for them.
    if (p.products)
        return randomProductTable(rng, p);
    Table t;
    const int columns = uniform(rng, 2, 12);
    t.rows = randomRows(rng);
    // One letter case is chosen for every header of the table.
    const bool lower = chance(rng, 0.3);
    std::set<std::string> taken;
    for (int c = 0; c < columns; ++c) {
        Column col;
        col.header = randomHeader(rng, lower, taken);
        const int k = uniform(rng, 0, 99);
        // Kinds by share: Int 25 %, Float 20 %, Date 10 %, Word 23 %, Words 22 %.
        col.kind = k < 25 ? Kind::Int : k < 45 ? Kind::Float : k < 55 ? Kind::Date : k < 78 ? Kind::Word : Kind::Words;
        if (col.kind == Kind::Words && !p.severalWords)
            col.kind = Kind::Word;
        const int decimals = p.decimals >= 0 ? p.decimals : uniform(rng, 1, 3);
        const bool number = col.kind == Kind::Int || col.kind == Kind::Float;
        const bool mayBeEmpty = number ? p.emptyNumbers : p.emptyText;
        double empty = 0;
        if (mayBeEmpty) {
            const int e = uniform(rng, 0, 99);
            // Of the columns that may hold blanks, half get none, 44 % get a rate of 5-50 %, and 6
            // % get rate 1, so every value is blank.
            empty = e < 50 ? 0 : e < 94 ? std::uniform_real_distribution<double>(0.05, 0.5)(rng) : 1;
        }
        for (size_t r = 0; r < t.rows; ++r)
            col.values.push_back(chance(rng, empty) ? "" : randomValue(rng, col.kind, decimals, p.isoDates));
        t.columns.push_back(std::move(col));
    }
    // Words is narrowed to a single word for the fill-ins, and two decimals are used when the
    // profile leaves decimals open.
    fillEmptyRows(t, rng, t.columns[0].kind == Kind::Words ? Kind::Word : t.columns[0].kind,
                  p.decimals >= 0 ? p.decimals : 2, p.isoDates);
    return t;
}

// Counts UTF-8 code points: every byte except continuation bytes (10xxxxxx) counts once, so
// "Müller" counts 6 although it is 7 bytes.
size_t chars(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Writers

Cells cellsOf(const Table& t, const std::function<std::string(size_t, const std::string&)>& shown) {
    Cells cells(t.rows + 1);
    for (size_t c = 0; c < t.columns.size(); ++c) {
        cells[0].push_back(t.columns[c].header);
        for (size_t r = 0; r < t.rows; ++r)
            cells[r + 1].push_back(shown ? shown(c, t.columns[c].values[r]) : t.columns[c].values[r]);
    }
    return cells;
}

std::vector<bool> randomRight(std::mt19937_64& rng, size_t n) {
    std::vector<bool> right(n);
    // Half the tables keep every column left-aligned; the rest draw each column's side with even
    // odds.
    if (chance(rng, 0.5))
        for (size_t c = 0; c < n; ++c)
            right[c] = chance(rng, 0.5);
    return right;
}

Report columnT(const Table& t, const std::vector<bool>& right) {
    const Cells cells = cellsOf(t);
    // Two blanks go between columns, and the last column stays unpadded when it is left-aligned.
    return Report(joinColumns(
        cells, widthsOf(cells), [&](size_t, size_t c) { return right[c] ? Align::Right : Align::Left; }, 2, false));
}

Report pythonCenter(const Table& t) {
    const Cells cells = cellsOf(t);
    // Every cell, header included, is centred in its column's width, and the last column is padded
    // too.
    return Report(joinColumns(cells, widthsOf(cells), [](size_t, size_t) { return Align::PyCenter; }, 2, true));
}

Report pythonFormat(const Table& t, bool headerLeft) {
    const Cells cells = cellsOf(t);
    return Report(joinColumns(
        cells, widthsOf(cells),
        [&](size_t l, size_t c) {
            // Numeric columns go right and text columns left; with headerLeft, the header line is
            // left-aligned throughout.
            return (l == 0 && headerLeft) || !t.numeric(c) ? Align::Left : Align::Right;
        },
        1, true));
}

Report cPrintf(const Table& t, bool utf8) {
    const Cells cells = cellsOf(t);
    // With utf8 set, widths and padding count bytes, so a line holding accented letters shows
    // narrower than its neighbours; byBytes marks the report as padded this way.
    Report r(joinColumns(
        cells, widthsOf(cells, utf8), [&](size_t, size_t c) { return t.numeric(c) ? Align::Right : Align::Left; }, 1,
        true, utf8));
    r.byBytes = utf8;
    return r;
}

// Empty values show as "-", so no value cell of a Miller report is blank.
std::string millerShown(size_t, const std::string& value) { return value.empty() ? "-" : value; }

Report millerPprint(const Table& t, bool right) {
    const Cells cells = cellsOf(t, millerShown);
    return Report(joinColumns(
        cells, widthsOf(cells), [&](size_t, size_t) { return right ? Align::Right : Align::Left; }, 1, false));
}

Report pandasToString(const Table& t, bool index) {
    Cells cells = cellsOf(t, [&](size_t c, const std::string& v) {
        // With an index, every value cell gets a leading blank except negative numbers, whose
        // minus takes that place; without an index, values pass through unchanged.
        return !index || (t.numeric(c) && !v.empty() && v[0] == '-') ? v : " " + v;
    });
    std::vector<size_t> widths = widthsOf(cells);
    std::vector<std::string> lines =
        joinColumns(cells, widths, [](size_t, size_t) { return Align::Right; }, 1, true);
    Report r{lines};
    if (index) {
        // The label width is the digit count of the last index, rows - 1: 12 rows give labels 0-11
        // and width 2.
        const size_t w = std::to_string(t.rows ? t.rows - 1 : 0).size();
        for (size_t l = 0; l < lines.size(); ++l) {
            // The header line's label is empty; data line l gets index l - 1.
            r.labels.push_back(l ? std::to_string(l - 1) : "");
            // The label is left-aligned in its width, followed by one blank and then the line
            // built above.
            r.lines[l] = aligned(r.labels[l], w, Align::Left) + " " + lines[l];
        }
        r.indexed = true;
    }
    return r;
}

Report rPrint(const Table& t, bool rowNames) {
    const Cells cells = cellsOf(t);
    const std::vector<size_t> widths = widthsOf(cells);
    // Row names run from 1 to rows, so their width is the digit count of rows; without row names
    // the width is 0, and each line opens with the blank before its first cell.
    const size_t w = rowNames ? std::to_string(t.rows).size() : 0;
    Report r;
    for (size_t l = 0; l < cells.size(); ++l) {
        r.labels.push_back(l && rowNames ? std::to_string(l) : "");
        std::string s = aligned(r.labels[l], w, Align::Left);
        for (size_t c = 0; c < cells[l].size(); ++c)
            s += " " + aligned(cells[l][c], widths[c], Align::Right);
        r.lines.push_back(s);
    }
    r.indexed = rowNames;
    return r;
}

Report rPrintLeft(const Table& t) {
    Cells cells = cellsOf(t);
    // Numeric columns are first right-aligned among their data cells, with the header left out:
    // "7" and "123" become "  7" and "123", so the left alignment below still keeps them ending in
    // one column.
    for (size_t c = 0; c < t.columns.size(); ++c) {
        if (!t.numeric(c))
            continue;
        size_t w = 0;
        for (size_t l = 1; l < cells.size(); ++l)
            w = std::max(w, chars(cells[l][c]));
        for (size_t l = 1; l < cells.size(); ++l)
            cells[l][c] = aligned(cells[l][c], w, Align::Right);
    }
    const std::vector<size_t> widths = widthsOf(cells);
    Report r;
    for (size_t l = 0; l < cells.size(); ++l) {
        std::string s;
        for (size_t c = 0; c < cells[l].size(); ++c)
            s += " " + aligned(cells[l][c], widths[c], Align::Left);
        r.lines.push_back(s);
    }
    return r;
}

Report psqlAligned(const Table& t) {
    const Cells cells = cellsOf(t);
    // Headers are centred with the odd blank on the right, numbers are right-aligned and text
    // left-aligned; trailing blanks are then stripped from every line, including those of a padded
    // last column.
    Report r{joinColumns(
        cells, widthsOf(cells),
        [&](size_t l, size_t c) { return l == 0 ? Align::PsqlCenter : t.numeric(c) ? Align::Right : Align::Left; }, 1,
        true)};
    for (std::string& s : r.lines)
        rstrip(s);
    return r;
}

Report fortranFormat(const Table& t, std::mt19937_64& rng) {
    const Cells cells = cellsOf(t);
    std::vector<size_t> widths(t.columns.size());
    for (size_t c = 0; c < widths.size(); ++c) {
        size_t values = 0;
        for (size_t l = 1; l < cells.size(); ++l)
            values = std::max(values, chars(cells[l][c]));
        // The width is the longest value plus 0-3 blanks for the first column or 1-3 for the
        // others, but at least the header's length plus one for non-first columns: a longest value
        // of 4, a draw of 2 and the header "qty" give max(6, 4) = 6.
        widths[c] = std::max(values + static_cast<size_t>(uniform(rng, c ? 1 : 0, 3)), cells[0][c].size() + (c ? 1 : 0));
    }
    // There is no gap, so the spare width inside each right-aligned field is the only space
    // between neighbours.
    return Report(joinColumns(cells, widths, [](size_t, size_t) { return Align::Right; }, 0, true));
}

// ---------------------------------------------------------------------------------------------
// The real tools

bool installed(const char* tool) {
    // The shell's command -v exits with 0 only when it finds the tool; its output is discarded.
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

bool runTool(const std::string& command, std::vector<std::string>& lines) {
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return false;
    std::string out;
    char buf[4096];
    // Reads the whole output before the pipe is closed.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    // A non-zero exit status counts as failure, and lines is then left as it was.
    if (::pclose(p) != 0)
        return false;
    lines.clear();
    std::istringstream in(out);
    // Splits on newline: "a\nb" and "a\nb\n" both give the two lines "a" and "b".
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return true;
}

std::string toolInput(const Cells& cells, char separator) {
    std::string s;
    for (const auto& line : cells) {
        for (size_t c = 0; c < line.size(); ++c)
            s += (c ? std::string(1, separator) : "") + line[c];
        s += "\n";
    }
    return s;
}

std::vector<RealTool> realTools() {
    // Builds the command maker for Miller, with or without --right: it sets the emulated report,
    // writes the table as tab-separated input and returns the command line with the path
    // single-quoted.
    const auto miller = [](bool right) {
        return [right](const Table& t, std::mt19937_64&, const std::string& in, Report& emulated) {
            emulated = millerPprint(t, right);
            input_test::writeFile(in, toolInput(cellsOf(t), '\t'));
            return std::string("mlr --itsv --opprint ") + (right ? "--right " : "") + "cat '" + in + "'";
        };
    };
    // A default profile switched to product tables, shared by both product entries below.
    Profile productProfile{};
    productProfile.products = true;
    return {
        {"real column -t (and -R)", "column", Profile{false, false, false},
         [](const Table& t, std::mt19937_64& rng, const std::string& in, Report& emulated) {
             const std::vector<bool> right = randomRight(rng, t.columns.size());
             emulated = columnT(t, right);
             std::string r;
             // Lists the right-aligned columns as a comma list counted from 1, so columns 0 and 2
             // give "1,3".
             for (size_t c = 0; c < right.size(); ++c)
                 if (right[c])
                     r += (r.empty() ? "" : ",") + std::to_string(c + 1);
             // Fields are separated by single blanks here and by tabs in the next entry.
             input_test::writeFile(in, toolInput(cellsOf(t), ' '));
             // LC_ALL applies to this command only; -R and its list appear only when some column
             // is right-aligned.
             return "LC_ALL=C.UTF-8 column -t " + (r.empty() ? "" : "-R " + r + " ") + "'" + in + "'";
         },
         {}},
        {"real column -t -s TAB", "column", Profile{},
         [](const Table& t, std::mt19937_64&, const std::string& in, Report& emulated) {
             // Every column is left-aligned, matching column -t without -R.
             emulated = columnT(t, std::vector<bool>(t.columns.size()));
             input_test::writeFile(in, toolInput(cellsOf(t), '\t'));
             // The shell's printf inside the command produces the tab separator.
             return "LC_ALL=C.UTF-8 column -t -s \"$(printf '\\t')\" '" + in + "'";
         },
         {}},
        {"real mlr --opprint", "mlr", Profile{}, miller(false), millerShown},
        {"real mlr --opprint --right", "mlr", Profile{}, miller(true), millerShown},
        {"real mlr --opprint, products", "mlr", productProfile, miller(false), millerShown, true},
        {"real mlr --opprint --right, products", "mlr", productProfile, miller(true), millerShown, true},
    };
}

}  // namespace sdf_reports
