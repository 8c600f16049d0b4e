// Writing the output: the output name and its checks, the output field list, creating or
// opening the output, the nine record loops, SDF widths, header line and SQL script, and the
// append test of a dBase output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/csvline.h"
#include "engine/dbfcompat.h"
#include "engine/fieldlist.h"
#include "engine/header.h"
#include "engine/inputfile.h"
#include "engine/lineio.h"
#include "engine/loops.h"
#include "engine/options.h"
#include "engine/outputfile.h"
#include "engine/report.h"
#include "engine/runcontext.h"
#include "engine/runstate.h"
#include "engine/sdfwidths.h"
#include "engine/tablefields.h"
#include "functions/largefile.h"
#include "mainwindow/dtamirvano.h"
#include "mainwindow/filedialogs.h"
#include "mainwindow/settings.h"
#include "mainwindow/windowrun.h"
#include "platform/db/dbserver.h"
#include "platform/gui/application.h"
#include "platform/runtime/strings.h"
#include "platform/win/filehandle.h"
#include "platform/win/filelock.h"

namespace ui {

namespace fs = std::filesystem;

namespace {

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    return rt::StrTran(text, from, to);
}

std::string lowerText(const std::string& s) { return rt::Lower(s); }

bool endsIn4(const std::string& lowerName, const std::string& list) {
    if (lowerName.size() < 4) return list.find(lowerName) != std::string::npos;
    return list.find(lowerName.substr(lowerName.size() - 4)) != std::string::npos;
}

bool sameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    if (lowerText(win::systemName(a)) == lowerText(win::systemName(b))) return true;
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// The steps of a run that the window's other methods carry out.
class WindowHooks : public engine::LoopHooks {
public:
    explicit WindowHooks(DTAMIRVANO& w) : w_(w) {}
    bool testDbfCompat() override {
        w_.TESTDBFCOMPAT();
        return w_.lOutOpen;
    }
    bool setFilterDbfIn() override { return w_.SETFILTERDBFIN() && w_.lOutOpen; }
    bool setIndexDbfIn() override { return w_.SETINDEXDBFIN() && w_.lOutOpen; }
    bool setFilterTextIn(std::string& filter) override { return w_.SETFILTERCSVSDFIN(filter) && w_.lOutOpen; }
    bool testFilterRec(const std::string& filter, const std::vector<std::string>& record) override {
        return w_.TESTFILTERREC(filter, record);
    }
    bool endFilterTextIn() override { return w_.ENDFILTERCSVSDFIN(); }
    bool filterOnWorkers() const override { return true; }
    void addFilterCounts(long tested, long errors) override {
        w_.oRun->filter.tested += tested;
        w_.oRun->filter.errors += errors;
    }
    void setIndexDbfOut() override { w_.SETINDEXDBFOUT(); }
    bool sortDbfOut(uint32_t& count) override {
        if (!w_.ODCCHECKSORT || !w_.ODCCHECKSORT->CHECKED()) return true;
        count = w_.SORTDBFOUT();
        return w_.lOutOpen;
    }
    void showTransient(int message) override { engine::reportTransient(w_.message(message)); }

private:
    DTAMIRVANO& w_;
};

engine::LoopJob makeJob(const DTAMIRVANO& w, const std::string& table) {
    engine::LoopJob job;
    job.options = readOptions(w);
    job.structIn = w.aStructIn;
    job.posIn = w.aPosIn;
    job.lenIn = w.aLenIn;
    job.out.fields = w.aFeldListe;
    job.out.pos = w.aPosOut;
    job.out.len = w.aLenOut;
    job.table = table;
    return job;
}

uint32_t runLoop(DTAMIRVANO& w, const std::string& table) {
    engine::LoopJob job = makeJob(w, table);
    const engine::Options& o = job.options;
    auto context = makeWindowRunContext(w);
    WindowHooks hooks(w);
    engine::LoopResult result;
    {
        std::unique_ptr<engine::LineReader> reader;
        std::unique_ptr<engine::LineWriter> writer;
        engine::LoopOutput output;
        if (o.inFormat != engine::Format::DBF) {
            reader = std::make_unique<engine::LineReader>(w.hIn, o.inCharset, engine::workingEncoding(o));
            reader->setLineMax(w.nLineMax);
        }
        if (o.outFormat != engine::Format::DBF) {
            output.startBytes = FTELLLARGE(w.hOut);
            if (output.startBytes < 0) output.startBytes = 0;
            writer = std::make_unique<engine::LineWriter>(w.hOut, engine::workingEncoding(o), o.outCharset);
        }
        output.writer = writer.get();
        output.table = w.oDBOut.get();
        engine::LoopInput input{reader.get(), w.oDBIn.get()};
        result = engine::runConversion(job, input, output, *context, hooks);
        // A step that failed closed the output: its handle is no longer ours to write.
        if (writer && w.lOutOpen) writer->flush();
    }
    w.oRun->lastLoop = result;
    if (result.end == engine::LoopEnd::WriteFailed || result.end == engine::LoopEnd::ReadFailed) {
        const bool write = result.end == engine::LoopEnd::WriteFailed;
        std::string text = replaceAll(w.message(write ? 78 : 79), "$", write ? w.cFileOut : w.cFileIn);
        // A read names what could not be read (a memo block beyond its file, a record cut off).
        if (!write && !result.error.empty()) text += " (" + result.error + ")";
        engine::reportFailure(text);
        w.cCmdFileOut.clear();
        w.CLOSEOUTPUT();
    }
    return result.count;
}

void widthsFor(DTAMIRVANO& w, std::vector<int>& aMax, std::vector<int>& aLead) {
    engine::LoopJob job = makeJob(w, {});
    auto context = makeWindowRunContext(w);
    WindowHooks hooks(w);
    std::unique_ptr<engine::LineReader> reader;
    if (job.options.inFormat != engine::Format::DBF) {
        reader = std::make_unique<engine::LineReader>(w.hIn, job.options.inCharset, engine::Charset::ANSI);
        reader->setLineMax(w.nLineMax);
    }
    engine::LoopInput input{reader.get(), w.oDBIn.get()};
    engine::SdfWidths widths = engine::computeSdfWidths(job, input, *context, hooks);
    aMax = widths.max;
    if (job.options.outOptiSDF) aLead = widths.lead;
}

// Writes lines to the text output through the line writer; an error closes the output.
void writeLines(DTAMIRVANO& w, const std::vector<std::string>& lines) {
    if (!w.lOutOpen || w.hOut < 0) return;
    engine::Options o = readOptions(w);
    bool ok = true;
    {
        engine::LineWriter writer(w.hOut, engine::workingEncoding(o), o.outCharset);
        for (const auto& l : lines) ok = writer.write(l) && ok;
        ok = writer.flush() && ok;
    }
    if (!ok) {
        engine::reportFailure(replaceAll(w.message(78), "$", w.cFileOut));
        w.cCmdFileOut.clear();
        w.CLOSEOUTPUT();
    }
}

// The output's name in its edit field, the caret at its end.
void showOutputName(DTAMIRVANO& w) {
    if (!w.ODCSINGLEAUSGABEDATEI) return;
    w.ODCSINGLEAUSGABEDATEI->TEXTVALUE(w.cFileOut);
    w.ODCSINGLEAUSGABEDATEI->SELECTION(gui::SELECTION(100, 100));
}

// The input is a table whose memo file is missing (its memo fields read as empty).
bool missingMemo(const DTAMIRVANO& w) { return w.lInDBF && w.oDBIn && w.oDBIn->USED() && !w.oDBIn->missingMemoFile().empty(); }

bool carriesMemo(const FieldStructure& fields) {
    return std::any_of(fields.begin(), fields.end(), [](const FieldDef& f) { return f.type == "M" || f.type == "G" || f.type == "P"; });
}

// A run that failed: an output it created goes, a text output it appended to is cut back to
// its old length.
void dropTextWritten(DTAMIRVANO& w) {
    if (w.oRun->target.empty()) return;
    if (w.oRun->stream >= 0) {
        // The shell's next line then follows what the file held before the run, with no gap.
        if (w.oRun->appendFrom >= 0 && ::ftruncate(w.oRun->stream, w.oRun->appendFrom) == 0)
            ::lseek(w.oRun->stream, w.oRun->appendFrom, SEEK_SET);
        return;
    }
    if (w.oRun->createdNew) {
        engine::discardReplacement(w.oRun->target);
    } else if (w.oRun->appendFrom >= 0) {
        std::error_code ec;
        fs::resize_file(w.oRun->target, static_cast<uintmax_t>(w.oRun->appendFrom), ec);
        if (!ec && !w.oRun->appendTail.empty())
            std::ofstream(w.oRun->target, std::ios::binary | std::ios::app) << w.oRun->appendTail;
    }
}

void closeStream(DTAMIRVANO& w) {
    if (w.oRun->stream >= 0) ::close(w.oRun->stream);
    w.oRun->stream = -1;
}

// The fields of the output list a text output leaves out: memos and the types it does not
// convert (a Visual FoxPro varbinary "Q", any other letter), as "NAME (Q)" joined by commas;
// "" when there are none.
std::string leftOutFields(const FieldStructure& fields) {
    std::string out;
    for (const FieldDef& f : fields) {
        if (engine::fieldIsWritten(f)) continue;
        out += (out.empty() ? "" : ", ") + f.name + " (" + f.type + ")";
    }
    return out;
}

// The output fields a plain SDF file's header line gives no name, one column wide, that held
// a character in some line: "A, B"; "" for none.
std::string namelessHeldFields(const FieldStructure& fields, const std::vector<char>& held) {
    std::string out;
    for (size_t i = 0; i < held.size() && i < fields.size(); ++i)
        if (held[i]) out += (out.empty() ? "" : ", ") + fields[i].name;
    return out;
}

// Holds the output's file for the run (`oRun->targetLock`). Where another run writes it, a
// batch says once which file it waits for and waits, pumping events so that Cancel ends the
// wait (the run context's pump and cancel test, each poll); the form refuses it by name.
// False, told, when the run does not go on.
bool holdOutput(DTAMIRVANO& w, const std::string& target) {
    auto context = makeWindowRunContext(w);
    bool busy = false;
    const win::Hold hold = engine::holdTarget(target, w.oRun->targetLock, w.lCmdMode, *context, [&] {
        engine::reportTransient(replaceAll(w.message(130), "$", w.cFileOut));
        // Busy, so that Cancel reaches the wait.
        w.enterBusyState();
        busy = true;
    });
    const int holdError = errno;
    const bool cancelled = busy && context->cancelled();
    // A signal or a close that ended the wait says so itself, once, as the process ends.
    const bool signalled = w.stoppedFromOutside();
    if (busy) {
        w.leaveBusyState();
        if (cancelled && !signalled) w.lCancelAsked = true;
    }
    std::error_code ec;
    if (hold == win::Hold::Failed && !fs::exists(fs::symlink_status(target, ec))) {
        // No file there, and none can be made (a folder that is missing or takes no new file):
        // the output is named with the system's reason.
        engine::reportFailure(w.message(w.lOutDBF ? 19 : 24) + " (" + w.cFileOut + ": " + std::strerror(holdError) + ")");
        w.cCmdFileOut.clear();
        return false;
    }
    if (hold != win::Hold::Busy) return true;  // held, or a file no lock holds: the checks after say why
    if (!signalled) engine::reportFailure(replaceAll(w.message(cancelled ? 133 : 131), "$", w.cFileOut));
    w.cCmdFileOut.clear();
    return false;
}

// The dBase input's record count fixed for the output step (released when the step ends, so
// that the form's views show later appends again), and only then the input checked for another
// run writing it: a writer that takes its lock after the check appends behind the fixed count,
// which the run does not read. False, told, where another run writes the input.
class InputKept {
public:
    explicit InputKept(DTAMIRVANO& w) : table_(w.lInDBF && w.oDBIn && w.oDBIn->USED() ? w.oDBIn : nullptr) {
        if (table_) table_->keepCount(true);
    }
    ~InputKept() {
        if (table_) table_->keepCount(false);
    }
    InputKept(const InputKept&) = delete;
    InputKept& operator=(const InputKept&) = delete;

private:
    std::shared_ptr<db::DBSERVER> table_;
};

bool inputFree(DTAMIRVANO& w) {
    int message = 0;
    if (win::heldElsewhere(w.cFileIn))
        message = 131;
    else if (!w.lInDBF && !win::ContentKept(w.hIn, w.oInMark))
        message = 139;  // written anew since the form read it: its structure is another's
    if (message == 0) return true;
    engine::reportFailure(replaceAll(w.message(message), "$", w.cFileIn));
    w.cCmdFileOut.clear();
    return false;
}

engine::SdfWidths widthsOf(const std::vector<int>& aMax, const std::vector<int>& aLead) { return {aMax, aLead}; }

}  // namespace

