// Finding the columns of SDF input: given widths, header word positions, the column mask;
// and the types, lengths and decimals inferred for them.
#include <gtest/gtest.h>
#include <random>

#include <string>
#include <vector>

#include "engine/sdfstructure.h"
#include "engine/sdfwords.h"
#include "input_test_util.h"
#include "sdf_analysis_test_util.h"
#include "test_env.h"

namespace {

using sdf_test::expectReadOrRefused;
using sdf_test::expectSameAnalysis;
using sdf_test::sdfOptions;

using engine::AnalysisStatus;
using engine::Charset;
using engine::FieldStructure;

struct SdfCase {
    const char* name;
    std::string content;
    bool header;
    bool blank;
    std::string lengths;  // given widths, "" for none
    AnalysisStatus status;
    std::vector<int> pos;
    std::vector<int> len;
    FieldStructure structure;
};



TEST(SdfAnalysis, ColumnsTypesAndWidths) {
    const std::string header = "NAME      CITY      AMOUNT";
    const SdfCase cases[] = {
        {"header words, fields run to the next word", header + "\r\nAnna      Rom         12.5\r\n", true, false, "",
         AnalysisStatus::Ok, {1, 11, 21}, {10, 10, 6},
         {{"NAME", "C", 10, 0}, {"CITY", "C", 10, 0}, {"AMOUNT", "N", 6, 1}}},
        {"header words with the blank column", header + "\r\nAnna      Rom         12.5\r\n", true, true, "",
         AnalysisStatus::Ok, {1, 11, 21}, {9, 9, 6}, {{"NAME", "C", 9, 0}, {"CITY", "C", 9, 0}, {"AMOUNT", "N", 6, 1}}},
        {"column mask", "abc  12\r\nab   345\r\n", false, false, "", AnalysisStatus::Ok, {1, 6}, {3, 3},
         {{"F1", "C", 3, 0}, {"F2", "N", 3, 0}}},
        {"given widths with a one-word header", "KEY\r\n12345abc\r\n", true, false, "5 3", AnalysisStatus::Ok, {1, 6},
         {5, 3}, {{"KEY", "N", 5, 0}, {"F2", "C", 3, 0}}},
        // written plain, a first field of width 1 without header word, blank in every line
        {"a blank wordless first column beside logicals", " AT YR V      W  W8QWT3\r\n .T..F.   Main.T.St.   \r\n"
         " .T..T.   x   .T.Nandu \r\n", true, false, "", AnalysisStatus::Ok, {2, 5, 8, 15, 18}, {3, 3, 7, 3, 6},
         {{"AT", "L", 3, 0}, {"YR", "L", 3, 0}, {"V", "C", 7, 0}, {"W", "L", 3, 0}, {"W8QWT3", "C", 6, 0}}},
        // every numeric column keeps its decimals, not only the last one
        {"decimals of a column that is not the last", "PRICE    NAME\r\n   12.50 xx\r\n    3.25 yy\r\n", true, true, "",
         AnalysisStatus::Ok, {1, 10}, {8, 4}, {{"PRICE", "N", 8, 2}, {"NAME", "C", 4, 0}}},
        // a number field of 8 and a text field written plain, as this program writes them: the
        // fields start at their header words, the number touching the text after it
        {"a number touching the text of the next header word's column", "PRICE   NAME\r\n   12.50xx\r\n    3.25yy\r\n",
         true, false, "", AnalysisStatus::Ok, {1, 9}, {8, 4}, {{"PRICE", "N", 8, 2}, {"NAME", "C", 4, 0}}},
        {"right-aligned values under header words", "  ID NAME  AMOUNT\r\n 101 Anna   12.50\r\n1003 Carl 1234.50\r\n",
         true, true, "", AnalysisStatus::Ok, {1, 6, 11}, {4, 4, 7},
         {{"ID", "N", 4, 0}, {"NAME", "C", 4, 0}, {"AMOUNT", "N", 7, 2}}},
        // a date is ten wide: alone in its column, with a blank field of width 1 after it, a date
        {"a lone date before a blank field without name", "LM YC QF DB9B_A_4   R     CS0MX     \r\n"
         "4.0.T..F.03.05.1959 Garcia19.06.1992\r\n", true, false, "", AnalysisStatus::Ok, {1, 4, 7, 10, 21, 27},
         {3, 3, 3, 10, 6, 10},
         {{"LM", "N", 3, 1}, {"YC", "L", 3, 0}, {"QF", "L", 3, 0}, {"DB9B_A_4", "D", 10, 0}, {"R", "C", 6, 0},
          {"CS0MX", "D", 10, 0}}},
        {"the blank column before a word holds a value", "A   B\r\nxy  1\r\nxyzw 2\r\n", true, true, "",
         AnalysisStatus::Ok, {1, 5}, {4, 2}, {{"A", "C", 4, 0}, {"B", "N", 2, 0}}},
        {"an empty last line and the end-of-file byte", "A  B\r\nab 12\r\n\r\n\x1A", true, true, "",
         AnalysisStatus::Ok, {1, 4}, {2, 2}, {{"A", "C", 2, 0}, {"B", "N", 2, 0}}},
        {"decimals by given widths", "  12.50a\r\n   1.25b\r\n", false, false, "7 1", AnalysisStatus::Ok, {1, 8}, {7, 1},
         {{"F1", "N", 7, 2}, {"F2", "C", 1, 0}}},
        // a column of blanks holds no number: text, not zeros
        {"an all-blank column", "abc     12\r\nxyz     34\r\n", false, false, "3 5 2", AnalysisStatus::Ok, {1, 4, 9},
         {3, 5, 2}, {{"F1", "C", 3, 0}, {"F2", "C", 5, 0}, {"F3", "N", 2, 0}}},
        {"blanks among numbers", "KEY   AMOUNT\r\nab        12\r\ncd          \r\n", true, false, "", AnalysisStatus::Ok,
         {1, 7}, {6, 6}, {{"KEY", "C", 6, 0}, {"AMOUNT", "N", 6, 0}}},
        {"a line ending before a field's start", "ab  cd\r\nab\r\n", false, false, "", AnalysisStatus::Ok, {1, 5},
         {2, 2}, {{"F1", "C", 2, 0}, {"F2", "C", 2, 0}}},
        // a line of blanks holds no record: it neither empties a column nor makes it text
        {"a line of blanks", "ab 12\r\n  \r\ncd 34\r\n     \r\n", false, false, "", AnalysisStatus::Ok, {1, 4},
         {2, 2}, {{"F1", "C", 2, 0}, {"F2", "N", 2, 0}}},
        {"a line of blanks under a header line", "A  B\r\nab 12\r\n   \r\ncd 34\r\n", true, false, "",
         AnalysisStatus::Ok, {1, 4}, {3, 2}, {{"A", "C", 3, 0}, {"B", "N", 2, 0}}},
        {"empty file without header", "", false, false, "", AnalysisStatus::Failed, {}, {}, {}},
        {"only blank lines", "   \r\n \r\n", false, false, "", AnalysisStatus::Failed, {}, {}, {}},
        {"header without words", "    \r\nabc\r\n", true, false, "", AnalysisStatus::Failed, {}, {}, {}},
    };
    const auto dir = mirvano_test::temp_dir("sdf");
    for (const SdfCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = input_test::writeFile((dir / "in.sdf").string(), c.content);
        const engine::Options o = sdfOptions(c.header, c.blank, c.lengths);
        input_test::Handle file(path);
        engine::LineReader reader(file.h, Charset::ANSI, Charset::ANSI);
        engine::AnalysisResult r = engine::analyseSdf(reader, o, engine::nullRunContext());
        ASSERT_EQ(r.status, c.status);
        if (r.status != AnalysisStatus::Ok) {
            EXPECT_EQ(r.message, 63);
            continue;
        }
        EXPECT_EQ(r.pos, c.pos);
        EXPECT_EQ(r.len, c.len);
        EXPECT_EQ(r.structure, c.structure);
        EXPECT_EQ(reader.position(), 0) << "rewound for the conversion pass";
    }
}

// Values of several words under header words, left- or right-aligned as report writers set
// them: every value is read whole, or the analysis stops with the line that shows why it
// cannot tell where one value ends and the next begins.
TEST(SdfAnalysis, ValuesOfSeveralWordsAreReadWholeOrRefused) {
    struct Case {
        const char* name;
        std::string content;
        bool blank;
        std::vector<std::vector<std::string>> values;  // per data line, trimmed; none when refused
        long line;                                      // the line told when refused
        int message = 144;  // when refused: 144 two readings, 151 none
    };
    const Case cases[] = {
        // as Miller writes `--opprint --right`: one blank between right-aligned columns
        {"every column right-aligned",
         "ID           NAME AMOUNT        CITY\n"
         "22 Dorothea Maria  0.125 Los Angeles\n"
         " 7           Anna    1.5        Bonn\n",
         false,
         {{"22", "Dorothea Maria", "0.125", "Los Angeles"}, {"7", "Anna", "1.5", "Bonn"}},
         0},
        {"... with the blank option",
         "ID           NAME AMOUNT        CITY\n22 Dorothea Maria  0.125 Los Angeles\n 7           Anna    1.5        Bonn\n",
         true, {{"22", "Dorothea Maria", "0.125", "Los Angeles"}, {"7", "Anna", "1.5", "Bonn"}}, 0},
        // every ID as wide as its word: "22 Dorothea" left-aligned under ID would do as well, but
        // it holds a number and a word, where "22" and "Dorothea Maria" hold one kind each
        {"... without a line that tells the ID's alignment",
         "ID           NAME AMOUNT        CITY\n22 Dorothea Maria  0.125 Los Angeles\n", false,
         {{"22", "Dorothea Maria", "0.125", "Los Angeles"}}, 0},
        {"a number with a thousands blank right-aligned under its word",
         "NAME        AMOUNT\r\nAnna      1 234,50\r\nBert          7,25\r\n", false,
         {{"Anna", "1 234,50"}, {"Bert", "7,25"}}, 0},
        {"a left-aligned value of two words up to the next column",
         "NAME      CITY\r\nAnna      Rom\r\nBertha Li Bonn\r\n", false, {{"Anna", "Rom"}, {"Bertha Li", "Bonn"}}, 0},
        {"a left- and a right-aligned column two blanks apart",
         "NAME               AMOUNT\r\nDorothea Maria  1 234 567\r\nAnna                  1,5\r\n", false,
         {{"Dorothea Maria", "1 234 567"}, {"Anna", "1,5"}}, 0},
        // one blank apart, "Dorothea Maria 1" and "234 567" would do as well, but the first holds
        // words and a number
        {"a left- and a right-aligned column one blank apart",
         "NAME              AMOUNT\r\nDorothea Maria 1 234 567\r\nAnna                 1,5\r\n", false,
         {{"Dorothea Maria", "1 234 567"}, {"Anna", "1,5"}}, 0},
        // written separated by a blank: a text field whose every value is a number and one unit
        {"a quantity with its unit before names, this program's file separated by a blank",
         "CODE UM     WHO                  PRICE \r\n45-X 19 Uhr Anna Jurgen van Dijk   12.9\r\n"
         "Z-41 20 Uhr Emile Oz                2.8\r\nB51  12 Uhr                      3549.7\r\n"
         "7C   15 Uhr Marie-Claire Schmidt 2471.8\r\n",
         true,
         {{"45-X", "19 Uhr", "Anna Jurgen van Dijk", "12.9"}, {"Z-41", "20 Uhr", "Emile Oz", "2.8"},
          {"B51", "12 Uhr", "", "3549.7"}, {"7C", "15 Uhr", "Marie-Claire Schmidt", "2471.8"}},
         0},
        // ... and timestamps as German writers set them, hours of one digit: a date and its time
        // one value, not a column of times leading the dates of the next one ("21:44 5.2.2019")
        {"timestamps whose hours have one digit after US timestamps, this program's file separated by a blank",
         "STAMP            TS              N\r\n01/30/2024 21:44 5.2.2019 19:29  379\r\n"
         "04/21/2024 08:05 15.10.2021 0:26  17\r\n12/28/2022 21:36 7.10.2023 1:47  448\r\n"
         "09/12/2025 03:01 21.9.2024 4:37  249\r\n",
         true,
         {{"01/30/2024 21:44", "5.2.2019 19:29", "379"}, {"04/21/2024 08:05", "15.10.2021 0:26", "17"},
          {"12/28/2022 21:36", "7.10.2023 1:47", "448"}, {"09/12/2025 03:01", "21.9.2024 4:37", "249"}},
         0},
        // a time's am or pm under a short right-aligned word: a column of times or one of marks
        // beside timestamps alike, so the file is refused
        {"times with their pm under a word as wide as the mark, beside dates",
         "      DATE      TO\n2024-01-10 2:24 PM\n2023-07-05 7:18 AM\n2019-05-16 2:18 AM\n", false, {}, 2},
        // the mark of noon touching the time is the timestamp's: no date led into words
        {"this program's timestamp whose pm touches its time, one record written with the blank option",
         "STAMP              AMOUNT START\r\n22.05.2024 10:20pm 413.67 12.6.2019 1:19\r\n", true,
         {{"22.05.2024 10:20pm", "413.67", "12.6.2019 1:19"}}, 0},
        // psql centres its words: in a line alone a band centred on its word is as likely as
        // bands flush with theirs
        {"a report of one line whose word may stand centred over its value or flush beside another",
         "US  MH  GQKHUFTEI      T      WXW9 DQT\nRom 187    726698 Jo St. Bert Jose 385\n", false, {}, 2},
        // ... and where the flush reading's value of several words stands one blank before the
        // next band's, that word may as well be the next value's, both readings wrong
        {"flush bands whose text's last word may start the next value",
         "room             slot         at\nlate until 20.12.2020 09:28 p.m.\nAnna until 02.09.2024 02:46 a.m.\n"
         "late until 03.03.2020 04:15 a.m.\nlate       27.09.2022 02:23 p.m.\n",
         false, {}, 2},
        // ... and pandas sets a word over numbers one column in, centred on them by chance: a
        // reading of bands all centred is no less a writer's than one that mixes them
        {"pandas' words flush left, a day's number before months and years, a word one column in over numbers",
         "Slot    Start     Qty \nRoom 04 Aug 1999 51526\nRoom 25 Aug 2020 48969\nRoom 11 Aug 2021 12345\n", false,
         {}, 2},
        // a header line in capitals whose first word stands after more blanks than fields without
        // name lead a line is a report's, right-aligned: no cut at its words inside a code
        {"Miller's right-aligned words in capitals over times, zones and codes",
         "    BEGIN   CODE\n07:54 BST KL-903\n05:29 BST KL-536\n09:19 BST KL-697\n16:22 BST KL-914\n", false, {}, 2},
        // fields that touch under words flush left from the first column may start inside digits
        // that read as a time: a cut there costs nothing, and both readings stand
        {"touching fields, a text ending in a digit before a time's digits, words flush left",
         "g0    g1\nRoom 03:16\nGate 27:55\nRoom 08:00\nUnit 24:19\n", false, {}, 2},
        // ... and where a band stands apart from its word anyway (names right-aligned under a
        // word flush left) a band centred on its word by chance tells nothing
        {"names right-aligned under a word flush left, amounts centred under theirs by chance",
         "NAME                    total\nOlga Main St Sorensen EUR 592.14\n             Eve Hill EUR 793.46\n"
         "        Peter Main St EUR 769.01\n",
         false, {}, 2},
        // ... where zones beside timestamps in a column of their own read so
        {"a column of zones beside timestamps, every column flush left",
         "flight start            src\nAF4210 25.08.2019 19:14 UTC\nAF5750 05.06.2024 16:04 UTC\n"
         "U24715 28.07.2023 01:07 CET\n",
         false,
         {{"AF4210", "25.08.2019 19:14", "UTC"}, {"AF5750", "05.06.2024 16:04", "UTC"}, {"U24715", "28.07.2023 01:07", "CET"}},
         0},
        // ... but a word after the numbers that the same word follows in every line is a name's
        {"numbers beside one name of two words in every line, a report read with the blank option",
         "ORT    STAND DATUM\n632 de Vries  7.38\n397 de Vries  6.65\n764 de Vries  7.67\n", true,
         {{"632", "de Vries", "7.38"}, {"397", "de Vries", "6.65"}, {"764", "de Vries", "7.67"}}, 0},
        // ... where both readings hold one kind in each value, the file is refused
        {"a left- and a right-aligned column of words one blank apart",
         "NAME              CITY\r\nDorothea Maria Bad Ems\r\nAnna                Ulm\r\n", false, {}, 2},
        // the only boundary blank of each line lies inside a value of the other line
        {"no boundary fits every line",
         "CITY              NAME\r\nLos Angeles       Anna\r\nRom     Dorothea Maria\r\n", false, {}, 2, 151},
        // the one run of columns blank in every line, the header line's among them, between the
        // two words parts "Ann Li" from "Bad Ems": "Li" under NAME's last letter is no CITY's
        {"words between two header words parted by the one blank run",
         "NAME      CITY\r\nBo         Rom\r\nAnn Li Bad Ems\r\n", false, {{"Bo", "Rom"}, {"Ann Li", "Bad Ems"}}, 0},
        {"... in the first line", "NAME      CITY\r\nAnn Li Bad Ems\r\nBo         Rom\r\n", false,
         {{"Ann Li", "Bad Ems"}, {"Bo", "Rom"}}, 0},
        // a report padded by bytes where a letter takes two drifts a word one column left over
        // the next word's start: letters running on into letters show no layout that cuts there
        {"a word of text one column left of the next word", "LDBSREHKG  QYB3\r\nGarcia Ed Bert\r\n", false,
         {{"Garcia Ed", "Bert"}}, 0},
        // values centred or indented under their words: a value that crosses the start of the
        // next word, or a field that would hold two values, places the boundary in the one run
        // of columns blank in every line that keeps the values of both fields whole
        {"a one-letter word over the end of a centred value",
         "A      B                    C\r\n1   3 332   Oberammergau York\r\n2   1 929        Los Bert\r\n", false,
         {{"1", "3 332", "Oberammergau York"}, {"2", "1 929", "Los Bert"}}, 0},
        {"numbers beside centred text",
         "JQ    YY         OMUY                    AZ\r\n89972 60519   7 865 667        Bonn New\r\n"
         "61552 70845   3 349 023          Rom\r\n55711 90523   3 332 099   Oberammergau York\r\n",
         false,
         {{"89972", "60519", "7 865 667", "Bonn New"},
          {"61552", "70845", "3 349 023", "Rom"},
          {"55711", "90523", "3 332 099", "Oberammergau York"}},
         0},
        {"indented text beside centred numbers",
         "  VQ          JCSJ             MJ  DFLUNCK   LVDO\r\nBert     Bert York Main     316       470     66283\r\n"
         " de      de                 583               79622\r\n Li      Jo Angeles Bonn       9      146      4429\r\n"
         "Main     Ems York              35     467     20190\r\n",
         false,
         {{"Bert", "Bert York Main", "316", "470", "66283"},
          {"de", "de", "583", "", "79622"},
          {"Li", "Jo Angeles Bonn", "9", "146", "4429"},
          {"Main", "Ems York", "35", "467", "20190"}},
         0},
        {"words right-aligned over centred values",
         "ID   AMOUNT                CITY\r\n1    3 332    Oberammergau York\r\n2    1 929         Los Bert\r\n"
         "3      12            Ulm\r\n",
         false, {{"1", "3 332", "Oberammergau York"}, {"2", "1 929", "Los Bert"}, {"3", "12", "Ulm"}}, 0},
        // "724" under Y or beside an empty GEAHZ: a value between two words, under neither
        {"a value between two words", "GEAHZ       Y    RN  WLTIHOSD\r\n        724     Bad 8 186 732\r\n", false, {},
         2},
        // "New Angeles Main" under PILA, or "New Angeles" beside a "Main" that alone seems aligned
        {"a single value under its word shows no alignment",
         "ZMCTZQJ             PILA\r\n        York am Jo\r\n        la New\r\n        New Angeles Main\r\n        Bonn\r\n",
         false, {}, 2},
        // "2 937 183 Li" would leave the numbers right-aligned under SNVOZK with a word one
        // blank from "Bert Anna"; "Li Bert Anna" stands centred as ON's other values
        {"a crossing value centred as its column's values",
         "   SNVOZK           ON  ADTCPNUB\r\n6 081 844     Bonn\r\n6 814 656     Anna\r\n9 001 759    de am        851\r\n"
         "6 057 267      Li         428\r\n2 937 183 Li Bert Anna\r\n 110 482      Anna\r\n",
         false,
         {{"6 081 844", "Bonn", ""},
          {"6 814 656", "Anna", ""},
          {"9 001 759", "de am", "851"},
          {"6 057 267", "Li", "428"},
          {"2 937 183", "Li Bert Anna", ""},
          {"110 482", "Anna", ""}},
         0},
        // a column empty in every line: its field lies in the blank columns around its word
        {"a centred column empty in every line",
         "      AAA               BB          CC     DDD\r\n abcdefghijklmn  abcdefghijklmno   7800\r\n"
         "       x                y           1\r\n",
         false, {{"abcdefghijklmn", "abcdefghijklmno", "7800", ""}, {"x", "y", "1", ""}}, 0},
        {"... beside a left-aligned value of several words", "NAME          X1  X2\r\nBad Orsted x      31405\r\ny                 2\r\n",
         false, {{"Bad Orsted x", "", "31405"}, {"y", "", "2"}}, 0},
        // "x" under no word as X1's value or the end of a value flush under NAME: the one flush
        // under its word is read, as a value right-aligned under its word beside an empty column
        {"... beside one line's value of several words", "NAME          X1  X2\r\nBad Orsted x      31405\r\n", false,
         {{"Bad Orsted x", "", "31405"}}, 0},
    };
    const auto dir = mirvano_test::temp_dir("sdfwords");
    // Right-aligned names under a word flush left beside codes of one word: with the names or
    // without, nothing tells; refused with both places, not read with an empty name column.
    expectReadOrRefused((dir / "in.sdf").string(),
                        "name                code\n     Anna Smith AB-1234\n          Li Ng CD-5678\n       Bert Lee EF-9012\n",
                        false, {}, 144, 2);
    // The same beside dates as reports write them, one line without a name: read with the names
    // in their column, the dates (of one kind) in theirs, not the names joined to the dates.
    expectReadOrRefused((dir / "in.sdf").string(),
                        "ROOM                          sum\n              Den Haag 1972-08-28\n"
                        "                  Oslo 2019-03-09\n                       1957-01-25\n"
                        "        Rio de Janeiro 1958-02-03\n",
                        false,
                        {{"Den Haag", "1972-08-28"}, {"Oslo", "2019-03-09"}, {"", "1957-01-25"},
                         {"Rio de Janeiro", "1958-02-03"}},
                        144, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectReadOrRefused((dir / "in.sdf").string(), c.content, c.blank, c.values, c.message, c.line);
    }
}

// Reports as writers set them (pandas, Miller, R, str.format, printf, psql) that show one
// reading in their bands are read so, each value whole in its own field; where the lines
// leave two readings the file is refused with a line that shows them and the two places
// (message 144); a column without a header word left of the first one, whose text a reading
// would join to a value (pandas' row numbers), is refused with the line that shows it (147).
TEST(SdfAnalysis, ReportsOfTheUsualWritersAreReadAsTheirBandsShowOrRefused) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::vector<std::string>> values;  // per data line, trimmed; none when refused
        int message = 0;                                // when refused
        long line = 0;
    };
    const Case cases[] = {
        // right-aligned text beside a column empty in every line: "Ann" is no value of y
        {"a value of several words right-aligned beside an empty column", "y      ts x\n       Ed 3\n  Ann Lee 7\n",
         {{"", "Ed", "3"}, {"", "Ann Lee", "7"}}},
        {"right-aligned values beside an empty column",
         "C0                  NOTE1               NOTE2\n"
         "    0.25                             1\n"
         "12.5              St. Peter Ording   -3\n"
         "             Rio de Janeiro          333\n",
         {{"0.25", "", "1"}, {"12.5", "St. Peter Ording", "-3"}, {"", "Rio de Janeiro", "333"}}},
        // "7" may be NR's or CITY's: NR's column holds numbers, CITY's text
        {"a value between two header words that either column may hold",
         "NR                  CITY                QTY\n"
         "       7                             1\n"
         "12                St. Peter Ording   -3\n"
         "             Rio de Janeiro          333\n",
         {{"7", "", "1"}, {"12", "St. Peter Ording", "-3"}, {"", "Rio de Janeiro", "333"}}},
        {"a date between two header words under neither", "   code                 x\n          23.03.1994\n", {}, 144, 2},
        {"row numbers joined to the first value", "    ts    count\n0 -475  5712378\n", {}, 147, 2},
        // a value set a column or two before its centred word, as fields without name would be
        {"centred codes, the longest from the first column", " AD    II \n A1  43729\nAEF  78290\n",
         {{"A1", "43729"}, {"AEF", "78290"}}},
        {"values set before their centred words, one that fills the columns before a word alone",
         " RB    WP \n2B   30791\nAA3  86432\nF3B  10   \n", {{"2B", "30791"}, {"AA3", "86432"}, {"F3B", "10"}}},
        // the row numbers beside an empty first column are read as that column's values
        {"row numbers before values that leave no reading of their own",
         "      name            city\n0  Ann Lee  Rio de Janeiro\n1       Ed            Bonn\n", {}, 147, 2},
        {"row numbers beside an empty first column", "   a   b\n0     x\n1     y\n", {{"0", "x"}, {"1", "y"}}},
        {"a first column whose values stand left of its word", "    ID   NAME\n1        Bob\n22       Al\n",
         {{"1", "Bob"}, {"22", "Al"}}},
        {"a number wider than its word one blank from the next", "qty   price\n  1 1234.50\n", {{"1", "1234.50"}}},
        {"Miller's right-aligned empty value", "kind score\n   - green\n", {{"-", "green"}}},
        {"a date wider than its word", "count status\n   88 24.09.2010\n", {{"88", "24.09.2010"}}},
        {"Miller's left-aligned value of several words", "cost  note\nA B C 3050452\n", {{"A B C", "3050452"}}},
        {"a value of several words beside an empty column", "id           note\nJose Garcia\n", {{"Jose Garcia", ""}}},
        {"... in the middle", "x       id           description\ngadget  Jos\xE9 Garc\xED" "a\n",
         {{"gadget", "Jos\xE9 Garc\xED" "a", ""}}},
        {"a right-aligned number between its left-aligned word and the next",
         "ID QTY    CITY\n1     850 Rom\n2   43747 Bonn\n", {{"1", "850", "Rom"}, {"2", "43747", "Bonn"}}},
        {"left-aligned text one blank from right-aligned numbers",
         " category                 x\n     -104\n    63178 Sina Kettler\n", {{"-104", ""}, {"63178", "Sina Kettler"}}},
        // sqlite3's ".mode column" with a negative ".width": text right-aligned under a word in
        // small letters, which this program's fields without name never stand under
        // psql, sqlite3 and pandas write dates so: a product right-aligned before one, one blank apart
        {"right-aligned text one blank before dates as reports write them",
         "id      descr                      NR\nUlm                    Cup 1997-02-15\nBonn                  Lamp 2020-01-19\n"
         "Bad Ems         Shelf Unit 1986-11-13\nOslo               Tea Pot 2001-12-12\n",
         {{"Ulm", "Cup", "1997-02-15"}, {"Bonn", "Lamp", "2020-01-19"}, {"Bad Ems", "Shelf Unit", "1986-11-13"},
          {"Oslo", "Tea Pot", "2001-12-12"}}},
        {"codes right-aligned under a word of small letters, a date before them",
         "SHIPPED       Code\n1976-09-17  AB-150\n1950-12-18   K-700\n2006-07-10   K-746\n",
         {{"1976-09-17", "AB-150"}, {"1950-12-18", "K-700"}, {"2006-07-10", "K-746"}}},
    };
    const auto dir = mirvano_test::temp_dir("sdfwriters");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectReadOrRefused((dir / "in.sdf").string(), c.content, false, c.values, c.message, c.line);
    }
}

