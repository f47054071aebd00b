// The values a recording starts with: frame rate and area brought into range.
#include "recording/start_limits.h"

#include <gtest/gtest.h>
#include <string>

using namespace recording;

namespace {

// The cases include the lowest and highest int, so the clamp must not add to or negate the rate;
// every value below 1 becomes 1 and every value above 100 becomes 100.
TEST(StartLimits, FrameRateStaysWithinOneToAHundred) {
    struct Case {
        int rate, used;
    } cases[] = {{-2147483647 - 1, 1}, {-1, 1}, {0, 1}, {1, 1}, {30, 30},
                 {100, 100}, {101, 100}, {100000, 100}, {2147483647, 100}};
    for (const Case& c : cases) EXPECT_EQ(ClampFrameRate(c.rate), c.used) << c.rate;
}

TEST(StartLimits, AnAreaKeepsItsPlaceAndSizeUnlessTooLargeToHold) {
    struct Case {
        Area area, limited;
        bool beyond;  // on a 640 x 480 screen
    } cases[] = {
        {{10, 10, 100, 100}, {10, 10, 100, 100}, false},
        {{600, 400, 100, 100}, {600, 400, 100, 100}, true},
        {{-30, -40, 100, 100}, {-30, -40, 100, 100}, true},
        {{0, 0, 640, 480}, {0, 0, 640, 480}, false},
        {{0, 100, 653, 99999}, {0, 100, 653, 8192}, true},
        {{0, 0, 8192, 8193}, {0, 0, 8192, 8192}, true},
        {{2147483000, -2147483000, 2000, 100}, {32767, -32767, 2000, 100}, true},  // no overflow
        {{-5000, -5000, 20, 20}, {-5000, -5000, 20, 20}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.area.left) + "," + std::to_string(c.area.top) + " " +
                     std::to_string(c.area.width) + "x" + std::to_string(c.area.height));
        // Width and height are capped at 8192, and far-out positions are pulled to ±32767, as the
        // large case shows: 2147483000 becomes 32767 without its sum with the width overflowing.
        const Area got = LimitArea(c.area);
        EXPECT_EQ(got, c.limited) << got.left << "," << got.top << " " << got.width << "x" << got.height;
        // The check runs on the limited area: 600,400 at 100 x 100 ends at 700,500, past 640 x
        // 480, so it is true.
        EXPECT_EQ(ReachesBeyond(got, 640, 480), c.beyond);
        // A 0 x 0 screen stands for an unknown size, and no area is ever said to reach beyond it.
        EXPECT_FALSE(ReachesBeyond(got, 0, 0)) << "a screen of unknown size";
    }
}

}  // namespace
