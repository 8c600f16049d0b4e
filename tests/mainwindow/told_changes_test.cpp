// What an output keeps and what it tells: a new dBase table made from a table of another
// alphabet keeps its letters, and every character of a text value that reaches the output as
// another character is counted in the warning that ends the run. Run through the built
// program as a batch, read back with dbfread, GDAL and Python's csv module.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "batch_util.h"
#include "dbf_bytes.h"
#include "test_env.h"

namespace fs = std::filesystem;
using batch_test::command;
using batch_test::Keys;
using batch_test::operator+;
using batch_test::runBatch;
using batch_test::settings;
using mirvano_test::readAll;
using mirvano_test::writeAll;

namespace {

// The records as dbfread reads them, in the code page the table's language-driver byte names.
std::string dbfreadOwn(const fs::path& table) {
    return command("/usr/bin/python3 -c \"import dbfread,sys\n"
                   "print([list(r.values()) for r in dbfread.DBF(sys.argv[1])])\" '" +
                   table.string() + "'");
}

// The values of field NAME as GDAL reads them, one a line.
std::string ogrNames(const fs::path& table) {
    return command("ogrinfo -q -al '" + table.string() + "' | sed -n 's/^  NAME (String) = //p'");
}

const Keys kDbaseIn = {{"FileFormatIn", "dbf"}, {"CharacterSetIn", "ansi"}};

}  // namespace

