// The description of this program's SDF layout against the writer that follows it: the header
// line and the record lines the writer makes, cut at their header words as the description
// tells the reader to, give every value back where the description says it stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/header.h"
#include "engine/sdflayout.h"
#include "engine/sdfline.h"
#include "engine/sdfwidths.h"

namespace {

using engine::FieldDef;
using engine::SdfMode;

struct Word {
    int start;
    std::string text;
};

std::vector<Word> wordsOf(const std::string& header) {
    std::vector<Word> words;
    for (size_t i = 0; i < header.size(); ++i)
        if (header[i] != ' ' && (i == 0 || header[i - 1] == ' ')) {
            const size_t end = header.find(' ', i);
            words.push_back({static_cast<int>(i), header.substr(i, end == std::string::npos ? end : end - i)});
        }
    return words;
}

// Each table of text values written in each width mode: the header words cut the lines into
// fields whose values stand as the description says (text from the field's first column,
// numbers and dates ending at its last, logicals in its first three columns), and the one
// field without a word is the one the description names.
TEST(SdfLayout, TheWritersLinesStandWhereTheDescriptionTellsTheReader) {
    const engine::FieldStructure fields = {
        {"STREET", "C", 14, 0}, {"FLAG", "C", 1, 0}, {"PRICE", "N", 7, 2}, {"BORN", "D", 10, 0},
        {"OK", "L", 1, 0},      {"QTY", "N", 3, 0},  {"NOTE", "C", 6, 0}};
    const std::vector<std::vector<std::string>> records = {
        {"Rue de la Paix 4", "x", "28.24", "01.02.2016", ".T.", "7", "late"},
        {"Oak Ave 1", "", "1284.68", "", ".F.", "123", ""},
        {"Main Street 167", "y", "5.1", "31.12.1999", ".T.", "", "on time"}};
    for (const SdfMode mode : {SdfMode::Plain, SdfMode::Blank, SdfMode::Optimised}) {
        SCOPED_TRACE(mode == SdfMode::Plain ? "plain" : mode == SdfMode::Blank ? "blank" : "optimised");
        // a CSV input: its widths are the field lengths
        const engine::SdfWidths widths = engine::sdfStartWidths(fields, engine::Format::CSV, mode);
        const std::string header = engine::sdfHeaderLine(fields, widths, mode);
        engine::SdfLineOptions o;
        o.mode = mode;
        std::vector<std::string> lines;
        for (const auto& values : records) {
            std::string line;
            for (size_t i = 0; i < fields.size(); ++i) {
                // a text value longer than its field is cut: the description's width says so
                const std::string v = fields[i].type == "C" ? values[i].substr(0, static_cast<size_t>(fields[i].length))
                                                              : values[i];
                engine::appendSdfText(line, fields[i], i, v, widths, o);
            }
            engine::finishSdfLine(line, o);
            lines.push_back(line);
        }
        // the fields with a header word, and the word each has
        std::vector<size_t> named;
        for (size_t i = 0; i < fields.size(); ++i)
            if (!engine::sdfNameless(fields, i, widths, mode))
                named.push_back(i);
        const std::vector<Word> words = wordsOf(header);
        ASSERT_EQ(words.size(), named.size()) << header;
        int column = 0;  // where the writer put field i
        size_t w = 0;
        for (size_t i = 0; i < fields.size(); ++i) {
            const FieldDef& f = fields[i];
            const int width = engine::sdfColumnWidth(f, i, widths, mode, false);
            if (engine::sdfNameless(fields, i, widths, mode)) {
                EXPECT_EQ(header.substr(static_cast<size_t>(column), 1), " ") << "a lone blank, no name";
                column += width;
                continue;
            }
            engine::SdfNameRoom room;
            ASSERT_TRUE(engine::sdfNameRoom(fields, i, widths, mode, room));
            EXPECT_EQ(words[w].start, column) << f.name << ": the field starts at its name";
            EXPECT_EQ(words[w].text, f.name.substr(0, static_cast<size_t>(room.room))) << "the name cut to its room";
            const int next = w + 1 < words.size() ? words[w + 1].start : -1;
            const engine::SdfCut cut = engine::sdfCutAtWords(words[w].start, next, engine::sdfSeparated(mode));
            // a field without a word after this one lies inside this cut in plain mode: the cut
            // reaches up to the next word
            const bool swallows = i + 1 < fields.size() && engine::sdfNameless(fields, i + 1, widths, mode);
            if (!swallows && next >= 0) {
                EXPECT_EQ(cut.width, width) << f.name;
            }
            for (size_t l = 0; l < lines.size(); ++l) {
                const std::string cell = lines[l].substr(static_cast<size_t>(column), static_cast<size_t>(width));
                const size_t a = cell.find_first_not_of(' ');
                if (a == std::string::npos)
                    continue;  // no value
                const size_t z = cell.find_last_not_of(' ');
                engine::SdfCut own = cut;
                if (swallows)
                    own.width = width;
                EXPECT_TRUE(engine::sdfStandsAsWritten(engine::sdfAlign(f), f.type == "L", column + static_cast<int>(a),
                                                       column + static_cast<int>(z), own))
                    << f.name << " in line " << l + 2 << ": \"" << cell << "\"\n" << header << "\n" << lines[l];
            }
            column += width + (engine::sdfSeparated(mode) ? 1 : 0);
            ++w;
        }
        EXPECT_EQ(static_cast<size_t>(column) - (engine::sdfSeparated(mode) ? 1 : 0), lines[0].size()) << lines[0];
    }
}

}  // namespace
