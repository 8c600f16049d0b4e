// The settings dialogs: the file the load dialog chooses and the name the save dialog gives,
// a cancelled load, and the tool tips a loaded file switches.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>

#include "app_support.h"
#include "engine/report.h"
#include "mainwindow/settings.h"
#include "platform/gui/controls.h"
#include "ui/texts.h"

#include "settings_test_util.h"

using namespace settings_test;

namespace {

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

}  // namespace
