/*
 * Hands sound from one writing thread to one reading thread, every call under one mutex. Begin
 * sets the format and resets the mix buffer and one buffer per named track. Append and AppendTrack
 * grow those buffers. Read and ReadTrack drain them through Take. Until Begin accepts a format,
 * appends are dropped and reads return zero.
 */
#include "platform/media/pcm_feed.h"

#include <algorithm>
#include <iterator>

namespace platform::media {

void PcmFeed::Begin(const PcmFormat& format, std::vector<std::string> tracks) {
    std::lock_guard lock(mutex_);
    tracks_ = std::move(tracks);
    trackPending_.assign(tracks_.size(), {});
    format_ = format;
    // Only 8- or 16-bit samples with at least one channel and a positive rate are taken; anything
    // else leaves ready_ false.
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

void PcmFeed::AppendTrack(std::size_t index, const void* data, std::size_t bytes) {
    std::lock_guard lock(mutex_);
    if (!ready_ || index >= trackPending_.size()) return;
    const auto* from = static_cast<const std::uint8_t*>(data);
    trackPending_[index].insert(trackPending_[index].end(), from, from + bytes);
}

std::vector<std::string> PcmFeed::Tracks() const {
    std::lock_guard lock(mutex_);
    return tracks_;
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
    return Take(pending_, out);
}

std::size_t PcmFeed::ReadTrack(std::size_t index, std::vector<std::uint8_t>& out) {
    std::lock_guard lock(mutex_);
    if (index >= trackPending_.size()) return 0;
    return Take(trackPending_[index], out);
}

std::size_t PcmFeed::Take(std::vector<std::uint8_t>& from, std::vector<std::uint8_t>& out) {
    if (!ready_) return 0;
    const std::size_t align = static_cast<std::size_t>(std::max(1, format_.BlockAlign()));
    const std::size_t frames = from.size() / align;
    // Only whole frames move: stereo 16-bit gives an align of 4, so 10 pending bytes hand over 2
    // frames (8 bytes) and keep 2 for the next call.
    const auto end = from.begin() + static_cast<std::ptrdiff_t>(frames * align);
    out.insert(out.end(), from.begin(), end);
    from.erase(from.begin(), end);
    return frames;
}

}  // namespace platform::media
