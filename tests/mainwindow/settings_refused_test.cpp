// A settings file the program refuses (without identification, missing, too large, a folder,
// unreadable): what the form shows instead, what the program INI keeps, and how it is told.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>

#include "app_support.h"
#include "engine/report.h"
#include "mainwindow/settings.h"
#include "platform/gui/controls.h"
#include "platform/win/profile.h"
#include "ui/texts.h"

#include "settings_test_util.h"

using namespace settings_test;

namespace {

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

}  // namespace
