#include "platform/wayland/frame_pixels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using platform::wayland::CopyToRows;
using platform::wayland::FrameView;
using platform::wayland::LogicalToStream;
using platform::wayland::PixelFormat;
using platform::wayland::PixelRect;

// A frame whose pixel (x, y) has red x, green y, blue x + y (all mod 256), written in `format`,
// with `padding` bytes after each row that hold 0xEE.
struct TestFrame {
    int width, height, stride;
    PixelFormat format;
    std::vector<std::uint8_t> bytes;

    TestFrame(int w, int h, PixelFormat f, int padding = 0)
        : width(w), height(h), stride(w * 4 + padding), format(f),
          bytes(static_cast<std::size_t>(stride) * h, 0xEE) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) Put(x, y, Colour(x, y));
    }
    static std::array<std::uint8_t, 3> Colour(int x, int y) {  // R, G, B
        return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                static_cast<std::uint8_t>(x + y)};
    }
    void Put(int x, int y, std::array<std::uint8_t, 3> rgb) {
        std::uint8_t* p = bytes.data() + static_cast<std::size_t>(y) * stride + x * 4;
        const std::uint8_t r = rgb[0], g = rgb[1], b = rgb[2], a = 0x7F;
        switch (format) {
            case PixelFormat::BGRx: case PixelFormat::BGRA: p[0] = b; p[1] = g; p[2] = r; p[3] = a; break;
            case PixelFormat::RGBx: case PixelFormat::RGBA: p[0] = r; p[1] = g; p[2] = b; p[3] = a; break;
            case PixelFormat::xRGB: p[0] = a; p[1] = r; p[2] = g; p[3] = b; break;
        }
    }
    FrameView View() const { return {bytes.data(), width, height, stride, format}; }
};

// 24-bit bottom-up rows of width × height, 0xAB everywhere to show what is not written.
struct Rows {
    int width, height, stride;
    std::vector<std::uint8_t> bytes;
    Rows(int w, int h) : width(w), height(h), stride((w * 3 + 3) & ~3),
                         bytes(static_cast<std::size_t>(stride) * h, 0xAB) {}
    std::array<std::uint8_t, 3> At(int x, int y) const {  // R, G, B; y from the top
        const std::uint8_t* p = bytes.data() + static_cast<std::size_t>(height - 1 - y) * stride + x * 3;
        return {p[2], p[1], p[0]};
    }
    bool PaddingZero() const {
        for (int y = 0; y < height; ++y)
            for (int i = width * 3; i < stride; ++i)
                if (bytes[static_cast<std::size_t>(y) * stride + i] != 0) return false;
        return true;
    }
};

constexpr std::array<std::uint8_t, 3> kBlack{0, 0, 0};

// Each format, with and without row padding, at widths that take the 4-pixel path, its tail,
// and a single pixel.
TEST(WaylandFramePixels, EveryFormatAndStrideGivesTheSamePicture) {
    const PixelFormat formats[] = {PixelFormat::BGRx, PixelFormat::RGBx, PixelFormat::BGRA,
                                   PixelFormat::RGBA, PixelFormat::xRGB};
    struct Size {
        int width, height, padding;
    } sizes[] = {{37, 5, 0}, {37, 5, 12}, {13, 3, 4}, {8, 2, 64}, {1, 1, 0}, {7, 4, 28}};
    for (PixelFormat format : formats)
        for (const Size& s : sizes) {
            const TestFrame frame(s.width, s.height, format, s.padding);
            Rows rows(s.width, s.height);
            CopyToRows(frame.View(), {0, 0, s.width, s.height}, s.width, s.height,
                       rows.bytes.data(), rows.stride);
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x)
                    ASSERT_EQ(rows.At(x, y), TestFrame::Colour(x, y))
                        << "format " << static_cast<int>(format) << " " << s.width << "x"
                        << s.height << "+" << s.padding << " at " << x << "," << y;
            EXPECT_TRUE(rows.PaddingZero());
        }
}

