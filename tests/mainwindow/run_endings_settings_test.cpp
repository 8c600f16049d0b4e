// What the program INI keeps across a run's ending: never an output, saved alike on every way
// out of the form, a value no line can hold left out alone, and two forms closed at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "app/start.h"
#include "app_support.h"
#include "batch_util.h"
#include "mainwindow/dtamirvano.h"
#include "test_env.h"
#include "x_display.h"

#include "run_endings_test_util.h"

using namespace run_endings_test;

// A settings file or data written over the program's own INI would cost every setting it
// remembers: an output that is the program INI is refused by name, whichever data directory
// holds it and through a link, and the INI keeps its bytes; the batch's other steps run.
TEST(RunEndings, TheProgramIniIsNeverAnOutput) {
    if (!fs::exists(batch_test::program())) GTEST_SKIP() << "the program is not built";
    const auto dir = mirvano_test::temp_dir("ini-output");
    writeAll(dir / "data.csv", "NAME;CITY;AMOUNT\r\n\"Anna\";\"Rome\";1.50\r\n");
    writeAll(dir / "job.mcf", settings({{"FileFormatOut", "csv"}}, kCsvIn));
    const std::string ini = "[Config]\r\nFenster=00100000800080000700\r\nProgIdent=mirvano\r\nLanguage=english\r\n";
    struct Case {
        const char* what;
        std::string environment;  // where the data directory is
        fs::path iniPath;
        std::string output;  // as named on the command line
    } cases[] = {
        {"XDG_CONFIG_HOME", "XDG_CONFIG_HOME='" + (dir / "cfg").string() + "'", dir / "cfg/mirvano/MIRVANO.INI",
         (dir / "cfg/mirvano/MIRVANO.INI").string()},
        {"APPDATA, through a link", "APPDATA='" + (dir / "appdata").string() + "'", dir / "appdata/mirvano/MIRVANO.INI",
         "link.csv"},
        {"the default folder, by a pattern", "", dir.string() + ".home/.config/mirvano/MIRVANO.INI",
         dir.string() + ".home/.config/mirvano/*.INI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(c.iniPath.parent_path());
        writeAll(c.iniPath, ini);
        fs::remove(dir / "link.csv");
        fs::create_symlink(c.iniPath, dir / "link.csv");
        // The pattern's input is the data, whose output name the pattern makes from it.
        const bool pattern = c.output.find('*') != std::string::npos;
        if (pattern) fs::rename(dir / "data.csv", dir / "MIRVANO.csv");
        const std::string input = pattern ? "MIRVANO.csv" : "data.csv";
        const pid_t pid = startProgram(dir, input, c.output, (dir / "job.mcf").string(),
                                       "QT_QPA_PLATFORM=offscreen " + c.environment);
        const int status = waitStatus(pid);
        if (pattern) fs::rename(dir / "MIRVANO.csv", dir / "data.csv");
        const std::string log = readAll(logOf(dir));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << log;
        EXPECT_NE(log.find("is the program's settings file and is not overwritten"), std::string::npos) << log;
        EXPECT_EQ(readAll(c.iniPath), ini);
    }
    removeAll(dir);
}

// Every way out of the form that is not its close (a stop signal, a lost display) saves what
// the close saves at that moment, byte for byte: the session's settings and the window's place,
// or, where the start refused the settings file named and nothing changed since, nothing.
TEST(RunEndings, EveryWayOutOfTheIdleFormSavesWhatItsCloseSaves) {
    if (!fs::exists(batch_test::program())) GTEST_SKIP() << "the program is not built";
    if (VirtualDisplay probe; probe.name().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    const auto dir = mirvano_test::temp_dir("ways-out");
    const fs::path home = dir.string() + ".home";
    writeAll(dir / "data.sdf", "NAME  CITY\r\nAnna  Rome\r\n");
    const std::string remembered = "[Config]\r\nProgIdent=mirvano\r\nLanguage=english\r\nFileFormatIn=csv\r\n";
    const struct {
        const char* what;
        std::vector<std::string> args;
        bool saves;
    } starts[] = {
        {"an input chosen on the command line", {"data.sdf", "", ""}, true},
        {"a refused settings file, nothing changed", {"", "", (dir / "typo.mcf").string()}, false},
    };
    enum End { Close, Signal, LostDisplay };
    for (const auto& start : starts) {
        std::map<int, std::string> saved;
        for (const End end : {Close, Signal, LostDisplay}) {
            SCOPED_TRACE(std::string(start.what) + (end == Close ? ", closed" : end == Signal ? ", SIGTERM" : ", display lost"));
            VirtualDisplay display;
            mirvano_test::WindowCloser closer(display.name());
            fs::create_directories(iniIn(home).parent_path());
            writeAll(iniIn(home), remembered);
            pid_t pid = -1;
            const bool up = startForm(pid, dir, home, start.args, display, closer);
            if (up && end == Close) EXPECT_TRUE(closeOrKill(closer, pid));
            if (up && end == Signal) ::kill(pid, SIGTERM);
            if (!up || end == LostDisplay) display.end();
            const int status = waitStatus(pid);
            ASSERT_TRUE(up) << readAll(logOf(dir));
            if (end == Close) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readAll(logOf(dir));
            saved[end] = readAll(iniIn(home));
        }
        if (start.saves) {
            EXPECT_EQ(apptest::entry(apptest::iniEntries(iniIn(home)), "FileFormatIn"), "sdf");
            EXPECT_EQ(apptest::iniEntries(iniIn(home)).size(), 36u);
        } else {
            EXPECT_EQ(saved[Close], remembered);
        }
        EXPECT_EQ(saved[Signal], saved[Close]);
        EXPECT_EQ(saved[LostDisplay], saved[Close]);
    }
    removeAll(dir);
}

// The form on an X display: the user pastes a record filter copied as a whole line (its line
// end with it) and opens an input whose name holds a line feed, then closes the window. The
// filter is the one line it is, its line end a blank; the input's name, which no line of the
// program INI can hold, is left out (the INI keeps what it held for it) and named with the
// reason on standard error; every other setting is saved, the window's place with them, and the
// program ends with status 0. The form runs in a process of its own (this test binary again,
// running the disabled test below, which acts only there).
TEST(RunEndings, AValueNoLineCanHoldCostsTheFormsCloseOnlyItsOwnKey) {
    VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    mirvano_test::WindowCloser closer(display.name());
    const auto dir = mirvano_test::temp_dir("form-line-break");
    const fs::path home = dir.string() + ".home";
    fs::create_directories(iniIn(home).parent_path());
    writeAll(iniIn(home), "[Config]\r\nProgIdent=mirvano\r\nLanguage=english\r\nInputFile=/data/old.csv\r\n"
                          "FileFormatIn=csv\r\nCharacterSetIn=ansi\r\nCsvSeparatorIn=semi\r\nHeaderLineIn=yes\r\n");
    writeAll(dir / "in\nput.csv", "NAME;CITY\r\nAnna;Rome\r\nBert;Oslo\r\n");
    const pid_t pid = startFormTest(dir, home, display, "MIRVANO_FORM_PASTE='" + dir.string() + "'",
                                    "FormPasted.DISABLED_PastesAFilterAndOpensAnInput");
    const bool ready = waitFor(pid, [&] { return fs::exists(dir / "ready"); });
    if (!ready) {
        ::kill(pid, SIGKILL);
    } else {
        EXPECT_TRUE(closeOrKill(closer, pid));
    }
    const int status = waitStatus(pid);
    const std::string log = readAll(logOf(dir));
    ASSERT_TRUE(ready) << log;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << log;
    EXPECT_NE(log.find("warning: These settings were not saved in " + iniIn(home).string() +
                       ", as their value holds a line break, which no line of the file can hold (the file keeps what it "
                       "held for them; every other setting was saved): InputFile\n"),
              std::string::npos)
        << log;
    const auto saved = apptest::iniEntries(iniIn(home));
    EXPECT_EQ(saved.size(), 36u) << readAll(iniIn(home));
    EXPECT_EQ(apptest::entry(saved, "InputFile"), "/data/old.csv");
    EXPECT_EQ(apptest::entry(saved, "RecordFilterPhrase"), "NAME = 'Anna' ");
    EXPECT_EQ(apptest::entry(saved, "FileFormatIn"), "csv");
    EXPECT_NE(apptest::entry(saved, "Fenster"), "");
    removeAll(dir);
}

TEST(FormPasted, DISABLED_PastesAFilterAndOpensAnInput) {
    const char* given = std::getenv("MIRVANO_FORM_PASTE");
    if (!given) GTEST_SKIP() << "runs only in the process RunEndings.AValueNoLineCanHoldCostsTheFormsCloseOnlyItsOwnKey starts";
    const fs::path dir = given;
    app::APP application;
    application.titlePause = 0;
    application.arguments = std::vector<std::string>{};
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        ui::DTAMIRVANO* w = ui::goDtaMirvano;
        if (!w || !w->HANDLE() || !w->HANDLE()->isVisible()) return;
        user.stop();
        // A whole line copied from an editor, pasted with the keys.
        QApplication::clipboard()->setText("NAME = 'Anna'\n");
        QLineEdit* edit = w->ODCSINGLEDATENSATZ->lineEdit();
        edit->clear();
        edit->setFocus();
        QTest::keySequence(edit, QKeySequence::Paste);
        w->cCmdFileIn = (dir / "in\nput.csv").string();
        w->BUTDATEIOEFFNEN();
        writeAll(dir / "ready", w->ODCSINGLEDATENSATZ->TEXTVALUE());
    });
    user.start(20);
    application.START();
    std::fflush(stderr);
    std::_Exit(application.exitStatus());
}

