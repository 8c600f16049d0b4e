// The records of a text input, read in stretches: in blocks on worker threads where the pass
// allows it, else in sequence on the run's thread.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <memory>
#include <string>
#include <utility>

#include "engine/blocks.h"
#include "engine/filter.h"
#include "engine/isinfile.h"
#include "engine/loopstretch.h"
#include "engine/loopvalues.h"

namespace engine::loop {

namespace {

// Whether a text holds a name, in any case.
bool mentions(const std::string& text, std::string_view upperName) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper.find(upperName) != std::string::npos;
}

// Under an SDF header line, a line of blanks as long as the header line without its trailing
// blanks is a record whose values are all empty, as this program writes one (each line as wide
// as its fields, names no wider); a shorter one, a report's blank line, is none.
size_t blankRecordOf(const std::string& header, SdfColumns unit) {
    const size_t end = header.find_last_not_of(' ');
    if (end == std::string::npos) return std::string::npos;
    const std::string_view words(header.data(), end + 1);
    if (unit == SdfColumns::Cells) {
        std::string cells;
        utf8CellColumns(words, cells);
        return cells.size();
    }
    return unit == SdfColumns::Characters ? utf8Characters(words) : words.size();
}

// What every stretch of a text input's records needs, worked out once per run.
struct TextPlan {
    const LoopJob& job;
    bool csv;
    SdfColumns columns;  // what an SDF line's columns count (bytes in a single-byte working code page)
    size_t fieldsIn;
    std::vector<size_t> column;  // CSV: the record entry of each output field
    // SDF under a header line: the length from which a line of blanks is a record (see
    // blankRecordOf); npos where none is.
    size_t blankRecord = std::string::npos;

    explicit TextPlan(const LoopJob& j)
        : job(j), csv(j.options.inFormat == Format::CSV),
          columns(countsCharacters(j.options) ? sdfColumns(j.options) : SdfColumns::Bytes),
          fieldsIn(j.structIn.size()), column(j.out.fields.size(), 0) {
        if (!csv) return;
        const FieldStructure& fields = j.out.fields;
        size_t from = 0;
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i < j.out.pos.size() && j.out.pos[i] > 0) {
                column[i] = static_cast<size_t>(j.out.pos[i] - 1);
                continue;
            }
            size_t k = from;
            while (k < fieldsIn && j.structIn[k].name != fields[i].name) ++k;
            if (k == fieldsIn)
                for (k = 0; k < fieldsIn && j.structIn[k].name != fields[i].name; ++k) {
                }
            column[i] = k;
            from = k + 1;
        }
    }
};

