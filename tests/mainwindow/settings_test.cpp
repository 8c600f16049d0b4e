// The settings record in the program INI and in settings files: what the first exit
// writes, how values are recognised, what survives a save, and the code page a file is read in.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <QApplication>

#include "app_support.h"
#include "engine/report.h"
#include "mainwindow/settings.h"
#include "platform/gui/controls.h"

#include "settings_test_util.h"

using namespace settings_test;

namespace {

TEST(Settings, FirstExitWritesTheGeometryThenEverySettingInWritingOrder) {
    Program p("first-exit");
    p.start();
    ASSERT_FALSE(std::filesystem::exists(p.ini()));
    p.shell->ENDWINDOW(true);
    QApplication::processEvents();

    EXPECT_EQ(ui::goDtaMirvano, nullptr);
    EXPECT_TRUE(p.app.quitRequested());
    const auto entries = iniEntries(p.ini());
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].first, "Fenster");
    EXPECT_TRUE(std::regex_match(entries[0].second, std::regex("[0-9]{20}"))) << entries[0].second;
    std::vector<std::string> keys;
    for (size_t i = 1; i < entries.size(); ++i) keys.push_back(entries[i].first);
    EXPECT_EQ(keys, ui::settingsKeys());
    EXPECT_EQ(keys.size(), 35u);
    // Defaults of a start without settings.
    EXPECT_EQ(entry(entries, "ProgIdent"), "mirvano");
    EXPECT_EQ(entry(entries, "FileFormatIn"), "dbf");
    EXPECT_EQ(entry(entries, "CharacterSetOut"), "ansi");
    EXPECT_EQ(entry(entries, "CsvFieldFrameIn"), "string");
    EXPECT_EQ(entry(entries, "ToolTip"), "yes");
    EXPECT_EQ(entry(entries, "FileHandling"), "overwrite");
    EXPECT_EQ(entry(entries, "FontFixedPitch").substr(12), "FCourier New");
}

TEST(Settings, ValuesSelectTheFirstKeywordTheyContain) {
    struct Case {
        const char* key;
        const char* value;
        const char* control;  // the button or box that must end pressed or checked
        bool on;
    } cases[] = {
        {"CsvSeparatorIn", "semicolon", "RADIOSEPASEMIIN", true},
        {"CsvSeparatorIn", "tab and comma", "RADIOSEPAKOMMAIN", true},
        {"CsvSeparatorIn", "pipe", "RADIOSEPASEMIIN", true},
        {"FileFormatOut", "SDF", "RADIOSDFOUT", true},
        {"FileFormatOut", "xls", "RADIODBFOUT", true},
        {"CharacterSetIn", "Unicode", "RADIOUNIIN", true},
        {"CsvFieldFrameOut", "none", "RADIOGRENZEKEINEOUT", true},
        {"DecimalSeparatorOut", "comma", "RADIOKOMMAOUT", true},
        {"HeaderLineIn", "YES", "CHECKHEADERIN", true},
        {"HeaderLineOut", "maybe", "CHECKHEADEROUT", false},
        {"ToolTip", "yes", "CHECKTOOLTIP", true},
        {"ToolTip", "YES", "CHECKTOOLTIP", false},
        {"ToolTip", "", "CHECKTOOLTIP", true},
        {"FileHandling", "Append", "RADIOAUSGERGAENZEN", true},
    };
    Program p("keywords");
    p.start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // The input side is CSV so that the enable rules leave the character set alone.
        writeFile(p.ini(), std::string("[Config]\nFileFormatIn=csv\nFileFormatOut=") +
                               (std::string(c.key) == "FileFormatOut" ? c.value : "csv") + "\n" + c.key + "=" +
                               c.value + "\n");
        p.form->LOADINIPAR();
        gui::CONTROL* control = p.form->formControl(c.control);
        ASSERT_NE(control, nullptr);
        if (auto* radio = dynamic_cast<gui::RADIOBUTTON*>(control))
            EXPECT_EQ(radio->PRESSED(), c.on);
        else
            EXPECT_EQ(dynamic_cast<gui::CHECKBOX*>(control)->CHECKED(), c.on);
    }
    // Flags follow their buttons: exactly one member of a family is TRUE.
    writeFile(p.ini(), "[Config]\nFileFormatIn=sdf\nCsvSeparatorIn=slash\nCharacterSetIn=utf8\n");
    p.form->LOADINIPAR();
    EXPECT_TRUE(p.form->lInSDF);
    EXPECT_FALSE(p.form->lInDBF || p.form->lInCSV);
    EXPECT_TRUE(p.form->lInSepSlash);
    EXPECT_FALSE(p.form->lInSepSemi || p.form->lInSepComma || p.form->lInSepTab);
    EXPECT_TRUE(p.form->lInUTF8);
    EXPECT_FALSE(p.form->lInANSI || p.form->lInOEM || p.form->lInUTF16);
}