// Two copies of the form closed at the same moment, over one program INI: the INI holds the
// settings of one copy whole, as that copy saves them alone, with every key and the window's
// place, never a mixture of both nor a key lost. Twenty rounds, four pairs at a time.
TEST(RunEndings, TwoFormsClosedAtOnceLeaveOneCopysSettingsWhole) {
    if (!fs::exists(batch_test::program())) GTEST_SKIP() << "the program is not built";
    VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    mirvano_test::WindowCloser closer(display.name());
    const auto dir = mirvano_test::temp_dir("two-forms");
    // Two settings files that differ in every key they can.
    writeAll(dir / "a.mcf", settings({{"InputFile", "/data/a.csv"}, {"OutputFile", "/data/a.dbf"}, {"MultiFile", "/a/m.dbf"},
                                      {"ConcatFile", "/a/c.dbf"}, {"ConfigFile", "/a/a.mcf"}, {"ToolTip", "yes"},
                                      {"FileFormatIn", "csv"}, {"CharacterSetIn", "ansi"}, {"DecimalSeparatorIn", "dot"},
                                      {"CsvSeparatorIn", "semi"}, {"CsvFieldFrameIn", "string"}, {"HeaderLineIn", "yes"},
                                      {"FieldLengthsIn", "no"}, {"FieldLenStrIn", "10 20"}, {"FileFormatOut", "csv"},
                                      {"CharacterSetOut", "utf8"}, {"DecimalSeparatorOut", "comma"}, {"CsvSeparatorOut", "tab"},
                                      {"CsvFieldFrameOut", "all"}, {"HeaderLineOut", "yes"}, {"SqlScriptOut", "yes"},
                                      {"SortConditionUse", "yes"}, {"SortConditionGroup", "CITY;NAME"}, {"FieldFilterUse", "yes"},
                                      {"FieldFilterGroup", "NAME"}, {"RecordFilterUse", "yes"}, {"RecordFilterPhrase", "AGE > 40"}}));
    writeAll(dir / "b.mcf", settings({{"InputFile", "/data/b.sdf"}, {"OutputFile", "/data/b.csv"}, {"MultiFile", "/b/m.dbf"},
                                      {"ConcatFile", "/b/c.dbf"}, {"ConfigFile", "/b/b.mcf"}, {"ToolTip", "no"},
                                      {"FileFormatIn", "sdf"}, {"CharacterSetIn", "ascii"}, {"DecimalSeparatorIn", "comma"},
                                      {"CsvSeparatorIn", "tab"}, {"CsvFieldFrameIn", "no"}, {"HeaderLineIn", "no"},
                                      {"FieldLengthsIn", "yes"}, {"FieldLenStrIn", "3 4 5"}, {"FileFormatOut", "sdf"},
                                      {"CharacterSetOut", "ascii"}, {"DecimalSeparatorOut", "dot"}, {"CsvSeparatorOut", "comma"},
                                      {"CsvFieldFrameOut", "no"}, {"HeaderLineOut", "no"}, {"SqlScriptOut", "no"},
                                      {"SdfOptOut", "yes"}, {"SdfBlankOut", "yes"}, {"FileHandling", "append"},
                                      {"SortConditionUse", "no"}, {"SortConditionGroup", "ZIP"}, {"FieldFilterUse", "no"},
                                      {"FieldFilterGroup", "CITY;ZIP"}, {"RecordFilterUse", "no"}, {"RecordFilterPhrase", "ZIP = 1"}}));
    const std::vector<std::string> copies = {"a.mcf", "b.mcf"};
    // Starts the copies, each named by its settings file and its home, waits until all are up
    // and closes them all at once; false where one did not come up.
    auto closeAtOnce = [&](const std::vector<std::pair<std::string, fs::path>>& forms) {
        std::vector<pid_t> pids;
        std::vector<xcb_window_t> windows;
        bool up = true;
        for (size_t i = 0; i < forms.size(); ++i) {
            const fs::path own = dir / ("p" + std::to_string(i));
            fs::create_directories(own);
            pids.push_back(startProgram(own, "", "", (dir / forms[i].first).string(),
                                        onDisplay(own, display) + " HOME='" + forms[i].second.string() + "'"));
        }
        for (const pid_t pid : pids) {
            windows.push_back(closer.waitForWindow(pid, kFormTitle));
            up = up && windows.back() != 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        closer.close(windows);
        for (size_t i = 0; i < pids.size(); ++i) {
            if (!windows[i]) ::kill(pids[i], SIGKILL);  // a form that never came up waits for nobody
            waitStatus(pids[i]);
        }
        return up;
    };
    // Without Fenster, the window's place, which is the same for both.
    auto settingsOf = [](const fs::path& home) {
        auto entries = apptest::iniEntries(iniIn(home));
        entries.erase(std::remove_if(entries.begin(), entries.end(), [](const auto& e) { return e.first == "Fenster"; }),
                      entries.end());
        return entries;
    };
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> alone;
    for (const std::string& copy : copies) {
        const fs::path home = dir / ("home-" + copy);
        ASSERT_TRUE(closeAtOnce({{copy, home}}));
        alone[copy] = settingsOf(home);
        ASSERT_EQ(alone[copy].size(), 35u) << readAll(iniIn(home));
    }
    ASSERT_NE(alone["a.mcf"], alone["b.mcf"]);
    for (int wave = 0; wave < 5; ++wave) {
        std::vector<std::pair<std::string, fs::path>> forms;
        for (int pair = 0; pair < 4; ++pair) {
            const fs::path home = dir / ("home-" + std::to_string(pair));
            fs::remove_all(home);
            for (const std::string& copy : copies) forms.emplace_back(copy, home);
        }
        ASSERT_TRUE(closeAtOnce(forms));
        for (int pair = 0; pair < 4; ++pair) {
            SCOPED_TRACE("round " + std::to_string(wave * 4 + pair + 1));
            const fs::path home = dir / ("home-" + std::to_string(pair));
            const auto saved = settingsOf(home);
            EXPECT_TRUE(saved == alone["a.mcf"] || saved == alone["b.mcf"]) << readAll(iniIn(home));
            EXPECT_EQ(apptest::iniEntries(iniIn(home)).size(), 36u) << readAll(iniIn(home));
        }
    }
    removeAll(dir);
}