DTAMIRVANO& DTAMIRVANO::CALCFELDLISTE() {
    aFeldListe.clear();
    aPosOut.clear();
    aLenOut.clear();
    const bool filter = ODCCHECKDATENFELD && ODCCHECKDATENFELD->CHECKED();
    std::vector<std::string> selected;
    std::vector<size_t> places;
    if (filter && ODCLISTDATENFELD) {
        for (int pos = ODCLISTDATENFELD->FIRSTSELECTED(); pos > 0; pos = ODCLISTDATENFELD->NEXTSELECTED()) {
            selected.push_back(engine::fieldListItemName(ODCLISTDATENFELD->GETITEM(pos)));
            places.push_back(static_cast<size_t>(pos - 1));
        }
    }
    engine::Format out = lOutDBF ? engine::Format::DBF : lOutSDF ? engine::Format::SDF : engine::Format::CSV;
    // The list holds one item per input field, in order: an item's place is its field's, which
    // tells two fields of one name apart.
    bool byPlace = ODCLISTDATENFELD && ODCLISTDATENFELD->ITEMCOUNT() == static_cast<int>(aStructIn.size());
    for (size_t k = 0; byPlace && k < places.size(); ++k) byPlace = aStructIn[places[k]].name == selected[k];
    engine::FieldList list = engine::buildFieldList(aStructIn, aPosIn, aLenIn, filter, selected, out, byPlace ? &places : nullptr);
    aFeldListe = std::move(list.fields);
    aPosOut = std::move(list.pos);
    aLenOut = std::move(list.len);
    if (lInDBF && oDBIn && oDBIn->USED()) engine::carryTableFields(aFeldListe, *oDBIn);
    if (lOutDBF) {
        // A table's names must differ: a second field of a name gets one of its own.
        for (const engine::FieldRename& r : engine::renameDuplicateFields(aFeldListe))
            engine::reportWarning(replaceAll(replaceAll(replaceAll(message(102), "$1", r.from), "$2", std::to_string(r.place)),
                                             "$3", r.to));
    }
    if (filter && aFeldListe.empty()) {
        engine::reportFailure(message(18));
        cCmdFileOut.clear();
    }
    return *this;
}

