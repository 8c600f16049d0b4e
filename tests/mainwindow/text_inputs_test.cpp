// CSV and SDF files as hand-made reports, old xBase exports and DOS programs write them,
// converted by the program as a batch and read back by Python's csv module and dbfread:
// quotes that are data, lines that hold no record, header words over right-aligned values,
// date forms that are no date, number widths and frames in the output's own character set.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "batch_util.h"
#include "test_env.h"

namespace fs = std::filesystem;
using batch_test::convert;
using batch_test::Converted;
using batch_test::dbfread;
using batch_test::kCsvIn;
using batch_test::operator+;
using batch_test::kDbfOut;
using batch_test::ready;
using batch_test::Keys;
using batch_test::settings;
using mirvano_test::readAll;
using mirvano_test::writeAll;

namespace {


const Keys kSdfIn = {{"FileFormatIn", "sdf"},   {"CharacterSetIn", "ansi"},  {"DecimalSeparatorIn", "dot"},
                     {"HeaderLineIn", "no"},    {"SdfOptiBlankIn", "no"},    {"FieldLengthsIn", "no"}};
const Keys kCsvOut = {{"FileFormatOut", "csv"},    {"CharacterSetOut", "ansi"},  {"DecimalSeparatorOut", "dot"},
                      {"CsvSeparatorOut", "semi"}, {"CsvFieldFrameOut", "no"},   {"HeaderLineOut", "no"}};
const Keys kSdfOut = {{"FileFormatOut", "sdf"}, {"CharacterSetOut", "ansi"}, {"DecimalSeparatorOut", "dot"},
                      {"SdfOptOut", "no"},      {"SdfBlankOut", "yes"},      {"HeaderLineOut", "no"}};


// The fields of every record of a CSV file as Python's csv module reads them, one list per
// line, in the file's code page.
std::string pythonCsv(const fs::path& file, const char* separator, const char* codePage) {
    return batch_test::command(std::string("/usr/bin/python3 -c \"import csv,sys\n"
                                           "for r in csv.reader(open(sys.argv[1], encoding='") +
                               codePage + "', newline=''), delimiter='" + separator +
                               "'): print(r)\" '" + file.string() + "'");
}

struct Case {
    const char* what;
    std::string input;
    Keys keys;
    std::string expected;
};

// Converts each case's input into a file of the ending `outEnding` with the case's keys before
// `defaults`; the output is read by `read` and compared with the case. Cases with the same
// keys run in one batch, each input to its own output.
template <typename Read>
void expectOutputs(const std::string& tag, const std::string& inEnding, const std::string& outEnding,
                   const Keys& defaults, const std::vector<Case>& cases, Read read) {
    const auto dir = mirvano_test::temp_dir(tag);
    for (size_t first = 0; first < cases.size();) {
        size_t end = first;
        while (end < cases.size() && cases[end].keys == cases[first].keys) ++end;
        fs::remove_all(dir / "in");
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "in");
        fs::create_directories(dir / "out");
        for (size_t i = first; i < end; ++i) writeAll(dir / "in" / ("c" + std::to_string(i) + inEnding), cases[i].input);
        writeAll(dir / "job.mcf", settings(cases[first].keys, defaults));
        const int status = batch_test::runBatch(dir, "in/*" + inEnding, "out/*" + outEnding, (dir / "job.mcf").string());
        const std::string log = readAll(dir / "log");
        EXPECT_EQ(status, 0) << log;
        for (size_t i = first; i < end; ++i)
            EXPECT_EQ(read(dir / "out" / ("c" + std::to_string(i) + outEnding)), cases[i].expected) << cases[i].what << "\n" << log;
        first = end;
    }
}

std::string dbfreadOf(const fs::path& table) { return dbfread(table); }

// UTF-16 LE with its byte-order mark, from ASCII text.
std::string utf16(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}

}  // namespace

// Wide tables keep every column: 300 CSV columns with all 300 chosen in the field filter, an
// SDF line of 1,100 fields of typed widths, and one whose 1,100 columns only the blanks
// between them show. Python's csv module reads every field of the output back.
TEST(TextInputs, WideTablesKeepEveryColumn) {
    if (!ready()) GTEST_SKIP() << "the program or python3-dbfread is missing";
    std::string names, values, chosen;
    for (int i = 1; i <= 300; ++i) {
        names += (i > 1 ? ";C" : "C") + std::to_string(i);
        values += (i > 1 ? ";v" : "v") + std::to_string(i);
    }
    std::string letters, spaced, lengths;
    for (int i = 0; i < 1100; ++i) {
        letters += static_cast<char>('a' + i % 26);
        spaced += std::string(i ? " " : "") + static_cast<char>('a' + i % 26);
        lengths += i ? " 1" : "1";
    }
    // Python's csv module: the number of fields of each record, and its last field.
    const auto shape = [](const fs::path& file) {
        return batch_test::command("/usr/bin/python3 -c \"import csv,sys\n"
                                   "[print(len(r), r[-1]) for r in csv.reader(open(sys.argv[1], newline=''), delimiter=';')]\" '" +
                                   file.string() + "'");
    };
    expectOutputs("text-wide-csv", ".csv", ".csv", kCsvIn + kCsvOut,
                  {{"300 columns, all chosen", names + "\r\n" + values + "\r\n",
                    {{"FieldFilterUse", "yes"}, {"FieldFilterGroup", names}}, "300 v300\n"}},
                  shape);
    expectOutputs("text-wide-sdf", ".sdf", ".csv", kSdfIn + kCsvOut,
                  {{"1,100 typed widths", letters + "\r\n", {{"FieldLengthsIn", "yes"}, {"FieldLenStrIn", lengths}},
                    "1100 h\n"},
                   {"1,100 columns apart", spaced + "\r\n", {}, "1100 h\n"}},
                  shape);
}

// A number read with the decimal comma is as wide in the optimised output as the record is
// written: "-0,25" is no "0" of four places.
TEST(TextInputs, NumbersWithADecimalCommaGetTheWidthTheyAreWritten) {
    if (!ready()) GTEST_SKIP() << "the program or python3-dbfread is missing";
    const Keys comma = {{"DecimalSeparatorIn", "comma"}, {"SdfOptOut", "yes"}};
    expectOutputs("text-sdf-comma", ".sdf", ".sdf", kSdfIn + kSdfOut,
                  {
                      {"a negative number below one", "ab  -0,25\r\ncd   1,50\r\n", comma, "ab -0.25\r\ncd  1.50\r\n"},
                      {"without a digit before the comma, written with the comma",
                       "x  -,5\r\ny 1,25\r\n", comma + Keys{{"DecimalSeparatorOut", "comma"}},
                       "x -0,50\r\ny  1,25\r\n"},
                  },
                  readAll);
}

