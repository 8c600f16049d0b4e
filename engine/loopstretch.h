#pragma once
// The stretches of a run's records: what one gives, how it is read, the counts of what its
// records lost, and how a worker's stretch is taken into the run. A text input's are read in
// engine/textstretch.cpp, a dBase input's in engine/tablestretch.cpp.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/blocks.h"
#include "engine/filter.h"
#include "engine/lineio.h"
#include "engine/loops.h"
#include "engine/loopsink.h"
#include "engine/report.h"
#include "engine/runcontext.h"
#include "platform/db/dbserver.h"

namespace engine::loop {

// Counts the characters of the records written that reached the output as another
// character: those the recodings could not hold (the counts of the reader, the writer and the
// tables) and those the CSV frame rules replaced (the sink's count), taken after each record,
// so that what the width pass, an index or a rejected record read is left out. Only a
// recoding into an 8-bit code page can lose a character, a table's text read into UTF-8,
// where a byte its code page leaves undefined becomes U+FFFD, a UTF-16 line read into UTF-8
// and a UTF-8 line written in UTF-16, where units or bytes with no character become U+FFFD:
// the others are not looked at.
template <class Table>
class LossWatch {
public:
    LossWatch(const LineReader* reader, const db::DBSERVER* inTable, const LineWriter* writer, const Table* outTable,
              const uint64_t* replaced, Told& lost)
        : lost_(lost), replaced_(replaced) {
        auto unicode = [](Charset c) { return c == Charset::UTF8 || c == Charset::UTF16; };
        const bool recoded = writer && writer->working() != writer->output();
        const bool intoCodePage = recoded && !unicode(writer->output());
        if (outTable && outTable->recodes()) outTable_ = outTable;
        // A UTF-16 line read into UTF-8 loses only its units with no character, as U+FFFD; where
        // a recoding into an 8-bit code page follows, that one counts them as "?".
        if (reader && reader->input() != reader->working() &&
            (!unicode(reader->working()) || (!intoCodePage && !outTable_)))
            readerLost_ = &reader->lost();
        // UTF-8 written in UTF-16 counts the U+FFFD it writes for bytes that are not UTF-8; a
        // U+FFFD the line holds as a character (a table's undefined byte, counted as it was
        // read) it writes as it stands.
        if (intoCodePage || (recoded && writer->working() == Charset::UTF8)) writer_ = writer;
        // A table's text read into UTF-8 loses only the bytes its code page leaves undefined, as
        // U+FFFD; where a recoding into an 8-bit code page follows, that one counts them as "?".
        if (inTable && inTable->recodes() &&
            (inTable->textCodePage() != kUtf8CodePage || (!intoCodePage && !outTable_)))
            inTable_ = inTable;
        any_ = readerLost_ || writer_ || inTable_ || outTable_ || replaced_;
        seen_ = total();
    }
    // A CSV input's lost characters are counted by the records that hold them (a line read
    // ahead for a record counts with its own record), not as the reader reads them.
    void countReaderFrom(const CsvRecordReader& records) {
        if (readerLost_) readerLost_ = &records.lost();
        skipRead();
    }
    // What was read so far (a header line, whose words only name the fields) reaches no output.
    void skipRead() {
        if (any_) seen_ = total();
    }
    // After a record: `written` whether it reached the output, `where()` its line or record.
    template <typename Where>
    void after(bool written, Where where, bool record) {
        if (!any_) return;
        const uint64_t now = total();
        if (now == seen_) return;
        if (written) lost_.add(now - seen_, where(), record);
        seen_ = now;
    }

private:
    uint64_t total() const {
        uint64_t n = 0;
        if (readerLost_) n += *readerLost_;
        if (writer_) n += writer_->lost();
        if (inTable_) n += inTable_->lostCharacters();
        if (outTable_) n += outTable_->lostCharacters();
        if (replaced_) n += *replaced_;
        return n;
    }
    Told& lost_;
    const uint64_t* readerLost_ = nullptr;
    const LineWriter* writer_ = nullptr;
    const db::DBSERVER* inTable_ = nullptr;
    const Table* outTable_ = nullptr;
    const uint64_t* replaced_ = nullptr;
    bool any_ = false;
    uint64_t seen_ = 0;
};

// What one stretch of a text input gave. Lines are counted from the stretch's first line.
struct Stretch {
    uint32_t count = 0;
    bool writeFailed = false;
    bool readFailed = false;  // a read failed, a line was too long or a frame never closed
    std::string error;
    Told lost, wide, dittos;
    // Per output field: written without a name in the header line, it held a character.
    std::vector<char> namelessHeld;
    // The stretch's first record, and the record at or beyond its end that it stopped at
    // (-1: it read to the end of the file).
    int64_t firstStart = -1, stopStart = -1;
    long firstLine = 0, stopLine = 0;
    // The records a worker's filter tested, and those it could not evaluate.
    long filterTested = 0, filterErrors = 0;
    // A worker's output: the lines (in the output's character set) or the table records.
    std::string bytes;
    size_t records = 0;
    uint64_t writerLost = 0;
};

// How a stretch is read: on the run's thread with the run context (progress, pump, cancel)
// and the record filter, or on a worker with a flag that cuts it short.
struct StretchControl {
    RunContext* context = nullptr;
    LoopHooks* hooks = nullptr;
    const std::string* filter = nullptr;
    RecordFilter* recordFilter = nullptr;  // a worker's own, in place of the hooks' test
    const std::atomic<bool>* stop = nullptr;
};

// The fields a stretch wrote a character into without a name in the header line, named.
inline void takeNamelessHeld(LoopResult& result, const Stretch& s) {
    result.namelessHeld.resize(std::max(result.namelessHeld.size(), s.namelessHeld.size()), 0);
    for (size_t i = 0; i < s.namelessHeld.size(); ++i)
        if (s.namelessHeld[i]) result.namelessHeld[i] = 1;
}

// The run's result of a stretch read in one piece, to the input's end: its records, what it
// found and how it ended. `failed` tells a write that failed.
inline int64_t takeWholeStretch(LoopResult& result, const Stretch& s, bool& failed) {
    failed = s.writeFailed;
    result.wide = s.wide;
    takeNamelessHeld(result, s);
    if (s.readFailed) {
        result.end = LoopEnd::ReadFailed;
        result.error = s.error;
    }
    return s.count;
}

// Takes a worker's stretch into the run on the pass's taker: writes its output, counts its
// records and lost characters (in a text input its lines counted on from `lineOffset`) and
// ends the run where the stretch failed. False when the run ends here; `failed` tells a write
// that failed.
template <class Table>
bool takeStretch(const Options& o, Sink<db::DBSERVER>& sink, const Stretch& s, long lineOffset, bool lines,
                 LoopResult& result, bool& failed) {
    bool ok = true;
    if (o.outFormat == Format::DBF) {
        if constexpr (!std::is_same_v<Table, db::DBSERVER>) {
            if (s.records && !sink.table()->APPENDRECORDS(s.bytes, s.records)) ok = sink.fail("APPEND");
        }
    } else if (!sink.writer()->append(s.bytes, s.writerLost)) {
        ok = sink.fail("write");
    }
    if (!ok) {
        failed = true;
        return false;
    }
    result.count += s.count;
    // A stretch's lines count from its first: the blocks before it add theirs.
    const long offset = lines ? lineOffset : 0;
    result.lost.add(s.lost.count, offset + s.lost.first, !lines);
    result.wide.add(s.wide.count, offset + s.wide.first, !lines);
    result.dittos.add(s.dittos.count, offset + s.dittos.first, false);
    takeNamelessHeld(result, s);
    if (s.writeFailed) {
        sink.keepError(s.error);
        failed = true;
        return false;
    }
    if (s.readFailed) {
        result.end = LoopEnd::ReadFailed;
        result.error = s.error;
        return false;
    }
    return true;
}

// A worker's output in memory: lines in the output's character set through a writer of its
// own, or records built for the output table.
template <class Table>
struct WorkerOutput {
    std::unique_ptr<LineWriter> writer;
    std::unique_ptr<Table> builder;
    std::unique_ptr<Sink<Table>> sink;
    uint64_t writerLost = 0;

