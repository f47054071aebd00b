#include "recording/monitors.h"

#include <algorithm>

namespace recording {

std::string MonitorLabel(const Monitor& monitor) {
    return monitor.name + " (" + std::to_string(monitor.area.width) + "x" + std::to_string(monitor.area.height) +
           ")";
}

Area DesktopArea(const std::vector<Monitor>& monitors) {
    if (monitors.empty()) return {};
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
        if (x >= a.left && x < a.left + a.width && y >= a.top && y < a.top + a.height)
            return static_cast<int>(i);
    }
    return -1;
}

int MonitorOfArea(const std::vector<Monitor>& monitors, const Area& area) {
    const int at = MonitorAt(monitors, area.left + area.width / 2, area.top + area.height / 2);
    return at >= 0 ? at : (monitors.empty() ? -1 : 0);
}

int MonitorNamed(const std::vector<Monitor>& monitors, const std::string& name) {
    for (std::size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].name == name) return static_cast<int>(i);
    return -1;
}

std::optional<Area> ChosenArea(const std::vector<Monitor>& monitors, const std::string& choice) {
    if (monitors.empty()) return std::nullopt;
    if (choice == kAllMonitors) return DesktopArea(monitors);
    const int at = MonitorNamed(monitors, choice);
    if (at < 0) return std::nullopt;
    return monitors[static_cast<std::size_t>(at)].area;
}

Place StatusPlace(const Area& area, const std::vector<Monitor>& monitors, int screenHeight, int width,
                  int height) {
    constexpr int kGap = 10;
    Place place{area.left + area.width / 2 - width / 2, area.top + area.height + kGap};
    const int above = area.top - height - kGap;
    if (monitors.size() <= 1) {
        if (place.y > screenHeight) place.y = above;
        return place;
    }
    const Area& m = monitors[static_cast<std::size_t>(MonitorOfArea(monitors, area))].area;
    if (place.y + height > m.top + m.height) place.y = above;
    place.x = std::clamp(place.x, m.left, std::max(m.left, m.left + m.width - width));
    place.y = std::clamp(place.y, m.top, std::max(m.top, m.top + m.height - height));
    return place;
}

}  // namespace recording