// Reads the records of a text input from where `reader` stands up to the first record that
// begins at `end` or beyond (which is read but not written), through `sink`; with `header`
// the first record is the header line. Every record is read as the whole file's sequential
// reading reads it from the same record start: a stretch that begins where a record begins
// reads exactly the records of the file from there.
template <class Table>
void readTextStretch(const TextPlan& plan, LineReader& reader, Sink<Table>& sink, LossWatch<Table>& losses,
                     bool header, int64_t end, const StretchControl& control, Stretch& out) {
    const Options& o = plan.job.options;
    const size_t n = plan.job.out.fields.size();
    const bool csv = plan.csv;
    const bool filtered = control.filter && !control.filter->empty();
    std::string line;
    std::vector<std::string> record, recordIn;
    std::vector<std::string_view> fieldsCsv;
    std::vector<std::string_view> values(n);
    // CSV records are read as the analysis read them: a framed value over several lines
    // is one record, an empty line none.
    CsvRecordReader records(reader, o, false);
    // A line of blanks is no record, but under a header line one as long as the header line
    // (blankRecordOf); in a file without one, whose columns no line names, none is.
    size_t blankRecord = plan.blankRecord;
    auto nextRecord = [&] {
        return csv ? records.next(fieldsCsv) : nextSdfRecord(reader, line, false, blankRecord);
    };
    // An SDF file's header is its first line, as the analysis took it.
    if (header && (csv ? records.next(fieldsCsv) : reader.next(line))) {
        if (csv) out.dittos.add(records.dittos(), records.dittoLine(), false);
        else if (o.inHeader) blankRecord = blankRecordOf(line, plan.columns);
    }
    records.setFields(plan.fieldsIn);
    if (csv)
        losses.countReaderFrom(records);
    else
        losses.skipRead();
    RunContext* context = control.context;
    bool cut = false;
    while (nextRecord()) {
        const int64_t start = csv ? records.firstOffset() : reader.lineStart();
        const long lineNo = csv ? records.firstLine() : reader.lines();
        if (start >= end) {
            out.stopStart = start;
            out.stopLine = lineNo;
            break;
        }
        if (csv) out.dittos.add(records.dittos(), records.dittoLine(), false);
        if (out.firstStart < 0) {
            out.firstStart = start;
            out.firstLine = lineNo;
        }
        if (csv) {
            if (fieldsCsv.size() < plan.fieldsIn) fieldsCsv.resize(plan.fieldsIn);
            // The filter reads the record by field names, as strings.
            if (filtered) record.assign(fieldsCsv.begin(), fieldsCsv.end());
        } else {
            copySdf2ArrayOut(line, plan.job.out.len, plan.job.out.pos, n, plan.columns, record);
            if (filtered)
                copySdf2ArrayOut(line, plan.job.lenIn, plan.job.posIn, plan.fieldsIn, plan.columns, recordIn);
        }
        const std::vector<std::string>& tested = csv ? record : recordIn;
        const bool pass = !filtered || (control.recordFilter ? control.recordFilter->test(tested)
                                                             : control.hooks->testFilterRec(*control.filter, tested));
        if (pass) {
            ++out.count;
            for (size_t i = 0; i < n; ++i) {
                const size_t k = csv ? plan.column[i] : i;
                if (csv)
                    values[i] = k < fieldsCsv.size() ? trimBlanks(fieldsCsv[k]) : std::string_view();
                else
                    values[i] = k < record.size() ? trimBlanks(record[k]) : std::string_view();
            }
            const uint64_t wide = sink.wideNumbers();
            if (!sink.writeText(values)) {
                out.writeFailed = true;
                out.error = sink.error();
                break;
            }
            out.wide.add(sink.wideNumbers() - wide, lineNo, false);
        }
        losses.after(pass, [&] { return lineNo; }, false);
        if (context) {
            if (context->progressTimeOk()) context->progressUpdate(static_cast<double>(reader.position()));
            context->pump();
            if (context->cancelled()) {
                cut = true;
                break;
            }
        } else if (control.stop && control.stop->load(std::memory_order_relaxed)) {
            cut = true;
            break;
        }
    }
    out.namelessHeld = sink.takeNamelessHeld();
    // A frame that never closed ends the records early: as a read that failed, not the end.
    if (!out.writeFailed && !cut && out.stopStart < 0 && (reader.readFailed() || records.unclosedFrame())) {
        out.readFailed = true;
        out.error = messageText(178);
    }
}

// A worker's share of a text input's record pass: its own handle of the input, its own reader
// and its own output in memory.
template <class Table>
struct TextWorker : ReaderShare, WorkerOutput<Table> {
    RecordFilter filter;
};

