// The settings record in the program INI and in settings files: what the first exit
// writes, how values are recognised, what a rejected file does, and what survives a save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <sys/file.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>

#include "app_support.h"
#include "engine/report.h"
#include "mainwindow/settings.h"
#include "platform/gui/controls.h"
#include "platform/gui/statusbar.h"
#include "platform/win/profile.h"
#include "ui/texts.h"

namespace {

using apptest::entry;
using apptest::iniEntries;
using apptest::Program;
using apptest::writeFile;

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

TEST(Settings, AFileWithoutIdentificationIsRejectedButSetsTheLanguage) {
    Program p("reject");
    p.start();
    writeFile(p.dir / "job.mcf", "[Config]\nLanguage=deutsch\nFileFormatIn=sdf\nInputFile=kept.csv\n");
    p.form->cCmdConfig = (p.dir / "job.mcf").string();
    p.form->cCmdFileIn = "a.csv";
    p.form->cCmdFileOut = "b.csv";
    const bool sdfBefore = p.form->lInSDF;
    engine::ReportRecorder recorder;
    p.form->BUTLOADCMDINIPAR();

    EXPECT_EQ(ui::gbSprache, 1);
    EXPECT_EQ(recorder.lastError(), p.form->message(52) + ": " + (p.dir / "job.mcf").string());
    EXPECT_EQ(recorder.of(engine::ReportKind::Sound), std::vector<std::string>{"SystemHand"});
    EXPECT_EQ(p.form->cCmdFileIn, "");
    EXPECT_EQ(p.form->cCmdFileOut, "");
    EXPECT_EQ(p.form->lInSDF, sdfBefore);
    EXPECT_NE(p.form->cFileIn, "kept.csv");

    // A settings file named on the command line that does not exist ends the same way.
    p.form->cCmdConfig = (p.dir / "Missing.mcf").string();
    p.form->cCmdFileIn = "a.csv";
    recorder.clear();
    p.form->BUTLOADCMDINIPAR();
    EXPECT_EQ(recorder.lastError(), "Die Konfigurationsdatei " + (p.dir / "Missing.mcf").string() + " ist nicht vorhanden");
    EXPECT_EQ(recorder.of(engine::ReportKind::Sound), std::vector<std::string>{"SystemHand"});
    EXPECT_EQ(p.form->cCmdFileIn, "");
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

TEST(Settings, TheDialogChoosesTheFileAndTheSavedFileNamesItself) {
    Program p("dialog");
    p.start();
    std::vector<ui::SettingsDialogRequest> asked;
    const std::string target = (p.dir / "Jobs" / "Weekly.mcf").string();
    std::filesystem::create_directories(p.dir / "Jobs");
    auto previous = ui::setSettingsDialogChooser([&](const ui::SettingsDialogRequest& r) {
        asked.push_back(r);
        return target;
    });
    p.form->BUTSAVECMDINIPAR();
    p.form->BUTLOADCMDINIPAR();
    ui::setSettingsDialogChooser(previous);

    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].save);
    EXPECT_EQ(asked[0].initialName, "mirvano.mcf");
    EXPECT_EQ(asked[0].initialDir, ui::gcPfad);
    EXPECT_FALSE(asked[1].save);
    EXPECT_EQ(asked[1].initialName, "*.mcf");
    EXPECT_EQ(asked[1].initialDir, (p.dir / "Jobs").string() + "/");
    EXPECT_EQ(asked[1].caption, p.form->message(51));
    EXPECT_EQ(entry(iniEntries(target), "ConfigFile"), target);
    EXPECT_EQ(p.form->cConfigFile, target);
}

TEST(Settings, CancellingTheLoadDialogChangesNothing) {
    Program p("cancel");
    p.start();
    p.form->cCmdFileIn = "a.csv";
    p.form->cCmdFileOut = "b.csv";
    p.form->cFileIn = "kept.csv";
    const int language = ui::gbSprache;
    auto previous = ui::setSettingsDialogChooser([](const ui::SettingsDialogRequest&) { return std::string(); });
    engine::ReportRecorder recorder;
    p.form->BUTLOADCMDINIPAR();
    ui::setSettingsDialogChooser(previous);

    EXPECT_EQ(recorder.lastError(), "");
    EXPECT_TRUE(recorder.of(engine::ReportKind::Sound).empty());
    EXPECT_EQ(p.form->cCmdFileIn, "a.csv");
    EXPECT_EQ(p.form->cCmdFileOut, "b.csv");
    EXPECT_EQ(p.form->cFileIn, "kept.csv");
    EXPECT_EQ(ui::gbSprache, language);
}

