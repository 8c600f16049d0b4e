#include "engine/blocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace engine;

namespace {

// What a pass's taker did: the blocks it took, in the order taken, on which threads, and
// whether two takes ever overlapped.
struct Taken {
    std::mutex m;
    std::vector<size_t> blocks;
    std::vector<std::thread::id> threads;
    std::atomic<size_t> count{0};
    std::atomic<int> active{0};
    std::atomic<bool> overlapped{false};
    void add(size_t b) {
        if (active.fetch_add(1) != 0) overlapped = true;
        {
            std::lock_guard lock(m);
            blocks.push_back(b);
            threads.push_back(std::this_thread::get_id());
            count.store(blocks.size());
        }
        std::this_thread::yield();  // room for another take to overlap, were it let
        active.fetch_sub(1);
    }
    // Whether the blocks taken are 0, 1, 2, ..., one at a time, none on `caller`'s thread.
    bool inOrderOneAtATimeBesides(std::thread::id caller) {
        std::lock_guard lock(m);
        for (size_t k = 0; k < blocks.size(); ++k)
            if (blocks[k] != k || threads[k] == caller) return false;
        return !overlapped;
    }
};

}  // namespace

// The run's thread stalls (a window painted whole): the workers go on taking blocks up in
// order, one at a time, while it stalls, but no further than so many blocks beyond those the run's thread had seen
// taken, so Cancel still ends a pass within a few blocks of a pump.
TEST(Blocks, BlocksAreTakenUpWhileTheRunsThreadStallsButNoFurtherThanTheirLead) {
    constexpr size_t blocks = 400;
    Taken taken;
    std::atomic<size_t> workedOn{0};
    size_t before = 0, after = 0;
    long waits = 0;
    const bool all = runBlocks(
        blocks, 4, 8, [&](size_t, unsigned) { ++workedOn; }, [&](size_t b) { taken.add(b); return true; },
        [&] {
            if (waits++ == 0) {
                before = taken.count.load();
                // until the workers have gone as far as they may (a loaded machine may take its
                // time), then a while more, in which they must not go further
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (taken.count.load() < kBlocksTakenAhead && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                after = taken.count.load();
            }
            return true;
        });
    EXPECT_TRUE(all);
    EXPECT_EQ(workedOn.load(), blocks);
    EXPECT_EQ(taken.count.load(), blocks);
    EXPECT_TRUE(taken.inOrderOneAtATimeBesides(std::this_thread::get_id()));
    EXPECT_GE(after, kBlocksTakenAhead);            // it went on during the stall ...
    EXPECT_LE(after - before, kBlocksTakenAhead);   // ... as far as its lead allows
    EXPECT_GE(waits, static_cast<long>(blocks / kBlocksTakenAhead));

    // A pass of a few quick blocks pumps the events too, after its last block at the latest,
    // so what a user did meanwhile (Cancel) is seen before the run goes on.
    for (int k = 0; k < 20; ++k) {
        long pumps = 0;
        EXPECT_TRUE(runBlocks(
            3, 4, 8, [](size_t, unsigned) {}, [](size_t) { return true; }, [&] { return ++pumps > 0; }));
        EXPECT_GE(pumps, 1);
    }
}

// A pass ended by the run's thread (Cancel) or by a block that fails to be taken (a write that
// failed) takes no block after it, tells the workers to cut theirs short, and has ended every
// thread when it returns.
TEST(Blocks, APassEndedByCancelOrAFailedTakeEndsWhole) {
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "a take failed");
        Taken taken;
        std::atomic<int> stopping{0};
        std::atomic<bool> workAfterReturn{false};
        bool returned = false;
        std::mutex m;
        long waits = 0;
        const bool all = runBlocks(
            1000, 3, 6,
            [&](size_t, unsigned) {
                std::lock_guard lock(m);
                if (returned) workAfterReturn = true;
            },
            [&](size_t b) {
                std::this_thread::sleep_for(std::chrono::microseconds(300));
                taken.add(b);
                return cancel || b != 20;
            },
            [&] { return !cancel || ++waits < 4; }, [&] { ++stopping; });
        {
            std::lock_guard lock(m);
            returned = true;
        }
        const size_t count = taken.count.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(all);
        EXPECT_EQ(taken.count.load(), count);  // nothing is taken once it has returned
        EXPECT_FALSE(workAfterReturn.load());
        EXPECT_GE(stopping.load(), 1);
        EXPECT_TRUE(taken.inOrderOneAtATimeBesides(std::this_thread::get_id()));
        if (cancel)
            EXPECT_LT(count, 1000u);
        else
            EXPECT_EQ(count, 21u);  // the failed block is the last taken
    }
}
