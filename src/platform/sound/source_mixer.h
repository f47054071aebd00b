#pragma once
// Mixes the sound of two sources into one track in a PCM capture format (8 or 16 bits, 1 or 2
// channels). The first source ("main", the microphone) is the track's clock: every frame it
// delivers becomes one frame of the track. The second ("other", the computer's sound) is resampled
// to it by libswresample, whose compensation corrects the drift between the two clocks: the mixer
// measures how far the other's delivered sound runs ahead of or behind the main's and steers the
// compensation so that the gap stays at zero.
// A late other source is waited for up to kLateBoundMs of main sound; then its part is silence,
// and what arrives later for that time is left out, so nothing is ever repeated or shifted.
// A lost main source hands the clock to the other: from then on the track is its sound alone.
// Each source has a level (percent, 0-200); the sum is limited softly above kKneeLevel.
// Pull can also give each source's own part of the frames it mixes (at its level, limited the
// same way, silence where the source had nothing), frame for frame with the mix.
//
// Thread contract: not thread-safe; one thread at a time (the sound device's loop thread).
#include "platform/core/wave_format.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class SourceMixer {
public:
    // `twoSources` false: the track is the main source alone (with its level).
    SourceMixer(const WAVEFORMATEX& format, int mainLevelPercent, int otherLevelPercent, bool twoSources);
    ~SourceMixer();
    SourceMixer(const SourceMixer&) = delete;
    SourceMixer& operator=(const SourceMixer&) = delete;

    // The steady clock the measurements are weighted by, in microseconds (tests drive it).
    using Clock = std::function<std::int64_t()>;
    void SetClock(Clock microseconds);

    // False when the resampler could not be made (the other source is then silence).
    bool Ready() const;

    // Whole frames of the capture format; a partial frame at the end is ignored.
    void PushMain(const char* data, std::size_t bytes);
    void PushOther(const char* data, std::size_t bytes);
    // The source delivers no more.
    void LoseMain();
    void LoseOther();
    bool MainLost() const;
    bool OtherLost() const;

    // Copies up to `room` bytes (whole frames) of mixed sound into `to`; the bytes copied. With
    // `sources`, as many bytes of the main's own sound go to sources[0] and of the other's to
    // sources[1] (each has room for `room` bytes).
    std::size_t Pull(char* to, std::size_t room, char* const* sources = nullptr);

    // Frames of silence given for the other source because it came late, since the last call.
    std::uint64_t TakeLateFrames();
    // The other's clock against the main's as the compensation now corrects it (parts per million).
    double DriftPpm() const;

    static constexpr int kLateBoundMs = 200;
    static constexpr float kKneeLevel = 0.75f;
    static constexpr int kMaxLevelPercent = 200;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The soft limit of the mix: unchanged up to kKneeLevel, approaching full scale above it.
float SoftLimit(float sample);

}  // namespace platform