// A table of Cyrillic (1251, 866) or Greek (1253) letters converted to a new dBase table of
// the same family (a Windows page for ANSI, a DOS page for OEM) takes the input's code page:
// every letter keeps, and the run ends without a warning. A new table of the other family
// cannot hold them: it is made in the family's own page, the letters become "?", and the
// run's last word is the warning that counts them.
TEST(ToldChanges, ANewTableTakesTheCodePageOfItsInput) {
    if (!batch_test::ready() || !batch_test::haveOgrinfo()) GTEST_SKIP() << "the program, dbfread or GDAL is missing";
    const auto dir = mirvano_test::temp_dir("told-codepage");
    const std::vector<dbf_bytes::Field> fields = {{"NAME", 'C', 4, 0}};
    const std::string ivan = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", athens = "\xCE\x91\xCE\xB8\xCE\xB7\xCE\xBD";
    const struct {
        const char* name;
        unsigned char ldid;
        const char* bytes;  // the record's NAME in the table's code page
        const char* charset;
        unsigned char outLdid;
        std::string names;  // as dbfread and GDAL read the output, in UTF-8
        bool warns;
    } cases[] = {
        {"ru1251", 0xC9, "\xC8\xE2\xE0\xED", "ansi", 0xC9, ivan, false},
        {"el1253", 0xCB, "\xC1\xE8\xE7\xED", "ansi", 0xCB, athens, false},
        {"ru866", 0x65, "\x88\xA2\xA0\xAD", "ascii", 0x65, ivan, false},
        {"ru866toansi", 0x65, "\x88\xA2\xA0\xAD", "ansi", 0x03, "????", true},
        {"ru1251tooem", 0xC9, "\xC8\xE2\xE0\xED", "ascii", 0x02, "????", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path in = dir / (std::string(c.name) + ".dbf"), out = dir / (std::string(c.name) + "_out.dbf");
        writeAll(in, dbf_bytes::table(0x03, c.ldid, fields, {std::string(" ") + c.bytes}));
        writeAll(dir / "job.mcf", settings(kDbaseIn + Keys{{"FileFormatOut", "dbf"}, {"CharacterSetOut", c.charset}}));
        fs::remove(out);
        EXPECT_EQ(runBatch(dir, in.filename().string(), out.filename().string(), (dir / "job.mcf").string()), 0);
        const std::string log = readAll(dir / "log");
        EXPECT_EQ(static_cast<unsigned char>(readAll(out)[29]), c.outLdid);
        EXPECT_EQ(dbfreadOwn(out), "[['" + c.names + "']]\n");
        EXPECT_EQ(ogrNames(out), c.names + "\n");
        const size_t warning = log.find("warning: 4 characters were replaced in the output file");
        EXPECT_EQ(warning != std::string::npos, c.warns) << log;
        // The warning is the run's last word.
        if (c.warns) EXPECT_EQ(log.find('\n', warning), log.size() - 1) << log;
    }
}

// Characters of text values that the output writes as other characters are counted, each
// once, in the warning that ends the run: a double quote inside a framed value made an
// apostrophe (an inch mark, JSON, typographic quotes that OEM writes as double quotes), a
// separator made a blank in an unframed value (a low comma that OEM writes as a comma
// included), a character the code page lacks. Trimming, number and date formatting are no
// such change. Python's csv module reads every line back as the fields written.
TEST(ToldChanges, ReplacedCharactersAreCounted) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program or dbfread is missing";
    const auto dir = mirvano_test::temp_dir("told-replaced");
    const Keys csvIn = {{"FileFormatIn", "csv"},    {"CharacterSetIn", "ansi"},    {"DecimalSeparatorIn", "comma"},
                        {"CsvSeparatorIn", "semi"}, {"CsvFieldFrameIn", "string"}, {"HeaderLineIn", "yes"}};
    const Keys csvOut = {{"FileFormatOut", "csv"}, {"DecimalSeparatorOut", "dot"}, {"HeaderLineOut", "no"}};
    const struct {
        const char* what;
        std::string input;  // the records of the CSV input behind its header "NAME;N"
        Keys keys;
        std::string output;
        int count, line;  // the warning's count and first line; 0: no warning
    } cases[] = {
        {"inch mark, framed", "\"3,5\"\" disk\";1\r\n", {{"CsvFieldFrameOut", "string"}, {"CsvSeparatorOut", "semi"}, {"CharacterSetOut", "ansi"}},
         "\"3,5' disk\";1\r\n", 1, 2},
        {"JSON, framed", "ok;2\r\n\"{\"\"a\"\":1}\";1\r\n", {{"CsvFieldFrameOut", "string"}, {"CsvSeparatorOut", "semi"}, {"CharacterSetOut", "ansi"}},
         "\"ok\";2\r\n\"{'a':1}\";1\r\n", 2, 3},
        {"typographic quotes to OEM, framed", "\x84Zitat\x93;1\r\n", {{"CsvFieldFrameOut", "string"}, {"CsvSeparatorOut", "semi"}, {"CharacterSetOut", "ascii"}},
         "\"'Zitat'\";1\r\n", 2, 2},
        {"separator, unframed", "\"a;b\";1\r\n", {{"CsvFieldFrameOut", "no"}, {"CsvSeparatorOut", "semi"}, {"CharacterSetOut", "ansi"}},
         "a b;1\r\n", 1, 2},
        {"low comma to OEM, unframed", "a\x82 b;1\r\n", {{"CsvFieldFrameOut", "no"}, {"CsvSeparatorOut", "comma"}, {"CharacterSetOut", "ascii"}},
         "a  b,1\r\n", 1, 2},
        {"letter OEM lacks", "\x80 5;1\r\n", {{"CsvFieldFrameOut", "no"}, {"CsvSeparatorOut", "semi"}, {"CharacterSetOut", "ascii"}},
         "? 5;1\r\n", 1, 2},
        {"trimmed, numbers and quotes unframed", "  x  ;1,50\r\n\"say \"\"hi\"\"\";2\r\n",
         {{"CsvFieldFrameOut", "no"}, {"CsvSeparatorOut", "semi"}, {"CharacterSetOut", "ansi"}},
         "x;1.50\r\nsay \"hi\";2.00\r\n", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const batch_test::Converted r =
            batch_test::convert(dir, "in.csv", "NAME;N\r\n" + c.input, "out.csv", settings(c.keys + csvOut, csvIn));
        EXPECT_EQ(r.status, 0) << r.log;
        const std::string out = readAll(dir / "out.csv");
        EXPECT_EQ(out, c.output);
        const std::string warning = "warning: " + std::to_string(c.count) + " characters were replaced in the output file";
        const size_t at = r.log.find(warning);
        if (c.count == 0) {
            EXPECT_EQ(r.log.find("warning:"), std::string::npos) << r.log;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << r.log;
        EXPECT_NE(r.log.find("the first in line " + std::to_string(c.line) + " of ", at), std::string::npos) << r.log;
        // Python's csv module reads each line as two fields, the first one as written.
        const char sep = c.output.find(';') != std::string::npos ? ';' : ',';
        EXPECT_EQ(command(std::string("/usr/bin/python3 -c \"import csv,sys\n"
                                      "print(all(len(r)==2 for r in csv.reader(open(sys.argv[1],encoding='latin-1'),delimiter='") +
                                  sep + "')))\" '" + (dir / "out.csv").string() + "'"),
                  "True\n");
    }

    // A dBase input's text goes the same way: its double quotes, counted by the record.
    writeAll(dir / "q.dbf", dbf_bytes::table(0x03, 0x03, {{"NAME", 'C', 8, 0}}, {" plain   ", " 12\" x   "}));
    writeAll(dir / "job.mcf", settings(kDbaseIn + Keys{{"CsvFieldFrameOut", "string"}, {"CsvSeparatorOut", "semi"},
                                                       {"CharacterSetOut", "ansi"}} + csvOut));
    EXPECT_EQ(runBatch(dir, "q.dbf", "q.csv", (dir / "job.mcf").string()), 0);
    EXPECT_EQ(readAll(dir / "q.csv"), "\"plain\"\r\n\"12' x\"\r\n");
    EXPECT_NE(readAll(dir / "log").find("warning: 1 characters were replaced in the output file (missing from its "
                                        "character set, or a quote, separator or line break inside a value), the first in record 2 of "),
              std::string::npos)
        << readAll(dir / "log");
}

// A byte the table's code page leaves undefined (0xAA in Greek 1253) has no character: a
// UTF-8 or UTF-16 output writes U+FFFD for it, an ANSI output "?", and each is counted in the
// warning that names the record of the first, as every other character replaced; the Greek
// letter beside it keeps in a Unicode output and is counted where ANSI lacks it.
TEST(ToldChanges, BytesTheTablesCodePageLeavesUndefinedAreCountedInEveryOutput) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program or dbfread is missing";
    const auto dir = mirvano_test::temp_dir("told-undefined");
    writeAll(dir / "el.dbf", dbf_bytes::table(0x03, 0xCB, {{"NAME", 'C', 4, 0}}, {" Anna", " \xC1\xAA  ", " \xAA\xAAx "}));
    const std::string replacement = "\xEF\xBF\xBD", alpha = "\xCE\x91";
    const std::string utf8 = "Anna\r\n" + alpha + replacement + "\r\n" + replacement + replacement + "x\r\n";
    const std::string utf16("A\0n\0n\0a\0\r\0\n\0\x91\x03\xFD\xFF\r\0\n\0\xFD\xFF\xFD\xFFx\0\r\0\n\0", 30);
    const struct {
        const char* charset;
        bool filter;  // a record filter, which reads the text in UTF-8 whatever the output
        std::string output;
        int count;
    } cases[] = {
        {"utf8", false, utf8, 3},   {"unicode", false, utf16, 3},
        {"ansi", false, "Anna\r\n??\r\n??x\r\n", 4},
        {"utf8", true, utf8, 3},    {"unicode", true, utf16, 3},
        {"ansi", true, "Anna\r\n??\r\n??x\r\n", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.charset) + (c.filter ? " filtered" : ""));
        writeAll(dir / "job.mcf", settings(kDbaseIn + Keys{{"FileFormatOut", "csv"}, {"CharacterSetOut", c.charset},
                                                           {"CsvFieldFrameOut", "no"}, {"CsvSeparatorOut", "semi"},
                                                           {"HeaderLineOut", "no"},
                                                           {"RecordFilterUse", c.filter ? "yes" : "no"},
                                                           {"RecordFilterPhrase", "NAME <> 'zz'"}}));
        fs::remove(dir / "el.csv");
        EXPECT_EQ(runBatch(dir, "el.dbf", "el.csv", (dir / "job.mcf").string()), 0);
        EXPECT_EQ(readAll(dir / "el.csv"), c.output);
        const std::string log = readAll(dir / "log");
        EXPECT_NE(log.find("warning: " + std::to_string(c.count) +
                           " characters were replaced in the output file (missing from its character set, or a quote, "
                           "separator or line break inside a value), the first in record 2 of "),
                  std::string::npos)
            << log;
    }
}

