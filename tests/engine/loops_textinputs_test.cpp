// Text inputs of every shape converted as the program converts them, the analysis and then
// the record loop, in sequence and in blocks: each is read whole as it was written, or stops
// with its cause.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/analysis.h"
#include "engine/loops.h"
#include "platform/db/dbserver.h"
#include "platform/runtime/strings.h"

#include "loops_test_util.h"
#include "test_env.h"

using namespace engine;
using namespace loops_test;
namespace fs = std::filesystem;

// Files Python's csv module writes, of values that hold quotes, separators, CR, LF and CR LF
// anywhere (a value that begins with a line break or a separator leaves its quote alone at the
// end of a line), with and without a header line: converted in sequence and in blocks, each is
// read as the csv module reads it, or the run warns that a lone quote stayed a ditto mark
// (csv_python_differential.py). MIRVANO_DIFF_SEED chooses another seed to explore.
TEST(Loops, CsvFilesReadAsPythonsCsvModuleReadsThem) {
    const auto dir = mirvano_test::temp_dir("csv-python");
    const std::string script = mirvano_test::source_dir() + "/tests/engine/csv_python_differential.py";
    const char* chosen = std::getenv("MIRVANO_DIFF_SEED");
    const std::string seed = chosen ? chosen : "41";
    const std::string write = "/usr/bin/python3 '" + script + "' write '" + dir.string() + "' " + seed + " 300";
    ASSERT_EQ(std::system(write.c_str()), 0);
    std::string warned;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        const std::string base = (dir / entry.path().stem()).string();
        const std::string settings = readAll(entry.path());
        Options o;
        o.inSeparator = settings.find("\"separator\": \",\"") != std::string::npos ? "," : ";";
        o.inFrameText = true;
        o.inHeader = settings.find("\"header\": true") != std::string::npos;
        SCOPED_TRACE(base + ".csv");
        const TextRun one = convertBoth(base + ".csv", base + ".out.csv", o);
        EXPECT_EQ(one.analysis.status, AnalysisStatus::Ok) << one.analysis.message << " " << one.analysis.record;
        EXPECT_EQ(one.result.end, LoopEnd::Completed);
        if (one.result.dittos.count) warned += entry.path().stem().string() + "\n";
    }
    mirvano_test::writeAll(dir / "warned.txt", warned);
    const std::string check = "/usr/bin/python3 '" + script + "' check '" + dir.string() + "' 2>&1";
    std::string said;
    if (FILE* p = popen(check.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) said.append(buffer, n);
        EXPECT_EQ(pclose(p), 0) << said << "(files kept in " << dir << ")";
    }
    EXPECT_NE(said.find(" 0 differ silently"), std::string::npos) << said;
}

