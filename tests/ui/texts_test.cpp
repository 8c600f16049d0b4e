// The two text tables: complete in both languages, stored the way their readers expect
// (CR LF between lines, already wrapped, representable in the ANSI code page of the help file).
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ui/formtemplate.h"
#include "ui/texts.h"

namespace {

// Splits only at CR LF, so a lone LF stays inside its line. Text without a break gives one element
// (an empty text gives {""}), and a trailing CR LF gives a final empty element: "a\r\nb" gives
// {"a", "b"}, while "a\r\n" gives {"a", ""}.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t pos = text.find("\r\n", start);
        lines.push_back(text.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos) break;
        start = pos + 2;
    }
    return lines;
}

// Counts UTF-16 code units of the decoded text rather than bytes, so the width limits below are in
// characters: "zurück" is 7 bytes but counts 6.
size_t chars(const std::string& utf8) { return static_cast<size_t>(QString::fromUtf8(utf8).size()); }

// Every character fits the 8-bit code page the help file is written in, and a line break is
// always CR LF.
void expectStorable(const std::string& text, const std::string& where) {
    // Decoding replaces malformed UTF-8 sequences, so the re-encoded bytes differ from `text`
    // exactly when the input was not valid UTF-8.
    const QString s = QString::fromUtf8(text);
    EXPECT_EQ(s.toUtf8().toStdString(), text) << where << ": not valid UTF-8";
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c == u'\r') {
            EXPECT_TRUE(i + 1 < s.size() && s[i + 1] == u'\n') << where << ": CR without LF";
            continue;
        }
        if (c == u'\n') {
            EXPECT_TRUE(i > 0 && s[i - 1] == u'\r') << where << ": LF without CR";
            continue;
        }
        // Accepts only 0x20–0x7E and 0xA0–0xFF, so DEL, the C1 range 0x7F–0x9F, a tab and anything
        // above 0xFF are reported with their code.
        EXPECT_TRUE(c >= 0x20 && c < 0x100 && !(c >= 0x7f && c < 0xa0)) << where << ": character " << int(c);
    }
    // A trailing CR LF would also make splitLines yield a final empty line.
    EXPECT_FALSE(s.endsWith(u"\r\n")) << where << ": ends with a line break";
}

// Rows whose description lines may run to 58 characters; every other row is held to 56.
const std::set<std::string> kGivenInFull = {"SINGLELAENGEIN", "SINGLEDATENSATZ", "LISTOPERATOREN",
                                            "LISTFUNKTIONEN", "INPUTMLE", "OUTPUTMLE"};

}  // namespace

TEST(ControlTextTable, OneRowPerControlButTheIconsWithTitlesAndDescriptionsInBothLanguages) {
    const auto rows = ui::controlTextTable();
    // The table's size is fixed, so adding or removing a row must also change this count.
    ASSERT_EQ(rows.size(), 98u);
    std::set<std::string> names;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // insert returns false for a name already seen, which flags a duplicate row.
        EXPECT_TRUE(names.insert(row.name).second) << "twice in the table";
        const ui::FormItem* item = ui::findFormItem(row.name);
        ASSERT_NE(item, nullptr) << "no such control on the form";
        EXPECT_NE(item->kind, ui::ControlKind::FixedIcon);
        for (int lang : {ui::kGerman, ui::kEnglish}) {
            const std::string title = ui::title(row, lang);
            const std::string desc = ui::description(row, lang);
            EXPECT_FALSE(title.empty());
            expectStorable(title, "title");
            expectStorable(desc, "description");
            // The two label rows are recognised only by the "FIXED" prefix, and the check is an
            // equivalence: a label with a description fails, and so does any other row without
            // one.
            const bool label = std::string(row.name).starts_with("FIXED");
            EXPECT_EQ(desc.empty(), label) << "only the two labels have no description";
            const size_t limit = kGivenInFull.count(row.name) ? 58 : 56;
            for (const auto& line : splitLines(desc)) EXPECT_LE(chars(line), limit) << line;
        }
    }
    // Every control of the form but the three icons has its row.
    size_t icons = 0;
    // The reverse direction: each form item that is not an icon must have a row, so a control
    // added to the form without a row fails here.
    for (const auto& item : ui::formItems()) {
        if (item.kind == ui::ControlKind::FixedIcon) ++icons;
        else EXPECT_TRUE(names.count(item.name)) << item.name;
    }
    EXPECT_EQ(icons, 3u);
}

