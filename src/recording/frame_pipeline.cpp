/*
 * Runs the writing half of a recording through a bounded queue shared under one mutex. Push, on
 * the recording thread, either writes the frame at once (depth 0), hands it straight back after a
 * failure or once draining, or appends it to `waiting_`, evicting the oldest when the queue is
 * full. WriterLoop, on its own thread, pops items in order and writes them with the lock released.
 * Every frame, written or not, ends in `returned_` for TakeReturned, and Drain joins the writer.
 */
#include "recording/frame_pipeline.h"

#include <algorithm>
#include <utility>

namespace recording {

std::size_t WriterQueueFor(std::size_t frameBytes) {
    // The queue depth is 80 MiB divided by the frame size, clamped to 2..8. For example, 800×600
    // at 24 bits is 1,440,000 bytes, which gives 58, clamped to 8; 3840×2160 is 24,883,200 bytes,
    // which gives 3. The max with 1 keeps a zero size from dividing by zero.
    return std::clamp<std::size_t>(kWaitingBytes / std::max<std::size_t>(frameBytes, 1), 2, 8);
}

FramePipeline::FramePipeline(VideoSink& sink, std::size_t depth) : sink_(sink), depth_(depth) {
    // With depth 0 no thread is started and Push writes synchronously.
    if (depth_ > 0) writer_ = std::thread([this] { WriterLoop(); });
}

FramePipeline::~FramePipeline() { Drain(); }

void FramePipeline::Push(std::uint32_t position, std::uint8_t* frame) {
    {
        std::lock_guard lock(mutex_);
        // Once a write has failed or Drain has begun, the frame is passed back unwritten so that
        // the recording thread can free it.
        if (failure_ != kSinkOk || draining_) {
            returned_.push_back(frame);
            return;
        }
        if (depth_ == 0) {
            // The write runs under the lock on the caller's thread; a failure it returns stops
            // every later Push at the check above.
            failure_ = sink_.Write(position, frame);
            returned_.push_back(frame);
            return;
        }
        // A full queue drops its oldest waiting frame, keeping the newest, and counts the drop.
        if (waiting_.size() >= depth_) {
            returned_.push_back(waiting_.front().frame);
            waiting_.pop_front();
            ++dropped_;
        }
        waiting_.push_back({position, frame});
    }
    wake_.notify_all();
}

std::vector<std::uint8_t*> FramePipeline::TakeReturned() {
    std::lock_guard lock(mutex_);
    return std::exchange(returned_, {});
}

int FramePipeline::Failure() {
    std::lock_guard lock(mutex_);
    return failure_;
}

std::uint32_t FramePipeline::Dropped() {
    std::lock_guard lock(mutex_);
    return dropped_;
}

int FramePipeline::Drain() {
    {
        std::lock_guard lock(mutex_);
        draining_ = true;
    }
    wake_.notify_all();
    // The thread is not joinable with depth 0 or after an earlier Drain, so a repeated call only
    // returns Failure.
    if (writer_.joinable()) writer_.join();
    return Failure();
}

void FramePipeline::WriterLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return draining_ || !waiting_.empty(); });
        // While draining, the queue is still emptied before the thread ends.
        if (waiting_.empty()) return;  // draining, and nothing left
        const Item item = waiting_.front();
        waiting_.pop_front();
        // After a failure, the remaining items are returned without being written.
        if (failure_ != kSinkOk) {
            returned_.push_back(item.frame);
            continue;
        }
        // The lock is released during Write so that Push can queue or evict meanwhile; this item
        // is already popped, so it cannot be evicted.
        lock.unlock();
        const int result = sink_.Write(item.position, item.frame);
        lock.lock();
        returned_.push_back(item.frame);
        if (result != kSinkOk) failure_ = result;
    }
}

}  // namespace recording