TEST(Settings, SavedSettingsComeBackWhole) {
    Program p("roundtrip");
    p.start();
    // A filter longer than 255 bytes and longer than the 32,767 characters a line edit takes
    // by default (a generated one), sort and field choices with an empty name between two, and
    // names whose case matters on Linux.
    std::string filter = "NAME = 'Müller'";
    while (filter.size() <= 40000) filter += " .or. NAME = 'Meier'";
    writeFile(p.dir / "in.mcf", "[Config]\nProgIdent=mirvano\nFileFormatIn=csv\nFileFormatOut=sdf\n"
                                "SortConditionGroup=Name;;City\nFieldFilterGroup=ID;Name\n"
                                "InputFile=/Data/In.CSV\nRecordFilterUse=yes\nRecordFilterPhrase=" +
                                    filter + "\n");
    p.form->cCmdConfig = (p.dir / "in.mcf").string();
    p.form->BUTLOADCMDINIPAR();
    EXPECT_EQ(p.form->aSortFields, (std::vector<std::string>{"Name", "", "City"}));
    EXPECT_EQ(p.form->ODCSINGLEDATENSATZ->TEXTVALUE(), filter);

    // Saved while no input is analysed: the remembered choices are written, not the empty
    // lists of the form.
    p.form->cCmdConfig.clear();
    writeFile(p.dir / "out.mcf", "");
    p.form->BUTSAVECMDINIPAR((p.dir / "out.mcf").string());
    const auto saved = iniEntries(p.dir / "out.mcf");
    EXPECT_EQ(entry(saved, "SortConditionGroup"), "Name;;City");
    EXPECT_EQ(entry(saved, "FieldFilterGroup"), "ID;Name");
    EXPECT_EQ(entry(saved, "RecordFilterPhrase"), filter);
    EXPECT_EQ(entry(saved, "InputFile"), "/Data/In.CSV");
    EXPECT_EQ(entry(saved, "FileFormatOut"), "sdf");

    // A fresh window reads it all back.
    p.form.reset();
    p.form = std::make_unique<ui::DTAMIRVANO>(p.shell.get());
    p.form->INIT({});
    p.form->BUTLOADCMDINIPAR((p.dir / "out.mcf").string());
    EXPECT_EQ(p.form->ODCSINGLEDATENSATZ->TEXTVALUE(), filter);
    EXPECT_TRUE(p.form->ODCCHECKDATENSATZ->CHECKED());
    EXPECT_EQ(p.form->aFieldFilter, (std::vector<std::string>{"ID", "Name"}));
    EXPECT_EQ(p.form->cFileIn, "/Data/In.CSV");
    EXPECT_TRUE(p.form->lOutSDF);

    // Saving into a file that does not exist writes nothing (the program INI before the
    // first exit).
    p.form->BUTSAVECMDINIPAR((p.dir / "none.mcf").string());
    EXPECT_FALSE(std::filesystem::exists(p.dir / "none.mcf"));
}

