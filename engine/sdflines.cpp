/*
 * Reads the input's data lines in blocks in parallel and numbers them as if read in one pass.
 * `cut` finds the block starts and opens one reader share per worker, plus one more that only
 * finds those starts; it must succeed before `pass`. In `pass`, each worker seeks its share to a
 * block, hands each non-blank line to `add`, and records how many lines it read and whether
 * reading failed. The second step stops at a failed block, calls `take` with the lines counted so
 * far, and adds the block's lines to that count. Finally the longest line seen by any reader is
 * stored back on the input.
 */
#include <algorithm>
#include <atomic>

#include "engine/sdfanalysis.h"

namespace engine::sdf {

bool DataLineBlocks::cut(LineReader& reader) {
    workers_ = workerCount();
    const int64_t from = reader.position(), size = reader.size();
    const size_t blocks = textBlockCount(reader, size - from, workers_);
    // Fewer than two blocks give nothing to share out, and the caller reads the input itself.
    if (blocks < 2) return false;
    shares_ = std::vector<ReaderShare>(workers_ + 1);
    for (auto& w : shares_)
        if (!w.open(reader)) return false;
    starts_ = lineBlockStarts(*shares_[workers_].reader, from, size, blocks);
    input_ = &reader;
    // Line numbers of the first block continue after the lines already read, such as the header.
    headerLines_ = reader.lines();
    return true;
}

bool DataLineBlocks::pass(RunContext& context, AnalysisResult& r, const std::function<void(size_t)>& begin,
                          const std::function<void(size_t, std::string_view, long)>& add,
                          const std::function<void(size_t, long)>& take) {
    // What reading a block told besides its statistics: its lines, and where the reading failed.
    struct Stretch {
        long lines = 0;
        long overlong = 0;
        long broken = 0;
        int breakMessage = 0;
        bool failed = false;
    };
    const size_t blocks = count();
    std::vector<Stretch> stretches(blocks);
    std::atomic<bool> stop{false};
    std::atomic<double> reached{0};
    long offset = headerLines_;
    bool failed = false;
    const bool all = runBlocks(
        blocks, workers_, kBlocksInFlight,
        [&](size_t b, unsigned w) {
            Stretch& s = stretches[b];
            begin(b);
            LineReader& lines = *shares_[w].reader;
            if (!lines.seek(starts_[b])) {
                s.failed = true;
                return;
            }
            std::string line;
            bool beyond = false;
            while (lines.nextAnalysis(line)) {
                // A block ends where the next one starts; a line starting there belongs to the
                // next block.
                if ((beyond = lines.lineStart() >= starts_[b + 1])) break;
                if (!sdfWhiteOnly(line)) add(b, line, lines.lines());
                if (stop.load(std::memory_order_relaxed)) break;
            }
            // the lines a report's frame passes over count where they stand (a grid table's rules)
            s.lines = beyond ? lines.linesBefore(starts_[b + 1]) : lines.lines();
            s.overlong = lines.overlongLine();
            s.broken = lines.tableBreakLine();
            s.breakMessage = lines.tableBreakMessage();
            s.failed = lines.readFailed();
        },
        [&](size_t b) {
            const Stretch& s = stretches[b];
            if (s.failed) {
                failed = true;
                r.status = AnalysisStatus::Failed;
                r.message = s.overlong ? 92 : s.broken ? s.breakMessage : 25;
                r.record = s.overlong ? offset + s.overlong : s.broken ? offset + s.broken : 0;
                return false;
            }
            take(b, offset);
            offset += s.lines;
            // Progress is the byte position reached, which `showAndGoOn` reports.
            reached.store(static_cast<double>(starts_[b + 1]), std::memory_order_relaxed);
            return true;
        },
        [&] { return showAndGoOn(context, reached); }, [&] { stop = true; });
    if (failed) return false;
    if (!all || context.cancelled()) {
        r.status = AnalysisStatus::Cancelled;
        return false;
    }
    uint32_t lineMax = input_->lineMax();
    for (const auto& w : shares_) lineMax = std::max(lineMax, w.reader->lineMax());
    input_->setLineMax(lineMax);
    return true;
}

}  // namespace engine::sdf
