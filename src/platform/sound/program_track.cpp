/*
 * Lays one program's streams onto the monitor clock. PushClock advances `clock_` in frames.
 * PushStream turns samples into floats and queues them at a track position. Pull mixes everything
 * up to Limit() into the output, scaled by the gain and softly limited, and advances `pulled_`.
 * Every position is counted in frames on one shared axis, from 0 at the first clock frame. Streams
 * live in `streams_` under the ids AddStream hands out; a removed stream stays until everything it
 * queued has been given out.
 */
#include "platform/sound/program_track.h"

#include "platform/sound/source_mixer.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// 8-bit samples are unsigned around 128, so 0x00 gives -1.0 and 0xC0 gives 0.5. 16-bit samples are
// signed little-endian, so the bytes 00 40 give 16384/32768 = 0.5.
float Sample(const char* data, std::size_t i, int bits) {
    if (bits == 8) return (static_cast<std::uint8_t>(data[i]) - 128) / 128.0f;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    return static_cast<std::int16_t>(p[2 * i] | (p[2 * i + 1] << 8)) / 32768.0f;
}

void Store(float value, char* to, int bits) {
    const float v = std::clamp(SoftLimit(value), -1.0f, 1.0f);
    if (bits == 8) {
        *to = static_cast<char>(std::clamp<long>(std::lround(v * 128.0f) + 128, 0, 255));
        return;
    }
    const auto s = static_cast<std::int16_t>(std::clamp<long>(std::lround(v * 32768.0f), -32768, 32767));
    to[0] = static_cast<char>(s & 0xFF);
    to[1] = static_cast<char>((s >> 8) & 0xFF);
}

}  // namespace

ProgramTrack::ProgramTrack(const WAVEFORMATEX& format, int levelPercent) {
    channels_ = std::max<int>(1, format.nChannels);
    // Any width other than 8 is treated as 16 bits.
    bits_ = format.wBitsPerSample == 8 ? 8 : 16;
    rate_ = std::max<int>(1, static_cast<int>(format.nSamplesPerSec));
    // Example: 2 channels of 16 bits give 4-byte frames.
    blockAlign_ = static_cast<std::size_t>(channels_ * bits_ / 8);
    // A level of 150 becomes a gain of 1.5; levels outside 0 to kMaxLevelPercent are clamped
    // first.
    gain_ = std::clamp(levelPercent, 0, SourceMixer::kMaxLevelPercent) / 100.0f;
}

// Only whole frames count and no remainder is carried: 10 bytes of 4-byte frames advance the clock
// by 2.
void ProgramTrack::PushClock(std::size_t bytes) { clock_ += static_cast<std::int64_t>(bytes / blockAlign_); }

int ProgramTrack::AddStream() {
    const int id = nextId_++;
    // operator[] inserts a default Stream that is not yet placed.
    streams_[id];
    return id;
}

void ProgramTrack::RemoveStream(int id) {
    auto it = streams_.find(id);
    if (it == streams_.end()) return;
    // A stream with nothing left to give out is erased at once; otherwise Pull erases it once
    // drained.
    if (it->second.read == it->second.queued.size())
        streams_.erase(it);
    else
        it->second.removed = true;
}

void ProgramTrack::PushStream(int id, const char* data, std::size_t bytes) {
    auto it = streams_.find(id);
    const auto frames = static_cast<std::int64_t>(bytes / blockAlign_);
    if (it == streams_.end() || it->second.removed || frames == 0) return;
    Stream& s = it->second;
    // At 44100 Hz, 200 ms is 8820 frames.
    const std::int64_t rejoin = std::int64_t{rate_} * kRejoinMs / 1000;
    const std::int64_t end = s.End(channels_);
    std::int64_t skip = 0;  // frames from before what was already given out
    if (!s.placed || end < clock_ - rejoin) {
        // Sound that arrives now was rendered with the clock's newest frames.
        std::int64_t start = clock_ - frames;
        if (start < pulled_) {
            skip = std::min(frames, pulled_ - start);
            start = pulled_;
        }
        // Nothing of it is new: the next delivery places the stream.
        if (skip == frames) return;
        // With nothing left queued, the queue restarts at `start`, so no silence is stored for the
        // gap.
        if (!s.placed || s.read == s.queued.size()) {
            s.queued.clear();
            s.read = 0;
            s.at = start;
        } else {
            // Otherwise the gap is filled with zeros to keep the queue contiguous: end 5000 and
            // start 9559 insert 4559 silent frames.
            start = std::max(start, end);
            s.queued.insert(s.queued.end(), static_cast<std::size_t>(start - end) * channels_, 0.0f);
        }
        s.placed = true;
    }
    const std::size_t samples = static_cast<std::size_t>(frames) * channels_;
    for (std::size_t i = static_cast<std::size_t>(skip) * channels_; i < samples; ++i)
        s.queued.push_back(Sample(data, i, bits_));
}