// Where two readings both fit the header words and the lines, each field's column as a whole
// decides: a value whose kind (number, date, text) differs from the rest of its column costs
// the reading one ("2 799" among whole numbers), a text ending in a number costs nothing in a
// column of text. Readings that cost alike are refused with the line that shows them (144).
TEST(SdfAnalysis, TwoReadingsAreWeighedByTheKindsOfTheirColumns) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::vector<std::string>> values;  // per data line, trimmed; none when refused
        int message = 0;
        long line = 0;
    };
    const Case cases[] = {
        // one blank before the header, so the columns do not start under their words
        {"a product name ending in a number beside whole numbers",
         " product   qty city\n Lamp      760 Oslo\n Mug       662 Oslo\n Tea Pot 2 799 Ulm\n Mug       139 Bonn\n",
         {{"Lamp", "760", "Oslo"}, {"Mug", "662", "Oslo"}, {"Tea Pot 2", "799", "Ulm"}, {"Mug", "139", "Bonn"}}},
        // R's print(right = FALSE) of a table with row names dropped: left-aligned, one blank apart
        {"names ending in numbers over a column of numbers",
         " product      qty\n Desk Lamp 40 291\n Mug          12 \n Desk Lamp 40 447\n Desk Lamp 40 919\n",
         {{"Desk Lamp 40", "291"}, {"Mug", "12"}, {"Desk Lamp 40", "447"}, {"Desk Lamp 40", "919"}}},
        // C's printf("%-*s %*s") of one line: under a right-aligned word, a value of words ending
        // in a number ("54 538.53", "Ed 63910") is less likely than the number alone
        {"a street ending in a number beside a right-aligned number, one line", "STREET          PRICE\nHauptstrass 54 538.53\n",
         {{"Hauptstrass 54", "538.53"}}},
        {"two names beside a right-aligned number, one line", "OQ          KQ X\nMaria Ed 63910 a\n", {{"Maria Ed", "63910", "a"}}},
        // Miller's --opprint --right of one line: a date going on in words ("25.01.2011 Malaga",
        // centred on "yu" by chance) is as unlikely as a number going on in words
        {"a date beside right-aligned words, one line", "        yu           hyo\n25.01.2011 Malaga Garcia\n",
         {{"25.01.2011", "Malaga Garcia"}}},
        // a column of one number and one value of several numbers shows no kind: "1241 480 98"
        // may be C2XX's or "480 98 3 56 7551" C3X's
        {"values of several numbers beside a column of them",
         "C0           C1X    C2XX               C3X\n 295 89458 xtki hl   54          89 405 86\n"
         " 9 61390    ightv    1241 480 98 3 56 7551\n",
         {}, 144, 3},
    };
    const auto dir = mirvano_test::temp_dir("sdfkinds");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectReadOrRefused((dir / "in.sdf").string(), c.content, false, c.values, c.message, c.line);
    }
}