// Values of date form that are no valid day with a four-digit year leave their column text,
// every one of them kept; a column of valid dates stays a date column.
TEST(TextInputs, DateFormsThatAreNoDateStayText) {
    if (!ready()) GTEST_SKIP() << "the program or python3-dbfread is missing";
    const std::string input =
        "A;B;C;D;E;F\r\n"
        "12.31.2020;29.02.2001;31.02.2023;1.2.3;15.06.23;29.02.2000\r\n"
        "01.01.2020;01.01.2020;01.01.2020;01.01.2020;01.01.2020;1.2.2016\r\n";
    expectOutputs("text-dates-dbf", ".csv", ".dbf", kCsvIn + kDbfOut,
                  {{"to dBase", input, {},
                    "[('A', 'C', 10, 0), ('B', 'C', 10, 0), ('C', 'C', 10, 0), ('D', 'C', 10, 0), ('E', 'C', 10, 0), "
                    "('F', 'D', 8, 0)]\n"
                    "['12.31.2020', '29.02.2001', '31.02.2023', '1.2.3', '15.06.23', datetime.date(2000, 2, 29)]\n"
                    "['01.01.2020', '01.01.2020', '01.01.2020', '01.01.2020', '01.01.2020', datetime.date(2016, 2, 1)]\n"}},
                  dbfreadOf);
    expectOutputs("text-dates-sdf", ".csv", ".sdf", kCsvIn + kSdfOut,
                  {{"to SDF", input, {{"SdfBlankOut", "no"}},
                    "12.31.202029.02.200131.02.20231.2.3     15.06.23  29.02.2000\r\n"
                    "01.01.202001.01.202001.01.202001.01.202001.01.202001.02.2016\r\n"}},
                  readAll);
}

// The columns of an SDF file found from the words of its header line: the first field starts
// in column 1, and no field starts inside a value of any line.
TEST(TextInputs, SdfHeaderWordsOverRightAlignedValuesCutNoValue) {
    if (!ready()) GTEST_SKIP() << "the program or python3-dbfread is missing";
    const std::string input =
        "  ID NAME  AMOUNT\r\n"
        " 101 Anna   12.50\r\n"
        "1002 Bert  123.00\r\n"
        "1003 Carl 1234.50\r\n";
    const Keys header = {{"HeaderLineIn", "yes"}};
    expectOutputs("text-sdf-header", ".sdf", ".csv", kSdfIn + kCsvOut,
                  {
                      {"fields run up to the next word", input, header,
                       "101;Anna;12.50\r\n1002;Bert;123.00\r\n1003;Carl;1234.50\r\n"},
                      {"one blank between the fields", input, header + Keys{{"SdfOptiBlankIn", "yes"}},
                       "101;Anna;12.50\r\n1002;Bert;123.00\r\n1003;Carl;1234.50\r\n"},
                      {"a value in the blank column before a word",
                       "A   B\r\nxy  1\r\nxyzw 2\r\n", header + Keys{{"SdfOptiBlankIn", "yes"}}, "xy;1\r\nxyzw;2\r\n"},
                  },
                  readAll);
    expectOutputs("text-sdf-header-dbf", ".sdf", ".dbf", kSdfIn + kDbfOut,
                  {{"numbers right-aligned under their word", input, header + Keys{{"SdfOptiBlankIn", "yes"}},
                    "[('ID', 'N', 4, 0), ('NAME', 'C', 4, 0), ('AMOUNT', 'N', 7, 2)]\n"
                    "[101, 'Anna', 12.5]\n[1002, 'Bert', 123.0]\n[1003, 'Carl', 1234.5]\n"}},
                  dbfreadOf);
}

// Dates read from an SDF column narrower or wider than "dd.mm.yyyy" are written whole, and
// the header line stands over them: a year was cut to two digits ("01.02.20") where the column
// was eight wide, and where it was twelve every value stood two columns right of its name.
TEST(TextInputs, SdfDatesKeepTheirYearAndStandUnderTheirName) {
    if (!ready()) GTEST_SKIP() << "the program or python3-dbfread is missing";
    const Keys header = {{"HeaderLineIn", "yes"}, {"HeaderLineOut", "yes"}, {"SdfBlankOut", "no"}};
    expectOutputs("text-sdf-dates", ".sdf", ".sdf", kSdfIn + kSdfOut,
                  {
                      {"dates without leading zeros", "DAT      N\r\n1.2.2020 x\r\n3.4.2021 y\r\n", header,
                       "DAT       N\r\n01.02.2020x\r\n03.04.2021y\r\n"},
                      {"dates right-aligned under a wider word",
                       "     PRODUCT CODE\r\n  11.07.2015 Ann\r\n  16.06.1972 Bob\r\n", header,
                       "PRODUCT     CODE\r\n  11.07.2015Ann \r\n  16.06.1972Bob \r\n"},
                  },
                  readAll);
    // a lone date before a blank field of width 1, this program's plain layout, is a date field
    expectOutputs("text-sdf-lone-date-dbf", ".sdf", ".dbf", kSdfIn + kDbfOut,
                  {{"a lone date before a blank field without name",
                    "LM YC QF DB9B_A_4   R     CS0MX     \r\n4.0.T..F.03.05.1959 Garcia19.06.1992\r\n",
                    {{"HeaderLineIn", "yes"}},
                    "[('LM', 'N', 3, 1), ('YC', 'L', 1, 0), ('QF', 'L', 1, 0), ('DB9B_A_4', 'D', 8, 0), ('R', 'C', 6, 0), "
                    "('CS0MX', 'D', 8, 0)]\n[4.0, True, False, datetime.date(1959, 5, 3), 'Garcia', "
                    "datetime.date(1992, 6, 19)]\n"},
                   // pandas' timestamps under a word flush left: each one value, the dates after them dates
                   {"timestamps beside a column of dates",
                    " KUNDE        Ts               datum     \r\n          Tom 2024-12-25 19:13 28.04.2024\r\n"
                    "   Ida Muller 2023-02-01 10:10 01.09.2025\r\n Hans Weg Elm 2023-04-30 15:13 28.03.2023\r\n",
                    {{"HeaderLineIn", "yes"}},
                    "[('KUNDE', 'C', 14, 0), ('TS', 'C', 17, 0), ('DATUM', 'D', 8, 0)]\n"
                    "['Tom', '2024-12-25 19:13', datetime.date(2024, 4, 28)]\n"
                    "['Ida Muller', '2023-02-01 10:10', datetime.date(2025, 9, 1)]\n"
                    "['Hans Weg Elm', '2023-04-30 15:13', datetime.date(2023, 3, 28)]\n"},
                   // this program's log written plain: timestamps kept as text, a name touching each
                   {"timestamps kept as text, a name touching them",
                    "TS              WHO     \r\n2017-05-07 17:47Tom Lee \r\n2012-03-19 18:12Bob Berg\r\n",
                    {{"HeaderLineIn", "yes"}},
                    "[('TS', 'C', 16, 0), ('WHO', 'C', 8, 0)]\n['2017-05-07 17:47', 'Tom Lee']\n"
                    "['2012-03-19 18:12', 'Bob Berg']\n"}},
                  dbfreadOf);
}