TEST(ControlTextTable, TableOrderAndTheSystemsOwnWording) {
    const auto rows = ui::controlTextTable();
    // Gives the 1-based position of a row by name, or 0 when no row has that name.
    auto pos = [&](const char* name) {
        for (size_t i = 0; i < rows.size(); ++i)
            if (std::string(rows[i].name) == name) return static_cast<int>(i) + 1;
        return 0;
    };
    EXPECT_EQ(pos("GROUPEINSTELLUNGIN"), 1);
    EXPECT_EQ(pos("RADIOSDFIN"), 4);
    EXPECT_EQ(pos("RADIOCSVIN"), 5);
    EXPECT_EQ(pos("RADIOUTF8IN"), 9);
    EXPECT_EQ(pos("GROUPCSVSEPIN"), 14);
    EXPECT_EQ(pos("BUTFILTERTESTEN"), 67);
    EXPECT_EQ(pos("BUTDATEIVERBINDEN"), 69);
    EXPECT_EQ(pos("RADIOENGLISCH"), 79);
    EXPECT_EQ(pos("RADIODEUTSCH"), 80);
    EXPECT_EQ(pos("OUTPUTMLE"), 98);

    struct Case { int pos; const char* de; const char* en; };
    const Case cases[] = {
        {2, "Dateiformat", "File format"},
        {8, "ASCII / OEM", "ASCII / OEM"},
        {10, "UTF16 / Unicode", "UTF16 / Unicode"},
        {25, "CSV- / SDF-Feldlängen sind vorgeben ==>", "CSV / SDF field lengths are pretended ==>"},
        {52, "Alle SDF Datenfelder durch Blanks trennen", "All SDF data fields are separated by blanks"},
        {78, "Sprache / Language", "Language / Sprache"},
        {79, "English language", "English language"},
        {80, "Deutsche Sprache", "Deutsche Sprache"},
    };
    // Positions in the cases are 1-based like pos(), hence the -1 when indexing.
    for (const auto& c : cases) {
        EXPECT_STREQ(rows[c.pos - 1].titleGerman, c.de);
        EXPECT_STREQ(rows[c.pos - 1].titleEnglish, c.en);
    }
    const auto& filter = rows[pos("SINGLEDATENSATZ") - 1];
    auto en = splitLines(filter.descriptionEnglish);
    ASSERT_EQ(en.size(), 12u);
    EXPECT_EQ(en[10], "yyy.mm.dd. Example: F1 < 1990.01.01. In CSV and SDF");
    auto fn = splitLines(rows[pos("LISTFUNKTIONEN") - 1].descriptionGerman);
    // 35 lines in all: index 5 is the first line starting with "Abs(n)", index 11 is an indented
    // continuation line, and the last line is the one for "Val(c)".
    ASSERT_EQ(fn.size(), 5u + 30u);
    EXPECT_EQ(fn[5], "\"Abs(n)\" Gibt den Absolutbetrag zurück");
    EXPECT_EQ(fn[11], "  Zeile der Datei cFile enthalten ist");
    EXPECT_EQ(fn.back(), "\"Val(c)\" Wandelt einen String in eine Zahl um");
    auto out = splitLines(rows[pos("OUTPUTMLE") - 1].descriptionGerman);
    EXPECT_EQ(out[0], "Der Inhalt einer CSV- oder SDF-Ausgabedatei wird in");
}

