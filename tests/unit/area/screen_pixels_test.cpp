// Screen pixels against Qt's logical coordinates at the scales desktops use: what the overlays,
// the brackets and the status window rely on to land on the pixels an area names.
#include "platform/ui/screen_pixels.h"

#include <gtest/gtest.h>

namespace {

using platform::PixelScale;

std::string Text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

TEST(ScreenPixels, LogicalRectanglesLandWhereQtPutsThem) {
    struct Case {
        double ratio;
        QPoint origin;
        QRect logical, pixels;
    } cases[] = {
        {1, {0, 0}, {633, 315, 653, 450}, {633, 315, 653, 450}},
        {2, {0, 0}, {633, 315, 653, 450}, {1266, 630, 1306, 900}},
        // Halves round up: 949.5 and 472.5 for the corner, 979.5 for the width.
        {1.5, {0, 0}, {633, 315, 653, 450}, {950, 473, 980, 675}},
        {1.5, {0, 0}, {1, 1, 1, 3}, {2, 2, 2, 5}},
        // A second screen keeps its corner; only the distance from it is scaled.
        {2, {1920, 0}, {2000, 10, 7, 7}, {2080, 20, 14, 14}},
        {1.5, {1920, 0}, {1921, 0, 2, 2}, {1922, 0, 3, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(platform::ToScreenPixels(c.logical, PixelScale{c.origin, c.ratio})), Text(c.pixels))
            << c.ratio << " " << Text(c.logical);
}

// A mouse event carries the logical position of the pixel under the pointer, fractional where
// the ratio is not whole: every pixel, odd ones included, comes back exactly.
TEST(ScreenPixels, EveryPixelComesBackFromItsLogicalPosition) {
    for (double ratio : {1.0, 1.25, 1.5, 2.0}) {
        for (QPoint origin : {QPoint(0, 0), QPoint(1920, 0), QPoint(-1280, 333)}) {
            const PixelScale scale{origin, ratio};
            int wrong = 0;
            for (int dx = 0; dx < 400; ++dx) {
                const QPoint pixel = origin + QPoint(dx, 2 * dx + 1);
                wrong += platform::ToScreenPixels(platform::FromScreenPixels(pixel, scale), scale) != pixel;
            }
            EXPECT_EQ(wrong, 0) << ratio << " at " << origin.x() << "," << origin.y();
        }
    }
    EXPECT_EQ(platform::FromScreenPixels({1267, 631}, {{0, 0}, 2}), QPointF(633.5, 315.5));
}

// Windows drawn round an area (its brackets) must never cover a pixel of it, whatever rounding
// the scale brings: the logical rectangle inside a pixel rectangle stays inside it, short of
// each edge by less than two pixels. The overlays cover every pixel of theirs.
TEST(ScreenPixels, InsideStaysWithinThePixelsAndCoveringReachesEachOfThem) {
    for (double ratio : {1.0, 1.25, 1.5, 2.0}) {
        for (QPoint origin : {QPoint(0, 0), QPoint(1920, 0)}) {
            const PixelScale scale{origin, ratio};
            for (QRect pixels : {QRect(1267, 629, 8, 24), QRect(1266, 630, 1306, 900), QRect(1, 1, 1, 1),
                                 QRect(2001, 3, 17, 9), QRect(99, 100, 3, 5)}) {
                pixels.translate(origin);
                // The overlays go the other way: over every pixel.
                EXPECT_TRUE(platform::ToScreenPixels(platform::LogicalCovering(pixels, scale), scale).contains(pixels))
                    << ratio << " " << Text(pixels);
                const QRect logical = platform::LogicalInside(pixels, scale);
                const QRect placed = platform::ToScreenPixels(logical, scale);
                SCOPED_TRACE(std::to_string(ratio) + " " + Text(pixels) + " -> " + Text(placed));
                if (placed.isEmpty()) {
                    EXPECT_LT(pixels.width(), 2 * ratio + 1);
                    continue;
                }
                EXPECT_TRUE(pixels.contains(placed));
                EXPECT_LT(placed.left() - pixels.left(), 2);
                EXPECT_LT(placed.top() - pixels.top(), 2);
                EXPECT_LT(pixels.right() - placed.right(), ratio + 1);
                EXPECT_LT(pixels.bottom() - placed.bottom(), ratio + 1);
                if (ratio == 1.0) EXPECT_EQ(placed, pixels);
            }
        }
    }
}

TEST(ScreenPixels, TheNearestLogicalRectangleOfWholeLogicalPixelsIsExact) {
    const PixelScale two{{0, 0}, 2};
    EXPECT_EQ(platform::LogicalNearest({1266, 630, 1306, 900}, two), QRect(633, 315, 653, 450));
    // Odd pixels go to the nearest logical place: at most a pixel off.
    const QRect odd = platform::ToScreenPixels(platform::LogicalNearest({1267, 631, 241, 51}, two), two);
    EXPECT_LE(std::abs(odd.left() - 1267), 1);
    EXPECT_LE(std::abs(odd.width() - 241), 1);
}

}  // namespace