// The shapes of text input the last round still read wrong, each converted in sequence and in
// blocks: the CSV output holds what the file holds, or the analysis says why it stops.
TEST(Loops, TextInputsOfEveryShapeReadWholeOrStopWithTheirCause) {
    const auto dir = mirvano_test::temp_dir("text-shapes");
    std::string longFrame = "A;B\r\n1;2\r\n3;\"opens\r\n";
    while (longFrame.size() < (kMaxLineBytes + 1000)) longFrame += "x;y\r\n";
    longFrame += "z\";4\r\n";
    const struct {
        const char* what;
        Format format;
        bool header;
        std::string text;
        std::string csv;  // the output; "" when the analysis stops
        int message;
        long line;
        std::string types = "";  // the fields' types, where they tell what the analysis read
    } cases[] = {
        // the line break is the value; the quote doubled in the record after it is that value's
        {"a value that is a line break before a framed quote", Format::CSV, true, "A;B\r\n1;\"\n\"\r\n\"x\"\"\";y\r\n",
         "\"1\";\"\n\"\r\n\"x'\";\"y\"\r\n", 0, 0},
        {"the first record of a file without a header line begins a value with a line break", Format::CSV, false,
         "1;\"\r\nfirst\";Bonn\r\n2;second;Koeln\r\n", "\"1\";\"\r\nfirst\";\"Bonn\"\r\n\"2\";\"second\";\"Koeln\"\r\n", 0, 0},
        {"... and with a header line", Format::CSV, true, "A;B;C\r\n1;\"\r\nfirst\";Bonn\r\n2;second;Koeln\r\n",
         "\"1\";\"\r\nfirst\";\"Bonn\"\r\n\"2\";\"second\";\"Koeln\"\r\n", 0, 0},
        // read ahead for the header's quote, which stays data: the records after it all read
        {"a lone quote in the header line", Format::CSV, true, "A;\"\r\n1;2\r\n3;4\r\n", "\"1\";\"2\"\r\n\"3\";\"4\"\r\n", 0,
         0, "NN"},
        // the short record after the value is short in either reading of the quote
        {"a value that begins with a line break before a short record", Format::CSV, true,
         "ID;NAME;NOTE\r\n1;Anna;\"\r\nsee the letter\"\r\n2;Bert\r\n3;Carl;ok\r\n",
         "\"1\";\"Anna\";\"\r\nsee the letter\"\r\n\"2\";\"Bert\";\"\"\r\n\"3\";\"Carl\";\"ok\"\r\n", 0, 0, "NCC"},
        // one column as Python's csv module writes ['\n\n"'], ['\r\n""'], ['a\n"'], ['a";";"\n']: read as data,
        // the first quote leaves the reading off the frames until a value's separators split it
        {"one column of values that begin with line breaks and hold quotes", Format::CSV, false,
         "\"\n\n\"\"\"\r\n\"\r\n\"\"\"\"\"\r\n\"a\n\"\"\"\r\n\"a\"\";\"\";\"\"\n\"\r\n",
         "\"\n\n'\"\r\n\"\r\n''\"\r\n\"a\n'\"\r\n\"a';';'\n\"\r\n", 0, 0, "C"},
        {"... and under a header line", Format::CSV, true,
         "V\r\n\"\n\n\"\"\"\r\n\"\r\n\"\"\"\"\"\r\n\"a\n\"\"\"\r\n\"a\"\";\"\";\"\"\n\"\r\n",
         "\"\n\n'\"\r\n\"\r\n''\"\r\n\"a\n'\"\r\n\"a';';'\n\"\r\n", 0, 0, "C"},
        {"a frame open at the end of the file", Format::CSV, true, "A;B\r\n1;2\r\n3;\"open\r\n4;5\r\n", "", 108, 3},
        {"a frame longer than 1 MiB", Format::CSV, true, longFrame, "", 92, 3},
        {"centred values of several words", Format::SDF, true,
         "CITY       AMOUNT\r\n  Bonn      907 721\r\n  New     4 801 152\r\n",
         "\"Bonn\";\"907 721\"\r\n\"New\";\"4 801 152\"\r\n", 0, 0},
        {"a one-letter word over the end of a centred value", Format::SDF, true,
         "A      B                    C\r\n1   3 332   Oberammergau York\r\n2   1 929        Los Bert\r\n",
         "\"1\";\"3 332\";\"Oberammergau York\"\r\n\"2\";\"1 929\";\"Los Bert\"\r\n", 0, 0},
        {"... with two blank runs the words between may belong to either", Format::SDF, true,
         "CITY           AMOUNT\r\n  Bonn          907 721\r\n  Bad  Ems    4 801 152\r\n", "", 151, 3},
        {"a blank number in the last column", Format::SDF, true,
         "NAME      AMOUNT\r\nAnna       12.50\r\nBert            \r\nCarl        7.25\r\n",
         "\"Anna\";\"12.50\"\r\n\"Bert\";\"\"\r\n\"Carl\";\"7.25\"\r\n", 0, 0},
        {"... and in another", Format::SDF, true, "AMOUNT NAME\r\n 12.50 Anna\r\n       Bert\r\n  7.25 Carl\r\n",
         "\"12.50\";\"Anna\"\r\n\"\";\"Bert\"\r\n\"7.25\";\"Carl\"\r\n", 0, 0},
        {"... beyond the end of a line whose trailing blanks are stripped", Format::SDF, true,
         "NAME AMOUNT QTY\r\nAnna  12.50   3\r\nBert   7.00\r\nCarl   1.25  17\r\n",
         "\"Anna\";\"12.50\";\"3\"\r\n\"Bert\";\"7.00\";\"\"\r\n\"Carl\";\"1.25\";\"17\"\r\n", 0, 0, "CNN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path in = dir / (c.format == Format::SDF ? "in.sdf" : "in.csv");
        mirvano_test::writeAll(in, c.text);
        Options o;
        o.inFormat = c.format;
        o.inHeader = c.header;
        o.inFrameText = true;
        o.inBlank = c.format == Format::SDF;
        const TextRun run = convertBoth(in.string(), dir / "out.csv", o);
        EXPECT_EQ(run.analysis.message, c.message);
        EXPECT_EQ(run.analysis.record, c.line);
        if (c.message) continue;
        EXPECT_EQ(run.output, c.csv);
        std::string types;
        for (const FieldDef& f : run.analysis.structure) types += f.type;
        if (!c.types.empty()) {
            EXPECT_EQ(types, c.types);
        }
        EXPECT_EQ(run.result.dittos.count, 0u);
    }
}

// A blank value of a number column in an SDF input is no value: an empty field of a table, an
// empty CSV value, a blank SDF column; the column is a number column as wide as its values.
TEST(Loops, ABlankSdfNumberIsNoValueInEveryOutput) {
    const auto dir = mirvano_test::temp_dir("sdf-blank-number");
    const fs::path in = dir / "in.sdf";
    mirvano_test::writeAll(in, "AMOUNT NAME\r\n 12.50 Anna\r\n       Bert\r\n  7.25 Carl\r\n");
    Options o;
    o.inFormat = Format::SDF;
    o.inHeader = true;
    o.inBlank = true;
    const TextRun table = convertBoth(in.string(), dir / "out.dbf", o, Format::DBF);
    ASSERT_EQ(table.analysis.status, AnalysisStatus::Ok);
    EXPECT_EQ(table.analysis.structure, (FieldStructure{{"AMOUNT", "N", 6, 2}, {"NAME", "C", 4, 0}}));
    {
        db::DBSERVER t((dir / "out.dbf").string(), true, true);
        std::vector<std::string> amounts;
        for (; !t.EOF(); t.SKIP()) amounts.emplace_back(t.FIELDBYTES(1));
        EXPECT_EQ(amounts, (std::vector<std::string>{" 12.50", "      ", "  7.25"}));
    }
    const TextRun sdf = convertBoth(in.string(), dir / "out.sdf", o, Format::SDF);
    EXPECT_EQ(sdf.output, " 12.50 Anna\r\n       Bert\r\n  7.25 Carl\r\n");
}

// sqlite3's ".mode column" rules its header line with dashes: the ruler belongs to the header,
// in sequence, in blocks and in each character set (counted in characters), and a refusal still
// names the file's own line. A line of dashes further down, one that does not line up with the
// words or mixes dashes with equals signs, and one under a header line in capitals (this
// program's, whose first record may be dashes) are records like any other.
TEST(Loops, ARulerUnderTheHeaderLineIsNoRecord) {
    const auto dir = mirvano_test::temp_dir("sdf-ruler");
    const std::string text =
        "id   name        price\n---  ----------  -----\n1    Anna Lee     12.50\n22   Bo            7.25\n"
        "333  Carl Heinz  100.00\n";
    Options o;
    o.inFormat = Format::SDF;
    o.inHeader = true;
    const std::string expected =
        "\"1\";\"Anna Lee\";\"12.50\"\r\n\"22\";\"Bo\";\"7.25\"\r\n\"333\";\"Carl Heinz\";\"100.00\"\r\n";
    const auto utf16 = [](const std::string& t) {
        std::string bytes = "\xFF\xFE";
        for (const char c : t) bytes += std::string{c, '\0'};
        return bytes;
    };
    for (const Charset charset : {Charset::ANSI, Charset::UTF16}) {
        SCOPED_TRACE(charset == Charset::UTF16 ? "UTF-16" : "ANSI");
        mirvano_test::writeAll(dir / "in.sdf", charset == Charset::UTF16 ? utf16(text) : text);
        o.inCharset = charset;
        const TextRun run = convertBoth((dir / "in.sdf").string(), dir / "out.csv", o);
        ASSERT_EQ(run.analysis.status, AnalysisStatus::Ok) << run.analysis.message;
        ASSERT_EQ(run.analysis.structure.size(), 3u);
        EXPECT_EQ(run.analysis.structure[2], (FieldDef{"PRICE", "N", 6, 2}));
        EXPECT_EQ(run.output, expected);
    }
    // Each run draws one column whole: two header words over one run name one field.
    o.inCharset = Charset::ANSI;
    mirvano_test::writeAll(dir / "in.sdf", "id  unit price  full name  note\n--  ----------  ---------  ----\n"
                                           "1   2.5         Anna Lee   x   \n22  100.25      Bo             \n");
    const TextRun ruled = convertBoth((dir / "in.sdf").string(), dir / "out.csv", o);
    ASSERT_EQ(ruled.analysis.structure.size(), 4u);
    EXPECT_EQ(ruled.analysis.structure[1].name, "UNIT_PRICE");
    EXPECT_EQ(ruled.analysis.structure[2].name, "FULL_NAME");
    EXPECT_EQ(ruled.analysis.joinedWords, (std::vector<size_t>{2, 3}));
    EXPECT_EQ(ruled.output, "\"1\";\"2.50\";\"Anna Lee\";\"x\"\r\n\"22\";\"100.25\";\"Bo\";\"\"\r\n");
    o.inCharset = Charset::UTF8;
    mirvano_test::writeAll(dir / "in.sdf", "Größe  name\n-----  ----\n1      Ann\n2      Bo\n");
    EXPECT_EQ(convertBoth((dir / "in.sdf").string(), dir / "out.csv", o).output, "\"1\";\"Ann\"\r\n\"2\";\"Bo\"\r\n");
    // Database tools' reports: sqlcmd's ruler under names in capitals over right-aligned numbers,
    // SQL*Plus's right-aligned number names, and the count of rows each prints at the end.
    struct Report {
        const char* text;
        const char* output;
    };
    for (const Report& r :
         {Report{"ID          NAME\n----------- ----------\n          1 Anna\n        316 Bo\n\n(2 rows affected)\n",
                 "\"1\";\"Anna\"\r\n\"316\";\"Bo\"\r\n"},
          Report{"     EMPNO ENAME      HIREDATE\n---------- ---------- ---------\n      7369 SMITH      17-DEC-80\n"
                 "        15 WARD       22-FEB-81\n\n2 rows selected.\n\n",
                 "\"7369\";\"SMITH\";\"17-DEC-80\"\r\n\"15\";\"WARD\";\"22-FEB-81\"\r\n"},
          Report{"id   name\n1    Ann\n2    Bo\n\n(2 Zeilen betroffen)\n", "\"1\";\"Ann\"\r\n\"2\";\"Bo\"\r\n"},
          // SQL*Plus repeats its header line and ruler at the head of each page, sqlcmd with -h
          Report{"\n        ID NAME\n---------- ----------\n         1 Ann\n         2 Bo\n\n        ID NAME\n"
                 "---------- ----------\n       316 Cy\n\n3 rows selected.\n\n",
                 "\"1\";\"Ann\"\r\n\"2\";\"Bo\"\r\n\"316\";\"Cy\"\r\n"},
          Report{"ID          NAME\n----------- ----------\n          1 Anna\n\nID          NAME\n----------- ----------\n"
                 "        316 Bo\n",
                 "\"1\";\"Anna\"\r\n\"316\";\"Bo\"\r\n"},
          // Management Studio tells when the query ended under the count
          Report{"ID          NAME\n----------- ----------\n          1 Anna\n        316 Bo\n\n(2 rows affected)\n\n"
                 "Completion time: 2024-01-01T10:00:00.1234567+01:00\n",
                 "\"1\";\"Anna\"\r\n\"316\";\"Bo\"\r\n"},
          Report{"id   name\n1    Ann\n2    Bo\n\n(2 Zeilen betroffen)\nAbschlusszeit: 2024-01-01T10:00:00Z\n",
                 "\"1\";\"Ann\"\r\n\"2\";\"Bo\"\r\n"}}) {
        SCOPED_TRACE(r.text);
        mirvano_test::writeAll(dir / "in.sdf", r.text);
        const TextRun run = convertBoth((dir / "in.sdf").string(), dir / "out.csv", o);
        EXPECT_EQ(run.analysis.structure[0].type, "N");
        EXPECT_EQ(run.output, r.output);
    }
    // Where no value runs into a blank the ruler leaves, its runs are the columns, whatever
    // the values beside each other would let a reading join or part.
    for (const Report& r :
         {Report{"id          name\n----------- ----------\n       NULL Ann\n         42 Bob\n",
                 "\"NULL\";\"Ann\"\r\n\"42\";\"Bob\"\r\n"},
          Report{"first last  k\n----------  -\nAnn   Lee   x\nBob   Ray   y\n", "\"Ann   Lee\";\"x\"\r\n\"Bob   Ray\";\"y\"\r\n"},
          Report{"price       note        amount\n----------- ----------- ----------\n          0        NULL NULL\n",
                 "\"0\";\"NULL\";\"NULL\"\r\n"},
          // a count of rows shows a report under names in capitals too; the empty lines before the
          // header line are the report's
          Report{"ID          NAME\n----------- ----------\n\n(0 rows affected)\n", ""},
          Report{"ENAME      JOB\n---------- ---------\nSMITH      CLERK\n\n1 Zeile wurde ausgewählt.\n", "\"SMITH\";\"CLERK\"\r\n"},
          Report{"\nID          NAME\n----------- ----------\n          1 Ann\n\n  1 record(s) selected.\n", "\"1\";\"Ann\"\r\n"},
          Report{"COUNT(*)\n--------\n3\n", "\"3\"\r\n"},
          // Management Studio tells the time where it counts nothing (SET NOCOUNT ON) too
          Report{"Label      City\n---------- ------\nMain St    London\n\nCompletion time: 2024-05-01T10:11:12.1234567+02:00\n",
                 "\"Main St\";\"London\"\r\n"}}) {
        SCOPED_TRACE(r.text);
        mirvano_test::writeAll(dir / "in.sdf", r.text);
        EXPECT_EQ(convertBoth((dir / "in.sdf").string(), dir / "out.csv", o).output, r.output);
    }
    o.inHeader = false;  // sqlcmd's -h -1
    mirvano_test::writeAll(dir / "in.sdf", "          1 Ann\n         22 Bob\n\n(2 rows affected)\n");
    EXPECT_EQ(convertBoth((dir / "in.sdf").string(), dir / "out.csv", o).output, "\"1\";\"Ann\"\r\n\"22\";\"Bob\"\r\n");
    o.inHeader = true;
    struct Kept {
        const char* text;
        const char* record;
    };
    for (const Kept& k : {Kept{"id   name\n1    Ann\n--   ----\n", "\"--\";\"----\""},
                          Kept{"id   name\n---  ====\n1    Ann\n", "\"---\";\"====\""},
                          Kept{"id   name\n --  ----\n1    Ann\n", "\"--\";\"----\""},
                          Kept{"ID   NAME\n---  ----\n1    Ann\n", "\"---\";\"----\""},
                          // this program's text of digits is left-aligned; a count not after an empty line
                          // or not the last line is a record
                          Kept{"ID   NAME\n---  ----\n123  Ann\n", "\"---\";\"----\""},
                          Kept{"note               id\nAnn                1\n(2 rows affected)\n", "\"(2 rows affected)\""},
                          Kept{"note               id\nAnn                1\n\n(2 rows affected)\nBo                 2\n",
                               "\"(2 rows affected)\""},
                          Kept{"note                                   id\nAnn                                    1\n"
                               "Completion time: 2024-01-01T10:00:00\n",
                               "\"Completion time: 2024-01-01T10:00:00\""}}) {
        SCOPED_TRACE(k.text);
        mirvano_test::writeAll(dir / "in.sdf", k.text);
        EXPECT_NE(convertBoth((dir / "in.sdf").string(), dir / "out.csv", o).output.find(k.record), std::string::npos);
    }
    // Refused, the line named is the file's: the ruler counts as its line.
    struct Refused {
        const char* text;
        long line, line2;
    };
    for (const Refused& r : {Refused{"name       amou city\n----       ---- ----\nMain Street 1.50Rom \nAnna        2.5 Bonn\n", 3, 4},
                             Refused{"id   name        price\n---  ----------  -----\n1\n2\nxxxxxxxxxxxxxxxxxxxxxx\n", 5, 0}}) {
        mirvano_test::writeAll(dir / "in.sdf", r.text);
        const TextRun refused = convertBoth((dir / "in.sdf").string(), dir / "out.csv", o);
        EXPECT_EQ(refused.analysis.status, AnalysisStatus::Failed);
        EXPECT_EQ(refused.analysis.record, r.line);
        EXPECT_EQ(refused.analysis.record2, r.line2);
    }
}

namespace {

// An SDF table in UTF-8 under a header line, as a client prints one.
Options utf8TableOptions() {
    Options o;
    o.inFormat = Format::SDF;
    o.inHeader = true;
    o.inCharset = Charset::UTF8;
    return o;
}

}  // namespace

// Tables drawn by database clients and for Markdown: the bars, the box's rules and the count of
// rows are none of the records, each cell holds one value however it stands in it, and a row of
// missing values between bars is a record.
TEST(Loops, ATableDrawnWithBarsIsReadByItsCells) {
    const auto dir = mirvano_test::temp_dir("sdf-drawn");
    Options o = utf8TableOptions();
    const std::string rows = "\"1\";\"Ann\";\"2.50\"\r\n\"30\";\"Li Wei\";\"-1.25\"\r\n";
    struct Drawn {
        const char* writer;
        std::string text;
        std::string output;
    };
    const std::vector<Drawn> tables = {
        {"psql, border 0: names centred",
         "id  full_name price    day     \n--- --------- ----- ----------\n  1 Ann Smith  3.50 2024-03-05\n"
         " 22 Bob       12.25 \n333           -7.00 1999-12-31\n(3 rows)\n\n",
         "\"1\";\"Ann Smith\";\"3.50\";\"2024-03-05\"\r\n\"22\";\"Bob\";\"12.25\";\"\"\r\n"
         "\"333\";\"\";\"-7.00\";\"1999-12-31\"\r\n"},
        {"psql, border 1", " id |  name  | amount \n----+--------+--------\n  1 | Ann    |    2.5\n    |        |       \n"
                           " 30 | Li Wei |  -1.25\n(3 rows)\n\n",
         "\"1\";\"Ann\";\"2.50\"\r\n\"\";\"\";\"\"\r\n\"30\";\"Li Wei\";\"-1.25\"\r\n"},
        {"psql, border 2", "+----+--------+--------+\n| id |  name  | amount |\n+----+--------+--------+\n"
                           "|  1 | Ann    |    2.5 |\n| 30 | Li Wei |  -1.25 |\n+----+--------+--------+\n(2 rows)\n\n",
         "\"1\";\"Ann\";\"2.50\"\r\n\"30\";\"Li Wei\";\"-1.25\"\r\n"},
        {"psql, border 2, without its count", "+----+--------+--------+\n| id |  name  | amount |\n+----+--------+--------+\n"
                                              "|  1 | Ann    |    2.5 |\n| 30 | Li Wei |  -1.25 |\n+----+--------+--------+\n\n",
         "\"1\";\"Ann\";\"2.50\"\r\n\"30\";\"Li Wei\";\"-1.25\"\r\n"},
        {"mysql", "+----+--------+--------+\n| id | name   | amount |\n+----+--------+--------+\n|  1 | Ann    |   2.50 |\n"
                  "| 30 | NULL   |   NULL |\n+----+--------+--------+\n2 rows in set (0.00 sec)\n\n",
         "\"1\";\"Ann\";\"2.50\"\r\n\"30\";\"\";\"\"\r\n"},
        {"tabulate, grid", "+------+--------+----------+\n|   id | name   |   amount |\n+======+========+==========+\n"
                           "|    1 | Ann    |     2.5  |\n+------+--------+----------+\n|   30 | Li Wei |    -1.25 |\n"
                           "+------+--------+----------+\n",
         "\"1\";\"Ann\";\"2.50\"\r\n\"30\";\"Li Wei\";\"-1.25\"\r\n"},
        {"tabulate, rst", "====  ======  ========\n  id  name      amount\n====  ======  ========\n   1  Ann         2.5\n"
                          "  30  Li Wei     -1.25\n====  ======  ========\n",
         rows},
        {"Markdown, sqlite3", "| id |  name  | amount |\n|----|--------|--------|\n| 1  | Ann    | 2.5    |\n"
                              "| 30 | Li Wei | -1.25  |\n",
         "\"1\";\"Ann\";\"2.50\"\r\n\"30\";\"Li Wei\";\"-1.25\"\r\n"},
        {"sqlite3, box",
         "┌────┬────────┬────────┐\n│ id │  name  │ amount │\n├────┼────────┼────────┤\n│ 1  │ Zoë    │ 2.5    │\n"
         "│ 30 │ Li Wei │ -1.25  │\n└────┴────────┴────────┘\n",
         "\"1\";\"Zo\xEB\";\"2.50\"\r\n\"30\";\"Li Wei\";\"-1.25\"\r\n"},
        // indented; a table without a box's top rule keeps a text NULL
        {"Markdown, indented", "  | id | name   | amount |\n  |---:|:-------|-------:|\n  |  1 | NULL   |    2.5 |\n"
                               "  | 30 | Li Wei |  -1.25 |\n",
         "\"1\";\"NULL\";\"2.50\"\r\n\"30\";\"Li Wei\";\"-1.25\"\r\n"},
        // numbers lined up on their decimal point under a ruler are numbers too
        {"tabulate, simple", "  id  name      amount\n----  ------  --------\n   1  Ann        2.5\n  30  Li Wei    -1.25\n",
         rows}};
    for (const Drawn& t : tables) {
        SCOPED_TRACE(t.writer);
        mirvano_test::writeAll(dir / "in.sdf", t.text);
        const TextRun run = convertBoth((dir / "in.sdf").string(), dir / "out.csv", o);
        ASSERT_EQ(run.analysis.status, AnalysisStatus::Ok) << run.analysis.message;
        EXPECT_EQ(run.analysis.structure[0].type, "N");
        EXPECT_EQ(run.analysis.structure[2].type, "N");
        EXPECT_EQ(run.output, t.output);
    }
    // in UTF-16, and from a DOS program's box in the OEM code page
    o.inCharset = Charset::UTF16;
    const std::u16string wide = u"┌────┬────────┐\n│ id │ name   │\n├────┼────────┤\n│  1 │ Zoë    │\n│ 30 │ NULL   │\n└────┴────────┘\n";
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : wide) bytes += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    mirvano_test::writeAll(dir / "in.sdf", bytes);
    EXPECT_EQ(convertBoth((dir / "in.sdf").string(), dir / "out.csv", o).output, "\"1\";\"Zo\xEB\"\r\n\"30\";\"\"\r\n");
    o.inCharset = Charset::OEM;
    mirvano_test::writeAll(dir / "in.sdf", "\xDA\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xBF\n\xB3 id \xB3 name \xB3\n"
                                           "\xC3\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xB4\n\xB3  7 \xB3 Bo   \xB3\n"
                                           "\xC0\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xD9\n");
    EXPECT_EQ(convertBoth((dir / "in.sdf").string(), dir / "out.csv", o).output, "\"7\";\"Bo\"\r\n");
    o.inCharset = Charset::ANSI;
    // psql without borders prints a record of missing values as an empty line, which its count of
    // rows counts, and rules a column of a name of one letter with one dash
    mirvano_test::writeAll(dir / "in.sdf", "id name \n-- ----\n 1 Ann\n   \n 3 Li\n(3 rows)\n\n");
    EXPECT_EQ(convertBoth((dir / "in.sdf").string(), dir / "out.csv", o).output,
              "\"1\";\"Ann\"\r\n\"\";\"\"\r\n\"3\";\"Li\"\r\n");
    mirvano_test::writeAll(dir / "in.sdf", "n \n-\nA\n\nB\n(3 rows)\n\n");
    EXPECT_EQ(convertBoth((dir / "in.sdf").string(), dir / "out.csv", o).output, "\"A\"\r\n\"\"\r\n\"B\"\r\n");
    // reStructuredText marks an empty first cell ".."; a ".." elsewhere is a value
    mirvano_test::writeAll(dir / "in.sdf", "====  ======\nname  note\n====  ======\n..    x\nb     ..\n====  ======\n");
    EXPECT_EQ(convertBoth((dir / "in.sdf").string(), dir / "out.csv", o).output, "\"\";\"x\"\r\n\"b\";\"..\"\r\n");
    // and closes its table with the rule it opens it with: an empty line between is a record of
    // missing values (tabulate strips each line's blanks), one after it none; the rule drawn twice
    mirvano_test::writeAll(dir / "in.sdf", "====  ======\nname  note\n====  ======\n\nb     x\n\t\n====  ======\n\n");
    EXPECT_EQ(convertBoth((dir / "in.sdf").string(), dir / "out.csv", o).output,
              "\"\";\"\"\r\n\"b\";\"x\"\r\n\"\";\"\"\r\n");
    mirvano_test::writeAll(dir / "in.sdf", "====  ======\nname  note\n====  ======\n\nb     x\n====  ======\n====  ======\n");
    EXPECT_EQ(convertBoth((dir / "in.sdf").string(), dir / "out.csv", o).output, "\"\";\"\"\r\n\"b\";\"x\"\r\n");
    // psql's count of rows stands at the line's start; a value so in a column of one stands after a blank
    mirvano_test::writeAll(dir / "in.sdf", "    a     \n----------\n (2 rows)\n (1 row)\n");
    EXPECT_EQ(convertBoth((dir / "in.sdf").string(), dir / "out.csv", o).output, "\"(2 rows)\"\r\n\"(1 row)\"\r\n");
    // a value over several lines, which no fixed column holds, is refused with its line
    struct RunsOn {
        const char* text;
        long line;
        int message = 179;
    };
    for (const RunsOn& r : {RunsOn{" id | note  | t \n----+-------+---\n  1 | line1+| x\n    | line2 | \n(1 row)\n\n", 3},
                            // without borders, in the unicode line style, wrapped
                            RunsOn{"x y\n- -\na b+\n  c\nd e\n(2 rows)\n\n", 3},
                            RunsOn{" x │ y \n───┼───\n a │ p↵\n   │ q\n", 3},
                            RunsOn{"       x        | y\n----------------+---\n abcdefghijklmn.| y\n.opqrstuvwxyz   |\n", 3},
                            // bars out of line: a line of the table, a Markdown rule
                            RunsOn{" id | name\n----+------\n  1 | Ann\n 22  | Bo\n", 4, 180},
                            RunsOn{"| x | y |\n|-|-|\n| ab | b |\n", 2, 180},
                            // a report wrapped at its line size, its header line's second piece over a
                            // ruler of its own (SQL*Plus); a second table after a count of rows (sqlcmd)
                            RunsOn{"        ID NAME\n---------- ----------\nHIRE_DATE\n---------\n       100 King\n"
                                   "17-JUN-03\n\n1 row selected.\n\n",
                                   3, 181},
                            RunsOn{"Name\n----------\nAnna      \nBob       \n\n(2 rows affected)\n\nCity       Qty\n"
                                   "---------- -----------\nParis                5\n\n(1 rows affected)\n",
                                   6, 182},
                            // or after a reStructuredText table's closing rule
                            RunsOn{"====  ======\nname  note\n====  ======\na     x\n====  ======\n\n====  ======\n"
                                   "name  note\n====  ======\nb     y\n====  ======\n",
                                   5, 182},
                            RunsOn{" id | t \n----+---\n  1 | x\n  2 | p+\n    | q\n(2 rows)\n\n", 4},
                            RunsOn{"+----+---+\n| id | n |\n+====+===+\n|  1 | a |\n+----+---+\n|  2 | c |\n|    | d |\n"
                                   "+----+---+\n",
                                   7},
                            RunsOn{"┌────┬───┐\n│ id │ n │\n├────┼───┤\n│ 1  │ a │\n│    │ b │\n├────┼───┤\n│ 2  │ c │\n"
                                   "└────┴───┘\n",
                                   5}}) {
        SCOPED_TRACE(r.text);
        o.inCharset = Charset::UTF8;
        mirvano_test::writeAll(dir / "in.sdf", r.text);
        const TextRun run = convertBoth((dir / "in.sdf").string(), dir / "out.csv", o);
        EXPECT_EQ(run.analysis.status, AnalysisStatus::Failed);
        EXPECT_EQ(run.analysis.message, r.message);
        EXPECT_EQ(run.analysis.record, r.line);
    }
    // widths given leave the type pass the first to meet such a line: it tells it as well
    o.inLenGiven = true;
    o.inLengths = "10 20 30 40";
    mirvano_test::writeAll(dir / "in.sdf", " id | note  | t \n----+-------+---\n  1 | line1+| x\n    | line2 | \n(1 row)\n\n");
    const TextRun given = convertBoth((dir / "in.sdf").string(), dir / "out.csv", o);
    EXPECT_EQ(given.analysis.message, 179);
    EXPECT_EQ(given.analysis.record, 3);
    o.inLenGiven = false;
    o.inLengths.clear();
    o.inCharset = Charset::ANSI;
    // a bar the ruler does not cross is no table drawn so; a Markdown table written tight reads
    mirvano_test::writeAll(dir / "in.sdf", "id | name\n---------\n1  | Ann\n");
    EXPECT_EQ(convertBoth((dir / "in.sdf").string(), dir / "out.csv", o).output, "\"1  | Ann\"\r\n");
    mirvano_test::writeAll(dir / "in.sdf", "|x  |y |\n|---|--|\n|C++|b+|\n");
    EXPECT_EQ(convertBoth((dir / "in.sdf").string(), dir / "out.csv", o).output, "\"C++\";\"b+\"\r\n");
}

