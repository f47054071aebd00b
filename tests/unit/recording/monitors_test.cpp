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

// One screen: under the area, or above it when it would start below the screen. Several: on the
// monitor of the area's centre, kept inside it.
TEST(Monitors, TheStatusWindowGoesUnderTheAreaOnItsMonitor) {
    const std::vector<Monitor> one = {{"X", {0, 0, 1920, 1080}}};
    struct Case {
        const std::vector<Monitor>* monitors;
        Area area;
        Place place;
        int width = 120, height = 25;
    } cases[] = {
        {&one, {0, 0, 1920, 1080}, {900, -35}},
        {&one, {100, 100, 400, 200}, {240, 310}},
        {&one, {100, 900, 400, 200}, {240, 865}},
        {&kTwo, {0, 0, 1920, 1080}, {900, 0}},
        {&kTwo, {1920, 0, 2560, 1440}, {3140, 0}},
        {&kTwo, {1920, 100, 400, 200}, {2060, 310}},
        {&kTwo, {1900, 1350, 400, 80}, {2040, 1315}},  // centre on DP-2, no room below
        {&kTwo, {1000, 500, 100, 100}, {990, 610}},
        {&kTwo, {0, 0, 4480, 1440}, {2180, 0}},         // centre on DP-2 (2240, 720)
        // Drawn at twice the size (a desktop at 200 %): still centred, and above the area clear of it.
        {&one, {100, 100, 400, 200}, {180, 310}, 240, 50},
        {&one, {100, 900, 400, 200}, {180, 840}, 240, 50},
        {&kTwo, {1900, 1350, 400, 80}, {1980, 1290}, 240, 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusPlace(c.area, *c.monitors, 1080, c.width, c.height), c.place)
            << c.area.left << "," << c.area.top << " " << c.area.width << "x" << c.area.height;
}
