// Refusals of SDF input: the line a refusal names shows it by itself or with one other, at any
// depth of the file, also where a running id column widens on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/sdfstructure.h"
#include "input_test_util.h"
#include "sdf_analysis_test_util.h"
#include "test_env.h"

namespace {

using sdf_test::sdfOptions;

using engine::AnalysisStatus;
using engine::Charset;

// A refusal names lines that show it by themselves: the first line that the header line
// alone with it leaves without a reading (or with two), else two lines that only together do,
// and says which: no reading (message 151) or two (144, with the field and both places). The
// lines named are refused again with the header line alone.
TEST(SdfAnalysis, RefusalsNameTheLinesThatShowThem) {
    struct Case {
        const char* name;
        std::string content;
        int message;
        long line, line2;  // the lines named; line2 0 where one line alone shows it
    };
    const Case cases[] = {
        // "Rom" alone under CITY and "Dorothea Maria" under NAME read; only with "Los Angeles"
        // below it no run of blank columns is left between the two
        {"two lines that only together leave no reading", "CITY              NAME\r\nLos Angeles       Anna\r\n"
         "Rom     Dorothea Maria\r\n", 151, 2, 3},
        {"... after a line that reads with either", "CITY              NAME\r\nUlm               Bert\r\n"
         "Rom     Dorothea Maria\r\nLos Angeles       Anna\r\n", 151, 3, 4},
        // line 3 reads with the header line alone; line 4 holds two values in either field
        {"a line that alone leaves no reading after one that reads alone",
         "CITY              NAME\r\nLos Angeles       Anna\r\nRom     Dorothea Maria\r\n"
         "Bad  Ems     Dorothea Maria\r\n", 151, 4, 0},
        {"words between two blank runs", "CITY           AMOUNT\r\n  Bonn          907 721\r\n"
         "  Bad  Ems    4 801 152\r\n", 151, 3, 0},
    };
    const auto dir = mirvano_test::temp_dir("sdfrefusals");
    const std::string path = (dir / "in.sdf").string();
    const auto analyse = [&](const std::string& content) {
        input_test::writeFile(path, content);
        input_test::Handle file(path);
        engine::LineReader reader(file.h, Charset::ANSI, Charset::ANSI);
        return engine::analyseSdf(reader, sdfOptions(true, false), engine::nullRunContext());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::AnalysisResult r = analyse(c.content);
        ASSERT_EQ(r.status, AnalysisStatus::Failed);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.record, c.line);
        EXPECT_EQ(r.record2, c.line2);
        // the lines named, with the header line alone, are refused as the file is
        std::vector<std::string> lines;
        for (size_t at = 0; at < c.content.size();) {
            const size_t end = c.content.find("\r\n", at);
            lines.push_back(c.content.substr(at, end + 2 - at));
            at = end + 2;
        }
        std::string alone = lines[0] + lines[static_cast<size_t>((r.record2 ? std::min(r.record, r.record2) : r.record) - 1)];
        if (r.record2)
            alone += lines[static_cast<size_t>(std::max(r.record, r.record2) - 1)];
        const engine::AnalysisResult again = analyse(alone);
        EXPECT_EQ(again.status, AnalysisStatus::Failed);
        EXPECT_EQ(again.message, r.message);
    }
    // The field in doubt is named as the header line writes it, in UTF-8 as messages are shown
    // (it came out in code page 1252: "pr\xEFce").
    input_test::writeFile(path, "NAME            pr\xC3\xAF" "ce      PRICE    ID\n"
                                "\xC5\x81\xC3\xB3" "d\xC5\xBA Jos\xC3\xA9 Chair B\xC3\xA4" "cker Kim Gda\xC5\x84sk 5.59\n");
    input_test::Handle file(path);
    engine::LineReader reader(file.h, Charset::UTF8, Charset::ANSI);
    engine::Options o = sdfOptions(true, false);
    o.inCharset = Charset::UTF8;
    const engine::AnalysisResult r = engine::analyseSdf(reader, o, engine::nullRunContext());
    EXPECT_EQ(r.message, 144);
    EXPECT_EQ(r.field, "pr\xC3\xAF" "ce");
}