// Tables aligned for a terminal, where a wide East Asian letter takes two cells and a combining
// mark none (psql, column, pandas for East Asian text), are read by those cells; one a writer
// pads by characters (sqlite3's) stays read by characters.
TEST(Loops, ATableAlignedForTheScreenIsReadByItsCells) {
    const auto dir = mirvano_test::temp_dir("sdf-cells");
    Options o = utf8TableOptions();
    o.outCharset = Charset::UTF8;
    const std::string cities = "\"東京都\";\"12.50\";\"2020-01-02\"\r\n\"Berlin\";\"3.25\";\"2021-03-04\"\r\n"
                               "\"大阪\";\"100.00\";\"2022-05-06\"\r\n";
    struct Screen {
        const char* writer;
        std::string text;
        std::string output;
        SdfColumns columns = SdfColumns::Cells;
    };
    const std::vector<Screen> tables = {
        {"psql", " id |  city  | amount \n----+--------+--------\n  1 | 東京都 |   12.5\n  2 | Berlin |   3.25\n"
                 "  3 | 大阪   |  100.0\n(3 rows)\n\n",
         "\"1\";\"東京都\";\"12.50\"\r\n\"2\";\"Berlin\";\"3.25\"\r\n\"3\";\"大阪\";\"100.00\"\r\n"},
        // a wide name over its column: in characters no bar of the box stands under the header's
        {"psql, border 2, unicode lines",
         "┌────┬────────┬────────┐\n│ id │  都市  │ amount │\n├────┼────────┼────────┤\n│  1 │ 東京都 │   12.5 │\n"
         "│ 22 │ 서울   │   3.25 │\n│  3 │        │   -1.0 │\n└────┴────────┴────────┘\n(3 rows)\n\n",
         "\"1\";\"東京都\";\"12.50\"\r\n\"22\";\"서울\";\"3.25\"\r\n\"3\";\"\";\"-1.00\"\r\n"},
        {"psql, border 0", " city  amount    day     \n------ ------ ----------\n東京都   12.5 2020-01-02\n"
                           "Berlin   3.25 2021-03-04\n大阪    100.0 2022-05-06\n(3 rows)\n\n",
         cities},
        {"psql, combining marks", " id |    name    | amount \n----+------------+--------\n"
                                  "  1 | Rene\xCC\x81" "e Cafe\xCC\x81 |   12.5\n  2 | Jose       |   3.25\n(2 rows)\n\n",
         "\"1\";\"Rene\xCC\x81" "e Cafe\xCC\x81\";\"12.50\"\r\n\"2\";\"Jose\";\"3.25\"\r\n"},
        {"pandas, east_asian_width", "  city  amount        day\n東京都   12.50 2020-01-02\nBerlin    3.25 2021-03-04\n"
                                     "  大阪  100.00 2022-05-06\n",
         cities},
        // C's printf pads by bytes: its ruler under a wide name lines up in bytes only, and beside
        // names in ASCII a value of wide letters moves the next one into its run in characters;
        // psql's ruler lines up in bytes by chance where its values stand loose in the runs
        {"printf, padded by bytes, a wide name",
         "都市        amount  day       \n------------  ------  ----------\n東京都      12.50  2020-01-02\n"
         "Berlin          3.25  2021-03-04\n大阪        100.00  2022-05-06\n",
         cities, SdfColumns::Bytes},
        {"printf, padded by bytes, names in ASCII", "b    n                n2\n---  --------------  ---\n"
                                                   "806  값 Ｘ１      595\n197  값 中文 값     \n",
         "\"806\";\"값 Ｘ１\";\"595\"\r\n\"197\";\"값 中文 값\";\"\"\r\n", SdfColumns::Bytes},
        // every line shifted alike, so that their lengths show nothing; a ruler under `Größe`
        {"printf, padded by bytes, every line alike", "City          Label\n------------  ------\nМосква  Paris\n"
                                                      "Москва  Rome\n",
         "\"Москва\";\"Paris\"\r\n\"Москва\";\"Rome\"\r\n", SdfColumns::Bytes},
        // without a ruler: the lines, their last column padded, are as long as the header line in
        // bytes only; in characters "Москва  -1234" would be one text beside an empty column
        {"printf, padded by bytes, no ruler, every line alike", "Code   Country       City \nZed    Москва  -1234\n"
                                                               "Paris  Москва  1    \nTokyo  привет  123  \n",
         "\"Zed\";\"Москва\";\"-1234\"\r\n\"Paris\";\"Москва\";\"1\"\r\n\"Tokyo\";\"привет\";\"123\"\r\n",
         SdfColumns::Bytes},
        {"printf, a ruler under names of letters of two bytes", "Größe  Straße\n-------  --------\nBob      Anna\n"
                                                               "Carl     Main\n",
         "\"Bob\";\"Anna\"\r\n\"Carl\";\"Main\"\r\n", SdfColumns::Bytes},
        // in characters each line's values crowd into the first run, in bytes they fill both
        {"printf, padded by bytes, one blank apart", "Note                  City\n--------------------- ----\n"
                                                    "日本語テキスト 123\n北京市             0\n",
         "\"日本語テキスト\";\"123\"\r\n\"北京市\";\"0\"\r\n", SdfColumns::Bytes},
        // its runs line up in characters too, but the lines end with the ruler in cells only
        {"Python's ljust by east_asian_width, the last column padded",
         "Price      Label  Amount        \n---------- ------ --------------\n2030-11-10 한국어 x             \n",
         "\"2030-11-10\";\"한국어\";\"x\"\r\n"},
        {"psql, border 0, a ruler in line in bytes by chance",
         " b      n      n2 \n--- ---------- ---\n806 값 Ｘ１    595\n197 값 中文 값    \n(2 rows)\n\n",
         "\"806\";\"값 Ｘ１\";\"595\"\r\n\"197\";\"값 中文 값\";\"\"\r\n"},
        // without a ruler: in characters this program's layout reads "北京市朝阳区  42.82" as one
        // text at no cost, but every line is as long as the header line in cells only
        {"R's format, padded by cells, no ruler", "Item          Price Qty\nTen Chars!    93.59   1\n北京市朝阳区  42.82 406\n",
         "\"Ten Chars!\";\"93.59\";\"1\"\r\n\"北京市朝阳区\";\"42.82\";\"406\"\r\n"},
        {"sqlite3, padded by characters", "city    amount  day       \n------  ------  ----------\n東京都     12.5    2020-01-02\n"
                                          "Berlin  3.25    2021-03-04\n大阪      100.0   2022-05-06\n",
         cities, SdfColumns::Characters}};
    for (const Screen& t : tables) {
        SCOPED_TRACE(t.writer);
        mirvano_test::writeAll(dir / "in.sdf", t.text);
        const TextRun run = convertBoth((dir / "in.sdf").string(), dir / "out.csv", o);
        ASSERT_EQ(run.analysis.status, AnalysisStatus::Ok) << run.analysis.message << " line " << run.analysis.record;
        EXPECT_EQ(run.analysis.columns, t.columns);
        EXPECT_EQ(run.output, t.output);
    }
    // a box whose head only cells line up, a line of which its writer drew with another count of
    // cells (psql gives ✅ one), is refused with that line, not read as one column of whole lines
    mirvano_test::writeAll(dir / "in.sdf", "+------+---+\n| 名前 | n |\n+------+---+\n| ✅   | 1 |\n| ab   | 2 |\n"
                                           "+------+---+\n(2 rows)\n\n");
    const TextRun refused = convertBoth((dir / "in.sdf").string(), dir / "out.csv", o);
    EXPECT_EQ(refused.analysis.status, AnalysisStatus::Failed);
    EXPECT_EQ(refused.analysis.message, 180);
    EXPECT_EQ(refused.analysis.record, 4);
    // in UTF-16
    o.inCharset = Charset::UTF16;
    const std::u16string wide = u" id |  city  | amount \n----+--------+--------\n  1 | 東京都 |   12.5\n  2 | Berlin |   3.25\n";
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : wide) bytes += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    mirvano_test::writeAll(dir / "in.sdf", bytes);
    EXPECT_EQ(convertBoth((dir / "in.sdf").string(), dir / "out.csv", o).output,
              "\"1\";\"東京都\";\"12.50\"\r\n\"2\";\"Berlin\";\"3.25\"\r\n");
}