// The analysis tells which readings it weighed and what decided between them: each case
// names the reading read (empty where refused) and the term or step that decided.
TEST(SdfAnalysis, TheDecisionIsTold) {
    struct Case {
        const char* name;
        std::string content;
        bool header;
        std::string lengths;
        const char* winner;
        const char* decidedBy;
    };
    const Case cases[] = {
        {"this program's layout", "NAME       AMOU CITY\r\nMain Street 1.50Rom \r\nBay        22.25Bonn\r\n", true, "",
         "own layout", "the only reading"},
        {"a right-aligned report", "  ID NAME  AMOUNT\r\n 101 Anna   12.50\r\n1003 Carl 1234.50\r\n", true, "",
         "plain bands", "standing with their words"},
        {"a name ending in a number beside whole numbers, by the kinds of the columns",
         " product   qty city\n Lamp      760 Oslo\n Mug       662 Oslo\n Tea Pot 2 799 Ulm\n Mug       139 Bonn\n", true, "",
         "plain bands", "kinds"},
        {"a street ending in a number beside a right-aligned number, by the values ending in a number",
         "STREET          PRICE\nHauptstrass 54 538.53\n", true, "", "plain bands", "fields of word pieces only"},
        {"two readings that cost the same",
         "C0           C1X    C2XX               C3X\n 295 89458 xtki hl   54          89 405 86\n"
         " 9 61390    ightv    1241 480 98 3 56 7551\n",
         true, "", "", "tie: two plain readings cost the same"},
        {"a character in a column without header word", "NAME  N  CITY\r\n12.50x Bonn\r\n", true, "", "",
         "a character in a column without header word"},
        {"widths given", "ab12\ncd34\n", false, "2,2", "widths given", "widths given"},
        {"no header line", "ab  12\ncd  34\n", false, "", "columns blank in every line", "no header line"},
    };
    const auto dir = mirvano_test::temp_dir("sdfdecision");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input_test::writeFile((dir / "in.sdf").string(), c.content);
        input_test::Handle file((dir / "in.sdf").string());
        engine::LineReader reader(file.h, Charset::ANSI, Charset::ANSI);
        const engine::AnalysisResult r =
            engine::analyseSdf(reader, sdfOptions(c.header, false, c.lengths), engine::nullRunContext());
        EXPECT_EQ(r.decision.winner, c.winner) << engine::explainSdf(r.decision);
        EXPECT_EQ(r.decision.decidedBy, c.decidedBy) << engine::explainSdf(r.decision);
        EXPECT_FALSE(r.decision.compared.empty());
        EXPECT_EQ(r.status == AnalysisStatus::Ok, !r.decision.winner.empty());
    }
}

