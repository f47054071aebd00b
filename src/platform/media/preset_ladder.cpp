#include "platform/media/preset_ladder.h"

namespace platform::media {

PresetLadder::PresetLadder(std::vector<std::string> presets, std::uint32_t frameMs, std::size_t first)
    : presets_(std::move(presets)), frameMs_(frameMs ? frameMs : 1) {
    if (presets_.empty()) presets_.push_back("ultrafast");
    index_ = first < presets_.size() ? first : presets_.size() - 1;
}

bool PresetLadder::Observe(std::uint32_t encodeMs) {
    spentMs_ += encodeMs;
    ++frames_;
    if (spentMs_ < kJudgedAfterMs) return false;
    // Above 9/10 of the period on the mean: the queue only grows.
    const bool tooSlow = spentMs_ * 10 > std::uint64_t{frames_} * frameMs_ * 9;
    spentMs_ = 0;
    frames_ = 0;
    if (!tooSlow || AtFastest()) return false;
    ++index_;
    return true;
}

const std::vector<std::string>& LivePresets() {
    static const std::vector<std::string> presets{"veryfast", "superfast", "ultrafast"};
    return presets;
}

std::size_t FirstLivePreset(int width, int height, int frameRate) {
    // With zero-latency tuning veryfast takes about 17 ms of processor per full-HD frame and
    // ultrafast about half that; the grab and the conversion need their share of the two cores.
    const double pixels = static_cast<double>(width) * height * frameRate;
    if (pixels <= 1920.0 * 1080 * 30) return 0;
    if (pixels <= 2560.0 * 1440 * 30) return 1;
    return 2;
}

}  // namespace platform::media