namespace {

// A word of one to `longest` letters, or digits not starting with 0.
std::string randomWord(std::mt19937& rnd, int longest, bool digits) {
    const auto pick = [&](int n) { return static_cast<int>(rnd() % static_cast<unsigned>(n)); };
    std::string w;
    const int n = 1 + pick(longest);
    for (int i = 0; i < n; ++i) w += static_cast<char>(digits ? (i ? '0' : '1') + pick(i ? 10 : 9) : 'a' + pick(26));
    return w;
}

// Python's str.center: the odd blank goes to the left where the width is odd.
std::string centred(const std::string& v, size_t width) {
    const size_t pad = width - v.size();
    const size_t left = pad / 2 + (pad & width & 1);
    return std::string(left, ' ') + v + std::string(pad - left, ' ');
}

// A generated table's text: each column's cells centred (mode 0), indented by the column's
// indent (1; not the header word), right-aligned (2) or flush left under a header word indented
// so (3) in its width, `gap` blanks apart, trailing blanks dropped.
std::string sdfText(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& values,
                    const std::vector<size_t>& width, const std::vector<int>& mode, const std::vector<int>& indent,
                    int gap) {
    const auto line = [&](const std::vector<std::string>& cells, bool isHeader) {
        std::string out;
        for (size_t c = 0; c < cells.size(); ++c) {
            if (c) out += std::string(static_cast<size_t>(gap), ' ');
            const std::string& v = cells[c];
            const auto w = static_cast<int64_t>(width[c]);
            if (mode[c] == 0) out += centred(v, width[c]);
            else if (mode[c] == 1) out += rt::PadR(std::string(isHeader ? 0 : static_cast<size_t>(indent[c]), ' ') + v, w);
            else if (mode[c] == 3) out += rt::PadR(std::string(isHeader ? static_cast<size_t>(indent[c]) : 0, ' ') + v, w);
            else out += rt::PadL(v, w);
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out + "\r\n";
    };
    std::string text = line(header, true);
    for (const auto& row : values) text += line(row, false);
    return text;
}

// A generated SDF table with a header line, converted in sequence and in blocks: true where
// it is read with every value as written, false where it is refused with a line of its data and
// why: no reading keeps every value whole (message 151), or two do (144, with the field and
// the two columns it may start at); any other reading fails the test.
bool sdfTableReadAsWritten(const fs::path& in, const std::string& text,
                           const std::vector<std::vector<std::string>>& values, bool blankSeparated) {
    mirvano_test::writeAll(in, text);
    SCOPED_TRACE(in.string() + "\n" + text);
    Options o;
    o.inFormat = Format::SDF;
    o.inHeader = true;
    o.inBlank = blankSeparated;
    const TextRun run = convertBoth(in.string(), in.parent_path() / "out.csv", o);
    if (run.analysis.status != AnalysisStatus::Ok) {
        EXPECT_TRUE(run.analysis.message == 151 || run.analysis.message == 144) << run.analysis.message;
        EXPECT_GT(run.analysis.record, 1);
        EXPECT_LE(run.analysis.record, static_cast<long>(values.size()) + 1);
        if (run.analysis.message == 144) {
            EXPECT_NE(text.substr(0, text.find('\r')).find(" " + run.analysis.field), std::string::npos) << run.analysis.field;
            EXPECT_GT(run.analysis.first, 1);
            EXPECT_LT(run.analysis.first, run.analysis.second);
        }
        return false;
    }
    std::string expected;
    for (const auto& row : values) {
        for (size_t c = 0; c < row.size(); ++c) expected += (c ? ";\"" : "\"") + row[c] + "\"";
        expected += "\r\n";
    }
    EXPECT_EQ(run.output, expected);
    return true;
}

}  // namespace

// Tables as report writers set them: values of one to three words centred under their column
// (as Python's str.center centres them, the header word too), indented, or right-aligned. Each
// is read, in sequence and in blocks, with every value as it was written, or refused with the
// line that shows why (message 151); never read with a value cut. MIRVANO_DIFF_SEED chooses
// another seed to explore.
TEST(Loops, SdfTablesOfCentredIndentedAndRightAlignedValuesReadWhole) {
    const auto dir = mirvano_test::temp_dir("sdf-aligned");
    const char* chosen = std::getenv("MIRVANO_DIFF_SEED");  // another seed to explore
    std::mt19937 rnd(chosen ? static_cast<unsigned>(std::atoi(chosen)) : 41u);
    const auto pick = [&](int n) { return static_cast<int>(rnd() % static_cast<unsigned>(n)); };
    const auto word = [&](bool digits) { return randomWord(rnd, 6, digits); };
    int read = 0, refused = 0;
    for (int table = 0; table < 180; ++table) {
        const int mode = table % 3;  // centred, indented, right-aligned
        const int columns = 2 + pick(3), rows = 2 + pick(5), gap = 1 + pick(2), indent = 1 + pick(3);
        std::vector<std::string> header(static_cast<size_t>(columns));
        std::vector<std::vector<std::string>> values(static_cast<size_t>(rows), std::vector<std::string>(header.size()));
        std::vector<size_t> width(header.size());
        for (size_t c = 0; c < header.size(); ++c) {
            header[c] = "C" + std::to_string(c) + std::string(static_cast<size_t>(pick(5)), 'X');
            const bool digits = pick(3) == 0;
            for (auto& row : values) {
                row[c] = word(digits);
                for (int w = pick(3); w > 0; --w) row[c] += " " + word(digits);
                width[c] = std::max(width[c], row[c].size() + (mode == 1 ? static_cast<size_t>(indent) : 0));
            }
            width[c] = std::max(width[c], header[c].size()) + static_cast<size_t>(pick(3));
        }
        const std::string text = sdfText(header, values, width, std::vector<int>(header.size(), mode),
                                         std::vector<int>(header.size(), indent), gap);
        if (sdfTableReadAsWritten(dir / ("t" + std::to_string(table) + ".sdf"), text, values, gap == 1))
            ++read;
        else
            ++refused;
    }
    // Most tables tell their columns; a refusal is the exception.
    EXPECT_GT(read, 4 * refused) << read << " read, " << refused << " refused";
}

// Tables whose columns are each centred (as Python's str.center centres values and header
// word in one width), flush left, indented either way or right-aligned, with room to spare.
// Of one-word values at least two blanks apart, whatever the words, the blanks between the
// columns tell them apart: every table is read with every value as written, in sequence and in
// blocks (the first a report of three centred columns whose one long word reaches over the
// next column's header word), also where one column is empty in every line. Of values of
// several words, one to three blanks apart, each is read as written or refused with a line and
// why, never read with a value cut.
// MIRVANO_DIFF_SEED chooses another seed to explore.
TEST(Loops, SdfTablesAlignedEveryWayReadWholeOrAreRefusedWithALine) {
    const auto dir = mirvano_test::temp_dir("sdf-one-word");
    const std::vector<std::string> c3 = {"C0", "C1", "C2"};
    EXPECT_TRUE(sdfTableReadAsWritten(dir / "report.sdf",
                                      sdfText(c3, {{"Oberammergau", "Rom", "Oberammergau"}}, {16, 16, 16}, {0, 0, 0},
                                              {0, 0, 0}, 2),
                                      {{"Oberammergau", "Rom", "Oberammergau"}}, false));
    const char* chosen = std::getenv("MIRVANO_DIFF_SEED");
    std::mt19937 rnd(chosen ? static_cast<unsigned>(std::atoi(chosen)) : 16u);
    const auto pick = [&](int n) { return static_cast<int>(rnd() % static_cast<unsigned>(n)); };
    int read = 0, refused = 0;
    for (int table = 0; table < 600; ++table) {
        const bool emptied = table >= 480;  // one column without a value in any line
        const bool oneWord = table < 240 || emptied;
        const size_t n = static_cast<size_t>(2 + pick(4));
        const int rows = 1 + pick(5), gap = oneWord ? 2 + pick(2) : 1 + pick(3);
        std::vector<std::string> header(n);
        std::vector<int> mode(n), indent(n);
        std::vector<std::vector<std::string>> values(static_cast<size_t>(rows), std::vector<std::string>(n));
        std::vector<size_t> width(n);
        for (size_t c = 0; c < n; ++c) {
            header[c] = "C" + std::to_string(c) + std::string(static_cast<size_t>(pick(6)), 'X');
            mode[c] = table < 80 ? 0 : pick(4);
            indent[c] = mode[c] == 1 || mode[c] == 3 ? pick(4) : 0;
            const bool digits = pick(3) == 0;
            for (auto& row : values) {
                row[c] = randomWord(rnd, oneWord ? 12 : 6, digits);
                for (int w = oneWord ? 0 : pick(3); w > 0; --w) row[c] += " " + randomWord(rnd, 6, digits);
            }
            if (emptied && c == n - 1) {
                const auto e = static_cast<size_t>(pick(static_cast<int>(n)));
                for (auto& row : values) row[e].clear();
            }
            for (const auto& row : values) width[c] = std::max(width[c], row[c].size() + (mode[c] == 1 ? static_cast<size_t>(indent[c]) : 0));
            width[c] = std::max(width[c], header[c].size() + (mode[c] == 3 ? static_cast<size_t>(indent[c]) : 0)) +
                       static_cast<size_t>(pick(6));
        }
        const bool whole = sdfTableReadAsWritten(dir / ("t" + std::to_string(table) + ".sdf"),
                                                 sdfText(header, values, width, mode, indent, gap), values, pick(2) == 0);
        EXPECT_TRUE(whole || !oneWord) << "table " << table << " of one-word values refused";
        (whole ? read : refused) += !oneWord;
    }
    EXPECT_GT(read, 2 * refused) << read << " read, " << refused << " refused";
}

// Tables whose columns each take an alignment of their own (centred, indented or flush left,
// right-aligned), one or two blanks apart, values of one to three words: each is read with
// every value as written, in sequence and in blocks, or refused with a line (message 151 or 144) where
// the lines leave two readings or none; never read otherwise. MIRVANO_DIFF_SEED chooses another
// seed to explore.
TEST(Loops, SdfTablesOfMixedAlignmentsReadAsWrittenOrRefused) {
    const auto dir = mirvano_test::temp_dir("sdf-mixed");
    const char* chosen = std::getenv("MIRVANO_DIFF_SEED");
    std::mt19937 rnd(chosen ? static_cast<unsigned>(std::atoi(chosen)) : 27u);
    const auto pick = [&](int n) { return static_cast<int>(rnd() % static_cast<unsigned>(n)); };
    const auto word = [&](bool digits) { return randomWord(rnd, 5, digits); };
    int read = 0, refused = 0;
    for (int table = 0; table < 150; ++table) {
        const int columns = 2 + pick(3), rows = 2 + pick(3), gap = 1 + pick(2);
        const size_t n = static_cast<size_t>(columns);
        std::vector<std::string> header(n);
        std::vector<int> mode(n), indent(n);  // 0 centred, 1 indented or flush left, 2 right-aligned
        std::vector<std::vector<std::string>> values(static_cast<size_t>(rows), std::vector<std::string>(n));
        std::vector<size_t> width(n);
        for (size_t c = 0; c < n; ++c) {
            header[c] = "C" + std::to_string(c) + std::string(static_cast<size_t>(pick(4)), 'X');
            mode[c] = pick(3);
            indent[c] = mode[c] == 1 ? pick(3) : 0;
            const bool digits = pick(2) == 0;
            for (auto& row : values) {
                row[c] = word(digits);
                for (int w = pick(3); w > 0; --w) row[c] += " " + word(digits);
                width[c] = std::max(width[c], row[c].size() + static_cast<size_t>(indent[c]));
            }
            width[c] = std::max(width[c], header[c].size()) + static_cast<size_t>(pick(2));
        }
        const std::string text = sdfText(header, values, width, mode, indent, gap);
        if (sdfTableReadAsWritten(dir / ("t" + std::to_string(table) + ".sdf"), text, values, gap == 1))
            ++read;
        else
            ++refused;
    }
    // Columns of their own alignments leave two readings more often; still most are told.
    EXPECT_GT(read, refused) << read << " read, " << refused << " refused";
}

// A value that begins with a line break or the separator leaves its quote alone at the end of
// a line; where such a frame runs on past 1 MiB, the run stops with the line it opened on, as
// for any frame that long, and never reads the quote as a ditto mark with the value's lines
// made records of their own, nor tells it as records of other field counts.
TEST(Loops, AFrameOpenedByALoneQuoteThatRunsPast1MiBIsToldAsTooLong) {
    const auto dir = mirvano_test::temp_dir("lone-quote-long-frame");
    std::string lines;
    while (lines.size() < kMaxLineBytes + 1000) lines += std::string(1000, 'y') + "\r\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a value that begins with a line break", "A;B\r\n1;\"\r\n" + lines + "\"\r\n2;y\r\n"},
        {"a value that begins with the separator", "A;B\r\n1;\";\r\n" + lines + "\"\r\n2;y\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path in = dir / "in.csv";
        mirvano_test::writeAll(in, c.text);
        Options o;
        o.inHeader = true;
        o.inFrameText = true;
        const TextRun run = convertBoth(in.string(), dir / "out.csv", o);
        EXPECT_EQ(run.analysis.message, 92);
        EXPECT_EQ(run.analysis.record, 2);
    }
}

