/*
 * Works on monitor rectangles in desktop coordinates: it bounds the whole desktop, finds a monitor
 * by point, centre or name, and resolves the Full Screen choice to an area. StatusPlace ranks the
 * screens, the area's own first and then the rest by centre distance. On each screen it tries
 * candidate spots, clamped inside the monitor, and takes the first one that fits and does not
 * overlap the recorded area.
 */
#include "recording/monitors.h"

#include <algorithm>

namespace recording {

std::string MonitorLabel(const Monitor& monitor) {
    // For example, a monitor named "Left" at 1920 by 1080 gives "Left (1920x1080)".
    return monitor.name + " (" + std::to_string(monitor.area.width) + "x" + std::to_string(monitor.area.height) +
           ")";
}

Area DesktopArea(const std::vector<Monitor>& monitors) {
    if (monitors.empty()) return {};
    // Seeding from the first monitor rather than zero keeps negative origins: monitors
    // (-1920,0,1920,1080) and (0,0,2560,1440) give (-1920,0,4480,1440).
    int left = monitors[0].area.left, top = monitors[0].area.top;
    int right = left + monitors[0].area.width, bottom = top + monitors[0].area.height;
    for (const Monitor& m : monitors) {
        left = std::min(left, m.area.left);
        top = std::min(top, m.area.top);
        right = std::max(right, m.area.left + m.area.width);
        bottom = std::max(bottom, m.area.top + m.area.height);
    }
    return {left, top, right - left, bottom - top};
}

int MonitorAt(const std::vector<Monitor>& monitors, int x, int y) {
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const Area& a = monitors[i].area;
        // Edges are half-open: with those two monitors, the point (0,500) lies on the second only.
        if (x >= a.left && x < a.left + a.width && y >= a.top && y < a.top + a.height)
            return static_cast<int>(i);
    }
    return -1;
}

int MonitorOfArea(const std::vector<Monitor>& monitors, const Area& area) {
    const int at = MonitorAt(monitors, area.left + area.width / 2, area.top + area.height / 2);
    // A centre off every monitor falls back to monitor 0.
    return at >= 0 ? at : (monitors.empty() ? -1 : 0);
}

int MonitorNamed(const std::vector<Monitor>& monitors, const std::string& name) {
    for (std::size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].name == name) return static_cast<int>(i);
    return -1;
}

std::optional<Area> ChosenArea(const std::vector<Monitor>& monitors, const std::string& choice) {
    if (monitors.empty()) return std::nullopt;
    // The "*" choice is tested before names, so a monitor named "*" is never picked by name.
    if (choice == kAllMonitors) return DesktopArea(monitors);
    const int at = MonitorNamed(monitors, choice);
    if (at < 0) return std::nullopt;
    return monitors[static_cast<std::size_t>(at)].area;
}

namespace {

bool Overlaps(const Area& a, const Area& b) {
    // Strict comparisons make rectangles that only share an edge count as apart.
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

// `place` moved the least to lie wholly on `m` (its top-left corner, where `m` is smaller).
Place Inside(Place place, const Area& m, int width, int height) {
    // When the window is wider than the monitor, the upper bound drops to `m.left` and the window
    // is pinned there: for left 0, width 800 and a window 1000 wide, the bound is max(0,-200),
    // which is 0.
    place.x = std::clamp(place.x, m.left, std::max(m.left, m.left + m.width - width));
    place.y = std::clamp(place.y, m.top, std::max(m.top, m.top + m.height - height));
    return place;
}

long long Distance(const Area& m, const Area& area) {
    // The products are taken in long long so that squaring large offsets does not overflow int.
    const long long dx = (m.left + m.width / 2) - (area.left + area.width / 2);
    const long long dy = (m.top + m.height / 2) - (area.top + area.height / 2);
    return dx * dx + dy * dy;
}

}  // namespace

Place StatusPlace(const Area& area, const std::vector<Monitor>& monitors, int screenWidth, int screenHeight,
                  int width, int height) {
    constexpr int kGap = 10;
    const Place below{area.left + area.width / 2 - width / 2, area.top + area.height + kGap};
    const Place above{below.x, area.top - height - kGap};

    std::vector<Area> screens;
    for (const Monitor& m : monitors) screens.push_back(m.area);
    if (screens.empty()) screens.push_back({0, 0, screenWidth, screenHeight});
    // MonitorOfArea gives -1 only without monitors, and then the single screen pushed above is
    // index 0.
    const int own = std::max(0, MonitorOfArea(monitors, area));
    // The area's monitor first, then the others by the distance of their centres from the area's.
    std::vector<std::size_t> order(screens.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The stable sort keeps the monitor list's order among screens at equal distance.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if ((a == static_cast<std::size_t>(own)) != (b == static_cast<std::size_t>(own)))
            return a == static_cast<std::size_t>(own);
        return Distance(screens[a], area) < Distance(screens[b], area);
    });

    for (std::size_t i : order) {
        const Area& m = screens[i];
        const int right = m.left + m.width - width, bottom = m.top + m.height - height;
        const int centre = m.left + m.width / 2 - width / 2;
        std::vector<Place> candidates;
        // On its own monitor the window first tries just below and then just above the area;
        // elsewhere it tries the top centre and then the bottom centre.
        if (i == static_cast<std::size_t>(own))
            candidates = {below, above};
        else
            candidates = {{centre, m.top}, {centre, bottom}};
        candidates.insert(candidates.end(), {{m.left, m.top}, {right, m.top}, {m.left, bottom}, {right, bottom}});
        for (const Place& candidate : candidates) {
            const Place place = Inside(candidate, m, width, height);
            // A spot is taken only if the window fits the monitor and, after clamping, clears the
            // area.
            if (width <= m.width && height <= m.height && !Overlaps({place.x, place.y, width, height}, area))
                return place;
        }
    }
    // No spot was clear, so the window goes above the area, even off screen.
    return above;
}

}  // namespace recording
