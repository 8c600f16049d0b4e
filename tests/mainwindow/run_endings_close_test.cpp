// The close box of the window (what a window manager sends) while a batch or the form's step
// runs: the run is taken back, one error line says so, and the program ends with status 2.
// The window is on a virtual X server of the test's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QTimer>

#include "app/start.h"
#include "app_support.h"
#include "batch_util.h"
#include "dbf_bytes.h"
#include "mainwindow/dtamirvano.h"
#include "mainwindow/filedialogs.h"
#include "platform/gui/dialogs.h"
#include "test_env.h"
#include "x_display.h"

#include "run_endings_test_util.h"

using namespace run_endings_test;

// The close box of the window (what a window manager sends) while a batch appends to a table
// or a text file, sorts a new table or writes the replacement of an output: the step is taken
// back as on a stop signal (the folder's bytes as before, no file of the run left), one error
// line says so, and the process exits with status 2.
TEST(RunEndings, ClosingTheWindowTakesTheBatchsRunBack) {
    if (!fs::exists(batch_test::program())) GTEST_SKIP() << "the program is not built";
    VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    mirvano_test::WindowCloser closer(display.name());
    const auto dir = mirvano_test::temp_dir("batch-closed");
    writeBigCsv(dir / "big.csv", 1'200'000);
    for (const Scenario& s : scenarios()) {
        SCOPED_TRACE(s.what);
        prepare(dir, s);
        const auto before = folderBytes(dir);
        const pid_t pid = startProgram(dir, "big.csv", s.output, (dir / "job.mcf").string(), onDisplay(dir, display));
        const bool caught = waitFor(pid, underWay(dir, s, before.size()));
        if (caught) EXPECT_TRUE(closeOrKill(closer, pid));
        expectTakenBackByTheClose(pid, caught, dir, before);
    }
    removeAll(dir);
}

// The same from the form: its close box while its write step appends to a table or a text
// file or makes a new table, or while "Concatenate files" appends tables to a table or makes a
// new one. The step is taken back as on a stop signal, then the program ends as its close
// does: the settings saved, one error line, exit status 2. The form runs in a process of its
// own on the virtual display (this test binary again, running the disabled test below, which
// acts only there), the program's start-up and shut-down whole.
TEST(RunEndings, ClosingTheFormTakesItsRunBackAndEndsAsItsCloseDoes) {
    VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    mirvano_test::WindowCloser closer(display.name());
    const auto dir = mirvano_test::temp_dir("form-closed");
    const fs::path home = dir.string() + ".home";
    writeBigCsv(dir / "big.csv", 1'200'000);
    // The sources of the concatenation: tables of many records, so that it is caught mid-way.
    std::vector<std::string> records;
    for (int i = 0; i < 150'000; ++i) {
        char r[32];
        std::snprintf(r, sizeof r, " %-12s%8d", ("Name " + std::to_string(i)).c_str(), i);
        records.emplace_back(r);
    }
    const std::string source = dbf_bytes::table(0x03, 0x03, {{"NAME", 'C', 12, 0}, {"NUM", 'N', 8, 0}}, records);
    const struct {
        const char* what;
        const char* output;
        bool append;
        bool concatenate;
    } cases[] = {
        {"table appended to", "out.dbf", true, false},
        {"text file appended to", "out.csv", true, false},
        {"new table", "new.dbf", false, false},
        {"tables concatenated into a table", "all.dbf", true, true},
        {"tables concatenated into a new table", "new.dbf", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename() != "big.csv") fs::remove_all(e.path());
        fs::remove_all(home);
        const std::string phrase = "NAME = 'Anna'";
        const Keys out = {{"FileFormatOut", fs::path(c.output).extension() == ".csv" ? "csv" : "dbf"},
                          {"CharacterSetOut", "ansi"}, {"RecordFilterPhrase", phrase}};
        std::string job = settings(out, kCsvIn);
        if (c.append) job.replace(job.find("FileHandling=overwrite"), 22, "FileHandling=append");
        writeAll(dir / "job.mcf", job);
        if (c.concatenate) {
            writeAll(dir / "one.dbf", source);
            writeAll(dir / "two.dbf", source);
            if (c.append) writeAll(dir / c.output, dbf_bytes::table(0x03, 0x03, {{"NAME", 'C', 12, 0}, {"NUM", 'N', 8, 0}},
                                                                    {" Old         " + std::string("       1")}));
        } else if (c.append) {
            writeAll(dir / "small.csv", "NAME;CITY;AMOUNT\r\n\"Name 1199999\";\"City 976\";99999.99\r\n\"Old\";\"Town\";1.50\r\n");
            writeAll(dir / "first.mcf", settings(out, kCsvIn));
            ASSERT_EQ(batch_test::runBatch(dir, "small.csv", c.output, (dir / "first.mcf").string()), 0) << readAll(dir / "log");
            for (const char* name : {"small.csv", "first.mcf", "log"}) fs::remove(dir / name);
        }
        const auto before = folderBytes(dir);
        const pid_t pid = startFormTest(dir, home, display,
                                        "MIRVANO_FORM_CLOSE='" + dir.string() + "|" + c.output + "|" + (c.concatenate ? "c" : "w") + "'",
                                        "FormClosed.DISABLED_RunsUntilItsWindowIsClosed");
        // Caught when a table or the text file has grown, or a file of the run has.
        const uintmax_t was = c.append ? sizeOf(dir / c.output) : 0;
        const bool caught = waitFor(pid, [&] {
            for (const auto& e : fs::directory_iterator(dir)) {
                const std::string name = e.path().filename().string();
                if ((name == c.output && sizeOf(e.path()) > was + 4096) ||
                    (name.find(".~mirvano-") != std::string::npos && sizeOf(e.path()) > 4096))
                    return true;
            }
            return false;
        });
        // A form whose step never came waits for nobody.
        if (!caught) ::kill(pid, SIGKILL);
        if (caught) EXPECT_TRUE(closeOrKill(closer, pid));
        expectTakenBackByTheClose(pid, caught, dir, before);
        // Saved as the close saves: the settings of the session, the window's place with them.
        const auto saved = apptest::iniEntries(iniIn(home));
        EXPECT_EQ(saved.size(), 36u) << readAll(iniIn(home));
        EXPECT_EQ(apptest::entry(saved, "RecordFilterPhrase"), phrase);
    }
    removeAll(dir);
}