// Every reading of a file with a header line is weighed by one table of terms: this program's
// own plain files, where a text ending in a number fills its field before a number, read as
// written; reports read as their bands show. Each case names the term that decides it.
TEST(SdfAnalysis, TheReadingsAreWeighedByOneTableOfTerms) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::vector<std::string>> values;
        const char* winner;
        const char* decidedBy;
    };
    const Case cases[] = {
        {"a street ending in a number fills its field before a price, written plain",
         "STREET           PRICE\r\nMain Street 167  77.53\r\nRue de la Paix 4928.24\r\nOak Ave 1        95.68\r\n"
         "Park Lane 2       5.10\r\n",
         {{"Main Street 167", "77.53"}, {"Rue de la Paix 49", "28.24"}, {"Oak Ave 1", "95.68"}, {"Park Lane 2", "5.10"}},
         "own layout", "the only reading"},
        {"a name ending in a number before a quantity, where a blank column would part them otherwise",
         "NAME      QT\r\nAnna       7\r\nBob Berg 212\r\nEva        3\r\nTom        1\r\n",
         {{"Anna", "7"}, {"Bob Berg 2", "12"}, {"Eva", "3"}, {"Tom", "1"}}, "own layout", "not this program's layout"},
        {"a product ending in a number before a price wider than its name",
         "NAME        PRICE  \r\nAnna          12.50\r\nDesk Lamp 401284.68\r\nEva            3.10\r\n",
         {{"Anna", "12.50"}, {"Desk Lamp 40", "1284.68"}, {"Eva", "3.10"}}, "own layout", "not this program's layout"},
        {"a two-word city touching a product ending in a number",
         "CITY    PRODUCT PRICE\r\nNew YorkChair 8582.84\r\nBonn    Desk 7   1.50\r\nUlm     Lamp 12 19.99\r\n",
         {{"New York", "Chair 85", "82.84"}, {"Bonn", "Desk 7", "1.50"}, {"Ulm", "Lamp 12", "19.99"}}, "own layout",
         "the only reading"},
        {"dBase numbers wider than their values before a one-digit number",
         "ADDR        N D\r\nOak Ave 13   63\r\nElm St 48    81\r\nRing 9       74\r\nBay Road     30\r\n",
         {{"Oak Ave 13", "6", "3"}, {"Elm St 48", "8", "1"}, {"Ring 9", "7", "4"}, {"Bay Road", "3", "0"}}, "own layout",
         "the only reading"},
        {"a report of right-aligned numbers: cut at the words, \"37527 51\" would be two numbers",
         "qty     price\n37527 5127.12\n97249 8440.24\n53782 680.48\n",
         {{"37527", "5127.12"}, {"97249", "8440.24"}, {"53782", "680.48"}}, "plain bands", "kinds"},
        {"a report's date under the next word: cut at the words, its year would be parted",
         "lat        item        qty            date\n        1966-06-15     creme brulee\n",
         {{"", "1966-06-15", "creme brulee", ""}}, "plain bands", "fields of word pieces only"},
        {"Miller's right-aligned report, a dash marking a missing value: of no kind",
         "     Q X5         KDLMBFCVOKK      XN      SQORCX\n309741  - Paulo Garcia Malaga       -       Paulo\n"
         "   -35  -            Zoe Sina 6868252 Anna Zurich\n",
         {{"309741", "-", "Paulo Garcia Malaga", "-", "Paulo"}, {"-35", "-", "Zoe Sina", "6868252", "Anna Zurich"}},
         "plain bands", "own columns and doubtful values"},
        {"names right-aligned under a word flush left beside a price wider than its word: no empty name column",
         "name              price\n     Anna Smith 3649.91\n          Li Ng 4598.33\n       Bert Lee 1382.90\n",
         {{"Anna Smith", "3649.91"}, {"Li Ng", "4598.33"}, {"Bert Lee", "1382.90"}}, "plain bands",
         "values ending in a number or a date"},
        {"pandas timestamps under a word flush left: a date and its time of day are one value",
         " KUNDE        Ts               datum     \n          Tom 2024-12-25 19:13 28.04.2024\n"
         "   Ida Muller 2023-02-01 10:10 01.09.2025\n Hans Weg Elm 2023-04-30 15:13 28.03.2023\n",
         {{"Tom", "2024-12-25 19:13", "28.04.2024"}, {"Ida Muller", "2023-02-01 10:10", "01.09.2025"},
          {"Hans Weg Elm", "2023-04-30 15:13", "28.03.2023"}},
         "plain bands", "own columns and doubtful values"},
        {"timestamps with their offset from UTC, as pandas prints a time zone's: one value each",
         " KUNDE        Ts                        datum     \n          Tom 2024-12-25 19:13:00+01:00 28.04.2024\n"
         "   Ida Muller 2023-02-01 10:10:00+01:00 01.09.2025\n Hans Weg Elm 2023-04-30 15:13:00+02:00 28.03.2023\n",
         {{"Tom", "2024-12-25 19:13:00+01:00", "28.04.2024"}, {"Ida Muller", "2023-02-01 10:10:00+01:00", "01.09.2025"},
          {"Hans Weg Elm", "2023-04-30 15:13:00+02:00", "28.03.2023"}},
         "plain bands", "own columns and doubtful values"},
        {"pandas timestamps with a missing one (NaT) beside times: the mark of no kind, the timestamps whole",
         "ts                  dur\n2024-06-15 02:56:27 10:51\n                NaT 03:15\n2024-08-14 06:07:15 07:52\n",
         {{"2024-06-15 02:56:27", "10:51"}, {"NaT", "03:15"}, {"2024-08-14 06:07:15", "07:52"}},
         "plain bands", "own columns and doubtful values"},
        {"a column of times beside a column of dates, text after them: each its own, no letter cut off",
         "day        tm     tag\n2024-12-01 22:45 hello\n2025-01-07 11:59 world\n2025-04-12 23:12 again\n",
         {{"2024-12-01", "22:45", "hello"}, {"2025-01-07", "11:59", "world"}, {"2025-04-12", "23:12", "again"}},
         "plain bands", "not this program's layout"},
        {"this program's timestamps and dates in words, separated by a blank: a day before its month leads no words",
         "PRICE   WHEN              DAY         DAUER \r\n2635.14 07 Feb 2020 11:16 12 Jul 2025 14 Uhr\r\n"
         "1535.49 28 Oct 2024 18:02 15 Apr 2025 22 Uhr\r\n   8.31 07 Feb 2019 02:02 22 Nov 2024 3 Uhr \r\n",
         {{"2635.14", "07 Feb 2020 11:16", "12 Jul 2025", "14 Uhr"}, {"1535.49", "28 Oct 2024 18:02", "15 Apr 2025", "22 Uhr"},
          {"8.31", "07 Feb 2019 02:02", "22 Nov 2024", "3 Uhr"}},
         "own layout", "the only reading"},
        {"pandas' dates in words right-aligned beside times: the year not cut off",
         "     at         ts\n8:38:57           \n5:05:43 8 Nov 2025\n1:52:07 7 Jul 2021\n",
         {{"8:38:57", ""}, {"5:05:43", "8 Nov 2025"}, {"1:52:07", "7 Jul 2021"}}, "plain bands", "fields of word pieces only"},
        {"pandas' justify='left' of dates in words before ISO dates: the day not parted from its month",
         "name   ts          datum      result id    at     \n       04 May 2025 2025-12-15   12       4  7:18pm\n"
         "Moller 09 Jul 2025            2024       3 10:56pm\n   Ann 13 Apr 2023 2021-11-28   49   46427 11:53am\n",
         {{"", "04 May 2025", "2025-12-15", "12", "4", "7:18pm"}, {"Moller", "09 Jul 2025", "", "2024", "3", "10:56pm"},
          {"Ann", "13 Apr 2023", "2021-11-28", "49", "46427", "11:53am"}},
         "plain bands", "own columns and doubtful values"},
        {"a date in words after its day of the week: the date starts at the day's name, not cut after it",
         " sum     date                      time    who\n3923 06.09.23 Fri, 11 Jul 2025 06:47:26       \n"
         "     30.06.22 Wed, 12 Aug 2020 03:24:06       \n     09.12.25 Wed, 02 Nov 2022 12:14:46 Ann Ma\n",
         {{"3923", "06.09.23", "Fri, 11 Jul 2025 06:47:26", ""}, {"", "30.06.22", "Wed, 12 Aug 2020 03:24:06", ""},
          {"", "09.12.25", "Wed, 02 Nov 2022 12:14:46", "Ann Ma"}},
         "plain bands", "own columns and doubtful values"},
        {"this program's timestamps filling their field, a score touching each: the time not parted from its date",
         "TIME               RES\r\n24.04.2019 11:09:053/3\r\n01.10.2020 04:01:1412 \r\n20.06.2024 14:30:354/2\r\n"
         "24.07.2020 14:29:20   \r\n23.08.2021 07:58:503:2\r\n",
         {{"24.04.2019 11:09:05", "3/3"}, {"01.10.2020 04:01:14", "12"}, {"20.06.2024 14:30:35", "4/2"},
          {"24.07.2020 14:29:20", ""}, {"23.08.2021 07:58:50", "3:2"}},
         "own layout", "kinds"},
        {"this program's timestamps without seconds filling their field before texts that start with a colon",
         "TS              REST ORT \r\n2024-05-05 14:41:3764Ulm \r\n2021-05-02 08:50:1082Jena\r\n"
         "2018-03-03 03:18:4555Graz\r\n2028-01-27 23:35:7405Bonn\r\n",
         {{"2024-05-05 14:41", ":3764", "Ulm"}, {"2021-05-02 08:50", ":1082", "Jena"}, {"2018-03-03 03:18", ":4555", "Graz"},
          {"2028-01-27 23:35", ":7405", "Bonn"}},
         "own layout", "the only reading"},
        {"this program's timestamps without seconds filling their field before a role, am or pm among them",
         "LOGGED          ROL\r\n11.01.2019 04:15PM \r\n16.01.2020 09:00HR \r\n24.01.2020 11:03Dev\r\n"
         "03.01.2021 12:13am \r\n",
         {{"11.01.2019 04:15", "PM"}, {"16.01.2020 09:00", "HR"}, {"24.01.2020 11:03", "Dev"}, {"03.01.2021 12:13", "am"}},
         "own layout", "not this program's layout"},
        {"this program's timestamps with their zone filling their field before a status",
         "TS                     STATUS\r\n2019-11-12 23:09:32 CETok    \r\n2019-09-01 18:14:12 UTCfailed\r\n"
         "2024-06-12 22:49:32+01 ok    \r\n",
         {{"2019-11-12 23:09:32 CET", "ok"}, {"2019-09-01 18:14:12 UTC", "failed"}, {"2024-06-12 22:49:32+01", "ok"}},
         "own layout", "not this program's layout"},
        {"this program's timestamps whose zone fills their field before a logical",
         "START                  SRC\r\n2023-01-26 20:01:20 MEZyes\r\n2024-12-26 04:31:05 MEZyes\r\n"
         "2019-04-11 06:27:08 MEZno \r\n",
         {{"2023-01-26 20:01:20 MEZ", "yes"}, {"2024-12-26 04:31:05 MEZ", "yes"}, {"2019-04-11 06:27:08 MEZ", "no"}},
         "own layout", "not this program's layout"},
        {"times whose a.m. or p.m. fills their field before a text, under capitals",
         "CODE     T\n8:00 a.m.am\n8:00 a.m.x-ray\n9:30 p.m.K9 Unit\n",
         {{"8:00 a.m.", "am"}, {"8:00 a.m.", "x-ray"}, {"9:30 p.m.", "K9 Unit"}}, "own layout", "not this program's layout"},
        {"a word starting as a mark of noon after times is no mark: \"Am|s\" is not cut",
         "NAME   G     B\n3:16 Ams 23:16\n9:30 Ams 17:55\n5:13 Ams 10:28\n",
         {{"3:16", "Ams", "23:16"}, {"9:30", "Ams", "17:55"}, {"5:13", "Ams", "10:28"}}, "plain bands",
         "not this program's layout"},
        {"pandas' words right-aligned over dates and times with their a.m.: no band centred on its word by chance",
         "   status     booked       end   subject\nconfirmed 2021-04-20 6:15 a.m.      Call\n"
         "confirmed 2019-09-14 8:00 p.m. Interview\n     done 2023-11-16 4:01 p.m.      Call\n",
         {{"confirmed", "2021-04-20", "6:15 a.m.", "Call"}, {"confirmed", "2019-09-14", "8:00 p.m.", "Interview"},
          {"done", "2023-11-16", "4:01 p.m.", "Call"}},
         "plain bands", "bands flush with their words"},
        {"Miller's right-aligned times of one-digit hours under capitals: no cut inside a time",
         "      DATE     FROM\n23/03/1999  8:24:17\n25/07/2019 10:08:02\n15/08/2023 12:15:22\n",
         {{"23/03/1999", "8:24:17"}, {"25/07/2019", "10:08:02"}, {"15/08/2023", "12:15:22"}}, "plain bands", "kinds"},
        {"a report's times of the twelve-hour clock beside dates: the mark of noon not cut off its time",
         "        CO      ST KE\n12.07.1999 04:19PM Ab\n11.02.1964 04:19pm AM\n23.02.2001 09:30am am\n",
         {{"12.07.1999", "04:19PM", "Ab"}, {"11.02.1964", "04:19pm", "AM"}, {"23.02.2001", "09:30am", "am"}},
         "plain bands", "kinds"},
        {"... hours of one digit, the mark one blank after: a column of times, not led into words",
         "      S          N      AT         DA        END\n  15424 16.12.1968   12:00 Max Muster 27.06.1961\n"
         "   -267 09.01.1974 9:30 pm Max Muster 09.06.1984\n  45287 12.04.2017 9:30 pm Max Muster 22.02.2005\n",
         {{"15424", "16.12.1968", "12:00", "Max Muster", "27.06.1961"},
          {"-267", "09.01.1974", "9:30 pm", "Max Muster", "09.06.1984"},
          {"45287", "12.04.2017", "9:30 pm", "Max Muster", "22.02.2005"}},
         "plain bands", "own columns and doubtful values"},
        {"a report's scores one blank after dates, like a time of day going on in digits: the date not cut",
         "     datum  score\n2023-10-11 10:368\n2019-04-17 22:395\n2024-11-05 23:193\n",
         {{"2023-10-11", "10:368"}, {"2019-04-17", "22:395"}, {"2024-11-05", "23:193"}}, "plain bands", "kinds"},
        {"... with seconds: a cut at the header word would part a time of day",
         "     DATUM      SCORE\n2019-12-20 11:24:3218\n2023-04-27 11:27:2474\n2019-02-26 14:47:4237\n"
         "2024-06-14  22:54:301\n",
         {{"2019-12-20", "11:24:3218"}, {"2023-04-27", "11:27:2474"}, {"2019-02-26", "14:47:4237"},
          {"2024-06-14", "22:54:301"}},
         "plain bands", "kinds"},
        // readings of the same kinds, told apart by how many of their bands stand as columns
        // of their own
        {"R's addresses flush left beside right-aligned numbers, two records",
         " address        units_sold addr            qty\n Calle Mayor 84      0     Calle Mayor 540 75 \n"
         " Park Lane 40   673833     Elm St. 79      51 \n",
         {{"Calle Mayor 84", "0", "Calle Mayor 540", "75"}, {"Park Lane 40", "673833", "Elm St. 79", "51"}},
         "plain bands", "own columns and doubtful values"},
        {"names right-aligned before timestamps: no band holding a name and a date three blanks apart",
         "NAME             ts                 date       preis\n         Ida Weg   2025-08-01 01:15 18.08.2023 66.26\n"
         "            Dora   2025-12-26 04:25 01.06.2025 16.11\nAnna Park Rd 970   2024-03-24 03:37 01.04.2023 68.22\n",
         {{"Ida Weg", "2025-08-01 01:15", "18.08.2023", "66.26"}, {"Dora", "2025-12-26 04:25", "01.06.2025", "16.11"},
          {"Anna Park Rd 970", "2024-03-24 03:37", "01.04.2023", "68.22"}},
         "plain bands", "own columns and doubtful values"},
        {"timestamps first, names right-aligned after them: no band holding a name and a price",
         "       at        name                    p                      ts AMOUNT\n"
         "2020-12-02 16:20                   Karin     8.47 2022-08-21 20:02  466.85\n"
         "2021-07-12 09:03        Eve Fischer Hill     4.13 2022-04-27 13:33   32.40\n"
         "2021-01-18 12:11               Bob B 488    46.69 2024-04-23 11:20   19.10\n"
         "2022-07-02 01:40 Anna Taylor Weg Main St    77.77 2023-12-21 01:20  734.67\n",
         {{"2020-12-02 16:20", "Karin", "8.47", "2022-08-21 20:02", "466.85"},
          {"2021-07-12 09:03", "Eve Fischer Hill", "4.13", "2022-04-27 13:33", "32.40"},
          {"2021-01-18 12:11", "Bob B 488", "46.69", "2024-04-23 11:20", "19.10"},
          {"2022-07-02 01:40", "Anna Taylor Weg Main St", "77.77", "2023-12-21 01:20", "734.67"}},
         "plain bands", "own columns and doubtful values"},
        {"the same with dates, a name of several words and a line without name among them",
         "name                        date\n         Anna Kettler 23.05.2016\n        Maria Kettler 12.03.1995\n"
         "      Anna de la Cruz 25.04.2018\n                      02.01.2001\n                Peter 18.09.1992\n",
         {{"Anna Kettler", "23.05.2016"}, {"Maria Kettler", "12.03.1995"}, {"Anna de la Cruz", "25.04.2018"},
          {"", "02.01.2001"}, {"Peter", "18.09.1992"}},
         "plain bands", "kinds"},  // the date alone among texts in the reading with no name
        {"right-aligned names, a quantity wider than its word reaching into them: no layout of this program's",
         "name                 qty\n             Tom     193\n      Tom Ording  238122\nMaria de la Cruz      26\n",
         {{"Tom", "193"}, {"Tom Ording", "238122"}, {"Maria de la Cruz", "26"}}, "plain bands",
         "standing in columns of their own"},
        {"a name in one line of three, right-aligned beside amounts wider than their word: not joined to its amount",
         "street                       total\n        Hauptstrasse 196 295924,34\n                             74,73\n"
         "                           8912,96\n",
         {{"Hauptstrasse 196", "295924,34"}, {"", "74,73"}, {"", "8912,96"}}, "plain bands", "kinds"},
        {"two columns of right-aligned text under words flush left, then dates: no column emptied, none moved",
         "place                 NAME                  qty\n            Bert Park        Room 12 14.05.1971\n"
         "            Carl Wolf          Lab 7 03.06.1956\n              Rolf Ng        Level 1 26.05.1976\n",
         {{"Bert Park", "Room 12", "14.05.1971"}, {"Carl Wolf", "Lab 7", "03.06.1956"}, {"Rolf Ng", "Level 1", "26.05.1976"}},
         "plain bands", "values ending in a number or a date"},
        {"a report's negative number wider than its word, under a header line in small letters: its sign not cut off",
         "Address       Weight\nCalle Sol 4    31.21\n             -616.82\nOak Lane 22    -1.25\n",
         {{"Calle Sol 4", "31.21"}, {"", "-616.82"}, {"Oak Lane 22", "-1.25"}}, "plain bands", "fields of word pieces only"},
        {"this program's text ending in a lone dash before a number that fills its field: read back as written",
         "ITEM  PRICE\r\nSale -12.50\r\nMug    1.50\r\nTea    3.25\r\n", {{"Sale -", "12.50"}, {"Mug", "1.50"}, {"Tea", "3.25"}},
         "own layout", "not this program's layout"},
        {"a psql report in lines not padded: cut at the words, a number would be parted",
         " k     b\nSt.    51.6\nMain 2928.7\n", {{"St.", "51.6"}, {"Main", "2928.7"}}, "plain bands", "words cut"},
    };
    const auto dir = mirvano_test::temp_dir("sdfterms");
    // Dates and numbers one blank apart that no column lines up: cut at the header words the
    // dates would go on in digits ("11.06.2014 35") and text would run on into text; no reading,
    // and line 4 shows it alone ("early" starts under the last letter of "price").
    expectReadOrRefused((dir / "in.sdf").string(),
                        "date         price note\n11.06.2014 3514.86 late\n02.01.2013 1200.00 ok\n"
                        "15.12.2020 99.10 early\n01.01.2001 5.00 ok\n30.06.2019 77.77 late\n",
                        false, {}, 151, 4);
    // Names right-aligned under a word flush left, the longest reaching under it: read with that
    // name's first word alone in its column ("Jurgen" | "Fischer Taylor 784.63"), or with the
    // column as an empty one beside "Li Klein 992.76"; the same bytes with "EUR" before each
    // price ("Li EUR 992.76") are a name and an amount. Two readings, refused with a line.
    expectReadOrRefused((dir / "in.sdf").string(),
                        "CLIENT                 PRICE\n             Li Klein 992.76\n                  Kim 664.95\n"
                        "Jurgen Fischer Taylor 784.63\n        Olga Sorensen 710.00\n",
                        false, {}, 144, 2);
    // The same beside timestamps with their offset from UTC: "Bob" alone under "who" or the first
    // word of "Bob Lee".
    expectReadOrRefused((dir / "in.sdf").string(),
                        "who     ts                        n  \n    Ann 2024-12-25 19:13:00+01:00   1\n"
                        "Bob Lee 2024-01-02 08:00:05+01:00  22\n     Cy 2024-03-04 10:11:00+01:00 333\n",
                        false, {}, 144, 2);
    // And where the prices end a column before their word, as pandas sets a header flush left:
    // "A" alone under "N" or the first word of "A Park Rd".
    expectReadOrRefused((dir / "in.sdf").string(),
                        "N          COST\n    Karin 20.8 \n  Ida Oak 79.4 \nA Park Rd 11.0 \n", false, {}, 144, 2);
    // A header word of two words over one column of prices: cut at "EUR", every price would lose
    // its decimals to a column of ".11", which this program never writes. The two words one name.
    expectReadOrRefused((dir / "in.sdf").string(), "Artikel   Prix EUR\nTasse        46.11\nKanne       120.50\n"
                        "Teller        9.99\n", false, {{"Tasse", "46.11"}, {"Kanne", "120.50"}, {"Teller", "9.99"}}, 0, 0);
    // Columns that touch, which no candidate reads: the first line alone is "Main Street", "1.50"
    // and "Rom"; with the next, any boundaries cut "Main Street" or "Bonn". Refused with that line,
    // not read "Main" | "Street" | "1.50Rom" as the values' alignments alone would place them.
    expectReadOrRefused((dir / "in.sdf").string(), "NAME       AMOU CITY\nMain Street 1.50Rom \nAnna        2.5Bonn\n",
                        false, {}, 151, 3);
    // Text labels left of the first header word, as free prints "Mem:": cut at the words, every
    // line's last word would be parted ("Mem:  1 An" | "n") where no line ends a value, while a
    // column blank in every line holds that word whole. Refused with the line.
    expectReadOrRefused((dir / "in.sdf").string(), "      x   y\nMem:  1 Ann\nSwap: 2 Bob\nTot:  3 Eve\nAll:  4 Ida\n",
                        false, {}, 151, 2);
    // The same with codes parted digit from digit ("West Fig  B36" | "190-7").
    expectReadOrRefused((dir / "in.sdf").string(),
                        "      tag    id\nWest Fig  B36190-7\nR57  swap A58678-3\nR30  beta K32838-1\n", false, {}, 151, 2);
    // No text kept with leading blanks: a number touching a flag and a level, a sign before
    // fields without name; and numbers cut at their decimal point (Fortran columns that touch).
    expectReadOrRefused((dir / "in.sdf").string(), "PRICE       ARTICLE \r\n  1475.575X5Chair 9 \r\n", false, {}, 151, 2);
    expectReadOrRefused((dir / "in.sdf").string(), "    PRIC DIFF    \r\n - 4  9.2   -0.40\r\n", false, {}, 151, 2);
    expectReadOrRefused((dir / "in.sdf").string(),
                        " LEVEL       NET STREET         CODE     LEVEL2 PLACE\n         5439.83 Main Street 7a 0644117\n"
                        "          657.75 Bahnhofstrase 45344269         New York\n",
                        false, {}, 144, 2);
    // Its last line alone: "2.5B" would stand one blank after its word as a dBase text kept with
    // a leading blank does, but only with "Bonn" cut.
    expectReadOrRefused((dir / "in.sdf").string(), "NAME       AMOU CITY\nAnna        2.5Bonn\n", false, {}, 151, 2);
    {
        input_test::Handle file((dir / "in.sdf").string());
        engine::LineReader reader(file.h, Charset::ANSI, Charset::ANSI);
        const engine::AnalysisResult r = engine::analyseSdf(reader, sdfOptions(true, false), engine::nullRunContext());
        EXPECT_EQ(r.decision.decidedBy, "no reading keeps each field's values apart") << engine::explainSdf(r.decision);
    }
    // A value that outgrew its report column and touches the text before it, in lines padded
    // as this program pads them: written here, the header line would be in capitals and
    // "Shelf Unit 850" a product filling its field; under another program's header line the
    // product may as well be "Shelf Unit" and the number whole. Refused with the line, not
    // read "850" | "439"; with this program's header line read as written.
    {
        const std::string report = "product       QTY\nShelf Unit      7\nShelf Unit 850439\n";
        expectReadOrRefused((dir / "in.sdf").string(), report, false, {}, 144, 3);
        input_test::Handle file((dir / "in.sdf").string());
        engine::LineReader reader(file.h, Charset::ANSI, Charset::ANSI);
        const engine::AnalysisResult r = engine::analyseSdf(reader, sdfOptions(true, false), engine::nullRunContext());
        EXPECT_EQ(r.decision.decidedBy, "tie: own layout and plain bands cost the same") << engine::explainSdf(r.decision);
        expectReadOrRefused((dir / "in.sdf").string(), "PRODUCT       QTY\r\nShelf Unit      7\r\nShelf Unit 850439\r\n",
                            false, {{"Shelf Unit", "7"}, {"Shelf Unit 850", "439"}}, 0, 0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectReadOrRefused((dir / "in.sdf").string(), c.content, false, c.values, 0, 0);
        input_test::Handle file((dir / "in.sdf").string());
        engine::LineReader reader(file.h, Charset::ANSI, Charset::ANSI);
        const engine::AnalysisResult r = engine::analyseSdf(reader, sdfOptions(true, false), engine::nullRunContext());
        EXPECT_EQ(r.decision.winner, c.winner) << engine::explainSdf(r.decision);
        EXPECT_EQ(r.decision.decidedBy, c.decidedBy) << engine::explainSdf(r.decision);
    }
}

