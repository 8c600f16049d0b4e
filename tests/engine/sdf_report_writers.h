#pragma once
// The report writers of the SDF report tests (sdf_reports_test.cpp): random tables drawn from
// a seed, set as `column`, Python, C's printf, Miller, pandas, R, psql and Fortran programs set
// them (emulated, so that the tests run everywhere), and the real tools run where installed.
// A writer draws only from the generator it is given: one seed, the same reports everywhere.
#include <cstddef>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace sdf_reports {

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

bool chance(std::mt19937_64& rng, double p);

Table randomTable(std::mt19937_64& rng, const Profile& p);

// The length of UTF-8 text in characters.
size_t chars(std::string_view s);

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

// The header words and the values, each shown as `shown` shows it where given.
Cells cellsOf(const Table& t, const std::function<std::string(size_t, const std::string&)>& shown = {});

// Which columns `column -R` names: none, or each by chance.
std::vector<bool> randomRight(std::mt19937_64& rng, size_t n);

// `column -t`, its columns two blanks apart, left-aligned, or right-aligned where `-R` names them.
Report columnT(const Table& t, const std::vector<bool>& right);

// Python: "  ".join(v.center(w) ...)
Report pythonCenter(const Table& t);

// Python: " ".join(f"{v:<{w}}" or f"{v:>{w}}" ...), numbers right; the header like its column,
// or always left.
Report pythonFormat(const Table& t, bool headerLeft);

// C: printf("%-*s %*.2f %*ld\n", ...), the header by "%-*s %*s %*s"; widths counted in bytes,
// which in UTF-8 are not the characters.
Report cPrintf(const Table& t, bool utf8);

// Miller's --opprint: one blank apart, "-" for an empty value; left-aligned with the last
// column unfilled, or all right-aligned.
std::string millerShown(size_t, const std::string& value);
Report millerPprint(const Table& t, bool right);

// pandas' DataFrame.to_string: every column right-aligned, header included, one blank apart.
// With the index each value but a negative number gets a blank before it (the sign's place),
// and the index, left-aligned under a blank header, leads the line.
Report pandasToString(const Table& t, bool index);

// R's print of a data frame: every column right-aligned and one blank before it; row names
// (1, 2, ...) left-aligned before the first, or none (the lines then begin with the blank).
Report rPrint(const Table& t, bool rowNames);

// R's print(right = FALSE) of a data frame without row names: each column, header included,
// left-aligned and one blank before it; a number column is first formatted to one width with
// its numbers right-aligned (R's format), so the numbers line up on their right among
// themselves while the block stands left under the header.
Report rPrintLeft(const Table& t);

// psql's aligned format without borders (without its line of dashes and its row count):
// header words centred, numbers right-aligned, the rest left, one blank apart.
Report psqlAligned(const Table& t);

// Fortran: FORMAT(I7, F10.2, A12, ...) and the header by A of the same widths, all
// right-aligned in their widths, each wider than its widest value by 1 to 3 (the first by 0 to 3).
Report fortranFormat(const Table& t, std::mt19937_64& rng);

// ---------------------------------------------------------------------------------------------
// The real tools, where installed

bool installed(const char* tool);

// The standard output of a shell command, split into lines (their ends dropped).
bool runTool(const std::string& command, std::vector<std::string>& lines);

// The cells as a tool reads them: `separator` between the fields of a line.
std::string toolInput(const Cells& cells, char separator);

// A real tool, fed TAB-separated text (blank-separated for plain `column -t`): `command` writes
// the table into the file named and gives the command line that prints the report; it also
// sets the emulation of what the tool should print. Where `strict`, every report counts, as
// for the emulated writers of product tables.
struct RealTool {
    std::string name;
    const char* tool;
    Profile profile;
    std::function<std::string(const Table&, std::mt19937_64&, const std::string&, Report&)> command;
    std::function<std::string(size_t, const std::string&)> shown;
    bool strict = false;
};

// `column` and Miller on tables such as the emulated writers get, Miller on product tables too.
std::vector<RealTool> realTools();

}  // namespace sdf_reports