TEST(FormClosed, DISABLED_RunsUntilItsWindowIsClosed) {
    const char* given = std::getenv("MIRVANO_FORM_CLOSE");
    if (!given) GTEST_SKIP() << "runs only in the process RunEndings.ClosingTheFormTakesItsRunBackAndEndsAsItsCloseDoes starts";
    // The folder, the output and the step: "w" the write step, "c" the concatenation.
    std::vector<std::string> parts;
    for (std::string rest = given;;) {
        const size_t bar = rest.find('|');
        parts.push_back(rest.substr(0, bar));
        if (bar == std::string::npos) break;
        rest = rest.substr(bar + 1);
    }
    ASSERT_EQ(parts.size(), 3u);
    const fs::path dir = parts[0];
    const std::string output = (dir / parts[1]).string();
    // The user's answers to the concatenation's dialogs and question.
    ui::setMultiOpenDialogChooser([dir](const ui::MultiOpenDialogRequest&) {
        return std::vector<std::string>{(dir / "one.dbf").string(), (dir / "two.dbf").string()};
    });
    ui::setSaveDialogChooser([output](const ui::SaveDialogRequest&) { return output; });
    gui::setModalRunner([](const gui::ModalRequest&) -> intptr_t { return gui::BOXREPLYYES; });
    app::APP application;
    application.titlePause = 0;
    application.arguments = std::vector<std::string>{"", "", (dir / "job.mcf").string()};
    // Once the form waits for its user, the step runs as its buttons start it.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        // Shown: the start-up is over and the event loop runs.
        ui::DTAMIRVANO* w = ui::goDtaMirvano;
        if (!w || !w->HANDLE() || !w->HANDLE()->isVisible()) return;
        user.stop();
        if (parts[2] == "c") {
            w->BUTDATEIVERBINDEN();
            return;
        }
        w->cCmdFileIn = (dir / "big.csv").string();
        w->BUTDATEIOEFFNEN();
        w->cCmdFileOut = output;
        w->BUTDATEISPEICHERN();
    });
    user.start(20);
    application.START();
    std::fflush(stderr);
    std::_Exit(application.exitStatus());
}