// Right-aligned numbers and dates are typed as numbers and dates whether or not the blank
// option is on: the blank columns between a right-aligned column's values and the next field
// belong to no value. A left-aligned number followed by blanks, in a field that is not the
// last, stays text.
TEST(SdfAnalysis, RightAlignedNumbersAreNumbersWithAndWithoutTheBlankOption) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> types;
    };
    const Case cases[] = {
        {"pandas' to_string(index=False)",
         " id   qty   price   city\n  7 74166 1734.52   Oslo\n 12  1151 9813.50 La Paz\n305     3    0.25   Bonn\n",
         {"N", "N", "N", "C"}},
        {"a column narrower than its neighbour's header word", " nr  stock\n977  80455\n  3      1\n", {"N", "N"}},
        {"dates right-aligned", "      born x\n24.09.2010 a\n 1.02.2016 b\n", {"D", "C"}},
        {"left-aligned numbers followed by blanks", "ID   NAME\n1    Ann\n22   Bo\n", {"C", "C"}},
        // R's print(right = FALSE): the last column's numbers right-aligned among themselves
        // under a longer, left-aligned word, the lines padded with blanks to its end
        {"right-aligned numbers in the last column, followed by blanks",
         "product units_sold\nMug        1363676   \nLamp            12   \nPen            305   \n", {"C", "N"}},
    };
    const auto dir = mirvano_test::temp_dir("sdfrightaligned");
    const std::string path = (dir / "in.sdf").string();
    for (const Case& c : cases)
        for (const bool blank : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (blank ? ", blank option" : ""));
            input_test::writeFile(path, c.content);
            input_test::Handle file(path);
            engine::LineReader reader(file.h, Charset::ANSI, Charset::ANSI);
            const engine::AnalysisResult r = engine::analyseSdf(reader, sdfOptions(true, blank), engine::nullRunContext());
            ASSERT_EQ(r.status, AnalysisStatus::Ok) << r.message << " line " << r.record;
            std::vector<std::string> types;
            for (const auto& f : r.structure) types.push_back(f.type);
            EXPECT_EQ(types, c.types);
        }
}

