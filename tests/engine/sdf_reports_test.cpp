// SDF reports as the usual programs write them, read with a header line and compared with the
// table each was written from. A seeded generator makes random tables and sets them as
// `column`, Python, C's printf, Miller, pandas, R, psql and Fortran programs do (emulated here,
// so that the test runs everywhere; the real `column` and `mlr` add rows where installed). It
// knows where every value stands, so it judges each report: plain (every field's text in a
// band of columns of its own, a blank column in every line between neighbouring bands, a value
// of several words one blank from a neighbour lined up with its header word's first or last
// letter), or falling under a limit README.md names. Per writer, nearly every plain report is
// to be read right, none read wrong while the analysis tells success, and every refusal names
// its line.
//
// MIRVANO_SDF_REPORTS_SEED and MIRVANO_SDF_REPORTS_TABLES change the seed and the tables per
// writer; MIRVANO_SDF_REPORTS_DUMP names a folder that receives every plain report refused and
// every report read wrong, to look at by hand; MIRVANO_SDF_CORPUS one that receives every report
// judged, with the table it was written from (sdf_corpus_dump.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sdfstructure.h"
#include "input_test_util.h"
#include "sdf_corpus_dump.h"
#include "test_env.h"

namespace {

using engine::AnalysisStatus;
using engine::Charset;

// ---------------------------------------------------------------------------------------------
// Tables

enum class Kind { Int, Float, Date, Word, Words, Product, Street };

struct Column {
    std::string header;
    Kind kind = Kind::Word;
    std::vector<std::string> values;  // UTF-8, "" for an empty cell
};

struct Table {
    std::vector<Column> columns;
    size_t rows = 0;
    bool numeric(size_t c) const { return columns[c].kind == Kind::Int || columns[c].kind == Kind::Float; }
};

// What a writer's tables may hold.
struct Profile {
    bool severalWords = true;  // values of several words
    bool emptyNumbers = true;  // empty cells in number columns
    bool emptyText = true;     // empty cells in text and date columns
    int decimals = -1;         // every float column with these decimals; -1: 1 to 3, per column
    bool isoDates = false;     // dates only as yyyy-mm-dd
    bool products = false;     // tables of products and street addresses beside number columns
};

const char* const kWords[] = {
    "Anna", "Bob", "Ines", "José", "García", "Zoë", "Müller", "Åsa", "Øystein", "Frédéric", "Ann", "Lee", "Li",
    "Jo", "Ed", "Bert", "Dorothea", "Maria", "Rom", "Bonn", "Ulm", "Köln", "Málaga", "Zürich", "São", "Paulo",
    "Rio", "de", "Janeiro", "St.", "Peter", "Ording", "Bad", "Ems", "Los", "Angeles", "New", "York", "am", "Main",
    "la", "Oberammergau", "x", "A", "green", "gadget", "Kettler", "Sina", "Straße", "Ñandú", "Çelik", "Ærø"};

std::string randomWord(std::mt19937_64& rng) {
    return kWords[std::uniform_int_distribution<size_t>(0, std::size(kWords) - 1)(rng)];
}

int uniform(std::mt19937_64& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
bool chance(std::mt19937_64& rng, double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }

std::string randomValue(std::mt19937_64& rng, Kind kind, int decimals, bool iso) {
    switch (kind) {
    case Kind::Int: {
        long v = std::uniform_int_distribution<long>(0, 9)(rng);
        for (int d = uniform(rng, 0, 6); d > 0; --d)
            v = v * 10 + uniform(rng, 0, 9);
        return (chance(rng, 0.25) && v ? "-" : "") + std::to_string(v);
    }
    case Kind::Float: {
        long whole = uniform(rng, 0, 9);
        for (int d = uniform(rng, 0, 4); d > 0; --d)
            whole = whole * 10 + uniform(rng, 0, 9);
        std::string frac;
        for (int d = 0; d < decimals; ++d)
            frac += static_cast<char>('0' + uniform(rng, 0, 9));
        return (chance(rng, 0.2) ? "-" : "") + std::to_string(whole) + "." + frac;
    }
    case Kind::Date: {
        char buf[16];
        const int y = uniform(rng, 1950, 2030), m = uniform(rng, 1, 12), d = uniform(rng, 1, 28);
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
        std::string v = kProducts[std::uniform_int_distribution<size_t>(0, std::size(kProducts) - 1)(rng)];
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
        return std::string(kStreets[std::uniform_int_distribution<size_t>(0, std::size(kStreets) - 1)(rng)]) + " " +
               std::to_string(number);
    }
    case Kind::Word: return randomWord(rng);
    case Kind::Words: {
        std::string v = randomWord(rng);
        for (int n = uniform(rng, 0, 2); n > 0; --n)
            v += " " + randomWord(rng);
        return v;
    }
    }
    return {};
}

std::string randomHeader(std::mt19937_64& rng, bool lower, std::set<std::string>& taken) {
    for (;;) {
        std::string h;
        const int n = chance(rng, 0.3) ? uniform(rng, 1, 2) : uniform(rng, 2, 11);
        for (int i = 0; i < n; ++i)
            h += static_cast<char>((lower ? 'a' : 'A') + uniform(rng, 0, 25));
        if (chance(rng, 0.15))
            h += std::to_string(uniform(rng, 0, 9));
        std::string key = h;
        for (char& c : key)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (taken.insert(key.substr(0, 10)).second)
            return h;
    }
}

size_t randomRows(std::mt19937_64& rng) {
    const int r = uniform(rng, 0, 99);
    if (r < 70)
        return static_cast<size_t>(uniform(rng, 1, 15));
    if (r < 96)
        return static_cast<size_t>(uniform(rng, 16, 60));
    return static_cast<size_t>(uniform(rng, 61, 200));
}

Table randomProductTable(std::mt19937_64& rng, const Profile& p);

// A line of blanks holds no record: a row left without any value gets one in its first column.
void fillEmptyRows(Table& t, std::mt19937_64& rng, Kind kind, int decimals, bool iso) {
    for (size_t r = 0; r < t.rows; ++r) {
        bool any = false;
        for (const Column& c : t.columns)
            any = any || !c.values[r].empty();
        if (!any)
            t.columns[0].values[r] = randomValue(rng, kind, decimals, iso);
    }
}

Table randomTable(std::mt19937_64& rng, const Profile& p) {
    if (p.products)
        return randomProductTable(rng, p);
    Table t;
    const int columns = uniform(rng, 2, 12);
    t.rows = randomRows(rng);
    const bool lower = chance(rng, 0.3);
    std::set<std::string> taken;
    for (int c = 0; c < columns; ++c) {
        Column col;
        col.header = randomHeader(rng, lower, taken);
        const int k = uniform(rng, 0, 99);
        col.kind = k < 25 ? Kind::Int : k < 45 ? Kind::Float : k < 55 ? Kind::Date : k < 78 ? Kind::Word : Kind::Words;
        if (col.kind == Kind::Words && !p.severalWords)
            col.kind = Kind::Word;
        const int decimals = p.decimals >= 0 ? p.decimals : uniform(rng, 1, 3);
        const bool number = col.kind == Kind::Int || col.kind == Kind::Float;
        const bool mayBeEmpty = number ? p.emptyNumbers : p.emptyText;
        double empty = 0;
        if (mayBeEmpty) {
            const int e = uniform(rng, 0, 99);
            empty = e < 50 ? 0 : e < 94 ? std::uniform_real_distribution<double>(0.05, 0.5)(rng) : 1;
        }
        for (size_t r = 0; r < t.rows; ++r)
            col.values.push_back(chance(rng, empty) ? "" : randomValue(rng, col.kind, decimals, p.isoDates));
        t.columns.push_back(std::move(col));
    }
    fillEmptyRows(t, rng, t.columns[0].kind == Kind::Words ? Kind::Word : t.columns[0].kind,
                  p.decimals >= 0 ? p.decimals : 2, p.isoDates);
    return t;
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
    auto header = [&](const char* const* h, size_t n) {
        return std::string(h[std::uniform_int_distribution<size_t>(0, n - 1)(rng)]);
    };
    // One to three pairs of a text ending in numbers and a number column, in random order,
    // with a city or a name between or after them now and then.
    std::vector<std::pair<std::string, Kind>> columns;
    std::set<std::string> taken;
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
    if (chance(rng, 0.3))
        std::rotate(columns.begin(), columns.begin() + 1, columns.end());
    for (const auto& [name, kind] : columns) {
        Column col;
        col.header = name;
        col.kind = kind;
        const bool number = kind == Kind::Int || kind == Kind::Float;
        const int decimals = p.decimals >= 0 ? p.decimals : uniform(rng, 1, 3);
        const double empty = (number ? p.emptyNumbers : p.emptyText) && chance(rng, 0.3)
                                 ? std::uniform_real_distribution<double>(0.05, 0.3)(rng)
                                 : 0;
        for (size_t r = 0; r < t.rows; ++r) {
            std::string v = chance(rng, empty) ? "" : randomValue(rng, kind, decimals, p.isoDates);
            if (kind == Kind::Int && !v.empty() && v[0] == '-' && chance(rng, 0.8))
                v.erase(0, 1);  // quantities are mostly not negative
            col.values.push_back(v);
        }
        t.columns.push_back(std::move(col));
    }
    fillEmptyRows(t, rng, t.columns[0].kind, 2, p.isoDates);
    return t;
}

// ---------------------------------------------------------------------------------------------
// Text measures and alignment

size_t chars(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

enum class Align { Left, Right, PyCenter, PsqlCenter };

// The text filled with blanks to `width` (in characters, or in bytes where `bytes`).
std::string aligned(std::string_view text, size_t width, Align a, bool bytes = false) {
    const size_t len = bytes ? text.size() : chars(text);
    const size_t margin = width > len ? width - len : 0;
    size_t left = 0;
    switch (a) {
    case Align::Left: break;
    case Align::Right: left = margin; break;
    case Align::PyCenter: left = margin / 2 + (margin & width & 1); break;  // as CPython's str.center
    case Align::PsqlCenter: left = margin / 2; break;
    }
    return std::string(left, ' ') + std::string(text) + std::string(margin - left, ' ');
}

void rstrip(std::string& s) { s.erase(s.find_last_not_of(' ') + 1); }

// ---------------------------------------------------------------------------------------------
// Writers: each sets a table's cells (header first) as lines of UTF-8 text. A report may begin
// its data lines with a column of its own (pandas' index, R's row names): `indexed`.

using Cells = std::vector<std::vector<std::string>>;  // [line][field], line 0 the header

struct Report {
    Report() = default;
    explicit Report(std::vector<std::string> text) : lines(std::move(text)) {}
    std::vector<std::string> lines;
    bool indexed = false;
    std::vector<std::string> labels;  // where indexed: each line's index or row name ("" for the header)
    bool byBytes = false;  // padded by bytes of UTF-8 text
};

Cells cellsOf(const Table& t, const std::function<std::string(size_t, const std::string&)>& shown = {}) {
    Cells cells(t.rows + 1);
    for (size_t c = 0; c < t.columns.size(); ++c) {
        cells[0].push_back(t.columns[c].header);
        for (size_t r = 0; r < t.rows; ++r)
            cells[r + 1].push_back(shown ? shown(c, t.columns[c].values[r]) : t.columns[c].values[r]);
    }
    return cells;
}

std::vector<size_t> widthsOf(const Cells& cells, bool bytes = false) {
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
            s += last && !padLast && a == Align::Left ? cells[l][c] : aligned(cells[l][c], widths[c], a, bytes);
            if (!last)
                s += std::string(gap, ' ');
        }
        lines.push_back(s);
    }
    return lines;
}

// `column -t`, its columns two blanks apart, left-aligned, or right-aligned where `-R` names them.
Report columnT(const Table& t, const std::vector<bool>& right) {
    const Cells cells = cellsOf(t);
    return Report(joinColumns(
        cells, widthsOf(cells), [&](size_t, size_t c) { return right[c] ? Align::Right : Align::Left; }, 2, false));
}

// Python: "  ".join(v.center(w) ...)
Report pythonCenter(const Table& t) {
    const Cells cells = cellsOf(t);
    return Report(joinColumns(cells, widthsOf(cells), [](size_t, size_t) { return Align::PyCenter; }, 2, true));
}

// Python: " ".join(f"{v:<{w}}" or f"{v:>{w}}" ...), numbers right; the header like its column,
// or always left.
Report pythonFormat(const Table& t, bool headerLeft) {
    const Cells cells = cellsOf(t);
    return Report(joinColumns(
        cells, widthsOf(cells),
        [&](size_t l, size_t c) {
            return (l == 0 && headerLeft) || !t.numeric(c) ? Align::Left : Align::Right;
        },
        1, true));
}

// C: printf("%-*s %*.2f %*ld\n", ...), the header by "%-*s %*s %*s"; widths counted in bytes,
// which in UTF-8 are not the characters.
Report cPrintf(const Table& t, bool utf8) {
    const Cells cells = cellsOf(t);
    Report r(joinColumns(
        cells, widthsOf(cells, utf8), [&](size_t, size_t c) { return t.numeric(c) ? Align::Right : Align::Left; }, 1,
        true, utf8));
    r.byBytes = utf8;
    return r;
}

// Miller's --opprint: one blank apart, "-" for an empty value; left-aligned with the last
// column unfilled, or all right-aligned.
std::string millerShown(size_t, const std::string& value) { return value.empty() ? "-" : value; }

Report millerPprint(const Table& t, bool right) {
    const Cells cells = cellsOf(t, millerShown);
    return Report(joinColumns(
        cells, widthsOf(cells), [&](size_t, size_t) { return right ? Align::Right : Align::Left; }, 1, false));
}

// pandas' DataFrame.to_string: every column right-aligned, header included, one blank apart.
// With the index each value but a negative number gets a blank before it (the sign's place),
// and the index, left-aligned under a blank header, leads the line.
Report pandasToString(const Table& t, bool index) {
    Cells cells = cellsOf(t, [&](size_t c, const std::string& v) {
        return !index || (t.numeric(c) && !v.empty() && v[0] == '-') ? v : " " + v;
    });
    std::vector<size_t> widths = widthsOf(cells);
    std::vector<std::string> lines =
        joinColumns(cells, widths, [](size_t, size_t) { return Align::Right; }, 1, true);
    Report r{lines};
    if (index) {
        const size_t w = std::to_string(t.rows ? t.rows - 1 : 0).size();
        for (size_t l = 0; l < lines.size(); ++l) {
            r.labels.push_back(l ? std::to_string(l - 1) : "");
            r.lines[l] = aligned(r.labels[l], w, Align::Left) + " " + lines[l];
        }
        r.indexed = true;
    }
    return r;
}

// R's print of a data frame: every column right-aligned and one blank before it; row names
// (1, 2, ...) left-aligned before the first, or none (the lines then begin with the blank).
Report rPrint(const Table& t, bool rowNames) {
    const Cells cells = cellsOf(t);
    const std::vector<size_t> widths = widthsOf(cells);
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

// R's print(right = FALSE) of a data frame without row names: each column, header included,
// left-aligned and one blank before it; a number column is first formatted to one width with
// its numbers right-aligned (R's format), so the numbers line up on their right among
// themselves while the block stands left under the header.
Report rPrintLeft(const Table& t) {
    Cells cells = cellsOf(t);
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

// psql's aligned format without borders (without its line of dashes and its row count):
// header words centred, numbers right-aligned, the rest left, one blank apart.
Report psqlAligned(const Table& t) {
    const Cells cells = cellsOf(t);
    Report r{joinColumns(
        cells, widthsOf(cells),
        [&](size_t l, size_t c) { return l == 0 ? Align::PsqlCenter : t.numeric(c) ? Align::Right : Align::Left; }, 1,
        true)};
    for (std::string& s : r.lines)
        rstrip(s);
    return r;
}

// Fortran: FORMAT(I7, F10.2, A12, ...) and the header by A of the same widths, all
// right-aligned in their widths, each wider than its widest value by 1 to 3 (the first by 0 to 3).
Report fortranFormat(const Table& t, std::mt19937_64& rng) {
    const Cells cells = cellsOf(t);
    std::vector<size_t> widths(t.columns.size());
    for (size_t c = 0; c < widths.size(); ++c) {
        size_t values = 0;
        for (size_t l = 1; l < cells.size(); ++l)
            values = std::max(values, chars(cells[l][c]));
        widths[c] = std::max(values + static_cast<size_t>(uniform(rng, c ? 1 : 0, 3)), cells[0][c].size() + (c ? 1 : 0));
    }
    return Report(joinColumns(cells, widths, [](size_t, size_t) { return Align::Right; }, 0, true));
}

// ---------------------------------------------------------------------------------------------
// The real tools, where installed

bool installed(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The standard output of a shell command, split into lines (their ends dropped).
bool runTool(const std::string& command, std::vector<std::string>& lines) {
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return false;
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    if (::pclose(p) != 0)
        return false;
    lines.clear();
    std::istringstream in(out);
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

// ---------------------------------------------------------------------------------------------
// Judging a report by its table

struct Placed {
    int field;  // -1: the index or row names
    size_t start, end;  // columns (from 0) of its text, in characters as the file's reader counts them
    bool words;
};

// Where each cell's text stands in its line: the cells follow one another, blanks between, so
// each non-empty one is the next text after the one before. False when a line does not hold
// the cells so (a real tool set them otherwise than expected).
bool placeCells(const Report& report, const Cells& cells, std::vector<std::vector<Placed>>& placed) {
    placed.assign(report.lines.size(), {});
    if (report.lines.size() != cells.size())
        return false;
    for (size_t l = 0; l < cells.size(); ++l) {
        const std::string& line = report.lines[l];
        std::vector<std::pair<int, std::string>> texts;
        if (report.indexed)
            texts.emplace_back(-1, report.labels[l]);
        for (size_t c = 0; c < cells[l].size(); ++c)
            texts.emplace_back(static_cast<int>(c), cells[l][c]);
        size_t at = 0;
        for (const auto& [field, text] : texts) {
            if (text.empty())
                continue;
            at = line.find_first_not_of(' ', at);
            if (at == std::string::npos || line.compare(at, text.size(), text) != 0)
                return false;
            const size_t start = chars(std::string_view(line).substr(0, at));
            placed[l].push_back({field, start, start + chars(text), text.find(' ') != std::string::npos});
            at += text.size();
            if (at < line.size() && line[at] != ' ')
                return false;
        }
        if (line.find_first_not_of(' ', at) != std::string::npos)
            return false;
    }
    return true;
}

// The limits README.md names, as readings of a report that may differ from its table.
struct Judgement {
    bool plain = false;
    // A value of several words, centred (lined up with neither end of its header word), beside
    // an empty next field in its line: [line][field] of each; it may be read as two values, its
    // last word in the next field.
    std::set<std::pair<size_t, size_t>> centredBesideEmpty;
    // A column without header word (an index, row names) beside a first field empty in every
    // line: it may be read as that field's values.
    bool indexBesideEmpty = false;
    // Padded by bytes of UTF-8 text with accents in it: read as its bytes stand where its lines
    // show it, else maybe as its characters stand.
    bool byBytes = false;
};

Judgement judge(const Report& report, const Cells& cells, const std::vector<std::vector<Placed>>& placed) {
    Judgement j;
    const size_t n = cells[0].size();
    std::vector<size_t> lo(n, SIZE_MAX), hi(n, 0), hStart(n), hEnd(n);
    bool bands = !report.indexed;
    for (const Placed& p : placed[0]) {
        hStart[p.field] = p.start;
        hEnd[p.field] = p.end;
    }
    for (const auto& line : placed)
        for (const Placed& p : line) {
            if (p.field < 0)
                continue;
            lo[p.field] = std::min(lo[p.field], p.start);
            hi[p.field] = std::max(hi[p.field], p.end);
        }
    for (size_t f = 0; f + 1 < n; ++f)
        bands = bands && hi[f] < lo[f + 1];
    // A value of several words one blank from a neighbour lines up with its header word.
    bool words = true;
    for (size_t l = 1; l < placed.size(); ++l) {
        const auto& line = placed[l];
        for (size_t i = 0; i < line.size(); ++i) {
            const Placed& p = line[i];
            if (!p.words || p.field < 0)
                continue;
            const bool nearLeft = i > 0 && line[i - 1].end + 1 == p.start;
            const bool nearRight = i + 1 < line.size() && p.end + 1 == line[i + 1].start;
            const bool lined = p.start == hStart[p.field] || p.end == hEnd[p.field];
            if ((nearLeft || nearRight) && !lined)
                words = false;
            const size_t f = static_cast<size_t>(p.field);
            if (!lined && f + 1 < n && cells[l][f + 1].empty())
                j.centredBesideEmpty.emplace(l, f);
        }
    }
    j.plain = bands && words;
    if (report.indexed) {
        j.indexBesideEmpty = true;
        for (size_t l = 1; l < cells.size(); ++l)
            j.indexBesideEmpty = j.indexBesideEmpty && cells[l][0].empty();
    }
    if (report.byBytes)
        for (const std::string& line : report.lines)
            j.byBytes = j.byBytes || line.size() != chars(line);
    return j;
}

// ---------------------------------------------------------------------------------------------
// Reading a report through the analysis

std::string toAnsi(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // every character the generator writes lies in Latin-1: two bytes in UTF-8
            out += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            ++i;
        }
    }
    return out;
}

void trim(std::string& v) {
    v.erase(0, std::min(v.size(), v.find_first_not_of(' ')));
    v.erase(v.find_last_not_of(' ') + 1);
}

enum class Verdict { Right, Refused, Wrong };

struct Outcome {
    Verdict verdict = Verdict::Right;
    engine::AnalysisResult analysis;
    Cells read;          // the data lines' values as read, where the analysis told success
    std::string detail;  // what was read wrong
    bool namesALine = false;
    bool lineAloneReads = false;  // the named line (or two lines) with the header alone reads
};

std::string bytesOf(const std::vector<std::string>& lines, bool ansi, const char* end) {
    std::string s;
    for (const std::string& l : lines)
        s += (ansi ? toAnsi(l) : l) + end;
    return s;
}

// Lines are delivered in UTF-8, as a conversion to UTF-8 reads them, and cut by characters.
engine::AnalysisResult analyse(engine::LineReader& reader, Charset charset) {
    engine::Options o;
    o.inFormat = engine::Format::SDF;
    o.inHeader = true;
    o.inCharset = charset;
    return engine::analyseSdf(reader, o, engine::nullRunContext());
}

Outcome readReport(const std::string& path, const Report& report, const Cells& expected, bool ansi, const char* end) {
    const Charset charset = ansi ? Charset::ANSI : Charset::UTF8;
    input_test::writeFile(path, bytesOf(report.lines, ansi, end));
    Outcome out;
    input_test::Handle file(path);
    engine::LineReader reader(file.h, charset, Charset::UTF8);
    out.analysis = analyse(reader, charset);
    const engine::AnalysisResult& r = out.analysis;
    if (r.status != AnalysisStatus::Ok) {
        out.verdict = Verdict::Refused;
        const long line = r.record;
        const long line2 = r.record2;
        const auto inReport = [&](long l) { return l >= 2 && l <= static_cast<long>(report.lines.size()); };
        out.namesALine = inReport(line) && (!line2 || (inReport(line2) && line2 != line));
        if (out.namesALine) {
            // the lines named, in the report's order, with the header line alone
            const long first = line2 ? std::min(line, line2) : line;
            std::vector<std::string> lines = {report.lines[0], report.lines[static_cast<size_t>(first - 1)]};
            if (line2)
                lines.push_back(report.lines[static_cast<size_t>(std::max(line, line2) - 1)]);
            input_test::writeFile(path + ".alone", bytesOf(lines, ansi, end));
            input_test::Handle alone(path + ".alone");
            engine::LineReader aloneReader(alone.h, charset, Charset::UTF8);
            out.lineAloneReads = analyse(aloneReader, charset).status == AnalysisStatus::Ok;
        }
        return out;
    }
    const size_t n = expected[0].size();
    if (r.structure.size() != n) {
        out.verdict = Verdict::Wrong;
        out.detail = std::to_string(r.structure.size()) + " fields for " + std::to_string(n) + " header words";
        return out;
    }
    std::string line;
    std::vector<std::string> values;
    reader.next(line);  // the header
    out.read.push_back(expected[0]);
    for (size_t l = 1; l < expected.size(); ++l) {
        if (!reader.next(line)) {
            out.verdict = Verdict::Wrong;
            out.detail = "the file ended at line " + std::to_string(l + 1);
            return out;
        }
        engine::copySdf2ArrayOut(line, r.len, r.pos, n, !r.bytes, values);
        for (std::string& v : values)
            trim(v);
        out.read.push_back(values);
        for (size_t f = 0; f < n && out.verdict == Verdict::Right; ++f)
            if (values[f] != expected[l][f]) {
                out.verdict = Verdict::Wrong;
                out.detail = "line " + std::to_string(l + 1) + " field " + std::to_string(f + 1) + " (" +
                             expected[0][f] + "): \"" + values[f] + "\" for \"" + expected[l][f] + "\"";
            }
    }
    return out;
}

// The analysis' messages by what they say.
std::string messageName(int message) {
    switch (message) {
    case 63: return "63 no columns";
    case 101: return "101 no reading";
    case 151: return "151 no reading";
    case 144: return "144 two readings";
    case 147: return "147 a column without header word";
    default: return std::to_string(message);
    }
}

// Whether a report read wrong was read as a limit README.md names allows.
bool readAsALimitAllows(const Judgement& j, const Report& report, const Cells& expected, const Cells& read,
                        bool readInBytes) {
    // padded by bytes, yet read as its characters stand
    if (j.byBytes && !readInBytes)
        return true;
    if (read.size() != expected.size())
        return false;
    for (size_t l = 1; l < expected.size(); ++l) {
        std::vector<std::string> allowed = expected[l];
        if (j.indexBesideEmpty)
            allowed[0] = report.labels[l];
        for (size_t f = 0; f + 1 < allowed.size(); ++f) {
            // the last word of a centred value in the next, empty field
            const size_t blank = allowed[f].rfind(' ');
            if (j.centredBesideEmpty.count({l, f}) && read[l][f] != allowed[f] && blank != std::string::npos) {
                allowed[f + 1] = allowed[f].substr(blank + 1);
                allowed[f].erase(blank);
            }
        }
        if (read[l] != allowed)
            return false;
    }
    return true;
}

std::string reason(const engine::AnalysisResult& r) {
    std::string s = "message " + messageName(r.message) + " at line " + std::to_string(r.record);
    if (r.record2)
        s += " and " + std::to_string(r.record2);
    if (!r.field.empty())
        s += " (" + r.field + " at column " + std::to_string(r.first) + " or " + std::to_string(r.second) + ")";
    return s;
}

// ---------------------------------------------------------------------------------------------
// The run

struct Tally {
    int files = 0, right = 0, refused = 0, wrong = 0;
    int plain = 0, plainRight = 0, plainRefused = 0, plainWrong = 0;
    int wrongInLimits = 0, wrongOutsideLimits = 0;
    int refusedNamingNoLine = 0, namedLineAloneReads = 0;
    std::vector<std::string> noReadingLinesAloneRead;  // refusals for no reading whose lines read alone
    std::vector<std::string> indexNotTold;  // an index or row names refused for another cause
    int unplaced = 0;           // reports whose cells the judge could not find (a real tool set them otherwise)
    int matchesEmulation = -1;  // real tools: reports equal to the emulation's
    std::map<int, int> messages;  // refusals by message
    std::vector<std::string> plainRefusals, wrongs;
    std::vector<std::string> refusals;  // every refusal, with its reason (the writers of product tables)
    // Number columns whose values line up on their right (all ending in one column, not all of
    // one length), in reports read right: how many, and how many of them were typed as text.
    int rightNumbers = 0, rightNumbersText = 0;
    std::vector<std::string> numbersAsText;
    std::string firstMismatch;  // real tools: the first report that differs from the emulation, both ways
};

struct Writer {
    std::string name;
    Profile profile;
    std::function<Report(const Table&, std::mt19937_64&)> write;
    // The cells a writer shows for the table's values ("-" for Miller's empty ones).
    std::function<std::string(size_t, const std::string&)> shown = {};
    bool real = false;
    // Every report, plain or not, counts: at least 99 % read right, none read wrong.
    bool strict = false;
    // Centres its numbers: those that end in one column do so by chance, not right-aligned.
    bool centred = false;
};

std::string dumpDir() {
    const char* d = std::getenv("MIRVANO_SDF_REPORTS_DUMP");
    return d ? d : "";
}

std::string slug(const std::string& name) {
    std::string s;
    for (char c : name)
        s += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return s;
}

// The type of every number column whose values line up on their right: a right-aligned column
// of numbers is a number field, whatever blanks its neighbours leave.
void tallyRightNumbers(Tally& t, const std::string& id, const Table& table, const Cells& cells,
                       const std::vector<std::vector<Placed>>& placed, const engine::AnalysisResult& analysis) {
    for (size_t c = 0; c < table.columns.size(); ++c) {
        if (!table.numeric(c) || c >= analysis.structure.size())
            continue;
        std::set<size_t> ends, lengths;
        bool asTable = true;  // the cells show the table's numbers (Miller shows "-" for none)
        for (size_t l = 1; l < cells.size(); ++l) {
            asTable = asTable && cells[l][c] == table.columns[c].values[l - 1];
            for (const Placed& p : placed[l])
                if (p.field == static_cast<int>(c)) {
                    ends.insert(p.end);
                    lengths.insert(p.end - p.start);
                }
        }
        if (!asTable || ends.size() != 1 || lengths.size() < 2)
            continue;
        ++t.rightNumbers;
        if (analysis.structure[c].type != "N") {
            ++t.rightNumbersText;
            if (t.numbersAsText.size() < 5)
                t.numbersAsText.push_back(id + ": " + table.columns[c].header + " typed " + analysis.structure[c].type +
                                          "(" + std::to_string(analysis.structure[c].length) + ")");
        }
    }
}

// The report and its table, for the differential run: the cells (line 0 the header words),
// whether the report is plain, and what README.md's limits allow it to be read as otherwise.
void dumpReport(const std::string& corpus, const Writer& w, int number, const Report& report, const Judgement& j,
                const Cells& expected, bool ansi, const char* end) {
    const std::string name = slug(w.name) + "-" + std::to_string(number);
    input_test::writeFile(corpus + "/" + name + ".txt", bytesOf(report.lines, ansi, end));
    std::string s = "{\"writer\":" + sdf_corpus::json(w.name) + ",\"mode\":\"report\",\"charset\":\"" +
                    (ansi ? "ANSI" : "UTF8") + "\",\"blank\":0,\"plain\":" + (j.plain ? "true" : "false") +
                    ",\"by_bytes\":" + (j.byBytes ? "true" : "false") + ",\"labels\":" +
                    (j.indexBesideEmpty ? sdf_corpus::json(report.labels) : std::string("null")) +
                    ",\"centred_beside_empty\":[";
    bool first = true;
    for (const auto& [line, field] : j.centredBesideEmpty) {
        s += (first ? "[" : ",[") + std::to_string(line) + "," + std::to_string(field) + "]";
        first = false;
    }
    s += "],\"cells\":[";
    for (size_t l = 0; l < expected.size(); ++l)
        s += (l ? "," : "") + sdf_corpus::json(expected[l]);
    input_test::writeFile(corpus + "/" + name + ".json", s + "]}\n");
}

void tallyReport(Tally& t, const Writer& w, int number, const Report& report, const Table& table,
                 std::mt19937_64& rng, const std::string& path) {
    const Cells cells = cellsOf(table, w.shown);
    std::vector<std::vector<Placed>> placed;
    ++t.files;
    if (!placeCells(report, cells, placed)) {
        ++t.unplaced;
        return;
    }
    const Judgement j = judge(report, cells, placed);
    const bool ansi = report.byBytes ? false : w.name.find("1252") != std::string::npos ? true : chance(rng, 0.5);
    const char* end = chance(rng, 0.5) ? "\r\n" : "\n";
    Cells expected = cells;
    for (auto& line : expected)
        for (std::string& v : line)
            trim(v);
    const Outcome o = readReport(path, report, expected, ansi, end);
    if (const std::string corpus = sdf_corpus::dir("reports"); !corpus.empty())
        dumpReport(corpus, w, number, report, j, expected, ansi, end);
    const std::string id = w.name + " #" + std::to_string(number) + (ansi ? " 1252" : " UTF-8") +
                           (end[0] == '\r' ? " CRLF" : " LF");
    auto keep = [&](std::vector<std::string>& list, const std::string& what) {
        list.push_back(id + ": " + what);
        const std::string dir = dumpDir();
        if (!dir.empty()) {
            std::filesystem::create_directories(dir);
            input_test::writeFile(dir + "/" + slug(w.name) + "-" + std::to_string(number) + ".txt",
                                  bytesOf(report.lines, ansi, end));
        }
    };
    if (j.plain)
        ++t.plain;
    switch (o.verdict) {
    case Verdict::Right:
        ++t.right;
        if (j.plain)
            ++t.plainRight;
        if (!w.centred)
            tallyRightNumbers(t, id, table, cells, placed, o.analysis);
        break;
    case Verdict::Refused:
        ++t.refused;
        ++t.messages[o.analysis.message];
        if (!o.namesALine)
            ++t.refusedNamingNoLine;
        if (o.lineAloneReads) {
            ++t.namedLineAloneReads;
            if (o.analysis.message == 101 || o.analysis.message == 151)  // no reading
                t.noReadingLinesAloneRead.push_back(w.name + " #" + std::to_string(number) + ": " + reason(o.analysis));
        }
        if (report.indexed && o.analysis.message != 147)
            t.indexNotTold.push_back(w.name + " #" + std::to_string(number) + ": " + reason(o.analysis));
        if (w.strict)
            t.refusals.push_back(id + ": " + reason(o.analysis) +
                                 (o.namesALine ? " | " + report.lines[static_cast<size_t>(o.analysis.record) - 1] : ""));
        if (j.plain) {
            ++t.plainRefused;
            const size_t line = static_cast<size_t>(o.analysis.record);
            keep(t.plainRefusals, reason(o.analysis) + (o.namesALine ? "\n      | " + report.lines[0] +
                                                                          "\n      | " + report.lines[line - 1]
                                                                    : std::string()));
        }
        break;
    case Verdict::Wrong: {
        ++t.wrong;
        if (j.plain)
            ++t.plainWrong;
        const bool limits = readAsALimitAllows(j, report, expected, o.read, o.analysis.bytes);
        if (limits) {
            ++t.wrongInLimits;
        } else {
            ++t.wrongOutsideLimits;
            keep(t.wrongs, std::string(j.plain ? "plain, " : "") + o.detail);
        }
        break;
    }
    }
}

std::vector<bool> randomRight(std::mt19937_64& rng, size_t n) {
    std::vector<bool> right(n);
    if (chance(rng, 0.5))
        for (size_t c = 0; c < n; ++c)
            right[c] = chance(rng, 0.5);
    return right;
}

std::vector<Writer> emulatedWriters() {
    const Profile oneWordFull{false, false, false};
    const Profile oneWord{false, true, true};
    const Profile any{};
    const Profile textEmpty{true, false, true};
    Profile printfProfile{true, false, true, 2};
    Profile rProfile{true, false, true, -1, true};
    return {
        {"column -t (and -R)", oneWordFull,
         [](const Table& t, std::mt19937_64& rng) { return columnT(t, randomRight(rng, t.columns.size())); }},
        {"Python str.center, one-word values", oneWord, [](const Table& t, std::mt19937_64&) { return pythonCenter(t); },
         {}, false, false, true},
        {"column -t -s TAB", any,
         [](const Table& t, std::mt19937_64&) { return columnT(t, std::vector<bool>(t.columns.size())); }},
        {"Python str.format, header like its column", any,
         [](const Table& t, std::mt19937_64&) { return pythonFormat(t, false); }},
        {"Python str.format, header left", any, [](const Table& t, std::mt19937_64&) { return pythonFormat(t, true); }},
        {"C printf in 1252", printfProfile, [](const Table& t, std::mt19937_64&) { return cPrintf(t, false); }},
        {"C printf in UTF-8", printfProfile, [](const Table& t, std::mt19937_64&) { return cPrintf(t, true); }},
        {"Miller --opprint", any, [](const Table& t, std::mt19937_64&) { return millerPprint(t, false); }, millerShown},
        {"Miller --opprint --right", any, [](const Table& t, std::mt19937_64&) { return millerPprint(t, true); },
         millerShown},
        {"pandas to_string(index=False)", textEmpty,
         [](const Table& t, std::mt19937_64&) { return pandasToString(t, false); }},
        {"pandas to_string()", textEmpty, [](const Table& t, std::mt19937_64&) { return pandasToString(t, true); }},
        {"R print, without row names", rProfile, [](const Table& t, std::mt19937_64&) { return rPrint(t, false); }},
        {"R print, with row names", rProfile, [](const Table& t, std::mt19937_64&) { return rPrint(t, true); }},
        {"psql-like aligned, no borders", any, [](const Table& t, std::mt19937_64&) { return psqlAligned(t); }},
        {"Fortran-like Iw Fw.d Aw", textEmpty, [](const Table& t, std::mt19937_64& rng) { return fortranFormat(t, rng); }},
    };
}

// Products and street addresses ending in numbers beside number columns.
std::vector<Writer> productWriters() {
    Profile any{};
    any.products = true;
    Profile full{true, false, true};
    full.products = true;
    Profile printfProfile{true, false, true, 2};
    printfProfile.products = true;
    Profile rProfile{true, false, true, -1, true};
    rProfile.products = true;
    return {
        {"products: Miller --opprint", any, [](const Table& t, std::mt19937_64&) { return millerPprint(t, false); },
         millerShown, false, true},
        {"products: Miller --opprint --right", any,
         [](const Table& t, std::mt19937_64&) { return millerPprint(t, true); }, millerShown, false, true},
        {"products: C printf(\"%-*s %*s\")", printfProfile,
         [](const Table& t, std::mt19937_64&) { return cPrintf(t, false); }, {}, false, true},
        {"products: R print(right = FALSE)", rProfile, [](const Table& t, std::mt19937_64&) { return rPrintLeft(t); },
         {}, false, true},
        {"products: R print(right = TRUE)", rProfile, [](const Table& t, std::mt19937_64&) { return rPrint(t, false); },
         {}, false, true},
    };
}

int envNumber(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

void printTable(const std::vector<std::pair<std::string, Tally>>& rows, unsigned seed, int tables, int productTables) {
    std::ostringstream s;
    s << "\nSDF reports, seed " << seed << ", " << tables << " tables per emulated writer, " << productTables
      << " per writer of product tables\n\n";
    s << "| writer | files | read right | refused | read wrong, success told (outside limits) | plain | plain read right"
         " | plain refused | refusals naming no line | named line reads alone | right-aligned number columns typed text"
         " (of those read) |\n";
    s << "|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const auto& [name, t] : rows) {
        s << "| " << name << " | " << t.files << " | " << t.right << " | " << t.refused << " | " << t.wrong << " ("
          << t.wrongOutsideLimits << ") | " << t.plain << " | " << t.plainRight << " | " << t.plainRefused << " | "
          << t.refusedNamingNoLine << " | " << t.namedLineAloneReads << " | " << t.rightNumbersText << " ("
          << t.rightNumbers << ") |";
        if (t.unplaced)
            s << " " << t.unplaced << " set otherwise than emulated, not judged;";
        if (t.matchesEmulation >= 0)
            s << " " << t.matchesEmulation << " equal to the emulation;";
        for (const auto& [message, count] : t.messages)
            s << " " << count << " x " << messageName(message) << ";";
        s << "\n";
    }
    for (const auto& [name, t] : rows) {
        for (const std::string& r : t.plainRefusals)
            s << "plain, refused: " << r << "\n";
        for (const std::string& r : t.wrongs)
            s << "read wrong, success told: " << r << "\n";
        for (const std::string& r : t.refusals)
            s << "refused: " << r << "\n";
        for (const std::string& r : t.numbersAsText)
            s << "right-aligned numbers typed as text: " << r << "\n";
        s << t.firstMismatch;
    }
    std::cout << s.str() << std::flush;
}

TEST(SdfReports, EveryWriterReadsPlainReportsAndNeverCutsAValue) {
    const unsigned seed = static_cast<unsigned>(envNumber("MIRVANO_SDF_REPORTS_SEED", 20261212));
    const int tables = envNumber("MIRVANO_SDF_REPORTS_TABLES", 250);
    const int realTables = std::max(1, tables / 3);
    const auto dir = mirvano_test::temp_dir("sdfreports");
    const std::string path = (dir / "report.txt").string();
    std::vector<std::pair<std::string, Tally>> rows;

    const int productTables = envNumber("MIRVANO_SDF_REPORTS_PRODUCT_TABLES", 300);
    std::vector<Writer> writers = emulatedWriters();
    const size_t emulated = writers.size();
    for (Writer& w : productWriters())
        writers.push_back(std::move(w));
    for (size_t i = 0; i < writers.size(); ++i) {
        const Writer& w = writers[i];
        // the product writers draw from seeds of their own, so the rows before them stay as they were
        std::mt19937_64 rng(seed * 1000003ULL + (i < emulated ? i : 200 + i - emulated));
        Tally t;
        for (int n = 0; n < (w.strict ? productTables : tables); ++n) {
            const Table table = randomTable(rng, w.profile);
            tallyReport(t, w, n, w.write(table, rng), table, rng, path);
        }
        rows.emplace_back(w.name, std::move(t));
    }

    // The real tools, fed TAB-separated text (blank-separated for plain `column -t`).
    struct Real {
        std::string name;
        const char* tool;
        Profile profile;
        std::function<std::string(const Table&, std::mt19937_64&, const std::string&, Report&)> command;
        std::function<std::string(size_t, const std::string&)> shown;
        bool strict = false;
    };
    const auto miller = [](bool right) {
        return [right](const Table& t, std::mt19937_64&, const std::string& in, Report& emulated) {
            emulated = millerPprint(t, right);
            input_test::writeFile(in, toolInput(cellsOf(t), '\t'));
            return std::string("mlr --itsv --opprint ") + (right ? "--right " : "") + "cat '" + in + "'";
        };
    };
    Profile productProfile{};
    productProfile.products = true;
    const std::vector<Real> reals = {
        {"real column -t (and -R)", "column", Profile{false, false, false},
         [](const Table& t, std::mt19937_64& rng, const std::string& in, Report& emulated) {
             const std::vector<bool> right = randomRight(rng, t.columns.size());
             emulated = columnT(t, right);
             std::string r;
             for (size_t c = 0; c < right.size(); ++c)
                 if (right[c])
                     r += (r.empty() ? "" : ",") + std::to_string(c + 1);
             input_test::writeFile(in, toolInput(cellsOf(t), ' '));
             return "LC_ALL=C.UTF-8 column -t " + (r.empty() ? "" : "-R " + r + " ") + "'" + in + "'";
         },
         {}},
        {"real column -t -s TAB", "column", Profile{},
         [](const Table& t, std::mt19937_64&, const std::string& in, Report& emulated) {
             emulated = columnT(t, std::vector<bool>(t.columns.size()));
             input_test::writeFile(in, toolInput(cellsOf(t), '\t'));
             return "LC_ALL=C.UTF-8 column -t -s \"$(printf '\\t')\" '" + in + "'";
         },
         {}},
        {"real mlr --opprint", "mlr", Profile{}, miller(false), millerShown},
        {"real mlr --opprint --right", "mlr", Profile{}, miller(true), millerShown},
        {"real mlr --opprint, products", "mlr", productProfile, miller(false), millerShown, true},
        {"real mlr --opprint --right, products", "mlr", productProfile, miller(true), millerShown, true},
    };
    for (size_t i = 0; i < reals.size(); ++i) {
        const Real& real = reals[i];
        if (!installed(real.tool)) {
            std::cout << real.name << ": " << real.tool << " is not installed, no row\n";
            continue;
        }
        std::mt19937_64 rng(seed * 1000003ULL + 100 + i);
        Tally t;
        t.matchesEmulation = 0;
        const Writer w{real.name, real.profile, {}, real.shown, true, real.strict};
        for (int n = 0; n < realTables; ++n) {
            const Table table = randomTable(rng, real.profile);
            Report emulated, report;
            const std::string command = real.command(table, rng, (dir / "tool-input.txt").string(), emulated);
            ASSERT_TRUE(runTool(command, report.lines)) << command;
            if (report.lines == emulated.lines) {
                ++t.matchesEmulation;
            } else if (t.firstMismatch.empty()) {
                t.firstMismatch = real.name + " #" + std::to_string(n) + " differs from the emulation:\n";
                for (const std::string& l : report.lines)
                    t.firstMismatch += "  tool      | " + l + "\n";
                for (const std::string& l : emulated.lines)
                    t.firstMismatch += "  emulation | " + l + "\n";
            }
            tallyReport(t, w, n, report, table, rng, path);
        }
        rows.emplace_back(real.name, std::move(t));
    }

    printTable(rows, seed, tables, productTables);
    std::set<std::string> strict;
    for (const Writer& w : writers)
        if (w.strict)
            strict.insert(w.name);
    for (const Real& real : reals)
        if (real.strict)
            strict.insert(real.name);
    for (const auto& [name, t] : rows) {
        SCOPED_TRACE(name);
        if (strict.count(name)) {
            EXPECT_GE(t.right * 100, t.files * 99) << "reports read right";
            EXPECT_EQ(t.wrong, 0) << "reports read wrong, success told";
        }
        EXPECT_EQ(t.rightNumbersText, 0) << "right-aligned number columns typed as text";
        EXPECT_EQ(t.unplaced, 0) << "reports the judge could not place";
        EXPECT_GE(t.plainRight * 100, t.plain * 99) << "plain reports read right";
        EXPECT_EQ(t.wrongOutsideLimits, 0) << "reports read wrong, success told, outside README's limits";
        EXPECT_EQ(t.refusedNamingNoLine, 0) << "refusals that name no line of the report";
        for (const std::string& r : t.noReadingLinesAloneRead)
            ADD_FAILURE() << "refused for no reading, the lines named read with the header line alone: " << r;
        for (const std::string& r : t.indexNotTold)
            ADD_FAILURE() << "a report with an index or row names refused without saying a column has no header word: " << r;
    }
}

}  // namespace
