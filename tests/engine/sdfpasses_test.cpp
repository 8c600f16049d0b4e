// The passes of the SDF analysis over the lines: in blocks on every core they give what the
// lines read one after another give; merged from stretches, this program's layout is the whole;
// cancelled in any pass, the analysis ends cancelled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/sdfown.h"
#include "engine/sdfstructure.h"
#include "input_test_util.h"
#include "sdf_analysis_test_util.h"
#include "test_env.h"

namespace {

using engine::AnalysisStatus;
using engine::Charset;
using sdf_test::expectSameAnalysis;
using sdf_test::sdfOptions;

// The type pass runs in blocks on every core: cut anywhere, on any number of threads, it gives
// each field the type, length and decimals the lines read one after another give, with widths
// given, from a header line and from the column mask alike.
TEST(SdfAnalysis, TheTypePassGivesTheSameFieldsInBlocksAsInSequence) {
    const auto dir = mirvano_test::temp_dir("sdftypeblocks");
    std::mt19937 rnd(11);
    const auto pick = [&](std::initializer_list<const char*> values) {
        return std::string(*(values.begin() + static_cast<long>(rnd() % values.size())));
    };
    const auto value = [&](int kind) {
        switch (kind) {
        case 0: return pick({"7", "-12", "1234.5", "99999.125", "0.5", "-3.25", "42", "8", "15", "3"});
        case 1: return pick({"01.02.2003", "31.12.1999", "15.06.2020"});
        case 2: return pick({".T.", ".F."});
        case 3: return pick({"", "", "x"});
        default: return pick({"ab", "Bonn", "x y", "Main St", "22 z"});
        }
    };
    const int width = 11;
    int typed = 0;  // fields of numbers, dates or logicals in sequence: what the blocks must keep
    for (int file = 0; file < 6; ++file) {
        int kinds[5];  // mostly numbers, dates and logicals, most numbers right-aligned
        for (int& k : kinds) k = static_cast<int>(rnd() % 4 ? rnd() % 3 : rnd() % 5);
        bool right[5];
        for (int c = 0; c < 5; ++c) right[c] = kinds[c] == 0 ? rnd() % 4 != 0 : rnd() % 2 == 0;
        const int rows = 20 + static_cast<int>(rnd() % 60);
        // Two layouts of one table: a blank between the fields (for the header line and the
        // mask to find), and right-aligned values up to their field's last column (widths given).
        std::string apart = "A          B          C          D          E\r\n", given = apart;
        for (int r = 0; r < rows; ++r) {
            std::string a, g;
            for (int c = 0; c < 5; ++c) {
                // mostly one kind, now and then another: where it comes decides the type and the
                // length, so the order of the blocks matters
                const std::string v = value(rnd() % 47 == 0 ? static_cast<int>(rnd() % 5) : kinds[c]);
                const std::string pad(static_cast<size_t>(width - 1) - v.size(), ' ');
                a += (right[c] ? pad + v : v + pad) + " ";
                g += right[c] ? " " + pad + v : v + pad + " ";
            }
            if (rnd() % 3) a.erase(a.find_last_not_of(' ') + 1);  // trailing blanks stripped
            const char* end = rnd() % 29 == 0 ? "\r\n   \r\n" : "\r\n";
            apart += a + end;
            given += g + end;
        }
        const std::string path = (dir / ("f" + std::to_string(file) + ".sdf")).string();
        const auto analyse = [&](const engine::Options& o) {
            input_test::Handle in(path);
            engine::LineReader reader(in.h, Charset::ANSI, Charset::ANSI);
            return engine::analyseSdf(reader, o, engine::nullRunContext());
        };
        for (const engine::Options& o : {sdfOptions(true, false, "11 11 11 11 11"), sdfOptions(true, false),
                                         sdfOptions(false, false)}) {
            input_test::writeFile(path, o.inLenGiven ? given : apart);
            setenv("MIRVANO_THREADS", "1", 1);
            const engine::AnalysisResult one = analyse(o);
            for (const engine::FieldDef& f : one.structure) typed += f.type == "N" || f.type == "D" || f.type == "L";
            for (const char* bytes : {"1", "9", "64", "700"}) {
                SCOPED_TRACE(path + " header " + std::to_string(o.inHeader) + " widths '" + o.inLengths +
                             "' in blocks of " + bytes);
                setenv("MIRVANO_THREADS", "3", 1);
                setenv("MIRVANO_BLOCK_BYTES", bytes, 1);
                const engine::AnalysisResult blocks = analyse(o);
                unsetenv("MIRVANO_BLOCK_BYTES");
                expectSameAnalysis(blocks, one);
            }
            unsetenv("MIRVANO_THREADS");
        }
    }
    EXPECT_GT(typed, 12);
}

// The passes over the lines of a file with a header line run in blocks on every core: cut
// anywhere, on any number of threads, they give the reading (or the refusal, with its lines)
// and the account of it that the lines read one after another give. Each kind of file has a
// line now and then that changes what the lines before it showed: a last column's values
// ending elsewhere, a character in a column without header word, a logical touched, a text
// over a cut, row numbers that start again, values in a gap between two columns.
// This program's own layout over lines read in two stretches, merged, says what it says over the
// lines read one after another: numbers that end off their field's last column only after a
// stretch without any, a dash, a piece of a number parted at a cut.
TEST(SdfAnalysis, TheOwnLayoutMergedFromStretchesIsTheWhole) {
    const std::string header = "NAME      QTY  X";
    const std::vector<std::vector<std::string>> files = {
        {"Anna           a", "Bob       12   b", "Eve       13   c"},
        {"Anna        7  a", "Bob Berg 2 12  b", "Eve         3  c"},
        {"Anna        -  a", "Bob Berg 212   b", "Eve         3  c"},
    };
    for (const auto& lines : files) {
        for (size_t split = 1; split < lines.size(); ++split) {
            SCOPED_TRACE(lines[split]);
            engine::sdf::OwnLayout whole(header, false), first(header, false), later(header, false);
            for (size_t i = 0; i < lines.size(); ++i) {
                whole.add(lines[i], static_cast<long>(i + 2));
                if (i < split) first.add(lines[i], static_cast<long>(i + 2));
                else later.add(lines[i], static_cast<long>(i + 2 - split));
            }
            first.merge(later, static_cast<long>(split));
            EXPECT_EQ(first.stands(), whole.stands());
            EXPECT_EQ(first.padded(), whole.padded());
            EXPECT_EQ(first.kindsCost(), whole.kindsCost());
            EXPECT_EQ(first.piecesOnly(), whole.piecesOnly());
            EXPECT_EQ(first.wordsCut(), whole.wordsCut());
            EXPECT_EQ(first.lettersCut(), whole.lettersCut());
        }
    }
}

TEST(SdfAnalysis, TheLinePassesGiveTheSameReadingInBlocksAsInSequence) {
    const auto dir = mirvano_test::temp_dir("sdflineblocks");
    std::mt19937 rnd(5);
    const auto one = [&](std::initializer_list<const char*> values) {
        return std::string(*(values.begin() + static_cast<long>(rnd() % values.size())));
    };
    const auto left = [](std::string v, size_t w) { return v.size() < w ? v + std::string(w - v.size(), ' ') : v; };
    const auto right = [](std::string v, size_t w) { return v.size() < w ? std::string(w - v.size(), ' ') + v : v; };
    struct Case {
        const char* name;
        bool blank;
        int rows;
        int odd;  // one line in `odd` has something odd in it
    };
    const Case cases[] = {
        {"written plain", false, 70, 60},  // as this program writes a table without blanks
        {"written plain, often odd", false, 70, 15},
        {"written with blanks", true, 70, 40},
        {"row numbers", false, 70, 30},  // a report with pandas' or R's row numbers
        {"report", false, 70, 40},       // right-aligned columns
        {"a field without name", false, 70, 8},  // written plain, a flag of width 1 after NAME
        {"a level after a quantity", false, 70, 8},  // its digit after a quantity of 0 reads "05"
        {"names right-aligned", false, 70, 150},  // under a word flush left, beside dates
    };
    std::vector<int> messages;
    for (const Case& c : cases) {
        for (int file = 0; file < 4; ++file) {
            const std::string kind = c.name;
            const bool lead = kind != "report" && rnd() % 2;  // a field of width 1 without header word first
            std::string text;
            if (kind == "row numbers")
                text = "      id  product      price\r\n";
            else if (kind == "report")
                text = "  NAME      CITY      AMOUNT   QTY\r\n";
            else if (kind == "a field without name")
                text = "ID    NAME       QTY   CITY     FLAG \r\n";
            else if (kind == "a level after a quantity")
                text = "QTY  AMOU CITY     \r\n";
            else if (kind == "names right-aligned")
                text = "name                         date\r\n";
            else
                text = std::string(lead ? " " : "") + "ID    NAME      CITY     FLAG QTY   \r\n";
            long row = rnd() % 2;
            for (int r = 0; r < c.rows; ++r) {
                const bool odd = static_cast<int>(rnd() % static_cast<unsigned>(c.odd)) == 0;
                const int twist = odd ? static_cast<int>(rnd() % 6) : -1;
                const std::string name = one({"Ann", "Bob Berg", "Eve", "Ute Maas", "Li"});
                const std::string city = one({"Bonn", "Paris", "Neu Ulm", "Ulm"});
                const std::string number = one({"7", "-12", "1234.5", "42", "3 503", "0.25"});
                std::string line;
                if (kind == "row numbers") {
                    if (file % 2 && r == c.rows * 2 / 3) row = 0;  // counting starts again, late
                    line = left(std::to_string(row++), 4) + right(std::to_string(100 + r), 4) + "  " +
                           left(twist == 1 ? "Tea Pot Large Size" : name, 11) + right(number, 7);
                    if (twist == 2) line = std::string(4, ' ') + line.substr(4);
                } else if (kind == "report") {
                    line = "  " + left(name, 10) + left(city, 10) + right(number, 6) + right(std::to_string(r % 13), 6);
                    if (twist == 0) line = "  " + left(name, 10) + left(city, 8) + "  " + right(number, 8) + "  7";
                    if (twist == 1) line = "  " + left(name + " " + city, 20) + right(number, 6);
                    if (twist == 2) line.insert(2, " ");
                    if (twist == 3) line += " x";
                } else if (kind == "names right-aligned") {
                    // a name of one word, where every other has two, or none: the names' column stays read
                    line = right(twist == 0 ? "Ann" : twist == 1 ? "" : name + " " + city, 22) + " " +
                           one({"23.05.2016", "01.12.1999", "30.06.2020"});
                } else if (kind == "a level after a quantity") {
                    line = right(odd ? "0" : one({"41", "7", "123", "76"}), 4) + (rnd() % 3 ? " " : one({"1", "5", "9"})) +
                           one({"98.80", "12.50", "34.16"}) + left(city, 9);
                } else if (kind == "a field without name") {
                    line = right(std::to_string(r + 1), 6) + left(name, 10) + (odd ? "x" : " ") +
                           right(number == "3 503" ? "8" : number, 6) + left(city, 9) + left(one({".T.", ".F."}), 5);
                } else {
                    const std::string gap = c.blank ? " " : "";
                    line = std::string(lead ? (twist == 0 ? "7" : twist == 1 ? "x" : " ") : "") +
                           right(std::to_string(r + 1), c.blank ? 5 : 6) + gap + left(twist == 2 ? name + city : name, c.blank ? 9 : 10) +
                           gap + left(city, c.blank ? 8 : 9) + gap + left(twist == 3 ? ".T.x" : one({".T.", ".F."}), c.blank ? 4 : 5) +
                           right(number == "3 503" ? "8" : number, twist == 4 ? 5 : 6) + (twist == 4 ? " " : "");
                    if (twist == 5) line = left(line, line.size() + 2);
                }
                text += line + (rnd() % 31 ? "\r\n" : "\r\n  \r\n");
            }
            const std::string path = (dir / (kind + std::to_string(file) + ".sdf")).string();
            input_test::writeFile(path, text);
            const auto analyse = [&] {
                input_test::Handle in(path);
                engine::LineReader reader(in.h, Charset::ANSI, Charset::ANSI);
                return engine::analyseSdf(reader, sdfOptions(true, c.blank), engine::nullRunContext());
            };
            setenv("MIRVANO_THREADS", "1", 1);
            const engine::AnalysisResult seq = analyse();
            messages.push_back(seq.message);
            for (const char* bytes : {"1", "300"}) {
                SCOPED_TRACE(path + " in blocks of " + bytes);
                setenv("MIRVANO_THREADS", "3", 1);
                setenv("MIRVANO_BLOCK_BYTES", bytes, 1);
                const engine::AnalysisResult b = analyse();
                unsetenv("MIRVANO_BLOCK_BYTES");
                expectSameAnalysis(b, seq);
            }
            unsetenv("MIRVANO_THREADS");
        }
    }
    // readings and refusals of every kind, named by their lines
    for (int m : {0, 147, 151}) EXPECT_NE(std::find(messages.begin(), messages.end(), m), messages.end()) << m;
}

TEST(SdfAnalysis, CancelInEitherPassLeavesNoResult) {
    const auto dir = mirvano_test::temp_dir("sdfcancel");
    std::string content;
    for (int i = 0; i < 20; ++i)
        content += "abc  " + std::to_string(i) + "\r\n";
    const std::string path = input_test::writeFile((dir / "c.sdf").string(), content);
    for (long after : {2L, 25L}) {  // in the mask pass, in the type pass
        input_test::Handle file(path);
        engine::LineReader reader(file.h, Charset::ANSI, Charset::ANSI);
        engine::Options o;
        o.inFormat = engine::Format::SDF;
        engine::CountingRunContext context(after);
        engine::AnalysisResult r = engine::analyseSdf(reader, o, context);
        EXPECT_EQ(r.status, AnalysisStatus::Cancelled) << after;
        EXPECT_EQ(context.pumps, after);
    }
    // A file with a header line whose lines show a field without name is read twice before it is
    // refused (its columns, then those fields): cancelled at any line of either pass, it ends
    // cancelled with nothing more read.
    std::string written = "NAME       QTY  \r\n";
    for (int i = 0; i < 20; ++i)
        written += std::string(i % 3 ? "Anna      " : "Bob Berg 7") + (i % 2 ? "x" : " ") + "  " + std::to_string(i % 10) + ".5\r\n";
    const std::string header = input_test::writeFile((dir / "h.sdf").string(), written);
    long all = 0;
    {
        input_test::Handle file(header);
        engine::LineReader reader(file.h, Charset::ANSI, Charset::ANSI);
        engine::CountingRunContext context;
        EXPECT_EQ(engine::analyseSdf(reader, sdfOptions(true, false), context).message, 147);
        all = context.pumps;
    }
    EXPECT_GE(all, 40);  // the lines twice at least
    for (long after = 1; after <= all; ++after) {
        input_test::Handle file(header);
        engine::LineReader reader(file.h, Charset::ANSI, Charset::ANSI);
        engine::CountingRunContext context(after);
        const engine::AnalysisResult r = engine::analyseSdf(reader, sdfOptions(true, false), context);
        EXPECT_EQ(r.status, AnalysisStatus::Cancelled) << after;
        EXPECT_EQ(context.pumps, after) << "read on after the cancel";
    }
}

}  // namespace

// Two readings are told with the field where they part, by its name where its header word is
// none: a DEL alone, which the header line of a report padded by bytes would be read without
// (found by the fuzzer).
TEST(SdfAnalysis, TwoReadingsNameTheFieldWhereItsWordIsNoName) {
    const auto dir = mirvano_test::temp_dir("sdftwonamed");
    const std::string path = input_test::writeFile(
        (dir / "in.sdf").string(),
        "       C0          \xdf"
        "C1            \x7f   C2\x1d\n  Oberammergau          Rom           Oberammergau\r\xf6\xe8&    Ulm  Ulm"
        "             Bad Ems              X\r\n");
    input_test::Handle file(path);
    engine::LineReader reader(file.h, engine::Charset::ANSI, engine::Charset::ANSI);
    const engine::AnalysisResult r = engine::analyseSdf(reader, sdfOptions(true, false), engine::nullRunContext());
    ASSERT_EQ(r.status, engine::AnalysisStatus::Failed);
    EXPECT_EQ(r.message, 144);
    EXPECT_FALSE(r.field.empty());
    EXPECT_LT(r.first, r.second);
}