// A report C's printf wrote in UTF-8 pads by bytes: the lines with accents are shorter in
// characters, their columns shifted. Its lines show it (each as long in bytes as the one
// before), and it reads with every value as the same report padded by characters does, to a
// table in 1252, to CSV in UTF-8, and to SDF measured in characters.
TEST(TextInputs, SdfReportPaddedByBytesReadsEveryValue) {
    if (!ready()) GTEST_SKIP() << "the program or python3-dbfread is missing";
    // name %-16s, qty %5s, ort %-10s, größe %7s, padded by bytes
    const std::string input =
        "name               qty ort        gr\xC3\xB6\xC3\x9F" "e\r\n"
        "M\xC3\xBCller Stra\xC3\x9F" "e     12 K\xC3\xB6ln         1.50\r\n"
        "Ann                  7 Z\xC3\xBCrich      22.25\r\n"
        "\xC3\x86r\xC3\xB8 \xC3\x98y         1234 S\xC3\xA3o Paulo    3.00\r\n"
        "Bob                  5 Bonn          0.50\r\n";
    const Keys utf8 = {{"HeaderLineIn", "yes"}, {"CharacterSetIn", "utf8"}};
    const std::string values = "['M\xC3\xBCller Stra\xC3\x9F" "e', 12, 'K\xC3\xB6ln', 1.5]\n['Ann', 7, 'Z\xC3\xBCrich', 22.25]\n"
                               "['\xC3\x86r\xC3\xB8 \xC3\x98y', 1234, 'S\xC3\xA3o Paulo', 3.0]\n['Bob', 5, 'Bonn', 0.5]\n";
    // Read in characters too, with the years as text (their column ends at one byte, not at
    // one character), where every line but the header is as long in bytes as the one before.
    const std::string years =
        "City                    Ulica                               Year   Adresse                   \n"
        "Graz                    Calle Sol 4                           17   Park Avenue 5             \n"
        "Lyon                    Calle Sol 4                         1957   High Road 10              \n"
        "M\xC3\xA1" "laga                 K\xC3\xB6" "nigsallee 22                       77   Park Avenue 5             \n"
        "Troms\xC3\xB8                 Rue Saint-Honor\xC3\xA9 233                 92   Paseo de Gr\xC3\xA0"
        "cia 43       \n"
        "Paris                   Calle Sol 4                         2009   Oak Lane 22               \n";
    expectOutputs("text-sdf-bytes-dbf", ".sdf", ".dbf", kSdfIn + kDbfOut,
                  {{"to a table", input, utf8,
                    "[('NAME', 'C', 18, 0), ('QTY', 'N', 4, 0), ('ORT', 'C', 11, 0), ('GRE', 'N', 7, 2)]\n" + values},
                   {"years read as numbers", years, utf8,
                    "[('CITY', 'C', 24, 0), ('ULICA', 'C', 36, 0), ('YEAR', 'N', 4, 0), ('ADRESSE', 'C', 26, 0)]\n"
                    "['Graz', 'Calle Sol 4', 17, 'Park Avenue 5']\n['Lyon', 'Calle Sol 4', 1957, 'High Road 10']\n"
                    "['M\xC3\xA1laga', 'K\xC3\xB6nigsallee 22', 77, 'Park Avenue 5']\n"
                    "['Troms\xC3\xB8', 'Rue Saint-Honor\xC3\xA9 233', 92, 'Paseo de Gr\xC3\xA0" "cia 43']\n"
                    "['Paris', 'Calle Sol 4', 2009, 'Oak Lane 22']\n"}},
                  dbfreadOf);
    expectOutputs("text-sdf-bytes-csv", ".sdf", ".csv", kSdfIn + kCsvOut,
                  {{"to CSV in UTF-8", input, utf8 + Keys{{"CharacterSetOut", "utf8"}},
                    "M\xC3\xBCller Stra\xC3\x9F" "e;12;K\xC3\xB6ln;1.50\r\nAnn;7;Z\xC3\xBCrich;22.25\r\n"
                    "\xC3\x86r\xC3\xB8 \xC3\x98y;1234;S\xC3\xA3o Paulo;3.00\r\nBob;5;Bonn;0.50\r\n"},
                   // Accents in the header line alone: in characters every column after "Größe" moves
                   // one to the left, a reading that cuts "165" into "16" and "5 Garcia" (which was read)
                   {"accents in the header line alone",
                    "Gr\xC3\xB6\xC3\x9F" "e CODE\r\n    165 Garcia\r\n      4 Tea\r\n  57723 Pot\r\n",
                    utf8 + Keys{{"CharacterSetOut", "utf8"}}, "165;Garcia\r\n4;Tea\r\n57723;Pot\r\n"},
                   // the same where the header line is as long in characters as the next by chance
                   {"accents in the header line alone, lengths alike by chance",
                    "Citt\xC3\xA0   Gr\xC3\xB6\xC3\x9F" "e D\xC3\xA9signation\n"
                    "Lyon        1919 Paper A4\nMadrid        77 Chair\nGraz       84045 Mug\n",
                    utf8 + Keys{{"CharacterSetOut", "utf8"}}, "Lyon;1919;Paper A4\r\nMadrid;77;Chair\r\nGraz;84045;Mug\r\n"}},
                  readAll);
    expectOutputs("text-sdf-bytes-sdf", ".sdf", ".sdf", kSdfIn + kSdfOut,
                  {{"to SDF in UTF-8, widths optimised", input,
                    utf8 + Keys{{"CharacterSetOut", "utf8"}, {"SdfOptOut", "yes"}},
                    "M\xC3\xBCller Stra\xC3\x9F" "e   12 K\xC3\xB6ln       1.50\r\n"
                    "Ann              7 Z\xC3\xBCrich    22.25\r\n"
                    "\xC3\x86r\xC3\xB8 \xC3\x98y        1234 S\xC3\xA3o Paulo  3.00\r\n"
                    "Bob              5 Bonn       0.50\r\n"}},
                  readAll);
}