// UTF-8 files whose columns count in characters or in bytes (C's printf pads by bytes), each
// read as its writer padded it.
TEST(SdfAnalysis, LinesPaddedByCharactersAreNotWeighedInBytes) {
    struct Case {
        const char* name;
        std::string content;
        bool blank;
        bool bytes;
        std::vector<int> pos;
    };
    const Case cases[] = {
        // a value that costs in kinds ("2 Dec") is no sign of padding by bytes, which would cut
        // every date after its day ("Do, 25" | "Dez. 2020 2 Juni Weg 4") where one line holds "ä"
        {"this program's file separated by a blank, padded by characters, the last column too",
         "WHEN             LOOK            \r\nDo, 25 Dez. 2020 2 Juni Weg 4    \r\n"
         "Di, 14 Sep. 1999 31 Dec 1999-2000\r\nDi, 04 M\xC3\xA4r. 2024 2 Dec           \r\n"
         "Fr, 03 Okt. 1999 Mai Platz       \r\n",
         true, false, {1, 18}},
        // lines of one length in characters say nothing where the last column is not padded
        {"printf(\"%-5s %s\"), \"\xC3\x84\" and \"721\" filling five bytes",
         "Menge Ort\n\xC3\x84" "721 Anna\n\xC3\x96" "510 K\xC3\xB6ln\n\xC3\x96" "967 Bern\n", false, true, {1, 7}},
        // whole in every reading, it costs none of them more than another
        {"printf's value starting with a time of day after a date and going on in digits",
         "name       ab          uhr   n   \n16.03.2018 21:57:41822 gr\xC3\xBCn \xC3\x96l \n"
         "08.04.2014 11:30:41675 s\xC3\xBC\xC3\x9F Weg \n01.06.2026 09:20:53629 Nord  Rohr\n",
         false, true, {1, 12, 24, 30}},
        // in characters the shifted line's time is cut at the header word, a cost and not values
        // of mixed kinds: the layout stays a reading, and the bytes read cheaper
        {"printf's names left-aligned by bytes beside times of day, a letter of two bytes",
         "who        dep   status\nSara Weber 07:46 confirmed\nAnna Pe\xC3\xB1" "a 18:03 pending\nNora Hahn  04:32 open\n",
         false, true, {1, 12, 18}},
        // in characters a loose reading puts "Ende der" under the host's word, in bytes every
        // value stands under its own word: as costly, the bytes are read
        {"a C program's log right-aligned by bytes, a message with a letter of two bytes",
         "     datum     zeit level  host               message code\n"
         "28.05.2015 21:52:52  INFO srv01           backup done    7\n"
         "07.07.2017 02:32:24  INFO srv01 Ende der \xC3\x9C" "bertragung  200\n"
         "22.03.2015 10:52:53  INFO srv01                 Start   12\n"
         "18.10.2017 18:16:53  WARN srv01                 retry  500\n",
         false, true, {1, 12, 21, 27, 32, 55}},
        // in characters only this program's layout reads it, parting the shifted line's date
        // under another program's header line: refused so, the bytes are weighed and read
        {"printf's report of one line padded by bytes, a date after two letters of two bytes",
         "Score Wing Employee      Role Start           Gate Date\n"
         "5:10  EAST \xC3\x98rjan Nov\xC3\xA1k IT   6.10.2019 22:14 B11  18.7.1999\n",
         false, true, {1, 7, 12, 26, 31, 47, 52}},
    };
    const auto dir = mirvano_test::temp_dir("sdfbytes");
    const std::string path = (dir / "in.sdf").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input_test::writeFile(path, c.content);
        input_test::Handle file(path);
        engine::LineReader reader(file.h, Charset::UTF8, Charset::ANSI);
        engine::Options o = sdfOptions(true, c.blank);
        o.inCharset = Charset::UTF8;
        const engine::AnalysisResult r = engine::analyseSdf(reader, o, engine::nullRunContext());
        ASSERT_EQ(r.status, AnalysisStatus::Ok) << engine::explainSdf(r.decision);
        EXPECT_EQ(r.columns == engine::SdfColumns::Bytes, c.bytes) << engine::explainSdf(r.decision);
        EXPECT_EQ(r.pos, c.pos) << engine::explainSdf(r.decision);
    }
}