// Bytes of a UTF-8 text input that are not UTF-8 (a byte 0xFF, a sequence cut short, an
// overlong one) and lone surrogates of a UTF-16 input have no character: a UTF-16 output
// writes U+FFFD for each maximal ill-formed sequence, an ANSI, OEM or dBase output "?", and
// each is counted in the warning that names the line of the first, once (a U+FFFD the input
// holds as a character is no replacement in UTF-16); only a record that reaches the output
// counts. A UTF-8 output takes a UTF-8 input's bytes as they stand, and so no warning; a UTF-16
// input's lone surrogates it writes as U+FFFD, counted.
TEST(ToldChanges, BytesOfAUnicodeInputWithNoCharacterAreCountedWhereReplaced) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program or dbfread is missing";
    const auto dir = mirvano_test::temp_dir("told-not-utf8");
    auto utf16 = [](std::u16string_view text) {
        std::string bytes;
        for (const char16_t u : text) bytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
        return bytes;
    };
    // Line by line: well-formed, 0xFF, E2 82 cut short and C0 80 overlong (one U+FFFD and two),
    // and a U+FFFD of the input with a letter ANSI has.
    const std::vector<std::string> names = {"ok", "A\xFF" "B", "\xE2\x82x\xC0\x80", "\xC3\xBC\xEF\xBF\xBD"};
    std::string csv = "NAME;N\r\n", sdf;
    for (size_t i = 0; i < names.size(); ++i) {
        csv += names[i] + ";" + std::to_string(i + 2) + "\r\n";
        sdf += names[i] + "\r\n";
    }
    // In UTF-16: a lone high surrogate, a lone low one and a high one before a whole pair.
    const std::u16string wide = u"NAME;N\r\nok;2\r\nA\xD800" u"B;3\r\n\xDC00\xD800\U0001F600;4\r\n\u00FC\uFFFD;5\r\n";
    const Keys csvIn = {{"FileFormatIn", "csv"},    {"CharacterSetIn", "utf8"},    {"DecimalSeparatorIn", "dot"},
                        {"CsvSeparatorIn", "semi"}, {"CsvFieldFrameIn", "string"}, {"HeaderLineIn", "yes"}};
    const Keys sdfIn = {{"FileFormatIn", "sdf"}, {"CharacterSetIn", "utf8"},  {"DecimalSeparatorIn", "dot"},
                        {"HeaderLineIn", "no"},  {"SdfOptiBlankIn", "no"},    {"FieldLengthsIn", "no"}};
    const Keys csvOut = {{"FileFormatOut", "csv"}, {"CsvFieldFrameOut", "no"}, {"CsvSeparatorOut", "semi"},
                         {"HeaderLineOut", "no"}};
    const Keys dbfOut = {{"FileFormatOut", "dbf"}};
    const Keys unicodeIn = {{"CharacterSetIn", "unicode"}};
    const std::u16string unicodeOut = u"ok;2\r\nA\uFFFDB;3\r\n\uFFFD\uFFFD\U0001F600;4\r\n\u00FC\uFFFD;5\r\n";
    enum Input { Csv, Sdf, Csv16 };
    const struct {
        const char* what;
        Input input;
        Keys keys;
        const char* blocks;  // MIRVANO_BLOCK_BYTES: the records read on workers
        std::string output;  // the output's bytes; for a table, its records as dbfread reads them
        int count, line;     // the warning's count and first line; 0: no warning
    } cases[] = {
        {"CSV to UTF-16", Csv, {{"CharacterSetOut", "unicode"}}, nullptr,
         utf16(u"ok;2\r\nA\uFFFDB;3\r\n\uFFFDx\uFFFD\uFFFD;4\r\n\u00FC\uFFFD;5\r\n"), 4, 3},
        {"CSV to UTF-16 on workers", Csv, {{"CharacterSetOut", "unicode"}}, "16",
         utf16(u"ok;2\r\nA\uFFFDB;3\r\n\uFFFDx\uFFFD\uFFFD;4\r\n\u00FC\uFFFD;5\r\n"), 4, 3},
        {"CSV to UTF-16, a filter rejects line 3", Csv,
         {{"CharacterSetOut", "unicode"}, {"RecordFilterUse", "yes"}, {"RecordFilterPhrase", "N <> 3"}}, nullptr,
         utf16(u"ok;2\r\n\uFFFDx\uFFFD\uFFFD;4\r\n\u00FC\uFFFD;5\r\n"), 3, 4},
        {"SDF to UTF-16", Sdf, {{"CharacterSetOut", "unicode"}}, nullptr,
         utf16(u"ok\r\nA\uFFFDB\r\n\uFFFDx\uFFFD\uFFFD\r\n\u00FC\uFFFD\r\n"), 4, 2},
        {"CSV to ANSI", Csv, {{"CharacterSetOut", "ansi"}}, nullptr, "ok;2\r\nA?B;3\r\n?x?" "?;4\r\n\xFC?;5\r\n", 5, 3},
        {"CSV to OEM", Csv, {{"CharacterSetOut", "ascii"}}, nullptr, "ok;2\r\nA?B;3\r\n?x?" "?;4\r\n\x81?;5\r\n", 5, 3},
        {"SDF to ANSI", Sdf, {{"CharacterSetOut", "ansi"}}, nullptr, "ok\r\nA?B\r\n?x?" "?\r\n\xFC?\r\n", 5, 2},
        {"CSV to UTF-8", Csv, {{"CharacterSetOut", "utf8"}}, nullptr,
         "ok;2\r\nA\xFF" "B;3\r\n\xE2\x82x\xC0\x80;4\r\n\xC3\xBC\xEF\xBF\xBD;5\r\n", 0, 0},
        {"CSV to dBase", Csv, dbfOut + Keys{{"CharacterSetOut", "ansi"}}, nullptr,
         "['ok', 2]\n['A?B', 3]\n['?x?" "?', 4]\n['\xC3\xBC?', 5]\n", 5, 3},
        {"SDF to dBase", Sdf, dbfOut + Keys{{"CharacterSetOut", "ansi"}}, nullptr,
         "['ok']\n['A?B']\n['?x?" "?']\n['\xC3\xBC?']\n", 5, 2},
        {"UTF-16 CSV to UTF-16", Csv16, unicodeIn + Keys{{"CharacterSetOut", "unicode"}}, nullptr, utf16(unicodeOut), 3, 3},
        {"UTF-16 CSV to UTF-16 on workers", Csv16, unicodeIn + Keys{{"CharacterSetOut", "unicode"}}, "32",
         utf16(unicodeOut), 3, 3},
        {"UTF-16 CSV to UTF-8", Csv16, unicodeIn + Keys{{"CharacterSetOut", "utf8"}}, nullptr,
         "ok;2\r\nA\xEF\xBF\xBD" "B;3\r\n\xEF\xBF\xBD\xEF\xBF\xBD\xF0\x9F\x98\x80;4\r\n\xC3\xBC\xEF\xBF\xBD;5\r\n", 3, 3},
        {"UTF-16 CSV to ANSI", Csv16, unicodeIn + Keys{{"CharacterSetOut", "ansi"}}, nullptr,
         "ok;2\r\nA?B;3\r\n?" "??;4\r\n\xFC?;5\r\n", 5, 3},
        {"UTF-16 CSV to dBase", Csv16, unicodeIn + dbfOut + Keys{{"CharacterSetOut", "ansi"}}, nullptr,
         "['ok', 2]\n['A?B', 3]\n['?" "?" "?', 4]\n['\xC3\xBC?', 5]\n", 5, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool table = std::any_of(c.keys.begin(), c.keys.end(), [](const auto& k) { return k.first == "FileFormatOut"; });
        const std::string in = c.input == Sdf ? "in.sdf" : "in.csv", out = table ? "out.dbf" : "out.txt";
        writeAll(dir / in, c.input == Sdf ? sdf : c.input == Csv ? csv : utf16(wide));
        writeAll(dir / "job.mcf", settings(c.keys + (table ? Keys{} : csvOut) + Keys{{"RecordFilterUse", "no"}},
                                           c.input == Sdf ? sdfIn : csvIn));
        fs::remove(dir / out);
        const std::string prefix = c.blocks ? std::string("MIRVANO_BLOCK_BYTES=") + c.blocks : std::string();
        const int status = batch_test::exitStatus(
            std::system(batch_test::batchCommand(dir, in, out, (dir / "job.mcf").string(), false, {}, prefix).c_str()));
        const std::string log = readAll(dir / "log");
        EXPECT_EQ(status, 0) << log;
        if (table) {
            const std::string read = batch_test::dbfread(dir / out);
            EXPECT_EQ(read.substr(read.find('\n') + 1), c.output);
        } else {
            EXPECT_EQ(readAll(dir / out), c.output);
        }
        const size_t at = log.find("characters were replaced in the output file");
        if (c.count == 0) {
            EXPECT_EQ(at, std::string::npos) << log;
            continue;
        }
        EXPECT_NE(log.find("warning: " + std::to_string(c.count) +
                           " characters were replaced in the output file (missing from its character set, or a quote, "
                           "separator or line break inside a value), the first in line " +
                           std::to_string(c.line) + " of "),
                  std::string::npos)
            << log;
        // The warning, not the success, is the run's last word.
        if (at != std::string::npos) {
            EXPECT_EQ(log.find('\n', at), log.size() - 1) << log;
        }
    }
}

