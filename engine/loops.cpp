// The record loop of a conversion: the steps that prepare a run, the script and header line of
// a text output, and the steps that follow the records. The records themselves are read in
// stretches (engine/textstretch.cpp, engine/tablestretch.cpp) and written through the sink
// (engine/loopsink.h); the SDF widths are measured first (engine/sdfwidthpass.cpp).
#include "engine/loops.h"

#include <string>

#include "engine/header.h"
#include "engine/loopsink.h"
#include "engine/loopstretch.h"
#include "platform/db/dbserver.h"

namespace engine {

using loop::csvFrame;
using loop::separatorChar;
using loop::Sink;

namespace {

// The script and the header line ahead of the records of a text output.
template <class Table>
bool writeScriptAndHeader(const LoopJob& job, Sink<Table>& sink, const SdfWidths& widths, RunContext& context) {
    const Options& o = job.options;
    if (context.cancelled()) return true;
    SdfMode mode = sdfMode(o.outOptiSDF, o.outBlankSDF);
    if (o.outSQL) {
        if (sink.position() != 0 && !sink.writeLine("")) return false;
        auto lines = o.outFormat == Format::CSV ? sqlScriptCsv(job.table, job.out.fields)
                                                : sqlScriptSdf(job.table, job.out.fields, widths, mode);
        for (const auto& l : lines)
            if (!sink.writeLine(l)) return false;
    }
    if (o.outHeader) {
        if (!o.outSQL && sink.position() != 0 && !sink.writeLine("")) return false;
        std::string line = o.outFormat == Format::CSV
                               ? csvHeaderLine(job.out.fields, separatorChar(o.outSeparator), csvFrame(o))
                               : sdfHeaderLine(job.out.fields, widths, mode);
        if (!sink.writeLine(line)) return false;
    }
    return true;
}

// The tables of a run take and give their text in the working code page while it runs, and
// in the program's character set again after it (for the views, and for the keys a sort of
// the output builds).
void programText(db::DBSERVER* table) {
    if (table && table->USED()) table->setTextCodePage(0);
}

void inputCleanUp(db::DBSERVER* table) {
    if (!table || !table->USED()) return;
    programText(table);
    table->CLEARINDEX(0);
    table->CLEARFILTER();
    table->GOTOP();
    table->RESETNOTIFICATION();
}

void outputCleanUp(db::DBSERVER* table) {
    if (!table || !table->USED()) return;
    programText(table);
    table->CLEARINDEX(0);
    table->GOTOP();
    table->RESETNOTIFICATION();
}

}  // namespace

LoopResult runConversion(const LoopJob& given, LoopInput& input, LoopOutput& output, RunContext& context,
                         LoopHooks& hooks) {
    LoopJob job = given;
    Options& o = job.options;
    if (o.inFormat == Format::DBF && !o.inCodePage && input.table) o.inCodePage = input.table->CODEPAGE();
    if (o.outFormat == Format::DBF && !o.outCodePage && output.table) o.outCodePage = output.table->CODEPAGE();
    const unsigned working = workingCodePage(o);
    if (input.reader) input.reader->setWorking(workingEncoding(o));
    if (input.reader && o.inFormat == Format::SDF) {
        // a table's bars stand where the analysis found them, in its columns
        input.reader->setColumns(sdfColumns(o));
        input.reader->skipReportFrame(o.inHeader);
    }
    if (output.writer) output.writer->setWorking(workingEncoding(o));
    if (input.table) input.table->setTextCodePage(working);
    if (output.table) output.table->setTextCodePage(working);
    const Format inF = o.inFormat;
    const Format outF = o.outFormat;
    const bool textIn = inF != Format::DBF;
    const bool textOut = outF != Format::DBF;
    LoopResult result;

    // 1. progress
    context.progressStart();
    context.progressSetMax(textIn ? static_cast<double>(input.reader->size())
                                  : static_cast<double>(input.table->LASTREC()));

    // 2. preparation, each step only while the output is open and no cancel came
    bool open = true;
    bool writeFailed = false;
    std::string filter;
    SdfWidths widths;
    auto go = [&] { return open && !writeFailed && !context.cancelled(); };
    if (!textOut && go()) open = hooks.testDbfCompat();
    if (!textIn && go()) open = hooks.setFilterDbfIn();
    if (!textIn && go()) open = hooks.setIndexDbfIn();
    if (outF == Format::SDF && go()) widths = computeSdfWidths(job, input, context, hooks);
    // A step that failed closed the output, and its table object with it.
    if (!open) output.table = nullptr;
    Sink<db::DBSERVER> sink(job, output.writer, output.startBytes, output.table, widths);
    if (textOut && go()) writeFailed = !writeScriptAndHeader(job, sink, widths, context);
    // The script and header stay even when the filter step fails, and that step closes the
    // output: they must be on disk before it runs.
    if (textOut && textIn && go()) writeFailed = !sink.flush();
    if (textIn && go()) open = hooks.setFilterTextIn(filter);
    if (!open) output.table = nullptr;

    if (!go()) {
        const bool cancelled = context.cancelled();
        if (textIn && textOut && !cancelled && !writeFailed) context.progressFinish();
        if (textIn && !textOut && open) outputCleanUp(output.table);
        if (!textIn) {
            if (!cancelled) context.progressFinish();
            inputCleanUp(input.table);
            programText(output.table);
            if (!textOut && open && output.table && output.table->USED()) output.table->RESETNOTIFICATION();
        }
        if (writeFailed) {
            result.end = LoopEnd::WriteFailed;
            result.error = sink.error();
        } else if (!open) {
            result.end = LoopEnd::Stopped;
        } else {
            result.end = LoopEnd::Cancelled;
            sink.flush();
        }
        return result;
    }

    // 3-6. before the first record
    hooks.showTransient(56);

    uint32_t count = 0;
    bool failed = false;
    if (textIn)
        count = loop::textRecordPass(job, input, output, sink, widths, filter, context, hooks, result, failed);
    else
        count = loop::tableRecordPass(job, input, output, sink, widths, context, result, failed);
    if (!failed && !sink.flush()) failed = true;
    const bool cancelled = context.cancelled();
    if (textIn && !filter.empty() && !cancelled && !failed && result.end == LoopEnd::Completed &&
        !hooks.endFilterTextIn())
        result.end = LoopEnd::Stopped;

    // 8. after the loop
    if (textIn) {
        input.reader->rewind();
        if (!cancelled && !failed && result.end == LoopEnd::Completed) context.progressFinish();
        if (!textOut) {
            programText(output.table);
            if (!cancelled && !failed && result.end == LoopEnd::Completed) {
                hooks.setIndexDbfOut();
                if (o.sort && output.table && output.table->USED()) hooks.sortDbfOut(count);
            }
            outputCleanUp(output.table);
        }
    } else {
        if (!cancelled && !failed) context.progressFinish();
        inputCleanUp(input.table);
        programText(output.table);
        if (!textOut && output.table && output.table->USED()) output.table->RESETNOTIFICATION();
    }

    result.count = count;
    if (failed) {
        result.end = LoopEnd::WriteFailed;
        result.error = sink.error();
    } else if (cancelled && result.end == LoopEnd::Completed) {
        result.end = LoopEnd::Cancelled;
    }
    return result;
}

}  // namespace engine
