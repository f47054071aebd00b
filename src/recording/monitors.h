#pragma once
// The monitors of the desktop as the recorder sees them (each a name and a rectangle of the
// desktop), and what follows from them: the area that Full Screen records for the monitor chosen
// (or for "All monitors"), the monitor under a point, and where the status window goes.
// Thread contract: plain functions.
#include "recording/start_limits.h"

#include <optional>
#include <string>
#include <vector>

namespace recording {

struct Monitor {
    std::string name;
    Area area;
    bool operator==(const Monitor&) const = default;
};

// The RecordMonitor value that stands for every monitor together.
inline constexpr const char* kAllMonitors = "*";

// "NAME (WIDTHxHEIGHT)", as the Full Screen list shows it.
std::string MonitorLabel(const Monitor& monitor);

// The smallest rectangle holding every monitor.
Area DesktopArea(const std::vector<Monitor>& monitors);

// The monitor holding the point; -1 when none does.
int MonitorAt(const std::vector<Monitor>& monitors, int x, int y);
// The monitor holding the centre of `area`; else the first one (-1 when there is none).
int MonitorOfArea(const std::vector<Monitor>& monitors, const Area& area);
// The monitor named `name`; -1 when there is none of that name.
int MonitorNamed(const std::vector<Monitor>& monitors, const std::string& name);

// What Full Screen records for `choice` (a monitor's name or kAllMonitors); nothing when no
// monitor has that name.
std::optional<Area> ChosenArea(const std::vector<Monitor>& monitors, const std::string& choice);

struct Place {
    int x = 0, y = 0;
    bool operator==(const Place&) const = default;
};

// Where the status window (`width` x `height`) goes for a recording of `area`: never on the
// recorded picture. First centred under the area, else above it, on the area's monitor (kept
// inside it), else in a corner of that monitor clear of the area; then on another monitor (the
// nearest first) at its top or bottom centre or in a corner, wherever the area leaves room.
// Where the area covers every such place, the window goes above the area, off the picture (for
// a full screen, off the screen), and Pause and Stop are reached by the hot keys, the tray and
// the command line. Without monitors the screen (`screenWidth` x `screenHeight`) is the one.
Place StatusPlace(const Area& area, const std::vector<Monitor>& monitors, int screenWidth, int screenHeight,
                  int width, int height);

}  // namespace recording