DTAMIRVANO& DTAMIRVANO::BUTDATEISPEICHERN() {
    const StepScope step(*this);
    lLastWriteOk = false;
    // Temporary files older than this that no live run holds were left by killed runs.
    const struct timespec started = engine::runStartTime();
    if (!lInOpen) {
        engine::reportFailure(message(10));
        cCmdFileOut.clear();
        return *this;
    }
    const bool append = OCCRADIOAUSGERGAENZEN && OCCRADIOAUSGERGAENZEN->PRESSED();
    std::string name;
    if (cCmdFileOut.empty()) {
        // Names and directories keep their case: the file system tells letters apart.
        std::string base = cFileOut.empty() ? "mirvano" : fs::path(cFileOut).stem().string();
        std::string def = base + (lOutDBF ? ".dbf" : lOutSDF ? ".sdf" : ".csv");
        if (!cFileIn.empty() && lowerText(gcPfad) + def == lowerText(cFileIn)) {
            size_t dot = def.find('.');
            def.replace(dot, 1, "_new.");
        }
        SaveDialogRequest request;
        request.owner = this;
        request.caption = message(13);
        request.initialName = def;
        request.initialDir = cFileOut.empty() ? gcPfad : fs::path(cFileOut).parent_path().string();
        request.pattern = lOutDBF ? "*.dbf" : lOutSDF ? "*.sdf" : "*.csv";
        request.typeText = message(lOutDBF ? 6 : lOutSDF ? 11 : 12);
        request.allText = message(14);
        request.overwritePrompt = !append;
        name = runSaveDialog(request);
        gui::APPLICATIONEXEC(1);
    } else {
        name = cCmdFileOut;
    }
    SETTIMER(1, 100);
    if (lOutOpen) CLOSEOUTPUT();
    std::string table;
    if (!name.empty()) {
        cFileOut = engine::fullPath(name);
        cDirOut = fs::path(cFileOut).parent_path().string() + "/";
        table = lowerText(fs::path(cFileOut).stem().string());
        const std::string lower = lowerText(cFileOut);
        int error = 0;
        if (sameFile(cFileOut, cFileIn))
            error = 15;
        else if (isProgramIni(cFileOut))
            error = 134;
        else if (lOutDBF && (lower.size() < 4 || lower.substr(lower.size() - 4) != ".dbf"))
            error = 16;
        else if (lOutCSV && endsIn4(lower, ".dbf.sdf.exe.bat.sys.com.dll"))
            error = 17;
        else if (lOutSDF && endsIn4(lower, ".dbf.csv.exe.bat.sys.com.dll"))
            error = 17;
        if (error) {
            engine::reportFailure(replaceAll(message(error), "$", cFileOut));
            cCmdFileOut.clear();
            name.clear();
        }
    }
    oRun->replacement.clear();
    oRun->target.clear();
    oRun->tempDir.clear();
    oRun->appendFrom = -1;
    oRun->appendTail.clear();
    closeStream(*this);
    oRun->tableBefore.clear();
    oRun->createdNew = false;
    if (!name.empty()) {
        CALCFELDLISTE();
        const engine::Format out = lOutDBF ? engine::Format::DBF : lOutSDF ? engine::Format::SDF : engine::Format::CSV;
        const bool filterReported = ODCCHECKDATENFELD && ODCCHECKDATENFELD->CHECKED() && aFeldListe.empty();
        if (!filterReported && !engine::fieldListWritesAnything(aFeldListe, out)) {
            // Nothing would reach the output: say so rather than end silently.
            aFeldListe.clear();
            engine::reportFailure(message(80));
            cCmdFileOut.clear();
        } else if (lOutDBF && missingMemo(*this) && carriesMemo(aFeldListe)) {
            // The memos cannot be carried without their file; the other outputs go without them.
            aFeldListe.clear();
            engine::reportFailure(replaceAll(message(105), "$", oDBIn->missingMemoFile()));
            cCmdFileOut.clear();
        }
    }
    // Before the output is held: two runs that each append the other's input then never both
    // find their input held, so one of them goes on.
    const InputKept kept(*this);
    if (!name.empty() && !aFeldListe.empty() && !inputFree(*this)) aFeldListe.clear();
    if (!name.empty() && !aFeldListe.empty()) {
        // The file written is the one the name leads to: a symbolic link keeps pointing at it,
        // and the run's temporary files are made beside it.
        int refused = 0;
        oRun->target = engine::followLinks(cFileOut, &refused);
        oRun->tempDir = fs::path(oRun->target).parent_path().string();
        bool go = true;
        std::error_code linkError;
        if (refused) {
            // Links that lead round in a loop name no file, and one another user planted in a
            // shared folder is not followed: the link is no output to replace.
            engine::reportFailure(replaceAll(message(78), "$", cFileOut) + " (" + std::strerror(refused) + ")");
            go = false;
        } else if (win::isRunFileName(fs::path(oRun->target).filename().string())) {
            // A name of the shape the program gives its own temporary files would be cleared
            // away by a later run as what a killed run left.
            engine::reportFailure(replaceAll(message(141), "$", cFileOut));
            go = false;
        } else if (const fs::file_status st = fs::status(oRun->target, linkError);
                   append && fs::exists(st) && !fs::is_regular_file(st)) {
            // Records appended to a pipe or a device cannot be taken back, and a pipe nobody
            // reads keeps them from anyone: only a file is appended to.
            engine::reportFailure(replaceAll(message(78), "$", cFileOut) + " (" + message(fs::is_directory(st) ? 170 : 171) +
                                  ")");
            go = false;
        }
        // One of the process's own streams that holds a file (`> log`, `>> log`): the shell
        // writes before and after the run through that same open file, so the file is neither
        // replaced nor opened a second time; the records go through the stream, at its offset.
        int stream = -1;
        if (go) {
            const int fd = win::ownStream(cFileOut);
            struct stat st {};
            if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) stream = fd;
        }
        if (go && stream >= 0 && lOutDBF) {
            // A table is made whole beside its place and put there, and its header rewritten
            // as records come: a stream has neither, as a pipe has not.
            engine::reportFailure(replaceAll(message(78), "$", cFileOut) + " (" + message(171) + ")");
            go = false;
        } else if (go && stream >= 0 && (::fcntl(stream, F_GETFL) & O_ACCMODE) == O_RDONLY) {
            engine::reportFailure(replaceAll(message(78), "$", cFileOut) + " (" + std::strerror(EBADF) + ")");
            go = false;
        }
        if (!go) {
            cCmdFileOut.clear();
            oRun->target.clear();
        }
        // Held before anything else of the run is: another run writing it is waited for in a
        // batch and refused in the form, so two writers never meet in one file.
        go = go && holdOutput(*this, oRun->target);
        // A file the hold made is the run's own new output: a run that goes no further takes
        // it away again.
        oRun->createdNew = go && oRun->targetLock.created();
        if (go) engine::sweepStaleRunFiles(oRun->tempDir, started);
        std::error_code ec;
        const bool exists = fs::exists(fs::symlink_status(oRun->target, ec)) && !oRun->targetLock.created();
        // An empty file under a table's name (what a run killed while it made a new table
        // leaves) is no table to append to: a new one takes its place.
        const bool emptyTable = lOutDBF && exists && fs::file_size(oRun->target, ec) == 0 && !ec;
        const bool create = !(append && exists && !emptyTable);
        std::string target = oRun->target;
        if (go && !create && lOutDBF && ODCCHECKSORT && ODCCHECKSORT->CHECKED()) {
            // A sorted append puts a sorted copy in the table's place.
            if (const std::string folder = engine::stickyFolderRefusal(oRun->target); !folder.empty()) {
                engine::reportFailure(stickyText(*this, cFileOut, folder));
                cCmdFileOut.clear();
                go = false;
            }
        }
        // A new output is written under a name of the run's own as well and renamed over the
        // empty file the hold made only once it is whole: a run killed outright (SIGKILL, a power
        // cut) leaves that empty file, never a table that looks whole but is half written or
        // unsorted.
        if (go && create && (exists || oRun->createdNew) && stream < 0) {
            target = oRun->replacement = makeReplacement(*this, oRun->target, cFileOut);
            if (target.empty()) {
                cCmdFileOut.clear();
                go = false;
            }
        }
        if (go && stream >= 0) {
            hOut = ::fcntl(stream, F_DUPFD_CLOEXEC, 0);
            oRun->stream = hOut < 0 ? -1 : ::fcntl(stream, F_DUPFD_CLOEXEC, 0);
            if (hOut < 0 || oRun->stream < 0) {
                engine::reportFailure(message(24) + " (" + cFileOut + ": " + std::strerror(errno) + ")");
                cCmdFileOut.clear();
                if (hOut >= 0) ::close(hOut);
                hOut = -1;
            } else {
                // A stream opened for appending writes behind the file's end whatever its
                // offset says: the offset is put there, where the run begins.
                const off_t at = ::lseek(hOut, 0, (::fcntl(hOut, F_GETFL) & O_APPEND) ? SEEK_END : SEEK_CUR);
                oRun->appendFrom = at < 0 ? -1 : int64_t(at);
                lOutOpen = true;
                showOutputName(*this);
            }
        } else if (go && lOutDBF) {
            bool created = true;
            if (create) {
                // A table made from a table of another alphabet keeps its code page.
                const engine::NewTableCodePage codePage = lInDBF && oDBIn && oDBIn->USED()
                                                              ? engine::sharedCodePage({engine::tableCodePage(*oDBIn)}, lOutOEM)
                                                              : engine::NewTableCodePage{};
                created = engine::createTable(target, aFeldListe, lOutOEM, codePage);
                if (!created) {
                    engine::reportFailure(message(19) + refusalText(*this, aFeldListe));
                    cCmdFileOut.clear();
                } else {
                    oRun->createdNew = !exists;
                }
            }
            if (created && !create) {
                // Taken where the name leads, so that a link's table and memo file both come back.
                std::string why;
                if (!oRun->tableBefore.capture(oRun->target, oRun->files, &why)) {
                    engine::reportFailure(replaceAll(message(78), "$", cFileOut) + " (" + why + ")");
                    cCmdFileOut.clear();
                    created = false;
                }
            }
            if (created) {
                oDBOut = std::make_shared<db::DBSERVER>(target, true, false, "DBFNTX");
                if (oDBOut->USED()) {
                    lOutOpen = true;
                    showOutputName(*this);
                    oDBOut->SUSPENDNOTIFICATION();
                } else {
                    engine::reportFailure(message(20));
                    cCmdFileOut.clear();
                    CLOSEOUTPUT();
                }
            }
        } else if (go) {
            if (create) {
                hOut = win::CreateFile(target);
                if (hOut < 0) {
                    engine::reportFailure(message(24));
                    cCmdFileOut.clear();
                } else {
                    oRun->createdNew = !exists;
                }
            } else {
                hOut = win::OpenFile(target, 2);
                if (hOut < 0) {
                    engine::reportFailure(message(25));
                    cCmdFileOut.clear();
                }
            }
            if (hOut >= 0) {
                lOutOpen = true;
                showOutputName(*this);
                if (!create) {
                    // A last line without its line end gets one, so that the first record
                    // appended begins a line of its own; a run that fails takes it back with
                    // the rest, and puts back an end-of-file byte the records took the place of.
                    const engine::AppendStart start = engine::startAppend(hOut, readOptions(*this).outCharset);
                    oRun->appendFrom = start.keep;
                    oRun->appendTail = start.replaced;
                    if (start.lineEnd) writeLines(*this, {""});
                }
            }
        }
    }
    if (lOutOpen) {
        enterBusyState();
        oRun->lastLoop = {};
        uint32_t count = 0;
        if (lInDBF && lOutDBF) count = CONVERTDBF2DBF();
        else if (lInDBF && lOutSDF) count = CONVERTDBF2SDF(table);
        else if (lInDBF) count = CONVERTDBF2CSV(table);
        else if (lInSDF && lOutDBF) count = CONVERTSDF2DBF();
        else if (lInSDF && lOutSDF) count = CONVERTSDF2SDF(table);
        else if (lInSDF) count = CONVERTSDF2CSV(table);
        else if (lOutDBF) count = CONVERTCSV2DBF();
        else if (lOutSDF) count = CONVERTCSV2SDF(table);
        else count = CONVERTCSV2CSV(table);
        leaveBusyState();

        // A signal or the window's close ends the run as a failure does: the output goes back
        // to what it was.
        const bool signalled = stoppedFromOutside();
        if (signalled) lStopTookBack = true;
        if (signalled && lOutOpen) CLOSEOUTPUT();
        const bool failed = signalled || oRun->lastLoop.end == engine::LoopEnd::WriteFailed ||
                            oRun->lastLoop.end == engine::LoopEnd::ReadFailed;
        if (lOutOpen && lCancel && !oRun->replacement.empty() && !oRun->createdNew) {
            // The old output stays as it was; the partial replacement goes when the run ends.
            CLOSEOUTPUT();
        } else if (lOutOpen && !oRun->replacement.empty()) {
            // Whole, or a new output cancelled: that keeps the records written so far.
            std::string why;
            if (lOutDBF) {
                oDBOut->CLOSE();
                oDBOut.reset();
            }
            if (!engine::commitReplacement(oRun->replacement, oRun->target, &why)) {
                // A folder removed during the run took the output with it.
                std::error_code gone;
                if (!fs::exists(fs::path(oRun->target).parent_path(), gone)) why = message(83);
                engine::reportFailure(replaceAll(message(78), "$", cFileOut) + " (" + why + ")");
                cCmdFileOut.clear();
                CLOSEOUTPUT();
            } else {
                // The replacement now has the output's name: the run holds it in its stead.
                oRun->targetLock = oRun->files.handOver(oRun->replacement);
                if (lOutDBF) {
                    oDBOut = std::make_shared<db::DBSERVER>(oRun->target, true, false, "DBFNTX");
                    if (!oDBOut->USED()) {
                        engine::reportFailure(message(20));
                        cCmdFileOut.clear();
                        CLOSEOUTPUT();
                    }
                }
            }
        }
        if (oRun->tableBefore.captured() && (failed || (!lOutOpen && !lCancel))) {
            // An append to a table that failed, in the loop or in the sorted rewrite after
            // it, takes back what it added: the table and its memo file as they were, so that
            // a second run does not add the records twice.
            if (lOutOpen) CLOSEOUTPUT();
            std::string why;
            if (!oRun->tableBefore.restore(&why))
                engine::reportFailure(replaceAll(message(78), "$", cFileOut) + " (" + why + ")");
        }
        oRun->tableBefore.clear();
        if (lOutOpen && !lCancel && !failed) {
            // A directory removed during the run takes the new file with it, though every
            // write to the open handle succeeded: the records reached no file.
            std::error_code gone;
            if (!fs::exists(oRun->target, gone)) {
                engine::reportFailure(replaceAll(message(78), "$", cFileOut) + " (" + message(83) + ")");
                cCmdFileOut.clear();
                CLOSEOUTPUT();
            }
        }
        if (lOutOpen && !lCancel && !failed) {
            std::string text = message(30);
            text = replaceAll(text, "$1", std::to_string(count));
            text = replaceAll(text, "$2", cFileOut);
            engine::reportTransient(text);
            // Characters replaced or numbers written as asterisks on the way: the run ends with
            // the warnings that count them, not with the sound of a success.
            const engine::LoopResult& loop = oRun->lastLoop;
            if (loop.lost.count == 0 && loop.wide.count == 0) engine::reportSound("SystemAsterisk");
            engine::reportTold(loop.lost, message(90), message(91), cFileIn);
            engine::reportTold(loop.wide, message(142), message(143), cFileIn);
            engine::reportTold(loop.dittos, message(93), message(93), cFileIn);
            if (!lOutDBF && missingMemo(*this)) engine::reportWarning(replaceAll(message(106), "$", oDBIn->missingMemoFile()));
            if (const std::string left = lOutDBF ? std::string() : leftOutFields(aFeldListe); !left.empty())
                engine::reportWarning(replaceAll(message(135), "$", left));
            // A header line promises that the file reads back; a character in a column without
            // a name may have it refused.
            if (const std::string held = namelessHeldFields(aFeldListe, loop.namelessHeld); !held.empty())
                engine::reportWarning(replaceAll(replaceAll(message(177), "$1", held), "$2", cFileOut));
            lLastWriteOk = true;
        }
        lCancel = false;
    }
    // A run that failed, or was refused before its first record, takes back what it wrote:
    // an output it created goes, an output it appended to is cut back to its old length.
    // (A cancelled run keeps its output open for the view, with the records written so far.)
    if (!lOutOpen) dropTextWritten(*this);
    // The run's own temporary files go, whatever happened: indexes, a sorted copy and a
    // replacement that was not put in place. Then the output is another run's to write.
    oRun->files.eraseAll();
    // What stays is the user's: nothing of it is the run's to take back any more.
    oRun->target.clear();
    oRun->createdNew = false;
    oRun->appendFrom = -1;
    oRun->appendTail.clear();
    closeStream(*this);
    oRun->targetLock.release();
    KILLTIMER(1);
    const gui::BRUSH normal = BACKGROUND();
    for (gui::FIXEDICON* icon : {ODCICONAPP1, ODCICONAPP2, ODCICONAPP3})
        if (icon) icon->BACKGROUND(normal);
    aFeldListe.clear();
    oRun->replacement.clear();
    return *this;
}

