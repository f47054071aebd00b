#pragma once
// FramePipeline: the writing half of the recording pass on a thread of its own, so that grabbing
// the next frame and encoding the last one run side by side on two cores. The recording thread
// pushes each grabbed frame with its stream position into a small bounded queue; the writer
// thread takes them in order and hands them to the sink. When the writer falls behind and the
// queue is full, the newest frame wins: the oldest one waiting is dropped and its position stays
// a gap in time, as a pass that overran leaves one. Frames come back (written or dropped) to the
// recording thread, which frees them where it grabbed them; no frame memory is allocated here.
//
// Thread contract: Push, TakeReturned, Failure and Drain are called by the recording thread only;
// the writer thread is the only caller of the sink's Write while the pipeline lives (the sink's
// Open and SoundStarted come before it is made, its Close after Drain). The destructor drains.
#include "recording/video_sink.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace recording {

// The depth of the queue chosen by the frame's size (WriterQueueFor).
constexpr std::size_t kWriterQueueBySize = ~std::size_t{0};

// How many frames of `frameBytes` may wait for the writer: enough to ride out an encoder that
// takes a few periods for some frames (kWaitingBytes at most, at least 2, at most 8).
constexpr std::size_t kWaitingBytes = std::size_t{80} << 20;
std::size_t WriterQueueFor(std::size_t frameBytes);

class FramePipeline {
public:
    // `depth`: how many frames may wait for the writer thread; 0: no thread, each frame is
    // written as it is pushed (for a clock that is not real time).
    FramePipeline(VideoSink& sink, std::size_t depth = 2);
    ~FramePipeline();
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // Queues `frame` for `position` (larger than any pushed before). After a failure of the
    // writer the frame comes straight back.
    void Push(std::uint32_t position, std::uint8_t* frame);
    // The frames the writer has done with since the last call, written or dropped.
    std::vector<std::uint8_t*> TakeReturned();
    // kSinkOk, or the reason of the writer's first failed Write (nothing is written after it).
    int Failure();
    // Lets the writer finish every frame queued (or stop at a failure), ends its thread and
    // returns Failure(). The frames come back through TakeReturned. Later calls do nothing more.
    int Drain();
    // Frames dropped because the writer was behind.
    std::uint32_t Dropped();

private:
    struct Item {
        std::uint32_t position;
        std::uint8_t* frame;
    };
    void WriterLoop();

    VideoSink& sink_;
    const std::size_t depth_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> waiting_;             // guarded by mutex_
    std::vector<std::uint8_t*> returned_;  // guarded by mutex_
    int failure_ = kSinkOk;                // guarded by mutex_
    bool draining_ = false;                // guarded by mutex_
    std::uint32_t dropped_ = 0;            // guarded by mutex_
    std::thread writer_;
};

}  // namespace recording
