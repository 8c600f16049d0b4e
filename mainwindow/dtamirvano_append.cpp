// Appending several dBase tables into one target table, from the form's button.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/append.h"
#include "engine/inputfile.h"
#include "engine/outputfile.h"
#include "engine/report.h"
#include "engine/runcontext.h"
#include "engine/runstate.h"
#include "engine/tableundo.h"
#include "engine/tablefields.h"
#include "mainwindow/dtamirvano.h"
#include "mainwindow/filedialogs.h"
#include "mainwindow/windowrun.h"
#include "platform/db/dbserver.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/runtime/strings.h"
#include "platform/win/filelock.h"
#include "ui/globals.h"

namespace ui {

namespace fs = std::filesystem;

namespace {

std::string startDirectory(const std::string& remembered) {
    if (remembered.empty()) return gcPfad;
    return engine::directoryOf(remembered);
}

}  // namespace

void DTAMIRVANO::BUTDATEIVERBINDEN() {
    const StepScope step(*this);
    const struct timespec started = engine::runStartTime();
    bool go = true;
    const bool appendMode = OCCRADIOAUSGERGAENZEN && OCCRADIOAUSGERGAENZEN->PRESSED();

    // 1-3. the sources
    MultiOpenDialogRequest sourceRequest;
    sourceRequest.owner = this;
    sourceRequest.caption = message(31);
    sourceRequest.initialDir = startDirectory(cMultiFile);
    sourceRequest.pattern = "*.dbf";
    sourceRequest.typeText = message(6);
    std::vector<std::string> sources = runMultiOpenDialog(sourceRequest);
    sources.erase(std::remove(sources.begin(), sources.end(), std::string()), sources.end());
    if (sources.empty()) go = false;
    else cMultiFile = sources.front();
    if (go && sources.size() < 2) {
        engine::reportFailure(message(32));
        go = false;
    }

    // 4. the question
    if (go) {
        gui::TEXTBOX box(this, message(31), message(33), gui::BOXYESNO | gui::BOXICONQUESTIONMARK);
        if (box.SHOW() != gui::BOXREPLYYES) go = false;
    }

    // 5. the target
    std::string target;
    if (go) {
        SaveDialogRequest request;
        request.caption = message(34);
        request.initialName = "mirvano.dbf";
        request.initialDir = startDirectory(cConcatFile);
        request.pattern = "*.dbf";
        request.typeText = message(6);
        request.allText = message(14);
        request.overwritePrompt = !appendMode;
        target = runSaveDialog(request);
        gui::APPLICATIONEXEC(1);
        if (target.empty()) go = false;
        else target = cConcatFile = engine::fullPath(target);
    }

    // 6. always
    gui::APPLICATIONEXEC(1);
    SETTIMER(1, 100);

    // 7. the target's name
    if (go) {
        const std::string lower = rt::Lower(target);
        const std::string file = rt::Lower(win::systemName(target));
        for (const std::string& s : sources) {
            std::error_code ec;
            if (rt::Lower(win::systemName(engine::fullPath(s))) == file || fs::equivalent(s, target, ec)) {
                engine::reportFailure(message(15));
                go = false;
                break;
            }
        }
        if (lower.size() < 4 || lower.substr(lower.size() - 4) != ".dbf") {
            engine::reportFailure(message(16));
            go = false;
        }
        // A table under a name of the shape the program gives its temporary files would be
        // cleared away by a later run in its folder as what a killed run left.
        if (go && win::isRunFileName(fs::path(engine::followLinks(target)).filename().string())) {
            engine::reportFailure(rt::StrTran(message(141), "$", target));
            go = false;
        }
    }

    // 8. the merged structure
    engine::FieldStructure merged;
    std::vector<std::string> damaged;
    std::vector<engine::TableCodePage> codePages;
    double records = 0;
    if (go) {
        bool conflict = false;
        for (size_t i = 0; i < sources.size(); ++i) {
            db::DBSERVER in(sources[i], true, true, "DBFNTX");
            if (!in.USED()) {
                engine::reportFailure(rt::StrTran(message(35), "$", sources[i]));
                go = false;
                break;
            }
            records += static_cast<double>(in.LASTREC());
            codePages.push_back(engine::tableCodePage(in));
            // A damaged source is appended as far as it is whole, as it is opened; the user
            // learns what is missing.
            if (std::string text = damagedTableText(*this, in); !text.empty()) damaged.push_back(std::move(text));
            const int conflicts = engine::mergeStructure(merged, engine::tableStructure(in));
            for (int c = 0; c < conflicts; ++c) engine::reportFailure(message(21));
            if (conflicts) conflict = true;
            in.CLOSE();
        }
        if (conflict) go = false;
    }

    // 9. create the target unless records are to be appended to an existing one. The file the
    // name leads to is held for the whole append; the form does not wait for another run that
    // writes it, it says so.
    std::error_code ec;
    // The run's files and its undo live with the run, so that a process that must end at once
    // (its display lost) takes the append back too.
    engine::RunFiles& runFiles = oRun->files;
    win::ExclusiveFile held;
    int refused = 0;
    const std::string file = engine::followLinks(target, &refused);
    if (go && refused) {
        // A loop of links, or one another user planted in a shared folder: no table to write.
        engine::reportFailure(rt::StrTran(message(78), "$", target) + " (" + std::strerror(refused) + ")");
        go = false;
    }
    if (go && held.tryHold(file) == win::Hold::Busy) {
        engine::reportFailure(rt::StrTran(message(131), "$", target));
        go = false;
    }
    if (go) engine::sweepStaleRunFiles(fs::path(file).parent_path().string(), started);
    const bool there = go && fs::exists(fs::symlink_status(file, ec)) && !held.created();
    // An empty file under a table's name (what a run killed while it made a new table leaves)
    // is no table to append to: a new one takes its place.
    const bool emptyTable = there && fs::file_size(file, ec) == 0 && !ec;
    const bool existing = appendMode && there && !emptyTable;
    // What an append to an existing target changes, to take it back if the append fails
    // (through a link, the table and the memo file where it leads).
    engine::TableUndo& before = oRun->tableBefore;
    before.clear();
    if (go && existing) {
        std::string why;
        if (!before.capture(file, runFiles, &why)) {
            engine::reportFailure(rt::StrTran(message(78), "$", target) + " (" + why + ")");
            go = false;
        }
    }
    // The table the records go into. A new target, and one the merge replaces, is made under
    // a name of the run's own beside the file the name leads to and takes its place only once
    // whole (or, cancelled, with the records so far): a run killed outright (SIGKILL, a power
    // cut) leaves the empty file the hold made, or the old table, never part of the merge.
    std::string table = file;
    if (go && !existing) {
        table = oRun->replacement = makeReplacement(*this, file, target);
        if (table.empty()) go = false;
    }
    if (go) {
        oRun->target = file;
        oRun->createdNew = held.created();
    }
    if (go && !existing) {
        // Tables of one alphabet make a target of their code page, so their letters keep.
        if (!engine::createTable(table, merged, lOutOEM, engine::sharedCodePage(codePages, lOutOEM))) {
            engine::reportFailure(rt::StrTran(message(36), "$", target) + refusalText(*this, merged));
            go = false;
        }
    }

    // 10-11. the target open, and in append mode its fields and character set tested
    if (go) {
        db::DBSERVER out(table, true, false, "DBFNTX");
        if (!out.USED()) {
            engine::reportFailure(rt::StrTran(message(35), "$", target));
            go = false;
        } else if (appendMode) {
            if (!engine::fieldsFit(merged, engine::tableStructure(out))) {
                engine::reportFailure(message(21));
                go = false;
            } else if (lOutOEM && out.isAnsi()) {
                engine::reportError(message(22));
                go = false;
            } else if (lOutANSI && !out.isAnsi()) {
                engine::reportError(message(23));
                go = false;
            }
        }
        out.CLOSE();
    }

    // 12. the copy
    bool cancelled = false;
    engine::Told lost;
    if (go) {
        enterBusyState();
        auto context = makeWindowRunContext(*this);
        context->progressStart();
        context->progressSetMax(records);
        const engine::AppendResult r = engine::appendTables(sources, table, *context, [this](const std::string& path) {
            engine::reportTransient(rt::StrTran(message(37), "$", path));
            gui::APPLICATIONEXEC(1);
        });
        lost = r.lost;
        // Stopped by a signal or the window's close, the append ends as a failed one: the
        // target as it was, though the last record may have been copied.
        const bool stopped = stoppedFromOutside() &&
                             (r.end == engine::AppendEnd::Completed || r.end == engine::AppendEnd::Cancelled);
        switch (r.end) {
        case engine::AppendEnd::Completed: context->progressFinish(); break;
        case engine::AppendEnd::Cancelled: cancelled = true; break;
        case engine::AppendEnd::SourceFailed:
        case engine::AppendEnd::SourceHeld:
            engine::reportFailure(rt::StrTran(message(r.end == engine::AppendEnd::SourceHeld ? 131 : 35), "$", r.failed));
            go = false;
            break;
        case engine::AppendEnd::WriteFailed:
        case engine::AppendEnd::SourceReadFailed: {
            // The target goes back to what it was: as before the append, or not there at all
            // (the new table is the run's own file, erased with the others).
            std::string why = r.failed;
            if (std::string undo; existing && !before.restore(&undo)) why += (why.empty() ? "" : "; ") + undo;
            const bool read = r.end == engine::AppendEnd::SourceReadFailed;
            engine::reportFailure(rt::StrTran(message(read ? 79 : 78), "$", read ? r.source : target) +
                                  (why.empty() ? "" : " (" + why + ")"));
            go = false;
            break;
        }
        }
        if (stopped) {
            lStopTookBack = true;
            if (existing) {
                std::string undo;
                before.restore(&undo);
            }
            go = false;
        }
        // The new table, whole or cancelled with the records so far, takes the target's place.
        if (go && !existing) {
            std::string why;
            if (engine::commitReplacement(table, file, &why)) {
                // Renamed into its place: the run holds it in the stead of the file it replaced.
                held = runFiles.handOver(table);
            } else {
                engine::reportFailure(rt::StrTran(message(78), "$", target) + " (" + why + ")");
                go = false;
            }
        }
        leaveBusyState();
        lCancel = false;
    }

    // 13. the end; characters replaced on the way end it with the warning that counts them
    if (go && cancelled) {
        engine::reportTransient(message(81));
    } else if (go) {
        std::string text = rt::StrTran(message(38), "$1", std::to_string(sources.size()));
        engine::reportTransient(rt::StrTran(text, "$2", target));
        if (lost.count == 0) engine::reportSound("SystemAsterisk");
    }
    if (go) engine::reportTold(lost, message(90), message(91), target);
    // Last, so that the status bar keeps it, as after opening a damaged table.
    if (go)
        for (const std::string& text : damaged) engine::reportWarning(text);

    // 14. always; a file the hold made stays only as a new table that went through (the run's
    // own files, a new table that did not, go with the others)
    if (held.created() && !go) fs::remove(file, ec);
    before.clear();
    oRun->target.clear();
    oRun->replacement.clear();
    oRun->createdNew = false;
    runFiles.eraseAll();
    held.release();
    KILLTIMER(1);
    const gui::BRUSH normal = BACKGROUND();
    for (gui::FIXEDICON* icon : {ODCICONAPP1, ODCICONAPP2, ODCICONAPP3})
        if (icon) icon->BACKGROUND(normal);
}

}  // namespace ui