// A choice of all 300 fields of a wide CSV file, stored in the program INI, comes back whole:
// the form loads it, selects every field, converts all 300 columns and saves them all again.
TEST(Settings, AChoiceOfEveryFieldOfAWideTableComesBackWhole) {
    Program p("wide-choice");
    p.start();
    std::string names, values;
    for (int i = 1; i <= 300; ++i) {
        names += (i > 1 ? ";C" : "C") + std::to_string(i);
        values += (i > 1 ? ";" : "") + std::to_string(i);
    }
    writeFile(p.dir / "wide.csv", names + "\r\n" + values + "\r\n");
    writeFile(p.ini(), "[Config]\nProgIdent=mirvano\nFileFormatIn=csv\nHeaderLineIn=yes\nFileFormatOut=csv\n"
                       "CsvFieldFrameOut=no\nHeaderLineOut=yes\nFieldFilterUse=yes\nFieldFilterGroup=" + names + "\n");
    p.form->LOADINIPAR();
    ASSERT_EQ(p.form->aFieldFilter.size(), 300u);
    p.form->cCmdFileIn = (p.dir / "wide.csv").string();
    p.form->BUTDATEIOEFFNEN();
    p.form->cCmdFileOut = (p.dir / "out.csv").string();
    p.form->BUTDATEISPEICHERN();
    EXPECT_EQ(apptest::readFile(p.dir / "out.csv"), names + "\r\n" + values + "\r\n");
    writeFile(p.dir / "saved.mcf", "");
    p.form->BUTSAVECMDINIPAR((p.dir / "saved.mcf").string());
    EXPECT_EQ(entry(iniEntries(p.dir / "saved.mcf"), "FieldFilterGroup"), names);
}

// Settings that name more sort fields than the form's four boxes show sort the run by every one
// of them, a CSV input into a new table (sorted as a table) and a table into CSV (sorted as
// read), and a save writes every name again. The first four fields are alike in every record,
// so only the names behind them order the records.
TEST(Settings, EverySortFieldNamedSortsTheRunAndIsSavedAgain) {
    Program p("many-sort-keys");
    p.start();
    writeFile(p.dir / "in.csv", "A;B;C;D;E;F\r\nx;x;x;x;2;1\r\nx;x;x;x;1;2\r\nx;x;x;x;2;0\r\nx;x;x;x;1;1\r\n");
    const struct {
        const char* in;
        const char* out;
        const char* keys;
        const char* sortBy;
        const char* written;  // the CSV the last step writes
    } steps[] = {
        {"in.csv", "sorted.dbf", "FileFormatIn=csv\nHeaderLineIn=yes\nFileFormatOut=dbf\nFieldFilterUse=no\n", "A;B;C;D;E;F",
         nullptr},
        // The fields E and F of the table as it was written, and of the table sorted on F first.
        {"sorted.dbf", "asis.csv", "FileFormatIn=dbf\nFileFormatOut=csv\nFieldFilterUse=yes\n", "", "1;1\r\n1;2\r\n2;0\r\n2;1\r\n"},
        {"sorted.dbf", "again.csv", "FileFormatIn=dbf\nFileFormatOut=csv\nFieldFilterUse=yes\n", "A;B;C;D;F;E",
         "2;0\r\n1;1\r\n2;1\r\n1;2\r\n"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.out);
        writeFile(p.ini(), std::string("[Config]\nProgIdent=mirvano\nCharacterSetIn=ansi\nCsvSeparatorIn=semi\n"
                                       "CharacterSetOut=ansi\nCsvSeparatorOut=semi\nCsvFieldFrameOut=no\nHeaderLineOut=no\n"
                                       "FieldFilterGroup=E;F\n") +
                               step.keys + "SortConditionUse=" + (*step.sortBy ? "yes" : "no") +
                               "\nSortConditionGroup=" + step.sortBy + "\n");
        p.form->LOADINIPAR();
        p.form->cCmdFileIn = (p.dir / step.in).string();
        p.form->BUTDATEIOEFFNEN();
        p.form->cCmdFileOut = (p.dir / step.out).string();
        p.form->BUTDATEISPEICHERN();
        if (step.written) {
            EXPECT_EQ(apptest::readFile(p.dir / step.out), step.written);
        }
        if (!*step.sortBy) continue;
        writeFile(p.dir / "saved.mcf", "");
        p.form->BUTSAVECMDINIPAR((p.dir / "saved.mcf").string());
        EXPECT_EQ(entry(iniEntries(p.dir / "saved.mcf"), "SortConditionGroup"), step.sortBy);
    }
}

