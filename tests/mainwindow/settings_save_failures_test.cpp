// Settings that cannot be saved, or not whole: write-protected files and folders, a pipe or a
// planted link for the INI, a lock, the size limits, a value no line holds; each is told.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app_support.h"
#include "mainwindow/settings.h"
#include "platform/gui/statusbar.h"
#include "platform/win/profile.h"
#include "ui/texts.h"

#include "settings_test_util.h"

using namespace settings_test;

namespace {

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
