#include "platform/media/pcm_feed.h"

#include <algorithm>
#include <iterator>

namespace platform::media {

void PcmFeed::Begin(const PcmFormat& format) {
    std::lock_guard lock(mutex_);
    format_ = format;
    failed_ = format.channels < 1 || format.sampleRate < 1 ||
              (format.bitsPerSample != 8 && format.bitsPerSample != 16);
    ready_ = !failed_;
    pending_.clear();
}

void PcmFeed::Append(const void* data, std::size_t bytes) {
    std::lock_guard lock(mutex_);
    if (!ready_) return;
    const auto* from = static_cast<const std::uint8_t*>(data);
    pending_.insert(pending_.end(), from, from + bytes);
}

bool PcmFeed::Ready() const {
    std::lock_guard lock(mutex_);
    return ready_;
}

bool PcmFeed::Failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
}

PcmFormat PcmFeed::Format() const {
    std::lock_guard lock(mutex_);
    return format_;
}

std::size_t PcmFeed::Read(std::vector<std::uint8_t>& out) {
    std::lock_guard lock(mutex_);
    if (!ready_) return 0;
    const std::size_t align = static_cast<std::size_t>(std::max(1, format_.BlockAlign()));
    const std::size_t frames = pending_.size() / align;
    const auto end = pending_.begin() + static_cast<std::ptrdiff_t>(frames * align);
    out.insert(out.end(), pending_.begin(), end);
    pending_.erase(pending_.begin(), end);
    return frames;
}

}  // namespace platform::media
