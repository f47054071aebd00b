#include "platform/media/preset_ladder.h"

namespace platform::media {

PresetLadder::PresetLadder(std::vector<std::string> presets, std::uint32_t frameMs)
    : presets_(std::move(presets)), frameMs_(frameMs ? frameMs : 1) {
    if (presets_.empty()) presets_.push_back("ultrafast");
}

bool PresetLadder::Observe(std::uint32_t handedMs, std::uint32_t doneMs) {
    // Frames handed over before the last step show the old preset's backlog, not the new one.
    if (stepped_ && static_cast<std::int32_t>(handedMs - steppedAt_) < 0) return false;
    const bool late = static_cast<std::int32_t>(doneMs - handedMs) > static_cast<std::int32_t>(2 * frameMs_);
    if (!late) {
        behind_ = false;
        return false;
    }
    if (!behind_) {
        behind_ = true;
        behindSince_ = handedMs + 2 * frameMs_;  // when it became late
        return false;
    }
    if (doneMs - behindSince_ <= kBehindForMs || AtFastest()) return false;
    ++index_;
    behind_ = false;
    stepped_ = true;
    steppedAt_ = doneMs;
    return true;
}

const std::vector<std::string>& LivePresets() {
    static const std::vector<std::string> presets{"veryfast", "superfast", "ultrafast"};
    return presets;
}

}  // namespace platform::media