// Report tables as Miller writes them with `--opprint --right`: values of several words,
// right-aligned under their header words and one blank apart, are read whole, as the table
// Miller was given holds them; a number with a thousands blank stays one value. Where no
// boundary keeps every value whole, the file is refused with the line that shows it.
// Two header words over one column, df's "Mounted on" over mount paths and "Unit Price" over
// right-aligned prices, make one field of the table, the prices numbers.
TEST(TextInputs, SdfTwoHeaderWordsOverOneColumnMakeOneField) {
    if (!ready()) GTEST_SKIP() << "the program or python3-dbfread is missing";
    const Keys header = {{"HeaderLineIn", "yes"}};
    expectOutputs("text-sdf-joined-dbf", ".sdf", ".dbf", kSdfIn + kDbfOut,
                  {{"df's mount paths", "Filesystem      Size  Used Avail Use% Mounted on\r\n"
                                        "udev            7.8G     0  7.8G   0% /\r\n"
                                        "tmpfs           1.6G  100K  1.6G   1% /run/user/1000\r\n"
                                        "/dev/sdb1       9.1T  2.0T  7.1T  22% /mnt/d123456\r\n",
                    header,
                    "[('FILESYSTEM', 'C', 16, 0), ('SIZE', 'C', 6, 0), ('USED', 'C', 5, 0), ('AVAIL', 'C', 6, 0), "
                    "('USE', 'C', 5, 0), ('MOUNTED_ON', 'C', 14, 0)]\n"
                    "['udev', '7.8G', '0', '7.8G', '0%', '/']\n['tmpfs', '1.6G', '100K', '1.6G', '1%', '/run/user/1000']\n"
                    "['/dev/sdb1', '9.1T', '2.0T', '7.1T', '22%', '/mnt/d123456']\n"},
                   {"prices right-aligned under two words",
                    "Item          Unit Price\r\nTasse             516.95\r\nKanne           44815.73\r\n"
                    "Teller              9.99\r\n",
                    header,
                    "[('ITEM', 'C', 14, 0), ('UNIT_PRICE', 'N', 10, 2)]\n['Tasse', 516.95]\n['Kanne', 44815.73]\n"
                    "['Teller', 9.99]\n"}},
                  dbfreadOf);
}

TEST(TextInputs, SdfValuesOfSeveralWordsReadWholeOrRefusedWithTheLine) {
    if (!ready() || std::system("mlr --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the program, python3-dbfread or Miller is missing";
    const auto dir = mirvano_test::temp_dir("text-sdf-miller");
    writeAll(dir / "table.csv",
             "ID,NAME,AMOUNT,CITY\n22,Dorothea Maria,0.125,Los Angeles\n7,Anna,1.5,Bonn\n105,Li Bo,12.25,Bad Ems\n");
    const std::string right = batch_test::command("mlr --icsv --opprint --right cat '" + (dir / "table.csv").string() + "'");
    ASSERT_NE(right.find("22 Dorothea Maria  0.125 Los Angeles"), std::string::npos) << right;
    const Keys header = {{"HeaderLineIn", "yes"}};
    expectOutputs("text-sdf-miller-csv", ".sdf", ".csv", kSdfIn + kCsvOut,
                  {{"Miller's right-aligned columns", right, header,
                    "22;Dorothea Maria;0.125;Los Angeles\r\n7;Anna;1.500;Bonn\r\n105;Li Bo;12.250;Bad Ems\r\n"}},
                  readAll);
    expectOutputs("text-sdf-words-dbf", ".sdf", ".dbf", kSdfIn + kDbfOut,
                  {{"a number with a thousands blank under its word", "NAME        AMOUNT\r\nAnna      1 234,50\r\n",
                    header, "[('NAME', 'C', 4, 0), ('AMOUNT', 'C', 14, 0)]\n['Anna', '1 234,50']\n"}},
                  dbfreadOf);

    const Converted r = convert(dir, "in.sdf", "CITY              NAME\r\nLos Angeles       Anna\r\nRom     Dorothea Maria\r\n",
                                "out.csv", settings(header, kSdfIn + kCsvOut));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.log.find("error: The columns of the SDF file cannot be separated: the lines leave no reading in which each "
                         "field keeps its values apart: line(s) 2, 3\n"),
              std::string::npos)
        << r.log;
    EXPECT_FALSE(fs::exists(dir / "out.csv"));
}

// A report whose columns Python's str.center sets in 16 places, two blanks apart, is read with
// every value whole, a long word reaching over the next column's header word included, and
// Python's csv module reads the values back. A value that lies between two header words beside
// no other value may belong to either column: the file is refused with the line and both
// columns the field may begin in.
TEST(TextInputs, SdfReportsOfCentredColumnsReadWholeOrSayWhy) {
    if (!ready()) GTEST_SKIP() << "the program or python3-dbfread is missing";
    const auto dir = mirvano_test::temp_dir("text-sdf-centred");
    const Keys header = {{"HeaderLineIn", "yes"}};
    batch_test::command("/usr/bin/python3 -c \"import sys\n"
                        "rows=[['C0','C1','C2'],['Oberammergau','Rom','Oberammergau'],['Ulm','Bad Ems','X']]\n"
                        "open(sys.argv[1],'w',newline='').write(''.join('  '.join(v.center(16) for v in r).rstrip()+'\\r\\n' for r in rows))\" '" +
                        (dir / "report.sdf").string() + "'");
    writeAll(dir / "job.mcf", settings(header, kSdfIn + kCsvOut));
    EXPECT_EQ(batch_test::runBatch(dir, "report.sdf", "report.csv", (dir / "job.mcf").string()), 0) << readAll(dir / "log");
    EXPECT_EQ(pythonCsv(dir / "report.csv", ";", "cp1252"),
              "['Oberammergau', 'Rom', 'Oberammergau']\n['Ulm', 'Bad Ems', 'X']\n");

    const Converted r = convert(dir, "in.sdf", "   NAME        CITY\r\n   Anna\r\n               Bonn\r\n        Rom\r\n",
                                "out.csv", settings(header, kSdfIn + kCsvOut));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.log.find("error: The columns of the SDF file can be separated in two ways that keep every value whole: "
                         "in line 4 the field CITY may begin in column 9 or in column 16\n"),
              std::string::npos)
        << r.log;
    EXPECT_FALSE(fs::exists(dir / "out.csv"));
}