// The record pass of a text input over blocks on worker threads, written in input order as
// the blocks are taken up. A block's records are read from the first line that begins in it; a block
// whose first record is not the one the block before stopped at (that record went on over
// the block's start) is read again from there as it is taken up. Returns false, having done
// nothing, where the pass is better made in sequence.
template <class Table, class MakeTable>
bool parallelTextRecords(const LoopJob& job, LineReader& input, Sink<db::DBSERVER>& sink, const SdfWidths& widths,
                         const std::string& filter, RunContext& context, LoopHooks& hooks, MakeTable makeTable,
                         LoopResult& result, bool& failed) {
    const Options& o = job.options;
    const unsigned workers = recordWorkerCount(input.lineMax());
    const int64_t size = input.size();
    const size_t blocks = textBlockCount(input, size, workers);
    if (blocks < 2) return false;

    TextPlan plan(job);
    // Worker `workers` is this thread's, for a block read again.
    std::vector<TextWorker<Table>> pool(workers + 1);
    for (auto& w : pool) {
        if (!w.open(input)) return false;
        if (!filter.empty()) w.filter.compile(filter);
        w.make(job, sink, makeTable, widths);
    }
    // The blocks after the first read no header line: they take its length from here.
    if (std::string header; !plan.csv && o.inHeader && pool[workers].reader->seek(0) && pool[workers].reader->next(header))
        plan.blankRecord = blankRecordOf(header, plan.columns);
    const std::vector<int64_t> starts = lineBlockStarts(*pool[workers].reader, 0, size, blocks);
    std::vector<Stretch> stretches(blocks);
    std::atomic<bool> stop{false};
    SpareBuffers spares;

    // A block read again while it is taken up is read whole, as it is written once read: only a
    // worker's first reading is cut short when the pass ends.
    auto readBlock = [&](TextWorker<Table>& w, int64_t from, int64_t end, bool header, Stretch& s, bool again = false) {
        s = Stretch();
        if (!w.reader->seek(from)) {
            s.readFailed = true;
            s.error = messageText(178);
            return;
        }
        LossWatch<Table> losses(w.reader.get(), nullptr, w.writer.get(), w.builder.get(), w.sink->replacements(), s.lost);
        StretchControl control;
        control.stop = again ? nullptr : &stop;
        control.filter = &filter;
        control.recordFilter = &w.filter;
        w.begin();
        const long tested = w.filter.tested, errors = w.filter.errors;
        readTextStretch(plan, *w.reader, *w.sink, losses, header, end, control, s);
        s.filterTested = w.filter.tested - tested;
        s.filterErrors = w.filter.errors - errors;
        w.handOver(s, spares);
    };

    long filterTested = 0, filterErrors = 0;
    long lineOffset = 0;        // lines before the block taken up
    int64_t stopStart = 0;      // where the block before stopped, and that record's line
    long stopLine = 1;
    bool done = false;          // the file's records are all taken
    std::atomic<double> reached{0};  // the input's bytes taken up, for the bar
    auto shown = [&] { return showAndGoOn(context, reached); };
    // The taker reads a block again where the one before went on into it, writes the blocks,
    // counts their records and ends the run at the one that failed; `result` and `failed` are
    // its until the pass has ended.
    auto take = [&](size_t b) {
        Stretch& s = stretches[b];
        if (done) return true;
        if (b > 0) {
            const int64_t entry = s.firstStart >= 0 ? s.firstStart : s.stopStart;
            long entryLine = s.firstStart >= 0 ? s.firstLine : s.stopLine;
            if (entry != stopStart) {
                if (stopStart < 0) {  // the block before read to the end of the file
                    done = true;
                    return true;
                }
                readBlock(pool[workers], stopStart, starts[b + 1], false, s, true);
                entryLine = 1;
            }
            lineOffset += stopLine - entryLine;
        }
        filterTested += s.filterTested;
        filterErrors += s.filterErrors;
        stopStart = s.stopStart;
        stopLine = s.stopLine;
        if (stopStart < 0) done = true;
        // A block that failed is written up to its failure, and is the last.
        const bool ok = takeStretch<Table>(o, sink, s, lineOffset, true, result, failed);
        spares.put(std::exchange(s.bytes, {}));
        reached.store(static_cast<double>(starts[b + 1]), std::memory_order_relaxed);
        return ok;
    };
    // The list a filter searches is loaded by the first record it tests, on this thread as in
    // sequence: the blocks up to that record are read here.
    const std::string list = listToLoad(filter);
    size_t first = 0;
    bool going = true;
    for (; first < blocks && going && !isInFileLoaded(list); ++first) {
        readBlock(pool[workers], starts[first], starts[first + 1], first == 0 && o.inHeader, stretches[first]);
        going = take(first) && shown();
    }
    if (going && first < blocks)
        runBlocks(
            blocks - first, workers, kBlocksInFlight,
            [&](size_t k, unsigned w) {
                const size_t b = first + k;
                readBlock(pool[w], starts[b], starts[b + 1], b == 0 && o.inHeader, stretches[b]);
            },
            [&](size_t k) { return take(first + k); }, shown, [&] { stop = true; });
    if (!filter.empty()) hooks.addFilterCounts(filterTested, filterErrors);
    return true;
}

}  // namespace

uint32_t textRecordPass(const LoopJob& job, LoopInput& input, const LoopOutput& output, Sink<db::DBSERVER>& sink,
                        const SdfWidths& widths, const std::string& filter, RunContext& context, LoopHooks& hooks,
                        LoopResult& result, bool& failed) {
    const Format outF = job.options.outFormat;
    // The records in blocks on every core where the pass allows it, else in sequence.
    bool parallel = false;
    // A filter runs on the workers where it reads only the record at hand: not its number,
    // which counts the records of the blocks before.
    const bool workersFilter = filter.empty() || (hooks.filterOnWorkers() && filterRunsOnWorkers(filter) &&
                                                  !mentions(filter, "RECNO"));
    if (workersFilter && outF != Format::DBF)
        parallel = parallelTextRecords<db::DBSERVER>(job, *input.reader, sink, widths, filter, context, hooks,
                                                     [] { return std::unique_ptr<db::DBSERVER>(); }, result, failed);
    else if (workersFilter && output.table && output.table->canBuildRecords())
        parallel = parallelTextRecords<db::RecordBuilder>(
            job, *input.reader, sink, widths, filter, context, hooks,
            [&] { return std::make_unique<db::RecordBuilder>(*output.table); }, result, failed);
    if (parallel) return result.count;
    const TextPlan plan(job);
    LossWatch<db::DBSERVER> losses(input.reader, input.table, output.writer, output.table, sink.replacements(),
                                   result.lost);
    StretchControl control;
    control.context = &context;
    control.hooks = &hooks;
    control.filter = &filter;
    Stretch s;
    readTextStretch(plan, *input.reader, sink, losses, job.options.inHeader, INT64_MAX, control, s);
    result.dittos = s.dittos;
    return takeWholeStretch(result, s, failed);
}

}  // namespace engine::loop