// Where a column's value of several words may begin left of its word, the words between two
// columns can belong to either when the columns are one blank apart or a left or right
// column's values reach over single blanks: "12 345 Bad Oberammergau" may be "12 345 Bad" and
// "Oberammergau" or "12 345" and "Bad Oberammergau", "84044 3 503 429" "84044 3" and
// "503 429" or "84044" and "3 503 429", either boundary keeping every value whole. Such a
// table is refused with the line that shows the two readings, the field and both columns it
// may begin in (message 144), as the README promises, never read one way with success. Where
// only one of them leaves each value of several words one blank from another flush or
// right-aligned under its word, the words tell the boundary.
TEST(Loops, SdfBoundariesWithTwoReadingsAreRefused) {
    const auto dir = mirvano_test::temp_dir("sdf-two-readings");
    const struct {
        const char* text;
        long line;
        int message = 151;  // 151: no reading keeps every value whole; 144: two do
        const char* field = "";
        int first = 0, second = 0;  // 144: the columns the field may begin in
        const char* csv = nullptr;  // where the words tell the boundary: the output
    } cases[] = {
        // "Bad Oberammergau" one blank from "12 345" lies off CITY's letters; "12 345 Bad" is
        // flush under AMOUNT
        {"N  AMOUNT      CITY\r\n1  12 345 Bad Oberammergau\r\n2  67 890     Bonn\r\n", 0, 0, "", 0, 0,
         "\"1\";\"12 345 Bad\";\"Oberammergau\"\r\n\"2\";\"67 890\";\"Bonn\"\r\n"},
        {" LAHHB   EXMPA       HNRXTZO\r\n 84044 3 503 429\r\n 62759 4 044 956\r\n", 2, 144, "EXMPA", 8, 10},
        // "Oberammergau Bert" one blank from "Los" lies off QAQDEKXKZ's letters; "Los
        // Oberammergau Bert" stands centred as "Main la" does
        {"BJ     KNJKLIKXX       QAQDEKXKZ\r\n61875  6 110 681 Los Oberammergau Bert\r\n67644  4 227 491        Main la\r\n",
         0, 0, "", 0, 0,
         "\"61875\";\"6 110 681\";\"Los Oberammergau Bert\"\r\n\"67644\";\"4 227 491\";\"Main la\"\r\n"},
        // "Rom" lies between the two header words, beside no other value: it may be a name or a city.
        {"   NAME        CITY\r\n   Anna\r\n               Bonn\r\n        Rom\r\n", 4, 144, "CITY", 9, 16},
        // Beside a column empty in every line, words one blank apart: "la" may be Q2's, or the
        // first word of a value centred under NAME3 with Q2 empty.
        {"Q2      NAME3          Q4\r\n        Jerome      15979.57\r\n     la Bert Toelz    82305\r\n", 3, 144, "NAME3",
         6, 9},
        // ... "U" ORT5's, or the first word of a value right-aligned under AMOUNT6 with ORT5 empty
        {"    X0  BETRAG1      CITY2  AMOUNT3  ORT4  ORT5             AMOUNT6\r\n"
         "    de    11006  Toelz Lodz       x   Are             U Lodz Jerome\r\n"
         "Strasse    4223                  de   van        Orsted Angeles Are\r\n",
         2, 144, "AMOUNT6", 50, 57},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const fs::path in = dir / "in.sdf";
        mirvano_test::writeAll(in, c.text);
        Options o;
        o.inFormat = Format::SDF;
        o.inHeader = true;
        o.inFrameText = true;
        const TextRun run = convertBoth(in.string(), dir / "out.csv", o);
        EXPECT_EQ(run.analysis.message, c.message) << run.output;
        if (c.csv) {
            EXPECT_EQ(run.output, c.csv);
        }
        EXPECT_EQ(run.analysis.record, c.line);
        EXPECT_EQ(run.analysis.field, c.field);
        EXPECT_EQ(run.analysis.first, c.first);
        EXPECT_EQ(run.analysis.second, c.second);
    }
}

