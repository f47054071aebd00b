// A picked window's stream fitted into the recording's fixed frame: whole, centred, in
// proportion, whatever size the window takes; and the pointer mapped the same way.
#include "platform/wayland/cast_screen_source.h"
#include "platform/wayland/frame_pixels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using platform::wayland::CastMapping;
using platform::wayland::CastPointer;
using platform::wayland::CopyToRows;
using platform::wayland::FitWindow;
using platform::wayland::FrameView;
using platform::wayland::MapCastPointer;
using platform::wayland::PixelFormat;
using platform::wayland::PixelRect;

// A window picture of four quadrants: red, green, blue, white (top-left, top-right, bottom-left,
// bottom-right), BGRx.
std::vector<std::uint8_t> Quadrants(int w, int h) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = bytes.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            const int q = (y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0);
            static const std::uint8_t bgr[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}};
            p[0] = bgr[q][0], p[1] = bgr[q][1], p[2] = bgr[q][2], p[3] = 0;
        }
    return bytes;
}

TEST(WindowFit, EverySizeLandsWholeCentredAndInProportion) {
    struct Case {
        int frameW, frameH;
        PixelRect expected;  // for a 400 x 300 frame
    };
    const Case cases[] = {
        {400, 300, {0, 0, 400, 300}},        // as first seen
        {200, 150, {-100, -75, 400, 300}},   // shrunk: padded round, pixel for pixel
        {201, 151, {-99, -74, 400, 300}},    // odd sizes
        {800, 600, {0, 0, 800, 600}},        // grown in proportion: halved
        {800, 300, {0, -150, 800, 600}},     // grown wider: halved, bands above and below
        {400, 600, {-200, 0, 800, 600}},     // grown taller: halved, bands at the sides
        {500, 100, {0, -137, 500, 375}},     // wider, lower: scaled to the width
        {100, 1000, {-616, 0, 1333, 1000}},  // a thin tall window: scaled to the height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameW << "x" << c.frameH);
        const PixelRect fit = FitWindow(c.frameW, c.frameH, 400, 300);
        EXPECT_EQ(fit, c.expected) << fit.x << "," << fit.y << " " << fit.width << "x" << fit.height;
        // The fitted picture: each quadrant's centre has its colour, the corners of the frame
        // are black where the window does not reach them.
        const std::vector<std::uint8_t> picture = Quadrants(c.frameW, c.frameH);
        const FrameView frame{picture.data(), c.frameW, c.frameH, c.frameW * 4, PixelFormat::BGRx};
        const int stride = 400 * 3;
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride) * 300, 0xAB);
        CopyToRows(frame, fit, 400, 300, rows.data(), stride);
        auto at = [&](double fx, double fy) {  // fraction of the window -> output pixel, R G B
            const int x = static_cast<int>((fx * c.frameW - fit.x) * 400 / fit.width);
            const int y = static_cast<int>((fy * c.frameH - fit.y) * 300 / fit.height);
            const std::uint8_t* p = rows.data() + static_cast<std::size_t>(299 - y) * stride + x * 3;
            return std::array<int, 3>{p[2], p[1], p[0]};
        };
        EXPECT_EQ(at(0.25, 0.25), (std::array<int, 3>{255, 0, 0}));
        EXPECT_EQ(at(0.75, 0.25), (std::array<int, 3>{0, 255, 0}));
        EXPECT_EQ(at(0.25, 0.75), (std::array<int, 3>{0, 0, 255}));
        EXPECT_EQ(at(0.75, 0.75), (std::array<int, 3>{255, 255, 255}));
        if (fit.x < 0 || fit.y < 0) {
            const std::uint8_t* corner = rows.data() + static_cast<std::size_t>(299) * stride;
            EXPECT_EQ(corner[0] | corner[1] | corner[2], 0) << "the top-left corner is black";
        }
    }
}

// The pointer lands where the window's pixel it points at lands; it is hidden outside the
// window's stream or when the desktop reports none.
TEST(WindowFit, ThePointerIsMappedLikeThePictureAndHiddenOutside) {
    CastMapping grown{FitWindow(800, 600, 400, 300), 0, 0, 400, 300, 800, 600};
    CastMapping shrunk{FitWindow(200, 150, 400, 300), 0, 0, 400, 300, 200, 150};
    CastMapping monitor{{0, 0, 1920, 1080}, 100, 50, 1920, 1080, 1920, 1080};
    struct Case {
        const CastMapping* mapping;
        bool visible;
        int x, y;
        bool shown;
        int outX, outY;
    } cases[] = {
        {&grown, true, 400, 300, true, 200, 150},
        {&grown, true, 0, 0, true, 0, 0},
        {&shrunk, true, 0, 0, true, 100, 75},
        {&shrunk, true, 199, 149, true, 299, 224},
        {&shrunk, true, 200, 10, false, 0, 0},  // just past the window's right edge
        {&shrunk, true, -1, 10, false, 0, 0},
        {&monitor, true, 10, 20, true, 110, 70},  // the monitor's place on the screen
        {&monitor, false, 10, 20, false, 0, 0},
    };
    for (const Case& c : cases) {
        CastPointer pointer;
        pointer.visible = c.visible;
        pointer.x = c.x;
        pointer.y = c.y;
        const platform::ReportedPointer out = MapCastPointer(pointer, *c.mapping);
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(out.visible, c.shown);
        if (c.shown) {
            EXPECT_EQ(out.at.x, c.outX);
            EXPECT_EQ(out.at.y, c.outY);
        }
    }
}

}  // namespace