// A refusal names the line that shows it, not a line near the start that reads with the
// others: a report of 1,100 right-aligned columns one blank apart, as pandas sets it, whose
// last line joins two values where every other line leaves a blank.
TEST(SdfAnalysis, ARefusalNamesItsLineAtAnyDepth) {
    const char* const words[] = {"Anna", "Bert", "Rom", "Bonn", "Lamp", "Mug"};
    const int columns = 1100, lines = 20;
    const auto line = [&](const std::vector<std::string>& cells) {
        std::string out;
        for (const std::string& c : cells) out += (out.empty() ? "" : " ") + std::string(5 - c.size(), ' ') + c;
        return out + "\r\n";
    };
    std::vector<std::string> cells(columns);
    for (int c = 0; c < columns; ++c) cells[static_cast<size_t>(c)] = "c" + std::to_string(1000 + c).substr(0, 4);
    std::string content = line(cells);
    for (int l = 0; l < lines; ++l) {
        for (int c = 0; c < columns; ++c)
            cells[static_cast<size_t>(c)] = c % 3 == 0   ? std::to_string((l * 7919 + c * 104729) % 99999)
                                            : c % 3 == 1 ? std::to_string((l + c) % 90 + 10) + ".5"
                                                         : words[(l + c) % 6];
        content += line(cells);
    }
    cells[551] = "XXXXX";
    cells[552] = "99999";
    std::string bad = line(cells);
    bad[551 * 6 + 5] = 'X';  // the blank between the two columns
    content += bad;
    const auto dir = mirvano_test::temp_dir("sdfdeep");
    const std::string path = input_test::writeFile((dir / "in.sdf").string(), content);
    input_test::Handle file(path);
    engine::LineReader reader(file.h, Charset::ANSI, Charset::ANSI);
    const engine::AnalysisResult r = engine::analyseSdf(reader, sdfOptions(true, false), engine::nullRunContext());
    ASSERT_EQ(r.status, AnalysisStatus::Failed);
    EXPECT_EQ(r.message, 151);
    EXPECT_EQ(r.record, lines + 2);
    EXPECT_EQ(r.record2, 0);
}

// Where a line leaves no reading only with another (a product name run over the id column
// reads with the header line alone, and so does the first line with an id), the line named
// first is the one the file reads without: a product list as pandas' to_string(index=False)
// sets it, whose running id widens to five digits after the bad line, names the bad line.
TEST(SdfAnalysis, ARefusalNamesTheBadLineWhereARunningIdWidens) {
    const char* const products[] = {"Desk Lamp", "Tea Pot", "Chair", "Printer X", "Mug", "Kettle", "Oak Shelf"};
    const char* const cities[] = {"Rom", "Bonn", "Ulm", "New York", "Los Angeles", "Bad Ems"};
    const int rows = 10001, badLine = 50;  // ids 0 to 10000: five digits at the end
    std::mt19937 rnd(64);
    std::vector<std::vector<std::string>> table = {{"id", "product", "qty", "price", "city"}};
    for (int i = 0; i < rows; ++i)
        table.push_back({std::to_string(i), std::string(products[rnd() % 7]) + " " + std::to_string(1 + rnd() % 999),
                         std::to_string(rnd() % 10000), std::to_string(rnd() % 10000) + "." + std::to_string(10 + rnd() % 90),
                         cities[rnd() % 6]});
    table[1] = {"0", "Printer X 128", "6618", "8784.87", "Rom"};
    table[badLine - 1] = {"48", "Printer X 608", "3899", "7219.08", "Bad Ems"};
    std::vector<size_t> widths(5, 0);
    for (const auto& row : table)
        for (size_t c = 0; c < 5; ++c) widths[c] = std::max(widths[c], row[c].size());
    const auto line = [&](const std::vector<std::string>& cells) {
        std::string out;
        for (size_t c = 0; c < 5; ++c) out += (c ? " " : "") + std::string(widths[c] - cells[c].size(), ' ') + cells[c];
        return out;
    };
    std::string content;
    for (size_t l = 0; l < table.size(); ++l) {
        std::string text = line(table[l]);
        if (static_cast<int>(l) + 1 == badLine) {
            // the product name, too long for its column, right-aligned, over the id before it
            const std::string name = "Printer X 608 Deluxe";
            const size_t end = widths[0] + 1 + widths[1];
            ASSERT_GT(name.size(), widths[1] + 1);
            text = text.substr(0, end - std::min(name.size(), end)) + name + text.substr(end);
        }
        content += text + "\n";
    }
    const auto dir = mirvano_test::temp_dir("sdfrunningid");
    const std::string path = input_test::writeFile((dir / "in.sdf").string(), content);
    input_test::Handle file(path);
    engine::LineReader reader(file.h, Charset::ANSI, Charset::ANSI);
    const engine::AnalysisResult r = engine::analyseSdf(reader, sdfOptions(true, false), engine::nullRunContext());
    ASSERT_EQ(r.status, AnalysisStatus::Failed);
    EXPECT_TRUE(r.message == 151 || r.message == 144) << r.message;
    EXPECT_EQ(r.record, badLine) << "with line " << r.record2;
}

}  // namespace
