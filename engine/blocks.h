#pragma once
// Blocks of one pass worked on by several threads and taken up in order by one.
//
// A pass over a large input is cut into blocks; workers work on them and take each block's
// result up in input order, writing its output, while the run's thread pumps the events, moves
// the bar and can stop the pass at any block. Workers never touch the GUI. Blocks are of one
// size for every file and at most a fixed number of them are in flight (worked on, or done and
// waiting to be taken up), so a pass's memory stays bounded by a constant, not by the file.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/lineio.h"
#include "engine/runcontext.h"

namespace engine {

// The threads a pass may use: the environment variable MIRVANO_THREADS where it holds a
// number from 1 on, else the machine's cores up to kDefaultWorkersMost. 1 keeps every pass on
// the run's thread.
unsigned workerCount();
// Each worker holds memory of its own (its lines, its share of an index build), and the blocks
// in flight are one a worker beyond sixteen: at most eight by default keep a run's memory the
// same on a machine of many cores as on one of eight.
constexpr unsigned kDefaultWorkersMost = 8;

// The workers of a text input's record pass whose longest line has `lineMax` bytes (0 where
// it is not known): as many as workerCount() gives, fewer where each would hold so many
// copies of such a line (the line, its record, its output, recoded) that together they pass
// kLineBytesOfWorkers; two at least.
unsigned recordWorkerCount(uint32_t lineMax);
constexpr int64_t kLineBytesOfWorkers = int64_t{32} << 20;

// The bytes of a block of a pass (of input text, or of table records), whatever the file's size.
// Small enough that the buffers of the blocks in flight stay few megabytes, which the workers
// then fill again and again instead of touching new memory block after block.
constexpr int64_t kBlockBytes = int64_t{512} << 10;

// The blocks a pass has in flight at most (worked on, or done and waiting to be taken up): the
// window runBlocks is given. Fewer workers than this keep it; more widen it to one a worker.
constexpr size_t kBlocksInFlight = 16;

// How many blocks a pass may take up beyond those the run's thread has seen taken: a stall of
// the run's thread (a window painted whole) holds the workers up for that long only once they
// have come so far. Taken blocks hold no memory.
constexpr size_t kBlocksTakenAhead = 32;

// Whether the calling thread is one of runBlocks' workers, which take blocks up too (and must
// not pump events).
bool onWorkerThread();

// Runs work(block, worker) for the blocks 0 .. blocks-1 on `workers` threads (worker is
// 0 .. workers-1, so per-worker state can be indexed by it), each at most `window` blocks
// ahead of the blocks taken up, and take(block) for each block in order once its work is
// done, on whichever worker finds it next and done (mostly the one that made it, whose output
// is still in its cache), one take() at a time (the pass's taker: it writes a block's output
// where a pass has one). So the calling thread never waits on a block nor on the disk: it
// calls wait() whenever blocks were taken, and about every 10 ms, until every block is taken
// or the pass stops (the bar and the event pump go there). Blocks are taken at most
// kBlocksTakenAhead beyond the blocks wait() was called after. take() or wait() returning
// false stops the pass: no block after it is taken, and every worker has ended when this
// returns (a take() under way is finished; a worker inside work() finishes its block,
// `stopping` tells it to cut the block short). What take() changes is the taker's until this
// returns. The return value is whether every block was taken.
bool runBlocks(size_t blocks, unsigned workers, size_t window, const std::function<void(size_t, unsigned)>& work,
               const std::function<bool(size_t)>& take, const std::function<bool()>& wait,
               const std::function<void()>& stopping = {});

// The wait() of a pass on the run's thread: moves the bar to where the taking has come
// (`reached`, a byte offset or a record count, stored by take()) and pumps the events; whether
// the run goes on (no Cancel).
bool showAndGoOn(RunContext& context, const std::atomic<double>& reached);

// Stops every pass of runBlocks under way and joins its workers (a take() under way is
// finished, so an output it writes holds whole blocks; a worker inside work() finishes its
// block, told by `stopping`), from the thread that runs the passes, inside their wait(). For
// a process that ends at once (its display lost): a pass so stopped must not go on, as its
// blocks are no longer worked on.
void endWorkersNow();

// How many blocks a text input's pass is cut into for `workers` threads: blocks of about
// kBlockBytes, or of the size MIRVANO_BLOCK_BYTES gives; below 2 (a file of less than two
// blocks, one thread, UTF-16 text) the pass runs in sequence.
size_t textBlockCount(const LineReader& input, int64_t size, unsigned workers);

// How many blocks of record numbers a dBase input of records of `recordBytes` is cut into for
// `workers` threads: as many records as kBlockBytes holds (MIRVANO_BLOCK_BYTES, where set,
// gives the records of a block); below 2 it runs in sequence.
size_t tableBlockCount(int64_t records, int64_t recordBytes, unsigned workers);

// The starts of `blocks` blocks of a text input from `from` to `size`, and `size` behind them:
// each the start of a line, found as the line reader finds one (a CR LF is never split), read
// through `probe` (a reader of the input of its own).
std::vector<int64_t> lineBlockStarts(LineReader& probe, int64_t from, int64_t size, size_t blocks);

// Buffers of a pass's blocks handed back once written, for the workers to fill again: a pass
// allocates as many as it has blocks in flight and then no more, so its memory neither grows
// nor splinters the heap block after block.
class SpareBuffers {
public:
    // A buffer handed back, or a new one where there is none.
    std::string get();
    void put(std::string&& buffer);

private:
    std::mutex m_;
    std::vector<std::string> spare_;
};

// A worker's own handle of a text input and a reader over it.
struct ReaderShare {
    win::FileHandle handle = win::INVALID_FILE_HANDLE;
    std::unique_ptr<LineReader> reader;
    ReaderShare() = default;
    ReaderShare(const ReaderShare&) = delete;
    ReaderShare& operator=(const ReaderShare&) = delete;
    ~ReaderShare();
    // False when the input cannot be opened once more.
    bool open(const LineReader& input);
};

}  // namespace engine
