#include "app/start.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "engine/blocks.h"
#include "functions/files.h"
#include "graphics/canvas/numeric.h"
#include "mainwindow/dtamirvano.h"
#include "platform/gui/dialogs.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/win/sound.h"
#include "ui/globals.h"
#include "ui/texts.h"
#include "ui/winshell.h"

namespace fs = std::filesystem;

namespace app {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string withSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

std::string programDirectory() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) {
        if (QCoreApplication::instance()) return withSlash(QCoreApplication::applicationDirPath().toStdString());
        return withSlash(fs::current_path(ec).string());
    }
    return withSlash(exe.parent_path().string());
}

std::string findDataDirectory(const std::string& programDir) {
    // The marker's name is compared as stored: Linux file names keep their case.
    if (!programDir.empty() && FFILE(withSlash(programDir) + "mirvano.aef")) return withSlash(programDir);
    std::vector<std::string> candidates;
    if (const std::string appData = env("APPDATA"); !appData.empty()) candidates.push_back(withSlash(appData) + "mirvano");
    const std::string home = env("HOME");
    const std::string xdg = env("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg.front() == '/')
        candidates.push_back(withSlash(xdg) + "mirvano");
    else if (!home.empty())
        candidates.push_back(withSlash(home) + ".config/mirvano");
    if (!home.empty()) candidates.push_back(withSlash(home) + "mirvano");
    for (const std::string& dir : candidates)
        if (DIRMAKEPATH(dir)) return dir + "/";
    return {};
}

bool GETPFAD() {
    const std::string dir = findDataDirectory(programDirectory());
    if (!dir.empty()) {
        ui::gcPfad = dir;
        return true;
    }
    static const char* kText = "Error on create the programs data directory";
    std::fprintf(stderr, "MIRVANO: %s\n", kText);
    std::fflush(stderr);
    gui::INFOBOX box(nullptr, "MIRVANO", kText);
    box.SHOW();
    return false;
}

void PAUSE(double seconds) {
    if (!(seconds > 0)) return;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

namespace {
// The platform list chooseQtPlatform set for an X display, while it is set.
bool gDisplayFallbackChosen = false;
}  // namespace

namespace {
// The Wayland display WAYLAND_DISPLAY names ("" when none): a name in $XDG_RUNTIME_DIR or a
// path.
std::string waylandSocket() {
    const std::string name = env("WAYLAND_DISPLAY");
    if (name.empty() || name.front() == '/') return name;
    const std::string runtime = env("XDG_RUNTIME_DIR");
    return runtime.empty() ? std::string() : withSlash(runtime) + name;
}

// Whether a compositor answers on the Wayland display's socket.
bool waylandAnswers() {
    const std::string path = waylandSocket();
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

// The Wayland display named though no compositor answers there ("" otherwise).
std::string gStaleWayland;
}  // namespace

void chooseQtPlatform() {
    if (!env("QT_QPA_PLATFORM").empty()) return;
    const bool x = !env("DISPLAY").empty();
    const bool wayland = !env("WAYLAND_DISPLAY").empty();
    if (wayland) gStaleWayland = env("WAYLAND_DISPLAY");
    if (wayland && waylandAnswers()) {
        // Something takes connections there, but it may speak no Wayland (a compositor that
        // hangs, another program's socket) or the toolkit may lack its Wayland plugin: the
        // platforms are tried in turn, in the order the toolkit itself would choose, and
        // the offscreen screen is the last of them.
        const bool waylandFirst = !x || env("XDG_SESSION_TYPE") == "wayland";
        ::setenv("QT_QPA_PLATFORM",
                 !x ? "wayland;offscreen" : waylandFirst ? "wayland;xcb;offscreen" : "xcb;wayland;offscreen", 1);
        gDisplayFallbackChosen = true;
        return;
    }
    // A Wayland display without a compositor behind it (left from a session that ended)
    // would abort the program: it counts as none.
    if (!x && !wayland) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return;
    }
    // Qt tries the platforms of the list in turn: a display that cannot be opened leaves
    // the program on the offscreen screen.
    ::setenv("QT_QPA_PLATFORM", x ? "xcb;offscreen" : "offscreen", 1);
    gDisplayFallbackChosen = true;
}

void releaseQtPlatformChoice() {
    if (gDisplayFallbackChosen) ::unsetenv("QT_QPA_PLATFORM");
}

std::string failedDisplay() {
    if (!gDisplayFallbackChosen || QGuiApplication::platformName() != QLatin1String("offscreen")) return {};
    std::string names = gStaleWayland;
    if (const std::string x = env("DISPLAY"); !x.empty()) names += (names.empty() ? "" : ", ") + x;
    return names;
}

bool noDisplay() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

namespace {
// The display the program runs on: the X display Qt opened, else the Wayland one.
std::string displayName() {
    const std::string x = env("DISPLAY");
    if (QGuiApplication::platformName() == QLatin1String("xcb") || env("WAYLAND_DISPLAY").empty()) return x;
    return env("WAYLAND_DISPLAY");
}

void writeError(const std::string& text) {
    const std::string line = "error: " + text + "\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
}

// A step of the main window runs (exit() then comes from outside the program's own course).
bool stepRunning() { return ui::goDtaMirvano && ui::goDtaMirvano->nSteps > 0; }
}  // namespace

void endForLostDisplay() {
    // The run's state belongs to the GUI thread: told on another thread, this thread waits
    // while the GUI thread ends the process at its next pump.
    if (QCoreApplication* qt = QCoreApplication::instance(); qt && QThread::currentThread() != qt->thread()) {
        QMetaObject::invokeMethod(qt, [] { endForLostDisplay(); }, Qt::QueuedConnection);
        for (;;) ::pause();
    }
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) ::_exit(3);
    // No worker may read on while what it reads is taken back.
    engine::endWorkersNow();
    const std::string display = displayName();
    ui::DTAMIRVANO* window = ui::goDtaMirvano;
    // The line says a conversion was taken back only where one was.
    const int message = window && window->abandonRun() ? 137 : 140;
    // The form keeps what its close would have kept; the settings are read from the widgets'
    // own state, not from the display.
    if (window) window->saveAsTheCloseDoes();
    const char* german = ui::messageText(message, 1);
    const char* english = ui::messageText(message, 2);
    writeError(rt::StrTran(ui::gbSprache == 1 ? german : english, "$", display));
    ::_exit(3);
}

void endBySignalNow(int signal) {
    writeError(rt::StrTran(ui::messageText(138, ui::gbSprache == 1 ? 1 : 2), "$", gui::signalName(signal)));
    gui::endBySignal(signal);
}

void endIfStopSignalCame() {
    if (const int signal = gui::stopSignal()) endBySignalNow(signal);
}

void catchEndingSignals() {
    gui::catchStopSignals([](int signal) {
        if (ui::goDtaMirvano) {
            ui::goDtaMirvano->stopSignalCame(signal);
            return;
        }
        // No window, so no run: the program only ends.
        endBySignalNow(signal);
    });
    // exit() while a step runs is none of the program's own ends: the toolkit gave up its
    // display. Handlers registered later run first, so this one runs before the exit handlers
    // and static destructors of what was made before it.
    std::atexit([] {
        if (stepRunning()) endForLostDisplay();
    });
}

void connectSystemSounds() {
    win::SetSoundSink(win::systemSoundSink([] { QApplication::beep(); }));
}

APP::APP() = default;

APP::~APP() {
    // The main window's widget lives inside the shell's: the main window goes first.
    main_.reset();
    shell_.reset();
}

void APP::START() {
    gfx::INITFUNCTION();
    if (!GETPFAD()) {
        gui::APPLICATIONEXEC(1);
        QUIT();
        exitStatus_ = 1;
        return;
    }
    rt::SetExclusive(false);
    rt::SetDeleted(true);
    rt::SetAnsi(true);
    rt::SetCollation("WINDOWS");
    rt::SetCentury(true);
    rt::SetDateCountry(5);
    rt::SetAmPm(false);
    rt::SetDecimalSep('.');

    shell_ = std::make_unique<ui::WINSHELL>(this);
    shell_->SHOW();
    gui::resetPumpThrottle();
    gui::APPLICATIONEXEC(1);
    // Where nobody can see the title page, waiting for it only makes every batch slower.
    if (!noDisplay()) pause(titlePause);

    main_ = std::make_unique<ui::DTAMIRVANO>(shell_.get());
    main_->lNoUser = noDisplay();
    main_->cDisplayFailed = failedDisplay();
    if (arguments)
        main_->INIT(*arguments);
    else
        main_->INIT();
    if (main_->lBatchRan && !main_->lBatchOk) exitStatus_ = 2;
    // A batch has closed the shell already and asked the application to quit: there is
    // nothing to show and no loop to run.
    if (quitRequested()) return;
    main_->SHOW();
    EXEC();
    // The window was closed while a step ran, and the step took its output back: the user did
    // not get what he started, as after a failed batch.
    if (main_->lWindowClosed && main_->lStopTookBack) exitStatus_ = 2;
}

}  // namespace app