    template <class MakeTable>
    void make(const LoopJob& job, const Sink<db::DBSERVER>& output, MakeTable& makeTable, const SdfWidths& widths) {
        if (job.options.outFormat != Format::DBF)
            writer = std::make_unique<LineWriter>(output.writer()->working(), output.writer()->output());
        builder = makeTable();
        sink = std::make_unique<Sink<Table>>(job, writer.get(), 0, builder.get(), widths);
    }
    // Before a stretch.
    void begin() { writerLost = writer ? writer->lost() : 0; }
    // After it: the stretch takes what was written, the writer going on in a spare buffer.
    void handOver(Stretch& s, SpareBuffers& spares) {
        if (writer) {
            s.bytes = writer->take(spares.get());
            s.writerLost = writer->lost() - writerLost;
        }
        if constexpr (!std::is_same_v<Table, db::DBSERVER>) {
            s.records = builder->count();
            s.bytes = builder->take(spares.get());
        }
    }
};

// The record pass of a text input through `sink`: in blocks on every core where the pass
// allows it, else in sequence. Returns the records written; `failed` tells a write that
// failed, and `result` takes what the records told and a read that failed.
uint32_t textRecordPass(const LoopJob& job, LoopInput& input, const LoopOutput& output, Sink<db::DBSERVER>& sink,
                        const SdfWidths& widths, const std::string& filter, RunContext& context, LoopHooks& hooks,
                        LoopResult& result, bool& failed);

// The same for a dBase input, from the first record of the order and filter in force.
uint32_t tableRecordPass(const LoopJob& job, LoopInput& input, const LoopOutput& output, Sink<db::DBSERVER>& sink,
                         const SdfWidths& widths, RunContext& context, LoopResult& result, bool& failed);

}  // namespace engine::loop