uint32_t DTAMIRVANO::CONVERTCSV2CSV(const std::string& cTable) { return runLoop(*this, cTable); }
uint32_t DTAMIRVANO::CONVERTCSV2DBF() { return runLoop(*this, {}); }
uint32_t DTAMIRVANO::CONVERTCSV2SDF(const std::string& cTable) { return runLoop(*this, cTable); }
uint32_t DTAMIRVANO::CONVERTDBF2CSV(const std::string& cTable) { return runLoop(*this, cTable); }
uint32_t DTAMIRVANO::CONVERTDBF2DBF() { return runLoop(*this, {}); }
uint32_t DTAMIRVANO::CONVERTDBF2SDF(const std::string& cTable) { return runLoop(*this, cTable); }
uint32_t DTAMIRVANO::CONVERTSDF2CSV(const std::string& cTable) { return runLoop(*this, cTable); }
uint32_t DTAMIRVANO::CONVERTSDF2DBF() { return runLoop(*this, {}); }
uint32_t DTAMIRVANO::CONVERTSDF2SDF(const std::string& cTable) { return runLoop(*this, cTable); }

void DTAMIRVANO::OPTIMIERESDFAUSCSV(std::vector<int>& aMax, std::vector<int>& aLead) { widthsFor(*this, aMax, aLead); }
void DTAMIRVANO::OPTIMIERESDFAUSDBF(std::vector<int>& aMax, std::vector<int>& aLead) { widthsFor(*this, aMax, aLead); }
void DTAMIRVANO::OPTIMIERESDFAUSSDF(std::vector<int>& aMax, std::vector<int>& aLead) { widthsFor(*this, aMax, aLead); }

