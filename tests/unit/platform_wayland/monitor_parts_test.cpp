// An area across the monitors of a cast: each part cut from its own monitor's stream, in place.
#include "platform/wayland/frame_pixels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using platform::wayland::AreaPart;
using platform::wayland::CopyIntoRows;
using platform::wayland::FrameView;
using platform::wayland::PartOnMonitor;
using platform::wayland::PixelFormat;
using platform::wayland::PixelRect;

TEST(WaylandMonitorParts, EachMonitorGivesThePartOfTheAreaOnIt) {
    const PixelRect left{0, 0, 1920, 1080}, right{1920, 0, 1920, 1080};
    struct Case {
        const char* name;
        PixelRect area, monitor;
        int streamWidth, streamHeight;
        PixelRect into, source;
    } cases[] = {
        {"inside the right monitor", {2000, 100, 301, 151}, right, 1920, 1080,
         {0, 0, 301, 151}, {80, 100, 301, 151}},
        {"across: the left part", {1800, 50, 241, 77}, left, 1920, 1080,
         {0, 0, 120, 77}, {1800, 50, 120, 77}},
        {"across: the right part", {1800, 50, 241, 77}, right, 1920, 1080,
         {120, 0, 121, 77}, {0, 50, 121, 77}},
        {"off the bottom", {1900, 1000, 100, 100}, right, 1920, 1080,
         {20, 0, 80, 80}, {0, 1000, 80, 80}},
        // A monitor at 200 %: its stream has twice the pixels; the part is cut from them.
        {"scaled", {1800, 50, 241, 77}, right, 3840, 2160,
         {120, 0, 121, 77}, {0, 100, 242, 154}},
        {"missed", {100, 100, 50, 50}, right, 1920, 1080, {}, {}},
        {"touching the edge", {1870, 0, 50, 10}, right, 1920, 1080, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AreaPart part = PartOnMonitor(c.area, c.monitor, c.streamWidth, c.streamHeight);
        EXPECT_EQ(part.into, c.into);
        if (c.into.width > 0) {
            EXPECT_EQ(part.source, c.source);
        }
    }
}

// A frame of one colour with its padding bytes 0xEE.
struct Plain {
    int width, height, stride;
    std::vector<std::uint8_t> bytes;
    Plain(int w, int h, std::array<std::uint8_t, 3> rgb)
        : width(w), height(h), stride(w * 4 + 8), bytes(static_cast<std::size_t>(stride) * h, 0xEE) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = bytes.data() + static_cast<std::size_t>(y) * stride + x * 4;
                p[0] = rgb[2];
                p[1] = rgb[1];
                p[2] = rgb[0];
                p[3] = 0xFF;
            }
    }
    FrameView View() const { return {bytes.data(), width, height, stride, PixelFormat::BGRx}; }
};

// Two monitors side by side, 16 × 8 each (red, then green), and an area of 11 × 5 across both and
// off the bottom: each part lands in its place; the rest, the padding included, is left as it was.
TEST(WaylandMonitorParts, PartsLandInTheirPlaceAndTouchNothingElse) {
    const PixelRect area{10, 5, 11, 5};
    const PixelRect monitors[] = {{0, 0, 16, 8}, {16, 0, 16, 8}};
    const Plain frames[] = {Plain(16, 8, {255, 0, 0}), Plain(16, 8, {0, 255, 0})};
    const int stride = 36;  // 11 × 3 = 33 used
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride) * area.height, 0xAB);
    for (int i = 0; i < 2; ++i) {
        const AreaPart part = PartOnMonitor(area, monitors[i], 16, 8);
        CopyIntoRows(frames[i].View(), part.source, part.into, rows.data(), stride, area.height);
    }
    std::string picture;
    for (int y = 0; y < area.height; ++y) {
        const std::uint8_t* row = rows.data() + static_cast<std::size_t>(area.height - 1 - y) * stride;
        for (int x = 0; x < area.width; ++x) {
            const std::uint8_t* p = row + x * 3;
            picture += p[2] == 255 && p[1] == 0 && p[0] == 0   ? 'R'
                       : p[2] == 0 && p[1] == 255 && p[0] == 0 ? 'G'
                       : p[0] == 0xAB && p[1] == 0xAB          ? '.'
                                                               : '?';
        }
        picture += '|';
        for (int i = area.width * 3; i < stride; ++i) EXPECT_EQ(row[i], 0xAB) << "padding of row " << y;
    }
    // Rows 5..7 of the monitors are in the area; rows 8 and 9 are below them (not written).
    EXPECT_EQ(picture, "RRRRRRGGGGG|RRRRRRGGGGG|RRRRRRGGGGG|...........|...........|");
}

}  // namespace
