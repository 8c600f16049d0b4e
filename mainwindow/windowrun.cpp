/*
 * Connects the main window to an engine run. readOptions copies the window's flags and controls
 * into an engine::Options snapshot, and makeWindowRunContext wraps the window in a RunContext
 * whose progress, pump and cancel calls go to the window's progress bar, event loop and lCancel
 * flag. The other functions build texts from the window's numbered messages, filling their "$",
 * "$1" and "$2" marks. makeReplacement reports each refusal of engine::prepareReplacement and then
 * returns "".
 */
#include "mainwindow/windowrun.h"

#include <filesystem>

#include "engine/outputfile.h"
#include "engine/report.h"
#include "engine/runstate.h"
#include "engine/tablefields.h"
#include "mainwindow/dtamirvano.h"
#include "platform/db/dbserver.h"
#include "platform/gui/application.h"
#include "platform/runtime/strings.h"

namespace ui {

namespace {

// The context holds the window by reference, so the window must outlive the context that
// makeWindowRunContext returns.
class WindowRunContext : public engine::RunContext {
public:
    explicit WindowRunContext(DTAMIRVANO& w) : w_(w) {}
    // Every progress call does nothing when the window has no progress bar, so a run still works
    // without one; in that case progressTimeOk is always false.
    void progressStart() override {
        if (w_.ODCPROGRESSBAR)
            w_.ODCPROGRESSBAR->START();
    }
    void progressSetMax(double m) override {
        if (w_.ODCPROGRESSBAR)
            w_.ODCPROGRESSBAR->SETMAX(rt::Value(m));
    }
    bool progressTimeOk() override { return w_.ODCPROGRESSBAR && w_.ODCPROGRESSBAR->TIMEOK(); }
    void progressUpdate(double v) override {
        if (w_.ODCPROGRESSBAR)
            w_.ODCPROGRESSBAR->UPDATE(v);
    }
    void progressFinish() override {
        if (w_.ODCPROGRESSBAR)
            w_.ODCPROGRESSBAR->FINISH();
    }
    void pump() override { gui::APPLICATIONEXEC(1); }
    // A signal that asks the program to end, or the window's close, stops the run as Cancel
    // does; the step then takes back what the run wrote.
    bool cancelled() const override {
        // A stop from outside is copied into lCancel, so the flag stays set for every later check.
        // This is allowed in a const method because w_ refers to a non-const window.
        if (w_.stoppedFromOutside()) w_.lCancel = true;
        return w_.lCancel;
    }

private:
    DTAMIRVANO& w_;
};

// When several flags are set, the first in this order wins: utf8 and oem both set give UTF8. With
// no flag set the result is ANSI, so ansi itself never changes the outcome.
engine::Charset charsetOf(bool ansi, bool oem, bool utf8, bool utf16) {
    // the same order the line functions test: UTF-16, UTF-8, OEM, ANSI
    if (utf16)
        return engine::Charset::UTF16;
    if (utf8)
        return engine::Charset::UTF8;
    if (oem)
        return engine::Charset::OEM;
    (void)ansi;
    return engine::Charset::ANSI;
}

// SDF wins over CSV, and CSV wins over DBF; with no flag set the format is CSV.
engine::Format formatOf(bool dbf, bool csv, bool sdf) {
    if (sdf)
        return engine::Format::SDF;
    if (csv)
        return engine::Format::CSV;
    if (dbf)
        return engine::Format::DBF;
    return engine::Format::CSV;
}

bool checked(const gui::CHECKBOX* box) { return box && box->CHECKED(); }

}  // namespace

std::unique_ptr<engine::RunContext> makeWindowRunContext(DTAMIRVANO& window) {
    return std::make_unique<WindowRunContext>(window);
}

engine::Options readOptions(const DTAMIRVANO& w) {
    engine::Options o;
    o.inFormat = formatOf(w.lInDBF, w.lInCSV, w.lInSDF);
    o.inCharset = charsetOf(w.lInANSI, w.lInOEM, w.lInUTF8, w.lInUTF16);
    o.inDecComma = w.lInDecComma;
    o.inSeparator = w.GETSEPARATORIN();
    o.inFrame = w.GETGRENZEIN();
    o.inFrameText = w.lInFrameText;
    o.inFrameNone = w.lInFrameNone;
    o.inFrameAll = w.lInFrameAll;
    o.inHeader = w.lInHeader;
    o.inLenGiven = w.lInLenGiven;
    o.inLengths = w.cInLengths;
    o.inBlank = w.lInBlank;
    o.inColumns = w.nInSdfColumns;

    o.outFormat = formatOf(w.lOutDBF, w.lOutCSV, w.lOutSDF);
    o.outCharset = charsetOf(w.lOutANSI, w.lOutOEM, w.lOutUTF8, w.lOutUTF16);
    o.outDecComma = w.lOutDecComma;
    o.outSeparator = w.GETSEPARATOROUT();
    o.outFrame = w.GETGRENZEOUT();
    o.outFrameText = w.lOutFrameText;
    o.outFrameNone = w.lOutFrameNone;
    o.outFrameAll = w.lOutFrameAll;
    o.outHeader = w.lOutHeader;
    o.outOptiSDF = w.lOutOptiSDF;
    o.outSQL = w.lOutSQL;
    o.outBlankSDF = w.lOutBlankSDF;
    // Appending needs the radio button both to exist and to be pressed; a missing button means no
    // append.
    o.outAppend = w.OCCRADIOAUSGERGAENZEN && w.OCCRADIOAUSGERGAENZEN->PRESSED();
    // A table's code page is taken only when that side's format is DBF and its table is in use;
    // otherwise Options keeps its default.
    if (w.lInDBF && w.oDBIn && w.oDBIn->USED()) o.inCodePage = w.oDBIn->CODEPAGE();
    if (w.lOutDBF && w.oDBOut && w.oDBOut->USED()) o.outCodePage = w.oDBOut->CODEPAGE();

    o.fieldFilter = checked(w.ODCCHECKDATENFELD);
    o.recordFilter = checked(w.ODCCHECKDATENSATZ);
    if (w.ODCSINGLEDATENSATZ)
        o.recordFilterText = w.ODCSINGLEDATENSATZ->TEXTVALUE();
    o.sort = checked(w.ODCCHECKSORT);
    return o;
}

std::string refusalText(const DTAMIRVANO& window, const engine::FieldStructure& fields) {
    const engine::StructureRefusal r = engine::dbfStructureRefusal(fields);
    // A message number of 0 means the structure is not the reason, so the result is "".
    if (r.message == 0) return {};
    return ": " + rt::StrTran(rt::StrTran(window.message(r.message), "$1", r.first), "$2", r.second);
}

std::string stickyText(const DTAMIRVANO& window, const std::string& shown, const std::string& folder) {
    return rt::StrTran(rt::StrTran(window.message(132), "$1", shown), "$2", folder);
}

std::string makeReplacement(DTAMIRVANO& window, const std::string& target, const std::string& shown) {
    std::string temp, why;
    // Only ReplaceRefusal::None yields the temporary file's path. Every refusal is reported
    // through engine::reportFailure and falls through to the "" below.
    switch (engine::prepareReplacement(target, window.oRun->files, &temp, &why)) {
    case engine::ReplaceRefusal::None: return temp;
    case engine::ReplaceRefusal::NotPlain:
        engine::reportFailure(rt::StrTran(window.message(78), "$", shown) + " (" + why + ")");
        break;
    case engine::ReplaceRefusal::WriteProtected:
        engine::reportFailure(rt::StrTran(window.message(121), "$", shown));
        break;
    case engine::ReplaceRefusal::NoTempFile:
        // This message names the folder of target, not the file, because the temporary file could
        // not be made in that folder.
        engine::reportFailure(rt::StrTran(window.message(122), "$", std::filesystem::path(target).parent_path().string()) +
                              " (" + why + ")");
        break;
    // For a sticky folder, why carries the folder name, which goes into $2 of message 132.
    case engine::ReplaceRefusal::StickyFolder: engine::reportFailure(stickyText(window, shown, why)); break;
    }
    return {};
}

std::string damagedTableText(const DTAMIRVANO& window, db::DBSERVER& table) {
    const int64_t claimed = table.CLAIMEDCOUNT();
    // A negative claimed count marks a sound table, so there is no text. Otherwise $1 gets the
    // header's count and $2 the LASTREC value.
    if (claimed < 0) return {};
    return rt::StrTran(rt::StrTran(window.message(67), "$1", std::to_string(claimed)), "$2",
                       std::to_string(table.LASTREC()));
}

}  // namespace ui