// A line of blanks, the end-of-file byte old xBase exports write and an empty last line are
// no records: every column keeps its type and no empty record is added.
TEST(TextInputs, LinesWithoutDataAreNoRecords) {
    if (!ready()) GTEST_SKIP() << "the program or python3-dbfread is missing";
    const std::string csvTable = "[('A', 'N', 1, 0), ('B', 'C', 1, 0)]\n[1, 'x']\n[2, 'y']\n";
    expectOutputs("text-nodata-csv", ".csv", ".dbf", kCsvIn + kDbfOut,
                  {
                      {"a line of blanks", "A;B\r\n1;x\r\n   \r\n2;y\r\n", {}, csvTable},
                      {"a line of TABs", "A;B\r\n1;x\r\n\t\t\r\n2;y\r\n", {}, csvTable},
                      {"a line of blanks and TABs", "A;B\r\n1;x\r\n \t \r\n\t \n2;y\r\n", {}, csvTable},
                      {"the end-of-file byte on a line of its own", "A;B\r\n1;x\r\n2;y\r\n\x1A", {}, csvTable},
                      {"the end-of-file byte behind the last record", "A;B\r\n1;x\r\n2;y\x1A", {}, csvTable},
                      {"a line of blanks inside a frame is data", "A;B\r\n1;\"x\r\n  \r\ny\"\r\n2;y\r\n", {},
                       "[('A', 'N', 1, 0), ('B', 'C', 8, 0)]\n[1, 'x\\r\\n  \\r\\ny']\n[2, 'y']\n"},
                      {"... in UTF-16", utf16("A;B\r\n1;x\r\n2;y\x1A"),
                       {{"CharacterSetIn", "unicode"}}, csvTable},
                      // Where the TAB separates values, a line of TABs is a record of empty
                      // values, as Python's csv module and this program write one.
                      {"a line of TABs in a TAB-separated file", "A\tB\tC\r\n1\tx\tz\r\n\t\t\r\n2\ty\tz\r\n",
                       {{"CsvSeparatorIn", "tab"}},
                       "[('A', 'C', 1, 0), ('B', 'C', 1, 0), ('C', 'C', 1, 0)]\n['1', 'x', 'z']\n['', '', '']\n['2', 'y', 'z']\n"},
                  },
                  dbfreadOf);
    const std::string sdfTable = "[('F1', 'C', 2, 0), ('F2', 'N', 2, 0)]\n['ab', 12]\n['cd', 34]\n";
    expectOutputs("text-nodata-sdf", ".sdf", ".dbf", kSdfIn + kDbfOut,
                  {
                      {"an empty last line", "ab 12\r\ncd 34\r\n\r\n", {}, sdfTable},
                      {"a line of blanks", "ab 12\r\n  \r\ncd 34\r\n     \r\n", {}, sdfTable},
                      {"lines of blanks and TABs, a page break", "ab 12\r\n \t\r\n\f\r\ncd 34\r\n\t\r\n", {}, sdfTable},
                      {"the end-of-file byte", "ab 12\r\ncd 34\r\n\x1A", {}, sdfTable},
                      {"the end-of-file byte with a header line", "A  B\r\nab 12\r\ncd 34\r\n\x1A",
                       {{"HeaderLineIn", "yes"}}, "[('A', 'C', 3, 0), ('B', 'N', 2, 0)]\n['ab', 12]\n['cd', 34]\n"},
                      {"a line of blanks with a header line", "A  B\r\nab 12\r\n   \r\ncd 34\r\n",
                       {{"HeaderLineIn", "yes"}}, "[('A', 'C', 3, 0), ('B', 'N', 2, 0)]\n['ab', 12]\n['cd', 34]\n"},
                      // Reaching the last field's column under a header line, it is a record of
                      // empty values, as this program writes one.
                      {"a line of blanks as long as a record with a header line", "A  B\r\nab 12\r\n     \r\ncd 34\r\n",
                       {{"HeaderLineIn", "yes"}},
                       "[('A', 'C', 3, 0), ('B', 'N', 2, 0)]\n['ab', 12]\n['', None]\n['cd', 34]\n"},
                      // ... not one shorter than the header line, also where one field starts
                      // at the line's first column
                      {"a line of blanks shorter than the header line of one field", "  CITY\r\n  Bonn\r\n \r\n  Rom \r\n",
                       {{"HeaderLineIn", "yes"}}, "[('CITY', 'C', 6, 0)]\n['Bonn']\n['Rom']\n"},
                  },
                  dbfreadOf);
    // A record whose values are all empty, written as SDF in each width mode with its header
    // line, reads back as a record: none is lost on the way.
    for (const Keys& mode : {Keys{{"SdfBlankOut", "no"}}, Keys{{"SdfBlankOut", "yes"}}, Keys{{"SdfOptOut", "yes"}}}) {
        const auto dir = mirvano_test::temp_dir("text-empty-record");
        Converted r = convert(dir, "in.csv", "NAME;QTY;BORN\r\nAnna;1;01.02.2000\r\n;;\r\nBob;22;\r\n;;\r\n", "mid.sdf",
                              settings(mode + Keys{{"HeaderLineOut", "yes"}}, kCsvIn + kSdfOut));
        ASSERT_EQ(r.status, 0) << r.log;
        // read in one pass, and in blocks on worker threads, which take the header line's length
        // before the first block is read
        for (const char* blockBytes : {"", "16"}) {
            if (*blockBytes) ::setenv("MIRVANO_BLOCK_BYTES", blockBytes, 1);
            r = convert(dir, "mid.sdf", readAll(dir / "mid.sdf"), "out.csv",
                        settings(Keys{{"HeaderLineIn", "yes"}, {"SdfOptiBlankIn", mode[0].second}}, kSdfIn + kCsvOut));
            ::unsetenv("MIRVANO_BLOCK_BYTES");
            ASSERT_EQ(r.status, 0) << r.log;
            EXPECT_EQ(pythonCsv(dir / "out.csv", ";", "cp1252"),
                      "['Anna', '1', '01.02.2000']\n['', '', '']\n['Bob', '22', '']\n['', '', '']\n")
                << blockBytes << "\n" << readAll(dir / "mid.sdf");
        }
    }
    expectOutputs("text-nodata-sdf-sdf", ".sdf", ".sdf", kSdfIn + kSdfOut,
                  {{"optimised widths", "  ab 12\r\n  cd 34\r\n\x1A", {{"SdfOptOut", "yes"}}, "ab 12\r\ncd 34\r\n"}},
                  readAll);

    // Messages still count every line after the header.
    const auto dir = mirvano_test::temp_dir("text-nodata-line");
    const Converted r = convert(dir, "in.csv", "A;B\r\n1;x\r\n   \r\n\r\n2;y;z\r\n", "out.dbf", settings({}, kCsvIn + kDbfOut));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.log.find("Number of data fields in CSV records are different: 4"), std::string::npos) << r.log;
}