// An SDF line holds no line break: a CR or LF inside a value (a CSV value framed over two
// lines, a table's text) becomes a blank, and each one is counted in the warning that ends
// the run, as the CSV frame rules count theirs.
TEST(ToldChanges, LineBreaksAnSdfOutputBlanksAreCounted) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program or dbfread is missing";
    const auto dir = mirvano_test::temp_dir("told-sdf-breaks");
    const Keys sdfOut = {{"FileFormatOut", "sdf"}, {"CharacterSetOut", "ansi"}, {"HeaderLineOut", "no"}};
    const Keys csvIn = {{"FileFormatIn", "csv"},    {"CharacterSetIn", "ansi"},    {"DecimalSeparatorIn", "dot"},
                        {"CsvSeparatorIn", "semi"}, {"CsvFieldFrameIn", "string"}, {"HeaderLineIn", "yes"}};
    const batch_test::Converted text = batch_test::convert(dir, "in.csv", "NAME;N\r\nplain;1\r\n\"two\r\nlines\";2\r\n",
                                                           "out.sdf", settings(sdfOut, csvIn));
    EXPECT_EQ(text.status, 0) << text.log;
    EXPECT_EQ(readAll(dir / "out.sdf"), "plain     1\r\ntwo  lines2\r\n");
    EXPECT_NE(text.log.find("warning: 2 characters were replaced in the output file"), std::string::npos) << text.log;
    EXPECT_NE(text.log.find("the first in line 3 of "), std::string::npos) << text.log;

    writeAll(dir / "t.dbf", dbf_bytes::table(0x03, 0x03, {{"NAME", 'C', 6, 0}}, {" plain ", " a\nb\r\n "}));
    writeAll(dir / "job.mcf", settings(kDbaseIn + sdfOut));
    EXPECT_EQ(runBatch(dir, "t.dbf", "t.sdf", (dir / "job.mcf").string()), 0);
    EXPECT_EQ(readAll(dir / "t.sdf"), "plain \r\na b   \r\n");
    EXPECT_NE(readAll(dir / "log").find("warning: 3 characters were replaced in the output file"), std::string::npos)
        << readAll(dir / "log");
    EXPECT_NE(readAll(dir / "log").find("the first in record 2 of "), std::string::npos) << readAll(dir / "log");
}

