#pragma once
// The seconds the replay buffer keeps, from [Output Settings] ReplaySeconds: 0 or less is off (0),
// others are held to 5-3600.
#include <algorithm>
#include <cstdint>

namespace settings {

inline constexpr std::int32_t kReplayFewestSeconds = 5;
inline constexpr std::int32_t kReplayMostSeconds = 3600;

constexpr std::int32_t ReplayKeepSeconds(std::int32_t configured) {
    return configured <= 0 ? 0 : std::clamp(configured, kReplayFewestSeconds, kReplayMostSeconds);
}

}  // namespace settings