// A cut from inside the frame, one reaching past each edge (black there), and one wholly off it.
TEST(WaylandFrameCrop, CutsInStreamPixelsAndReadsOutsideAsBlack) {
    const TestFrame frame(40, 30, PixelFormat::BGRx, 8);
    struct Case {
        PixelRect source;
    } cases[] = {{{5, 7, 11, 9}}, {{-3, -2, 9, 7}}, {{35, 25, 9, 7}}, {{50, 40, 5, 5}},
                 {{0, 0, 40, 30}}, {{-1, 3, 42, 1}}};
    for (const Case& c : cases) {
        Rows rows(c.source.width, c.source.height);
        CopyToRows(frame.View(), c.source, c.source.width, c.source.height, rows.bytes.data(),
                   rows.stride);
        for (int y = 0; y < c.source.height; ++y)
            for (int x = 0; x < c.source.width; ++x) {
                const int fx = c.source.x + x, fy = c.source.y + y;
                const bool inside = fx >= 0 && fy >= 0 && fx < frame.width && fy < frame.height;
                ASSERT_EQ(rows.At(x, y), inside ? TestFrame::Colour(fx, fy) : kBlack)
                    << c.source.x << "," << c.source.y << " at " << x << "," << y;
            }
        EXPECT_TRUE(rows.PaddingZero());
    }
}

TEST(WaylandFrameCrop, LogicalRectanglesMapThroughTheStreamsSize) {
    struct Case {
        PixelRect logical;
        int logicalWidth, logicalHeight, streamWidth, streamHeight;
        PixelRect stream;
    } cases[] = {
        {{3, 5, 7, 9}, 1920, 1080, 1920, 1080, {3, 5, 7, 9}},       // scale 1
        {{3, 5, 7, 9}, 960, 540, 1920, 1080, {6, 10, 14, 18}},      // 200 %
        {{3, 5, 7, 9}, 1280, 720, 1920, 1080, {4, 7, 11, 14}},      // 150 %: edges round outwards
        {{0, 0, 1280, 720}, 1280, 720, 1920, 1080, {0, 0, 1920, 1080}},
        {{-2, -1, 5, 3}, 960, 540, 1920, 1080, {-4, -2, 10, 6}},    // off the top-left stays off
        {{10, 10, 20, 20}, 0, 0, 1920, 1080, {10, 10, 20, 20}},     // no reported size
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogicalToStream(c.logical, c.logicalWidth, c.logicalHeight, c.streamWidth,
                                  c.streamHeight),
                  c.stream)
            << c.logical.x << "," << c.logical.y << " " << c.logicalWidth << " -> " << c.streamWidth;
}

// A monitor at 200 %: every logical pixel is a 2 × 2 block of the stream; the recording keeps
// its logical size and each of its pixels shows its own block (odd sizes and offsets included).
TEST(WaylandFrameCrop, AScaledOutputGivesEachLogicalPixelItsOwnBlock) {
    constexpr int kLogicalWidth = 31, kLogicalHeight = 17;
    TestFrame frame(kLogicalWidth * 2, kLogicalHeight * 2, PixelFormat::RGBx, 20);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) frame.Put(x, y, TestFrame::Colour(x / 2, y / 2));
    const PixelRect logical{3, 2, 13, 7};
    const PixelRect source = LogicalToStream(logical, kLogicalWidth, kLogicalHeight, frame.width,
                                             frame.height);
    Rows rows(logical.width, logical.height);
    CopyToRows(frame.View(), source, logical.width, logical.height, rows.bytes.data(), rows.stride);
    for (int y = 0; y < logical.height; ++y)
        for (int x = 0; x < logical.width; ++x)
            ASSERT_EQ(rows.At(x, y), TestFrame::Colour(logical.x + x, logical.y + y)) << x << "," << y;
    EXPECT_TRUE(rows.PaddingZero());

    // Reaching past the right edge: those columns are black.
    const PixelRect edge{kLogicalWidth - 2, 0, 5, 3};
    Rows cut(edge.width, edge.height);
    CopyToRows(frame.View(), LogicalToStream(edge, kLogicalWidth, kLogicalHeight, frame.width, frame.height),
               edge.width, edge.height, cut.bytes.data(), cut.stride);
    EXPECT_EQ(cut.At(1, 2), TestFrame::Colour(kLogicalWidth - 1, 2));
    EXPECT_EQ(cut.At(2, 0), kBlack);
    EXPECT_EQ(cut.At(4, 2), kBlack);
}

}  // namespace
