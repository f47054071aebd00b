// Guarded: a value shared by threads, reached only under its lock.
#include "platform/core/guarded.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

struct Tally {
    int count = 0;
    std::vector<int> order;
};

// Each thread's read-modify-write and append happen under one lock: nothing is lost and the
// appended numbers are exactly the counts the threads saw.
TEST(Guarded, ThreadsChangingTheValueLoseNothing) {
    platform::Guarded<Tally> tally;
    constexpr int kThreads = 4, kEach = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&tally] {
            for (int i = 0; i < kEach; ++i) {
                auto locked = tally.Lock();
                const int seen = locked->count;
                locked->count = seen + 1;
                locked->order.push_back(seen);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    const Tally result = tally.Copy();
    ASSERT_EQ(result.count, kThreads * kEach);
    for (int i = 0; i < result.count; ++i) ASSERT_EQ(result.order[static_cast<std::size_t>(i)], i);
}

}  // namespace
