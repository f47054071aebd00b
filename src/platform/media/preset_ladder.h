#pragma once
// The x264 presets a live encoder steps through when it cannot keep up: from the one it starts
// with towards the fastest. The encoder is judged by the time it takes per frame: once it has
// spent a second encoding, a mean above nine tenths of the frame period calls for the next
// preset, and the count starts again. A single slow frame is absorbed by the queue and the mean;
// only a preset that is too slow on the whole steps.
// Thread contract: none of its own; used by the encoding thread only.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::media {

class PresetLadder {
public:
    static constexpr std::uint32_t kJudgedAfterMs = 1000;

    // `presets` from the slowest to the fastest, starting at `first`; a frame period of `frameMs`.
    PresetLadder(std::vector<std::string> presets, std::uint32_t frameMs, std::size_t first = 0);

    // One frame took the encoder `encodeMs`. True when the encoder is to step to Current() now.
    bool Observe(std::uint32_t encodeMs);
    const std::string& Current() const { return presets_[index_]; }
    bool AtFastest() const { return index_ + 1 == presets_.size(); }

private:
    std::vector<std::string> presets_;
    std::size_t index_ = 0;
    std::uint32_t frameMs_;
    std::uint64_t spentMs_ = 0;  // encoding since the count started
    std::uint32_t frames_ = 0;
};

// The presets of the live encoder, from the slowest.
const std::vector<std::string>& LivePresets();

// The preset a live encoder of `width` x `height` at `frameRate` starts with (an index into
// LivePresets()): veryfast up to full HD at 30 fps, superfast up to 2560 x 1440 at 30 fps,
// ultrafast above, so that a large picture does not spend its first seconds stepping down.
std::size_t FirstLivePreset(int width, int height, int frameRate);

}  // namespace platform::media