// A centred first column beside a column that is empty in one line: "Anna Main la" centred
// over "Los" under MFKMBKCF, then RAGGWL empty there and "152" under it in the next line. The
// alignments alone would cut at column 10 and put "la" into RAGGWL; the one reading that keeps
// every value whole, each boundary in columns blank in every line, reads the table as written.
TEST(Loops, ACentredValueBesideAnEmptyColumnIsReadWhole) {
    const auto dir = mirvano_test::temp_dir("sdf-centred-beside-empty");
    const fs::path in = dir / "in.sdf";
    mirvano_test::writeAll(in,
                           "  MFKMBKCF   RAGGWL        UCK     TTYVXMGW CAVRNP\r\n"
                           "Anna Main la         3 754 734      Anna       943\r\n"
                           "    Los       152    2 740 697      Angeles    521\r\n");
    Options o;
    o.inFormat = Format::SDF;
    o.inHeader = true;
    o.inFrameText = true;
    const TextRun run = convertBoth(in.string(), dir / "out.csv", o);
    ASSERT_EQ(run.analysis.status, AnalysisStatus::Ok) << run.analysis.message << " " << run.analysis.record;
    EXPECT_EQ(run.output,
              "\"Anna Main la\";\"\";\"3 754 734\";\"Anna\";\"943\"\r\n"
              "\"Los\";\"152\";\"2 740 697\";\"Angeles\";\"521\"\r\n");
}

// DISABLED: fails. Two ditto marks side by side (`Bert;";";2`: the same city, the same
// country) are read as one framed value ";", because the frame closes on its line before a
// separator: the record is one field short, "2" moves into the country's column and the run
// succeeds without a warning, though reading both quotes as data gives the whole record.
TEST(Loops, DISABLED_TwoDittoMarksSideBySideKeepTheRecordWhole) {
    const auto dir = mirvano_test::temp_dir("two-dittos");
    const fs::path in = dir / "in.csv";
    mirvano_test::writeAll(in, "NAME;CITY;COUNTRY;N\r\nAnna;Bonn;DE;1\r\nBert;\";\";2\r\n");
    Options o;
    o.inHeader = true;
    o.inFrameText = true;
    const TextRun run = convertBoth(in.string(), dir / "out.csv", o);
    ASSERT_EQ(run.analysis.status, AnalysisStatus::Ok);
    EXPECT_EQ(run.output, "\"Anna\";\"Bonn\";\"DE\";\"1\"\r\n\"Bert\";\"'\";\"'\";\"2\"\r\n");
}
