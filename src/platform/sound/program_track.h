#pragma once
// The sound of one program as one track: the program's playback streams come and go, each
// delivering only while it plays, and their sound is laid on a clock that never stops, the
// output they play into (its monitor delivers every instant, silent or not). The track is as
// long as the clock has run: silence wherever no stream of the program played.
// A stream's sound is placed where the clock stands when it arrives (the server hands a
// stream's and the monitor's sound out as it renders them); a stream that keeps delivering goes
// on where it left off. A stream that was quiet for longer than kRejoinMs, or a new one, is
// placed anew. The track waits up to kHoldMs of clock for a stream that goes on or has yet to
// deliver, so that its sound is not cut or misplaced by the order in which the deliveries come.
//
// Thread contract: not thread-safe; one thread at a time (the sound device's loop thread).
#include "platform/core/wave_format.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace platform {

class ProgramTrack {
public:
    // PCM `format` (8 or 16 bits, 1 or 2 channels); the streams' sum is scaled by `levelPercent`
    // (0-200) and limited softly.
    ProgramTrack(const WAVEFORMATEX& format, int levelPercent);

    // The clock delivered `bytes` more (whole frames count).
    void PushClock(std::size_t bytes);
    // A stream of the program begins; its id.
    int AddStream();
    // The stream delivers no more; what it delivered is still heard.
    void RemoveStream(int id);
    // Sound of stream `id` in the track's format.
    void PushStream(int id, const char* data, std::size_t bytes);
    // Copies up to `room` bytes (whole frames) of the track into `to`; the bytes copied.
    std::size_t Pull(char* to, std::size_t room);

    int StreamCount() const { return static_cast<int>(streams_.size()); }
    // Frames of the clock so far, and of the track given out.
    std::int64_t ClockFrames() const { return clock_; }
    std::int64_t PulledFrames() const { return pulled_; }

    static constexpr int kHoldMs = 100;
    static constexpr int kRejoinMs = 200;

private:
    struct Stream {
        std::int64_t at = 0;       // track position of the first queued frame
        std::vector<float> queued;  // interleaved
        std::size_t read = 0;       // samples of `queued` already given out
        bool placed = false;
        bool removed = false;
        std::int64_t End(int channels) const {
            return at + static_cast<std::int64_t>((queued.size() - read) / channels);
        }
    };
    std::int64_t Limit() const;
    void Drop(Stream& stream, std::int64_t frames);

    int channels_ = 1;
    int bits_ = 16;
    int rate_ = 22050;
    std::size_t blockAlign_ = 2;
    float gain_ = 1.0f;
    std::int64_t clock_ = 0;
    std::int64_t pulled_ = 0;
    int nextId_ = 1;
    std::map<int, Stream> streams_;
    std::vector<float> mix_;
};

}  // namespace platform
