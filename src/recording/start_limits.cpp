/*
 * Brings recording settings into range: the frame rate to 1..100, an area's place to the X
 * coordinate bounds and its sides to kMaxSide. It also tells whether an area reaches past a
 * screen.
 */
#include "recording/start_limits.h"

#include <algorithm>

namespace recording {

int ClampFrameRate(int rate) { return std::clamp(rate, kMinFrameRate, kMaxFrameRate); }

Area LimitArea(const Area& area) {
    Area limited = area;
    limited.left = std::clamp(area.left, -kMaxPosition, kMaxPosition);
    limited.top = std::clamp(area.top, -kMaxPosition, kMaxPosition);
    limited.width = std::min(area.width, kMaxSide);
    limited.height = std::min(area.height, kMaxSide);
    return limited;
}

bool ReachesBeyond(const Area& area, int screenWidth, int screenHeight) {
    // Sums in long long so that start plus size cannot overflow int. For example, left 1900 plus
    // width 100 on a 1920 screen gives 2000, which is beyond.
    const auto beyond = [](long long start, long long size, int screen) {
        return screen > 0 && (start < 0 || start + size > screen);
    };
    return beyond(area.left, area.width, screenWidth) || beyond(area.top, area.height, screenHeight);
}

}  // namespace recording