// A UTF-16 file written big-endian (its byte-order mark FE FF) is refused with what it is,
// not read as a file without records; little-endian ones, with or without their mark, read.
TEST(TextInputs, BigEndianUtf16IsToldNotReadAsNothing) {
    if (!ready()) GTEST_SKIP() << "the program or python3-dbfread is missing";
    const auto dir = mirvano_test::temp_dir("text-utf16be");
    const std::string bigEndian("\xFE\xFF\0N\0,\0C\0\r\0\n\0A\0,\0B\0\r\0\n", 22);
    const Keys keys = Keys{{"CharacterSetIn", "unicode"}, {"CsvSeparatorIn", "comma"}} + kCsvIn + kCsvOut;
    Converted r = convert(dir, "in.csv", bigEndian, "out.csv", settings({}, keys));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.log.find("error: The input file is in big-endian UTF-16; the program reads little-endian UTF-16"),
              std::string::npos)
        << r.log;
    EXPECT_FALSE(fs::exists(dir / "out.csv"));
    r = convert(dir, "in.csv", utf16("N,C\r\nA,B\r\n"), "out.csv", settings({}, keys));
    EXPECT_EQ(r.status, 0) << r.log;
    EXPECT_NE(readAll(dir / "out.csv").find("A"), std::string::npos) << r.log;
}

// One stray quote does not join the rest of the file into one record: a record many times
// longer than any table's record is refused with the line its frame opened on.
TEST(TextInputs, AFrameThatNeverClosesIsToldWithTheLineItOpenedOn) {
    if (!ready()) GTEST_SKIP() << "the program or python3-dbfread is missing";
    std::string input = "A;B\r\n1;x\r\n2;\"stray\r\n";
    while (input.size() < (3u << 20)) input += "3;more text on the line\r\n";
    input += "4;closed\"\r\n";  // a quote at last, which closes the frame with two fields
    const auto dir = mirvano_test::temp_dir("text-open-frame");
    const Converted r = convert(dir, "in.csv", input, "out.csv", settings({}, kCsvIn + kCsvOut));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.log.find("error: Line 3 of the input file runs on for more than 1 MiB"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("Number of data fields"), std::string::npos) << r.log;
    EXPECT_FALSE(fs::exists(dir / "out.csv"));
}

// A value that begins with a line break, or with the separator and goes on over lines, as
// Python's csv module, LibreOffice and this program write it (its quote alone at the end of a
// line, or before the separator), is read as one value wherever reading the quote as a ditto
// mark would leave a line with other than the structure's fields; where both readings give
// whole records the quote stays a ditto mark and the run warns, counting such quotes and naming
// the line of the first.
TEST(TextInputs, AValueThatBeginsWithALineBreakStaysInItsRecord) {
    if (!ready()) GTEST_SKIP() << "the program or python3-dbfread is missing";
    const Keys comma = {{"CsvSeparatorIn", "comma"}};
    const struct {
        const char* what;
        std::string input;
        std::string table;
        bool asPython;  // the values are those Python's csv module reads
        long warnedLine;
        int warned = 0;  // the lone quotes the warning counts
    } cases[] = {
        {"a value that begins with a line break", "A,B\r\n1,\"\r\nx\"\r\n2,y\r\n",
         "[('A', 'N', 1, 0), ('B', 'C', 3, 0)]\n[1, '\\r\\nx']\n[2, 'y']\n", true, 0},
        {"in the middle column", "A,B,C\r\n1,\"\r\ntext\",Bonn\r\n",
         "[('A', 'N', 1, 0), ('B', 'C', 6, 0), ('C', 'C', 4, 0)]\n[1, '\\r\\ntext', 'Bonn']\n", true, 0},
        {"beginning with the separator", "A,B,C\r\n1,\",x\r\ny\",z\r\n",
         "[('A', 'N', 1, 0), ('B', 'C', 5, 0), ('C', 'C', 1, 0)]\n[1, ',x\\r\\ny', 'z']\n", true, 0},
        {"ditto marks", "NAME,CITY\r\nAnna,\"\r\nBert,\"\r\nCarl,Bonn\r\n",
         "[('NAME', 'C', 4, 0), ('CITY', 'C', 4, 0)]\n['Anna', '\"']\n['Bert', '\"']\n['Carl', 'Bonn']\n", false, 2, 1},
        {"a ditto mark before a value that ends in a quote", "NAME,CITY\r\nAnna,\"\r\nBert,24\"\r\n",
         "[('NAME', 'C', 4, 0), ('CITY', 'C', 3, 0)]\n['Anna', '\"']\n['Bert', '24\"']\n", false, 2, 1},
        {"ditto marks line after line", "NAME,CITY\r\nZed,Rom\r\nAnna,\"\r\nBert,\"\r\nCarl,\"\r\nDora,\"\r\nEmil,Bonn\r\n",
         "[('NAME', 'C', 4, 0), ('CITY', 'C', 4, 0)]\n['Zed', 'Rom']\n['Anna', '\"']\n['Bert', '\"']\n['Carl', '\"']\n"
         "['Dora', '\"']\n['Emil', 'Bonn']\n",
         false, 3, 3},
    };
    const auto dir = mirvano_test::temp_dir("text-line-break-values");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Converted r = convert(dir, "in.csv", c.input, "out.dbf", settings(comma, kCsvIn + kDbfOut));
        EXPECT_EQ(r.status, 0) << r.log;
        const std::string table = dbfread(dir / "out.dbf");
        EXPECT_EQ(table, c.table);
        // The same values as the csv module reads them, each record one printed list.
        const std::string python = batch_test::command(
            "/usr/bin/python3 -c \"import csv,sys\n"
            "rows=list(csv.reader(open(sys.argv[1],encoding='cp1252',newline='')))\n"
            "[print([int(v) if i==0 and v.isdigit() else v for i,v in enumerate(r)]) for r in rows[1:]]\" '" +
            (dir / "in.csv").string() + "'");
        EXPECT_EQ(python == table.substr(table.find('\n') + 1), c.asPython) << python;
        const std::string warning = "warning: " + std::to_string(c.warned) +
                                    " lone quotes were read as data (ditto marks), the first in line " +
                                    std::to_string(c.warnedLine) + " of ";
        EXPECT_EQ(r.log.find(warning) != std::string::npos, c.warnedLine > 0) << r.log;
        EXPECT_EQ(r.log.find("lone quote") != std::string::npos, c.warnedLine > 0) << r.log;
    }
}

