// The records of a dBase input, read in stretches of its order: in blocks on worker threads
// where the pass allows it, else in sequence on the run's thread.
#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <string>
#include <utility>

#include "engine/blocks.h"
#include "engine/isinfile.h"
#include "engine/loopstretch.h"
#include "engine/loopvalues.h"

namespace engine::loop {

namespace {

// Reads the records of a dBase input from its current record on, up to the position `end` of
// its order (which is not read), through `sink`.
template <class Table>
void readTableStretch(const LoopJob& job, db::DBSERVER& table, Sink<Table>& sink, LossWatch<Table>& losses, int64_t end,
                      const StretchControl& control, Stretch& out) {
    const Format outF = job.options.outFormat;
    const size_t n = job.out.fields.size();
    TableValues valueOf(table, job.out.fields);
    const std::vector<int>& numbers = valueOf.numbers();
    std::vector<rt::Value> values(n);
    // A table whose text needs no recoding goes to a CSV output from its record's bytes.
    const bool rawCsv = outF == Format::CSV && !table.recodes();
    const std::string& tableTypes = valueOf.types();
    // Fields laid out alike on both sides go from table to table as their bytes.
    sink.prepareTableDbf(table, numbers);
    const bool rawDbf = outF == Format::DBF && sink.hasRawDbf();
    std::vector<std::string_view> fieldBytes(n);
    std::vector<char> rawField(n, 0);
    const double last = static_cast<double>(table.LASTREC());
    long percent = -1;
    RunContext* context = control.context;
    // A field that cannot be read (a memo block past the end of its file) comes back
    // empty with the reason in the table's status: stop rather than write it empty.
    const std::string statusBefore = table.Status();
    while (!table.EOF() && (end == INT64_MAX || table.ORDKEYNO() < end)) {
        ++out.count;
        const uint64_t wide = sink.wideNumbers();
        if (rawCsv) {
            sink.buildTableCsv(table, numbers, tableTypes, valueOf);
        } else if (rawDbf) {
            for (size_t i = 0; i < n; ++i) {
                rawField[i] = numbers[i] > 0 && sink.rawDbfField(i, table.FIELDBYTES(numbers[i]), fieldBytes[i]);
                if (!rawField[i]) values[i] = valueOf(i);
            }
        } else {
            for (size_t i = 0; i < n; ++i) values[i] = valueOf(i);
        }
        if (table.Status() != statusBefore) {
            --out.count;
            out.readFailed = true;
            out.error = table.Status();
            break;
        }
        if (!(rawCsv ? sink.writeBuilt() : rawDbf ? sink.writeTableDbf(fieldBytes, rawField, values) : sink.writeTyped(values))) {
            out.writeFailed = true;
            out.error = sink.error();
            break;
        }
        out.wide.add(sink.wideNumbers() - wide, table.RECNO(), true);
        losses.after(true, [&] { return table.RECNO(); }, true);
        table.SKIP();
        if (context) {
            if (outF == Format::CSV && last > 0) {
                // The bar shows whole percent, truncated: change it exactly when its figure does.
                const long p = static_cast<long>(out.count / last * 100.0);
                if (p != percent) {
                    percent = p;
                    context->progressUpdate(out.count);
                }
            }
            if (context->progressTimeOk()) context->progressUpdate(out.count);
            context->pump();
            if (context->cancelled()) break;
        } else if (control.stop && control.stop->load(std::memory_order_relaxed)) {
            break;
        }
    }
    out.namelessHeld = sink.takeNamelessHeld();
    // A filter passes over records it cannot read to the end of the table, and a table cut
    // before its first record is at its end at once: told all the same.
    if (!out.readFailed && !out.writeFailed && (table.Status() != statusBefore || table.recordsGone())) {
        out.readFailed = true;
        out.error = table.Status();
    }
}

// A worker's share of a dBase input's record pass: its own handle of the table and its own
// output in memory.
template <class Table>
struct TableWorker : WorkerOutput<Table> {
    std::unique_ptr<db::DBSERVER> table;
};

// The record pass of a dBase input over blocks of positions of its order (its records, or the
// entries of its index) on worker threads, written in order as the blocks are taken up. Returns false,
// having done nothing, where the pass is better made in sequence.
template <class Table, class MakeTable>
bool parallelTableRecords(const LoopJob& job, db::DBSERVER& input, Sink<db::DBSERVER>& sink, const SdfWidths& widths,
                          RunContext& context, MakeTable makeTable, LoopResult& result, bool& failed) {
    const Options& o = job.options;
    const unsigned workers = workerCount();
    const int64_t records = input.LASTREC();
    const int64_t positions = input.ORDKEYCOUNT();
    int64_t recordBytes = 1;  // the deletion mark
    for (const db::FieldInfo& f : input.fields()) recordBytes += f.length;
    // A stretch of an index gathers its records from all over the table, one read each, and
    // begins with a look-up in the index: twice a block's records keep those costs small
    // beside the records' own; a worker holds them gathered beside the block it builds.
    const size_t blocks = tableBlockCount(positions, input.INDEXORD() ? std::max<int64_t>(1, recordBytes / 2) : recordBytes, workers);
    if (blocks < 2 || input.EOF()) return false;
    std::vector<TableWorker<Table>> pool(workers);
    for (auto& w : pool) {
        // The very file the input reads, not whatever its name leads to by now.
        w.table = input.READCOPY();
        // The blocks end at the input's fixed count: a worker's handle that already sees
        // another run's append behind it does not read that far.
        if (w.table) w.table->keepCount(true);
        if (!w.table || w.table->LASTREC() < records || !w.table->setTextCodePage(input.textCodePage()))
            return false;
        // The input's filter, compiled anew for the worker's handle.
        if (!input.filterText().empty() && !w.table->SETFILTER(input.filterText())) return false;
        // And the input's index: the blocks are stretches of its entries.
        if (!w.table->SETINDEXOF(input)) return false;
        w.make(job, sink, makeTable, widths);
    }
    // Blocks of positions from the input's current record (its first visible one) on.
    const int64_t first = input.ORDKEYNO();
    std::vector<int64_t> starts;
    for (size_t b = 0; b <= blocks; ++b)
        starts.push_back(first + (positions + 1 - first) * static_cast<int64_t>(b) / static_cast<int64_t>(blocks));
    std::vector<Stretch> stretches(blocks);
    std::atomic<bool> stop{false};
    SpareBuffers spares;
    auto work = [&](size_t b, unsigned id) {
        TableWorker<Table>& w = pool[id];
        Stretch& s = stretches[b];
        s = Stretch();
        // The first record of the block the table shows (a deleted one may be passed over).
        w.table->ORDKEYGOTO(starts[b], starts[b + 1]);
        LossWatch<Table> losses(nullptr, w.table.get(), w.writer.get(), w.builder.get(), w.sink->replacements(), s.lost);
        StretchControl control;
        control.stop = &stop;
        w.begin();
        readTableStretch(job, *w.table, *w.sink, losses, starts[b + 1], control, s);
        w.handOver(s, spares);
    };
    // As for a text input: `result` and `failed` are the taker's until the pass has ended.
    std::atomic<double> reached{0};  // the records taken up, for the bar
    auto take = [&](size_t b) {
        Stretch& s = stretches[b];
        const bool ok = takeStretch<Table>(o, sink, s, 0, false, result, failed);
        spares.put(std::exchange(s.bytes, {}));
        reached.store(static_cast<double>(result.count), std::memory_order_relaxed);
        return ok;
    };
    runBlocks(blocks, workers, kBlocksInFlight, work, take, [&] { return showAndGoOn(context, reached); },
              [&] { stop = true; });
    return true;
}

}  // namespace

uint32_t tableRecordPass(const LoopJob& job, LoopInput& input, const LoopOutput& output, Sink<db::DBSERVER>& sink,
                         const SdfWidths& widths, RunContext& context, LoopResult& result, bool& failed) {
    const Format outF = job.options.outFormat;
    // Every dBase loop starts at the first record of the order and filter in force.
    input.table->GOTOP();
    bool parallel = false;
    // In record order (no index), under a filter each worker can evaluate on its own.
    const std::string& tableFilter = input.table->filterText();
    const bool inOrder = filterRunsOnWorkers(tableFilter) && isInFileLoaded(listToLoad(tableFilter));
    if (inOrder && outF != Format::DBF)
        parallel = parallelTableRecords<db::DBSERVER>(job, *input.table, sink, widths, context,
                                                      [] { return std::unique_ptr<db::DBSERVER>(); }, result, failed);
    else if (inOrder && output.table && output.table->canBuildRecords())
        parallel = parallelTableRecords<db::RecordBuilder>(
            job, *input.table, sink, widths, context,
            [&] { return std::make_unique<db::RecordBuilder>(*output.table); }, result, failed);
    if (parallel) return result.count;
    LossWatch<db::DBSERVER> losses(input.reader, input.table, output.writer, output.table, sink.replacements(),
                                   result.lost);
    StretchControl control;
    control.context = &context;
    Stretch s;
    readTableStretch(job, *input.table, sink, losses, INT64_MAX, control, s);
    return takeWholeStretch(result, s, failed);
}

}  // namespace engine::loop