// An ill-formed UTF-8 sequence of the input takes in an SDF output the width of what it is
// written as: one U+FFFD for each ill-formed part (C0 80 is two), so every line keeps its
// columns in UTF-16 and for a reader of the UTF-8 text, whose bytes pass as they are.
TEST(ToldChanges, IllFormedUtf8KeepsTheColumnsOfAnSdfOutput) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program or dbfread is missing";
    const auto dir = mirvano_test::temp_dir("told-sdf-ill-formed");
    const Keys csvIn = {{"FileFormatIn", "csv"},    {"CharacterSetIn", "utf8"},    {"DecimalSeparatorIn", "dot"},
                        {"CsvSeparatorIn", "semi"}, {"CsvFieldFrameIn", "string"}, {"HeaderLineIn", "yes"}};
    const std::string in = "NAME;N\r\n\xC0\x80z;1\r\nabc;22\r\n\xE2\x82;3\r\n";
    auto utf16 = [](std::u16string_view text) {
        std::string bytes;
        for (const char16_t u : text) bytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
        return bytes;
    };
    const struct {
        const char* charset;
        std::string expected;
    } cases[] = {
        {"unicode", utf16(u"\uFFFD\uFFFDz 1\r\nabc22\r\n\uFFFD   3\r\n")},
        {"utf8", "\xC0\x80z 1\r\nabc22\r\n\xE2\x82   3\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        const Keys sdfOut = {{"FileFormatOut", "sdf"}, {"CharacterSetOut", c.charset}, {"HeaderLineOut", "no"}};
        const batch_test::Converted text = batch_test::convert(dir, "in.csv", in, "out.sdf", settings(sdfOut, csvIn));
        EXPECT_EQ(text.status, 0) << text.log;
        EXPECT_EQ(readAll(dir / "out.sdf"), c.expected);
    }
}

// A field a CSV or SDF output leaves out, a memo or a field of a type the program does not
// convert (Visual FoxPro's varbinary "Q"), is named with its type in one warning of the run;
// the exit status stays 0, as after other warnings.
TEST(ToldChanges, FieldsATextOutputLeavesOutAreNamed) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program or dbfread is missing";
    const auto dir = mirvano_test::temp_dir("told-left-out");
    writeAll(dir / "v.dbf", dbf_bytes::table(0x30, 0x03, {{"NAME", 'C', 5, 0}, {"RAW", 'Q', 4, 0}, {"BLOB", 'Q', 2, 0}},
                                             {" plain\x01\x02\x03\x04zz", " other\x05\x06\x07\x08yy"}));
    // A dBase III table with a memo field and its memo file, which holds no memo yet.
    writeAll(dir / "m.dbf", dbf_bytes::table(0x83, 0x03, {{"NAME", 'C', 5, 0}, {"NOTE", 'M', 10, 0}, {"N", 'N', 2, 0}},
                                             {" plain           1", " other           2"}));
    writeAll(dir / "m.dbt", dbf_bytes::le(1, 4) + std::string(508, '\0'));
    const struct {
        const char* input;
        const char* output;
        Keys keys;
        const char* written;
        const char* named;
    } cases[] = {
        {"v.dbf", "v.csv", {{"FileFormatOut", "csv"}, {"CsvFieldFrameOut", "no"}, {"HeaderLineOut", "no"}}, "plain\r\nother\r\n",
         "RAW (Q), BLOB (Q)"},
        {"v.dbf", "v.sdf", {{"FileFormatOut", "sdf"}, {"HeaderLineOut", "no"}}, "plain\r\nother\r\n", "RAW (Q), BLOB (Q)"},
        {"m.dbf", "m.csv", {{"FileFormatOut", "csv"}, {"CsvFieldFrameOut", "no"}, {"HeaderLineOut", "yes"}},
         "NAME;N\r\nplain;1\r\nother;2\r\n", "NOTE (M)"},
        {"m.dbf", "m.sdf", {{"FileFormatOut", "sdf"}, {"HeaderLineOut", "no"}}, "plain 1\r\nother 2\r\n", "NOTE (M)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        writeAll(dir / "job.mcf", settings(kDbaseIn + c.keys));
        EXPECT_EQ(runBatch(dir, c.input, c.output, (dir / "job.mcf").string()), 0);
        EXPECT_EQ(readAll(dir / c.output), c.written);
        const std::string log = readAll(dir / "log");
        const std::string warning = std::string("warning: These data fields are of a type the program does not write into "
                                                "a CSV or SDF file and are left out of the output file: ") + c.named + "\n";
        const size_t at = log.find(warning);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find("left out", at + warning.size()), std::string::npos) << log;
        EXPECT_EQ(log.find("warning:"), at) << log;
    }
}

