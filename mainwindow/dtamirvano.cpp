// The main data window's construction: what the window needs of its form before any
// settings are loaded (colours, layout, the settings view, the conditional controls and the
// routing of the push buttons).
#include "mainwindow/dtamirvano.h"

#include "engine/report.h"
#include "engine/runstate.h"
#include "platform/gui/application.h"
#include "platform/gui/controls.h"
#include "platform/gui/statusbar.h"
#include "ui/globals.h"
#include "ui/texts.h"

namespace ui {

namespace {
// The form's green, used for the window, for every control in aAllCtrl and for the progress bar.
const gui::COLOR kFormGreen(153, 204, 153);
// A lighter green for the two text views and the two browsers, so they stand apart from the form.
const gui::COLOR kViewGreen(210, 240, 210);

// The engine's errors and passing texts go to the status bar of whichever shell window is
// current.
void showInShellStatusBar(engine::ReportKind kind, const std::string& text) {
    // Reports quietly go nowhere while there is no shell or no status bar; errors take the error
    // text and everything else a transient one.
    if (!goShell) return;
    gui::STATUSBAR* bar = goShell->STATUSBAR();
    if (!bar) return;
    if (kind == engine::ReportKind::Error)
        bar->ERRORTEXT(text);
    else
        bar->TRANSIENT(text);
}
}  // namespace

// The globals and the report display are set first, so engine reports during the rest of
// construction reach the status bar; oRun is made here and stays non-null.
DTAMIRVANO::DTAMIRVANO(gui::WINDOW* owner) : DTAMIRVANO_VO(owner), oRun(std::make_unique<engine::RunState>()) {
    goDtaMirvano = this;
    goShellContent = this;
    engine::setReportDisplay(&showInShellStatusBar);
    // The reasons the core words itself stand in the language of the message they go into.
    engine::setMessageTexts([](int number) { return std::string(messageText(number, gbSprache)); });
    GROESSENEU();

    lInOpen = lOutOpen = lRunning = lCancel = lCmdMode = false;

    // The views start hidden and disabled, so the settings show first; BUTNORMALANSICHT then puts
    // the form into its settings face.
    for (gui::CONTROL* view : std::initializer_list<gui::CONTROL*>{ODCINPUTBROWSER, ODCOUTPUTBROWSER, ODCINPUTMLE, ODCOUTPUTMLE}) {
        view->HIDE();
        view->DISABLE();
    }
    OCCBUTNORMALANSICHT->DISABLE();
    BUTNORMALANSICHT();

    aAllCtrl = formControls();
    // The same aAllCtrl list feeds the conditional registration and the background pass below, so
    // a control missing from formControls gets neither.
    for (gui::CONTROL* c : aAllCtrl) ADDCONDITIONALCONTROL(c);

    const gui::BRUSH background(kFormGreen);
    BACKGROUND(background);
    // The views are recoloured after this loop, because the loop gives them the form's green too.
    for (gui::CONTROL* c : aAllCtrl) c->BACKGROUND(background);
    ODCPROGRESSBAR->BACKGROUNDCOLOR(kFormGreen);
    ODCINPUTMLE->BACKGROUND(gui::BRUSH(kViewGreen));
    ODCOUTPUTMLE->BACKGROUND(gui::BRUSH(kViewGreen));
    ODCINPUTBROWSER->TEXTBACKGROUNDCOLOR(kViewGreen);
    ODCOUTPUTBROWSER->TEXTBACKGROUNDCOLOR(kViewGreen);

    registerHandlers();
}

DTAMIRVANO::~DTAMIRVANO() {
    // Each global is cleared only while it still points here, so a newer window's entry is not
    // erased.
    if (goDtaMirvano == this) goDtaMirvano = nullptr;
    if (goShellContent == this) goShellContent = nullptr;
}

void DTAMIRVANO::shellResized() { GROESSENEU(); }

bool DTAMIRVANO::conversionRunning() const { return lRunning; }

// Without a run nothing is set; otherwise lWindowClosed makes stoppedFromOutside true, so the step
// ends as failed.
void DTAMIRVANO::stopForClose() {
    if (!lRunning) return;
    lCancel = lCancelAsked = true;
    lWindowClosed = true;
}

bool DTAMIRVANO::stoppedFromOutside() const { return gui::stopSignal() != 0 || lWindowClosed; }

bool DTAMIRVANO::keepsProgramIni() const { return lNoUser || programIniKept(); }

void DTAMIRVANO::shellClosing() {
    ENDWINDOW(true);
    // goShellContent is left set; only the destructor clears it.
    if (goDtaMirvano == this) goDtaMirvano = nullptr;
}

void DTAMIRVANO::registerHandlers() {
    // Buttons routed by name call members with their default arguments: BUTDATEIOEFFNEN with
    // false, and both settings buttons with an empty file name.
    registerMethod("BUTDATEIVERBINDEN", [this] { BUTDATEIVERBINDEN(); });
    registerMethod("BUTDATEIOEFFNEN", [this] { BUTDATEIOEFFNEN(); });
    registerMethod("BUTDATEISPEICHERN", [this] { BUTDATEISPEICHERN(); });
    registerMethod("BUTABBRECHEN", [this] { BUTABBRECHEN(); });
    registerMethod("BUTSAVECMDINIPAR", [this] { BUTSAVECMDINIPAR(); });
    registerMethod("BUTLOADCMDINIPAR", [this] { BUTLOADCMDINIPAR(); });
    registerMethod("BUTNORMALANSICHT", [this] { BUTNORMALANSICHT(); });
    registerMethod("BUTBEENDEN", [this] { BUTBEENDEN(); });
    registerMethod("BUTFILTERTESTEN", [this] { BUTFILTERTESTEN(); });
    registerMethod("BUTEINGABEZEIGEN", [this] { BUTEINGABEZEIGEN(); });
    registerMethod("BUTAUSGABEZEIGEN", [this] { BUTAUSGABEZEIGEN(); });
    registerMethod("BUTFONTPROPORT", [this] { BUTFONTPROPORT(); });
    registerMethod("BUTFONTFIXED", [this] { BUTFONTFIXED(); });
    registerMethod("BUTHILFE", [this] { BUTHILFE(); });
    registerMethod("BUTHOMEPAGE", [this] { BUTHOMEPAGE(); });
}

}  // namespace ui