// The form as the user sees it after a start.
void showForm(Program& p) {
    p.form->SHOW();
    QApplication::processEvents();
}

void click(gui::CONTROL* button) {
    QTest::mouseClick(button->HANDLE(), Qt::LeftButton);
    QApplication::processEvents();
}

TEST(Settings, LoadedToolTipSettingSwitchesTheTipsAsTheBoxShows) {
    Program p("tooltips");
    p.start();
    showForm(p);
    std::string chosen;
    auto previous = ui::setSettingsDialogChooser([&](const ui::SettingsDialogRequest&) { return chosen; });
    struct Case {
        const char* value;
        bool on;
    } cases[] = {{"no", false}, {"yes", true}, {"No", false}, {"", true}, {"YES", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("ToolTip=") + c.value);
        chosen = (p.dir / "tips.mcf").string();
        writeFile(chosen, std::string("[Config]\nProgIdent=mirvano\nToolTip=") + c.value + "\n");
        click(p.form->OCCBUTLOADCMDINIPAR);
        EXPECT_EQ(p.form->ODCCHECKTOOLTIP->HANDLE()->property("checked").toBool(), c.on);
        int tips = 0;
        for (gui::CONTROL* control : p.form->aAllCtrl) {
            const bool shows = !control->HANDLE()->toolTip().isEmpty();
            tips += shows;
            if (!c.on) {
                EXPECT_FALSE(shows) << control->NAMESYM();
            }
        }
        if (c.on) {
            EXPECT_GT(tips, 90);
        }
    }
    ui::setSettingsDialogChooser(previous);
}

TEST(Settings, TheSaveDialogsNameWithoutAnExtensionGetsMcf) {
    Program p("save-extension");
    p.start();
    showForm(p);
    std::filesystem::create_directories(p.dir / "v1.2");
    struct Case {
        std::string chosen, written;
    } cases[] = {
        {"Job Settings", "Job Settings.mcf"},
        {"v1.2/job", "v1.2/job.mcf"},
        {"weekly.MCF", "weekly.MCF"},
        {"job.ini", "job.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        auto previous = ui::setSettingsDialogChooser(
            [&](const ui::SettingsDialogRequest&) { return (p.dir / c.chosen).string(); });
        click(p.form->OCCBUTSAVECMDINIPAR);
        ui::setSettingsDialogChooser(previous);
        const auto written = p.dir / c.written;
        ASSERT_TRUE(std::filesystem::is_regular_file(written));
        if (c.written != c.chosen) {
            EXPECT_FALSE(std::filesystem::exists(p.dir / c.chosen));
        }
        const auto entries = iniEntries(written);
        EXPECT_EQ(entry(entries, "ProgIdent"), "mirvano");
        EXPECT_EQ(entry(entries, "ConfigFile"), written.string());
    }
}

// The pressed button of every option family and language, and whether each flag follows it.
std::vector<std::string> shownChoices(const ui::DTAMIRVANO& form) {
    std::vector<std::string> pressed;
    for (const ui::RadioFamily& family : ui::optionFamilies()) {
        int count = 0;
        for (const ui::RadioFamilyMember& m : family.members) {
            const bool on = dynamic_cast<gui::RADIOBUTTON*>(form.formControl(m.button))->HANDLE()->property("checked").toBool();
            EXPECT_EQ(form.*m.flag, on) << m.button;
            if (on) pressed.push_back(m.button);
            count += on;
        }
        EXPECT_EQ(count, 1) << family.name;
    }
    for (const char* name : {"RADIOAUSGUEBERSCHR", "RADIOAUSGERGAENZEN", "RADIODEUTSCH", "RADIOENGLISCH"})
        if (dynamic_cast<gui::RADIOBUTTON*>(form.formControl(name))->PRESSED()) pressed.push_back(name);
    return pressed;
}