// A number that does not fit the length the user gave its field (99,99 at length 4 with one
// decimal rounds to 100.0) is written as the field's asterisks, in CSV and SDF, and stored so
// in dBase, where dbfread reads no number; the run counts such values in one warning with the
// line of the first, and its exit status stays 0. Lengths that hold every value tell nothing.
TEST(ToldChanges, NumbersTooWideForTheGivenLengthAreCounted) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program or dbfread is missing";
    const auto dir = mirvano_test::temp_dir("told-wide");
    const Keys csvIn = {{"FileFormatIn", "csv"},    {"CharacterSetIn", "ansi"},    {"DecimalSeparatorIn", "comma"},
                        {"CsvSeparatorIn", "semi"}, {"CsvFieldFrameIn", "string"}, {"HeaderLineIn", "yes"},
                        {"FieldLengthsIn", "yes"}};
    const Keys text = {{"CharacterSetOut", "ansi"}, {"DecimalSeparatorOut", "dot"}, {"HeaderLineOut", "no"}};
    const std::string input = "A;B\r\n99,99;x\r\n1,5;yy\r\n99,96;z\r\n12,34;w\r\n";
    const struct {
        const char* output;
        Keys keys;
        const char* lengths;
        const char* written;  // the text output, or the table as dbfread reads it
        int count;
    } cases[] = {
        {"out.csv", {{"FileFormatOut", "csv"}, {"CsvFieldFrameOut", "no"}, {"CsvSeparatorOut", "semi"}}, "4 3",
         "****;x\r\n1.5;yy\r\n****;z\r\n12.3;w\r\n", 2},
        {"out.sdf", {{"FileFormatOut", "sdf"}, {"SdfOptOut", "no"}, {"SdfBlankOut", "yes"}}, "4 3",
         "**** x  \r\n 1.5 yy \r\n**** z  \r\n12.3 w  \r\n", 2},
        {"out.dbf", {{"FileFormatOut", "dbf"}}, "4 3",
         "[('A', 'N', 4, 1), ('B', 'C', 3, 0)]\n[None, 'x']\n[1.5, 'yy']\n[None, 'z']\n[12.3, 'w']\n", 2},
        {"out.csv", {{"FileFormatOut", "csv"}, {"CsvFieldFrameOut", "no"}, {"CsvSeparatorOut", "semi"}}, "5 3",
         "99.99;x\r\n1.50;yy\r\n99.96;z\r\n12.34;w\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " at lengths " + c.lengths);
        const batch_test::Converted r = batch_test::convert(
            dir, "in.csv", input, c.output, settings(c.keys + text + Keys{{"FieldLenStrIn", c.lengths}}, csvIn));
        EXPECT_EQ(r.status, 0) << r.log;
        const bool table = fs::path(c.output).extension() == ".dbf";
        EXPECT_EQ(table ? batch_test::dbfread(dir / c.output) : readAll(dir / c.output), c.written);
        const std::string warning = "warning: " + std::to_string(c.count) +
                                    " numbers do not fit the length of their field and were written as asterisks, "
                                    "the first in line 2 of ";
        EXPECT_EQ(r.log.find(warning) != std::string::npos, c.count > 0) << r.log;
        EXPECT_EQ(r.log.find("warning:") != std::string::npos, c.count > 0) << r.log;
    }
}

