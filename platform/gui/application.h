#pragma once
// The application object, the event pump and window-less timers.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace gui {

// The application object of the class library. The program derives its own and gives it a
// START method; EXEC runs the event loop until QUIT.
class APPLICATION {
public:
    APPLICATION();
    virtual ~APPLICATION();
    static APPLICATION* instance();  // the current application object, null before one exists

    virtual void START() {}
    // Runs the event loop until QUIT is called; returns at once when QUIT came before.
    void EXEC();
    void QUIT();
    bool quitRequested() const { return quit_; }
    // Starts a command line ("program arguments") detached. Returns a number that counts as
    // success when it is 1 or above 32 (33 here), and 2 when the program could not be
    // started.
    long RUN(const std::string& commandLine);

private:
    bool quit_ = false;
};

// The event pump of record loops: processes every pending event of the GUI thread (timers,
// painting, clicks) and returns. A tight loop may call it once per record: a call within
// about 10 ms of the last run returns at once, so the pump costs a clock read there.
// `mode` is the class library's argument (1: process pending events); it is not used.
void APPLICATIONEXEC(int mode = 1);

// The throttle of APPLICATIONEXEC, with an injectable clock for tests.
using PumpClock = std::function<std::chrono::steady_clock::time_point()>;
void setPumpClock(PumpClock clock);  // an empty function restores the steady clock
inline constexpr std::chrono::milliseconds kPumpInterval{10};
// How often APPLICATIONEXEC really processed events since the process started.
uint64_t pumpRuns();
// Forgets the time of the last run, so the next APPLICATIONEXEC processes events.
void resetPumpThrottle();

// Window-less timers of the GUI thread (SetTimer without a window): `proc` runs every
// intervalMs milliseconds while events are processed, held to 10 ms .. 2^31-1 ms as SetTimer
// holds it. Returns the timer's id (1..65535), 0 when it could not be started (no application
// instance, or no free id).
unsigned SetThreadTimer(unsigned intervalMs, std::function<void()> proc);
// Stops a timer; FALSE when no such timer runs.
bool KillThreadTimer(unsigned id);
// The interval of a running thread timer, 0 when none runs under that id.
unsigned threadTimerInterval(unsigned id);

// Qt's own texts (standard buttons, file and font dialogs) in a language: "de" installs Qt's
// German translations, any other language removes them, so Qt speaks English. Returns
// whether Qt's texts are now in that language (false when its translations are missing).
bool setQtLanguage(const std::string& language);

// The signals that ask the program to end: SIGTERM (kill, timeout, service managers), SIGINT
// (Ctrl-C) and SIGHUP (a closed terminal). Their handler only notes the first signal and wakes
// the event loop through a pipe it watches; it restores the signal's default action, so a
// second one ends the process at once. `onStop` runs on the GUI thread in the event loop or a
// pump after a signal came; a step that runs sees the signal through stopSignal() at its next
// record or block and ends as a failed step does.
void catchStopSignals(std::function<void(int)> onStop);
// Holds the signals catchStopSignals() catches back on the calling thread (and the threads it
// starts) until catchStopSignals() is called there: a signal that comes while the program
// starts, before its handler is in place, is then noted as any other rather than ending the
// process without a word. For the start of main().
void holdStopSignals();
// A write to a connection whose other end is gone (the X server's, when the display goes)
// fails with EPIPE instead of ending the process by SIGPIPE, so the toolkit reports the broken
// connection and the program takes back the run under way. A handler, not SIG_IGN, so the
// programs it starts get the default action back. For the start of main().
void surviveBrokenPipes();
// A write past the file size limit (`ulimit -f`) fails with EFBIG instead of ending the process
// by SIGXFSZ halfway through an output, so the run is taken back and told as after any failed
// write. The writers the libraries share hold the signal off themselves (win::HoldFileSizeSignal,
// so a picture or settings file is kept in any program); this covers the rest, the tables'
// writes. A handler, not SIG_IGN, so the programs it starts get the default action back. For the
// start of main().
void surviveFileSizeLimit();
// The signal that asked the program to end, 0 while none came.
int stopSignal();
// Forgets a signal that came (tests).
void clearStopSignal();
// "SIGTERM", "SIGINT", "SIGHUP", else "signal n".
std::string signalName(int signal);
// Ends the process by `signal` with its default action, so that the caller sees it ended
// by that signal (a shell reports 128 + n); exit handlers do not run.
[[noreturn]] void endBySignal(int signal);

// MessageBeep of the class library. It goes through the one sound sink of the system
// (win::SetSoundSink): all bits set or 0 is the simple beep ("bell"), the icon kinds
// 0x10, 0x30 and 0x40 are the error, warning and information sounds.
void MessageBeep(uint32_t type);

}  // namespace gui