TEST(MessageTable, EveryNumberInUseHasItsTextInBothLanguages) {
    // The exact set of numbers the table must hold; the comparison with `present` further down
    // fails both on a missing number and on an extra one.
    std::set<int> used = {1, 3, 58, 59, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77,
                          78, 79, 80, 81, 82, 83, 84, 90, 91, 92, 93, 94, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 115, 116, 117, 118, 121, 122, 130, 131, 132, 133,
                          134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 150, 151};
    // Adds 4 through 56 inclusive, 53 numbers.
    for (int n = 4; n <= 56; ++n) used.insert(n);
    used.insert({148, 149});  // settings a save leaves out, with the reason
    used.insert({152, 153, 154});  // a save past the size limit; the keys left out, named first
    used.insert({158, 159});  // a save refused: a write-protected file, the system's reason
    used.insert({155, 156, 157, 163});  // a settings file refused: a folder, too large, unreadable, no plain file
    used.insert({160, 161, 162});  // the batch's further inputs: one, and none written into the output
    used.insert(177);  // a plain SDF file whose header line names no field of width 1 that holds a character
    used.insert({170, 171, 172, 173, 178});  // reasons added to a message in brackets
    used.insert({174, 175, 176});  // field names that differ from their header words: several, one, the rest
    used.insert({179, 180});  // a table drawn with bars: a value over several lines, bars out of line
    used.insert({181, 182});  // a report wrapped at its line size; a second table after a count of rows
    // Collects each number once; a second entry with the same number fails the insert check below.
    std::set<int> present;
    for (const auto& m : ui::messageTable()) {
        EXPECT_TRUE(present.insert(m.number).second) << m.number;
        EXPECT_GE(m.number, 1);
        // Numbers must lie in 1..kMessageCount.
        EXPECT_LE(m.number, ui::kMessageCount);
        expectStorable(m.german, "message " + std::to_string(m.number));
        expectStorable(m.english, "message " + std::to_string(m.number));
        // 58 and 59 are in the table but empty in both languages; every other message must have
        // text in both.
        const bool empty = m.number == 58 || m.number == 59;
        EXPECT_EQ(std::string(m.german).empty(), empty) << m.number;
        EXPECT_EQ(std::string(m.english).empty(), empty) << m.number;
    }
    EXPECT_EQ(present, used);
    // Message 2 is not in the table: messageText returns "" for it, and also for language 3, which
    // is neither German nor English.
    EXPECT_FALSE(ui::hasMessage(2));
    EXPECT_STREQ(ui::messageText(2, ui::kGerman), "");
    EXPECT_STREQ(ui::messageText(4, 3), "");

    struct Case { int n; const char* de; const char* en; };
    const Case cases[] = {
        {1, "MIRVANO 7.00 -- TorvelSoft Datenkonvertierungs-Freeware", "MIRVANO 7.00 -- TorvelSoft Data Conversion Freeware"},
        {4, "keine", "none"},
        {5, "Eingabe-Datei mit Daten für Konvertierung öffnen", "Open intput file with data for conversion"},
        {16, "Eine dBase-Datei muss die Extension \".dbf\" haben", "A Dbase file must have the extension \".dbf\""},
        {30, "$1 Datensätze in die Datei $2 konvertiert", "$1 data records converted into the file $2"},
        {40, "Die Syntax des Filterstrings ist falsch", "The syntax of the filter string is wrong"},
        {44, "Die Hilfedatei ist nicht vorhanden", "The help file is missing "},
        {45, "Bei vorhandener Filterbedingung wurde der Datensatzfilter nicht aktiviert",
         "With existing filter condition the data record filter was not activated. "},
        {56, "Übertragen der Daten in die Ausgabedatei", "Transfere of the data to the output file"},
        {64, "Eingabedat. analysieren", "Analyze input file"},
        {66, "Zur Zeit besteht keine Verbindung zum Internet.", "Currently there is no connection to the Internet."},
        {78, "Fehler beim Schreiben der Datei $", "Error when writing the file $"},
        {81, "Das Verbinden der Dateien wurde abgebrochen", "The concatenation of the files was cancelled"},
        {82, "Der Datensatzfilter konnte für keinen Datensatz ausgewertet werden",
         "The data record filter could not be evaluated for any data record"},
    };
    // Exact comparison, so trailing blanks and the spelling as stored (message 44's English ends
    // with a space) must stay as they are.
    for (const auto& c : cases) {
        EXPECT_STREQ(ui::messageText(c.n, ui::kGerman), c.de);
        EXPECT_STREQ(ui::messageText(c.n, ui::kEnglish), c.en);
    }
}

TEST(MessageTable, HelpIntroductionIsWrappedIntoEightParagraphs) {
    for (int lang : {ui::kGerman, ui::kEnglish}) {
        // Message 3 is the help introduction, wrapped at 55 characters with empty lines between
        // paragraphs.
        const auto lines = splitLines(ui::messageText(3, lang));
        // Starts at one paragraph and counts each empty line as the start of another, so eight
        // paragraphs means exactly seven empty lines.
        int paragraphs = 1;
        for (const auto& line : lines) {
            EXPECT_LE(chars(line), 55u) << line;
            if (line.empty()) ++paragraphs;
        }
        EXPECT_EQ(paragraphs, 8);
        bool example = false;
        for (const auto& line : lines)
            if (line == "MIRVANO \"c:\\a b\\a.dbf\" \"c:\\c d\\b.csv\" \"c:\\e f\\d2c.mcf\"") example = true;
        EXPECT_TRUE(example);
    }
    const auto de = splitLines(ui::messageText(3, ui::kGerman));
    // The expected lines are matched verbatim, including their spelling and capitalisation as
    // stored.
    EXPECT_NE(std::find(de.begin(), de.end(), "Synax und Beispiele:"), de.end());
    EXPECT_NE(std::find(de.begin(), de.end(), "Gehen Sie folgendermaßen vor:"), de.end());
    const auto en = splitLines(ui::messageText(3, ui::kEnglish));
    EXPECT_NE(std::find(en.begin(), en.end(), "Proceed AS follows:"), en.end());
}