// How far the track can be given out: up to the clock, but a stream that goes on, or one that has
// not yet delivered, is waited for up to kHoldMs.
std::int64_t ProgramTrack::Limit() const {
    // At 44100 Hz, 100 ms is 4410 frames.
    const std::int64_t hold = std::int64_t{rate_} * kHoldMs / 1000;
    std::int64_t limit = clock_;
    for (const auto& [id, s] : streams_) {
        if (s.removed) continue;
        // A new stream's first sound may come that much after the clock's of the same instant.
        if (!s.placed) limit = std::min(limit, clock_ - hold);
        if (!s.placed) continue;
        const std::int64_t end = s.End(channels_);
        // With clock 10000 and a hold of 4410, a stream ending at 8000 limits output to 8000; one
        // ending at 5000 limits it to 5590.
        if (end < clock_) limit = std::min(limit, std::max(end, clock_ - hold));
    }
    // The limit never falls below what was already given out.
    return std::max(limit, pulled_);
}

void ProgramTrack::Drop(Stream& s, std::int64_t frames) {
    // `left` counts whole frames still queued; no more than that is dropped.
    const std::size_t left = (s.queued.size() - s.read) / channels_;
    const std::size_t n = std::min<std::size_t>(left, static_cast<std::size_t>(std::max<std::int64_t>(frames, 0)));
    s.read += n * channels_;
    s.at += static_cast<std::int64_t>(n);
    // Frames already read are erased only when over 65536 samples are read and they are more than
    // half the vector, so erasing stays infrequent.
    if (s.read > 65536 && s.read * 2 > s.queued.size()) {
        s.queued.erase(s.queued.begin(), s.queued.begin() + static_cast<std::ptrdiff_t>(s.read));
        s.read = 0;
    }
}

std::size_t ProgramTrack::Pull(char* to, std::size_t room) {
    // The frame count is bounded by both the room given and Limit().
    const std::int64_t frames = std::min<std::int64_t>(static_cast<std::int64_t>(room / blockAlign_), Limit() - pulled_);
    if (frames <= 0) return 0;
    mix_.assign(static_cast<std::size_t>(frames) * channels_, 0.0f);
    for (auto it = streams_.begin(); it != streams_.end();) {
        Stream& s = it->second;
        // Queued frames whose position was already given out are discarded.
        if (s.at < pulled_) Drop(s, pulled_ - s.at);  // came after its time was given out
        const std::int64_t offset = s.at - pulled_;
        if (s.placed && offset < frames) {
            // Mixes only what this stream has queued, starting `offset` frames into the output.
            const std::int64_t n = std::min<std::int64_t>(frames - offset, s.End(channels_) - s.at);
            const float* from = s.queued.data() + s.read;
            for (std::int64_t i = 0; i < n * channels_; ++i) mix_[static_cast<std::size_t>(offset * channels_ + i)] += from[i];
            Drop(s, n);
        }
        if (s.removed && s.read == s.queued.size())
            it = streams_.erase(it);
        else
            ++it;
    }
    // The gain is applied before Store's soft limit; each sample takes bits/8 bytes.
    for (std::size_t i = 0; i < mix_.size(); ++i) Store(mix_[i] * gain_, to + i * (bits_ / 8), bits_);
    pulled_ += frames;
    return static_cast<std::size_t>(frames) * blockAlign_;
}

}  // namespace platform