// A value of a keyword key that contains none of its keywords takes the default, as a
// missing or empty one does, but is told with the key, the value and the keywords; free-text
// keys and the keys with their own rules (ToolTip, Language) are taken as they are.
TEST(Settings, AValueThatHoldsNoneOfItsKeywordsIsTold) {
    struct Case {
        const char* key;
        const char* value;
        const char* keywords;  // none: nothing is told
    } cases[] = {
        {"CharacterSetIn", "utf16", "ansi, ascii, utf8, unicode"},
        {"CharacterSetIn", "UTF8", nullptr},
        {"CsvSeparatorIn", "semicolon", nullptr},
        {"CsvSeparatorIn", "pipe", "semi, comma, slash, tab"},
        {"CsvSeparatorIn", "", nullptr},
        {"FileFormatOut", "xls", "dbf, csv, sdf"},
        {"DecimalSeparatorOut", "point", "dot, comma"},
        {"CsvFieldFrameOut", "none", nullptr},
        {"CsvFieldFrameOut", "quotes", "string, no, all"},
        {"HeaderLineIn", "maybe", "yes, no"},
        {"SqlScriptOut", "NO", nullptr},
        {"FileHandling", "replace", "overwrite, append"},
        {"RecordFilterUse", "on", "yes, no"},
        {"ToolTip", "off", nullptr},
        {"Language", "francais", nullptr},
        {"FieldLenStrIn", "ten", nullptr},
        {"InputFile", "whatever", nullptr},
        {"RecordFilterPhrase", "x", nullptr},
    };
    Program p("unknown-values");
    p.start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        writeFile(p.ini(), std::string("[Config]\n") + c.key + "=" + c.value + "\nFileFormatIn=csv\nFileFormatOut=csv\n");
        engine::ReportRecorder recorder;
        p.form->LOADINIPAR();
        if (!c.keywords) {
            EXPECT_EQ(recorder.lastError(), "");
            continue;
        }
        EXPECT_EQ(recorder.of(engine::ReportKind::Error),
                  std::vector<std::string>{std::string("The value ") + c.value + " of the setting " + c.key + " in " +
                                           p.ini() + " contains none of the keywords " + c.keywords});
        EXPECT_EQ(recorder.of(engine::ReportKind::Sound), std::vector<std::string>{"SystemHand"});
    }
    // The default is taken: ANSI for the character set.
    writeFile(p.ini(), "[Config]\nFileFormatIn=csv\nCharacterSetIn=utf16\n");
    p.form->LOADINIPAR();
    EXPECT_TRUE(p.form->lInANSI);
    EXPECT_FALSE(p.form->lInUTF16);
    // A value that is itself a message placeholder is told as it is.
    writeFile(p.ini(), "[Config]\nFileFormatIn=$3$1\n");
    engine::ReportRecorder recorder;
    p.form->LOADINIPAR();
    EXPECT_EQ(recorder.lastError(), "The value $3$1 of the setting FileFormatIn in " + p.ini() +
                                        " contains none of the keywords dbf, csv, sdf");
}

