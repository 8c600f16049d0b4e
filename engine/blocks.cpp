#include "engine/blocks.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/filehandle.h"

namespace engine {

namespace {

thread_local bool t_worker = false;

// The number an environment variable holds, where it holds one from 1 on; 0 otherwise.
int64_t positiveEnvironment(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return 0;
    char* end = nullptr;
    const long long n = std::strtoll(v, &end, 10);
    return end != v && *end == '\0' && n >= 1 ? static_cast<int64_t>(n) : 0;
}

// MIRVANO_BLOCK_BYTES sets the size of a block (tests cut small files into many blocks so
// that records and frames straddle their starts); 0 when it is not set.
int64_t givenBlockBytes() { return positiveEnvironment("MIRVANO_BLOCK_BYTES"); }

// The passes of runBlocks under way, for endWorkersNow.
struct LivePass {
    std::mutex* m;
    bool* stop;
    std::condition_variable* workerCv;
    std::vector<std::thread>* threads;
    const std::function<void()>* stopping;
};
std::mutex g_livePassesMutex;
std::vector<LivePass*> g_livePasses;
std::vector<BlockWriter*> g_liveWriters;  // under g_livePassesMutex

void stopAndJoin(LivePass& pass) {
    {
        std::lock_guard lock(*pass.m);
        if (*pass.stop) return;
        *pass.stop = true;
    }
    if (*pass.stopping) (*pass.stopping)();
    pass.workerCv->notify_all();
    for (auto& t : *pass.threads)
        if (t.joinable()) t.join();
}

}  // namespace

void endWorkersNow() {
    std::vector<LivePass*> passes;
    {
        std::lock_guard lock(g_livePassesMutex);
        passes = g_livePasses;
    }
    for (LivePass* pass : passes) stopAndJoin(*pass);
    // The writers last: a worker's block is no longer handed to one.
    std::vector<BlockWriter*> writers;
    {
        std::lock_guard lock(g_livePassesMutex);
        writers = g_liveWriters;
    }
    for (BlockWriter* writer : writers) writer->stop();
}

BlockWriter::BlockWriter(std::function<bool(size_t)> write) : write_(std::move(write)) {
    thread_ = std::thread([this] { loop(); });
    std::lock_guard lock(g_livePassesMutex);
    g_liveWriters.push_back(this);
}

BlockWriter::~BlockWriter() { stop(); }

void BlockWriter::loop() {
    t_worker = true;
    for (;;) {
        size_t block;
        {
            std::unique_lock lock(m_);
            cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            block = queue_.front();  // stays queued while written, so put() and finish() count it
        }
        const bool ok = write_(block);
        {
            std::lock_guard lock(m_);
            queue_.pop_front();
            if (!ok) {
                failed_ = true;
                queue_.clear();
            }
        }
        cv_.notify_all();
        if (!ok) return;
    }
}

bool BlockWriter::put(size_t block, const std::function<bool()>& wait) {
    std::unique_lock lock(m_);
    for (;;) {
        if (failed_ || stop_) return false;
        if (queue_.size() < kBlocksWriting) break;
        if (cv_.wait_for(lock, std::chrono::milliseconds(10),
                         [&] { return failed_ || stop_ || queue_.size() < kBlocksWriting; }))
            continue;
        // wait() may end the writer (endWorkersNow), which takes the lock.
        lock.unlock();
        const bool go = wait();
        lock.lock();
        if (!go) return false;
    }
    queue_.push_back(block);
    lock.unlock();
    cv_.notify_all();
    return true;
}

bool BlockWriter::finish(const std::function<bool()>& wait) {
    for (;;) {
        {
            std::unique_lock lock(m_);
            if (cv_.wait_for(lock, std::chrono::milliseconds(10), [&] { return failed_ || stop_ || queue_.empty(); }))
                break;
        }
        if (!wait()) break;
    }
    bool all;
    {
        std::lock_guard lock(m_);
        all = !failed_ && queue_.empty();
    }
    stop();
    return all;
}

void BlockWriter::stop() {
    {
        std::lock_guard lock(m_);
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(g_livePassesMutex);
    std::erase(g_liveWriters, this);
}

unsigned workerCount() {
    if (const int64_t n = positiveEnvironment("MIRVANO_THREADS")) return static_cast<unsigned>(std::min<int64_t>(n, 256));
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

bool onWorkerThread() { return t_worker; }

bool runBlocks(size_t blocks, unsigned workers, size_t window, const std::function<void(size_t, unsigned)>& work,
               const std::function<bool(size_t)>& take, const std::function<bool()>& wait,
               const std::function<void()>& stopping) {
    window = std::max<size_t>(window, workers);
    std::mutex m;
    std::condition_variable workerCv, takerCv;
    std::vector<char> done(blocks, 0);
    size_t next = 0;     // the next block a worker takes on
    size_t taken = 0;    // blocks taken up by the run's thread
    bool stop = false;

    auto workerLoop = [&](unsigned id) {
        t_worker = true;
        for (;;) {
            size_t block;
            {
                std::unique_lock lock(m);
                workerCv.wait(lock, [&] { return stop || next >= blocks || next < taken + window; });
                if (stop || next >= blocks) return;
                block = next++;
            }
            work(block, id);
            {
                std::lock_guard lock(m);
                done[block] = 1;
            }
            takerCv.notify_one();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) threads.emplace_back(workerLoop, i);
    LivePass live{&m, &stop, &workerCv, &threads, &stopping};
    {
        std::lock_guard lock(g_livePassesMutex);
        g_livePasses.push_back(&live);
    }

    bool all = true;
    for (size_t b = 0; b < blocks && all; ++b) {
        for (;;) {
            {
                std::unique_lock lock(m);
                if (takerCv.wait_for(lock, std::chrono::milliseconds(10), [&] { return done[b] != 0; })) break;
            }
            if (!wait()) {
                all = false;
                break;
            }
        }
        if (!all || !take(b)) {
            all = false;
            break;
        }
        {
            std::lock_guard lock(m);
            taken = b + 1;
        }
        workerCv.notify_all();
    }
    {
        std::lock_guard lock(g_livePassesMutex);
        std::erase(g_livePasses, &live);
    }
    {
        std::lock_guard lock(m);
        stop = true;
    }
    if (!all && stopping) stopping();
    workerCv.notify_all();
    for (auto& t : threads)
        if (t.joinable()) t.join();
    return all;
}

namespace {

// How many blocks `count` units of `unit` bytes each are cut into: blocks of as many units as
// kBlockBytes holds, or of as many as MIRVANO_BLOCK_BYTES gives; a rest goes to the blocks.
size_t blockCount(int64_t count, int64_t unit) {
    int64_t per = givenBlockBytes();
    if (!per) per = std::max<int64_t>(1, kBlockBytes / std::max<int64_t>(unit, 1));
    return static_cast<size_t>(std::clamp<int64_t>(count / per, 1, int64_t{1} << 20));
}

}  // namespace

size_t textBlockCount(const LineReader& input, int64_t size, unsigned workers) {
    // UTF-16 lines end in units, which a byte offset may split.
    if (workers < 2 || input.input() == Charset::UTF16) return 1;
    return blockCount(size, 1);
}

size_t tableBlockCount(int64_t records, int64_t recordBytes, unsigned workers) {
    if (workers < 2) return 1;
    return blockCount(records, recordBytes);
}

std::vector<int64_t> lineBlockStarts(LineReader& probe, int64_t from, int64_t size, size_t blocks) {
    std::vector<int64_t> starts{from};
    std::string raw;
    for (size_t b = 1; b < blocks; ++b) {
        const double share = static_cast<double>(size - from) * static_cast<double>(b) / static_cast<double>(blocks);
        const int64_t guess = std::max(starts.back(), from + static_cast<int64_t>(share));
        int64_t at = size;
        if (guess < size && probe.seek(guess) && probe.nextRaw(raw) && !probe.readFailed()) at = probe.position();
        starts.push_back(std::max(at, starts.back()));
    }
    starts.push_back(size);
    return starts;
}

std::string SpareBuffers::get() {
    std::lock_guard lock(m_);
    if (spare_.empty()) return {};
    std::string b = std::move(spare_.back());
    spare_.pop_back();
    return b;
}

void SpareBuffers::put(std::string&& buffer) {
    std::lock_guard lock(m_);
    spare_.push_back(std::move(buffer));
}

ReaderShare::~ReaderShare() {
    reader.reset();
    if (handle != win::INVALID_FILE_HANDLE) win::CloseHandle(handle);
}

bool ReaderShare::open(const LineReader& input) {
    handle = win::ReopenFile(input.handle());
    if (handle == win::INVALID_FILE_HANDLE) return false;
    reader = std::make_unique<LineReader>(handle, input.input(), input.working());
    return true;
}

}  // namespace engine
