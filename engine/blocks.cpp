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

// Ends a pass: no block is taken up or worked on any more, a worker taking one up finishes it
// and one working on one cuts it short where the pass did not take every block.
void joinPass(LivePass& pass, bool cutShort) {
    {
        std::lock_guard lock(*pass.m);
        *pass.stop = true;
    }
    pass.workerCv->notify_all();
    if (cutShort && *pass.stopping) (*pass.stopping)();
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
    for (LivePass* pass : passes) joinPass(*pass, true);
}

unsigned workerCount() {
    if (const int64_t n = positiveEnvironment("MIRVANO_THREADS")) return static_cast<unsigned>(std::min<int64_t>(n, 256));
    const unsigned n = std::thread::hardware_concurrency();
    return std::clamp(n, 1u, kDefaultWorkersMost);
}

unsigned recordWorkerCount(uint32_t lineMax) {
    const unsigned n = workerCount();
    // What one worker holds of its longest line, as measured on lines of a megabyte.
    constexpr int64_t kCopiesOfALine = 8;
    if (n < 2 || lineMax == 0) return n;
    const int64_t fit = kLineBytesOfWorkers / (kCopiesOfALine * static_cast<int64_t>(lineMax));
    return static_cast<unsigned>(std::clamp<int64_t>(fit, 2, n));
}

bool onWorkerThread() { return t_worker; }

bool showAndGoOn(RunContext& context, const std::atomic<double>& reached) {
    if (context.progressTimeOk()) context.progressUpdate(reached.load(std::memory_order_relaxed));
    context.pump();
    return !context.cancelled();
}

bool runBlocks(size_t blocks, unsigned workers, size_t window, const std::function<void(size_t, unsigned)>& work,
               const std::function<bool(size_t)>& take, const std::function<bool()>& wait,
               const std::function<void()>& stopping) {
    window = std::max<size_t>(window, workers);
    std::mutex m;
    std::condition_variable workerCv, callerCv;
    std::vector<char> done(blocks, 0);
    size_t next = 0;      // the next block a worker takes on
    size_t taken = 0;     // blocks taken up
    size_t seen = 0;      // blocks taken that the calling thread has called wait() after
    bool taking = false;  // a worker takes blocks up
    bool stop = false;    // the pass ends: no block is worked on or taken up any more
    bool failed = false;  // a take() returned false

    // Under the lock: the next block can be taken up, or worked on.
    auto takeable = [&] { return !stop && taken < blocks && done[taken] && taken < seen + kBlocksTakenAhead; };
    auto workable = [&] { return !stop && next < blocks && next < taken + window; };
    auto workerLoop = [&](unsigned id) {
        t_worker = true;
        std::unique_lock lock(m);
        for (;;) {
            workerCv.wait(lock, [&] { return stop || taken >= blocks || (!taking && takeable()) || workable(); });
            if (stop || taken >= blocks) return;
            if (!taking && takeable()) {
                // The blocks are taken up in order by whichever worker finds the next one done,
                // mostly the one that has just made it, whose output is still in its cache.
                taking = true;
                do {
                    const size_t b = taken;
                    lock.unlock();
                    const bool ok = take(b);
                    lock.lock();
                    if (!ok) {
                        failed = stop = true;
                        break;
                    }
                    taken = b + 1;
                    workerCv.notify_one();  // one block more may be worked on
                } while (takeable());
                taking = false;
                if (stop || taken >= blocks) workerCv.notify_all();
                callerCv.notify_one();
                continue;
            }
            const size_t block = next++;
            lock.unlock();
            work(block, id);
            lock.lock();
            done[block] = 1;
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

    bool going = true;
    for (;;) {
        bool stopped, ended, fresh;
        {
            std::unique_lock lock(m);
            callerCv.wait_for(lock, std::chrono::milliseconds(10), [&] { return stop || taken >= blocks || taken > seen; });
            stopped = stop;
            ended = stop || taken >= blocks;
            fresh = taken > seen;
            seen = taken;
        }
        workerCv.notify_all();  // blocks held back for this thread to see may be taken up now
        // The last blocks taken are shown and followed by a pump too, so a pass however short
        // pumps the events at least once.
        if (stopped || (ended && !fresh)) break;
        if (!wait()) {
            going = false;
            break;
        }
        if (ended) break;
    }
    {
        std::lock_guard lock(g_livePassesMutex);
        std::erase(g_livePasses, &live);
    }
    bool all;
    {
        std::lock_guard lock(m);
        all = going && !failed && taken >= blocks;
    }
    joinPass(live, !all);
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
    reader->setColumns(input.columns());
    reader->setFrameAt(input);
    return true;
}

}  // namespace engine