void DTAMIRVANO::SETHEADERCSV() {
    if (!lOutHeader || !lOutOpen) return;
    std::vector<std::string> lines;
    if (!lOutSQL && FTELLLARGE(hOut) > 0) lines.emplace_back();
    const std::string sep = GETSEPARATOROUT();
    lines.push_back(engine::csvHeaderLine(aFeldListe, sep.empty() ? ';' : sep[0],
                                          lOutFrameAll    ? engine::CsvFrame::All
                                          : lOutFrameText ? engine::CsvFrame::Text
                                                          : engine::CsvFrame::None));
    writeLines(*this, lines);
}

void DTAMIRVANO::SETHEADERSDF(const std::vector<int>& aMax, const std::vector<int>& aLead) {
    if (!lOutHeader || !lOutOpen) return;
    std::vector<std::string> lines;
    if (!lOutSQL && FTELLLARGE(hOut) > 0) lines.emplace_back();
    lines.push_back(engine::sdfHeaderLine(aFeldListe, widthsOf(aMax, aLead), engine::sdfMode(lOutOptiSDF, lOutBlankSDF)));
    writeLines(*this, lines);
}

void DTAMIRVANO::SETSQLSTATEMCSV(const std::string& cTable) {
    if (!lOutSQL || !lOutOpen) return;
    std::vector<std::string> lines;
    if (FTELLLARGE(hOut) > 0) lines.emplace_back();
    for (auto& l : engine::sqlScriptCsv(cTable, aFeldListe)) lines.push_back(std::move(l));
    writeLines(*this, lines);
}

