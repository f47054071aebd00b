#pragma once
// The x264 presets a live encoder steps through when it cannot keep up: from the one it starts
// with towards the fastest. A frame is late when it is encoded more than two frame periods after
// it was handed over; frames late without a break for more than a second call for the next
// preset. Frames handed over before a step do not count against the new preset.
// Thread contract: none of its own; used by the encoding thread only.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::media {

class PresetLadder {
public:
    static constexpr std::uint32_t kBehindForMs = 1000;

    // `presets` from the slowest to the fastest; a frame period of `frameMs`.
    PresetLadder(std::vector<std::string> presets, std::uint32_t frameMs);

    // A frame handed over at `handedMs` has been encoded at `doneMs` (one clock). True when the
    // encoder is to step to Current() now.
    bool Observe(std::uint32_t handedMs, std::uint32_t doneMs);
    const std::string& Current() const { return presets_[index_]; }
    bool AtFastest() const { return index_ + 1 == presets_.size(); }

private:
    std::vector<std::string> presets_;
    std::size_t index_ = 0;
    std::uint32_t frameMs_;
    bool behind_ = false;
    std::uint32_t behindSince_ = 0;
    bool stepped_ = false;
    std::uint32_t steppedAt_ = 0;
};

// The presets of the live encoder, the one it starts with first.
const std::vector<std::string>& LivePresets();

}  // namespace platform::media