// One line without a line end many times longer than any record stops the run with the line's
// number, read only up to the bound an unclosed frame has; a CSV or SDF input that does not
// exist is told as the text file it is.
TEST(TextInputs, AnEndlessLineIsToldWithItsNumber) {
    if (!ready()) GTEST_SKIP() << "the program or python3-dbfread is missing";
    const auto dir = mirvano_test::temp_dir("text-endless-line");
    const std::string input = "A;B\r\n1;x\r\n2;" + std::string(3u << 20, 'y');
    for (const Keys& in : {kCsvIn, kSdfIn}) {
        const Converted r = convert(dir, "in.txt", input, "out.dbf", settings({}, in + kDbfOut));
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.log.find("Line 3 of the input file runs on for more than 1 MiB without a line end"),
                  std::string::npos) << r.log;
        EXPECT_FALSE(fs::exists(dir / "out.dbf"));
    }
    fs::remove(dir / "in.txt");
    for (const Keys& in : {kCsvIn, kSdfIn}) {
        writeAll(dir / "job.mcf", settings({}, in + kDbfOut));
        EXPECT_NE(batch_test::runBatch(dir, "in.txt", "out.dbf", (dir / "job.mcf").string()), 0);
        const std::string log = readAll(dir / "log");
        EXPECT_NE(log.find("Error when opening the SDF or CSV file"), std::string::npos) << log;
        EXPECT_EQ(log.find("dBase"), std::string::npos) << log;
    }
}

// A quote directly before a separator or the line end is data (a ditto mark), and a frame
// opens at a value's first character after blanks.
TEST(TextInputs, QuotesThatOpenNoFrameAreData) {
    if (!ready()) GTEST_SKIP() << "the program or python3-dbfread is missing";
    const std::string input =
        "ID;TEXT;NOTE\r\n"
        "1;abc;first\r\n"
        "2;\";Same as above\r\n"
        "3; \"K\xF6ln; Porz\" ; x\r\n"
        "4;z;\"\r\n"
        "5;Monitor 24\";  \"\"\"quoted\"\"\"\r\n";
    expectOutputs("text-quotes", ".csv", ".dbf", kCsvIn + kDbfOut,
                  {{"to dBase", input, {},
                    "[('ID', 'N', 1, 0), ('TEXT', 'C', 11, 0), ('NOTE', 'C', 13, 0)]\n"
                    "[1, 'abc', 'first']\n[2, '\"', 'Same as above']\n[3, 'Köln; Porz', 'x']\n"
                    "[4, 'z', '\"']\n[5, 'Monitor 24\"', '\"quoted\"']\n"}},
                  dbfreadOf);
}

// Characters that the output's code page writes as a quote or as the separator (typographic
// quotes and the low comma of ANSI in OEM) follow the frame rule as the quote and the
// separator do: every line reads back with its own fields.
TEST(TextInputs, ValuesRecodedForTheOutputKeepTheirFrames) {
    if (!ready()) GTEST_SKIP() << "the program or python3-dbfread is missing";
    const auto dir = mirvano_test::temp_dir("text-recoded-frames");
    const std::string input = "ID;TEXT;N\r\n1;Er sagte \x84Hallo\x93;2\r\n2;a\x82" "b \x91" "c\x92;3\r\n";
    const Keys oem = {{"CharacterSetOut", "ascii"}};
    const struct {
        const char* what;
        Keys keys;
        const char* separator;
        std::string expected;
    } cases[] = {
        {"framed text", oem + Keys{{"CsvFieldFrameOut", "string"}}, ";",
         "['1', \"Er sagte 'Hallo'\", '2']\n['2', \"a,b 'c'\", '3']\n"},
        {"every field framed, the comma separates", oem + Keys{{"CsvFieldFrameOut", "all"}, {"CsvSeparatorOut", "comma"}},
         ",", "['1', \"Er sagte 'Hallo'\", '2']\n['2', \"a,b 'c'\", '3']\n"},
        {"no frame, the comma separates", oem + Keys{{"CsvSeparatorOut", "comma"}}, ",",
         "['1', 'Er sagte \"Hallo\"', '2']\n['2', \"a b 'c'\", '3']\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Converted r = convert(dir, "in.csv", input, "out.csv", settings(c.keys, kCsvIn + kCsvOut));
        EXPECT_EQ(r.status, 0) << r.log;
        EXPECT_EQ(pythonCsv(dir / "out.csv", c.separator, "cp850"), c.expected);
    }
}

// A number column that turns into text keeps every value as written, a point without
// decimals included.
TEST(TextInputs, ANumberColumnThatTurnsIntoTextKeepsItsValues) {
    if (!ready()) GTEST_SKIP() << "the program or python3-dbfread is missing";
    expectOutputs("text-number-text", ".csv", ".dbf", kCsvIn + kDbfOut,
                  {
                      {"a point without decimals", "A\r\n22.\r\nx\r\n", {}, "[('A', 'C', 3, 0)]\n['22.']\n['x']\n"},
                      {"the point last", "A\r\nx\r\n22.\r\n", {}, "[('A', 'C', 3, 0)]\n['x']\n['22.']\n"},
                  },
                  dbfreadOf);
}

// A filter over text input may ask for the record's number and whether it is deleted, as
// over a table: the records count from the first after the header line, and none is deleted.
TEST(TextInputs, TheFilterKnowsTheRecordNumber) {
    if (!ready()) GTEST_SKIP() << "the program or python3-dbfread is missing";
    const Keys even = {{"RecordFilterUse", "yes"}, {"RecordFilterPhrase", "Recno() % 2 == 0 .AND. !Deleted()"}};
    expectOutputs("text-filter-recno", ".csv", ".csv", kCsvIn + kCsvOut,
                  {{"CSV input", "NAME;N\r\nA;1\r\n\r\nB;2\r\nC;3\r\nD;4\r\n", even, "B;2\r\nD;4\r\n"}}, readAll);
    expectOutputs("text-filter-recno-sdf", ".sdf", ".csv", kSdfIn + kCsvOut,
                  {{"SDF input", "NAME N\r\nA    1\r\nB    2\r\n\r\nC    3\r\nD    4\r\n",
                    even + Keys{{"HeaderLineIn", "yes"}}, "B;2\r\nD;4\r\n"},
                   {"DELETED() alone passes nothing", "A 1\r\nB 2\r\n",
                    {{"RecordFilterUse", "yes"}, {"RecordFilterPhrase", "Deleted()"}}, ""}},
                  readAll);
}

// A filter that cannot be evaluated is refused with what is wrong in it.
TEST(TextInputs, AWrongFilterIsToldWithWhatIsWrong) {
    if (!ready()) GTEST_SKIP() << "the program or python3-dbfread is missing";
    const std::string prefix = "error: The syntax of the filter string is wrong: ";
    const struct {
        const char* filter;
        std::string told;
    } cases[] = {
        {"Recnum() > 1", prefix + "unknown function RECNUM"},
        {"SubStr(NAME) = 'A'", prefix + "missing or wrong arguments for SUBSTR"},
        {"Upper(N) = 'A'", prefix + "missing or wrong arguments for UPPER"},
        {"NAME + 1 > 2", prefix + "the operands of + do not go together"},
        {"NAMES = 'A'", prefix + "no data field or variable the filter can read: NAMES"},
        {"NAME = 'A' .AND.", prefix + "unexpected end of expression at position 17\n"},
        {"NAME", "error: The filter string is not logical\n"},
    };
    const auto dir = mirvano_test::temp_dir("text-filter-wrong");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        const Converted r = convert(dir, "in.csv", "NAME;N\r\nA;1\r\n", "out.csv",
                                    settings({{"RecordFilterUse", "yes"}, {"RecordFilterPhrase", c.filter}}, kCsvIn + kCsvOut));
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.log.find(c.told), std::string::npos) << r.log;
    }
}