// A settings file written in code page 1252 (the ANSI code page other programs and editors
// write settings files in) means what its author wrote: its filter, field names and paths
// come into the form as the letters they are, and a save into it writes the whole file anew in
// UTF-8, its other sections converted, from which the same values load again; the filter then
// selects the records it names. So does a UTF-8 file that holds lines of 1252 (one an ANSI
// editor added, a name an earlier build stored): each line is read in the encoding it is
// valid in, so its UTF-8 filter selects the same records.
TEST(Settings, ASettingsFileInCodePage1252IsReadAsWrittenAndSavedInUtf8) {
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"code page 1252",
         "[Config]\r\nProgIdent=mirvano\r\nLanguage=english\r\nFileFormatIn=csv\r\nCharacterSetIn=utf8\r\n"
         "HeaderLineIn=yes\r\nFileFormatOut=csv\r\nCharacterSetOut=utf8\r\nCsvFieldFrameOut=no\r\n"
         "InputFile=/daten/M\xFC" "ller/kunden.csv\r\nFieldFilterGroup=NAME;STRA\xDF" "E\r\nRecordFilterUse=yes\r\n"
         "RecordFilterPhrase=NAME = 'J\xF6' .OR. '\xFC' $ NAME\r\n\r\n[Other]\r\nNote=Gr\xFC\xDF" "e\r\n"},
        {"UTF-8 with lines of 1252",
         "[Config]\r\nProgIdent=mirvano\r\nLanguage=english\r\nFileFormatIn=csv\r\nCharacterSetIn=utf8\r\n"
         "HeaderLineIn=yes\r\nFileFormatOut=csv\r\nCharacterSetOut=utf8\r\nCsvFieldFrameOut=no\r\n"
         "InputFile=/daten/M\xFC" "ller/kunden.csv\r\nFieldFilterGroup=NAME;STRAßE\r\nRecordFilterUse=yes\r\n"
         "RecordFilterPhrase=NAME = 'Jö' .OR. 'ü' $ NAME\r\n\r\n[Other]\r\nNote=Gr\xFC\xDF" "e\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Program p("ansi-settings");
        p.start();
        const std::string job = (p.dir / "job.mcf").string();
        writeFile(job, c.file);
        const std::string input = (p.dir / "in.csv").string();
        auto expectLoaded = [&](const char* when, const std::string& inputFile) {
            SCOPED_TRACE(when);
            EXPECT_EQ(p.form->ODCSINGLEDATENSATZ->TEXTVALUE(), "NAME = 'Jö' .OR. 'ü' $ NAME");
            EXPECT_EQ(p.form->aFieldFilter, (std::vector<std::string>{"NAME", "STRAßE"}));
            EXPECT_EQ(p.form->cFileIn, inputFile);
            EXPECT_TRUE(p.form->lInCSV && p.form->lOutCSV);
        };
        // A real conversion with the loaded filter: it selects the records it names.
        auto expectConverted = [&](const char* when) {
            SCOPED_TRACE(when);
            writeFile(p.dir / "in.csv", "NAME;STRASSE;ORT\r\nJörg;Weg 1;Bonn\r\nAnna;Hof 2;Köln\r\nMüller;Gasse 3;Ulm\r\n");
            std::filesystem::remove(p.dir / "out.csv");
            p.form->cCmdFileIn = input;
            p.form->BUTDATEIOEFFNEN();
            p.form->cCmdFileOut = (p.dir / "out.csv").string();
            p.form->BUTDATEISPEICHERN();
            EXPECT_EQ(apptest::readFile(p.dir / "out.csv"), "Jörg;Weg 1;Bonn\r\nMüller;Gasse 3;Ulm\r\n");
            p.form->cCmdFileIn.clear();
            p.form->cCmdFileOut.clear();
            p.form->CLOSEINPUT();
        };
        p.form->cCmdConfig = job;
        p.form->BUTLOADCMDINIPAR();
        p.form->cCmdConfig.clear();
        expectLoaded("loaded", "/daten/Müller/kunden.csv");
        expectConverted("loaded");

        // Saved after the run, which made its input the one to remember.
        p.form->BUTSAVECMDINIPAR(job);
        const std::string saved = apptest::readFile(job);
        EXPECT_TRUE(isUtf8(saved)) << saved;
        EXPECT_NE(saved.find("RecordFilterPhrase=NAME = 'Jö' .OR. 'ü' $ NAME\r\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("FieldFilterGroup=NAME;STRAßE\r\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("\r\n\r\n[Other]\r\nNote=Grüße\r\n"), std::string::npos) << saved;

        p.form.reset();
        p.form = std::make_unique<ui::DTAMIRVANO>(p.shell.get());
        p.form->INIT({});
        p.form->BUTLOADCMDINIPAR(job);
        expectLoaded("saved and loaded again", input);
        EXPECT_EQ(apptest::readFile(job), saved);
        expectConverted("saved and loaded again");
    }
}

}  // namespace