// A plain SDF file's header line gives a field one column wide that is not the last no name (a
// lone blank): where such a field holds a character in some line, the header line no longer
// shows which field that character belongs to, and reading the file back may be refused. The
// run names those fields in a warning, in the batch's language, and says which width modes write
// a file that reads; the file's bytes and the exit status stay as they are. Nothing is told
// where such a field is blank in every line, where the field is the last (it keeps its name),
// where a blank separates the fields, or where no header line is written.
TEST(ToldChanges, FieldsOfWidthOneWithoutANameThatHoldCharactersAreNamed) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program or dbfread is missing";
    const auto dir = mirvano_test::temp_dir("told-nameless");
    const std::string csv = "NAME;F;QTY;G\r\nAnna;x;7;y\r\nBob;;12;\r\n";
    const std::string csvBlank = "NAME;F;QTY;G\r\nAnna;;7;y\r\nBob;;12;z\r\n";
    // A dBase table: an address, a number wider than its values, a one-digit level, a flag.
    writeAll(dir / "t.dbf", dbf_bytes::table(0x03, 0x03,
                                              {{"ADDR", 'C', 10, 0}, {"N", 'N', 2, 0}, {"D", 'N', 1, 0},
                                               {"X", 'C', 1, 0}, {"LAST", 'C', 3, 0}},
                                              {" Oak Ave 13 63 abc", " Ring 9     74a   "}));
    const Keys sdfPlain = {{"FileFormatOut", "sdf"}, {"CharacterSetOut", "ansi"}, {"SdfOptOut", "no"},
                           {"SdfBlankOut", "no"}, {"HeaderLineOut", "yes"}};
    const std::string english = "warning: Reading the SDF file back may be refused: fields of width 1 that hold "
                                "characters have no name in its header line (";
    const std::string english2 = "). Written with the SDF data fields optimized or separated by blanks, it reads back: ";
    const std::string german = "warning: Das Zurücklesen der SDF-Datei kann abgelehnt werden: Felder der Breite 1, die "
                               "Zeichen enthalten, haben in ihrer Kopfzeile keinen Namen (";
    const std::string german2 = "). Mit optimierten oder Blank-getrennten SDF-Datenfeldern geschrieben, lässt sie sich "
                                "zurücklesen: ";
    const struct {
        const char* name;
        const char* input;  // "t.dbf", or the CSV file's text
        Keys keys;          // before sdfPlain: the first of a name counts
        const char* language;
        const char* written;
        const char* named;  // "" for no warning
    } cases[] = {
        {"CSV, English", "csv", {}, "english", "NAM  Q G\r\nAnnax 7y\r\nBob  12 \r\n", "F"},
        {"CSV, German", "csv", {}, "deutsch", "NAM  Q G\r\nAnnax 7y\r\nBob  12 \r\n", "F"},
        {"dBase, two fields", "t.dbf", {}, "english", "ADDR      N   LAS\r\nOak Ave 13 63 abc\r\nRing 9     74a   \r\n",
         "D, X"},
        {"blank in every line", "blank", {}, "english", "NAM  Q G\r\nAnna  7y\r\nBob  12z\r\n", ""},
        {"separated by a blank", "csv", {{"SdfBlankOut", "yes"}}, "english", "NAME F QT G\r\nAnna x  7 y\r\nBob    12  \r\n",
         ""},
        {"optimised", "t.dbf", {{"SdfOptOut", "yes"}}, "english",
         "ADDR       N D X LAST\r\nOak Ave 13 6 3   abc\r\nRing 9     7 4 a    \r\n", ""},
        {"no header line", "csv", {{"HeaderLineOut", "no"}}, "english", "Annax 7y\r\nBob  12 \r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = std::string(c.input) == "t.dbf" ? "t.dbf" : "in.csv";
        if (in == "in.csv") writeAll(dir / in, std::string(c.input) == "blank" ? csvBlank : csv);
        const Keys input = in == "t.dbf" ? kDbaseIn : batch_test::kCsvIn;
        std::string job = settings(c.keys + sdfPlain + input);
        job.replace(job.find("Language=english"), 16, std::string("Language=") + c.language);
        writeAll(dir / "job.mcf", job);
        fs::remove(dir / "out.sdf");
        EXPECT_EQ(runBatch(dir, in, "out.sdf", (dir / "job.mcf").string()), 0);
        const std::string log = readAll(dir / "log");
        EXPECT_EQ(readAll(dir / "out.sdf"), c.written);
        const bool de = std::string(c.language) == "deutsch";
        const std::string told = (de ? german : english) + c.named + (de ? german2 : english2);
        const size_t at = log.find(told);
        if (*c.named) {
            EXPECT_NE(at, std::string::npos) << log;
            EXPECT_NE(log.find("out.sdf\n", at), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find("warning:"), std::string::npos) << log;
        }
    }
}