// The record filter compares dates with today's.
TEST(TextInputs, TheFilterKnowsTodaysDate) {
    if (!ready()) GTEST_SKIP() << "the program or python3-dbfread is missing";
    expectOutputs("text-filter-date", ".csv", ".csv", kCsvIn + kCsvOut,
                  {{"BORN < DATE()", "NAME;BORN\r\nA;01.01.2000\r\nB;01.01.2999\r\nC;31.12.1999\r\n",
                    {{"RecordFilterUse", "yes"}, {"RecordFilterPhrase", "BORN < DATE()"}},
                    "A;01.01.2000\r\nC;31.12.1999\r\n"}},
                  readAll);
}

// Characters of a UTF-8 file that the output's character set lacks are replaced as the code
// pages replace them, and the run ends with a warning that counts them and names the line of
// the first (the empty line counts as a line); an output that holds them all warns of nothing.
TEST(TextInputs, CharactersTheOutputLacksAreCountedAndTold) {
    if (!ready()) GTEST_SKIP() << "the program or python3-dbfread is missing";
    const auto dir = mirvano_test::temp_dir("text-lost-characters");
    // "Zażółć" lacks ż, ł and ć in ANSI and in OEM, "Иван" and "Москва" every letter.
    const std::string input =
        "NAME;CITY\r\nAnna;Berlin\r\n\r\nZa\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87;Krak\xC3\xB3w\r\nIvan;Berlin\r\n"
        "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD;\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0\r\n";
    const Keys utf8In = {{"CharacterSetIn", "utf8"}};
    const std::string warning = "warning: 13 characters were replaced in the output file (missing from its character set, or a "
                                "quote, separator or line break inside a value), the first in line 4 of ";
    const struct {
        const char* what;
        std::string out;
        Keys keys;
        bool warns;
        std::string expected;  // the output as read back, in UTF-8
    } cases[] = {
        {"ANSI dBase", "out.dbf", utf8In + kDbfOut, true,
         "[('NAME', 'C', 6, 0), ('CITY', 'C', 6, 0)]\n['Anna', 'Berlin']\n['Za?\xC3\xB3??', 'Krak\xC3\xB3w']\n"
         "['Ivan', 'Berlin']\n['????', '??????']\n"},
        {"ANSI CSV", "out.csv", utf8In + kCsvOut, true,
         "['Anna', 'Berlin']\n['Za?\xC3\xB3??', 'Krak\xC3\xB3w']\n['Ivan', 'Berlin']\n['????', '??????']\n"},
        {"OEM CSV", "out.csv", utf8In + Keys{{"CharacterSetOut", "ascii"}} + kCsvOut, true,
         "['Anna', 'Berlin']\n['Za?\xC3\xB3??', 'Krak\xC3\xB3w']\n['Ivan', 'Berlin']\n['????', '??????']\n"},
        {"UTF-8 CSV", "out.csv", utf8In + Keys{{"CharacterSetOut", "utf8"}} + kCsvOut, false,
         "['Anna', 'Berlin']\n['Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87', 'Krak\xC3\xB3w']\n['Ivan', 'Berlin']\n"
         "['\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD', '\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0']\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Converted r = convert(dir, "in.csv", input, c.out, settings(c.keys, kCsvIn));
        EXPECT_EQ(r.status, 0) << r.log;
        EXPECT_EQ(r.log.find("error:"), std::string::npos) << r.log;
        if (c.warns)
            EXPECT_NE(r.log.find(warning + (dir / "in.csv").string() + "\n"), std::string::npos) << r.log;
        else
            EXPECT_EQ(r.log.find("warning:"), std::string::npos) << r.log;
        const bool table = c.out == "out.dbf";
        const bool oem = c.keys.end() != std::find(c.keys.begin(), c.keys.end(), std::pair<std::string, std::string>{"CharacterSetOut", "ascii"});
        EXPECT_EQ(table ? dbfread(dir / c.out) : pythonCsv(dir / c.out, ";", !c.warns ? "utf-8" : oem ? "cp850" : "cp1252"),
                  c.expected);
    }
}

// A filter on a literal the output cannot hold compares the input's text: only the record that
// holds it passes, though every Cyrillic name is written as question marks.
TEST(TextInputs, AFilterComparesTheInputsCharacters) {
    if (!ready()) GTEST_SKIP() << "the program or python3-dbfread is missing";
    const auto dir = mirvano_test::temp_dir("text-filter-cyrillic");
    const std::string input = "NAME;N\r\n\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80;1\r\n\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD;2\r\n";
    const Keys filter = {{"CharacterSetIn", "utf8"},
                         {"RecordFilterUse", "yes"},
                         {"RecordFilterPhrase", "NAME = '\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD'"}};
    const Converted r = convert(dir, "in.csv", input, "out.dbf", settings(filter, kCsvIn + kDbfOut));
    EXPECT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(dbfread(dir / "out.dbf"), "[('NAME', 'C', 4, 0), ('N', 'N', 1, 0)]\n['????', 2]\n");
    EXPECT_NE(r.log.find("warning: 4 characters were replaced in the output file (missing from its character set, or a "
                         "quote, separator or line break inside a value), the first in line 3 of "),
              std::string::npos)
        << r.log;
}