void DTAMIRVANO::SETSQLSTATEMSDF(const std::string& cTable, const std::vector<int>& aMax, const std::vector<int>& aLead) {
    if (!lOutSQL || !lOutOpen) return;
    std::vector<std::string> lines;
    if (FTELLLARGE(hOut) > 0) lines.emplace_back();
    for (auto& l : engine::sqlScriptSdf(cTable, aFeldListe, widthsOf(aMax, aLead), engine::sdfMode(lOutOptiSDF, lOutBlankSDF)))
        lines.push_back(std::move(l));
    writeLines(*this, lines);
}

bool DTAMIRVANO::abandonRun() {
    // A step that only waits for its output to be free has written nothing to take back.
    const bool underWay = lOutOpen || oRun->createdNew || !oRun->replacement.empty() || oRun->tableBefore.captured();
    // The files only: the window may have no display left to show anything on.
    closeOutputFiles();
    if (oRun->tableBefore.captured()) {
        std::string why;
        oRun->tableBefore.restore(&why);
        oRun->tableBefore.clear();
    }
    dropTextWritten(*this);
    closeStream(*this);
    oRun->target.clear();
    oRun->files.eraseAll();
    return underWay;
}

DTAMIRVANO& DTAMIRVANO::TESTDBFCOMPAT() {
    if (!OCCRADIOAUSGERGAENZEN || !OCCRADIOAUSGERGAENZEN->PRESSED()) return *this;
    if (!oDBOut || !oDBOut->USED()) return *this;
    engine::Charset out = lOutOEM ? engine::Charset::OEM : lOutANSI ? engine::Charset::ANSI : engine::Charset::UTF8;
    int error = engine::dbfAppendIncompatibility(aFeldListe, engine::tableStructure(*oDBOut), out, oDBOut->isAnsi());
    if (error) {
        engine::reportFailure(message(error));
        cCmdFileOut.clear();
        CLOSEOUTPUT();
    }
    return *this;
}

}  // namespace ui
