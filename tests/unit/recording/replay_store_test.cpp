// The replay store keeps the fragments that cover the last seconds and no more, saves the last S
// of them never short, holds memory to its budget by spilling the oldest to files it removes
// again, and loses nothing when a spill fails or fragments go while a save is written.
#include "recording/replay_store.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

namespace recording {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kHeader{'f', 't', 'y', 'p', 'm', 'o', 'o', 'v'};

// Fragment `n`: `size` bytes that tell it from every other.
Bytes FragmentBytes(int n, std::size_t size = 1000) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(n * 7 + i);
    return b;
}

// Adds fragments of the given lengths (ms) from stream time 0; where each begins.
std::vector<std::int64_t> AddFragments(ReplayStore& store, const std::vector<std::int64_t>& lengths,
                                       std::size_t size = 1000) {
    std::vector<std::int64_t> starts;
    std::int64_t at = 0;
    for (std::size_t n = 0; n < lengths.size(); ++n) {
        starts.push_back(at);
        store.Add(FragmentBytes(static_cast<int>(n), size), at, at + lengths[n]);
        at += lengths[n];
    }
    return starts;
}

Bytes Saved(const ReplayStore& store, std::int64_t ms, ReplaySpan* span = nullptr, bool* ok = nullptr) {
    Bytes out;
    const bool written = store.WriteLast(
        ms,
        [&](const std::uint8_t* data, std::size_t size) {
            out.insert(out.end(), data, data + size);
            return true;
        },
        span);
    if (ok) *ok = written;
    return out;
}

// The header, then fragments `first` to `last` as they were added.
Bytes Expected(int first, int last, std::size_t size = 1000) {
    Bytes b = kHeader;
    for (int n = first; n <= last; ++n) {
        const Bytes f = FragmentBytes(n, size);
        b.insert(b.end(), f.begin(), f.end());
    }
    return b;
}

// Keeps `ms`; with a folder, spills beyond `budget` bytes into segments of `segment` bytes there.
ReplayOptions Keeping(std::int64_t ms, const std::string& spillFolder = {}, std::size_t budget = 0,
                      std::size_t segment = 0) {
    ReplayOptions options;
    options.keepMs = ms;
    options.spillFolder = spillFolder;
    if (budget) options.memoryBudget = budget;
    if (segment) options.spillSegmentBytes = segment;
    return options;
}

