#pragma once
// What one conversion run carries between the steps that the main window takes for it: the
// window owns one for as long as it lives and hands it to the steps that need it, so no step
// keeps a run's state behind the record loop's back.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/filter.h"
#include "engine/loops.h"
#include "engine/outputfile.h"
#include "engine/tableundo.h"

namespace db {
class DBSERVER;
}

namespace engine {

struct RunState {
    // The record filter of a text-input run, compiled once.
    RecordFilter filter;
    // An output table replaced by its sorted copy or closed by a failed step: the record loop
    // still holds it until it ends, so it is kept alive here, closed.
    std::shared_ptr<db::DBSERVER> retiredOut;
    // The file being written in place of an existing output ("" when none).
    std::string replacement;
    // The file the output's name leads to (its links followed), and its folder, where the
    // run's temporary files are made.
    std::string target;
    std::string tempDir;
    // The temporary files the run made and still holds; erased when the run ends.
    RunFiles files;
    // The output or append target, held exclusively from the moment the run decides to write
    // it until it has been renamed, closed or taken back (a file renamed into its place is
    // held in its stead).
    win::ExclusiveFile targetLock;
    // A text output opened for appending: the length it is cut back to when the run is taken
    // back (its size before the run, -1 otherwise), and the bytes then put back behind it (an
    // end-of-file byte the records took the place of).
    int64_t appendFrom = -1;
    std::string appendTail;
    // The output goes through one of the process's own streams that holds a file (/dev/stdout
    // under `> log`): a duplicate of it, through which a run taken back cuts the file back to
    // `appendFrom` and puts the stream's offset there; -1 otherwise.
    int stream = -1;
    // A dBase table opened for appending: what the append changes, to take it back on failure.
    TableUndo tableBefore;
    // The output did not exist before the run.
    bool createdNew = false;
    // How the last record loop ended, for the write operation that called it.
    LoopResult lastLoop;
};

}  // namespace engine