// Field names made from the words of a header line keep the rule that makes them (capitals,
// digits and "_" only, at most 10 of them, "F" and the field's number where nothing is left or
// the name is taken), and every one that is not its word in capitals is named in one warning,
// in the run's language: the first ten, then how many more. A change of letter case alone is
// no change. Every output carries the names as made, the warning changes none of them.
TEST(ToldChanges, FieldNamesChangedFromTheirHeaderWordsAreNamed) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program or dbfread is missing";
    const auto dir = mirvano_test::temp_dir("told-names");
    const std::string why_en = " (characters a field name cannot hold dropped, cut to 10 characters, or, where nothing "
                               "was left or the name was taken, replaced by F and the field's number)";
    const std::string why_de = " (Zeichen, die ein Feldname nicht fassen kann, entfernt, auf 10 Zeichen gekürzt oder, wo "
                               "nichts blieb oder der Name vergeben war, durch F und die Nummer des Feldes ersetzt)";
    const std::string gr = "Gr\xC3\xB6\xC3\x9F" "e";  // "Größe" as the warning shows it
    const std::string four = gr + " → GRE, " + gr + " → F2, NAME → F4, AVERYLONGFIELDNAME → AVERYLONGF";
    std::string twelveHeader, twelveNames, twelveList;
    for (int i = 1; i <= 12; ++i) {
        twelveHeader += (i > 1 ? ";" : "") + std::string("a-") + std::to_string(i);
        twelveNames += (i > 1 ? ";" : "") + std::string("A") + std::to_string(i);
        if (i <= 10) twelveList += (i > 1 ? ", " : "") + std::string("a-") + std::to_string(i) + " → A" + std::to_string(i);
    }
    const Keys csvOut = {{"FileFormatOut", "csv"}, {"CharacterSetOut", "ansi"}, {"CsvSeparatorOut", "semi"},
                         {"CsvFieldFrameOut", "no"}, {"HeaderLineOut", "yes"}};
    const struct {
        const char* what;
        std::string header;  // the CSV input's header line, in ANSI
        std::string names;   // the CSV output's header line
        std::vector<std::string> tableNames;  // the dBase output's fields as dbfread reads them ({}: none made)
        bool german;
        std::string warning;  // "" for none
    } cases[] = {
        {"four changed, one only in case", "Gr\xF6\xDF" "e;Gr\xF6\xDF" "e;NAME;NAME;AVERYLONGFIELDNAME;name2",
         "GRE;F2;NAME;F4;AVERYLONGF;NAME2", {"GRE", "F2", "NAME", "F4", "AVERYLONGF", "NAME2"}, false,
         "warning: 4 field names differ from their words in the header line: " + four + why_en},
        {"the same in German", "Gr\xF6\xDF" "e;Gr\xF6\xDF" "e;NAME;NAME;AVERYLONGFIELDNAME;name2",
         "GRE;F2;NAME;F4;AVERYLONGF;NAME2", {}, true,
         "warning: 4 Feldnamen weichen von ihren Wörtern in der Kopfzeile ab: " + four + why_de},
        {"one", "Name;\"E-Mail\"", "NAME;EMAIL", {"NAME", "EMAIL"}, false,
         "warning: 1 field name differs from its word in the header line: E-Mail → EMAIL" + why_en},
        {"one in German", "Name;\"E-Mail\"", "NAME;EMAIL", {}, true,
         "warning: 1 Feldname weicht von seinem Wort in der Kopfzeile ab: E-Mail → EMAIL" + why_de},
        {"twelve", twelveHeader, twelveNames, {}, false,
         "warning: 12 field names differ from their words in the header line: " + twelveList + ", and 2 more" + why_en},
        {"twelve in German", twelveHeader, twelveNames, {}, true,
         "warning: 12 Feldnamen weichen von ihren Wörtern in der Kopfzeile ab: " + twelveList + ", und 2 weitere" + why_de},
        {"letter case, blanks around and quotes only", "name; \"Betrag\" ;f_1", "NAME;BETRAG;F_1",
         {"NAME", "BETRAG", "F_1"}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t fields = std::count(c.header.begin(), c.header.end(), ';') + 1;
        std::string record;
        for (size_t i = 0; i < fields; ++i) record += (i ? ";" : "") + std::to_string(i + 1);
        for (const bool table : {false, true}) {
            if (table && c.tableNames.empty()) continue;
            std::string job = settings((table ? batch_test::kDbfOut : csvOut) + batch_test::kCsvIn);
            if (c.german) job.replace(job.find("Language=english"), 16, "Language=deutsch");
            const std::string out = table ? "out.dbf" : "out.csv";
            const batch_test::Converted r =
                batch_test::convert(dir, "in.csv", c.header + "\r\n" + record + "\r\n", out, job);
            EXPECT_EQ(r.status, 0) << r.log;
            std::vector<std::string> warnings;
            for (size_t at = r.log.find("warning:"); at != std::string::npos; at = r.log.find("warning:", at + 1))
                warnings.push_back(r.log.substr(at, r.log.find('\n', at) - at));
            EXPECT_EQ(warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning})
                << r.log;
            if (table) {
                std::string expected = "[";
                for (const std::string& n : c.tableNames) expected += (expected.size() > 1 ? ", '" : "'") + n + "'";
                EXPECT_EQ(command("/usr/bin/python3 -c \"import dbfread,sys\n"
                                  "print(dbfread.DBF(sys.argv[1]).field_names)\" '" +
                                  (dir / out).string() + "'"),
                          expected + "]\n");
            } else {
                EXPECT_EQ(command("/usr/bin/python3 -c \"import csv,sys\n"
                                  "print(';'.join(next(csv.reader(open(sys.argv[1],encoding='cp1252'),delimiter=';'))))\" '" +
                                  (dir / out).string() + "'"),
                          c.names + "\n");
            }
        }
    }

    // The words as the file writes them, letters ANSI lacks included, in UTF-8 and UTF-16 alike.
    const std::string name = "\xD0\x98\xD0\xBC\xD1\x8F";  // "Имя"
    const std::string utf16("\xFF\xFE\x18\x04\x3C\x04\x4F\x04;\0G\0r\0\xF6\0\xDF\0e\0;\0x\0\r\0\n\0"
                            "1\0;\0002\0;\0003\0\r\0\n\0",
                            42);
    for (const auto& [charset, input] : {std::pair<std::string, std::string>{"utf8", name + ";" + gr + ";x\r\n1;2;3\r\n"},
                                         std::pair<std::string, std::string>{"unicode", utf16}}) {
        SCOPED_TRACE(charset);
        const batch_test::Converted r = batch_test::convert(
            dir, "in.csv", input, "out.csv", settings(csvOut + Keys{{"CharacterSetIn", charset}}, batch_test::kCsvIn));
        EXPECT_EQ(r.status, 0) << r.log;
        EXPECT_NE(r.log.find("warning: 2 field names differ from their words in the header line: " + name + " → F1, " +
                             gr + " → GRE" + why_en + "\n"),
                  std::string::npos)
            << r.log;
        EXPECT_EQ(readAll(dir / "out.csv"), "F1;GRE;X\r\n1;2;3\r\n");
    }

    // An SDF header line's words go the same way.
    writeAll(dir / "job.mcf", settings(csvOut + Keys{{"FileFormatIn", "sdf"}, {"CharacterSetIn", "ansi"},
                                                     {"HeaderLineIn", "yes"}, {"DecimalSeparatorIn", "dot"}}));
    writeAll(dir / "in.sdf", "Gr\xF6\xDF" "e  E-Mail    name\r\n12     a@b.de    x\r\n");
    fs::remove(dir / "out.csv");
    EXPECT_EQ(runBatch(dir, "in.sdf", "out.csv", (dir / "job.mcf").string()), 0);
    const std::string log = readAll(dir / "log");
    EXPECT_NE(log.find("warning: 2 field names differ from their words in the header line: " + gr +
                       " → GRE, E-Mail → EMAIL" + why_en + "\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(readAll(dir / "out.csv").substr(0, 16), "GRE;EMAIL;NAME\r\n");
}