// A line of white space is no record and weighs nothing in finding the columns: a page break at
// its end no character of a column (with it, "Strase 5" | "63387" was read "Strase" | "563387").
TEST(SdfAnalysis, ALineOfWhiteSpaceWeighsNothing) {
    const auto dir = mirvano_test::temp_dir("sdfwhite");
    const auto analysed = [&](const std::string& content) {
        input_test::writeFile((dir / "in.sdf").string(), content);
        input_test::Handle file((dir / "in.sdf").string());
        engine::LineReader reader(file.h, Charset::ANSI, Charset::ANSI);
        return engine::analyseSdf(reader, sdfOptions(true, false), engine::nullRunContext());
    };
    const std::string header = "BORN  QTY     PRICE\r\n", data = "Oko   Strase 563387\r\nOko           92052\r\n";
    expectReadOrRefused((dir / "in.sdf").string(), header + data, false,
                        {{"Oko", "Strase 5", "63387"}, {"Oko", "", "92052"}}, 0, 0);
    const engine::AnalysisResult without = analysed(header + data);
    for (const char* white : {"                  \f\r\n", "  \t  \r\n", "\f\r\n"}) {
        SCOPED_TRACE(white);
        engine::AnalysisResult with = analysed(header + white + data);
        with.record = without.record;  // the lines are counted from the file's first
        expectSameAnalysis(with, without);
    }
}