// A settings file named on the command line that cannot be loaded (missing, or not one of
// this program's) must not cost the user what the program remembers: the form shows the
// settings last used, the program INI keeps its bytes at exit, and the load button asks for
// a file with its dialog again.
TEST(Settings, ARefusedSettingsFileOnTheCommandLineFallsBackToTheSettingsLastUsedAndKeepsTheIni) {
    const std::string remembered =
        "[Config]\r\nFenster=00100000800080000700\r\nProgIdent=mirvano\r\nLanguage=english\r\nFileFormatIn=csv\r\n"
        "CsvSeparatorIn=tab\r\nFileFormatOut=sdf\r\nToolTip=no\r\nSortConditionUse=yes\r\nSortConditionGroup=CITY;NAME\r\n"
        "FieldFilterUse=yes\r\nFieldFilterGroup=NAME\r\nRecordFilterUse=yes\r\nRecordFilterPhrase=AGE > 40\r\n";
    std::vector<std::string> lastUsed;
    {
        Program plain("last-used");
        writeFile(plain.ini(), remembered);
        plain.start();
        showForm(plain);
        lastUsed = shownChoices(*plain.form);
        EXPECT_TRUE(plain.form->lInCSV);
        EXPECT_TRUE(plain.form->lOutSDF);
        plain.shell->ENDWINDOW(true);
        QApplication::processEvents();
    }

    struct Case {
        const char* what;
        const char* file;     // the settings file named on the command line
        const char* content;  // none: it does not exist
    } cases[] = {
        {"a file that does not exist", "typo.mcf", nullptr},
        {"a file of another program", "other.mcf", "[Config]\nLanguage=deutsch\nFileFormatIn=dbf\nCsvSeparatorIn=semi\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program p("refused-start");
        writeFile(p.ini(), remembered);
        if (c.content) writeFile(p.dir / c.file, c.content);
        engine::ReportRecorder recorder;
        p.start({(p.dir / "data.csv").string(), "", (p.dir / c.file).string()});
        showForm(p);
        // The user learns which file was refused ...
        EXPECT_NE(recorder.lastError().find((p.dir / c.file).string()), std::string::npos) << recorder.lastError();
        // ... and works with what the program remembers.
        EXPECT_EQ(shownChoices(*p.form), lastUsed);
        EXPECT_FALSE(p.form->ODCCHECKTOOLTIP->CHECKED());
        EXPECT_EQ(p.form->aSortFields, (std::vector<std::string>{"CITY", "NAME"}));
        EXPECT_EQ(p.form->aFieldFilter, (std::vector<std::string>{"NAME"}));
        EXPECT_EQ(p.form->ODCSINGLEDATENSATZ->TEXTVALUE(), "AGE > 40");

        // The load button asks with its dialog; cancelled, it changes nothing.
        int asked = 0;
        auto previous = ui::setSettingsDialogChooser([&](const ui::SettingsDialogRequest&) {
            ++asked;
            return std::string();
        });
        click(p.form->OCCBUTLOADCMDINIPAR);
        ui::setSettingsDialogChooser(previous);
        EXPECT_EQ(asked, 1);

        // The exit leaves the program INI as it was, byte for byte.
        p.shell->ENDWINDOW(true);
        QApplication::processEvents();
        EXPECT_EQ(apptest::readFile(p.ini()), remembered);
    }
}

// After a refused settings file the program INI keeps its bytes only while nothing of the
// settings record changed: a click on an option, a typed record filter, a field chosen for
// the sort, or another settings file loaded makes the exit save the session's settings, as
// every other exit does, the window's place with them.
TEST(Settings, AfterARefusedSettingsFileTheSessionsChangesAreSavedAtExit) {
    const std::string remembered =
        "[Config]\r\nFenster=00100000800080000700\r\nProgIdent=mirvano\r\nLanguage=english\r\nFileFormatIn=csv\r\n"
        "CsvSeparatorIn=tab\r\nFileFormatOut=sdf\r\nRecordFilterUse=yes\r\nRecordFilterPhrase=AGE > 40\r\n";
    struct Case {
        const char* what;
        std::function<void(Program&)> change;
        const char* key;  // the key whose saved value shows the change; none: the INI keeps its bytes
        const char* value;
    } cases[] = {
        {"nothing changed", [](Program&) {}, nullptr, nullptr},
        {"an option clicked", [](Program& p) { click(p.form->formControl("RADIOSEPAKOMMAIN")); }, "CsvSeparatorIn", "comma"},
        {"the record filter typed",
         [](Program& p) {
             p.form->ODCSINGLEDATENSATZ->TEXTVALUE("AGE > 50");
         },
         "RecordFilterPhrase", "AGE > 50"},
        {"a font chosen", [](Program& p) { p.form->cFontFixed = "0010FMonospace"; }, "FontFixedPitch", "0010FMonospace"},
        {"an option clicked and clicked back",
         [](Program& p) {
             click(p.form->formControl("RADIOSEPAKOMMAIN"));
             click(p.form->formControl("RADIOSEPATABIN"));
         },
         nullptr, nullptr},
        {"another settings file loaded",
         [](Program& p) {
             writeFile(p.dir / "other.mcf", "[Config]\r\nProgIdent=mirvano\r\nLanguage=english\r\nFileFormatIn=csv\r\n"
                                            "CsvSeparatorIn=tab\r\nFileFormatOut=sdf\r\nRecordFilterUse=yes\r\n"
                                            "RecordFilterPhrase=AGE > 40\r\n");
             auto previous = ui::setSettingsDialogChooser([&](const ui::SettingsDialogRequest&) { return (p.dir / "other.mcf").string(); });
             click(p.form->OCCBUTLOADCMDINIPAR);
             ui::setSettingsDialogChooser(previous);
         },
         "ProgIdent", "mirvano"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program p("refused-then-changed");
        writeFile(p.ini(), remembered);
        p.start({(p.dir / "data.csv").string(), "", (p.dir / "typo.mcf").string()});
        showForm(p);
        c.change(p);
        p.shell->ENDWINDOW(true);
        QApplication::processEvents();
        if (!c.key) {
            EXPECT_EQ(apptest::readFile(p.ini()), remembered);
            continue;
        }
        const auto entries = iniEntries(p.ini());
        EXPECT_EQ(entry(entries, c.key), c.value);
        // Saved whole: every key of the record, in writing order, behind the window's place.
        ASSERT_EQ(entries.size(), ui::settingsKeys().size() + 1);
        EXPECT_EQ(entries[0].first, "Fenster");
        EXPECT_EQ(entry(entries, "CsvSeparatorIn"), std::string(c.key) == "CsvSeparatorIn" ? "comma" : "tab");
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

// Ends the program as the close box does; what it wrote to standard error.
std::string exitsSaying(Program& p) {
    const std::filesystem::path caught = mirvano_test::temp_dir("stderr") / "stderr";
    // A folder made under a umask without write bits (a test of one) takes the file all the same.
    std::filesystem::permissions(caught.parent_path(), std::filesystem::perms::owner_all);
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 2);
    p.shell->ENDWINDOW(true);
    QApplication::processEvents();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(file);
    const std::string text = apptest::readFile(caught);
    std::filesystem::remove_all(caught.parent_path());
    return text;
}

// Settings frozen by their mode (0444, files the user may not write) are not written, though
// their folder would take a new file renamed over them: a settings file saved from the form
// keeps its bytes and the status bar says the settings were not saved, the file being
// write-protected, in German as in English; the program INI keeps its bytes at exit and a
// warning on standard error says the same. The mode decides, so the superuser, whom the
// system lets write them, keeps them too; ctest runs this once more as an unprivileged user
// (SettingsAsAnOrdinaryUser).
TEST(Settings, AWriteProtectedSettingsFileOrIniIsNotWrittenAndTheUserIsTold) {
    Program p("frozen");
    const std::string frozen = "[Config]\r\nProgIdent=mirvano\r\nLanguage=english\r\nFileFormatIn=csv\r\n";
    const auto readOnly = std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                          std::filesystem::perms::others_read;
    writeFile(p.ini(), frozen);
    writeFile(p.dir / "frozen.mcf", frozen);
    std::filesystem::permissions(p.ini(), readOnly);
    std::filesystem::permissions(p.dir / "frozen.mcf", readOnly);
    p.start();
    showForm(p);

    auto previous = ui::setSettingsDialogChooser([&](const ui::SettingsDialogRequest&) { return (p.dir / "frozen.mcf").string(); });
    click(p.form->OCCBUTSAVECMDINIPAR);
    EXPECT_EQ(p.shell->STATUSBAR()->ERRORTEXT(),
              "The settings were not saved: the file is write-protected (" + (p.dir / "frozen.mcf").string() + ")");
    ui::gbSprache = ui::kGerman;
    click(p.form->OCCBUTSAVECMDINIPAR);
    ui::gbSprache = ui::kEnglish;
    ui::setSettingsDialogChooser(previous);
    EXPECT_EQ(p.shell->STATUSBAR()->ERRORTEXT(), "Die Einstellungen wurden nicht gesichert: die Datei ist schreibgesch\xC3\xBCtzt (" +
                                                     (p.dir / "frozen.mcf").string() + ")");
    EXPECT_EQ(apptest::readFile(p.dir / "frozen.mcf"), frozen);

    EXPECT_EQ(exitsSaying(p), "warning: The settings were not saved: the file is write-protected (" + p.ini() + ")\n");
    EXPECT_EQ(apptest::readFile(p.ini()), frozen);
    for (const auto& e : std::filesystem::directory_iterator(p.dir))
        EXPECT_EQ(e.path().filename().string().find("MIRVANO.INI."), std::string::npos) << e.path();
}

// Settings that no program INI can take are told at the exit as well: a named pipe stands in
// the INI's place, or there is no INI and its folder takes no new file (so the window's place,
// written first, could not make it either). The pipe stays a pipe. The folder's mode does not
// bind the superuser: SettingsAsAnOrdinaryUser runs that case.
TEST(Settings, AWriteProtectedDataFolderOrAPipeForTheIniIsTold) {
    const struct {
        const char* what;
        bool pipe;
    } cases[] = {{"a named pipe in the INI's place", true}, {"no INI, its folder write-protected", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.pipe && ::geteuid() == 0) continue;
        Program p("unsaved");
        if (c.pipe) ASSERT_EQ(::mkfifo(p.ini().c_str(), 0666), 0);
        p.start();
        showForm(p);
        if (!c.pipe) std::filesystem::permissions(p.dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_EQ(exitsSaying(p), "warning: The settings could not be saved in " + p.ini() + "\n");
        std::filesystem::permissions(p.dir, std::filesystem::perms::owner_all);
        EXPECT_EQ(std::filesystem::is_fifo(p.ini()), c.pipe);
    }
}

// The data folder named through a link another user planted in a shared sticky folder (a
// data folder under /tmp, whose name that user took first): the program INI is not made where
// the link leads, and the exit says the settings were not saved, as it does for a folder that
// takes no file, rather than losing them without a word.
TEST(Settings, NoIniIsMadeBehindALinkAnotherUserPlantedAndTheExitSaysSo) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can make a link of another user to test with";
    const mirvano_test::KernelLinkProtectionOff kernel;
    std::printf("[   NOTE   ] ran with %s\n", kernel.said().c_str());
    if (!kernel.off()) GTEST_SKIP() << kernel.said();
    Program p("planted-ini");
    const std::filesystem::path inner = p.dir / "inner", shared = p.dir / "shared";
    std::filesystem::create_directories(inner);
    std::filesystem::permissions(inner, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(shared);
    std::filesystem::permissions(shared, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    std::filesystem::create_symlink(inner, shared / "d");
    ASSERT_EQ(::lchown((shared / "d").c_str(), 65534, 65534), 0);
    ui::gcPfad = (shared / "d").string() + "/";
    p.start();
    showForm(p);
    EXPECT_EQ(exitsSaying(p), "warning: The settings could not be saved in " + (shared / "d" / "MIRVANO.INI").string() + "\n");
    EXPECT_TRUE(std::filesystem::is_empty(inner)) << "a file was made where the link leads";
}

}  // namespace

namespace {

// Whether `bytes` are UTF-8 text throughout.
bool isUtf8(const std::string& bytes) { return QString::fromUtf8(bytes).toUtf8().toStdString() == bytes; }

// The part of the status bar's message that its label shows: the longest beginning of its
// text that the label's font fits into the label's width (the rest is cut off at the right).
std::string visibleStatusText(Program& p) {
    QApplication::processEvents();
    const QString text = QString::fromStdString(p.shell->STATUSBAR()->GETTEXT());
    QLabel* shown = nullptr;
    for (QLabel* label : p.shell->STATUSBAR()->HANDLE()->findChildren<QLabel*>())
        if (label->text() == text && label->isVisible()) shown = label;
    if (!shown) return {};
    const QFontMetrics metrics(shown->font());
    const int width = shown->contentsRect().width() - 2 * shown->margin() - 2 * shown->indent();
    int fits = 0;
    while (fits < text.size() && metrics.horizontalAdvance(text.left(fits + 1)) <= width) ++fits;
    return text.left(fits).toStdString();
}

// A value that no line of a settings file can hold (a line break in a file's name or a field's,
// a name whose bytes are not UTF-8) keeps only its own key from being saved: "Save
// configuration" saves every other key, the file keeps what it held for that one, and the
// status bar names it and why. A record filter pasted with its line end (a whole line copied
// from an editor) is the one line it is, its line end a blank, and is saved.
TEST(Settings, AValueNoLineCanHoldIsLeftOutAndNamedWhileEveryOtherKeyIsSaved) {
    Program p("unholdable");
    p.start();
    showForm(p);
    const std::string before = "[Config]\r\nProgIdent=mirvano\r\nInputFile=/data/old.csv\r\nFieldFilterGroup=OLD\r\n"
                               "ConcatFile=/old/all.dbf\r\n";
    writeFile(p.dir / "job.mcf", before);
    p.form->cFileIn = (p.dir / "in\nput.csv").string();
    p.form->aFieldFilter = {"NAME", "STR\nEET"};
    p.form->cConcatFile = "/daten/M\xFC" "ller.dbf";
    p.form->cFileOut = "/data/out.sdf";
    QApplication::clipboard()->setText("NAME = 'Anna'\r\n");
    QLineEdit* edit = p.form->ODCSINGLEDATENSATZ->lineEdit();
    edit->clear();
    edit->setFocus();
    QTest::keySequence(edit, QKeySequence::Paste);
    EXPECT_EQ(p.form->ODCSINGLEDATENSATZ->TEXTVALUE(), "NAME = 'Anna' ");

    auto previous = ui::setSettingsDialogChooser([&](const ui::SettingsDialogRequest&) { return (p.dir / "job.mcf").string(); });
    click(p.form->OCCBUTSAVECMDINIPAR);
    ui::setSettingsDialogChooser(previous);
    const std::string file = (p.dir / "job.mcf").string();
    EXPECT_EQ(p.shell->STATUSBAR()->ERRORTEXT(),
              "InputFile, FieldFilterGroup: not saved, the value holds a line break, which no line of the file can hold (" +
                  file + " keeps the old value; every other setting was saved). ConcatFile: not saved, the value holds "
                  "bytes that are no UTF-8 text, which the file is written in (" + file +
                  " keeps the old value; every other setting was saved)");
    // The user reads the keys and the reason in a window of the default size, the file's long
    // name after them.
    ASSERT_EQ(p.shell->SIZE().WIDTH(), 768);
    const std::string visible = visibleStatusText(p);
    EXPECT_EQ(visible.rfind("InputFile, FieldFilterGroup: not saved, the value holds a line break", 0), 0u) << visible;
    const auto saved = iniEntries(file);
    std::vector<std::string> keys;
    for (const auto& e : saved) keys.push_back(e.first);
    std::vector<std::string> expected = ui::settingsKeys();
    std::sort(keys.begin(), keys.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(entry(saved, "InputFile"), "/data/old.csv");
    EXPECT_EQ(entry(saved, "FieldFilterGroup"), "OLD");
    EXPECT_EQ(entry(saved, "ConcatFile"), "/old/all.dbf");
    EXPECT_EQ(entry(saved, "OutputFile"), "/data/out.sdf");
    EXPECT_EQ(entry(saved, "ConfigFile"), file);
    EXPECT_EQ(entry(saved, "RecordFilterPhrase"), "NAME = 'Anna' ");
    EXPECT_TRUE(isUtf8(apptest::readFile(file)));

    // The exit says the same of the program INI on standard error, one line for each reason.
    p.form->cConcatFile.clear();
    p.form->aFieldFilter.clear();
    writeFile(p.ini(), "[Config]\r\nInputFile=/data/old.csv\r\n");
    EXPECT_EQ(exitsSaying(p), "warning: These settings were not saved in " + p.ini() +
                                  ", as their value holds a line break, which no line of the file can hold (the file keeps "
                                  "what it held for them; every other setting was saved): InputFile\n");
    const auto ini = iniEntries(p.ini());
    EXPECT_EQ(ini.size(), ui::settingsKeys().size() + 1);
    EXPECT_EQ(entry(ini, "InputFile"), "/data/old.csv");
    EXPECT_EQ(entry(ini, "RecordFilterPhrase"), "NAME = 'Anna' ");
}

// An exit whose program INI another process keeps locked waits for the lock once, the
// patience of one write, not once for the window's place and once more for the settings; the
// settings it could not save are told on standard error, and the INI keeps its bytes.
TEST(Settings, AnExitWaitsForALockAnotherProcessKeepsOnce) {
    Program p("locked-ini");
    const std::string kept = "[Config]\r\nProgIdent=mirvano\r\n";
    writeFile(p.ini(), kept);
    p.start();
    showForm(p);
    const auto old = win::setProfileLockPatience(std::chrono::milliseconds(1500));
    const int holder = ::open(p.ini().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(exitsSaying(p), "warning: The settings could not be saved in " + p.ini() + "\n");
    const auto took = std::chrono::steady_clock::now() - start;
    ::close(holder);
    win::setProfileLockPatience(old);
    EXPECT_GE(took, std::chrono::milliseconds(1500));
    // Two waits would take twice the patience.
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    EXPECT_EQ(apptest::readFile(p.ini()), kept);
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

// A file far larger than a settings file, named where the settings file belongs (a data file
// the shell put there from a wildcard typed without quotes), is refused from its size, as a
// file of another program is, though it begins as a settings file does; the form keeps the
// settings last used.
TEST(Settings, AFileLargerThanASettingsFileIsRefused) {
    Program p("big-settings");
    writeFile(p.ini(), "[Config]\r\nProgIdent=mirvano\r\nFileFormatIn=sdf\r\n");
    const std::string big = (p.dir / "data.csv").string();
    writeFile(big, "[Config]\r\nProgIdent=mirvano\r\nFileFormatIn=csv\r\n");
    std::filesystem::resize_file(big, win::kMaxProfileBytes + 1);
    engine::ReportRecorder recorder;
    p.start({"", "", big});
    EXPECT_EQ(recorder.lastError(),
              "The configuration file " + big + " is larger than 16 MiB, more than a configuration file may hold");
    EXPECT_TRUE(p.form->lInSDF);
}

// A settings file refused at the start is named with why: a folder as a folder, a file the
// user may not read with the system's reason; in German as in English. The superuser reads
// every file: ctest runs the unreadable case as an unprivileged user (SettingsAsAnOrdinaryUser).
TEST(Settings, ARefusedSettingsFileIsNamedWithWhy) {
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        const char* english;  // $ the file's name
        const char* german;
    } cases[] = {
        {"a folder", [](const std::filesystem::path& f) { std::filesystem::create_directory(f); },
         "$ is a folder, not a configuration file", "$ ist ein Ordner, keine Konfigurationsdatei"},
        {"a file the user may not read",
         [](const std::filesystem::path& f) {
             writeFile(f, "[Config]\r\nProgIdent=mirvano\r\n");
             std::filesystem::permissions(f, std::filesystem::perms::none);
         },
         "The configuration file $ cannot be read: Permission denied",
         "Die Konfigurationsdatei $ kann nicht gelesen werden: Permission denied"},
        {"a named pipe", [](const std::filesystem::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
         "$ is no plain file (a named pipe or a device), not a configuration file",
         "$ ist keine gew\xC3\xB6hnliche Datei (eine benannte Pipe oder ein Ger\xC3\xA4t), keine Konfigurationsdatei"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "a file the user may not read" && ::geteuid() == 0) continue;
        Program p("refused-settings");
        writeFile(p.ini(), "[Config]\r\nProgIdent=mirvano\r\nFileFormatIn=sdf\r\nLanguage=english\r\n");
        const std::filesystem::path file = p.dir / "job.mcf";
        c.make(file);
        auto said = [&](std::string text) { return text.replace(text.find('$'), 1, file.string()); };
        engine::ReportRecorder recorder;
        ui::gbSprache = ui::kEnglish;
        p.start({"", "", file.string()});
        EXPECT_EQ(recorder.lastError(), said(c.english));
        EXPECT_TRUE(p.form->lInSDF);
        // The same file loaded again by a German form.
        ui::gbSprache = ui::kGerman;
        p.form->cCmdConfig = file.string();
        p.form->BUTLOADCMDINIPAR();
        ui::gbSprache = ui::kEnglish;
        EXPECT_EQ(recorder.lastError(), said(c.german));
        EXPECT_TRUE(p.form->lInSDF);
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
}

// A save that would make the settings file larger than a read takes (16 MiB) is refused, the
// file as it was, and named with why: "Save configuration" in the status bar, the reason
// first, so that a window of the default size shows it before the file's long name, and the
// exit's save of the program INI on standard error.
TEST(Settings, ASaveThatWouldPassTheSizeLimitIsRefusedAndTold) {
    Program p("settings-limit");
    p.start();
    showForm(p);
    std::string full = "[Config]\r\nProgIdent=mirvano\r\nLanguage=english\r\n";
    while (full.size() + 80 < win::kMaxProfileBytes) full += ";" + std::string(77, '-') + "\r\n";
    const std::string job = (p.dir / "full.mcf").string();
    writeFile(job, full);
    auto previous = ui::setSettingsDialogChooser([&](const ui::SettingsDialogRequest&) { return job; });
    click(p.form->OCCBUTSAVECMDINIPAR);
    ui::setSettingsDialogChooser(previous);
    EXPECT_EQ(p.shell->STATUSBAR()->ERRORTEXT(), "The settings were not saved: the file would become larger than 16 "
                                                 "MiB, more than a configuration file may hold (" + job + ")");
    ASSERT_EQ(p.shell->SIZE().WIDTH(), 768);
    const std::string visible = visibleStatusText(p);
    EXPECT_NE(visible.find("larger than 16 MiB"), std::string::npos) << visible;
    EXPECT_TRUE(apptest::readFile(job) == full) << "the settings file changed";

    // The program INI so full that the window's place, written first, does not fit either.
    while (full.size() + 10 < win::kMaxProfileBytes) full += ";\r\n";
    writeFile(p.ini(), full);
    EXPECT_EQ(exitsSaying(p), "warning: The settings were not saved: the file would become larger than 16 MiB, more "
                              "than a configuration file may hold (" + p.ini() + ")\n");
    EXPECT_TRUE(apptest::readFile(p.ini()) == full) << "the program INI changed";
}

// A save that a file-size limit of the process (ulimit -f) stops, the settings file of 600 KB,
// is no save past the 16 MiB a settings file may hold: "Save configuration" and the exit tell
// it with the system's reason, in German as in English, as a full disk is told, and the files
// are as they were.
TEST(Settings, ASaveStoppedByAFileSizeLimitIsToldWithTheSystemsReason) {
    Program p("settings-fsize");
    p.start();
    showForm(p);
    std::string big = "[Config]\r\nProgIdent=mirvano\r\nLanguage=english\r\n";
    while (big.size() < 600'000) big += ";" + std::string(77, '-') + "\r\n";
    const std::string job = (p.dir / "big.mcf").string();
    writeFile(job, big);
    writeFile(p.ini(), big);
    // As the program's start makes it: the write fails with EFBIG rather than ending the process.
    struct sigaction ignore {}, oldAction {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &oldAction);
    struct rlimit oldLimit {};
    ::getrlimit(RLIMIT_FSIZE, &oldLimit);
    struct rlimit limit = oldLimit;
    limit.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);

    const std::string reason = std::strerror(EFBIG);
    auto previous = ui::setSettingsDialogChooser([&](const ui::SettingsDialogRequest&) { return job; });
    click(p.form->OCCBUTSAVECMDINIPAR);
    EXPECT_EQ(p.shell->STATUSBAR()->ERRORTEXT(), "The settings were not saved: " + reason + " (" + job + ")");
    ui::gbSprache = ui::kGerman;
    click(p.form->OCCBUTSAVECMDINIPAR);
    ui::gbSprache = ui::kEnglish;
    ui::setSettingsDialogChooser(previous);
    EXPECT_EQ(p.shell->STATUSBAR()->ERRORTEXT(), "Die Einstellungen wurden nicht gesichert: " + reason + " (" + job + ")");
    const std::string said = exitsSaying(p);

    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    ::sigaction(SIGXFSZ, &oldAction, nullptr);
    EXPECT_EQ(said, "warning: The settings were not saved: " + reason + " (" + p.ini() + ")\n");
    EXPECT_TRUE(apptest::readFile(job) == big) << "the settings file changed";
    EXPECT_TRUE(apptest::readFile(p.ini()) == big) << "the program INI changed";
    for (const auto& e : std::filesystem::directory_iterator(p.dir))
        EXPECT_TRUE(e.path().filename() == "big.mcf" || e.path().filename() == "MIRVANO.INI") << e.path();
}

// Under a umask that takes every write bit (0222) each new file is made without them. A settings
// file that "Save configuration" makes is no file its owner froze: it is written whole, with the
// mode the umask gives (0444). So is the program INI the first exit makes for the window's
// place; the settings written after it find a file without write bits, which they keep as any
// frozen file, and the exit says so; a later save into the new settings file is refused the
// same way. No file is left empty. ctest runs this once more as an unprivileged user.
TEST(Settings, AWriteProtectedFileMadeUnderAUmaskIsWrittenFirstThenKeptAsFrozen) {
    Program p("umask");
    p.start();
    showForm(p);
    std::filesystem::remove(p.ini());
    const mode_t oldMask = ::umask(0222);
    const std::string job = (p.dir / "new.mcf").string();
    auto previous = ui::setSettingsDialogChooser([&](const ui::SettingsDialogRequest&) { return job; });
    click(p.form->OCCBUTSAVECMDINIPAR);
    const std::string firstSave = p.shell->STATUSBAR()->ERRORTEXT();
    const std::string saved = apptest::readFile(job);
    click(p.form->OCCBUTSAVECMDINIPAR);
    const std::string secondSave = p.shell->STATUSBAR()->ERRORTEXT();
    ui::setSettingsDialogChooser(previous);
    const std::string said = exitsSaying(p);
    ::umask(oldMask);

    EXPECT_EQ(firstSave, "");
    std::vector<std::string> keys;
    for (const auto& e : iniEntries(job)) keys.push_back(e.first);
    std::vector<std::string> expected = ui::settingsKeys();
    std::sort(keys.begin(), keys.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(entry(iniEntries(job), "ConfigFile"), job);
    struct stat st {};
    ASSERT_EQ(::stat(job.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(secondSave, "The settings were not saved: the file is write-protected (" + job + ")");
    EXPECT_EQ(apptest::readFile(job), saved);

    ASSERT_EQ(::stat(p.ini().c_str(), &st), 0) << "no program INI was made";
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    const auto ini = iniEntries(p.ini());
    ASSERT_EQ(ini.size(), 1u) << apptest::readFile(p.ini());
    EXPECT_EQ(ini[0].first, "Fenster");
    EXPECT_EQ(said, "warning: The settings were not saved: the file is write-protected (" + p.ini() + ")\n");
}

}  // namespace
