#include "recording/monitors.h"

#include <gtest/gtest.h>

using namespace recording;

namespace {

// A 1920x1080 monitor with a 2560x1440 one to its right, their tops level.
const std::vector<Monitor> kTwo = {{"HDMI-1", {0, 0, 1920, 1080}}, {"DP-2", {1920, 0, 2560, 1440}}};

}  // namespace

TEST(Monitors, TheChoiceGivesItsMonitorOrTheWholeDesktop) {
    EXPECT_EQ(ChosenArea(kTwo, "DP-2"), (Area{1920, 0, 2560, 1440}));
    EXPECT_EQ(ChosenArea(kTwo, kAllMonitors), (Area{0, 0, 4480, 1440}));
    EXPECT_EQ(ChosenArea(kTwo, "VGA-1"), std::nullopt);
    EXPECT_EQ(ChosenArea(kTwo, ""), std::nullopt);
    EXPECT_EQ(ChosenArea({}, kAllMonitors), std::nullopt);
    // A monitor left of and above the primary one.
    const std::vector<Monitor> leftAbove = {{"A", {0, 0, 1920, 1080}}, {"B", {-1280, -200, 1280, 1024}}};
    EXPECT_EQ(DesktopArea(leftAbove), (Area{-1280, -200, 3200, 1280}));
    EXPECT_EQ(MonitorLabel(kTwo[1]), "DP-2 (2560x1440)");
    EXPECT_EQ(MonitorAt(kTwo, 1919, 1079), 0);
    EXPECT_EQ(MonitorAt(kTwo, 1920, 1300), 1);
    EXPECT_EQ(MonitorAt(kTwo, 100, 1300), -1);
}

// Under the area, or above it, kept on the area's monitor; else where another monitor (or a
// corner of the area's) leaves room; else above the area, off the picture. Never on the area.
TEST(Monitors, TheStatusWindowGoesWhereTheRecordingIsNot) {
    const std::vector<Monitor> one = {{"X", {0, 0, 1920, 1080}}};
    const std::vector<Monitor> none;
    struct Case {
        const std::vector<Monitor>* monitors;
        Area area;
        Place place;
        int width = 120, height = 25;
    } cases[] = {
        {&one, {0, 0, 1920, 1080}, {900, -35}},
        {&none, {0, 0, 1920, 1080}, {900, -35}},        // a region of the whole screen
        {&one, {-100, -50, 2200, 1200}, {940, -85}},    // overhanging every edge
        {&one, {100, 100, 400, 200}, {240, 310}},
        {&one, {100, 900, 400, 200}, {240, 865}},
        {&one, {0, 870, 301, 200}, {90, 835}},          // 10 pixels left below: above
        {&one, {1700, 500, 400, 200}, {1800, 710}},     // overhanging the right edge
        {&one, {500, 0, 900, 1080}, {0, 0}},            // a column: in a corner beside it
        {&kTwo, {0, 0, 1920, 1080}, {3140, 0}},         // full screen of one: on the other
        {&kTwo, {1920, 0, 2560, 1440}, {900, 0}},
        {&kTwo, {0, 0, 2500, 1440}, {3140, 0}},         // across both, the right one's top free
        {&kTwo, {1920, 100, 400, 200}, {2060, 310}},
        {&kTwo, {1900, 1350, 400, 80}, {2040, 1315}},  // centre on DP-2, no room below
        {&kTwo, {1000, 500, 100, 100}, {990, 610}},
        {&kTwo, {0, 0, 4480, 1440}, {2180, -35}},       // every monitor: above, off the desktop
        // Drawn at twice the size (a desktop at 200 %): still centred, and above the area clear of it.
        {&one, {100, 100, 400, 200}, {180, 310}, 240, 50},
        {&one, {100, 900, 400, 200}, {180, 840}, 240, 50},
        {&kTwo, {1900, 1350, 400, 80}, {1980, 1290}, 240, 50},
    };
    for (const Case& c : cases) {
        const Place place = StatusPlace(c.area, *c.monitors, 1920, 1080, c.width, c.height);
        EXPECT_EQ(place, c.place) << c.area.left << "," << c.area.top << " " << c.area.width << "x" << c.area.height;
        const bool clear = place.x >= c.area.left + c.area.width || place.x + c.width <= c.area.left ||
                           place.y >= c.area.top + c.area.height || place.y + c.height <= c.area.top;
        EXPECT_TRUE(clear) << "on the picture at " << place.x << "," << place.y;
    }
}