TEST(SdfAnalysis, MaskAndWordHelpers) {
    std::string mask;
    engine::addToColumnMask("ab c", mask);
    engine::addToColumnMask("\t", mask);
    engine::addToColumnMask("      x", mask);
    EXPECT_EQ(mask, "** *  *");
    engine::addToColumnMask("", mask);
    EXPECT_EQ(mask, "** *  *") << "a mask never shrinks";

    // A column of a mask may be wider than any header word: it keeps its width.
    const std::string wide = std::string(3000, '*') + "  **";
    FieldStructure s = engine::makeStructNew(2);
    std::vector<int> pos(2), len;
    engine::struct2Array(wide, s, pos, len, false, true);
    EXPECT_EQ(pos, (std::vector<int>{1, 3003}));
    EXPECT_EQ(len, (std::vector<int>{3000, 2}));

    // The words and masks are found many bytes at a time: lines of every length around those
    // steps, words across them and lines ending in a word, against a walk byte by byte.
    std::mt19937 random(7);
    std::string used, joined, usedWalked, joinedWalked;  // kept over a few lines, as a file's are
    for (int round = 0; round < 3000; ++round) {
        if (round % 4 == 0) used = joined = usedWalked = joinedWalked = std::string(random() % 100, ' ');
        std::string line(random() % 200, ' ');
        const int blanks = static_cast<int>(random() % 4);  // from lines of words to lines of blanks
        for (char& c : line)
            if (random() % 4 >= static_cast<unsigned>(blanks)) c = "ab\t\xc3"[random() % 4];
        SCOPED_TRACE(line);
        std::vector<engine::sdf::Span> spans, walked;
        engine::sdf::spansOf(line, spans);
        engine::addToColumnMask(line, used);
        engine::addToJoinMask(line, joined);
        for (size_t j = 0; j < line.size(); ++j) {
            if (line[j] != ' ' && (j == 0 || line[j - 1] == ' ')) walked.push_back({static_cast<int>(j), 0});
            if (line[j] != ' ') walked.back().z = static_cast<int>(j);
        }
        usedWalked.resize(std::max(usedWalked.size(), line.size()), ' ');
        joinedWalked.resize(std::max(joinedWalked.size(), line.size()), ' ');
        for (size_t j = 0; j < line.size(); ++j) {
            if (line[j] != ' ') usedWalked[j] = '*';
            if (j > 0 && line[j] != ' ' && line[j - 1] != ' ') joinedWalked[j] = '*';
        }
        ASSERT_EQ(spans.size(), walked.size());
        for (size_t k = 0; k < spans.size(); ++k) {
            EXPECT_EQ(spans[k].a, walked[k].a);
            EXPECT_EQ(spans[k].z, walked[k].z);
        }
        EXPECT_EQ(used, usedWalked);
        EXPECT_EQ(joined, joinedWalked);
    }
}

}  // namespace