std::size_t FilesIn(const std::string& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

TEST(ReplayStore, KeepsAndSavesTheLastSecondsNeverShortAndAtMostAFragmentLonger) {
    struct Row {
        std::vector<std::int64_t> lengths;
        std::int64_t keepMs, saveMs;
        const char* what;
    };
    const Row rows[] = {
        {std::vector<std::int64_t>(20, 1000), 5000, 5000, "fragments of a second"},
        {std::vector<std::int64_t>(20, 1000), 10000, 3000, "a save of part of what is kept"},
        {{700, 1000, 300, 1000, 1000, 400, 1000, 900, 1000, 1000, 650, 1000}, 4000, 2500, "uneven fragments"},
        {{1000, 1000}, 5000, 5000, "less kept than asked: all of it"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ReplayStore store(Keeping(row.keepMs));
        store.SetHeader(kHeader);
        const std::vector<std::int64_t> starts = AddFragments(store, row.lengths);
        const std::int64_t end = std::accumulate(row.lengths.begin(), row.lengths.end(), std::int64_t{0});
        const ReplayHeld held = store.Held();
        EXPECT_EQ(held.toMs, end);
        // Covers the kept time, and the oldest fragment kept is needed for it.
        EXPECT_LE(held.fromMs, std::max<std::int64_t>(0, end - row.keepMs));
        const auto first = std::find(starts.begin(), starts.end(), held.fromMs);
        ASSERT_NE(first, starts.end());
        if (first + 1 != starts.end()) {
            EXPECT_GT(*(first + 1), end - row.keepMs);
        }

        ReplaySpan span;
        bool ok = false;
        const Bytes saved = Saved(store, row.saveMs, &span, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(span.toMs, end);
        EXPECT_LE(span.fromMs, std::max<std::int64_t>(held.fromMs, end - row.saveMs)) << "never short";
        const int firstSaved = static_cast<int>(std::find(starts.begin(), starts.end(), span.fromMs) - starts.begin());
        ASSERT_LT(firstSaved, static_cast<int>(starts.size()));
        if (span.fromMs > held.fromMs && firstSaved + 1 < static_cast<int>(starts.size())) {
            EXPECT_GT(starts[firstSaved + 1], end - row.saveMs) << "no fragment too many";
        }
        EXPECT_EQ(saved, Expected(firstSaved, static_cast<int>(row.lengths.size()) - 1));
        EXPECT_EQ(span.fragments, static_cast<int>(row.lengths.size()) - firstSaved);
        EXPECT_EQ(Saved(store, 0), Expected(static_cast<int>(first - starts.begin()),
                                            static_cast<int>(row.lengths.size()) - 1))
            << "0 saves all that is kept";
    }
}

TEST(ReplayStore, NothingToSaveWithoutAHeaderOrAFragmentAndANewHeaderStartsAgain) {
    ReplayStore store(Keeping(5000));
    bool ok = true;
    Saved(store, 0, nullptr, &ok);
    EXPECT_FALSE(ok);
    store.SetHeader(kHeader);
    Saved(store, 0, nullptr, &ok);
    EXPECT_FALSE(ok);
    AddFragments(store, {1000, 1000});
    store.Add(FragmentBytes(9), 500, 1500);  // does not follow the last: ignored
    EXPECT_EQ(Saved(store, 0), Expected(0, 1));
    store.SetHeader(kHeader);
    EXPECT_EQ(store.Held().toMs, 0);
    Saved(store, 0, nullptr, &ok);
    EXPECT_FALSE(ok);
}

TEST(ReplayStore, MemoryBeyondTheBudgetGoesToSpillFilesReadBackWholeAndRemovedWhenLetGo) {
    testsupport::TempDir dir;
    // Three fragments in memory, four a segment.
    ReplayOptions options = Keeping(100000, dir.Path(), 3000, 4000);
    {
        ReplayStore store(options);
        store.SetHeader(kHeader);
        AddFragments(store, std::vector<std::int64_t>(20, 1000));
        const ReplayHeld held = store.Held();
        EXPECT_LE(held.memoryBytes, options.memoryBudget);
        EXPECT_EQ(held.memoryBytes + held.spilledBytes, 20000u);
        EXPECT_EQ(held.spillFailures, 0);
        EXPECT_EQ(FilesIn(dir.Path()), 5u) << "17 spilled fragments in segments of four";
        EXPECT_EQ(Saved(store, 0), Expected(0, 19));
    }
    EXPECT_EQ(FilesIn(dir.Path()), 0u) << "the store's files go with it";

    // Kept for 5 s only: the segments whose fragments all went are removed as the buffer goes on.
    options.keepMs = 5000;
    ReplayStore store(options);
    store.SetHeader(kHeader);
    AddFragments(store, std::vector<std::int64_t>(40, 1000));
    EXPECT_LE(FilesIn(dir.Path()), 2u);
    EXPECT_EQ(Saved(store, 0), Expected(35, 39));
}

TEST(ReplayStore, ASaveReadsItsFragmentsEvenWhenTheBufferLetsThemGoMeanwhile) {
    testsupport::TempDir dir;
    ReplayStore store(Keeping(4000, dir.Path(), 1000, 2000));
    store.SetHeader(kHeader);
    AddFragments(store, std::vector<std::int64_t>(4, 1000));
    Bytes out;
    int pieces = 0;
    std::int64_t at = 4000;
    const bool ok = store.WriteLast(0, [&](const std::uint8_t* data, std::size_t size) {
        out.insert(out.end(), data, data + size);
        // The buffer goes on while the save is written: every fragment being saved is let go.
        if (++pieces == 1)
            for (int n = 4; n < 12; ++n, at += 1000) store.Add(FragmentBytes(n), at, at + 1000);
        return true;
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, Expected(0, 3));
    EXPECT_EQ(Saved(store, 0), Expected(8, 11));
}

TEST(ReplayStore, AFragmentThatCannotBeSpilledStaysInMemoryAndIsCounted) {
    testsupport::TempDir dir;
    ReplayStore store(Keeping(100000, dir.File("missing"), 2000));
    store.SetHeader(kHeader);
    AddFragments(store, std::vector<std::int64_t>(5, 1000));
    const ReplayHeld held = store.Held();
    EXPECT_EQ(held.memoryBytes, 5000u);
    EXPECT_EQ(held.spilledBytes, 0u);
    EXPECT_GT(held.spillFailures, 0);
    EXPECT_EQ(Saved(store, 0), Expected(0, 4)) << "nothing lost";
    // A sink that refuses ends the save as a failure.
    EXPECT_FALSE(store.WriteLast(0, [](const std::uint8_t*, std::size_t) { return false; }));
}

}  // namespace
}  // namespace recording
