#pragma once
// Blocks of one pass worked on by several threads and taken up in order by the run's thread.
//
// A pass over a large input is cut into blocks; workers work on them ahead of the run's thread,
// which takes each block's result in input order, hands its output to the pass's writer thread,
// pumps the events while it waits and can stop the pass at any block. Workers and the writer
// never touch the GUI. Blocks are of one size for every file and at most a fixed number of them
// are in flight (worked on, waiting, or waiting to be written), so a pass's memory stays
// bounded by a constant, not by the file.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/lineio.h"

namespace engine {

// The threads a pass may use: the environment variable MIRVANO_THREADS where it holds a
// number from 1 on, else the machine's cores. 1 keeps every pass on the run's thread.
unsigned workerCount();

// The bytes of a block of a pass (of input text, or of table records), whatever the file's size.
constexpr int64_t kBlockBytes = int64_t{2} << 20;

// The blocks a pass has in flight at most (worked on, done or waiting to be taken up): the
// window runBlocks is given. Fewer workers than this keep it; more widen it to one a worker.
constexpr size_t kBlocksInFlight = 16;

// Of those, the blocks taken up and waiting for the writer thread at most (BlockWriter): the
// workers of a pass that writes through one are given a window of the rest.
constexpr size_t kBlocksWriting = 4;

// Whether the calling thread is one of runBlocks' workers or a BlockWriter's thread (which must
// not pump events).
bool onWorkerThread();

// Runs work(block, worker) for the blocks 0 .. blocks-1 on `workers` threads (worker is
// 0 .. workers-1, so per-worker state can be indexed by it) and take(block) on the calling
// thread for each block in order, once its work is done. While it waits for a block the
// calling thread calls wait() about every 10 ms. take() or wait() returning false stops the
// pass: no block after it is taken, and every worker has ended when this returns (a worker
// that is inside work() finishes that block; `stopping` tells it to cut the block short). The
// return value is whether every block was taken.
bool runBlocks(size_t blocks, unsigned workers, size_t window, const std::function<void(size_t, unsigned)>& work,
               const std::function<bool(size_t)>& take, const std::function<bool()>& wait,
               const std::function<void()>& stopping = {});

// Stops every pass of runBlocks under way and joins its workers (a worker inside work()
// finishes its block, told by `stopping`), and every BlockWriter's thread (which finishes the
// block it writes), from the thread that runs the passes, inside their wait() or take(). For a
// process that ends at once (its display lost): a pass so stopped must not go on, as its
// blocks are no longer worked on, and its output is no longer written.
void endWorkersNow();

// Writes the blocks of a pass on a thread of its own, in the order they are put, so the run's
// thread, which takes them up, never waits on the disk: it pumps the events instead. At most
// kBlocksWriting blocks wait to be written. The output the writer writes to, and what
// write() counts, belong to the writer's thread from the first put() until stop() or finish()
// has returned (or the writer is destroyed): only then may the run's thread cut back, close
// or take back the output, or read the count of what was written.
class BlockWriter {
public:
    // write(block) writes one block; false (a write failed, or the block ended the run) stops
    // the writer, and no block put after it is written.
    explicit BlockWriter(std::function<bool(size_t)> write);
    ~BlockWriter();  // stop()
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // Hands a block over to be written after the ones put before. While kBlocksWriting blocks
    // wait, it calls wait() about every 10 ms. False when the writer has stopped (a write
    // failed, or endWorkersNow) or wait() returned false; the block is then not written.
    bool put(size_t block, const std::function<bool()>& wait);
    // Waits until every block put is written, calling wait() about every 10 ms, and ends the
    // writer's thread. Where wait() returns false it stops as stop() does. True when every
    // block put was written.
    bool finish(const std::function<bool()>& wait);
    // Ends the writer's thread after the block it writes; the blocks still waiting are not
    // written.
    void stop();

private:
    void loop();
    std::function<bool(size_t)> write_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<size_t> queue_;  // the blocks to write, the one being written first
    bool stop_ = false;     // the thread is told to end
    bool failed_ = false;   // a write failed
    std::thread thread_;
};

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
