#pragma once
// The tables the SDF round trip (sdf_roundtrip_test.cpp) writes, drawn from a seed: random
// tables, everyday lists and logs. Each kind draws from the generator it is given only, so that
// one seed makes the same tables on every machine.
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace sdf_roundtrip {

enum class Kind { Text, Int, Float, Date, Logical };

struct Column {
    std::string name;
    Kind kind = Kind::Text;
    int length = 0, decimals = 0;     // the dBase field's (text, numbers); CSV: decimals of its numbers
    std::vector<std::string> values;  // UTF-8; "" empty; dates yyyymmdd; logicals ".T." or ".F."
};

struct Table {
    std::vector<Column> columns;
    size_t rows = 0;
};

// A table for a CSV input (`dbase` false) or a dBase table. Some fields are one character
// wide: single letters or digits, or blank in every record.
Table randomTable(std::mt19937_64& rng, bool dbase);

// The tables of everyday lists, in the shapes that mislead a reader of a plain file most: a
// street or product ending in a house or product number whose longest value fills its field,
// right before a number field (`Rue de la Paix 4928.24`); cities of two words before it
// (`New YorkChair 85`); in a dBase table, a number field wider than its values before a
// one-digit number field (`Oak Ave 13   63`); one-letter flags and one-digit levels beside
// amounts. 3 to 40 records.
Table everydayTable(std::mt19937_64& rng, bool dbase);

// Tables of a log: timestamps kept as text (a table's in one of the ways programs print them),
// which fill their field, touched by the text before and after them in a plain file
// (`error 422020-06-02 02:48:54Jürgen`); an id, a note, a name, a second timestamp, an amount
// beside them. 1 to 40 records.
Table logTable(std::mt19937_64& rng, bool dbase);

// A date of yyyymmdd as dd.mm.yyyy.
std::string dottedDate(const std::string& ymd);

}  // namespace sdf_roundtrip
