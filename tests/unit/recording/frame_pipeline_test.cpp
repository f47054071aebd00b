// The writer thread of the recording pass: frames written in order, the newest winning while the
// writer is held up, everything queued before Stop written at the drain, and a failed write
// ending the writing with every frame handed back.
#include "recording/frame_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

using recording::FramePipeline;
using recording::kSinkOk;

// A sink whose Write can be held at a given position until the test lets it go.
class HeldSink final : public recording::VideoSink {
public:
    const char* Extension() const override { return ".avi"; }
    int Open(const std::string&, const std::uint8_t*, int) override { return kSinkOk; }
    int Close() override { return kSinkOk; }
    int Write(std::uint32_t position, const std::uint8_t*) override {
        std::unique_lock lock(mutex_);
        entered_.push_back(position);
        changed_.notify_all();
        changed_.wait(lock, [&] { return position != holdAt || released_; });
        if (position == failAt) return failure;
        written_.push_back(position);
        return kSinkOk;
    }
    void WaitUntilEntered(std::uint32_t position) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return std::count(entered_.begin(), entered_.end(), position) > 0; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    std::vector<std::uint32_t> Written() {
        std::lock_guard lock(mutex_);
        return written_;
    }

    std::uint32_t holdAt = ~0u;
    std::uint32_t failAt = ~0u;
    int failure = 7;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::uint32_t> entered_, written_;
    bool released_ = false;
};

// Frames are told apart by their address: frame n is &frames[n].
struct Frames {
    std::uint8_t frames[16] = {};
    std::uint8_t* operator[](std::uint32_t n) { return &frames[n]; }
    std::vector<std::uint32_t> Numbers(const std::vector<std::uint8_t*>& list) {
        std::vector<std::uint32_t> numbers;
        for (std::uint8_t* f : list) numbers.push_back(static_cast<std::uint32_t>(f - frames));
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
};

TEST(FramePipeline, WhileTheWriterIsHeldTheNewestFramesWinAndTheDrainWritesThemInOrder) {
    HeldSink sink;
    sink.holdAt = 0;
    Frames f;
    FramePipeline pipeline(sink, 2);
    pipeline.Push(0, f[0]);
    sink.WaitUntilEntered(0);
    for (std::uint32_t n = 1; n <= 5; ++n) pipeline.Push(n, f[n]);
    // Two may wait: 1, 2 and 3 made room for the newer ones and came back unwritten.
    EXPECT_EQ(f.Numbers(pipeline.TakeReturned()), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(pipeline.Dropped(), 3u);
    sink.Release();
    EXPECT_EQ(pipeline.Drain(), kSinkOk);
    EXPECT_EQ(sink.Written(), (std::vector<std::uint32_t>{0, 4, 5})) << "the frames queued before Stop are written";
    EXPECT_EQ(f.Numbers(pipeline.TakeReturned()), (std::vector<std::uint32_t>{0, 4, 5}));
    EXPECT_EQ(pipeline.Drain(), kSinkOk) << "a second drain changes nothing";
}

TEST(FramePipeline, AWriterThatKeepsUpWritesEveryFrame) {
    HeldSink sink;
    Frames f;
    {
        FramePipeline pipeline(sink, 2);
        for (std::uint32_t n = 0; n < 16; ++n) {
            pipeline.Push(n, f[n]);
            sink.WaitUntilEntered(n);
        }
    }  // the destructor drains
    std::vector<std::uint32_t> every(16);
    for (std::uint32_t n = 0; n < 16; ++n) every[n] = n;
    EXPECT_EQ(sink.Written(), every);
}

TEST(FramePipeline, AFailedWriteEndsTheWritingAndEveryFrameComesBack) {
    HeldSink sink;
    sink.failAt = 2;
    sink.holdAt = 2;
    Frames f;
    FramePipeline pipeline(sink, 10);
    for (std::uint32_t n = 0; n <= 4; ++n) pipeline.Push(n, f[n]);
    sink.WaitUntilEntered(2);
    EXPECT_EQ(pipeline.Failure(), kSinkOk) << "not failed until the write returns";
    sink.Release();
    EXPECT_EQ(pipeline.Drain(), 7);
    pipeline.Push(5, f[5]);  // after the failure: straight back
    EXPECT_EQ(sink.Written(), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(f.Numbers(pipeline.TakeReturned()), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(pipeline.Dropped(), 0u);
}

TEST(FramePipeline, WithoutAQueueEachFrameIsWrittenAsItIsPushed) {
    HeldSink sink;
    sink.failAt = 1;
    Frames f;
    FramePipeline pipeline(sink, 0);
    pipeline.Push(0, f[0]);
    EXPECT_EQ(sink.Written(), (std::vector<std::uint32_t>{0}));
    pipeline.Push(1, f[1]);
    EXPECT_EQ(pipeline.Failure(), 7);
    pipeline.Push(2, f[2]);
    EXPECT_EQ(pipeline.Drain(), 7);
    EXPECT_EQ(sink.Written(), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(f.Numbers(pipeline.TakeReturned()), (std::vector<std::uint32_t>{0, 1, 2}));
}

}  // namespace

// The queue's depth by the frame's size: more than two frames where they are small enough, never
// more than kWaitingBytes of them beyond the two every size gets.
TEST(WriterQueueFor, HoldsMoreFramesWhereTheyFitAndBoundsTheMemory) {
    struct Case {
        int width, height;
        std::size_t atLeast;
    } cases[] = {{640, 480, 8}, {1280, 720, 8}, {1920, 1080, 8}, {2560, 1440, 5}, {3840, 2160, 3}, {7680, 4320, 2}};
    for (const Case& c : cases) {
        const std::size_t bytes = static_cast<std::size_t>((c.width * 3 + 3) & ~3) * c.height;
        const std::size_t depth = recording::WriterQueueFor(bytes);
        EXPECT_GE(depth, c.atLeast) << c.width << "x" << c.height;
        EXPECT_LE(depth, 8u);
        if (depth > 2) {
            EXPECT_LE(depth * bytes, recording::kWaitingBytes) << c.width << "x" << c.height;
        }
    }
}
